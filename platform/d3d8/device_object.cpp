#include "d3d8/device_object.h"

#include "d3d8/device.h"

namespace platform::d3d8 {

std::atomic<long>& LiveObjectCount() {
  static std::atomic<long> count{0};
  return count;
}

DeviceObject::DeviceObject(Device* device, bool for_application) : device_(device) {
  ++LiveObjectCount();
  device_->Register(this);
  if (for_application) {
    public_refs_ = 1;
    device_->AddRef();
  }
}

DeviceObject::~DeviceObject() {
  device_->Unregister(this);
  --LiveObjectCount();
}

ULONG DeviceObject::AddRefPublic() {
  if (public_refs_++ == 0) device_->AddRef();
  return public_refs_;
}

ULONG DeviceObject::ReleasePublic() {
  if (public_refs_ == 0) return 0;
  ULONG left = --public_refs_;
  if (left == 0) {
    Device* device = device_;
    if (internal_refs_ == 0) delete this;
    // May destroy the device, which drops its bindings and with them this
    // object when nothing else holds it.
    device->Release();
  }
  return left;
}

void DeviceObject::ReleaseInternal() {
  if (--internal_refs_ == 0 && public_refs_ == 0) delete this;
}

}  // namespace platform::d3d8
