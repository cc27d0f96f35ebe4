// A real host's render: Ardour, headless, plays a short input through the
// plug-in restored from our saved state, and its export must match tyx27-render's
// render of the same input. ardour7-lua builds the session (one stereo track with
// the plug-in on it), the state goes into the session as Ardour keeps it (its
// chunk, base64), the input becomes the track's one region, and ardour7-export
// renders the session range.

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "plugin/lv2/bundle_layout.h"
#include "support/ardour_session.h"
#include "support/child_process.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRate = 44100;
// Divides by kRate without remainder: 282240000 / 44100 = 6400 units a frame, so audioTime's
// integer division loses nothing. A rate that does not divide it would shift every time written
// into the session.
constexpr int kSuperclockPerSecond = 282240000;  // Ardour 7's unit of audio time
// Two seconds, 88200 frames. The region, the session range and the length checks on both renders
// all rest on this one count.
constexpr sf_count_t kInputFrames = 2 * kRate;
constexpr int kHostBlock = 1024;
constexpr const char* kPreset = "1 4 Feedback LP";
// Text rather than a number, since it goes to tyx27-render's command line as it stands.
constexpr const char* kPreroll = "2.15";  // about what Ardour runs before its export
constexpr int kTimeoutSeconds = 120;
constexpr int kExportAttempts = 3;
// 4096 frames, about 93 ms, searched in both directions by align.
constexpr int kLargestLag = 4 * kHostBlock;
constexpr float kTolerance = 1e-5f;

// The two sides as separate arrays of equal length; readStereo fills them in pairs, and align
// relies on that when it takes the frame count from the left side only.
struct Stereo {
  std::vector<float> left;
  std::vector<float> right;
};

std::string readText(const fs::path& path) {
  return tyx::test::readTextFile(path.string());
}

// Replaces the whole file. The temporary stream closes at the end of the statement, so the text is
// on disk before a program started next reads it.
void writeText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Turns each three bytes into four digits of six bits, padding the last group with '='. A single
// byte "M" (0x4D) gives the group 0x4D0000, whose digits are 19 and 16, so the text is "TQ==".
// Empty input gives empty text.
std::string base64(const std::string& bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // The cast to unsigned char matters: a byte of 0x80 or more in a signed char would extend its
    // sign over the rest of the group.
    uint32_t group = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) group |= static_cast<unsigned char>(bytes[i + 2]);
    // A digit is real while i + digit does not pass the byte count. With one byte left, i is size
    // - 1, so digits 0 and 1 are written and digits 2 and 3 become '='; with two left, only digit
    // 3 does.
    for (size_t digit = 0; digit < 4; ++digit)
      text += i + digit <= bytes.size() ? kDigits[(group >> (18 - 6 * digit)) & 63] : '=';
  }
  return text;
}

int runLogged(std::vector<std::string> argv, const fs::path& log) {
  return tyx::test::runLogged(std::move(argv), log.string(), kTimeoutSeconds);
}

// False when the file cannot be opened, is not stereo or has another rate than kRate. In those
// cases audio keeps what it held, so callers may use it only after true.
bool readStereo(const fs::path& path, Stereo& audio) {
  // libsndfile wants the format field zero before it opens an ordinary file for reading.
  SF_INFO info{};
  SNDFILE* sound = sf_open(path.c_str(), SFM_READ, &info);
  if (!sound) return false;
  std::vector<float> interleaved(static_cast<size_t>(info.frames * info.channels));
  // Counts frames, not samples: 88200 stereo frames fill 176400 floats.
  sf_readf_float(sound, interleaved.data(), info.frames);
  sf_close(sound);
  if (info.channels != 2 || info.samplerate != kRate) return false;
  audio = {};
  for (size_t i = 0; i + 1 < interleaved.size(); i += 2) {
    audio.left.push_back(interleaved[i]);
    audio.right.push_back(interleaved[i + 1]);
  }
  return true;
}

// The largest absolute sample of either side; 0 for silence and for empty audio, which is how
// exportSession tells a silent file.
float peakOf(const Stereo& audio) {
  float peak = 0.0f;
  for (const auto* channel : {&audio.left, &audio.right})
    for (float sample : *channel) peak = std::max(peak, std::fabs(sample));
  return peak;
}

