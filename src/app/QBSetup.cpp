#include "app/QBSetup.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>
#include <system_error>

#include "app/QBCnvLib.h"
#include "app/QBIdentity.h"
#include "app/QBLogBookTables.h"
#include "app/QBRegKeys.h"
#include "util/UCnvLib.h"
#include "util/UFileReplace.h"
#include "util/UInputFile.h"
#include "platform/config/UserFolders.h"
#include "platform/db/DbDatabase.h"
#include "platform/langmod/FileReadText.h"
#include "platform/langmod/RuntimeFiles.h"
#include "platform/serial/UComPortTable.h"
#include "platform/langmod/ULangLib.h"
#include "util/UNumText.h"
#include "util/USafeFormat.h"
#include "util/UStrLib.h"
#include "util/UUserDialogs.h"
#include "util/UUtf8.h"

namespace fs = std::filesystem;
using namespace qbreg;

namespace {

std::unique_ptr<qbIniFileT> g_iniFile;

// The text of the box in which this run's start told why it names no data
// folder; empty when it names one.
std::string g_noDataFolderText;

std::string WithSlash(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

std::optional<int> ToInt(std::string_view text) {
  auto v = ParseIntDot(text);
  if (!v || *v < INT32_MIN || *v > INT32_MAX) return std::nullopt;
  return static_cast<int>(*v);
}

// A real number of a setting: written with ".", read also with the
// locale's decimal separator (a value typed in by hand).
std::optional<double> ToFloat(std::string_view text) {
  if (auto v = ParseFloatDot(text)) return v;
  char sep = GetCnvLocale().DecimalSeparator;
  if (sep == '.') return std::nullopt;
  std::string dotted(text);
  std::replace(dotted.begin(), dotted.end(), sep, '.');
  return ParseFloatDot(dotted);
}

// An integer setting that offers the choices lo..hi; anything else is `def`.
int ReadChoice(const qbIniFileT &ini, const char *section, const char *name, int def, int lo, int hi) {
  int v = ini.ReadInteger(section, name, def);
  return v < lo || v > hi ? def : v;
}

// "QBW432GE.DLL" -> "QBWRESGE.DLL": the stored module name as the program uses it.
std::string LanguageModuleName(std::string stored) {
  std::string name = Utf8Prefix(UpperAscii(std::move(stored)), 20);
  if (std::size_t at = name.find("QBW432"); at != std::string::npos) name.replace(at, 6, "QBWRES");
  name = Utf8Prefix(name, 20);
  // The setting names a file in the program folder: a folder part or ".."
  // could point anywhere, so such a value is refused.
  return IsBareFileName(name) ? name : UpperAscii(qbGlobalsT().LanguageDll);
}

std::string HelpBookFor(const std::string &module) {
  std::string stem = module.substr(0, module.rfind('.'));
  if (auto path = ResolveRuntimeFile(stem + ".CHM", RuntimeFileKindET::rfHelpEC)) return path->string();
  if (auto path = ResolveRuntimeFile("QBWResEN.chm", RuntimeFileKindET::rfHelpEC)) return path->string();
  return {};
}

// Why a settings file was not read, in the loaded language where the
// reason has a text.
std::string UnreadFileReason(const RegFileProblemT &problem) {
  switch (problem.error) {
    case EISDIR: return GetLangStr(6471);
    case EINVAL: return GetLangStr(6472);
    case EFBIG:
      // A file that grew past the bound while it was read: its size at the open says nothing.
      if (problem.size > RegStoreCT::kMaxFileBytes)
        return FormatLangStr(6473, {IntToStrDot(static_cast<long long>(problem.size)),
                                    IntToStrDot(static_cast<long long>(RegStoreCT::kMaxFileBytes))});
      return problem.reason;
    default: return problem.reason;
  }
}

std::string WriteFailureReason(const RegStoreFailureT &failure) {
  return FileWriteReason(failure.error, failure.reason);
}

// A settings file that is there but was not read (a FIFO, a folder, a file
// too large or not readable) is named with the reason; the program goes on
// with its defaults, and the user's file is left as it is for the user to
// repair: what this run changes stays in memory.
void ReportUnreadSettingsFiles(qbIniFileT &ini) {
  if (auto problem = ini.UserFileProblem()) {
    ShowMessage(FormatLangStr(6470, {problem->file.string(), UnreadFileReason(*problem)}), MsgIconET::miWarningEC);
    ini.KeepUnreadUserFile();
  }
  if (auto problem = ini.MachineFileProblem())
    ShowMessage(FormatLangStr(6474, {problem->file.string(), UnreadFileReason(*problem)}), MsgIconET::miWarningEC);
}

// The data folder that could not be made, and why, in the loaded language.
std::runtime_error DataFolderError(const fs::path &dataDir, const std::string &reason) {
  return std::runtime_error(SafeFormat(TranslateStr("{1858:0}"), {dataDir.string(), reason}));
}

std::runtime_error DataFolderError(const fs::path &dataDir, const std::error_code &ec) {
  return DataFolderError(dataDir, FileWriteReason(ec.value()));
}

// The largest file of the seed folder that is copied: far above the empty
// log book it holds.
constexpr std::uint64_t kMaxSeedFileBytes = 64 * 1024 * 1024;

// The log book of the first start: this file of the seed, at the top of the
// data folder.
constexpr const char *kFirstLogBook = "Quillbar.qbdb";

// Why the seed's log book, read as `image`, is no log book of the program
// to copy, as the end of a sentence (a reader's words, as SeedReadReason);
// empty when it is one. Checked in memory against every table the log
// book's open opens: the copy is what was checked.
std::optional<std::string> SeedLogBookFault(std::string_view image) {
  std::vector<std::string_view> tables;
  for (const logBookTableT &t : kLogBookTables) tables.emplace_back(t.name);
  std::vector<std::string> missing;
  const auto why = db::WhyImageLacksTables(image, tables, &missing);
  if (!why) return std::nullopt;
  switch (*why) {
    case db::OpenFailure::Empty: return TranslateStr("{30440:0}");
    case db::OpenFailure::NotADatabase: return TranslateStr("{30440:1}");
    case db::OpenFailure::NotALogBook:
      // A database without the flight table is none of the program's.
      if (std::find(missing.begin(), missing.end(), kLogBookFlightTable) != missing.end())
        return TranslateStr("{30440:2}");
      return SafeFormat(TranslateStr(missing.size() == 1 ? "{30440:4}" : "{30440:5}"), {JoinedTableNames(missing)});
    default: return TranslateStr("{30440:3}");
  }
}

// Why a name of the seed could not be read (`error` an errno value), in the
// loaded language, as the end of a sentence: a reader's words ("the file
// does not exist", "more than the 67108864 bytes that Quillbar reads of
// it"), never those of a failed write.
std::string SeedReadReason(const fs::path &path, int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR: {
      // A link whose target is gone (a package that lost the file): where it
      // points, for the user to look there.
      std::error_code ec;
      if (fs::is_symlink(path, ec)) {
        fs::path to = fs::read_symlink(path, ec);
        if (!ec) {
          if (to.is_relative()) to = (path.parent_path() / to).lexically_normal();
          return SafeFormat(TranslateStr("{30434:1}"), {to.string()});
        }
      }
      return TranslateStr("{30434:0}");
    }
    case EFBIG:
      return SafeFormat(TranslateStr("{30434:2}"), {IntToStrDot(static_cast<long long>(kMaxSeedFileBytes))});
    case EACCES:
    case EPERM: return TranslateStr("{30434:3}");
    case EISDIR: return TranslateStr("{30434:4}");
    case EINVAL: return TranslateStr("{30434:5}");
    case ELOOP: return TranslateStr("{30434:6}");
    case EIO: return TranslateStr("{30434:8}");
    default: return SafeFormat(TranslateStr("{30434:7}"), {error});
  }
}

// The sentence `text` (the seed's log book 30431, another file of it 30432,
// the seed folder 30433) naming `path`, with SeedReadReason.
std::runtime_error SeedReadError(int text, const fs::path &path, int error) {
  return std::runtime_error(FormatLangStr(text, {path.string(), SeedReadReason(path, error)}));
}

// Copies the seed's file `from` to `to` in the data folder through the
// replace routine: a copy that fails (a full disk) leaves nothing under
// the name, and the next start copies the file again. A seed file that
// cannot be read is told as such, naming it; a failed write of the log
// book as the log book's, any other as a file of the folder's.
void CopySeedFile(const fs::path &from, const fs::path &to, const fs::path &dataDir) {
  const bool logBook = to == dataDir / kFirstLogBook;
  const inputFileT seed = ReadInputFile(from.string(), kMaxSeedFileBytes);
  if (!seed.ok()) throw SeedReadError(logBook ? LangId(30431) : LangId(30432), from, seed.error);
  // An empty or text file, or another program's database, copied as the
  // user's log book would fail every start from then on.
  if (logBook)
    if (auto fault = SeedLogBookFault(seed.bytes))
      throw std::runtime_error(FormatLangStr(30431, {from.string(), *fault}));
  try {
    WriteFileReplacing(to.string(), seed.bytes);
  } catch (const std::system_error &e) {
    throw std::runtime_error(FormatLangStr(logBook ? 30430 : 30340, {to.string(), FileWriteReason(e.code().value())}));
  }
}

// Copies the seed folder into the data folder; files already there stay as
// they are. The log book is copied last and on its own: a seed without it
// (a run-time tree that lost it) is told as a file of the seed that cannot
// be read, not taken for a first start that made everything.
void CopySeed(const fs::path &seed, const fs::path &dataDir) {
  const auto unreadFolder = [&](const std::error_code &ec) {
    throw SeedReadError(LangId(30433), seed, ec.value());
  };
  // A link that leads nowhere yet (the log book kept on another disk) is
  // written through, as a save writes it: its target is made.
  const auto copyUnlessThere = [&](const fs::path &from, const fs::path &to) {
    std::error_code ec;
    if (fs::exists(to, ec)) return;
    if (ec) throw DataFolderError(dataDir, ec);
    CopySeedFile(from, to, dataDir);
  };
  std::error_code ec;
  if (!fs::is_directory(seed, ec)) {
    std::error_code there;
    if (fs::exists(seed, there)) throw DataFolderError(dataDir, FormatLangStr(30442, {seed.string()}));
    throw DataFolderError(dataDir, SafeFormat(TranslateStr("{1858:2}"), {seed.string()}));
  }
  fs::recursive_directory_iterator it(seed, fs::directory_options::none, ec), end;
  if (ec) unreadFolder(ec);
  for (; it != end; it.increment(ec)) {
    if (ec) unreadFolder(ec);
    const fs::path rel = it->path().lexically_relative(seed);
    if (rel == kFirstLogBook) {
      it.disable_recursion_pending();
      continue;
    }
    const fs::path target = dataDir / rel;
    // Through links; a link of the seed that leads nowhere is a file that
    // cannot be read, and its read says so.
    const fs::file_status status = it->status(ec);
    if (ec && status.type() != fs::file_type::not_found)
      throw SeedReadError(LangId(30432), it->path(), ec.value());
    ec.clear();
    if (fs::is_directory(status)) {
      fs::create_directories(target, ec);
      if (ec) throw DataFolderError(dataDir, FolderMakeReason(target, ec.value()));
    } else {
      copyUnlessThere(it->path(), target);
    }
  }
  if (ec) unreadFolder(ec);
  copyUnlessThere(seed / kFirstLogBook, dataDir / kFirstLogBook);
}

// The first-start data folder: <documents>/Quillbar/ with Config and
// Flights, filled from the seed folder.
std::string MakeDataFolder(const fs::path &seed) {
  std::error_code ec;
  fs::path docs = UserDocumentsDir(ec);
  if (ec) throw std::runtime_error(SafeFormat(TranslateStr("{1858:1}"), {docs.string(), FileWriteReason(ec.value())}));
  fs::path data = docs / "Quillbar";
  for (const char *sub : {"", "Config", "Flights"}) {
    fs::create_directories(data / sub, ec);
    if (ec) throw DataFolderError(data, FolderMakeReason(data / sub, ec.value()));
  }
  CopySeed(seed, data);
  return WithSlash(data.string());
}

// A folder setting (flights, configuration): the stored folder, or
// data folder + `sub` by default, also where the setting is stored empty
// (as a start that named no data folder leaves it), which is no folder:
// "" must never become "/"; the data folder when it does not exist.
std::string ReadFolder(const qbIniFileT &ini, const char *name, const std::string &dataDir, const char *sub) {
  std::string stored = StoredPathToNative(ini.ReadString(kSecDesktop, name, ""));
  std::string dir = WithSlash(stored.empty() ? dataDir + sub : stored);
  std::error_code ec;
  return fs::is_directory(dir, ec) ? dir : dataDir;
}

// "20.00, 60.00, 1.00" into the three numbers; pieces that are no number
// leave theirs as they are.
void ReadTriple(const qbIniFileT &ini, const char *name, std::initializer_list<double *> into) {
  std::string def;
  for (double *v : into) def += (def.empty() ? "" : ", ") + SafeFormat("%.2f", {*v});
  std::string text = ini.ReadString(kSecPolareFilter, name, def);
  int i = 0;
  for (double *v : into)
    if (auto x = ToFloat(ExtractToken(text, ",", i++))) *v = *x;
}

std::string Triple(std::initializer_list<double> values) {
  std::string text;
  for (double v : values) text += (text.empty() ? "" : ", ") + SafeFormat("%.2f", {v});
  return text;
}

}  // namespace

