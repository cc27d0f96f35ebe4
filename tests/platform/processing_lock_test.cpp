// The processing lock on both systems: recursive for its holder, a timed take
// that gives up after its wait, a take without limit that waits for the release,
// and harmless operations on a lock that does not exist.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "platform/os/processing_lock.h"
#include "platform/os/ticks.h"

namespace tyx {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr unsigned kShortWaitMs = 20;
constexpr unsigned kTimedWaitMs = 150;
// Windows' wait and tick clock step by about 15.6 ms.
constexpr milliseconds kClockStep{16};
constexpr milliseconds kHolderPause{100};

// Whether a second thread gets the lock within waitMs; it gives back what it got.
bool takenByAnotherThread(ProcessingLock& lock, unsigned waitMs) {
  return std::async(std::launch::async,
                    [&lock, waitMs] {
                      const bool taken = lock.take(waitMs);
                      if (taken) lock.release();
                      return taken;
                    })
      .get();
}

// Holds the lock on a thread of its own until let go.
class OtherHolder {
 public:
  explicit OtherHolder(ProcessingLock& lock) : lock_(lock) {
    thread_ = std::thread([this] {
      lock_.take(ProcessingLock::kNoTimeLimit);
      holding_.set_value();
      letGo_.get_future().wait();
      lock_.release();
    });
    holding_.get_future().wait();
  }
  ~OtherHolder() {
    letGoNow();
    thread_.join();
  }
  void letGoNow() {
    if (!released_.exchange(true)) letGo_.set_value();
  }

 private:
  ProcessingLock& lock_;
  std::promise<void> holding_;
  std::promise<void> letGo_;
  std::atomic<bool> released_{false};
  std::thread thread_;
};

TEST(ProcessingLock, HolderTakesItTwiceAndMustReleaseItTwice) {
  ProcessingLock lock;
  lock.create();
  ASSERT_TRUE(lock.take(ProcessingLock::kNoTimeLimit));
  ASSERT_TRUE(lock.take(kShortWaitMs));
  lock.release();
  EXPECT_FALSE(takenByAnotherThread(lock, kShortWaitMs)) << "one take is still held";
  lock.release();
  EXPECT_TRUE(takenByAnotherThread(lock, kShortWaitMs));
}

TEST(ProcessingLock, TimedTakeFailsAfterItsWaitWhileAnotherThreadHoldsIt) {
  ProcessingLock lock;
  lock.create();
  OtherHolder holder(lock);
  const Clock::time_point start = Clock::now();
  EXPECT_FALSE(lock.take(kTimedWaitMs));
  EXPECT_GE(Clock::now() - start, milliseconds(kTimedWaitMs) - kClockStep);
}

TEST(ProcessingLock, TakeWithoutLimitWaitsForTheRelease) {
  ProcessingLock lock;
  lock.create();
  OtherHolder holder(lock);
  std::atomic<bool> taken{false};
  std::thread waiter([&] {
    taken = lock.take(ProcessingLock::kNoTimeLimit);
    lock.release();
  });
  std::this_thread::sleep_for(kHolderPause);
  EXPECT_FALSE(taken) << "a wait of 0 means no limit, not no wait";
  holder.letGoNow();
  waiter.join();
  EXPECT_TRUE(taken);
}

TEST(ProcessingLock, EveryOperationIsHarmlessWithoutTheLock) {
  ProcessingLock lock;
  EXPECT_FALSE(lock.exists());
  EXPECT_FALSE(lock.take(kShortWaitMs));
  lock.release();
  lock.close();

  lock.create();
  EXPECT_TRUE(lock.exists());
  lock.close();
  lock.close();
  EXPECT_FALSE(lock.exists());
  EXPECT_FALSE(lock.take(ProcessingLock::kNoTimeLimit));
  lock.release();
}

TEST(ProcessingLock, CreatedAgainAfterClosingItIsFree) {
  ProcessingLock lock;
  lock.create();
  ASSERT_TRUE(lock.take(kShortWaitMs));
  lock.release();
  lock.close();
  lock.create();
  EXPECT_TRUE(takenByAnotherThread(lock, kShortWaitMs));
}

TEST(TickCount, AdvancesWithTheClockInMilliseconds) {
  constexpr milliseconds kPause{120};
  const unsigned long long before = tickCountMs();
  std::this_thread::sleep_for(kPause);
  const unsigned long long after = tickCountMs();
  ASSERT_GE(after, before);
  EXPECT_GE(after - before, static_cast<unsigned long long>((kPause - kClockStep).count()));
  EXPECT_LT(after - before, 60000u) << "seconds or microseconds, not milliseconds";
}

}  // namespace
}  // namespace tyx
