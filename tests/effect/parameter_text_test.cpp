// Names, labels, display texts, properties and the value-display cells.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "effect/parameter_text.h"
#include "effect/tyx.h"
#include "support/test_host.h"

namespace tyx::test {
namespace {

// Works on the effect object itself instead of the built module, so the tests can call members
// that are not in the host interface. The helpers prefill their buffers to make missing writes
// visible.
class ParameterTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetHost();
    fx = makeTyx();
  }
  std::string display(int index, float v) {
    // Sets the parameter first, as the text is made from the stored value. The parameter keeps
    // that value afterwards.
    fx->setParameter(index, v);
    char text[256];
    std::memset(text, 'x', sizeof text);
    fx->getParameterDisplay(index, text);
    return text;
  }
  std::string name(int index) {
    // The prefilled word tells a call that writes nothing from one that writes an empty string: at
    // index 96 the name stays untouched, while the label comes back empty.
    char text[256] = "untouched";
    fx->getParameterName(index, text);
    return text;
  }
  std::string label(int index) {
    char text[256] = "untouched";
    fx->getParameterLabel(index, text);
    return text;
  }
  std::unique_ptr<Tyx> fx;
};

// Takes a double so that results of log10 arrive at full precision; the float arguments widen
// without change.
std::string floatTextOf(double x) {
  char text[kTextBufferSize];
  floatText(x, text);
  return text;
}

TEST(FloatText, EightCharactersTruncated) {
  EXPECT_EQ(floatTextOf(0.0f), "0.000000");
  EXPECT_EQ(floatTextOf(50.0f), "50.00000");
  EXPECT_EQ(floatTextOf(20.0 * std::log10(0.5)), "-6.02059");
  EXPECT_EQ(floatTextOf(2.9999997f), "2.999999");
  EXPECT_EQ(floatTextOf(1234567.0f), "1234567.");
  EXPECT_EQ(floatTextOf(-0.5f), "-0.50000");
}

struct DisplayCase {
  int index;
  float value;
  const char* text;
};

class DisplayTable : public ParameterTextTest, public ::testing::WithParamInterface<DisplayCase> {};

TEST_P(DisplayTable, ShowsTheText) {
  const DisplayCase& c = GetParam();
  EXPECT_EQ(display(c.index, c.value), c.text) << "parameter " << c.index << " at " << c.value;
}

// The rows sit where rounding, limits or signs could go wrong. A mix of 0.999 rounds to 100 wet
// and 0 dry. The offset is (v - 0.5) * 180 degrees, so 0.75 gives 45 with opposite signs left and
// right. A filter modulation of 0.4999 is -0.02 and must show 0 without a minus sign. The cutoff
// formula gives 16370 at 1.0, yet the text stops at 16000. Choices at 1.0 stay on their last
// entry, such as HPF or plate.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, DisplayTable,
    ::testing::Values(
        DisplayCase{kMainIn, 0.0f, "-oo"}, DisplayCase{kMainIn, 0.5f, "0.000000"},
        DisplayCase{kMainOut, 1.0f, "12.04119"}, DisplayCase{kMainMix, 0.999f, "D:0<>100:W"},
        DisplayCase{kMainMix, 0.5f, "D:50<>50:W"}, DisplayCase{kMainMix, 0.004f, "D:100<>0:W"},
        DisplayCase{kMainMix, 1.0f, "D:0<>100:W"}, DisplayCase{kDlyLFb, 0.5f, "-6.02059"},
        DisplayCase{kDlyLFb, 0.0f, "-oo"}, DisplayCase{kDlyRFbPan, 0.0f, "L:100<>0:R"},
        DisplayCase{kDlyLFbInv, 0.75f, "on"}, DisplayCase{kDlyLFbInv, 0.25f, "off"},
        DisplayCase{kModLfoWave, 0.9f, "rnd"}, DisplayCase{kModLfoWave, 0.0f, "sin"},
        DisplayCase{kModLfoOffset, 0.75f, "L:-45<>45+:R"},
        DisplayCase{kModLfoOffset, 0.25f, "L:+45<>45-:R"},
        DisplayCase{kModLfoOffset, 0.5f, "L:0<>0:R"},
        DisplayCase{kModLfoOffset, 1.0f, "L:-90<>90+:R"},
        DisplayCase{kModSource, 1.0f, "L:0<>100:E"}, DisplayCase{kFltMod, 0.4999f, "0"},
        DisplayCase{kFltMod, 0.0f, "-100"}, DisplayCase{kFltMod, 1.0f, "100"},
        DisplayCase{kFltType, 0.999f, "HPF"}, DisplayCase{kFltType, 1.0f, "HPF"},
        DisplayCase{kFltCutoff, 1.0f, "16000"}, DisplayCase{kFltCutoff, 0.0f, "50"},
        DisplayCase{kFltRes, 0.5f, "5.000000"}, DisplayCase{kVcoManual, 1.0f, "2.000000"},
        DisplayCase{kVcoManual, 0.0f, "0.500000"}, DisplayCase{kDrvGain, 1.0f, "24.08239"},
        DisplayCase{kModEnvSpeed, 1.0f, "1000"}, DisplayCase{kModEnvSpeed, 0.0f, "100"},
        DisplayCase{kFltMode, 0.5f, "fb"}, DisplayCase{kDlyLMode, 0.75f, "note"},
        DisplayCase{kDlyLNum, 1.0f, "9"}, DisplayCase{kDlyRNum, 0.3f, "3"},
        DisplayCase{kDlyLDen, 1.0f, "96"}, DisplayCase{kDlyLDen, 12.5f / 13.0f, "96"},
        DisplayCase{kDlyLDen, 0.0f, "1"}, DisplayCase{kModLfoNum, 1.0f, "8"},
        DisplayCase{kModLfoMode, 0.75f, "note"}, DisplayCase{kRvbMode, 0.75f, "out"},
        DisplayCase{kRvbType, 1.0f, "plate"}, DisplayCase{kRvbDamp, 0.5f, "50.00000"},
        DisplayCase{kRvbAmt, 1.0f, "100.0000"}, DisplayCase{kModSens, 0.25f, "25"}));

