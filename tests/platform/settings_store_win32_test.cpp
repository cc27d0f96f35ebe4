// The per-user store on Windows: values of the registry key
// HKEY_CURRENT_USER\SOFTWARE\Vantrel\Tyx27, binary images as REG_BINARY and
// texts as REG_SZ, each 8-bit character widened to the UTF-16 unit of the same
// value. Each test works in a key of its own, named through TYX27_REGISTRY_KEY.
// What every store does is in settings_store_contract.h; here, how this one keeps it.

#include <gtest/gtest.h>
#include <windows.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "platform/os/settings_store.h"

namespace tyx {
namespace {

using Bytes = std::vector<unsigned char>;

// Checks what the settings store leaves in the registry, and what it makes of values put there by
// other means. StoreEnvironment names a key for one test and passes the name to the store through
// an environment variable; the key itself comes into being with the first write. The class has to
// be defined before the contract header is included, because the shared fixture there builds one,
// as RegistryStoreTest does here. The raw helpers open the key through the registry API, so that
// the store is not judged by its own reading.
constexpr wchar_t kTestKeyVariable[] = L"TYX27_REGISTRY_KEY";
constexpr wchar_t kTestKeyPrefix[] = L"SOFTWARE\\Vantrel-test-";
constexpr size_t kMaxVariableChars = 1024;

// The process id separates test processes running at once, and the counter separates the tests
// within one: process 4120 gets the prefix followed by 4120-1, then 4120-2.
std::wstring uniqueName(const wchar_t* prefix) {
  static int counter = 0;
  return prefix + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter);
}

// Any failure to open counts as absence, so a key that refuses this access looks the same as a
// missing one.
bool keyExists(const std::wstring& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

// A stored value of no bytes and a missing value both leave data empty; found tells them apart.
struct RawValue {
  bool found = false;
  DWORD type = REG_NONE;
  Bytes data;
};

RawValue rawValue(const std::wstring& path, const wchar_t* name) {
  RawValue value;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return value;
  DWORD size = 0;
  // Without a buffer the call reports only type and size, which lets data be sized before the
  // second call fills it.
  if (RegQueryValueExW(key, name, nullptr, &value.type, nullptr, &size) == ERROR_SUCCESS) {
    value.data.resize(size);
    value.found = RegQueryValueExW(key, name, nullptr, &value.type, value.data.data(), &size) ==
                  ERROR_SUCCESS;
  }
  RegCloseKey(key);
  return value;
}

// Creates the key if it is missing, since a test may call this before the store has written
// anything. It returns void because ASSERT_EQ leaves a function with a plain return, so a failed
// creation ends this helper but not the calling test.
void setRawValue(const std::wstring& path, const wchar_t* name, DWORD type, const void* data,
                 size_t size) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(
      RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), static_cast<DWORD>(size)),
      ERROR_SUCCESS);
  RegCloseKey(key);
}

// Lets everyone read the key and no one change it, or everyone do anything.
bool setKeyAccess(const std::wstring& path, const wchar_t* descriptor) {
  PSECURITY_DESCRIPTOR security = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(descriptor, SDDL_REVISION_1, &security,
                                                            nullptr))
    return false;
  HKEY key = nullptr;
  // Asks only for the right to change the access list. Windows grants that to a key's owner even
  // when the list does not, which is how full access can be given back after the read-only list.
  bool set = RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, WRITE_DAC, &key) == ERROR_SUCCESS;
  if (set) {
    set = RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, security) == ERROR_SUCCESS;
    RegCloseKey(key);
  }
  // The conversion allocated the descriptor, so it is freed here whether or not the key could be
  // opened and changed.
  LocalFree(security);
  return set;
}
// The P protects the list from inheriting entries. Without it, rights passed down from the parent
// key could still allow the writes that the test expects to fail.
constexpr wchar_t kReadOnlyForEveryone[] = L"D:P(A;;KR;;;WD)";
constexpr wchar_t kAllForEveryone[] = L"D:P(A;;KA;;;WD)";

// Includes the terminator, as the registry stores it: a text of two characters gives (2 + 1) * 2 =
// 6 bytes.
Bytes utf16Bytes(const std::wstring& text) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.c_str());
  return Bytes(bytes, bytes + (text.size() + 1) * sizeof(wchar_t));
}

