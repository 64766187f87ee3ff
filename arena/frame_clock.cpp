/*
 * Derives the step length from the frame rate: 300 gives about 0.00333 seconds.
 */
#include "arena/frame_clock.h"

#include "arena/error_prompt.h"

FrameClock::FrameClock(float fps) {
  if (fps < 10.0f) ErrorPrompt(4434);
  m_dwFrameCount = 0;
  m_fFps = fps;
  m_fSecondsPerFrame = static_cast<float>(1.0 / m_fFps);
  m_pDevice = nullptr;
}
