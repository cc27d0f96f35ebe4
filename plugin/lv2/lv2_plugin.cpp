/*
 * Runs the VST effect inside an LV2 instance by playing the part of its VST host. Each run carries
 * moved control ports and incoming events into the effect, lets it process the block, then moves
 * the song position on. Calls the effect makes the other way arrive in hostCallback, which finds
 * the instance through the descriptor's user field; answer then replies from the instance's own
 * data or passes edits to the attached UI link. State is saved as the effect's chunk, and
 * restoring takes that chunk or a preset index.
 */
#include "plugin/lv2/lv2_plugin.h"

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>

#include <climits>
#include <cstring>
#include <vector>

#include "effect/tyx.h"
#include "engine/constants.h"
#include "plugin/lv2/lv2_features.h"

namespace tyx::lv2 {

namespace {

// The host's largest block, if its options tell it.
int32_t maxBlockLengthOf(const LV2_Feature* const* features) {
  // 0 stands for unknown; makeEffect then leaves the effect's own block size alone.
  const void* value =
      optionValue(features, LV2_BUF_SIZE__maxBlockLength, LV2_ATOM__Int, sizeof(int32_t));
  return value ? *static_cast<const int32_t*>(value) : 0;
}

bool acceptedRate(double rate) {
  // A NaN rate fails both comparisons and is refused too.
  return rate >= kMinSampleRate && rate <= kMaxSampleRate;
}

}  // namespace

std::unique_ptr<PluginInstance> PluginInstance::create(double sampleRate,
                                                       const LV2_Feature* const* features) {
  if (!acceptedRate(sampleRate)) return nullptr;
  std::unique_ptr<PluginInstance> instance(new PluginInstance(sampleRate, features));
  if (!instance->makeEffect()) return nullptr;
  return instance;
}

PluginInstance::PluginInstance(double sampleRate, const LV2_Feature* const* features)
    : sampleRate_(sampleRate) {
  map_ = static_cast<const LV2_URID_Map*>(featureData(features, LV2_URID__map));
  maxBlockLength_ = maxBlockLengthOf(features);
  // Without urid:map, audio and parameters still work, but events are ignored and the state calls
  // report a missing feature.
  if (!map_) return;
  urids_.map(*map_);
  chunkKey_ = map_->map(map_->handle, kChunkKeyUri);
  presetIndexKey_ = map_->map(map_->handle, kPresetIndexKeyUri);
  atomChunk_ = map_->map(map_->handle, LV2_ATOM__Chunk);
  atomInt_ = map_->map(map_->handle, LV2_ATOM__Int);
  atomLong_ = map_->map(map_->handle, LV2_ATOM__Long);
}

// The effect as the VST entry point makes it; its calls into its host reach
// this instance through the record's user field from then on.
bool PluginInstance::makeEffect() {
  effect_.reset(createEffectInstance(&PluginInstance::hostCallback));
  tyx_ = dynamic_cast<Tyx*>(effect_.get());
  if (!tyx_) return false;
  // Must come before the first dispatcher call, or calls the effect makes while opening would get
  // only the construction-time answers.
  effect_->getAeffect()->user = this;
  effect_->dispatcher(effOpen, 0, 0, nullptr, 0.0f);
  effect_->dispatcher(effSetSampleRate, 0, 0, nullptr, static_cast<float>(sampleRate_));
  if (maxBlockLength_ > 0) effect_->dispatcher(effSetBlockSize, 0, maxBlockLength_, nullptr, 0.0f);
  // Starting from the effect's own values, a port counts as moved only once it differs from them.
  for (int i = 0; i < kNumEngineParams; ++i) seen_[i] = effect_->getParameter(i);
  return true;
}

PluginInstance::~PluginInstance() {
  if (effect_) effect_->dispatcher(effClose, 0, 0, nullptr, 0.0f);
}

// Only the address is kept; run reads the data. With 48 parameters, ports 0 to 47 are controls, 48
// and 49 the inputs, 50 and 51 the outputs and 52 the events; higher numbers are ignored.
void PluginInstance::connectPort(uint32_t port, void* data) {
  if (port < kAudioInLeft) {
    controls_[port] = static_cast<const float*>(data);
  } else if (port == kAudioInLeft || port == kAudioInRight) {
    audioIn_[port - kAudioInLeft] = static_cast<const float*>(data);
  } else if (port == kAudioOutLeft || port == kAudioOutRight) {
    audioOut_[port - kAudioOutLeft] = static_cast<float*>(data);
  } else if (port == kEventsIn) {
    events_ = static_cast<const LV2_Atom_Sequence*>(data);
  }
}

VstIntPtr PluginInstance::mainsChanged(bool on) {
  return effect_->dispatcher(effMainsChanged, 0, on ? 1 : 0, nullptr, 0.0f);
}

void PluginInstance::activate() {
  mainsChanged(true);
  // Port values and events are first read in run, so the settling has to wait for it.
  settlePending_ = true;
}

void PluginInstance::deactivate() {
  mainsChanged(false);
}

bool PluginInstance::applyMovedPorts() {
  bool applied = false;
  for (int i = 0; i < kNumEngineParams; ++i) {
    if (!controls_[i]) continue;
    const float value = *controls_[i];
    // Compared with the port's last value, not the effect's: if the editor turns 0.5 into 0.7
    // while the port still reads 0.5, the port must not pull it back.
    if (value == seen_[i]) continue;
    seen_[i] = value;
    // A port the UI wrote after an edit already holds the effect's value.
    if (value == effect_->getParameter(i)) continue;
    effect_->setParameter(i, value);
    applied = true;
  }
  return applied;
}

void PluginInstance::passEvents() {
  // Cleared even with no events port connected, so a former run's messages are not sent again.
  midi_.clear();
  if (events_ && urids_.mapped()) readEvents(*events_, urids_, midi_, position_);
  if (!midi_.empty()) effect_->dispatcher(effProcessEvents, 0, 0, midi_.events(), 0.0f);
}

void PluginInstance::run(uint32_t frames) {
  const bool moved = applyMovedPorts();
  passEvents();
  if (settlePending_) {
    // Happens once per activation; with nothing newly set, the resume from activate is enough.
    settlePending_ = false;
    // As a VST host does after setting everything up: suspend and resume, so
    // the smoothers start at the values set. Same rate: nothing is allocated.
    if (moved || !midi_.empty()) {
      mainsChanged(false);
      mainsChanged(true);
    }
  }
  // A run of zero frames has still delivered its parameters and events above.
  if (frames == 0 || !audioIn_[0] || !audioIn_[1] || !audioOut_[0] || !audioOut_[1]) return;
  float* inputs[2] = {const_cast<float*>(audioIn_[0]), const_cast<float*>(audioIn_[1])};
  float* outputs[2] = {audioOut_[0], audioOut_[1]};
  effect_->processReplacing(inputs, outputs, static_cast<VstInt32>(frames));
  // Comes after processing, so an effect asking for the time during the block is told the block's
  // start.
  position_.advance(frames, sampleRate_);
}

// State ---------------------------------------------------------------------

LV2_State_Status PluginInstance::save(LV2_State_Store_Function store, LV2_State_Handle handle) {
  if (!map_) return LV2_STATE_ERR_NO_FEATURE;
  void* chunk = nullptr;
  const VstInt32 size = effect_->getChunk(&chunk, false);
  if (size <= 0 || !chunk) return LV2_STATE_ERR_UNKNOWN;
  return store(handle, chunkKey_, chunk, static_cast<size_t>(size), atomChunk_,
               LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);
}

// The chunk reader decides what it takes: a state from another version, a
// short or a damaged one leaves the effect as it was.
LV2_State_Status PluginInstance::restore(LV2_State_Retrieve_Function retrieve,
                                         LV2_State_Handle handle) {
  if (!map_) return LV2_STATE_ERR_NO_FEATURE;
  size_t size = 0;
  uint32_t type = 0;
  uint32_t flags = 0;
  if (const void* chunk = retrieve(handle, chunkKey_, &size, &type, &flags)) {
    // setChunk takes a signed 32-bit size, which a larger one would not fit.
    if (type != atomChunk_ || size > INT_MAX) return LV2_STATE_ERR_BAD_TYPE;
    const auto* bytes = static_cast<const unsigned char*>(chunk);
    // setChunk takes a writable pointer, and this memory belongs to the host.
    std::vector<unsigned char> copy(bytes, bytes + size);
    const VstInt32 result = effect_->setChunk(copy.data(), static_cast<VstInt32>(size), false);
    return result == 0 ? LV2_STATE_SUCCESS : LV2_STATE_ERR_UNKNOWN;
  }
  // A factory preset: its values come as port values, its index selects it.
  if (const void* index = retrieve(handle, presetIndexKey_, &size, &type, &flags)) {
    int64_t preset = 0;
    // Either integer width is taken, but the size must match the type; memcpy avoids relying on
    // the alignment of the host's memory.
    if (type == atomInt_ && size == sizeof(int32_t)) {
      int32_t value = 0;
      std::memcpy(&value, index, sizeof value);
      preset = value;
    } else if (type == atomLong_ && size == sizeof(int64_t)) {
      std::memcpy(&preset, index, sizeof preset);
    } else {
      return LV2_STATE_ERR_BAD_TYPE;
    }
    // Checked at 64 bits, before narrowing: 4294967296 would otherwise turn into preset 0.
    if (preset < 0 || preset >= tyx::kNumPresets) return LV2_STATE_ERR_UNKNOWN;
    tyx_->selectPreset(static_cast<VstInt32>(preset));
    return LV2_STATE_SUCCESS;
  }
  return LV2_STATE_ERR_NO_PROPERTY;
}

// For the UI ----------------------------------------------------------------

AudioEffectX& PluginInstance::effect() {
  // Not null once create has succeeded, since makeEffect refuses an effect that is not a Tyx.
  return *tyx_;
}

AEffEditor* PluginInstance::editor() {
  return effect_->getEditor();
}

void PluginInstance::attachEditorLink(EditorLink* link) {
  link_ = link;
}

// The effect's calls into its host -------------------------------------------

VstIntPtr VST_CALL PluginInstance::hostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index,
                                                VstIntPtr value, void* ptr, float opt) {
  auto* instance = effect ? static_cast<PluginInstance*>(effect->user) : nullptr;
  if (instance) return instance->answer(opcode, index, value, ptr, opt);
  // While the effect is being made it only needs to know it has a host.
  return opcode == audioMasterVersion ? kVstVersion : 0;
}

