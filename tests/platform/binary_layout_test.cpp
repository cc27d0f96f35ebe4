// The VST 2.4 records as 64-bit hosts read them. On Windows (LLP64) long is 32
// bits while pointers are 64: every pointer-sized field must be VstIntPtr or a
// pointer, or the offsets below move and a host reads garbage.

#include <gtest/gtest.h>

#include <cstddef>

#include "platform/vst/aeffect.h"

namespace {

#ifdef _WIN32
// Checks that the compiler lays out the VST records at the byte offsets a 64-bit host uses.
// Assumptions about type sizes are tested while compiling; the offsets are collected in a table
// and compared when the test runs, so that a mismatch is reported by field name.
static_assert(sizeof(long) == 4, "Windows is LLP64");
#endif
static_assert(sizeof(VstIntPtr) == sizeof(void*), "VstIntPtr holds a pointer");

struct FieldCase {
  const char* name;
  size_t offset;
  size_t expected;  // on 64-bit systems
};

// Builds one row: TYX_FIELD(AEffect, magic, 0) becomes {"AEffect::magic", offsetof(AEffect,
// magic), 0}, so name and offset cannot drift apart.
#define TYX_FIELD(type, field, expected)               \
  FieldCase {                                          \
#type "::" #field, offsetof(type, field), expected \
  }

// Several rows depend on padding: AEffect's flags end at byte 60, and resvd1 starts at 64 because
// it is 8 bytes wide. Were resvd1 and resvd2 of type long, on Windows they would sit at 60 and 64
// and initialDelay would move from 80 to 68.
const FieldCase kFields[] = {
    TYX_FIELD(AEffect, magic, 0),
    TYX_FIELD(AEffect, dispatcher, 8),
    TYX_FIELD(AEffect, process, 16),
    TYX_FIELD(AEffect, setParameter, 24),
    TYX_FIELD(AEffect, getParameter, 32),
    TYX_FIELD(AEffect, numPrograms, 40),
    TYX_FIELD(AEffect, numParams, 44),
    TYX_FIELD(AEffect, numInputs, 48),
    TYX_FIELD(AEffect, numOutputs, 52),
    TYX_FIELD(AEffect, flags, 56),
    TYX_FIELD(AEffect, resvd1, 64),
    TYX_FIELD(AEffect, resvd2, 72),
    TYX_FIELD(AEffect, initialDelay, 80),
    TYX_FIELD(AEffect, realQualities, 84),
    TYX_FIELD(AEffect, offQualities, 88),
    TYX_FIELD(AEffect, ioRatio, 92),
    TYX_FIELD(AEffect, object, 96),
    TYX_FIELD(AEffect, user, 104),
    TYX_FIELD(AEffect, uniqueID, 112),
    TYX_FIELD(AEffect, version, 116),
    TYX_FIELD(AEffect, processReplacing, 120),
    TYX_FIELD(AEffect, processDoubleReplacing, 128),
    TYX_FIELD(AEffect, future, 136),
    TYX_FIELD(VstEvents, numEvents, 0),
    TYX_FIELD(VstEvents, reserved, 8),
    TYX_FIELD(VstEvents, events, 16),
    TYX_FIELD(VstTimeInfo, tempo, 32),
    TYX_FIELD(VstTimeInfo, timeSigNumerator, 64),
    TYX_FIELD(VstTimeInfo, flags, 84),
    TYX_FIELD(VstMidiEvent, deltaFrames, 8),
    TYX_FIELD(VstMidiEvent, midiData, 24),
    TYX_FIELD(VstParameterProperties, label, 12),
    TYX_FIELD(VstParameterProperties, flags, 76),
    TYX_FIELD(VstParameterProperties, shortLabel, 96),
    TYX_FIELD(VstParameterProperties, categoryLabel, 112),
};

#undef TYX_FIELD

TEST(BinaryLayout, FieldsSitWhere64BitHostsReadThem) {
  // With 4-byte pointers the expected numbers do not apply, so the test is skipped.
  if (sizeof(void*) != 8) GTEST_SKIP() << "offsets of the 64-bit layout";
  // The sizes cover what follows the last listed field: 136 + 56 = 192.
  EXPECT_EQ(sizeof(AEffect), 192u);
  EXPECT_EQ(sizeof(VstEvents), 32u);
  for (const FieldCase& field : kFields) EXPECT_EQ(field.offset, field.expected) << field.name;
}

}  // namespace
