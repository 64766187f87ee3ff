#include "d3d8/raster/tile_pool.h"

#include <sched.h>

#include <emmintrin.h>

#include <algorithm>
#include <chrono>

namespace platform::d3d8::raster {
namespace {

// The cores this process may run on (taskset and cgroups narrow them), not
// the machine's.
unsigned UsableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return (unsigned)CPU_COUNT(&set);
  unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 4 : n;
}

// How long an idle worker looks for work before it sleeps, and how many
// look at once.
constexpr auto kSpin = std::chrono::microseconds(50);
constexpr int kSpinners = 2;

}  // namespace

TilePool& TilePool::Shared() {
  // Never destroyed: a device still alive while the process ends (one held
  // by a static) may flush into it up to the last moment.
  static TilePool* pool = new TilePool(std::max(std::min(UsableCores(), 16u), 2u) - 1);
  return *pool;
}

TilePool::TilePool(unsigned workers) {
  for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { Work(); });
}

TilePool::~TilePool() {
  {
    std::lock_guard<std::mutex> g(mutex_);
    stop_ = true;
  }
  signal_.fetch_add(1);
  signal_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void TilePool::Signal(bool all) {
  signal_.fetch_add(1);
  if (idle_.load() == 0 || (!all && spinning_.load() > 0)) return;
  signal_.notify_one();
}

void TilePool::WakeOthers() {
  for (int i = 0; i < 2 && idle_.load() > 0; ++i) signal_.notify_one();
}

void TilePool::Drain(const std::function<void(int)>* job, int count, uint32_t generation) {
  uint64_t v = next_.load();
  for (;;) {
    if ((uint32_t)(v >> 32) != generation || (int)(uint32_t)v >= count) return;
    if (!next_.compare_exchange_weak(v, v + 1)) continue;
    (*job)((int)(uint32_t)v);
    v = next_.load();
  }
}

bool TilePool::RunTask(std::unique_lock<std::mutex>& lock) {
  if (head_ == tasks_.size()) return false;
  const Task t = tasks_[head_++];
  const bool more = head_ < tasks_.size();
  if (!more) {
    tasks_.clear();
    head_ = 0;
  }
  lock.unlock();
  // Tasks left behind: another worker is woken by this one, not by the
  // thread posting them.
  if (more) Signal(false);
  t.run(t.arg);
  lock.lock();
  if (unfinished_.fetch_sub(1) == 1) unfinished_.notify_all();
  return true;
}

void TilePool::Work() {
  uint32_t seen = 0;
  for (;;) {
    // Read before looking for work: whatever comes after it changes it, so
    // the sleep below cannot miss it.
    const uint32_t signal = signal_.load();
    std::unique_lock<std::mutex> lock(mutex_);
    while (RunTask(lock)) {
    }
    if (stop_) return;
    if (generation_ != seen) {
      seen = generation_;
      const std::function<void(int)>* job = job_;
      const int count = count_;
      busy_.fetch_add(1);
      lock.unlock();
      WakeOthers();
      Drain(job, count, seen);
      if (busy_.fetch_sub(1) == 1) busy_.notify_all();
      continue;
    }
    lock.unlock();
    Idle(signal);
  }
}

void TilePool::Idle(uint32_t signal) {
  if (spinning_.fetch_add(1) < kSpinners) {
    const auto until = std::chrono::steady_clock::now() + kSpin;
    for (int i = 0;; ++i) {
      if (signal_.load(std::memory_order_relaxed) != signal) {
        spinning_.fetch_sub(1);
        return;
      }
      _mm_pause();
      if ((i & 63) == 63 && std::chrono::steady_clock::now() > until) break;
    }
  }
  spinning_.fetch_sub(1);
  // Counted idle before the signal is read again: a post either sees this
  // worker idle and wakes it, or moved the signal first.
  idle_.fetch_add(1);
  while (signal_.load() == signal) signal_.wait(signal);
  idle_.fetch_sub(1);
}

void TilePool::Post(void (*task)(void*), void* arg) {
  {
    std::lock_guard<std::mutex> g(mutex_);
    unfinished_.fetch_add(1);
    tasks_.push_back({task, arg});
  }
  Signal(false);
}

void TilePool::Wait() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    while (RunTask(lock)) {
    }
  }
  for (int n = unfinished_.load(); n != 0; n = unfinished_.load()) unfinished_.wait(n);
}

void TilePool::Run(int count, const std::function<void(int)>& job) {
  std::lock_guard<std::mutex> turn(run_);
  uint32_t generation;
  {
    std::lock_guard<std::mutex> g(mutex_);
    job_ = &job;
    count_ = count;
    generation = ++generation_;
    next_.store((uint64_t)generation << 32);
  }
  Signal(true);
  Drain(&job, count, generation);
  // Every index has been taken; wait for the workers still running theirs
  // (a worker counts itself busy before it takes one).
  for (int n = busy_.load(); n != 0; n = busy_.load()) busy_.wait(n);
}

}  // namespace platform::d3d8::raster
