// What the settings dialog decides without drawing anything: the list of
// language modules beside the program, and the session of one opening of the dialog: the choices
// that act at once (instrument type, port, contest mode) and their undo on
// Cancel, what Apply takes, and what only OK takes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/QBCnvLib.h"
#include "app/QBSetup.h"

// ---- Language modules ---------------------------------------------------------

// One entry of the language list: the module's language name, two blanks
// and the module's stored name in parentheses, all in upper case:
// ("English", "QBWResEN.dll") -> "ENGLISH  (QBWRESEN.DLL)".
std::string LanguageListEntry(std::string_view languageName, std::string_view storedName);

// The entries of every language module in `folder`: files named
// "QBWRes??.lng" (any case), in name order (case ignored), each listed by
// its header value "@LanguageName" (at most 256 characters; empty when the
// module has none) under the stored name "QBWRes??.dll" that the settings
// keep. Empty when the folder holds none or cannot be read.
std::vector<std::string> ScanLanguageModules(const std::filesystem::path &folder);

// The language list of the program folder, scanned at the first call of the
// run and kept until ReleaseLanguageModuleList.
const std::vector<std::string> &LanguageModuleList();
void ReleaseLanguageModuleList();

// The stored module name that an entry names: its text between the last "("
// and the ")" after it, at most 20 characters ("ENGLISH  (QBWRESEN.DLL)" ->
// "QBWRESEN.DLL"). Empty when the entry has no such part.
std::string LanguageModuleOfEntry(std::string_view entry);

// The entry to select for the module in use: the first entry whose text
// contains `module` in upper case, else 0; -1 for an empty list.
int LanguageEntryIndex(const std::vector<std::string> &entries, std::string_view module);

// ---- One opening of the dialog ------------------------------------------------

// What the dialog's controls hold, as stored values. A value below 0 means
// "nothing selected" and keeps the setting as it is.
struct setupChoicesT {
  std::string LanguageEntry;  // the selected language entry; empty: none
  int SpeedBar = -1;
  int IconSize = -1;
  int StatusLine = -1;
  int VarioType = -1;  // the type the selected model carries
  int Port = 0;        // the selected port; 0 for "(no port)" or none
  int OlcMode = -1;
  std::string OlcCode;  // as typed
  int GoogleEarthTrack = -1;
  int AltiUnit = -1, VarioUnit = -1, DistUnit = -1, SpeedUnit = -1, TempUnit = -1, CoordFormat = -1,
      DateFormat = -1;
  int ScaleAlti = -1, ScaleVario = -1, ScaleSpeed = -1, ScaleTemp = -1, ScaleTime = -1, ScalePolVario = -1,
      ScalePolSpeed = -1, ScaleRatio = -1;
};

// The settings (Globals(), Units(), GetVarioPort()) as the dialog shows them;
// the language entry is left empty (it depends on the list).
setupChoicesT CurrentSetupChoices();

// The contest code as stored: letters and digits of `typed` only, at most 5
// ("ab 1" -> "ab1").
std::string CleanOlcCode(std::string_view typed);

// The rules of one opening. Type, port and contest mode follow the user's
// picks at once (an instrument form started from the dialog sees them) and
// are put back by Cancel to what they were at the start or at the last
// Apply; everything else changes only on Apply or OK.
class setupSessionT {
 public:
  // At show: remembers the instrument type, the port (GetVarioPort) and the
  // contest mode for Cancel.
  void Begin();

  // The user picked a model (type < 0: none; the type stays), a port (0:
  // none), a contest mode (< 0: none).
  void TypeChanged(int type);
  void PortChanged(int port);
  void OlcModeChanged(int mode);

  // Apply and OK: language, bars, icon size, type, port, contest mode, the
  // seven units (and the date formats), the eight scales; type, port and
  // mode become the values Cancel goes back to. Returns true when the
  // language module changed (the new one is used from the next start).
  bool Apply(const setupChoicesT &choices);

  // End of the dialog. OK also takes the contest code, the icon size and the
  // Google Earth track; Cancel puts back type, port and contest mode.
  void Close(bool ok, const setupChoicesT &choices);

  int UndoType() const { return type_; }
  int UndoPort() const { return port_; }
  int UndoOlcMode() const { return olcMode_; }

 private:
  int type_ = 0;
  int port_ = 0;
  int olcMode_ = 0;
};
