/*
 * Loads a plug-in library, creates its effect and drives it through the record's dispatcher.
 * load() takes the steps in a fixed order: entry point, record check, attaching the host, open,
 * then sample rate and block size. The other methods wrap single opcodes and turn the plug-in's
 * raw buffers and pointers into C++ values. The host is held by reference, so it must outlive the
 * instance.
 */
#include "tools/host/plugin_instance.h"

#include <cstring>

#include "tools/host/tool_error.h"

namespace tyx::host {

namespace {

// Hosts hand out generous text buffers: plug-ins (ours among them) write more
// than the nominal 8 characters of a parameter text.
constexpr size_t kTextBufferSize = 256;
// Enough for any preset list; stops a plug-in that never refuses an index.
constexpr int kMaxPresets = 4096;
constexpr VstInt32 kBankChunk = 0;  // effGetChunk/effSetChunk index: 0 bank, 1 program

// The destructor clears the creating host even when the entry point throws, so no later call
// reaches a host that may be gone.
struct CreatingHostScope {
  explicit CreatingHostScope(HostContext& host) { HostContext::setCreatingHost(&host); }
  ~CreatingHostScope() { HostContext::setCreatingHost(nullptr); }
};

}  // namespace

std::unique_ptr<PluginInstance> PluginInstance::load(const std::string& path, HostContext& host) {
  std::unique_ptr<PluginLibrary> library = PluginLibrary::open(path);
  VstPluginMainProc entry = library->entryPoint();
  if (!entry) throw ToolError("no VSTPluginMain entry point in " + path);
  AEffect* effect = nullptr;
  {
    CreatingHostScope scope(host);
    effect = entry(&HostContext::callback);
  }
  if (!effect) throw ToolError("the entry point of " + path + " returned no effect");
  // Checked before attachTo() writes into the record, since memory that is no effect must not be
  // modified.
  if (effect->magic != kEffectMagic)
    throw ToolError(path + " returned a record that is no VST effect");
  // Done before effOpen, because the creating host is already cleared and calls made while opening
  // would otherwise find no host.
  host.attachTo(effect);
  // From here on the instance owns both library and effect, so its destructor closes the effect if
  // a later step throws.
  std::unique_ptr<PluginInstance> instance(new PluginInstance(std::move(library), effect, host));
  instance->dispatch(effOpen);
  instance->configure();
  return instance;
}

PluginInstance::~PluginInstance() {
  if (running_) suspend();
  // The library member is released only after this body ends, so the plug-in's code is still
  // loaded while it closes.
  dispatch(effClose);  // the plug-in deletes itself here
}

VstIntPtr PluginInstance::dispatch(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                   float opt) {
  return effect_->dispatcher(effect_, opcode, index, value, ptr, opt);
}

void PluginInstance::configure() {
  const HostSettings& settings = host_.settings();
  dispatch(effSetSampleRate, 0, 0, nullptr, static_cast<float>(settings.sampleRate));
  dispatch(effSetBlockSize, 0, settings.blockSize);
}

void PluginInstance::resume() {
  dispatch(effMainsChanged, 0, 1);
  running_ = true;
}

void PluginInstance::suspend() {
  dispatch(effMainsChanged, 0, 0);
  running_ = false;
}

std::string PluginInstance::text(VstInt32 opcode, VstInt32 index) {
  char buffer[kTextBufferSize] = {};
  dispatch(opcode, index, 0, buffer);
  // Ends the text inside the buffer even if the plug-in filled all of it.
  buffer[kTextBufferSize - 1] = 0;
  return buffer;
}

std::string PluginInstance::parameterName(int index) {
  return text(effGetParamName, index);
}
std::string PluginInstance::parameterLabel(int index) {
  return text(effGetParamLabel, index);
}
std::string PluginInstance::parameterDisplay(int index) {
  return text(effGetParamDisplay, index);
}
std::string PluginInstance::effectName() {
  return text(effGetEffectName, 0);
}

std::vector<std::string> PluginInstance::presetNames() {
  std::vector<std::string> names;
  for (int index = 0; index < kMaxPresets; ++index) {
    char buffer[kTextBufferSize] = {};
    // Stopping at the first zero answer keeps each name's position equal to its program index.
    if (!dispatch(effGetProgramNameIndexed, index, 0, buffer)) break;
    buffer[kTextBufferSize - 1] = 0;
    names.emplace_back(buffer);
  }
  return names;
}

void PluginInstance::selectProgram(int index) {
  dispatch(effSetProgram, 0, index);
}

std::vector<unsigned char> PluginInstance::chunk() {
  void* data = nullptr;
  // The plug-in stores the address of its own memory in data; the bytes are copied below, so the
  // result does not depend on how long that memory lives.
  const VstIntPtr size = dispatch(effGetChunk, kBankChunk, 0, &data);
  if (size <= 0 || !data) return {};
  const auto* bytes = static_cast<const unsigned char*>(data);
  return std::vector<unsigned char>(bytes, bytes + size);
}

// Taken by value because the opcode needs a non-const pointer; the buffer is gone once the call is
// over.
VstIntPtr PluginInstance::setChunk(std::vector<unsigned char> bytes) {
  return dispatch(effSetChunk, kBankChunk, static_cast<VstIntPtr>(bytes.size()), bytes.data());
}

void PluginInstance::processEvents(VstEvents* events) {
  dispatch(effProcessEvents, 0, 0, events);
}

bool PluginInstance::editorSize(int& width, int& height) {
  if (!(effect_->flags & effFlagsHasEditor)) return false;
  ERect* rect = nullptr;
  if (!dispatch(effEditGetRect, 0, 0, &rect) || !rect) return false;
  // The edges are turned into a size: left 10 and right 650 give 640. An empty or inverted
  // rectangle returns false, but width and height have been overwritten by then.
  width = rect->right - rect->left;
  height = rect->bottom - rect->top;
  return width > 0 && height > 0;
}

}  // namespace tyx::host
