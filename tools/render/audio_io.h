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

class ReplacingFile;

// Throws host::ToolError naming the file and what is wrong with it.
SourceAudio readAudioFile(const std::string& path);

// Container from the output's extension; samples as chosen, or the input's, or float.
int chooseOutputFormat(const std::string& outputPath, std::optional<SampleFormat> choice,
                       std::optional<int> inputFormat);

// True when the file's samples are integers, which hold only -1..1.
bool isIntegerFormat(int fileFormat);
// Short words for the file's samples, such as "16-bit integer".
std::string sampleFormatName(int fileFormat);

// Writes into the target's temporary file; the caller commits it once every
// output is written. Throws host::ToolError.
void writeAudioFile(ReplacingFile& target, const StereoAudio& audio, int fileFormat);

// `what` names the file for the user in errors ("state file").
std::vector<unsigned char> readBinaryFile(const std::string& path, const std::string& what);
void writeBinaryFile(ReplacingFile& target, const std::vector<unsigned char>& bytes);

}  // namespace tyx::render
