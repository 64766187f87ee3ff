// Identifiers of the program's resources and of its menu commands.
#pragma once

#define ICON_MAIN 101
#define ACCEL_MAIN 113
#define MENU_MAIN 141
#define MENU_POPUP 142
#define DLG_SELECT_DEVICE 144

#define CMD_CONFIG_DISPLAY 40002
#define CMD_TOGGLE_FULLSCREEN 40003
#define CMD_EXIT 40006

#define CTL_DEVICE_LIST 1000
#define CTL_ADAPTER_LIST 1002
#define CTL_MODE_LIST 1003
#define CTL_MULTISAMPLE_LIST 1005
#define CTL_WINDOWED_RADIO 1016
#define CTL_FULLSCREEN_RADIO 1018
