// The preset, bank and MIDI-settings images: layout, byte orders, rejection.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "editor/Editor.h"
#include "presets/image_file_support.h"

namespace tyx::test {
namespace {

// Gives each test a fresh effect made after the host is reset. The member order matters: config is
// constructed before the constructor body makes the effect, and destroyed after the effect is
// gone.
class ImagesTest : public ::testing::Test {
 protected:
  ImagesTest() {
    resetHost();
    fx = makeTyx();
  }

  CPresetSystemEditor& editor() { return editorOf(*fx); }
  Record& record(int index) { return fx->presetStore()[index]; }

  ScopedConfigHome config;
  std::unique_ptr<Tyx> fx;
};

// Pairs an image's size and kind byte with the editor method that writes it. Inside this unnamed
// namespace the struct hides the enum of the same name from the support header.
struct ImageKind {
  const char* label;
  size_t size;
  unsigned char kind;
  void (CPresetSystemEditor::*write)(unsigned char*);
};

// The kind bytes are literals, not the named constants, so changing a constant makes the test fail
// instead of quietly changing the format.
const ImageKind kImageKinds[] = {
    {"preset", tyx::kPresetImageSize, 0x21, &CPresetSystemEditor::writePreset},
    {"bank", tyx::kBankImageSize, 0x37, &CPresetSystemEditor::writeBank},
    {"midi", tyx::kMidiImageSize, 0x0B, &CPresetSystemEditor::writeMidiSettings},
};

TEST_F(ImagesTest, WritersFillExactlyTheImageWithIdentityAndKind) {
  constexpr size_t kGuard = 16;
  constexpr unsigned char kGuardByte = 0xA5;
  for (const ImageKind& kind : kImageKinds) {
    SCOPED_TRACE(kind.label);
    // The writers get a bare pointer and no length, so the only way to see an overrun is to fill
    // 16 extra bytes with a known value and check that they are unchanged.
    Image buffer(kind.size + kGuard, kGuardByte);
    (editor().*kind.write)(buffer.data());
    EXPECT_EQ(wordAt(buffer, 0), static_cast<uint32_t>(Tyx::kUniqueId));
    // Written little-endian, the four characters of the ID stand reversed.
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 4), "72XT");
    EXPECT_EQ(buffer[4], kind.kind);
    // Stops at the first overwritten guard byte, since one overrun would otherwise report up to 16
    // failures.
    for (size_t i = kind.size; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], kGuardByte) << i;
  }
}

TEST_F(ImagesTest, PresetImageHoldsTheCurrentRecordAsStored) {
  setRecord(*fx, 9, "Nine", distinctValues(9));
  // The writer takes the current preset, so preset 9 has to be selected before the image is
  // written.
  fx->selectPreset(9);
  Image image(tyx::kPresetImageSize, 0);
  editor().writePreset(image.data());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&image[kHeader])), "Nine");
  // Compares raw words, so the values must be stored in native byte order and without any
  // rounding.
  for (int i = 0; i < kValues; ++i)
    EXPECT_EQ(wordAt(image, kHeader + kNameBytes + 4 * i), bitsOf(distinctValues(9)[i])) << i;
}

TEST_F(ImagesTest, PresetImageReadsBackIntoTheCurrentPresetAndTheEngine) {
  fx->selectPreset(7);
  const std::string name = recordName(record(7));
  const std::vector<float> values = recordValues(record(7));
  Image image(tyx::kPresetImageSize, 0);
  editor().writePreset(image.data());

  setRecord(*fx, 7, "Changed", distinctValues(1));
  // Selecting the preset again loads the changed values into the engine. Without this step the
  // engine would still hold the old ones, and the parameter check at the end would pass even if
  // the reader never updated it.
  fx->selectPreset(7);
  const std::string neighbour = recordName(record(8));
  editor().readPreset(image.data(), false);

  EXPECT_EQ(fx->getCurrentPreset(), 7);
  EXPECT_EQ(recordName(record(7)), name);
  EXPECT_EQ(recordValues(record(7)), values);
  // Preset 8 follows directly in the store, so this catches a read that runs past one record.
  EXPECT_EQ(recordName(record(8)), neighbour);
  for (int i = 0; i < kValues; ++i) EXPECT_FLOAT_EQ(fx->getParameter(i), values[i]) << i;
}

