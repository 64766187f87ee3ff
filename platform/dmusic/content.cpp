/*
 * Builds the content objects that segments share, giving each a length in both music time and
 * microseconds. MIDI brings both lengths; a wave's follows from its frames and an authored
 * segment's from its music time, both at the default tempo.
 */
#include "dmusic/content.h"

#include <limits>

namespace platform::dmusic {

SegmentContent::~SegmentContent() {
  if (authored.style) authored.style->Release();
}

MUSIC_TIME MusicTimeAtDefaultTempo(int64_t us) {
  // Whole quarters and the remainder are scaled apart so that the product cannot overflow for a
  // large us. 750000 us gives 768 + 384 = 1152.
  int64_t mt = us / kDefaultUsPerQuarter * DMUS_PPQ + us % kDefaultUsPerQuarter * DMUS_PPQ / kDefaultUsPerQuarter;
  constexpr MUSIC_TIME kMax = std::numeric_limits<MUSIC_TIME>::max();
  return mt > kMax ? kMax : static_cast<MUSIC_TIME>(mt);
}

int64_t UsAtDefaultTempo(MUSIC_TIME mt) {
  return mt <= 0 ? 0 : int64_t{mt} * kDefaultUsPerQuarter / DMUS_PPQ;
}

std::shared_ptr<const SegmentContent> MakeWaveContent(WaveData wave) {
  auto c = std::make_shared<SegmentContent>();
  c->kind = SegmentContent::Kind::kWave;
  // 44100 frames at 22050 Hz give 2000000 us; a rate of 0 gives no length.
  c->length_us = wave.rate ? int64_t{wave.Frames()} * 1000000 / wave.rate : 0;
  c->length = MusicTimeAtDefaultTempo(c->length_us);
  c->wave = std::move(wave);
  return c;
}

std::shared_ptr<const SegmentContent> MakeMidiContent(MidiSequence midi) {
  auto c = std::make_shared<SegmentContent>();
  c->kind = SegmentContent::Kind::kMidi;
  c->length = midi.length;
  c->length_us = midi.length_us;
  c->midi = std::move(midi);
  return c;
}

std::shared_ptr<const SegmentContent> MakeAuthoredContent(const AuthoredSegment& authored) {
  auto c = std::make_shared<SegmentContent>();
  c->kind = SegmentContent::Kind::kAuthored;
  c->authored = authored;
  // The struct copy duplicates only the pointer; this reference is the one the destructor
  // releases.
  if (c->authored.style) c->authored.style->AddRef();
  c->length = authored.length;
  c->length_us = UsAtDefaultTempo(authored.length);
  return c;
}

}  // namespace platform::dmusic
