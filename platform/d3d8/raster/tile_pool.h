// Worker threads that run one job over many tiles; the calling thread works
// too and returns when every tile is done.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::d3d8::raster {

class TilePool {
 public:
  explicit TilePool(unsigned workers);
  ~TilePool();
  TilePool(const TilePool&) = delete;
  TilePool& operator=(const TilePool&) = delete;

  // Calls job(i) once for every i in [0, count), on any thread.
  void Run(int count, const std::function<void(int)>& job);
  unsigned size() const { return (unsigned)threads_.size(); }

 private:
  void Work();
  void Drain();

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::atomic<const std::function<void(int)>*> job_{nullptr};
  std::atomic<int> count_{0};
  std::atomic<int> next_{0};
  int busy_ = 0;
  unsigned generation_ = 0;
  bool stop_ = false;
};

}  // namespace platform::d3d8::raster
