// Audio files for the Windows build, which has no libsndfile: RIFF WAVE only, in
// and out. Reads 8-, 16-, 24- and 32-bit integer and 32- and 64-bit float samples
// (plain or extensible format headers); writes float or the input's samples.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

#include "tools/host/tool_error.h"
#include "tools/render/file_checks.h"
#include "tools/render/audio_io.h"
#include "tools/render/replacing_file.h"

namespace tyx::render {

using host::ToolError;

namespace {

constexpr int kStereo = 2;
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
constexpr size_t kRiffHeaderBytes = 12;
constexpr size_t kChunkHeaderBytes = 8;
constexpr size_t kPlainFormatBytes = 16;
constexpr size_t kExtensibleFormatBytes = 40;
constexpr size_t kSubFormatOffset = 24;
constexpr int kPcm8Offset = 128;           // 8-bit WAV samples are unsigned
constexpr int64_t kLargest32 = INT32_MAX;  // the sub-format's first two bytes are the format code

// The file format as this build keeps it: the sample encoding of a WAV file.
enum WavSamples : int {
  kFloat32 = 1,
  kFloat64,
  kPcm8,
  kPcm16,
  kPcm24,
  kPcm32,
};

struct SampleLayout {
  int samples;
  uint16_t formatCode;
  uint16_t bitsPerSample;
};

// Searched in both directions: from header fields to encoding when parsing, from encoding to
// header fields when writing.
constexpr SampleLayout kLayouts[] = {
    {kFloat32, kFormatFloat, 32}, {kFloat64, kFormatFloat, 64}, {kPcm8, kFormatPcm, 8},
    {kPcm16, kFormatPcm, 16},     {kPcm24, kFormatPcm, 24},     {kPcm32, kFormatPcm, 32},
};

const SampleLayout* layoutOf(uint16_t formatCode, uint16_t bits) {
  for (const SampleLayout& layout : kLayouts)
    if (layout.formatCode == formatCode && layout.bitsPerSample == bits) return &layout;
  return nullptr;
}

// An unknown value, such as the 0 in a default SourceAudio, gets the first row, 32-bit float, so
// the order of kLayouts matters there.
const SampleLayout& layoutOf(int samples) {
  for (const SampleLayout& layout : kLayouts)
    if (layout.samples == samples) return layout;
  return kLayouts[0];
}

// Builds the value from the last byte down, so the first byte ends up lowest whatever the
// machine's byte order: 44 AC 00 00 gives 0xAC44, or 44100. The result holds at most 4 bytes.
uint32_t readLittle(const unsigned char* bytes, size_t count) {
  uint32_t value = 0;
  for (size_t i = count; i-- > 0;) value = (value << 8) | bytes[i];
  return value;
}

// Emits the low count bytes, lowest first. Higher bits are dropped, which lets a sign-extended
// negative sample be written in 2 or 3 bytes.
void appendLittle(std::vector<unsigned char>& out, uint64_t value, size_t count) {
  for (size_t i = 0; i < count; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

void appendTag(std::vector<unsigned char>& out, const char* tag) {
  out.insert(out.end(), tag, tag + 4);
}

bool hasTag(const unsigned char* bytes, const char* tag) {
  return std::memcmp(bytes, tag, 4) == 0;
}

// Integer samples read as value / 2^(bits-1); they are written as the top bits of
// the sample times 2^31 - 1, rounded in single precision, as libsndfile does, so
// both builds turn the same file into the same file.
float decodeSample(const unsigned char* bytes, const SampleLayout& layout) {
  switch (layout.samples) {
    case kFloat32: {
      const uint32_t bits = readLittle(bytes, 4);
      float value;
      std::memcpy(&value, &bits, sizeof value);
      return value;
    }
    case kFloat64: {
      const uint64_t bits =
          readLittle(bytes, 4) | (static_cast<uint64_t>(readLittle(bytes + 4, 4)) << 32);
      double value;
      std::memcpy(&value, &bits, sizeof value);
      return static_cast<float>(value);
    }
    case kPcm8:
      // Byte 0 gives -1.0, 128 gives 0.0 and 255 gives 0.9921875.
      return (static_cast<int>(bytes[0]) - kPcm8Offset) / 128.0f;
    default: {
      const unsigned width = layout.bitsPerSample / 8;
      // Shifting the sample to the top of 32 bits puts its sign at bit 31, so one signed cast and
      // one divisor serve 16, 24 and 32 bits. The 24-bit bytes 00 00 C0 give 0xC00000, then
      // 0xC0000000, which is -1073741824 and reads as -0.5.
      const uint32_t raw = readLittle(bytes, width) << (32 - layout.bitsPerSample);
      return static_cast<float>(static_cast<int32_t>(raw) / 2147483648.0);
    }
  }
}

// Overs clip instead of wrapping around.
int64_t clipToInteger(float scaled, int64_t largest) {
  // For INT32_MAX this rounds up to 2147483648.0, one above largest, so the upper test has to
  // return largest itself. The lower limit comes out as -2147483648, the smallest value a 32-bit
  // sample can hold.
  const float top = static_cast<float>(largest);
  if (scaled >= top) return largest;
  if (scaled <= -top - 1.0f) return -largest - 1;
  return std::llrint(scaled);
}

void encodeSample(std::vector<unsigned char>& out, float sample, const SampleLayout& layout) {
  switch (layout.samples) {
    case kFloat32: {
      uint32_t bits;
      std::memcpy(&bits, &sample, sizeof bits);
      appendLittle(out, bits, 4);
      return;
    }
    case kFloat64: {
      const double value = sample;
      uint64_t bits;
      std::memcpy(&bits, &value, sizeof bits);
      appendLittle(out, bits, 8);
      return;
    }
    default: {
      // Every integer width is the top bytes of a full 32-bit sample.
      const int64_t value = clipToInteger(sample * static_cast<float>(kLargest32), kLargest32);
      // Traced for 16 bits: 1.0 clips to 2147483647 and shifts by 16 to 32767; 0.5 becomes
      // 1073741824, then 16384; -1.0 becomes -2147483648, then -32768. The shift discards the low
      // bits without rounding.
      const unsigned dropped = 32 - layout.bitsPerSample;
      const int32_t top = static_cast<int32_t>(value) >> dropped;
      if (layout.samples == kPcm8)
        out.push_back(static_cast<unsigned char>(top + kPcm8Offset));
      else
        appendLittle(out, static_cast<uint64_t>(top), layout.bitsPerSample / 8u);
    }
  }
}

struct WavFormat {
  const SampleLayout* layout = nullptr;
  int channels = 0;
  double sampleRate = 0.0;
};

// Reads fields at fixed offsets: code at 0, channels at 2, rate at 4, bits at 14. The channel
// count is not judged here; readAudioFile does that after its chunk loop.
WavFormat parseFormatChunk(const unsigned char* chunk, size_t size, const std::string& path) {
  if (size < kPlainFormatBytes)
    throw ToolError("cannot read audio file " + path + ": bad format chunk");
  uint16_t code = static_cast<uint16_t>(readLittle(chunk, 2));
  // An extensible header carries the real code in its sub-format. When the chunk is too short for
  // that, the code stays 0xFFFE, matches no layout and is rejected below.
  if (code == kFormatExtensible && size >= kExtensibleFormatBytes)
    code = static_cast<uint16_t>(readLittle(chunk + kSubFormatOffset, 2));
  WavFormat format;
  format.channels = static_cast<int>(readLittle(chunk + 2, 2));
  format.sampleRate = readLittle(chunk + 4, 4);
  format.layout = layoutOf(code, static_cast<uint16_t>(readLittle(chunk + 14, 2)));
  if (!format.layout)
    throw ToolError("cannot read audio file " + path +
                    ": this build reads PCM and float WAV files only");
  return format;
}

}  // namespace

SourceAudio readAudioFile(const std::string& path) {
  checkReadableFile({"audio file", path});
  std::ifstream stream(path, std::ios::binary);
  if (!stream) throw ToolError("cannot read audio file " + path + ": cannot open the file");
  // The samples pointer set below points into this buffer, so it has to live until decoding is
  // done.
  const std::vector<unsigned char> file((std::istreambuf_iterator<char>(stream)),
                                        std::istreambuf_iterator<char>());
  if (file.size() < kRiffHeaderBytes || !hasTag(file.data(), "RIFF") ||
      !hasTag(file.data() + 8, "WAVE"))
    throw ToolError("cannot read audio file " + path + ": this build reads WAV files only");

  WavFormat format;
  const unsigned char* samples = nullptr;
  size_t sampleBytes = 0;
  // Walks the chunks in file order and passes over unknown tags. Decoding waits until after the
  // loop, so the data chunk may come before the format chunk; if a tag repeats, the last one
  // counts.
  for (size_t at = kRiffHeaderBytes; at + kChunkHeaderBytes <= file.size();) {
    const unsigned char* chunk = file.data() + at;
    const size_t declared = readLittle(chunk + 4, 4);
    // A chunk that declares more than the file holds is cut to the bytes present, so a truncated
    // file still yields samples. The loop condition keeps the subtraction from going below zero.
    const size_t size = std::min(declared, file.size() - at - kChunkHeaderBytes);
    if (hasTag(chunk, "fmt ")) format = parseFormatChunk(chunk + kChunkHeaderBytes, size, path);
    if (hasTag(chunk, "data")) {
      samples = chunk + kChunkHeaderBytes;
      sampleBytes = size;
    }
    // Steps by the declared size, not the cut one, which ends the loop after a truncated chunk. A
    // declared size of 5 advances 8 + 5 + 1 = 14 bytes.
    at += kChunkHeaderBytes + declared + (declared & 1);  // chunks are padded to even sizes
  }
  if (!format.layout || !samples)
    throw ToolError("cannot read audio file " + path + ": no audio data");
  // This test must come before the division by frameWidth, which would be 0 for a file with zero
  // channels.
  if (format.channels < 1 || format.channels > kStereo)
    throw ToolError(path + " has " + std::to_string(format.channels) +
                    " channels; only mono and stereo files can be rendered");

  SourceAudio source;
  source.channels = format.channels;
  source.fileFormat = format.layout->samples;
  source.audio.sampleRate = format.sampleRate;
  const size_t sampleWidth = format.layout->bitsPerSample / 8u;
  const size_t frameWidth = sampleWidth * static_cast<size_t>(format.channels);
  // The division drops a partial last frame: 10 bytes of 16-bit stereo, at 4 per frame, give 2
  // frames.
  const size_t frames = sampleBytes / frameWidth;
  source.audio.resize(frames);
  for (size_t frame = 0; frame < frames; ++frame) {
    const unsigned char* bytes = samples + frame * frameWidth;
    source.audio.left[frame] = decodeSample(bytes, *format.layout);
    source.audio.right[frame] = format.channels == kStereo
                                    ? decodeSample(bytes + sampleWidth, *format.layout)
                                    : source.audio.left[frame];
  }
  return source;
}

int chooseOutputFormat(const std::string& outputPath, std::optional<SampleFormat> choice,
                       std::optional<int> inputFormat) {
  const size_t dot = outputPath.rfind('.');
  std::string extension = dot == std::string::npos ? std::string() : outputPath.substr(dot);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension != ".wav")
    throw ToolError("cannot tell the output format of " + outputPath +
                    ": this build writes .wav only");
  // The input's format can be returned as it stands, because each encoding this build reads is
  // also one it writes.
  if (choice != SampleFormat::Float && inputFormat) return *inputFormat;
  return kFloat32;
}

bool isIntegerFormat(int fileFormat) {
  return layoutOf(fileFormat).formatCode == kFormatPcm;
}

std::string sampleFormatName(int fileFormat) {
  const SampleLayout& layout = layoutOf(fileFormat);
  return std::to_string(layout.bitsPerSample) +
         (layout.formatCode == kFormatPcm ? "-bit integer" : "-bit float");
}

void writeAudioFile(ReplacingFile& target, const StereoAudio& audio, int fileFormat) {
  const std::string& path = target.targetPath();
  const SampleLayout& layout = layoutOf(fileFormat);
  const size_t sampleWidth = layout.bitsPerSample / 8u;
  const size_t dataBytes = audio.frames() * kStereo * sampleWidth;
  const bool isFloat = layout.formatCode == kFormatFloat;
  // Float files carry a fact chunk with the frame count, as WAV readers expect.
  const size_t factBytes = isFloat ? kChunkHeaderBytes + 4 : 0;
  // Counts what follows the RIFF tag and its size field. 1000 frames of 16-bit stereo make 4000
  // data bytes, so this is 4 + 8 + 16 + 8 + 4000 = 4036, and the whole file is 8 bytes longer.
  const size_t riffBytes = 4 + kChunkHeaderBytes + kPlainFormatBytes + factBytes +
                           kChunkHeaderBytes + dataBytes + (dataBytes & 1);
  // The header stores sizes in 32 bits; a larger one would lose its high bits in appendLittle.
  if (riffBytes > UINT32_MAX) throw ToolError("cannot write " + path + ": too long for a WAV file");

  std::vector<unsigned char> file;
  file.reserve(riffBytes + kChunkHeaderBytes);
  appendTag(file, "RIFF");
  appendLittle(file, riffBytes, 4);
  appendTag(file, "WAVE");
  appendTag(file, "fmt ");
  appendLittle(file, kPlainFormatBytes, 4);
  appendLittle(file, layout.formatCode, 2);
  appendLittle(file, kStereo, 2);
  appendLittle(file, static_cast<uint32_t>(audio.sampleRate), 4);
  // Bytes per second, followed by bytes per frame: 16-bit stereo at 44100 Hz gives 176400 and 4.
  appendLittle(file, static_cast<uint32_t>(audio.sampleRate) * kStereo * sampleWidth, 4);
  appendLittle(file, kStereo * sampleWidth, 2);
  appendLittle(file, layout.bitsPerSample, 2);
  if (isFloat) {
    appendTag(file, "fact");
    appendLittle(file, 4, 4);
    appendLittle(file, audio.frames(), 4);
  }
  appendTag(file, "data");
  appendLittle(file, dataBytes, 4);
  for (size_t frame = 0; frame < audio.frames(); ++frame) {
    encodeSample(file, audio.left[frame], layout);
    encodeSample(file, audio.right[frame], layout);
  }
  if (dataBytes & 1) file.push_back(0);

  // The finished image goes out in one call, so an error thrown further up leaves the target
  // unwritten.
  target.write(file.data(), file.size());
}

}  // namespace tyx::render
