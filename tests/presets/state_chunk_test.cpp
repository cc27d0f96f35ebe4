// The host's state chunk: layout, round trip, the other byte order, and every
// rejection leaving the effect as it was.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <vector>

#include "effect/tyx.h"
#include "presets/preset_test_support.h"

namespace tyx::test {
namespace {

using Bytes = std::vector<unsigned char>;

// Checks saving and restoring by editing the chunk's bytes directly and comparing whole states
// before and after. The constants describe the layout: a 32-byte header, 61 records of 24 name
// bytes and 48 floats, then 48 assignment floats, so 32 + 61 * 216 = 13208 and 13208 + 192 =
// 13400. Most tests put an effect into a known state with changeState, save it with chunkOf,
// restore it into an effect in a different state, and compare chunks and parameter values. The
// parameterized suites spoil one part of a valid chunk and check the answer and what stayed. A
// change to the layout has to be made in these constants and in inOtherByteOrder together.
constexpr int kChunkBytes = 13400;
constexpr int kFormatAt = 0;
constexpr int kIdAt = 4;
constexpr int kCountAt = 8;
constexpr int kCurrentAt = 12;
constexpr int kRecordsAt = 32;
constexpr int kRecordBytes = 216;
constexpr int kNameBytes = 24;
constexpr int kAssignmentsAt = 13208;

// Copies the bytes instead of casting the pointer, which avoids alignment and aliasing trouble.
// The word is read in the machine's own byte order, and the offset is not checked, so it must
// leave four bytes.
uint32_t wordAt(const Bytes& chunk, int offset) {
  uint32_t word;
  std::memcpy(&word, chunk.data() + offset, 4);
  return word;
}

void setWord(Bytes& chunk, int offset, uint32_t word) {
  std::memcpy(chunk.data() + offset, &word, 4);
}

// Reversing twice gives the old bytes back, so the same helper converts in both directions.
void reverseWordAt(Bytes& chunk, int offset) {
  std::reverse(chunk.begin() + offset, chunk.begin() + offset + 4);
}

// The same chunk as a machine of the other byte order writes it: every word
// reversed, the ID included, the names as they are.
Bytes inOtherByteOrder(Bytes chunk) {
  // All eight header words are turned, the zero ones from byte 16 on included. The chunk must have
  // its full length, since nothing below checks the bounds.
  for (int at = 0; at < kRecordsAt; at += 4) reverseWordAt(chunk, at);
  for (int p = 0; p < 61; ++p)
    for (int v = 0; v < 48; ++v)
      reverseWordAt(chunk, kRecordsAt + p * kRecordBytes + kNameBytes + v * 4);
  for (int v = 0; v < 48; ++v) reverseWordAt(chunk, kAssignmentsAt + v * 4);
  return chunk;
}

// Runs to kNumParams, past kNumEngineParams, so the controller assignments are compared too. A
// test that expects only the engine to stay has to stop at kNumEngineParams.
std::vector<float> engineValues(Tyx& fx) {
  std::vector<float> values;
  for (int i = 0; i < kNumParams; ++i) values.push_back(fx.getParameter(i));
  return values;
}

class StateChunkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    resetHost();
    fx = makeTyx();
  }

  // A state far from the factory one: another preset, an edit, a rename and a
  // changed controller.
  void changeState(Tyx& effect) {
    // Selecting comes first because the edit and the rename go to the current preset; done later,
    // they would land in the preset that was current before.
    effect.selectPreset(7);
    effect.setParameter(kMainOut, 0.61f);
    char name[] = "Moved Around";
    effect.setProgramName(name);
    // The parameter at kControllerParamBase + p holds the controller assigned to parameter p, here
    // controller 7 for kDlyLFb.
    effect.setParameter(kControllerParamBase + kDlyLFb, CPresetSystemEffect::encodeController(7));
  }

  // The chunk is taken by value because setChunk wants a writable pointer; the caller's bytes stay
  // as they were for later comparisons.
  VstInt32 restore(Tyx& effect, Bytes chunk) {
    return effect.setChunk(chunk.data(), static_cast<VstInt32>(chunk.size()), false);
  }

