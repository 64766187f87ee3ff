// Reading a Standard MIDI File: the header, each track's events in ticks,
// the tempo map, and the merge into one list timed in microseconds.
#include "dmusic/midi_file.h"

#include <algorithm>
#include <limits>
#include <cstring>

namespace platform::dmusic {
namespace {

constexpr int64_t kDefaultTempo = 500000;  // microseconds per quarter note (120 beats a minute)
// A file that lasts longer (about eleven days) is refused: times stay far
// from overflowing when they are turned into frames.
constexpr double kMaxUs = 1e12;
// So is one of more events, hours of any real piece: each event of the file
// (two bytes, with running status) is held several times over while the
// tracks are merged, so a large file of nothing but events would take
// gigabytes.
constexpr size_t kMaxEvents = size_t{1} << 20;

// A bounded reader: every read checks the bytes left and marks the reader
// failed instead of reading past the end.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
  size_t left() const { return static_cast<size_t>(end_ - p_); }
  bool ok() const { return ok_; }
  bool empty() const { return p_ == end_; }
  const uint8_t* here() const { return p_; }
  uint8_t Peek() {
    if (p_ == end_) return Fail(), 0;
    return *p_;
  }
  uint8_t U8() {
    if (p_ == end_) return Fail(), 0;
    return *p_++;
  }
  // Big-endian, as the file's numbers are (RIFF sizes are little-endian).
  uint32_t U16() {
    uint32_t hi = U8();
    return (hi << 8) | U8();
  }
  uint32_t U32() {
    uint32_t hi = U16();
    return (hi << 16) | U16();
  }
  uint32_t Le32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t{U8()} << (8 * i);
    return v;
  }
  bool Tag(const char* tag) {
    if (left() < 4 || std::memcmp(p_, tag, 4) != 0) return false;
    p_ += 4;
    return true;
  }
  void Skip(size_t n) {
    if (n > left()) return Fail();
    p_ += n;
  }
  // A variable-length quantity: at most four bytes, seven bits each.
  uint32_t Vlq() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      uint8_t b = U8();
      v = (v << 7) | (b & 0x7F);
      if ((b & 0x80) == 0) return v;
    }
    Fail();
    return 0;
  }
  // The next n bytes as their own reader; this one moves past them.
  Bytes Sub(size_t n) {
    if (n > left()) {
      Fail();
      return Bytes(p_, 0);
    }
    Bytes sub(p_, n);
    p_ += n;
    return sub;
  }
  void Fail() {
    ok_ = false;
    p_ = end_;
  }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
  bool ok_ = true;
};

struct Header {
  uint32_t format = 0;
  uint32_t tracks = 0;
  uint32_t ticks_per_quarter = 0;  // 0 for SMPTE time
  double ticks_per_second = 0;     // SMPTE time
};

struct TickEvent {
  int64_t tick;
  MidiEvent event;
};

struct TempoChange {
  int64_t tick;
  int64_t us_per_quarter;
};

struct Track {
  std::vector<TickEvent> events;
  int64_t end_tick = 0;
};

// The data of an "RMID" RIFF form is a plain Standard MIDI File.
Bytes Unwrap(const uint8_t* data, size_t size) {
  Bytes in(data, size);
  if (!in.Tag("RIFF")) return in;
  uint32_t riff = in.Le32();
  if (!in.Tag("RMID")) return Bytes(data, 0);
  Bytes form = in.Sub(std::min<size_t>(riff >= 4 ? riff - 4 : 0, in.left()));
  while (form.ok() && form.left() >= 8) {
    bool is_data = form.Tag("data");
    if (!is_data) form.Skip(4);
    uint32_t n = form.Le32();
    if (is_data) return form.Sub(std::min<size_t>(n, form.left()));
    form.Skip(std::min<size_t>(size_t{n} + (n & 1), form.left()));
  }
  return Bytes(data, 0);
}

HRESULT ReadHeader(Bytes& in, Header* h) {
  if (!in.Tag("MThd")) return DMUS_E_INVALIDFILE;
  uint32_t length = in.U32();
  if (length < 6) return DMUS_E_INVALIDFILE;
  Bytes body = in.Sub(length);
  h->format = body.U16();
  h->tracks = body.U16();
  uint32_t division = body.U16();
  if (!in.ok() || !body.ok() || h->tracks == 0 || division == 0) return DMUS_E_INVALIDFILE;
  if (h->format > 2) return DMUS_E_INVALIDFILE;
  if (h->format == 2) return DMUS_E_LOADER_FORMATNOTSUPPORTED;
  if (division & 0x8000) {
    int frames = -static_cast<int8_t>(division >> 8);
    uint32_t per_frame = division & 0xFF;
    if ((frames != 24 && frames != 25 && frames != 29 && frames != 30) || per_frame == 0)
      return DMUS_E_INVALIDFILE;
    h->ticks_per_second = (frames == 29 ? 29.97 : frames) * per_frame;
  } else {
    h->ticks_per_quarter = division;
  }
  return S_OK;
}

