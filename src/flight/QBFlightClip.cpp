/*
 * Builds what a flight puts on the clipboard and merges a pasted flight into the shown one.
 * RangeCopy and FlightText only read the source flight; the text uses the shared formatting
 * helpers, so units and locale come from process-wide settings. JoinFlight checks continuity and
 * the 16-bit count limits before changing anything, then appends the pasted samples, track, extra
 * channels and marks behind the shown ones.
 */
#include "flight/QBFlightClip.h"

#include <algorithm>
#include <cstdlib>

#include "app/QBCnvLib.h"
#include "platform/langmod/ULangLib.h"
#include "util/UCnvLib.h"

namespace {

// In seconds, between the end of the shown recording and the start of the pasted one.
constexpr std::int32_t kJoinGap = 300;
// The 16-bit count limit of the stored blob.
constexpr std::int32_t kMaxCount = 65535;
// Extra channels of the text: altitude, speed and temperature kinds.
constexpr std::uint8_t kTextExtKinds = (1u << 1) | (1u << 2) | (1u << 3);

void EraseChar(std::string &s, char c) { s.erase(std::remove(s.begin(), s.end(), c), s.end()); }

std::string ExtraValueText(const FlExtDataCT &c, std::int32_t i) {
  // A channel shorter than the flight gives 0 for its missing samples.
  const int v = i < c.Length() ? c.GetValue(i) : 0;
  // Kind 1 is formatted as altitude, 2 as speed, and any other kind, which the mask makes 3, as
  // temperature.
  switch (c.Kind) {
    case 1:
      return AltiToStr(v, false, true);
    case 2:
      return SpeedToStr(v, false, true);
    default:
      return TempToStr(v, false, true);
  }
}

}  // namespace

std::unique_ptr<flDataT> RangeCopy(const flDataT &f, bool hasRange, std::int32_t a, std::int32_t b) {
  auto copy = flDataT::CreateCopy(f);
  // a == b counts as no range.
  if (hasRange && a != b) {
    const std::int32_t lo = std::min(a, b), hi = std::max(a, b);
    // Example: flRStart 36000, RecInt 2, a 50, b 10 give lo 10 and hi 50, so flSTime 36020 and
    // flTime 80.
    copy->flSTime = f.flRStart + f.RecInt * lo;
    copy->flTime = f.RecInt * (hi - lo);
  } else {
    copy->flSTime = f.flRStart;
    copy->flTime = f.flRTime;
  }
  return copy;
}

std::string FlightText(flDataT &f) {
  flExtDataArrayT extras;
  f.GetExtData(kTextExtKinds, false, extras);
  // Altitude and climb columns are always written; speed, temperature and track columns only when
  // their arrays hold data.
  const bool speed = !f.Speed().empty(), temp = !f.Temp().empty(), track = !f.Track().empty();

  std::string header = "{1176}\t{1172}\t{1173}";
  if (speed) header += "\t{1174}";
  if (temp) header += "\t{1175}";
  if (track) header += "\t{2114}\t{2115}";
  for (const FlExtDataCT *c : extras) header += "\t" + c->DisplayName();
  header = TranslateStr(header);
  EraseChar(header, '&');

  std::string out = header + "\r\n";
  std::string line;
  for (std::int32_t i = 0; i < f.ValCnt(); ++i) {
    const auto k = static_cast<std::size_t>(i);
    line = SecToTimeStr(f.flRStart + f.RecInt * i, true);
    line += '\t' + AltiToStr(f.Alti()[k], false, true);
    line += '\t' + VarioToStr(f.Vario()[k], false, true);
    if (speed) line += '\t' + SpeedToStr(f.Speed()[k], false, true);
    if (temp) line += '\t' + TempToStr(f.Temp()[k], false, true);
    if (track) {
      // Only the first comma becomes a tab, splitting the position into two columns.
      std::string pos = PositionToStr(true, f.Track()[k].trLon, f.Track()[k].trLat);
      const auto comma = pos.find(',');
      if (comma != std::string::npos) pos[comma] = '\t';
      line += '\t' + pos;
    }
    for (const FlExtDataCT *c : extras) line += '\t' + ExtraValueText(*c, i);
    // Every space is removed, including any that the formatted values contain.
    EraseChar(line, ' ');
    out += line;
    out += "\r\n";
  }
  return out;
}