// A host may send values outside 0..1, including NaN and infinities. The limit of 12 characters
// keeps even 3.0e38 from spilling out as dozens of digits.
TEST_F(ParameterTextTest, OddHostValuesStayShortAndSafe) {
  for (int index = 0; index < kNumEngineParams; ++index) {
    for (float v : {7.0f, -3.0f, NAN, INFINITY, -INFINITY, 3.0e38f, -3.0e38f}) {
      const std::string text = display(index, v);
      EXPECT_LE(text.size(), 12u) << index << " at " << v;
    }
  }
}

// The range parameter sets the full scale and the time is a share of it: 0.4 of 5000 ms is 2000
// and 0.25 of 1000 ms is 250. These texts are longer than the eight characters of floatText.
TEST_F(ParameterTextTest, DelayTimeShowsTheEnginesTime) {
  fx->setParameter(kDlyLRange, 2.5f / 3.0f);
  EXPECT_EQ(display(kDlyLTime, 0.4f), "2000.000000");
  fx->setParameter(kDlyRRange, 0.5f);
  EXPECT_EQ(display(kDlyRTime, 0.25f), "250.000000");
}

TEST_F(ParameterTextTest, NamesAndLabels) {
  EXPECT_EQ(name(0), "Main In");
  EXPECT_EQ(name(47), "Mod Sens");
  EXPECT_EQ(name(48), "CC# Main In");
  EXPECT_EQ(name(48 + kModLfoOffset), "CC# Mod LfoOffset");
  EXPECT_EQ(name(95), "CC# Mod Sens");
  EXPECT_EQ(name(96), "untouched") << "no name is written past the table";
  EXPECT_EQ(label(0), "dB");
  EXPECT_EQ(label(kModLfoOffset), "deg");
  EXPECT_EQ(label(kVcoManual), "x");
  EXPECT_EQ(label(kFltType), "");
  EXPECT_EQ(label(48), "");
  EXPECT_EQ(label(96), "");
  // 17 is the length of "CC# Mod LfoOffset", a four-character prefix and a thirteen-character
  // name. A longer name added to the table fails here.
  for (int i = 0; i < kNumParams; ++i) EXPECT_LE(name(i).size(), 17u) << i;
}

TEST_F(ParameterTextTest, DisplayIsEmptyForControllerParameters) {
  // The leading x shows that the call clears the buffer, both for a controller parameter and for
  // an index past the end.
  char text[32] = "x";
  fx->getParameterDisplay(60, text);
  EXPECT_STREQ(text, "");
  fx->getParameterDisplay(96, text);
  EXPECT_STREQ(text, "");
}

