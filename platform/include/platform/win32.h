// Win32 as the system's code sees it: the basic types, result codes and the
// calls it makes, with their published names and values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// ---- basic types -----------------------------------------------------------
typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
// Fixed at 32 bits through uint32_t, because plain unsigned long is 64 bits on many non-Windows
// targets and would stretch structures, file data and wraparound arithmetic. LONG, ULONG and
// HRESULT are pinned the same way.
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
// Wide enough to hold a pointer, so casts between pointers and integers pass through this type. A
// cast through DWORD would cut a 64-bit address in half.
typedef uintptr_t ULONG_PTR;
typedef intptr_t LONG_PTR;
typedef int INT;
typedef unsigned int UINT;
typedef float FLOAT;
typedef char CHAR;
// Two bytes like the UTF-16 unit of Win32. wchar_t is four bytes on some targets, so literals for
// this type are written u"..." and not L"...".
typedef char16_t WCHAR;
typedef short SHORT;
typedef unsigned short USHORT;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
// Signed on purpose: the severity is the top bit, so a failure code is a negative number, and
// SUCCEEDED and FAILED need just a sign test.
typedef int32_t HRESULT;
// Message parameters are pointer-sized because some messages carry an address or a handle in them.
typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef uintptr_t UINT_PTR;
typedef intptr_t INT_PTR;
typedef uintptr_t DWORD_PTR;
typedef void VOID;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef CHAR* LPSTR;
typedef const CHAR* LPCSTR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
// The text type is the 8-bit one, which matches the A-suffixed functions declared below.
typedef CHAR TCHAR;
typedef LPSTR LPTSTR;
typedef LPCSTR LPCTSTR;
typedef BYTE* LPBYTE;
typedef DWORD* LPDWORD;
typedef LONG* LPLONG;
typedef DWORD COLORREF;
typedef WORD ATOM;
typedef DWORD REGSAM;
typedef LONG LSTATUS;

#define TRUE 1
#define FALSE 0
#define MAX_PATH 260
#ifndef CONST
#define CONST const
#endif
#define WINAPI
#define CALLBACK

// The value is widened to pointer size before it is masked, so pointers and negative numbers are
// accepted too. LOWORD(0x12345678) is 0x5678 and HIWORD of it is 0x1234; bits above 32 are
// dropped.
#define LOWORD(l) ((WORD)(((DWORD_PTR)(l)) & 0xffff))
#define HIWORD(l) ((WORD)((((DWORD_PTR)(l)) >> 16) & 0xffff))
// The low word comes first: MAKELONG(0x5678, 0x1234) gives 0x12345678. The high word becomes a
// DWORD before the shift, since shifting a promoted int could run into its sign bit.
#define MAKELONG(a, b) ((LONG)(((WORD)(((DWORD_PTR)(a)) & 0xffff)) | ((DWORD)((WORD)(((DWORD_PTR)(b)) & 0xffff))) << 16))

// Handles are distinct opaque pointer types.
#define VANTRELL_DECLARE_HANDLE(name) struct name##__; typedef struct name##__* name
// Each name gets its own undefined structure, so passing an HMENU where an HWND is wanted does not
// compile. The pointers are tokens and must not be dereferenced by callers.
VANTRELL_DECLARE_HANDLE(HWND);
VANTRELL_DECLARE_HANDLE(HINSTANCE);
VANTRELL_DECLARE_HANDLE(HMENU);
VANTRELL_DECLARE_HANDLE(HDC);
VANTRELL_DECLARE_HANDLE(HICON);
VANTRELL_DECLARE_HANDLE(HACCEL);
VANTRELL_DECLARE_HANDLE(HKEY);
VANTRELL_DECLARE_HANDLE(HRSRC);
VANTRELL_DECLARE_HANDLE(HBITMAP);
VANTRELL_DECLARE_HANDLE(HFONT);
VANTRELL_DECLARE_HANDLE(HBRUSH);
VANTRELL_DECLARE_HANDLE(HGDIOBJ_);
// Untyped, so that HFONT, HBRUSH and HBITMAP convert to it without a cast in SelectObject and
// DeleteObject. Going back the other way needs an explicit cast.
typedef void* HGDIOBJ;
// Cursors and icons share one type, which lets GetIconInfo accept either and CreateIconIndirect
// return either.
typedef HICON HCURSOR;
typedef HINSTANCE HMODULE;
// Files and events both use this untyped handle, so the compiler cannot tell them apart. The
// caller must keep track of which kind it holds.
typedef void* HANDLE;
typedef void* HGLOBAL;

struct POINT { LONG x; LONG y; };
struct SIZE { LONG cx; LONG cy; };
// right and bottom lie just outside the area, so the width is right - left: {10, 0, 30, 5} is 20
// wide and 5 high.
struct RECT { LONG left; LONG top; LONG right; LONG bottom; };
typedef RECT* LPRECT;
typedef const RECT* LPCRECT;
typedef POINT* LPPOINT;
typedef SIZE* LPSIZE;

// Both views share the same eight bytes. LowPart comes first, so it lines up with the low half of
// QuadPart on a little-endian machine; the sign lives in HighPart alone.
union LARGE_INTEGER {
  struct { DWORD LowPart; LONG HighPart; } u;
  LONGLONG QuadPart;
};

// Sixteen bytes without padding. The first three groups of the written form are numbers, and the
// last two are the bytes of Data4 in order: -8000-00AA00389B71 is stored as 80 00 00 AA 00 38 9B
// 71.
struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
typedef GUID IID;
typedef GUID CLSID;
// A reference, so callers pass the id itself and not its address, and there is no null case to
// handle.
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;
// Compares member by member and stops at the first difference. It is inline so that the header can
// be included by several source files without a duplicate definition.
inline bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}
inline bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }

// ---- result codes -----------------------------------------------------------
#define SUCCEEDED(hr) (((HRESULT)(hr)) >= 0)
// Tests the sign and nothing else. S_FALSE (1) therefore counts as success, and so does a plain
// error number such as ERROR_FILE_NOT_FOUND (2); compare LSTATUS results with ERROR_SUCCESS
// instead.
#define FAILED(hr) (((HRESULT)(hr)) < 0)
// Severity goes to bit 31, facility to bit 16 and up, the code to the low word. MAKE_HRESULT(1,
// 0x876, 850) is 0x80000000 | 0x08760000 | 0x352 = 0x88760352. Nothing is masked, so a code above
// 0xFFFF would spill into the facility.
#define MAKE_HRESULT(sev, fac, code) \
  ((HRESULT)(((uint32_t)(sev) << 31) | ((uint32_t)(fac) << 16) | ((uint32_t)(code))))

