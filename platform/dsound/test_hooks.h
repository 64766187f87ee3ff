// What the testing layer sees and changes in DirectSound: live objects and
// held locks (for leak checks), lost buffers, and planned call failures.
#pragma once

#include <atomic>

#include "platform/dsound.h"

namespace platform::dsound {

struct LiveCounts {
  std::atomic<int> direct_sounds{0};
  std::atomic<int> buffers{0};  // primary and secondary
  std::atomic<int> held_locks{0};
};
LiveCounts& Live();

// Every secondary buffer of the open device is lost (stopped, its memory
// gone until Restore).
void LoseAllBuffers();
// The next `times` calls of Restore on a lost buffer answer DSERR_BUFFERLOST.
void AnswerRestoreLost(int times);
// True when this Restore is to answer DSERR_BUFFERLOST.
bool TakeRestoreLost();

// True, with the code, when the testing layer planned this call to fail.
bool Planned(const char* call, HRESULT* code);
// The same for QueryInterface, which then hands out NULL.
bool PlannedQueryInterface(void** out, HRESULT* code);

}  // namespace platform::dsound
