#include "effect/parameter_text.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "effect/parameter_table.h"
#include "engine/mappings.h"
#include "engine/parameter_ids.h"

namespace tyx {

namespace {

constexpr int kFloatTextChars = 8;
constexpr float kPi = 3.14159265f;
constexpr float kHalfPi = kPi / 2.0f;
constexpr float kDbFloor = -100.0f;
constexpr double kSilentPower = 1.2589254117941673e-05;  // 10^-4.9
constexpr float kRangeMs[3] = {100.0f, 1000.0f, 5000.0f};

// A float that may be anything a host sent, as an int without undefined behaviour.
int toInt(double x) {
  if (!(x == x)) return 0;
  if (x >= 2147483647.0) return 2147483647;
  if (x <= -2147483648.0) return -2147483647 - 1;
  return static_cast<int>(x);
}

void cut(char* out) {
  out[kMaxDisplayChars] = 0;
}

// floorf(101·v), with 101 shown as 100. Kept within a range where 100 − m
// cannot overflow, whatever a host or a file sent.
int twoSidedShare(float v) {
  constexpr double kLimit = 1.0e9;
  double m = std::floor(101.0f * v);
  if (!(m == m)) m = 0.0;
  m = m < -kLimit ? -kLimit : (m > kLimit ? kLimit : m);
  return m == 101.0 ? 100 : static_cast<int>(m);
}

void signedPercentText(float x, char* out) {
  const int a = toInt(std::floor(std::fabs(x) * 100.0f + 0.5f));
  std::snprintf(out, kTextBufferSize, x < 0.0f && a != 0 ? "-%d" : "%d", a);
}

void offsetText(float v, char* out) {
  const float o = lfoOffsetRadiansOf(v);
  const int d = toInt(std::floor(std::fabs(o) / kHalfPi * 90.0f + 0.5f));
  if (d == 0)
    std::snprintf(out, kTextBufferSize, "L:0<>0:R");
  else if (o >= 0.0f)
    std::snprintf(out, kTextBufferSize, "L:-%d<>%d+:R", d, d);
  else
    std::snprintf(out, kTextBufferSize, "L:+%d<>%d-:R", d, d);
}

int stepOf(int index, float v) {
  return stepIndex(v, kParamSteps[index]);
}

int channelOf(int index) {
  switch (index) {
    case kDlyRNum:
    case kDlyRDen:
    case kDlyRRange:
    case kDlyRTime:
      return 1;
    default:
      return 0;
  }
}

float decibelsOrFloor(double amplitude) {
  if (!(amplitude >= kSilentPower)) return kDbFloor;
  return 20.0f * std::log10(static_cast<float>(amplitude));
}

}  // namespace

void integerText(double n, char* out) {
  if (!std::isfinite(n)) {
    std::snprintf(out, kTextBufferSize, "%s", n != n ? "nan" : (n < 0 ? "-inf" : "inf"));
    return;
  }
  std::snprintf(out, kTextBufferSize, "%s%.0f", n < 0 && std::trunc(n) != 0 ? "-" : "",
                std::trunc(std::fabs(n)));
}

void floatText(double x, char* out) {
  if (!std::isfinite(x)) {
    integerText(x, out);
    return;
  }
  const bool negative = x < 0.0;
  const double magnitude = std::fabs(x);
  char integer[48];  // a float has at most 39 integer digits
  std::snprintf(integer, sizeof integer, "%.0f", std::trunc(magnitude));
  const int used = (negative ? 1 : 0) + static_cast<int>(std::strlen(integer)) + 1;
  const int fractionDigits = kFloatTextChars - used > 0 ? kFloatTextChars - used : 0;
  const double scale = std::pow(10.0, fractionDigits);
  const double fraction = std::trunc((magnitude - std::trunc(magnitude)) * scale);
  if (fractionDigits > 0)
    std::snprintf(out, kTextBufferSize, "%s%s.%0*.0f", negative ? "-" : "", integer, fractionDigits,
                  fraction);
  else
    std::snprintf(out, kTextBufferSize, "%s%s.", negative ? "-" : "", integer);
}

void decibelText(float x, char* out) {
  if (!(x > 0.0f)) {
    std::snprintf(out, kTextBufferSize, "-oo");
    return;
  }
  floatText(20.0 * std::log10(static_cast<double>(x)), out);
}

void parameterDisplay(int index, float v, const DisplayContext& context, char* out) {
  out[0] = 0;
  if (index < 0 || index >= kNumEngineParams) return;
  const ParameterInfo& info = kParameterTable[index];
  switch (info.display) {
    case Display::kGainDb:
      decibelText(gainOf(v), out);
      break;
    case Display::kLevelDb:
      decibelText(v, out);
      break;
    case Display::kTwoSided: {
      const int m = twoSidedShare(v);
      std::snprintf(out, kTextBufferSize, info.format, 100 - m, m);
      break;
    }
    case Display::kSteps:
      std::snprintf(out, kTextBufferSize, "%s", info.stepNames[stepOf(index, v)]);
      break;
    case Display::kLfoRate:
      floatText(context.lfoRateHz, out);
      break;
    case Display::kOffset:
      offsetText(v, out);
      break;
    case Display::kSignedBipolar:
      signedPercentText(bipolar(v), out);
      break;
    case Display::kSignedPlain:
      signedPercentText(v, out);
      break;
    case Display::kCutoff:
      integerText(cutoffHzOf(v, context.sampleRate), out);
      break;
    case Display::kTenTimes:
      floatText(10.0f * v, out);
      break;
    case Display::kVcoManual:
      floatText(vcoManualRateOf(v), out);
      break;
    case Display::kDriveDb:
      decibelText(driveGainOf(v), out);
      break;
    case Display::kEnvTime:
      integerText(std::trunc(envTimeMsOf(v) + 0.5f), out);
      break;
    case Display::kDelayNumerator:
      std::snprintf(out, kTextBufferSize, "%d", toInt(kDelayNumerators[stepOf(index, v)]));
      break;
    case Display::kLfoNumerator:
      std::snprintf(out, kTextBufferSize, "%d", toInt(kLfoNumerators[stepOf(index, v)]));
      break;
    case Display::kDenominator:
      std::snprintf(out, kTextBufferSize, "%d", toInt(kDenominators[stepOf(index, v)]));
      break;
    case Display::kRange:
      std::snprintf(out, kTextBufferSize, "%d",
                    toInt(std::trunc(kRangeMs[stepOf(index, v)] + 0.5f)));
      break;
    case Display::kDelayTime:
      std::snprintf(out, kTextBufferSize, "%f", context.delayTimeMs[channelOf(index)]);
      break;
    case Display::kPercent:
      floatText(100.0f * v, out);
      break;
  }
  cut(out);
}

void displayValue(int tag, const float* values, const DisplayContext& context,
                  DisplayCells& cells) {
  const float v = tag >= 0 && tag < kNumEngineParams ? values[tag] : 0.0f;
  float x = 0.0f;
  switch (tag) {
    case kMainIn:
    case kMainOut:
      x = decibelsOrFloor(gainOf(v));
      cells.colonPosition = 0;
      cells.signedFlag = 1;
      break;
    case kDlyLFb:
    case kDlyRFb:
      x = decibelsOrFloor(v);
      cells.colonPosition = 0;
      cells.signedFlag = 1;
      break;
    case kMainMix:
    case kDlyLFbPan:
    case kDlyRFbPan:
    case kModSource: {
      const int m = twoSidedShare(v);
      x = m <= 0 ? 1000.0f : static_cast<float>(m + (100 - m) * 100);
      cells.colonPosition = m >= 100 ? 1 : (m <= 0 ? 3 : 2);
      cells.signedFlag = 0;
      break;
    }
    case kModLfoRate:
      x = context.lfoRateHz;
      cells.colonPosition = cells.signedFlag = 0;
      break;
    case kModLfoOffset:
      x = lfoOffsetRadiansOf(v) * 90.0f / kHalfPi;
      cells.colonPosition = 0;
      cells.signedFlag = 1;
      break;
    case kFltMod:
    case kVcoMod:
      x = 100.0f * bipolar(v);
      cells.colonPosition = 0;
      cells.signedFlag = 1;
      break;
    case kFltCutoff:
      x = cutoffHzOf(v, context.sampleRate) / 1000.0f;
      cells.colonPosition = cells.signedFlag = 0;
      break;
    case kFltRes:
    case kModSens:
      x = 10.0f * v;
      cells.colonPosition = cells.signedFlag = 0;
      break;
    case kVcoManual:
      x = vcoManualRateOf(v);
      cells.colonPosition = cells.signedFlag = 0;
      break;
    case kDrvGain:
      x = 20.0f * std::log10(driveGainOf(v));
      cells.colonPosition = 0;
      cells.signedFlag = 1;
      break;
    case kModEnvSpeed:
      x = envTimeMsOf(v);
      cells.colonPosition = cells.signedFlag = 0;
      break;
    case kDlyLNum:
    case kDlyLDen:
    case kDlyRNum:
    case kDlyRDen: {
      const int base = tag == kDlyLNum || tag == kDlyLDen ? kDlyLNum : kDlyRNum;
      cells.numerator = toInt(kDelayNumerators[stepOf(base, values[base])]);
      cells.denominator = toInt(kDenominators[stepOf(base + 2, values[base + 2])]);
      break;
    }
    case kModLfoNum:
    case kModLfoDen:
      cells.numerator = toInt(kLfoNumerators[stepOf(kModLfoNum, values[kModLfoNum])]);
      cells.denominator = toInt(kDenominators[stepOf(kModLfoDen, values[kModLfoDen])]);
      break;
    case kDlyLTime:
    case kDlyRTime:
      x = context.delayTimeMs[tag - kDlyLTime];
      cells.colonPosition = cells.signedFlag = 0;
      break;
    case kRvbDamp:
    case kRvbAmt:
      x = 100.0f * v;
      cells.colonPosition = cells.signedFlag = 0;
      break;
    case 49:
      x = context.bpm;
      cells.colonPosition = cells.signedFlag = 0;
      break;
    default:
      break;
  }

  if (cells.colonPosition != 0) {
    cells.value = toInt(std::trunc(x + 0.5f));
    cells.decimalPosition = 0;
    return;
  }
  const float a = std::fabs(x);
  if (a < 10.0f) {
    cells.value = toInt(std::trunc(a * 1000.0f + 0.5f));
    cells.decimalPosition = 1;
  } else if (a < 100.0f) {
    cells.value = toInt(std::trunc(a * 100.0f + 0.5f));
    cells.decimalPosition = 2;
  } else if (a < 1000.0f) {
    cells.value = toInt(std::trunc(a * 10.0f + 0.5f));
    cells.decimalPosition = 3;
  } else {
    cells.value = toInt(std::trunc(a + 0.5f));
    cells.decimalPosition = 0;
  }
  if (x < 0.0f) cells.value = -cells.value;
}

}  // namespace tyx
