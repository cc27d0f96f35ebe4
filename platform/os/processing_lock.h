#pragma once

#include <memory>

namespace tyx {

// The one lock that serialises block processing with suspend, resume, a reverb
// type change, construction and destruction. Recursive: the holder may take it
// again. Every operation is harmless when the lock was never created or is
// already closed.
class ProcessingLock {
 public:
  ProcessingLock();
  ~ProcessingLock();
  ProcessingLock(const ProcessingLock&) = delete;
  ProcessingLock& operator=(const ProcessingLock&) = delete;

  static constexpr unsigned kNoTimeLimit = 0;

  void create();
  // Waits at most waitMs milliseconds (kNoTimeLimit: without limit); true when taken.
  bool take(unsigned waitMs);
  void release();
  void close();
  bool exists() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Takes the lock for a scope; releases only what it took.
class ScopedProcessingLock {
 public:
  ScopedProcessingLock(ProcessingLock& lock, unsigned waitMs)
      : lock_(lock), taken_(lock.take(waitMs)) {}
  ~ScopedProcessingLock() {
    if (taken_) lock_.release();
  }
  ScopedProcessingLock(const ScopedProcessingLock&) = delete;
  ScopedProcessingLock& operator=(const ScopedProcessingLock&) = delete;
  bool taken() const { return taken_; }

 private:
  ProcessingLock& lock_;
  bool taken_;
};

}  // namespace tyx