// A click, a short noise burst and a decaying tone, then silence for the echoes;
// the two sides differ.
void writeInput(const fs::path& path) {
  std::vector<float> interleaved(2 * kInputFrames, 0.0f);
  // The click, on the left side only, in the very first frame: a sharp mark for the alignment.
  interleaved[0] = 0.8f;
  uint32_t state = 2024u;
  // Noise on the left from 0.1 s to 0.2 s. The generator has a fixed seed and wraps at 32 bits, so
  // each run writes the same samples.
  for (sf_count_t frame = kRate / 10; frame < kRate / 5; ++frame) {
    state = state * 1664525u + 1013904223u;
    // The top 24 bits fit a float exactly. Divided by 8388608 they span 0 to just under 2, less 1
    // gives -1 to 1, and the factor brings the burst to a peak of 0.4.
    interleaved[2 * frame] = 0.4f * (static_cast<float>(state >> 8) / 8388608.0f - 1.0f);
  }
  // The tone, on the right only, from 0.25 s to 0.5 s. Its envelope falls from 0.5 to about 0.07
  // (0.5 * exp(-2)), then stops; the 1.5 s that follow are zeros.
  for (sf_count_t frame = kRate / 4; frame < kRate / 2; ++frame) {
    const double t = static_cast<double>(frame - kRate / 4) / kRate;
    interleaved[2 * frame + 1] =
        static_cast<float>(0.5 * std::exp(-8.0 * t) * std::sin(2000.0 * t));
  }
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 2;
  // Float samples reach the file without rounding to integers, so both renderers start from the
  // same values.
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* sound = sf_open(path.c_str(), SFM_WRITE, &info);
  ASSERT_NE(sound, nullptr) << sf_strerror(nullptr);
  sf_writef_float(sound, interleaved.data(), kInputFrames);
  sf_close(sound);
}

// Changes the first occurrence only. When there is none the text stays as it was and the result is
// false, which lets placeInput fail instead of saving an unchanged session.
bool replaceOnce(std::string& text, const std::string& what, const std::string& with) {
  const size_t at = text.find(what);
  if (at == std::string::npos) return false;
  text.replace(at, what.size(), with);
  return true;
}

// A frame count as Ardour writes audio time: 88200 frames become "a564480000".
std::string audioTime(sf_count_t frames) {
  return "a" + std::to_string(frames * (kSuperclockPerSecond / kRate));
}

