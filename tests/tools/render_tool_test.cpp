// tyx27-render run as a user runs it: a separate process, files in, files out.

#include <gtest/gtest.h>
#include <sndfile.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/test_noise.h"

// POSIX leaves it to the program to declare this variable; run() copies its entries into the
// child's environment.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// An exitCode of -1 means there was no ordinary exit: the tool could not be started, was stopped
// after hanging, or was ended by a signal.
struct RunResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// How a run differs from a plain one.
struct RunSettings {
  std::vector<std::string> environment;  // NAME=VALUE, added to ours
  rlim_t addressSpaceLimit = 0;          // bytes; 0: none
};

// A run that takes longer than this has hung; it is stopped and fails.
constexpr auto kLongestRun = std::chrono::seconds(120);

#if defined(__SANITIZE_ADDRESS__)
// GCC announces AddressSanitizer with the macro, Clang through __has_feature. The latter is asked
// in a nested #if, because a preprocessor that does not know it could not parse the call within
// the same condition.
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Whether the child's address space may be limited: the sanitizers reserve far
// more of it up front than any limit meant for the program itself.
bool canLimitAddressSpace() {
  return !kSanitized;
}

// Waits for the child, stopping it once it has run too long; its exit code, or -1.
int waitForExit(pid_t child) {
  const auto deadline = std::chrono::steady_clock::now() + kLongestRun;
  int status = 0;
  // With WNOHANG waitpid returns 0 while the child still runs, so the clock can be checked between
  // polls 5 ms apart.
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      // A killed child still has to be collected or it stays behind as a zombie. SIGKILL cannot be
      // caught, so this blocking wait is short.
      waitpid(child, &status, 0);
      ADD_FAILURE() << "tyx27-render hung and was stopped";
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // A child ended by a signal has no exit code. Real codes lie in 0..255, so -1 cannot be mistaken
  // for one.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that cannot be opened gives an empty string, just as an empty file does, so callers that
// care about the difference must check for it separately.
std::string readText(const fs::path& path) {
  std::ifstream stream(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// Splits at newlines without keeping them: "a\nb\n" gives two entries and empty text gives none.
// Tests use the size to count the messages on stderr.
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
  // getline yields nothing after a final tab, so the empty last column is added here: "0\tx\t"
  // gives three fields, the last one empty.
  if (!line.empty() && line.back() == '\t') result.push_back("");
  return result;
}

struct AudioFile {
  SF_INFO info{};
  std::vector<float> samples;  // interleaved
  float at(sf_count_t frame, int channel) const {
    // Samples of one frame lie side by side: frame 3, channel 1 of a stereo file is sample 3 * 2 +
    // 1 = 7. The index is not checked, so callers must stay below info.frames and info.channels.
    return samples[static_cast<size_t>(frame * info.channels + channel)];
  }
};

AudioFile readAudio(const fs::path& path) {
  AudioFile file;
  SNDFILE* sound = sf_open(path.c_str(), SFM_READ, &file.info);
  // ASSERT macros work only in functions returning void. This one records the failure and hands
  // back a file without samples, so a test that indexes into it should check the frame count
  // first.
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
  // The seed is fixed, so equal arguments give equal samples on every call. A test can therefore
  // build the same input again instead of keeping it.
  tyx::test::TestNoise noise(12345u);
  for (float& sample : samples) sample = 0.5f * noise.bipolar();
  return samples;
}

void writeAudio(const fs::path& path, int format, int channels, const std::vector<float>& samples,
                int sampleRate = 44100) {
  SF_INFO info{};
  info.samplerate = sampleRate;
  info.channels = channels;
  info.format = format;
  SNDFILE* sound = sf_open(path.c_str(), SFM_WRITE, &info);
  // A failed ASSERT leaves only this helper, not the test that called it; the test is marked as
  // failed but carries on.
  ASSERT_NE(sound, nullptr) << sf_strerror(nullptr);
  // libsndfile counts frames here, not samples: 8820 samples in two channels are 4410 frames.
  sf_writef_float(sound, samples.data(), static_cast<sf_count_t>(samples.size() / channels));
  sf_close(sound);
}

// A listening socket at path, for as long as the object lives.
class BoundSocket {
 public:
  explicit BoundSocket(const fs::path& path) : descriptor_(socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = path.string();
    // sun_path is a small fixed array, and the name is copied with its terminating zero, so a name
    // of exactly the array's size is already too long. In that case bound_ stays false, which the
    // test asserts on before it goes on.
    if (descriptor_ < 0 || name.size() >= sizeof address.sun_path) return;
    std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
    // Binding is what creates the name in the file system as a socket. Closing the descriptor does
    // not remove that name; it goes with the test folder.
    bound_ = bind(descriptor_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~BoundSocket() {
    if (descriptor_ >= 0) close(descriptor_);
  }
  BoundSocket(const BoundSocket&) = delete;
  BoundSocket& operator=(const BoundSocket&) = delete;
  bool bound() const { return bound_; }

 private:
  int descriptor_;
  bool bound_ = false;
};

struct FileFacts {
  fs::file_type type = fs::file_type::none;  // of the name itself, links not followed
  mode_t permissions = 0;                    // of what it leads to
  uid_t owner = 0;
  gid_t group = 0;
  ino_t inode = 0;
};

// Looks at a path in two ways: symlink_status describes the name itself, stat follows links. For a
// link to a file with mode 0640 the type is symlink while permissions, owner, group and inode are
// the target's. A missing name or a link to nothing leaves those four at 0.
FileFacts factsOf(const fs::path& path) {
  FileFacts facts;
  std::error_code error;
  facts.type = fs::symlink_status(path, error).type();
  struct stat status;
  if (stat(path.c_str(), &status) == 0) {
    // The mask drops the file type bits and keeps the permission bits together with set-user-ID,
    // set-group-ID and sticky.
    facts.permissions = status.st_mode & 07777;
    facts.owner = status.st_uid;
    facts.group = status.st_gid;
    facts.inode = status.st_ino;
  }
  return facts;
}

// Gives each test a folder of its own under /tmp and runs the tool with that folder as its working
// directory. Plain names in the arguments therefore mean the same files as file(name) in the test.
// TearDown deletes the folder with everything the test and the tool put there.
class RenderTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place with a unique ending, so the pattern has to be a
    // writable array and not a pointer to a literal.
    char pattern[] = "/tmp/tyx27-render-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path file(const std::string& name) const { return dir_ / name; }

  // Runs the tool in the test folder; stdout and stderr go to files there.
  RunResult run(const std::vector<std::string>& arguments, const RunSettings& settings = {}) {
    const fs::path outPath = dir_ / ".stdout";
    const fs::path errPath = dir_ / ".stderr";
    std::vector<std::string> argv = {TYX27_RENDER_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    // posix_spawn takes an array of char pointers ended by a null pointer. They point into the
    // strings of argv, so argv must not change from here until the child has been started.
    for (std::string& argument : argv) pointers.push_back(argument.data());
    pointers.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both streams go to files, so there is no pipe that could fill up and stall the child while
    // waitForExit() only polls for its end.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The added variables come before the inherited ones. The usual C libraries' getenv takes the
    // first match, so an XDG_CONFIG_HOME given by a test wins over one already set in our own
    // environment.
    std::vector<std::string> environment = settings.environment;
    for (char** variable = environ; *variable; ++variable) environment.push_back(*variable);
    std::vector<char*> environmentPointers;
    for (std::string& variable : environment) environmentPointers.push_back(variable.data());
    environmentPointers.push_back(nullptr);

    // The child inherits the limit; ours is back at once.
    rlimit previousLimit{};
    getrlimit(RLIMIT_AS, &previousLimit);
    if (settings.addressSpaceLimit) {
      rlimit limit = previousLimit;
      // Only the soft limit is lowered. With the hard limit untouched, an ordinary user may raise
      // the soft one again, which the second setrlimit call depends on.
      limit.rlim_cur = settings.addressSpaceLimit;
      setrlimit(RLIMIT_AS, &limit);
    }
    const fs::path previous = fs::current_path();
    // The child takes over the working directory at the moment it is started, so ours is changed
    // just around the call. The tool's own path is looked up from there too, so TYX27_RENDER_PATH
    // has to hold from the test folder.
    fs::current_path(dir_);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0].c_str(), &actions, nullptr, pointers.data(),
                                    environmentPointers.data());
    fs::current_path(previous);
    if (settings.addressSpaceLimit) setrlimit(RLIMIT_AS, &previousLimit);
    posix_spawn_file_actions_destroy(&actions);

    RunResult result;
    if (spawned != 0) {
      // posix_spawn returns the error number itself, so the message is made from that value and
      // not from errno.
      ADD_FAILURE() << "cannot start " << argv[0] << ": " << std::strerror(spawned);
      return result;
    }
    result.exitCode = waitForExit(child);
    result.out = readText(outPath);
    result.err = readText(errPath);
    // The two capture files are deleted before returning, so folderContents() and folderSnapshot()
    // show only what the test and the tool left behind.
    fs::remove(outPath);
    fs::remove(errPath);
    return result;
  }

  // Lists the names directly in the test folder, including those that start with a dot, but does
  // not descend into subfolders.
  std::set<std::string> folderContents() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) names.insert(entry.path().filename());
    return names;
  }

  // Every regular file's bytes, and what every other name is.
  std::map<std::string, std::string> folderSnapshot() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      const std::string name = entry.path().filename();
      // Links have to be asked about first: is_regular_file() follows them, so link.wav would
      // otherwise be recorded with the bytes of in.wav. Names that are neither links nor regular
      // files are never opened, since reading a pipe without a writer would block the test.
      if (entry.is_symlink())
        files[name] = "link to " + fs::read_symlink(entry.path()).string();
      else if (entry.is_regular_file())
        files[name] = readText(entry.path());
      else
        files[name] = "type " + std::to_string(static_cast<int>(entry.status().type()));
    }
    return files;
  }

  // The parameter lines of --list-params, after its header line.
  std::vector<std::string> listParams(const std::vector<std::string>& extra) {
    std::vector<std::string> arguments = extra;
    arguments.push_back("--list-params");
    const RunResult result = run(arguments);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::vector<std::string> listing = lines(result.out);
    if (listing.empty() || listing[0] != "index\tname\tlabel\tdisplay\tvalue") {
      ADD_FAILURE() << "no header line in --list-params";
      return listing;
    }
    // With the header gone, entry i is the line of parameter i. listedValue() and the tests index
    // the list that way.
    listing.erase(listing.begin());
    return listing;
  }

  // The value column of the --list-params line of one parameter index.
  std::string listedValue(const std::vector<std::string>& extra, size_t index) {
    const std::vector<std::string> listing = listParams(extra);
    // The words in brackets cannot equal a printed number, so a missing or malformed line fails
    // the caller's comparison and shows the cause in its message.
    if (index >= listing.size()) return "<missing>";
    const std::vector<std::string> columns = fields(listing[index]);
    return columns.size() == 5 ? columns[4] : "<malformed>";
  }

  fs::path dir_;
};

