#pragma once

// The few POSIX calls of the test support that the Windows C library lacks.
// Under Wine each test process already gets a registry key of its own from the
// wrapper that starts it (cmake/wine-run.sh), so the settings store is sandboxed
// there without XDG_CONFIG_HOME.

#ifdef _WIN32

#include <direct.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tyx::test::posix {

constexpr int kFolderNameAttempts = 64;
constexpr char kTemplateSuffix[] = "XXXXXX";
constexpr char kNameCharacters[] = "abcdefghijklmnopqrstuvwxyz0123456789";

// Replaces the trailing XXXXXX of pattern and creates that folder; null on failure.
inline char* mkdtemp(char* pattern) {
  const size_t length = std::strlen(pattern);
  const size_t suffixLength = sizeof kTemplateSuffix - 1;
  if (length < suffixLength || std::strcmp(pattern + length - suffixLength, kTemplateSuffix) != 0)
    return nullptr;
  unsigned long long seed =
      GetTickCount64() ^ (static_cast<unsigned long long>(GetCurrentProcessId()) << 32);
  for (int attempt = 0; attempt < kFolderNameAttempts; ++attempt) {
    for (size_t i = length - suffixLength; i < length; ++i) {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      pattern[i] = kNameCharacters[(seed >> 33) % (sizeof kNameCharacters - 1)];
    }
    if (_mkdir(pattern) == 0) return pattern;
    if (errno != EEXIST) return nullptr;
  }
  return nullptr;
}

inline int setenv(const char* name, const char* value, int overwrite) {
  if (!overwrite && std::getenv(name)) return 0;
  return _putenv_s(name, value);
}

// An empty value removes the variable on Windows.
inline int unsetenv(const char* name) {
  return _putenv_s(name, "");
}

}  // namespace tyx::test::posix

namespace tyx::test {
using posix::mkdtemp;
using posix::setenv;
using posix::unsetenv;
}  // namespace tyx::test

#endif