TEST_F(ImagesTest, BankImageReadsBackAllPresetsWithPresetZeroCurrent) {
  for (int p = 0; p < kPresets; ++p)
    setRecord(*fx, p, "Bank " + std::to_string(p), distinctValues(p));
  Image image(tyx::kBankImageSize, 0);
  editor().writeBank(image.data());
  // Each preset gets the values of its successor, p + 1, so not one record still matches the image
  // before it is read back.
  for (int p = 0; p < kPresets; ++p) setRecord(*fx, p, "Other", distinctValues(p + 1));
  // Moves away from preset 0 so that ending there can only be the reader's doing.
  fx->selectPreset(30);

  editor().readBank(image.data(), false);

  EXPECT_EQ(fx->getCurrentPreset(), 0);
  for (int p = 0; p < kPresets; ++p) {
    EXPECT_EQ(recordName(record(p)), "Bank " + std::to_string(p));
    EXPECT_EQ(recordValues(record(p)), distinctValues(p)) << p;
  }
  for (int i = 0; i < kValues; ++i) EXPECT_FLOAT_EQ(fx->getParameter(i), distinctValues(0)[i]);
}

float controllerValue(int controller) {
  return CPresetSystemEffect::encodeController(controller);
}

TEST_F(ImagesTest, MidiImageReadsBackTheControllerAssignment) {
  for (int p = 0; p < kValues; ++p)
    fx->setParameter(kFirstAssignment + p, controllerValue((p * 5) % 128));
  Image image(tyx::kMidiImageSize, 0);
  editor().writeMidiSettings(image.data());
  // Overwrites the assignments after the image is written, so the expected map can only come from
  // the image.
  for (int p = 0; p < kValues; ++p) fx->setParameter(kFirstAssignment + p, controllerValue(127));

  editor().readMidiSettings(image.data(), false);

  for (int p = 0; p < kValues; ++p) {
    EXPECT_EQ(fx->getControllerOfParameter(p), (p * 5) % 128) << p;
    EXPECT_EQ(wordAt(image, kHeader + 4 * p), bitsOf(fx->getParameter(kFirstAssignment + p)));
  }
}

// A NaN or an infinity read from an image, in either byte order, is stored as 0;
// the values around it load as written.
TEST_F(ImagesTest, NonFiniteValuesInImagesAreKeptWithinTheUnitRange) {
  const float kNonFinite[] = {std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity()};
  for (const bool reversed : {false, true}) {
    for (const float bad : kNonFinite) {
      SCOPED_TRACE(::testing::Message() << bad << (reversed ? " reversed" : ""));
      // Every comparison with NaN is false, so NaN falls to 0 along with minus infinity, and only
      // plus infinity gives 1.
      const float kept = bad > 0.0f ? 1.0f : 0.0f;  // NaN and -inf as 0, +inf as 1
      // Identity and values are reversed together, so the reader swaps the values back and meets
      // the intended non-finite number, not a scrambled one.
      const ByteOrders orders{reversed, reversed};
      std::vector<float> values = distinctValues(3);
      values[kMainMix] = bad;
      fx->selectPreset(4);
      // The temporary image lives until the end of this statement, so its data pointer holds for
      // the whole call.
      editor().readPreset(presetImage("Poisoned", values, orders).data(), false);
      EXPECT_EQ(CPresetSystemEffect::presetValue(record(4), kMainMix), kept);
      EXPECT_EQ(fx->getParameter(kMainMix), kept);
      EXPECT_FLOAT_EQ(fx->getParameter(kMainOut), distinctValues(3)[kMainOut]);

      Image bank(tyx::kBankImageSize, 0);
      putHeader(bank, tyx::kBankImageKind, orders.identityReversed);
      for (int p = 0; p < kPresets; ++p) {
        std::vector<float> bankValues = distinctValues(p);
        // Preset 0 becomes current after a bank load, so its bad value also reaches the engine;
        // preset 40 shows the same limit for a record that is only stored.
        if (p == 0 || p == 40) bankValues[kDlyLFb] = bad;
        putRecord(bank, kHeader + p * kRecordBytes, "Bank", bankValues, orders.valuesReversed);
      }
      editor().readBank(bank.data(), false);
      EXPECT_EQ(CPresetSystemEffect::presetValue(record(40), kDlyLFb), kept);
      EXPECT_EQ(CPresetSystemEffect::presetValue(record(0), kDlyLFb), kept);
      EXPECT_EQ(fx->getParameter(kDlyLFb), kept);
      EXPECT_FLOAT_EQ(CPresetSystemEffect::presetValue(record(40), kDlyRFb),
                      distinctValues(40)[kDlyRFb]);

      std::vector<float> assignment(kValues, controllerValue(9));
      assignment[5] = bad;
      editor().readMidiSettings(midiImage(assignment, orders).data(), false);
      EXPECT_EQ(fx->getParameter(kFirstAssignment + 5), kept);
      // Value 0 is controller 0; value 1 the step of no controller.
      EXPECT_EQ(fx->getControllerOfParameter(5), kept == 0.0f ? 0 : kNone);
      // Sweeps every parameter, assignments included, since one non-finite value must not spread
      // to the others.
      for (int i = 0; i < kNumParams; ++i)
        EXPECT_TRUE(std::isfinite(fx->getParameter(i))) << "parameter " << i;
    }
  }
}

