// Bit-exact records, for this compiler and these flags: one long scripted
// run (steering, a frame-rate change and a rebuild, sampled every tenth
// frame as hexadecimal floats) and long random runs of fuller arenas (a
// digest of the whole state after every frame). They catch any change in
// the order of the float operations. After an intended change, regenerate
// them with
//   VANTRELL_UPDATE_GOLDEN=1 build/tests/arena/arena_test --gtest_filter=Golden*
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "arena/object_kinds.h"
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
    RunArenaFrame({.right = phase == 1 || phase == 5,
                   .left = phase == 3,
                   .up = phase == 2 || phase == 5,
                   .down = phase == 6,
                   .z = phase == 4,
                   .x = phase == 7 && frame % 3 == 0});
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

// Compares a run with its record (or rewrites the record when asked) and
// names the first line that differs.
void ExpectMatchesRecord(const std::string& name, const std::string& actual) {
  const std::string path = std::string(VANTRELL_GOLDEN_DIR) + "/" + name;
  if (std::getenv("VANTRELL_UPDATE_GOLDEN")) {
    std::ofstream(path) << actual;
    return;
  }
  std::ifstream in(path);
  ASSERT_TRUE(in) << "missing " << path;
  std::stringstream expected;
  expected << in.rdbuf();
  if (actual == expected.str()) return;
  std::istringstream a(actual), e(expected.str());
  std::string la, le;
  int line = 0;
  while (std::getline(a, la) && std::getline(e, le)) {
    ++line;
    if (la != le) break;
  }
  FAIL() << name << " line " << line << "\n  expected: " << le << "\n  actual:   " << la;
}

TEST_F(Golden, LongScriptedRunMatchesTheRecordBitForBit) {
  const std::string actual = ScriptedRun();
  EXPECT_TRUE(Prompts().empty());
  ExpectMatchesRecord("arena_run.txt", actual);
}

// A 64-bit digest (FNV-1a) of every bit of the simulation's state: each
// listed object's motion, orientation and world matrix, and every used
// collision record.
class Digest {
 public:
  template <class T>
  void Add(const T& value) {
    unsigned char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    for (unsigned char b : bytes) hash_ = (hash_ ^ b) * 0x100000001b3ull;
  }
  uint64_t value() const { return hash_; }

 private:
  uint64_t hash_ = 0xcbf29ce484222325ull;
};

void AddState(Digest& d) {
  g_ObjectList.Rewind();
  while (ArenaObject* o = g_ObjectList.Next()) {
    d.Add(o->m_vPosition);
    d.Add(o->m_vVelocity);
    d.Add(o->m_vCarriedVelocity);
    d.Add(o->m_vAngles);
    d.Add(o->m_vSpin);
    d.Add(o->m_vCarriedSpin);
    d.Add(o->m_fTorque);
    d.Add(o->m_wFlags);
    d.Add(static_cast<const D3DMATRIX&>(o->m_matWorld));
  }
  auto addRecord = [&d](const CollisionRecord& r) {
    d.Add(r.m_vStart);
    d.Add(r.m_vEnd);
    d.Add(r.m_fRadius);
    d.Add(r.m_cShape);
  };
  for (int i = 0; i < g_CollisionWorld.m_nBodyRecs; ++i) addRecord(g_CollisionWorld.m_Bodies[i]);
  for (int i = 0; i < g_CollisionWorld.m_nPrimRecs; ++i) addRecord(g_CollisionWorld.m_Prims[i]);
  d.Add(g_CollisionWorld.m_nCollisions);
}

// The arena filled with more spheres, on a grid over the floor, up to the
// given number of objects; then random steering, keys held for a while as
// a person would, with quiet spells in which everything comes to rest.
std::string RandomRun(int objects, int frames) {
  g_FrameClock.m_dwFrameCount = 0;  // each run has the frame-200 push
  BuildArena(g_FrameClock.m_pDevice);
  for (int i = 13; i < objects; ++i)
    new SphereObject(-5.0f + 1.6f * static_cast<float>(i % 7), -5.0f + 1.6f * static_cast<float>((i / 7) % 7), 1);
  std::mt19937 rng(static_cast<unsigned>(objects));
  int held[6] = {};
  Digest digest;
  std::string out;
  for (int frame = 1; frame <= frames; ++frame) {
    const bool quiet = (frame / 2500) % 3 == 2;
    for (int& h : held)
      if (h > 0)
        --h;
      else if (!quiet && rng() % 10 < 3)
        h = static_cast<int>(rng() % 120);
    RunArenaFrame({held[0] > 0, held[1] > 0, held[2] > 0, held[3] > 0, held[4] > 0, held[5] > 0});
    AddState(digest);
    if (frame % 500 == 0) {
      char line[128];
      std::snprintf(line, sizeof line, "objects %d frame %d collisions %u prompts %zu digest %016llx\n", objects,
                    frame, g_CollisionWorld.m_nCollisions, platform::testing::MessageBoxLog().size(),
                    static_cast<unsigned long long>(digest.value()));
      out += line;
    }
  }
  DestroyArena();
  return out;
}

// Every bit of every frame, in arenas from the game's 13 objects up to the
// list's 50, where most pairs of objects are near each other.
TEST_F(Golden, LongRandomRunsOfFullerArenasMatchTheRecordBitForBit) {
  std::string actual;
  actual += RandomRun(13, 30000);
  actual += RandomRun(25, 10000);
  actual += RandomRun(50, 10000);
  ExpectMatchesRecord("random_runs.txt", actual);
}

}  // namespace
