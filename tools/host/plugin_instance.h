#pragma once

// One plug-in instance driven through the VST 2.4 binary interface only:
// the library's entry point, the effect record and its dispatcher.

#include <memory>
#include <string>
#include <vector>

#include "platform/vst/aeffect.h"
#include "tools/host/host_context.h"
#include "tools/host/plugin_library.h"

namespace tyx::host {

class PluginInstance {
 public:
  // Loads the library, creates the effect, opens it and hands it the host's
  // sample rate and block size; throws ToolError.
  static std::unique_ptr<PluginInstance> load(const std::string& path, HostContext& host);
  ~PluginInstance();  // suspends if running, closes the effect, unloads the library
  PluginInstance(const PluginInstance&) = delete;
  PluginInstance& operator=(const PluginInstance&) = delete;

  AEffect& effect() { return *effect_; }
  const std::string& path() const { return library_->path(); }

  // Mains on and off.
  void resume();
  void suspend();

  int numParameters() const { return effect_->numParams; }
  int numInputs() const { return effect_->numInputs; }
  int numOutputs() const { return effect_->numOutputs; }
  std::string parameterName(int index);
  std::string parameterLabel(int index);
  std::string parameterDisplay(int index);
  float parameter(int index) { return effect_->getParameter(effect_, index); }
  void setParameter(int index, float value) { effect_->setParameter(effect_, index, value); }
  std::string effectName();

  // Program names as effGetProgramNameIndexed gives them, index 0 up to the first refusal.
  std::vector<std::string> presetNames();
  bool usesChunks() const { return (effect_->flags & effFlagsProgramChunks) != 0; }
  void selectProgram(int index);
  // The bank chunk, as a host stores it in its project.
  std::vector<unsigned char> chunk();
  // The plug-in's answer to effSetChunk.
  VstIntPtr setChunk(std::vector<unsigned char> bytes);

  void processEvents(VstEvents* events);

  // The editor window's size from effEditGetRect; false without an editor.
  bool editorSize(int& width, int& height);
  // effVendorSpecific: requests of the plug-in's own.
  VstIntPtr vendorSpecific(VstInt32 index, VstIntPtr value, void* ptr) {
    return dispatch(effVendorSpecific, index, value, ptr);
  }
  void processReplacing(float** inputs, float** outputs, int frames) {
    effect_->processReplacing(effect_, inputs, outputs, frames);
  }

 private:
  PluginInstance(std::unique_ptr<PluginLibrary> library, AEffect* effect, HostContext& host)
      : library_(std::move(library)), effect_(effect), host_(host) {}
  VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                     float opt = 0.0f);
  std::string text(VstInt32 opcode, VstInt32 index);
  void configure();

  std::unique_ptr<PluginLibrary> library_;
  AEffect* effect_;
  HostContext& host_;
  bool running_ = false;
};

}  // namespace tyx::host