// ---- qbIniFileT ---------------------------------------------------------------

std::string qbIniFileT::ReadString(std::string_view section, std::string_view name, std::string_view def) const {
  auto v = Read(section, name);
  return v ? *v : std::string(def);
}

void qbIniFileT::WriteString(std::string_view section, std::string_view name, std::string_view value) {
  Write(section, name, value);
}

int qbIniFileT::ReadInteger(std::string_view section, std::string_view name, int def) const {
  auto v = Read(section, name);
  if (!v) return def;
  return ToInt(*v).value_or(def);
}

void qbIniFileT::WriteInteger(std::string_view section, std::string_view name, long long value) {
  Write(section, name, IntToStrDot(value));
}

bool qbIniFileT::ReadBool(std::string_view section, std::string_view name, bool def) const {
  return ReadInteger(section, name, def ? 1 : 0) != 0;
}

void qbIniFileT::WriteBool(std::string_view section, std::string_view name, bool value) {
  Write(section, name, value ? "1" : "0");
}

double qbIniFileT::ReadFloat(std::string_view section, std::string_view name, double def) const {
  auto v = Read(section, name);
  if (!v) return def;
  return ToFloat(*v).value_or(def);
}

void qbIniFileT::WriteFloat(std::string_view section, std::string_view name, double value) {
  Write(section, name, FloatToStrDot(value));
}

