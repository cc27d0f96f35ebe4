// The editor meets the effect only through the two services: made with a fake
// effect, it attaches itself to both and to the effect's editor slot.

#include <gtest/gtest.h>

#include "editor/Editor.h"
#include "editor/fake_effect.h"
#include "support/temporary_folder.h"

namespace tyx::test {
namespace {

class EditorWiringTest : public ::testing::Test {
 protected:
  EditorWiringTest() { Editor::make(fx, fx, fx); }
  Editor* editor() { return dynamic_cast<Editor*>(fx.getEditor()); }

  ScopedConfigHome config;
  FakeEffect fx;  // deletes the editor last, as the platform base does
};

TEST_F(EditorWiringTest, MakerAttachesOneEditorToTheEffectAndBothServices) {
  ASSERT_NE(editor(), nullptr);
  EXPECT_EQ(fx.editor, static_cast<EditorNotifications*>(editor()));
  EXPECT_EQ(fx.panel, static_cast<PresetSystemNotifications*>(editor()));
}

TEST_F(EditorWiringTest, LinkNotificationsAreKeptWithoutAWindow) {
  ASSERT_NE(fx.editor, nullptr);
  fx.editor->linkOn();
  EXPECT_TRUE(editor()->isLinked());
  fx.editor->linkOff();
  EXPECT_FALSE(editor()->isLinked());
}

TEST_F(EditorWiringTest, PresetImageComesFromTheServicesStore) {
  fx.current = 3;
  fx.store[3].values[7] = 0.25f;
  unsigned char image[kPresetImageSize] = {};
  editor()->writePreset(image);
  EXPECT_EQ(detectImageByteOrder(image, kPresetImageKind, fx.getUniqueId()),
            ImageByteOrder::kNative);
  PresetRecord written{};
  readImageRecord(recordInImage(image, 0), written, false);
  EXPECT_STREQ(written.name, "P3");
  EXPECT_EQ(written.values[7], 0.25f);
}

}  // namespace
}  // namespace tyx::test
