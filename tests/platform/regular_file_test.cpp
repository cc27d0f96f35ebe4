// Reading a small file whole: regular files within the limit only.

#include <gtest/gtest.h>

#include "platform/os/regular_file.h"
#include "support/temporary_folder.h"

namespace tyx::test {
namespace {

using Bytes = std::vector<unsigned char>;

// Checks readRegularFile at both sides of its size limit and for empty, missing and folder paths,
// with a buffer that already holds a byte so that an empty one afterwards was cleared by the call.
constexpr size_t kLimit = 13400;

class RegularFileTest : public ::testing::Test {
 protected:
  TemporaryFolder folder;
  Bytes bytes{0xEE};  // whatever a caller had in it before
};

TEST_F(RegularFileTest, FileAtTheLimitIsReadWhole) {
  Bytes stored(kLimit);
  // The low 8 bits of i * 7 repeat only every 256 bytes (index 37 gives 259 - 256 = 3), so bytes
  // shifted by fewer places than that cannot compare equal.
  for (size_t i = 0; i < stored.size(); ++i) stored[i] = static_cast<unsigned char>(i * 7);
  ASSERT_TRUE(writeWholeFile(folder.file("state"), stored));
  EXPECT_EQ(readRegularFile(folder.file("state"), kLimit, bytes), FileReadResult::kRead);
  EXPECT_EQ(bytes, stored);
}

TEST_F(RegularFileTest, OneByteOverTheLimitIsTooLargeAndReadsNothing) {
  ASSERT_TRUE(writeWholeFile(folder.file("state"), Bytes(kLimit + 1, 1)));
  EXPECT_EQ(readRegularFile(folder.file("state"), kLimit, bytes), FileReadResult::kTooLarge);
  EXPECT_TRUE(bytes.empty());
}

TEST_F(RegularFileTest, EmptyFileIsReadAsNoBytes) {
  ASSERT_TRUE(writeWholeFile(folder.file("empty"), Bytes()));
  // An empty file counts as read, unlike a missing one, though both leave no bytes.
  EXPECT_EQ(readRegularFile(folder.file("empty"), kLimit, bytes), FileReadResult::kRead);
  EXPECT_TRUE(bytes.empty());
}

TEST_F(RegularFileTest, MissingFileAndMissingFolder) {
  EXPECT_EQ(readRegularFile(folder.file("absent"), kLimit, bytes), FileReadResult::kMissing);
  // Here the parent folder is absent too, which gives the same result as an absent file.
  EXPECT_EQ(readRegularFile(folder.file("absent") + "/state", kLimit, bytes),
            FileReadResult::kMissing);
  EXPECT_TRUE(bytes.empty());
}

TEST_F(RegularFileTest, FolderIsRefused) {
  EXPECT_EQ(readRegularFile(folder.path(), kLimit, bytes), FileReadResult::kNotRegular);
  EXPECT_TRUE(bytes.empty());
}

}  // namespace
}  // namespace tyx::test
