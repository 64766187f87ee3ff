#include "dsound/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::dsound {
namespace {

constexpr float kFromS16 = 1.0f / 32768.0f;
constexpr float kFromU8 = 1.0f / 128.0f;
// Positions are 32.32 fixed point; the interpolation uses the fraction's top
// 24 bits, which a float holds exactly.
constexpr float kFraction = 1.0f / 16777216.0f;

inline float FractionOf(uint64_t pos) { return static_cast<float>(static_cast<uint32_t>(pos) >> 8) * kFraction; }

// The samples of one frame as floats, unscaled (the gains carry the scale of
// the sample width); a mono frame gives the same value twice.
template <int kBits, int kChannels>
inline void ReadFrame(const uint8_t* memory, uint32_t frame, float* left, float* right) {
  if constexpr (kBits == 8) {
    const uint8_t* p = memory + size_t{frame} * kChannels;
    *left = static_cast<float>(static_cast<int>(p[0]) - 128);
    *right = kChannels == 2 ? static_cast<float>(static_cast<int>(p[1]) - 128) : *left;
  } else {
    int16_t s[kChannels];
    std::memcpy(s, memory + size_t{frame} * 2 * kChannels, sizeof s);  // little-endian, as the host
    *left = s[0];
    *right = s[kChannels - 1];
  }
}

// One output frame from source frames f and g, `t` of the way between them.
template <int kBits, int kChannels>
inline void MixOne(const uint8_t* memory, uint32_t f, uint32_t g, float t, float gl, float gr, float* out) {
  float l0, r0, l1, r1;
  ReadFrame<kBits, kChannels>(memory, f, &l0, &r0);
  ReadFrame<kBits, kChannels>(memory, g, &l1, &r1);
  if constexpr (kChannels == 1) {
    float v = l0 + (l1 - l0) * t;
    out[0] += v * gl;
    out[1] += v * gr;
  } else {
    out[0] += (l0 + (l1 - l0) * t) * gl;
    out[1] += (r0 + (r1 - r0) * t) * gr;
  }
}

// The sample value of channel `c` of frame `f` as an integer (unscaled).
template <int kBits, int kChannels>
inline int SampleAt(const uint8_t* memory, uint32_t f, int c) {
  if constexpr (kBits == 8) {
    return static_cast<int>(memory[size_t{f} * kChannels + c]) - 128;
  } else {
    int16_t s;
    std::memcpy(&s, memory + (size_t{f} * kChannels + c) * 2, sizeof s);
    return s;
  }
}

// `count` output frames from source frames whose right neighbour is the next
// frame, starting at `pos`; returns the position after them. Four frames at
// a time with SSE2 where the machine has it.
template <int kBits, int kChannels>
uint64_t MixRun(const uint8_t* memory, uint64_t pos, uint64_t step, int count, float gl, float gr, float* out) {
  int k = 0;
#if defined(__SSE2__)
  const __m128 left_gain = _mm_set1_ps(gl), right_gain = _mm_set1_ps(gr);
  const __m128 fraction_scale = _mm_set1_ps(kFraction);
  for (; k + 4 <= count; k += 4, out += 8) {
    uint32_t f[4];
    int32_t t[4];
    for (int j = 0; j < 4; ++j) {
      uint64_t p = pos + step * static_cast<uint64_t>(j);
      f[j] = static_cast<uint32_t>(p >> 32);
      t[j] = static_cast<int32_t>(static_cast<uint32_t>(p) >> 8);
    }
    pos += 4 * step;
    __m128 frac = _mm_mul_ps(_mm_cvtepi32_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t))), fraction_scale);
    auto channel = [&](int c) {
      __m128 a = _mm_cvtepi32_ps(_mm_set_epi32(SampleAt<kBits, kChannels>(memory, f[3], c),
                                               SampleAt<kBits, kChannels>(memory, f[2], c),
                                               SampleAt<kBits, kChannels>(memory, f[1], c),
                                               SampleAt<kBits, kChannels>(memory, f[0], c)));
      __m128 b = _mm_cvtepi32_ps(_mm_set_epi32(SampleAt<kBits, kChannels>(memory, f[3] + 1, c),
                                               SampleAt<kBits, kChannels>(memory, f[2] + 1, c),
                                               SampleAt<kBits, kChannels>(memory, f[1] + 1, c),
                                               SampleAt<kBits, kChannels>(memory, f[0] + 1, c)));
      return _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), frac));
    };
    __m128 l = channel(0);
    __m128 r = kChannels == 2 ? channel(1) : l;
    l = _mm_mul_ps(l, left_gain);
    r = _mm_mul_ps(r, right_gain);
    _mm_storeu_ps(out, _mm_add_ps(_mm_loadu_ps(out), _mm_unpacklo_ps(l, r)));
    _mm_storeu_ps(out + 4, _mm_add_ps(_mm_loadu_ps(out + 4), _mm_unpackhi_ps(l, r)));
  }
