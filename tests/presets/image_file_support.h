/*
 * Builds preset, bank and MIDI-settings images byte by byte, apart from the editor's own writers,
 * so that a reader can be tested against bytes the tests control. The image builders share the
 * word and record helpers, and the same value formula later gives the expected results. For
 * damaged input, a cut case names a length and how much must still load; a state snapshot taken
 * before and after the load is then compared with the whole image. The panel and the chooser stand
 * in for the window and the file dialog: the chooser's script is filled first, handed to an
 * editor, and used up one answer per dialog.
 */
#pragma once

// Shared pieces of the image, file and stored-defaults tests: the effect's
// editor half, a file dialog that answers from a script, and images built by hand.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "effect/tyx.h"
#include "platform/os/file_chooser.h"
#include "presets/panel/CPresetSystemEditor.h"
#include "presets/panel/panel_surface.h"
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

// The cast is unchecked, so the effect must already carry an editor of this class.
inline CPresetSystemEditor& editorOf(Tyx& effect) {
  return *static_cast<CPresetSystemEditor*>(effect.getEditor());
}

// Reverses the four bytes: 0x11223344 becomes 0x44332211. Applying it twice gives back the
// original word.
inline uint32_t swapped(uint32_t word) {
  return (word >> 24) | ((word >> 8) & 0xFF00u) | ((word << 8) & 0xFF0000u) | (word << 24);
}

// Comparing the bits instead of the floats lets a NaN equal itself and tells 0.0 from -0.0.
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

// Copies the bytes out because the offset need not be aligned for a 32-bit read. The caller must
// keep offset + 4 within the image.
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
  // The kind is a single byte, so it reads the same in either byte order and takes no part in the
  // swap.
  image[tyx::kImageKindOffset] = kind;
}

// Writes into an image that must already be large enough; nothing here grows it. The name is cut
// at kNameBytes and gets no terminator, so a shorter name ends properly only because the builders
// start from zeroed bytes. Value i lands at offset + kNameBytes + 4 * i.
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
  // The zero fill terminates short names and gives any value left out of the list the bits of 0.0.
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
  // 97 is prime, so steps of 13 do not repeat within 97 indices, and the largest remainder, 96,
  // gives exactly 1.0. For p = 1 and i = 7 the sum is 98, the remainder 1 and the value 1/96.
  for (int i = 0; i < kValues; ++i) values[i] = static_cast<float>((p * 7 + i * 13) % 97) / 96.0f;
  return values;
}

// The length is bounded because a name that fills the whole field has no terminator.
inline std::string recordName(const Record& record) {
  return std::string(record.name, strnlen(record.name, kNameBytes));
}

inline std::vector<float> recordValues(const Record& record) {
  std::vector<float> values(kValues);
  for (int i = 0; i < kValues; ++i) values[i] = CPresetSystemEffect::presetValue(record, i);
  return values;
}

// Changes the stored record only and sends nothing to the effect's parameters. A test that needs
// the engine to hold these values must select the preset afterwards. The list must have at least
// kValues entries.
inline void setRecord(Tyx& effect, int index, const std::string& name,
                      const std::vector<float>& values) {
  Record& record = effect.presetStore()[index];
  CPresetSystemEffect::storePresetName(record, name.c_str());
  for (int i = 0; i < kValues; ++i) CPresetSystemEffect::setPresetValue(record, i, values[i]);
}

// Images cut at the lengths a damaged file or stored value may have.
enum class ImageKind { kPreset, kBank, kMidi };
// One truncated image and what must survive it. For a bank, wholeUnits = 10 means presets 0 to 9
// load and the later ones keep their contents; for MIDI settings it counts assignments in the same
// way.
struct CutCase {
  const char* label;
  ImageKind kind;
  size_t length;
  int wholeUnits;  // records (values for MIDI settings) it still holds; 0: refused
};
constexpr size_t kRecordAt(int n) {
  return size_t(kImageHeaderSize) + size_t(n) * sizeof(PresetRecord);
}
// A bank or MIDI image cut exactly between two units loads the units before the cut, while a cut
// inside a unit refuses the whole image. So the bank cut 100 bytes into preset 3 loads nothing,
// although presets 0 to 2 are complete. A lone header is refused too.
inline const CutCase kCutCases[] = {
    {"preset: header only", ImageKind::kPreset, kImageHeaderSize, 0},
    {"preset: inside the name", ImageKind::kPreset, kImageHeaderSize + 10, 0},
    {"preset: inside a value", ImageKind::kPreset, kImageHeaderSize + 24 + 4 * 7 + 2, 0},
    {"preset: one byte short", ImageKind::kPreset, kPresetImageSize - 1, 0},
    {"bank: header only", ImageKind::kBank, kImageHeaderSize, 0},
    {"bank: inside preset 3", ImageKind::kBank, kRecordAt(3) + 100, 0},
    {"bank: one byte short", ImageKind::kBank, kBankImageSize - 1, 0},
    {"bank: after preset 9", ImageKind::kBank, kRecordAt(10), 10},
    {"bank: after preset 0", ImageKind::kBank, kRecordAt(1), 1},
    {"MIDI: header only", ImageKind::kMidi, kImageHeaderSize, 0},
    {"MIDI: inside a value", ImageKind::kMidi, kImageHeaderSize + 4 * 10 + 2, 0},
    {"MIDI: one byte short", ImageKind::kMidi, kMidiImageSize - 1, 0},
    {"MIDI: after value 9", ImageKind::kMidi, kImageHeaderSize + 4 * 10, 10},
};

