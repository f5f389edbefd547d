/*
 * Turns the main window's state into command states, keeps the recent-database list, counts busy
 * levels and picks a few values from the settings. ComputeCommandStates applies the main window's
 * rule first and then lets each entry of the active child override it. RecentDatabasesT compares
 * paths without regard to case. BusyOperationCT begins one busy level through its callback when it
 * is built, sends mode 0 calls while it lives, and ends the level when it is destroyed.
 */
#include "app/QBMainModel.h"
#include "util/UStrLib.h"

#include <algorithm>
#include <cctype>

namespace {

bool SameIgnoringCase(const std::string &a, const std::string &b) { return UpperAscii(a) == UpperAscii(b); }

}  // namespace

CommandStatesT ComputeCommandStates(const MainStateT &s) {
  CommandStatesT out;
  // Each command passed through set is marked as changed; a command that is never passed keeps
  // changes false, so the caller leaves it as it was.
  auto set = [&](ActionET a, bool on) {
    out.enabled[static_cast<int>(a)] = on;
    out.changes[static_cast<int>(a)] = true;
  };
  // The log book counts as open only when a child exists and the database window both exists and
  // is connected.
  const bool dbOpen = s.childCount > 0 && s.dbaseExists && s.dbaseConnected;
  const bool anyChild = s.childCount > 0;
  const ChildKindET k = s.active;

  set(ActionET::acDbOpen, !dbOpen);
  out.openDbMenu = !dbOpen;
  for (ActionET a : {ActionET::acDbClose, ActionET::acNew, ActionET::acNewPolar, ActionET::acOpenFile,
                     ActionET::acDbPack, ActionET::acDbBackup, ActionET::acOlc})
    set(a, dbOpen);
  set(ActionET::acReceive, dbOpen && k != ChildKindET::ckFlightListEC);
  set(ActionET::acSave, k == ChildKindET::ckFlightEC || k == ChildKindET::ckPolarEC);
  const bool printable = k == ChildKindET::ckDbaseEC || k == ChildKindET::ckFlightEC || k == ChildKindET::ckPolarEC;
  set(ActionET::acPrint, printable);
  set(ActionET::acPreview, printable);
  set(ActionET::acImport, false);
  set(ActionET::acExport, false);
  out.windowMenu = anyChild;
  out.closeChild = k != ChildKindET::ckNoneEC;
  for (ActionET a : {ActionET::acMDICascade, ActionET::acMDITile, ActionET::acMDIArrange, ActionET::acMDICloseAll})
    set(a, anyChild);
  set(ActionET::acVarioSetup, s.instrumentHasSettings);
  set(ActionET::acHelpContext, s.helpFileKnown);
  out.gpsSetup = false;
  out.toolDbase = dbOpen && k != ChildKindET::ckDbaseEC;
  out.toolZoomOff = false;
  // The New tool button makes a polar from a polar window, or from the database window while its
  // polar list has the focus.
  out.newMakesPolar = (k == ChildKindET::ckDbaseEC && s.dbaseFocusOnPolarList) || k == ChildKindET::ckPolarEC;
  out.googleEarthIsMain = k != ChildKindET::ckFlightEC;
  // The child's entries run last, so they override the main rule, even for Import and Export
  // (which the rule always turns off) and for commands the rule never sets; those then count as
  // changed.
  for (int i = 0; i < ActionCount; ++i)
    if (const std::optional<bool> on = s.child.states[static_cast<size_t>(i)]) set(static_cast<ActionET>(i), *on);
  return out;
}

void RecentDatabasesT::Load(const std::vector<std::string> &stored) {
  paths_.clear();
  for (const auto &p : stored) {
    // The loop uses continue rather than break: once four paths are kept, the remaining values are
    // read but skipped.
    if (p.empty() || paths_.size() >= MaxEntries) continue;
    if (std::none_of(paths_.begin(), paths_.end(), [&](const std::string &q) { return SameIgnoringCase(p, q); }))
      paths_.push_back(p);
  }
}

bool RecentDatabasesT::Add(const std::string &path) {
  if (path.empty()) return false;
  auto it = std::find_if(paths_.begin(), paths_.end(), [&](const std::string &q) { return SameIgnoringCase(path, q); });
  if (it != paths_.end()) {
    // The rotation moves the match to the front and keeps its stored spelling: A,B,C,D with
    // Add("c") gives C,A,B,D.
    std::rotate(paths_.begin(), it, it + 1);
    return false;
  }
  paths_.insert(paths_.begin(), path);
  // A fifth entry can only come from this insert, so at most the oldest path is dropped.
  if (paths_.size() > MaxEntries) paths_.resize(MaxEntries);
  return true;
}

