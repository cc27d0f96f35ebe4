/*
 * Plays the host side of the plug-in interface for tests: one shared TestHost holds the answers a
 * test has chosen and the records it reads afterwards. The effect calls hostCallback, which takes
 * a lock, logs the call and lets TestHost::answer pick the reply by opcode. makeTyx builds and
 * opens an effect wired to that callback, and resumeAt sets its rate before resuming it.
 * LoadedModule loads the built module from disk instead and looks up its entry point.
 */
#include "support/test_host.h"

#include <cstring>
#include <mutex>

#include "editor/Editor.h"
#include "effect/tyx.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace tyx::test {

namespace {
TestHost g_host;
// Hosts call back from several threads at once.
std::mutex g_hostCalls;
}  // namespace

TestHost& host() {
  return g_host;
}
void resetHost() {
  // Assignment keeps the object in place, so references obtained from host() stay valid while
  // settings and records return to their defaults.
  g_host = TestHost{};
}

VstIntPtr TestHost::answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) {
  switch (opcode) {
    case audioMasterVersion:
      return version;
    case audioMasterBeginEdit:
      edits.push_back("begin " + std::to_string(index));
      return 1;
    case audioMasterEndEdit:
      edits.push_back("end " + std::to_string(index));
      return 1;
    case audioMasterAutomate:
      automated.emplace_back(index, opt);
      return 0;
    case audioMasterPinConnected: {
      // 0 means connected; pin 1 is the second channel.
      const bool output = value != 0;
      // Pin 0 is connected whatever the settings; any other index gets the right channel's answer.
      if (index == 0) return 0;
      return (output ? rightOutputConnected : rightInputConnected) ? 0 : 1;
    }
    case audioMasterWantMidi:
      ++wantMidiCalls;
      return 1;
    case audioMasterGetTime: {
      ++timeInfoCalls;
      const bool wantsTempo = (value & kVstTempoValid) != 0;
      const bool available = wantsTempo ? tempoAvailable : songPositionAvailable;
      // The tempo bit alone decides: a request without kVstTempoValid counts as one for the song
      // position and gets 0 when only the tempo is available.
      if (!available) return 0;
      timeInfo = VstTimeInfo{};
      timeInfo.tempo = tempo;
      timeInfo.ppqPos = songPositionPpq;
      timeInfo.sampleRate = 44100.0;
      timeInfo.flags = (tempoAvailable ? kVstTempoValid : 0) |
                       (songPositionAvailable ? kVstPpqPosValid : 0) | kVstTransportPlaying;
      // The effect receives a pointer into this object, so the next answered request overwrites
      // what it points to.
      return reinterpret_cast<VstIntPtr>(&timeInfo);
    }
    case audioMasterGetOutputLatency:
      return outputLatency;
    case audioMasterGetSampleRate:
      return sampleRate;
    case audioMasterCanDo:
      if (!ptr) return 0;
      if (std::strcmp(static_cast<char*>(ptr), "sizeWindow") == 0) return canSizeWindow;
      return canSendMidi && std::strcmp(static_cast<char*>(ptr), "sendVstMidiEvent") == 0;
    case audioMasterSizeWindow:
      windowSizes.emplace_back(int(index), int(value));
      return grantsWindowSize ? 1 : 0;
    case audioMasterUpdateDisplay:
      ++updateDisplayCalls;
      return 1;
    default:
      return 0;
  }
}

VstIntPtr VST_CALL hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                void* ptr, float opt) {
  std::lock_guard<std::mutex> one(g_hostCalls);
  g_host.calls.emplace_back(effect, opcode);
  return g_host.answer(opcode, index, value, ptr, opt);
}

std::unique_ptr<Tyx> makeTyx() {
  auto effect = std::make_unique<Tyx>(hostCallback, &Editor::make);
  AEffect* record = effect->getAeffect();
  record->dispatcher(record, effOpen, 0, 0, nullptr, 0.0f);
  return effect;
}

void resumeAt(Tyx& effect, float sampleRate) {
  effect.setSampleRate(sampleRate);
  effect.resume();
}

#ifdef _WIN32
LoadedModule::LoadedModule() {
  // The empty wide literal makes the compiler join the path literal to it as one wide string.
  handle_ = LoadLibraryW(L"" TYX27_MODULE_PATH);
  if (!handle_) {
    error_ = "LoadLibraryW failed with error " + std::to_string(GetLastError());
    return;
  }
  main_ = reinterpret_cast<VstPluginMainProc>(symbol("VSTPluginMain"));
  if (!main_) error_ = "no VSTPluginMain";
}

LoadedModule::~LoadedModule() {
  // Effects from create() run code inside the module, so they must be gone before it is unloaded.
  if (handle_) FreeLibrary(static_cast<HMODULE>(handle_));
}

void* LoadedModule::symbol(const char* name) const {
  return handle_ ? reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name))
                 : nullptr;
}
#else
LoadedModule::LoadedModule() {
  handle_ = dlopen(TYX27_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    // dlerror() hands its message out once, so it is copied here at once.
    error_ = dlerror();
    return;
  }
  main_ = reinterpret_cast<VstPluginMainProc>(dlsym(handle_, "VSTPluginMain"));
  if (!main_) error_ = "no VSTPluginMain";
}

LoadedModule::~LoadedModule() {
  if (handle_) dlclose(handle_);
}

void* LoadedModule::symbol(const char* name) const {
  return handle_ ? dlsym(handle_, name) : nullptr;
}
#endif

VstIntPtr dispatch(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                   float opt) {
  return effect->dispatcher(effect, opcode, index, value, ptr, opt);
}

}  // namespace tyx::test
