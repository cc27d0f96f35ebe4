#pragma once

// What every settings store does, whatever holds its values. A platform's suite
// defines StoreEnvironment (a fresh, private place for the store's values for
// the life of one test) and then includes this header, once.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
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

// Two writers storing full-size images under one name while a reader reads:
// the reader only ever sees one of the images, whole; the last store wins.
TEST_F(SettingsStoreContract, ValuesStoredAtOnceStayWholeAndTheLastWriterWins) {
  constexpr size_t kBankImageBytes = 13181;
  constexpr int kStoresPerWriter = 60;
  // Each writer alternates between two images of its own, so every store changes the value.
  const std::vector<Bytes> images = {Bytes(kBankImageBytes, 0x11), Bytes(kBankImageBytes, 0x22),
                                     Bytes(kBankImageBytes, 0x33), Bytes(kBankImageBytes, 0x44)};
  ASSERT_TRUE(store.writeBinary("DefaultBank", images[0].data(), kBankImageBytes));
  std::atomic<int> writersLeft{2};
  std::atomic<int> failedStores{0};
  const auto writer = [&](size_t first) {
    SettingsStore own("Vantrel", "Tyx27");  // another instance of the store
    for (int i = 0; i < kStoresPerWriter; ++i) {
      const Bytes& image = images[first + static_cast<size_t>(i % 2)];
      if (!own.writeBinary("DefaultBank", image.data(), image.size())) ++failedStores;
    }
    --writersLeft;
  };
  std::thread one(writer, 0);
  std::thread two(writer, 2);
  int reads = 0;
  int tornReads = 0;
  Bytes back(kBankImageBytes + 1);
  while (writersLeft.load() > 0 || reads == 0) {
    std::fill(back.begin(), back.end(), 0);
    const size_t got = store.readBinary("DefaultBank", back.data(), back.size());
    const bool whole = got == kBankImageBytes &&
                       std::all_of(back.begin(), back.begin() + kBankImageBytes,
                                   [&](unsigned char b) { return b == back[0]; }) &&
                       back[0] >= 0x11 && back[0] <= 0x44 && back[0] % 0x11 == 0;
    if (!whole) ++tornReads;
    ++reads;
  }
  one.join();
  two.join();
  EXPECT_EQ(failedStores.load(), 0);
  EXPECT_EQ(tornReads, 0) << "of " << reads << " reads";
  // Both writers ended on their second image; the value is whichever came last.
  std::fill(back.begin(), back.end(), 0);
  ASSERT_EQ(store.readBinary("DefaultBank", back.data(), back.size()), kBankImageBytes);
  EXPECT_TRUE(Bytes(back.begin(), back.begin() + kBankImageBytes) == images[1] ||
              Bytes(back.begin(), back.begin() + kBankImageBytes) == images[3]);
}

}  // namespace
}  // namespace tyx::test