  ScopedConfigHome settingsHome;
  std::unique_ptr<Tyx> fx;
};

TEST_F(StateChunkTest, LayoutOfAFreshInstance) {
  const Bytes chunk = chunkOf(*fx);
  ASSERT_EQ(chunk.size(), static_cast<size_t>(kChunkBytes));
  EXPECT_EQ(wordAt(chunk, kFormatAt), 0x01000000u);
  EXPECT_EQ(wordAt(chunk, kIdAt), static_cast<uint32_t>(Tyx::kUniqueId));
  EXPECT_EQ(wordAt(chunk, kCountAt), 61u);
  EXPECT_EQ(wordAt(chunk, kCurrentAt), 0u);
  for (int at = 16; at < kRecordsAt; ++at) EXPECT_EQ(chunk[at], 0) << at;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(chunk.data() + kRecordsAt)), "Default");
  // The last record starts at 32 + 60 * 216 = 12992 and ends at 13208, exactly where the
  // assignments begin.
  const auto* last = chunk.data() + kRecordsAt + 60 * kRecordBytes;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(last), 10), "Piano Case");
  float mainInAssignment;
  std::memcpy(&mainInAssignment, chunk.data() + kAssignmentsAt, 4);
  // Controller 20 is stored as the middle of its step out of 129: 20.5 / 129, about 0.159. The
  // middle keeps rounding from moving it into a neighbouring step.
  EXPECT_EQ(mainInAssignment, (20 + 0.5f) / 129.0f);
}

TEST_F(StateChunkTest, StartsWithTheFormatBytesInLittleEndianOrder) {
  const uint16_t probe = 1;
  // The format word is written in the machine's own order, so the bytes expected below hold only
  // on a little-endian machine.
  if (*reinterpret_cast<const unsigned char*>(&probe) != 1) GTEST_SKIP() << "big-endian machine";
  const Bytes chunk = chunkOf(*fx);
  ASSERT_GE(chunk.size(), 4u);
  EXPECT_EQ(chunk[0], 0x00);
  EXPECT_EQ(chunk[1], 0x00);
  EXPECT_EQ(chunk[2], 0x00);
  EXPECT_EQ(chunk[3], 0x01);
}

TEST_F(StateChunkTest, ProgramAndBankRequestsGetTheSameChunk) {
  changeState(*fx);
  void* program = nullptr;
  void* bank = nullptr;
  ASSERT_EQ(fx->getChunk(&program, true), kChunkBytes);
  // Copied before the second request, because both calls may hand out the same buffer and the
  // comparison would then be of that buffer with itself.
  const Bytes first(static_cast<unsigned char*>(program),
                    static_cast<unsigned char*>(program) + kChunkBytes);
  ASSERT_EQ(fx->getChunk(&bank, false), kChunkBytes);
  EXPECT_EQ(0, std::memcmp(first.data(), bank, kChunkBytes));
}

TEST_F(StateChunkTest, RoundTripRestoresPresetsCurrentPresetAndAssignment) {
  changeState(*fx);
  const Bytes saved = chunkOf(*fx);

  resetHost();
  auto other = makeTyx();
  ASSERT_EQ(restore(*other, saved), 0);
  EXPECT_EQ(other->getCurrentPreset(), 7);
  EXPECT_EQ(programName(*other, 7), "Moved Around");
  EXPECT_FLOAT_EQ(other->getParameter(kMainOut), 0.61f);
  EXPECT_EQ(other->getControllerOfParameter(kDlyLFb), 7);
  EXPECT_EQ(other->getParameterOfController(7), kDlyLFb);
  EXPECT_EQ(engineValues(*other), engineValues(*fx));
  // Comparing the saved chunk byte for byte also covers the presets and assignments that the
  // checks above do not name.
  EXPECT_EQ(chunkOf(*other), saved);
}