// Points the store at a fresh key for the test and removes it afterwards. The
// key's parent is the test's own too: the tests of other processes run at the
// same time, and removing a parent they share could pull it away under them.
class StoreEnvironment {
 public:
  StoreEnvironment() {
    wchar_t previous[kMaxVariableChars] = {};
    const DWORD length = GetEnvironmentVariableW(kTestKeyVariable, previous, kMaxVariableChars);
    // An unset variable gives 0, and one too long for the buffer gives the size it needs, so only
    // a length in between means that previous holds the text.
    hadPrevious_ = length > 0 && length < kMaxVariableChars;
    if (hadPrevious_) previous_ = previous;
    ownKey_ = uniqueName(kTestKeyPrefix);
    // The store works in this child key, while cleanup starts at ownKey_ above it and so takes
    // both.
    key_ = ownKey_ + L"\\Tyx27";
    SetEnvironmentVariableW(kTestKeyVariable, key_.c_str());
  }
  ~StoreEnvironment() {
    // A null value deletes the variable.
    SetEnvironmentVariableW(kTestKeyVariable, hadPrevious_ ? previous_.c_str() : nullptr);
    RegDeleteTreeW(HKEY_CURRENT_USER, ownKey_.c_str());
  }
  // A copy's destructor would delete the key while the original still uses it.
  StoreEnvironment(const StoreEnvironment&) = delete;
  StoreEnvironment& operator=(const StoreEnvironment&) = delete;
  const std::wstring& key() const { return key_; }

 private:
  std::wstring ownKey_;
  std::wstring key_;
  bool hadPrevious_ = false;
  std::wstring previous_;
};

}  // namespace
}  // namespace tyx

#include "platform/settings_store_contract.h"

