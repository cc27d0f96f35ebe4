/*
 * Holds the tests that a platform's suite runs against its own SettingsStore. The including file
 * supplies StoreEnvironment in a namespace visible from here, because the fixture below uses it as
 * a member type. GoogleTest builds a new fixture for each test, so the environment is set up
 * first, then the store, and nothing carries over between tests. The tests write through the
 * store, read back into buffers of chosen sizes, and check both the returned count and the bytes.
 */
#pragma once

// What every settings store does, whatever holds its values. A platform's suite
// defines StoreEnvironment (a fresh, private place for the store's values for
// the life of one test) and then includes this header, once.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os/settings_store.h"

namespace tyx::test {
namespace {

class SettingsStoreContract : public ::testing::Test {
 protected:
  using Bytes = std::vector<unsigned char>;
  StoreEnvironment environment;  // before the store, which must find it
  SettingsStore store{"Vantrel", "Tyx27"};
};

TEST_F(SettingsStoreContract, BinaryValueReadsBackItsBytes) {
  const Bytes image = {0x37, 0x32, 0x58, 0x54, 0x21, 0x00, 0xFF};
  ASSERT_TRUE(store.writeBinary("DefaultPreset", image.data(), image.size()));
  Bytes back(image.size(), 0);
  EXPECT_EQ(store.readBinary("DefaultPreset", back.data(), back.size()), image.size());
  EXPECT_EQ(back, image);
}

TEST_F(SettingsStoreContract, ReadingStopsAtTheLimitAndReportsShortValues) {
  const Bytes stored = {1, 2, 3, 4, 5, 6};
  ASSERT_TRUE(store.writeBinary("DefaultMidi", stored.data(), stored.size()));
  Bytes smaller(4, 0);
  // The result is the number of bytes copied, not the stored size: six bytes read into a buffer of
  // four give 4.
  EXPECT_EQ(store.readBinary("DefaultMidi", smaller.data(), smaller.size()), 4u);
  EXPECT_EQ(smaller, Bytes(stored.begin(), stored.begin() + 4));
  Bytes larger(10, 0);
  EXPECT_EQ(store.readBinary("DefaultMidi", larger.data(), larger.size()), 6u);
  EXPECT_EQ(larger, (Bytes{1, 2, 3, 4, 5, 6, 0, 0, 0, 0}));
}

TEST_F(SettingsStoreContract, MissingValueReadsNothing) {
  const Bytes byte = {1};
  // The order matters: the first pass runs before anything is written, the second after MemoA has
  // given the store a place that exists.
  for (bool otherValueStored : {false, true}) {
    SCOPED_TRACE(otherValueStored ? "another value stored" : "nothing stored");
    if (otherValueStored) {
      ASSERT_TRUE(store.writeBinary("MemoA", byte.data(), byte.size()));
    }
    Bytes buffer(8, 0);
    EXPECT_EQ(store.readBinary("DefaultBank", buffer.data(), buffer.size()), 0u);
    EXPECT_EQ(buffer, Bytes(8, 0));
    EXPECT_EQ(store.readText("CurrDir"), "");
  }
}

TEST_F(SettingsStoreContract, TextReadsBackAsWritten) {
  // The empty text comes second, so it must replace the 16 characters already stored, not merely
  // read as missing.
  for (const std::string& text : {std::string("/home/me/sounds/"), std::string()}) {
    ASSERT_TRUE(store.writeText("CurrDir", text));
    EXPECT_EQ(store.readText("CurrDir"), text);
  }
}

TEST_F(SettingsStoreContract, TextsAreCutAtTheLimit) {
  // Cutting is no failure: writing 300 characters still returns true.
  ASSERT_TRUE(store.writeText("CurrBank", std::string(300, 'x')));
  EXPECT_EQ(store.readText("CurrBank"), std::string(SettingsStore::kMaxTextChars, 'x'));
}

TEST_F(SettingsStoreContract, RemovingDeletesOnlyThatValueAndMissingOnesAreHarmless) {
  const Bytes byte = {9};
  ASSERT_TRUE(store.writeBinary("DefaultBank", byte.data(), 1));
  ASSERT_TRUE(store.writeBinary("DefaultPreset", byte.data(), 1));
  store.remove("DefaultBank");
  store.remove("DefaultBank");
  store.remove("MemoB");
  unsigned char back = 0;
  EXPECT_EQ(store.readBinary("DefaultBank", &back, 1), 0u);
  EXPECT_EQ(store.readBinary("DefaultPreset", &back, 1), 1u);
  EXPECT_EQ(back, 9);
}

TEST_F(SettingsStoreContract, RewritingKeepsTheLastValueOnly) {
  for (int i = 0; i < 5; ++i) {
    // Pass i writes i + 1 bytes of value i, so the last one leaves five bytes of 4.
    const Bytes bytes(static_cast<size_t>(i + 1), static_cast<unsigned char>(i));
    ASSERT_TRUE(store.writeBinary("MemoB", bytes.data(), bytes.size()));
  }
  Bytes back(8, 0xAA);
  EXPECT_EQ(store.readBinary("MemoB", back.data(), back.size()), 5u);
  EXPECT_EQ(Bytes(back.begin(), back.begin() + 5), Bytes(5, 4));
}

}  // namespace
}  // namespace tyx::test