bool ContinuesFlight(const flDataT &shown, const flDataT &pasted) {
  // Computed in long long so that start plus duration cannot overflow. Example: a recording from
  // 36000 lasting 3600 ends at 39600; a pasted start at 39800 differs by 200 and joins, one at
  // 39900 differs by 300 and does not.
  return shown.flHdrNr == pasted.flHdrNr && shown.RecMode() == pasted.RecMode() && shown.RecInt == pasted.RecInt &&
         shown.flDate == pasted.flDate &&
         std::abs(static_cast<long long>(pasted.flRStart) - (static_cast<long long>(shown.flRStart) + shown.flRTime)) <
             kJoinGap;
}

joinResultET JoinFlight(flDataT &shown, const flDataT &pasted) {
  if (!ContinuesFlight(shown, pasted)) return jrNotContinued;
  const std::int32_t n = shown.ValCnt(), pn = pasted.ValCnt();
  const std::int32_t m = shown.mrkCnt(), pm = pasted.mrkCnt();
  // The + 1 counts the join mark; every rejection returns before the flight is changed.
  if (static_cast<long long>(n) + pn > kMaxCount || static_cast<long long>(m) + pm + 1 > kMaxCount) return jrTooLarge;
  // Each pasted mark index, shifted by n, must still fit in 16 bits.
  for (const flMarkRecT &mark : pasted.Mark())
    if (static_cast<long long>(mark.mkIndex) + n > kMaxCount) return jrTooLarge;

  shown.flTime += pasted.flTime;
  shown.flRTime += pasted.flRTime;
  // The larger gain is kept; the gains are not added.
  shown.flAMax = std::max(shown.flAMax, pasted.flAMax);
  shown.flAGain = std::max(shown.flAGain, pasted.flAGain);
  shown.flVMax = std::max(shown.flVMax, pasted.flVMax);
  shown.flVMin = std::min(shown.flVMin, pasted.flVMin);

  shown.SetValCnt(n + pn);
  std::copy(pasted.Alti().begin(), pasted.Alti().end(), shown.Alti().begin() + n);
  std::copy(pasted.Vario().begin(), pasted.Vario().end(), shown.Vario().begin() + n);
  std::copy(pasted.Speed().begin(), pasted.Speed().end(), shown.Speed().begin() + n);
  std::copy(pasted.Temp().begin(), pasted.Temp().end(), shown.Temp().begin() + n);
  std::copy(pasted.Track().begin(), pasted.Track().end(), shown.Track().begin() + n);
  // Channels pair by list position, up to the shorter list; values beyond a pasted channel's
  // length are not set.
  const std::size_t channels = std::min(shown.ExtDataCount(), pasted.ExtDataCount());
  for (std::size_t c = 0; c < channels; ++c) {
    const FlExtDataCT &from = pasted.ExtData(c);
    FlExtDataCT &to = shown.ExtData(c);
    for (std::int32_t i = 0; i < std::min(pn, from.Length()); ++i) to.SetValue(n + i, from.GetValue(i));
  }

  shown.SetmrkCnt(m + pm + 1);
  auto marks = shown.Mark();
  // With no shown samples, std::max puts the join mark on index 0.
  marks[static_cast<std::size_t>(m)] = {static_cast<std::uint16_t>(std::max(n - 1, 0)), mfJoin};
  for (std::int32_t j = 0; j < pm; ++j) {
    const flMarkRecT &from = pasted.Mark()[static_cast<std::size_t>(j)];
    // Example: with n = 200, a pasted mark on sample 15 moves to 215.
    marks[static_cast<std::size_t>(m + 1 + j)] = {static_cast<std::uint16_t>(from.mkIndex + n), from.mkFlags};
  }
  return jrJoined;
}
