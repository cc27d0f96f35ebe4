// The editor object the effect makes for itself, before there is a window.

#include <gtest/gtest.h>

#include "editor/Editor.h"
#include "engine/parameter_ids.h"
#include "presets/image_file_support.h"

namespace tyx::test {
namespace {

class EditorObjectTest : public ::testing::Test {
 protected:
  EditorObjectTest() {
    resetHost();
    fx = makeTyx();
  }
  // The cast gives null when the effect has no editor or one of another type, so the first test
  // asserts on it before reading through it.
  Editor* editor() { return dynamic_cast<Editor*>(fx->getEditor()); }

  ScopedConfigHome config;
  std::unique_ptr<Tyx> fx;
};

TEST_F(EditorObjectTest, EffectOwnsAnEditorAndAnnouncesItWithItsRectangle) {
  ASSERT_NE(editor(), nullptr);
  EXPECT_EQ(editor()->getEffect(), fx.get());
  EXPECT_NE(fx->getAeffect()->flags & effFlagsHasEditor, 0);
  ERect* rect = nullptr;
  ASSERT_EQ(dispatch(fx->getAeffect(), effEditGetRect, 0, 0, &rect), 1);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->left, 0);
  EXPECT_EQ(rect->top, 0);
  EXPECT_EQ(rect->right, 875);
  EXPECT_EQ(rect->bottom, 171);
}

// The parent window passed to effEditOpen is null, so the open must answer 0. The chooser keeps a
// list of the requests made of it; an empty list shows that load and save stopped before asking
// for a file.
TEST_F(EditorObjectTest, WithoutAWindowNoDialogOpens) {
  ScriptedChooser chooser;
  EXPECT_EQ(dispatch(fx->getAeffect(), effEditOpen, 0, 0, nullptr), 0);
  EXPECT_FALSE(editor()->isOpen());
  editor()->loadPresetFile(false);
  editor()->saveBankFile();
  EXPECT_TRUE(chooser.requests.empty());
}

// The nine left-delay settings copied to the right, pan mirrored.
void makeLeftAndRightEqual(Tyx& effect, int preset) {
  Record& record = effect.presetStore()[preset];
  const auto copy = [&record](int from, int to, bool mirror) {
    const float value = CPresetSystemEffect::presetValue(record, from);
    CPresetSystemEffect::setPresetValue(record, to, mirror ? 1.0f - value : value);
  };
  // The right setting of a pair is addressed as left + 1, so this helper depends on each pair
  // being adjacent in the parameter order. A left pan of 0.3 becomes a right pan of 0.7.
  copy(kDlyLFb, kDlyLFb + 1, false);
  copy(kDlyLFbPan, kDlyLFbPan + 1, true);
  for (int left : {int(kDlyLFbInv), int(kDlyLDlyInv), int(kDlyLMode), int(kDlyLNum), int(kDlyLDen),
                   int(kDlyLRange), int(kDlyLTime)})
    copy(left, left + 1, false);
}

TEST_F(EditorObjectTest, LinkFollowsEveryPresetSelection) {
  makeLeftAndRightEqual(*fx, 10);
  Record& other = fx->presetStore()[11];
  makeLeftAndRightEqual(*fx, 11);
  // One differing pair out of the nine is enough to make preset 11 count as unlinked.
  CPresetSystemEffect::setPresetValue(other, kDlyLTime, 0.1f);
  CPresetSystemEffect::setPresetValue(other, kDlyRTime, 0.9f);

  fx->selectPreset(10);
  EXPECT_TRUE(editor()->isLinked());
  fx->selectPreset(11);
  EXPECT_FALSE(editor()->isLinked());

  // A preset read from an image arrives through the same selection.
  Image image(tyx::kPresetImageSize, 0);
  fx->selectPreset(10);
  // The image is written while preset 10 is current. Selecting 11 then drops the link, so the
  // final true can come only from reading the image.
  editor()->writePreset(image.data());
  fx->selectPreset(11);
  editor()->readPreset(image.data(), false);
  EXPECT_TRUE(editor()->isLinked());
}

}  // namespace
}  // namespace tyx::test