void BusyStateT::Apply(int mode, bool hasText) {
  // Begin with text, then an inner begin without text: depth 2, still highlighted; the inner end
  // leaves depth 1 with highlighting off and hints shown.
  if (mode == 1) {
    if (depth_ == 0) hintsShown_ = false;
    if (hasText) highlighted_ = true;
    ++depth_;
  } else if (mode == -1) {
    depth_ = std::max(0, depth_ - 1);
    // Every end, also of an inner level, gives the status line back.
    highlighted_ = false;
    hintsShown_ = true;
  }
}

BusyOperationCT::BusyOperationCT(SetBusyT setBusy, const std::string *text, ShowErrorT showError)
    : setBusy_(std::move(setBusy)), showError_(std::move(showError)) {
  // The text is copied so that the pointer handed to setBusy stays valid for the object's whole
  // life.
  if (text) {
    text_ = *text;
    hasText_ = true;
  }
  if (setBusy_) setBusy_(hasText_ ? &text_ : nullptr, 1);
}

BusyOperationCT::~BusyOperationCT() {
  // Runs during exception unwinding too, so the level begun in the constructor always ends.
  if (setBusy_) setBusy_(nullptr, -1);
}

void BusyOperationCT::SetText(const std::string &text) {
  text_ = text;
  hasText_ = true;
  if (setBusy_) setBusy_(&text_, 0);
}

void BusyOperationCT::SetProgress(int) {
  // The value is ignored; repeating the current text is the only effect.
  if (setBusy_) setBusy_(hasText_ ? &text_ : nullptr, 0);
}

void BusyOperationCT::ShowError(const std::string &text) {
  // Only the first non-empty error reaches showError; later ones are dropped.
  if (text.empty() || errorShown_) return;
  errorShown_ = true;
  if (showError_) showError_(text);
}

std::string ManualPageFor(const std::string &languageModule) {
  std::string u = UpperAscii(languageModule);
  // GE is tested before FR, so a module text holding both gives the German page.
  if (u.find("GE") != std::string::npos) return "ReadMe_D.htm";
  if (u.find("FR") != std::string::npos) return "ReadMe_F.htm";
  return "ReadMe_E.htm";
}

int IconPixelsFor(int iconSizeSetting) {
  switch (iconSizeSetting) {
    case 1: return 24;
    case 2: return 32;
    default: return 16;
  }
}

qbRectT UsableMainWindowRect(const qbRectT &wanted, const qbRectT &screen) {
  qbRectT area = screen;
  if (area.Right <= area.Left || area.Bottom <= area.Top) area = {0, 0, 1024, 720};
  const int areaW = area.Right - area.Left, areaH = area.Bottom - area.Top;
  // On an area smaller than 640 x 400, the least size shrinks to the whole area.
  const int leastW = std::min(kUsableMainWidth, areaW), leastH = std::min(kUsableMainHeight, areaH);
  // Sides as wide numbers: a stored value may be near the end of int.
  const long long wantedW = static_cast<long long>(wanted.Right) - wanted.Left;
  const long long wantedH = static_cast<long long>(wanted.Bottom) - wanted.Top;
  // A wanted rect of 0,0,2000,1500 on 0,0,1280,1024 is cut to 1280 x 1024 and then clamped to 0,0,
  // filling the area.
  if (wantedW >= leastW && wantedH >= leastH) {
    const int w = static_cast<int>(std::min<long long>(wantedW, areaW));
    const int h = static_cast<int>(std::min<long long>(wantedH, areaH));
    const int x = static_cast<int>(std::clamp<long long>(wanted.Left, area.Left, area.Right - w));
    const int y = static_cast<int>(std::clamp<long long>(wanted.Top, area.Top, area.Bottom - h));
    return {x, y, x + w, y + h};
  }
  // With an 800 x 600 area, four fifths gives 640 x 480, centred at 80,60.
  const int w = std::max(leastW, areaW * 4 / 5), h = std::max(leastH, areaH * 4 / 5);
  const int x = area.Left + (areaW - w) / 2, y = area.Top + (areaH - h) / 2;
  return {x, y, x + w, y + h};
}