#define S_OK ((HRESULT)0)
// A success code that differs from S_OK. Where the difference matters, compare with S_OK, as
// SUCCEEDED accepts both.
#define S_FALSE ((HRESULT)1)
// The cast matters: the bare literal 0x80004001 is unsigned and would not be a negative number, as
// an HRESULT failure has to be.
#define E_NOTIMPL ((HRESULT)0x80004001)
#define E_NOINTERFACE ((HRESULT)0x80004002)
#define E_POINTER ((HRESULT)0x80004003)
#define E_ABORT ((HRESULT)0x80004004)
#define E_FAIL ((HRESULT)0x80004005)
#define E_UNEXPECTED ((HRESULT)0x8000FFFF)
// This code and the three with the 0x8007 prefix below wrap Win32 error numbers in facility 7: 5
// is ERROR_ACCESS_DENIED, 6 ERROR_INVALID_HANDLE, 0x0E ERROR_OUTOFMEMORY and 0x57 (87)
// ERROR_INVALID_PARAMETER.
#define E_ACCESSDENIED ((HRESULT)0x80070005)
#define E_HANDLE ((HRESULT)0x80070006)
#define E_OUTOFMEMORY ((HRESULT)0x8007000E)
#define E_INVALIDARG ((HRESULT)0x80070057)
#define CO_E_NOTINITIALIZED ((HRESULT)0x800401F0)

// ---- message boxes ----------------------------------------------------------
#define MB_OK 0x00000000u
// The button sets are consecutive numbers in the low four bits, not flags. MB_YESNOCANCEL (3)
// would look like 1 | 2, so pick exactly one and read it back through MB_TYPEMASK.
#define MB_OKCANCEL 0x00000001u
#define MB_ABORTRETRYIGNORE 0x00000002u
#define MB_YESNOCANCEL 0x00000003u
#define MB_YESNO 0x00000004u
#define MB_RETRYCANCEL 0x00000005u
#define MB_ICONHAND 0x00000010u
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONQUESTION 0x00000020u
#define MB_ICONEXCLAMATION 0x00000030u
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x00000040u
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON1 0x00000000u
// The second button becomes the default. It matters without a display too, where the default
// button answers: MB_YESNO | MB_DEFBUTTON2 then yields IDNO.
#define MB_DEFBUTTON2 0x00000100u
#define MB_DEFBUTTON3 0x00000200u
#define MB_APPLMODAL 0x00000000u
#define MB_SYSTEMMODAL 0x00001000u
#define MB_TASKMODAL 0x00002000u
// The three masks split a style into its fields. MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 is
// 0x124, which separates into 0x4, 0x20 and 0x100.
#define MB_TYPEMASK 0x0000000Fu
#define MB_ICONMASK 0x000000F0u
#define MB_DEFMASK 0x00000F00u

// The button ids start at 1, which leaves 0 free to mean that no box was shown. Compare with a
// particular id instead of testing for nonzero.
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

// Shows a modal box and returns the button chosen, or 0 when no box could be
// shown. With no display the text goes to stderr and the default button
// answers.
int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType);

// ---- errors -------------------------------------------------------------------
#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INVALID_DATA 13L
#define ERROR_OUTOFMEMORY 14L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_MORE_DATA 234L
#define ERROR_NO_MORE_ITEMS 259L
#define ERROR_INVALID_WINDOW_HANDLE 1400L
#define ERROR_CLASS_ALREADY_EXISTS 1410L
#define ERROR_CANNOT_FIND_WND_CLASS 1407L
#define ERROR_BADDB 1009L
#define ERROR_BADKEY 1010L
#define ERROR_CANTOPEN 1011L
#define ERROR_CANTREAD 1012L
#define ERROR_CANTWRITE 1013L
#define ERROR_REGISTRY_CORRUPT 1015L
#define ERROR_KEY_DELETED 1018L
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812L
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813L
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814L

// Read this directly after the call that failed, before another call can replace the code.
DWORD WINAPI GetLastError();
void WINAPI SetLastError(DWORD code);

// ---- resources and module -----------------------------------------------------
#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEA
// An id is kept in the pointer itself, with zero above the low 16 bits: MAKEINTRESOURCEA(32512) is
// the address 0x7F00. Test a name with this before reading it as a string, because such an address
// points at no text.
#define IS_INTRESOURCE(p) ((((ULONG_PTR)(p)) >> 16) == 0)
#define RT_CURSOR MAKEINTRESOURCEA(1)
#define RT_BITMAP MAKEINTRESOURCEA(2)
#define RT_ICON MAKEINTRESOURCEA(3)
#define RT_MENU MAKEINTRESOURCEA(4)
#define RT_DIALOG MAKEINTRESOURCEA(5)
#define RT_STRING MAKEINTRESOURCEA(6)
#define RT_ACCELERATOR MAKEINTRESOURCEA(9)
#define RT_RCDATA MAKEINTRESOURCEA(10)
#define RT_GROUP_CURSOR MAKEINTRESOURCEA(12)
// Group types are the matching single-image types plus 11: RT_ICON 3 becomes 14 and RT_CURSOR 1
// becomes 12. LoadIconA works from the group type.
#define RT_GROUP_ICON MAKEINTRESOURCEA(14)

// The program's entry, which the program defines; the platform's start calls
// it with the command line and returns its exit code from the process.
INT WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, INT nCmdShow);
// The program's own module: NULL or the handle GetModuleHandleA(NULL) gives.
HMODULE WINAPI GetModuleHandleA(LPCSTR moduleName);
DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);
// The name comes before the type, and both may be strings or MAKEINTRESOURCEA ids. The result goes
// to LoadResource, whose result goes to LockResource for the bytes. SizeofResource takes the HRSRC
// from here, not the loaded handle.
HRSRC WINAPI FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
HGLOBAL WINAPI LoadResource(HMODULE module, HRSRC resource);
LPVOID WINAPI LockResource(HGLOBAL data);
DWORD WINAPI SizeofResource(HMODULE module, HRSRC resource);
BOOL WINAPI FreeResource(HGLOBAL data);

// ---- windows ------------------------------------------------------------------
typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
// Unlike a WNDPROC, a dialog procedure returns nonzero for a message it handled and zero to leave
// the message to the dialog's default handling; it does not call DefWindowProcA.
typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);

#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_ACTIVATEAPP 0x001C
#define WM_SETCURSOR 0x0020
#define WM_GETMINMAXINFO 0x0024
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_CONTEXTMENU 0x007B
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCHITTEST 0x0084
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
// The SYS variants arrive for keys pressed with Alt held, and for F10. A window procedure that
// swallows them instead of passing them to DefWindowProcA also loses the standard menu keys.
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_INITMENU 0x0116
#define WM_INITMENUPOPUP 0x0117
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
// In Win32 the position in lParam is in screen coordinates here, while the button and move
// messages above give client coordinates. The signed wheel distance is in the high word of wParam.
#define WM_MOUSEWHEEL 0x020A
#define WM_ENTERMENULOOP 0x0211
#define WM_EXITMENULOOP 0x0212
#define WM_SIZING 0x0214
#define WM_MOVING 0x0216
#define WM_POWERBROADCAST 0x0218
#define WM_ENTERSIZEMOVE 0x0231
#define WM_EXITSIZEMOVE 0x0232
#define WM_USER 0x0400
#define WM_APP 0x8000

