// Reading a small file whole on Linux: what is not a regular file is refused
// without being read and without waiting.

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "platform/os/regular_file.h"
#include "support/temporary_folder.h"

namespace tyx::test {
namespace {

using Bytes = std::vector<unsigned char>;
using Clock = std::chrono::steady_clock;

// Puts pipes, devices, a socket, symbolic links and a file without permissions before
// readRegularFile and checks the result it reports. Tests work in the fixture's temporary folder,
// except for the system devices. Whatever must be refused goes through expectRefusedAtOnce, which
// judges the result, the time taken and the buffer together.
constexpr size_t kLimit = 13400;
// Far longer than a refusal takes, far shorter than a test's time-out.
constexpr auto kPromptly = std::chrono::seconds(2);

class RegularFilePosixTest : public ::testing::Test {
 protected:
  // Reads path and expects a refusal as not regular, promptly.
  void expectRefusedAtOnce(const std::string& path) {
    // Starts with one byte, so the emptiness check below shows that a refusal clears the caller's
    // buffer.
    Bytes bytes{0xEE};
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(readRegularFile(path, kLimit, bytes), FileReadResult::kNotRegular);
    EXPECT_LT(Clock::now() - start, kPromptly);
    EXPECT_TRUE(bytes.empty());
  }
  TemporaryFolder folder;
};

TEST_F(RegularFilePosixTest, PipeWithoutWriterIsRefusedAtOnce) {
  const std::string pipe = folder.file("state.fifo");
  // A plain open of a pipe for reading waits until a writer opens it, and here none ever does.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  expectRefusedAtOnce(pipe);
}

TEST_F(RegularFilePosixTest, EndlessDevicesAreRefused) {
  // Two of these never reach an end and /dev/null ends at once, so the amount of data cannot
  // decide the refusal.
  for (const char* device : {"/dev/zero", "/dev/null", "/dev/urandom"}) {
    SCOPED_TRACE(device);
    expectRefusedAtOnce(device);
  }
}

TEST_F(RegularFilePosixTest, SocketIsRefused) {
  const std::string path = folder.file("state.socket");
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Strictly less, because the copy below also takes the terminator.
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  expectRefusedAtOnce(path);
  close(listener);
}

TEST_F(RegularFilePosixTest, LinkToAFileIsReadAndLinkToAPipeIsRefused) {
  const Bytes stored = {1, 2, 3};
  ASSERT_TRUE(writeWholeFile(folder.file("state"), stored));
  // The target is relative, so it resolves from the link's own folder and not from the working
  // directory.
  ASSERT_EQ(symlink("state", folder.file("link").c_str()), 0);
  Bytes bytes;
  EXPECT_EQ(readRegularFile(folder.file("link"), kLimit, bytes), FileReadResult::kRead);
  EXPECT_EQ(bytes, stored);

  ASSERT_EQ(mkfifo(folder.file("pipe").c_str(), 0600), 0);
  ASSERT_EQ(symlink("pipe", folder.file("pipe-link").c_str()), 0);
  expectRefusedAtOnce(folder.file("pipe-link"));
}

TEST_F(RegularFilePosixTest, UnreadableFileFails) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  ASSERT_TRUE(writeWholeFile(folder.file("secret"), Bytes{1}));
  ASSERT_EQ(chmod(folder.file("secret").c_str(), 0), 0);
  Bytes bytes;
  EXPECT_EQ(readRegularFile(folder.file("secret"), kLimit, bytes), FileReadResult::kFailed);
}

}  // namespace
}  // namespace tyx::test
