// Worker threads that run one job over many tiles; the calling thread works
// too and returns when every tile is done. They also run tasks posted to
// them one at a time, while the thread that posted them goes on.
//
// Threads sleep and wake on atomic counters (futexes) rather than condition
// variables: signalling one of those can itself block, waiting for earlier
// waiters to move on, and a frame signals many times.
#pragma once

#include <atomic>
#include <cstdint>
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

  // Queues task(arg) to run soon on a worker, and returns at once: work a
  // frame hands over while its thread goes on with the next.
  void Post(void (*task)(void*), void* arg);
  // Runs the queued tasks that no worker has taken on the calling thread,
  // and returns when every task posted so far is done.
  void Wait();

 private:
  struct Task {
    void (*run)(void*);
    void* arg;
  };
  void Work();
  // Takes indices of the run of the generation until none is left.
  void Drain(const std::function<void(int)>* job, int count, uint32_t generation);
  // Runs one queued task if there is one; called with the lock held, which
  // it lets go while the task runs.
  bool RunTask(std::unique_lock<std::mutex>& lock);
  // Moves the signal and wakes a sleeping worker, unless a spinning one will
  // see it (a task) or none sleeps. A run wakes one: each worker that joins
  // a run wakes two more, so that the thread calling Run makes one system
  // call, not one for every worker.
  void Signal(bool all);
  void WakeOthers();
  // Waits for the signal to move from the value: spinning a while when few
  // others do, then asleep.
  void Idle(uint32_t signal);

  std::vector<std::thread> threads_;
  std::mutex run_;    // one run at a time
  std::mutex mutex_;  // the run's job and the task queue
  const std::function<void(int)>* job_ = nullptr;
  int count_ = 0;
  uint32_t generation_ = 0;
  // The run's generation (high half) and its next index (low half), taken
  // by compare-and-swap, so that a worker late for one run never takes an
  // index of the next.
  std::atomic<uint64_t> next_{0};
  std::atomic<int> busy_{0};  // workers in a run
  // Posted tasks not yet taken (from head_ on; the room is kept), and those
  // not yet finished.
  std::vector<Task> tasks_;
  size_t head_ = 0;
  std::atomic<int> unfinished_{0};
  // Bumped whenever there is work; idle workers sleep on it, after a short
  // spin (while one spins, a post needs no wake: waking costs the poster a
  // system call, and a frame posts dozens of tasks).
  std::atomic<uint32_t> signal_{0};
  std::atomic<int> idle_{0};
  std::atomic<int> spinning_{0};
  bool stop_ = false;
};

}  // namespace platform::d3d8::raster
