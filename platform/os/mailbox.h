#pragma once

// A value posted from any thread and shown by the window's thread at its next
// idle: the effect's notifications reach the controls this way.

#include <atomic>

namespace tyx {

// The value goes in before the flag goes up (release); taking lowers the flag
// first (acquire) and then reads the value, so it reads the posted value or a
// newer one. A post that lands between the two leaves the flag up and shows
// again at the next idle, which does no harm. Only one thread takes.
template <typename T>
class Mailbox {
  static_assert(std::atomic<T>::is_always_lock_free, "a post never waits");

 public:
  void post(T value) {
    value_.store(value, std::memory_order_relaxed);
    full_.store(true, std::memory_order_release);
  }
  // The posted value, once; false when nothing was posted since the last take.
  bool take(T& value) {
    if (!full_.exchange(false, std::memory_order_acquire)) return false;
    value = value_.load(std::memory_order_relaxed);
    return true;
  }
  // Forgets what was posted (a window that opens shows the present state).
  void clear() { full_.store(false, std::memory_order_relaxed); }

 private:
  std::atomic<T> value_{};
  std::atomic<bool> full_{false};
};

}  // namespace tyx
