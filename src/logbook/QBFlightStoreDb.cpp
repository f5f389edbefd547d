/*
 * Reads, writes and deletes flights in the log book's flight table, with their points in the point
 * table. LoadFlight reads the row's fields and both blobs, then the points through LoadPoints,
 * then decodes the blob. StoreFlight builds the blobs first, then edits or inserts the row,
 * replaces the points and commits, all inside one transaction. Points are reached through a key
 * range on IXNAME that is cancelled on every exit, including exceptions. LastFlight puts back the
 * index it changed.
 */
#include "logbook/QBFlightStoreDb.h"

#include <algorithm>
#include <cstdlib>

#include "flight/QBFlightBlob.h"
#include "logbook/UDbLib.h"
#include "util/UCnvLib.h"

namespace {

// Stored times are "h:mm:ss" with ":" whatever the user's locale says.
std::int32_t StoredTime(const db::Field &f) { return TimeStrToSec(f.AsString(), CnvLocaleT{}); }

// The comment as stored: its text up to a zero byte that older files end it with.
std::string StoredMemo(const db::Field &f) {
  std::string s = f.AsString();
  if (auto z = s.find('\0'); z != std::string::npos) s.resize(z);
  return s;
}

// Puts the table back in browse state when a store or delete fails.
void CancelEdit(db::Table &t) {
  try {
    t.Cancel();
  } catch (...) {
    // The transaction's rollback drops the row anyway.
  }
}

}  // namespace

flLoadResultT FlightStoreDbT::LoadFlight(std::int32_t flightNr, flDataT &flight) {
  flLoadResultT result;
  db::Table &t = logBook_.tbFlight;
  t.SetIndexName("IXNR");
  // A missing flight returns found false and leaves `flight` untouched.
  if (!t.FindKey({db::Value(static_cast<long long>(flightNr))})) return result;
  result.found = true;
  auto f = [&](const char *name) -> db::Field & { return t.FieldByName(name); };
  auto i32 = [&](const char *name) { return static_cast<std::int32_t>(f(name).AsInteger()); };

  flight.flNr = flightNr;
  flight.flNum = i32("FLNUM");
  flight.flDate = f("FLDATE").AsString().substr(0, flDateMaxLen);
  flight.flSTime = StoredTime(f("FLSTIME"));
  flight.flRStart = StoredTime(f("FLRSTART"));
  flight.flRTime = StoredTime(f("FLRTIME"));
  flight.flTime = i32("FLTIME");
  flight.flPiNr = i32("FLPINR");
  flight.flGlNr = i32("FLGLNR");
  flight.flTaNr = i32("FLTANR");
  flight.flTaFact = i32("FLTAFACT");
  // A stored factor of 0 reads as 100.
  if (flight.flTaFact == 0) flight.flTaFact = 100;
  flight.SetSPlace(i32("FLSPLNR"));
  flight.SetLPlace(i32("FLLPLNR"));
  flight.flVMax = i32("FLVMAX");
  flight.flVMin = i32("FLVMIN");
  flight.flADiff = i32("FLADIFF");
  flight.flAMax = i32("FLAMAX");
  flight.flAGain = i32("FLAGAIN");
  flight.flDist = i32("FLDIST");
  flight.flInst = i32("FLINST");
  // A null success value reads as 3.
  flight.flTaSucc = f("FLTASUCC").IsNull() ? 3 : i32("FLTASUCC");
  result.memo = StoredMemo(f("FLMEMO"));

  // Both blobs are read before the row is left: the point walk moves other cursors only.
  const std::string data = f("FLDATA").IsNull() ? std::string() : f("FLDATA").AsString();
  db::Field *ext = t.FindField("flExtData");
  const std::string extData = ext && !ext->IsNull() ? ext->AsString() : std::string();

  LoadPoints(flightNr, flight);

  // When the blob fails to decode, the fields and points already loaded stay, but the flight is
  // left with no record mode, no samples, no marks and no extra channels, and the error text goes
  // to result.dataError.
  if (!data.empty()) {
    try {
      FlightDataFromBlob(data, flight);
      if (!extData.empty()) {
        flight.LoadExtData(extData);
        // A channel of another length than the samples would be read past its end.
        for (std::size_t i = 0; i < flight.ExtDataCount(); ++i)
          if (flight.ExtData(i).Length() != flight.ValCnt()) flight.ExtData(i).SetLength(flight.ValCnt());
      }
    } catch (const EFlDataError &e) {
      result.dataError = e.what();
      flight.SetRecMode(rmNoneEC);
      flight.SetValCnt(0);
      flight.SetmrkCnt(0);
      flight.LoadExtData({});
    }
  }
  return result;
}

