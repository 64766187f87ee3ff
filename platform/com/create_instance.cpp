// CoCreateInstance over the table of classes this platform serves. The table
// stands where the platform keeps its registered classes: a class that is not
// listed is not registered.
#include "com/apartment.h"
#include "com/no_throw.h"
#include "com/servers.h"
#include "platform/dmusic.h"

namespace platform::com {
namespace {

const Server kServers[] = {
    {&CLSID_DirectMusicLoader, &dmusic::MakeLoader},
    {&CLSID_DirectMusicPerformance, &dmusic::MakePerformance},
};

}  // namespace
}  // namespace platform::com

HRESULT WINAPI CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID riid, LPVOID* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (!platform::com::ThreadHasCom()) return CO_E_NOTINITIALIZED;
  if (outer) return CLASS_E_NOAGGREGATION;
  // Every class here is an in-process server.
  if ((context & CLSCTX_INPROC) == 0) return REGDB_E_CLASSNOTREG;
  for (const platform::com::Server& server : platform::com::kServers)
    if (*server.clsid == clsid) return platform::com::NoThrow([&] { return server.make(riid, out); });
  return REGDB_E_CLASSNOTREG;
}
