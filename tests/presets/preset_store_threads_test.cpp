// A host that restores states and renames its program on a thread of its own
// while the user renames, steps through presets and stores defaults in the
// window: no name is ever seen torn, and the current preset is never lost (the
// engine always plays the record that is current). CI runs this under
// ThreadSanitizer as well.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "presets/factory_presets.h"
#include "presets/image_file_support.h"
#include "presets/panel/panel_table.h"
#include "presets/preset_test_support.h"

namespace tyx::test {
namespace {

constexpr int kHostRounds = 150;

// Names no byte of which another name shares at the same place, so a name
// made of two writes is no name of the set.
std::string hostName(int round) {
  return "HHHHHHHH host " + std::to_string(round % 10);
}
std::string windowName(int round) {
  return "wwwwwwww window " + std::to_string(round % 10);
}
std::string chunkName(char letter, int preset) {
  return std::string(8, letter) + " preset " + std::to_string(preset);
}

std::set<std::string> wholeNames() {
  std::set<std::string> names;
  for (int i = 0; i < 10; ++i) {
    names.insert(hostName(i));
    names.insert(windowName(i));
  }
  for (const char letter : {'A', 'B'})
    for (int p = 0; p < kPresets; ++p) names.insert(chunkName(letter, p));
  return names;
}

// A state whose names all carry one letter and whose Main Mix tells the preset.
std::vector<unsigned char> chunkWith(Tyx& fx, char letter, int current) {
  std::vector<unsigned char> chunk = chunkOf(fx);
  for (int p = 0; p < kPresets; ++p) {
    unsigned char* record = chunk.data() + 32 + p * kRecordBytes;
    std::memset(record, 0, kNameBytes);
    const std::string name = chunkName(letter, p);
    std::memcpy(record, name.data(), name.size());
    const float mix = float(p) / float(kPresets);
    std::memcpy(record + kNameBytes + 4 * kMainMix, &mix, sizeof mix);
  }
  const uint32_t index = uint32_t(current);
  std::memcpy(chunk.data() + 12, &index, sizeof index);
  return chunk;
}

TEST(PresetStoreThreads, HostRestoresWhileTheWindowRenamesStepsAndStores) {
  ScopedConfigHome config;
  resetHost();
  auto fx = makeTyx();
  CPresetSystemEditor& editor = editorOf(*fx);
  FakePanel panel;
  editor.attachPanel(&panel);
  const std::vector<unsigned char> chunks[2] = {chunkWith(*fx, 'A', 5), chunkWith(*fx, 'B', 40)};
  const std::set<std::string> names = wholeNames();
  std::atomic<bool> hostDone{false};
  std::atomic<int> tornSeenByHost{0};

  std::thread hostThread([&] {
    AEffect* record = fx->getAeffect();
    for (int round = 0; round < kHostRounds; ++round) {
      std::vector<unsigned char> chunk = chunks[round % 2];
      record->dispatcher(record, effSetChunk, 0, VstIntPtr(chunk.size()), chunk.data(), 0.0f);
      record->dispatcher(record, effSetProgram, 0, round % 3, nullptr, 0.0f);
      std::string name = hostName(round);
      record->dispatcher(record, effSetProgramName, 0, 0, name.data(), 0.0f);
      char text[64] = {};
      record->dispatcher(record, effGetProgramName, 0, 0, text, 0.0f);
      if (!names.count(text)) ++tornSeenByHost;
      void* saved = nullptr;
      record->dispatcher(record, effGetChunk, 0, 0, &saved, 0.0f);
    }
    hostDone = true;
  });

  int round = 0;
  while (!hostDone) {
    panel.name = windowName(round);
    editor.panelValueChanged(kTagNameField, 0.0f);
    editor.panelValueChanged(kTagPresetRocker, round % 2 ? 1.0f : -1.0f);
    if (round % 4 == 0) editor.storeDefaultBank();
    if (round % 4 == 2) editor.storeDefaultPreset();
    editor.panelIdle();
    ++round;
  }
  hostThread.join();
  editor.detachPanel();

  EXPECT_EQ(tornSeenByHost, 0);
  for (int p = 0; p < kPresets; ++p)
    EXPECT_EQ(names.count(recordName(fx->presetStore()[p])), 1u) << "preset " << p;
  const int current = fx->getCurrentPreset();
  ASSERT_TRUE(current >= 0 && current < kPresets);
  EXPECT_EQ(fx->getParameter(kMainMix), presetValue(fx->presetStore()[current], kMainMix))
      << "the engine plays the current record";
  // What the window stored is whole too.
  auto next = makeTyx();
  for (int p = 0; p < kPresets; ++p)
    EXPECT_EQ(names.count(recordName(next->presetStore()[p])) +
                  (recordName(next->presetStore()[p]) == kFactoryPresets[p].name ? 1u : 0u),
              1u)
        << "stored preset " << p;
}

}  // namespace
}  // namespace tyx::test
