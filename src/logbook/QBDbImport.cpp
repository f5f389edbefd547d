/*
 * Imports tab-separated text into a log book list, and finds or creates places and pilots for
 * other importers too. ImportTabText reads the file and cuts it into lines (TabTextRows). It maps
 * the header's field names to columns (ColumnMapT), checks the required columns, then hands each
 * row to the importer of the list's kind inside one transaction, committed only after the loop. An
 * EImportRefused from any row becomes an ETabImportRefused carrying the file line.
 * dbImportContextT carries the caches, the number source and the changed flag from call to call.
 * Legacy readers are kept in a registry keyed by file type.
 */
#include "logbook/QBDbImport.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <stdexcept>

#include "app/QBCnvLib.h"
#include "app/QBSetup.h"
#include "logbook/QBRecordModels.h"
#include "logbook/UDbLib.h"
#include "platform/dbase/DbfCodePage.h"
#include "platform/geodesy/Geoframe.h"
#include "platform/langmod/FileReadText.h"
#include "platform/langmod/ULangLib.h"
#include "util/UInputFile.h"
#include "util/UNumText.h"
#include "util/UParseError.h"
#include "util/USafeFormat.h"
#include "util/UStrLib.h"
#include "util/UUserDialogs.h"
#include "util/UUtf8.h"

namespace {

// Two places of one name count as the same when their positions lie within this many degrees,
// measured as a straight hypot over longitude and latitude.
constexpr double kSamePlaceDegrees = 0.0004;
// Elevation tolerance, used only when the row gives no position.
constexpr int kSamePlaceMetres = 25;
// A name is lengthened with "$" only while it has fewer than this many characters.
constexpr size_t kMaxNameForMark = 49;
// Written into the *VERS field of every row this file adds or changes.
constexpr int kVersionMark = 2;

// A table on another index for the length of a scope.
class IndexScope {
 public:
  // Remembers the table's current index and switches to `index`; the destructor switches back.
  IndexScope(db::Table &t, const std::string &index) : t_(t), old_(t.IndexName()) { t_.SetIndexName(index); }
  ~IndexScope() {
    try {
      // Restores only an open table whose index was changed; the catch keeps the destructor from
      // throwing.
      if (t_.Active() && t_.IndexName() != old_) t_.SetIndexName(old_);
    } catch (...) {
      // Keeping the index is only a courtesy to the list that uses it next.
    }
  }
  IndexScope(const IndexScope &) = delete;
  IndexScope &operator=(const IndexScope &) = delete;

