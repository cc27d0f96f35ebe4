// The engine's output for a fixed input, in the configurations that take
// different paths through the per-sample loop, against figures recorded from
// an earlier build. Speed work on the loop must leave these results alone but
// for the last bits of a float.
//
// After a deliberate change of the sound, print new figures with
//   TYX_PRINT_REGRESSION_FIGURES=1 ./tyx_tests --gtest_filter='EngineRegression*'
// and paste them into kFigures below.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/parameter_table.h"
#include "support/test_noise.h"

namespace tyx {
namespace {

// Both the table width and the probe spacing depend on this count. A larger value leaves zeros at
// the end of each recorded row, a smaller one no longer compiles with the recorded rows, and
// either one moves the probe positions, so every figure has to be recorded again.
constexpr int kProbes = 12;  // output samples compared per channel
// A few units in the last place of a float, relative, with an absolute floor for
// samples near zero.
#ifdef _WIN32
// The figures are Linux's. The Windows runtime's exp2, sin and tan differ from
// glibc's in the last bit; where the modulation moves the delay time every
// sample, that moves the read positions in the noise, so single samples differ
// by up to about 1.5e-3 while the energies stay within about 1e-5.
constexpr double kRelativeTolerance = 1.0e-4;
// This floor has to stay above the single-sample difference of about 1.5e-3 named above, and it
// also covers recorded samples of exactly zero. For the energies the relative part dominates: a
// recorded 3874.14 allows 0.387 + 0.005, about 0.392.
constexpr double kAbsoluteTolerance = 5.0e-3;
#else
// The two tolerances add up in close(). A recorded probe of 0.778 allows about 8.8e-7, and a
// recorded energy of 3874.14 allows about 3.9e-3.
constexpr double kRelativeTolerance = 1.0e-6;
// Without this floor a recorded sample of exactly zero would accept nothing but zero, because the
// relative part vanishes there.
constexpr double kAbsoluteTolerance = 1.0e-7;
#endif
// This gives 33075 frames at 44100 and 72000 at 96000. The render must last past block 75, which
// starts at frame 22990 (0.52 s at 44100), or the last parameter change in render() would never
// happen. Probe positions are derived from the length too, so changing it invalidates the figures.
constexpr double kRenderSeconds = 0.75;
// The normal input level. fillInput() doubles it to 1.2 for bursts and replaces it with zero in
// quiet stretches.
constexpr float kNoiseLevel = 0.6f;
// Odd sizes and a single frame, so the block-entry and block-end work moves around.
constexpr int kBlockSizes[] = {512, 37, 1, 256, 1000, 64};

// Names a position of a stepped parameter by its index and the number of positions, so step(1, 3)
// is the middle one of three. The index counts from 0 and has to stay below n.
float step(int k, int n) {
  return stepCentre(k, n);
}
// kOff and kOn have to stay above the setting lists below that copy them, since objects at
// namespace scope are initialised from top to bottom within a file. The toggling in render() also
// reads a kept value above 0.5 as on, so these two must lie on either side of that limit.
const float kOff = step(0, 2);
const float kOn = step(1, 2);

// One parameter write. The index goes to Engine::setParameter() and also addresses the kept array
// in render(), so it must lie in 0 to kNumEngineParams - 1.
struct Setting {
  int index;
  float value;
};

// One row of the test. The flags are filled by position in scenarios(), so a new flag belongs at
// the end; inserted earlier, it would silently shift the meaning of the existing rows.
struct Scenario {
  // The name is also the key into kFigures, together with the sample rate, so renaming a scenario
  // means renaming its two recorded entries.
  const char* name;
  std::vector<Setting> settings;
  // The same flag controls both the tempo and the song position; no scenario gives one without the
  // other.
  bool songPosition = false;    // host gives tempo and song position (random LFO re-sync)
  // The right channel is then passed as a null pointer, and the test compares the left channel
  // only.
  bool monoOutput = false;      // second output not connected
  // Works through kToggled, one entry before every third block.
  bool toggleSwitches = false;  // sections switched on and off between blocks
};

// Every optional section off, short times, feedback that circulates.
std::vector<Setting> plainBase() {
  // The other scenarios build on this list by appending to it, so a section switched off here can
  // be switched on by a later entry. Left and right get different times, feedbacks and pans, and
  // only one side of each inversion is set, so mixing up the channels in the engine would show in
  // the figures.
  return {{kVcoOn, kOff},           {kModOn, kOff},     {kFltOn, kOff},
          {kDrvOn, kOff},           {kRvbOn, kOff},     {kDlyLRange, step(0, 3)},
          {kDlyRRange, step(0, 3)}, {kDlyLTime, 0.37f}, {kDlyRTime, 0.61f},
          {kDlyLFb, 0.7f},          {kDlyRFb, 0.55f},   {kDlyLFbPan, 0.3f},
          {kDlyRFbPan, 0.8f},       {kMainMix, 0.6f},   {kMainIn, 0.5f},
          {kMainOut, 0.55f},        {kDlyRFbInv, kOn},  {kDlyLDlyInv, kOn}};
}

// Appends and does not replace. When a parameter appears twice, the later entry wins because
// render() applies the list in order: plainBase() sets kVcoOn to kOff and an appended kOn then
// overrides it. The base is taken by value, so the caller's list stays as it was.
std::vector<Setting> with(std::vector<Setting> base, const std::vector<Setting>& more) {
  base.insert(base.end(), more.begin(), more.end());
  return base;
}

// Together with kVcoFast this runs kVcoManual at both ends, 0 and 1, with kVcoMod at 0 in each.
// Only kVcoFast switches the modulation section on.
const std::vector<Setting> kVcoSlow = {{kVcoOn, kOn}, {kVcoManual, 0.0f}, {kVcoMod, 0.0f}};
// Uses wave 1 of 5, the one waveform that no call of modulation() in this file selects, so this
// list is what brings the square LFO into the test.
const std::vector<Setting> kVcoFast = {
    {kVcoOn, kOn},      {kVcoManual, 1.0f},        {kVcoMod, 0.0f},     {kModOn, kOn},
    {kModSource, 0.0f}, {kModLfoWave, step(1, 5)}, {kModLfoRate, 0.0f}, {kModLfoOffset, 1.0f}};
// Wave is an index from 0 to 4; the scenarios use 0 for sine, 2 for triangle, 3 for saw and 4 for
// random. The amounts for both the VCO and the filter are set here, but neither section is
// switched on, so the caller has to add kVcoOn or filter() itself.
std::vector<Setting> modulation(int wave) {
  return {{kModOn, kOn},       {kModLfoWave, step(wave, 5)},
          {kModLfoRate, 0.6f}, {kModLfoOffset, 0.8f},
          {kModSource, 0.4f},  {kVcoMod, 0.8f},
          {kFltMod, 0.85f},    {kModSens, 0.5f},
          {kModEnvSpeed, 0.2f}};
}
// Both arguments run from 0 to 2. As the scenario names have it, mode picks the place (input,
// feedback, effect) and type picks low, band or high pass. The first three filter scenarios pair
// equal indices, which reaches each mode and each type once without rendering all nine
// combinations.
std::vector<Setting> filter(int mode, int type) {
  return {{kFltOn, kOn},
          {kFltMode, step(mode, 3)},
          {kFltType, step(type, 3)},
          {kFltRes, 0.7f},
          {kFltCutoff, 0.75f}};
}
const std::vector<Setting> kDrive = {{kDrvOn, kOn}, {kDrvGain, 0.6f}};
// Both arguments are 0 or 1: type picks spring or plate, mode picks output or effect. The
// scenarios use all four combinations.
std::vector<Setting> reverb(int type, int mode) {
  return {{kRvbOn, kOn},
          {kRvbType, step(type, 2)},
          {kRvbMode, step(mode, 2)},
          {kRvbAmt, 0.6f},
          {kRvbDamp, 0.3f}};
}

// Starts from plainBase(), where the sections are off, so each one has to be switched on by a
// later entry. The VCO needs its own entry at the end because modulation() sets only its amount.
std::vector<Setting> everySectionOn() {
  // Filter mode 1 puts the filter in the feedback path. The toggling scenario starts from this
  // mode and steps on from it.
  std::vector<Setting> s = with(plainBase(), filter(1, 0));
  s = with(s, kDrive);
  s = with(s, modulation(0));
  s = with(s, reverb(1, 0));
  return with(s, {{kVcoOn, kOn}});
}

// Each entry needs a record in kFigures for each of the two sample rates, so the 20 scenarios need
// 40. A scenario added here without them stops the test at that point, and the scenarios after it
// are not compared.
std::vector<Scenario> scenarios() {
  return {
      {"Plain", plainBase()},
      {"PlainMonoOutput", plainBase(), false, true},
      {"VcoSlow", with(plainBase(), kVcoSlow)},
      {"VcoFastSquareLfo", with(plainBase(), kVcoFast)},
      {"VcoSineModulation", with(with(plainBase(), {{kVcoOn, kOn}}), modulation(0))},
      {"TriangleModulation", with(with(plainBase(), {{kVcoOn, kOn}}), modulation(2))},
      {"SawModulation", with(with(plainBase(), {{kVcoOn, kOn}}), modulation(3))},
      {"RandomModulationResync", with(with(plainBase(), {{kVcoOn, kOn}}), modulation(4)), true},
      {"FilterInLowPass", with(plainBase(), filter(0, 0))},
      {"FilterFeedbackBandPass", with(plainBase(), filter(1, 1))},
      {"FilterEffectHighPass", with(plainBase(), filter(2, 2))},
      {"FilterWithModulation", with(with(plainBase(), filter(1, 0)), modulation(0))},
      {"Drive", with(plainBase(), kDrive)},
      {"SpringOut", with(plainBase(), reverb(0, 0))},
      {"SpringEffect", with(plainBase(), reverb(0, 1))},
      {"PlateOut", with(plainBase(), reverb(1, 0))},
      {"PlateEffect", with(plainBase(), reverb(1, 1))},
      {"EverySectionOn", everySectionOn()},
      {"EverySectionOnMono", everySectionOn(), false, true},
      {"SwitchesBetweenBlocks", everySectionOn(), true, false, true},
  };
}

// A fixed, reproducible noise with a few louder bursts, so drive and
// saturation are reached as well as quiet passages.
void fillInput(std::vector<float>& left, std::vector<float>& right) {
  // The generator is created anew with the same seed on each call, so every scenario at a given
  // rate gets the same input. Changing the seed changes every figure.
  test::TestNoise noise(0x9e3779b9u);
  const auto next = [&noise] { return noise.bipolar(); };
  // The right buffer is written up to the length of the left one, so both must have the same size.
  const size_t n = left.size();
  for (size_t i = 0; i < n; ++i) {
    // The input is cut into stretches of 2048 samples. Stretches 3, 8, 13 and so on are bursts,
    // which at 3 means samples 6144 to 8191.
    const bool burst = (i / 2048) % 5 == 3;
    // Stretches 5, 12, 19 and so on are silent, the first being samples 10240 to 12287. What the
    // engine puts out there comes from its delays and tails alone.
    const bool quiet = (i / 2048) % 7 == 5;
    // The burst test comes first and wins when both apply. That happens at stretch 33 (33 % 5 = 3
    // and 33 % 7 = 5), which starts at sample 67584 and so is reached only by the 96000 render.
    const float level = burst ? 2.0f * kNoiseLevel : (quiet ? 0.0f : kNoiseLevel);
    // The noise is drawn even when the level is zero, so a silent stretch uses up as many values
    // as a loud one and the later samples don't depend on where the silences lie. Left is drawn
    // before right in a separate statement, which fixes the order; swapping them would change all
    // figures.
    left[i] = level * next();
    right[i] = level * next();
  }
}

// Switch states stepped through between blocks in the toggling scenario.
constexpr int kToggled[] = {kFltOn, kDrvOn, kModOn, kVcoOn, kRvbOn, kMainBypass, kFltMode};

// The two measures catch different faults. An energy covers every frame of a channel but ignores
// sign and timing; the probes see both, but only at a few places. The member order is the brace
// order of kFigures and of print().
struct Figures {
  double energy[2];
  float probes[2][kProbes];
};

// Builds a new Engine on each call, so no scenario inherits delay contents or parameters from the
// one before it. The settings go in first, then the input is fed through in blocks of changing
// size, and the whole output is measured at the end.
Figures render(const Scenario& scenario, float fs) {
  Engine engine;
  // The rate is changed before any parameter is set, and only when it differs from the one the
  // engine was built with.
  if (fs != engine.sampleRate()) engine.changeSampleRate(fs);
  // The parameter values as the effect keeps them.
  float kept[kNumEngineParams];
  // The toggling reads a value before it writes one, so each entry needs a starting point. The
  // scenario lists never set kMainBypass, for example, so its first flip works from this table
  // value.
  for (int i = 0; i < kNumEngineParams; ++i) kept[i] = kParameterTable[i].constructionValue;
  // Setting one parameter can make the engine report changes to others, so the returned list is
  // copied into kept as well. It is applied after the direct write, so where the engine reports
  // the same index, its value stands. Without this, a later toggle could flip a switch from an
  // outdated state.
  const auto set = [&engine, &kept](int index, float value) {
    kept[index] = value;
    for (const ParameterChanges::Change& c : engine.setParameter(index, value))
      kept[c.index] = c.value;
  };
  // The order matters, since a list made by with() may hold the same parameter twice and the last
  // value has to win.
  for (const Setting& s : scenario.settings) set(s.index, s.value);
  // Comes after all settings and before the first block. The figures belong to this order of
  // calls.
  engine.suspend();

  const int frames = static_cast<int>(kRenderSeconds * fs);
  // The vectors start out as zeros. With a mono output nothing is written to outR, so its energy
  // and probes come out as the zeros seen in the mono records.
  std::vector<float> inL(frames), inR(frames), outL(frames), outR(frames);
  fillInput(inL, inR);

  BlockHostInfo host;
  // The tempo value below is filled in for every scenario; this flag is what tells the engine
  // whether the host supplies it.
  host.hasTempo = scenario.songPosition;
  host.tempo = 132.0;
  // done counts frames and block counts calls. The events below depend on block, so they fall on
  // the same frame at both rates but at different times: block 40 starts at frame 12026, which is
  // 0.27 s at 44100 and 0.13 s at 96000.
  int done = 0;
  int block = 0;
  while (done < frames) {
    // The six sizes add up to 1870 frames and then repeat. The last block is cut to what is left:
    // at 44100 the render takes 107 blocks and the last has 479 frames instead of 1000. Without
    // the cut, process() would run past the ends of the buffers.
    const int size = std::min(kBlockSizes[block % std::size(kBlockSizes)], frames - done);
    if (scenario.songPosition) {
      host.hasSongPosition = true;
      // The position in quarter notes at the first frame of this block, so it has to be worked out
      // before done moves on. After the first 512 frames at 44100 it is 3.7 + 512 * 132 / 2646000,
      // about 3.7255. Over the render it rises by about 1.65 and so passes beats 4 and 5.
      host.songPositionPpq = 3.7 + done * host.tempo / (60.0 * fs);
    }
    // Matches blocks 2, 5, 8 and so on, which in the cycle of six sizes are the blocks of 1 and 64
    // frames in turn. As kToggled has an odd number of entries, each switch meets both sizes on
    // successive rounds. Changing the number of sizes or of switches would change that pairing.
    if (scenario.toggleSwitches && block % 3 == 2) {
      // Block 2 gives entry 0, block 5 entry 1, block 20 entry 6, and block 23 starts again at
      // entry 0. A switch is therefore flipped back 21 blocks after it was flipped.
      const int index = kToggled[(block / 3) % std::size(kToggled)];
      // The filter mode has three positions, so it moves on by one and wraps, index 2 giving (2 +
      // 1) % 3 = 0. All other entries are two-way switches and are flipped around 0.5.
      const float now = kept[index];
      set(index,
          index == kFltMode ? step((stepIndex(now, 3) + 1) % 3, 3) : (now > 0.5f ? kOff : kOn));
    }
    // This and the two changes below apply to every scenario and call the engine directly, so kept
    // does not follow them. That has no effect on the toggling as long as none of these parameters
    // is in kToggled. Their blocks, 40, 60 and 75, never coincide with a toggle, because none of
    // them leaves 2 when divided by 3.
    if (block == 40) engine.setParameter(kDlyLTime, 0.52f);  // a time-change fade
    // Smoothed targets that move after the smoothers have come to rest.
    if (block == 60) engine.setParameter(kMainMix, 0.45f);
    // The last change of the render, at frame 22990. A shorter render or larger blocks must still
    // leave enough blocks to reach it.
    if (block == 75) engine.setParameter(kFltCutoff, 0.6f);
    engine.process(inL.data() + done, inR.data() + done, outL.data() + done,
                   scenario.monoOutput ? nullptr : outR.data() + done, size, host);
    // Has to follow process(), because the buffer offsets and the song position above are taken
    // from done at the start of the block.
    done += size;
    ++block;
  }

  // The energies are summed in place, so they have to start at zero.
  Figures figures = {};
  const std::vector<float>* outs[2] = {&outL, &outR};
  // The probes start a quarter of the way in and are spaced over the rest. With 33075 frames they
  // run from sample 8268 in steps of about 2067 to sample 31005, so the index stays inside the
  // buffer. Probe 1 lands on 10335, in a silent stretch of the input, which is why a recorded zero
  // can be right there.
  for (int ch = 0; ch < 2; ++ch) {
    // The sum is kept in double precision, since adding tens of thousands of small squares in
    // float would lose more than the tolerance allows.
    for (float v : *outs[ch]) figures.energy[ch] += static_cast<double>(v) * v;
    // Probes spread over the render, away from the start where little has happened.
    for (int p = 0; p < kProbes; ++p)
      figures.probes[ch][p] = (*outs[ch])[frames / 4 + p * (frames * 3 / 4 - 1) / kProbes];
  }
  return figures;
}

// One recorded result, found by name and sample rate together. The layout has to match what
// print() writes, so that its lines can be pasted in as they are.
struct Reference {
  const char* name;
  float fs;
  Figures figures;
};

// Recorded from the engine before the speed work on the per-sample loop.
const Reference kFigures[] = {
    {"Plain",
     44100.0f,
     {{3874.1397115900536, 4423.3549328616355},
      {{7.780427933e-01f, -8.802971244e-02f, 5.730104446e-02f, 2.336861938e-01f, -4.274176061e-01f,
        -1.286726594e-01f, -5.844008923e-01f, 5.155121684e-01f, -2.905428410e-01f, 8.501650095e-01f,
        3.557329178e-01f, -3.330652118e-01f},
       {4.392516315e-01f, -4.950238019e-02f, -5.516371727e-01f, -1.975244582e-01f, 2.294517756e-01f,
        3.507047892e-01f, -2.016296983e-01f, -2.557432950e-01f, -2.638254464e-01f, 3.666820526e-01f,
        2.993100286e-01f, 3.714116290e-02f}}}},
    {"PlainMonoOutput",
     44100.0f,
     {{2102.3475585252722, 0},
      {{6.086472273e-01f, -6.876604259e-02f, -2.471680641e-01f, 1.808086783e-02f, -9.898291528e-02f,
        1.110160649e-01f, -3.930152953e-01f, 1.298844367e-01f, -2.771841288e-01f, 6.084235311e-01f,
        3.275214732e-01f, -1.479620188e-01f},
       {0.000000000e+00f, 0.000000000e+00f, 0.000000000e+00f, 0.000000000e+00f, 0.000000000e+00f,
        0.000000000e+00f, 0.000000000e+00f, 0.000000000e+00f, 0.000000000e+00f, 0.000000000e+00f,
        0.000000000e+00f, 0.000000000e+00f}}}},
    {"VcoSlow",
     44100.0f,
     {{2313.8493208045911, 2535.742955201742},
      {{1.711949557e-01f, 8.890251815e-02f, 1.714308858e-01f, 2.357499003e-01f, -4.270198941e-01f,
        -1.267241091e-01f, -2.906367183e-01f, 6.305844188e-01f, -4.548068717e-02f, 6.483064294e-01f,
        4.914091229e-01f, -5.328242853e-02f},
       {-1.582306027e-01f, 0.000000000e+00f, -3.317275643e-01f, 6.661114842e-02f, 2.273442298e-01f,
        -1.798544973e-01f, 3.802514374e-01f, -3.376528323e-01f, -9.037294239e-02f, 2.008488029e-01f,
        5.036512613e-01f, 4.554164037e-02f}}}},
    {"VcoFastSquareLfo",
     44100.0f,
     {{2958.3585293641358, 3388.9561354209814},
      {{1.683814079e-01f, 1.972694844e-01f, 1.689041406e-01f, 2.460828871e-01f, -4.267899692e-01f,
        -1.395097524e-01f, -2.010907680e-01f, 3.792421520e-01f, 2.587200999e-01f, 7.777456641e-01f,
        1.643193066e-01f, -2.060010135e-01f},
       {-1.089468896e-01f, 4.614304304e-01f, -3.737514913e-01f, -1.325957179e-01f, 3.476305902e-01f,
        -2.199390344e-02f, 6.432066560e-01f, -3.551192880e-01f, 2.136296779e-01f, 3.059458733e-01f,
        5.042971969e-01f, 2.213106304e-01f}}}},
    {"VcoSineModulation",
     44100.0f,
     {{2807.3726358509739, 3330.7399407251019},
      {{-2.593656778e-01f, -1.366151422e-01f, 2.095261812e-01f, 2.387893200e-01f, -4.270319939e-01f,
        -1.058614999e-01f, -2.157112062e-01f, 3.243058622e-01f, -1.634712070e-01f, 9.133632779e-01f,
        2.637322843e-01f, -2.420426756e-01f},
       {-7.103357911e-01f, 3.926853240e-01f, -2.812242508e-01f, -7.988061011e-02f, 4.775284231e-02f,
        -3.023057282e-01f, 2.874206603e-01f, -3.887693584e-01f, 1.018981710e-01f, 2.161688954e-01f,
        3.625952005e-01f, -6.385260727e-03f}}}},
    {"TriangleModulation",
     44100.0f,
     {{2919.8407375981274, 3014.046516394325},
      {{1.977553964e-01f, -1.814153641e-01f, 1.359895766e-01f, 2.430100739e-01f, -4.271990657e-01f,
        -1.247053593e-01f, -6.658057570e-01f, 2.334784120e-01f, -3.236137331e-01f, 6.352583766e-01f,
        2.281073630e-01f, -4.206628799e-01f},
       {-2.944464386e-01f, -9.400715679e-02f, -2.088785022e-01f, -7.824719697e-02f,
        3.750779331e-01f, -3.870947659e-02f, 1.417056471e-01f, -1.106350347e-01f, -2.436748594e-01f,
        3.244825304e-01f, 3.475843668e-01f, -3.476524055e-01f}}}},
    {"SawModulation",
     44100.0f,
     {{2911.7218421664797, 3087.735334518226},
      {{1.018286720e-01f, -6.122044474e-02f, 1.566465348e-01f, 2.347316295e-01f, -4.270000458e-01f,
        -1.256649196e-01f, -2.978769839e-01f, 1.660874486e-01f, -1.468334496e-01f, 7.900526524e-01f,
        2.366888970e-01f, -8.451721072e-01f},
       {-1.259743869e-01f, -3.911170661e-01f, 1.354138255e-01f, 1.289652754e-02f, 3.739469349e-01f,
        4.058612585e-01f, 2.236334682e-01f, -4.718105793e-01f, -1.530904770e-01f, -8.237284422e-02f,
        4.579665959e-01f, -1.121731773e-01f}}}},
    {"RandomModulationResync",
     44100.0f,
     {{2865.3402193457282, 3062.9646646690517},
      {{-8.541362882e-01f, -1.610318124e-01f, 1.176860780e-01f, 2.420794219e-01f, -4.271903932e-01f,
        -1.393091679e-01f, -4.835594594e-01f, 2.593916655e-01f, 1.575787738e-02f, 6.366175413e-01f,
        3.952258527e-01f, -5.819880962e-01f},
       {-1.778470725e-01f, -2.138449550e-01f, -4.327785373e-01f, 1.288409084e-01f, 5.065889955e-01f,
        3.110503852e-01f, 3.782274127e-01f, -1.064446792e-01f, 1.881272718e-02f, 3.035469055e-01f,
        3.877582550e-01f, 2.924146950e-01f}}}},
    {"FilterInLowPass",
     44100.0f,
     {{2859.3275975639945, 3513.7953277414063},
      {{-2.707788646e-01f, 9.143494368e-01f, 5.654746294e-02f, 9.470070153e-02f, -2.653794922e-02f,
        -1.173804421e-02f, 2.222142518e-01f, 4.789600670e-01f, 3.854604959e-01f, 3.336046636e-01f,
        1.316425651e-01f, 3.390920907e-02f},
       {7.060275674e-01f, -2.293263674e-01f, -1.311195791e-01f, 4.113105685e-02f, 2.796583176e-01f,
        6.732617021e-01f, -2.675466985e-02f, -1.669753641e-01f, 1.688558012e-01f, 7.043717057e-02f,
        8.309080452e-02f, -4.864121079e-01f}}}},
    {"FilterFeedbackBandPass",
     44100.0f,
     {{4839.9405065240062, 6320.6323188255346},
      {{-2.818416059e-01f, -1.052514315e-01f, 7.191987038e-01f, 2.308616489e-01f, -4.261051416e-01f,
        -1.352947503e-01f, -8.751772642e-01f, 4.702481627e-01f, 1.736266017e-01f, 6.508439779e-01f,
        -5.662320927e-02f, -5.282755569e-02f},
       {3.904180825e-01f, 7.508111000e-01f, -4.415291250e-01f, 5.776922703e-01f, -9.124649316e-02f,
        6.863541007e-01f, 9.134858102e-02f, -8.285957575e-01f, -8.379857987e-02f, 1.939456314e-01f,
        2.645903826e-01f, 6.017142534e-02f}}}},
    {"FilterEffectHighPass",
     44100.0f,
     {{5263.8442176685903, 6338.8416488739249},
      {{9.011869431e-01f, -8.650811315e-01f, 2.147507519e-01f, 2.299042195e-01f, -4.279415905e-01f,
        -1.262953430e-01f, -8.230690360e-01f, 1.636922061e-01f, -2.610350251e-01f, 9.416176677e-01f,
        1.656408608e-01f, -4.058776200e-01f},
       {-7.997510582e-02f, 8.827174455e-02f, -2.570447624e-01f, -2.512888014e-01f, 1.677981694e-03f,
        -2.065759301e-01f, 1.638787240e-01f, -8.658157289e-02f, -5.057350397e-01f, 4.737431407e-01f,
        2.801890373e-01f, 3.175812066e-01f}}}},
    {"FilterWithModulation",
     44100.0f,
     {{5347.6965120148561, 6255.1848916696326},
      {{-2.719322443e-01f, -9.440299273e-01f, 5.958203599e-02f, 2.490946203e-01f, -4.266335368e-01f,
        -1.218570843e-01f, 5.614754930e-02f, 4.289958477e-01f, 2.630192414e-02f, 5.855942965e-01f,
        7.445763946e-01f, -5.492543578e-01f},
       {-2.677069008e-01f, -4.099650979e-01f, -2.181556970e-01f, 1.491065882e-02f,
        -1.623295480e-03f, 9.789966941e-01f, -4.888742864e-01f, -1.025773764e+00f, 2.237285376e-01f,
        9.291378409e-02f, 3.802011311e-01f, 4.324334264e-01f}}}},
    {"Drive",
     44100.0f,
     {{2150.7350882103146, 2240.8012614855543},
      {{1.297068000e-01f, -1.327099651e-01f, 1.337868720e-01f, 2.388042063e-01f, -4.271277189e-01f,
        -1.277491599e-01f, -3.403422534e-01f, 4.749011099e-01f, -1.079330817e-01f, 7.912919521e-01f,
        2.691186368e-01f, -3.016339839e-01f},
       {1.094871163e-01f, 2.730211429e-02f, -3.064567447e-01f, -9.402812272e-02f, 2.291219980e-01f,
        2.906040847e-01f, 1.466823220e-01f, -3.041113615e-01f, -1.566781551e-01f, 3.289885223e-01f,
        3.254615963e-01f, 5.786101334e-03f}}}},
    {"SpringOut",
     44100.0f,
     {{2198.2392407438624, 2260.9939293163261},
      {{2.843908966e-01f, 8.961987682e-03f, 2.447373718e-01f, 2.070483267e-01f, -4.231946468e-01f,
        -1.462768018e-02f, -3.620634973e-01f, 3.750299215e-01f, -6.460238993e-02f, 8.165920377e-01f,
        2.982695699e-01f, -2.807176709e-01f},
       {6.297582388e-02f, 3.463122249e-02f, -2.108021379e-01f, -5.546336994e-02f, 1.935514212e-01f,
        2.174331695e-01f, 1.897362322e-01f, -1.816076189e-01f, -8.365277201e-02f, 3.824655712e-01f,
        3.959611356e-01f, 7.418888807e-02f}}}},
    {"SpringEffect",
     44100.0f,
     {{735.95373988957749, 830.31212564719272},
      {{2.891373634e-01f, 6.846164819e-03f, 1.359794736e-01f, 5.494888872e-02f, -1.735001057e-01f,
        5.981126055e-02f, -1.822512895e-01f, 1.006839424e-01f, -2.883934788e-02f, 3.618256748e-01f,
        1.494797766e-01f, -6.564377248e-02f},
       {1.700803041e-01f, 3.446716815e-02f, -8.809491992e-02f, -6.163153425e-02f, 3.730173409e-02f,
        8.905602992e-02f, 3.473503748e-03f, -9.645234048e-02f, -5.118693039e-02f, 1.850670725e-01f,
        2.504761815e-01f, 1.024546772e-01f}}}},
    {"PlateOut",
     44100.0f,
     {{2241.2023083752915, 2324.5796477471981},
      {{2.912426591e-01f, -3.755462542e-02f, 1.898931116e-01f, 3.197995722e-01f, -5.661234856e-01f,
        -2.075561434e-01f, -4.465986490e-01f, 4.732894599e-01f, -2.324495614e-01f, 7.377066612e-01f,
        4.065933228e-01f, -2.813339829e-01f},
       {1.290017217e-01f, -1.034637988e-01f, -4.196029603e-01f, -7.441698015e-02f, 3.140655756e-01f,
        1.167568117e-01f, 1.152279228e-01f, -2.818861604e-01f, -1.174516603e-01f, 2.929349840e-01f,
        3.113371432e-01f, 1.016683877e-01f}}}},
    {"PlateEffect",
     44100.0f,
     {{812.60830972970678, 928.78867369204772},
      {{3.278226554e-01f, -3.481846675e-02f, 6.888801605e-02f, 1.574328840e-01f, -3.489590287e-01f,
        -6.654110551e-02f, -3.379027843e-01f, 2.669923306e-01f, -2.725991011e-01f, 2.220073193e-01f,
        3.107577562e-01f, -1.371545494e-01f},
       {1.300316751e-01f, -9.453940392e-02f, -2.673735023e-01f, -4.834384844e-02f, 1.430162340e-01f,
        -7.520360872e-03f, -1.660605520e-01f, -1.878407449e-01f, -1.062462926e-01f,
        1.933739185e-01f, 2.214302868e-01f, -3.506634384e-02f}}}},
    {"EverySectionOn",
     44100.0f,
     {{1964.0813737650049, 1927.942252256531},
      {{5.134028941e-02f, -7.968218625e-02f, 2.101360708e-01f, 2.223060280e-01f, -3.405354321e-01f,
        -6.379540265e-02f, -3.136807382e-01f, 3.746668100e-01f, 3.861169890e-02f, 6.342773438e-01f,
        3.596276045e-01f, -1.878908426e-01f},
       {-2.407614440e-01f, 4.567828774e-02f, -2.345259041e-01f, -8.990858495e-02f, 2.194470912e-01f,
        1.241750270e-01f, 2.973102331e-01f, -1.999898404e-01f, 9.683636948e-03f, 3.434903920e-01f,
        4.207805395e-01f, 4.200967029e-02f}}}},
    {"EverySectionOnMono",
     44100.0f,
     {{992.53729599410133, 0},
      {{-9.471057355e-02f, -1.700194925e-02f, -1.219491661e-02f, 6.619872153e-02f,
        -6.054417044e-02f, 3.018981218e-02f, -8.185252547e-03f, 8.733848482e-02f, 2.414766699e-02f,
        4.888838530e-01f, 3.902040720e-01f, -7.294058800e-02f},
       {0.000000000e+00f, 0.000000000e+00f, 0.000000000e+00f, 0.000000000e+00f, 0.000000000e+00f,
        0.000000000e+00f, 0.000000000e+00f, 0.000000000e+00f, 0.000000000e+00f, 0.000000000e+00f,
        0.000000000e+00f, 0.000000000e+00f}}}},
    {"SwitchesBetweenBlocks",
     44100.0f,
     {{3453.5389549150532, 3432.3941443743374},
      {{-1.293713897e-01f, -0.000000000e+00f, 1.814126521e-01f, 2.615456879e-01f, -4.310098588e-01f,
        -1.185366884e-01f, -3.813072145e-01f, 5.776619911e-01f, -0.000000000e+00f, 8.094341159e-01f,
        2.620983124e-01f, -1.717269570e-01f},
       {-3.269227445e-01f, -0.000000000e+00f, -2.277003378e-01f, -1.385128647e-01f,
        2.633920908e-01f, 4.128481746e-01f, 5.292734504e-01f, -4.063090384e-01f, 0.000000000e+00f,
        3.258900642e-01f, 3.365133107e-01f, 6.576945782e-01f}}}},
    {"Plain",
     96000.0f,
     {{8783.297324169911, 9657.0557504238241},
      {{8.305340260e-02f, 1.283479333e-01f, 3.455330729e-01f, -1.462345570e-01f, 5.891674384e-02f,
        -1.524940729e-01f, -2.056228071e-01f, 4.111284390e-02f, 2.109492421e-01f, 4.954507574e-03f,
        -2.017605454e-01f, -1.775080860e-01f},
       {2.157150358e-01f, -4.074846581e-02f, 3.202295899e-01f, 1.877097189e-01f, -3.309659362e-01f,
        6.168143451e-02f, 3.821814060e-02f, 1.926487237e-01f, -4.121580422e-01f, -5.001214147e-01f,
        6.067715585e-02f, -2.893053368e-02f}}}},
    {"PlainMonoOutput",
     96000.0f,
     {{4636.9434283964229, 0},
      {{1.493842155e-01f, 4.379973561e-02f, 3.328813314e-01f, 2.073758096e-02f, -1.360245943e-01f,
        -4.540631920e-02f, -8.370233327e-02f, 1.168807819e-01f, -1.006044000e-01f,
        -2.475834489e-01f, -7.054169476e-02f, -1.032193080e-01f},
       {0.000000000e+00f, 0.000000000e+00f, 0.000000000e+00f, 0.000000000e+00f, 0.000000000e+00f,
        0.000000000e+00f, 0.000000000e+00f, 0.000000000e+00f, 0.000000000e+00f, 0.000000000e+00f,
        0.000000000e+00f, 0.000000000e+00f}}}},
    {"VcoSlow",
     96000.0f,
     {{5410.6054615440917, 5456.4577663387608},
      {{7.924382389e-02f, 1.289490461e-01f, 3.394372761e-01f, -1.220165342e-01f, -1.744465157e-02f,
        8.967767656e-02f, -2.695462108e-01f, -3.419822082e-02f, -1.077623107e-02f,
        -2.655676901e-01f, 1.968915015e-01f, -3.892687857e-01f},
       {4.933790565e-01f, 1.411095262e-01f, 9.053748101e-02f, 3.406107426e-01f, -2.847695649e-01f,
        -3.098834679e-02f, 9.814272821e-02f, -1.747754812e-01f, -7.378869504e-02f,
        -5.562140942e-01f, -6.882605702e-02f, -4.436253384e-02f}}}},
    {"VcoFastSquareLfo",
     96000.0f,
     {{6026.3654108903911, 6221.5285279662075},
      {{8.087041974e-02f, 1.289490014e-01f, 3.391673863e-01f, -1.389113963e-01f, -2.463803291e-01f,
        1.504559303e-03f, -2.211547196e-01f, -1.515124589e-01f, 3.599908669e-04f, 1.699042469e-01f,
        1.688056160e-03f, -8.517909795e-02f},
       {3.832449615e-01f, 3.544536233e-02f, 1.287035495e-01f, 5.119590759e-01f, -2.466777712e-02f,
        1.058054939e-01f, 1.032104343e-02f, -4.300186783e-02f, -4.281701054e-03f, -3.868746161e-01f,
        -9.759016335e-02f, -9.654620290e-02f}}}},
    {"VcoSineModulation",
     96000.0f,
     {{5863.731502141648, 6071.7076227654261},
      {{8.032377809e-02f, 1.289756894e-01f, 3.304468095e-01f, -1.175538376e-01f, -7.910955697e-02f,
        2.051937953e-02f, -2.402173281e-01f, -4.346292466e-03f, 2.825456858e-01f, -3.383071721e-02f,
        2.869444489e-01f, -3.483780622e-01f},
       {3.691157997e-01f, 2.982430756e-01f, 4.263383150e-02f, 2.891161144e-01f, -2.699584663e-01f,
        -7.725268602e-02f, -2.536116913e-02f, -1.141821966e-01f, -5.130777881e-02f,
        -5.158182383e-01f, -9.584426880e-03f, 1.410537586e-02f}}}},
    {"TriangleModulation",
     96000.0f,
     {{5903.1417084789855, 6134.5777109326355},
      {{8.133024722e-02f, 1.294185966e-01f, 3.439363241e-01f, 1.778142750e-01f, 2.177375741e-02f,
        -4.133541137e-02f, -2.687343657e-01f, 1.570637226e-01f, -1.250687242e-01f, 5.747199059e-02f,
        -5.301459134e-02f, -4.808715582e-01f},
       {5.043631196e-01f, -1.432784200e-01f, 3.011128008e-01f, 2.429511100e-01f, -1.877829134e-01f,
        8.504302800e-02f, 9.738180041e-02f, -4.102566242e-01f, 1.892788559e-01f, -5.761033297e-01f,
        -4.295833409e-02f, -1.727124751e-01f}}}},
    {"SawModulation",
     96000.0f,
     {{5925.1568424743818, 6151.2679502031369},
      {{7.813735306e-02f, 1.291741282e-01f, 3.374329507e-01f, 1.735447347e-01f, -1.207758188e-01f,
        8.778109401e-02f, -1.152563393e-01f, -8.613161743e-02f, -9.804154932e-02f, 1.322847139e-02f,
        -8.192990720e-02f, -2.158295512e-01f},
       {4.878363907e-01f, 1.912399232e-01f, 4.642008990e-02f, 3.261921406e-01f, -4.077488184e-01f,
        -7.496744394e-02f, -4.001299664e-02f, -2.080810070e-01f, -4.349639416e-01f,
        -6.371094584e-01f, -1.004470140e-01f, -7.004009187e-02f}}}},
    {"RandomModulationResync",
     96000.0f,
     {{5872.8080236614724, 6080.5509617435255},
      {{7.707460970e-02f, 1.290561855e-01f, 3.371782005e-01f, -1.228287220e-01f, 9.661070257e-02f,
        8.935309201e-02f, -9.193990380e-02f, 2.278229892e-01f, -1.623511463e-01f, -3.249458224e-02f,
        -8.961019665e-02f, -3.378199637e-01f},
       {4.022025168e-01f, 7.805605978e-02f, 1.851332784e-01f, 3.214053512e-01f, -8.938627318e-03f,
        1.319218129e-01f, -5.751659721e-02f, -1.827027202e-01f, -3.265855014e-01f,
        -5.427060723e-01f, 6.964003295e-02f, -2.118016928e-01f}}}},
    {"FilterInLowPass",
     96000.0f,
     {{2067.6975589391618, 2653.3303652216746},
      {{1.297801435e-01f, -1.083931699e-01f, -5.237911269e-02f, -1.095130965e-01f,
        -2.345018834e-01f, 3.149258904e-03f, 2.795359790e-01f, -1.016014442e-01f, -2.243357711e-02f,
        -8.095476031e-02f, -1.809216589e-01f, -2.149647027e-01f},
       {-9.050077200e-02f, 3.317548335e-01f, -2.966944575e-01f, -1.473101079e-01f, 1.526567340e-01f,
        -2.394904569e-02f, -5.232489854e-02f, 1.612502038e-01f, 9.005869180e-02f, 1.937472373e-01f,
        -9.465813637e-02f, -6.885200739e-03f}}}},
    {"FilterFeedbackBandPass",
     96000.0f,
     {{7000.8708394240994, 7391.4773560135718},
      {{6.904777884e-02f, 1.289024204e-01f, 3.444272280e-01f, -9.087733924e-02f, 7.488521188e-02f,
        -1.978913397e-01f, -2.081141770e-01f, -3.013356328e-01f, 2.305148542e-01f,
        -8.958100528e-02f, 8.434858918e-02f, -6.446441263e-02f},
       {4.149503708e-01f, 2.084649652e-01f, 4.486376792e-02f, 2.511785030e-01f, -3.976340294e-01f,
        2.039700300e-01f, 1.996074766e-01f, -2.828564942e-01f, 2.459636927e-01f, -6.042824388e-01f,
        3.165930882e-02f, 2.205965668e-01f}}}},
    {"FilterEffectHighPass",
     96000.0f,
     {{9684.242897975113, 10829.84733970888},
      {{7.524988800e-02f, 1.281473786e-01f, 3.395967782e-01f, -1.774961501e-01f, 1.906663477e-01f,
        -1.178527325e-01f, -2.290858030e-01f, 1.302877516e-01f, 2.319998145e-01f, 7.296407968e-02f,
        -4.923734441e-02f, -1.775150895e-01f},
       {3.713966012e-01f, -1.331180185e-01f, 5.021727681e-01f, 3.435693383e-01f, -4.482730329e-01f,
        6.986381114e-02f, 4.404524341e-02f, 1.880052090e-01f, -5.194044113e-01f, -4.386425614e-01f,
        1.420561522e-01f, -3.738053888e-02f}}}},
    {"FilterWithModulation",
     96000.0f,
     {{7828.9729156285603, 8768.0592693846902},
      {{7.447309792e-02f, 1.295675188e-01f, 3.394286633e-01f, -7.158351690e-02f, -2.712254599e-02f,
        1.796746552e-01f, -6.667583585e-01f, -9.781570733e-02f, -1.178740989e-02f, 9.254225343e-02f,
        1.466910541e-01f, -3.226657212e-01f},
       {2.757535577e-01f, 2.446570992e-01f, 8.270464092e-02f, 1.348463893e-01f, -3.996856213e-01f,
        2.470795065e-01f, 3.256718069e-02f, 3.031778522e-02f, 8.428037167e-02f, -6.280686259e-01f,
        -3.220178485e-01f, 3.595394492e-01f}}}},
    {"Drive",
     96000.0f,
     {{5633.9768207448087, 5793.9744659681928},
      {{8.107963204e-02f, 1.288830787e-01f, 3.431402445e-01f, -1.351164281e-01f, 1.025851630e-02f,
        -1.207544133e-01f, -2.177169025e-01f, -4.780577030e-03f, 7.004508376e-02f, 1.822830550e-02f,
        -8.045843244e-02f, -2.871143520e-01f},
       {3.877716362e-01f, 7.004553080e-02f, 2.490979582e-01f, 2.562938631e-01f, -3.173543215e-01f,
        4.640332609e-02f, 2.296452597e-02f, -2.717859112e-02f, -1.312287748e-01f, -5.928284526e-01f,
        -2.036867477e-02f, -9.439065307e-02f}}}},
    {"SpringOut",
     96000.0f,
     {{5641.4384973050201, 5766.6155869145814},
      {{1.002578288e-01f, 1.433965862e-01f, 3.524889350e-01f, -1.553088874e-01f, -1.868298091e-02f,
        -8.271276951e-02f, -2.482063770e-01f, 2.225046232e-02f, 3.442174196e-02f, 4.212213680e-02f,
        -1.893482357e-02f, -2.142761648e-01f},
       {3.864629567e-01f, 1.058489382e-01f, 2.684333622e-01f, 2.811675966e-01f, -3.105802536e-01f,
        -1.869222894e-02f, 4.413221404e-02f, 3.972260654e-02f, -1.587209702e-01f, -5.195491314e-01f,
        -4.208805040e-02f, -7.213056833e-02f}}}},
    {"SpringEffect",
     96000.0f,
     {{1594.3692793730672, 1734.629124041571},
      {{7.568345964e-02f, 8.480810374e-02f, 1.385749131e-01f, -6.912983954e-02f, 5.240905285e-02f,
        -9.130042046e-02f, -7.475524396e-02f, 1.363679469e-01f, -6.171259447e-04f, 7.058034092e-02f,
        -3.812371194e-02f, -1.450062692e-01f},
       {1.110421941e-01f, 9.959419258e-03f, 1.724063307e-01f, 9.337425977e-02f, -2.338178307e-01f,
        -1.337647717e-02f, 4.068704322e-02f, 1.680775285e-01f, -1.941229552e-01f, -2.434954345e-01f,
        -5.503936857e-02f, 2.271286584e-02f}}}},
    {"PlateOut",
     96000.0f,
     {{5699.312547946477, 5839.9802770750712},
      {{7.354965806e-02f, 1.178449839e-01f, 3.392273188e-01f, -1.613843143e-01f, 2.615283802e-02f,
        -1.022830978e-01f, -3.083800077e-01f, -1.123557985e-02f, 1.107690111e-01f,
        -2.517895587e-02f, -1.105507240e-01f, -2.229976952e-01f},
       {3.864135444e-01f, 1.043771133e-01f, 2.339924723e-01f, 2.025544047e-01f, -2.362761497e-01f,
        1.971523277e-02f, 7.148600649e-03f, 8.590064012e-03f, -1.631209701e-01f, -5.457837582e-01f,
        -2.862008289e-02f, -2.900064457e-03f}}}},
    {"PlateEffect",
     96000.0f,
     {{1723.3104242549587, 1895.5881774762927},
      {{5.650243163e-02f, 2.912654541e-02f, 1.585343480e-01f, -3.355202079e-02f, 1.193401888e-01f,
        -1.335046291e-01f, -7.187188417e-02f, 7.871426642e-02f, 8.994148672e-02f, -6.426815689e-02f,
        -9.218657017e-02f, -1.482208818e-01f},
       {8.753956109e-02f, 8.967270702e-02f, 1.531630158e-01f, 7.331901789e-02f, -1.418905109e-01f,
        -7.780984510e-03f, 2.296226332e-03f, 4.346009716e-02f, -1.990163773e-01f, -1.907412559e-01f,
        4.470275715e-02f, -4.976052791e-03f}}}},
    {"EverySectionOn",
     96000.0f,
     {{5095.3413236693123, 5106.9748912011855},
      {{6.470371038e-02f, 1.021185368e-01f, 3.340572715e-01f, -1.138010770e-01f, -7.738538086e-02f,
        1.420517638e-02f, -3.350681067e-01f, -8.991581202e-02f, 1.770972088e-02f, 6.475639343e-02f,
        -2.385312319e-02f, -2.280127257e-01f},
       {3.896335363e-01f, 1.154161096e-01f, 1.878126264e-01f, 2.497556210e-01f, -2.486438304e-01f,
        4.962510243e-02f, 2.987800539e-02f, -1.788523197e-01f, -6.821479648e-02f, -5.164335966e-01f,
        -1.625306159e-01f, -5.193320289e-02f}}}},
    {"EverySectionOnMono",
     96000.0f,
     {{2567.0036245478618, 0},
      {{2.271686196e-01f, 1.087673232e-01f, 2.609349489e-01f, 6.797727197e-02f, -1.630146056e-01f,
        3.191513941e-02f, -1.525950432e-01f, -1.343840659e-01f, -2.525253780e-02f,
        -2.258386016e-01f, -9.319186956e-02f, -1.399729699e-01f},
       {0.000000000e+00f, 0.000000000e+00f, 0.000000000e+00f, 0.000000000e+00f, 0.000000000e+00f,
        0.000000000e+00f, 0.000000000e+00f, 0.000000000e+00f, 0.000000000e+00f, 0.000000000e+00f,
        0.000000000e+00f, 0.000000000e+00f}}}},
    {"SwitchesBetweenBlocks",
     96000.0f,
     {{8563.5009861039871, 8602.6396511762359},
      {{7.666067779e-02f, 1.940545440e-01f, 3.495636582e-01f, -1.288914233e-01f, -8.656060696e-02f,
        8.387374133e-02f, -3.765191436e-01f, -1.115881950e-01f, 5.035944656e-02f, 5.822983012e-02f,
        9.587066621e-02f, -2.817427814e-01f},
       {5.540828109e-01f, 2.120686173e-01f, 2.005795836e-01f, 2.910889089e-01f, -3.505545855e-01f,
        -6.633398123e-03f, 4.355356842e-02f, -2.398924977e-01f, 4.279368371e-02f, -7.901182771e-01f,
        -1.207119301e-01f, -1.675257087e-01f}}}},
};

// The allowed difference is the floor plus a share of the recorded value, so one rule serves
// energies in the thousands and samples near zero. If the actual value is NaN the comparison is
// false, so a render that breaks down numerically fails the test.
bool close(double actual, double expected) {
  return std::fabs(actual - expected) <=
         kAbsoluteTolerance + kRelativeTolerance * std::fabs(expected);
}

// The rate is compared exactly, which works because the test parameters and the table use the same
// float literals. The first match wins, so new figures must replace the old entry; added below it,
// they would never be read. The pointer refers to the static table and stays valid.
const Reference* find(const std::string& name, float fs) {
  for (const Reference& r : kFigures)
    if (name == r.name && fs == r.fs) return &r;
  // A null result means that nothing is recorded for this pair, and the test has to check for it
  // before reading the figures.
  return nullptr;
}

// Writes one complete initialiser for kFigures, with its closing comma. Any change to Figures or
// Reference needs the same change here.
void print(const char* name, float fs, const Figures& f) {
  // Seventeen significant digits are enough to read a double back unchanged. The f after %.1f is
  // the literal suffix, so the rate comes out as 44100.0f.
  std::printf("    {\"%s\", %.1ff, {{%.17g, %.17g}, {", name, fs, f.energy[0], f.energy[1]);
  // Both channels are written even for a mono scenario, where the second is a row of zeros, so all
  // entries have the same shape. The ten significant digits of %.9e are enough to restore a float
  // exactly.
  for (int ch = 0; ch < 2; ++ch) {
    std::printf("{");
    for (int p = 0; p < kProbes; ++p)
      std::printf("%.9ef%s", f.probes[ch][p], p + 1 < kProbes ? ", " : "");
    std::printf("}%s", ch == 0 ? ", " : "");
  }
  std::printf("}}},\n");
}

// The parameter is the sample rate, so each rate is a test of its own and can fail or be run
// separately.
class EngineRegression : public ::testing::TestWithParam<float> {};

// Renders every scenario at one rate and compares it with its record. The scenarios share one test
// body, and the comparisons use EXPECT, so a mismatch in one does not keep the others from being
// checked.
TEST_P(EngineRegression, OutputMatchesTheRecordedFigures) {
  const float fs = GetParam();
  // Only the presence of the variable counts: an empty value or 0 turns printing on as well.
  const bool printing = std::getenv("TYX_PRINT_REGRESSION_FIGURES") != nullptr;
  for (const Scenario& scenario : scenarios()) {
    // Adds the scenario's name to each failure message inside this pass of the loop; without it a
    // message would show only channel and probe.
    SCOPED_TRACE(scenario.name);
    const Figures actual = render(scenario, fs);
    if (printing) {
      // In this mode nothing is compared, so a pass says nothing about the output.
      print(scenario.name, fs, actual);
      continue;
    }
    const Reference* reference = find(scenario.name, fs);
    // An ASSERT, because the pointer is used on the next line. It leaves the whole test, not just
    // this scenario.
    ASSERT_NE(reference, nullptr) << "no recorded figures";
    const Figures& expected = reference->figures;
    // With a mono output the right channel was never written, and its recorded energy of zero
    // would fail the check for a silent reference below.
    const int channels = scenario.monoOutput ? 1 : 2;
    for (int ch = 0; ch < channels; ++ch) {
      // Checks the record, not the render. If both were silent, close(0, 0) would hold and an
      // engine with no output at all would pass.
      EXPECT_GT(expected.energy[ch], 0.0) << "a silent reference proves nothing";
      EXPECT_TRUE(close(actual.energy[ch], expected.energy[ch]))
          << "channel " << ch << " energy " << actual.energy[ch] << " recorded "
          << expected.energy[ch];
      // Each probe is checked separately, so the failures show whether the output differs
      // throughout or only from some point on, for example after the time change at block 40.
      for (int p = 0; p < kProbes; ++p) {
        EXPECT_TRUE(close(actual.probes[ch][p], expected.probes[ch][p]))
            << "channel " << ch << " probe " << p << ": " << actual.probes[ch][p] << " recorded "
            << expected.probes[ch][p];
      }
    }
  }
}

// Every scenario is rendered at both rates, and each rate listed here needs its own set of records
// in kFigures. At 96000 the same blocks cover less time, so the parameter changes come earlier
// relative to delays and tails.
INSTANTIATE_TEST_SUITE_P(SampleRates, EngineRegression, ::testing::Values(44100.0f, 96000.0f),
                         [](const ::testing::TestParamInfo<float>& info) {
                           // Test names may hold only letters, digits and underscores. Converting
                           // the float directly would give 44100.000000 with a dot, so it is cut
                           // to an integer first. Two rates with the same whole part would then
                           // get the same name, which GoogleTest does not accept.
                           return std::to_string(static_cast<int>(info.param));
                         });

}  // namespace
}  // namespace tyx
