// Outputs against inputs on Windows: one file under different spellings (either
// slash, a dot folder, another letter case) is one file, and is refused as an
// output; another file in the same folder is not.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "tools/host/tool_error.h"
#include "tools/render/file_checks.h"
#include "tools/render/file_identity.h"

namespace {

using tyx::host::ToolError;
using tyx::render::checkOutputsAreSafe;
using tyx::render::identifyFile;

// Each test gets a real file on disk. The process id in the folder name keeps two runs at once
// apart.
class OutputSafety : public ::testing::Test {
 protected:
  void SetUp() override {
    char temporary[MAX_PATH] = {};
    ASSERT_GT(GetTempPathA(MAX_PATH, temporary), 0u);
    // GetTempPathA returns a path that already ends in a backslash, so the name follows directly.
    folder_ =
        std::string(temporary) + "tyx27-output-safety-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder_.c_str(), nullptr);
    input_ = folder_ + "\\in.wav";
    // The unnamed stream closes at the end of this statement, so the file is complete before a
    // test looks at it.
    std::ofstream(input_, std::ios::binary) << "RIFF";
  }
  void TearDown() override {
    // RemoveDirectoryA takes only an empty folder, so the file goes first.
    DeleteFileA(input_.c_str());
    RemoveDirectoryA(folder_.c_str());
  }

  // Gives the refusal's text, or an empty string when the check lets the output pass.
  std::string message(const std::string& output) {
    try {
      checkOutputsAreSafe({{"input", input_}}, {{"output", output}});
    } catch (const ToolError& error) {
      return error.what();
    }
    return "";
  }

  std::string folder_;
  std::string input_;
};

TEST_F(OutputSafety, OneFileUnderOtherSpellingsIsRefused) {
  std::string forwardSlashes = input_;
  std::replace(forwardSlashes.begin(), forwardSlashes.end(), '\\', '/');
  std::string upperCase = folder_ + "\\IN.WAV";
  for (const std::string& spelling : {input_, forwardSlashes, folder_ + "\\.\\in.wav", upperCase}) {
    SCOPED_TRACE(spelling);
    // Stops before the next line dereferences an empty optional.
    ASSERT_TRUE(identifyFile(spelling).has_value());
    EXPECT_TRUE(*identifyFile(spelling) == *identifyFile(input_));
    EXPECT_NE(message(spelling).find("they are the same file"), std::string::npos);
  }
}

TEST_F(OutputSafety, AnotherFileOrAMissingFolder) {
  // A file that does not exist yet has no identity, but it is still accepted as an output.
  EXPECT_FALSE(identifyFile(folder_ + "\\out.wav").has_value());
  EXPECT_EQ(message(folder_ + "\\out.wav"), "");
  EXPECT_NE(message(folder_ + "\\nowhere\\out.wav").find("does not exist"), std::string::npos);
  EXPECT_NE(message(folder_).find("it is a folder"), std::string::npos);
}

}  // namespace
