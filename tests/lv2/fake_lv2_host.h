/*
 * Gives tests the host's side of an LV2 session in memory: URID numbering, the feature array,
 * state callbacks and a forged event sequence. The numbers tie the parts together, since
 * EventBuffer takes its type ids from the FakeLv2Host it is built on, so a plug-in can recognise
 * its events only if it was given that same host's map. The host must outlive both the buffer and
 * the instances that use its features, and stay at one address, because pointers to its members
 * are handed out.
 */
#pragma once

// An LV2 host of the tests' own, in the test process: it maps URIDs, holds the
// ports' buffers, writes events into the events port, and keeps a saved state
// as a plain map, so the plug-in's descriptor is driven the way a host does.

#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/midi/midi.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "plugin/lv2/bundle_layout.h"
#include "plugin/lv2/lv2_descriptors.h"

namespace tyx::test {

class FakeLv2Host {
 public:
  FakeLv2Host() {
    map_.handle = this;
    map_.map = [](LV2_URID_Map_Handle handle, const char* uri) {
      return static_cast<FakeLv2Host*>(handle)->urid(uri);
    };
    mapFeature_ = {LV2_URID__map, &map_};
  }

  LV2_URID urid(const std::string& uri) {
    auto found = urids_.find(uri);
    if (found != urids_.end()) return found->second;
    // Numbers start at 1 because LV2 reserves 0 for "no URID"; the third new URI gets 3.
    const LV2_URID id = static_cast<LV2_URID>(urids_.size() + 1);
    urids_[uri] = id;
    return id;
  }
  LV2_URID_Map* map() { return &map_; }

  // The features of a host with urid:map, and optionally a largest block.
  const LV2_Feature* const* features(int maxBlock = 0) {
    // Each call rebuilds the one stored list, so use the latest returned pointer.
    features_ = {&mapFeature_};
    if (maxBlock > 0) {
      maxBlock_ = maxBlock;
      // The option carries a pointer to the value, hence a member and not the argument.
      options_[0] = {
          LV2_OPTIONS_INSTANCE, 0,         urid(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t),
          urid(LV2_ATOM__Int),  &maxBlock_};
      // A zero key with a null value ends the options array.
      options_[1] = {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr};
      optionsFeature_ = {LV2_OPTIONS__options, options_};
      features_.push_back(&optionsFeature_);
    }
    features_.push_back(nullptr);
    return features_.data();
  }

 private:
  std::map<std::string, LV2_URID> urids_;
  LV2_URID_Map map_{};
  LV2_Feature mapFeature_{};
  int32_t maxBlock_ = 0;
  LV2_Options_Option options_[2] = {};
  LV2_Feature optionsFeature_{};
  std::vector<const LV2_Feature*> features_;
};

// A saved state: key to (type, bytes).
struct SavedState {
  struct Value {
    uint32_t type = 0;
    std::vector<unsigned char> bytes;
  };
  std::map<LV2_URID, Value> values;

  static LV2_State_Status store(LV2_State_Handle handle, uint32_t key, const void* value,
                                size_t size, uint32_t type, uint32_t) {
    auto* state = static_cast<SavedState*>(handle);
    const auto* bytes = static_cast<const unsigned char*>(value);
    // The bytes are copied, as the caller's memory need not last past the call; a repeated key
    // replaces its value.
    state->values[key] = {type, std::vector<unsigned char>(bytes, bytes + size)};
    return LV2_STATE_SUCCESS;
  }
  static const void* retrieve(LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type,
                              uint32_t* flags) {
    auto* state = static_cast<SavedState*>(handle);
    auto found = state->values.find(key);
    // For an unknown key the three outputs stay untouched.
    if (found == state->values.end()) return nullptr;
    *size = found->second.bytes.size();
    *type = found->second.type;
    *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
    return found->second.bytes.data();
  }
};

// The events port's buffer: a sequence a test fills before a run.
class EventBuffer {
 public:
  explicit EventBuffer(FakeLv2Host& host) : host_(host) {
    lv2_atom_forge_init(&forge_, host.map());
    clear();
  }
  void clear() {
    lv2_atom_forge_set_buffer(&forge_, buffer_, sizeof buffer_);
    // The sequence stays open: the forge adds the size of each later write to this head, so the
    // buffer is readable after any event.
    lv2_atom_forge_sequence_head(&forge_, &frame_, 0);
  }
  // Events are appended as called, so callers must add them in rising frame order.
  void controlChange(int64_t frame, int controller, int value) {
    const uint8_t message[3] = {0xB0, static_cast<uint8_t>(controller),
                                static_cast<uint8_t>(value)};
    lv2_atom_forge_frame_time(&forge_, frame);
    lv2_atom_forge_atom(&forge_, sizeof message, host_.urid(LV2_MIDI__MidiEvent));
    // The write pads to 8 bytes: 8 for time, 8 for the header and 3 for the message take 24.
    lv2_atom_forge_write(&forge_, message, sizeof message);
  }
  void tempo(int64_t frame, float bpm) {
    LV2_Atom_Forge_Frame object;
    lv2_atom_forge_frame_time(&forge_, frame);
    lv2_atom_forge_object(&forge_, &object, 0, host_.urid(LV2_TIME__Position));
    lv2_atom_forge_key(&forge_, host_.urid(LV2_TIME__beatsPerMinute));
    lv2_atom_forge_float(&forge_, bpm);
    lv2_atom_forge_key(&forge_, host_.urid(LV2_TIME__speed));
    lv2_atom_forge_float(&forge_, 1.0f);
    // The forge keeps a pointer to this local frame, so it must be popped before returning.
    lv2_atom_forge_pop(&forge_, &object);
  }
  void* data() { return buffer_; }

 private:
  FakeLv2Host& host_;
  LV2_Atom_Forge forge_{};
  LV2_Atom_Forge_Frame frame_{};
  // Atoms need 64-bit alignment.
  alignas(8) unsigned char buffer_[8192] = {};
};

}  // namespace tyx::test
