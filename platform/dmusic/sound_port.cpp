// The sound layer is not in this build yet: a performance finds no sound
// device, as on a machine without one.
#include "dmusic/sound_port.h"

namespace platform::dmusic {
namespace {
constexpr HRESULT kNoDriver = static_cast<HRESULT>(0x88780078);  // DSERR_NODRIVER
}

HRESULT SoundPort::Open(IDirectSound*, HWND, std::unique_ptr<SoundPort>*) { return kNoDriver; }

}  // namespace platform::dmusic
