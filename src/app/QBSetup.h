// The settings store of Quillbar: the settings object over the program's
// key (qbIniFileT), the program-wide settings it fills at start
// (LoadGlobals) and writes back at exit (SaveGlobals), the first-start data
// folder, and the date formats chosen in the settings.
//
// Every value is stored as text: integers in decimal, Booleans "1" or "0",
// real numbers with "." whatever the locale. A missing or unreadable value
// reads as its default; a number outside the choices a value offers reads
// as its default too.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/config/RegistryStore.h"

// A rectangle as stored: "%d,%d,%d,%d" (left, top, right, bottom).
struct qbRectT {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  friend bool operator==(const qbRectT &, const qbRectT &) = default;
};

// A font as stored: "%s, %d, %d, %d, %d" (name, size in points, style bits,
// colour as a decimal colour value 0x00BBGGRR, character set).
struct qbFontT {
  enum : int { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
  std::string Name = "Arial";
  int Size = 8;
  int Style = 0;
  int Color = 0;
  int Charset = 1;
  friend bool operator==(const qbFontT &, const qbFontT &) = default;
};

// The column layout of a list (a data grid over a data set): the data
// set's fields and the grid's columns, each showing one field.
struct qbGridFieldT {
  std::string Name;
  bool Visible = true;
  bool Sort = false;  // the field's sort mark (its tag)
  int Width = 64;     // width of a new column for this field
};
struct qbGridColumnT {
  int Field = -1;  // index into the fields; -1: none
  int Width = 64;
  bool Visible = true;
};
struct qbGridLayoutT {
  std::string Name;  // the grid's name: the settings subkey
  int Tag = 0;       // the default record number
  std::vector<qbGridFieldT> Fields;
  std::vector<qbGridColumnT> Columns;
};

// The settings object: a registry key with typed reads and writes. Reads
// never throw; writes throw ERegStoreError when the file cannot be written.
class qbIniFileT : public RegStoreCT {
 public:
  explicit qbIniFileT(std::string_view keyPath) : RegStoreCT(keyPath) {}

  std::string ReadString(std::string_view section, std::string_view name, std::string_view def) const;
  void WriteString(std::string_view section, std::string_view name, std::string_view value);
  // A decimal integer ("12", " -3 "); `def` when missing, not a number or
  // outside 32 bits.
  int ReadInteger(std::string_view section, std::string_view name, int def) const;
  void WriteInteger(std::string_view section, std::string_view name, long long value);
  // Integer not 0; `def` when missing or not a number. Written "1" / "0".
  bool ReadBool(std::string_view section, std::string_view name, bool def) const;
  void WriteBool(std::string_view section, std::string_view name, bool value);
  // A number with "."; `def` when missing or not a number.
  double ReadFloat(std::string_view section, std::string_view name, double def) const;
  void WriteFloat(std::string_view section, std::string_view name, double value);

  // The values as "%g" with ".", joined by "," ("20,60,1.5").
  void WriteFloats(std::string_view section, std::string_view name, const std::vector<double> &values);
  // Splits the text at "," or blank, empty pieces counted; element i of
  // `values` is set only when piece i is a number; pieces beyond the
  // vector's size are ignored.
  void ReadFloats(std::string_view section, std::string_view name, std::vector<double> &values) const;

  void WriteRect(std::string_view section, std::string_view name, const qbRectT &rect);
  // Each of the four pieces (split at "," or blank) that is a number
  // replaces that side of `rect`; the others keep their value.
  void ReadRect(std::string_view section, std::string_view name, qbRectT &rect) const;

  // Nothing when `font` is null.
  void WriteFont(std::string_view section, std::string_view name, const qbFontT *font);
  // Pieces split at ",": piece 0 is the name, taken as it stands; size,
  // style, colour and character set replace the font's values when they are
  // numbers. Nothing when the value is missing or `font` is null.
  void ReadFont(std::string_view section, std::string_view name, qbFontT *font) const;

