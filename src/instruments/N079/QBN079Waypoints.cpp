/*
 * Converts waypoints and the competition route to and from the instrument's semicolon-separated
 * point lines, and runs both transfer directions inside RunN079Transfer. Receiving sends a list
 * action, reads the answer and parses every line up to the end line; the parsed lists change
 * Waypoints and Routes only after the transfer reports success. Sending formats each point, sends
 * it after a put action and needs a "Done" reply before the next one. CoordText and ParseCoord
 * swap DegToStr's degree sign for the apostrophe the lines use, and back.
 */
#include "instruments/N079/QBN079Waypoints.h"

#include "formats/QBFormatText.h"
#include "instruments/FInstTimings.h"
#include "util/UCnvLib.h"
#include "platform/langmod/ULangLib.h"
#include "util/USafeFormat.h"
#include "util/UStrLib.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr std::string_view kNameChars =
    " &()+-./0123456789:<=>ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";
constexpr std::string_view kDegreeSign = "\xC2\xB0";

// 46.5 as "46'30.000": degrees, "'" and the minutes with three decimals.
// South and west keep their minus sign besides the letter ("S -22'54.000"),
// as the instrument's own lines have it.
std::string CoordText(double value) {
  std::string s = DegToStr(2, 3, value, CnvLocaleT{});
  // The minutes mark must go first: if the degree sign were replaced first, this search would find
  // the new apostrophe and erase the separator instead.
  if (const std::size_t q = s.find('\''); q != std::string::npos) s.erase(q, 1);
  if (const std::size_t d = s.find(kDegreeSign); d != std::string::npos) s.replace(d, kDegreeSign.size(), "'");
  return s;
}

// A coordinate field "N  46'30.000": the letter's sign on the degrees,
// whatever sign the degrees carry themselves.
double ParseCoord(std::string_view line, std::string_view field, std::string_view positive,
                  std::string_view negative) {
  const std::string f = TrimStr(field);
  // An empty field, as between two adjacent semicolons, raises the same error naming the whole
  // line as an unknown letter does.
  if (f.empty()) throw EInstError(SafeFormat(TranslateStr("{1862:2}"), {std::string(line)}));
  const char letter = f[0];
  std::string rest = TrimStr(std::string_view(f).substr(1));
  // The letter gives the sign, also when the degrees carry one.
  if (!rest.empty() && rest[0] == '-') rest = TrimStr(std::string_view(rest).substr(1));
  // Restores the degree sign CoordText replaced: for the field S -22'54.000 the rest becomes
  // 22°54.000, which is 22.9 degrees and is returned as -22.9 because of the S.
  if (const std::size_t q = rest.find('\''); q != std::string::npos) rest.replace(q, 1, kDegreeSign);
  // fabs leaves the sign to the letter alone.
  const double deg = std::fabs(StrToDeg(rest, 2, CnvLocaleT{}));
  if (positive.find(letter) != std::string_view::npos) return deg;
  if (negative.find(letter) != std::string_view::npos) return -deg;
  throw EInstError(SafeFormat(TranslateStr("{1862:2}"), {std::string(line)}));
}

bool IsEndLine(const std::string &line) {
  // A substring match: any line that contains either phrase anywhere ends the list.
  return line.find("Done") != std::string::npos || line.find("No Data") != std::string::npos;
}

}  // namespace

std::string CleanWaypointName(std::string_view name, int maxLen) {
  const std::string folded = FoldAccents(TrimStr(Utf8ToCp1252(name)), 0);
  std::string kept;
  for (char c : folded)
    if (kNameChars.find(c) != std::string_view::npos) kept += c;
  std::string single;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    single += kept[i];
    // Skips at most one blank per pair, so three blanks in a row become two, not one.
    if (kept[i] == ' ' && i + 1 < kept.size() && kept[i + 1] == ' ') ++i;
  }
  // A maxLen of 0 or below keeps the whole cleaned name.
  if (maxLen > 0 && single.size() > static_cast<std::size_t>(maxLen)) single.resize(static_cast<std::size_t>(maxLen));
  return single;
}

std::string InstN079WaypointsCT::FormatWaypointLine(const InstWaypointCT &w) {
  // %11.11s right-aligns the text in 11 columns and cuts anything longer; a value of exactly 0
  // gets N here and O below.
  const std::string lat = SafeFormat("%s%11.11s", {w.lat < 0 ? "S" : "N", CoordText(w.lat)});
  const std::string lon = SafeFormat("%s%11.11s", {w.lon < 0 ? "W" : "O", CoordText(w.lon)});
  // The name is padded or cut to 16 columns, so the first field always has the same width.
  return SafeFormat("%-16.16s;%s;%s;%6d;%6d", {CleanWaypointName(w.name, 16), lat, lon, w.altitude, w.GetRadius()});
}

void InstN079WaypointsCT::ParseWaypointLine(std::string_view line, InstWaypointCT &w) {
  w.name = Cp1252ToUtf8(TrimStr(ExtractWord(";", line, 0)));
  w.lat = ParseCoord(line, ExtractWord(";", line, 1), "N", "S");
  // Both O and E are read as east; only O is ever written.
  w.lon = ParseCoord(line, ExtractWord(";", line, 2), "OE", "W");
  w.altitude = StrToInteger(TrimStr(ExtractWord(";", line, 3)));
  w.radius = StrToInteger(TrimStr(ExtractWord(";", line, 4)));
}