TEST_F(RenderTool, DemoRendersWithoutInputFileOrPluginPath) {
  // The only argument names the output; with no input given the tool renders a phrase of its own.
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
      // Every sample is checked by itself because std::max(peak, NaN) keeps peak: a NaN would
      // leave no trace in the peak comparisons further down.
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
  // The count and the running index in the first column pin the parameter order. Other tests pass
  // bare numbers such as 2 for Main Mix and depend on it.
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
  // One run names the parameter by its index, the other by its name in lower case, although the
  // listing spells it Main Mix. Both must land on parameter 2.
  EXPECT_EQ(listedValue({"--param", "2=0.25"}, 2), "0.250000");
  EXPECT_EQ(listedValue({"--param", "main mix=0.25"}, 2), "0.250000");
}

struct BypassCase {
  const char* name;
  int channels;
  int format;
};
// GoogleTest finds PrintTo by argument-dependent lookup and shows the case by this name in its
// messages; without it the bytes of the struct would be printed.
void PrintTo(const BypassCase& c, std::ostream* os) {
  *os << c.name;
}

class BypassedRender : public RenderTool, public ::testing::WithParamInterface<BypassCase> {};

TEST_P(BypassedRender, ReproducesTheInputExactlyAndKeepsItsFormat) {
  const BypassCase& c = GetParam();
  constexpr sf_count_t kFrames = 57331;
  // The tail asked for with --tail 0.5, in frames: 0.5 * 44100 = 22050.
  constexpr int kTailFrames = 22050;
  const std::vector<float> input = testSignal(c.channels, kFrames);
  writeAudio(file("in.wav"), c.format, c.channels, input);
  // Writing as 16 or 24 bits has already rounded the noise. Comparing with the samples read back,
  // and not with testSignal's floats, lets the check below ask for exact equality in every format.
  const AudioFile written = readAudio(file("in.wav"));  // as the file stores it

  const RunResult result = run({"--param", "Main Bypass=1", "--tail", "0.5", "in.wav", "out.wav"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const AudioFile output = readAudio(file("out.wav"));
  EXPECT_EQ(output.info.format, c.format);
  // The output is stereo even for a mono input, whose single channel is then expected on both
  // sides.
  ASSERT_EQ(output.info.channels, 2);
  ASSERT_EQ(output.info.frames, kFrames + kTailFrames);
  for (sf_count_t frame = 0; frame < kFrames; ++frame) {
    for (int channel = 0; channel < 2; ++channel) {
      const float expected = written.at(frame, c.channels == 2 ? channel : 0);
      ASSERT_EQ(output.at(frame, channel), expected) << "frame " << frame << " channel " << channel;
    }
  }
  // Past the input only silence went in, so a bypassed plug-in must give exact zeros there and not
  // a fading echo.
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
  // An empty formatOption leaves --format out altogether, which lets a case test the tool's
  // default and not just the spelled-out choice "input".
  if (*c.formatOption) arguments.insert(arguments.end(), {"--format", c.formatOption});
  arguments.insert(arguments.end(), {"in.wav", c.output});
  const RunResult result = run(arguments);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(readAudio(file(c.output)).info.format, c.expected);
}

// The input is always 16-bit WAV, so the cases that keep the input's samples expect PCM_16 in
// whatever container the extension selects. Ogg is different: its expected format is Vorbis even
// when float is asked for.
INSTANTIATE_TEST_SUITE_P(
    Choices, OutputFormat,
    ::testing::Values(
        FormatCase{"WavKeepsInput", "out.wav", "", SF_FORMAT_WAV | SF_FORMAT_PCM_16},
        FormatCase{"WavFloat", "out.wav", "float", SF_FORMAT_WAV | SF_FORMAT_FLOAT},
        FormatCase{"FlacKeepsInput", "out.flac", "input", SF_FORMAT_FLAC | SF_FORMAT_PCM_16},
        FormatCase{"AiffKeepsInput", "out.aiff", "", SF_FORMAT_AIFF | SF_FORMAT_PCM_16},
        FormatCase{"OggFloat", "out.ogg", "float", SF_FORMAT_OGG | SF_FORMAT_VORBIS}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

// Each case is one command line that must be refused. The files it names are all prepared by the
// test itself, the same set for every case.
struct BadInputCase {
  const char* name;
  std::vector<std::string> arguments;  // the existing output is out.wav
  const char* message;                 // part of the one-line error
};
void PrintTo(const BadInputCase& c, std::ostream* os) {
  *os << c.name;
}

class BadInput : public RenderTool, public ::testing::WithParamInterface<BadInputCase> {};

// Builds one folder holding every kind of awkward file, records it, runs the case's command and
// compares the folder afterwards. A refusal is thus checked not only for its message but also for
// leaving every file alone, including those the command never named.
TEST_P(BadInput, FailsWithOneLineAndLeavesFilesAlone) {
  const BadInputCase& c = GetParam();
  writeAudio(file("in.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, testSignal(2, 4410));
  std::ofstream(file("notes.txt")) << "not a sound\n";
  // One byte less than the 13400 of a state; long.state has one byte more. Together they test the
  // size check from both sides.
  std::ofstream(file("short.state"), std::ios::binary) << std::string(13399, '\x01');
  const std::string precious = "an earlier render the user wants to keep";
  std::ofstream(file("out.wav"), std::ios::binary) << precious;
  fs::create_symlink("in.wav", file("link.wav"));
  // A copy, so a tool that did write over its plug-in would damage only this file and not the
  // built module other tests load.
  fs::copy_file(TYX27_MODULE_PATH, file("module-copy.so"));
  fs::create_directory(file("folder"));
  std::ofstream(file("empty.wav"), std::ios::binary).flush();
  writeAudio(file("at384k.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, testSignal(2, 4410), 384000);
  writeAudio(file("at4000.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, testSignal(2, 441), 4000);
  // Files that are no state: of a state's size but foreign, and one byte too long.
  std::ofstream(file("foreign.state"), std::ios::binary) << std::string(13400, '\x01');
  std::ofstream(file("long.state"), std::ios::binary) << std::string(13401, '\x01');
  // Names that are no regular file.
  ASSERT_EQ(mkfifo(file("pipe.wav").c_str(), 0644), 0);
  const BoundSocket socket(file("socket.wav"));
  ASSERT_TRUE(socket.bound());
  fs::create_symlink("/dev/null", file("null.wav"));
  // The folder is recorded only after all files exist. Anything created below this point would
  // count as left behind by the tool.
  const std::set<std::string> before = folderContents();
  const std::map<std::string, std::string> contents = folderSnapshot();

  const RunResult result = run(c.arguments);
  EXPECT_NE(result.exitCode, 0);
  const std::vector<std::string> errorLines = lines(result.err);
  ASSERT_EQ(errorLines.size(), 1u) << result.err;
  // rfind with position 0 can match only at the very start, which makes it a test for the prefix.
  EXPECT_EQ(errorLines[0].rfind("tyx27-render: ", 0), 0u) << errorLines[0];
  EXPECT_NE(errorLines[0].find(c.message), std::string::npos) << errorLines[0];
  EXPECT_EQ(readText(file("out.wav")), precious);
  EXPECT_EQ(folderContents(), before) << "no temporary or state file left behind";
  // The maps are compared inside EXPECT_TRUE because EXPECT_EQ would print both on a failure, with
  // all the bytes of the copied module.
  EXPECT_TRUE(folderSnapshot() == contents) << "every file keeps its bytes, every name its kind";
}

// Each message is a part of the line the tool prints, so rewording an error in the tool means
// changing it here too. The input has 4410 frames at 44100 Hz and lasts 0.1 s; with --tail 0 a
// control change at 30 s therefore lies after the end. foreign.state has the right size but
// foreign content, so with --load-state it gets as far as the plug-in, whose answer is part of the
// expected message.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadInput,
    ::testing::Values(
        BadInputCase{"MissingInput",
                     {"missing.wav", "out.wav"},
                     "cannot read audio file missing.wav: there is no such file"},
        BadInputCase{"InputIsAFolder",
                     {"folder", "out.wav"},
                     "cannot read audio file folder: it is a folder"},
        BadInputCase{"EmptyInput",
                     {"empty.wav", "out.wav"},
                     "cannot read audio file empty.wav: the file is empty (0 bytes)"},
        BadInputCase{"NonAudioInput",
                     {"notes.txt", "out.wav"},
                     "cannot read audio file notes.txt: not a sound file"},
        BadInputCase{"LoadStateFromAFolder",
                     {"--load-state", "folder", "in.wav", "out.wav"},
                     "cannot read state file folder: it is a folder"},
        BadInputCase{"LoadStateFromAPipeWithoutWriter",
                     {"--load-state", "pipe.wav", "in.wav", "out.wav"},
                     "cannot read state file pipe.wav: it is a named pipe (FIFO), not a regular "
                     "file"},
        BadInputCase{"LoadStateFromAnEndlessDevice",
                     {"--load-state", "/dev/zero", "in.wav", "out.wav"},
                     "cannot read state file /dev/zero: it is a character device"},
        BadInputCase{"LoadStateOneByteTooLong",
                     {"--load-state", "long.state", "in.wav", "out.wav"},
                     "long.state: it is no Tyx 27 state (larger than the 13400 bytes of a state)"},
        BadInputCase{"LoadStateOneByteTooShort",
                     {"--load-state", "short.state", "in.wav", "out.wav"},
                     "short.state: it is no Tyx 27 state (13399 bytes, where a state has 13400)"},
        BadInputCase{"MissingStateFile",
                     {"--load-state", "missing.state", "in.wav", "out.wav"},
                     "cannot read state file missing.state: there is no such file"},
        BadInputCase{"OutputIsTheInput",
                     {"in.wav", "in.wav"},
                     "refusing to overwrite input in.wav with output in.wav"},
        BadInputCase{"OutputLinksToTheInput", {"in.wav", "link.wav"}, "they are the same file"},
        BadInputCase{"InputLinksToTheOutput", {"link.wav", "./in.wav"}, "they are the same file"},
        BadInputCase{"StateOverTheInput",
                     {"--save-state", "in.wav", "in.wav", "out.wav"},
                     "refusing to overwrite input in.wav with --save-state file in.wav"},
        BadInputCase{"StateOverTheOutput",
                     {"--save-state", "out.wav", "in.wav", "out.wav"},
                     "output out.wav and --save-state file out.wav are the same file"},
        BadInputCase{"StateOverTheLoadedState",
                     {"--load-state", "short.state", "--save-state", "short.state"},
                     "refusing to overwrite --load-state file short.state"},
        BadInputCase{"OutputOverThePlugin",
                     {"--plugin", "module-copy.so", "--save-state", "module-copy.so"},
                     "refusing to overwrite plug-in module-copy.so"},
        BadInputCase{"OutputIsAFolder", {"in.wav", "folder"}, "it is a folder; give a file name"},
        BadInputCase{"OutputIsAPipe",
                     {"in.wav", "pipe.wav"},
                     "refusing to replace output pipe.wav: it is a named pipe (FIFO), not a "
                     "regular file"},
        BadInputCase{"OutputIsASocket",
                     {"in.wav", "socket.wav"},
                     "refusing to replace output socket.wav: it is a socket"},
        BadInputCase{"OutputLinksToADevice",
                     {"in.wav", "null.wav"},
                     "refusing to replace output null.wav: it is a character device"},
        BadInputCase{"StateIntoAPipe",
                     {"--save-state", "pipe.wav"},
                     "refusing to replace --save-state file pipe.wav: it is a named pipe"},
        BadInputCase{"ScreenshotIntoAPipe",
                     {"--screenshot", "pipe.wav"},
                     "refusing to replace --screenshot file pipe.wav: it is a named pipe"},
        BadInputCase{"StateOverAFileThatIsNoState",
                     {"--save-state", "notes.txt", "in.wav", "out.wav"},
                     "refusing to replace --save-state file notes.txt: it is no Tyx 27 state; "
                     "give --force to replace it anyway"},
        BadInputCase{"StateOverAForeignFileOfAStatesSize",
                     {"--save-state", "foreign.state"},
                     "--save-state file foreign.state: it is no Tyx 27 state; give --force"},
        BadInputCase{"MissingStateFolder",
                     {"--save-state", "nowhere/a.state", "in.wav", "out.wav"},
                     "the folder nowhere does not exist"},
        BadInputCase{"MissingStateFolderWritesNoAudio",
                     {"--save-state", "nowhere/a.state", "in.wav", "fresh.wav"},
                     "the folder nowhere does not exist"},
        BadInputCase{"RateAboveTheRange",
                     {"at384k.wav", "out.wav"},
                     "sample rate 384000 Hz is outside 4096..200000 Hz"},
        BadInputCase{"RateBelowTheRange",
                     {"at4000.wav", "out.wav"},
                     "sample rate 4000 Hz is outside 4096..200000 Hz"},
        BadInputCase{"RateOptionAboveTheRange",
                     {"--rate", "384000", "out.wav"},
                     "--rate: 384000 is outside 4096..200000 Hz"},
        BadInputCase{"RateOptionBelowTheRange",
                     {"--rate", "4000", "out.wav"},
                     "--rate: 4000 is outside 4096..200000 Hz"},
        BadInputCase{"TempoBelowTheRange",
                     {"--tempo", "29", "in.wav", "out.wav"},
                     "--tempo: 29 is outside 30..400 BPM"},
        BadInputCase{"TempoAboveTheRange",
                     {"--tempo", "401", "in.wav", "out.wav"},
                     "--tempo: 401 is outside 30..400 BPM"},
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
            {"--load-state", "foreign.state", "--save-state", "saved.state", "in.wav", "out.wav"},
            "(effSetChunk answered -1)"},
        BadInputCase{"ControlChangeAfterTheEnd",
                     {"--cc", "21=64@30", "--tail", "0", "in.wav", "out.wav"},
                     "lies after the end"},
        BadInputCase{"UnknownOutputType", {"in.wav", "out.xyz"}, "cannot tell the output format"},
        BadInputCase{"MissingOutputFolder",
                     {"in.wav", "nowhere/out.wav"},
                     "the folder nowhere does not exist"}),
    [](const ::testing::TestParamInfo<BadInputCase>& info) { return info.param.name; });

TEST_F(RenderTool, SavedStateLoadsBackIntoTheSameState) {
  const RunResult save =
      run({"--param", "DlyL Fb=0.3", "--param", "Main Mix=0.7", "--save-state", "a.state"});
  ASSERT_EQ(save.exitCode, 0) << save.err;
  ASSERT_GT(fs::file_size(file("a.state")), 16u);

  // A new process loads the file, so the values can come only from the state and not from the
  // options of the first run.
  const std::vector<std::string> listing = listParams({"--load-state", "a.state"});
  ASSERT_GT(listing.size(), 3u);
  EXPECT_EQ(fields(listing[2])[4], "0.700000");
  EXPECT_EQ(fields(listing[3])[4], "0.300000");

  const RunResult resave = run({"--load-state", "a.state", "--save-state", "b.state"});
  ASSERT_EQ(resave.exitCode, 0) << resave.err;
  // Comparing the bytes covers the whole state, including whatever --list-params does not show.
  EXPECT_EQ(readText(file("b.state")), readText(file("a.state")));
}

// What a replaced output keeps: a link stays a link to the file it names, and
// the file its permission bits, owner and group.
struct ReplacedOutputCase {
  const char* name;
  std::vector<std::string> arguments;  // the output named as OUTPUT
  const char* extension;
};
void PrintTo(const ReplacedOutputCase& c, std::ostream* os) {
  *os << c.name;
}

class ReplacedOutput : public RenderTool, public ::testing::WithParamInterface<ReplacedOutputCase> {
 protected:
  // The arguments with OUTPUT replaced by the name given and the case's extension.
  std::vector<std::string> with(const std::string& output) const {
    // Only an argument that is OUTPUT as a whole is replaced. In the State case with("link") turns
    // --save-state OUTPUT into --save-state link.state.
    std::vector<std::string> arguments = GetParam().arguments;
    for (std::string& argument : arguments)
      if (argument == "OUTPUT") argument = output + GetParam().extension;
    return arguments;
  }
  fs::path real() const { return file(std::string("real") + GetParam().extension); }
  fs::path link() const { return file(std::string("link") + GetParam().extension); }
};

// The first run makes the real file, which then gets its owner, mode and a link pointing to it.
// The second run writes the same content through the link. Afterwards the link must still be one,
// and the file behind it must be a new one with the old one's bytes, mode and owner.
TEST_P(ReplacedOutput, KeepsItsLinkPermissionsAndOwner) {
  writeAudio(file("in.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, testSignal(2, 4410));
  const RunResult first = run(with("real"));
  ASSERT_EQ(first.exitCode, 0) << first.err;
  // Only root may give a file away; anyone else keeps their own, which holds too.
  const uid_t owner = geteuid() == 0 ? 4321 : geteuid();
  // As root the IDs differ from those of the process, so a newly made file carries them only if
  // the tool passes them on.
  const gid_t group = geteuid() == 0 ? 8765 : getegid();
  ASSERT_EQ(chown(real().c_str(), owner, group), 0);
  ASSERT_EQ(chmod(real().c_str(), 0640), 0);
  // The target is a bare file name, which is resolved from the folder the link lies in and not
  // from the working directory.
  fs::create_symlink(real().filename(), link());
  const std::string firstBytes = readText(real());
  // Both renders give the same bytes, so the content cannot tell a replaced file from one written
  // in place or not written at all. The inode can.
  const ino_t before = factsOf(real()).inode;

  const RunResult second = run(with("link"));
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(factsOf(link()).type, fs::file_type::symlink);
  EXPECT_EQ(fs::read_symlink(link()), real().filename());
  const FileFacts facts = factsOf(real());
  EXPECT_EQ(facts.type, fs::file_type::regular);
  EXPECT_NE(facts.inode, before) << "the file the link names was replaced";
  EXPECT_EQ(readText(real()), firstBytes) << "by the same render";
  EXPECT_EQ(facts.permissions, 0640u);
  EXPECT_EQ(facts.owner, owner);
  EXPECT_EQ(facts.group, group);
  EXPECT_EQ(folderContents(),
            (std::set<std::string>{"in.wav", link().filename(), real().filename()}));
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, ReplacedOutput,
    ::testing::Values(ReplacedOutputCase{"Audio", {"--tail", "0", "in.wav", "OUTPUT"}, ".wav"},
                      ReplacedOutputCase{"State", {"--save-state", "OUTPUT"}, ".state"},
                      ReplacedOutputCase{"Screenshot", {"--screenshot-raw", "OUTPUT"}, ".rgba"}),
    [](const ::testing::TestParamInfo<ReplacedOutputCase>& info) { return info.param.name; });

TEST_F(RenderTool, AudioOutputThroughALinkToNothingYetCreatesTheFile) {
  // The link is made while its target does not exist, which create_symlink allows. Only the folder
  // renders is there when the tool runs, so the tool has to create the file where the link points
  // and leave the link itself as it is.
  fs::create_symlink("renders/demo.wav", file("demo.wav"));
  fs::create_directory(file("renders"));
  const RunResult result = run({"--tail", "0", "demo.wav"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_TRUE(fs::is_symlink(file("demo.wav")));
  EXPECT_GT(readAudio(file("renders/demo.wav")).info.frames, 0);
}

// --save-state replaces what has the form of a Tyx 27 state, in either byte
// order, and anything else only when told to.
TEST_F(RenderTool, SaveStateReplacesOnlyStatesUnlessForced) {
  ASSERT_EQ(run({"--save-state", "own.state"}).exitCode, 0);
  // Saved without any --param, so this is the default state. The comparisons with it further down
  // hold because those runs set no parameter either.
  const std::string state = readText(file("own.state"));
  ASSERT_EQ(state.size(), 13400u);
  EXPECT_EQ(state.substr(4, 4), "72XT") << "the unique ID, little-endian";

  std::string reversed = state;
  // Turns bytes 4 to 7 around, "72XT" becoming "TX27", and leaves the rest as it was. The tool
  // must recognise this file as a state as well and replace it without --force.
  std::reverse(reversed.begin() + 4, reversed.begin() + 8);
  std::ofstream(file("other-order.state"), std::ios::binary) << reversed;
  const RunResult again = run({"--param", "Main Mix=0.2", "--save-state", "own.state"});
  EXPECT_EQ(again.exitCode, 0) << again.err;
  const RunResult swapped = run({"--save-state", "other-order.state"});
  EXPECT_EQ(swapped.exitCode, 0) << swapped.err;
  EXPECT_EQ(readText(file("other-order.state")), state);

  const std::string document = "a letter that happens to be named like a state";
  std::ofstream(file("letter.state"), std::ios::binary) << document;
  const RunResult refused = run({"--save-state", "letter.state"});
  EXPECT_NE(refused.exitCode, 0);
  EXPECT_NE(refused.err.find("give --force to replace it anyway"), std::string::npos)
      << refused.err;
  // The refusal must come before the file is opened for writing: its text has to be whole
  // afterwards.
  EXPECT_EQ(readText(file("letter.state")), document);
  const RunResult forced = run({"--force", "--save-state", "letter.state"});
  EXPECT_EQ(forced.exitCode, 0) << forced.err;
  EXPECT_EQ(readText(file("letter.state")), state);

  const RunResult help = run({"--help"});
  EXPECT_NE(help.out.find("--force"), std::string::npos) << "the help names the option";
}

// Files that would fill the memory if they were read whole are refused before
// anything is read, and no message names a library's exception.
TEST_F(RenderTool, StateFilesOfAnyLengthAreRefusedWithoutBeingRead) {
  constexpr uintmax_t kThreeGiB = uintmax_t{3} << 30;
  // resize_file needs a file that exists, so an empty one is created first.
  std::ofstream(file("huge.state"), std::ios::binary).flush();
  fs::resize_file(file("huge.state"), kThreeGiB);  // sparse: takes no room
  RunSettings settings;
  // Room enough for the tool, too little to read a large file whole.
  if (canLimitAddressSpace()) settings.addressSpaceLimit = rlim_t{2} << 30;
  // The file of 3 GiB is larger than the 2 GiB limit, where one is set, and /dev/zero has no end.
  // Reading either of them whole could not succeed.
  for (const char* state : {"huge.state", "/dev/zero"}) {
    SCOPED_TRACE(state);
    const RunResult result = run({"--load-state", state, "--list-presets"}, settings);
    EXPECT_NE(result.exitCode, 0);
    // --list-presets prints to stdout as soon as it gets its turn, so empty output shows that the
    // state file was turned down earlier.
    EXPECT_EQ(result.out, "") << "refused before the plug-in runs";
    const std::vector<std::string> errorLines = lines(result.err);
    ASSERT_EQ(errorLines.size(), 1u) << result.err;
    EXPECT_NE(errorLines[0].find("cannot read state file"), std::string::npos) << errorLines[0];
    // A text such as std::bad_alloc would show that the tool had tried to make room for the file
    // and passed the library's exception on to the user.
    EXPECT_EQ(errorLines[0].find("std::"), std::string::npos) << errorLines[0];
    EXPECT_EQ(errorLines[0].find("alloc"), std::string::npos) << errorLines[0];
  }
}

// A WAV file cut short renders what it holds, and says so with both counts.
TEST_F(RenderTool, InputShorterThanItsHeaderRendersWhatIsThereAndWarns) {
  constexpr sf_count_t kDeclared = 44100;
  constexpr sf_count_t kPresent = 30000;
  constexpr int kFrameBytes = 8;  // stereo float
  writeAudio(file("whole.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, testSignal(2, kDeclared));
  const std::string whole = readText(file("whole.wav"));
  // A chunk begins with a name of 4 bytes and a size of 4 bytes, so the samples start 8 bytes
  // after the position where "data" was found.
  const size_t dataStart = whole.find("data") + 8;
  // When "data" is not found, npos + 8 wraps around to 7, and the same sum on the right side
  // catches exactly that value.
  ASSERT_NE(dataStart, std::string::npos + 8);
  ASSERT_EQ(whole.size(), dataStart + kDeclared * kFrameBytes) << "data is the last chunk";
  // Keeps the header, which still declares 44100 frames, and 30000 * 8 + 3 = 240003 bytes of
  // samples. That is 30000 whole frames and three bytes of the next one, which must not turn into
  // a frame of its own.
  std::ofstream(file("cut.wav"), std::ios::binary)
      << whole.substr(0, dataStart + kPresent * kFrameBytes + 3);  // and part of a frame

  const RunResult result = run({"--param", "Main Bypass=1", "--tail", "0", "cut.wav", "out.wav"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::vector<std::string> warning = lines(result.err);
  ASSERT_EQ(warning.size(), 1u) << result.err;
  EXPECT_EQ(warning[0].rfind("tyx27-render: warning: cut.wav", 0), 0u) << warning[0];
  EXPECT_NE(warning[0].find(std::to_string(kPresent)), std::string::npos) << warning[0];
  EXPECT_NE(warning[0].find(std::to_string(kDeclared)), std::string::npos) << warning[0];

  const AudioFile output = readAudio(file("out.wav"));
  const AudioFile source = readAudio(file("whole.wav"));
  // The output's length follows the frames really present and not the number declared in the
  // header.
  ASSERT_EQ(output.info.frames, kPresent);
  for (size_t i = 0; i < output.samples.size(); ++i)
    ASSERT_EQ(output.samples[i], source.samples[i]) << "sample " << i;

  const RunResult intact = run({"--param", "Main Bypass=1", "--tail", "0", "whole.wav", "out.wav"});
  ASSERT_EQ(intact.exitCode, 0) << intact.err;
  EXPECT_EQ(intact.err, "") << "a whole file renders without a word";
}

// A long input streams through in blocks from the file to the file: it renders
// whole where holding it in memory would not fit.
TEST_F(RenderTool, LongInputRendersWholeInLittleMemory) {
  if (!canLimitAddressSpace()) GTEST_SKIP() << "the sanitizers reserve more than the limit";
  constexpr sf_count_t kFrames = 16'000'003;  // 64 MB of 16-bit stereo, 128 MB as floats
  // Holding the input as floats takes 16000003 * 2 * 4 bytes, about 128 MB. Together with an
  // output of the same size that leaves only some 12 MB of the limit for the program and its
  // libraries, so a tool that keeps both whole does not get through.
  constexpr rlim_t kLimit = rlim_t{256} << 20;
  {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 2;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* sound = sf_open(file("long.wav").c_str(), SFM_WRITE, &info);
    ASSERT_NE(sound, nullptr) << sf_strerror(nullptr);
    std::vector<short> block(2 * 65536);
    uint32_t state = 1;
    for (sf_count_t done = 0; done < kFrames; done += 65536) {
      // The last block is shorter: 244 full blocks cover 15990784 frames, and 9219 remain.
      const sf_count_t count = std::min<sf_count_t>(65536, kFrames - done);
      for (sf_count_t i = 0; i < 2 * count; ++i) {
        state = state * 1664525u + 1013904223u;
        // Shifting the signed state right by 18 leaves 14 bits, so the samples lie in -8192..8191.
        // That is a quarter of the 16-bit range and far from clipping.
        block[static_cast<size_t>(i)] = static_cast<short>(static_cast<int32_t>(state) >> 18);
      }
      ASSERT_EQ(sf_writef_short(sound, block.data(), count), count);
    }
    sf_close(sound);
  }
  RunSettings settings;
  settings.addressSpaceLimit = kLimit;
  // Blocks of 1000 frames do not divide the length: the last one holds only 3 frames, which must
  // not be lost or padded.
  const RunResult result =
      run({"--param", "Main Bypass=1", "--tail", "0", "--block", "1000", "long.wav", "out.wav"},
          settings);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  // This compares the headers too. Both files are 16-bit stereo WAV at the same rate and of the
  // same length.
  EXPECT_EQ(readText(file("out.wav")), readText(file("long.wav"))) << "bypassed, byte for byte";
}

// Closing an instance stores its dialog paths; unchanged ones are left alone,
// so a run that changes nothing touches no file of the settings store.
TEST_F(RenderTool, RunThatChangesNoSettingLeavesTheStoreUntouched) {
  fs::create_directory(file("config"));
  RunSettings settings;
  // Sends the settings store into the test folder, so the user's own settings are neither read nor
  // changed and the first run finds an empty store.
  settings.environment = {"XDG_CONFIG_HOME=" + file("config").string()};
  ASSERT_EQ(run({"--list-presets"}, settings).exitCode, 0);
  const fs::path store = file("config") / "Vantrel" / "Tyx27";
  // Inodes are compared, not contents: a value written again as a new file with the same bytes
  // would look unchanged by its content but have another inode.
  std::map<std::string, ino_t> stored;
  for (const auto& entry : fs::directory_iterator(store))
    stored[entry.path().filename()] = factsOf(entry.path()).inode;
  // Without this check two empty maps would count as equal, and the test would pass although
  // nothing had ever been stored.
  ASSERT_FALSE(stored.empty()) << "the first run stores the paths";

  ASSERT_EQ(run({"--list-presets"}, settings).exitCode, 0);
  std::map<std::string, ino_t> after;
  for (const auto& entry : fs::directory_iterator(store))
    after[entry.path().filename()] = factsOf(entry.path()).inode;
  EXPECT_EQ(after, stored) << "every value the same file as before";
}

TEST_F(RenderTool, PresetByNameAndByIndexSelectTheSamePreset) {
  const RunResult presets = run({"--list-presets"});
  ASSERT_EQ(presets.exitCode, 0) << presets.err;
  const std::vector<std::string> names = lines(presets.out);
  // The list counts from 0, as names[3] carrying the index 3 confirms below, so the 61 presets
  // have the indices 0 to 60.
  ASSERT_EQ(names.size(), 61u);
  const std::vector<std::string> third = fields(names[3]);
  ASSERT_EQ(third.size(), 2u);
  ASSERT_EQ(third[0], "3");

  // The two runs differ only in how they name the preset; equal state files then mean the same
  // preset with the same parameter values.
  ASSERT_EQ(run({"--preset", "3", "--save-state", "by-index.state"}).exitCode, 0);
  ASSERT_EQ(run({"--preset", third[1], "--save-state", "by-name.state"}).exitCode, 0);
  const std::string state = readText(file("by-index.state"));
  EXPECT_EQ(readText(file("by-name.state")), state);
  ASSERT_GE(state.size(), 16u);
  int32_t current = -1;
  // Bytes 12 to 15 of the state hold the number of the current preset. memcpy reads them without
  // asking for any alignment of the string's buffer.
  std::memcpy(&current, state.data() + 12, sizeof(current));
  EXPECT_EQ(current, 3);
}

TEST_F(RenderTool, ControlChangeDuringTheRenderReachesThePlugin) {
  writeAudio(file("in.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, testSignal(2, 44100));
  // Controller 21 moves Main Mix in the default assignment.
  const RunResult render = run({"--param", "Main Mix=0.5", "--cc", "21=0@0.5", "--save-state",
                                "after.state", "in.wav", "out.wav"});
  ASSERT_EQ(render.exitCode, 0) << render.err;
  // The render starts with Main Mix at 0.5, and controller 21 gets the value 0 at 0.5 s, halfway
  // through the one-second input. The saved state must show 0, so the change reached the plug-in
  // and the state was taken after it.
  EXPECT_EQ(listedValue({"--load-state", "after.state"}, 2), "0.000000");
}

// A quarter-note echo of a click shows which tempo the plug-in was given.
struct TempoCase {
  const char* name;
  std::vector<std::string> tempo;  // the option, or none
  // A quarter note lasts 60 / tempo seconds. At 90 BPM that is 0.6667 s, or 29400 frames at 44100
  // Hz; at 120 BPM it is 0.5 s, or 22050 frames.
  sf_count_t echoFrame;
};

void PrintTo(const TempoCase& c, std::ostream* os) {
  *os << c.name;
}

class HostTempo : public RenderTool, public ::testing::WithParamInterface<TempoCase> {};

TEST_P(HostTempo, ReachesThePluginAsTimeInformation) {
  const TempoCase& c = GetParam();
  // Two seconds, so the latest echo expected, at frame 44100, still falls inside the render
  // although --tail is 0.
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
  // Main Mix at 1 leaves only the wet signal, so the loudest frame is the echo and not the click
  // at frame 0. Only the left channel is searched. With equal values the earlier frame stays.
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

// Settings given on the command line are in force from the first sample: a
// click at 0 s sounds exactly as the same click a second later.
struct StartCase {
  const char* name;
  std::vector<std::string> wetOnly;  // how Main Mix reaches 1
};
void PrintTo(const StartCase& c, std::ostream* os) {
  *os << c.name;
}

class StartSettings : public RenderTool, public ::testing::WithParamInterface<StartCase> {
 protected:
  static constexpr sf_count_t kSecond = 44100;
  // One 90 ms echo on each side, the VCO clock off.
  const std::vector<std::string> slapback = {
      "--param", "Vco On=0",        "--param", "DlyL Range=0.17",
      "--param", "DlyR Range=0.17", "--param", "DlyL Time=0.9",
      "--param", "DlyR Time=0.9",   "--param", "DlyL Fb=0",
      "--param", "DlyR Fb=0",       "--tail",  "0.5"};

  void writeTwoClicks() {
    std::vector<float> clicks(2 * 2 * kSecond, 0.0f);
    clicks[0] = clicks[1] = 0.5f;
    // Samples are interleaved, so the second click at frame 44100 sits at the indices 88200 and
    // 88201.
    clicks[2 * kSecond] = clicks[2 * kSecond + 1] = 0.5f;
    writeAudio(file("clicks.wav"), SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2, clicks);
  }

  // Renders the clicks; expects the first second to repeat the second one.
  void expectBothClicksAlike(const std::vector<std::string>& settings, const char* output) {
    std::vector<std::string> arguments = settings;
    arguments.insert(arguments.end(), {"clicks.wav", output});
    const RunResult result = run(arguments);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const AudioFile echo = readAudio(file(output));
    // The loop below also reads one second ahead of each frame, up to frame 88199, so that many
    // frames must be there first.
    ASSERT_GE(echo.info.frames, 2 * kSecond);
    float peak = 0.0f;
    for (sf_count_t frame = 0; frame < kSecond; ++frame) {
      for (int channel = 0; channel < 2; ++channel) {
        peak = std::max(peak, std::fabs(echo.at(frame, channel)));
        // The echo comes after 90 ms and there is no feedback, so the first click has died away
        // long before the second one. If a setting took effect only gradually, or after the start,
        // the first second would differ from the second.
        ASSERT_NEAR(echo.at(frame, channel), echo.at(frame + kSecond, channel), 1e-6f)
            << "frame " << frame << " channel " << channel;
      }
    }
    // Two silent seconds would match each other too, so the echo has to be seen as well.
    EXPECT_GT(peak, 0.1f) << "the echo is there";
    EXPECT_LT(std::fabs(echo.at(0, 0)), 1e-6f) << "no dry signal";
  }
};

TEST_P(StartSettings, TheFirstClickSoundsLikeTheSecond) {
  writeTwoClicks();
  // This case needs a file to load. An extra run saves the echo settings with Main Mix at 1 to
  // wet.state, which the case's own arguments then name.
  if (std::string(GetParam().name) == "LoadedState") {
    std::vector<std::string> save = slapback;
    save.insert(save.end(), {"--param", "Main Mix=1", "--save-state", "wet.state"});
    ASSERT_EQ(run(save).exitCode, 0);
  }
  std::vector<std::string> settings = GetParam().wetOnly;
  // The loaded state must bring the echo settings by itself; giving them on the command line as
  // well would hide any it failed to restore. For the other cases slapback goes in front of the
  // option that raises Main Mix.
  if (std::string(GetParam().name) != "LoadedState")
    settings.insert(settings.begin(), slapback.begin(), slapback.end());
  expectBothClicksAlike(settings, "echo.wav");
}

INSTANTIATE_TEST_SUITE_P(
    Means, StartSettings,
    ::testing::Values(StartCase{"Parameter", {"--param", "Main Mix=1"}},
                      // Controller 21 moves Main Mix in the default assignment.
                      StartCase{"ControlChangeAtZero", {"--cc", "21=127@0"}},
                      StartCase{"LoadedState", {"--load-state", "wet.state", "--tail", "0.5"}}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return info.param.name; });

// TEST_F runs this once and without a parameter, so GetParam() must not be used here; the settings
// come straight from slapback.
TEST_F(StartSettings, PrerollIsRenderedAndDropped) {
  writeTwoClicks();
  std::vector<std::string> settings = slapback;
  settings.insert(settings.end(), {"--param", "Main Mix=1"});
  expectBothClicksAlike(settings, "plain.wav");
  // At 44100 Hz 0.7 s are 30870 frames, which is 30 blocks of 1024 and 150 frames more. The part
  // to be dropped is therefore no whole number of blocks, and an error in counting it would shift
  // the output against the plain render.
  settings.insert(settings.end(), {"--preroll", "0.7", "--block", "1024"});
  expectBothClicksAlike(settings, "preroll.wav");
  const AudioFile plain = readAudio(file("plain.wav"));
  const AudioFile preroll = readAudio(file("preroll.wav"));
  EXPECT_EQ(preroll.info.frames, plain.info.frames) << "the pre-roll is not in the file";
  ASSERT_EQ(preroll.samples.size(), plain.samples.size());
  for (size_t i = 0; i < plain.samples.size(); ++i)
    ASSERT_NEAR(preroll.samples[i], plain.samples[i], 1e-6f) << "sample " << i;
}

// Integer samples cannot hold what lies outside -1..1: the user hears of each one.
TEST_F(RenderTool, ClippingToIntegerSamplesIsCountedAndReported) {
  // Noise between -0.5 and 0.5 at four times the gain reaches from -2 to 2, so roughly half of the
  // 44100 samples end up outside -1..1.
  writeAudio(file("in.wav"), SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, testSignal(2, 22050));
  const std::vector<std::string> loud = {"--param",    "Main Out=1", "--param",
                                         "Main Mix=0", "--tail",     "0"};
  std::vector<std::string> arguments = loud;
  arguments.insert(arguments.end(), {"--format", "float", "in.wav", "loud-float.wav"});
  const RunResult asFloat = run(arguments);
  ASSERT_EQ(asFloat.exitCode, 0) << asFloat.err;
  EXPECT_EQ(asFloat.err, "") << "float samples hold every value";
  size_t outside = 0;
  // The float render serves as the reference: it keeps the values the integer file cannot hold,
  // and counting them gives the number the warning must name. The loop binds to a member of the
  // returned AudioFile, which keeps that temporary alive until the loop ends.
  for (float sample : readAudio(file("loud-float.wav")).samples)
    if (std::fabs(sample) > 1.0f) ++outside;
  ASSERT_GT(outside, 1000u) << "four times the gain clips a -6 dBFS noise";

  arguments = loud;
  arguments.insert(arguments.end(), {"in.wav", "loud.wav"});
  // The same settings without --format keep the 16-bit samples of the input, so this run has to
  // clip. It still succeeds, and the clipping is reported as a warning.
  const RunResult asInteger = run(arguments);
  ASSERT_EQ(asInteger.exitCode, 0) << asInteger.err;
  const std::vector<std::string> warning = lines(asInteger.err);
  ASSERT_EQ(warning.size(), 1u) << asInteger.err;
  EXPECT_NE(warning[0].find(std::to_string(outside) + " samples of loud.wav"), std::string::npos)
      << warning[0];
  EXPECT_NE(warning[0].find("16-bit integer"), std::string::npos) << warning[0];
  EXPECT_NE(warning[0].find("--format float"), std::string::npos) << warning[0];
}

struct EdgeRateCase {
  const char* name;
  const char* rate;
};
void PrintTo(const EdgeRateCase& c, std::ostream* os) {
  *os << c.name;
}

class EdgeRate : public RenderTool, public ::testing::WithParamInterface<EdgeRateCase> {};

// 4096 and 200000 are the ends of the accepted range and belong to it. The BadInput cases test the
// same limits from outside with 4000 and 384000.
TEST_P(EdgeRate, RendersAtTheRate) {
  const RunResult result = run({"--rate", GetParam().rate, "--tail", "0", "demo.wav"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(readAudio(file("demo.wav")).info.samplerate, std::stoi(GetParam().rate));
}

INSTANTIATE_TEST_SUITE_P(Limits, EdgeRate,
                         ::testing::Values(EdgeRateCase{"Lowest", "4096"},
                                           EdgeRateCase{"Highest", "200000"}),
                         [](const ::testing::TestParamInfo<EdgeRateCase>& info) {
                           return info.param.name;
                         });

// The README's examples, as a user copies them: every "$R ..." command of its
// tyx27-render section, continuation lines joined, run in order in one folder.
std::vector<std::vector<std::string>> readmeExamples() {
  std::vector<std::vector<std::string>> commands;
  std::istringstream readme(readText(README_PATH));
  std::string command;
  for (std::string line; std::getline(readme, line);) {
    const bool starts = line.rfind("    $R ", 0) == 0;
    // Lines outside a command are skipped. A command that is not empty has been left open by a
    // backslash, so the next line belongs to it whatever it starts with.
    if (!starts && command.empty()) continue;
    // The prefix of four blanks and "$R " is 7 characters long and is cut off, leaving only the
    // arguments. A continuation line is taken as it is, since extra blanks do not matter to the
    // splitting below. The blank added at the end closes the last argument.
    command += (starts ? line.substr(7) : line) + " ";
    if (!line.empty() && line.back() == '\\') {
      // The command now ends in a backslash and the added blank; both are removed, and the next
      // line is joined on directly, as a shell would do it.
      command.erase(command.size() - 2);
      continue;
    }
    std::vector<std::string> arguments;
    std::string argument;
    bool quoted = false;
    bool inArgument = false;
    // Splits at blanks outside double quotes and drops the quotes: --param "Main Mix=0.3" gives
    // the two arguments --param and Main Mix=0.3.
    for (const char c : command) {
      if (c == '"') {
        quoted = !quoted;
        // A quote alone already begins an argument, so a pair of quotes with nothing inside gives
        // an empty argument and does not vanish.
        inArgument = true;
      } else if (c == ' ' && !quoted) {
        // A run of several blanks reaches this point with no argument begun and adds nothing.
        if (inArgument) arguments.push_back(argument);
        argument.clear();
        inArgument = false;
      } else {
        argument += c;
        inArgument = true;
      }
    }
    commands.push_back(arguments);
    // An empty command tells the loop that none is open, so the text that follows in the README is
    // skipped again.
    command.clear();
  }
  return commands;
}

TEST_F(RenderTool, TheReadmeExamplesRunAsPrinted) {
  const std::vector<std::vector<std::string>> examples = readmeExamples();
  // If the README changed its way of marking commands, the list would be empty and the loop would
  // pass without running anything.
  ASSERT_GE(examples.size(), 5u) << "the README's examples were not found";
  // Each command is copied, so its paths can be rewritten. All of them run in the same folder and
  // in order, so a later example can use what an earlier one wrote.
  for (std::vector<std::string> arguments : examples) {
    std::string shown;
    // shown collects the arguments before they are rewritten, so a failure message shows the
    // command as the README prints it. A path build/x becomes BUILD_DIR followed by /x, since
    // substr(5) keeps the slash.
    for (std::string& argument : arguments) {
      shown += argument + " ";
      // The examples run from the repository, whose build folder is ours.
      if (argument.rfind("build/", 0) == 0) argument = BUILD_DIR + argument.substr(5);
    }
    const RunResult result = run(arguments);
    ASSERT_EQ(result.exitCode, 0) << shown << "\n" << result.err;
    EXPECT_EQ(result.err, "") << shown;
    // A command that ends in a .wav name is taken to write that file, and the file must then hold
    // sound. The others are checked only for success and an empty stderr.
    const std::string& last = arguments.back();
    if (last.size() > 4 && last.substr(last.size() - 4) == ".wav") {
      EXPECT_GT(readAudio(file(last)).info.frames, 0) << shown;
    }
  }
}

}  // namespace
