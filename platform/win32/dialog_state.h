// Dialogs and their controls: the state behind DialogBoxParamA and the
// "BUTTON", "STATIC" and "COMBOBOX" window classes. Internal to the win32
// family and the testing layer.
//
// A control changes only two ways: by a message the program sends (CB_*,
// BM_SETCHECK, EnableWindow), which never notifies anyone, and by a user's
// action (the functions named User* below, called by the drawn dialog, the
// keyboard handling and the testing layer), which sends the parent the
// WM_COMMAND notification a person's action sends.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/win32.h"

namespace platform::backend {
class UiScreen;  // draws the dialog
}

namespace platform::win32 {

enum class ControlKind { kPushButton, kRadio, kCheckBox, kGroupBox, kStatic, kComboBox, kOther };

struct ComboItem {
  std::string text;
  LPARAM data = 0;
};

struct Control {
  ControlKind kind = ControlKind::kOther;
  DWORD type = 0;         // the style's type bits (BS_AUTORADIOBUTTON, CBS_DROPDOWNLIST, ...)
  UINT check = BST_UNCHECKED;
  std::vector<ComboItem> items;
  int selection = CB_ERR;
  RECT units = {0, 0, 0, 0};  // template rectangle in dialog units (combo: with its list)
};

// The control state of a window of one of the control classes, or NULL.
Control* FindControl(HWND hWnd);
// Registers "BUTTON", "STATIC" and "COMBOBOX" (once).
void RegisterControlClasses();

// Whether the control takes a user's action: it exists, is visible and enabled.
bool ControlUsable(HWND hWnd);
bool IsPushButton(const Control& c);
bool IsDefaultButton(const Control& c);

// A user picks entry `index` of a combo box: the selection moves there and the
// parent gets WM_COMMAND(id, CBN_SELENDOK). False, with nothing changed or
// sent, when the control is not a usable combo box or the index is out of range.
bool UserPickItem(HWND combo, int index);
// A user clicks a button: an automatic radio button checks itself and
// unchecks the other automatic radio buttons of its group, an automatic check
// box toggles, and then the parent gets WM_COMMAND(id, BN_CLICKED). False when
// the control is not a usable button.
bool UserClickButton(HWND button);

// The controls of a parent, in creation (template) order.
std::vector<HWND> ChildControls(HWND parent);
// The controls of the group `control` belongs to: from the nearest control at
// or before it that has WS_GROUP, up to the next control with WS_GROUP.
std::vector<HWND> GroupOf(HWND control);

struct Dialog {
  DLGPROC proc = nullptr;
  LPARAM param = 0;
  HWND handle = nullptr;
  HWND owner = nullptr;
  bool initialised = false;  // the procedure gets messages from WM_INITDIALOG on
  bool ended = false;
  INT_PTR result = 0;
  HWND focus = nullptr;      // the control with the keyboard focus
  bool dirty = true;         // needs drawing again
  std::shared_ptr<backend::UiScreen> screen;
};

// The dialog of a dialog window (or of one of its controls), or NULL.
Dialog* FindDialog(HWND hWnd);

// Moves the keyboard focus to a control of the dialog.
void SetDialogFocus(Dialog& d, HWND control);
// The keyboard's dialog handling (Tab, the arrows, Enter, Esc, Space and the
// mnemonics) for a key message meant for the dialog or one of its controls.
// True when the key was used.
bool HandleDialogKey(Dialog& d, const MSG& msg);
// Runs the dialog's waiting messages now (the modal loop's body). Returns
// when nothing is waiting or the dialog has ended.
void ProcessDialogMessages(Dialog& d);

// Drawing: draws the dialog when it needs it, and takes the mouse messages.
void PaintDialog(Dialog& d);
bool DialogMouse(Dialog& d, UINT msg, LPARAM lParam);

// Dialog units to pixels: 7 by 13 pixels per 4 by 8 units (the character
// width and height of the font the dialogs are drawn with).
inline int UnitsToPixelsX(int units) { return (units * 7 + 2) / 4; }
inline int UnitsToPixelsY(int units) { return (units * 13 + 4) / 8; }

}  // namespace platform::win32
