/*
 * Sends every hook through Run, which counts the call, logs its name, lets onHook act and then
 * picks the scripted result. Draw clears the frame, and AcceptDevice asks accept, only when that
 * result is a success. The creation hooks raise their resource flag on success alone, while the
 * release hooks lower it before Run.
 */
#include "recording_shell.h"

const char* RecordingShell::HookName(Hook hook) {
  // The names stand in the order of the Hook enum, which indexes them.
  static const char* const kNames[kHookCount] = {
      "AcceptDevice",           "StartUp",
      "CreateDeviceResources",  "CreateVolatileResources",
      "Advance",                "Draw",
      "ReleaseVolatileResources", "ReleaseDeviceResources",
      "ShutDown",
  };
  return kNames[hook];
}

HRESULT RecordingShell::Run(Hook hook) {
  // Counted before onHook runs, so n starts at 1 and a hook entered again from there gets its own
  // number.
  const int n = ++count[hook];
  if (hook != kAcceptDevice || recordAccept) calls.push_back(HookName(hook));
  if (onHook) onHook(hook, n);
  // FailOn wins over FailFrom: with FailFrom(h, 1, E_FAIL) and FailOn(h, 3, S_OK), call 3 succeeds
  // and call 4 fails again.
  auto once = once_.find({hook, n});
  if (once != once_.end()) return once->second;
  auto from = from_.find(hook);
  if (from != from_.end() && n >= from->second.first) return from->second.second;
  return S_OK;
}

HRESULT RecordingShell::AcceptDevice(const D3DCAPS8* caps, DWORD behavior, D3DFORMAT format) {
  offers.push_back({behavior, format});
  HRESULT hr = Run(kAcceptDevice);
  if (FAILED(hr)) return hr;
  return accept ? accept(caps, behavior, format) : S_OK;
}

HRESULT RecordingShell::CreateDeviceResources() {
  HRESULT hr = Run(kCreateDeviceResources);
  if (SUCCEEDED(hr)) deviceResources = 1;
  return hr;
}

HRESULT RecordingShell::CreateVolatileResources() {
  HRESULT hr = Run(kCreateVolatileResources);
  if (SUCCEEDED(hr)) volatileResources = 1;
  return hr;
}

HRESULT RecordingShell::ReleaseVolatileResources() {
  volatileResources = 0;
  return Run(kReleaseVolatileResources);
}

HRESULT RecordingShell::ReleaseDeviceResources() {
  deviceResources = 0;
  return Run(kReleaseDeviceResources);
}

HRESULT RecordingShell::Draw() {
  HRESULT hr = Run(kDraw);
  if (FAILED(hr)) return hr;
  if (m_pDevice) {
    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, clearColor, 1.0f, 0);
    if (SUCCEEDED(m_pDevice->BeginScene())) m_pDevice->EndScene();
  }
  return S_OK;
}

std::vector<std::string> RecordingShell::CallsOf(std::initializer_list<Hook> hooks) const {
  std::vector<std::string> out;
  for (const std::string& call : calls)
    for (Hook hook : hooks)
      if (call == HookName(hook)) out.push_back(call);
  return out;
}
