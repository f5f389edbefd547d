/*
 * Moves waypoints, routes and airspaces between the document and an M000 instrument as text
 * sentences. Every transfer opens a TDlgInstM0Com, identifies the instrument through OpenTransfer,
 * and ends with Finish on the transfer dialog. A receive sends one request per stage, collects the
 * reply lines until the line goes silent, and parses them into new lists. It replaces the
 * document's lists only after a clean pass. A send writes one sentence per record and waits for
 * XON after each. Positions go through DegToSentenceCoord and SentenceCoordToDeg, and the airspace
 * send also stops on a non-empty error line.
 */
#include "instruments/M000/FInstM0Waypoints.h"

#include "formats/QBAirspaceFormats.h"
#include "formats/QBFormatText.h"
#include "instruments/FInstTimings.h"
#include "instruments/FInstTypes.h"
#include "instruments/M000/FInstM0Com.h"
#include "platform/langmod/ULangLib.h"
#include "util/UCnvLib.h"
#include "util/USafeFormat.h"
#include "util/UStrLib.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// The characters at positions pos to pos + len - 1 (from 1), as far as the
// line reaches.
std::string Cut(const std::string &line, size_t pos, size_t len) {
  // Position 0, or a position past the end, gives an empty text; substr clips len to what remains,
  // so Cut("abc", 2, 5) is "bc".
  if (pos == 0 || pos > line.size()) return {};
  return line.substr(pos - 1, len);
}

// n counts from 0, as in SentenceCoordToDeg, where word 0 is the number and word 1 the hemisphere.
std::string Field(const std::string &body, int n) { return ExtractWord(",", body, n); }

// A name as the instrument stores it: code page 1252, accents folded, at
// most 17 characters.
std::string InstName(const std::string &utf8) { return FoldAccents(Utf8ToCp1252(utf8), 17); }

// rfind from position 0 can only match at the start, so this is a prefix test that never searches
// further.
bool StartsWith(const std::string &s, const char *prefix) { return s.rfind(prefix, 0) == 0; }

// Callers do their work only when this is true, but they still reach Finish, because no path
// returns early.
bool OpenTransfer(TDlgInstM0Com &com, const std::string &portName, int captionText) {
  InstTransferCT &t = com.Transfer();
  com.Port().SetPortName(portName);
  t.SetCaption(SafeFormat("%s (%s)", {GetLangStr(captionText), portName}));
  t.SetMessage(SafeFormat("%s...\r\r%s", {GetLangStr(1528), GetLangStr(1532)}));
  t.ShowTransfer();
  return com.Identify() && !com.IsCancelled();
}

// Shows the identified model and the current stage on the message; each stage calls it before its
// request.
void StageMessage(TDlgInstM0Com &com, int stageText) {
  com.Transfer().SetMessage(SafeFormat("%s: %s\r%s...", {GetLangStr(1530), com.ModelText(), GetLangStr(stageText)}));
}

// Sends the request and collects the answer's lines until `silenceMs` pass
// without text (or cancel).
std::vector<std::string> CollectAnswer(TDlgInstM0Com &com, const char *request, uint32_t silenceMs) {
  com.SendSentence(request);
  std::string collected;
  // The silence timer restarts on every non-empty read, so an answer goes on for as long as text
  // keeps arriving.
  uint64_t last = com.NowMs();
  const uint32_t silence = InstTimings().Ms(silenceMs);
  for (;;) {
    int count = 0;
    std::string text;
    com.ReadReply('\n', count, text);
    if (!text.empty()) {
      collected += text;
      last = com.NowMs();
      // Progress is the count of newlines received so far, which means whole lines.
      com.Transfer().SetProgress(static_cast<int>(std::count(collected.begin(), collected.end(), '\n')));
    }
    com.ProcessMessages();
    // With no answer at all, the loop waits one silence period from the request.
    if (com.IsCancelled() || com.NowMs() - last > silence) break;
  }
  std::vector<std::string> lines;
  for (const std::string &line : M0SplitLines(collected)) {
    std::string trimmed = TrimStr(line);
    // Lines that are blank after trimming are dropped, so parsers see only lines with text.
    if (!trimmed.empty()) lines.push_back(std::move(trimmed));
  }
  return lines;
}

