/*
 * Checks a wave format field by field and reduces it to the layout the mixer uses. The checks that
 * apply to both the plain and the extensible form come after the two have been told apart.
 */
#include "dsound/format.h"

namespace platform::dsound {

HRESULT CheckPcmFormat(const WAVEFORMATEX* f, PcmLayout* layout) {
  if (!f) return DSERR_INVALIDPARAM;
  if (f->wFormatTag == WAVE_FORMAT_EXTENSIBLE) {
    // The extension is 40 - 18 = 22 bytes; cbSize must promise them before the cast reads them.
    if (f->cbSize < sizeof(WAVEFORMATEXTENSIBLE) - sizeof(WAVEFORMATEX)) return DSERR_BADFORMAT;
    const auto* x = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(f);
    if (x->SubFormat != KSDATAFORMAT_SUBTYPE_PCM) return DSERR_BADFORMAT;
    // Zero counts as unspecified; 12 valid bits in 16 are refused.
    WORD valid = x->Samples.wValidBitsPerSample;
    if (valid != 0 && valid != f->wBitsPerSample) return DSERR_BADFORMAT;
  } else if (f->wFormatTag != WAVE_FORMAT_PCM) {
    return DSERR_BADFORMAT;
  }
  if (f->nChannels < 1 || f->nChannels > 2) return DSERR_BADFORMAT;
  if (f->wBitsPerSample != 8 && f->wBitsPerSample != 16) return DSERR_BADFORMAT;
  if (f->nSamplesPerSec < DSBFREQUENCY_MIN || f->nSamplesPerSec > DSBFREQUENCY_MAX)
    return DSERR_BADFORMAT;
  // For 16-bit stereo, 2 * 16 / 8 = 4, so 44100 frames need 176400 bytes a second.
  WORD align = static_cast<WORD>(f->nChannels * f->wBitsPerSample / 8);
  if (f->nBlockAlign != align || f->nAvgBytesPerSec != f->nSamplesPerSec * align)
    return DSERR_BADFORMAT;
  // Callers that only want the check may pass null.
  if (layout) *layout = PcmLayout{f->nChannels, f->wBitsPerSample, align, f->nSamplesPerSec};
  return DS_OK;
}

}  // namespace platform::dsound
