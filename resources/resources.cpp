// The program's resource table: menus, accelerators, the device dialog, the
// icon and the "BOUNCE" sound, registered before main runs.
#include "resource_data.h"
#include "resource_ids.h"

namespace resources {
namespace {

// The nested menu is written flat: MF_POPUP opens a submenu whose items follow it, and MF_END
// marks the last entry of a level, so a command added after Exit must take that flag over from it.
// The key names after the tab are only shown; the keys themselves come from kAccelerators.
const rc::MenuItem kMainMenu[] = {
    {MF_POPUP | MF_END, 0, "&File"},
    {MF_STRING, CMD_CONFIG_DISPLAY, "Config &display...\tF2"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING | MF_END, CMD_EXIT, "E&xit\tESC"},
};

const rc::MenuItem kPopupMenu[] = {
    {MF_POPUP | MF_END, 0, "Popup"},
    {MF_STRING, CMD_CONFIG_DISPLAY, "Config &display...\tF2"},
    {MF_SEPARATOR, 0, nullptr},
    {MF_STRING | MF_END, CMD_EXIT, "E&xit"},
};

// With FVIRTKEY the key field holds a virtual-key code, which for a letter is its capital: a
// lowercase 'x' (0x78) would mean VK_F9. Neither menu lists CMD_TOGGLE_FULLSCREEN, so Alt+Enter is
// bound here alone.
const ACCEL kAccelerators[] = {
    {FVIRTKEY | FNOINVERT, VK_ESCAPE, CMD_EXIT},
    {FVIRTKEY | FNOINVERT, VK_F2, CMD_CONFIG_DISPLAY},
    {FVIRTKEY | FALT | FNOINVERT, VK_RETURN, CMD_TOGGLE_FULLSCREEN},
    {FVIRTKEY | FALT | FNOINVERT, 'X', CMD_EXIT},
};

// Order matters: the mnemonic of a static label moves the focus to the next control that can take
// it, so a label must stand directly before its combo box.
const rc::DialogItem kDeviceDialogItems[] = {
    {"BUTTON", "Rendering device", -1, 0x50000007, 5, 5, 200, 45},
    {"STATIC", "&Adapter:", -1, 0x50020200, 22, 17, 65, 10},
    {"COMBOBOX", "", CTL_ADAPTER_LIST, 0x50210003, 90, 15, 105, 100},
    {"STATIC", "&Device:", -1, 0x50020200, 22, 32, 65, 10},
    {"COMBOBOX", "", CTL_DEVICE_LIST, 0x50210003, 90, 30, 105, 100},
    {"BUTTON", "Rendering mode", -1, 0x50000007, 5, 52, 200, 45},
    {"BUTTON", "Use desktop &window", CTL_WINDOWED_RADIO, 0x50030009, 10, 62, 85, 15},
    {"BUTTON", "&Fullscreen mode:", CTL_FULLSCREEN_RADIO, 0x50000009, 10, 77, 75, 15},
    {"COMBOBOX", "", CTL_MODE_LIST, 0x50230003, 90, 77, 105, 204},
    {"BUTTON", "Multisample", -1, 0x50000007, 5, 101, 200, 28},
    {"STATIC", "&Multisample Type:", -1, 0x50020200, 22, 113, 62, 10},
    {"COMBOBOX", "", CTL_MULTISAMPLE_LIST, 0x50210003, 90, 111, 105, 100},
    {"BUTTON", "OK", IDOK, 0x50010001, 210, 10, 50, 14},
    {"BUTTON", "Cancel", IDCANCEL, 0x50010000, 210, 30, 50, 14},
};

const rc::Dialog kDeviceDialog = {
    0x80C808C0, "Select Device", "MS Shell Dlg", 8, 0, 0, 267, 138,
    static_cast<int>(sizeof kDeviceDialogItems / sizeof kDeviceDialogItems[0]), kDeviceDialogItems};

constexpr WORD kEnglishUs = 1033;

// g_registrar exists for the side effect of its constructor; nothing reads the object, yet
// dropping it would leave these resources unregistered.
struct Registrar {
  Registrar() {
    // A function call builds the samples on first use, whatever order the files' globals are
    // initialised in, and its static vector keeps bounce.data() valid after this constructor
    // returns.
    const std::vector<uint8_t>& bounce = BounceWave();
    const rc::Resource table[] = {
        {RT_MENU, MAKEINTRESOURCEA(MENU_MAIN), kEnglishUs, kMainMenu, sizeof kMainMenu},
        {RT_MENU, MAKEINTRESOURCEA(MENU_POPUP), kEnglishUs, kPopupMenu, sizeof kPopupMenu},
        {RT_ACCELERATOR, MAKEINTRESOURCEA(ACCEL_MAIN), kEnglishUs, kAccelerators, sizeof kAccelerators},
        {RT_DIALOG, MAKEINTRESOURCEA(DLG_SELECT_DEVICE), kEnglishUs, &kDeviceDialog, sizeof kDeviceDialog},
        {RT_GROUP_ICON, MAKEINTRESOURCEA(ICON_MAIN), kEnglishUs, &kMainIcon, sizeof kMainIcon},
        {"WAVE", "BOUNCE", kEnglishUs, bounce.data(), static_cast<DWORD>(bounce.size())},
    };
    rc::RegisterModuleResources(table, static_cast<int>(sizeof table / sizeof table[0]));
  }
} g_registrar;

}  // namespace
}  // namespace resources