// The data bytes of a channel message: two for all but program change and
// channel pressure, each below 0x80.
bool ReadChannelMessage(Bytes& in, uint8_t status, uint8_t first, MidiEvent* e) {
  e->status = status;
  e->data1 = first;
  e->data2 = 0;
  uint8_t kind = status & 0xF0;
  if (kind != 0xC0 && kind != 0xD0) e->data2 = in.U8();
  return in.ok() && first < 0x80 && e->data2 < 0x80;
}

// False when the file has had all the events it may have.
bool TakeEvent(size_t* events_left) {
  if (*events_left == 0) return false;
  --*events_left;
  return true;
}

// One track's events in ticks. Meta events give the tempo changes and the
// end; a track may end with its chunk instead of an end-of-track event.
// `events_left` counts down the events the whole file may still have.
HRESULT ReadTrack(Bytes in, std::vector<uint8_t>* sysex, std::vector<TempoChange>* tempo, Track* track,
                  size_t* events_left) {
  int64_t tick = 0;
  uint8_t running = 0;
  while (!in.empty()) {
    tick += in.Vlq();
    uint8_t b = in.U8();
    if (!in.ok()) return DMUS_E_INVALIDFILE;
    if (b == 0xFF) {
      running = 0;
      uint8_t type = in.U8();
      uint32_t n = in.Vlq();
      Bytes meta = in.Sub(n);
      if (!in.ok()) return DMUS_E_INVALIDFILE;
      if (type == 0x2F) {
        track->end_tick = tick;
        return S_OK;
      }
      if (type == 0x51 && n == 3) {
        int64_t us = int64_t{meta.U8()} << 16;
        us |= int64_t{meta.U8()} << 8;
        us |= meta.U8();
        if (us > 0) tempo->push_back({tick, us});
      }
      continue;
    }
    if (b == 0xF0 || b == 0xF7) {
      running = 0;
      uint32_t n = in.Vlq();
      const uint8_t* body = in.here();
      in.Skip(n);
      if (!in.ok()) return DMUS_E_INVALIDFILE;
      // Only a complete message (F0 ... F7) goes to the synthesizer; escaped
      // fragments (F7) are skipped.
      if (b == 0xF0 && n > 0 && body[n - 1] == 0xF7) {
        if (sysex->size() + n + 1 > UINT32_MAX || !TakeEvent(events_left)) return DMUS_E_INVALIDFILE;
        MidiEvent e = {};
        e.status = 0xF0;
        e.sysex_offset = static_cast<uint32_t>(sysex->size());
        e.sysex_size = n + 1;
        sysex->push_back(0xF0);
        sysex->insert(sysex->end(), body, body + n);
        track->events.push_back({tick, e});
      }
      continue;
    }
    if (b >= 0xF0) return DMUS_E_INVALIDFILE;  // no system common or real-time bytes in a file
    MidiEvent e = {};
    uint8_t status = running;
    uint8_t first = b;
    if (b & 0x80) {
      status = b;
      running = b;
      first = in.U8();
    } else if (running == 0) {
      return DMUS_E_INVALIDFILE;  // data with no status to run on
    }
    if (!ReadChannelMessage(in, status, first, &e) || !TakeEvent(events_left)) return DMUS_E_INVALIDFILE;
    track->events.push_back({tick, e});
  }
  track->end_tick = tick;
  return S_OK;
}

// Microseconds at every tick through the tempo map (in ticks per quarter),
// or straight from the SMPTE rate.
class TickClock {
 public:
  TickClock(const Header& h, std::vector<TempoChange> tempo) : h_(h), tempo_(std::move(tempo)) {
    std::stable_sort(tempo_.begin(), tempo_.end(),
                     [](const TempoChange& a, const TempoChange& b) { return a.tick < b.tick; });
  }

