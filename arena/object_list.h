// The fixed-size register of the arena's objects, in creation order, walked
// with one cursor. The list does not own the objects.
#pragma once

#include <cstdint>

class ArenaObject;

struct ObjectSlot {
  ArenaObject* m_pObject = nullptr;
};

class ObjectList {
 public:
  static constexpr int32_t kCapacity = 50;

  ObjectList();

  // 0 when stored, 1 when the list is full.
  int32_t Add(ArenaObject* object);
  void Clear();
  void Rewind() { m_nCursor = 0; }
  // The next entry that is not null, or null at the end. Inline: the frame
  // drivers walk the list several times a frame.
  ArenaObject* Next() {
    while (m_nCursor < m_nCount) {
      ArenaObject* object = m_Slots[m_nCursor].m_pObject;
      m_nCursor += 1;
      if (object) return object;
    }
    return nullptr;
  }

  int32_t m_nCount;
  int32_t m_nCursor;
  ObjectSlot m_Slots[kCapacity];
};

extern ObjectList g_ObjectList;