void qbIniFileT::WriteFloats(std::string_view section, std::string_view name, const std::vector<double> &values) {
  std::string text;
  for (std::size_t i = 0; i < values.size(); ++i) text += (i ? "," : "") + SafeFormat("%g", {values[i]});
  Write(section, name, text);
}

void qbIniFileT::ReadFloats(std::string_view section, std::string_view name, std::vector<double> &values) const {
  auto text = Read(section, name);
  if (!text) return;
  for (std::size_t i = 0; i < values.size(); ++i)
    if (auto v = ToFloat(ExtractToken(*text, ", ", static_cast<int>(i)))) values[i] = *v;
}

void qbIniFileT::WriteRect(std::string_view section, std::string_view name, const qbRectT &rect) {
  Write(section, name, SafeFormat("%d,%d,%d,%d", {rect.Left, rect.Top, rect.Right, rect.Bottom}));
}

void qbIniFileT::ReadRect(std::string_view section, std::string_view name, qbRectT &rect) const {
  auto text = Read(section, name);
  if (!text) return;
  int *sides[] = {&rect.Left, &rect.Top, &rect.Right, &rect.Bottom};
  for (int i = 0; i < 4; ++i)
    if (auto v = ToInt(ExtractToken(*text, ", ", i))) *sides[i] = *v;
}