// A whole image of the kind, with names and values unlike the factory's.
inline Image wholeImage(ImageKind kind) {
  if (kind == ImageKind::kPreset) return presetImage("Loaded", distinctValues(8));
  if (kind == ImageKind::kMidi) {
    std::vector<float> values(kValues);
    // Controllers 100, 99, 98 and so on, each at the middle of its step of 1/129; the first value
    // is 100.5 / 129.
    for (int i = 0; i < kValues; ++i) values[i] = (float(100 - i) + 0.5f) / 129.0f;
    return midiImage(values);
  }
  Image image(kBankImageSize, 0);
  putHeader(image, kBankImageKind, false);
  for (int p = 0; p < kPresets; ++p)
    putRecord(image, kHeader + p * kRecordBytes, "Loaded " + std::to_string(p), distinctValues(p),
              false);
  return image;
}

// Everything a load could change: names, values, current preset, assignments.
struct PresetState {
  std::vector<std::string> names;
  std::vector<std::vector<float>> values;
  int current = 0;
  std::vector<float> assignments;
  // Floats are compared exactly, which suits a refused load: nothing may move, not even by
  // rounding.
  bool operator==(const PresetState& o) const {
    return names == o.names && values == o.values && current == o.current &&
           assignments == o.assignments;
  }
};

inline PresetState presetStateOf(Tyx& effect) {
  PresetState state;
  for (int p = 0; p < kPresets; ++p) {
    state.names.push_back(recordName(effect.presetStore()[p]));
    state.values.push_back(recordValues(effect.presetStore()[p]));
  }
  state.current = effect.getCurrentPreset();
  for (int i = 0; i < kValues; ++i)
    state.assignments.push_back(effect.getParameter(kControllerParamBase + i));
  return state;
}

// What an image cut to case c, applied over state before, must leave.
inline void expectCutImageApplied(const CutCase& c, const PresetState& before,
                                  const PresetState& after, int currentBefore) {
  if (c.wholeUnits == 0) {
    EXPECT_TRUE(after == before) << "refused: nothing changes";
    return;
  }
  const Image whole = wholeImage(c.kind);
  if (c.kind == ImageKind::kBank) {
    for (int p = 0; p < kPresets; ++p) {
      const bool loaded = p < c.wholeUnits;
      EXPECT_EQ(after.names[p], loaded ? "Loaded " + std::to_string(p) : before.names[p]) << p;
      EXPECT_EQ(after.values[p], loaded ? distinctValues(p) : before.values[p]) << p;
    }
    EXPECT_EQ(after.current, 0);
  } else if (c.kind == ImageKind::kMidi) {
    for (int i = 0; i < kValues; ++i)
      EXPECT_EQ(after.assignments[i], i < c.wholeUnits ? valueOfBits(wordAt(whole, kHeader + 4 * i))
                                                       : before.assignments[i])
          << i;
    EXPECT_EQ(after.names, before.names);
  } else {
    EXPECT_EQ(after.names[currentBefore], "Loaded");
  }
}

// The panel's strip of controls as plain values.
class FakePanel final : public PanelSurface {
 public:
  std::string nameFieldText() override { return name; }
  void showName(const char* text) override { name = text; }
  void setPresetEntries(const char* const* names, int count) override {
    entries.assign(names, names + count);
  }
  // The at() calls here and in entryTitle throw for an index outside the entries, so a wrong index
  // fails the test instead of touching other memory.
  void setEntryTitle(int index, const char* text) override { entries.at(index) = text; }
  std::string entryTitle(int index) override { return entries.at(index); }
  void setCurrentEntry(int index) override { current = index; }
  // A tag that was never shown reads as 0.0, since the map creates the missing entry.
  float controlValue(int tag) override { return values[tag]; }
  void showValue(int tag, float value) override { values[tag] = value; }
  bool tagUnderPointer(int& tag) override {
    tag = underPointer;
    return pointerInWindow;
  }
  // A null text is stored as an empty message.
  void showMessage(const char* text) override { message = text ? text : ""; }
  uint32_t ticks() override { return now; }

  std::string name;
  std::vector<std::string> entries;
  int current = -1;
  std::map<int, float> values;
  int underPointer = -1;
  bool pointerInWindow = true;
  std::string message;
  uint32_t now = 0;
};

// Dialogs that answer from a queue of scripted answers and keep every request:
// serve gives an editor's files one, and lets them open dialogs as if its
// window were open. Each dialog ends inside its start, as a modal one does.
class ScriptedChooser {
  // Held through a shared pointer by both the chooser and the dialogs it hands out, so a dialog
  // owned by an editor can still be polled after the chooser is gone.
  struct Script {
    std::deque<std::vector<std::string>> answers;
    std::vector<FileChooserRequest> requests;
  };
  std::shared_ptr<Script> script_ = std::make_shared<Script>();

 public:
  ScriptedChooser() = default;
  // A copy would share the script but bind its own references to it, so two choosers would
  // silently use up each other's answers.
  ScriptedChooser(const ScriptedChooser&) = delete;
  ScriptedChooser& operator=(const ScriptedChooser&) = delete;

  void serve(CPresetSystemEditor& editor) {
    editor.presetFiles().setFileDialog(std::make_unique<Dialog>(script_));
    editor.presetFiles().allowDialogs(true);
  }
  void choose(const std::string& path) { script_->answers.push_back({path}); }
  // A cancelled dialog is an answer with no paths; it still takes its turn in the queue.
  void cancel() { script_->answers.push_back({}); }

  // These references are initialised from script_, so script_ has to stay declared before them.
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
    // Reports the end of a dialog once per start, then kNone until the next start. With no answer
    // left in the queue, paths stays as the caller passed it.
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