#endif
  for (; k < count; ++k, out += 2) {
    uint32_t f = static_cast<uint32_t>(pos >> 32);
    MixOne<kBits, kChannels>(memory, f, f + 1, FractionOf(pos), gl, gr, out);
    pos += step;
  }
  return pos;
}

struct Progress {
  uint64_t played;   // source frames the cursor moved over
  bool reached_end;  // a buffer that does not loop ran out
};

// Mixes one voice into `out`, stepping through its frames at `step` (32.32
// fixed point source frames per output frame) with linear interpolation.
// Most frames lie before the last source frame, whose neighbour is the
// first one again (looping) or itself: those are mixed in runs without
// checks, the frames at the end one at a time.
template <int kBits, int kChannels>
Progress MixFrames(Voice& v, float* out, int frames, uint64_t step) {
  const uint8_t* memory = v.memory->data();
  const uint32_t n = v.frames;
  const uint64_t end = uint64_t(n) << 32;
  const uint64_t last = uint64_t(n - 1) << 32;
  uint64_t pos = (uint64_t(v.frame) << 32) | v.fraction;
  const uint64_t start = pos;
  uint64_t wraps = 0;
  const float scale = kBits == 8 ? kFromU8 : kFromS16;
  const float gl = v.gain_left * scale, gr = v.gain_right * scale;
  Progress progress{0, false};
  int i = 0;
  while (i < frames) {
    if (pos < last) {
      uint64_t run = (last - pos + step - 1) / step;
      int m = run < static_cast<uint64_t>(frames - i) ? static_cast<int>(run) : frames - i;
      pos = MixRun<kBits, kChannels>(memory, pos, step, m, gl, gr, out + 2 * i);
      i += m;
    } else {
      uint32_t f = static_cast<uint32_t>(pos >> 32);
      MixOne<kBits, kChannels>(memory, f, v.looping ? 0 : f, FractionOf(pos), gl, gr, out + 2 * i);
      ++i;
      pos += step;
    }
    if (pos >= end) {
      if (!v.looping) {
        progress.reached_end = true;
        break;
      }
      wraps += pos / end;
      pos %= end;
    }
  }
  if (progress.reached_end) {
    progress.played = n - (start >> 32);
    v.frame = 0;
    v.fraction = 0;
  } else {
    progress.played = wraps * n + (pos >> 32) - (start >> 32);
    v.frame = static_cast<uint32_t>(pos >> 32);
    v.fraction = static_cast<uint32_t>(pos);
  }
  return progress;
}

}  // namespace

float GainOf(LONG hundredths_db) {
  if (hundredths_db <= DSBVOLUME_MIN) return 0.0f;
  if (hundredths_db >= 0) return 1.0f;
  return std::pow(10.0f, static_cast<float>(hundredths_db) / 2000.0f);
}

Mixer::Mixer() {
  // Until the primary buffer's format is set: the device's own rate, 16-bit
  // stereo.
  format_.wFormatTag = WAVE_FORMAT_PCM;
  format_.nChannels = 2;
  format_.nSamplesPerSec = 48000;
  format_.wBitsPerSample = 16;
  format_.nBlockAlign = 4;
  format_.nAvgBytesPerSec = 48000 * 4;
}

void Mixer::Add(Voice* voice) { voices_.push_back(voice); }

void Mixer::Remove(Voice* voice) {
  voices_.erase(std::remove(voices_.begin(), voices_.end(), voice), voices_.end());
}

void Mixer::AddPull(PullEntry* entry) { pulls_.push_back(entry); }

void Mixer::RemovePull(PullEntry* entry) {
  pulls_.erase(std::remove(pulls_.begin(), pulls_.end(), entry), pulls_.end());
}

void Mixer::SetFormat(const WAVEFORMATEX& format) {
  format_ = format;
  format_.cbSize = 0;
}

void Mixer::SetMasterVolume(LONG volume, LONG pan) {
  float gain = GainOf(volume);
  master_left_ = gain * (pan > 0 ? GainOf(-pan) : 1.0f);
  master_right_ = gain * (pan < 0 ? GainOf(pan) : 1.0f);
}

void Mixer::Signal(HANDLE event) {
  if (event) passed_.push_back(event);
}

void Mixer::Stop(Voice* voice) {
  if (!voice->playing) return;
  voice->playing = false;
  for (const DSBPOSITIONNOTIFY& n : voice->notifications)
    if (n.dwOffset == DSBPN_OFFSETSTOP && n.hEventNotify) SetEvent(n.hEventNotify);
}

