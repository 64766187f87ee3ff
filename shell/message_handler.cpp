/*
 * Keeps the shell's state in step with its window. Size messages set m_bShown, menu and sizing
 * loops pause the shell while they last, and commands lead to device changes or to WM_CLOSE. Cases
 * that break go on to DefWindowProcA; those that return keep the message from it. After a fatal
 * error the cases return at once, because the window has already been closed.
 */
#include "shell/app_shell.h"

LRESULT AppShell::HandleMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
  switch (uMsg) {
    case WM_SIZE:
      if (wParam == SIZE_MINIMIZED || wParam == SIZE_MAXHIDE) {
        // The clip rectangle holds for the whole desktop, so it is lifted before the user goes to
        // other windows.
        if (m_bFullScreenClip && !m_bWindowMode) ClipCursor(nullptr);
        m_bShown = FALSE;
      } else {
        m_bShown = TRUE;
      }
      break;

    case WM_PAINT:
      // A paused window in window mode shows the last scene again.
      if (m_pDevice && !m_bCanRender && m_bWindowMode) {
        Draw();
        m_pDevice->Present(nullptr, nullptr, nullptr, nullptr);
      }
      // The default procedure validates the update region; without that, Windows would go on
      // sending WM_PAINT.
      break;

    case WM_CLOSE:
      // The shell is torn down while its window still exists. The quit message then ends RunLoop
      // with exit code 0.
      TearDown();
      DestroyMenu(GetMenu(hWnd));
      DestroyWindow(hWnd);
      PostQuitMessage(0);
      return 0;

    case WM_SETCURSOR:
      if (m_bShown && m_bCanRender && !m_bWindowMode) {
        SetCursor(nullptr);
        if (m_bFullScreenCursor) m_pDevice->ShowCursor(TRUE);
        // TRUE stops the default handling, which would bring the arrow of the window class back.
        return TRUE;
      }
      break;

    case WM_GETMINMAXINFO: {
      MINMAXINFO* info = reinterpret_cast<MINMAXINFO*>(lParam);
      // This limit covers the whole window, frame included, which is why SmallestClientSize
      // subtracts the frame.
      info->ptMinTrackSize.x = kSmallestWindowSide;
      info->ptMinTrackSize.y = kSmallestWindowSide;
      break;
    }

    case WM_CONTEXTMENU:
      if (m_bWindowMode) {
        HMENU menu = LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(MENU_POPUP));
        if (menu) {
          // Screen coordinates are signed: monitors left of or above the
          // primary one have negative ones.
          const int x = static_cast<SHORT>(LOWORD(lParam));
          const int y = static_cast<SHORT>(HIWORD(lParam));
          TrackPopupMenuEx(GetSubMenu(menu, 0), TPM_RIGHTBUTTON, x, y, hWnd, nullptr);
          DestroyMenu(menu);
        }
      }
      break;

    case WM_NCHITTEST:
      // With every point reported as client area, the mouse finds no caption to drag and no border
      // to size.
      if (!m_bWindowMode) return HTCLIENT;
      break;

    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case CMD_CONFIG_DISPLAY:
          if (m_bShown && m_bCanRender) {
            // Each pause needs its matching release on success. The failure path leaves without
            // one, since the run is over.
            SetPaused(TRUE);
            // A failure has closed the window through its fatal box.
            if (FAILED(RunDeviceDialog())) return 0;
            SetPaused(FALSE);
          }
          return 0;
        case CMD_TOGGLE_FULLSCREEN:
          if (m_bShown && m_bCanRender) {
            SetPaused(TRUE);
            if (FAILED(ToggleFullScreen())) {
              ShowError(SHELLERR_RESET_FAILED, ERRKIND_FATAL);
              return 0;
            }
            SetPaused(FALSE);
          }
          return 0;
        case CMD_EXIT:
          SendMessageA(hWnd, WM_CLOSE, 0, 0);
          return 0;
      }
      break;

    case WM_SYSCOMMAND:
      // Full screen keeps no window frame to move, size or maximise, no
      // system menu and no monitor power-down.
      if (!m_bWindowMode) {
        switch (wParam) {
          case SC_MOVE:
          case SC_SIZE:
          case SC_MAXIMIZE:
          case SC_KEYMENU:
          case SC_MONITORPOWER:
            return TRUE;
        }
      }
      break;

    case WM_MOUSEMOVE:
      if (m_bShown && m_bCanRender && m_pDevice) {
        POINT pt;
        GetCursorPos(&pt);
        // The device gets client coordinates in full screen and plain screen coordinates in a
        // window.
        if (!m_bWindowMode) ScreenToClient(m_hWnd, &pt);
        m_pDevice->SetCursorPosition(pt.x, pt.y, 0);
      }
      break;

    case WM_ENTERMENULOOP:
      SetPaused(TRUE);
      break;
    case WM_EXITMENULOOP:
      SetPaused(FALSE);
      break;

    case WM_POWERBROADCAST:
      if (wParam == PBT_APMQUERYSUSPEND || wParam == PBT_APMRESUMESUSPEND) return TRUE;
      break;

    case WM_ENTERSIZEMOVE:
      SetPaused(TRUE);
      break;

    case WM_EXITSIZEMOVE:
      // The size is handled once the drag ends, so one drag costs at most one device reset.
      SetPaused(FALSE);
      if (m_bShown && m_bWindowMode) {
        const RECT old = m_rcClient;
        GetWindowRect(m_hWnd, &m_rcWindow);
        GetClientRect(m_hWnd, &m_rcClient);
        // Only a change of size needs new back buffers. Moving a 640 by 480 window resets nothing;
        // dragging it to 800 by 600 resets the device with those numbers.
        if (m_rcClient.right - m_rcClient.left != old.right - old.left ||
            m_rcClient.bottom - m_rcClient.top != old.bottom - old.top) {
          // Rendering stays off if the reset fails, so RunLoop steps no further frame.
          m_bCanRender = FALSE;
          m_presentParams.BackBufferWidth = static_cast<UINT>(m_rcClient.right - m_rcClient.left);
          m_presentParams.BackBufferHeight = static_cast<UINT>(m_rcClient.bottom - m_rcClient.top);
          if (FAILED(ResetDevice())) {
            ShowError(SHELLERR_RESET_FAILED, ERRKIND_FATAL);
            return 0;
          }
          m_bCanRender = TRUE;
        }
      }
      break;
  }
  return DefWindowProcA(hWnd, uMsg, wParam, lParam);
}
