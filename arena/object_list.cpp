/*
 * Appends object pointers to a fixed array and empties it; the entries below m_nCount are the live
 * ones, which Next walks.
 */
#include "arena/object_list.h"

#include "arena/error_prompt.h"

ObjectList::ObjectList() : m_nCount(0), m_nCursor(0) {}

int32_t ObjectList::Add(ArenaObject* object) {
  if (m_nCount >= kCapacity) {
    ErrorPrompt(4442);
    return 1;
  }
  if (!object) ErrorPrompt(4443);  // stored all the same; Next passes over it
  m_Slots[m_nCount].m_pObject = object;
  m_nCount += 1;
  return 0;
}

void ObjectList::Clear() {
  for (ObjectSlot& slot : m_Slots) slot.m_pObject = nullptr;
  m_nCount = 0;
}
