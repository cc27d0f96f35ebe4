#include "platform/os/processing_lock.h"

#include <chrono>
#include <mutex>

#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TYX_THREAD_SANITIZER 1
#endif
#endif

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
#ifdef TYX_THREAD_SANITIZER
  // GCC 12's library waits on the steady clock with pthread_mutex_clocklock,
  // which clang 14's ThreadSanitizer does not see, so every access under the
  // lock would look unordered; on the system clock it uses
  // pthread_mutex_timedlock, which it sees.
  return impl_->mutex.try_lock_until(std::chrono::system_clock::now() +
                                     std::chrono::milliseconds(waitMs));
#else
  return impl_->mutex.try_lock_for(std::chrono::milliseconds(waitMs));
#endif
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