// The steps hand their results on as files under the work folder, so their order counts: a session
// must be built before a chunk or the input can be placed in it, and both come before the export.
// An ASSERT in a helper leaves that helper only, hence the ASSERT_NO_FATAL_FAILURE around calls.
class ArdourRender : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {ARDOUR_LUA, ARDOUR_EXPORT, ARDOUR_VST_SCANNER})
      if (access(tool, X_OK) != 0)
        GTEST_SKIP() << tool
                     << " is not installed (apt-get install --no-install-recommends ardour)";
    // Starts each test from an empty folder, so no session, cache or render of an earlier one can
    // pass for a new result. Two of these tests must not run at once in the same WORK_DIR.
    fs::remove_all(WORK_DIR);
    fs::create_directories(work / "vst");
    fs::create_directories(work / "config" / "ardour7");
    const fs::path module = work / "vst" / fs::path(TYX27_MODULE_PATH).filename();
    fs::copy_file(TYX27_MODULE_PATH, module);
    // Ardour takes the scanner's cache for out of date unless it is newer than the
    // module, and the cache's time has whole seconds only.
    fs::last_write_time(module, fs::file_time_type::clock::now() - std::chrono::seconds(10));
    // Ardour's configuration and caches stay in the work folder.
    setenv("XDG_CONFIG_HOME", (work / "config").c_str(), 1);
    setenv("XDG_CACHE_HOME", (work / "cache").c_str(), 1);
    setenv("XDG_DATA_HOME", (work / "data").c_str(), 1);
    // The plug-in path names the folder of the copied module, the same copy that scanPlugin hands
    // to the scanner.
    writeText(work / "config" / "ardour7" / "config",
              tyx::test::ardour::configFile({{"plugin-path-lxvst", (work / "vst").string()},
                                             {"use-lxvst", "1"},
                                             {"discover-plugins-on-start", "1"}}));
  }

  // Ardour keeps the session's files under the session folder's name; one
  // session for each plug-in format.
  fs::path sessionFolder() const { return work / session; }

  std::string log(const char* step) const { return (work / (std::string(step) + ".log")).string(); }

  // Ardour finds a VST 2.4 plug-in through its scanner's cache.
  void scanPlugin() {
    // The scanner gets its own folder as library path through env, which sets it for that one
    // process and leaves the test's environment alone.
    const std::string libraries =
        "LD_LIBRARY_PATH=" + fs::path(ARDOUR_VST_SCANNER).parent_path().string();
    ASSERT_EQ(runLogged({"env", libraries, ARDOUR_VST_SCANNER, "-f",
                         (work / "vst" / fs::path(TYX27_MODULE_PATH).filename()).string()},
                        log("scan")),
              0)
        << readText(log("scan"));
  }

  void buildSession(const std::string& newPlugin) {
    writeText(work / "build.lua", tyx::test::ardour::buildSessionScript(sessionFolder().string(),
                                                                        session, kRate, newPlugin));
    const int code = runLogged({ARDOUR_LUA, (work / "build.lua").string()}, log("lua"));
    ASSERT_EQ(code, 0) << readText(log("lua"));
    // The exit code alone does not show that the script reached its end; the line it prints after
    // saving does.
    ASSERT_NE(readText(log("lua")).find("session saved"), std::string::npos)
        << readText(log("lua"));
  }

  // With session "tyx" this is tyx/tyx.ardour in the work folder; it follows the session member
  // when a test changes it.
  fs::path sessionFile() const { return sessionFolder() / (session + ".ardour"); }

  // Our state in the VST plug-in's chunk.
  void placeChunk(const fs::path& state) {
    std::string text = readText(sessionFile());
    const std::string open = "<chunk program=\"0\">";
    const size_t chunkAt = text.find(open);
    ASSERT_NE(chunkAt, std::string::npos) << "no plug-in chunk in the session";
    const size_t chunkEnd = text.find("</chunk>", chunkAt);
    ASSERT_NE(chunkEnd, std::string::npos);
    // Replaces only what stands between the tags: the old length is the distance between them less
    // the opening tag's own length. The new text may be longer or shorter.
    text.replace(chunkAt + open.size(), chunkEnd - chunkAt - open.size(), base64(readText(state)));
    writeText(sessionFile(), text);
  }

  // The input as the track's region, the session range around it.
  void placeInput(const fs::path& input) {
    // Edits the text of a freshly built session. The empty Sources, Playlist and Locations
    // elements it looks for are gone afterwards, so it works once for each session.
    std::string text = readText(sessionFile());
    const fs::path audioFiles = sessionFolder() / "interchange" / session / "audiofiles";
    fs::create_directories(audioFiles);
    fs::copy_file(input, audioFiles / "input.wav");
    ASSERT_TRUE(replaceOnce(
        text, "<Sources/>",
        "<Sources>\n"
        "<Source name=\"input.wav\" type=\"audio\" flags=\"\" id=\"90001\" captured-for=\"\" "
        "channel=\"0\" origin=\"\"/>\n"
        "<Source name=\"input.wav\" type=\"audio\" flags=\"\" id=\"90002\" captured-for=\"\" "
        "channel=\"1\" origin=\"\"/>\n"
        "</Sources>"));
    // The region refers to the two sources by id, one for each channel of the same file; 90001 and
    // 90002 must agree with the Source elements above. It starts at zero and has the input's full
    // length.
    const std::string region =
        "<Region name=\"input\" muted=\"0\" opaque=\"1\" locked=\"0\" automatic=\"0\" "
        "whole-file=\"0\" import=\"0\" external=\"0\" hidden=\"0\" position-locked=\"0\" "
        "start=\"a0\" length=\"" +
        audioTime(kInputFrames) +
        "@a0\" position=\"a0\" "
        "layering-index=\"0\" channels=\"2\" id=\"90003\" type=\"audio\" envelope-active=\"0\" "
        "default-fade-in=\"0\" default-fade-out=\"0\" fade-in-active=\"0\" fade-out-active=\"0\" "
        "scale-amplitude=\"1\" source-0=\"90001\" source-1=\"90002\" master-source-0=\"90001\" "
        "master-source-1=\"90002\"/>";
    const size_t playlistAt = text.find("<Playlist ");
    ASSERT_NE(playlistAt, std::string::npos) << "no playlist in the session";
    const size_t playlistEnd = text.find("/>", playlistAt);
    // The first '>' after the tag's start must be the one in the "/>" just found. Otherwise that
    // "/>" belongs to an element inside a filled playlist, and the replacement below would break
    // the XML.
    ASSERT_EQ(text.find('>', playlistAt), playlistEnd + 1) << "the track's playlist is not empty";
    text.replace(playlistEnd, 2, ">" + region + "</Playlist>");
    // The range ends exactly where the input does, so the export has kInputFrames frames, as
    // exportSession demands.
    ASSERT_TRUE(replaceOnce(text, "<Locations/>",
                            "<Locations>\n<Location id=\"90004\" name=\"session\" start=\"a0\" "
                            "end=\"" +
                                audioTime(kInputFrames) +
                                "\" flags=\"IsSessionRange\" locked=\"0\" timestamp=\"0\" "
                                "cd=\"0\"/>\n</Locations>"));
    writeText(sessionFile(), text);
  }

  // Ardour 7.3's export may crash on its way out: a complete, non-silent file
  // counts, anything else is tried again.
  bool exportSession(const fs::path& output, Stereo& audio) {
    for (int attempt = 1; attempt <= kExportAttempts; ++attempt) {
      // Without this, a file left by an earlier attempt could be taken for the result of one that
      // crashed before writing.
      fs::remove(output);
      const int code = runLogged(
          {ARDOUR_EXPORT, "-b", "float", "-o", output.string(), sessionFolder().string(), session},
          log("export"));
      // Judges the file and not the exit code, which is only printed. The checks run left to
      // right, so the length and peak are looked at only after a successful read.
      if (readStereo(output, audio) && audio.left.size() == static_cast<size_t>(kInputFrames) &&
          peakOf(audio) > 0.0f)
        return true;
      std::printf("export attempt %d: exit code %d, no usable file\n", attempt, code);
    }
    return false;
  }

  // Repeats the host's conditions: the same state and input, a set block size and a run-in before
  // the sound. The zero tail keeps the result as long as the input, which the caller checks.
  void renderOurs(const fs::path& state, const fs::path& input, const fs::path& output) {
    ASSERT_EQ(runLogged({TYX27_RENDER_PATH, "--load-state", state.string(), "--block",
                         std::to_string(kHostBlock), "--preroll", kPreroll, "--tail", "0",
                         input.string(), output.string()},
                        log("render")),
              0)
        << readText(log("render"));
  }

  // The VST session: the preset's state from tyx27-render in the plug-in's
  // chunk, the input on the track.
  void prepareVstSession() {
    writeInput(input);
    ASSERT_EQ(runLogged({TYX27_RENDER_PATH, "--preset", kPreset, "--save-state", state.string()},
                        log("state")),
              0)
        << readText(log("state"));
    // The scan precedes the build because Ardour must know the plug-in before the script can put
    // it on the track; the chunk then needs the session file the build saves.
    ASSERT_NO_FATAL_FAILURE(scanPlugin());
    ASSERT_NO_FATAL_FAILURE(buildSession(tyx::test::ardour::vstPlugin()));
    ASSERT_NO_FATAL_FAILURE(placeChunk(state));
    ASSERT_NO_FATAL_FAILURE(placeInput(input));
  }

  // Must stay above input and state: members are initialised in the order of declaration, and both
  // are made from it.
  const fs::path work = WORK_DIR;
  const fs::path input = work / "input.wav";
  const fs::path state = work / "preset.state";
  // Not const, because the LV2 test changes it halfway; the session paths, the build and the
  // export then follow the new name.
  std::string session = "tyx";
};