  // Writes `recNr` and the layout into the subkey section\grid name: for
  // every column whose field exists and is visible, subkey "Col<position>"
  // with Field (name), Index (field position), Sort ("1" when marked, else
  // deleted), Width and Visible. Columns stored before beyond the current
  // count are removed.
  void WriteGridColumns(std::string_view section, const qbGridLayoutT &grid, int recNr);
  // Rebuilds the columns (one per field, in field order, with the field's
  // width and visibility), then for each position i with a stored "Col<i>":
  // the column shows the field at abs(Index) (a stored index beyond the
  // fields keeps the column's field), the field's sort mark := Sort, and the
  // column takes Width and Visible (defaults: current width, the field's
  // visibility). Result: the stored recNr, the grid's Tag when none.
  int ReadGridColumns(std::string_view section, qbGridLayoutT &grid) const;
};

// The polar point filter: limits and their switches. The limits persist in
// section "PolareFilter"; the switches start off at every start.
struct polarFilterT {
  double DynSpeed = 1.0;   // km/h, largest airspeed jump between measurements
  double SpeedMin = 20;    // km/h
  double SpeedMax = 60;    // km/h
  double DynSink = 0.2;    // m/s, largest sink jump between measurements
  double SinkMax = -0.2;   // m/s, least sinking sink allowed
  double SinkMin = -10;    // m/s, most sinking sink allowed
  double RatioMin = 1;
  double RatioMax = 10;
  std::int32_t ElimCount = 0;  // extreme sinks switched off at each end of a speed group
  bool DynSpeedOn = false, DynSinkOn = false, SpeedOn = false, SinkOn = false, RatioOn = false, ElimOn = false;
};

// The graph scales (section "Scales"); 0 is automatic everywhere.
struct qbScalesT {
  int Alti = 0;      // 0..2
  int Vario = 0;     // 0..2
  int Speed = 0;     // 0..3
  int Temp = 0;      // 0
  int Time = 0;      // 0..2
  int PolVario = 0;  // 0..2
  int PolSpeed = 0;  // 0..3
  int Ratio = 0;     // 0..4
};

// Switzerland's number in the country table of every log book the program
// makes, and the built-in default country of new places (Default\DefCntry).
// A log book names Switzerland by its abbreviation: a converted one keeps
// the old log book's numbers, where 41 may be another country or none; the
// log book's rules (the default country, the country of an imported place
// in the Swiss grid's area) look the abbreviation up and take 41 only where
// no country has it.
inline constexpr int kCountrySwitzerland = 41;
inline constexpr char kCountrySwitzerlandAbbr[] = "CH";

// The program-wide settings besides the folders (qbPaths of
// app/QBIdentity.h, which LoadGlobals fills too) and the instrument port
// (GetVarioPort / SetVarioPort). Folders end in "/".
struct qbGlobalsT {
  // Desktop
  std::string LanguageDll = "QBWRESGE.DLL";  // upper case, at most 20 characters
  int SpeedBar = 1;                          // 0 hidden, 1 top, 2 left
  int IconSize = 1;                          // 0 16, 1 24, 2 32 pixels
  int StatusLine = 1;                        // 0 hidden, 1 shown
  // Not stored
  std::string ProgramDir;  // the program's folder
  std::string HelpFile;    // the help book of the language, empty when none
  // Default
  int DefCntry = kCountrySwitzerland;
  int StartPlace = 0;
  int LandingPlace = 0;
  qbScalesT Scales;
  // Vario
  std::uint8_t VarioType = 0;
  int HandShake = 0;
  int Monitor = 1;
  std::uint16_t BufferSize = 65520;
  std::uint16_t CharTimeout = 500;
  std::uint16_t FuncTimeout = 10000;
  std::uint16_t SendDelay = 200;
  // OLC, GoogleEarth
  int OlcMode = 0;       // 0 manual, 1 automatic
  std::string OlcCode;   // at most 5 characters
  int GoogleEarthTrack = 0;  // 0..3
  polarFilterT PolarFilter;
};

// The settings in memory (built-in defaults until LoadGlobals).
qbGlobalsT &Globals();

// The settings object; null before LoadGlobals.
qbIniFileT *IniFile();

// Reads every setting of the program into Globals(), qbPaths, the
// instrument port and Units(): creates
// the settings object on `keyPath` when none exists, loads the language
// module, finds the help book, copies the machine's "Version", creates and
// fills the data folder on the first start, applies the date format. Never
// throws. A data folder or log book of the first start that cannot be made,
// a seed file that cannot be read among them (the program's empty log book
// missing from the run-time tree, a link to nothing, a file larger than
// the program reads, a log book that is none of the program's: empty, no
// database file, another database; named with the reason in a reader's
// words, and never copied), is told
// in one error box of its own in the loaded language; the reading goes on,
// with no data folder, log book, flight or configuration folder named in
// qbPaths (SaveGlobals stores them empty, and a folder stored empty reads
// as its default), and the next start tries again.
// The folder of the program's default files (qbPaths.DefaultDir) is named
// whatever happens. Any other failure ends the reading with one error box
// about the settings, and what was not read keeps its value.
// `languageLoaded`, when given, runs as soon as the language module is
// loaded, before any box of the reading (the program puts the system's
// words into that language there).
void LoadGlobals(std::string_view keyPath, const std::function<void()> &languageLoaded = {});

// The text of the error box in which the last LoadGlobals told why it named
// no data folder (the first start could not make it or its log book, or a
// failure stopped the reading before the folders): what a command that
// needs the flight folder shows when there is none. Empty when the folders
// were named, and before LoadGlobals.
const std::string &NoDataFolderText();

// Writes the values that LoadGlobals reads (sections Desktop, Units,
// Default, Scales, Vario, OLC, GoogleEarth, PolareFilter) in one update:
// those that changed in memory since LoadGlobals or the last SaveGlobals,
// and each other one only where the file still holds what it held then
// (a default where it held none), so that a value another program wrote
// meanwhile (the converter's log book) stays. Without LoadGlobals, every
// value. Throws ERegStoreError when the file cannot be written.
void SaveGlobals();

// The message to the user of a save of the settings that failed (`e` from
// SaveGlobals or another save through the settings object), in the loaded
// language: the file and why, or the settings that the file marks
// unchangeable. From LoadGlobals to ReleaseGlobals it is also the text
// of every error box of such a failure (ErrorTextOf).
std::string SettingsSaveErrorText(const std::exception &e);

// The error box of a save of the settings that the program makes on its
// own (the recent log books, the windows' layouts as they close) and that
// failed: SettingsSaveErrorText, shown once in a run. A settings file that
// cannot be written is told at the first such save and not again at each
// one after it; another failure is told in its own box.
void ShowSettingsSaveError(const std::exception &e);

// Drops the settings object and puts the built-in defaults back (end of the
// run; tests).
void ReleaseGlobals();

// Sets the process's date formats from Units().DateFormatSel: 0
// "dd.mm.yy" / "dd.mmm.yyyy" / ".", 1 "mm/dd/yy" / "mmm/dd/yyyy" / "/",
// other values the user's locale formats.
void ApplyDateFormat();

// The integer value "Edition" of the program key (1: the second brand);
// empty when it is missing, not a number, or cannot be read. Never throws.
std::optional<long long> ReadEditionValue(std::string_view keyPath);