// Preset 0 is a current preset like any other: restoring selects it again, with its edits.
TEST_F(StateChunkTest, RoundTripWithCurrentPresetZero) {
  fx->selectPreset(0);
  fx->setParameter(kMainOut, 0.61f);
  fx->setParameter(kDlyRTime, 0.27f);
  const Bytes saved = chunkOf(*fx);

  resetHost();
  auto other = makeTyx();
  // A new instance is already on preset 0, so it is moved to 5 first; otherwise a restore that
  // never selected preset 0 would go unnoticed.
  other->selectPreset(5);
  ASSERT_NE(other->getParameter(kMainOut), 0.61f);
  ASSERT_EQ(restore(*other, saved), 0);
  EXPECT_EQ(other->getCurrentPreset(), 0);
  EXPECT_FLOAT_EQ(other->getParameter(kMainOut), 0.61f);
  EXPECT_FLOAT_EQ(other->getParameter(kDlyRTime), 0.27f);
  EXPECT_EQ(engineValues(*other), engineValues(*fx));
  EXPECT_EQ(chunkOf(*other), saved);
}

// No valid state holds a NaN or an infinity: one read from a chunk is stored as
// 0, so no parameter ever answers one to the host.
TEST_F(StateChunkTest, NonFiniteValuesAreKeptWithinTheUnitRange) {
  const float kNonFinite[] = {std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity()};
  for (const bool otherOrder : {false, true}) {
    for (const float bad : kNonFinite) {
      SCOPED_TRACE(::testing::Message() << bad << (otherOrder ? " in the other byte order" : ""));
      // A comparison with NaN is false, so NaN takes the same branch as minus infinity and 0 is
      // expected; plus infinity is expected as 1.
      const float kept = bad > 0.0f ? 1.0f : 0.0f;  // NaN and -inf as 0, +inf as 1
      changeState(*fx);
      Bytes chunk = chunkOf(*fx);
      const int current = static_cast<int>(wordAt(chunk, kCurrentAt));
      // With preset 7 current this is 32 + 7 * 216 + 24 = 1568, plus four bytes for each parameter
      // before kMainMix.
      const int inCurrent = kRecordsAt + current * kRecordBytes + kNameBytes + 4 * kMainMix;
      const int inOther = kRecordsAt + 30 * kRecordBytes + kNameBytes + 4 * kDlyRFb;
      const int inAssignment = kAssignmentsAt + 4 * kDlyLFb;
      uint32_t bits;
      std::memcpy(&bits, &bad, sizeof bits);
      for (const int at : {inCurrent, inOther, inAssignment}) setWord(chunk, at, bits);
      // Reversed only after the bad words are in, so the loader has to turn a word before judging
      // it. Plus infinity, 0x7F800000, reads as 0x0000807F when reversed, a tiny finite number
      // that an early check would let through.
      if (otherOrder) chunk = inOtherByteOrder(chunk);

      resetHost();
      auto restored = makeTyx();
      ASSERT_EQ(restore(*restored, chunk), 0);
      // Preset 7 was applied by the restore, so its value is read from the engine; preset 30 is
      // not current and has to be read from the store.
      EXPECT_EQ(restored->getParameter(kMainMix), kept);
      EXPECT_EQ(CPresetSystemEffect::presetValue(restored->presetStore()[30], kDlyRFb), kept);
      EXPECT_EQ(restored->getParameter(kControllerParamBase + kDlyLFb), kept);
      // Value 0 is controller 0; value 1 the step of no controller.
      EXPECT_EQ(restored->getControllerOfParameter(kDlyLFb), kept == 0.0f ? 0 : kNone);
      EXPECT_FLOAT_EQ(restored->getParameter(kMainOut), 0.61f) << "the rest as saved";
      for (int i = 0; i < kNumParams; ++i)
        EXPECT_TRUE(std::isfinite(restored->getParameter(i))) << "parameter " << i;
      // Saving again shows that the replacement value is in the records themselves and not just in
      // what the getters answer.
      const Bytes again = chunkOf(*restored);
      uint32_t keptBits;
      std::memcpy(&keptBits, &kept, sizeof keptBits);
      for (const int at : {inCurrent, inOther}) EXPECT_EQ(wordAt(again, at), keptBits);
    }
  }
}