// The lag of `theirs` against `ours` with the smallest largest difference.
struct Alignment {
  int lag = 0;
  // Infinite at first, so the first lag tried is always accepted as the best so far.
  float largestDifference = INFINITY;
};

// Tries each lag from -4096 to 4096 and keeps the one whose worst sample difference is smallest. A
// positive lag means theirs comes later: with lag 3, ours[0] is compared with theirs[3]. On a tie
// the earlier lag tried stays. Both must hold audio, since an empty overlap counts as a difference
// of 0.
Alignment align(const Stereo& ours, const Stereo& theirs) {
  Alignment best;
  const int frames = static_cast<int>(std::min(ours.left.size(), theirs.left.size()));
  for (int lag = -kLargestLag; lag <= kLargestLag; ++lag) {
    float largest = 0.0f;
    // The start and the second condition keep frame + lag inside theirs: with lag -5 the
    // comparison begins at ours[5] and theirs[0].
    for (int frame = std::max(0, -lag); frame < frames && frame + lag < frames; ++frame) {
      largest = std::max({largest, std::fabs(ours.left[frame] - theirs.left[frame + lag]),
                          std::fabs(ours.right[frame] - theirs.right[frame + lag])});
      // A lag already as bad as the best cannot win, so the rest of its frames are skipped; this
      // keeps the search over 8193 lags short.
      if (largest >= best.largestDifference) break;
    }
    if (largest < best.largestDifference) best = {lag, largest};
  }
  return best;
}

