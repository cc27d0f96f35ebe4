#pragma once

// What the atomic file's suites share: a fresh folder, a target in it, and an
// old and a new content.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os/atomic_file.h"
#include "support/temporary_folder.h"

namespace tyx::test {

using Bytes = std::vector<unsigned char>;

inline const Bytes kOld = {'o', 'l', 'd', ' ', 'c', 'o', 'n', 't', 'e', 'n', 't'};
inline const Bytes kNew = {'n', 'e', 'w'};

class AtomicFileFixture : public ::testing::Test {
 protected:
  std::string target() const { return folder.file("target.bin"); }
  TemporaryFolder folder;
};

}  // namespace tyx::test
