/*
 * Passes routine calls and variable reads and writes on to one script, whose reference the object
 * takes over at construction. The three calls widen the name before they look at the script, so a
 * bad name answers E_INVALIDARG even when there is no script.
 */
#include "audio/music_script.h"

#include "audio/music_names.h"

MusicScript::MusicScript(IDirectMusicPerformance8* pPerformance, IDirectMusicLoader8* pLoader,
                         IDirectMusicScript* pScript)
    : m_pScript(pScript), m_pLoader(pLoader), m_pPerformance(pPerformance) {}

MusicScript::~MusicScript() {
  if (m_pLoader) {
    // The loader drops its reference first, while ours still keeps the script valid; the loader
    // and performance are borrowed and not released.
    if (m_pScript) m_pLoader->ReleaseObjectByUnknown(m_pScript);
    m_pLoader = nullptr;
  }
  if (m_pScript) {
    m_pScript->Release();
    m_pScript = nullptr;
  }
  m_pPerformance = nullptr;
}

HRESULT MusicScript::CallRoutine(const char* strRoutine) {
  WCHAR wide[MAX_PATH];
  if (HRESULT hr = WideMusicName(strRoutine, wide); FAILED(hr)) return hr;
  if (!m_pScript) return CO_E_NOTINITIALIZED;
  return m_pScript->CallRoutine(wide, nullptr);
}

HRESULT MusicScript::SetVariableNumber(const char* strVariable, LONG lValue) {
  WCHAR wide[MAX_PATH];
  if (HRESULT hr = WideMusicName(strVariable, wide); FAILED(hr)) return hr;
  if (!m_pScript) return CO_E_NOTINITIALIZED;
  return m_pScript->SetVariableNumber(wide, lValue, nullptr);
}

HRESULT MusicScript::GetVariableNumber(const char* strVariable, LONG* plValue) {
  WCHAR wide[MAX_PATH];
  if (HRESULT hr = WideMusicName(strVariable, wide); FAILED(hr)) return hr;
  if (!m_pScript) return CO_E_NOTINITIALIZED;
  return m_pScript->GetVariableNumber(wide, plValue, nullptr);
}
