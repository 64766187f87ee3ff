// The simulation's notion of time: the frame rate every step is scaled by,
// a frame counter, and the device the arena objects build their meshes on.
#pragma once

#include "platform/d3d8.h"

class FrameClock {
 public:
  explicit FrameClock(float fps);

  float m_fFps;                  // frames per second the simulation assumes
  float m_fSecondsPerFrame;      // 1 / m_fFps: the length of one step
  DWORD m_dwFrameCount;          // frames advanced since start
  IDirect3DDevice8* m_pDevice;   // a plain copy, holding no reference
};

extern FrameClock g_FrameClock;