// These values arrive in the wParam of WM_SIZE. The new client width and height are in the low and
// high words of its lParam.
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2
#define SIZE_MAXSHOW 3
#define SIZE_MAXHIDE 4

// In WM_SYSCOMMAND the system uses the low four bits of wParam itself, so mask with 0xFFF0 before
// comparing: 0xF012 still means SC_MOVE.
#define SC_SIZE 0xF000
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_CLOSE 0xF060
#define SC_KEYMENU 0xF100
#define SC_RESTORE 0xF120
#define SC_SCREENSAVE 0xF140
#define SC_MONITORPOWER 0xF170

#define HTERROR (-2)
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTSYSMENU 3
#define HTMENU 5

#define PBT_APMQUERYSUSPEND 0x0000
#define PBT_APMRESUMESUSPEND 0x0007

#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2

// Flags in the wParam of mouse messages. Several may be set at once, so test them with &.
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010

// The cast to short restores the sign. A low word of 0xFFF6 gives -10, where LOWORD alone would
// give 65526; positions do go negative while the mouse is captured or left of the main screen.
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))
// The step through DWORD stops sign extension. MAKELONG(0, 0x8000) is a negative LONG, and a
// direct cast to 64 bits would fill the upper half with ones; this way the result is 0x80000000.
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))

// Window styles.
#define WS_OVERLAPPED 0x00000000L
// This is the top bit of a style. GetWindowLongA returns a signed LONG, so a popup's style reads
// as negative; test bits with & instead of comparing sizes.
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
// Two bits, WS_BORDER | WS_DLGFRAME. To find out whether a window has a caption, compare (style &
// WS_CAPTION) with WS_CAPTION, since a border alone also gives a nonzero result.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
// Same bits as WS_GROUP and WS_TABSTOP. They mean the boxes on a top-level window with a caption,
// and keyboard grouping on a control in a dialog.
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_SIZEBOX WS_THICKFRAME
// The parts add up to 0x00CF0000. WS_VISIBLE is not among them, so such a window appears after
// ShowWindow.
#define WS_OVERLAPPEDWINDOW \
  (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)

#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_APPWINDOW 0x00040000L

#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_CENTER 0x0800L

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020

// The predefined indexes are negative so that they cannot collide with indexes from 0 up, which
// address the window's own cbWndExtra bytes.
#define GWL_WNDPROC (-4)
#define GWL_HINSTANCE (-6)
#define GWL_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWL_USERDATA (-21)
#define GCL_MENUNAME (-8)
#define GCL_HBRBACKGROUND (-10)
#define GCL_HCURSOR (-12)
#define GCL_HICON (-14)
#define GCL_WNDPROC (-24)
#define GCL_STYLE (-26)

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9
#define SW_SHOWDEFAULT 10

// The SWP_NO flags switch parts of SetWindowPos off. With flags 0 the call moves, sizes, reorders
// and activates the window; each NO flag makes it ignore the matching arguments.
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
// Needed after a style change through SetWindowLongA, so that the frame is worked out again.
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOOWNERZORDER 0x0200

// These four are markers for the insertAfter argument of SetWindowPos, not real windows. HWND_TOP
// equals NULL, so a null insertAfter raises the window unless SWP_NOZORDER is given.
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
#define HWND_TOPMOST ((HWND)(LONG_PTR)-1)
#define HWND_NOTOPMOST ((HWND)(LONG_PTR)-2)

// The cast makes it the smallest int, which is no sensible coordinate and so can stand for "let
// the system choose".
#define CW_USEDEFAULT ((int)0x80000000)

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CYCAPTION 4
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CYMENU 15

// One queued message. The usual loop fills it with GetMessageA or PeekMessageA, offers it to
// TranslateAcceleratorA, and, if that returns 0, hands it to TranslateMessage and
// DispatchMessageA. pt is in screen coordinates.
struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};
typedef MSG* LPMSG;

struct WNDCLASSA {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
};
struct WNDCLASSEXA {
  // Must be set to sizeof(WNDCLASSEXA) before RegisterClassExA. WNDCLASSA has no such member, nor
  // a small icon.
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
  HICON hIconSm;
};

// The lParam of WM_NCCREATE and WM_CREATE points to this. lpCreateParams is the last argument of
// CreateWindowExA, the usual way to pass an object to its window. Note the order: cy before cx and
// y before x.
struct CREATESTRUCTA {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCSTR lpszName;
  LPCSTR lpszClass;
  DWORD dwExStyle;
};

// WM_GETMINMAXINFO passes a pointer to this in lParam, already filled with defaults. The window
// procedure changes the members it wants to limit, commonly ptMinTrackSize.
struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};
typedef MINMAXINFO* LPMINMAXINFO;

// Filled by BeginPaint and given back unchanged to EndPaint. rcPaint bounds the part that needs
// drawing.
struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};
typedef PAINTSTRUCT* LPPAINTSTRUCT;

ATOM WINAPI RegisterClassA(const WNDCLASSA* wc);
ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* wc);
BOOL WINAPI UnregisterClassA(LPCSTR className, HINSTANCE instance);
// `menu` is a menu handle, or for a top-level window a menu resource given
// with MAKEINTRESOURCEA (the resource is loaded and attached).
HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                            int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID param);
#define CreateWindowA(cls, name, style, x, y, w, h, parent, menu, inst, param) \
  CreateWindowExA(0, cls, name, style, x, y, w, h, parent, menu, inst, param)