// Identity and values, each native or reversed, read with and without the option.
struct ByteOrderCase {
  const char* label;
  ByteOrders orders;
  bool option;
  bool valuesComeOutSwapped;
};

const ByteOrderCase kByteOrderCases[] = {
    {"native, native", {false, false}, false, false},
    {"native, native, option", {false, false}, true, true},
    {"reversed, reversed", {true, true}, false, false},
    {"reversed, reversed, option", {true, true}, true, true},
    {"reversed id, native values", {true, false}, false, true},
    {"reversed id, native values, option", {true, false}, true, false},
    {"native id, reversed values", {false, true}, false, true},
    {"native id, reversed values, option", {false, true}, true, false},
};

TEST_F(ImagesTest, PresetByteOrderFollowsIdentityAndOption) {
  const std::vector<float> values = distinctValues(3);
  for (const ByteOrderCase& c : kByteOrderCases) {
    SCOPED_TRACE(c.label);
    fx->selectPreset(4);
    editor().readPreset(presetImage("Orders", values, c.orders).data(), c.option);
    ASSERT_EQ(recordName(record(4)), "Orders");
    for (int i = 0; i < kValues; ++i) {
      // Swapped values are garbage, kept within 0..1 like any value from outside.
      const float expected =
          c.valuesComeOutSwapped ? limitToUnit(valueOfBits(swapped(bitsOf(values[i])))) : values[i];
      // Compares bits and stops at the first difference, as one wrong swap would spoil nearly the
      // whole record.
      ASSERT_EQ(bitsOf(CPresetSystemEffect::presetValue(record(4), i)), bitsOf(expected)) << i;
    }
    // Clears the loaded name and values, so a later case that loads nothing cannot pass on what
    // this one left behind.
    setRecord(*fx, 4, "Reset", distinctValues(0));
  }
}

TEST_F(ImagesTest, BankWrittenInTheOtherByteOrderLoadsTheSameValues) {
  Image image(tyx::kBankImageSize, 0);
  // Identity and values are both reversed, as a machine of the other byte order would write them,
  // so the reader must sort it out without the option.
  putHeader(image, tyx::kBankImageKind, true);
  for (int p = 0; p < kPresets; ++p)
    putRecord(image, kHeader + p * kRecordBytes, "Big " + std::to_string(p), distinctValues(p),
              true);

  editor().readBank(image.data(), false);

  for (int p = 0; p < kPresets; ++p) {
    EXPECT_EQ(recordName(record(p)), "Big " + std::to_string(p));
    EXPECT_EQ(recordValues(record(p)), distinctValues(p)) << p;
  }
}

TEST_F(ImagesTest, MidiSettingsWrittenInTheOtherByteOrderGiveTheSameAssignment) {
  std::vector<float> values(kValues);
  // Controllers run downwards from 100, all distinct and below 128, so a list read in the wrong
  // order would show.
  for (int p = 0; p < kValues; ++p) values[p] = controllerValue(100 - p);
  editor().readMidiSettings(midiImage(values, {true, true}).data(), false);
  for (int p = 0; p < kValues; ++p) EXPECT_EQ(fx->getControllerOfParameter(p), 100 - p) << p;

  // Identity reversed but values native: only the option reads them right.
  editor().readMidiSettings(midiImage(values, {true, false}).data(), true);
  for (int p = 0; p < kValues; ++p) EXPECT_EQ(fx->getControllerOfParameter(p), 100 - p) << p;
}

struct RejectedPreset {
  const char* label;
  Image image;
};

TEST_F(ImagesTest, PresetReaderRejectsForeignIdentityAndOtherKinds) {
  Image bank(tyx::kBankImageSize, 0);
  editor().writeBank(bank.data());
  Image foreign = presetImage("Foreign", distinctValues(2));
  putWord(foreign, 0, fourCharCode('A', 'B', 'C', 'D'));
  const RejectedPreset cases[] = {
      {"bank image loaded as preset", Image(bank.begin(), bank.begin() + tyx::kPresetImageSize)},
      {"MIDI kind", presetImage("Midi", distinctValues(2), {}, tyx::kMidiImageKind)},
      {"another product", foreign},
      {"all zero", Image(tyx::kPresetImageSize, 0)},
  };
  setRecord(*fx, 5, "Keep me", distinctValues(5));
  fx->selectPreset(5);
  for (const RejectedPreset& c : cases) {
    SCOPED_TRACE(c.label);
    editor().readPreset(c.image.data(), false);
    // The option concerns the byte order of the values, so it must not let a refused image
    // through.
    editor().readPreset(c.image.data(), true);
    EXPECT_EQ(fx->getCurrentPreset(), 5);
    EXPECT_EQ(recordName(record(5)), "Keep me");
    EXPECT_EQ(recordValues(record(5)), distinctValues(5));
  }
}

