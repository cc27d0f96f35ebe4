#pragma once

// Audio files read and written block by block, so a render holds a few blocks
// of a file at a time, never the whole of it: through libsndfile on Linux (any
// mono or stereo file in, stereo out), our own WAV code on Windows.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tools/render/options.h"

namespace tyx::render {

// Stereo audio held in memory whole: the demo phrase, the benchmark's noise.
struct StereoAudio {
  double sampleRate = 44100.0;
  std::vector<float> left;
  std::vector<float> right;
  size_t frames() const { return left.size(); }
  void resize(size_t frames) {
    left.assign(frames, 0.0f);
    right.assign(frames, 0.0f);
  }
};

// Where a render's input frames come from.
class FrameSource {
 public:
  virtual ~FrameSource() = default;
  // Fills up to count frames of both channels; returns how many, 0 at the end.
  virtual size_t read(float* left, float* right, size_t count) = 0;
};

// Where a render's output frames go.
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  virtual void write(const float* left, const float* right, size_t count) = 0;
};

// Audio in memory played from its start.
class MemorySource : public FrameSource {
 public:
  explicit MemorySource(const StereoAudio& audio) : audio_(audio) {}
  size_t read(float* left, float* right, size_t count) override;

 private:
  const StereoAudio& audio_;
  size_t position_ = 0;
};

// An input file; a mono file fills both channels.
class AudioReader : public FrameSource {
 public:
  // Opens the file and reads its header; throws host::ToolError naming the
  // file and what is wrong with it.
  explicit AudioReader(const std::string& path);
  ~AudioReader() override;
  AudioReader(const AudioReader&) = delete;
  AudioReader& operator=(const AudioReader&) = delete;

  double sampleRate() const { return sampleRate_; }
  int channels() const { return channels_; }
  int fileFormat() const { return fileFormat_; }  // container and sample format
  // The frames the file holds, and the frames its header announces: more when
  // the file was cut short.
  size_t frames() const { return frames_; }
  size_t declaredFrames() const { return declaredFrames_; }
  size_t read(float* left, float* right, size_t count) override;

 private:
  struct Stream;
  std::unique_ptr<Stream> stream_;
  double sampleRate_ = 0.0;
  int channels_ = 0;
  int fileFormat_ = 0;
  size_t frames_ = 0;
  size_t declaredFrames_ = 0;
};

class OutputFile;

// A stereo output file written into the target's temporary file; the caller
// commits the target after finish().
class AudioWriter : public FrameSink {
 public:
  // frames: how many frames will be written in all. Throws host::ToolError.
  AudioWriter(OutputFile& target, double sampleRate, int fileFormat, size_t frames);
  ~AudioWriter() override;
  AudioWriter(const AudioWriter&) = delete;
  AudioWriter& operator=(const AudioWriter&) = delete;

  void write(const float* left, const float* right, size_t count) override;
  // Completes the file; throws host::ToolError.
  void finish();

 private:
  struct Stream;
  std::unique_ptr<Stream> stream_;
};

// Container from the output's extension; samples as chosen, or the input's, or float.
int chooseOutputFormat(const std::string& outputPath, std::optional<SampleFormat> choice,
                       std::optional<int> inputFormat);

// True when the file's samples are integers, which hold only -1..1.
bool isIntegerFormat(int fileFormat);
// Short words for the file's samples, such as "16-bit integer".
std::string sampleFormatName(int fileFormat);

}  // namespace tyx::render
