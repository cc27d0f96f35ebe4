#pragma once

// Temporary folders for tests that touch files, and the settings-store sandbox:
// no test ever reads or writes the real user's settings.

#include <string>
#include <vector>

namespace tyx::test {

// A fresh folder under the system's temporary folder, removed with everything
// in it (read-only parts included) when the object goes.
class TemporaryFolder {
 public:
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::string& path() const { return path_; }
  // path(), the platform's separator, name
  std::string file(const std::string& name) const;

 private:
  std::string path_;
};

// Points XDG_CONFIG_HOME at a fresh empty folder for the object's life and
// restores the earlier setting afterwards.
class ScopedConfigHome {
 public:
  ScopedConfigHome();
  ~ScopedConfigHome();
  ScopedConfigHome(const ScopedConfigHome&) = delete;
  ScopedConfigHome& operator=(const ScopedConfigHome&) = delete;

  const std::string& path() const { return folder_.path(); }
  // Where the store keeps its values.
  std::string storeFolder() const { return folder_.path() + "/Vantrel/Tyx27"; }
  std::string valueFile(const std::string& name) const { return storeFolder() + "/" + name; }

 private:
  TemporaryFolder folder_;
  bool hadPrevious_ = false;
  std::string previous_;
};

// Whole-file helpers.
std::vector<unsigned char> readWholeFile(const std::string& path);
bool writeWholeFile(const std::string& path, const std::vector<unsigned char>& bytes);
std::vector<std::string> namesInFolder(const std::string& path);

}  // namespace tyx::test