BOOL WINAPI DestroyWindow(HWND hWnd);
BOOL WINAPI IsWindow(HWND hWnd);
BOOL WINAPI ShowWindow(HWND hWnd, int cmdShow);
BOOL WINAPI UpdateWindow(HWND hWnd);
BOOL WINAPI IsWindowVisible(HWND hWnd);
BOOL WINAPI IsIconic(HWND hWnd);
BOOL WINAPI IsZoomed(HWND hWnd);
LONG WINAPI GetWindowLongA(HWND hWnd, int index);
LONG WINAPI SetWindowLongA(HWND hWnd, int index, LONG value);
DWORD WINAPI GetClassLongA(HWND hWnd, int index);
BOOL WINAPI GetWindowRect(HWND hWnd, LPRECT rect);
// Client coordinates, so left and top are 0 and right and bottom are the size. GetWindowRect uses
// screen coordinates; convert with ClientToScreen before mixing the two.
BOOL WINAPI GetClientRect(HWND hWnd, LPRECT rect);
// The frame has no width (the desktop draws its decorations outside the
// window); a menu adds the height of the menu bar above the client area.
BOOL WINAPI AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu);
// Takes the wanted client rectangle and turns it into the window rectangle in place. With a menu
// bar of 20 pixels, {0, 0, 640, 480} becomes {0, -20, 640, 480}: pass right - left and bottom -
// top as the size, not right and bottom.
BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);
BOOL WINAPI SetWindowPos(HWND hWnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL WINAPI MoveWindow(HWND hWnd, int x, int y, int width, int height, BOOL repaint);
BOOL WINAPI SetWindowTextA(HWND hWnd, LPCSTR text);
// maxCount includes the terminator, so a buffer of 16 takes at most 15 characters. The return
// value leaves the terminator out.
int WINAPI GetWindowTextA(HWND hWnd, LPSTR text, int maxCount);
// Converts one point in place. A rectangle needs two calls, one for each corner.
BOOL WINAPI ClientToScreen(HWND hWnd, LPPOINT point);
BOOL WINAPI ScreenToClient(HWND hWnd, LPPOINT point);
HWND WINAPI GetForegroundWindow();
BOOL WINAPI SetForegroundWindow(HWND hWnd);
HWND WINAPI GetActiveWindow();
HWND WINAPI GetFocus();
HWND WINAPI SetFocus(HWND hWnd);
HWND WINAPI GetParent(HWND hWnd);
BOOL WINAPI EnableWindow(HWND hWnd, BOOL enable);
BOOL WINAPI IsWindowEnabled(HWND hWnd);
int WINAPI GetSystemMetrics(int index);

// Marks an area for a later WM_PAINT and does not draw at once; UpdateWindow brings that message
// forward. A null rect means the whole client area.
BOOL WINAPI InvalidateRect(HWND hWnd, const RECT* rect, BOOL erase);
BOOL WINAPI ValidateRect(HWND hWnd, const RECT* rect);
BOOL WINAPI GetUpdateRect(HWND hWnd, LPRECT rect, BOOL erase);
// For use while handling WM_PAINT, paired with EndPaint. It validates the update area; a handler
// that neither calls it nor ValidateRect gets WM_PAINT again and again.
HDC WINAPI BeginPaint(HWND hWnd, LPPAINTSTRUCT paint);
BOOL WINAPI EndPaint(HWND hWnd, const PAINTSTRUCT* paint);

// ---- messages -----------------------------------------------------------------
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

// Returns after the window procedure has handled the message, so lParam may point to a local
// variable. PostMessageA returns at once, and such a pointer would be stale by the time it is
// read.
LRESULT WINAPI SendMessageA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL WINAPI PostMessageA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Returns 0 at once when nothing is waiting, which suits a render loop. With PM_REMOVE it can hand
// out WM_QUIT like another message, so the loop has to check for it.
BOOL WINAPI PeekMessageA(LPMSG msg, HWND hWnd, UINT filterMin, UINT filterMax, UINT removeMsg);
// Waits for a message. It returns 0 for WM_QUIT and -1 on an error, so a bare nonzero test would
// treat an error as a message.
BOOL WINAPI GetMessageA(LPMSG msg, HWND hWnd, UINT filterMin, UINT filterMax);
BOOL WINAPI WaitMessage();
BOOL WINAPI TranslateMessage(const MSG* msg);
LRESULT WINAPI DispatchMessageA(const MSG* msg);
LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT WINAPI CallWindowProcA(WNDPROC proc, HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Queues the end of the message loop and returns; windows are not destroyed by it. The code
// reaches the loop in the wParam of WM_QUIT.
void WINAPI PostQuitMessage(int exitCode);
DWORD WINAPI GetMessageTime();

// ---- menus and accelerators ---------------------------------------------------
#define MF_STRING 0x00000000L
// Zero, like MF_STRING and MF_UNCHECKED, so it cannot be found with &. An item is enabled when
// MF_GRAYED and MF_DISABLED are both absent.
#define MF_ENABLED 0x00000000L
#define MF_UNCHECKED 0x00000000L
#define MF_BYCOMMAND 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_DISABLED 0x00000002L
#define MF_CHECKED 0x00000008L
#define MF_POPUP 0x00000010L
#define MF_END 0x00000080L
// Without this flag the item argument of the menu calls is a command id, because MF_BYCOMMAND is
// 0. With it, the argument is an index from 0, the usual way to reach a popup, which has no
// command id.
#define MF_BYPOSITION 0x00000400L
#define MF_SEPARATOR 0x00000800L

#define TPM_LEFTBUTTON 0x0000L
#define TPM_RIGHTBUTTON 0x0002L
#define TPM_LEFTALIGN 0x0000L
#define TPM_CENTERALIGN 0x0004L
#define TPM_RIGHTALIGN 0x0008L
#define TPM_TOPALIGN 0x0000L
#define TPM_VCENTERALIGN 0x0010L
#define TPM_BOTTOMALIGN 0x0020L
#define TPM_NONOTIFY 0x0080L
// Turns the BOOL result of the tracking calls into the chosen command id, with 0 for no choice. A
// command with id 0 could not be told from a cancelled menu.
#define TPM_RETURNCMD 0x0100L

// cbSize must hold sizeof(TPMPARAMS). rcExclude is in screen coordinates and names an area, such
// as the button that opened the menu, which the popup should not cover.
struct TPMPARAMS {
  UINT cbSize;
  RECT rcExclude;
};
typedef TPMPARAMS* LPTPMPARAMS;

HMENU WINAPI LoadMenuA(HINSTANCE instance, LPCSTR name);
HMENU WINAPI CreateMenu();
HMENU WINAPI CreatePopupMenu();
// With MF_POPUP, idNewItem is the handle of the submenu and not an id, which is why it is
// pointer-sized. The submenu then belongs to this menu and is destroyed with it.
BOOL WINAPI AppendMenuA(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCSTR text);
BOOL WINAPI DestroyMenu(HMENU menu);
HMENU WINAPI GetMenu(HWND hWnd);
BOOL WINAPI SetMenu(HWND hWnd, HMENU menu);
BOOL WINAPI DrawMenuBar(HWND hWnd);
// Gives a handle that still belongs to the parent menu, so the caller does not destroy it.
HMENU WINAPI GetSubMenu(HMENU menu, int pos);
int WINAPI GetMenuItemCount(HMENU menu);
UINT WINAPI GetMenuItemID(HMENU menu, int pos);
int WINAPI GetMenuStringA(HMENU menu, UINT item, LPSTR text, int maxCount, UINT flags);
UINT WINAPI GetMenuState(HMENU menu, UINT item, UINT flags);
UINT WINAPI EnableMenuItem(HMENU menu, UINT item, UINT enable);
// Tracks the popup modally: WM_ENTERMENULOOP before, WM_EXITMENULOOP after,
// and the chosen command posted to the owner as WM_COMMAND after the loop (or
// returned with TPM_RETURNCMD).
BOOL WINAPI TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner,
                           const RECT* rect);
BOOL WINAPI TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS params);

