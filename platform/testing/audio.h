// The test-control API of the sound side: the manual audio clock and what it
// mixed, lost buffers, live objects and planned failures of platform calls.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace platform::testing {

// ---- the audio clock ----------------------------------------------------------
// DirectSound devices opened from now on play on a manual clock instead of
// the sound device: nothing is mixed until AdvanceAudio. Call it while no
// DirectSound object is alive.
void UseManualAudioClock();
// Devices opened from now on play on the sound device (SDL_AUDIODRIVER picks
// the driver).
void UseAudioDevice();
// Mixes `frames` frames at the mix rate on the manual clock, now: buffers
// move, reach their ends and signal the events they pass before it returns.
// False when no device is open on the manual clock.
bool AdvanceAudio(uint32_t frames);
// The mix rate (the primary buffer's), or 0 when no device is open.
int AudioMixRate();
// Everything the manual clock mixed since the last ClearMixedAudio:
// interleaved stereo floats in [-1, 1].
std::vector<float> MixedAudio();
void ClearMixedAudio();

// ---- sound buffers --------------------------------------------------------------
// Every secondary buffer is lost now (stopped; Lock and Play answer
// DSERR_BUFFERLOST until Restore).
void LoseSoundBuffers();
// The next `times` calls of Restore on a lost buffer answer DSERR_BUFFERLOST.
void AnswerRestoreLost(int times);
// Live objects, for leak checks: DirectSound objects, buffers (primary and
// secondary, with duplicates), buffer locks not yet unlocked, events.
int LiveDirectSoundObjects();
int LiveSoundBuffers();
int HeldSoundBufferLocks();
int LiveEvents();

// ---- planned failures -------------------------------------------------------------
// Calls named `call` fail with `code`, `count` times (-1: always) after
// `skip` that succeed. The names are the platform's: "DirectSoundCreate8",
// "SetCooperativeLevel", "CreateSoundBuffer", "DuplicateSoundBuffer",
// "SetFormat", "QueryInterface" (of sound buffers), "GetStatus", "Lock",
// "Unlock", "Play", "Stop", "SetCurrentPosition", "GetCurrentPosition",
// "Restore", "SetNotificationPositions"; and for the multimedia files
// "mmioOpen", "mmioRead", "mmioWrite", "mmioSeek", "mmioDescend", "mmioAscend",
// "mmioCreateChunk", "mmioGetInfo", "mmioSetInfo", "mmioAdvance" (which fail
// with the code as their MMRESULT, or -1).
void FailCall(const std::string& call, HRESULT code, int skip = 0, int count = 1);
void ClearCallFailures();

}  // namespace platform::testing
