#include "d3d8/raster/tile_pool.h"

namespace platform::d3d8::raster {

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
