#include "platform/os/processing_lock.h"

#include <windows.h>

namespace tyx {

// An unnamed Win32 mutex: recursive for its owner, and a wait with a limit in ms.
struct ProcessingLock::Impl {
  explicit Impl(HANDLE handle) : mutex(handle) {}
  ~Impl() { CloseHandle(mutex); }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  HANDLE mutex;
};

ProcessingLock::ProcessingLock() = default;
ProcessingLock::~ProcessingLock() = default;

void ProcessingLock::create() {
  if (impl_) return;
  // Created unowned: whoever needs it takes it explicitly.
  HANDLE mutex = CreateMutexW(nullptr, FALSE, nullptr);
  if (mutex) impl_ = std::make_unique<Impl>(mutex);
}

bool ProcessingLock::take(unsigned waitMs) {
  if (!impl_) return false;
  const DWORD wait = waitMs == kNoTimeLimit ? INFINITE : static_cast<DWORD>(waitMs);
  const DWORD result = WaitForSingleObject(impl_->mutex, wait);
  // An owner that ended without releasing still hands the lock over.
  return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

void ProcessingLock::release() {
  if (impl_) ReleaseMutex(impl_->mutex);
}

void ProcessingLock::close() {
  impl_.reset();
}

bool ProcessingLock::exists() const {
  return impl_ != nullptr;
}

}  // namespace tyx
