/*
 * Brings the shell from nothing to a running window and then pumps its messages. Launch goes step
 * by step: Direct3D object, device list, window, start-up, device. It sets m_bCanRender only after
 * the last of them, and RunLoop steps no frame before that. Messages travel from RunLoop through
 * ShellWndProc to the object in g_pAppShell.
 */
#include "shell/app_shell.h"
#include "shell/app_timer.h"
#include "shell/debug_output.h"

namespace {
constexpr char kWindowClass[] = "D3D Window";
// Visible, caption, system menu, sizing border and minimise box.
constexpr DWORD kWindowedStyle = WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX;
}  // namespace

// Adjusting an empty rectangle, with a menu counted in, gives the size of the frame alone. If the
// frame took 16 by 58 pixels, the result would be kSmallestWindowSide - 16 by kSmallestWindowSide
// - 58.
SIZE SmallestClientSize() {
  RECT frame = {0, 0, 0, 0};
  AdjustWindowRect(&frame, kWindowedStyle, TRUE);
  return {kSmallestWindowSide - (frame.right - frame.left), kSmallestWindowSide - (frame.bottom - frame.top)};
}

// CreateWindowExA sends messages before it returns, so the shell can be called here while m_hWnd
// is still null.
LRESULT CALLBACK ShellWndProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  if (g_pAppShell == nullptr) return DefWindowProcA(hWnd, uMsg, wParam, lParam);
  return g_pAppShell->HandleMessage(hWnd, uMsg, wParam, lParam);
}

HRESULT AppShell::CreateMainWindow(HINSTANCE hInstance) {
  WNDCLASSA windowClass = {};
  windowClass.style = 0;
  windowClass.lpfnWndProc = ShellWndProc;
  windowClass.cbClsExtra = 0;
  windowClass.cbWndExtra = 0;
  windowClass.hInstance = hInstance;
  windowClass.hIcon = LoadIconA(hInstance, MAKEINTRESOURCEA(ICON_MAIN));
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  windowClass.lpszMenuName = nullptr;
  windowClass.lpszClassName = kWindowClass;
  RegisterClassA(&windowClass);  // a class left from an earlier shell is reused

  m_dwWindowedStyle = kWindowedStyle;
  // The initial size is that of the client area. The adjusted left and top can be negative, so the
  // window size is taken as differences: edges at -8 and 648 give a width of 656 for a 640-pixel
  // client.
  RECT rc = {0, 0, static_cast<LONG>(m_dwInitialWidth), static_cast<LONG>(m_dwInitialHeight)};
  AdjustWindowRect(&rc, m_dwWindowedStyle, TRUE);
  m_hWnd = CreateWindowExA(0, kWindowClass, m_pszTitle, m_dwWindowedStyle, CW_USEDEFAULT,
                           CW_USEDEFAULT, rc.right - rc.left, rc.bottom - rc.top, nullptr,
                           LoadMenuA(hInstance, MAKEINTRESOURCEA(MENU_MAIN)), hInstance, nullptr);
  return m_hWnd ? S_OK : E_FAIL;
}

HRESULT AppShell::Launch(HINSTANCE hInstance) {
  m_pDirect3D = Direct3DCreate8(D3D_SDK_VERSION);
  if (m_pDirect3D == nullptr) return ShowError(SHELLERR_NO_DIRECT3D, ERRKIND_FATAL);

  auto failWith = [this](HRESULT hr) {
    if (m_pDirect3D) {
      m_pDirect3D->Release();
      m_pDirect3D = nullptr;
    }
    // A close during a box inside the failing step has ended the run already.
    if (m_bTornDown) return hr;
    return ShowError(hr, ERRKIND_FATAL);
  };

  HRESULT hr = EnumerateDevices();
  if (FAILED(hr)) return failWith(hr);

  // A window that cannot be made ends the start with the generic message;
  // there is no window to close.
  if (m_hWnd == nullptr && FAILED(CreateMainWindow(hInstance))) return failWith(E_FAIL);

  if (m_hFocusWnd == nullptr) m_hFocusWnd = m_hWnd;
  // Read back from the window because one that existed before Launch never went through
  // CreateMainWindow.
  m_dwWindowedStyle = static_cast<DWORD>(GetWindowLongA(m_hWnd, GWL_STYLE));
  GetWindowRect(m_hWnd, &m_rcWindow);
  GetClientRect(m_hWnd, &m_rcClient);

  AppTimer(TimerStart);

  hr = StartUp();
  if (FAILED(hr)) return failWith(hr);
  hr = OpenDevice();
  if (FAILED(hr)) return failWith(hr);

  m_bCanRender = TRUE;
  return S_OK;
}

int32_t AppShell::RunLoop() {
  HACCEL accelerators = LoadAcceleratorsA(nullptr, MAKEINTRESOURCEA(ACCEL_MAIN));
  MSG msg = {};
  msg.message = WM_NULL;
  // Peeking without removal gives the loop test a real message to look at and leaves it queued for
  // the loop to dispatch.
  PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
  while (msg.message != WM_QUIT) {
    // A shown window polls, so idle time goes to frames; a hidden one blocks until a message
    // comes. GetMessageA returns 0 for WM_QUIT, yet msg is filled and the loop test still sees it.
    BOOL got = m_bShown ? PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)
                        : GetMessageA(&msg, nullptr, 0, 0);
    if (got) {
      if (!TranslateAcceleratorA(m_hWnd, accelerators, &msg)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
    } else if (m_bShown && m_bCanRender) {
      HRESULT hr = StepFrame();
      if (FAILED(hr)) {
        DebugPrintf("The frame failed (hr=%08lx); closing the window\n",
                    static_cast<unsigned long>(static_cast<uint32_t>(hr)));
        SendMessageA(m_hWnd, WM_CLOSE, 0, 0);
      }
    }
  }
  return static_cast<int32_t>(msg.wParam);
}