// The error line for a received line that cannot be taken.
void LineError(TDlgInstM0Com &com, int stageText, const std::string &line) {
  // The error line holds text 88, the stage name and the rejected line.
  com.Transfer().SetError(GetLangStr(88) + "\r" + GetLangStr(stageText) + ": " + line);
}

}  // namespace

// Rounding the whole value to thousandths of a minute makes the carry: 46.999995° × 60000 =
// 2819999.7, which rounds to 2820000, giving degrees 47 and minutes 0, so "4700.000". Zero counts
// as N or E, and negative values are formatted from their absolute value.
void DegToSentenceCoord(bool isLongitude, std::string &text, double value) {
  const long long thousandths = std::llround(std::fabs(value) * 60000.0);
  const long long degrees = thousandths / 60000;
  const long long minutes = thousandths % 60000;
  const char letter = isLongitude ? (value >= 0 ? 'E' : 'W') : (value >= 0 ? 'N' : 'S');
  text = SafeFormat(isLongitude ? "%03d%02d.%03d,%s" : "%02d%02d.%03d,%s",
                    {static_cast<int>(degrees), static_cast<int>(minutes / 1000), static_cast<int>(minutes % 1000),
                     std::string(1, letter)});
}

// "4700.849,N" gives raw 47.00849, degrees 47 and minutes 0.849, so the result is 47.01415°. An
// empty hemisphere leaves the value positive.
double SentenceCoordToDeg(const std::string &text) {
  const double raw = StrToDouble(ExtractWord(",", text, 0)) / 100.0;
  const double degrees = std::trunc(raw);
  const double minutes = (raw - degrees) * 100.0;
  double value = degrees + minutes / 60.0;
  const std::string hemisphere = ExtractWord(",", text, 1);
  if (!hemisphere.empty() && (hemisphere[0] == 'S' || hemisphere[0] == 'W')) value = -value;
  return value;
}

// ---- Waypoints and routes ------------------------------------------------------