VstIntPtr PluginInstance::answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                 float opt) {
  // Read once, so the null tests and the calls below use one and the same pointer.
  EditorLink* link = link_;
  switch (opcode) {
    case audioMasterVersion:
      return kVstVersion;
    case audioMasterGetTime:
      // The pointer leads into position_ and its contents are overwritten by the next request;
      // null means not yet known.
      return reinterpret_cast<VstIntPtr>(
          position_.timeInfo(static_cast<VstInt32>(value), sampleRate_));
    case audioMasterPinConnected:
      return 0;  // every audio port is connected
    case audioMasterWantMidi:
      return 1;
    case audioMasterGetSampleRate:
      return static_cast<VstIntPtr>(sampleRate_);
    case audioMasterGetBlockSize:
      return maxBlockLength_;
    case audioMasterCanDo: {
      const char* text = static_cast<const char*>(ptr);
      if (!text) return 0;
      if (!std::strcmp(text, "sizeWindow")) return link && link->canSizeWindow() ? 1 : 0;
      // Without URIDs the events port cannot be decoded, so neither is promised.
      const bool events =
          map_ && (!std::strcmp(text, "sendVstMidiEvent") || !std::strcmp(text, "sendVstTimeInfo"));
      return events ? 1 : 0;
    }
    case audioMasterAutomate:
      // With no UI attached the edit is still acknowledged, just not passed on.
      if (link && index >= 0 && index < kNumEngineParams) link->parameterEdited(index, opt);
      return 1;
    case audioMasterBeginEdit:
      if (link && index >= 0 && index < kNumEngineParams) link->editBegun(index);
      return 1;
    case audioMasterEndEdit:
      if (link && index >= 0 && index < kNumEngineParams) link->editEnded(index);
      return 1;
    case audioMasterSizeWindow:
      // The VST call carries the width in index and the height in value.
      return link && link->windowSizeWanted(index, static_cast<int>(value)) ? 1 : 0;
    case audioMasterUpdateDisplay:
      return 1;
    default:
      return 0;
  }
}

}  // namespace tyx::lv2
