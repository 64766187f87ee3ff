// One DirectMusic script with the loader and performance of the manager
// that made it (borrowed: delete every script before its manager). Names
// arrive as 8-bit text; one of 260 characters or more is refused with
// E_INVALIDARG.
#pragma once

#include "platform/dmusic.h"

class MusicScript {
 public:
  MusicScript(IDirectMusicPerformance8* pPerformance, IDirectMusicLoader8* pLoader, IDirectMusicScript* pScript);
  virtual ~MusicScript();
  MusicScript(const MusicScript&) = delete;
  MusicScript& operator=(const MusicScript&) = delete;

  HRESULT CallRoutine(const char* strRoutine);
  HRESULT SetVariableNumber(const char* strVariable, LONG lValue);
  HRESULT GetVariableNumber(const char* strVariable, LONG* plValue);

  IDirectMusicScript* m_pScript;
  IDirectMusicLoader8* m_pLoader;
  IDirectMusicPerformance8* m_pPerformance;
};
