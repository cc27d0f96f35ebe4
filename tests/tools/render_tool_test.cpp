// tyx27-render run as a user runs it: a separate process, files in, files out.

#include <gtest/gtest.h>
#include <sndfile.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_noise.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

std::string readText(const fs::path& path) {
  std::ifstream stream(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) result.push_back(line);
  return result;
}

std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> result;
  std::string field;
  std::istringstream stream(line);
  while (std::getline(stream, field, '\t')) result.push_back(field);
  if (!line.empty() && line.back() == '\t') result.push_back("");
  return result;
}

struct AudioFile {
  SF_INFO info{};
  std::vector<float> samples;  // interleaved
  float at(sf_count_t frame, int channel) const {
    return samples[static_cast<size_t>(frame * info.channels + channel)];
  }
};

AudioFile readAudio(const fs::path& path) {
  AudioFile file;
  SNDFILE* sound = sf_open(path.c_str(), SFM_READ, &file.info);
  if (!sound) {
    ADD_FAILURE() << "cannot read " << path << ": " << sf_strerror(nullptr);
    return file;
  }
  file.samples.resize(static_cast<size_t>(file.info.frames * file.info.channels));
  sf_readf_float(sound, file.samples.data(), file.info.frames);
  sf_close(sound);
  return file;
}

// Noise at -6 dBFS whose length is no multiple of any block size.
std::vector<float> testSignal(int channels, sf_count_t frames) {
  std::vector<float> samples(static_cast<size_t>(frames * channels));
  tyx::test::TestNoise noise(12345u);
  for (float& sample : samples) sample = 0.5f * noise.bipolar();
  return samples;
}

void writeAudio(const fs::path& path, int format, int channels, const std::vector<float>& samples) {
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = channels;
  info.format = format;
  SNDFILE* sound = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(sound, nullptr) << sf_strerror(nullptr);
  sf_writef_float(sound, samples.data(), static_cast<sf_count_t>(samples.size() / channels));
  sf_close(sound);
}

class RenderTool : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tyx27-render-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path file(const std::string& name) const { return dir_ / name; }

  // Runs the tool in the test folder; stdout and stderr go to files there.
  RunResult run(const std::vector<std::string>& arguments) {
    const fs::path outPath = dir_ / ".stdout";
    const fs::path errPath = dir_ / ".stderr";
    std::vector<std::string> argv = {TYX27_RENDER_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    for (std::string& argument : argv) pointers.push_back(argument.data());
    pointers.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const fs::path previous = fs::current_path();
    fs::current_path(dir_);
    pid_t child = 0;
    const int spawned =
        posix_spawn(&child, argv[0].c_str(), &actions, nullptr, pointers.data(), environ);
    fs::current_path(previous);
    posix_spawn_file_actions_destroy(&actions);

    RunResult result;
    if (spawned != 0) {
      ADD_FAILURE() << "cannot start " << argv[0] << ": " << std::strerror(spawned);
      return result;
    }
    int status = 0;
    waitpid(child, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.out = readText(outPath);
    result.err = readText(errPath);
    fs::remove(outPath);
    fs::remove(errPath);
    return result;
  }

  std::set<std::string> folderContents() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.insert(entry.path().filename());
    return names;
  }

  std::vector<std::string> listParams(const std::vector<std::string>& extra) {
    std::vector<std::string> arguments = extra;
    arguments.push_back("--list-params");
    const RunResult result = run(arguments);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return lines(result.out);
  }

  // The value column of the --list-params line of one parameter index.
  std::string listedValue(const std::vector<std::string>& extra, size_t index) {
    const std::vector<std::string> listing = listParams(extra);
    if (index >= listing.size()) return "<missing>";
    const std::vector<std::string> columns = fields(listing[index]);
    return columns.size() == 5 ? columns[4] : "<malformed>";
  }

  fs::path dir_;
};

