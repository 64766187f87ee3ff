// The one IUnknown implementation behind the platform's objects: a
// thread-safe reference count (the audio thread holds references too) and a
// QueryInterface that answers IID_IUnknown and the interfaces the object
// lists. An object that hands out other objects for some interfaces (a
// sound buffer's notification interface) answers those in
// QueryOtherInterface.
//
// Objects whose references follow rules of their own (a Direct3D device's
// children, which hold their device while the application holds them) take
// only the QueryInterface, from Interfaces, and count for themselves.
#pragma once

#include <atomic>

#include "platform/com.h"

namespace platform::com {

template <class Interface, const IID&... kIids>
class Interfaces : public Interface {
 public:
  Interfaces(const Interfaces&) = delete;
  Interfaces& operator=(const Interfaces&) = delete;

  HRESULT QueryInterface(REFIID riid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (riid == IID_IUnknown || ((riid == kIids) || ...)) {
      *out = static_cast<Interface*>(this);
      this->AddRef();
      return S_OK;
    }
    return QueryOtherInterface(riid, out);
  }

 protected:
  Interfaces() = default;
  ~Interfaces() override = default;

  // Sets *out (with a reference) and returns S_OK for an interface another
  // object serves; the default serves none.
  virtual HRESULT QueryOtherInterface(REFIID, void**) { return E_NOINTERFACE; }
};

template <class Interface, const IID&... kIids>
class Object : public Interfaces<Interface, kIids...> {
 public:
  ULONG AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }

  ULONG Release() override {
    ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) LastReleased();
    return left;
  }

  // The references held now, for checks and diagnostics.
  ULONG RefCount() const { return refs_.load(std::memory_order_relaxed); }

 protected:
  Object() = default;
  ~Object() override = default;

  // The last reference is gone: the object deletes itself. One that its
  // maker owns (a test's stand-in on the stack) stays instead.
  virtual void LastReleased() { delete this; }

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
