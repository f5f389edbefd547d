/*
 * Holds the M000 settings window's rules that need no controls. They decide which pages the tree
 * lists for a model, which page to reselect after a rebuild, which file and transfer buttons a
 * page enables, and which document a page edits. They also give the title, the GPS clock fields,
 * the tone panel colour and the save questions on closing. The window passes its state in and
 * applies what comes back.
 */
#include "instruments/M000/FInstM0Window.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "instruments/FInstBase.h"
#include "instruments/M000/FInstM0SysData.h"
#include "platform/langmod/ULangLib.h"
#include "util/UCnvLib.h"
#include "util/UMulDiv.h"
#include "util/USafeFormat.h"
#include "util/UStrLib.h"

// Builds a flat list in which each node names its parent by index, so a parent has to be pushed
// before its children. The root is index 0 and the settings node is index 1.
std::vector<m0TreeNodeT> M0PageTree(const M0ModelT &m) {
  using P = M0WinPageET;
  std::vector<m0TreeNodeT> t;
  t.push_back({LangId(1120), 17, P::pgEmptyEC, -1});
  t.push_back({LangId(1125), 16, P::pgEmptyEC, 0});
  const int settings = 1;
  t.push_back({LangId(1240), 0, P::pgAltiEC, settings});
  t.push_back({LangId(1260), 1, P::pgVarioEC, settings});
  // The sound page hangs under the vario page, so its parent is the index the vario node has just
  // taken.
  const int vario = static_cast<int>(t.size()) - 1;
  t.push_back({LangId(1264), 2, P::pgSoundEC, vario});
  t.push_back({LangId(1360), 3, P::pgSpeedEC, settings});
  t.push_back({LangId(1361), 4, P::pgTempEC, settings});
  // When m.Is('D') or m.Is('E') holds, the GPS node gets another caption; the page it opens stays
  // pgGpsEC.
  t.push_back({(m.Is('D') || m.Is('E')) ? LangId(1677) : LangId(1362), 5, P::pgGpsEC, settings});
  if (m.Large()) t.push_back({LangId(1363), 6, P::pgCompEC, settings});
  t.push_back({LangId(1300), 7, P::pgInfoEC, settings});
  t.push_back({LangId(1280), 8, P::pgMemoryEC, settings});
  t.push_back({LangId(1364), 9, P::pgDisplayEC, settings});
  if (!m.Is('E')) t.push_back({LangId(1366), 10, P::pgPolarEC, settings});
  t.push_back({LangId(1367), 11, P::pgWaypointEC, 0});
  t.push_back({LangId(1622), 12, P::pgAirspaceEC, 0});
  t.push_back({LangId(1369), 13, P::pgServiceEC, 0});
  return t;
}

M0WinPageET M0PageAfterRebuild(const std::vector<m0TreeNodeT> &tree, std::optional<M0WinPageET> before) {
  // A first build (no page before) and a top node that showed the empty page both start on the
  // altimeter page.
  if (!before || *before == M0WinPageET::pgEmptyEC) return M0WinPageET::pgAltiEC;
  // Any node of the new tree that shows the same page keeps that page selected.
  for (const auto &n : tree)
    if (n.page == *before) return *before;
  // The flight computer and the polar page are the only pages a model can
  // lack; both are reached from GPS readings, so GPS takes their place.
  if (*before == M0WinPageET::pgCompEC || *before == M0WinPageET::pgPolarEC) return M0WinPageET::pgGpsEC;
  return M0WinPageET::pgAltiEC;
}

m0ButtonStatesT M0ButtonStates(M0WinPageET active, int varioPort, int modelType) {
  m0ButtonStatesT s;
  // The empty page hides all four buttons. On a shown page, load is always enabled. Receive and
  // send need a port above 0, and send and save need a model type other than 0. Example: port 0
  // and type 3 enable load and save only.
  s.shown = active != M0WinPageET::pgEmptyEC;
  s.load = s.shown;
  s.receive = s.shown && varioPort > 0;
  s.send = s.shown && varioPort > 0 && modelType != 0;
  s.save = s.shown && modelType != 0;
  return s;
}

M0DocumentET M0DocumentOf(M0WinPageET page) {
  switch (page) {
    case M0WinPageET::pgEmptyEC: return M0DocumentET::dcNoneEC;
    case M0WinPageET::pgWaypointEC: return M0DocumentET::dcWaypointsEC;
    case M0WinPageET::pgAirspaceEC: return M0DocumentET::dcAirspacesEC;
    case M0WinPageET::pgServiceEC: return M0DocumentET::dcServiceEC;
    // Every other page, the display page included, edits the one settings image.
    default: return M0DocumentET::dcImageEC;
  }
}

namespace {
std::string WithoutFirstAmpersand(std::string s) {
  if (auto p = s.find('&'); p != std::string::npos) s.erase(p, 1);
  return s;
}
}  // namespace

std::string M0WindowTitle(M0WinPageET active, const std::string &documentFileName, const std::string &title1201,
                          const std::string &title506) {
  // The empty page has no document, so it gets title506 without a file name.
  if (active == M0WinPageET::pgEmptyEC) return WithoutFirstAmpersand(title506);
  return WithoutFirstAmpersand(SafeFormat(title1201, {ShortenStr(documentFileName, 60)}));
}

m0ClockT M0Clock(int64_t utcSeconds, int offsetHours) {
  const std::time_t t = static_cast<std::time_t>(utcSeconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  m0ClockT c;
  c.utcHour = tm.tm_hour;
  c.minute = tm.tm_min;
  c.second = tm.tm_sec;
  // Example: UTC hour 2 with offset -5 gives -3, plus 24 = 21. UTC hour 22 with offset 3 gives 25,
  // which the loop wraps to 1.
  int local = tm.tm_hour + offsetHours;
  if (offsetHours < 0) local += 24;
  while (local > 23) local -= 24;
  while (local < 0) local += 24;  // an offset below -24 from a broken image
  c.localHour = local;
  c.year = tm.tm_year + 1900;
  c.month = tm.tm_mon + 1;
  c.day = tm.tm_mday;
  return c;
}

std::string M0ClockText(int hour, int minute, int second) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", hour, minute, second);
  return buf;
}

std::string M0VarioSimText(int varioCms, bool feetPerMinute, const std::string &unitText) {
  // The climb rate arrives in cm/s. Without feet per minute, 250 becomes 2.5 and shows as "2.50"
  // followed by the unit text.
  const double ms = varioCms / 100.0;
  if (feetPerMinute) return SafeFormat("%.0f%s", {ConvertUnit(5, ms), unitText});
  return SafeFormat("%.2f%s", {ms, unitText});
}

m0RgbT M0TonePanelColour(int varioCms) {
  // Scales the climb rate so that 1200 cm/s shifts the colour by 128. Example: 600 cm/s gives b =
  // 64, so red 191 and green and blue 64; -600 gives b = -64, so red 63 and green and blue 192.
  const int b = MulDiv(varioCms, 128, 1200);
  auto clamp = [](int x) { return std::clamp(x, 0, 255); };
  return {clamp(127 + b), clamp(128 - b), clamp(128 - b)};
}

bool M0CloseQuery(std::span<InstBaseCT *const> documents) {
  // Null entries are skipped. The first document whose SaveAs(true) returns false ends the loop,
  // so the documents after it are not asked.
  for (InstBaseCT *doc : documents)
    if (doc && !doc->SaveAs(true)) return false;
  return true;
}
