// The pieces of the resource table made in their own files.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/rc.h"

namespace resources {

// The "BOUNCE" sound: a RIFF WAVE file in memory (PCM, mono, 11025 Hz, 16 bits).
const std::vector<uint8_t>& BounceWave();

// The program's icon.
extern const rc::Icon kMainIcon;

}  // namespace resources
