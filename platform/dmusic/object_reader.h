// Turns a file's bytes into the object of the class asked for: segments from
// RIFF WAVE and Standard MIDI File data; everything else through the
// hooks' reader of foreign content, if one is installed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/dmusic.h"

namespace platform::dmusic {

// S_OK and a new object (one reference) in *out; DMUS_E_INVALIDFILE for a
// damaged sound or MIDI file, DMUS_E_LOADER_FORMATNOTSUPPORTED for content
// nothing here reads.
HRESULT ReadObject(REFGUID clsid, const std::string& name, const uint8_t* data, size_t size, IUnknown** out);

}  // namespace platform::dmusic
