/*
 * Writes a flight read from a legacy file into the log book and registers importers for the four
 * legacy file types. ImportLegacyFile reads the bytes, hands them to the reader for the type and
 * passes the parsed file to WriteLegacyFlight. That function checks every point time, then, in one
 * transaction, finds or creates the pilot, glider and places, and stores the points. It inserts
 * the flight row unless a flight with the same number, date and start exists. Refusals from reader
 * or writer end as a warning message.
 */
#include "logbook/QBLegacyWriter.h"

#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstdio>

#include "flight/QBFlightBlob.h"
#include "flight/QBGlobal.h"
#include "formats/QBLegacyText.h"
#include "logbook/UDbLib.h"
#include "platform/langmod/ULangLib.h"
#include "util/UCnvLib.h"
#include "util/UInputFile.h"
#include "util/UNumText.h"
#include "util/USafeFormat.h"
#include "util/UStrLib.h"
#include "util/UUserDialogs.h"

namespace {

constexpr int kKindTurnpoint = 1;
constexpr int kKindTakeOff = 4;
constexpr int kKindLanding = 5;
// The highest point time, in seconds, that WriteLegacyFlight accepts.
constexpr long long kMaxPointTime = 9999999;
// The recording interval given to flights built from samples.
constexpr int kSampleInterval = 15;

// Nearest integer, halves to even; kept inside 32 bits (no stored column
// holds more).
long long RoundEven(double v) {
  // Non-finite input gives 0; clamping before nearbyint keeps the cast in range. Example: 2.5
  // gives 2, 3.5 gives 4, 1e12 gives 2147483647.
  if (!std::isfinite(v)) return 0;
  return static_cast<long long>(std::nearbyint(std::clamp(v, -2147483648.0, 2147483647.0)));
}

int PartOf(const std::string &date, std::size_t at) {
  // Two digits at `at`; 0 when the text is too short or they do not parse.
  if (date.size() < at + 2) return 0;
  const auto v = ParseIntDot(date.substr(at, 2));
  return v ? static_cast<int>(*v) : 0;
}

// The flight of that number, date text and start text; 0 when none.
int FindSameFlight(db::Query &q, int number, const std::string &date, const std::string &start) {
  const auto found = LookupNumbers(q,
                             "SELECT FLNR FROM QBFLIGHT WHERE (FLNUM = ?) AND (FLDATE = ?) AND (FLSTIME = ?) "
                             "AND (FLNR > 0) ORDER BY FLNR",
                             {db::Value(static_cast<long long>(number)), db::Value(date), db::Value(start)});
  // With several matches the lowest FLNR is taken.
  return found.empty() ? 0 : static_cast<int>(found.front());
}

int FindOrCreateGlider(const std::string &givenName, std::int32_t kind, dbImportContextT &ctx) {
  // A blank name gives 0, no glider. An existing glider of the trimmed name is reused. Otherwise a
  // new row gets the next free number, kind 0 to 3 is stored as 1 to 4 and any other kind as 0,
  // and ctx.changed is set.
  const std::string name = TrimStr(givenName);
  if (name.empty()) return 0;
  const auto found = LookupNumbers(ctx.logBook.qrLookup,
                             "SELECT GLNR FROM QBGLIDER WHERE (GLNAME = ?) AND (GLNR > 0) ORDER BY GLNR",
                             {db::Value(name)});
  if (!found.empty()) return static_cast<int>(found.front());
  db::Table &t = ctx.logBook.tbGlider;
  if (!t.Active()) t.Open();
  const int nr = GetFreeNumber("IXNR", "GLNR", t);
  t.Append();
  t.FieldByName("GLNR").SetInteger(nr);
  t.FieldByName("GLNAME").SetString(name);
  t.FieldByName("GLGTNR").SetInteger(kind >= 0 && kind <= 3 ? kind + 1 : 0);
  t.FieldByName("GLVERS").SetInteger(2);
  t.Post();
  ctx.changed = true;
  return nr;
}

// A place of the flight; one the log book cannot hold (an elevation beyond
// 32 bits, a position that is none) refuses the file.
int PlaceOf(const legacyPlaceRecT &p, bool start, bool land, dbImportContextT &ctx) {
  // The elevation test applies only to a named place. EImportRefused from the test or from
  // FindOrCreatePlace is rethrown as ELegacyRefused naming the place, with an empty source, so
  // ImportLegacyFile prefixes the file name.
  const double elevation = std::nearbyint(p.elevation);
  try {
    if (!p.name.empty() && !(elevation >= INT32_MIN && elevation <= INT32_MAX))
      throw EImportRefused("the elevation " + SafeFormat("%g", {p.elevation}) + " m lies outside the 32-bit field");
    return FindOrCreatePlace(ctx.placeNr, p.name, static_cast<int>(RoundEven(p.elevation)), p.longitude, p.latitude,
                             start, land, 0, std::string(), ctx);
  } catch (const EImportRefused &e) {
    throw ELegacyRefused({}, "the place \"" + p.name + "\": " + e.what());
  }
}

}  // namespace

