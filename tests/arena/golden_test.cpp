// A bit-exact record of one long scripted run, for this compiler and these
// flags: steering, a frame-rate change and a rebuild, sampled every tenth
// frame as hexadecimal floats. It catches any change in the order of the
// float operations. After an intended change, regenerate it with
//   VANTRELL_UPDATE_GOLDEN=1 build/tests/arena/arena_test --gtest_filter=Golden*
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "arena_fixture.h"

namespace {

using Golden = ArenaTest;

std::string Sample(int frame) {
  std::string out;
  char line[512];
  std::snprintf(line, sizeof line, "frame %d collisions %u\n", frame, g_CollisionWorld.m_nCollisions);
  out += line;
  g_ObjectList.Rewind();
  while (ArenaObject* o = g_ObjectList.Next()) {
    if (o->IsStatic()) continue;
    std::snprintf(line, sizeof line, "  %u %a %a %a %a %a %a %a\n", o->m_wId, o->m_vPosition.x, o->m_vPosition.z,
                  o->m_vAngles.y, o->m_vCarriedVelocity.x, o->m_vCarriedVelocity.z, o->m_vCarriedSpin.y,
                  o->m_fTorque);
    out += line;
  }
  return out;
}

std::string ScriptedRun() {
  std::string out;
  BuildArena(g_FrameClock.m_pDevice);
  for (int frame = 1; frame <= 3000; ++frame) {
    const int phase = (frame / 50) % 8;
    RunArenaFrame(phase == 1 || phase == 5, phase == 3, phase == 2 || phase == 5, phase == 6, phase == 4,
                  phase == 7 && frame % 3 == 0);
    if (frame == 900) {  // as the shell stores a measured rate
      g_FrameClock.m_fFps = 144.0f;
      g_FrameClock.m_fSecondsPerFrame = static_cast<float>(1.0 / 144.0f);
    }
    if (frame == 2000) {
      DestroyArena();
      BuildArena(g_FrameClock.m_pDevice);
    }
    if (frame % 10 == 0) out += Sample(frame);
  }
  return out;
}

TEST_F(Golden, LongScriptedRunMatchesTheRecordBitForBit) {
  const std::string path = std::string(VANTRELL_GOLDEN_DIR) + "/arena_run.txt";
  const std::string actual = ScriptedRun();
  EXPECT_TRUE(Prompts().empty());
  if (std::getenv("VANTRELL_UPDATE_GOLDEN")) {
    std::ofstream(path) << actual;
    return;
  }
  std::ifstream in(path);
  ASSERT_TRUE(in) << "missing " << path;
  std::stringstream expected;
  expected << in.rdbuf();
  if (actual == expected.str()) return;
  // Name the first sample that differs.
  std::istringstream a(actual), e(expected.str());
  std::string la, le;
  int line = 0;
  while (std::getline(a, la) && std::getline(e, le)) {
    ++line;
    if (la != le) break;
  }
  FAIL() << "line " << line << "\n  expected: " << le << "\n  actual:   " << la;
}

}  // namespace
