#pragma once

// Shared pieces of the image, file and stored-defaults tests: the effect's
// editor half, a file dialog that answers from a script, and images built by hand.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "effect/tyx.h"
#include "platform/os/file_chooser.h"
#include "presets/panel/CPresetSystemEditor.h"
#include "support/temporary_folder.h"
#include "support/test_host.h"

namespace tyx::test {

using Record = CPresetSystemEffect::PresetRecord;
using Image = std::vector<unsigned char>;

constexpr int kPresets = tyx::kNumPresets;
constexpr int kValues = tyx::kNumPresetValues;
constexpr int kNameBytes = tyx::kPresetNameLength;
constexpr int kHeader = tyx::kImageHeaderSize;
constexpr int kRecordBytes = sizeof(Record);
constexpr int kFirstAssignment = kControllerParamBase;

inline CPresetSystemEditor& editorOf(Tyx& effect) {
  return *static_cast<CPresetSystemEditor*>(effect.getEditor());
}

inline uint32_t swapped(uint32_t word) {
  return (word >> 24) | ((word >> 8) & 0xFF00u) | ((word << 8) & 0xFF0000u) | (word << 24);
}

inline uint32_t bitsOf(float value) {
  uint32_t word;
  std::memcpy(&word, &value, sizeof word);
  return word;
}

inline float valueOfBits(uint32_t word) {
  float value;
  std::memcpy(&value, &word, sizeof value);
  return value;
}

inline uint32_t wordAt(const Image& image, size_t offset) {
  uint32_t word;
  std::memcpy(&word, image.data() + offset, sizeof word);
  return word;
}

inline void putWord(Image& image, size_t offset, uint32_t word) {
  std::memcpy(image.data() + offset, &word, sizeof word);
}

// Identity written natively or reversed, values natively or reversed.
struct ByteOrders {
  bool identityReversed = false;
  bool valuesReversed = false;
};

inline void putHeader(Image& image, unsigned char kind, bool identityReversed) {
  const uint32_t id = static_cast<uint32_t>(Tyx::kUniqueId);
  putWord(image, 0, identityReversed ? swapped(id) : id);
  image[tyx::kImageKindOffset] = kind;
}

inline void putRecord(Image& image, size_t offset, const std::string& name,
                      const std::vector<float>& values, bool valuesReversed) {
  std::memcpy(image.data() + offset, name.data(), std::min<size_t>(name.size(), kNameBytes));
  for (size_t i = 0; i < values.size(); ++i) {
    const uint32_t bits = bitsOf(values[i]);
    putWord(image, offset + kNameBytes + 4 * i, valuesReversed ? swapped(bits) : bits);
  }
}

inline Image presetImage(const std::string& name, const std::vector<float>& values,
                         ByteOrders orders = {}, unsigned char kind = tyx::kPresetImageKind) {
  Image image(tyx::kPresetImageSize, 0);
  putHeader(image, kind, orders.identityReversed);
  putRecord(image, kHeader, name, values, orders.valuesReversed);
  return image;
}

inline Image midiImage(const std::vector<float>& values, ByteOrders orders = {}) {
  Image image(tyx::kMidiImageSize, 0);
  putHeader(image, tyx::kMidiImageKind, orders.identityReversed);
  for (size_t i = 0; i < values.size(); ++i) {
    const uint32_t bits = bitsOf(values[i]);
    putWord(image, kHeader + 4 * i, orders.valuesReversed ? swapped(bits) : bits);
  }
  return image;
}

// Distinct values within 0..1 for preset p.
inline std::vector<float> distinctValues(int p) {
  std::vector<float> values(kValues);
  for (int i = 0; i < kValues; ++i) values[i] = static_cast<float>((p * 7 + i * 13) % 97) / 96.0f;
  return values;
}

inline std::string recordName(const Record& record) {
  return std::string(record.name, strnlen(record.name, kNameBytes));
}

inline std::vector<float> recordValues(const Record& record) {
  std::vector<float> values(kValues);
  for (int i = 0; i < kValues; ++i) values[i] = CPresetSystemEffect::presetValue(record, i);
  return values;
}

inline void setRecord(Tyx& effect, int index, const std::string& name,
                      const std::vector<float>& values) {
  Record& record = effect.presetStore()[index];
  CPresetSystemEffect::storePresetName(record, name.c_str());
  for (int i = 0; i < kValues; ++i) CPresetSystemEffect::setPresetValue(record, i, values[i]);
}

// Dialogs that answer from a queue of scripted answers and keep every request:
// serve gives an editor's files one, and lets them open dialogs as if its
// window were open. Each dialog ends inside its start, as a modal one does.
class ScriptedChooser {
  struct Script {
    std::deque<std::vector<std::string>> answers;
    std::vector<FileChooserRequest> requests;
  };
  std::shared_ptr<Script> script_ = std::make_shared<Script>();

 public:
  ScriptedChooser() = default;
  ScriptedChooser(const ScriptedChooser&) = delete;
  ScriptedChooser& operator=(const ScriptedChooser&) = delete;

  void serve(CPresetSystemEditor& editor) {
    editor.presetFiles().setFileDialog(std::make_unique<Dialog>(script_));
    editor.presetFiles().allowDialogs(true);
  }
  void choose(const std::string& path) { script_->answers.push_back({path}); }
  void cancel() { script_->answers.push_back({}); }

  std::deque<std::vector<std::string>>& answers = script_->answers;
  std::vector<FileChooserRequest>& requests = script_->requests;

 private:
  class Dialog final : public FileDialog {
   public:
    explicit Dialog(std::shared_ptr<Script> script) : script_(std::move(script)) {}
    bool start(const FileChooserRequest& request) override {
      script_->requests.push_back(request);
      ended_ = true;
      return true;
    }
    DialogProgress poll(std::vector<std::string>& paths) override {
      if (!ended_) return DialogProgress::kNone;
      ended_ = false;
      if (!script_->answers.empty()) {
        paths = script_->answers.front();
        script_->answers.pop_front();
      }
      return DialogProgress::kChosen;
    }
    void cancel() override { ended_ = false; }

   private:
    std::shared_ptr<Script> script_;
    bool ended_ = false;
  };
};

}  // namespace tyx::test
