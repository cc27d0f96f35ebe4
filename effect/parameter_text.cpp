/*
 * Turns a parameter's value into text for the host and into number cells for the editor's display.
 * Both paths look up the parameter's row, whose rule picks the case, and start from the raw value,
 * the row's curve of it, its step, or a live figure from the context. parameterDisplay writes the
 * text and cuts it; displayValue gets one float from cellQuantity and scales it to four digits.
 * Text buffers must hold kTextBufferSize characters.
 */
#include "effect/parameter_text.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/constants.h"
#include "engine/parameter_table.h"

namespace tyx {

namespace {

constexpr int kFloatTextChars = 8;
constexpr float kDbFloor = -100.0f;
constexpr double kSilentPower = 1.2589254117941673e-05;  // 10^-4.9

// A float that may be anything a host sent, as an int without undefined behaviour.
int toInt(double x) {
  // Only NaN differs from itself; it would fail both range tests below and reach the cast.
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
  // 0.5 gives floor(50.5) = 50, and 1.0 gives 101, which is folded into 100. The factor 101 gives
  // each whole number from 0 to 100 an equal slice of the range.
  return m == 101.0 ? 100 : static_cast<int>(m);
}

void signedPercentText(float x, char* out) {
  const int a = toInt(std::floor(std::fabs(x) * 100.0f + 0.5f));
  // The sign follows the rounded number, so -0.004 shows as 0 without a minus.
  std::snprintf(out, kTextBufferSize, x < 0.0f && a != 0 ? "-%d" : "%d", a);
}

// o is the offset in radians.
void offsetText(float o, char* out) {
  // A quarter of pi gives 45 and the text L:-45<>45+:R, exactly the 12 characters that cut keeps.
  const int d = toInt(std::floor(std::fabs(o) / kHalfPi * 90.0f + 0.5f));
  if (d == 0)
    std::snprintf(out, kTextBufferSize, "L:0<>0:R");
  else if (o >= 0.0f)
    std::snprintf(out, kTextBufferSize, "L:-%d<>%d+:R", d, d);
  else
    std::snprintf(out, kTextBufferSize, "L:+%d<>%d-:R", d, d);
}

int stepOf(int index, float v) {
  return stepIndex(v, kParameterTable[index].steps);
}

float decibelsOrFloor(double amplitude) {
  // Amplitudes below about -98 dB read as -100, and the negated test sends NaN there too.
  if (!(amplitude >= kSilentPower)) return kDbFloor;
  return 20.0f * std::log10(static_cast<float>(amplitude));
}

}  // namespace

void integerText(double n, char* out) {
  if (!std::isfinite(n)) {
    std::snprintf(out, kTextBufferSize, "%s", n != n ? "nan" : (n < 0 ? "-inf" : "inf"));
    return;
  }
  // %.0f rounds, hence the truncation first. The sign is written apart from the digits so that
  // -0.4 gives 0 and not -0.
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
  // Sign, integer digits and point use up part of the 8 characters and the fraction fills the
  // rest: -12.375 uses 4, leaving 4 digits, and gives -12.3750.
  const int used = (negative ? 1 : 0) + static_cast<int>(std::strlen(integer)) + 1;
  const int fractionDigits = kFloatTextChars - used > 0 ? kFloatTextChars - used : 0;
  const double scale = std::pow(10.0, fractionDigits);
  // Truncated, so that 9.9999999 gives 9.999999 instead of carrying into the integer part already
  // written.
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
  const ParameterRow& row = kParameterTable[index];
  const TextRule& text = row.text;
  const auto quantity = [&] { return row.curve(v, context.sampleRate); };
  switch (text.kind) {
    case Text::kDecibels:
      decibelText(quantity(), out);
      break;
    case Text::kTwoSided: {
      const int m = twoSidedShare(v);
      std::snprintf(out, kTextBufferSize, text.format, 100 - m, m);
      break;
    }
    case Text::kStepName:
      std::snprintf(out, kTextBufferSize, "%s", text.stepNames[stepOf(index, v)]);
      break;
    case Text::kStepNumber:
      std::snprintf(out, kTextBufferSize, "%d",
                    toInt(std::trunc(text.stepValues[stepOf(index, v)] + 0.5f)));
      break;
    case Text::kLfoRate:
      floatText(context.lfoRateHz, out);
      break;
    case Text::kOffset:
      offsetText(quantity(), out);
      break;
    case Text::kSignedPercent:
      signedPercentText(quantity(), out);
      break;
    case Text::kSignedPercentOfValue:
      signedPercentText(v, out);
      break;
    case Text::kWholeNumber:
      integerText(quantity(), out);
      break;
    case Text::kRoundedNumber:
      integerText(std::trunc(quantity() + 0.5f), out);
      break;
    case Text::kFloat:
      floatText(quantity(), out);
      break;
    case Text::kScaledValue:
      floatText(text.scale * v, out);
      break;
    case Text::kDelayTime:
      std::snprintf(out, kTextBufferSize, "%f", context.delayTimeMs[row.slot]);
      break;
  }
  cut(out);
}

namespace {

// The quantity the editor's display shows for one parameter, and the cells it sets.
float cellQuantity(int index, const float* values, const DisplayContext& context,
                   DisplayCellValues& cells) {
  const ParameterRow& row = kParameterTable[index];
  const CellRule& cell = row.cell;
  const float v = values[index];
  const auto quantity = [&] { return row.curve(v, context.sampleRate); };
  // Number kinds set colon and sign afresh but leave the numerator alone. displayFrames shows the
  // note form for any non-zero numerator, so the caller has to pass 0 there to see a number.
  if (cell.kind != Cell::kNone && cell.kind != Cell::kDelayNote && cell.kind != Cell::kLfoNote) {
    cells.colonPosition = 0;
    cells.signedFlag = cell.signedFlag;
  }
  switch (cell.kind) {
    case Cell::kNone:
      return 0.0f;
    case Cell::kDecibelsFloored:
      return decibelsOrFloor(quantity());
    case Cell::kDecibels:
      return 20.0f * std::log10(quantity());
    case Cell::kTwoSided: {
      const int m = twoSidedShare(v);
      // Both shares go into one number: m = 30 gives 7030 with colon 2, read as 70:30. A share of
      // 100 needs three digits, so m = 100 gives 100 with colon 1, read as 0:100, and m = 0 gives
      // 1000 with colon 3, read as 100:0.
      cells.colonPosition = m >= 100 ? 1 : (m <= 0 ? 3 : 2);
      return m <= 0 ? 1000.0f : static_cast<float>(m + (100 - m) * 100);
    }
    case Cell::kLfoRate:
      return context.lfoRateHz;
    case Cell::kDegrees:
      return quantity() * 90.0f / kHalfPi;
    case Cell::kScaledCurve:
      return cell.scale * quantity();
    case Cell::kKilo:
      return quantity() / 1000.0f;
    case Cell::kScaledValue:
      return cell.scale * v;
    case Cell::kDelayNote: {
      // The slot is the delay channel, and adding it to a left id relies on the right id coming
      // next.
      const int ch = row.slot;
      cells.numerator = toInt(kDelayNumerators[stepOf(kDlyLNum + ch, values[kDlyLNum + ch])]);
      cells.denominator = toInt(kDenominators[stepOf(kDlyLDen + ch, values[kDlyLDen + ch])]);
      return 0.0f;
    }
    case Cell::kLfoNote:
      cells.numerator = toInt(kLfoNumerators[stepOf(kModLfoNum, values[kModLfoNum])]);
      cells.denominator = toInt(kDenominators[stepOf(kModLfoDen, values[kModLfoDen])]);
      return 0.0f;
    case Cell::kDelayTime:
      return context.delayTimeMs[row.slot];
  }
  return 0.0f;
}

}  // namespace

void displayValue(int tag, const float* values, const DisplayContext& context,
                  DisplayCellValues& cells) {
  float x = 0.0f;
  if (tag >= 0 && tag < kNumEngineParams) {
    x = cellQuantity(tag, values, context, cells);
  } else if (tag == kTempoTag) {
    x = context.bpm;
    cells.colonPosition = cells.signedFlag = 0;
  }

  // With a colon the number is already laid out for the four digits, so it is only rounded and
  // gets no point.
  if (cells.colonPosition != 0) {
    cells.value = toInt(std::trunc(x + 0.5f));
    cells.decimalPosition = 0;
    return;
  }
  // The magnitude picks the scale that fills four digits: 12.5 becomes 1250 with point 2. NaN
  // fails all three tests, and toInt makes it 0.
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
  // The sign returns last, since scale and rounding work on the magnitude: -12.5 becomes -1250,
  // which numberForm shows as -12.5 when signedFlag is set.
  if (x < 0.0f) cells.value = -cells.value;
}

}  // namespace tyx
