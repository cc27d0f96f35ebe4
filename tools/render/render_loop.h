#pragma once

// Playing audio through a running plug-in block by block, as a DAW does.

#include <cstddef>
#include <vector>

#include "tools/host/host_context.h"
#include "tools/host/plugin_instance.h"
#include "tools/render/audio_io.h"
#include "tools/render/options.h"
#include "tools/render/progress_bar.h"

namespace tyx::render {

// Frame at which a control change is sent.
size_t controlChangeFrame(const ControlChange& change, double sampleRate);

// The changes that fall on the first frame, which belong to the start settings,
// and the ones sent during the render.
std::vector<ControlChange> startingChanges(const std::vector<ControlChange>& changes,
                                           double sampleRate);
std::vector<ControlChange> laterChanges(const std::vector<ControlChange>& changes,
                                        double sampleRate);
// Sends changes through effProcessEvents, all at offset 0.
void sendControlChanges(host::PluginInstance& plugin, const std::vector<ControlChange>& changes);

struct RenderCounts {
  size_t inputFrames = 0;     // read from the input before it ended
  size_t clippedSamples = 0;  // output samples outside -1..1 (or not numbers at all)
};

// Renders `prerollFrames` frames of silence, which are dropped, then `frames`
// frames (the input, then silence once it ends) through the resumed plug-in,
// block by block from input to output. The input starts on a block boundary,
// as a host's render after its pre-roll does. Each control change is sent
// through effProcessEvents before the block that contains its time (counted
// from the input's start), with its offset into that block.
RenderCounts renderThroughPlugin(host::PluginInstance& plugin, host::HostContext& host,
                                 FrameSource& input, size_t frames, size_t prerollFrames,
                                 const std::vector<ControlChange>& changes, FrameSink& output,
                                 ProgressBar& progress);

// Samples outside -1..1 (or not numbers at all) that integer samples cannot hold.
size_t countClippedSamples(const float* samples, size_t count);

// Buffers for one block; a plug-in with more pins than two gets silent extra
// inputs and scratch outputs.
class BlockBuffers {
 public:
  BlockBuffers(int inputs, int outputs, int blockSize);
  float** inputs() { return inputPointers_.data(); }
  float** outputs() { return outputPointers_.data(); }
  // Copies frames [start, start+count) of `source` (zeros past its end) into inputs 0 and 1.
  void loadInput(const StereoAudio& source, size_t start, size_t count);
  // Reads count frames from `source` into inputs 0 and 1, zeros once it ends;
  // returns how many came from the source.
  size_t loadInput(FrameSource& source, size_t count);
  void clearOutputs();

 private:
  void clearInputsFrom(size_t frame);

  std::vector<std::vector<float>> inputChannels_;
  std::vector<std::vector<float>> outputChannels_;
  std::vector<float*> inputPointers_;
  std::vector<float*> outputPointers_;
};

}  // namespace tyx::render
