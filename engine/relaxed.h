#pragma once

#include <atomic>

namespace tyx {

// A value written by one thread and read by another without the processing lock.
// Relaxed order: each access is a single plain load or store on x86, and
// ThreadSanitizer sees it as intended.
template <typename T>
class Relaxed {
 public:
  Relaxed() : value_(T{}) {}
  Relaxed(T v) : value_(v) {}  // NOLINT: implicit on purpose, reads like a plain value
  Relaxed(const Relaxed& other) : value_(other.load()) {}
  Relaxed& operator=(const Relaxed& other) {
    store(other.load());
    return *this;
  }
  Relaxed& operator=(T v) {
    store(v);
    return *this;
  }
  operator T() const { return load(); }  // NOLINT
  T load() const { return value_.load(std::memory_order_relaxed); }
  void store(T v) { value_.store(v, std::memory_order_relaxed); }

 private:
  std::atomic<T> value_;
};

}  // namespace tyx
