#pragma once

// The phrase tyx27-render plays when no input file is given: plucked notes and
// a few drum hits, synthesised here so a fresh machine needs no sample file.

#include "tools/render/audio_io.h"

namespace tyx::render {

StereoAudio synthesizeDemoPhrase(double sampleRate);

}  // namespace tyx::render