void Mixer::MixVoice(Voice& v, float* out, int frames) {
  uint32_t rate = format_.nSamplesPerSec;
  uint64_t step = (uint64_t(v.frequency) << 32) / rate;
  uint32_t start_frame = v.frame;
  Progress p;
  int kind = v.layout.bits * 10 + v.layout.channels;
  switch (kind) {
    case 81: p = MixFrames<8, 1>(v, out, frames, step); break;
    case 82: p = MixFrames<8, 2>(v, out, frames, step); break;
    case 161: p = MixFrames<16, 1>(v, out, frames, step); break;
    default: p = MixFrames<16, 2>(v, out, frames, step); break;
  }
  // The positions the cursor passed: frame `at` is passed when the cursor
  // moves over it, that is when it lies less than `played` frames ahead of
  // where the cursor started (around the buffer's end for a looping one).
  for (const DSBPOSITIONNOTIFY& n : v.notifications) {
    if (n.dwOffset == DSBPN_OFFSETSTOP) continue;
    uint32_t at = n.dwOffset / v.layout.align;
    uint64_t ahead = at >= start_frame ? at - start_frame : uint64_t(at) + v.frames - start_frame;
    if (ahead < p.played) Signal(n.hEventNotify);
  }
  if (p.reached_end) {
    v.playing = false;
    for (const DSBPOSITIONNOTIFY& n : v.notifications)
      if (n.dwOffset == DSBPN_OFFSETSTOP) Signal(n.hEventNotify);
  }
}

void Mixer::MixPull(PullEntry& e, float* out, int frames) {
  if (e.ended) return;
  int rate = static_cast<int>(format_.nSamplesPerSec);
  e.output.resize(static_cast<size_t>(frames) * 2);
  int got = 0;
  if (e.format.type == PcmType::kF32 && e.format.channels == 2 && e.format.rate == rate) {
    got = static_cast<int>(std::min<uint32_t>(e.source->Pull(e.output.data(), frames), frames));
    if (got < frames) e.source_ended = e.ended = true;
  } else {
    if (!e.converter || e.converter_rate != rate) {
      auto type = e.format.type == PcmType::kU8    ? backend::PcmConverter::kU8
                  : e.format.type == PcmType::kS16 ? backend::PcmConverter::kS16
                                                   : backend::PcmConverter::kF32;
      e.converter = backend::PcmConverter::Create(type, e.format.channels, e.format.rate, rate);
      e.converter_rate = rate;
      if (!e.converter) {
        e.source_ended = e.ended = true;
        return;
      }
    }
    size_t sample = e.format.type == PcmType::kU8 ? 1 : e.format.type == PcmType::kS16 ? 2 : 4;
    size_t frame_bytes = sample * static_cast<size_t>(e.format.channels);
    // Enough input for what is asked, and a little more for what the
    // converter's filter holds back; a few rounds at most.
    for (int round = 0; round < 8 && !e.source_ended && e.converter->Available() < frames; ++round) {
      int64_t missing = frames - e.converter->Available();
      uint32_t want = static_cast<uint32_t>(missing * e.format.rate / rate + 64);
      e.input.resize(want * frame_bytes);
      uint32_t n = std::min(e.source->Pull(e.input.data(), want), want);
      e.converter->Put(e.input.data(), static_cast<int>(n * frame_bytes));
      if (n < want) {
        e.source_ended = true;
        e.converter->Flush();
      }
    }
    got = e.converter->Get(e.output.data(), frames);
    if (e.source_ended && e.converter->Available() == 0) e.ended = true;
  }
  for (int i = 0; i < 2 * got; ++i) out[i] += e.output[i] * e.gain;
}

int Mixer::Render(float* out, int frames) {
  std::lock_guard<std::mutex> hold(lock_);
  std::memset(out, 0, sizeof(float) * 2 * static_cast<size_t>(frames));
  for (Voice* v : voices_)
    if (v->playing && !v->lost) MixVoice(*v, out, frames);
  for (PullEntry* e : pulls_) {
    // This runs on the audio thread, where nothing may throw: a pull voice
    // whose source or converter cannot go on (out of memory) ends.
    try {
      MixPull(*e, out, frames);
    } catch (...) {
      e->source_ended = e->ended = true;
    }
  }
  bool mono = format_.nChannels == 1;
  for (int i = 0; i < frames; ++i) {
    float l = out[2 * i], r = out[2 * i + 1];
    if (mono) l = r = 0.5f * (l + r);
    out[2 * i] = std::clamp(l * master_left_, -1.0f, 1.0f);
    out[2 * i + 1] = std::clamp(r * master_right_, -1.0f, 1.0f);
  }
  for (HANDLE event : passed_) SetEvent(event);
  passed_.clear();
  return static_cast<int>(format_.nSamplesPerSec);
}

}  // namespace platform::dsound