void FlightStoreDbT::LoadPoints(std::int32_t flightNr, flDataT &flight) {
  db::Table &p = logBook_.tbPoint;
  p.SetIndexName("IXNAME");
  const auto [low, high] = FlightPointKeyRange(flightNr);
  std::vector<flWPRecT> points;
  p.SetRange({db::Value(low)}, {db::Value(high)});
  try {
    for (p.First(); !p.Eof(); p.Next()) {
      flWPRecT wp;
      wp.wpPlNr = static_cast<std::int32_t>(p.FieldByName("POPLNR").AsInteger());
      const std::string key = p.FieldByName("POKEY").AsString();
      // The time is taken from up to 7 characters starting at position 5 of the key; a key of 5
      // characters or fewer gives 0, and so does a key whose characters there are not digits.
      wp.wpTime = key.size() > 5 ? std::atoi(key.substr(5, 7).c_str()) : 0;
      wp.wpKind = static_cast<std::int32_t>(p.FieldByName("POTYPE").AsInteger());
      wp.wpLon = p.FieldByName("POLONGI").AsFloat();
      wp.wpLat = p.FieldByName("POLATI").AsFloat();
      points.push_back(wp);
    }
  } catch (...) {
    p.CancelRange();
    throw;
  }
  p.CancelRange();
  // Keeps at least 2 and at most 65535 points. With no points, 2 empty records are stored. With
  // one point, the count is 2 and that point fills both. With 70000 points, only the first 65535
  // are kept.
  const std::size_t count = std::min<std::size_t>(std::max<std::size_t>(points.size(), 2), UINT16_MAX);
  flight.SetWPCnt(static_cast<std::uint16_t>(count));
  auto wp = flight.WP();
  for (std::size_t i = 0; i < count; ++i) wp[i] = points.empty() ? flWPRecT{} : points[std::min(i, points.size() - 1)];
}

void FlightStoreDbT::DeletePoints(std::int32_t flightNr) {
  db::Table &p = logBook_.tbPoint;
  p.SetIndexName("IXNAME");
  const auto [low, high] = FlightPointKeyRange(flightNr);
  p.SetRange({db::Value(low)}, {db::Value(high)});
  try {
    // The loop only ends if Delete leaves the cursor on the following row of the range.
    for (p.First(); !p.Eof();) p.Delete();
  } catch (...) {
    p.CancelRange();
    throw;
  }
  p.CancelRange();
}