 private:
  db::Table &t_;
  std::string old_;
};

void OpenIfClosed(db::Table &t) {
  if (!t.Active()) t.Open();
}

// Only WGStoCH's success is used, as the test of whether the point lies in the Swiss grid; the
// grid values are dropped.
bool InSwissGrid(double lon, double lat) {
  double e = 0, n = 0;
  return WGStoCH(lon, lat, e, n);
}

// Lowers ASCII letters only, so the bytes of UTF-8 characters stay as they are.
std::string FoldAscii(std::string s) {
  for (char &c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// A start or land column counts as set when it holds an x anywhere, in either case.
bool ContainsX(const std::string &s) { return s.find_first_of("xX") != std::string::npos; }

// Counts characters, not bytes.
size_t CharCount(const std::string &s) { return Utf8Chars(s).size(); }

// Switzerland's number in the log book, looked up once per import.
int SwissCountryOf(dbImportContextT &ctx) {
  // Looked up on the first call only, then cached in the context's optional.
  if (!ctx.swissCountryNr) ctx.swissCountryNr = SwissCountryNr(ctx.logBook);
  return *ctx.swissCountryNr;
}

}  // namespace

// Runs `sql` on the shared query and collects the first column as integers. Closing the query
// first, and closing it and clearing the parameters after, leaves it ready for the next lookup.
std::vector<long long> LookupNumbers(db::Query &q, const char *sql, std::vector<db::Value> params) {
  q.Close();
  q.SetSQL(sql);
  q.SetParams(std::move(params));
  q.Open();
  std::vector<long long> out;
  for (q.First(); !q.Eof(); q.Next()) out.push_back(q.FieldAt(0).AsInteger());
  q.Close();
  q.ClearParams();
  return out;
}

// ---------------------------------------------------------------- places

int FindOrCreatePlace(int &placeNr, const std::string &givenName, int elevation, double longitude, double latitude,
                      bool start, bool land, int countryNr, const std::string &memo, dbImportContextT &ctx) {
  // An empty name means no place: 0.
  if (givenName.empty()) return 0;
  // Written as a negated test so that NaN is refused as well.
  if (!(longitude >= -180 && longitude <= 180 && latitude >= -90 && latitude <= 90))
    throw EImportRefused("the position " + SafeFormat("%.10g, %.10g", {longitude, latitude}) +
                         " lies outside -180 to 180 degrees of longitude or -90 to 90 of latitude");
  // 0 is allowed and means that a number is chosen below.
  if (placeNr < 0) throw EImportRefused("the place number " + std::to_string(placeNr) + " lies outside 1 to 2147483647");
  db::Table &t = ctx.logBook.tbPlace;
  OpenIfClosed(t);
  // Rounded before comparing and storing, so that stored and given values can compare exactly.
  const double lon = RoundTo8Decimals(longitude), lat = RoundTo8Decimals(latitude);
  // 0,0 stands for no position given.
  const bool positionGiven = lon != 0 || lat != 0;
  std::string name = givenName;
  for (;;) {
    // The scope lives for one pass only, so the old index is back before the new-place block
    // switches to IXNR.
    IndexScope ix(t, "IXNAME");
    // No place of this name (or of its "$" form), so a new one is created under it.
    if (!t.FindKey({db::Value(name)})) break;
    const int found = static_cast<int>(t.FieldByName("PLNR").AsInteger());
    db::Field &fElev = t.FieldByName("PLELEV"), &fLon = t.FieldByName("PLLONGI"), &fLat = t.FieldByName("PLLATI");
    const int storedElev = fElev.IsNull() ? 0 : static_cast<int>(fElev.AsInteger());
    const double storedLon = fLon.IsNull() ? 0 : fLon.AsFloat(), storedLat = fLat.IsNull() ? 0 : fLat.AsFloat();
    // A stored 0 takes the given value, so an unknown stored value never makes two places differ.
    // For example, stored elevation 0 and given 1200 compare as 1200 to 1200.
    const int cmpElev = storedElev == 0 ? elevation : storedElev;
    const double cmpLon = storedLon == 0 ? lon : storedLon, cmpLat = storedLat == 0 ? lat : storedLat;
    // Example: stored (8.5, 47.0) and given (8.5003, 47.0002) give about 0.00036 degrees, within
    // 0.0004, so they are the same place.
    const double degrees = std::hypot(cmpLon - lon, cmpLat - lat);
    // The elevation alone tells only when the row gives no position: a
    // place of the same name and height elsewhere is another place, and
    // taking it for this one would move the stored place.
    const bool same = degrees <= kSamePlaceDegrees || (!positionGiven && std::abs(cmpElev - elevation) <= kSamePlaceMetres);
    if (same) {
      t.Edit();
      // Only non-zero given values are written, so a 0 in the file never clears a stored value.
      if (elevation > 0 && elevation != storedElev) fElev.SetInteger(elevation);
      if (lon != 0 && lon != storedLon) fLon.SetFloat(lon);
      if (lat != 0 && lat != storedLat) fLat.SetFloat(lat);
      db::Field &fStart = t.FieldByName("PLSTART"), &fLand = t.FieldByName("PLLAND");
      // Start and land flags are only ever set by an import, never cleared.
      if (start && !(!fStart.IsNull() && fStart.AsBoolean())) fStart.SetBoolean(true);
      if (land && !(!fLand.IsNull() && fLand.AsBoolean())) fLand.SetBoolean(true);
      db::Field &fCn = t.FieldByName("PLCNNR");
      // The country is filled in only when none is stored and the position lies in the Swiss grid.
      if ((fCn.IsNull() || fCn.AsInteger() == 0) && InSwissGrid(longitude, latitude))
        fCn.SetInteger(SwissCountryOf(ctx));
      // Nothing changed: Cancel leaves the row and its version mark untouched.
      if (t.Modified()) {
        t.FieldByName("PLVERS").SetInteger(kVersionMark);
        t.Post();
        ctx.changed = true;
      } else {
        t.Cancel();
      }
      return found;
    }
    // A place of this name elsewhere: the name gets another "$" ("Fiesch" -> "Fiesch$" ->
    // "Fiesch$$") and is searched again. At 49 characters the place found last is returned
    // instead.
    if (CharCount(name) >= kMaxNameForMark) return found;
    name += "$";
  }

  // A new place.
  {
    IndexScope ix(t, "IXNR");
    // A wished number of 0, or one already taken, is replaced, and the caller sees the new number
    // through the reference.
    if (placeNr == 0 || t.FindKey({db::Value(placeNr)})) {
      if (!ctx.keepPlaceNumbers) {
        placeNr = GetFreeNumber("IXNR", "PLNR", t);
      } else {
        if (!ctx.placeNumbers) ctx.placeNumbers.emplace("IXNR", "PLNR", t);
        placeNr = ctx.placeNumbers->Next();
      }
    }
  }
  // The given country if there is one, else Switzerland for a position in the Swiss grid, else the
  // log book's default.
  const int country = countryNr >= 1                       ? countryNr
                      : InSwissGrid(longitude, latitude) ? SwissCountryOf(ctx)
                                                         : DefaultCountryNr(ctx.logBook);
  t.Append();
  t.FieldByName("PLNR").SetInteger(placeNr);
  t.FieldByName("PLNAME").SetString(name);
  t.FieldByName("PLELEV").SetInteger(elevation);
  t.FieldByName("PLLONGI").SetFloat(lon);
  t.FieldByName("PLLATI").SetFloat(lat);
  t.FieldByName("PLSTART").SetBoolean(start);
  t.FieldByName("PLLAND").SetBoolean(land);
  t.FieldByName("PLCNNR").SetInteger(country);
  // An empty memo leaves PLDATA unset.
  if (!memo.empty()) t.FieldByName("PLDATA").SetString(memo);
  t.FieldByName("PLVERS").SetInteger(kVersionMark);
  t.Post();
  if (ctx.placeNumbers) ctx.placeNumbers->Taken(placeNr);
  ctx.changed = true;
  return placeNr;
}

// ---------------------------------------------------------------- pilots

pilotNameT SplitPilotName(const std::string &name) {
  // Splits at the first blank: "Anna Maria Muster" -> first "Anna", last "Maria Muster"; a single
  // word becomes the last name.
  const std::string trimmed = TrimStr(name);
  const size_t blank = trimmed.find(' ');
  if (blank == std::string::npos) return {"", trimmed};
  return {trimmed.substr(0, blank), TrimStr(trimmed.substr(blank + 1))};
}

int FindOrCreatePilot(const std::string &name, const std::string &licenceNr, dbImportContextT &ctx) {
  const pilotNameT n = SplitPilotName(name);
  return FindOrCreatePilot(n.first, n.last, licenceNr, ctx);
}

int FindOrCreatePilot(const std::string &firstName, const std::string &lastName, const std::string &licenceNr,
                      dbImportContextT &ctx) {
  const std::string first = TrimStr(firstName), last = TrimStr(lastName);
  if (first.empty() && last.empty()) return 0;
  auto lookup = [&](const std::string &l, const std::string &f) {
    return LookupNumbers(ctx.logBook.qrLookup,
                         "SELECT PINR FROM QBPILOT WHERE (PILNAME = ?) AND (PIFNAME = ?) AND (PINR > 0) ORDER BY PINR",
                         {db::Value(l), db::Value(f)});
  };
  // A match in the given order takes the lowest number even among several. The swapped order is
  // taken only when exactly one pilot matches, so among several namesakes none is guessed.
  if (auto found = lookup(last, first); !found.empty()) return static_cast<int>(found.front());
  if (auto found = lookup(first, last); found.size() == 1) return static_cast<int>(found.front());
  db::Table &t = ctx.logBook.tbPilot;
  OpenIfClosed(t);
  const int nr = GetFreeNumber("IXNR", "PINR", t);
  t.Append();
  t.FieldByName("PINR").SetInteger(nr);
  t.FieldByName("PILNAME").SetString(last);
  t.FieldByName("PIFNAME").SetString(first);
  t.FieldByName("PILICNR").SetString(licenceNr);
  t.FieldByName("PIVERS").SetInteger(kVersionMark);
  t.Post();
  ctx.changed = true;
  return nr;
}

// ---------------------------------------------------------------- reading

std::vector<tabTextRowT> TabTextRows(const std::string &bytes) {
  // Decodes lines that are not valid UTF-8 as code page 1252.
  static const qbdbase::DbfTextDecoder cp1252(1252);
  std::vector<tabTextRowT> rows;
  size_t at = 0, number = 0;
  // A UTF-8 byte order mark is skipped.
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) at = 3;
  while (at < bytes.size()) {
    size_t end = bytes.find('\n', at);
    if (end == std::string::npos) end = bytes.size();
    // Every CR in the line is removed, not only one before the LF.
    std::string raw = RemoveChars(std::string_view(bytes).substr(at, end - at), "\r");
    // A final LF ends the loop here, so it adds no empty last row.
    at = end + 1;
    // The 1-based file line, shared by every piece cut from it.
    ++number;
    std::string line = FindInvalidUtf8(raw) == std::string::npos ? raw : cp1252.Decode(raw);
    // Pieces of whole characters, cut before the first byte of every
    // (kTabLineChars + 1)-th character; the line is valid UTF-8 here.
    size_t start = 0, chars = 0;
    // A line longer than kTabLineChars characters is cut into pieces, and each piece becomes a row
    // of its own with the same line number.
    for (size_t i = 0; i < line.size(); ++i) {
      // UTF-8 continuation bytes are not counted, so a cut never splits a character.
      if ((static_cast<unsigned char>(line[i]) & 0xC0) == 0x80) continue;
      if (chars == kTabLineChars) {
        rows.push_back({line.substr(start, i - start), number});
        start = i;
        chars = 0;
      }
      ++chars;
    }
    rows.push_back({start == 0 ? std::move(line) : line.substr(start), number});
  }
  return rows;
}

namespace {

// n tabs give n+1 values, so the tab the export puts after each value leaves an empty last value
// ("a\tb\t" -> "a", "b", "").
std::vector<std::string> SplitTabs(const std::string &line) {
  std::vector<std::string> out;
  size_t at = 0;
  for (;;) {
    const size_t tab = line.find('\t', at);
    out.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
    if (tab == std::string::npos) break;
    at = tab + 1;
  }
  return out;
}

// The columns of a file by field name (upper case) and the fields' labels.
class ColumnMapT {
 public:
  // Header names match fields without regard to ASCII case or surrounding blanks. The first
  // matching column wins, and header names that match no field are ignored.
  ColumnMapT(const std::string &header, db::DataSet &ds) {
    const std::vector<std::string> names = SplitTabs(header);
    for (int i = 0; i < ds.FieldCount(); ++i) {
      const db::Field &f = ds.FieldAt(i);
      const std::string key = FoldAscii(f.FieldName());
      std::string label = f.DisplayLabel();
      // Drops the sort mark, as ExportLabel does, so the label line an export writes is
      // recognised.
      if (!label.empty() && label.back() == '*') label.pop_back();
      labels_[key] = label;
      for (size_t c = 0; c < names.size(); ++c)
        if (FoldAscii(TrimStr(names[c])) == key) {
          columns_[key] = c;
          break;
        }
    }
  }
  bool Has(const char *field) const { return columns_.count(FoldAscii(field)) > 0; }
  void SetRow(const std::string &line) { values_ = SplitTabs(line); }
  // The value of a column in the current row; empty when the file or the
  // row lacks the column, or when it holds the field's label. Throws
  // EImportRefused for a value with a NUL byte.
  std::string Value(const char *field) const {
    const std::string key = FoldAscii(field);
    auto it = columns_.find(key);
    // A row shorter than the header gives empty values for the missing columns.
    if (it == columns_.end() || it->second >= values_.size()) return {};
    const std::string &v = values_[it->second];
    // The texts of the log book end at a NUL byte: the value could not come back as it was.
    if (v.find('\0') != std::string::npos)
      throw EImportRefused(SafeFormat(TranslateStr("{30184:5}"), {EParseError::Shown(v), std::string(field)}));
    auto label = labels_.find(key);
    // The export's label line thus reads as all empty values, and the row importers skip or ignore
    // it.
    if (label != labels_.end() && v == label->second) return {};
    return v;
  }

