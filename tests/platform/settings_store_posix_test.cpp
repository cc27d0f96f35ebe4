// The per-user store on Linux: one file per value under the XDG config folder.
// What every store does is in settings_store_contract.h; here, how this one keeps it.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "platform/os/settings_store.h"
#include "support/temporary_folder.h"

namespace tyx::test {
namespace {

using Bytes = std::vector<unsigned char>;

// Checks the files behind the settings store: their bytes, permissions, inodes and names, and
// where they go when no config folder is set. StoreEnvironment has to be defined before the
// contract header is included, because the shared fixture in that header builds one.
// SettingsStoreTest then writes through the store and inspects the files directly, or plants files
// and reads them through the store. HomeFallbackTest redirects the environment variables instead,
// which belong to the whole process and so must be put back after each test.
mode_t permissionsOf(const std::string& path) {
  struct stat status;
  // The mask drops the file type and keeps the permission bits. A failed stat gives 0, which
  // equals none of the modes expected below.
  return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// Each replacement of a value is a new file; a value left alone keeps its inode.
ino_t inodeOf(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

// Each test's values live in a temporary config folder.
struct StoreEnvironment {
  ScopedConfigHome config;
};

}  // namespace
}  // namespace tyx::test

#include "platform/settings_store_contract.h"

namespace tyx::test {
namespace {

class SettingsStoreTest : public ::testing::Test {
 protected:
  // Declared before the store, so the temporary config folder is in place when the store is
  // constructed and is still there when it is destroyed.
  ScopedConfigHome config;
  SettingsStore store{"Vantrel", "Tyx27"};
};

TEST_F(SettingsStoreTest, BinaryValueIsAFileOfExactlyItsBytes) {
  const Bytes image = {0x37, 0x32, 0x58, 0x54, 0x21, 0x00, 0xFF};
  ASSERT_TRUE(store.writeBinary("DefaultPreset", image.data(), image.size()));
  EXPECT_EQ(readWholeFile(config.valueFile("DefaultPreset")), image);
  EXPECT_EQ(namesInFolder(config.storeFolder()), std::vector<std::string>{"DefaultPreset"});
}

TEST_F(SettingsStoreTest, FoldersAreCreatedForTheOwnerOnly) {
  // Constructing the store creates no folder; the first write does.
  EXPECT_EQ(access(config.storeFolder().c_str(), F_OK), -1);
  const Bytes byte = {1};
  ASSERT_TRUE(store.writeBinary("MemoA", byte.data(), byte.size()));
  EXPECT_EQ(permissionsOf(config.path() + "/Vantrel"), 0700u);
  EXPECT_EQ(permissionsOf(config.storeFolder()), 0700u);
  EXPECT_EQ(permissionsOf(config.valueFile("MemoA")), 0600u);
}

TEST_F(SettingsStoreTest, ExistingValueKeepsItsPermissions) {
  const Bytes first = {1};
  const Bytes second = {2};
  ASSERT_TRUE(store.writeBinary("MemoA", first.data(), first.size()));
  // 0644 differs from the 0600 of a newly stored value, so the next write has to carry the old
  // mode over to the replacement.
  ASSERT_EQ(chmod(config.valueFile("MemoA").c_str(), 0644), 0);
  ASSERT_TRUE(store.writeBinary("MemoA", second.data(), second.size()));
  EXPECT_EQ(permissionsOf(config.valueFile("MemoA")), 0644u);
  EXPECT_EQ(readWholeFile(config.valueFile("MemoA")), second);
}

TEST_F(SettingsStoreTest, StoringTheSameBytesAgainTouchesNoFile) {
  const Bytes image(221, 0x5A);
  ASSERT_TRUE(store.writeBinary("MemoB", image.data(), image.size()));
  ASSERT_TRUE(store.writeText("CurrDir", "/home/me/sounds/"));
  const ino_t memo = inodeOf(config.valueFile("MemoB"));
  const ino_t folder = inodeOf(config.valueFile("CurrDir"));
  // inodeOf gives 0 for a missing file, and two zeros would pass the comparison below as an
  // untouched file.
  ASSERT_NE(memo, 0u);

  EXPECT_TRUE(store.writeBinary("MemoB", image.data(), image.size()));
  EXPECT_TRUE(store.writeText("CurrDir", "/home/me/sounds/"));
  EXPECT_EQ(inodeOf(config.valueFile("MemoB")), memo);
  EXPECT_EQ(inodeOf(config.valueFile("CurrDir")), folder);

  // What differs in any way is stored: a byte, or only the length.
  Bytes changed = image;
  // Only the last of the 221 bytes differs, so a comparison that stops early would miss the
  // change.
  changed.back() = 0x5B;
  EXPECT_TRUE(store.writeBinary("MemoB", changed.data(), changed.size()));
  EXPECT_NE(inodeOf(config.valueFile("MemoB")), memo);
  EXPECT_EQ(readWholeFile(config.valueFile("MemoB")), changed);
  // These 15 characters equal the start of the 16 stored ones, so only the length shows that the
  // value changed.
  EXPECT_TRUE(store.writeText("CurrDir", "/home/me/sounds"));
  EXPECT_EQ(store.readText("CurrDir"), "/home/me/sounds");
}

TEST_F(SettingsStoreTest, PipeInPlaceOfAValueReadsAsMissingAndIsNotReplaced) {
  const Bytes byte = {1};
  // This write creates the store's folder, which mkfifo needs for the pipe below.
  ASSERT_TRUE(store.writeBinary("MemoA", byte.data(), byte.size()));
  ASSERT_EQ(mkfifo(config.valueFile("DefaultBank").c_str(), 0600), 0);
  Bytes buffer(8, 0);
  EXPECT_EQ(store.readBinary("DefaultBank", buffer.data(), buffer.size()), 0u);
  EXPECT_FALSE(store.writeBinary("DefaultBank", byte.data(), byte.size()));
  struct stat status;
  // lstat looks at the entry itself, so a link put in the pipe's place would not pass for the
  // pipe.
  ASSERT_EQ(lstat(config.valueFile("DefaultBank").c_str(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

TEST_F(SettingsStoreTest, TextIsStoredWithoutTerminatorAndReadUpToTheLimit) {
  ASSERT_TRUE(store.writeText("CurrDir", "/home/me/sounds/"));
  EXPECT_EQ(readWholeFile(config.valueFile("CurrDir")).size(), 16u);
  EXPECT_EQ(store.readText("CurrDir"), "/home/me/sounds/");

  const std::string tooLong(300, 'x');
  // Written to the file directly, so the cut checked here can only come from reading.
  ASSERT_TRUE(writeWholeFile(config.valueFile("CurrBank"), Bytes(tooLong.begin(), tooLong.end())));
  EXPECT_EQ(store.readText("CurrBank"), std::string(SettingsStore::kMaxTextChars, 'x'));

  // A zero byte ends the text: of these four bytes only the two before it come back.
  ASSERT_TRUE(writeWholeFile(config.valueFile("CurrMidi"), Bytes{'a', 'b', 0, 'c'}));
  EXPECT_EQ(store.readText("CurrMidi"), "ab");
}

TEST_F(SettingsStoreTest, EmptyTextIsAnEmptyValue) {
  ASSERT_TRUE(store.writeText("CurrPreset", ""));
  // readText gives an empty string for a missing value too, so the file itself has to be looked
  // for.
  EXPECT_EQ(access(config.valueFile("CurrPreset").c_str(), F_OK), 0);
  EXPECT_EQ(store.readText("CurrPreset"), "");
}

TEST_F(SettingsStoreTest, RemovingDeletesOnlyThatValueAndMissingOnesAreHarmless) {
  const Bytes byte = {9};
  ASSERT_TRUE(store.writeBinary("DefaultBank", byte.data(), 1));
  ASSERT_TRUE(store.writeBinary("DefaultPreset", byte.data(), 1));
  store.remove("DefaultBank");
  store.remove("DefaultBank");
  store.remove("MemoB");
  EXPECT_EQ(namesInFolder(config.storeFolder()), std::vector<std::string>{"DefaultPreset"});
}

TEST_F(SettingsStoreTest, RewritingLeavesNoTemporaryFiles) {
  // Pass i stores i + 1 bytes of value i, so the last one leaves five bytes of 4.
  for (int i = 0; i < 5; ++i) {
    const Bytes bytes(static_cast<size_t>(i + 1), static_cast<unsigned char>(i));
    ASSERT_TRUE(store.writeBinary("MemoB", bytes.data(), bytes.size()));
  }
  EXPECT_EQ(namesInFolder(config.storeFolder()), std::vector<std::string>{"MemoB"});
  EXPECT_EQ(readWholeFile(config.valueFile("MemoB")), Bytes(5, 4));
}

TEST_F(SettingsStoreTest, NamesThatLeaveTheFolderAreRefused) {
  const Bytes byte = {1};
  // From the folder Vantrel/Tyx27 this name leads to Vantrel/Escape, the path checked below. An
  // empty name would mean the folder itself.
  EXPECT_FALSE(store.writeBinary("../Escape", byte.data(), 1));
  EXPECT_FALSE(store.writeBinary("", byte.data(), 1));
  EXPECT_EQ(access((config.path() + "/Vantrel/Escape").c_str(), F_OK), -1);
}

TEST_F(SettingsStoreTest, UnwritableConfigFolderFailsQuietly) {
  const std::string blocker = config.path() + "/Vantrel";
  ASSERT_TRUE(writeWholeFile(blocker, Bytes{1}));  // a file where the folder should be
  const Bytes byte = {1};
  EXPECT_FALSE(store.writeBinary("MemoA", byte.data(), 1));
  Bytes buffer(1, 0);
  EXPECT_EQ(store.readBinary("MemoA", buffer.data(), 1), 0u);
}

// Restores HOME and XDG_CONFIG_HOME around tests that change them.
class HomeFallbackTest : public ::testing::Test {
 protected:
  HomeFallbackTest() {
    const char* home = std::getenv("HOME");
    // An unset HOME and an empty one are different states, and the destructor has to restore the
    // right one.
    hadHome_ = home != nullptr;
    if (home) home_ = home;
    // The members are constructed before this body runs, so fakeHome already has its path.
    setenv("HOME", fakeHome.path().c_str(), 1);
  }
  // Runs before the members are destroyed, so HOME no longer points at fakeHome when that folder
  // goes.
  ~HomeFallbackTest() override {
    if (hadHome_)
      setenv("HOME", home_.c_str(), 1);
    else
      unsetenv("HOME");
  }
  ScopedConfigHome config;  // restores XDG_CONFIG_HOME afterwards
  TemporaryFolder fakeHome;

 private:
  bool hadHome_ = false;
  std::string home_;
};

TEST_F(HomeFallbackTest, WithoutUsableConfigVariableTheStoreLivesInHome) {
  // The XDG rules treat an empty variable as unset and a relative path as invalid, so both fall
  // back to .config in HOME.
  for (const char* setting : {"", "relative/config"}) {
    SCOPED_TRACE(setting);
    setenv("XDG_CONFIG_HOME", setting, 1);
    // Made anew for each setting, so the test holds whether a store looks at the variable when
    // constructed or at each access.
    SettingsStore store("Vantrel", "Tyx27");
    // Each pass stores a different text, so the second cannot succeed by reading what the first
    // left behind.
    ASSERT_TRUE(store.writeText("CurrDir", setting[0] ? "relative/" : "empty/"));
    EXPECT_EQ(store.readText("CurrDir"), setting[0] ? "relative/" : "empty/");
    EXPECT_EQ(access((fakeHome.path() + "/.config/Vantrel/Tyx27/CurrDir").c_str(), F_OK), 0);
  }
  unsetenv("XDG_CONFIG_HOME");
  SettingsStore store("Vantrel", "Tyx27");
  // This is the text of the last pass, found again because an unset variable leads to the same
  // folder.
  EXPECT_EQ(store.readText("CurrDir"), "relative/");
}

}  // namespace
}  // namespace tyx::test
