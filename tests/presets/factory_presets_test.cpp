// The factory presets: the given rows exactly, names that tell the truth about
// the note settings and routing, and values the parameters can take.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "effect/tyx.h"
#include "engine/parameter_table.h"
#include "presets/factory_presets.h"
#include "presets/preset_test_support.h"

namespace tyx::test {
namespace {

// The position is the preset index. Names are compared exactly, so the trailing space of "3 16
// Feedback " belongs to it. Entries 1 to 19 start with note values that parseNoteName reads, so a
// change there also changes what the two NoteNames tests expect.
constexpr const char* kNames[61] = {"Default",
                                    "1 4 Feedback",
                                    "1 4 Feedback LP",
                                    "1 4 Feedback->C",
                                    "1 4 Single",
                                    "1 4 Single LP",
                                    "1 4-1 8 Feedback->R",
                                    "1 6-1 12 Feedback",
                                    "1 4-1 8 X-talk",
                                    "1 8 Feedback",
                                    "1 8 Feedback BP",
                                    "1 8 Single",
                                    "3 16 Feedback ",
                                    "3 16 Feedback HP",
                                    "3 16 Single",
                                    "3 16-1 8 X-talk",
                                    "1 8-1 12 Feedback",
                                    "1 12 Feedback",
                                    "1 4 Bounce",
                                    "1 8 Bounce",
                                    "Synesthesia",
                                    "Doubler Rough",
                                    "Doubler Stereo",
                                    "Doubler Verb",
                                    "Mental Illness",
                                    "Flanger Light",
                                    "Spitsbergen",
                                    "Splasher",
                                    "Takeawalk",
                                    "Satori",
                                    "Gasherbrum Four",
                                    "Seti",
                                    "Hollow",
                                    "Sarawak",
                                    "South Pole",
                                    "Deja Vu",
                                    "Panner",
                                    "Shimoni Caves",
                                    "Hissteria",
                                    "Nanobot",
                                    "Dub Hit",
                                    "Claustrophoby",
                                    "Warm Slapback",
                                    "Wow Tape",
                                    "Loose And Lazy",
                                    "Dropper",
                                    "Transmitter",
                                    "Inertia",
                                    "Dylatation",
                                    "Rain Forest",
                                    "Helium",
                                    "Angry Birds",
                                    "Drum Filter",
                                    "Drunken Tape",
                                    "Haunted Playground",
                                    "Overload",
                                    "Psyched",
                                    "Pink Is Dotty",
                                    "Varnikalodeon",
                                    "Into The Sunset",
                                    "Piano Case"};

// One preset's expected contents: index selects the program, and values follow the parameter
// order, so values[v] belongs to kParameterTable[v].
struct GivenRow {
  int index;
  const char* name;
  float values[48];
};

// clang-format off
const GivenRow kGivenRows[] = {
    {0, "Default",
     {
      0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 1.0f, 0.25f,
      0.25f, 0.1f, 0.5f, 0.5f, 1.0f, 0.5f, 0.166667f, 1.0f,
      0.0f, 0.5f, 0.5f, 0.25f, 0.25f, 0.0f, 0.0f, 0.166667f,
      0.25f, 0.25f, 0.1f, 0.1f, 0.0f, 0.0f, 0.833334f, 0.833334f,
      0.25f, 0.1f, 0.0f, 0.4f, 0.4f, 0.0f, 0.0f, 0.0f,
      0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.5f,
     }},
    {1, "1 4 Feedback",
     {
      0.50625f, 0.5f, 0.31625f, 0.24f, 0.24f, 0.0f, 1.0f, 0.25f,
      0.25f, 0.1f, 0.5f, 0.5f, 1.0f, 0.5f, 0.166667f, 1.0f,
      0.0f, 0.5f, 0.5f, 0.25f, 0.25f, 0.5f, 0.0f, 0.166667f,
      0.75f, 0.75f, 0.1f, 0.1f, 0.269231f, 0.269231f, 0.5f, 0.5f,
      0.25f, 0.1f, 0.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0.1f,
      0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f,
     }},
    {22, "Doubler Stereo",
     {
      0.51125f, 0.5f, 0.5f, 0.347917f, 0.347917f, 0.50875f, 0.49125f, 0.25f,
      0.25f, 0.1f, 0.188722f, 0.215f, 0.197083f, 0.525833f, 0.166667f, 0.393333f,
      0.604167f, 0.5f, 0.782917f, 0.25f, 0.25f, 0.42625f, 0.0f, 0.166667f,
      0.25f, 0.25f, 0.3f, 0.3f, 0.576923f, 0.576923f, 0.166667f, 0.166667f,
      0.75f, 0.1f, 0.0f, 0.046f, 0.046f, 0.0f, 0.0f, 0.1f,
      0.5f, 0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.0f, 0.42625f,
     }},
    {26, "Spitsbergen",
     {
      0.51125f, 0.5f, 0.490833f, 0.347917f, 0.347917f, 0.50875f, 0.49125f, 0.25f,
      0.25f, 0.1f, 0.188722f, 0.125417f, 0.197083f, 0.525833f, 0.5f, 0.725f,
      0.23f, 0.5f, 0.782917f, 0.25f, 0.25f, 0.42625f, 0.0f, 0.833334f,
      0.25f, 0.25f, 0.3f, 0.3f, 0.576923f, 0.576923f, 0.166667f, 0.166667f,
      0.75f, 0.1f, 0.0f, 0.046f, 0.046f, 0.0f, 0.5f, 0.160417f,
      0.775416f, 0.0f, 0.5f, 0.0f, 0.5f, 0.5f, 0.5f, 0.42625f,
     }},
    {42, "Warm Slapback",
     {
      0.5f, 0.5f, 0.5335f, 0.0f, 0.0f, 0.8345f, 0.1655f, 0.25f,
      0.25f, 0.1f, 0.113f, 0.1975f, 0.711f, 0.5f, 0.5f, 0.537f,
      0.646529f, 0.5f, 0.526f, 0.25f, 0.25f, 0.0f, 0.367778f, 0.833334f,
      0.75f, 0.75f, 0.1f, 0.1f, 0.423077f, 0.423077f, 0.5f, 0.5f,
      0.25f, 0.5f, 0.115385f, 0.286f, 0.286f, 0.0f, 0.5f, 0.415f,
      0.606f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f,
     }},
};
// clang-format on

class FactoryTest : public ::testing::Test {
 protected:
  // The host state is reset before the effect is made, so an earlier test's settings are not what
  // it starts from.
  void SetUp() override {
    resetHost();
    fx = makeTyx();
  }
  const CPresetSystemEffect::PresetRecord& record(int index) { return fx->presetStore()[index]; }
  float value(int preset, int parameter) { return record(preset).values[parameter]; }
  // Turns the stored value into the index of its step, using the parameter's own step count. It is
  // meant for stepped parameters; a continuous one has a count of 0.
  int step(int preset, int parameter) {
    return stepIndex(value(preset, parameter), kParameterTable[parameter].steps);
  }
  // Step 1 is the on position, so this suits switches with two steps.
  bool on(int preset, int parameter) { return step(preset, parameter) == 1; }

