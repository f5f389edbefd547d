/*
 * Lists the language modules found beside the program and converts between list entries and module
 * names, then carries the setup dialog's choices to and from the program-wide settings.
 * ForEachAppliedChoice pairs each list-driven setting with its choice, so CurrentSetupChoices
 * (which reads) and Apply (which writes) cover the same settings. A setupSessionT snapshots the
 * instrument type, port and OLC mode in Begin. The Changed methods and Apply alter the settings
 * while the dialog is open, and Close either keeps the changes or restores that snapshot.
 */
#include "app/QBSetupModel.h"
#include "util/UStrLib.h"

#include <algorithm>
#include <memory>
#include <system_error>

#include "app/QBIdentity.h"
#include "platform/langmod/RuntimeFiles.h"
#include "util/UWinLib.h"

namespace fs = std::filesystem;

namespace {

// "qbwresEN.LNG" -> "EN"; empty when the name is not QBWRes??.lng.
std::string LanguageCodeOfFile(const std::string &fileName) {
  const std::string upper = UpperAscii(fileName);
  // A match is exactly 12 characters: "QBWRES", a two-letter code, ".LNG". The code keeps the
  // file's own case, so "qbwresEN.LNG" gives "EN".
  if (upper.size() != 12 || upper.compare(0, 6, "QBWRES") != 0 || upper.compare(8, 4, ".LNG") != 0) return {};
  return fileName.substr(6, 2);
}

std::unique_ptr<std::vector<std::string>> g_languageList;

}  // namespace

std::string LanguageListEntry(std::string_view languageName, std::string_view storedName) {
  return UpperAscii(std::string(languageName) + "  (" + std::string(storedName) + ")");
}

std::vector<std::string> ScanLanguageModules(const fs::path &folder) {
  std::vector<std::pair<std::string, fs::path>> modules;  // upper-case file name, path
  std::error_code ec;
  // Any error while listing, such as a missing folder, ends the scan and leaves the list empty or
  // partial, without throwing.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (!it->is_regular_file(typeError)) continue;
    std::string name = it->path().filename().string();
    if (!LanguageCodeOfFile(name).empty()) modules.emplace_back(UpperAscii(name), it->path());
  }
  // Sorting by the upper-case name makes the list's order independent of the order in which the
  // folder's entries are listed.
  std::sort(modules.begin(), modules.end());
  std::vector<std::string> entries;
  for (const auto &[name, path] : modules) {
    std::string languageName;
    GetVersionString(path.string(), "LanguageName", languageName, 256);
    // A file "QBWResGE.lng" becomes an entry like "DEUTSCH  (QBWRESGE.DLL)", because
    // LanguageListEntry upper-cases the whole entry.
    entries.push_back(LanguageListEntry(languageName, "QBWRes" + LanguageCodeOfFile(path.filename().string()) + ".dll"));
  }
  return entries;
}

const std::vector<std::string> &LanguageModuleList() {
  // The folder is scanned on the first call only; after ReleaseLanguageModuleList, the next call
  // scans it again.
  if (!g_languageList) g_languageList = std::make_unique<std::vector<std::string>>(ScanLanguageModules(ProgramDir()));
  return *g_languageList;
}

void ReleaseLanguageModuleList() { g_languageList.reset(); }

std::string LanguageModuleOfEntry(std::string_view entry) {
  // "DEUTSCH  (QBWRESGE.DLL)". The name is the last part in parentheses: a
  // language name may hold parentheses of its own ("PORTUGUES (BRASIL)").
  std::size_t open = entry.rfind('(');
  if (open == std::string_view::npos) return {};
  std::size_t close = entry.find(')', open + 1);
  if (close == std::string_view::npos) return {};
  std::string_view name = entry.substr(open + 1, close - open - 1);
  // The module name is capped at 20 characters, the limit of LanguageDll. An entry without "(...)"
  // gives an empty name, which Apply ignores.
  return std::string(name.substr(0, std::min<std::size_t>(name.size(), 20)));
}

int LanguageEntryIndex(const std::vector<std::string> &entries, std::string_view module) {
  // -1 is returned only for an empty list. An empty or unmatched module falls back to the first
  // entry, 0. A match is any entry that contains the upper-case module name.
  if (entries.empty()) return -1;
  const std::string wanted = UpperAscii(module);
  if (!wanted.empty())
    for (std::size_t i = 0; i < entries.size(); ++i)
      if (entries[i].find(wanted) != std::string::npos) return static_cast<int>(i);
  return 0;
}

