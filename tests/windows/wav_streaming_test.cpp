// The Windows build's own WAV code, which streams: files written a block at a
// time read back as written, and a file cut short reads what it holds.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/host/tool_error.h"
#include "tools/render/audio_io.h"
#include "tools/render/output_file.h"

namespace {

using tyx::host::ToolError;
using tyx::render::AudioReader;
using tyx::render::AudioWriter;
using tyx::render::chooseOutputFormat;
using tyx::render::OutputFile;
using tyx::render::SampleFormat;

constexpr double kRate = 48000.0;
constexpr size_t kBlock = 1000;  // no divisor of the frame counts below

// A sawtooth that starts at -0.5 and repeats after 200 frames. A step of 0.005 climbs to 0.495 at
// frame 199 and drops back at frame 200; a step of -0.003 falls to -1.097, so that channel also
// has samples below -1, which a float file has to keep unclipped.
std::vector<float> ramp(size_t frames, float step) {
  std::vector<float> samples(frames);
  for (size_t i = 0; i < frames; ++i) samples[i] = static_cast<float>(i % 200) * step - 0.5f;
  return samples;
}

class WavStreaming : public ::testing::Test {
 protected:
  void SetUp() override {
    char temporary[MAX_PATH] = {};
    ASSERT_GT(GetTempPathA(MAX_PATH, temporary), 0u);
    // GetTempPathA leaves a trailing backslash, so the name is appended directly. The process id
    // keeps two runs at the same time out of each other's files.
    folder_ =
        std::string(temporary) + "tyx27-wav-streaming-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder_.c_str(), nullptr);
  }
  void TearDown() override {
    // RemoveDirectoryA takes away only an empty folder, so a test that writes a file under another
    // name has to add it to this list.
    for (const char* name : {"out.wav", "cut.wav"}) DeleteFileA(path(name).c_str());
    RemoveDirectoryA(folder_.c_str());
  }
  std::string path(const char* name) const { return folder_ + "\\" + name; }

  // Writes left and right a block at a time in the given sample format.
  void writeStereo(const std::string& target, int format, const std::vector<float>& left,
                   const std::vector<float>& right) {
    // The file is declared before the writer that is given it and so outlives it. finish() comes
    // before commit(), once the announced frames are written.
    OutputFile file(target);
    AudioWriter writer(file, kRate, format, left.size());
    for (size_t start = 0; start < left.size(); start += kBlock) {
      // The last block may be short: 12345 frames make twelve blocks of 1000 and one of 345. The
      // right channel must be at least as long as the left, whose size alone drives the loop.
      const size_t count = std::min(kBlock, left.size() - start);
      writer.write(left.data() + start, right.data() + start, count);
    }
    writer.finish();
    file.commit();
  }

  std::string folder_;
};

TEST_F(WavStreaming, FloatSamplesReadBackExactlyAcrossBlocks) {
  const std::vector<float> left = ramp(12345, 0.005f);
  const std::vector<float> right = ramp(12345, -0.003f);
  const int format = chooseOutputFormat("out.wav", SampleFormat::Float, std::nullopt);
  writeStereo(path("out.wav"), format, left, right);

  AudioReader reader(path("out.wav"));
  EXPECT_EQ(reader.sampleRate(), kRate);
  EXPECT_EQ(reader.channels(), 2);
  EXPECT_EQ(reader.fileFormat(), format);
  ASSERT_EQ(reader.frames(), left.size());
  EXPECT_EQ(reader.declaredFrames(), left.size());
  std::vector<float> backLeft(left.size() + 1, 9.0f);
  std::vector<float> backRight(left.size() + 1, 9.0f);
  size_t done = 0;
  // Reads of 777 don't line up with the written blocks: fifteen full ones and one of 690 make
  // 12345, and the read that returns 0 ends the loop.
  while (size_t got = reader.read(backLeft.data() + done, backRight.data() + done, 777))
    done += got;
  EXPECT_EQ(done, left.size());
  backLeft.resize(done);
  backRight.resize(done);
  EXPECT_EQ(backLeft, left);
  EXPECT_EQ(backRight, right);
}

TEST_F(WavStreaming, WriterKeepsToTheFramesItAnnounced) {
  const std::vector<float> samples = ramp(10, 0.01f);
  OutputFile file(path("out.wav"));
  AudioWriter writer(file, kRate, chooseOutputFormat("out.wav", SampleFormat::Float, {}), 10);
  writer.write(samples.data(), samples.data(), 6);
  // Six frames of the announced ten are in; six more would make twelve, so the write is refused.
  // finish() must then throw too, not accept the file as complete.
  EXPECT_THROW(writer.write(samples.data(), samples.data(), 6), ToolError);
  EXPECT_THROW(writer.finish(), ToolError);
}

TEST_F(WavStreaming, FileCutShortReadsTheFramesItHolds) {
  constexpr size_t kFrames = 5000;
  constexpr size_t kKept = 3210;
  constexpr size_t kFrameBytes = 8;  // stereo float
  const std::vector<float> samples = ramp(kFrames, 0.004f);
  writeStereo(path("out.wav"), chooseOutputFormat("out.wav", SampleFormat::Float, {}), samples,
              samples);
  std::ifstream in(path("out.wav"), std::ios::binary);
  const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  // The chunk's four-letter name is followed by a four-byte size, so the samples start eight bytes
  // after the match.
  const size_t dataStart = whole.find("data") + 8;
  // Keeps 3210 * 8 + 5 bytes of samples: the five odd bytes are part of a frame and must not count
  // as one. The header still announces 5000 frames. The temporary stream closes at the end of this
  // statement, before the reader opens the file.
  std::ofstream(path("cut.wav"), std::ios::binary)
      << whole.substr(0, dataStart + kKept * kFrameBytes + 5);

  AudioReader reader(path("cut.wav"));
  EXPECT_EQ(reader.frames(), kKept);
  EXPECT_EQ(reader.declaredFrames(), kFrames);
  std::vector<float> left(kFrames);
  std::vector<float> right(kFrames);
  EXPECT_EQ(reader.read(left.data(), right.data(), kFrames), kKept);
  // The end of the held frames is an ordinary end of file: a further read gives 0.
  EXPECT_EQ(reader.read(left.data(), right.data(), kFrames), 0u);
  EXPECT_EQ(std::vector<float>(left.begin(), left.begin() + kKept),
            std::vector<float>(samples.begin(), samples.begin() + kKept));
}

}  // namespace