  // Ticks must come in rising order.
  int64_t Us(int64_t tick) {
    if (h_.ticks_per_quarter == 0) return Bounded(static_cast<double>(tick) * 1e6 / h_.ticks_per_second);
    while (next_ < tempo_.size() && tempo_[next_].tick <= tick) {
      base_us_ = std::min<int64_t>(base_us_ + Span(tempo_[next_].tick - base_tick_), Bounded(2 * kMaxUs));
      base_tick_ = tempo_[next_].tick;
      us_per_quarter_ = tempo_[next_].us_per_quarter;
      ++next_;
    }
    return base_us_ + Span(tick - base_tick_);
  }

 private:
  int64_t Span(int64_t ticks) const {
    return Bounded(static_cast<double>(ticks) * us_per_quarter_ / h_.ticks_per_quarter);
  }
  // Past the longest file the time stops growing; ReadMidiFile refuses it.
  static int64_t Bounded(double us) { return static_cast<int64_t>(std::min(us, 2 * kMaxUs)); }

  Header h_;
  std::vector<TempoChange> tempo_;
  size_t next_ = 0;
  int64_t base_tick_ = 0;
  int64_t base_us_ = 0;
  int64_t us_per_quarter_ = kDefaultTempo;
};

MUSIC_TIME ToMusicTime(const Header& h, int64_t tick, int64_t us) {
  double mt = h.ticks_per_quarter ? static_cast<double>(tick) * DMUS_PPQ / h.ticks_per_quarter
                                  : static_cast<double>(us) * DMUS_PPQ / kDefaultTempo;
  constexpr MUSIC_TIME kMax = std::numeric_limits<MUSIC_TIME>::max();
  return mt >= static_cast<double>(kMax) ? kMax : static_cast<MUSIC_TIME>(mt);
}

// All tracks' events in one list by time; at one time, track order and file
// order stay as they were.
void Merge(const Header& h, std::vector<Track>& tracks, std::vector<TempoChange> tempo, MidiSequence* out) {
  std::vector<TickEvent> all;
  int64_t end_tick = 0;
  for (Track& t : tracks) {
    all.insert(all.end(), t.events.begin(), t.events.end());
    end_tick = std::max(end_tick, t.end_tick);
  }
  std::stable_sort(all.begin(), all.end(), [](const TickEvent& a, const TickEvent& b) { return a.tick < b.tick; });
  TickClock clock(h, std::move(tempo));
  out->events.reserve(all.size());
  for (TickEvent& te : all) {
    te.event.time_us = clock.Us(te.tick);
    if (te.event.status != 0xF0) out->channels_used |= static_cast<uint16_t>(1u << (te.event.status & 0x0F));
    out->events.push_back(te.event);
  }
  out->length_us = clock.Us(end_tick);
  out->length = ToMusicTime(h, end_tick, out->length_us);
}

}  // namespace

bool LooksLikeMidi(const uint8_t* data, size_t size) {
  if (!data) return false;
  if (size >= 4 && std::memcmp(data, "MThd", 4) == 0) return true;
  return size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "RMID", 4) == 0;
}

HRESULT ReadMidiFile(const uint8_t* data, size_t size, MidiSequence* out) {
  *out = MidiSequence{};
  if (!data) return DMUS_E_INVALIDFILE;
  Bytes in = Unwrap(data, size);
  Header h;
  HRESULT hr = ReadHeader(in, &h);
  if (FAILED(hr)) return hr;

  // Chunks other than tracks are skipped; every declared track must be there.
  std::vector<Track> tracks;
  std::vector<TempoChange> tempo;
  size_t events_left = kMaxEvents;
  while (tracks.size() < h.tracks && in.ok() && !in.empty()) {
    bool is_track = in.Tag("MTrk");
    if (!is_track) in.Skip(4);
    Bytes body = in.Sub(in.U32());
    if (!in.ok()) return DMUS_E_INVALIDFILE;
    if (!is_track) continue;
    tracks.emplace_back();
    hr = ReadTrack(body, &out->sysex, &tempo, &tracks.back(), &events_left);
    if (FAILED(hr)) {
      *out = MidiSequence{};
      return hr;
    }
  }
  if (tracks.size() < h.tracks) {
    *out = MidiSequence{};
    return DMUS_E_INVALIDFILE;
  }
  Merge(h, tracks, std::move(tempo), out);
  if (static_cast<double>(out->length_us) > kMaxUs) {
    *out = MidiSequence{};
    return DMUS_E_INVALIDFILE;
  }
  return S_OK;
}

}  // namespace platform::dmusic
