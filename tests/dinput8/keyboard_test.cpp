// The DirectInput keyboard: created from the input object, fed by the window
// system's keys and lost with the foreground.
#include "platform/dinput8.h"
#include "../win32/window_fixture.h"

namespace dinput8_test {
namespace {

using KeyboardDeviceTest = win32_test::RecordingWindow;

// Walks one device through its life: acquired, read, lost with the focus, refused while the window
// is in the background, and acquired again. Each step depends on the state the one before it left,
// so the calls cannot be reordered.
TEST_F(KeyboardDeviceTest, KeyboardDeviceReadsKeysOnlyWhileItsWindowIsInTheForeground) {
  HWND h = Open();
  Drain();
  IDirectInput8A* di = nullptr;
  ASSERT_EQ(DirectInput8Create(GetModuleHandleA(nullptr), 0x0800, IID_IDirectInput8A,
                               reinterpret_cast<void**>(&di), nullptr),
            DI_OK);
  IDirectInputDevice8A* kbd = nullptr;
  ASSERT_EQ(di->CreateDevice(GUID_SysKeyboard, &kbd, nullptr), DI_OK);
  // The data format has to be set before Acquire, which otherwise answers DIERR_INVALIDPARAM, as
  // the second test shows.
  ASSERT_EQ(kbd->SetDataFormat(&c_dfDIKeyboard), DI_OK);
  ASSERT_EQ(kbd->SetCooperativeLevel(h, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND | DISCL_NOWINKEY), DI_OK);
  ASSERT_EQ(kbd->Acquire(), DI_OK);
  BYTE keys[256];
  platform::testing::PressDik(h, DIK_RIGHT);
  platform::testing::PressKey(h, 'Z');
  Drain();
  // The keyboard format is 256 bytes, one for each DIK code, and the high bit, 0x80, marks a key
  // that is down.
  ASSERT_EQ(kbd->GetDeviceState(256, keys), DI_OK);
  EXPECT_EQ(keys[DIK_RIGHT], 0x80);
  EXPECT_EQ(keys[DIK_Z], 0x80);
  EXPECT_EQ(keys[DIK_LEFT], 0);
  // The window loses the foreground: the device is lost once, then not acquired.
  platform::testing::LoseFocus(h);
  Drain();
  // The first read after the loss differs from the second, so an extra read in between would break
  // both expectations.
  EXPECT_EQ(kbd->GetDeviceState(256, keys), DIERR_INPUTLOST);
  EXPECT_EQ(kbd->GetDeviceState(256, keys), DIERR_NOTACQUIRED);
  EXPECT_EQ(kbd->Acquire(), DIERR_OTHERAPPHASPRIO);
  platform::testing::GainFocus(h);
  Drain();
  ASSERT_EQ(kbd->Acquire(), DI_OK);
  // Neither key has been released by the test yet, so a zero here can only come from the device
  // forgetting its state.
  ASSERT_EQ(kbd->GetDeviceState(256, keys), DI_OK);
  EXPECT_EQ(keys[DIK_RIGHT], 0) << "keys held when the focus went are released";
  platform::testing::ReleaseDik(h, DIK_RIGHT);
  platform::testing::ReleaseKey(h, 'Z');
  Drain();
  EXPECT_EQ(kbd->GetDeviceState(255, keys), DIERR_INVALIDPARAM);
  EXPECT_EQ(kbd->Release(), 0u);
  EXPECT_EQ(di->Release(), 0u);
}

TEST(DirectInputCreate, RefusesWrongVersionsInterfacesAndDevices) {
  void* out = nullptr;
  HINSTANCE self = GetModuleHandleA(nullptr);
  EXPECT_EQ(DirectInput8Create(self, 0x0700, IID_IDirectInput8A, &out, nullptr), DIERR_OLDDIRECTINPUTVERSION);
  EXPECT_EQ(DirectInput8Create(self, 0x0800, GUID_SysKeyboard, &out, nullptr), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  ASSERT_EQ(DirectInput8Create(self, 0x0800, IID_IDirectInput8A, &out, nullptr), DI_OK);
  auto* di = static_cast<IDirectInput8A*>(out);
  // A non-null start value proves that the failed call itself writes null.
  IDirectInputDevice8A* dev = reinterpret_cast<IDirectInputDevice8A*>(1);
  EXPECT_EQ(di->CreateDevice(GUID_SysMouse, &dev, nullptr), DIERR_DEVICENOTREG);
  EXPECT_EQ(dev, nullptr);
  ASSERT_EQ(di->CreateDevice(GUID_SysKeyboard, &dev, nullptr), DI_OK);
  EXPECT_EQ(dev->Acquire(), DIERR_INVALIDPARAM) << "no data format yet";
  dev->Release();
  di->Release();
}

}  // namespace
}  // namespace dinput8_test