bool InstM0WaypointsCT::ReceiveFromInstrument(const std::string &portName) {
  // The clipboard is cleared on every receive, whether it succeeds or not.
  Clipboard.reset();
  TDlgInstM0Com com(portName);
  InstTransferCT &t = com.Transfer();
  bool ok = false;
  if (OpenTransfer(com, portName, 81)) {
    StageMessage(com, 1536);
    t.SetProgress(0);
    // 200 is a fixed scale, not the expected waypoint count; progress counts received lines.
    t.SetProgressMax(200);
    const std::vector<std::string> wpLines = CollectAnswer(com, "PTLWPS,", InstTimings().m0ListSilenceMs);
    InstWaypointListCT waypoints;
    if (Merge) waypoints = Waypoints;
    bool clean = !com.IsCancelled();
    for (const std::string &line : wpLines) {
      if (!clean) break;
      const std::string body = M0SentenceBody(line);
      // A line must reach position 60, where the altitude ends; a shorter line is rejected rather
      // than read partly.
      if (body.empty() || line.size() < 60) {
        LineError(com, 1536, line);
        clean = false;
        break;
      }
      auto wp = std::make_shared<InstWaypointCT>();
      wp->id = Cp1252ToUtf8(TrimStr(Field(body, 5)));
      // The name is cut by position (39 to 55) rather than by field, so a comma inside the name
      // cannot shift it.
      wp->name = Cp1252ToUtf8(TrimStr(Cut(line, 39, 17)));
      wp->lat = SentenceCoordToDeg(Field(body, 1) + "," + Field(body, 2));
      wp->lon = SentenceCoordToDeg(Field(body, 3) + "," + Field(body, 4));
      wp->altitude = StrToInteger(Cut(line, 57, 4));
      waypoints.push_back(std::move(wp));
    }
    InstRouteListCT routes;
    if (Merge) routes = Routes;
    if (clean) {
      StageMessage(com, 1538);
      t.SetProgress(0);
      t.SetProgressMax(20);
      // Routes are only requested when every waypoint line was taken.
      const std::vector<std::string> rtLines = CollectAnswer(com, "PTLRTS,", InstTimings().m0ListSilenceMs);
      clean = !com.IsCancelled();
      // Route number -> entries announced by the header, and points seen.
      std::map<int, std::pair<int, int>> counts;
      InstRoutePtr current;
      for (const std::string &line : rtLines) {
        if (!clean) break;
        const std::string body = M0SentenceBody(line);
        const int entry = StrToInteger(Field(body, 3));
        if (body.empty() || line.size() < (entry == 0 ? 34u : 41u)) {
          LineError(com, 1538, line);
          clean = false;
          break;
        }
        const int number = StrToInteger(Field(body, 1));
        if (entry == 0)
          counts[number].first = StrToInteger(Field(body, 2));
        else
          ++counts[number].second;
        // A line blank at 18 to 34 still counts toward the check above but adds nothing, and the
        // current route stays as it was.
        if (TrimStr(Cut(line, 18, 17)).empty()) continue;
        if (entry == 0) {
          current = std::make_shared<InstRouteCT>();
          current->Name = Cp1252ToUtf8(TrimStr(Cut(line, 18, 17)));
          routes.push_back(current);
          continue;
        }
        const std::string name = Cp1252ToUtf8(TrimStr(Cut(line, 25, 17)));
        const std::string id = Cp1252ToUtf8(TrimStr(Field(body, 4)));
        // Points are matched by name first, then by identifier. An unmatched point is added to the
        // waypoint list with only its identifier and name, and it is not put into the route.
        InstWaypointPtr wp = waypoints.FindByName(name);
        if (!wp) wp = waypoints.FindById(id);
        if (wp) {
          // A point before any header has no route to go to: dropped.
          if (current) current->Points.push_back(wp);
        } else {
          auto added = std::make_shared<InstWaypointCT>();
          added->id = id;
          added->name = name;
          waypoints.push_back(std::move(added));
        }
      }
      // Each route number needs header count = points + 1, for example a header of 03 with two
      // point lines. Points with no header leave the first value at 0 and fail. The break stops at
      // the first mismatch, so only that one is reported.
      for (const auto &[number, c] : counts) {
        if (!clean) break;
        if (c.first != c.second + 1) {
          t.SetError(GetLangStr(88) + "\r" + GetLangStr(1538) +
                     SafeFormat(": route %.2d, %d of %d entries", {number, c.second + 1, c.first}));
          clean = false;
        }
      }
    }
    // This is the only place the document's lists change, so any failure or cancel leaves them as
    // they were.
    if (clean && !com.IsCancelled()) {
      Waypoints = std::move(waypoints);
      Routes = std::move(routes);
      ok = true;
    }
  }
  // The cancel state is read before Finish.
  const bool cancelled = com.IsCancelled();
  t.Finish();
  return ok && !cancelled;
}

