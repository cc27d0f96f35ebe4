// Whatever value arrives by whichever way in — the host's setter, the state
// chunk, a preset, bank or MIDI-settings file, a stored default or a memo — the
// effect keeps it within 0..1 (NaN as 0), so every reading, text, file and
// stored default is one of a valid value.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "engine/parameter_ids.h"
#include "platform/os/settings_store.h"
#include "presets/image_file_support.h"
#include "presets/preset_test_support.h"

namespace tyx::test {
namespace {

// Sends one bad float into an effect by each of eleven routes and checks what is kept. The suite
// crosses kWays with kOutOfRange, giving 66 cases. For each, deliver() makes an instance, plants
// the value by the route under test and returns the instance that took it, which for stored
// defaults is a second one. The test then reads the parameter the route aimed at, and for a preset
// value also its record and display text, and finally scans the whole saved chunk for anything
// outside 0..1.
struct OutOfRange {
  const char* label;
  float value;
  float kept;
};
// NaN needs a case of its own because each ordered comparison with it is false, so a limit made of
// plain comparisons can let it through.
const OutOfRange kOutOfRange[] = {
    {"NaN", std::numeric_limits<float>::quiet_NaN(), 0.0f},
    {"PlusInfinity", std::numeric_limits<float>::infinity(), 1.0f},
    {"MinusInfinity", -std::numeric_limits<float>::infinity(), 0.0f},
    {"Huge", 1e30f, 1.0f},
    {"MinusOne", -1.0f, 0.0f},
    {"Two", 2.0f, 1.0f},
};

enum class WayIn {
  kHostSetter,
  kHostSetterAssignment,
  kChunkRecord,
  kChunkAssignment,
  kPresetFile,
  kBankFile,
  kMidiSettingsFile,
  kDefaultBank,
  kDefaultPreset,
  kDefaultMidi,
  kMemo,
};
struct Way {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits or
  // underscores.
  const char* label;
  WayIn way;
};
const Way kWays[] = {
    {"HostSetter", WayIn::kHostSetter},
    {"HostSetterAssignment", WayIn::kHostSetterAssignment},
    {"ChunkRecord", WayIn::kChunkRecord},
    {"ChunkAssignment", WayIn::kChunkAssignment},
    {"PresetFile", WayIn::kPresetFile},
    {"BankFile", WayIn::kBankFile},
    {"MidiSettingsFile", WayIn::kMidiSettingsFile},
    {"DefaultBank", WayIn::kDefaultBank},
    {"DefaultPreset", WayIn::kDefaultPreset},
    {"DefaultMidi", WayIn::kDefaultMidi},
    {"Memo", WayIn::kMemo},
};

// The parameter and the assignment the bad value is aimed at.
constexpr int kTarget = kMainMix;
// The chunk and the MIDI image reach the same assignment by its position, kDlyLFb, within their
// own lists.
constexpr int kAssignmentTarget = kControllerParamBase + kDlyLFb;

// Decides which parameter the test reads back. A new way that plants its value in an assignment
// must be added here, or the test would look at kTarget, which was never touched.
bool aimsAtAssignment(WayIn way) {
  return way == WayIn::kHostSetterAssignment || way == WayIn::kChunkAssignment ||
         way == WayIn::kMidiSettingsFile || way == WayIn::kDefaultMidi;
}

// The other values stay valid, so a failure can only come from the planted one.
std::vector<float> valuesWithBadOne(float bad) {
  std::vector<float> values = distinctValues(5);
  values[kTarget] = bad;
  return values;
}

Image bankImageWithBadOne(float bad) {
  Image image(kBankImageSize, 0);
  putHeader(image, kBankImageKind, false);
  // Only record 0 gets the bad value: it is the current preset of a new instance, and the test
  // reads the current one.
  for (int p = 0; p < kPresets; ++p)
    putRecord(image, kHeader + p * kRecordBytes, "Bank " + std::to_string(p),
              p == 0 ? valuesWithBadOne(bad) : distinctValues(p), false);
  return image;
}

Image midiImageWithBadOne(float bad) {
  std::vector<float> values(kValues, 0.5f);
  values[kDlyLFb] = bad;
  return midiImage(values);
}

void writeFile(const std::string& path, const Image& image) {
  // The stream is a temporary, closed at the end of the statement, so the file is complete before
  // an editor opens it.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
}

void putFloat(std::vector<unsigned char>& bytes, size_t offset, float value) {
  // Copied bytewise, since the offset need not be aligned for a float.
  std::memcpy(bytes.data() + offset, &value, sizeof value);
}

class ValuesInRange : public ::testing::TestWithParam<std::tuple<Way, OutOfRange>> {
 protected:
  ValuesInRange() { resetHost(); }