 private:
  std::map<std::string, size_t> columns_;
  std::map<std::string, std::string> labels_;
  std::vector<std::string> values_;
};

bool RequiredColumns(dbListET kind, const ColumnMapT &m) {
  switch (kind) {
    case dbListET::dlPlaceEC:
      // A place needs a name, an elevation, and either PLCOORD or both PLLONGI and PLLATI.
      return m.Has("PLNAME") && m.Has("PLELEV") && (m.Has("PLCOORD") || (m.Has("PLLONGI") && m.Has("PLLATI")));
    case dbListET::dlCntryEC: return m.Has("CNNAME") && m.Has("CNABBR");
    case dbListET::dlPilotEC: return m.Has("PILNAME") && m.Has("PIFNAME");
    case dbListET::dlGliderEC: return m.Has("GLNAME") && m.Has("GTABBR");
    // Other kinds of list cannot be imported: their files are always refused as lacking columns.
    default: return false;
  }
}

int CountryOfAbbr(const std::string &abbr, dbImportContextT &ctx) {
  // Consecutive rows with the same abbreviation reuse the last answer. An empty or unknown
  // abbreviation gives 0, which is cached too.
  if (ctx.prevCntryAbbr && *ctx.prevCntryAbbr == abbr) return ctx.prevCntryNr;
  int nr = 0;
  if (!abbr.empty()) {
    const auto found = LookupNumbers(ctx.logBook.qrLookup,
                                     "SELECT CNNR FROM QBCNTRY WHERE (CNABBR = ?) AND (CNNR > 0) ORDER BY CNNR",
                                     {db::Value(abbr)});
    if (!found.empty()) nr = static_cast<int>(found.front());
  }
  ctx.prevCntryAbbr = abbr;
  ctx.prevCntryNr = nr;
  return nr;
}

// Whose number it is that lies outside 1 to 2147483647.
enum class numberOfET { noPlaceEC, noCountryEC, noGliderEC };

// The record number of a column: empty when the text is no whole number
// (the row then goes by the import's rule for that case); a whole number
// outside 1 to 2147483647 is refused.
std::optional<int> RecordNumber(const std::string &value, numberOfET what) {
  const std::string t = TrimStr(value);
  // A sign is allowed, so "-5" reaches the range test and is refused rather than ignored; "1.5" or
  // "abc" give no number.
  const size_t first = !t.empty() && (t[0] == '+' || t[0] == '-') ? 1 : 0;
  if (first >= t.size() || t.find_first_not_of("0123456789", first) != std::string::npos) return std::nullopt;
  // Indexed by numberOfET, so the order must follow that enum.
  static const char *const kOutside[] = {"{30184:1}", "{30184:2}", "{30184:3}"};
  // Digits beyond 64 bits are out of range as well.
  const auto nr = ParseIntDot(t);
  if (!nr || *nr < 1 || *nr > INT32_MAX)
    throw EImportRefused(SafeFormat(TranslateStr(kOutside[static_cast<int>(what)]), {EParseError::Shown(t)}));
  return static_cast<int>(*nr);
}

// The position of a place row: from PLCOORD (a UTM position, or longitude
// and latitude parted by the first comma) or from PLLONGI and PLLATI. Two
// plain numbers are Swiss grid kilometres when the grid has them, else
// degrees; other texts are read by ReadLon and ReadLat. An empty
// coordinate is 0 (the export leaves a 0 out).
std::pair<double, double> PlacePosition(const ColumnMapT &m) {
  std::string a, b;
  const std::string coord = m.Value("PLCOORD");
  double lon = 0, lat = 0;
  if (m.Has("PLCOORD") && !coord.empty()) {
    // A UTM position is tried first.
    if (UtmStrToPosition(coord, lon, lat)) return {lon, lat};
    const size_t comma = coord.find(',');
    a = coord.substr(0, comma);
    // Without a comma the whole text is the longitude and the latitude is empty.
    b = comma == std::string::npos ? std::string() : coord.substr(comma + 1);
  } else {
    a = m.Value("PLLONGI");
    b = m.Value("PLLATI");
  }
  a = TrimStr(a);
  b = TrimStr(b);
  if (a.empty() && b.empty()) return {0, 0};
  auto refuse = [&] {
    const std::string text = m.Has("PLCOORD") && !coord.empty() ? TrimStr(coord) : a + ", " + b;
    return EImportRefused(SafeFormat(TranslateStr("{30184:0}"), {EParseError::Shown(text)}));
  };
  const auto pa = ParseFloatDot(a), pb = ParseFloatDot(b);
  if (pa && pb) {
    // Plain numbers: Swiss grid kilometres when the grid knows them, else degrees.
    if (!CHtoWGS(*pa, *pb, lon, lat)) {
      lon = *pa;
      lat = *pb;
    }
  } else {
    // When only one side is given, the other is 0.
    const auto rLon = a.empty() ? std::optional<double>(0) : ReadLon(a);
    const auto rLat = b.empty() ? std::optional<double>(0) : ReadLat(b);
    if (!rLon || !rLat) throw refuse();
    lon = *rLon;
    lat = *rLat;
  }
  // Checked again after the conversion; NaN fails this test too.
  if (!(lon >= -180 && lon <= 180 && lat >= -90 && lat <= 90)) throw refuse();
  return {lon, lat};
}

void ImportPlaceRow(const ColumnMapT &m, dbImportContextT &ctx) {
  // A row without a number leaves ctx.placeNr at the previous row's value. FindOrCreatePlace then
  // takes it as the wish and replaces it when it is taken.
  if (auto nr = RecordNumber(m.Value("PLNR"), numberOfET::noPlaceEC)) ctx.placeNr = *nr;
  const auto [lon, lat] = PlacePosition(m);
  const std::string elevText = TrimStr(m.Value("PLELEV"));
  // An empty elevation is 0; text that ReadAlti cannot read is refused.
  const std::optional<int> elevation = elevText.empty() ? std::optional<int>(0) : ReadAlti(elevText);
  if (!elevation)
    throw EImportRefused(SafeFormat(TranslateStr("{30184:4}"), {EParseError::Shown(elevText), AltiUnitStr()}));
  const int country = CountryOfAbbr(m.Value("CNABBR"), ctx);
  // The place number is not needed here; its only effects are the row added or changed and
  // ctx.placeNr.
  FindOrCreatePlace(ctx.placeNr, m.Value("PLNAME"), *elevation, lon, lat, ContainsX(m.Value("PLSTART")),
                    ContainsX(m.Value("PLLAND")), country, m.Value("PLDATA"), ctx);
}

bool Exists(db::Query &q, const char *sql, const db::Value &v) { return !LookupNumbers(q, sql, {v}).empty(); }

void ImportCountryRow(const ColumnMapT &m, dbImportContextT &ctx) {
  const auto nr = RecordNumber(m.Value("CNNR"), numberOfET::noCountryEC);
  const std::string name = m.Value("CNNAME");
  // A row without a valid number or a name is skipped without a message.
  if (!nr || name.empty()) return;
  db::Query &q = ctx.logBook.qrLookup;
  // A country whose name or number exists already is skipped; country numbers are kept as the file
  // gives them, never renumbered.
  if (Exists(q, "SELECT CNNR FROM QBCNTRY WHERE CNNAME = ?", db::Value(name))) return;
  if (Exists(q, "SELECT CNNR FROM QBCNTRY WHERE CNNR = ?", db::Value(*nr))) return;
  db::Table &t = ctx.logBook.tbCntry;
  OpenIfClosed(t);
  t.Append();
  t.FieldByName("CNNR").SetInteger(*nr);
  t.FieldByName("CNNAME").SetString(name);
  t.FieldByName("CNABBR").SetString(m.Value("CNABBR"));
  t.FieldByName("CNVERS").SetInteger(kVersionMark);
  t.Post();
  ctx.changed = true;
}

void ImportGliderRow(const ColumnMapT &m, dbImportContextT &ctx) {
  const auto given = RecordNumber(m.Value("GLNR"), numberOfET::noGliderEC);
  const std::string name = m.Value("GLNAME");
  if (!given || name.empty()) return;
  db::Query &q = ctx.logBook.qrLookup;
  // A glider name that exists already skips the row.
  if (Exists(q, "SELECT GLNR FROM QBGLIDER WHERE GLNAME = ?", db::Value(name))) return;
  db::Table &t = ctx.logBook.tbGlider;
  OpenIfClosed(t);
  long long nr = *given;
  // Unlike countries, a taken glider number is replaced by a free one.
  if (Exists(q, "SELECT GLNR FROM QBGLIDER WHERE GLNR = ?", db::Value(nr))) nr = GetFreeNumber("IXNR", "GLNR", t);
  // The glider type by its abbreviation as the user reads it.
  const std::string abbr = FoldAscii(m.Value("GTABBR"));
  long long type = 0;
  q.Close();
  q.SetSQL("SELECT GTNR, GTABBR FROM QBGLTYPE ORDER BY GTNR");
  q.Open();
  for (q.First(); !q.Eof(); q.Next()) {
    const db::Field &f = q.FieldByName("GTABBR");
    if (!f.IsNull() && FoldAscii(TranslateStr(f.AsString())) == abbr) {
      type = q.FieldByName("GTNR").AsInteger();
      break;
    }
  }
  q.Close();
  t.Append();
  t.FieldByName("GLNR").SetInteger(nr);
  t.FieldByName("GLNAME").SetString(name);
  t.FieldByName("GLGTNR").SetInteger(type);
  t.FieldByName("GLVERS").SetInteger(kVersionMark);
  t.Post();
  ctx.changed = true;
}

}  // namespace

// The message is built from language text 30183 and holds the file, the reason, the shown raw line
// and the line number twice.
ETabImportRefused::ETabImportRefused(const std::string &file, std::size_t line, std::string_view rawLine,
                                     const std::string &reason)
    : EParseError(file, line, rawLine, reason),
      text_(FormatLangStr(30183, {file, static_cast<long long>(line), reason, static_cast<long long>(line),
                                          EParseError::Shown(rawLine)})) {}

tabImportResultT ImportTabText(const std::string &file, qbDbListT &list, dbImportContextT &ctx, OperationIntf &op) {
  tabImportResultT result;
  op.SetText(GetLangStr(1404) + "\n" + ShortenStr(file, 30));
  // The read is limited to kMaxTabTextBytes; a failure throws with the read error.
  const inputFileT in = ReadInputFile(file, kMaxTabTextBytes);
  if (!in.ok()) throw std::runtime_error(FileReadError(file, in.error));
  const std::string &bytes = in.bytes;
  const std::vector<tabTextRowT> rows = TabTextRows(bytes);
  // An empty file imports nothing and reports no error.
  if (rows.empty()) return result;
  db::DataSet &ds = list.Query();
  db::ControlsDisabledScope quiet(ds);
  // The first row is the header.
  ColumnMapT map(rows.front().text, ds);
  if (!RequiredColumns(list.Kind(), map)) {
    ShowMessage(GetLangStr(1407), MsgIconET::miWarningEC, MsgButtonsET::mbOkEC, GetLangStr(1405));
    // Reported as both aborted and lacking columns, after the warning has been shown.
    result.aborted = result.missingColumns = true;
    return result;
  }
  // Progress in characters read of the file's size.
  size_t read = rows.front().text.size() + 2;
  op.SetProgressMax(1000);
  db::Transaction tx(ctx.logBook.db);
  // The place numbers kept for this transaction only: a rollback takes its
  // places back.
  struct KeepPlaceNumbersT {
    // The number source is reset on entry and on exit, the exit also when a row throws, so numbers
    // never carry from one transaction to another.
    explicit KeepPlaceNumbersT(dbImportContextT &c) : ctx(c) {
      ctx.placeNumbers.reset();
      ctx.keepPlaceNumbers = true;
    }
    ~KeepPlaceNumbersT() {
      ctx.keepPlaceNumbers = false;
      ctx.placeNumbers.reset();
    }
    dbImportContextT &ctx;
  } keep(ctx);
  for (size_t r = 1; r < rows.size(); ++r) {
    // A cancel stops the loop, and the rows imported so far are still committed below.
    if (op.IsCancelled()) {
      result.aborted = true;
      break;
    }
    const tabTextRowT &row = rows[r];
    map.SetRow(row.text);
    try {
      switch (list.Kind()) {
        case dbListET::dlPlaceEC: ImportPlaceRow(map, ctx); break;
        case dbListET::dlCntryEC: ImportCountryRow(map, ctx); break;
        case dbListET::dlPilotEC:
          // The file's columns hold first and last name separately, so no split is needed.
          FindOrCreatePilot(map.Value("PIFNAME"), map.Value("PILNAME"), map.Value("PILICNR"), ctx);
          break;
        case dbListET::dlGliderEC: ImportGliderRow(map, ctx); break;
        default: break;
      }
    } catch (const EImportRefused &e) {
      // The whole file goes back; the pilot learns which line to mend.
      throw ETabImportRefused(file, row.line, row.text, e.what());
    }
    ++result.rows;
    read += row.text.size() + 2;
    // Clamped because the 2 bytes added per row overcount lines ended by LF only, and pieces of a
    // cut line.
    op.SetProgress(bytes.empty() ? 1000 : static_cast<int>(std::min<size_t>(1000, read * 1000 / bytes.size())));
  }
  tx.Commit();
  return result;
}

// ---------------------------------------------------------------- legacy readers

namespace {
// A function-local static, built on first use.
std::map<int, legacyImportFnT> &LegacyReaders() {
  static std::map<int, legacyImportFnT> readers;
  return readers;
}
}  // namespace

// A later reader for the same file type replaces the earlier one.
void SetLegacyImportReader(int fileType, legacyImportFnT reader) { LegacyReaders()[fileType] = std::move(reader); }

const legacyImportFnT &LegacyImportReader(int fileType) {
  // An unknown file type gives an empty function, which the caller has to test before calling.
  static const legacyImportFnT none;
  auto it = LegacyReaders().find(fileType);
  return it == LegacyReaders().end() ? none : it->second;
}
