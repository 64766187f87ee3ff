// The error trace: one debug line per trace, the optional stop box, the
// code's name, and the parts left out for paths too long for the buffer.
#include <gtest/gtest.h>

#include <string>

#include "platform/d3d8.h"
#include "platform/dxtrace.h"
#include "testing/testing.h"

namespace {

// Calls the trace function directly, then reads back what it wrote to stderr and to the log of
// message boxes. The function returns the code it was given, so a caller can trace and return in
// one statement. Both outputs are process-wide, so a test that counts boxes clears their log first
// and captures stderr around its own calls.
TEST(DXTraceTest, LineBoxAndResult) {
  platform::testing::ClearMessageBoxLog();
  ::testing::internal::CaptureStderr();
  // The only one of the three calls that asks for a box, hence the single entry expected in the
  // log.
  EXPECT_EQ(E_FAIL, DXTraceA("src/music.cpp", 42, E_FAIL, "CoCreateInstance", TRUE));
  EXPECT_EQ(D3DERR_DEVICELOST, DXTraceA("a.cpp", 7, D3DERR_DEVICELOST, "Reset", FALSE));
  // The line number prints as signed, and a null message prints as nothing, which leaves two
  // spaces in the expected line.
  EXPECT_EQ(static_cast<HRESULT>(0x81234567), DXTraceA("b.cpp", -1, static_cast<HRESULT>(0x81234567), nullptr, FALSE));
  const std::string out = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(std::string::npos, out.find("src/music.cpp(42): CoCreateInstance (hr=E_FAIL (0x80004005))\n"));
  EXPECT_NE(std::string::npos, out.find("a.cpp(7): Reset (hr=D3DERR_DEVICELOST (0x88760868))\n"));
  EXPECT_NE(std::string::npos, out.find("b.cpp(-1):  (hr=Unknown (0x81234567))\n"));

  const auto& boxes = platform::testing::MessageBoxLog();
  ASSERT_EQ(1u, boxes.size());
  EXPECT_EQ("Unexpected error encountered", boxes[0].caption);
  EXPECT_EQ("File: src/music.cpp\nLine: 42\nError Code: E_FAIL (0x80004005)\nCalling: CoCreateInstance",
            boxes[0].text);
  EXPECT_EQ(MB_OK | MB_ICONERROR, boxes[0].type);
}

TEST(DXTraceTest, NamesOfTheSystemsCodes) {
  struct Case {
    HRESULT hr;
    const char* name;
  } cases[] = {
      {S_OK, "S_OK"},
      {E_INVALIDARG, "E_INVALIDARG"},
      {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
      {E_NOTIMPL, "E_NOTIMPL"},
      {E_UNEXPECTED, "E_UNEXPECTED"},
      {CO_E_NOTINITIALIZED, "CO_E_NOTINITIALIZED"},
      {D3DERR_DEVICENOTRESET, "D3DERR_DEVICENOTRESET"},
      {D3DERR_OUTOFVIDEOMEMORY, "D3DERR_OUTOFVIDEOMEMORY"},
      {static_cast<HRESULT>(0x88780064), "DSERR_BADFORMAT"},
      {static_cast<HRESULT>(0x88780078), "DSERR_NODRIVER"},
      {static_cast<HRESULT>(0x88780096), "DSERR_BUFFERLOST"},
      {static_cast<HRESULT>(0x887800B4), "DSERR_BUFFERTOOSMALL"},
      {static_cast<HRESULT>(0x82000001), "Unknown"},
  };
  // A code without a known name yields the text "Unknown" and not null, so the result can be
  // printed unchecked.
  for (const Case& c : cases) EXPECT_STREQ(c.name, DXGetErrorString8A(c.hr));
}

TEST(DXTraceTest, LongTextsLeaveOutTheirParts) {
  platform::testing::ClearMessageBoxLog();
  const std::string path(2800, 'p');  // + 200 reaches 3000: no location
  ::testing::internal::CaptureStderr();
  // The box is asked for but left out as well, while the message and code still reach the debug
  // line.
  DXTraceA(path.c_str(), 1, E_FAIL, "op", TRUE);
  const std::string out = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::string::npos, out.find("ppp"));
  EXPECT_NE(std::string::npos, out.find("op (hr=E_FAIL (0x80004005))\n"));
  EXPECT_TRUE(platform::testing::MessageBoxLog().empty());

  // 2700 + 200 is 2900, under the 3000 limit, so this path still prints.
  const std::string shorter(2700, 'q');  // location kept; box too long
  ::testing::internal::CaptureStderr();
  // The box repeats both path and message, 2900 characters before its labels, so it is dropped
  // although the location fits.
  DXTraceA(shorter.c_str(), 1, E_FAIL, std::string(200, 'o').c_str(), TRUE);
  EXPECT_NE(std::string::npos, ::testing::internal::GetCapturedStderr().find(shorter + "(1): "));
  EXPECT_TRUE(platform::testing::MessageBoxLog().empty());
}

}  // namespace
