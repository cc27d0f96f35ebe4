/*
 * Turns a display value between 0 and 1 into the text the controller display shows. One table
 * holds 130 names: entries 0 to 127 are the controllers by number, 128 is "not assigned" and 129
 * is an empty text. The value picks an entry by its step, and the entry is copied out as a C
 * string.
 */
#include <cstring>

#include "engine/parameter_ids.h"
#include "presets/preset_system_interfaces.h"

namespace tyx {
namespace {

// What the controller display shows: the 128 controllers, "not assigned", nothing.
constexpr const char* kControllerNames[kNumControllerNames] = {
    "bank sel MSB", "modulation",   "breath",       "control 3",    "foot",          // 0
    "portamento",   "data ent MSB", "main volume",  "balance",      "control 9",     // 5
    "pan",          "expression",   "control 12",   "control 13",   "control 14",    // 10
    "control 15",   "gen purp 1",   "gen purp 2",   "gen purp 3",   "gen purp 4",    // 15
    "control 20",   "control 21",   "control 22",   "control 23",   "control 24",    // 20
    "control 25",   "control 26",   "control 27",   "control 28",   "control 29",    // 25
    "control 30",   "control 31",   "bank sel LSB", "modul. LSB",   "breath LSB",    // 30
    "control 35",   "foot LSB",     "porta LSB",    "data ent LSB", "main vol LSB",  // 35
    "balance LSB",  "control 41",   "pan LSB",      "express. LSB", "control 44",    // 40
    "control 45",   "control 46",   "control 47",   "control 48",   "control 49",    // 45
    "control 50",   "control 51",   "control 52",   "control 53",   "control 54",    // 50
    "control 55",   "control 56",   "control 57",   "control 58",   "control 59",    // 55
    "control 60",   "control 61",   "control 62",   "control 63",   "sustain",       // 60
    "porta on/off", "sostenuto",    "soft pedal",   "legato FS",    "hold 2",        // 65
    "sound var",    "harmonic",     "release time", "attack time",  "brightness",    // 70
    "control 75",   "control 76",   "control 77",   "control 78",   "control 79",    // 75
    "gen purp 5",   "gen purp 6",   "gen purp 7",   "gen purp 8",   "porta ctrl",    // 80
    "control 85",   "control 86",   "control 87",   "control 88",   "control 89",    // 85
    "control 90",   "ext FX",       "tremolo",      "chorus",       "detune",        // 90
    "phaser",       "data incr",    "data decr",    "NRPN LSB",     "NRPN MSB",      // 95
    "RPN LSB",      "RPN MSB",      "control 102",  "control 103",  "control 104",   // 100
    "control 105",  "control 106",  "control 107",  "control 108",  "control 109",   // 105
    "control 110",  "control 111",  "control 112",  "control 113",  "control 114",   // 110
    "control 115",  "control 116",  "control 117",  "control 118",  "control 119",   // 115
    "all snd off",  "reset ctrl",   "local ctrl",   "all note off", "omni off",      // 120
    "omni on",      "mono mode on", "poly mode on", "not assigned", "",              // 125
};

}  // namespace

// The value counts in steps of 1/130, not in the 1/129 steps of the stored assignment values. The
// two must not be mixed: "none" as an assignment is 128.5/129, about 0.996, which lies in step 129
// here and would show nothing instead of "not assigned".
void controllerName(float value, char* text) {
  // Controller 7 comes in as 7.5/130, about 0.058, and gives "main volume".
  const char* name = kControllerNames[stepIndex(value, kNumControllerNames)];
  // The copy includes the terminator and checks no size; the longest names have 12 characters, so
  // the caller's buffer needs at least 13 bytes.
  std::memcpy(text, name, std::strlen(name) + 1);
}

}  // namespace tyx
