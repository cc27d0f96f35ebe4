#pragma once

// Audio files through libsndfile: any mono or stereo file in, stereo out.

#include <optional>
#include <string>
#include <vector>

#include "tools/render/options.h"

namespace tyx::render {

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

struct SourceAudio {
  StereoAudio audio;  // a mono file fills both channels
  int channels = 2;
  int fileFormat = 0;  // libsndfile container and sample format
};

// Throws host::ToolError for a missing, unreadable or non-audio file.
SourceAudio readAudioFile(const std::string& path);

// Container from the output's extension; samples as chosen, or the input's, or float.
int chooseOutputFormat(const std::string& outputPath, std::optional<SampleFormat> choice,
                       std::optional<int> inputFormat);

// Writes through a temporary file renamed into place; throws host::ToolError.
void writeAudioFile(const std::string& path, const StereoAudio& audio, int fileFormat);

std::vector<unsigned char> readBinaryFile(const std::string& path);
void writeBinaryFile(const std::string& path, const std::vector<unsigned char>& bytes);

}  // namespace tyx::render
