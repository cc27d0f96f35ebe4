// A default bank stored in the registry, as the preset panel stores it, is what
// a new instance of Tyx27.dll starts from; without it, or with an image of the
// wrong kind, a new instance starts from the factory presets. The value is
// written with the registry calls themselves, so the key path, the value name
// and the value type are checked along with the plug-in's reading of them.

#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/vst/aeffect.h"

namespace {

constexpr wchar_t kProductKey[] = L"SOFTWARE\\Vantrel\\Tyx27";
constexpr wchar_t kDefaultBankValue[] = L"DefaultBank";
constexpr wchar_t kTestKeyVariable[] = L"TYX27_REGISTRY_KEY";

constexpr VstInt32 kUniqueId = fourCharCode('T', 'X', '2', '7');
constexpr int kNumPresets = 61;
constexpr int kNumPresetValues = 48;
constexpr size_t kNameLength = 24;
constexpr size_t kHeaderBytes = 5;
constexpr size_t kRecordBytes = kNameLength + kNumPresetValues * sizeof(float);
constexpr size_t kBankImageBytes = kHeaderBytes + kNumPresets * kRecordBytes;
constexpr unsigned char kBankKind = 0x37;
constexpr unsigned char kPresetKind = 0x21;
constexpr size_t kKindOffset = 4;
static_assert(kBankImageBytes == 13181, "bank image size");

using PresetNames = std::array<std::string, kNumPresets>;
using PresetValues = std::array<float, kNumPresetValues>;

VstIntPtr VST_CALL hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float) {
  return opcode == audioMasterVersion ? kVstVersion : 0;
}

class Module {
 public:
  Module() : handle_(LoadLibraryW(L"" TYX27_MODULE_PATH)) {}
  ~Module() {
    if (handle_) FreeLibrary(handle_);
  }
  Module(const Module&) = delete;
  Module& operator=(const Module&) = delete;
  VstPluginMainProc entry() const {
    if (!handle_) return nullptr;
    // Through void*: FARPROC's own signature says nothing about the real one.
    void* address = reinterpret_cast<void*>(GetProcAddress(handle_, "VSTPluginMain"));
    return reinterpret_cast<VstPluginMainProc>(address);
  }

 private:
  HMODULE handle_;
};

// One instance, opened and closed as a host does.
class Instance {
 public:
  explicit Instance(const Module& module) {
    if (VstPluginMainProc entry = module.entry()) effect_ = entry(hostCallback);
    if (effect_) dispatch(effOpen);
  }
  ~Instance() {
    if (effect_) dispatch(effClose);
  }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  bool valid() const { return effect_ != nullptr; }
  PresetNames names() {
    PresetNames names;
    for (int i = 0; i < kNumPresets; ++i) {
      char text[256] = {};
      dispatch(effGetProgramNameIndexed, i, 0, text);
      names[i] = text;
    }
    return names;
  }
  PresetValues values() {
    PresetValues values{};
    for (int i = 0; i < kNumPresetValues; ++i) values[i] = effect_->getParameter(effect_, i);
    return values;
  }
  void setValue(int index, float value) { effect_->setParameter(effect_, index, value); }

 private:
  VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                     void* ptr = nullptr) {
    return effect_->dispatcher(effect_, opcode, index, value, ptr, 0.0f);
  }
  AEffect* effect_ = nullptr;
};

std::string bankName(int preset) {
  char name[kNameLength + 1];
  std::snprintf(name, sizeof name, "Wine bank %02d", preset);
  return name;
}

// Native byte order, as the plug-in itself writes images on this machine.
std::vector<unsigned char> bankImage(const PresetValues& values, unsigned char kind) {
  std::vector<unsigned char> image(kBankImageBytes, 0);
  std::memcpy(image.data(), &kUniqueId, sizeof kUniqueId);
  image[kKindOffset] = kind;
  for (int preset = 0; preset < kNumPresets; ++preset) {
    unsigned char* record = image.data() + kHeaderBytes + preset * kRecordBytes;
    const std::string name = bankName(preset);
    std::memcpy(record, name.data(), name.size());
    std::memcpy(record + kNameLength, values.data(), sizeof values);
  }
  return image;
}

void storeDefaultBank(const std::vector<unsigned char>& image) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kProductKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_WRITE, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const LSTATUS result = RegSetValueExW(key, kDefaultBankValue, 0, REG_BINARY, image.data(),
                                        static_cast<DWORD>(image.size()));
  RegCloseKey(key);
  ASSERT_EQ(result, ERROR_SUCCESS);
}

void deleteDefaultBank() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kProductKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
    return;
  RegDeleteValueW(key, kDefaultBankValue);
  RegCloseKey(key);
}

class DefaultBankFromTheRegistry : public ::testing::Test {
 protected:
  // The product's own key: no test key from the environment, and nothing stored yet.
  void SetUp() override {
    SetEnvironmentVariableW(kTestKeyVariable, nullptr);
    RegDeleteTreeW(HKEY_CURRENT_USER, kProductKey);
    ASSERT_NE(module_.entry(), nullptr) << "cannot load " TYX27_MODULE_PATH;
    Instance factory(module_);
    ASSERT_TRUE(factory.valid());
    factoryNames_ = factory.names();
    factoryValues_ = factory.values();
    // Values unlike the factory's first preset, as the effect itself keeps them.
    for (int i = 0; i < kNumPresetValues; ++i) {
      factory.setValue(i, factoryValues_[i] < 0.5f ? 0.75f : 0.25f);
      bankValues_[i] = factory.values()[i];
    }
  }
  void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, kProductKey); }

  Module module_;
  PresetNames factoryNames_;
  PresetValues factoryValues_{};
  PresetValues bankValues_{};
};

TEST_F(DefaultBankFromTheRegistry, NewInstanceStartsFromIt) {
  ASSERT_NE(bankValues_, factoryValues_) << "the stored preset must differ from the factory's";
  storeDefaultBank(bankImage(bankValues_, kBankKind));

  Instance fresh(module_);
  ASSERT_TRUE(fresh.valid());
  const PresetNames names = fresh.names();
  for (int preset = 0; preset < kNumPresets; ++preset)
    EXPECT_EQ(names[preset], bankName(preset)) << "preset " << preset;
  // Preset 0 is current, so its values are the parameters' values.
  const PresetValues values = fresh.values();
  for (int i = 0; i < kNumPresetValues; ++i)
    EXPECT_EQ(values[i], bankValues_[i]) << "parameter " << i;
}

TEST_F(DefaultBankFromTheRegistry, DeletedBankGivesTheFactoryPresetsAgain) {
  storeDefaultBank(bankImage(bankValues_, kBankKind));
  { Instance withBank(module_); }
  deleteDefaultBank();

  Instance fresh(module_);
  ASSERT_TRUE(fresh.valid());
  EXPECT_EQ(fresh.names(), factoryNames_);
  EXPECT_EQ(fresh.values(), factoryValues_);
}

TEST_F(DefaultBankFromTheRegistry, ImageOfAnotherKindIsIgnored) {
  storeDefaultBank(bankImage(bankValues_, kPresetKind));

  Instance fresh(module_);
  ASSERT_TRUE(fresh.valid());
  EXPECT_EQ(fresh.names(), factoryNames_);
  EXPECT_EQ(fresh.values(), factoryValues_);
}

}  // namespace
