/*
 * Encodes a flight's samples, marks and optional track into the blob and decodes them back. The
 * writer derives the size from the counts with SizeWithoutTrack, writes the head, the samples in
 * the layout of the record mode, the marks, the track and four zero bytes. The reader checks the
 * head's size against the same formula, parses everything into local vectors through LeReader and
 * only then writes into the flight, so a failing blob leaves the flight untouched.
 * BlobHasTrackData applies that formula to a head alone.
 */
#include "flight/QBFlightBlob.h"

#include <algorithm>
#include <vector>

#include "util/UByteIO.h"

namespace {

// Size u32, mode, flags, interval i16, sample count u16 and mark count u16.
constexpr std::size_t kHeadBytes = 12;
// The counted but unwritten tail of the size.
constexpr std::int64_t kTailBytes = 4;

// Both the writer and the reader refuse any mode byte outside rmAltiEC..rmAltiTempEC.
bool KnownMode(std::uint8_t mode) { return mode >= rmAltiEC && mode <= rmAltiTempEC; }

// Each byte goes through uint8_t first, so bytes above 127 are not sign-extended; the caller must
// make sure that at + 3 is inside b.
std::uint32_t HeadU32(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at])) |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24;
}

std::uint16_t HeadU16(std::string_view b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8);
}

// Size of a blob without track: 16 + samples + marks.
std::int64_t SizeWithoutTrack(std::uint8_t mode, std::int64_t samples, std::int64_t marks) {
  // The 16 is the 12-byte head plus the 4 tail bytes. Example: rmAltiSpeedEC, 100 samples, 2 marks
  // gives 16 + 300 + 6 = 322, and 2322 with a track; int64 keeps 65535 x 20 from overflowing.
  return 16 + samples * BlobSampleBytes(mode) + 3 * marks;
}

}  // namespace

int BlobSampleBytes(std::uint8_t mode) { return mode == rmAltiEC ? 2 : 3; }

bool BlobHasTrackData(std::string_view head) {
  if (head.size() < kHeadBytes) return false;
  const std::uint8_t mode = static_cast<std::uint8_t>(head[4]);
  // The head has no track flag, so a track is inferred only from a size greater than the plain
  // size.
  return HeadU32(head, 0) > SizeWithoutTrack(mode, HeadU16(head, 8), HeadU16(head, 10));
}

std::string FlightDataToBlob(const flDataT &flight) {
  const std::uint8_t mode = flight.RecMode();
  // Thrown before anything is written.
  if (!KnownMode(mode)) throw EFlDataError("a flight without recorded samples has no recorded data to store");
  const std::int32_t samples = flight.ValCnt(), marks = flight.mrkCnt();
  if (samples > kMaxBlobCount)
    throw EFlDataError("the flight has " + std::to_string(samples) + " samples; at most " +
                       std::to_string(kMaxBlobCount) + " can be stored");
  if (marks > kMaxBlobCount)
    throw EFlDataError("the flight has " + std::to_string(marks) + " marks; at most " +
                       std::to_string(kMaxBlobCount) + " can be stored");
  const bool track = flight.DataTypes.Has(dtTrackEC);
  // 20 bytes per track record: i32 time plus two f64.
  const std::int64_t size = SizeWithoutTrack(mode, samples, marks) + (track ? 20 * std::int64_t{samples} : 0);

  std::string out;
  // The writes below total exactly size bytes once the tail is appended, so this is the final
  // length.
  out.reserve(static_cast<std::size_t>(size));
  LeWriter w(out);
  w.U32(static_cast<std::uint32_t>(size));
  w.U8(mode);
  w.U8(flight.flFlags);
  // An interval outside the int16 range is stored at the limit rather than wrapped.
  w.I16(static_cast<std::int16_t>(std::clamp<std::int32_t>(flight.RecInt, INT16_MIN, INT16_MAX)));
  // Both counts fit in u16 because of the checks above.
  w.U16(static_cast<std::uint16_t>(samples));
  w.U16(static_cast<std::uint16_t>(marks));
  auto alti = flight.Alti();
  auto vario = flight.Vario();
  auto speed = flight.Speed();
  auto temp = flight.Temp();
  for (std::int32_t i = 0; i < samples; ++i) {
    const auto k = static_cast<std::size_t>(i);
    switch (mode) {
      case rmAltiEC:
        w.I16(alti[k]);
        break;
      case rmAltiSpeedEC:
        w.I16(alti[k]);
        w.U8(static_cast<std::uint8_t>(std::clamp<int>(speed[k], 0, 255)));
        break;
      case rmVarioSpeedEC:
        w.I16(vario[k]);
        w.U8(static_cast<std::uint8_t>(std::clamp<int>(speed[k], 0, 255)));
        break;
      // Only rmAltiTempEC reaches this case, since KnownMode passed.
      default:  // rmAltiTempEC
        w.I16(alti[k]);
        w.I8(static_cast<std::int8_t>(std::clamp<int>(temp[k], -128, 127)));
        break;
    }
  }
  for (const flMarkRecT &m : flight.Mark()) {
    w.U16(m.mkIndex);
    w.U8(m.mkFlags);
  }
  if (track)
    for (const flTrackRecT &t : flight.Track()) {
      w.I32(t.trTime);
      w.F64(t.trLon);
      w.F64(t.trLat);
    }
  // With these zero bytes, the blob's length equals the size in its head.
  out.append(static_cast<std::size_t>(kTailBytes), '\0');
  return out;
}

