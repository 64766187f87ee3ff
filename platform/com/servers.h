// The in-process servers behind CoCreateInstance: for each class this
// platform serves, a function that makes a new object and hands out the
// asked interface (E_NOINTERFACE, *out null, when it has none such).
#pragma once

#include "platform/com.h"

namespace platform::com {

using MakeObject = HRESULT (*)(REFIID riid, void** out);

struct Server {
  const CLSID* clsid;
  MakeObject make;
};

}  // namespace platform::com

namespace platform::dmusic {
HRESULT MakeLoader(REFIID riid, void** out);
HRESULT MakePerformance(REFIID riid, void** out);
}  // namespace platform::dmusic
