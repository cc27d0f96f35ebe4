// Audio files for the Windows build, which has no libsndfile: RIFF WAVE only, in
// and out. Reads 8-, 16-, 24- and 32-bit integer and 32- and 64-bit float samples
// (plain or extensible format headers); writes float or the input's samples.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>

#include "tools/host/tool_error.h"
#include "tools/render/audio_io.h"
#include "tools/render/file_checks.h"
#include "tools/render/output_file.h"
#include "tools/render/wav_chunks.h"

namespace tyx::render {

using host::ToolError;

namespace {

constexpr int kStereo = 2;
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatFloat = 3;
constexpr uint16_t kFormatExtensible = 0xFFFE;
constexpr size_t kFramesPerTransfer = 4096;
// Size of a plain format chunk: format code, channels, sample rate, byte rate, frame size and bits
// per sample. The fields read from fixed offsets below all lie within it.
constexpr size_t kPlainFormatBytes = 16;
constexpr size_t kExtensibleFormatBytes = 40;
constexpr size_t kSubFormatOffset = 24;
constexpr int kPcm8Offset = 128;           // 8-bit WAV samples are unsigned
constexpr int64_t kLargest32 = INT32_MAX;  // the sub-format's first two bytes are the format code

// The file format as this build keeps it: the sample encoding of a WAV file.
enum WavSamples : int {
  // These values leave through AudioReader::fileFormat() and come back as the writer's fileFormat,
  // so each one needs its row in kLayouts. They are not libsndfile's format values.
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

constexpr SampleLayout kLayouts[] = {
    {kFloat32, kFormatFloat, 32}, {kFloat64, kFormatFloat, 64}, {kPcm8, kFormatPcm, 8},
    {kPcm16, kFormatPcm, 16},     {kPcm24, kFormatPcm, 24},     {kPcm32, kFormatPcm, 32},
};

// Null means that this build cannot read the combination, such as 12-bit PCM; the caller turns
// that into an error.
const SampleLayout* layoutOf(uint16_t formatCode, uint16_t bits) {
  for (const SampleLayout& layout : kLayouts)
    if (layout.formatCode == formatCode && layout.bitsPerSample == bits) return &layout;
  return nullptr;
}

const SampleLayout& layoutOf(int samples) {
  for (const SampleLayout& layout : kLayouts)
    if (layout.samples == samples) return layout;
  // A value without a row is treated as the first one, 32-bit float, so the result is always a
  // usable reference into the table.
  return kLayouts[0];
}

// Lowest byte first, whatever the machine's byte order: 0x1234 with count 2 becomes 34 12. Higher
// bytes are dropped, so a negative sample cast to uint64_t still comes out right: -2 in three
// bytes is FE FF FF.
void appendLittle(std::vector<unsigned char>& out, uint64_t value, size_t count) {
  for (size_t i = 0; i < count; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// Copies exactly four characters without the terminator, so the tag must have at least four; "fmt
// " needs its trailing space.
void appendTag(std::vector<unsigned char>& out, const char* tag) {
  out.insert(out.end(), tag, tag + 4);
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
      // The upper half is widened before it is shifted, because shifting a 32-bit value by 32 is
      // undefined.
      const uint64_t bits =
          readLittle(bytes, 4) | (static_cast<uint64_t>(readLittle(bytes + 4, 4)) << 32);
      double value;
      std::memcpy(&value, &bits, sizeof value);
      return static_cast<float>(value);
    }
    case kPcm8:
      // The middle value 128 is silence: byte 0 gives -1, 128 gives 0 and 255 gives 127/128.
      return (static_cast<int>(bytes[0]) - kPcm8Offset) / 128.0f;
    default: {
      const unsigned width = layout.bitsPerSample / 8;
      // Moving the sample to the top of the word puts its sign bit in bit 31, so one cast and one
      // divisor serve 16, 24 and 32 bits. The 16-bit value 0xC000 becomes 0xC0000000, which is
      // -1073741824, and reads as -0.5.
      const uint32_t raw = readLittle(bytes, width) << (32 - layout.bitsPerSample);
      return static_cast<float>(static_cast<int32_t>(raw) / 2147483648.0);
    }
  }
}

// Overs clip instead of wrapping around.
int64_t clipToInteger(float scaled, int64_t largest) {
  // As a float, 2147483647 rounds up to 2147483648. The >= test therefore catches a full-scale
  // 1.0, which would otherwise become one more than int32_t can hold. At the other end, -1.0 gives
  // -2147483648, which just fits.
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
      // The shift keeps the top bits and discards the rest. A sample of 0.5 scales to 1073741824;
      // for 16 bits it is shifted by 16 to 16384 and stored as 00 40. For 8 bits it is shifted by
      // 24 to 64, and the offset makes it 192.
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

WavFormat parseFormatChunk(const unsigned char* chunk, size_t size, const std::string& path) {
  // Must come before any field is read, since the chunk's size is whatever the file says and the
  // reads below reach byte 16.
  if (size < kPlainFormatBytes)
    throw ToolError("cannot read audio file " + path + ": bad format chunk");
  uint16_t code = static_cast<uint16_t>(readLittle(chunk, 2));
  // An extensible header keeps the real format code in its sub-format, so both header kinds end in
  // the same table lookup. An extensible chunk that is too short keeps 0xFFFE, which has no row,
  // and is refused below.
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

struct AudioReader::Stream {
  std::ifstream file;
  const SampleLayout* layout = nullptr;
  size_t sampleWidth = 0;
  size_t frameWidth = 0;
  // Frames of the data chunk not yet read. It stops read() at the end of the audio, because other
  // chunks may follow in the file and would otherwise be decoded as sound.
  size_t framesLeft = 0;
  std::vector<unsigned char> bytes;
};

AudioReader::AudioReader(const std::string& path) : stream_(std::make_unique<Stream>()) {
  checkReadableFile({"audio file", path});
  stream_->file.open(path, std::ios::binary);
  if (!stream_->file) throw ToolError("cannot read audio file " + path + ": cannot open the file");
  const std::optional<WavChunks> chunks = findWavChunks(stream_->file);
  if (!chunks)
    throw ToolError("cannot read audio file " + path + ": this build reads WAV files only");
  if (chunks->format.empty() || !chunks->hasData)
    throw ToolError("cannot read audio file " + path + ": no audio data");
  const WavFormat format = parseFormatChunk(chunks->format.data(), chunks->format.size(), path);
  // Must precede the divisions below: with at least one channel and one byte per sample, the frame
  // width cannot be zero.
  if (format.channels < 1 || format.channels > kStereo)
    throw ToolError(path + " has " + std::to_string(format.channels) +
                    " channels; only mono and stereo files can be rendered");
  channels_ = format.channels;
  fileFormat_ = format.layout->samples;
  sampleRate_ = format.sampleRate;
  stream_->layout = format.layout;
  stream_->sampleWidth = format.layout->bitsPerSample / 8u;
  stream_->frameWidth = stream_->sampleWidth * static_cast<size_t>(format.channels);
  // Rounds down, so an incomplete last frame is dropped. For 16-bit stereo the frame width is 4,
  // and 1002 bytes present give 250 frames.
  frames_ = static_cast<size_t>(chunks->presentDataBytes / stream_->frameWidth);
  declaredFrames_ = static_cast<size_t>(chunks->declaredDataBytes / stream_->frameWidth);
  stream_->framesLeft = frames_;
  stream_->bytes.resize(kFramesPerTransfer * stream_->frameWidth);
  // The search for chunks has moved the file position. read() never seeks, so it depends on
  // starting at the first sample.
  stream_->file.seekg(static_cast<std::streamoff>(chunks->dataOffset), std::ios::beg);
}

AudioReader::~AudioReader() = default;

size_t AudioReader::read(float* left, float* right, size_t count) {
  Stream& stream = *stream_;
  size_t done = 0;
  while (done < count && stream.framesLeft > 0) {
    // Bounded by the caller's arrays, the byte buffer and the audio that remains, whichever is
    // smallest.
    const size_t wanted = std::min({count - done, kFramesPerTransfer, stream.framesLeft});
    stream.file.read(reinterpret_cast<char*>(stream.bytes.data()),
                     static_cast<std::streamsize>(wanted * stream.frameWidth));
    // Only whole frames count; the odd bytes of a cut frame are ignored.
    const size_t got = static_cast<size_t>(stream.file.gcount()) / stream.frameWidth;
    for (size_t frame = 0; frame < got; ++frame) {
      const unsigned char* bytes = stream.bytes.data() + frame * stream.frameWidth;
      left[done + frame] = decodeSample(bytes, *stream.layout);
      right[done + frame] = channels_ == kStereo
                                ? decodeSample(bytes + stream.sampleWidth, *stream.layout)
                                : left[done + frame];
    }
    done += got;
    stream.framesLeft -= got;
    // Clearing framesLeft makes later calls return 0 at once instead of trying the file again.
    if (got < wanted) {
      stream.framesLeft = 0;  // the file ended early after all
      break;
    }
  }
  return done;
}

int chooseOutputFormat(const std::string& outputPath, std::optional<SampleFormat> choice,
                       std::optional<int> inputFormat) {
  // No search for a slash is needed: if the last dot sits in a folder name, the rest contains the
  // separator and cannot equal ".wav".
  const size_t dot = outputPath.rfind('.');
  std::string extension = dot == std::string::npos ? std::string() : outputPath.substr(dot);
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension != ".wav")
    throw ToolError("cannot tell the output format of " + outputPath +
                    ": this build writes .wav only");
  // An unset choice also differs from Float, so a 24-bit input gives a 24-bit output by default.
  // Without an input, as for the demo, the result is 32-bit float.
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

struct AudioWriter::Stream {
  // Held by reference, so the OutputFile must outlive the writer. The layout refers to the
  // constant table and has no such limit.
  OutputFile& target;
  const SampleLayout& layout;
  // Starts at the count written into the header and falls with each write; finish() requires it to
  // be zero.
  size_t framesLeft;
  std::vector<unsigned char> bytes;
};

namespace {

// The whole header, sizes included: the number of frames is known before the first.
std::vector<unsigned char> wavHeader(const SampleLayout& layout, double sampleRate, size_t frames,
                                     const std::string& path) {
  const size_t sampleWidth = layout.bitsPerSample / 8u;
  const uint64_t dataBytes = static_cast<uint64_t>(frames) * kStereo * sampleWidth;
  const bool isFloat = layout.formatCode == kFormatFloat;
  // Float files carry a fact chunk with the frame count, as WAV readers expect.
  const size_t factBytes = isFloat ? kWavChunkHeaderBytes + 4 : 0;
  // Stereo frames make the data chunk even in size: it needs no pad byte.
  const uint64_t riffBytes =
      4 + kWavChunkHeaderBytes + kPlainFormatBytes + factBytes + kWavChunkHeaderBytes + dataBytes;
  // The RIFF size is a 32-bit field that leaves out its own tag and size, 8 bytes in all. A 16-bit
  // file of 1000 frames has 4000 data bytes and a RIFF size of 4036; a float file of the same
  // length has 8000 and 8048, the fact chunk adding 12.
  if (riffBytes > UINT32_MAX) throw ToolError("cannot write " + path + ": too long for a WAV file");

  std::vector<unsigned char> header;
  appendTag(header, "RIFF");
  appendLittle(header, riffBytes, 4);
  appendTag(header, "WAVE");
  appendTag(header, "fmt ");
  appendLittle(header, kPlainFormatBytes, 4);
  appendLittle(header, layout.formatCode, 2);
  appendLittle(header, kStereo, 2);
  appendLittle(header, static_cast<uint32_t>(sampleRate), 4);
  // Bytes per second: 44100 Hz in 16-bit stereo gives 44100 * 2 * 2 = 176400.
  appendLittle(header, static_cast<uint32_t>(sampleRate) * kStereo * sampleWidth, 4);
  appendLittle(header, kStereo * sampleWidth, 2);
  appendLittle(header, layout.bitsPerSample, 2);
  if (isFloat) {
    appendTag(header, "fact");
    appendLittle(header, 4, 4);
    // The size check above also guarantees that the frame count fits these four bytes.
    appendLittle(header, frames, 4);
  }
  appendTag(header, "data");
  appendLittle(header, dataBytes, 4);
  return header;
}

}  // namespace

AudioWriter::AudioWriter(OutputFile& target, double sampleRate, int fileFormat, size_t frames)
    : stream_(new Stream{target, layoutOf(fileFormat), frames, {}}) {
  // The header goes out before any sample, so a render too long for WAV fails here, before any
  // audio is written.
  const std::vector<unsigned char> header =
      wavHeader(stream_->layout, sampleRate, frames, target.targetPath());
  target.write(header.data(), header.size());
}

AudioWriter::~AudioWriter() = default;

void AudioWriter::write(const float* left, const float* right, size_t count) {
  Stream& stream = *stream_;
  // Checked for the whole call before anything is encoded, so a refused block leaves the output as
  // it was.
  if (count > stream.framesLeft)
    throw ToolError("cannot write " + stream.target.targetPath() +
                    ": more frames than its header announces");
  stream.framesLeft -= count;
  for (size_t start = 0; start < count; start += kFramesPerTransfer) {
    const size_t frames = std::min(kFramesPerTransfer, count - start);
    // Empties the buffer but keeps its memory, so later blocks of the same size need no new
    // allocation.
    stream.bytes.clear();
    for (size_t frame = start; frame < start + frames; ++frame) {
      encodeSample(stream.bytes, left[frame], stream.layout);
      encodeSample(stream.bytes, right[frame], stream.layout);
    }
    stream.target.write(stream.bytes.data(), stream.bytes.size());
  }
}

void AudioWriter::finish() {
  Stream& stream = *stream_;
  // The sizes in the header are never rewritten, so too few frames would leave it announcing audio
  // that is not there. Throwing keeps the caller from going on to commit the file.
  if (stream.framesLeft > 0)
    throw ToolError("cannot write " + stream.target.targetPath() +
                    ": fewer frames than its header announces");
  // The data chunk is padded to an even size (only 8-bit mono could be odd; stereo never is).
  const size_t dataBytes = 0;
  (void)dataBytes;
}

}  // namespace tyx::render
