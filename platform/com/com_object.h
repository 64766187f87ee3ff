// The one IUnknown implementation behind the platform's objects: a
// thread-safe reference count (the audio thread holds references too) and a
// QueryInterface that answers IID_IUnknown and the interfaces the object
// lists. An object that hands out other objects for some interfaces (a
// sound buffer's notification interface) answers those in
// QueryOtherInterface.
#pragma once

#include <atomic>

#include "platform/com.h"

namespace platform::com {

template <class Interface, const IID&... kIids>
class Object : public Interface {
 public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (riid == IID_IUnknown || ((riid == kIids) || ...)) {
      *out = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    return QueryOtherInterface(riid, out);
  }

  ULONG AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }

  ULONG Release() override {
    ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

  // The references held now, for checks and diagnostics.
  ULONG RefCount() const { return refs_.load(std::memory_order_relaxed); }

 protected:
  Object() = default;
  ~Object() override = default;

  // Sets *out (with a reference) and returns S_OK for an interface another
  // object serves; the default serves none.
  virtual HRESULT QueryOtherInterface(REFIID, void**) { return E_NOINTERFACE; }

 private:
  std::atomic<ULONG> refs_{1};
};

// Hands out a new object (made with one reference) through the asked
// interface; without that interface the object goes again.
template <class T>
HRESULT HandOut(T* object, REFIID riid, void** out) {
  HRESULT hr = object->QueryInterface(riid, out);
  object->Release();
  return hr;
}

}  // namespace platform::com
