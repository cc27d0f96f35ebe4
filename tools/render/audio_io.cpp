/*
 * Reads and writes sound files through libsndfile, converting between its interleaved frames and
 * the separate left and right arrays of the callers. A reader checks and opens its file in the
 * constructor, then read() hands out frames in order until the file ends. A writer works on an
 * OutputFile's descriptor, and finish() must follow the last write so that a failure while closing
 * is reported. Formats are libsndfile's own values, container and sample format combined in one
 * int, which lets an input's sample format be carried over to an output.
 */
#include "tools/render/audio_io.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <fstream>

#include "tools/host/tool_error.h"
#include "tools/render/file_checks.h"
#include "tools/render/output_file.h"
#include "tools/render/wav_chunks.h"

namespace tyx::render {

using host::ToolError;

namespace {

// Capacity of the interleaved buffer in frames. Longer requests are split, so 10000 frames go as
// 4096, 4096 and 1808.
constexpr size_t kFramesPerTransfer = 4096;
constexpr int kStereo = 2;

struct Container {
  const char* extension;
  int majorFormat;
  int floatSamples;  // what --format float writes; 0 when the container has no float samples
  int bestFallback;  // when the input's samples do not fit the container
};

constexpr Container kContainers[] = {
    {".wav", SF_FORMAT_WAV, SF_FORMAT_FLOAT, SF_FORMAT_FLOAT},
    {".aiff", SF_FORMAT_AIFF, SF_FORMAT_FLOAT, SF_FORMAT_FLOAT},
    {".aif", SF_FORMAT_AIFF, SF_FORMAT_FLOAT, SF_FORMAT_FLOAT},
    {".flac", SF_FORMAT_FLAC, 0, SF_FORMAT_PCM_24},
    {".ogg", SF_FORMAT_OGG, SF_FORMAT_VORBIS, SF_FORMAT_VORBIS},
};

std::string lowerExtension(const std::string& path) {
  const size_t dot = path.rfind('.');
  const size_t slash = path.rfind('/');
  // A dot before the last slash belongs to a folder name: "takes.old/mix" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string extension = path.substr(dot);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

const Container& containerFor(const std::string& path) {
  const std::string extension = lowerExtension(path);
  // The extension arrives in lower case, so the table's entries must be lower case too.
  for (const Container& container : kContainers)
    if (extension == container.extension) return container;
  throw ToolError("cannot tell the output format of " + path + ": use .wav, .flac, .aiff or .ogg");
}

bool isValidFormat(int format) {
  SF_INFO info{};
  // sf_format_check judges a complete SF_INFO, so an ordinary rate and the stereo layout of our
  // outputs are filled in. The answer then turns on the container and sample format.
  info.samplerate = 44100;
  info.channels = kStereo;
  info.format = format;
  return sf_format_check(&info) != 0;
}

// The frames a WAV file's header announces, where libsndfile gives only the
// frames that are there; none for other containers.
std::optional<size_t> declaredWavFrames(const std::string& path, int fileFormat) {
  const int container = fileFormat & SF_FORMAT_TYPEMASK;
  if (container != SF_FORMAT_WAV && container != SF_FORMAT_WAVEX) return std::nullopt;
  std::ifstream file(path, std::ios::binary);
  const std::optional<WavChunks> chunks = findWavChunks(file);
  // The block size comes from the file and is the divisor below, so zero must be turned away
  // first. With 4 bytes per frame, 4000 declared bytes give 1000 frames.
  if (!chunks || !chunks->hasData || wavBlockAlign(*chunks) == 0) return std::nullopt;
  return static_cast<size_t>(chunks->declaredDataBytes / wavBlockAlign(*chunks));
}

// Pass null after a failed open, when there is no handle to ask; libsndfile then reports its most
// recent open error.
std::string sndfileProblem(SNDFILE* file) {
  const char* text = sf_strerror(file);
  return text && *text ? text : "unknown error";
}

}  // namespace

struct AudioReader::Stream {
  SNDFILE* file = nullptr;
  std::vector<float> interleaved;
  ~Stream() {
    if (file) sf_close(file);
  }
};

AudioReader::AudioReader(const std::string& path) : stream_(std::make_unique<Stream>()) {
  // Runs before sf_open so that a missing, empty or folder path gets its own message instead of
  // libsndfile's general one.
  checkReadableFile({"audio file", path});
  SF_INFO info{};
  stream_->file = sf_open(path.c_str(), SFM_READ, &info);
  if (!stream_->file)
    throw ToolError("cannot read audio file " + path +
                    ": not a sound file tyx27-render can read (libsndfile says: " +
                    sndfileProblem(nullptr) + ")");
  // Throwing here still closes the file: stream_ is already built, and its destructor runs
  // although the reader's does not.
  if (info.channels < 1 || info.channels > kStereo)
    throw ToolError(path + " has " + std::to_string(info.channels) +
                    " channels; only mono and stereo files can be rendered");
  channels_ = info.channels;
  fileFormat_ = info.format;
  sampleRate_ = info.samplerate;
  frames_ = static_cast<size_t>(std::max<sf_count_t>(info.frames, 0));
  // The larger value wins, so declaredFrames() is never below frames(). Containers without a
  // declared count simply report the two as equal.
  declaredFrames_ = std::max(frames_, declaredWavFrames(path, info.format).value_or(0));
  stream_->interleaved.resize(kFramesPerTransfer * static_cast<size_t>(channels_));
}

AudioReader::~AudioReader() = default;

size_t AudioReader::read(float* left, float* right, size_t count) {
  size_t done = 0;
  while (done < count) {
    const size_t wanted = std::min(count - done, kFramesPerTransfer);
    const sf_count_t got =
        sf_readf_float(stream_->file, stream_->interleaved.data(), static_cast<sf_count_t>(wanted));
    // The end of the file and a read error both stop the loop; the caller sees a count smaller
    // than it asked for.
    if (got <= 0) break;
    for (size_t frame = 0; frame < static_cast<size_t>(got); ++frame) {
      const float* samples = stream_->interleaved.data() + frame * channels_;
      left[done + frame] = samples[0];
      right[done + frame] = channels_ == kStereo ? samples[1] : samples[0];
    }
    done += static_cast<size_t>(got);
  }
  return done;
}

struct AudioWriter::Stream {
  SNDFILE* file = nullptr;
  std::string path;
  std::vector<float> interleaved;
  ~Stream() {
    if (file) sf_close(file);
  }
};

// libsndfile writes and seeks through the temporary file's descriptor, and
// leaves it open for the commit.
AudioWriter::AudioWriter(OutputFile& target, double sampleRate, int fileFormat, size_t)
    : stream_(std::make_unique<Stream>()) {
  stream_->path = target.targetPath();
  SF_INFO info{};
  info.samplerate = static_cast<int>(sampleRate);
  info.channels = kStereo;
  info.format = fileFormat;
  stream_->file = sf_open_fd(target.descriptor(), SFM_WRITE, &info, SF_FALSE);
  if (!stream_->file)
    throw ToolError("cannot write " + stream_->path + ": " + sndfileProblem(nullptr));
  // Overs clip instead of wrapping around in integer formats.
  if (isIntegerFormat(fileFormat)) sf_command(stream_->file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  stream_->interleaved.resize(kFramesPerTransfer * kStereo);
}

AudioWriter::~AudioWriter() = default;

void AudioWriter::write(const float* left, const float* right, size_t count) {
  for (size_t start = 0; start < count; start += kFramesPerTransfer) {
    // The last block may be short: 5000 frames are written as 4096 and then 904.
    const size_t frames = std::min(kFramesPerTransfer, count - start);
    for (size_t i = 0; i < frames; ++i) {
      stream_->interleaved[kStereo * i] = left[start + i];
      stream_->interleaved[kStereo * i + 1] = right[start + i];
    }
    if (sf_writef_float(stream_->file, stream_->interleaved.data(),
                        static_cast<sf_count_t>(frames)) != static_cast<sf_count_t>(frames))
      throw ToolError("cannot write " + stream_->path + ": " + sndfileProblem(stream_->file));
  }
}

void AudioWriter::finish() {
  SNDFILE* file = stream_->file;
  // The pointer is cleared before closing, so the Stream destructor cannot close the file a second
  // time when the error below is thrown. No write may follow.
  stream_->file = nullptr;
  if (sf_close(file) != 0)
    throw ToolError("cannot write " + stream_->path + ": " + sndfileProblem(nullptr));
}

int chooseOutputFormat(const std::string& outputPath, std::optional<SampleFormat> choice,
                       std::optional<int> inputFormat) {
  const Container& container = containerFor(outputPath);
  if (choice == SampleFormat::Float) {
    if (!container.floatSamples)
      throw ToolError("--format float: " + std::string(container.extension + 1) +
                      " files cannot hold float samples");
    return container.majorFormat | container.floatSamples;
  }
  if (inputFormat) {
    // Only the sample format is taken from the input; its container and byte-order bits are
    // dropped. A 16-bit WAV rendered to .flac stays 16-bit, while a float WAV fails the check,
    // since FLAC has no float samples, and falls through to 24-bit.
    const int keep = container.majorFormat | (*inputFormat & SF_FORMAT_SUBMASK);
    if (isValidFormat(keep)) return keep;
  }
  // The demo, or input samples the container cannot hold.
  return container.majorFormat |
         (container.floatSamples ? container.floatSamples : container.bestFallback);
}

bool isIntegerFormat(int format) {
  // Vorbis and Opus are listed with the float formats because their encoders take float input. Any
  // format not named here counts as integer, and the writer then turns clipping on for it.
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
    case SF_FORMAT_VORBIS:
    case SF_FORMAT_OPUS:
      return false;
    default:
      return true;
  }
}

std::string sampleFormatName(int format) {
  switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
      return "8-bit integer";
    case SF_FORMAT_PCM_16:
      return "16-bit integer";
    case SF_FORMAT_PCM_24:
      return "24-bit integer";
    case SF_FORMAT_PCM_32:
      return "32-bit integer";
    case SF_FORMAT_FLOAT:
      return "32-bit float";
    case SF_FORMAT_DOUBLE:
      return "64-bit float";
    default:
      return isIntegerFormat(format) ? "integer" : "compressed";
  }
}

}  // namespace tyx::render
