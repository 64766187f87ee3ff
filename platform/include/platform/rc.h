// Resources compiled into the program: what a resource script would hold,
// as C++ tables that the program registers at start-up. FindResourceA,
// LoadMenuA, LoadAcceleratorsA, LoadIconA and DialogBoxParamA find them here.
#pragma once

#include "platform/win32.h"

namespace rc {

// A menu is a flat list in template order: an MF_POPUP item is followed by its
// own items; MF_END marks the last item of each level.
struct MenuItem {
  UINT flags;
  UINT id;
  const char* text;
};

// A dialog template; positions and sizes in dialog units.
struct DialogItem {
  const char* class_name;  // "BUTTON", "STATIC", "COMBOBOX", "EDIT"
  const char* text;
  int id;
  DWORD style;
  short x, y, cx, cy;
};
struct Dialog {
  DWORD style;
  const char* title;
  const char* font;
  int point_size;
  short x, y, cx, cy;
  int item_count;
  const DialogItem* items;
};

// An icon: 0xAARRGGBB pixels, rows top-down.
struct Icon {
  int width;
  int height;
  const uint32_t* argb;
};

// One resource. The type is RT_MENU (data: MenuItem[]), RT_ACCELERATOR
// (ACCEL[]), RT_DIALOG (one Dialog), RT_GROUP_ICON (one Icon) or any named
// type (raw bytes). Names and types are integer ids (MAKEINTRESOURCEA) or
// strings, compared without regard to case.
struct Resource {
  const char* type;
  const char* name;
  WORD language;
  const void* data;
  DWORD size;  // bytes
};

// Adds the program's resources; called once by the program's resource table.
void RegisterModuleResources(const Resource* resources, int count);

}  // namespace rc