std::string LegacyDateText(const std::string &date) {
  char buf[48];
  // Reads the day at 0, the month at 3 and a two-digit year at 6, adding 1900; e.g. "05.07.93"
  // gives "1993.07.05", and a text too short gives "1900.00.00".
  std::snprintf(buf, sizeof buf, "%.4d.%.2d.%.2d", 1900 + PartOf(date, 6), PartOf(date, 3), PartOf(date, 0));
  return buf;
}

std::string LegacySamplesBlob(const std::vector<legacySampleT> &samples) {
  // Altitudes are rounded and clamped to 16 bits, e.g. 40000.4 stores 32767. Marks are counted
  // first so that the count is set before the mark records, each holding its sample index, are
  // written.
  if (samples.empty()) return {};
  flDataT flight;
  flight.SetRecMode(rmAltiEC);
  flight.RecInt = kSampleInterval;
  flight.SetValCnt(static_cast<std::int32_t>(samples.size()));
  auto alti = flight.Alti();
  int marks = 0;
  for (const legacySampleT &s : samples) marks += s.mark != 0;
  flight.SetmrkCnt(marks);
  auto mark = flight.Mark();
  std::size_t m = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    alti[i] = static_cast<std::int16_t>(std::clamp<long long>(RoundEven(samples[i].altitude), INT16_MIN, INT16_MAX));
    if (samples[i].mark != 0) mark[m++] = flMarkRecT{static_cast<std::uint16_t>(i), samples[i].mark};
  }
  return FlightDataToBlob(flight);
}

