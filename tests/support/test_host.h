#pragma once

// A host of our own for tests: answers the effect's calls from settings the
// test chooses and records what the effect asked for.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/vst/aeffect.h"

class Tyx;

namespace tyx::test {

struct TestHost {
  VstIntPtr version = kVstVersion;
  bool tempoAvailable = false;
  double tempo = 120.0;
  bool songPositionAvailable = false;
  double songPositionPpq = 0.0;
  bool rightInputConnected = true;
  bool rightOutputConnected = true;
  VstIntPtr outputLatency = 0;
  VstIntPtr sampleRate = 0;  // 0: the host does not answer
  bool canSendMidi = true;
  bool canSizeWindow = false;
  bool grantsWindowSize = true;
  std::vector<std::pair<int, int>> windowSizes;  // asked for with audioMasterSizeWindow

  int updateDisplayCalls = 0;
  int wantMidiCalls = 0;
  int timeInfoCalls = 0;
  std::vector<std::pair<VstInt32, float>> automated;
  // "begin 3", "end 3": the edits the effect announced, in order.
  std::vector<std::string> edits;
  // Every call, with the effect it came with.
  std::vector<std::pair<AEffect*, VstInt32>> calls;
  VstTimeInfo timeInfo{};

  VstIntPtr answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);
};

// The host every effect made in a test talks to; reset before each test.
TestHost& host();
void resetHost();
VstIntPtr VST_CALL hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                void* ptr, float opt);

// A Tyx made with the test host, suspended and opened as a host finds it after
// loading.
std::unique_ptr<Tyx> makeTyx();
// Resume at a rate, as a host does before processing.
void resumeAt(Tyx& effect, float sampleRate);

// The built plug-in module loaded through its entry point, like any host.
class LoadedModule {
 public:
  LoadedModule();
  ~LoadedModule();
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;
  bool loaded() const { return main_ != nullptr; }
  std::string error() const { return error_; }
  AEffect* create() { return main_ ? main_(hostCallback) : nullptr; }
  void* symbol(const char* name) const;

 private:
  void* handle_ = nullptr;
  VstPluginMainProc main_ = nullptr;
  std::string error_;
};

// Dispatcher shorthand.
VstIntPtr dispatch(AEffect* effect, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                   void* ptr = nullptr, float opt = 0.0f);

}  // namespace tyx::test