namespace tyx {
namespace {

class RegistryStoreTest : public ::testing::Test {
 protected:
  // The order of these members matters: the environment names the key and sets the variable before
  // key_ refers to it and the store is constructed. Destruction runs the other way, so the store
  // goes before its key is deleted.
  StoreEnvironment environment;
  const std::wstring& key_ = environment.key();
  SettingsStore store{"Vantrel", "Tyx27"};
};

TEST_F(RegistryStoreTest, BinaryValueIsRegBinaryOfExactlyItsBytes) {
  const Bytes image = {0x37, 0x32, 0x58, 0x54, 0x21, 0x00, 0xFF};
  ASSERT_TRUE(store.writeBinary("DefaultPreset", image.data(), image.size()));
  const RawValue raw = rawValue(key_, L"DefaultPreset");
  ASSERT_TRUE(raw.found);
  EXPECT_EQ(raw.type, static_cast<DWORD>(REG_BINARY));
  EXPECT_EQ(raw.data, image);
}

TEST_F(RegistryStoreTest, MissingKeyReadsNothingAndDeletingCreatesNothing) {
  // The environment has only chosen a name so far. The same check at the end shows that neither
  // reading nor removing creates the key.
  ASSERT_FALSE(keyExists(key_));
  Bytes buffer(8, 0);
  EXPECT_EQ(store.readBinary("DefaultBank", buffer.data(), buffer.size()), 0u);
  EXPECT_EQ(buffer, Bytes(8, 0));
  EXPECT_EQ(store.readText("CurrDir"), "");
  store.remove("DefaultBank");
  EXPECT_FALSE(keyExists(key_));
}

TEST_F(RegistryStoreTest, DeletingRemovesOnlyThatValueAndMissingOnesAreHarmless) {
  const Bytes byte = {9};
  ASSERT_TRUE(store.writeBinary("DefaultBank", byte.data(), 1));
  ASSERT_TRUE(store.writeBinary("DefaultPreset", byte.data(), 1));
  store.remove("DefaultBank");
  store.remove("DefaultBank");
  store.remove("MemoB");
  EXPECT_FALSE(rawValue(key_, L"DefaultBank").found);
  EXPECT_TRUE(rawValue(key_, L"DefaultPreset").found);
}

TEST_F(RegistryStoreTest, TextIsRegSzWidenedByteForByteAndNarrowedBack) {
  // The bytes above 0x7F tell widening from a code page conversion: 0x80 has to become the unit
  // 0x0080, whereas Windows-1252 would turn it into 0x20AC.
  const std::string path = "C:\\Kl\xE4nge\\\x80\xFF\\";
  ASSERT_TRUE(store.writeText("CurrDir", path));
  const RawValue raw = rawValue(key_, L"CurrDir");
  ASSERT_TRUE(raw.found);
  EXPECT_EQ(raw.type, static_cast<DWORD>(REG_SZ));
  std::wstring widened;
  // The loop variable is unsigned because a signed char would be sign-extended, making 0xE4 into
  // 0xFFE4 instead of 0x00E4.
  for (unsigned char c : path) widened.push_back(static_cast<wchar_t>(c));
  EXPECT_EQ(raw.data, utf16Bytes(widened)) << "2 bytes per character and the terminator";
  EXPECT_EQ(store.readText("CurrDir"), path);
}

TEST_F(RegistryStoreTest, EmptyTextIsATerminatorOnly) {
  ASSERT_TRUE(store.writeText("CurrPreset", ""));
  // The raw value is needed because readText returns an empty string for a missing value as well.
  const RawValue raw = rawValue(key_, L"CurrPreset");
  ASSERT_TRUE(raw.found);
  EXPECT_EQ(raw.data, Bytes(sizeof(wchar_t), 0));
  EXPECT_EQ(store.readText("CurrPreset"), "");
}

TEST_F(RegistryStoreTest, TextsAreCutAtTheLimit) {
  ASSERT_TRUE(store.writeText("CurrBank", std::string(300, 'x')));
  // The size shows that the cut comes before storing: the limit plus a terminator, at two bytes
  // each.
  EXPECT_EQ(rawValue(key_, L"CurrBank").data.size(), (SettingsStore::kMaxTextChars + 1) * 2);

  // Longer than anything the store writes, and without a terminator in reach.
  const std::wstring stored(300, L'y');
  setRawValue(key_, L"CurrMidi", REG_SZ, stored.c_str(), (stored.size() + 1) * sizeof(wchar_t));
  EXPECT_EQ(store.readText("CurrMidi"), std::string(SettingsStore::kMaxTextChars, 'y'));
}

TEST_F(RegistryStoreTest, UnitsBeyondEightBitsReadAsQuestionMarks) {
  // The literal is in two parts because a hex escape takes in every hex digit after it, and b is
  // one. Joined, the escape would read as 20ACB.
  const std::wstring stored =
      L"a\x20AC"
      L"b";
  setRawValue(key_, L"CurrMidi", REG_SZ, stored.c_str(), (stored.size() + 1) * sizeof(wchar_t));
  EXPECT_EQ(store.readText("CurrMidi"), "a?b");
}

// An unchanged value is not set again: storing it needs no right to write, so
// closing an instance rewrites nothing.
TEST_F(RegistryStoreTest, StoringTheSameValueAgainWritesNothing) {
  const Bytes image(221, 0x5A);
  ASSERT_TRUE(store.writeBinary("MemoB", image.data(), image.size()));
  ASSERT_TRUE(store.writeText("CurrDir", "C:\\sounds\\"));
  ASSERT_TRUE(setKeyAccess(key_, kReadOnlyForEveryone));
  // Until full access is back, results are only collected and not asserted. Leaving the test early
  // would keep the key read-only and hinder its deletion by the environment.
  const bool sameImage = store.writeBinary("MemoB", image.data(), image.size());
  const bool sameText = store.writeText("CurrDir", "C:\\sounds\\");
  Bytes changed = image;
  changed.back() = 0x5B;
  const bool changedImage = store.writeBinary("MemoB", changed.data(), changed.size());
  const bool shorterText = store.writeText("CurrDir", "C:\\sounds");
  // The same bytes as another type are another value.
  const Bytes text = rawValue(key_, L"CurrDir").data;
  // CurrDir already holds exactly these bytes as REG_SZ, so only the type calls for a write, which
  // the key then denies.
  const bool otherType = store.writeBinary("CurrDir", text.data(), text.size());
  ASSERT_TRUE(setKeyAccess(key_, kAllForEveryone));

  EXPECT_TRUE(sameImage);
  EXPECT_TRUE(sameText);
  EXPECT_FALSE(changedImage) << "a changed value is stored, which the key does not allow";
  EXPECT_FALSE(shorterText);
  EXPECT_FALSE(otherType);
  EXPECT_EQ(rawValue(key_, L"MemoB").data, image);
  // The same write succeeds once access is back, so it was the key's access list that made it fail
  // before.
  EXPECT_TRUE(store.writeBinary("MemoB", changed.data(), changed.size()));
  EXPECT_EQ(rawValue(key_, L"MemoB").data, changed);
}

TEST_F(RegistryStoreTest, WithoutTestKeyTheStoreUsesSoftwareMakerProduct) {
  // Comes before the store below is constructed. The environment's destructor still puts back the
  // earlier state of the variable.
  SetEnvironmentVariableW(kTestKeyVariable, nullptr);
  // A maker name of the test's own keeps it away from the key that real settings would use.
  const std::wstring maker = uniqueName(L"Vantrel-test-maker-");
  // The name is plain ASCII, so narrowing it character by character loses nothing.
  const std::string narrowMaker(maker.begin(), maker.end());
  SettingsStore own(narrowMaker.c_str(), "Tyx27");
  const Bytes byte = {7};
  ASSERT_TRUE(own.writeBinary("MemoA", byte.data(), byte.size()));
  const std::wstring path = L"SOFTWARE\\" + maker + L"\\Tyx27";
  EXPECT_EQ(rawValue(path, L"MemoA").data, byte);
  // This tree lies outside the environment's key, whose cleanup would not reach it.
  RegDeleteTreeW(HKEY_CURRENT_USER, (L"SOFTWARE\\" + maker).c_str());
}

}  // namespace
}  // namespace tyx
