#include "d3d8/raster/tile_pool.h"

#include <sched.h>

#include <algorithm>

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
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void TilePool::Drain() {
  for (int i = next_.fetch_add(1); i < count_.load(); i = next_.fetch_add(1)) (*job_.load())(i);
}

void TilePool::Work() {
  unsigned seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
      if (stop_) return;
      seen = generation_;
      ++busy_;
    }
    Drain();
    {
      std::lock_guard<std::mutex> g(mutex_);
      --busy_;
    }
    done_.notify_all();
  }
}

void TilePool::Run(int count, const std::function<void(int)>& job) {
  std::lock_guard<std::mutex> turn(run_);
  {
    std::lock_guard<std::mutex> g(mutex_);
    job_.store(&job);
    count_.store(count);
    next_.store(0);
    ++generation_;
  }
  wake_.notify_all();
  Drain();
  std::unique_lock<std::mutex> lock(mutex_);
  // Every tile has been taken; wait for the workers still shading theirs.
  done_.wait(lock, [&] { return busy_ == 0; });
}

}  // namespace platform::d3d8::raster