// Decides how ACCEL.key is read: a virtual-key code with this flag, a character code without it.
// FSHIFT, FCONTROL and FALT state the modifiers for the virtual-key form.
#define FVIRTKEY 0x01
#define FNOINVERT 0x02
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10

// cmd becomes the low word of wParam in WM_COMMAND, whose high word is 1 for an accelerator. Six
// bytes in all: a padding byte follows fVirt.
struct ACCEL {
  BYTE fVirt;
  WORD key;
  WORD cmd;
};
typedef ACCEL* LPACCEL;

HACCEL WINAPI LoadAcceleratorsA(HINSTANCE instance, LPCSTR tableName);
HACCEL WINAPI CreateAcceleratorTableA(LPACCEL accels, int count);
BOOL WINAPI DestroyAcceleratorTable(HACCEL table);
// Matches key-down and system-key-down messages against the table (exact
// Shift/Ctrl/Alt state) and sends WM_COMMAND(MAKEWPARAM(cmd, 1), 0) to hWnd.
int WINAPI TranslateAcceleratorA(HWND hWnd, HACCEL table, LPMSG msg);

// ---- keyboard -----------------------------------------------------------------
#define VK_LBUTTON 0x01
// The mouse buttons have key codes too. They serve the key state calls; clicks reach a window as
// WM_LBUTTONDOWN and its relatives, not as WM_KEYDOWN.
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
// The Alt key. Pressing it arrives as WM_SYSKEYDOWN.
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
// Page Up; VK_NEXT is Page Down.
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SELECT 0x29
#define VK_PRINT 0x2A
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_HELP 0x2F
// '0'..'9' are 0x30..0x39 and 'A'..'Z' are 0x41..0x5A.
#define VK_LWIN 0x5B
#define VK_RWIN 0x5C
#define VK_APPS 0x5D
#define VK_NUMPAD0 0x60
#define VK_NUMPAD1 0x61
#define VK_NUMPAD2 0x62
#define VK_NUMPAD3 0x63
#define VK_NUMPAD4 0x64
#define VK_NUMPAD5 0x65
#define VK_NUMPAD6 0x66
#define VK_NUMPAD7 0x67
#define VK_NUMPAD8 0x68
#define VK_NUMPAD9 0x69
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SEPARATOR 0x6C
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
// The codes for one side are meant for GetKeyState and GetAsyncKeyState. Key messages carry the
// general VK_SHIFT, VK_CONTROL or VK_MENU.
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5
#define VK_OEM_1 0xBA
#define VK_OEM_PLUS 0xBB
#define VK_OEM_COMMA 0xBC
#define VK_OEM_MINUS 0xBD
#define VK_OEM_PERIOD 0xBE
#define VK_OEM_2 0xBF
#define VK_OEM_3 0xC0
#define VK_OEM_4 0xDB
#define VK_OEM_5 0xDC
#define VK_OEM_6 0xDD
#define VK_OEM_7 0xDE

// Bit 15 set: down now; bit 0 of GetKeyState: toggled.
SHORT WINAPI GetKeyState(int virtKey);
// Reads the key as it is now, while GetKeyState follows the messages taken from the queue so far.
// SHORT is signed, so a key that is down gives a negative value.
SHORT WINAPI GetAsyncKeyState(int virtKey);

// ---- dialogs and controls -----------------------------------------------------
#define CB_ERR (-1)
#define CB_ERRSPACE (-2)
#define CB_GETEDITSEL 0x0140
#define CB_LIMITTEXT 0x0141
#define CB_SETEDITSEL 0x0142
#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_GETCOUNT 0x0146
// Gives the index of the selected item, or CB_ERR when nothing is selected. Check for -1 before
// using it as an index.
#define CB_GETCURSEL 0x0147
// Copies the text without being told the buffer's size. Ask CB_GETLBTEXTLEN first and allow one
// more byte for the terminator.
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_INSERTSTRING 0x014A
#define CB_RESETCONTENT 0x014B
#define CB_FINDSTRING 0x014C
#define CB_SELECTSTRING 0x014D
// Selecting from code this way does not send CBN_SELCHANGE, so the caller has to do by hand
// whatever that notification would trigger.
#define CB_SETCURSEL 0x014E
#define CB_SHOWDROPDOWN 0x014F
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151

#define CBN_ERRSPACE (-1)
// CBN codes arrive in the high word of the wParam of WM_COMMAND, with the control's id in the low
// word and its window in lParam.
#define CBN_SELCHANGE 1
#define CBN_DBLCLK 2
#define CBN_SETFOCUS 3
#define CBN_KILLFOCUS 4
#define CBN_EDITCHANGE 5
#define CBN_EDITUPDATE 6
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8
#define CBN_SELENDOK 9
#define CBN_SELENDCANCEL 10

#define CBS_SIMPLE 0x0001L
#define CBS_DROPDOWN 0x0002L
// The value 3 is its own kind and not CBS_SIMPLE combined with CBS_DROPDOWN. Compare the low two
// bits as a number.
#define CBS_DROPDOWNLIST 0x0003L
// Sorting moves items as others are added. Use the index that CB_ADDSTRING returns, or item data,
// instead of counting insertions.
#define CBS_SORT 0x0100L

#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_GETSTATE 0x00F2
#define BM_SETSTATE 0x00F3
#define BM_SETSTYLE 0x00F4
#define BM_CLICK 0x00F5
#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BST_INDETERMINATE 0x0002

// Zero, the same high word of wParam that a menu choice gives in WM_COMMAND. lParam tells them
// apart: it holds the button's window for a click and 0 for a menu.
#define BN_CLICKED 0

// Button kinds are numbers in the low four bits, not flags. BS_AUTORADIOBUTTON (9) contains the
// bit of BS_DEFPUSHBUTTON (1), so compare style & 0x0F. The AUTO kinds change their own check mark
// when clicked.
#define BS_PUSHBUTTON 0x00000000L
#define BS_DEFPUSHBUTTON 0x00000001L
#define BS_CHECKBOX 0x00000002L
#define BS_AUTOCHECKBOX 0x00000003L
#define BS_RADIOBUTTON 0x00000004L
#define BS_GROUPBOX 0x00000007L
#define BS_AUTORADIOBUTTON 0x00000009L

#define SS_LEFT 0x00000000L
#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L
#define SS_CENTERIMAGE 0x00000200L

// Runs the dialog template `templateName` of `instance` modally over `owner`
// (disabled meanwhile; it still gets WM_PAINT). WM_INITDIALOG carries `param`.
// Returns the EndDialog result, or -1 when the dialog cannot be shown.
INT_PTR WINAPI DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc,
                               LPARAM param);
#define DialogBoxA(inst, tmpl, owner, proc) DialogBoxParamA(inst, tmpl, owner, proc, 0)
// Records the result for DialogBoxParamA and marks the dialog to close. The dialog procedure still
// runs to its end before the box goes away, so the window remains valid until then.
BOOL WINAPI EndDialog(HWND dialog, INT_PTR result);
HWND WINAPI GetDlgItem(HWND dialog, int id);
int WINAPI GetDlgCtrlID(HWND control);
// Does the work of GetDlgItem followed by SendMessageA, and so returns what the control answers.
LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check);
UINT WINAPI IsDlgButtonChecked(HWND dialog, int id);