TEST_F(StateChunkTest, TheBufferHandedOutCanComeStraightBack) {
  changeState(*fx);
  // A separate copy is needed, since the pointer from getChunk refers to memory of the effect that
  // setChunk reads here and later calls may rewrite.
  const Bytes before = chunkOf(*fx);
  void* data = nullptr;
  const VstInt32 size = fx->getChunk(&data, false);
  EXPECT_EQ(fx->setChunk(data, size, false), 0);
  EXPECT_EQ(chunkOf(*fx), before);
}

TEST_F(StateChunkTest, OtherByteOrderGivesTheSameState) {
  changeState(*fx);
  const Bytes native = chunkOf(*fx);
  const Bytes foreign = inOtherByteOrder(native);
  // Guards the test itself: were the two chunks equal, the comparisons below would prove nothing.
  ASSERT_NE(foreign, native);

  resetHost();
  auto fromNative = makeTyx();
  auto fromForeign = makeTyx();
  ASSERT_EQ(restore(*fromNative, native), 0);
  ASSERT_EQ(restore(*fromForeign, foreign), 0);
  // Both sides have gone through a restore, so the byte order is the only thing that can make them
  // differ.
  EXPECT_EQ(chunkOf(*fromForeign), chunkOf(*fromNative));
  EXPECT_EQ(engineValues(*fromForeign), engineValues(*fromNative));
  EXPECT_EQ(fromForeign->getCurrentPreset(), 7);
}

// A rejected chunk leaves store, current preset, assignment and engine untouched.
struct Rejection {
  // The text is the failure message and also the source of the test name, so it must stay unique
  // once everything but letters and digits is dropped.
  const char* what;
  void (*spoil)(Bytes&);
  VstInt32 answer;
};

// A wrong size, ID or preset count is answered with -1, an unknown format word with 0. Either way
// nothing may be restored, so an answer of 0 does not mean that the state was taken over.
const Rejection kRejections[] = {
    {"one byte short", [](Bytes& c) { c.pop_back(); }, -1},
    {"one byte long", [](Bytes& c) { c.push_back(0); }, -1},
    {"foreign ID", [](Bytes& c) { setWord(c, kIdAt, fourCharCode('T', 'X', '1', '3')); }, -1},
    {"foreign ID in the other byte order",
     [](Bytes& c) {
       c = inOtherByteOrder(c);
       // The letters are written backwards, so a loader that turns the word gets 'TX13' and has to
       // refuse the ID in that order as well.
       setWord(c, kIdAt, fourCharCode('3', '1', 'X', 'T'));
     },
     -1},
    {"60 presets", [](Bytes& c) { setWord(c, kCountAt, 60); }, -1},
    {"60 presets in the other byte order",
     [](Bytes& c) {
       // Set before the reversal, so the count reads as 60 once turned; set afterwards, it would
       // turn into 0x3C000000 and test something else.
       setWord(c, kCountAt, 60);
       c = inOtherByteOrder(c);
     },
     -1},
    {"format word 2", [](Bytes& c) { setWord(c, kFormatAt, 2); }, 0},
    {"format word 2 and a wrong count",
     [](Bytes& c) {
       setWord(c, kFormatAt, 2);
       // A wrong count alone gives -1. The 0 expected here means that the format is judged before
       // the count.
       setWord(c, kCountAt, 60);
     },
     0},
    {"native format word in a reversed chunk",
     [](Bytes& c) {
       c = inOtherByteOrder(c);
       // Once the chunk is taken as reversed, this word turns into 1, which is no known format.
       // The answer 0 instead of -1 shows that the ID settles the byte order, not the format word.
       setWord(c, kFormatAt, 0x01000000u);
     },
     0},
};

// GoogleTest finds this function by the argument's type; without it, a failure would print the raw
// bytes of the struct.
void PrintTo(const Rejection& rejection, std::ostream* os) {
  *os << rejection.what;
}

