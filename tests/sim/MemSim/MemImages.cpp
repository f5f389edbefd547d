/*
 * Builds the memory images of both series byte by byte: MemModel gives a type's kind byte, letter
 * and version word, and L0Image and N0Image lay out identity, settings and a flight directory in
 * the system image. PlaceSamples copies each flight's samples into the ring. Numbers are stored as
 * little-endian words (PutWord), and dates and durations as packed BCD (Bcd). The ring's size
 * comes from the memory code (L000) or nibble (N000), so an unlisted code gives an empty ring and
 * no samples are placed.
 */
#include "sim/MemSim/MemImages.h"

#include <stdexcept>

namespace qbsim {

namespace {

// Packs 0..99 as two decimal digits in one byte: 45 becomes 0x45, with 4 in the high nibble and 5
// in the low.
uint8_t Bcd(int v) { return static_cast<uint8_t>((v / 10) << 4 | (v % 10)); }

// Low byte first: 640 is stored as 0x80, 0x02.
void PutWord(std::vector<uint8_t> &b, size_t at, int v) {
  b[at] = static_cast<uint8_t>(v & 0xFF);
  b[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

// Copies samples from ring offset first on, wrapping at the end: in a 100-byte ring, first 98 and
// 4 bytes fill 98, 99, 0, 1. An empty ring would make the modulo divide by zero, hence the early
// return.
void PlaceSamples(std::vector<uint8_t> &ring, uint32_t first, const std::vector<uint8_t> &samples) {
  if (ring.empty()) return;
  uint32_t pos = first % ring.size();
  for (uint8_t s : samples) {
    ring[pos] = s;
    pos = (pos + 1) % ring.size();
  }
}

// The low three bits pick a kilobyte count, so code 1 gives 8192 bytes and code 9 gives the same
// as code 1.
uint32_t L0Size(uint8_t code) {
  static const uint32_t kb[8] = {0, 8, 16, 24, 32, 40, 48, 60};
  return kb[code & 7] * 1024;
}

// Nibbles other than the five listed give an empty ring.
uint32_t N0Size(uint8_t nibble) {
  switch (nibble) {
    case 0x0: return 2816;
    case 0x1: return 6912;
    case 0x3: return 15104;
    case 0x7: return 31488;
    case 0xF: return 64256;
    default: return 0;
  }
}

}  // namespace

// Throws for any type not listed.
MemModelT MemModel(int type) {
  switch (type) {
    case 2: return {2, 0x10, 0, 12980};   // 1998.12.0: below the gate
    case 3: return {3, 0x11, 0, 12982};
    case 4: return {4, 0x15, 0, 10021};   // 2002.10.1
    case 5: return {5, 0x13, 0, 30015};   // 2001.30.5
    case 6: return {6, 0x00, 0, 20001};
    case 7: return {7, 0x15, 0, 47021};
    case 15: return {15, 0x0A, 0, 11050};
    case 16: return {16, 0x0B, 'A', 11050};
    case 17: return {17, 0x0B, 'B', 21060};
    default: throw std::invalid_argument("no model of this type");
  }
}

// Image then ring: an N000 block offset of 1290 lands on ring byte 10, as N0Image expects.
std::vector<uint8_t> MemImageT::Block() const {
  std::vector<uint8_t> b = image;
  b.insert(b.end(), ring.begin(), ring.end());
  return b;
}

std::vector<uint8_t> AltiSamples(int count, int start) {
  std::vector<uint8_t> out;
  for (int i = 0; i < count; ++i) {
    // Altitudes climb by 7 m a sample and stay within start..start+299: start 800 and i 50 give
    // 850, stored as 0x52 then 0x03.
    const int alt = start + (i * 7) % 300;
    out.push_back(static_cast<uint8_t>(alt & 0xFF));
    out.push_back(static_cast<uint8_t>(alt >> 8));
  }
  return out;
}

// Any type but 4 yields the type-16 N000 image. The N000 flight starts at block offset 1290, which
// is ring byte 10. The 600 sample bytes fit both the 8192-byte ring of code 1 and the 2816-byte
// ring of nibble 0.
MemImageT OneAltitudeFlightImage(int type) {
  MemFlightT f;
  f.flags = type == 4 ? 0x80 : 0x81;  // altitude, 1 s
  f.first = type == 4 ? 0 : 1290;
  f.samples = AltiSamples(300, 800);
  f.durationS = 300;
  return type == 4 ? L0Image(4, 1, {f}) : N0Image(16, 0, {f});
}

MemImageT L0Image(int type, uint8_t code, const std::vector<MemFlightT> &flights) {
  const MemModelT m = MemModel(type);
  MemImageT r;
  r.image.assign(512, 0);
  r.ring.assign(L0Size(code), 0);
  // Maps an instrument address into the image, which starts at 0xFE00: 0xFF6A becomes 362.
  auto at = [](int addr) { return static_cast<size_t>(addr - 0xFE00); };
  // Nineteen 19-byte entries end at offset 361, just below the count byte at 362.
  if (flights.size() > 19) throw std::invalid_argument("19 flights at most");
  for (size_t i = 0; i < flights.size(); ++i) {
    const MemFlightT &f = flights[i];
    const size_t e = 19 * i;
    PutWord(r.image, e, f.altMax);
    PutWord(r.image, e + 2, f.altMin);
    r.image[e + 4] = 26;   // 2.5 m/s
    r.image[e + 5] = 236;  // -2.0 m/s
    r.image[e + 6] = Bcd(f.durationS % 60);
    r.image[e + 7] = Bcd(f.durationS / 60 % 60);
    r.image[e + 8] = Bcd(f.durationS / 3600 % 100);
    r.image[e + 9] = Bcd(f.day);
    r.image[e + 10] = Bcd(f.month);
    r.image[e + 11] = Bcd(f.year);
    r.image[e + 12] = Bcd(f.startM);
    r.image[e + 13] = Bcd(f.startH);
    r.image[e + 14] = f.flags;
    PutWord(r.image, e + 15, static_cast<int>(f.first));
    // The end offset wraps like the samples: first 8000 with 600 bytes in an 8192-byte ring gives
    // 408. max(1, …) keeps an empty ring (code 0) from a modulo by zero.
    PutWord(r.image, e + 17, static_cast<int>((f.first + f.samples.size()) % std::max<size_t>(1, r.ring.size())));
    PlaceSamples(r.ring, f.first, f.samples);
  }
  r.image[at(0xFF6A)] = static_cast<uint8_t>(flights.size());
  PutWord(r.image, at(0xFF80), 4660);
  r.image[at(0xFF82)] = m.kind;
  PutWord(r.image, at(0xFF83), 31990);
  PutWord(r.image, at(0xFF88), m.version);
  PutWord(r.image, at(0xFF8A), 321);
  r.image[at(0xFF94)] = code;
  // Settings: plausible values in every byte of the settings area.
  const uint8_t settings[] = {8,  0x25, 0x49, 0x22, 0x01, 0x10, 100, 25, 0x03, 0xB4,
                              0x05, 0x02, 0x84, 0x00, 0x01, 0x41, 0x8A, 0x00, 0x00, 0x00,
                              0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  // The 31 bytes cover 0xFFC7 to 0xFFE5. The two writes that follow overwrite settings bytes 28
  // and 29 (0xFFE3, 0xFFE4), so they must stay after this loop.
  for (size_t i = 0; i < sizeof settings; ++i) r.image[at(0xFFC7) + i] = settings[i];
  r.image[at(0xFFAC)] = 0x12;
  r.image[at(0xFFE3)] = 20;
  r.image[at(0xFFE4)] = 30;
  const std::string pilot = "TEST PILOT";
  // The 21 bytes from 0xFFEB reach the image's last byte, 0xFFFF. The name is padded with blanks,
  // and a longer name would be cut.
  for (int i = 0; i < 21; ++i)
    r.image[at(0xFFEB) + static_cast<size_t>(i)] = static_cast<uint8_t>(i < static_cast<int>(pilot.size()) ? pilot[static_cast<size_t>(i)] : ' ');
  return r;
}

MemImageT N0Image(int type, uint8_t memNibble, const std::vector<MemFlightT> &flights) {
  const MemModelT m = MemModel(type);
  MemImageT r;
  r.image.assign(1280, 0);
  r.ring.assign(N0Size(memNibble), 0);
  // 48 entries of 21 bytes from 256 end at 1264, inside the 1280-byte image.
  if (flights.size() > 48) throw std::invalid_argument("48 flights at most");
  r.image[123] = 0x03;
  r.image[124] = 0x02;
  r.image[134] = 0x01;
  r.image[125] = 0x10;  // 0x000E10 minutes: 3600, 60.0 hours
  r.image[126] = 0x0E;
  // Memory nibble high, model code low: nibble 1 and type 16 (0x0B) give 0x1B.
  r.image[128] = static_cast<uint8_t>(memNibble << 4 | m.kind);
  PutWord(r.image, 129, m.version);
  r.image[159] = m.letter;
  // Bytes 176..228 get a*3 cut to a byte: byte 200 holds 600 mod 256, which is 88.
  for (int a = 176; a <= 228; ++a) r.image[static_cast<size_t>(a)] = static_cast<uint8_t>(a * 3);
  r.image[241] = static_cast<uint8_t>(flights.size());
  for (size_t i = 0; i < flights.size(); ++i) {
    const MemFlightT &f = flights[i];
    const size_t e = 256 + 21 * i;
    PutWord(r.image, e, f.altMax);
    PutWord(r.image, e + 2, f.altMin);
    PutWord(r.image, e + 4, 640);
    PutWord(r.image, e + 6, -512);
    r.image[e + 8] = Bcd(f.durationS % 60);
    r.image[e + 9] = Bcd(f.durationS / 60 % 60);
    r.image[e + 10] = Bcd(f.durationS / 3600 % 100);
    r.image[e + 11] = Bcd(f.day);
    r.image[e + 12] = Bcd(f.month);
    r.image[e + 13] = Bcd(f.year);
    r.image[e + 14] = Bcd(f.startM);
    r.image[e + 15] = Bcd(f.startH);
    r.image[e + 16] = f.flags;
    PutWord(r.image, e + 17, static_cast<int>(f.first));
    // Unlike the L000 entry, the end offset is not wrapped.
    PutWord(r.image, e + 19, static_cast<int>(f.first + f.samples.size()));
    // first counts from the start of the downloaded block, whose first 1280 bytes are this image,
    // so the ring offset is first − 1280. An entry that points into the image gets no samples.
    if (f.first >= 1280) PlaceSamples(r.ring, f.first - 1280, f.samples);
  }
  return r;
}

}  // namespace qbsim
