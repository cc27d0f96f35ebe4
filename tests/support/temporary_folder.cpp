#include "support/temporary_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/os/file_chooser.h"

#ifdef _WIN32
#include "support/posix_shims_win32.h"
#endif

namespace fs = std::filesystem;

namespace tyx::test {

namespace {

std::string makeTemporaryFolder() {
  std::error_code error;
  fs::path base = fs::temp_directory_path(error);
  if (error) base = "/tmp";
  std::string pattern = (base / "tyx27-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return std::string();
  return pattern;
}

// Read-only folders made by a test must become writable again to be removed.
void removeTree(const std::string& path) {
  if (path.empty()) return;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(path, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (it->is_directory(error))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
  }
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, error);
  fs::remove_all(path, error);
}

// Every test of the binary runs with a store of its own, so suites that make
// effects without a fixture of their own never see the user's defaults.
class SettingsSandbox : public ::testing::Environment {
 public:
  void SetUp() override { home_ = std::make_unique<ScopedConfigHome>(); }
  void TearDown() override { home_.reset(); }

 private:
  std::unique_ptr<ScopedConfigHome> home_;
};

[[maybe_unused]] const auto* const g_sandbox =
    ::testing::AddGlobalTestEnvironment(new SettingsSandbox);

}  // namespace

TemporaryFolder::TemporaryFolder() : path_(makeTemporaryFolder()) {}
TemporaryFolder::~TemporaryFolder() {
  removeTree(path_);
}
// Joined as the editor splits its paths, so a chosen file's folder is this one.
std::string TemporaryFolder::file(const std::string& name) const {
  return path_ + pathSeparator() + name;
}

ScopedConfigHome::ScopedConfigHome() {
  const char* previous = std::getenv("XDG_CONFIG_HOME");
  hadPrevious_ = previous != nullptr;
  if (previous) previous_ = previous;
  setenv("XDG_CONFIG_HOME", folder_.path().c_str(), 1);
}

ScopedConfigHome::~ScopedConfigHome() {
  if (hadPrevious_)
    setenv("XDG_CONFIG_HOME", previous_.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
}

std::vector<unsigned char> readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in),
                                    std::istreambuf_iterator<char>());
}

bool writeWholeFile(const std::string& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::vector<std::string> namesInFolder(const std::string& path) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(path, error))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace tyx::test