bool InstM0WaypointsCT::SendToInstrument(const std::string &portName) {
  TDlgInstM0Com com(portName);
  InstTransferCT &t = com.Transfer();
  // True once identified; the individual writes' replies are not checked, so the result does not
  // reflect refused sentences.
  bool identified = false;
  if (OpenTransfer(com, portName, 82)) {
    identified = true;
    const uint32_t delay = InstTimings().m0MemDelayMs;
    StageMessage(com, 1537);
    t.SetProgress(0);
    t.SetProgressMax(static_cast<int>(Waypoints.size() + Routes.size()));
    const std::string placeholder = SafeFormat("%-17.17s", {"Velmar"});
    if (!Merge) {
      // Without Merge, clears routes and waypoints, each five times, without checking the
      // acknowledgements.
      for (int i = 0; i < 5; ++i) {
        com.SendAndWaitAck("PTLRTX,,");
        com.SendAndWaitAck("PTLWPX,,");
      }
      // Writes a fixed placeholder waypoint and route 00 (a blank-named header plus that
      // waypoint). Route 00 is written again below when the document has any route.
      com.SendAndRead("PTLWPR,4700.849,N,00818.478,E,," + placeholder + ",0450", kM0Xon, delay);
      com.SendAndRead("PTLRTR,00,02,00," + std::string(17, ' '), kM0Xon, delay);
      com.SendAndRead("PTLRTR,00,02,01,," + placeholder, kM0Xon, delay);
    }
    for (const InstWaypointPtr &wp : Waypoints) {
      if (com.IsCancelled()) break;
      std::string lat, lon;
      DegToSentenceCoord(false, lat, wp->lat);
      DegToSentenceCoord(true, lon, wp->lon);
      // The identifier field is left empty; the name is padded or cut to 17, and the altitude has
      // four digits (450 gives "0450").
      com.SendAndRead(SafeFormat("PTLWPR,%s,%s,,%-17.17s,%.4d", {lat, lon, InstName(wp->name), wp->altitude}),
                      kM0Xon, delay);
      t.SetProgress(t.GetProgress() + 1);
      com.ProcessMessages();
    }
    if (!com.IsCancelled()) {
      StageMessage(com, 1539);
      // Starts at 1 because a route already at index 0 is already first. Only the first name that
      // matches case-insensitively moves, and the document's own route order changes.
      for (size_t i = 1; i < Routes.size(); ++i) {
        if (UpperAscii(Routes[i]->Name) == "COMPETITION-ROUTE") {
          InstRoutePtr r = Routes[i];
          Routes.erase(Routes.begin() + static_cast<std::ptrdiff_t>(i));
          Routes.insert(Routes.begin(), r);
          break;
        }
      }
      for (size_t j = 0; j < Routes.size() && !com.IsCancelled(); ++j) {
        const InstRouteCT &r = *Routes[j];
        // Entries are the points + 1, the count the receive checks. Routes are numbered by their
        // index from 00.
        const int entries = static_cast<int>(r.Points.size()) + 1;
        com.SendAndRead(SafeFormat("PTLRTR,%.2d,%.2d,00,%-17.17s", {static_cast<int>(j), entries, InstName(r.Name)}),
                        kM0Xon, delay);
        // Point lines carry only the name, with an empty identifier; a later receive matches by
        // name first.
        for (size_t k = 0; k < r.Points.size(); ++k)
          com.SendAndRead(SafeFormat("PTLRTR,%.2d,%.2d,%.2d,,%-17.17s",
                                     {static_cast<int>(j), entries, static_cast<int>(k + 1),
                                      InstName(r.Points[k]->name)}),
                          kM0Xon, delay);
        t.SetProgress(t.GetProgress() + 1);
        com.ProcessMessages();
      }
    }
  }
  const bool cancelled = com.IsCancelled();
  t.Finish();
  return identified && !cancelled;
}

// ---- Airspaces -----------------------------------------------------------------

bool InstM0AirspacesCT::CheckFirmware(TDlgInstM0Com &dlg) {
  const char *minimum = nullptr;
  switch (dlg.InstType) {
    case 8: case 9: minimum = "2.20"; break;
    case 13: case 14: minimum = "1.15"; break;
    // These types hold airspaces on any firmware; unknown types are refused with no message.
    case 18: case 19: case 20: case 21: case 22: case 25: return true;
    default: return false;
  }
  // Compared as texts, ignoring case: "10.00" is below "2.20".
  if (UpperAscii(dlg.Firmware) >= UpperAscii(minimum)) return true;
  dlg.Transfer().SetMessage(dlg.ModelText());
  dlg.Transfer().SetError(SafeFormat(GetLangStr(1633), {minimum}));
  return false;
}