// A refused bank changes no record, yet the reader still selects preset 0. The engine must then
// hold preset 0's own values, not those of preset 12 that was current before.
TEST_F(ImagesTest, RejectedBankStillLeavesPresetZeroCurrent) {
  const std::string firstName = recordName(record(0));
  const std::vector<float> firstValues = recordValues(record(0));
  fx->selectPreset(12);
  const Image presetAsBank = [] {
    Image image = presetImage("Preset", distinctValues(1));
    // Padded to the full size of a bank, so a reader that ignored the kind would still stay within
    // the buffer.
    image.resize(tyx::kBankImageSize, 0);
    return image;
  }();

  editor().readBank(presetAsBank.data(), false);

  EXPECT_EQ(fx->getCurrentPreset(), 0);
  EXPECT_EQ(recordName(record(0)), firstName);
  EXPECT_EQ(recordValues(record(0)), firstValues);
  for (int i = 0; i < kValues; ++i) EXPECT_FLOAT_EQ(fx->getParameter(i), firstValues[i]) << i;
}

TEST_F(ImagesTest, RejectedMidiSettingsKeepTheAssignment) {
  std::vector<int> before(kValues);
  for (int p = 0; p < kValues; ++p) before[p] = fx->getControllerOfParameter(p);
  Image wrongKind = midiImage(std::vector<float>(kValues, controllerValue(3)));
  wrongKind[tyx::kImageKindOffset] = tyx::kPresetImageKind;
  editor().readMidiSettings(wrongKind.data(), false);
  // An image of zeros fails on its identity, whereas the one before had a valid identity and the
  // wrong kind.
  editor().readMidiSettings(Image(tyx::kMidiImageSize, 0).data(), false);
  for (int p = 0; p < kValues; ++p) EXPECT_EQ(fx->getControllerOfParameter(p), before[p]) << p;
}

TEST_F(ImagesTest, NameOfTwentyFourCharactersHasNoTerminatorAndSurvives) {
  const std::string name = "ABCDEFGHIJKLMNOPQRSTUVWX";
  ASSERT_EQ(name.size(), size_t{kNameBytes});
  setRecord(*fx, 2, name, distinctValues(2));
  fx->selectPreset(2);
  Image image(tyx::kPresetImageSize, 0);
  editor().writePreset(image.data());
  // Built from a byte range because the name fills its field and the first value follows directly,
  // with no terminator between them.
  EXPECT_EQ(std::string(image.begin() + kHeader, image.begin() + kHeader + kNameBytes), name);

  // Loads into preset 3, so the name shown has come through the image and not from record 2, where
  // it was first stored.
  fx->selectPreset(3);
  editor().readPreset(image.data(), false);
  // The zeroed spare bytes leave room for a terminator after 24 characters.
  char shown[kNameBytes + 8] = {};
  fx->getProgramName(shown);
  EXPECT_EQ(std::string(shown), name);
}

// Records the order in which the readers reach the parameter setter.
class SetterSpy : public Tyx {
 public:
  explicit SetterSpy(audioMasterCallback master) : Tyx(master, &Editor::make) {}
  // Notes the index before passing the call on, so the effect still behaves as usual. Calls made
  // while the base class is being constructed go to Tyx's own setter and are not recorded.
  void setParameter(VstInt32 index, float value) override {
    indices.push_back(index);
    Tyx::setParameter(index, value);
  }
  std::vector<VstInt32> indices;
};

TEST(MidiSettingsReader, SendsTheFortyEightAssignmentsInAscendingOrder) {
  ScopedConfigHome config;
  resetHost();
  SetterSpy spy(hostCallback);
  spy.indices.clear();
  static_cast<CPresetSystemEditor*>(spy.getEditor())
      ->readMidiSettings(midiImage(std::vector<float>(kValues, controllerValue(1))).data(), false);
  std::vector<VstInt32> expected(kValues);
  for (int p = 0; p < kValues; ++p) expected[p] = kFirstAssignment + p;
  // Comparing the whole list proves the order, and also that the reader sets no other parameter
  // and none twice.
  EXPECT_EQ(spy.indices, expected);
}

}  // namespace
}  // namespace tyx::test