// Covers the three kinds of description: on/off switches, numbered choices and continuous values
// with float steps. The same record is reused throughout, so flags of 0 for kDlyLDen also prove
// that the switch flags from the call before are cleared.
TEST_F(ParameterTextTest, Properties) {
  VstParameterProperties p;
  ASSERT_TRUE(fx->getParameterProperties(kDlyLFbInv, &p));
  EXPECT_EQ(p.flags,
            kVstParameterIsSwitch | kVstParameterUsesIntegerMinMax | kVstParameterUsesIntStep);
  EXPECT_EQ(p.minInteger, 0);
  EXPECT_EQ(p.maxInteger, 1);
  EXPECT_EQ(p.stepInteger, 1);
  EXPECT_EQ(p.largeStepInteger, 1);

  ASSERT_TRUE(fx->getParameterProperties(kDlyLDen, &p));
  EXPECT_EQ(p.flags, 0);
  EXPECT_EQ(p.minInteger, 1);
  EXPECT_EQ(p.maxInteger, 14);

  ASSERT_TRUE(fx->getParameterProperties(kFltType, &p));
  EXPECT_EQ(p.maxInteger, 3);
  ASSERT_TRUE(fx->getParameterProperties(kModLfoWave, &p));
  EXPECT_EQ(p.maxInteger, 5);

  ASSERT_TRUE(fx->getParameterProperties(kModEnvSpeed, &p));
  EXPECT_EQ(p.flags, kVstParameterUsesFloatStep);
  // The speed runs from 100 to 1000, so 1/900 moves it by one unit and 1/90 by ten.
  EXPECT_FLOAT_EQ(p.stepFloat, 1.0f / 900.0f);
  EXPECT_FLOAT_EQ(p.largeStepFloat, 1.0f / 90.0f);

  ASSERT_TRUE(fx->getParameterProperties(kDlyRTime, &p));
  EXPECT_FLOAT_EQ(p.smallStepFloat, 0.0001f);
  EXPECT_FLOAT_EQ(p.largeStepFloat, 0.1f);

  // No description is given for these parameters, and none for controller parameters or an index
  // past the end.
  for (int index :
       {0, 6, int{kModLfoRate}, int{kFltCutoff}, int{kRvbAmt}, int{kModSens}, 48, 95, 96})
    EXPECT_FALSE(fx->getParameterProperties(index, &p)) << index;
}

// One expected reading of the display: up to four digits packed into an integer, how many of them
// stand before the decimal point or the colon (0 for none), and whether the sign is shown.
struct CellCase {
  int tag;
  float value;
  int expectedValue;
  int decimalPosition;
  int colonPosition;
  int signedFlag;
};

class DisplayCellTable : public ParameterTextTest,
                         public ::testing::WithParamInterface<CellCase> {};

TEST_P(DisplayCellTable, FillsTheCells) {
  const CellCase& c = GetParam();
  fx->setParameter(c.tag, c.value);
  // All outputs start at -1, so one that the call leaves unset cannot pass as 0.
  int value = -1, decimal = -1, sign = -1, colon = -1, num = -1, den = -1;
  fx->getDisplayValue(c.tag, value, decimal, sign, colon, num, den);
  EXPECT_EQ(value, c.expectedValue);
  EXPECT_EQ(decimal, c.decimalPosition);
  EXPECT_EQ(colon, c.colonPosition);
  EXPECT_EQ(sign, c.signedFlag);
}

// Cutoff v for 1234 Hz: 64·2^(8v) − 14 = 1234.
const float kCutoff1234 = std::log2((1234.0f + 14.0f) / 64.0f) / 8.0f;

// A mix packs dry and wet side by side: 0.3 is 70 and 30, so 7030 with the colon after two digits;
// fully dry is 100 and 0, so 1000 with the colon after three. Other values move the point to keep
// four digits: 9.99 is 9990 with the point after one, 10.00 is 1000 after two, 100.0 is 1000 after
// three. The envelope speed at 0.9997 is 999.7, and at 1000 it needs no point.
INSTANTIATE_TEST_SUITE_P(
    Cells, DisplayCellTable,
    ::testing::Values(
        CellCase{kMainMix, 0.3f, 7030, 0, 2, 0}, CellCase{kMainMix, 1.0f, 100, 0, 1, 0},
        CellCase{kMainMix, 0.0f, 1000, 0, 3, 0}, CellCase{kFltCutoff, kCutoff1234, 1234, 1, 0, 0},
        CellCase{kMainIn, 0.0f, -1000, 3, 0, 1}, CellCase{kMainIn, 0.5f, 0, 1, 0, 1},
        CellCase{kFltMod, 0.0f, -1000, 3, 0, 1}, CellCase{kModLfoOffset, 1.0f, 9000, 2, 0, 1},
        CellCase{kRvbAmt, 0.5f, 5000, 2, 0, 0},
        // Each magnitude limit, just below and at it.
        CellCase{kRvbAmt, 0.0999f, 9990, 1, 0, 0}, CellCase{kRvbAmt, 0.1f, 1000, 2, 0, 0},
        CellCase{kRvbAmt, 0.999f, 9990, 2, 0, 0}, CellCase{kRvbAmt, 1.0f, 1000, 3, 0, 0},
        CellCase{kModEnvSpeed, 0.9997f, 9997, 3, 0, 0},
        CellCase{kModEnvSpeed, 1.0f, 1000, 0, 0, 0}));

