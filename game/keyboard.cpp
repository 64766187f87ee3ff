// The keyboard through DirectInput: a system keyboard, non-exclusive and
// only while the window is in the foreground, read once per frame.
#include <cstring>

#include "game/game_app.h"
#include "platform/dxtrace.h"

HRESULT GameApp::SetUpInput(HWND hWnd) {
  HRESULT hr = DirectInput8Create(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION, IID_IDirectInput8A,
                                  reinterpret_cast<void**>(&m_pDI), nullptr);
  if (FAILED(hr)) return DXTraceA("vantrell", __LINE__, hr, "DirectInput8Create", FALSE);
  hr = m_pDI->CreateDevice(GUID_SysKeyboard, &m_pKeyboard, nullptr);
  if (FAILED(hr)) return DXTraceA("vantrell", __LINE__, hr, "CreateDevice", FALSE);
  hr = m_pKeyboard->SetDataFormat(&c_dfDIKeyboard);
  if (FAILED(hr)) return DXTraceA("vantrell", __LINE__, hr, "SetDataFormat", FALSE);
  hr = m_pKeyboard->SetCooperativeLevel(hWnd, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND | DISCL_NOWINKEY);
  if (FAILED(hr)) return DXTraceA("vantrell", __LINE__, hr, "SetCooperativeLevel", FALSE);
  m_pKeyboard->Acquire();  // fails while the window is in the background; the reads acquire again
  return S_OK;
}

void GameApp::ReadKeyboard(KeyboardReading* reading) {
  std::memset(reading->keys, 0, sizeof reading->keys);
  if (!m_pKeyboard) return;
  if (FAILED(m_pKeyboard->GetDeviceState(sizeof reading->keys, reading->keys))) {
    m_pKeyboard->Acquire();
    // A key held when the window lost the foreground must not go on steering
    // while the window is in the background: the flags are released.
    reading->bUp = reading->bDown = reading->bLeft = reading->bRight = reading->bX = reading->bZ = false;
    return;
  }
  auto down = [reading](int code) { return (reading->keys[code] & 0x80) == 0x80; };
  reading->bLeft = down(DIK_LEFT);
  reading->bRight = down(DIK_RIGHT);
  reading->bUp = down(DIK_UP);
  reading->bDown = down(DIK_DOWN);
  reading->bX = down(DIK_X);
  reading->bZ = down(DIK_Z);
}

void GameApp::FreeInput() {
  if (m_pKeyboard) {
    m_pKeyboard->Release();
    m_pKeyboard = nullptr;
  }
  if (m_pDI) {
    m_pDI->Release();
    m_pDI = nullptr;
  }
}
