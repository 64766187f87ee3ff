// COM start-up per thread and CoCreateInstance over the platform's classes.
#include <gtest/gtest.h>

#include <thread>

#include "platform/dmusic.h"

namespace {

// Exercises COM start-up counting and object creation through CoCreateInstance. Each CoInitialize
// adds to the calling thread's count and CoUninitialize takes one off, and creation works only
// while that count is above zero. The second test goes through a table of class, context and
// interface combinations, and releases whatever object comes back before it shuts COM down.
TEST(ComTest, StartUpIsCountedPerThread) {
  EXPECT_EQ(S_OK, CoInitialize(nullptr));
  EXPECT_EQ(S_FALSE, CoInitialize(nullptr));
  // Starts as S_OK so that the final check fails unless the thread really stored an error. The
  // join comes before the read.
  HRESULT other = S_OK;
  std::thread([&] {
    IUnknown* p = nullptr;
    other = CoCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC, IID_IDirectMusicLoader8,
                             reinterpret_cast<void**>(&p));
  }).join();
  EXPECT_EQ(CO_E_NOTINITIALIZED, other);  // COM started on this thread, not on that one
  CoUninitialize();
  IUnknown* p = nullptr;
  // Two starts less one stop leave a count of one, so creation still works here.
  EXPECT_EQ(S_OK, CoCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC, IID_IDirectMusicLoader8,
                                   reinterpret_cast<void**>(&p)));
  p->Release();
  CoUninitialize();
  EXPECT_EQ(CO_E_NOTINITIALIZED, CoCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC,
                                                  IID_IDirectMusicLoader8, reinterpret_cast<void**>(&p)));
  // p still held the address of the released loader, so this shows that a failed creation clears
  // the output pointer.
  EXPECT_EQ(nullptr, p);
  CoUninitialize();  // one too many does nothing
  // S_OK rather than S_FALSE shows that the count is back at exactly zero.
  EXPECT_EQ(S_OK, CoInitialize(nullptr));
  CoUninitialize();
}

TEST(ComTest, CreationAnswersForEachClassContextAndInterface) {
  ASSERT_EQ(S_OK, CoInitialize(nullptr));
  struct Case {
    const char* what;
    const CLSID* clsid;
    bool outer;
    DWORD context;
    const IID* iid;
    HRESULT expected;
  } cases[] = {
      {"loader", &CLSID_DirectMusicLoader, false, CLSCTX_INPROC_SERVER, &IID_IDirectMusicLoader8, S_OK},
      {"performance", &CLSID_DirectMusicPerformance, false, CLSCTX_INPROC, &IID_IDirectMusicPerformance8, S_OK},
      {"its base interface", &CLSID_DirectMusicPerformance, false, CLSCTX_ALL, &IID_IUnknown, S_OK},
      {"an interface it lacks", &CLSID_DirectMusicLoader, false, CLSCTX_INPROC, &IID_IDirectMusicPerformance8,
       E_NOINTERFACE},
      {"a class not served", &CLSID_DirectMusicSegment, false, CLSCTX_INPROC, &IID_IDirectMusicSegment8,
       REGDB_E_CLASSNOTREG},
      {"an outer object", &CLSID_DirectMusicLoader, true, CLSCTX_INPROC, &IID_IDirectMusicLoader8,
       CLASS_E_NOAGGREGATION},
      {"a local server only", &CLSID_DirectMusicLoader, false, CLSCTX_LOCAL_SERVER, &IID_IDirectMusicLoader8,
       REGDB_E_CLASSNOTREG},
  };
  for (const Case& c : cases) {
    // A non-null filler, so that a failing call has to write null itself to pass the check below.
    void* out = reinterpret_cast<void*>(1);
    // Only a non-null value, not a COM object: creation must refuse it without calling through it.
    IUnknown* outer = c.outer ? reinterpret_cast<IUnknown*>(&out) : nullptr;
    EXPECT_EQ(c.expected, CoCreateInstance(*c.clsid, outer, c.context, *c.iid, &out)) << c.what;
    EXPECT_EQ(c.expected == S_OK, out != nullptr) << c.what;
    if (out) static_cast<IUnknown*>(out)->Release();
  }
  EXPECT_EQ(E_POINTER, CoCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC, IID_IDirectMusicLoader8,
                                        nullptr));
  CoUninitialize();
}

}  // namespace