TEST_F(ParameterTextTest, DelayTimeCell) {
  fx->setParameter(kDlyLRange, 0.5f);  // 1000 ms
  fx->setParameter(kDlyLTime, 0.25f);
  int value, decimal, sign, colon, num, den;
  fx->getDisplayValue(kDlyLTime, value, decimal, sign, colon, num, den);
  // 250.0 ms: the digits 2500 with the point after the third.
  EXPECT_EQ(value, 2500);
  EXPECT_EQ(decimal, 3);
}

TEST_F(ParameterTextTest, NoteCellsCarryNumeratorAndDenominator) {
  fx->setParameter(kDlyRNum, 0.3f);          // 3
  fx->setParameter(kDlyRDen, 7.5f / 13.0f);  // 16
  // Odd starting values make an output that is left alone recognisable. Asking for the
  // denominator's tag fills in the numerator too.
  int value = 5, decimal = 5, sign = 7, colon = 2, num = 0, den = 0;
  fx->getDisplayValue(kDlyRDen, value, decimal, sign, colon, num, den);
  EXPECT_EQ(num, 3);
  EXPECT_EQ(den, 16);
  EXPECT_EQ(sign, 7) << "the note tags leave the signed flag alone";
}

TEST_F(ParameterTextTest, TempoCell) {
  fx->setTempoValue((120.0f - 30.0f) / 370.0f);
  int value, decimal, sign, colon, num, den;
  // As a display tag 49 means the tempo, although parameter 49 is a controller parameter, so the
  // two numberings must not be mixed up. 120.0 BPM gives 1200 with the point after three digits.
  fx->getDisplayValue(49, value, decimal, sign, colon, num, den);
  EXPECT_EQ(value, 1200);
  EXPECT_EQ(decimal, 3);
}

TEST_F(ParameterTextTest, LeftRightEqualAndSyncRange) {
  // Pans count as equal when they mirror each other, left at 0 against right at 1. The pairs are
  // stored as floats, hence the cast back to an index.
  const float mirrored[][2] = {{kDlyLFbPan, 0.0f}, {kDlyRFbPan, 1.0f}};
  for (const auto& p : mirrored) fx->setParameter(static_cast<int>(p[0]), p[1]);
  fx->setParameter(kDlyLTime, 0.4f);
  fx->setParameter(kDlyRTime, 0.4f);
  EXPECT_TRUE(fx->leftRightEqual());
  // A difference of 0.0015 in one time is already enough to count as unequal.
  fx->setParameter(kDlyRTime, 0.4015f);
  EXPECT_FALSE(fx->leftRightEqual());

  // At 30 BPM a whole note lasts 8 s, so 9/1 asks for 72 s of delay, which is out of range, while
  // 9/96 is 0.75 s and fits.
  fx->setTempoValue(0.0f);           // 30 BPM
  fx->setParameter(kDlyLNum, 1.0f);  // 9
  fx->setParameter(kDlyLDen, 0.0f);  // 1
  EXPECT_TRUE(fx->syncOutOfRange(1));
  fx->setParameter(kDlyLDen, 1.0f);  // 96
  EXPECT_FALSE(fx->syncOutOfRange(1));
  fx->setParameter(kModLfoNum, 0.0f);  // 1
  fx->setParameter(kModLfoDen, 1.0f);  // 96 at 30 BPM: 12 Hz
  EXPECT_FALSE(fx->syncOutOfRange(4));
  // At 400 BPM a whole note is 0.6 s and 1/96 of it is 1/160 s, too fast for the LFO. Part 3 stays
  // in range at this tempo, which shows that the parts are judged separately.
  fx->setTempoValue(1.0f);  // 400 BPM: 160 Hz
  EXPECT_TRUE(fx->syncOutOfRange(4));
  EXPECT_FALSE(fx->syncOutOfRange(3));
}

}  // namespace
}  // namespace tyx::test