// ---- cursor and icons ---------------------------------------------------------
#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define IDC_IBEAM MAKEINTRESOURCEA(32513)
#define IDC_WAIT MAKEINTRESOURCEA(32514)
#define IDC_CROSS MAKEINTRESOURCEA(32515)
#define IDC_SIZEALL MAKEINTRESOURCEA(32646)
#define IDC_HAND MAKEINTRESOURCEA(32649)
// The same number as IDC_ARROW. The loading function decides which is meant: LoadIconA or
// LoadCursorA, with a null instance for these predefined ids.
#define IDI_APPLICATION MAKEINTRESOURCEA(32512)

// When hbmColor is null the image is black and white, and hbmMask is twice the image's height: the
// AND mask on top and the XOR mask below. Code that reads the height from the mask must halve it
// in that case.
struct ICONINFO {
  BOOL fIcon;
  DWORD xHotspot;
  DWORD yHotspot;
  HBITMAP hbmMask;
  HBITMAP hbmColor;
};
typedef ICONINFO* PICONINFO;

HCURSOR WINAPI LoadCursorA(HINSTANCE instance, LPCSTR name);
HICON WINAPI LoadIconA(HINSTANCE instance, LPCSTR name);
BOOL WINAPI DestroyIcon(HICON icon);
BOOL WINAPI DestroyCursor(HCURSOR cursor);
// Returns the previous cursor. Windows sends WM_SETCURSOR as the mouse moves, and default handling
// puts the class cursor back, so a lasting change is made in that message.
HCURSOR WINAPI SetCursor(HCURSOR cursor);
HCURSOR WINAPI GetCursor();
// Changes a counter, not a switch, and the cursor shows while the count is 0 or more. Two calls
// with FALSE need two with TRUE to bring it back.
int WINAPI ShowCursor(BOOL show);
// Takes screen coordinates; a null rect lets the cursor move freely again.
BOOL WINAPI ClipCursor(const RECT* rect);
BOOL WINAPI GetClipCursor(LPRECT rect);
BOOL WINAPI GetCursorPos(LPPOINT point);
BOOL WINAPI SetCursorPos(int x, int y);
// The bitmaps it gives belong to the caller (DeleteObject both).
BOOL WINAPI GetIconInfo(HICON icon, PICONINFO info);
// A cursor (fIcon FALSE, with the hot spot) or an icon from a mask bitmap and
// an optional colour bitmap, which are copied; DestroyCursor or DestroyIcon
// frees it.
HICON WINAPI CreateIconIndirect(PICONINFO info);
// Mouse messages keep coming to this window while the cursor is outside it, which a drag needs.
// Pair it with ReleaseCapture.
HWND WINAPI SetCapture(HWND hWnd);
BOOL WINAPI ReleaseCapture();
HWND WINAPI GetCapture();

// ---- rectangles -----------------------------------------------------------------
BOOL WINAPI SetRect(LPRECT rect, int left, int top, int right, int bottom);
BOOL WINAPI SetRectEmpty(LPRECT rect);
BOOL WINAPI CopyRect(LPRECT dst, const RECT* src);
BOOL WINAPI IsRectEmpty(const RECT* rect);
BOOL WINAPI OffsetRect(LPRECT rect, int dx, int dy);
// Moves each side outward, so the size grows by twice the amount: {0, 0, 10, 10} by 2, 2 becomes
// {-2, -2, 12, 12}. Negative amounts shrink it.
BOOL WINAPI InflateRect(LPRECT rect, int dx, int dy);
// Left and top edges count as inside, right and bottom as outside: {0, 0, 10, 10} holds (0, 0) and
// (9, 9) but not (10, 10).
BOOL WINAPI PtInRect(const RECT* rect, POINT pt);
// Returns 0 and sets dst to an empty rectangle when a and b do not overlap. Sharing an edge is no
// overlap.
BOOL WINAPI IntersectRect(LPRECT dst, const RECT* a, const RECT* b);
BOOL WINAPI EqualRect(const RECT* a, const RECT* b);

// ---- GDI ------------------------------------------------------------------------
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r)) | (((WORD)((BYTE)(g))) << 8) | (((DWORD)(BYTE)(b)) << 16)))
// Red is the lowest byte: RGB(0x11, 0x22, 0x33) is 0x00332211, and the casts pick 0x11, then 0x22,
// then 0x33. This is the reverse of 0xAARRGGBB pixels, so red and blue must be swapped between the
// two.
#define GetRValue(c) ((BYTE)(c))
#define GetGValue(c) ((BYTE)(((WORD)(c)) >> 8))
#define GetBValue(c) ((BYTE)((c) >> 16))
#define CLR_INVALID 0xFFFFFFFF
#define GDI_ERROR 0xFFFFFFFFL
#define HGDI_ERROR ((HGDIOBJ)(LONG_PTR)-1)

#define HORZRES 8
#define VERTRES 10
#define BITSPIXEL 12
#define PLANES 14
#define LOGPIXELSX 88
// Pixels per inch, used to turn point sizes into font heights. For 12 points at 96 per inch,
// -MulDiv(12, 96, 72) is -16, an em height of 16 pixels.
#define LOGPIXELSY 90

#define MM_TEXT 1

#define TA_NOUPDATECP 0
#define TA_UPDATECP 1
#define TA_LEFT 0
#define TA_RIGHT 2
// Contains the bit of TA_RIGHT (2), as TA_BASELINE (24) contains that of TA_BOTTOM (8). Mask the
// field and compare the whole value.
#define TA_CENTER 6
#define TA_TOP 0
#define TA_BOTTOM 8
#define TA_BASELINE 24

#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004

// The background mode for text: TRANSPARENT leaves the pixels between the strokes alone, OPAQUE
// fills them with the SetBkColor colour.
#define TRANSPARENT 1
#define OPAQUE 2

#define DT_TOP 0x00000000
#define DT_LEFT 0x00000000
#define DT_CENTER 0x00000001
#define DT_RIGHT 0x00000002
// Vertical centring takes effect together with DT_SINGLELINE, and so does DT_BOTTOM.
#define DT_VCENTER 0x00000004
#define DT_BOTTOM 0x00000008
#define DT_WORDBREAK 0x00000010
#define DT_SINGLELINE 0x00000020
#define DT_EXPANDTABS 0x00000040
#define DT_NOCLIP 0x00000100
// Measures instead of drawing and changes the rectangle to fit the text. With DT_WORDBREAK the
// given width is kept and the height grows.
#define DT_CALCRECT 0x00000400
// Without it an ampersand underlines the next character and is not shown itself, so use it for
// text such as file names.
#define DT_NOPREFIX 0x00000800

