// Fresh arena state for every test, a recording device for the meshes, and
// the numbered prompts a test raised.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "arena/arena_object.h"
#include "arena/arena_scene.h"
#include "arena/collision_world.h"
#include "arena/frame_clock.h"
#include "arena/object_list.h"
#include "arena_state.h"
#include "platform_reset.h"
#include "testing/testing.h"
#include "testing/recording_device.h"

class ArenaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetArenaState();
    ResetPlatform();
    g_FrameClock.m_pDevice = &device;
  }

  void TearDown() override {
    DestroyArena();
    g_FrameClock.m_pDevice = nullptr;
  }

  // The check numbers shown since the test began, in order.
  static std::vector<long> Prompts() {
    std::vector<long> numbers;
    for (const auto& box : platform::testing::MessageBoxLog()) {
      if (box.caption != "ERROR") continue;
      numbers.push_back(std::strtol(box.text.c_str() + 6, nullptr, 10));
    }
    return numbers;
  }

  platform::testing::RecordingDevice device;
};

// A primitive sphere record, as a sphere object's, from start to end.
inline CollisionRecord SphereRecord(D3DXVECTOR3 start, D3DXVECTOR3 end, float r = 0.75f) {
  CollisionRecord rec{};
  rec.m_cShape = SHAPE_SPHERE;
  rec.m_cLevel = TYPE_SPHERE;
  rec.m_vStart = start;
  rec.m_vEnd = end;
  rec.m_fRadius = r;
  return rec;
}

// Finds the test's copy of the i-th listed object.
inline ArenaObject* Listed(int i) { return g_ObjectList.m_Slots[i].m_pObject; }