class ChunkRejection : public StateChunkTest, public ::testing::WithParamInterface<Rejection> {};

TEST_P(ChunkRejection, ChangesNothing) {
  // The chunk to restore comes from another state, so any partial restore shows.
  resetHost();
  auto donor = makeTyx();
  changeState(*donor);
  Bytes chunk = chunkOf(*donor);
  GetParam().spoil(chunk);

  // The effect under test sits on preset 3 with an edit, unlike both the donor on preset 7 and a
  // new instance, so a reset to the start state would show as well.
  fx->selectPreset(3);
  fx->setParameter(kMainMix, 0.2f);
  const Bytes before = chunkOf(*fx);
  const std::vector<float> valuesBefore = engineValues(*fx);
  EXPECT_EQ(restore(*fx, chunk), GetParam().answer);
  EXPECT_EQ(chunkOf(*fx), before);
  EXPECT_EQ(engineValues(*fx), valuesBefore);
  EXPECT_EQ(fx->getCurrentPreset(), 3);
}

INSTANTIATE_TEST_SUITE_P(Spoilt, ChunkRejection, ::testing::ValuesIn(kRejections),
                         [](const auto& info) {
                           std::string name;
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names: "one byte short" becomes "onebyteshort". The cast matters
                           // because isalnum is undefined for negative char values.
                           for (const char* c = info.param.what; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

TEST_F(StateChunkTest, NullDataIsRejected) {
  // The size is the right one, so the null pointer alone must cause the -1.
  EXPECT_EQ(fx->setChunk(nullptr, kChunkBytes, false), -1);
}

class CurrentPresetOutOfRange : public StateChunkTest,
                                public ::testing::WithParamInterface<int32_t> {};

// An index out of range is no rejection: the answer is 0 and the presets and assignments are
// replaced, but no preset is applied. The effect stays on preset 3 and its engine values stay as
// they were.
TEST_P(CurrentPresetOutOfRange, ReplacesPresetsButAppliesNone) {
  resetHost();
  auto donor = makeTyx();
  changeState(*donor);
  Bytes chunk = chunkOf(*donor);
  // The cast turns -1 into 0xFFFFFFFF, which is out of range whether the loader reads the word as
  // signed or unsigned.
  setWord(chunk, kCurrentAt, static_cast<uint32_t>(GetParam()));

  fx->selectPreset(3);
  const std::vector<float> valuesBefore = engineValues(*fx);
  EXPECT_EQ(restore(*fx, chunk), 0);
  EXPECT_EQ(fx->getCurrentPreset(), 3);
  EXPECT_EQ(programName(*fx, 7), "Moved Around");
  // The effect's own parameters stay; the assignment values follow the chunk.
  const std::vector<float> valuesAfter = engineValues(*fx);
  for (int i = 0; i < kNumEngineParams; ++i) EXPECT_EQ(valuesAfter[i], valuesBefore[i]) << i;
  EXPECT_EQ(fx->getControllerOfParameter(kDlyLFb), 7);
}

// 61 is the first index past the last preset, 60, so it catches a comparison that is off by one.
INSTANTIATE_TEST_SUITE_P(Fields, CurrentPresetOutOfRange, ::testing::Values(61, -1, 1000));

TEST_F(StateChunkTest, RestoringAppliesTheCurrentPresetAndItsEdits) {
  changeState(*fx);
  const Bytes saved = chunkOf(*fx);
  // Moves the same effect away from the saved state; the check that follows makes sure 0.61 is
  // gone before the restore has to bring it back.
  fx->selectPreset(0);
  ASSERT_NE(fx->getParameter(kMainOut), 0.61f);
  ASSERT_EQ(restore(*fx, saved), 0);
  EXPECT_EQ(fx->getCurrentPreset(), 7);
  EXPECT_FLOAT_EQ(fx->getParameter(kMainOut), 0.61f);
}

}  // namespace
}  // namespace tyx::test