#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_REGULAR 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_HEAVY 900

#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define OUT_DEFAULT_PRECIS 0
#define OUT_TT_PRECIS 4
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define NONANTIALIASED_QUALITY 3
#define ANTIALIASED_QUALITY 4
#define CLEARTYPE_QUALITY 5
#define DEFAULT_PITCH 0
// The pitch takes the low bits and the FF_ family the high four bits of the same argument, so one
// of each is combined with |.
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30

// Indexes for GetStockObject. Stock objects belong to the system and need no DeleteObject.
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define SYSTEM_FONT 13
#define DEFAULT_GUI_FONT 17

#define COLOR_WINDOW 5
#define COLOR_BTNFACE 15

#define BI_RGB 0L
#define BI_BITFIELDS 3L
#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1

// Blue comes first in memory, so four bytes read as a little-endian DWORD give 0xAARRGGBB, unlike
// COLORREF.
struct RGBQUAD {
  BYTE rgbBlue;
  BYTE rgbGreen;
  BYTE rgbRed;
  BYTE rgbReserved;
};
// biSize must be sizeof(BITMAPINFOHEADER), 40 bytes. Rows are padded to four bytes, so a 24-bit
// row of 5 pixels takes 16 bytes and not 15; 32-bit rows need no padding.
struct BITMAPINFOHEADER {
  DWORD biSize;
  LONG biWidth;
  LONG biHeight;
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};
typedef BITMAPINFO* LPBITMAPINFO;
struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
};
// tmHeight is tmAscent + tmDescent. The distance from one line to the next is tmHeight +
// tmExternalLeading, since the external leading is not part of the height.
struct TEXTMETRICA {
  LONG tmHeight;
  LONG tmAscent;
  LONG tmDescent;
  LONG tmInternalLeading;
  LONG tmExternalLeading;
  LONG tmAveCharWidth;
  LONG tmMaxCharWidth;
  LONG tmWeight;
  LONG tmOverhang;
  LONG tmDigitizedAspectX;
  LONG tmDigitizedAspectY;
  BYTE tmFirstChar;
  BYTE tmLastChar;
  BYTE tmDefaultChar;
  BYTE tmBreakChar;
  BYTE tmItalic;
  BYTE tmUnderlined;
  BYTE tmStruckOut;
  BYTE tmPitchAndFamily;
  BYTE tmCharSet;
};

// MulDiv: a * b / c rounded half away from zero with a 64-bit product; -1 when
// c is 0 or the result does not fit.
int WINAPI MulDiv(int number, int numerator, int denominator);

// A window's DC draws into the window's client pixels; GetDC(NULL) is the
// screen. The DC of a window comes back with ReleaseDC.
HDC WINAPI GetDC(HWND hWnd);
int WINAPI ReleaseDC(HWND hWnd, HDC dc);
// A DC in memory, freed with DeleteDC and not ReleaseDC. It needs a bitmap selected into it before
// drawing gives a usable image.
HDC WINAPI CreateCompatibleDC(HDC dc);
BOOL WINAPI DeleteDC(HDC dc);
int WINAPI GetDeviceCaps(HDC dc, int index);
int WINAPI SetMapMode(HDC dc, int mode);
int WINAPI GetMapMode(HDC dc);
// Only 32-bit DIB sections are made (top-down with a negative height); the
// pixels start all zero.
HBITMAP WINAPI CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits,
                                HANDLE section, DWORD offset);
HBITMAP WINAPI CreateCompatibleBitmap(HDC dc, int width, int height);
int WINAPI GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO info,
                     UINT usage);
int WINAPI GetObjectA(HGDIOBJ object, int size, LPVOID out);
// Returns the object that was selected before. Keep it and select it back before deleting the new
// object or the DC; an object should not be deleted while it is selected.
HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object);
BOOL WINAPI DeleteObject(HGDIOBJ object);
HGDIOBJ WINAPI GetStockObject(int index);
HBRUSH WINAPI CreateSolidBrush(COLORREF color);
int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush);
// Completes pending drawing. Call it before reading a DIB section's pixels directly, or the last
// text or fill may not be in them yet.
BOOL WINAPI GdiFlush();

// Fonts come from the installed faces ("Arial" is drawn with a metric-compatible
// face); a negative height is the em height in pixels, a positive one the cell
// height.
HFONT WINAPI CreateFontA(int height, int width, int escapement, int orientation, int weight,
                         DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                         DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                         DWORD pitchAndFamily, LPCSTR faceName);
COLORREF WINAPI SetTextColor(HDC dc, COLORREF color);
COLORREF WINAPI GetTextColor(HDC dc);
COLORREF WINAPI SetBkColor(HDC dc, COLORREF color);
COLORREF WINAPI GetBkColor(HDC dc);
int WINAPI SetBkMode(HDC dc, int mode);
int WINAPI GetBkMode(HDC dc);
UINT WINAPI SetTextAlign(HDC dc, UINT align);
UINT WINAPI GetTextAlign(HDC dc);
// count is in characters and the text needs no terminator. dx, when given, holds the advance of
// each character; rect serves ETO_OPAQUE and ETO_CLIPPED.
BOOL WINAPI ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count,
                        const INT* dx);
BOOL WINAPI TextOutA(HDC dc, int x, int y, LPCSTR text, int count);
BOOL WINAPI GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, LPSIZE size);
BOOL WINAPI GetTextMetricsA(HDC dc, TEXTMETRICA* metrics);
// A count of -1 takes the text up to its terminator. The return value is the height of the text.
int WINAPI DrawTextA(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format);

// ---- registry ---------------------------------------------------------------------
#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)0x80000000)
// The root keys are fixed numbers in a handle's type, ready for use as the key argument without
// being opened first.
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)0x80000001)
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)0x80000002)
#define HKEY_USERS ((HKEY)(ULONG_PTR)0x80000003)

#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
// Combined rights: 0x20019 is 0x20000 with query (1), enumerate (8) and notify (0x10). KEY_WRITE
// is 0x20000 with set value (2) and create subkey (4).
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_EXECUTE 0x20019
#define KEY_ALL_ACCESS 0xF003F

#define REG_NONE 0
// Sizes of string values are in bytes and count the terminator. A stored string may lack one, so a
// reader should terminate its buffer itself.
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7
#define REG_QWORD 11

#define REG_OPTION_NON_VOLATILE 0x00000000L
#define REG_OPTION_VOLATILE 0x00000001L
#define REG_CREATED_NEW_KEY 0x00000001L
#define REG_OPENED_EXISTING_KEY 0x00000002L

typedef HKEY* PHKEY;
struct SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
};
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