legacyWriteResultT WriteLegacyFlight(const legacyFileT &file, dbImportContextT &ctx, OperationIntf &op) {
  const legacyFlightRecT &r = file.rec;
  const std::string dateText = LegacyDateText(r.date);
  char startBuf[32];
  // The start text is the record start plus beginOffset, in minutes.
  const std::string startText = MinToTimeStrP(true, startBuf, sizeof startBuf, TimeStrToMin(r.recStart) + r.beginOffset);

  // Every point time must fit the point key before anything is written.
  std::vector<long long> times;
  // Waypoint times are in minutes and become seconds, e.g. 12.5 gives 750 and -0.1 gives -6, which
  // refuses the file. times[i] belongs to waypoint i, and the landing time comes last.
  for (const legacyWaypointT &w : file.waypoints) times.push_back(RoundEven(w.time * 60));
  const long long landingTime = RoundEven(TimeStrToMin(r.recDuration) * 60);
  times.push_back(landingTime);
  for (long long t : times)
    if (t < 0 || t > kMaxPointTime)
      throw ELegacyRefused({}, "a point time of " + std::to_string(t) + " s lies outside 0 to " +
                                   std::to_string(kMaxPointTime) + " s");
  // A file with samples gets a blob built from them; otherwise the file's own blob is kept.
  const std::string blob = file.samples.empty() ? file.blob : LegacySamplesBlob(file.samples);

  LogBookDbT &lb = ctx.logBook;
  // All writes from here run in one transaction, committed only at the end; an exception leaves it
  // uncommitted.
  db::Transaction tx(lb.db);
  legacyWriteResultT result;
  // A duplicate keeps the found number: its points are stored again under that number, but its
  // flight row is not rewritten.
  result.flightNr = FindSameFlight(lb.qrLookup, r.flightNumber, dateText, startText);
  result.duplicate = result.flightNr != 0;
  db::Table &t = lb.tbFlight;
  if (!t.Active()) t.Open();
  if (!result.duplicate) result.flightNr = GetFreeNumber("IXNR", "FLNR", t);

  const int pilot = FindOrCreatePilot(r.pilotName, r.licence, ctx);
  const int glider = FindOrCreateGlider(r.gliderName, r.gliderKind, ctx);
  const int startPlace = PlaceOf(r.startPlace, true, false, ctx);
  const int landPlace = PlaceOf(r.landPlace, false, true, ctx);

  lb.StoreFlightPoint(result.flightNr, startPlace, 1, kKindTakeOff, 0, 0);
  // Cancelling stops only the turnpoints; the landing point and the flight row are still written.
  for (std::size_t i = 0; i < file.waypoints.size() && !op.IsCancelled(); ++i) {
    const int place = PlaceOf(file.waypoints[i].place, false, false, ctx);
    lb.StoreFlightPoint(result.flightNr, place, static_cast<int>(times[i]), kKindTurnpoint, 0, 0);
  }
  lb.StoreFlightPoint(result.flightNr, landPlace, static_cast<int>(landingTime), kKindLanding, 0, 0);

  if (!result.duplicate) {
    t.SetIndexName("IXNR");
    t.Insert();
    auto f = [&](const char *name) -> db::Field & { return t.FieldByName(name); };
    f("FLNR").SetInteger(result.flightNr);
    f("FLNUM").SetInteger(r.flightNumber);
    f("FLDATE").SetString(dateText);
    f("FLSTIME").SetString(startText);
    // Offsets are in minutes and FLTIME takes seconds; FLVMIN and FLVMAX store tenths, and FLDIST
    // the distance times 1000.
    f("FLTIME").SetInteger(RoundEven((r.endOffset - r.beginOffset) * 60));
    f("FLRSTART").SetString(r.recStart);
    f("FLRTIME").SetString(r.recDuration);
    f("FLAMAX").SetInteger(RoundEven(r.corrAltMax));
    f("FLAGAIN").SetInteger(RoundEven(r.altGain));
    f("FLADIFF").SetInteger(RoundEven(std::fabs(r.startPlace.elevation - r.landPlace.elevation)));
    f("FLVMIN").SetInteger(RoundEven(r.climbMin * 10));
    f("FLVMAX").SetInteger(RoundEven(r.climbMaxStored * 10));
    f("FLSPLNR").SetInteger(startPlace);
    f("FLLPLNR").SetInteger(landPlace);
    f("FLDIST").SetInteger(RoundEven(r.distance * 1000));
    const std::string instrument = TrimStr(r.instrument);
    // The instrument number is the text up to the first blank; one that does not parse or exceeds
    // 32 bits stores 0.
    const auto inst = ParseIntDot(instrument.substr(0, instrument.find(' ')));
    f("FLINST").SetInteger(inst && *inst >= INT32_MIN && *inst <= INT32_MAX ? *inst : 0);
    f("FLPINR").SetInteger(pilot);
    f("FLGLNR").SetInteger(glider);
    f("FLTANR").SetInteger(0);
    const std::string memo = TrimStr(r.memo);
    if (memo.empty())
      f("FLMEMO").Clear();
    else
      f("FLMEMO").SetString(memo);
    if (!blob.empty()) f("FLDATA").SetBytes(blob);
    try {
      // On a failed post, the inserted row is cancelled before the error is passed on.
      t.Post();
    } catch (...) {
      t.Cancel();
      throw;
    }
    ctx.changed = true;
  }
  tx.Commit();
  return result;
}

bool ImportLegacyFile(int fileType, const std::string &fileName, dbImportContextT &ctx, OperationIntf &op) {
  // An unknown type does nothing. The result is false only when the operation was cancelled, so a
  // refused file still returns true.
  if (fileType < 1 || fileType > 4) return !op.IsCancelled();
  legacyFileT file;
  try {
    // Read here rather than by the readers, which would only answer false:
    // a file that cannot be read is named with the reason.
    const inputFileT in = ReadInputFile(fileName, kMaxLegacyFileBytes);
    if (!in.ok()) throw ELegacyRefused(fileName, "the file cannot be read: " + in.reason);
    bool read = false;
    switch (fileType) {
      case 1:
      case 2: read = ImportLegacyObjectFile(in.bytes, fileName, file); break;
      case 3: read = ImportLegacyFlightText(in.bytes, fileName, file); break;
      default: read = ImportLegacyFlightList(in.bytes, fileName, file); break;
    }
    if (read) WriteLegacyFlight(file, ctx, op);
  } catch (const ELegacyRefused &e) {
    // A reader's refusal names the file and the line; the writer's names neither.
    const std::string what = e.Source().empty() ? fileName + ": " + e.Reason() : e.what();
    ShowMessage(FormatLangStr(1868, {what}), MsgIconET::miWarningEC);
  }
  return !op.IsCancelled();
}

void RegisterLegacyImports() {
  LegacyStreamTypes();
  // Each reader captures its own type, so the shared ImportLegacyFile knows which reader to run;
  // types 1 and 2 share the object-file reader.
  for (int type = 1; type <= 4; ++type)
    SetLegacyImportReader(type, [type](const std::string &file, dbImportContextT &ctx, OperationIntf &op) {
      return ImportLegacyFile(type, file, ctx, op);
    });
}