  // Declared before fx, so the private settings folder exists before the effect is made in SetUp
  // and is still there when the effect is destroyed.
  ScopedConfigHome settingsHome;
  std::unique_ptr<Tyx> fx;
};

TEST_F(FactoryTest, NamesInOrder) {
  for (int i = 0; i < 61; ++i) {
    EXPECT_EQ(programName(*fx, i), kNames[i]) << i;
    // The name field has 24 bytes, so at most 23 characters leave room for the terminating zero.
    EXPECT_LT(std::strlen(kNames[i]), 24u);
    // Zero-padded behind the name.
    for (size_t c = std::strlen(kNames[i]); c < 24; ++c) EXPECT_EQ(record(i).name[c], 0) << i;
  }
}

// Compares with EXPECT_EQ and no tolerance: the store must hold the very float that the decimal
// literal gives. Rounding a table value, even to a nearer step centre, would fail here.
TEST_F(FactoryTest, GivenRowsExactly) {
  for (const GivenRow& row : kGivenRows) {
    EXPECT_EQ(programName(*fx, row.index), row.name);
    for (int v = 0; v < 48; ++v)
      EXPECT_EQ(value(row.index, v), row.values[v]) << row.name << " value " << v;
  }
}

TEST_F(FactoryTest, EveryValueWithinRange) {
  for (int p = 0; p < 61; ++p)
    for (int v = 0; v < 48; ++v) {
      // A NaN would fail as well, since both comparisons are false for it.
      EXPECT_GE(value(p, v), 0.0f) << kNames[p] << " value " << v;
      EXPECT_LE(value(p, v), 1.0f) << kNames[p] << " value " << v;
    }
}

// Lists the switches that SteppedValuesAreStepCentres also lets stand at 0, 0.5 or 1. A parameter
// not listed has to sit on the centre of its step, so adding one here loosens that test.
bool isSectionOrRoutingSwitch(int parameter) {
  switch (parameter) {
    case kRvbMode:
    case kRvbType:
    case kMainBypass:
    case kFltOn:
    case kDrvOn:
    case kModOn:
    case kVcoOn:
    case kRvbOn:
      return true;
    default:
      return false;
  }
}

// The three note denominators, for which SteppedValuesAreStepCentres accepts a plain 0 as well.
bool isDenominator(int parameter) {
  return parameter == kDlyLDen || parameter == kDlyRDen || parameter == kModLfoDen;
}

// Six-digit decimals of the given rows sit this close to their centres.
constexpr float kCentreTolerance = 1.0e-5f;

TEST_F(FactoryTest, SteppedValuesAreStepCentres) {
  for (int p = 0; p < 61; ++p) {
    for (int v = 0; v < 48; ++v) {
      const int n = kParameterTable[v].steps;
      // A step count of 0 marks a continuous parameter, which has no centres to check.
      if (n == 0) continue;
      const float x = value(p, v);
      // Only an exact 0 is excused; any other denominator value still goes through the centre
      // check.
      if (isDenominator(v) && x == 0.0f) continue;
      if (isSectionOrRoutingSwitch(v) && (x == 0.0f || x == 0.5f || x == 1.0f)) continue;
      // Goes from value to step and back to that step's centre, so it passes only when the value
      // already lay there. The tolerance covers decimals such as 0.833334 for 5/6, which is off by
      // less than 1.0e-6.
      EXPECT_NEAR(x, stepCentre(stepIndex(x, n), n), kCentreTolerance)
          << kNames[p] << " value " << v;
    }
  }
}

// What the names of presets 1..19 promise: "N D" or "N D-N D" note values.
struct NoteName {
  // Left and right note values, for the two delay lines. A name with a single note value fills
  // both sides with it. All four stay 0 when the name holds no note value.
  int leftNumerator, leftDenominator, rightNumerator, rightDenominator;
  std::string rest;
};

// Splits a preset name into its note values and the remaining words. For "1 4-1 8 Feedback->R" it
// gives 1/4 left, 1/8 right and the rest " Feedback->R"; for "3 16 Single" it gives 3/16 on both
// sides and " Single".
NoteName parseNoteName(const std::string& name) {
  NoteName parsed{};
  int used = 0;
  // The longer pattern has to be tried first, because the two-number one would also match "1 4-1
  // 8" and lose the right side. %n stores the characters consumed and does not count towards the
  // result, so 4 means that all four numbers were read.
  if (std::sscanf(name.c_str(), "%d %d-%d %d%n", &parsed.leftNumerator, &parsed.leftDenominator,
                  &parsed.rightNumerator, &parsed.rightDenominator, &used) == 4) {
    parsed.rest = name.substr(used);
    return parsed;
  }
  used = 0;
  if (std::sscanf(name.c_str(), "%d %d%n", &parsed.leftNumerator, &parsed.leftDenominator, &used) ==
      2) {
    parsed.rightNumerator = parsed.leftNumerator;
    parsed.rightDenominator = parsed.leftDenominator;
    // The rest keeps its leading space, so searches for " LP" and the like still match.
    parsed.rest = name.substr(used);
  }
  return parsed;
}

// A plain, case-sensitive substring search: callers include a leading space where the letters
// alone could match inside another word.
bool has(const std::string& text, const char* word) {
  return text.find(word) != std::string::npos;
}

TEST_F(FactoryTest, NoteNamesAgreeWithTheNoteSettings) {
  // Only these presets carry note values: 0 is "Default" and 20, "Synesthesia", is the first of
  // the free names.
  for (int p = 1; p <= 19; ++p) {
    SCOPED_TRACE(kNames[p]);
    const NoteName name = parseNoteName(kNames[p]);
    // Stops here when parsing failed, since the zeros would only produce misleading mismatches
    // below.
    ASSERT_GT(name.leftDenominator, 0) << "no note value in the name";
    EXPECT_TRUE(on(p, kDlyLMode)) << "left delay in note mode";
    EXPECT_TRUE(on(p, kDlyRMode)) << "right delay in note mode";
    // The stored value gives a step, and the step indexes the table of real numerators. Preset 7,
    // "1 6-1 12 Feedback", must thus come out as 1 over 6 on the left and 1 over 12 on the right.
    EXPECT_EQ(kDelayNumerators[step(p, kDlyLNum)], name.leftNumerator);
    EXPECT_EQ(kDenominators[step(p, kDlyLDen)], name.leftDenominator);
    EXPECT_EQ(kDelayNumerators[step(p, kDlyRNum)], name.rightNumerator);
    EXPECT_EQ(kDenominators[step(p, kDlyRDen)], name.rightDenominator);
  }
}

TEST_F(FactoryTest, NoteNamesAgreeWithTheRouting) {
  for (int p = 1; p <= 19; ++p) {
    SCOPED_TRACE(kNames[p]);
    const std::string rest = parseNoteName(kNames[p]).rest;
    const float fbL = value(p, kDlyLFb), fbR = value(p, kDlyRFb);
    const float panL = value(p, kDlyLFbPan), panR = value(p, kDlyRFbPan);
    // A single echo needs feedback of exactly 0 on both lines. All other names here need more than
    // 0.1 on each line, with the larger of the two below 0.7.
    if (has(rest, "Single")) {
      EXPECT_EQ(fbL, 0.0f);
      EXPECT_EQ(fbR, 0.0f);
    } else {
      EXPECT_GT(fbL, 0.1f);
      EXPECT_GT(fbR, 0.1f);
      EXPECT_LT(std::max(fbL, fbR), 0.7f) << "repeats that fade";
    }
    // A pan of 0 sends a line's feedback to the left, 1 to the right and 0.5 to both equally. The
    // names with an arrow are tested first because they also contain "Feedback" and would
    // otherwise reach the last branch, which expects each line to keep to its own side.
    if (has(rest, "->C")) {
      EXPECT_EQ(panL, 0.5f);
      EXPECT_EQ(panR, 0.5f);
    } else if (has(rest, "->R")) {
      EXPECT_EQ(panL, 1.0f);
      EXPECT_EQ(panR, 1.0f);
    } else if (has(rest, "Bounce")) {
      // Full crossing: the left line feeds the right one and the right line feeds the left.
      EXPECT_EQ(panL, 1.0f);
      EXPECT_EQ(panR, 0.0f);
    } else if (has(rest, "X-talk")) {
      // Partial crossing: more than half of each line's feedback goes to the other side, but not
      // all of it, which sets this apart from Bounce.
      EXPECT_GT(panL, 0.5f);
      EXPECT_LT(panR, 0.5f);
      EXPECT_LT(panL, 1.0f) << "a share stays on its own side";
      // "Single" names skip the last branch, so their pans are left unchecked: with no feedback
      // the pan has nothing to move.
      EXPECT_GT(panR, 0.0f) << "a share stays on its own side";
    } else if (!has(rest, "Single")) {
      EXPECT_EQ(panL, 0.0f) << "each line feeds itself";
      EXPECT_EQ(panR, 1.0f) << "each line feeds itself";
    }
    const bool filtered = has(rest, " LP") || has(rest, " BP") || has(rest, " HP");
    // Works in both directions: a name without a filter suffix must have the filter off.
    EXPECT_EQ(on(p, kFltOn), filtered);
    if (filtered) {
      EXPECT_EQ(step(p, kFltMode), 1) << "filter in the feedback loop";
      // Steps 0, 1 and 2 stand for LP, BP and HP, so preset 13, "3 16 Feedback HP", must have step
      // 2.
      const int type = has(rest, " LP") ? 0 : has(rest, " BP") ? 1 : 2;
      EXPECT_EQ(step(p, kFltType), type);
    }
    EXPECT_FALSE(on(p, kMainBypass));
  }
}

TEST_F(FactoryTest, NoPresetStartsBypassed) {
  // Covers all 61 presets, while the routing test looks at the bypass of presets 1 to 19 only.
  for (int p = 0; p < 61; ++p) EXPECT_FALSE(on(p, kMainBypass)) << kNames[p];
}

TEST_F(FactoryTest, QuarterFeedbackAt120BpmIs500Ms) {
  // Preset 1 is "1 4 Feedback". At 120 BPM a quarter note lasts 60000 / 120 = 500 ms, and both
  // lines must have that time as soon as the preset is selected.
  fx->selectPreset(1);
  EXPECT_FLOAT_EQ(fx->engine().delayTimeMs(0), 500.0f);
  EXPECT_FLOAT_EQ(fx->engine().delayTimeMs(1), 500.0f);
}

TEST_F(FactoryTest, DefaultDelayIsTwoSeconds) {
  // No preset is selected here, so this checks the state a newly made effect starts in.
  EXPECT_FLOAT_EQ(fx->engine().delayTimeMs(0), 2000.0f);
  EXPECT_FLOAT_EQ(fx->engine().delayTimeMs(1), 2000.0f);
}

// Compares the effect's store with the source table itself, so a value lost or shifted on the way
// into the store shows up even in presets without a given row. The cast to float puts both sides
// at the same precision before the exact comparison.
TEST_F(FactoryTest, TableAndStoreAgree) {
  for (int p = 0; p < 61; ++p) {
    EXPECT_STREQ(kFactoryPresets[p].name, kNames[p]);
    for (int v = 0; v < 48; ++v)
      EXPECT_EQ(value(p, v), static_cast<float>(kFactoryPresets[p].values[v])) << p << " " << v;
  }
}

}  // namespace
}  // namespace tyx::test