// HKEY_CURRENT_USER persists in a file under the user's configuration folder
// ($VANTRELL_CONFIG_DIR moves it); HKEY_LOCAL_MACHINE is read-only.
LSTATUS WINAPI RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
// Opens the key when it exists and creates it otherwise; disposition tells which, as
// REG_OPENED_EXISTING_KEY or REG_CREATED_NEW_KEY. The result is closed with RegCloseKey.
LSTATUS WINAPI RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR className,
                               DWORD options, REGSAM access, LPSECURITY_ATTRIBUTES security,
                               PHKEY result, LPDWORD disposition);
// Fails with ERROR_MORE_DATA (and the stored size in *size) when the value is
// larger than the caller's size.
LSTATUS WINAPI RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type,
                                LPBYTE data, LPDWORD size);
LSTATUS WINAPI RegSetValueExA(HKEY key, LPCSTR valueName, DWORD reserved, DWORD type,
                              const BYTE* data, DWORD size);
LSTATUS WINAPI RegDeleteValueA(HKEY key, LPCSTR valueName);
LSTATUS WINAPI RegDeleteKeyA(HKEY key, LPCSTR subKey);
LSTATUS WINAPI RegFlushKey(HKEY key);
LSTATUS WINAPI RegCloseKey(HKEY key);

// ---- files and directories --------------------------------------------------------
#define GENERIC_READ 0x80000000L
#define GENERIC_WRITE 0x40000000L
#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004
// The creation modes are numbers of which exactly one is given. CREATE_NEW fails for an existing
// file, CREATE_ALWAYS empties it, OPEN_ALWAYS keeps its contents, and TRUNCATE_EXISTING needs the
// file to be there.
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5
#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_NORMAL 0x00000080
// Check for this before testing bits. It has every bit set, so for a missing file attributes &
// FILE_ATTRIBUTE_DIRECTORY would be nonzero and look like a folder.
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)
// What CreateFileA returns on failure, so a null test misses it. CreateEventA reports failure with
// NULL instead.
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)
#define INVALID_SET_FILE_POINTER ((DWORD)-1)
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2

// Paths take '\' or '/' as the separator.
HANDLE WINAPI CreateFileA(LPCSTR fileName, DWORD access, DWORD shareMode,
                          LPSECURITY_ATTRIBUTES security, DWORD creation, DWORD flags,
                          HANDLE templateFile);
BOOL WINAPI CloseHandle(HANDLE handle);
// Success with *read at 0 means the end of the file. Fewer bytes than asked for is no error
// either, so look at the count as well as the result.
BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPVOID overlapped);
BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written,
                      LPVOID overlapped);
DWORD WINAPI GetFileSize(HANDLE file, LPDWORD sizeHigh);
// distance is signed and may move backwards from FILE_CURRENT or FILE_END. A distance of 0 from
// FILE_CURRENT returns the present position.
DWORD WINAPI SetFilePointer(HANDLE file, LONG distance, LPLONG distanceHigh, DWORD method);
BOOL WINAPI DeleteFileA(LPCSTR fileName);
DWORD WINAPI GetFileAttributesA(LPCSTR fileName);
// Returns the length written (without the terminator), or the size needed
// (with it) when `size` is too small, or 0 on failure.
DWORD WINAPI GetCurrentDirectoryA(DWORD size, LPSTR buffer);
BOOL WINAPI SetCurrentDirectoryA(LPCSTR path);
// filePart, when given, is set to the file name inside buffer, so it is good only as long as that
// buffer is.
DWORD WINAPI GetFullPathNameA(LPCSTR fileName, DWORD size, LPSTR buffer, LPSTR* filePart);

// ---- clocks and threads -----------------------------------------------------------
// Nanoseconds since the process started, plus one second (never 0).
BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count);
// Counts per second. Subtract two counts as 64-bit integers first and divide the difference by
// this; turning the large counts into float beforehand loses the small steps.
BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency);
// Milliseconds of the same clock.
DWORD WINAPI timeGetTime();
// Wraps to 0 after 2^32 milliseconds, about 49.7 days. Unsigned subtraction still gives the right
// span: 0x00000010 - 0xFFFFFFF0 is 0x20, or 32 ms. Comparing two times with < fails at the wrap.
DWORD WINAPI GetTickCount();
// Under the testing layer's manual clock a sleep moves that clock instead.
void WINAPI Sleep(DWORD milliseconds);

// ---- events and waits -------------------------------------------------------------
#define INFINITE 0xFFFFFFFF
#define WAIT_OBJECT_0 0x00000000L
#define WAIT_ABANDONED 0x00000080L
// Equals 258 and so lies above the 64 values from WAIT_OBJECT_0 that name a handle.
#define WAIT_TIMEOUT 0x00000102L
#define WAIT_FAILED ((DWORD)0xFFFFFFFF)
#define MAXIMUM_WAIT_OBJECTS 64

// Events (named events are not shared between processes); CloseHandle frees
// them. A wait on an auto-reset event takes its signal.
HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES security, BOOL manualReset, BOOL initialState,
                           LPCSTR name);
#define CreateEvent CreateEventA
// A manual-reset event stays signalled and lets waits through until ResetEvent. An auto-reset
// event lets one wait through and then clears itself.
BOOL WINAPI SetEvent(HANDLE event);
BOOL WINAPI ResetEvent(HANDLE event);
// A time of 0 tests the handle and returns at once; INFINITE waits without a limit.
DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// Without waitAll the result is WAIT_OBJECT_0 plus the index of the signalled handle, the lowest
// one when several are. count may not exceed MAXIMUM_WAIT_OBJECTS.
DWORD WINAPI WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                                    DWORD milliseconds);

// ---- strings and debug output -----------------------------------------------------
#define CP_ACP 0
#define CP_OEMCP 1
#define CP_UTF8 65001

// The ANSI code page is ISO 8859-1. A count of -1 takes the source with its
// terminator; a short destination gets the part that fits and the call returns 0
// (ERROR_INSUFFICIENT_BUFFER); a destination size of 0 asks for the size.
int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcCount, LPWSTR dst,
                               int dstCount);
int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcCount, LPSTR dst,
                               int dstCount, LPCSTR defaultChar, BOOL* usedDefaultChar);
// maxLength includes the terminator, and a text that is too long is cut and still terminated,
// unlike strncpy: with 4, "abcdef" becomes "abc".
LPSTR WINAPI lstrcpynA(LPSTR dst, LPCSTR src, int maxLength);
LPSTR WINAPI lstrcpyA(LPSTR dst, LPCSTR src);
LPSTR WINAPI lstrcatA(LPSTR dst, LPCSTR src);
int WINAPI lstrlenA(LPCSTR s);
int WINAPI lstrcmpA(LPCSTR a, LPCSTR b);
int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b);

// One call writes its text to the debug output (stderr).
void WINAPI OutputDebugStringA(LPCSTR text);

// The length is in bytes, so pass sizeof the object and not a count of elements.
#define ZeroMemory(dst, len) memset((dst), 0, (len))
// Uses memcpy, so the two blocks must not overlap; use memmove for blocks that do.
#define CopyMemory(dst, src, len) memcpy((dst), (src), (len))