void FlightStoreDbT::StoreFlight(flDataT &flight, const std::string &memo, bool keepRecordedData,
                                 const flDataT *recorded) {
  // The recorded data is built first: a flight that does not fit the blob
  // is refused before anything is written.
  const bool withData = !keepRecordedData && flight.RecMode() != rmNoneEC;
  std::string data, extData;
  if (withData) {
    // The main blob comes from `recorded` when one is given; the extra channels always come from
    // `flight`.
    data = FlightDataToBlob(recorded ? *recorded : flight);
    flight.SaveExtData(extData);
  }

  db::Table &t = logBook_.tbFlight;
  const std::int32_t oldNr = flight.flNr;
  db::Transaction tx(logBook_.db);
  try {
    t.SetIndexName("IXNR");
    // An existing flight loses its old points before the row is edited. A positive number that is
    // not in the table does not keep that number: it gets a free one and a new row.
    if (flight.flNr > 0 && t.FindKey({db::Value(static_cast<long long>(flight.flNr))})) {
      DeletePoints(flight.flNr);
      t.FindKey({db::Value(static_cast<long long>(flight.flNr))});
      t.Edit();
    } else {
      flight.flNr = GetFreeNumber("IXNR", "FLNR", t);
      t.Insert();
    }
    auto f = [&](const char *name) -> db::Field & { return t.FieldByName(name); };
    f("FLNR").SetInteger(flight.flNr);
    f("FLNUM").SetInteger(flight.flNum);
    f("FLDATE").SetString(flight.flDate);
    f("FLSTIME").SetString(SecToTimeStr(flight.flSTime, true));
    f("FLRSTART").SetString(SecToTimeStr(flight.flRStart, true));
    f("FLRTIME").SetString(SecToTimeStr(flight.flRTime, true));
    f("FLTIME").SetInteger(flight.flTime);
    f("FLPINR").SetInteger(flight.flPiNr);
    f("FLGLNR").SetInteger(flight.flGlNr);
    f("FLSPLNR").SetInteger(flight.flSPlace());
    f("FLLPLNR").SetInteger(flight.flLPlace());
    f("FLTANR").SetInteger(flight.flTaNr);
    f("FLTAFACT").SetInteger(flight.flTaFact);
    f("FLVMAX").SetInteger(flight.flVMax);
    f("FLVMIN").SetInteger(flight.flVMin);
    f("FLADIFF").SetInteger(flight.flADiff);
    f("FLAMAX").SetInteger(flight.flAMax);
    f("FLAGAIN").SetInteger(flight.flAGain);
    f("FLDIST").SetInteger(flight.flDist);
    f("FLINST").SetInteger(flight.flInst);
    f("FLTASUCC").SetInteger(flight.flTaSucc);
    // An empty memo is stored as null.
    if (memo.empty())
      f("FLMEMO").Clear();
    else
      f("FLMEMO").SetString(memo);
    if (withData) {
      f("FLDATA").SetBytes(data);
      if (db::Field *ext = t.FindField("flExtData")) ext->SetBytes(extData);
    } else if (!keepRecordedData) {
      f("FLDATA").Clear();
    }
    f("FLVERS").SetInteger(2);
    t.Post();
    // The points are written after Post, under the flight's current number, so a new flight's
    // points carry the freshly assigned number.
    for (const flWPRecT &wp : flight.WP())
      logBook_.StoreFlightPoint(flight.flNr, wp.wpPlNr, wp.wpTime, wp.wpKind, wp.wpLon, wp.wpLat);
    tx.Commit();
  } catch (...) {
    // The edit is cancelled, the caller's flight number is restored and the exception is passed
    // on. The transaction is left uncommitted.
    CancelEdit(t);
    flight.flNr = oldNr;
    throw;
  }
}

bool FlightStoreDbT::DeleteFlight(std::int32_t flightNr) {
  db::Table &t = logBook_.tbFlight;
  db::Transaction tx(logBook_.db);
  // The points go even when no flight row has that number; the result tells only whether the row
  // existed.
  DeletePoints(flightNr);
  t.SetIndexName("IXNR");
  const bool found = t.FindKey({db::Value(static_cast<long long>(flightNr))});
  if (found) t.Delete();
  tx.Commit();
  return found;
}

std::optional<flLastFlightT> FlightStoreDbT::LastFlight() {
  db::Table &t = logBook_.tbFlight;
  const std::string oldIndex = t.IndexName();
  t.SetIndexName("IXNR2");
  t.Last();
  std::optional<flLastFlightT> last;
  // Reads the last row in IXNR2 order; an empty table gives no value.
  if (!t.IsEmpty())
    last = flLastFlightT{static_cast<std::int32_t>(t.FieldByName("FLNUM").AsInteger()),
                         static_cast<std::int32_t>(t.FieldByName("FLPINR").AsInteger()),
                         static_cast<std::int32_t>(t.FieldByName("FLGLNR").AsInteger())};
  // Puts back the previous index, or IXNR when none was set.
  t.SetIndexName(oldIndex.empty() ? "IXNR" : oldIndex);
  return last;
}
