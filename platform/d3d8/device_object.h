// Reference counting shared by every object a device makes.
//
// The public count is the application's references; while it is above zero
// the object holds one reference on its device, so a device released while
// its objects live reports the remaining references. The device's own
// bindings (a texture on a stage, a stream, an entry of a state block) are
// internal references: they keep the object alive, but not the device.
#pragma once

#include <atomic>

#include "com/com_object.h"
#include "platform/d3d8.h"

namespace platform::d3d8 {

class Device;

// Every live Direct3D object (the Direct3D object, devices and what they
// make), for the test layer.
std::atomic<long>& LiveObjectCount();

class DeviceObject {
 public:
  // An object made for the application starts with one public reference
  // (and so one on the device); one the device makes for itself starts with
  // none and lives by its bindings.
  DeviceObject(Device* device, bool for_application);
  virtual ~DeviceObject();
  DeviceObject(const DeviceObject&) = delete;
  DeviceObject& operator=(const DeviceObject&) = delete;

  ULONG AddRefPublic();
  ULONG ReleasePublic();
  void AddRefInternal() { ++internal_refs_; }
  void ReleaseInternal();
  ULONG public_refs() const { return public_refs_; }
  // Objects that must all be released before a reset.
  virtual bool InDefaultPool() const { return false; }
  Device* device() const { return device_; }

 private:
  Device* device_;
  ULONG public_refs_ = 0;
  ULONG internal_refs_ = 0;
};

// Holds an internal reference to a device object; null allowed.
template <class T>
class Binding {
 public:
  Binding() = default;
  Binding(const Binding& o) { Set(o.p_); }
  Binding& operator=(const Binding& o) { Set(o.p_); return *this; }
  ~Binding() { Set(nullptr); }
  void Set(T* p) {
    if (p) p->AddRefInternal();
    T* old = p_;
    p_ = p;
    if (old) old->ReleaseInternal();
  }
  T* get() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// IUnknown for an interface I implemented by a device object: the
// platform's QueryInterface over the device objects' counting.
template <class I>
class DeviceChild : public com::Interfaces<I>, public DeviceObject {
 public:
  DeviceChild(Device* device, bool for_application) : DeviceObject(device, for_application) {}
  ULONG AddRef() override { return AddRefPublic(); }
  ULONG Release() override { return ReleasePublic(); }
};

}  // namespace platform::d3d8
