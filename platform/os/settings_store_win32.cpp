#include "platform/os/settings_store.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace tyx {

namespace {

constexpr wchar_t kSoftwareKey[] = L"SOFTWARE\\";
// Tests running side by side share one HKEY_CURRENT_USER: each names a key of its
// own here (a path below HKEY_CURRENT_USER). Hosts never set it.
constexpr wchar_t kTestKeyVariable[] = L"TYX27_REGISTRY_KEY";
constexpr DWORD kMaxKeyChars = 1024;
constexpr DWORD kTextBufferChars = SettingsStore::kMaxTextChars + 1;  // and the terminator

// Each 8-bit character becomes the UTF-16 code unit of the same value, and back.
std::wstring widen(const std::string& text) {
  std::wstring wide;
  wide.reserve(text.size());
  for (unsigned char c : text) wide.push_back(static_cast<wchar_t>(c));
  return wide;
}

constexpr wchar_t kLargestNarrowUnit = 0xFF;
constexpr char kUnrepresentable = '?';

std::string narrow(const wchar_t* wide, size_t count) {
  std::string text;
  text.reserve(count);
  for (size_t i = 0; i < count && wide[i] != 0; ++i)
    text.push_back(wide[i] <= kLargestNarrowUnit ? static_cast<char>(wide[i]) : kUnrepresentable);
  return text;
}

std::wstring testKey() {
  wchar_t buffer[kMaxKeyChars] = {};
  const DWORD length = GetEnvironmentVariableW(kTestKeyVariable, buffer, kMaxKeyChars);
  return length > 0 && length < kMaxKeyChars ? std::wstring(buffer, length) : std::wstring();
}

// SOFTWARE\<maker>\<product>, looked up on every call so the environment of the moment decides.
std::wstring keyPath(const std::string& maker, const std::string& product) {
  std::wstring key = testKey();
  if (!key.empty()) return key;
  if (maker.empty() || product.empty()) return key;
  return kSoftwareKey + widen(maker) + L"\\" + widen(product);
}

// A key handle closed when the scope ends.
class OpenKey {
 public:
  OpenKey() = default;
  ~OpenKey() {
    if (key_) RegCloseKey(key_);
  }
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;

  bool create(const std::wstring& path) {
    return !path.empty() &&
           RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                           KEY_WRITE, nullptr, &key_, nullptr) == ERROR_SUCCESS;
  }
  bool open(const std::wstring& path, REGSAM access) {
    return !path.empty() &&
           RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, access, &key_) == ERROR_SUCCESS;
  }
  HKEY get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

// True when the value is there with this type and exactly these bytes.
bool holds(const std::wstring& path, const std::wstring& name, DWORD type, const void* data,
           size_t size) {
  OpenKey key;
  if (!key.open(path, KEY_QUERY_VALUE)) return false;
  DWORD storedType = REG_NONE;
  DWORD storedSize = 0;
  if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &storedType, nullptr, &storedSize) !=
          ERROR_SUCCESS ||
      storedType != type || storedSize != size)
    return false;
  std::vector<BYTE> stored(size);
  return RegQueryValueExW(key.get(), name.c_str(), nullptr, nullptr, stored.data(), &storedSize) ==
             ERROR_SUCCESS &&
         storedSize == size &&
         std::equal(stored.begin(), stored.end(), static_cast<const BYTE*>(data));
}

FileFailure failureOf(LSTATUS status) {
  return status == ERROR_ACCESS_DENIED ? FileFailure::kNoPermission
         : status == ERROR_DISK_FULL   ? FileFailure::kDiskFull
                                       : FileFailure::kOther;
}

FileFailure setValue(const std::wstring& path, const char* name, DWORD type, const void* data,
                     size_t size) {
  if (!name || size > ULONG_MAX || (size > 0 && !data)) return FileFailure::kOther;
  const std::wstring valueName = widen(name);
  // An unchanged value is left alone, so closing an instance rewrites nothing.
  if (holds(path, valueName, type, data, size)) return FileFailure::kNone;
  OpenKey key;
  if (!key.create(path)) return FileFailure::kNoPermission;
  const LSTATUS status = RegSetValueExW(key.get(), valueName.c_str(), 0, type,
                                        static_cast<const BYTE*>(data), static_cast<DWORD>(size));
  return status == ERROR_SUCCESS ? FileFailure::kNone : failureOf(status);
}

// At most size bytes of the value; a longer value gives its first size bytes.
size_t queryValue(const std::wstring& path, const char* name, void* data, size_t size) {
  if (!name || !data || size == 0 || size > ULONG_MAX) return 0;
  OpenKey key;
  if (!key.open(path, KEY_QUERY_VALUE)) return 0;
  const std::wstring valueName = widen(name);
  DWORD bytes = static_cast<DWORD>(size);
  LSTATUS result = RegQueryValueExW(key.get(), valueName.c_str(), nullptr, nullptr,
                                    static_cast<BYTE*>(data), &bytes);
  if (result == ERROR_SUCCESS) return bytes;
  if (result != ERROR_MORE_DATA) return 0;
  // Only reached for a value larger than anything this program writes.
  std::vector<BYTE> whole(bytes);
  result = RegQueryValueExW(key.get(), valueName.c_str(), nullptr, nullptr, whole.data(), &bytes);
  if (result != ERROR_SUCCESS) return 0;
  const size_t count = std::min<size_t>(bytes, size);
  std::copy_n(whole.data(), count, static_cast<BYTE*>(data));
  return count;
}

}  // namespace

SettingsStore::SettingsStore(const char* makerKey, const char* productKey)
    : maker_(makerKey ? makerKey : ""), product_(productKey ? productKey : "") {}

bool SettingsStore::writeBinary(const char* name, const void* data, size_t size,
                                FileFailure* failure) {
  const FileFailure why = setValue(keyPath(maker_, product_), name, REG_BINARY, data, size);
  if (failure) *failure = why;
  return why == FileFailure::kNone;
}

size_t SettingsStore::readBinary(const char* name, void* data, size_t size) {
  return queryValue(keyPath(maker_, product_), name, data, size);
}

bool SettingsStore::writeText(const char* name, const std::string& text) {
  std::wstring wide = widen(text.substr(0, std::min(text.find('\0'), kMaxTextChars)));
  const size_t bytes = (wide.size() + 1) * sizeof(wchar_t);  // the terminator included
  return setValue(keyPath(maker_, product_), name, REG_SZ, wide.c_str(), bytes) ==
         FileFailure::kNone;
}

std::string SettingsStore::readText(const char* name) {
  wchar_t buffer[kTextBufferChars] = {};
  const size_t bytes = queryValue(keyPath(maker_, product_), name, buffer, sizeof buffer);
  // Cut after kMaxTextChars even when the stored text has no terminator there.
  return narrow(buffer, std::min(bytes / sizeof(wchar_t), kMaxTextChars));
}

void SettingsStore::remove(const char* name) {
  if (!name) return;
  OpenKey key;
  if (key.open(keyPath(maker_, product_), KEY_SET_VALUE))
    RegDeleteValueW(key.get(), widen(name).c_str());
}

}  // namespace tyx
