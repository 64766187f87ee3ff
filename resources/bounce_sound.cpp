// The "BOUNCE" sound, made here: a short knock that falls in pitch and dies
// away, 6712 samples of 16-bit mono PCM at 11025 Hz (13,424 bytes of samples,
// 13,468 bytes with the RIFF header).
#include <cmath>

#include "resource_data.h"

namespace resources {
namespace {

void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

void PutTag(std::vector<uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(tag[i]));
}

std::vector<uint8_t> Make() {
  constexpr uint32_t kRate = 11025, kSamples = 6712, kDataBytes = kSamples * 2;
  std::vector<uint8_t> out;
  PutTag(out, "RIFF");
  Put32(out, 4 + 8 + 16 + 8 + kDataBytes);
  PutTag(out, "WAVE");
  PutTag(out, "fmt ");
  Put32(out, 16);
  Put16(out, 1);          // PCM
  Put16(out, 1);          // mono
  Put32(out, kRate);
  Put32(out, kRate * 2);  // bytes per second
  Put16(out, 2);          // block align
  Put16(out, 16);         // bits per sample
  PutTag(out, "data");
  Put32(out, kDataBytes);
  double phase = 0.0;
  for (uint32_t i = 0; i < kSamples; ++i) {
    double t = static_cast<double>(i) / kRate;
    double pitch = 180.0 + 420.0 * std::exp(-t * 18.0);  // Hz, falling
    phase += 2.0 * 3.14159265358979323846 * pitch / kRate;
    double envelope = std::exp(-t * 9.0) * std::fmin(1.0, t * 400.0);
    double s = envelope * (0.8 * std::sin(phase) + 0.2 * std::sin(2.0 * phase));
    auto v = static_cast<int16_t>(std::lround(s * 26000.0));
    Put16(out, static_cast<uint16_t>(v));
  }
  return out;
}

}  // namespace

const std::vector<uint8_t>& BounceWave() {
  static const std::vector<uint8_t> wave = Make();
  return wave;
}

}  // namespace resources