TEST_F(RenderTool, DemoRendersWithoutInputFileOrPluginPath) {
  const RunResult result = run({"demo.wav"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "") << "no progress bar when stderr is no terminal";

  const AudioFile demo = readAudio(file("demo.wav"));
  EXPECT_EQ(demo.info.channels, 2);
  EXPECT_EQ(demo.info.samplerate, 44100);
  EXPECT_EQ(demo.info.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
  EXPECT_GE(demo.info.frames, 44100 * 5) << "a few seconds of phrase and a tail";
  float peak = 0.0f;
  float firstSecondPeak = 0.0f;
  for (sf_count_t frame = 0; frame < demo.info.frames; ++frame) {
    for (int channel = 0; channel < 2; ++channel) {
      const float sample = demo.at(frame, channel);
      ASSERT_TRUE(std::isfinite(sample)) << "frame " << frame;
      peak = std::max(peak, std::fabs(sample));
      if (frame < 44100) firstSecondPeak = std::max(firstSecondPeak, std::fabs(sample));
    }
  }
  EXPECT_LT(peak, 1.0f);
  EXPECT_GT(firstSecondPeak, 0.05f) << "the phrase starts at once";
}

TEST_F(RenderTool, ListParamsPrintsEveryParameterAfterTheSettings) {
  const std::vector<std::string> listing = listParams({"--param", "Main Mix=0.3"});
  ASSERT_EQ(listing.size(), 96u);
  for (size_t i = 0; i < listing.size(); ++i) {
    const std::vector<std::string> columns = fields(listing[i]);
    ASSERT_EQ(columns.size(), 5u) << listing[i];
    EXPECT_EQ(columns[0], std::to_string(i));
  }
  EXPECT_EQ(fields(listing[0])[1], "Main In");
  EXPECT_EQ(fields(listing[0])[2], "dB");
  EXPECT_EQ(fields(listing[2])[1], "Main Mix");
  EXPECT_EQ(fields(listing[2])[4], "0.300000");
}

TEST_F(RenderTool, ParameterByIndexAndByNameIgnoringCaseAreTheSame) {
  EXPECT_EQ(listedValue({"--param", "2=0.25"}, 2), "0.250000");
  EXPECT_EQ(listedValue({"--param", "main mix=0.25"}, 2), "0.250000");
}

struct BypassCase {
  const char* name;
  int channels;
  int format;
};
void PrintTo(const BypassCase& c, std::ostream* os) {
  *os << c.name;
}

class BypassedRender : public RenderTool, public ::testing::WithParamInterface<BypassCase> {};

TEST_P(BypassedRender, ReproducesTheInputExactlyAndKeepsItsFormat) {
  const BypassCase& c = GetParam();
  constexpr sf_count_t kFrames = 57331;
  constexpr int kTailFrames = 22050;
  const std::vector<float> input = testSignal(c.channels, kFrames);
  writeAudio(file("in.wav"), c.format, c.channels, input);
  const AudioFile written = readAudio(file("in.wav"));  // as the file stores it

  const RunResult result = run({"--param", "Main Bypass=1", "--tail", "0.5", "in.wav", "out.wav"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const AudioFile output = readAudio(file("out.wav"));
  EXPECT_EQ(output.info.format, c.format);
  ASSERT_EQ(output.info.channels, 2);
  ASSERT_EQ(output.info.frames, kFrames + kTailFrames);
  for (sf_count_t frame = 0; frame < kFrames; ++frame) {
    for (int channel = 0; channel < 2; ++channel) {
      const float expected = written.at(frame, c.channels == 2 ? channel : 0);
      ASSERT_EQ(output.at(frame, channel), expected) << "frame " << frame << " channel " << channel;
    }
  }
  for (sf_count_t frame = kFrames; frame < output.info.frames; ++frame) {
    ASSERT_EQ(output.at(frame, 0), 0.0f) << "tail frame " << frame;
    ASSERT_EQ(output.at(frame, 1), 0.0f) << "tail frame " << frame;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, BypassedRender,
    ::testing::Values(BypassCase{"StereoFloat", 2, SF_FORMAT_WAV | SF_FORMAT_FLOAT},
                      BypassCase{"MonoFloat", 1, SF_FORMAT_WAV | SF_FORMAT_FLOAT},
                      BypassCase{"StereoPcm24", 2, SF_FORMAT_WAV | SF_FORMAT_PCM_24},
                      BypassCase{"MonoPcm16", 1, SF_FORMAT_WAV | SF_FORMAT_PCM_16}),
    [](const ::testing::TestParamInfo<BypassCase>& info) { return info.param.name; });

struct FormatCase {
  const char* name;
  const char* output;
  const char* formatOption;  // empty: none given
  int expected;
};
void PrintTo(const FormatCase& c, std::ostream* os) {
  *os << c.name;
}

class OutputFormat : public RenderTool, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(OutputFormat, FollowsTheExtensionAndTheSampleChoice) {
  const FormatCase& c = GetParam();
  writeAudio(file("in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, testSignal(2, 4410));
  std::vector<std::string> arguments = {"--param", "Main Bypass=1", "--tail", "0"};
  if (*c.formatOption) arguments.insert(arguments.end(), {"--format", c.formatOption});
  arguments.insert(arguments.end(), {"in.wav", c.output});
  const RunResult result = run(arguments);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(readAudio(file(c.output)).info.format, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Choices, OutputFormat,
    ::testing::Values(
        FormatCase{"WavKeepsInput", "out.wav", "", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        FormatCase{"WavFloat", "out.wav", "float", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        FormatCase{"FlacKeepsInput", "out.flac", "input", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
        FormatCase{"AiffKeepsInput", "out.aiff", "", SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
        FormatCase{"OggFloat", "out.ogg", "float", SF_FORMAT_OGG | SF_FORMAT_VORBIS}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

struct BadInputCase {
  const char* name;
  std::vector<std::string> arguments;  // the existing output is out.wav
  const char* message;                 // part of the one-line error
};
void PrintTo(const BadInputCase& c, std::ostream* os) {
  *os << c.name;
}

class BadInput : public RenderTool, public ::testing::WithParamInterface<BadInputCase> {};

TEST_P(BadInput, FailsWithOneLineAndLeavesFilesAlone) {
  const BadInputCase& c = GetParam();
  writeAudio(file("in.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, testSignal(2, 4410));
  std::ofstream(file("notes.txt")) << "not a sound\n";
  std::ofstream(file("short.state"), std::ios::binary) << std::string(13399, '\x01');
  const std::string precious = "an earlier render the user wants to keep";
  std::ofstream(file("out.wav"), std::ios::binary) << precious;
  const std::set<std::string> before = folderContents();

  const RunResult result = run(c.arguments);
  EXPECT_NE(result.exitCode, 0);
  const std::vector<std::string> errorLines = lines(result.err);
  ASSERT_EQ(errorLines.size(), 1u) << result.err;
  EXPECT_EQ(errorLines[0].rfind("tyx27-render: ", 0), 0u) << errorLines[0];
  EXPECT_NE(errorLines[0].find(c.message), std::string::npos) << errorLines[0];
  EXPECT_EQ(readText(file("out.wav")), precious);
  EXPECT_EQ(folderContents(), before) << "no temporary or state file left behind";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadInput,
    ::testing::Values(
        BadInputCase{"MissingInput", {"missing.wav", "out.wav"}, "cannot read audio file"},
        BadInputCase{"NonAudioInput", {"notes.txt", "out.wav"}, "cannot read audio file"},
        BadInputCase{"UnknownParameter",
                     {"--param", "No Such Knob=0.5", "in.wav", "out.wav"},
                     "unknown parameter 'No Such Knob'"},
        BadInputCase{"ValueNotANumber",
                     {"--param", "Main Mix=loud", "in.wav", "out.wav"},
                     "'loud' is not a number"},
        BadInputCase{"MissingPlugin",
                     {"--plugin", "nowhere/Tyx27.so", "in.wav", "out.wav"},
                     "plug-in file not found"},
        BadInputCase{"NoEntryPoint",
                     {"--plugin", NO_ENTRY_MODULE_PATH, "in.wav", "out.wav"},
                     "no VSTPluginMain entry point"},
        BadInputCase{"EntryPointReturnsNull",
                     {"--plugin", NULL_ENTRY_MODULE_PATH, "in.wav", "out.wav"},
                     "returned no effect"},
        BadInputCase{
            "RejectedState",
            {"--load-state", "short.state", "--save-state", "saved.state", "in.wav", "out.wav"},
            "(effSetChunk answered -1)"},
        BadInputCase{"ControlChangeAfterTheEnd",
                     {"--cc", "21=64@30", "--tail", "0", "in.wav", "out.wav"},
                     "lies after the end"},
        BadInputCase{"UnknownOutputType", {"in.wav", "out.xyz"}, "cannot tell the output format"},
        BadInputCase{"MissingOutputFolder",
                     {"in.wav", "nowhere/out.wav"},
                     "cannot create a file in nowhere"}),
    [](const ::testing::TestParamInfo<BadInputCase>& info) { return info.param.name; });

TEST_F(RenderTool, SavedStateLoadsBackIntoTheSameState) {
  const RunResult save =
      run({"--param", "DlyL Fb=0.3", "--param", "Main Mix=0.7", "--save-state", "a.state"});
  ASSERT_EQ(save.exitCode, 0) << save.err;
  ASSERT_GT(fs::file_size(file("a.state")), 16u);

  const std::vector<std::string> listing = listParams({"--load-state", "a.state"});
  ASSERT_GT(listing.size(), 3u);
  EXPECT_EQ(fields(listing[2])[4], "0.700000");
  EXPECT_EQ(fields(listing[3])[4], "0.300000");

  const RunResult resave = run({"--load-state", "a.state", "--save-state", "b.state"});
  ASSERT_EQ(resave.exitCode, 0) << resave.err;
  EXPECT_EQ(readText(file("b.state")), readText(file("a.state")));
}

TEST_F(RenderTool, PresetByNameAndByIndexSelectTheSamePreset) {
  const RunResult presets = run({"--list-presets"});
  ASSERT_EQ(presets.exitCode, 0) << presets.err;
  const std::vector<std::string> names = lines(presets.out);
  ASSERT_EQ(names.size(), 61u);
  const std::vector<std::string> third = fields(names[3]);
  ASSERT_EQ(third.size(), 2u);
  ASSERT_EQ(third[0], "3");

  ASSERT_EQ(run({"--preset", "3", "--save-state", "by-index.state"}).exitCode, 0);
  ASSERT_EQ(run({"--preset", third[1], "--save-state", "by-name.state"}).exitCode, 0);
  const std::string state = readText(file("by-index.state"));
  EXPECT_EQ(readText(file("by-name.state")), state);
  ASSERT_GE(state.size(), 16u);
  int32_t current = -1;
  std::memcpy(&current, state.data() + 12, sizeof(current));
  EXPECT_EQ(current, 3);
}

TEST_F(RenderTool, ControlChangeDuringTheRenderReachesThePlugin) {
  writeAudio(file("in.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, testSignal(2, 44100));
  // Controller 21 moves Main Mix in the default assignment.
  const RunResult render = run({"--param", "Main Mix=0.5", "--cc", "21=0@0.5", "--save-state",
                                "after.state", "in.wav", "out.wav"});
  ASSERT_EQ(render.exitCode, 0) << render.err;
  EXPECT_EQ(listedValue({"--load-state", "after.state"}, 2), "0.000000");
}

// A quarter-note echo of a click shows which tempo the plug-in was given.
struct TempoCase {
  const char* name;
  std::vector<std::string> tempo;  // the option, or none
  sf_count_t echoFrame;
};

void PrintTo(const TempoCase& c, std::ostream* os) {
  *os << c.name;
}

class HostTempo : public RenderTool, public ::testing::WithParamInterface<TempoCase> {};

TEST_P(HostTempo, ReachesThePluginAsTimeInformation) {
  const TempoCase& c = GetParam();
  constexpr sf_count_t kFrames = 88200;
  std::vector<float> click(2 * kFrames, 0.0f);
  click[0] = click[1] = 0.5f;
  writeAudio(file("click.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, click);
  // Wet only, plain lines in note mode at 1/4, no feedback.
  std::vector<std::string> arguments = {"--param", "Main Mix=1",
                                        "--param", "Vco On=0.25",
                                        "--param", "DlyL Mode=0.75",
                                        "--param", "DlyR Mode=0.75",
                                        "--param", "DlyL Num=0.1",
                                        "--param", "DlyR Num=0.1",
                                        "--param", "DlyL Den=0.2692",
                                        "--param", "DlyR Den=0.2692",
                                        "--param", "DlyL Fb=0",
                                        "--param", "DlyR Fb=0",
                                        "--tail",  "0"};
  arguments.insert(arguments.end(), c.tempo.begin(), c.tempo.end());
  arguments.insert(arguments.end(), {"click.wav", "echo.wav"});
  const RunResult result = run(arguments);
  ASSERT_EQ(result.exitCode, 0) << result.err;

  const AudioFile echo = readAudio(file("echo.wav"));
  sf_count_t loudest = 0;
  for (sf_count_t frame = 0; frame < echo.info.frames; ++frame)
    if (std::fabs(echo.at(frame, 0)) > std::fabs(echo.at(loudest, 0))) loudest = frame;
  EXPECT_NEAR(static_cast<double>(loudest), static_cast<double>(c.echoFrame), 2.0);
}

INSTANTIATE_TEST_SUITE_P(Tempos, HostTempo,
                         ::testing::Values(TempoCase{"NoTimeInformationKeeps120", {}, 22050},
                                           TempoCase{"Bpm60", {"--tempo", "60"}, 44100},
                                           TempoCase{"Bpm90", {"--tempo", "90"}, 29400}),
                         [](const ::testing::TestParamInfo<TempoCase>& info) {
                           return info.param.name;
                         });

}  // namespace