void qbIniFileT::WriteFont(std::string_view section, std::string_view name, const qbFontT *font) {
  if (!font) return;
  Write(section, name,
        SafeFormat("%s, %d, %d, %d, %d", {font->Name, font->Size, font->Style, font->Color, font->Charset}));
}

void qbIniFileT::ReadFont(std::string_view section, std::string_view name, qbFontT *font) const {
  if (!font) return;
  auto text = Read(section, name);
  if (!text) return;
  font->Name = ExtractToken(*text, ",", 0);
  int *parts[] = {&font->Size, &font->Style, &font->Color, &font->Charset};
  for (int i = 0; i < 4; ++i)
    if (auto v = ToInt(ExtractToken(*text, ",", i + 1))) *parts[i] = *v;
}

void qbIniFileT::WriteGridColumns(std::string_view section, const qbGridLayoutT &grid, int recNr) {
  std::string sub = std::string(section) + "\\" + grid.Name;
  UpdateScope scope(*this);
  WriteInteger(sub, kValRecNr, recNr);
  for (std::size_t i = 0; i < grid.Columns.size(); ++i) {
    const qbGridColumnT &col = grid.Columns[i];
    if (col.Field < 0 || col.Field >= static_cast<int>(grid.Fields.size())) continue;
    const qbGridFieldT &field = grid.Fields[static_cast<std::size_t>(col.Field)];
    if (!field.Visible) continue;
    std::string key = sub + "\\" + SafeFormat(kKeyColumnFormat, {static_cast<int>(i)});
    WriteString(key, kValColField, field.Name);
    WriteInteger(key, kValColIndex, col.Field);
    if (field.Sort)
      WriteString(key, kValColSort, "1");
    else
      DeleteValue(key, kValColSort);
    WriteInteger(key, kValColWidth, col.Width);
    WriteBool(key, kValColVisible, col.Visible);
  }
  scope.Commit();
}

int qbIniFileT::ReadGridColumns(std::string_view section, qbGridLayoutT &grid) const {
  std::string sub = std::string(section) + "\\" + grid.Name;
  int recNr = ReadInteger(sub, kValRecNr, grid.Tag);
  grid.Columns.clear();
  for (std::size_t f = 0; f < grid.Fields.size(); ++f)
    grid.Columns.push_back({static_cast<int>(f), grid.Fields[f].Width, grid.Fields[f].Visible});
  for (std::size_t i = 0; i < grid.Columns.size(); ++i) {
    qbGridColumnT &col = grid.Columns[i];
    std::string key = sub + "\\" + SafeFormat(kKeyColumnFormat, {static_cast<int>(i)});
    long long index = std::llabs(static_cast<long long>(ReadInteger(key, kValColIndex, col.Field)));
    // An index beyond the fields (a layout stored for another table) keeps the column's field.
    if (index < static_cast<long long>(grid.Fields.size())) col.Field = static_cast<int>(index);
    qbGridFieldT &field = grid.Fields[static_cast<std::size_t>(col.Field)];
    field.Sort = ReadBool(key, kValColSort, false);
    col.Width = ReadInteger(key, kValColWidth, col.Width);
    col.Visible = ReadBool(key, kValColVisible, field.Visible);
  }
  return recNr;
}

