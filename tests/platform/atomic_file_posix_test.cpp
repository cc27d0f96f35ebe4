// Replacing a file through a temporary one on Linux: permissions, owners, links
// and what is no regular file.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/atomic_file_fixture.h"

namespace tyx::test {
namespace {

// Any failure gives 0, so a missing file can't pass for one with the expected bits. The mask drops
// the file type and keeps the set-id and sticky bits along with the nine for reading, writing and
// executing.
mode_t permissionsOf(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// Asks about the name itself: lstat does not follow a link, where stat would report on the file
// behind it. A name that doesn't exist is no link.
bool isLink(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

// Runs out of room past `bytes` for the life of the object, as a full disk would.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit small = previous_;
    // Only the soft limit goes down. The hard one stays as it was, so that a process without
    // privileges may raise the soft limit again in the destructor.
    small.rlim_cur = bytes;
    // A write past the limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
    // the write fail with an error instead, so it has to be ignored before the limit drops.
    previousHandler_ = signal(SIGXFSZ, SIG_IGN);
    active_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  ~FileSizeLimit() {
    // The reverse order of the constructor: the old limit is back before the signal can be deadly
    // again. Both settings belong to the whole process, so tests keep the object in a small block.
    setrlimit(RLIMIT_FSIZE, &previous_);
    signal(SIGXFSZ, previousHandler_);
  }
  bool active() const { return active_; }

 private:
  rlimit previous_{};
  void (*previousHandler_)(int) = nullptr;
  bool active_ = false;
};

class AtomicFilePosixTest : public AtomicFileFixture {};

TEST_F(AtomicFilePosixTest, ExistingFileKeepsItsPermissions) {
  ASSERT_TRUE(writeWholeFile(target(), kOld));
  ASSERT_EQ(chmod(target().c_str(), 0640), 0);
  ASSERT_TRUE(writeFileAtomically(target(), kNew.data(), kNew.size()));
  EXPECT_EQ(permissionsOf(target()), 0640u);
}

TEST_F(AtomicFilePosixTest, OwnerOnlyFilesAreReadableByTheOwnerAlone) {
  // Nothing exists at the target yet, so the access asked for decides the permissions of the new
  // file.
  ASSERT_TRUE(writeFileAtomically(target(), kNew.data(), kNew.size(), FileAccess::kOwnerOnly));
  EXPECT_EQ(permissionsOf(target()), 0600u);
}

TEST_F(AtomicFilePosixTest, ExistingOwnerOnlyFileKeepsThePermissionsItHas) {
  ASSERT_TRUE(writeWholeFile(target(), kOld));
  // Wider than the 0600 that kOwnerOnly gives a new file, so the check below can tell kept
  // permissions from newly chosen ones.
  ASSERT_EQ(chmod(target().c_str(), 0644), 0);
  ASSERT_TRUE(writeFileAtomically(target(), kNew.data(), kNew.size(), FileAccess::kOwnerOnly));
  EXPECT_EQ(permissionsOf(target()), 0644u);
}

TEST_F(AtomicFilePosixTest, ExistingFileKeepsItsOwnerAndGroup) {
  // Only root may give a file away; anyone else keeps their own, which holds too.
  const uid_t owner = geteuid() == 0 ? 4321 : geteuid();
  // Plain numbers are enough for chown; neither id needs an account or a group on the system.
  const gid_t group = geteuid() == 0 ? 8765 : getegid();
  ASSERT_TRUE(writeWholeFile(target(), kOld));
  ASSERT_EQ(chown(target().c_str(), owner, group), 0);
  ASSERT_EQ(chmod(target().c_str(), 0640), 0);
  ASSERT_TRUE(writeFileAtomically(target(), kNew.data(), kNew.size()));
  struct stat status;
  ASSERT_EQ(stat(target().c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, owner);
  EXPECT_EQ(status.st_gid, group);
  EXPECT_EQ(status.st_mode & 07777, 0640u) << "the bits survive the change of owner";
  EXPECT_EQ(readWholeFile(target()), kNew);
}

TEST_F(AtomicFilePosixTest, LinkStaysALinkAndItsTargetIsReplaced) {
  ASSERT_TRUE(writeWholeFile(target(), kOld));
  const std::string link = folder.file("link.bin");
  ASSERT_EQ(symlink(target().c_str(), link.c_str()), 0);
  // Written through the link's name. Renaming a temporary file onto that very name would put a
  // regular file where the link was, which the lstat below would show.
  ASSERT_TRUE(writeFileAtomically(link, kNew.data(), kNew.size()));
  struct stat status;
  ASSERT_EQ(lstat(link.c_str(), &status), 0);
  EXPECT_TRUE(S_ISLNK(status.st_mode));
  EXPECT_EQ(readWholeFile(target()), kNew);
}

TEST_F(AtomicFilePosixTest, WriteThatRunsOutOfRoomLeavesTheOldFile) {
  ASSERT_TRUE(writeWholeFile(target(), kOld));
  // 65536 bytes, sixteen times the limit of 4096 set below, so the content can't fit.
  const Bytes large(64 * 1024, 0x55);
  // Starts as true, so that only the result of the call can satisfy the check for false.
  bool written = true;
  {
    // The block ends the limit before the checks, which may themselves need to write, for example
    // a report to a file.
    const FileSizeLimit limit(4096);
    ASSERT_TRUE(limit.active());
    written = writeFileAtomically(target(), large.data(), large.size());
  }
  EXPECT_FALSE(written);
  EXPECT_EQ(readWholeFile(target()), kOld);
  EXPECT_EQ(namesInFolder(folder.path()), std::vector<std::string>{"target.bin"});
}

TEST_F(AtomicFilePosixTest, LinkToNothingYetCreatesItsFileAndStaysALink) {
  const std::string link = folder.file("link.bin");
  // A relative link counts from the folder that holds it, not from the working directory, so this
  // one names the target although no file is there yet.
  ASSERT_EQ(symlink("target.bin", link.c_str()), 0);
  ASSERT_TRUE(writeFileAtomically(link, kNew.data(), kNew.size()));
  EXPECT_TRUE(isLink(link));
  EXPECT_EQ(readWholeFile(target()), kNew);
}

TEST_F(AtomicFilePosixTest, ChainOfRelativeLinksLeadsToTheFile) {
  ASSERT_EQ(mkdir(folder.file("sub").c_str(), 0755), 0);
  ASSERT_TRUE(writeWholeFile(target(), kOld));
  // Each step counts from the folder of its own link: outer leads to sub/inner, and from sub the
  // path ../target.bin leads back to the target. Counted from the folder of outer instead, the
  // last step would leave the test's folder.
  ASSERT_EQ(symlink("../target.bin", folder.file("sub/inner").c_str()), 0);
  ASSERT_EQ(symlink("sub/inner", folder.file("outer").c_str()), 0);
  ASSERT_TRUE(writeFileAtomically(folder.file("outer"), kNew.data(), kNew.size()));
  EXPECT_TRUE(isLink(folder.file("outer")));
  EXPECT_TRUE(isLink(folder.file("sub/inner")));
  EXPECT_EQ(readWholeFile(target()), kNew);
}

TEST_F(AtomicFilePosixTest, LinkLoopFailsAndChangesNothing) {
  // a leads to b and b back to a, so following them never reaches a file and has to end in a
  // failure.
  ASSERT_EQ(symlink("b", folder.file("a").c_str()), 0);
  ASSERT_EQ(symlink("a", folder.file("b").c_str()), 0);
  EXPECT_FALSE(writeFileAtomically(folder.file("a"), kNew.data(), kNew.size()));
  EXPECT_TRUE(isLink(folder.file("a")));
  // The comparison minds the order, so the names are expected sorted. Exactly these two also means
  // that no temporary file stayed behind.
  EXPECT_EQ(namesInFolder(folder.path()), (std::vector<std::string>{"a", "b"}));
}

// A pipe, a folder, or a link to one, is not a file to replace.
TEST_F(AtomicFilePosixTest, WhatIsNoRegularFileIsNeverReplaced) {
  ASSERT_EQ(mkfifo(folder.file("pipe").c_str(), 0600), 0);
  ASSERT_EQ(mkdir(folder.file("folder").c_str(), 0755), 0);
  ASSERT_EQ(symlink("pipe", folder.file("pipe-link").c_str()), 0);
  for (const char* name : {"pipe", "folder", "pipe-link"}) {
    SCOPED_TRACE(name);
    // A new object for each name, so a failure kept from one can't explain the next. Opening a
    // pipe for writing normally blocks until a reader comes, so code that tried it would hang
    // here.
    ReplacementFile file;
    EXPECT_FALSE(file.open(folder.file(name)));
    EXPECT_NE(file.failure(), "");
    EXPECT_FALSE(writeFileAtomically(folder.file(name), kNew.data(), kNew.size()));
  }
  struct stat status;
  ASSERT_EQ(lstat(folder.file("pipe").c_str(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode));
  ASSERT_EQ(lstat(folder.file("folder").c_str(), &status), 0);
  EXPECT_TRUE(S_ISDIR(status.st_mode));
  EXPECT_TRUE(isLink(folder.file("pipe-link")));
  EXPECT_EQ(namesInFolder(folder.path()),
            (std::vector<std::string>{"folder", "pipe", "pipe-link"}));
}

TEST_F(AtomicFilePosixTest, DescriptorSeeksLikeAFileForLibrariesThatWriteThroughIt) {
  ReplacementFile file;
  ASSERT_TRUE(file.open(target()));
  ASSERT_TRUE(file.write("xxxx-body", 9));
  // The first write has to be in the descriptor's file by now, not held back in a buffer: the four
  // bytes of "head" then replace "xxxx" and leave "-body" in place. The commit must keep all nine
  // bytes although the position is only at four.
  ASSERT_EQ(lseek(file.descriptor(), 0, SEEK_SET), 0);
  ASSERT_EQ(::write(file.descriptor(), "head", 4), 4);
  ASSERT_TRUE(file.commit());
  const std::string expected = "head-body";
  EXPECT_EQ(readWholeFile(target()), Bytes(expected.begin(), expected.end()));
}

TEST_F(AtomicFilePosixTest, StreamThatRunsOutOfRoomFailsAtItsCommitAndLeavesTheOldFile) {
  ASSERT_TRUE(writeWholeFile(target(), kOld));
  const Bytes piece(1024, 0x55);
  ReplacementFile file;
  ASSERT_TRUE(file.open(target()));
  {
    const FileSizeLimit limit(4096);
    ASSERT_TRUE(limit.active());
    bool allWritten = true;
    // The write stands left of &&, so all eight pieces are tried even after one has failed.
    // Together they are 8192 bytes against a limit of 4096.
    for (int i = 0; i < 8; ++i) allWritten = file.write(piece.data(), piece.size()) && allWritten;
    EXPECT_FALSE(allWritten);
    EXPECT_NE(file.failure(), "");
  }
  // The limit is lifted by now and one byte would fit, so this refusal can only come from the
  // earlier failure.
  EXPECT_FALSE(file.write(piece.data(), 1)) << "a failed replacement stays failed";
  EXPECT_FALSE(file.commit());
  EXPECT_EQ(readWholeFile(target()), kOld);
  EXPECT_EQ(namesInFolder(folder.path()), std::vector<std::string>{"target.bin"});
}

TEST_F(AtomicFilePosixTest, ReadOnlyFolderFailsAndLeavesTheOldFile) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  ASSERT_TRUE(writeWholeFile(target(), kOld));
  // Without write permission on the folder no name can be added or renamed in it. The old file
  // itself stays writable, so overwriting it in place would succeed and be noticed.
  ASSERT_EQ(chmod(folder.path().c_str(), 0555), 0);
  EXPECT_FALSE(writeFileAtomically(target(), kNew.data(), kNew.size()));
  // Comes before the last check so that the folder can be cleaned up again. The check above is an
  // EXPECT, which doesn't return from the test, so this line is reached even when it fails.
  chmod(folder.path().c_str(), 0755);
  EXPECT_EQ(readWholeFile(target()), kOld);
}

}  // namespace
}  // namespace tyx::test
