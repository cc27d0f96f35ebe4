/*
 * Backs ProcessingLock with a recursive timed mutex that exists only between create and close;
 * outside that span take fails and release does nothing.
 */
#include "platform/os/processing_lock.h"

#include <chrono>
#include <mutex>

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
  // Zero must be caught here, since try_lock_for would take it as a single attempt.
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

}  // namespace tyx