InstWaypointListCT InstN079WaypointsCT::ReceivePoints(TDlgInstN079Com &dlg, uint8_t action) {
  InstWaypointListCT points;
  // Lines after the end line are ignored; a malformed point line throws from ParseCoord and
  // discards the whole list.
  for (const std::string &line : dlg.Lines()) {
    if (IsEndLine(line)) return points;
    auto w = std::make_shared<InstWaypointCT>();
    ParseWaypointLine(line, *w);
    points.push_back(std::move(w));
  }
  (void)action;
  // An answer without an end line yields no list at all, not a partial one.
  throw EInstError(TranslateStr("{1862:0}"));
}

bool InstN079WaypointsCT::ReceiveFromInstrument(const std::string &) {
  N079TransferPlanT plan;
  plan.captionText = 81;
  plan.hintText = 1551;
  plan.actionText = 1536;
  plan.marquee = true;
  std::optional<InstWaypointListCT> waypoints, route;
  const N079TransferResultT r = RunN079Transfer(plan, [&](TDlgInstN079Com &dlg) {
    // A list is parsed only when the action was accepted, its lines were read and no cancel came;
    // a cancel after the waypoints skips the route request.
    if (dlg.SendAction(n079act::kWaypoints, 0, InstTimings().n079ShortMs) && dlg.ReadLines(false) &&
        !dlg.Cancelled())
      waypoints = ReceivePoints(dlg, n079act::kWaypoints);
    if (dlg.Cancelled()) return;
    if (dlg.SendAction(n079act::kRoute, 0, InstTimings().n079ShortMs) && dlg.ReadLines(false) && !dlg.Cancelled())
      route = ReceivePoints(dlg, n079act::kRoute);
  });
  // On failure or cancel, neither Waypoints nor Routes is touched.
  if (!r.Ok()) return false;
  if (waypoints) {
    // With Merge the received points are appended to the existing ones.
    if (!Merge) Waypoints.clear();
    Waypoints.insert(Waypoints.end(), waypoints->begin(), waypoints->end());
  }
  if (route) {
    if (!Merge) Routes.clear();
    // An empty route still clears Routes when Merge is off, but adds no route.
    if (!route->empty()) {
      auto rt = std::make_shared<InstRouteCT>();
      rt->Name = kN079RouteName;
      rt->Points = std::move(*route);
      Routes.push_back(std::move(rt));
    }
  }
  return true;
}

void InstN079WaypointsCT::SendPoints(TDlgInstN079Com &dlg, const InstWaypointListCT &list, bool asRoute) {
  InstTransferCT &t = dlg.Transfer();
  const std::size_t count = list.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (dlg.Cancelled()) return;
    // Waypoints go last first, route points in their order.
    const InstWaypointCT &w = *list[asRoute ? i : count - 1 - i];
    const std::string line = FormatWaypointLine(w);
    dlg.SendAction(asRoute ? n079act::kPutRoutePoint : n079act::kPutWaypoint, 0, InstTimings().n079ShortMs);
    dlg.WriteLine(line);
    dlg.ReadLines(true);
    if (dlg.Lines().empty()) throw EInstError(TranslateStr("{1862:1}"));
    // The trimmed first reply line must read Done; any other text becomes the error message
    // itself.
    if (TrimStr(dlg.Lines().front()) != "Done") throw EInstError(dlg.Lines().front());
    t.SetProgress(t.GetProgress() + 1);
    // Handles pending events so that a cancel click is seen between two points.
    if (const auto &pump = t.Port().EventPump()) pump->ProcessEvents();
    if (dlg.Cancelled() || !t.GetError().empty()) return;
  }
}

bool InstN079WaypointsCT::SendToInstrument(const std::string &) {
  N079TransferPlanT plan;
  plan.captionText = 82;
  plan.hintText = 1551;
  plan.actionText = 1537;
  plan.marquee = false;
  plan.afterConnect = [this](TDlgInstN079Com &dlg) {
    dlg.Transfer().SetProgress(0);
    // Only the first route counts, matching what is sent: 30 waypoints and a 12-point route give a
    // maximum of 42.
    const std::size_t routePoints = Routes.empty() ? 0 : Routes.front()->Points.size();
    dlg.Transfer().SetProgressMax(static_cast<int>(Waypoints.size() + routePoints));
  };
  const N079TransferResultT r = RunN079Transfer(plan, [&](TDlgInstN079Com &dlg) {
    if (!Merge) {
      // Without Merge the instrument's list is emptied before the new points arrive, so it ends up
      // holding exactly what is sent.
      dlg.SendAction(n079act::kDeleteWaypoints, 0, InstTimings().n079DeleteMs);
      dlg.ReadLines(true);
    }
    SendPoints(dlg, Waypoints, false);
    if (dlg.Cancelled()) return;
    if (!Merge) {
      dlg.SendAction(n079act::kDeleteRoute, 0, InstTimings().n079DeleteMs);
      dlg.ReadLines(true);
    }
    // Only the first route is sent; any further routes stay local.
    if (!Routes.empty()) SendPoints(dlg, Routes.front()->Points, true);
  });
  return r.Ok();
}