bool InstM0AirspacesCT::ReceiveFromInstrument(const std::string &portName) {
  // Busy is cleared at the end on every path, since nothing returns early.
  Busy = true;
  TDlgInstM0Com com(portName);
  InstTransferCT &t = com.Transfer();
  bool ok = false;
  if (OpenTransfer(com, portName, 81) && CheckFirmware(com)) {
    StageMessage(com, 1623);
    // A marquee is used because the number of records is not known in advance.
    t.SetMarquee(true);
    const std::vector<std::string> lines = CollectAnswer(com, "PTLCTR,", InstTimings().m0AirspaceSilenceMs);
    InstAirspaceListCT received;
    bool clean = !com.IsCancelled();
    InstAirspaceCT *current = nullptr;
    // announced is the record count from the current 000 record's field 1; next is the record
    // number expected next.
    int announced = 0, next = 0;
    bool stopped = false;
    // An airspace that ended with fewer records than it announced.
    auto incomplete = [&]() { return current && next != announced; };
    for (const std::string &line : lines) {
      if (!clean) break;
      const bool record = StartsWith(line, "$PTLCTR");
      const bool answer = StartsWith(line, "$PTLANS");
      // Lines that are neither records nor answers are skipped without an error.
      if (!record && !answer) continue;
      const std::string body = M0SentenceBody(line);
      if (body.empty()) {
        LineError(com, 1623, line);
        clean = false;
        break;
      }
      if (answer) {
        const int code = StrToInteger(TrimStr(Field(body, 1)));
        // A refusal code ends the parse and shows text 1650; stopped skips the final completeness
        // check.
        if (code != 1) {
          t.SetError(SafeFormat(GetLangStr(1650), {code}));
          stopped = true;
          break;
        }
        continue;
      }
      const std::string nr = TrimStr(Field(body, 2));
      const int number = StrToInteger(nr);
      // Matched as the text "000", so the number must come with its three digits. A new airspace
      // may begin only once the previous one is complete.
      if (nr == "000") {
        if (incomplete()) {
          LineError(com, 1623, line);
          clean = false;
          break;
        }
        received.push_back(std::make_unique<InstAirspaceCT>(Cp1252ToUtf8(TrimStr(Field(body, 3))), std::string(),
                                                           StrToInteger(TrimStr(Field(body, 4)))));
        current = received.back().get();
        announced = StrToInteger(Field(body, 1));
        next = 1;
        continue;
      }
      // Records before the first 000 are ignored.
      if (!current) continue;
      // The count covers 000 itself: an airspace announcing 5 needs records 001 to 004 carrying 5,
      // which leaves next at 5, the announced count.
      if (number != next || StrToInteger(Field(body, 1)) != announced) {
        LineError(com, 1623, line);
        clean = false;
        break;
      }
      ++next;
      if (nr == "001") {
        current->Description = Cp1252ToUtf8(TrimStr(Field(body, 3)));
        continue;
      }
      const std::string kind = TrimStr(Field(body, 3));
      const double lat = SentenceCoordToDeg(Field(body, 4) + "," + Field(body, 5));
      const double lon = SentenceCoordToDeg(Field(body, 6) + "," + Field(body, 7));
      // Only the first character of the kind field decides the item.
      const char k = kind.empty() ? ' ' : kind[0];
      // A position off the globe is a broken record as well: the own file
      // could not hold it, and what is received must save and open again.
      const bool known = k == 'C' || k == 'P' || k == 'X' || k == 'T' || k == 'Z';
      if (known && !(std::fabs(lat) <= 90 && std::fabs(lon) <= 180)) {
        LineError(com, 1623, line);
        clean = false;
        break;
      }
      if (k == 'C') {
        // The radius in metres; one the own file cannot hold is a broken record.
        const double radiusKm = StrToInteger(TrimStr(Field(body, 8))) / 1000.0;
        if (!IsCircleRadius(radiusKm)) {
          LineError(com, 1623, line);
          clean = false;
          break;
        }
        current->Bounds.push_back(std::make_unique<InstBoundCircleCT>(lon, lat, radiusKm));
      } else if (k == 'P') {
        current->Bounds.push_back(std::make_unique<InstBoundPointCT>(lon, lat));
      } else if (k == 'X') {
        // An X item creates the arc with a zero start and end; the T and Z items that follow fill
        // them in.
        current->Bounds.push_back(std::make_unique<InstBoundArcCT>(1, lon, lat, 0, 0, 0, 0));
      } else if (k == 'T' || k == 'Z') {
        // A T or Z item applies only when the last item is an arc; otherwise the line is reported
        // and skipped.
        auto *arc = current->Bounds.empty() ? nullptr : dynamic_cast<InstBoundArcCT *>(current->Bounds.back().get());
        if (!arc) {
          t.SetError(SafeFormat(TranslateStr("{1866:0}"), {line}));
          continue;
        }
        InstBoundPointCT &p = k == 'T' ? arc->StartPoint : arc->EndPoint;
        p.Lon = lon;
        p.Lat = lat;
        // Both T and Z set the direction ('+' is 0, anything else 1), so Z, coming last, decides.
        arc->Direction = TrimStr(Field(body, 8)) == "+" ? 0 : 1;
      } else {
        t.SetError(SafeFormat(TranslateStr("{1866:1}"), {line}));
      }
    }
    // The last airspace has no following 000 to trigger the check, so it is checked here.
    if (clean && !stopped && incomplete()) {
      LineError(com, 1623, SafeFormat("%s: %d / %d", {current->Name, next, announced}));
      clean = false;
    }
    if (clean && !com.IsCancelled()) {
      // Without Merge, the document's airspaces are cleared only after a clean parse.
      if (!Merge) Airspaces.clear();
      for (auto &a : received) {
        KeepOwnFileText(*a);
        Airspaces.push_back(std::move(a));
      }
      ok = true;
    }
  }
  const bool cancelled = com.IsCancelled();
  t.Finish();
  Busy = false;
  return ok && !cancelled;
}

