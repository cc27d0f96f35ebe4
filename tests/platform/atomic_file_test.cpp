// Replacing a file through a temporary one: what holds on every system.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/atomic_file_fixture.h"

namespace tyx::test {
namespace {

class AtomicFileTest : public AtomicFileFixture {};

TEST_F(AtomicFileTest, ReplacesTheFileAndLeavesNothingElse) {
  ASSERT_TRUE(writeWholeFile(target(), kOld));
  EXPECT_TRUE(writeFileAtomically(target(), kNew.data(), kNew.size()));
  EXPECT_EQ(readWholeFile(target()), kNew);
  // Exactly one name: the temporary file has become the target or is gone.
  EXPECT_EQ(namesInFolder(folder.path()), std::vector<std::string>{"target.bin"});
}

TEST_F(AtomicFileTest, WritesAnEmptyFile) {
  // A null pointer is allowed when the size is zero.
  EXPECT_TRUE(writeFileAtomically(target(), nullptr, 0));
  EXPECT_TRUE(readWholeFile(target()).empty());
  // Checked apart from the content, since reading nothing doesn't by itself prove that a file was
  // created.
  EXPECT_TRUE(std::filesystem::exists(target()));
}

TEST_F(AtomicFileTest, PiecesReachTheTargetOnlyAtTheCommit) {
  ASSERT_TRUE(writeWholeFile(target(), kOld));
  ReplacementFile file;
  ASSERT_TRUE(file.open(target()));
  EXPECT_EQ(file.targetPath(), target());
  // Three calls of one byte each, which must end up joined in order as "new".
  for (unsigned char piece : kNew) ASSERT_TRUE(file.write(&piece, 1));
  EXPECT_EQ(readWholeFile(target()), kOld);
  EXPECT_EQ(namesInFolder(folder.path()).size(), 2u) << "the temporary file beside it";
  ASSERT_TRUE(file.commit());
  EXPECT_FALSE(file.isOpen());
  EXPECT_EQ(readWholeFile(target()), kNew);
  EXPECT_EQ(namesInFolder(folder.path()), std::vector<std::string>{"target.bin"});
}

TEST_F(AtomicFileTest, AbandonedOrDroppedReplacementLeavesTheOldFile) {
  ASSERT_TRUE(writeWholeFile(target(), kOld));
  // The first pass gives up by a call, the second leaves it to the destructor at the end of the
  // loop's body. Neither commits, and the checks after the loop cover both.
  for (bool abandonExplicitly : {true, false}) {
    SCOPED_TRACE(abandonExplicitly ? "abandoned" : "dropped");
    ReplacementFile file;
    ASSERT_TRUE(file.open(target()));
    ASSERT_TRUE(file.write(kNew.data(), kNew.size()));
    if (abandonExplicitly) file.abandon();
  }
  EXPECT_EQ(readWholeFile(target()), kOld);
  EXPECT_EQ(namesInFolder(folder.path()), std::vector<std::string>{"target.bin"});
}

TEST_F(AtomicFileTest, MissingFolderFails) {
  // The folder "absent" must not be created on the way, so the test's folder stays empty.
  EXPECT_FALSE(writeFileAtomically(folder.file("absent/target.bin"), kNew.data(), kNew.size()));
  EXPECT_TRUE(namesInFolder(folder.path()).empty());
}

TEST_F(AtomicFileTest, LongFileNameStillGetsATemporaryBeside) {
  // File names are commonly limited to 255 characters, which leaves five here. A temporary name
  // made by adding a longer ending to the target's would be refused, so it has to be formed in
  // some other way.
  const std::string name(250, 'n');
  ASSERT_TRUE(writeFileAtomically(folder.file(name), kNew.data(), kNew.size()));
  EXPECT_EQ(readWholeFile(folder.file(name)), kNew);
  EXPECT_EQ(namesInFolder(folder.path()), std::vector<std::string>{name});
}

TEST_F(AtomicFileTest, FolderIsNeverReplaced) {
  const std::string inner = folder.file("inner");
  ASSERT_TRUE(std::filesystem::create_directory(inner));
  ReplacementFile file;
  EXPECT_FALSE(file.open(inner));
  // A refused open leaves a text that says why, and the folder is untouched by either way of
  // writing.
  EXPECT_NE(file.failure(), "");
  EXPECT_FALSE(writeFileAtomically(inner, kNew.data(), kNew.size()));
  EXPECT_TRUE(std::filesystem::is_directory(inner));
  EXPECT_EQ(namesInFolder(folder.path()), std::vector<std::string>{"inner"});
}

}  // namespace
}  // namespace tyx::test
