/*
 * Drives audio through a plug-in in blocks and delivers control changes at their exact frame.
 * Times in seconds become frames in controlChangeFrame, which both the split into starting and
 * later changes and the render loop use, so they agree on where a change falls.
 * renderThroughPlugin first runs the silent pre-roll, then for each block sends the due events,
 * loads input, processes, counts clipped samples and writes the output. BlockBuffers holds the
 * channel memory that is reused from block to block.
 */
#include "tools/render/render_loop.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "tools/host/midi_events.h"

namespace tyx::render {

namespace {

constexpr int kStereo = 2;
constexpr int kMidiChannelOne = 0;

std::vector<ControlChange> sortedByTime(std::vector<ControlChange> changes) {
  // The sort is stable so that changes at the same time keep the order they were given in; for one
  // controller set twice at 1.0 s, the later entry is sent last. Sorting a copy leaves the
  // caller's list alone.
  std::stable_sort(
      changes.begin(), changes.end(),
      [](const ControlChange& a, const ControlChange& b) { return a.seconds < b.seconds; });
  return changes;
}

}  // namespace

// Rounds to the nearest frame: at 44100 Hz, 0.5 s gives frame 22050, and 0.00001 s gives 0.441,
// hence frame 0, which makes it a starting change. The time must not be negative, as the result is
// unsigned.
size_t controlChangeFrame(const ControlChange& change, double sampleRate) {
  return static_cast<size_t>(std::llround(change.seconds * sampleRate));
}

std::vector<ControlChange> startingChanges(const std::vector<ControlChange>& changes,
                                           double sampleRate) {
  std::vector<ControlChange> starting;
  for (const ControlChange& change : sortedByTime(changes))
    if (controlChangeFrame(change, sampleRate) == 0) starting.push_back(change);
  return starting;
}

std::vector<ControlChange> laterChanges(const std::vector<ControlChange>& changes,
                                        double sampleRate) {
  std::vector<ControlChange> later;
  for (const ControlChange& change : changes)
    if (controlChangeFrame(change, sampleRate) > 0) later.push_back(change);
  return later;
}

void sendControlChanges(host::PluginInstance& plugin, const std::vector<ControlChange>& changes) {
  if (changes.empty()) return;
  host::MidiEventList events;
  for (const ControlChange& change : changes)
    events.addControlChange(kMidiChannelOne, change.controller, change.value, 0);
  plugin.processEvents(events.events());
}

size_t countClippedSamples(const float* samples, size_t count) {
  // The negated comparison is deliberate: a NaN fails every ordering test, so "> 1.0f" would let
  // it pass uncounted.
  const auto outside = [](float sample) { return !(std::fabs(sample) <= 1.0f); };
  return static_cast<size_t>(std::count_if(samples, samples + count, outside));
}

// Hands out the next frames and moves position_ past them. A result below count means the audio
// has run out, and later calls return 0.
size_t MemorySource::read(float* left, float* right, size_t count) {
  const size_t available = std::min(count, audio_.frames() - position_);
  std::copy_n(audio_.left.begin() + position_, available, left);
  std::copy_n(audio_.right.begin() + position_, available, right);
  position_ += available;
  return available;
}

// At least two channels are made on each side, so code here can use channels 0 and 1 even with a
// mono plug-in. The pointers are collected once, which holds only while the channel vectors are
// never resized.
BlockBuffers::BlockBuffers(int inputs, int outputs, int blockSize)
    : inputChannels_(std::max(inputs, kStereo), std::vector<float>(blockSize)),
      outputChannels_(std::max(outputs, kStereo), std::vector<float>(blockSize)) {
  for (auto& channel : inputChannels_) inputPointers_.push_back(channel.data());
  for (auto& channel : outputChannels_) outputPointers_.push_back(channel.data());
}

void BlockBuffers::loadInput(const StereoAudio& source, size_t start, size_t count) {
  // Testing start first keeps the unsigned subtraction from wrapping. With 1000 source frames,
  // start 768 and count 512, 232 frames are copied and the rest becomes zeros.
  const size_t available = start < source.frames() ? std::min(count, source.frames() - start) : 0;
  std::copy_n(source.left.begin() + start, available, inputChannels_[0].begin());
  std::copy_n(source.right.begin() + start, available, inputChannels_[1].begin());
  clearInputsFrom(available);
}

size_t BlockBuffers::loadInput(FrameSource& source, size_t count) {
  const size_t got = source.read(inputChannels_[0].data(), inputChannels_[1].data(), count);
  clearInputsFrom(got);
  return got;
}

// Clears to the end of the buffer rather than to the current count, so nothing from an earlier
// block remains behind a short read.
void BlockBuffers::clearInputsFrom(size_t frame) {
  for (int channel = 0; channel < kStereo; ++channel)
    std::fill(inputChannels_[channel].begin() + frame, inputChannels_[channel].end(), 0.0f);
}

void BlockBuffers::clearOutputs() {
  for (auto& channel : outputChannels_) std::fill(channel.begin(), channel.end(), 0.0f);
}

RenderCounts renderThroughPlugin(host::PluginInstance& plugin, host::HostContext& host,
                                 FrameSource& input, size_t frames, size_t prerollFrames,
                                 const std::vector<ControlChange>& changes, FrameSink& output,
                                 ProgressBar& progress) {
  const size_t blockSize = static_cast<size_t>(host.settings().blockSize);
  const double sampleRate = host.settings().sampleRate;
  BlockBuffers buffers(plugin.numInputs(), plugin.numOutputs(), static_cast<int>(blockSize));
  // A stopped transport's silence: the song position stays at the start.
  host.setSamplePosition(0.0);
  for (size_t done = 0; done < prerollFrames; done += blockSize) {
    // The last pre-roll block may be short: 1000 frames in blocks of 512 run as 512 and 488.
    const size_t count = std::min(blockSize, prerollFrames - done);
    buffers.loadInput(StereoAudio{}, 0, count);
    buffers.clearOutputs();
    plugin.processReplacing(buffers.inputs(), buffers.outputs(), static_cast<int>(count));
  }
  const std::vector<ControlChange> pending = sortedByTime(changes);
  size_t nextChange = 0;
  host::MidiEventList events;

  RenderCounts counts;
  for (size_t start = 0; start < frames; start += blockSize) {
    const size_t count = std::min(blockSize, frames - start);
    events.clear();
    // nextChange carries over between blocks and pending is sorted, so a change is sent once and
    // the loop can stop at the first one beyond this block. With blocks of 512, a change at frame
    // 1000 goes out with the block starting at 512, at offset 488. Changes at or after the last
    // frame are not sent.
    for (; nextChange < pending.size(); ++nextChange) {
      const size_t at = controlChangeFrame(pending[nextChange], sampleRate);
      if (at >= start + count) break;
      events.addControlChange(kMidiChannelOne, pending[nextChange].controller,
                              pending[nextChange].value, static_cast<int>(at - start));
    }
    if (!events.empty()) plugin.processEvents(events.events());

    // Past the input's end every read gives nothing, and the block is silence.
    counts.inputFrames += buffers.loadInput(input, count);
    // Zeroed before each call so that a channel the plug-in leaves unwritten yields silence, not
    // the previous block's samples.
    buffers.clearOutputs();
    host.setSamplePosition(static_cast<double>(start));
    plugin.processReplacing(buffers.inputs(), buffers.outputs(), static_cast<int>(count));
    float* const* outputs = buffers.outputs();
    counts.clippedSamples +=
        countClippedSamples(outputs[0], count) + countClippedSamples(outputs[1], count);
    output.write(outputs[0], outputs[1], count);
    progress.update(start + count);
  }
  progress.finish();
  return counts;
}

}  // namespace tyx::render