namespace {

// The records an airspace sends: 000, 001 and its items (an arc three, a
// user item none).
int SentRecords(const InstAirspaceCT &a) {
  // 000 and 001 make 2; one point, one circle and one arc give 2 + 1 + 1 + 3 = 7, the count a
  // receive expects.
  int n = 2;
  for (const auto &b : a.Bounds) {
    if (b->Kind == boundKindET::bkArcEC)
      n += 3;
    else if (b->Kind != boundKindET::bkUserEC)
      n += 1;
  }
  return n;
}

// Four fields: latitude, N or S, longitude, E or W.
std::string Coords(double lat, double lon) {
  std::string la, lo;
  DegToSentenceCoord(false, la, lat);
  DegToSentenceCoord(true, lo, lon);
  return la + "," + lo;
}

}  // namespace

bool InstM0AirspacesCT::SendToInstrument(const std::string &portName) {
  TDlgInstM0Com com(portName);
  InstTransferCT &t = com.Transfer();
  if (OpenTransfer(com, portName, 82) && CheckFirmware(com)) {
    const uint32_t delay = InstTimings().m0MemDelayMs;
    StageMessage(com, 1624);
    t.SetProgress(0);
    t.SetProgressMax(static_cast<int>(Airspaces.size()));
    const int selected = static_cast<int>(
        std::count_if(Airspaces.begin(), Airspaces.end(), [](const auto &a) { return a->Selected; }));
    std::string reply;
    while (!com.IsCancelled() && !StartsWith(reply, "PTLCTRI")) reply = com.SendAndRead("PTLCTRI", kM0Xon, delay);
    int capacity = 0;
    if (!com.IsCancelled()) {
      capacity = StrToInteger(TrimStr(Field(reply, 2)));
      // When the instrument's capacity is too small, the error is shown and the loop below never
      // runs; otherwise the instrument's airspaces are deleted first.
      if (capacity < selected)
        t.SetError(GetLangStr(1634) + "\r" + SafeFormat(GetLangStr(1635), {selected, capacity}));
      else
        com.SendAndWaitAck("PTLCTRD,,");
    }
    for (size_t i = 0; i < Airspaces.size() && !com.IsCancelled() && capacity >= selected; ++i) {
      InstAirspaceCT &a = *Airspaces[i];
      if (a.Selected) {
        // Duplicates are removed from the document's airspace before counting, so n matches the
        // records actually sent.
        a.RemoveDuplicates();
        const int n = SentRecords(a);
        reply = com.SendAndRead("PTLCTRI", kM0Xon, delay);
        // A fresh PTLCTRI before each airspace must report at least n in field 3, or the send
        // stops with text 1638.
        if (StartsWith(reply, "PTLCTRI") && StrToInteger(TrimStr(Field(reply, 3))) < n) {
          t.SetError(GetLangStr(1637) + "\r" +
                     SafeFormat(GetLangStr(1638), {n, StrToInteger(TrimStr(Field(reply, 3)))}) + "\r" +
                     SafeFormat(GetLangStr(1636), {a.Name}));
          break;
        }
        // Every record carries n, the count, and its own number; 000 holds the name and warning
        // distance, and 001 the description.
        reply = com.SendAndRead(SafeFormat("PTLCTRW,%.3d,%.3d,%-17.17s,%.4d", {n, 0, InstName(a.Name), a.WarnDist}),
                                kM0Xon, delay);
        reply = com.SendAndRead(SafeFormat("PTLCTRW,%.3d,%.3d,%-17.17s", {n, 1, InstName(a.Description)}), kM0Xon,
                                delay);
        int r = 2;
        for (const auto &b : a.Bounds) {
          switch (b->Kind) {
            case boundKindET::bkPointEC:
              reply = com.SendAndRead(SafeFormat("PTLCTRW,%.3d,%.3d,P,%s", {n, r++, Coords(b->Lat, b->Lon)}),
                                      kM0Xon, delay);
              break;
            case boundKindET::bkCircleEC: {
              const auto &c = static_cast<const InstBoundCircleCT &>(*b);
              // The radius goes back to metres with %5.0f: 5 km gives " 5000".
              reply = com.SendAndRead(SafeFormat("PTLCTRW,%.3d,%.3d,C,%s,%5.0f",
                                                 {n, r++, Coords(c.Lat, c.Lon), c.RadiusKm * 1000.0}),
                                      kM0Xon, delay);
              break;
            }
            case boundKindET::bkArcEC: {
              const auto &arc = static_cast<const InstBoundArcCT &>(*b);
              // Direction 0 is sent as "+", the reverse of the receive's mapping.
              const std::string sign = arc.Direction == 0 ? "+" : "-";
              reply = com.SendAndRead(SafeFormat("PTLCTRW,%.3d,%.3d,X,%s", {n, r, Coords(arc.Lat, arc.Lon)}),
                                      kM0Xon, delay);
              reply = com.SendAndRead(
                  SafeFormat("PTLCTRW,%.3d,%.3d,T,%s,%s",
                             {n, r + 1, Coords(arc.StartPoint.Lat, arc.StartPoint.Lon), sign}),
                  kM0Xon, delay);
              reply = com.SendAndRead(
                  SafeFormat("PTLCTRW,%.3d,%.3d,Z,%s,%s", {n, r + 2, Coords(arc.EndPoint.Lat, arc.EndPoint.Lon), sign}),
                  kM0Xon, InstTimings().m0AckPauseMs);
              r += 3;
              break;
            }
            // User items are not counted in SentRecords and are not sent. The error line this sets
            // ends the loop after this airspace and skips the answer wait.
            default:
              t.SetError(SafeFormat(TranslateStr("{1866:2}"), {a.Name}));
              break;
          }
        }
        // The reply to the last record should be PTLANS; when none came, the code polls for up to
        // m0AnswerWaitMs.
        if (reply.empty()) {
          const uint64_t start = com.NowMs();
          const uint32_t wait = InstTimings().Ms(InstTimings().m0AnswerWaitMs);
          while (reply.empty() && !com.IsCancelled() && t.GetError().empty() && com.NowMs() - start <= wait) {
            com.ProcessMessages();
            reply = com.ReadSentence(kM0Xon);
          }
        }
        const int code = StartsWith(reply, "PTLANS") ? StrToInteger(TrimStr(Field(reply, 1))) : -1;
        if (code != 1) t.SetError(SafeFormat(GetLangStr(1639), {code, a.Name}));
      }
      t.SetProgress(t.GetProgress() + 1);
      com.ProcessMessages();
      if (!t.GetError().empty()) break;
    }
  }
  const bool cancelled = com.IsCancelled();
  t.Finish();
  // True unless cancelled, even when identification failed or an error was shown.
  return !cancelled;
}