// ---- Globals ----------------------------------------------------------------

qbGlobalsT &Globals() {
  static qbGlobalsT globals;
  return globals;
}

qbIniFileT *IniFile() { return g_iniFile.get(); }

void ApplyDateFormat() {
  switch (Units().DateFormatSel) {
    case 0:
      SetDateFormat({"dd.mm.yy", "dd.mmm.yyyy", '.'});
      break;
    case 1:
      SetDateFormat({"mm/dd/yy", "mmm/dd/yyyy", '/'});
      break;
    default:
      SetDateFormat(SystemDateFormat());
      break;
  }
}

namespace {

// One value that SaveGlobals stores, as the file holds it.
struct StoredValueT {
  const char *section;
  const char *name;
  std::string text;
};

// The values of the settings in memory that SaveGlobals stores.
std::vector<StoredValueT> GlobalValues() {
  const qbGlobalsT &g = Globals();
  const qbUnitsT &u = Units();
  const polarFilterT &f = g.PolarFilter;
  const auto n = [](long long v) { return IntToStrDot(v); };
  return {
      {kSecDesktop, kValLanguageDll, Utf8Prefix(UpperAscii(g.LanguageDll), 20)},
      {kSecDesktop, kValSpeedBar, n(g.SpeedBar)},
      {kSecDesktop, kValIconSize, n(g.IconSize)},
      {kSecDesktop, kValStatusLine, n(g.StatusLine)},
      {kSecDesktop, kValDataDir, qbPaths.DataDir},
      {kSecDesktop, kValDatabase, qbPaths.Database},
      {kSecDesktop, kValConfigDir, qbPaths.ConfigDir},
      {kSecDesktop, kValFlightDir, qbPaths.FlightDir},

      {kSecUnits, kValUnitAlti, n(u.AltiUnit)},
      {kSecUnits, kValUnitVario, n(u.VarioUnit)},
      {kSecUnits, kValUnitDist, n(u.DistUnit)},
      {kSecUnits, kValUnitSpeed, n(u.SpeedUnit)},
      {kSecUnits, kValUnitTemp, n(u.TempUnit)},
      {kSecUnits, kValUnitCoord, n(u.CoordFormat)},
      {kSecUnits, kValUnitDate, n(u.DateFormatSel)},

      {kSecDefault, kValDefCntry, n(g.DefCntry)},
      {kSecDefault, kValStartPlace, n(g.StartPlace)},
      {kSecDefault, kValLandingPlace, n(g.LandingPlace)},

      {kSecScales, kValScaleAlti, n(g.Scales.Alti)},
      {kSecScales, kValScaleVario, n(g.Scales.Vario)},
      {kSecScales, kValScaleSpeed, n(g.Scales.Speed)},
      {kSecScales, kValScaleTemp, n(g.Scales.Temp)},
      {kSecScales, kValScaleTime, n(g.Scales.Time)},
      {kSecScales, kValScalePolVario, n(g.Scales.PolVario)},
      {kSecScales, kValScalePolSpeed, n(g.Scales.PolSpeed)},
      {kSecScales, kValScaleRatio, n(g.Scales.Ratio)},

      {kSecVario, kValVarioType, n(g.VarioType)},
      {kSecVario, kValComPort, n(GetVarioPort())},
      {kSecVario, kValHandShake, n(g.HandShake)},
      {kSecVario, kValMonitor, n(g.Monitor)},
      {kSecVario, kValBufferSize, n(g.BufferSize)},
      {kSecVario, kValCharTimeout, n(g.CharTimeout)},
      {kSecVario, kValFuncTimeout, n(g.FuncTimeout)},
      {kSecVario, kValSendDelay, n(g.SendDelay)},

      {kSecOlc, kValOlcMode, n(g.OlcMode)},
      {kSecOlc, kValOlcCode, Utf8Prefix(g.OlcCode, 5)},
      {kSecGoogleEarth, kValGoogleEarthTrack, n(g.GoogleEarthTrack)},

      {kSecPolareFilter, kValFilterSpeed, Triple({f.SpeedMin, f.SpeedMax, f.DynSpeed})},
      {kSecPolareFilter, kValFilterVario, Triple({f.SinkMax, f.SinkMin, f.DynSink})},
      {kSecPolareFilter, kValFilterRatio, Triple({f.RatioMin, f.RatioMax})},
      {kSecPolareFilter, kValFilterElim, n(f.ElimCount)},
  };
}

// "Desktop\Database" of a stored value.
std::string SettingKey(const StoredValueT &value) { return std::string(value.section) + "\\" + value.name; }

// A value of GlobalValues as the run settled it: its text in memory after
// LoadGlobals or the last SaveGlobals, and what the file held then.
struct SettledValueT {
  std::string text;
  std::optional<std::string> held;
};

// The settled values by SettingKey; empty outside a run.
std::optional<std::map<std::string, SettledValueT>> g_settledValues;

// What the file holds of GlobalValues now.
std::map<std::string, std::optional<std::string>> HeldValues(const qbIniFileT &ini) {
  std::map<std::string, std::optional<std::string>> held;
  for (const StoredValueT &v : GlobalValues()) held[SettingKey(v)] = ini.Read(v.section, v.name);
  return held;
}

void SettleGlobalValues(std::map<std::string, std::optional<std::string>> held) {
  std::map<std::string, SettledValueT> values;
  for (const StoredValueT &v : GlobalValues()) values[SettingKey(v)] = {v.text, std::move(held[SettingKey(v)])};
  g_settledValues = std::move(values);
}

}  // namespace

