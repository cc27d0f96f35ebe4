#pragma once

namespace tyx {

// The smoothers glide towards their targets with this corner frequency.
constexpr float kSmootherHz = 30.0f;

// The thirteen smoothed quantities.
enum Smoothed : int {
  kSmInputGain,
  kSmOutputGain,
  kSmMix,
  kSmFeedbackL,
  kSmFeedbackR,
  kSmPanL,
  kSmPanR,
  kSmModSource,
  kSmFilterDepth,
  kSmCutoff,
  kSmResonance,
  kSmVcoDepth,
  kSmDriveGain,
  kNumSmoothed
};

}  // namespace tyx
