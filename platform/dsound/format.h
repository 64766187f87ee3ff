// The PCM formats the mixer plays.
#pragma once

#include "dsound/mixer.h"
#include "platform/dsound.h"

namespace platform::dsound {

// DS_OK with the layout for 8- or 16-bit PCM (plain or extensible), one or
// two channels, DSBFREQUENCY_MIN to DSBFREQUENCY_MAX samples a second and
// consistent block and byte rates; DSERR_BADFORMAT for anything else.
HRESULT CheckPcmFormat(const WAVEFORMATEX* format, PcmLayout* layout);

}  // namespace platform::dsound