void FlightDataFromBlob(std::string_view blob, flDataT &flight) {
  if (blob.size() < kHeadBytes)
    throw EFlDataError("the recorded data holds " + std::to_string(blob.size()) + " bytes, less than its head of " +
                       std::to_string(kHeadBytes));
  // Kept as int64 so it compares with the computed sizes without overflow.
  const std::int64_t size = HeadU32(blob, 0);
  const std::uint8_t mode = static_cast<std::uint8_t>(blob[4]);
  if (!KnownMode(mode)) throw EFlDataError("the recorded data names the unknown record mode " + std::to_string(mode));
  const std::uint8_t flags = static_cast<std::uint8_t>(blob[5]);
  const std::int16_t interval = static_cast<std::int16_t>(HeadU16(blob, 6));
  const std::int32_t samples = HeadU16(blob, 8), marks = HeadU16(blob, 10);
  const std::int64_t plain = SizeWithoutTrack(mode, samples, marks);
  // A size above plain first marks a track; the next check then accepts only exactly plain + 20 x
  // samples. Example: rmAltiEC, 100 samples, no marks: only 216 or 2216 pass.
  const bool track = size > plain;
  if (size != plain && size != plain + 20 * std::int64_t{samples})
    throw EFlDataError("the recorded data's size " + std::to_string(size) + " fits neither " +
                       std::to_string(samples) + " samples and " + std::to_string(marks) +
                       " marks alone nor with a track");
  // The tail bytes are optional: size - 4 bytes are enough.
  if (static_cast<std::int64_t>(blob.size()) < size - kTailBytes)
    throw EFlDataError("the recorded data is cut: it holds " + std::to_string(blob.size()) + " of " +
                       std::to_string(size - kTailBytes) + " bytes");
  // An interval of 0 or less is accepted only when there are no samples.
  if (samples > 0 && interval < 1)
    throw EFlDataError("the recorded data has the record interval " + std::to_string(interval) + " s");

  // Everything is read into arrays first, so a damaged blob changes nothing.
  const auto n = static_cast<std::size_t>(samples);
  // first holds the altitude or climb; second holds the speed or temperature and stays 0 in
  // rmAltiEC.
  std::vector<std::int16_t> first(n), second(n);
  std::vector<flMarkRecT> markRecs(static_cast<std::size_t>(marks));
  std::vector<flTrackRecT> trackRecs(track ? n : 0);
  try {
    LeReader r(blob);
    r.Bytes(kHeadBytes, "head");
    for (std::size_t i = 0; i < n; ++i) {
      first[i] = r.I16("sample");
      // Speed is read unsigned and temperature signed, matching the writer's clamps.
      if (mode == rmAltiSpeedEC || mode == rmVarioSpeedEC)
        second[i] = r.U8("speed");
      else if (mode == rmAltiTempEC)
        second[i] = r.I8("temperature");
    }
    for (flMarkRecT &m : markRecs) {
      m.mkIndex = r.U16("mark index");
      m.mkFlags = r.U8("mark flags");
    }
    for (flTrackRecT &t : trackRecs) {
      t.trTime = r.I32("track time");
      t.trLon = r.F64("longitude");
      t.trLat = r.F64("latitude");
    }
  } catch (const EByteRead &e) {
    // A read past the end arrives here before the flight has been changed.
    throw EFlDataError(std::string("the recorded data is cut: ") + e.what());
  }

  // From here on the flight is changed, with no further check of the blob.
  flight.SetRecMode(static_cast<recModeET>(mode));
  flight.flFlags = flags;
  flight.RecInt = interval;
  flight.SetValCnt(samples);
  auto alti = flight.Alti();
  auto vario = flight.Vario();
  auto speed = flight.Speed();
  auto temp = flight.Temp();
  // All four arrays are zeroed, so the channels that the mode does not record hold 0 and not old
  // values.
  std::fill(alti.begin(), alti.end(), 0);
  std::fill(vario.begin(), vario.end(), 0);
  std::fill(speed.begin(), speed.end(), 0);
  std::fill(temp.begin(), temp.end(), 0);
  for (std::size_t i = 0; i < n; ++i) {
    switch (mode) {
      case rmAltiEC:
        alti[i] = first[i];
        break;
      case rmAltiSpeedEC:
        alti[i] = first[i];
        // Whatever byte was stored for the first sample, its speed becomes 0.
        speed[i] = i == 0 ? 0 : second[i];
        break;
      case rmVarioSpeedEC:
        vario[i] = first[i];
        speed[i] = i == 0 ? 0 : second[i];
        break;
      default:
        alti[i] = first[i];
        temp[i] = second[i];
        break;
    }
  }
  flight.SetmrkCnt(marks);
  std::copy(markRecs.begin(), markRecs.end(), flight.Mark().begin());
  auto trackOut = flight.Track();
  // Only a track includes dtTrackEC; without one, the existing track records are overwritten with
  // default records, and the flag is not removed here.
  if (track) {
    flight.DataTypes.Include(dtTrackEC);
    std::copy(trackRecs.begin(), trackRecs.end(), trackOut.begin());
  } else {
    std::fill(trackOut.begin(), trackOut.end(), flTrackRecT{});
  }
}