void LoadGlobals(std::string_view keyPath, const std::function<void()> &languageLoaded) {
  qbGlobalsT &g = Globals();
  // What the file holds before the values are read: a value another
  // program changes from here on is not written over at the close.
  std::map<std::string, std::optional<std::string>> held;
  g.ProgramDir = WithSlash(ProgramDir().string());
  // Beside the program, whatever becomes of the settings and the data folder.
  qbPaths.DefaultDir = g.ProgramDir + "Default";
  g_noDataFolderText.clear();
  // Whether the folders of the data folder were settled (named, or told why
  // not) before a failure stopped the reading.
  bool foldersSettled = false;
  // A settings value that a window's write could not store is told in the
  // loaded language, wherever the failure is shown.
  SetErrorTextOf([](const std::exception &e) {
    return dynamic_cast<const ERegStoreError *>(&e) ? SettingsSaveErrorText(e) : std::string(e.what());
  });
  try {
    if (!g_iniFile) g_iniFile = std::make_unique<qbIniFileT>(keyPath);
    qbIniFileT &ini = *g_iniFile;
    held = HeldValues(ini);

    g.LanguageDll = LanguageModuleName(ini.ReadString(kSecDesktop, kValLanguageDll, g.LanguageDll));
    InitLanguage(g.LanguageDll, "");
    if (languageLoaded) languageLoaded();
    g.HelpFile = HelpBookFor(g.LanguageDll);
    ReportUnreadSettingsFiles(ini);

    g.SpeedBar = ReadChoice(ini, kSecDesktop, kValSpeedBar, g.SpeedBar, 0, 2);
    g.IconSize = ReadChoice(ini, kSecDesktop, kValIconSize, g.IconSize, 0, 2);
    g.StatusLine = ReadChoice(ini, kSecDesktop, kValStatusLine, g.StatusLine, 0, 1);

    // The machine's "Version" is copied to the user's key when they differ.
    std::string machineVersion = Utf8Prefix(ini.ReadMachine(kSecRoot, kValVersion).value_or(""), 260);
    std::string userVersion = Utf8Prefix(ini.ReadString(kSecRoot, kValVersion, ""), 260);
    if (machineVersion != userVersion) {
      try {
        ini.WriteString(kSecRoot, kValVersion, machineVersion);
      } catch (const ERegStoreError &) {
        // Only a record of the installed version; the settings read on.
      }
    }

    fs::path seed = (ProgramDir() / ".." / "Data").lexically_normal();
    std::string dataDirValue = StoredPathToNative(ini.ReadString(kSecDesktop, kValDataDir, ""));
    std::string databaseValue = StoredPathToNative(ini.ReadString(kSecDesktop, kValDatabase, ""));
    std::string dataDir = qbPaths.DataDir;
    bool dataFolderMade = true;
    if (dataDirValue.empty() && databaseValue.empty()) {
      try {
        dataDir = MakeDataFolder(seed);
      } catch (const std::exception &e) {
        // A data folder or log book that could not be made is told on its
        // own, in the loaded language, and the other settings are read on.
        // No folder of the data folder and no log book is named: the run
        // starts without them, and the next start makes what is missing.
        g_noDataFolderText = e.what();
        ShowMessage(g_noDataFolderText, MsgIconET::miErrorEC);
        dataFolderMade = false;
      }
    } else if (dataDirValue.empty()) {
      // A log book named without a data folder (as the converter leaves
      // it): its folder is the data folder, not the root folder.
      dataDir = fs::absolute(fs::path(databaseValue)).parent_path().string();
    }
    if (dataFolderMade) {
      qbPaths.DataDir = WithSlash(dataDirValue.empty() ? dataDir : dataDirValue);
      qbPaths.Database = databaseValue.empty()
                             ? (fs::path(qbPaths.DataDir) / kFirstLogBook).lexically_normal().string()
                             : databaseValue;
      qbPaths.FlightDir = ReadFolder(ini, kValFlightDir, qbPaths.DataDir, "Flights");
      qbPaths.ConfigDir = ReadFolder(ini, kValConfigDir, qbPaths.DataDir, "Config");
    }
    foldersSettled = true;

    qbUnitsT &u = Units();
    u.AltiUnit = static_cast<std::uint8_t>(ReadChoice(ini, kSecUnits, kValUnitAlti, u.AltiUnit, 0, 1));
    u.VarioUnit = static_cast<std::uint8_t>(ReadChoice(ini, kSecUnits, kValUnitVario, u.VarioUnit, 0, 1));
    u.DistUnit = static_cast<std::uint8_t>(ReadChoice(ini, kSecUnits, kValUnitDist, u.DistUnit, 0, 1));
    u.SpeedUnit = static_cast<std::uint8_t>(ReadChoice(ini, kSecUnits, kValUnitSpeed, u.SpeedUnit, 0, 2));
    u.TempUnit = static_cast<std::uint8_t>(ReadChoice(ini, kSecUnits, kValUnitTemp, u.TempUnit, 0, 1));
    u.CoordFormat = static_cast<std::uint8_t>(ReadChoice(ini, kSecUnits, kValUnitCoord, u.CoordFormat, 0, 4));
    u.DateFormatSel = static_cast<std::uint8_t>(ReadChoice(ini, kSecUnits, kValUnitDate, u.DateFormatSel, 0, 255));
    ApplyDateFormat();

    g.DefCntry = ini.ReadInteger(kSecDefault, kValDefCntry, g.DefCntry);
    g.StartPlace = ini.ReadInteger(kSecDefault, kValStartPlace, g.StartPlace);
    g.LandingPlace = ini.ReadInteger(kSecDefault, kValLandingPlace, g.LandingPlace);
    qbScalesT &s = g.Scales;
    s.Alti = ReadChoice(ini, kSecScales, kValScaleAlti, s.Alti, 0, 2);
    s.Vario = ReadChoice(ini, kSecScales, kValScaleVario, s.Vario, 0, 2);
    s.Speed = ReadChoice(ini, kSecScales, kValScaleSpeed, s.Speed, 0, 3);
    s.Temp = ReadChoice(ini, kSecScales, kValScaleTemp, s.Temp, 0, 0);
    s.Time = ReadChoice(ini, kSecScales, kValScaleTime, s.Time, 0, 2);
    s.PolVario = ReadChoice(ini, kSecScales, kValScalePolVario, s.PolVario, 0, 2);
    s.PolSpeed = ReadChoice(ini, kSecScales, kValScalePolSpeed, s.PolSpeed, 0, 3);
    s.Ratio = ReadChoice(ini, kSecScales, kValScaleRatio, s.Ratio, 0, 4);

    g.VarioType = static_cast<std::uint8_t>(ReadChoice(ini, kSecVario, kValVarioType, g.VarioType, 0, 255));
    // The devices that the settings give COM numbers, before the port is
    // detected over the port list.
    LoadComPortOverrides(ini, kSecPorts);
    // The port is detected only when none is stored.
    std::optional<int> port;
    if (auto text = ini.Read(kSecVario, kValComPort)) port = ToInt(*text);
    SetVarioPort(port ? *port : GetVarioPort());
    g.HandShake = ini.ReadInteger(kSecVario, kValHandShake, g.HandShake);
    g.Monitor = ini.ReadInteger(kSecVario, kValMonitor, g.Monitor);
    g.BufferSize = static_cast<std::uint16_t>(ReadChoice(ini, kSecVario, kValBufferSize, g.BufferSize, 0, 65535));
    g.CharTimeout = static_cast<std::uint16_t>(ReadChoice(ini, kSecVario, kValCharTimeout, g.CharTimeout, 0, 65535));
    g.FuncTimeout = static_cast<std::uint16_t>(ReadChoice(ini, kSecVario, kValFuncTimeout, g.FuncTimeout, 0, 65535));
    g.SendDelay = static_cast<std::uint16_t>(ReadChoice(ini, kSecVario, kValSendDelay, g.SendDelay, 0, 65535));

    g.OlcMode = ini.ReadInteger(kSecOlc, kValOlcMode, g.OlcMode);
    g.OlcCode = Utf8Prefix(ini.ReadString(kSecOlc, kValOlcCode, g.OlcCode), 5);
    g.GoogleEarthTrack = ReadChoice(ini, kSecGoogleEarth, kValGoogleEarthTrack, g.GoogleEarthTrack, 0, 3);

    polarFilterT &f = g.PolarFilter;
    ReadTriple(ini, kValFilterSpeed, {&f.SpeedMin, &f.SpeedMax, &f.DynSpeed});
    ReadTriple(ini, kValFilterVario, {&f.SinkMax, &f.SinkMin, &f.DynSink});
    ReadTriple(ini, kValFilterRatio, {&f.RatioMin, &f.RatioMax});
    f.ElimCount = ini.ReadInteger(kSecPolareFilter, kValFilterElim, f.ElimCount);
  } catch (const std::exception &e) {
    // Any other failure stops the reading: told under the settings'
    // sentence, in the words it brings. Where it came before the folders,
    // this box is the one that the start named no data folder in.
    const std::string text = FormatLangStr(1857, {std::string(e.what())});
    if (!foldersSettled) g_noDataFolderText = text;
    ShowMessage(text, MsgIconET::miErrorEC);
  }
  SettleGlobalValues(std::move(held));
}