namespace {

// Calls visit(setting, choice) for every setting that Apply takes from a
// list's index: bars, icon size, status line, the units and the scales.
template <class Choices, class Visit>
void ForEachAppliedChoice(Choices &c, Visit visit) {
  qbGlobalsT &g = Globals();
  qbUnitsT &u = Units();
  qbScalesT &s = g.Scales;
  visit(g.SpeedBar, c.SpeedBar);
  visit(g.IconSize, c.IconSize);
  visit(g.StatusLine, c.StatusLine);
  visit(u.AltiUnit, c.AltiUnit);
  visit(u.VarioUnit, c.VarioUnit);
  visit(u.DistUnit, c.DistUnit);
  visit(u.SpeedUnit, c.SpeedUnit);
  visit(u.TempUnit, c.TempUnit);
  visit(u.CoordFormat, c.CoordFormat);
  visit(u.DateFormatSel, c.DateFormat);
  visit(s.Alti, c.ScaleAlti);
  visit(s.Vario, c.ScaleVario);
  visit(s.Speed, c.ScaleSpeed);
  visit(s.Temp, c.ScaleTemp);
  visit(s.Time, c.ScaleTime);
  visit(s.PolVario, c.ScalePolVario);
  visit(s.PolSpeed, c.ScalePolSpeed);
  visit(s.Ratio, c.ScaleRatio);
}

// A list's choice into its setting; nothing when nothing is selected.
template <class T>
void Take(T &setting, int choice) {
  // A negative choice means no selection, and the setting keeps its value.
  if (choice >= 0) setting = static_cast<T>(choice);
}

}  // namespace

setupChoicesT CurrentSetupChoices() {
  const qbGlobalsT &g = Globals();
  setupChoicesT c;
  ForEachAppliedChoice(c, [](const auto &setting, int &choice) { choice = setting; });
  c.VarioType = g.VarioType;
  c.Port = GetVarioPort();
  c.OlcMode = g.OlcMode;
  c.OlcCode = g.OlcCode;
  c.GoogleEarthTrack = g.GoogleEarthTrack;
  return c;
}

std::string CleanOlcCode(std::string_view typed) {
  // The code becomes part of IGC file names: letters and digits only.
  std::string code;
  for (char c : typed)
    if (((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && code.size() < 5) code += c;
  return code;
}

void setupSessionT::Begin() {
  type_ = Globals().VarioType;
  port_ = GetVarioPort();
  olcMode_ = Globals().OlcMode;
}

void setupSessionT::TypeChanged(int type) {
  // Types outside 0..255 are ignored, since VarioType is one byte.
  if (type >= 0 && type <= 255) Globals().VarioType = static_cast<std::uint8_t>(type);
}

void setupSessionT::PortChanged(int port) { SetVarioPort(port); }

void setupSessionT::OlcModeChanged(int mode) {
  if (mode >= 0) Globals().OlcMode = mode;
}

bool setupSessionT::Apply(const setupChoicesT &c) {
  qbGlobalsT &g = Globals();
  bool languageChanged = false;
  // No entry (no module beside the program): the language stays.
  std::string module = LanguageModuleOfEntry(c.LanguageEntry);
  if (!module.empty() && module != g.LanguageDll) {
    g.LanguageDll = module;
    languageChanged = true;
  }
  TypeChanged(c.VarioType);
  SetVarioPort(c.Port);
  OlcModeChanged(c.OlcMode);
  ForEachAppliedChoice(c, [](auto &setting, int choice) { Take(setting, choice); });
  ApplyDateFormat();

  // The snapshot moves to the applied values, so a later Close(false) reverts only to this Apply,
  // not to Begin.
  type_ = g.VarioType;
  port_ = c.Port;
  olcMode_ = g.OlcMode;
  return languageChanged;
}

void setupSessionT::Close(bool ok, const setupChoicesT &c) {
  qbGlobalsT &g = Globals();
  // The OLC code and the Google Earth track are written only on OK. A cancel restores the three
  // snapshot values, and whatever Apply already stored stays.
  if (ok) {
    g.OlcCode = CleanOlcCode(c.OlcCode);
    Take(g.IconSize, c.IconSize);
    Take(g.GoogleEarthTrack, c.GoogleEarthTrack);
  } else {
    g.VarioType = static_cast<std::uint8_t>(type_);
    SetVarioPort(port_);
    g.OlcMode = olcMode_;
  }
}
