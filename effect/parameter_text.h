#pragma once

#include "effect/editor_interfaces.h"

// Display texts of the parameters and the cells of the editor's value display.

namespace tyx {

constexpr int kMaxDisplayChars = 12;
constexpr int kTextBufferSize = 64;
// The editor's display tag that shows the tempo.
constexpr int kTempoTag = 49;

// What the texts need from the running engine besides the parameter value.
struct DisplayContext {
  float sampleRate = 44100.0f;
  float delayTimeMs[2] = {0.0f, 0.0f};
  float lfoRateHz = 0.0f;
  float bpm = 120.0f;
};

// "-", the integer digits, a point and truncated fraction digits: 8 characters in all.
void floatText(double x, char* out);
// "-" when negative, then the digits without leading zeros.
void integerText(double n, char* out);
// "-oo" at or below 0, else the float text of 20·log10(x).
void decibelText(float x, char* out);

// The display text of parameter index (0..47) at value v, cut to 12 characters.
void parameterDisplay(int index, float v, const DisplayContext& context, char* out);

// Fills the cells for tag 0..49; tag 49 shows the tempo. Cells the tag does not
// concern keep their values. values48 holds the 48 kept parameter values.
void displayValue(int tag, const float* values48, const DisplayContext& context,
                  DisplayCellValues& cells);

}  // namespace tyx
