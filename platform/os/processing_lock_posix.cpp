#include "platform/os/processing_lock.h"

#include <chrono>
#include <mutex>
#include <time.h>

namespace tyx {

struct ProcessingLock::Impl {
  std::recursive_timed_mutex mutex;
};

ProcessingLock::ProcessingLock() = default;
ProcessingLock::~ProcessingLock() = default;

void ProcessingLock::create() {
  if (!impl_) impl_ = std::make_unique<Impl>();
}

bool ProcessingLock::take(unsigned waitMs) {
  if (!impl_) return false;
  if (waitMs == kNoTimeLimit) {
    impl_->mutex.lock();
    return true;
  }
  return impl_->mutex.try_lock_for(std::chrono::milliseconds(waitMs));
}

void ProcessingLock::release() {
  if (impl_) impl_->mutex.unlock();
}

void ProcessingLock::close() {
  impl_.reset();
}

bool ProcessingLock::exists() const {
  return impl_ != nullptr;
}

unsigned long long tickCountMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<unsigned long long>(ts.tv_sec) * 1000ULL +
         static_cast<unsigned long long>(ts.tv_nsec) / 1000000ULL;
}

}  // namespace tyx
