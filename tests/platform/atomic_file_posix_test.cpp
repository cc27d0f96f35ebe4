// Replacing a file through a temporary one.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os/atomic_file.h"
#include "support/temporary_folder.h"

namespace tyx::test {
namespace {

using Bytes = std::vector<unsigned char>;

// The old content is longer than the new one: writing in place without truncation would leave a
// visible rest, such as "new content".
const Bytes kOld = {'o', 'l', 'd', ' ', 'c', 'o', 'n', 't', 'e', 'n', 't'};
const Bytes kNew = {'n', 'e', 'w'};

// Permission bits without the file type. A missing file gives 0, which matches none of the
// expected modes.
mode_t permissionsOf(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

class AtomicFileTest : public ::testing::Test {
 protected:
  // The folder is a fixture member, so each test has its own and may expect to see nothing but its
  // own files.
  std::string target() const { return folder.file("target.bin"); }
  TemporaryFolder folder;
};

TEST_F(AtomicFileTest, ReplacesTheFileAndLeavesNothingElse) {
  ASSERT_TRUE(writeWholeFile(target(), kOld));
  EXPECT_TRUE(writeFileAtomically(target(), kNew.data(), kNew.size()));
  EXPECT_EQ(readWholeFile(target()), kNew);
  // The temporary file must be gone, not just the content right.
  EXPECT_EQ(namesInFolder(folder.path()), std::vector<std::string>{"target.bin"});
}

TEST_F(AtomicFileTest, WritesAnEmptyFile) {
  EXPECT_TRUE(writeFileAtomically(target(), nullptr, 0));
  EXPECT_TRUE(readWholeFile(target()).empty());
  // Empty content alone would not show that a file was created, so its existence is checked
  // separately.
  EXPECT_EQ(access(target().c_str(), F_OK), 0);
}

TEST_F(AtomicFileTest, ExistingFileKeepsItsPermissions) {
  ASSERT_TRUE(writeWholeFile(target(), kOld));
  // 0640 differs from the 0644 a new file gets under the common umask 022, so the mode must have
  // been carried over from the old file.
  ASSERT_EQ(chmod(target().c_str(), 0640), 0);
  ASSERT_TRUE(writeFileAtomically(target(), kNew.data(), kNew.size()));
  EXPECT_EQ(permissionsOf(target()), 0640u);
}

TEST_F(AtomicFileTest, OwnerOnlyFilesAreReadableByTheOwnerAlone) {
  ASSERT_TRUE(writeFileAtomically(target(), kNew.data(), kNew.size(), FileAccess::kOwnerOnly));
  EXPECT_EQ(permissionsOf(target()), 0600u);
}

// Renaming over the link itself would turn it into a regular file and leave the old content in its
// target. lstat looks at the link without following it.
TEST_F(AtomicFileTest, LinkStaysALinkAndItsTargetIsReplaced) {
  ASSERT_TRUE(writeWholeFile(target(), kOld));
  const std::string link = folder.file("link.bin");
  ASSERT_EQ(symlink(target().c_str(), link.c_str()), 0);
  ASSERT_TRUE(writeFileAtomically(link, kNew.data(), kNew.size()));
  struct stat status;
  ASSERT_EQ(lstat(link.c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
  EXPECT_EQ(readWholeFile(target()), kNew);
}

// Makes a write fail midway: the limit lets 4096 of the 65536 bytes through. The old file must
// survive whole and the partial temporary must be removed.
TEST_F(AtomicFileTest, WriteThatRunsOutOfRoomLeavesTheOldFile) {
  ASSERT_TRUE(writeWholeFile(target(), kOld));
  const Bytes large(64 * 1024, 0x55);
  rlimit previous{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
  rlimit small = previous;
  // Only the soft limit is lowered, so the process may raise it again afterwards.
  small.rlim_cur = 4096;
  // Crossing the limit sends SIGXFSZ, which ends the process by default. When it is ignored, the
  // write fails with an error instead.
  const auto previousHandler = signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = writeFileAtomically(target(), large.data(), large.size());
  // Limit and handler are restored before the checks, so that a failing check does not leave them
  // changed for later tests.
  setrlimit(RLIMIT_FSIZE, &previous);
  signal(SIGXFSZ, previousHandler);
  EXPECT_FALSE(written);
  EXPECT_EQ(readWholeFile(target()), kOld);
  EXPECT_EQ(namesInFolder(folder.path()), std::vector<std::string>{"target.bin"});
}

TEST_F(AtomicFileTest, MissingFolderFails) {
  EXPECT_FALSE(writeFileAtomically(folder.file("absent/target.bin"), kNew.data(), kNew.size()));
  EXPECT_TRUE(namesInFolder(folder.path()).empty());
}

TEST_F(AtomicFileTest, ReadOnlyFolderFailsAndLeavesTheOldFile) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  ASSERT_TRUE(writeWholeFile(target(), kOld));
  ASSERT_EQ(chmod(folder.path().c_str(), 0555), 0);
  EXPECT_FALSE(writeFileAtomically(target(), kNew.data(), kNew.size()));
  // Restored so that the temporary folder can be emptied again.
  chmod(folder.path().c_str(), 0755);
  EXPECT_EQ(readWholeFile(target()), kOld);
}

TEST_F(AtomicFileTest, LongFileNameStillGetsATemporaryBeside) {
  // Linux file systems commonly allow 255 bytes in a name. Appending a suffix of more than five
  // characters to these 250 would fail, so the temporary's name cannot simply be the full name
  // with a long ending.
  const std::string name(250, 'n');
  ASSERT_TRUE(writeFileAtomically(folder.file(name), kNew.data(), kNew.size()));
  EXPECT_EQ(readWholeFile(folder.file(name)), kNew);
  EXPECT_EQ(namesInFolder(folder.path()), std::vector<std::string>{name});
}

}  // namespace
}  // namespace tyx::test