TEST_F(ArdourRender, ExportMatchesOurRenderOfTheSameStateAndInput) {
  ASSERT_NO_FATAL_FAILURE(prepareVstSession());

  Stereo theirs;
  ASSERT_TRUE(exportSession(work / "ardour.wav", theirs)) << readText(log("export"));
  Stereo ours;
  ASSERT_NO_FATAL_FAILURE(renderOurs(state, input, work / "ours.wav"));
  ASSERT_TRUE(readStereo(work / "ours.wav", ours));
  ASSERT_EQ(ours.left.size(), static_cast<size_t>(kInputFrames));

  Stereo dry;
  ASSERT_TRUE(readStereo(input, dry));
  EXPECT_GT(peakOf(theirs), 0.05f) << "Ardour's export carries the sound";
  const Alignment alignment = align(ours, theirs);
  // The same search against the untouched input. Had the plug-in passed the sound through, even
  // with a delay within the range, some lag would bring this difference near zero.
  const Alignment againstDry = align(dry, theirs);
  std::printf(
      "Ardour against tyx27-render: lag %d frames, largest difference %g (peak %g); "
      "against the dry input %g\n",
      alignment.lag, alignment.largestDifference, peakOf(theirs), againstDry.largestDifference);
  EXPECT_LT(alignment.largestDifference, kTolerance);
  EXPECT_GT(againstDry.largestDifference, 0.01f) << "the plug-in really ran in Ardour";
}

// The LV2 plug-in on the same track: a factory preset applied in Ardour, the
// session saved and loaded again by the export, plays what the VST plays with
// that preset's state.
TEST_F(ArdourRender, Lv2SessionWithAFactoryPresetRendersAsTheVst) {
  ASSERT_NO_FATAL_FAILURE(prepareVstSession());
  Stereo vst;
  ASSERT_TRUE(exportSession(work / "vst.wav", vst)) << readText(log("export"));

  // Only our bundle on Ardour's LV2 path.
  fs::create_directories(work / "lv2");
  fs::create_directory_symlink(TYX27_LV2_BUNDLE, work / "lv2" / "Tyx27.lv2");
  setenv("LV2_PATH", (work / "lv2").c_str(), 1);
  // From here the helpers work on a second session folder, and the VST session stays as it was.
  session = "tyx-lv2";
  // No placeChunk here: the preset is applied by the build script, so the state the export loads
  // is the one Ardour saved for the LV2 plug-in itself.
  ASSERT_NO_FATAL_FAILURE(
      buildSession(tyx::test::ardour::lv2Plugin(tyx::lv2::kPluginUri, kPreset)));
  ASSERT_NO_FATAL_FAILURE(placeInput(input));
  Stereo lv2;
  ASSERT_TRUE(exportSession(work / "lv2.wav", lv2)) << readText(log("export"));
  unsetenv("LV2_PATH");

  Stereo dry;
  ASSERT_TRUE(readStereo(input, dry));
  const Alignment alignment = align(vst, lv2);
  const Alignment againstDry = align(dry, lv2);
  std::printf("Ardour, LV2 against VST: lag %d frames, largest difference %g; against dry %g\n",
              alignment.lag, alignment.largestDifference, againstDry.largestDifference);
  EXPECT_EQ(alignment.lag, 0);
  // Exact equality, unlike the tolerance in the other test: both renders come from the same host
  // with the same input and session range, so only the plug-in format differs.
  EXPECT_EQ(alignment.largestDifference, 0.0f) << "the same samples";
  EXPECT_GT(againstDry.largestDifference, 0.01f) << "the plug-in really ran in Ardour";
}

}  // namespace
