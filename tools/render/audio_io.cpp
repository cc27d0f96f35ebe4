/*
 * Reads mono or stereo sound files into separate left and right float vectors and writes such
 * pairs back as interleaved stereo, through libsndfile. Format values are libsndfile's own
 * integers, a container combined with a sample subtype, so the one readAudioFile reports can go
 * through chooseOutputFormat to writeAudioFile. Samples move in transfers of at most 4096 frames,
 * and a failed open or a short write throws ToolError.
 */
#include "tools/render/audio_io.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>

#include "tools/host/tool_error.h"
#include "tools/render/file_checks.h"
#include "tools/render/replacing_file.h"

namespace tyx::render {

using host::ToolError;

namespace {

constexpr size_t kFramesPerTransfer = 4096;
constexpr int kStereo = 2;

// One row per accepted extension; containerFor compares the lower-cased extension, dot included,
// with each row in turn.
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
  // A dot inside a folder name starts no extension: "out.d/take" has its dot at 3 and its slash at
  // 5, so the result is empty and containerFor throws.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string extension = path.substr(dot);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

const Container& containerFor(const std::string& path) {
  const std::string extension = lowerExtension(path);
  for (const Container& container : kContainers)
    if (extension == container.extension) return container;
  throw ToolError("cannot tell the output format of " + path + ": use .wav, .flac, .aiff or .ogg");
}

// Asks libsndfile whether the container can hold this subtype. The channel count matches what
// writeAudioFile produces; the rate just fills the struct.
bool isValidFormat(int format) {
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = kStereo;
  info.format = format;
  return sf_format_check(&info) != 0;
}

// Closes the handle on every way out of a scope, including a throw. A null handle, left by a
// failed open, is skipped.
struct SoundFile {
  SNDFILE* file = nullptr;
  ~SoundFile() {
    if (file) sf_close(file);
  }
};

void readFrames(SNDFILE* file, int channels, StereoAudio& audio) {
  std::vector<float> interleaved(kFramesPerTransfer * static_cast<size_t>(channels));
  for (;;) {
    const sf_count_t got = sf_readf_float(file, interleaved.data(), kFramesPerTransfer);
    // The loop runs until nothing more comes, whatever frame count the header gave.
    if (got <= 0) break;
    for (sf_count_t frame = 0; frame < got; ++frame) {
      const float left = interleaved[static_cast<size_t>(frame * channels)];
      audio.left.push_back(left);
      audio.right.push_back(
          channels == kStereo ? interleaved[static_cast<size_t>(frame * channels + 1)] : left);
    }
  }
}

void writeFrames(SNDFILE* file, const StereoAudio& audio, const std::string& path) {
  std::vector<float> interleaved(kFramesPerTransfer * kStereo);
  for (size_t start = 0; start < audio.frames(); start += kFramesPerTransfer) {
    // The last transfer is shorter: 10000 frames go out as 4096, 4096 and 1808.
    const size_t count = std::min(kFramesPerTransfer, audio.frames() - start);
    for (size_t i = 0; i < count; ++i) {
      interleaved[2 * i] = audio.left[start + i];
      interleaved[2 * i + 1] = audio.right[start + i];
    }
    if (sf_writef_float(file, interleaved.data(), static_cast<sf_count_t>(count)) !=
        static_cast<sf_count_t>(count))
      throw ToolError("cannot write " + path + ": " + sf_strerror(file));
  }
}

}  // namespace

SourceAudio readAudioFile(const std::string& path) {
  checkReadableFile({"audio file", path});
  SF_INFO info{};
  SoundFile sound;
  sound.file = sf_open(path.c_str(), SFM_READ, &info);
  // With no handle to ask, sf_strerror(nullptr) gives the reason for the failed open.
  if (!sound.file)
    throw ToolError(
        "cannot read audio file " + path +
        ": not a sound file tyx27-render can read (libsndfile says: " + sf_strerror(nullptr) + ")");
  if (info.channels < 1 || info.channels > kStereo)
    throw ToolError(path + " has " + std::to_string(info.channels) +
                    " channels; only mono and stereo files can be rendered");
  SourceAudio source;
  source.channels = info.channels;
  source.fileFormat = info.format;
  source.audio.sampleRate = info.samplerate;
  // The header's frame count only serves to reserve memory. A negative count becomes 0, since the
  // cast to size_t would turn it into a huge request.
  source.audio.left.reserve(static_cast<size_t>(std::max<sf_count_t>(info.frames, 0)));
  source.audio.right.reserve(source.audio.left.capacity());
  readFrames(sound.file, info.channels, source.audio);
  return source;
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
    // Keeps the input's subtype but takes the container from the new extension. A 16-bit WAV
    // written to .flac stays 16-bit; a float WAV written to .flac fails the check and ends at the
    // 24-bit fallback.
    const int keep = container.majorFormat | (*inputFormat & SF_FORMAT_SUBMASK);
    if (isValidFormat(keep)) return keep;
  }
  // The demo, or input samples the container cannot hold.
  return container.majorFormat |
         (container.floatSamples ? container.floatSamples : container.bestFallback);
}

// A subtype not listed here counts as integer, which also turns clipping on in writeAudioFile.
bool isIntegerFormat(int format) {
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

void writeAudioFile(ReplacingFile& target, const StereoAudio& audio, int fileFormat) {
  const std::string& path = target.targetPath();
  SF_INFO info{};
  info.samplerate = static_cast<int>(audio.sampleRate);
  info.channels = kStereo;
  info.format = fileFormat;
  {
    // The inner scope ends before the function returns, so sf_close has completed the header and
    // data by the time the caller commits the target. SF_FALSE keeps sf_close from closing the
    // descriptor, which came from the target.
    SoundFile sound;
    sound.file = sf_open_fd(target.descriptor(), SFM_WRITE, &info, SF_FALSE);
    if (!sound.file) throw ToolError("cannot write " + path + ": " + sf_strerror(nullptr));
    // Overs clip instead of wrapping around in integer formats.
    if (isIntegerFormat(fileFormat)) sf_command(sound.file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    writeFrames(sound.file, audio, path);
  }
}

}  // namespace tyx::render