void SaveGlobals() {
  if (!g_iniFile) g_iniFile = std::make_unique<qbIniFileT>(kKeyQuillbar);
  qbIniFileT &ini = *g_iniFile;
  RegStoreCT::UpdateScope scope(ini);
  // The converter names its new log book in this file while the program
  // runs, and the user may edit it: a value this run changed is written;
  // any other (its text as this run read it, a default of the first start)
  // only where the file still holds what it held when it was read, so that
  // a value another program wrote meanwhile stays.
  for (const StoredValueT &v : GlobalValues()) {
    const SettledValueT *settled = g_settledValues ? &g_settledValues->at(SettingKey(v)) : nullptr;
    if (!settled || settled->text != v.text)
      ini.WriteString(v.section, v.name, v.text);
    else
      ini.WriteIfUnchanged(v.section, v.name, settled->held, v.text);
  }
  scope.Commit();
  if (g_settledValues) SettleGlobalValues(HeldValues(ini));
}

std::string SettingsSaveErrorText(const std::exception &e) {
  const auto *store = dynamic_cast<const ERegStoreError *>(&e);
  if (!store)
    return FormatLangStr(1872, {g_iniFile ? g_iniFile->Files().userFile.string() : std::string(), std::string(e.what())});
  const RegStoreFailureT &f = store->Failure();
  const std::string file = f.file.string();
  switch (f.kind) {
    case RegStoreErrorET::seUnchangeableEC: {
      std::string names;
      for (const std::string &name : f.settings) names += (names.empty() ? "" : "\n") + name;
      return FormatLangStr(1870, {file, names});
    }
    case RegStoreErrorET::seFileTooLargeEC:
      return FormatLangStr(1871, {file, IntToStrDot(static_cast<long long>(f.size)),
                                  IntToStrDot(static_cast<long long>(f.bound))});
    case RegStoreErrorET::seWriteFailedEC:
      // A folder of the file's that could not be made is named as the first
      // start names a folder of the data folder that it could not make.
      return FormatLangStr(1872, {file, f.folder.empty() ? WriteFailureReason(f) : FolderMakeReason(f.folder, f.error)});
    case RegStoreErrorET::seLockedEC: return FormatLangStr(30220, {file});
    case RegStoreErrorET::seNotReadEC:
      if (f.problem) return FormatLangStr(1872, {file, UnreadFileReason(*f.problem)});
      break;
    case RegStoreErrorET::seReadOnlyEC:
    case RegStoreErrorET::seValueTooLongEC: break;
  }
  return FormatLangStr(1872, {file, std::string(e.what())});
}

namespace {

// The failures of the program's own saves told in this run, by their text.
std::set<std::string> &ToldSaveErrors() {
  static std::set<std::string> told;
  return told;
}

}  // namespace

void ShowSettingsSaveError(const std::exception &e) {
  std::string text = SettingsSaveErrorText(e);
  if (ToldSaveErrors().insert(text).second) ShowMessage(text, MsgIconET::miErrorEC);
}

const std::string &NoDataFolderText() { return g_noDataFolderText; }

void ReleaseGlobals() {
  g_noDataFolderText.clear();
  g_settledValues.reset();
  ToldSaveErrors().clear();
  SetErrorTextOf(nullptr);
  g_iniFile.reset();
  Globals() = qbGlobalsT();
  qbPaths = pathSettingsT();
  Units() = qbUnitsT();
  SetDateFormat(qbDateFormatT());
  SetVarioPort(0);
}

std::optional<long long> ReadEditionValue(std::string_view keyPath) {
  try {
    RegStoreCT store(keyPath);
    auto text = store.Read(kSecRoot, kValEdition);
    if (!text) return std::nullopt;
    return ParseIntDot(*text);
  } catch (const std::exception &) {
    return std::nullopt;
  }
}