  // The bad value arrives by the way of this case; the effect that took it.
  std::unique_ptr<Tyx> deliver(WayIn way, float bad) {
    auto fx = makeTyx();
    CPresetSystemEditor& editor = editorOf(*fx);
    SettingsStore store("Vantrel", "Tyx27");
    switch (way) {
      case WayIn::kHostSetter:
        fx->setParameter(kTarget, bad);
        break;
      case WayIn::kHostSetterAssignment:
        fx->setParameter(kAssignmentTarget, bad);
        break;
      case WayIn::kChunkRecord:
      case WayIn::kChunkAssignment: {
        std::vector<unsigned char> chunk = chunkOf(*fx);
        const int current = fx->getCurrentPreset();
        // In the chunk, records follow a 32-byte header, each a name and then 4 bytes per value;
        // the assignments start at 13208. With preset 0 current, the value sits at 32 + kNameBytes
        // + 4 * kTarget.
        const size_t at = way == WayIn::kChunkRecord
                              ? 32 + current * kRecordBytes + kNameBytes + 4 * kTarget
                              : 13208 + 4 * kDlyLFb;
        putFloat(chunk, at, bad);
        // The chunk must be accepted with 0: a bad value is limited, not a reason to refuse the
        // whole state.
        EXPECT_EQ(fx->setChunk(chunk.data(), VstInt32(chunk.size()), false), 0);
        break;
      }
      case WayIn::kPresetFile:
      case WayIn::kBankFile:
      case WayIn::kMidiSettingsFile: {
        ScriptedChooser chooser;
        chooser.serve(editor);
        const std::string path = files.file("bad");
        if (way == WayIn::kPresetFile) {
          writeFile(path, presetImage("Bad", valuesWithBadOne(bad)));
          chooser.choose(path);
          editor.loadPresetFile(false);
        } else if (way == WayIn::kBankFile) {
          writeFile(path, bankImageWithBadOne(bad));
          chooser.choose(path);
          editor.loadBankFile(false);
        } else {
          writeFile(path, midiImageWithBadOne(bad));
          chooser.choose(path);
          editor.loadMidiSettingsFile(false);
        }
        break;
      }
      case WayIn::kDefaultBank:
      case WayIn::kDefaultPreset:
      case WayIn::kDefaultMidi: {
        const Image image = way == WayIn::kDefaultBank ? bankImageWithBadOne(bad)
                            : way == WayIn::kDefaultPreset
                                ? presetImage("Bad", valuesWithBadOne(bad))
                                : midiImageWithBadOne(bad);
        const char* name = way == WayIn::kDefaultBank     ? "DefaultBank"
                           : way == WayIn::kDefaultPreset ? "DefaultPreset"
                                                          : "DefaultMidi";
        EXPECT_TRUE(store.writeBinary(name, image.data(), image.size()));
        // The old instance goes before the new one is made; plain assignment would build the new
        // one first. The editor reference came from the old instance and must not be used from
        // here on.
        fx.reset();
        fx = makeTyx();  // a new instance applies the stored defaults
        break;
      }
      case WayIn::kMemo: {
        const Image image = presetImage("Bad", valuesWithBadOne(bad));
        // Recall reads the store when it is called, so the same instance can pick up a value
        // written after it was made.
        EXPECT_TRUE(store.writeBinary("MemoA", image.data(), image.size()));
        editor.recallMemo(kMemoA);
        break;
      }
    }
    return fx;
  }

  // Outlives the instances local to the test, so whatever they save when destroyed stays in the
  // sandbox.
  ScopedConfigHome config;
  TemporaryFolder files;
};

std::string displayOf(Tyx& fx, int index) {
  // The call takes no buffer size, so there is ample room, zeroed beforehand.
  char text[64] = {};
  fx.getParameterDisplay(index, text);
  return text;
}

TEST_P(ValuesInRange, WhatIsKeptIsTheValueLimitedToTheUnitRange) {
  const WayIn way = std::get<0>(GetParam()).way;
  const OutOfRange bad = std::get<1>(GetParam());
  std::unique_ptr<Tyx> fx = deliver(way, bad.value);
  const int index = aimsAtAssignment(way) ? kAssignmentTarget : kTarget;
  // Exact comparison is right here, as the kept values are 0 and 1, which a float holds exactly.
  EXPECT_EQ(fx->getParameter(index), bad.kept);
  if (index == kTarget) {
    // The record is checked besides the live parameter, as a bad value could survive in one of
    // them alone.
    EXPECT_EQ(presetValue(fx->presetStore()[fx->getCurrentPreset()], kTarget), bad.kept);
    // The host's text is that of the kept value, set plainly.
    resetHost();
    auto plain = makeTyx();
    // Setting the value explicitly matters because plain reads the same sandbox and may start from
    // the same stored defaults as fx.
    plain->setParameter(kTarget, bad.kept);
    EXPECT_EQ(displayOf(*fx, kTarget), displayOf(*plain, kTarget));
  } else {
    // The kept value must also decode to no controller or to a real one, never to a number outside
    // the table.
    const VstInt32 controller = fx->getControllerOfParameter(kDlyLFb);
    EXPECT_TRUE(controller == kNone || (controller >= 0 && controller < kNumControllers));
  }
  // What it saves is within range too.
  const std::vector<unsigned char> chunk = chunkOf(*fx);
  ASSERT_EQ(chunk.size(), 13400u);
  // Steps through the chunk float by float, from the first record's values to the end. The tail
  // from 13208 is 192 bytes, or 48 assignments.
  for (size_t at = 32 + kNameBytes; at < 13400; at += 4) {
    // The remainder is the position within a record, so at 32 + kRecordBytes it is 0 and the
    // second name is skipped. The assignments have no names, hence the upper bound.
    if ((at - 32) % kRecordBytes < size_t(kNameBytes) && at < 13208) continue;  // names
    float value;
    std::memcpy(&value, chunk.data() + at, sizeof value);
    // Written as a positive condition so that NaN fails it too.
    ASSERT_TRUE(value >= 0.0f && value <= 1.0f) << "at " << at;
  }
}

INSTANTIATE_TEST_SUITE_P(WaysIn, ValuesInRange,
                         ::testing::Combine(::testing::ValuesIn(kWays),
                                            ::testing::ValuesIn(kOutOfRange)),
                         [](const ::testing::TestParamInfo<std::tuple<Way, OutOfRange>>& info) {
                           // Gives names such as HostSetter_NaN.
                           return std::string(std::get<0>(info.param).label) + "_" +
                                  std::get<1>(info.param).label;
                         });

}  // namespace
}  // namespace tyx::test
