/*
 * Creates the sound device on demand and lets its users share it. The process-wide slot is a weak
 * pointer, so it does not keep the device open; the users' shared pointers do. Open and Current
 * take the same lock, so two threads cannot both find the slot empty and each start an output.
 */
#include "dsound/device.h"

#include <mutex>

namespace platform::dsound {
namespace {

std::mutex& OpenLock() {
  static std::mutex lock;
  return lock;
}

std::weak_ptr<Device>& Opened() {
  static std::weak_ptr<Device> device;
  return device;
}

}  // namespace

ListenerState::ListenerState() {
  params.dwSize = sizeof params;
  params.vOrientFront = {0.0f, 0.0f, 1.0f};
  params.vOrientTop = {0.0f, 1.0f, 0.0f};
  params.flDistanceFactor = DS3D_DEFAULTDISTANCEFACTOR;
  params.flRolloffFactor = DS3D_DEFAULTROLLOFFFACTOR;
  params.flDopplerFactor = DS3D_DEFAULTDOPPLERFACTOR;
}

std::shared_ptr<Device> Device::Open(std::string* error) {
  std::lock_guard<std::mutex> hold(OpenLock());
  // Gives null once the last user has gone, and a new device is then made.
  if (auto device = Opened().lock()) return device;
  std::shared_ptr<Device> device(new Device);
  device->output_ = backend::CreateAudioOutput();
  if (!device->output_ || !device->output_->Start(&device->mixer_, error)) {
    // Dropped here so that the destructor does not call Stop on an output that failed to start.
    device->output_.reset();
    return nullptr;
  }
  Opened() = device;
  return device;
}

std::shared_ptr<Device> Device::Current() {
  std::lock_guard<std::mutex> hold(OpenLock());
  return Opened().lock();
}

Device::~Device() {
  // The output stops calling the mixer before the mixer goes.
  if (output_) output_->Stop();
}

}  // namespace platform::dsound
