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
  // The process's one pool, made on first use: one worker for each further
  // core the process may run on (the calling thread works too), at least one.
  static TilePool& Shared();

  explicit TilePool(unsigned workers);
  ~TilePool();
  TilePool(const TilePool&) = delete;
  TilePool& operator=(const TilePool&) = delete;

  // Calls job(i) once for every i in [0, count), on any thread. Runs from
  // several threads (devices on threads of their own) take turns.
  void Run(int count, const std::function<void(int)>& job);
  unsigned size() const { return (unsigned)threads_.size(); }

 private:
  void Work();
  void Drain();

  std::vector<std::thread> threads_;
  std::mutex run_;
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
