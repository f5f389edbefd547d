/*
 * Describes the old log book's tables as field specifications and builds filled instances of them
 * for tests. OldLogbookFields gives each table's fields, and an OldLogbook's constructor makes one
 * DbfWriter per name from OldLogbookTables out of those fields. Table looks a writer up by name,
 * and Write has each writer write its files into one folder. SampleOldLogbook fills every table
 * with rows that mix plain values with blanks, non-ASCII texts, raw field bytes and rows passed
 * with a true flag, and AddFlights appends many flights with incompressible data.
 */
#include "OldLogbook.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <stdexcept>

namespace qbtest {

namespace {

// Whole numbers as the old engine stored its integer and small-integer columns.
DbfFieldSpec Integer(const std::string &name) { return {name, 'N', 11, 0}; }
// Numeric, 6 characters wide with no decimals, against 11 for Integer.
DbfFieldSpec SmallInt(const std::string &name) { return {name, 'N', 6, 0}; }
DbfFieldSpec Char(const std::string &name, int length) { return {name, 'C', length, 0}; }

// Casting through unsigned char keeps tolower defined for bytes above 0x7F; in the default C
// locale those bytes pass through unchanged.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

}  // namespace

// Built once on the first call. The constructor makes one writer per entry, so a name missing here
// cannot be reached through Table.
const std::vector<std::string> &OldLogbookTables() {
  static const std::vector<std::string> names{"QBFLIGHT", "QBPOINT",  "QBCNTRY",  "QBPLACE",
                                              "QBPILOT",  "QBGLIDER", "QBGLTYPE", "QBPOLAR"};
  return names;
}

// The order of each list is the table's column order, and unknown names throw invalid_argument, as
// Table does.
std::vector<DbfFieldSpec> OldLogbookFields(const std::string &table) {
  // 24 fields, with memo and data as 'M' and 'B' fields 10 wide.
  if (table == "QBFLIGHT")
    return {Integer("FLNR"),     Integer("FLNUM"),    Char("FLDATE", 10), Char("FLSTIME", 8),
            Integer("FLTIME"),   Char("FLRSTART", 8), Char("FLRTIME", 8), SmallInt("FLAMAX"),
            SmallInt("FLAGAIN"), SmallInt("FLADIFF"), SmallInt("FLVMIN"), SmallInt("FLVMAX"),
            Integer("FLDIST"),   Integer("FLINST"),   Integer("FLPINR"),  Integer("FLGLNR"),
            Integer("FLSPLNR"),  Integer("FLLPLNR"),  Integer("FLTANR"),  SmallInt("FLTAFACT"),
            {"FLMEMO", 'M', 10}, {"FLDATA", 'B', 10}, SmallInt("FLVERS"), SmallInt("FLTASUCC")};
  // The coordinates here are 'F' fields, while QBPLACE uses 'N' fields; both are 20 wide with 10
  // decimals.
  if (table == "QBPOINT")
    return {Char("POKEY", 12),
            Integer("POPLNR"),
            SmallInt("POTYPE"),
            {"POLONGI", 'F', 20, 10},
            {"POLATI", 'F', 20, 10}};
  if (table == "QBPLACE")
    return {Integer("PLNR"),          Char("PLNAME", 50),      Integer("PLCNNR"),   Integer("PLELEV"),
            {"PLLONGI", 'N', 20, 10}, {"PLLATI", 'N', 20, 10}, {"PLSTART", 'L', 1}, {"PLLAND", 'L', 1},
            {"PLDATA", 'M', 10},      SmallInt("PLVERS")};
  if (table == "QBCNTRY") return {Integer("CNNR"), Char("CNNAME", 50), Char("CNABBR", 5), SmallInt("CNVERS")};
  if (table == "QBPILOT")
    return {Integer("PINR"), Char("PILNAME", 25), Char("PIFNAME", 25), Char("PILICNR", 25),
            SmallInt("PIVERS")};
  if (table == "QBGLIDER")
    return {Integer("GLNR"), Char("GLNAME", 50), Integer("GLGTNR"), SmallInt("GLVERS")};
  if (table == "QBGLTYPE")
    return {Integer("GTNR"), Char("GTNAME", 50), Char("GTABBR", 10), SmallInt("GTVERS")};
  if (table == "QBPOLAR") {
    // Five leading fields, ten numeric fields 12 wide with 4 decimals in this order, then PAVERS:
    // 16 fields in all.
    std::vector<DbfFieldSpec> f{
        Integer("PANR"), Char("PANAME", 50), {"PAMEMO", 'M', 10}, Integer("PASTAT"), {"PADATA", 'B', 10}};
    for (const char *name : {"PAVMIN", "PAVMAX", "PAVTRIM", "PASMIN", "PAVOPT1", "PAVOPT2", "PASOPT1",
                             "PASOPT2", "PAROPT1", "PAROPT2"})
      f.push_back({name, 'N', 12, 4});
    f.push_back(SmallInt("PAVERS"));
    return f;
  }
  throw std::invalid_argument("no table " + table + " in the old log book");
}

OldLogbook::OldLogbook() {
  // Every table exists from the start, so a table that never gets a row is still written.
  for (const auto &name : OldLogbookTables()) tables_.emplace(name, DbfWriter(OldLogbookFields(name)));
}

DbfWriter &OldLogbook::Table(const std::string &name) {
  auto it = tables_.find(name);
  if (it == tables_.end()) throw std::invalid_argument("no table " + name + " in the old log book");
  return it->second;
}

const DbfWriter &OldLogbook::Table(const std::string &name) const {
  // Reuses the non-const lookup, which itself does not modify tables_.
  return const_cast<OldLogbook *>(this)->Table(name);
}

// With lowerCase each writer gets the lower-case table name and the extensions .dbf and .dbt;
// otherwise it gets only the upper-case name.
void OldLogbook::Write(const std::filesystem::path &folder, bool lowerCase) const {
  for (const auto &[name, table] : tables_) {
    if (lowerCase)
      table.Write(folder, Lower(name), ".dbf", ".dbt");
    else
      table.Write(folder, name);
  }
}

OldLogbook SampleOldLogbook() {
  OldLogbook book;

  auto &types = book.Table("QBGLTYPE");
  types.Add({Int(1), Text("Hängegleiter"), Text("HG"), Int(1)});
  types.Add({Int(2), Text("Gleitschirm"), Text("GS"), Int(1)});
  // Passed with true, as are pilot 2, place 3 and flight 2.
  types.Add({Int(3), Text("Starrflügler"), Text("RW"), Int(1)}, true);

  auto &gliders = book.Table("QBGLIDER");
  gliders.Add({Int(1), Text("Sirocco 13"), Int(1), Int(2)});
  gliders.Add({Int(2), Text("Alpin 2 « léger »"), Int(2), Int(1)});

  auto &pilots = book.Table("QBPILOT");
  pilots.Add({Int(1), Text("Müller"), Text("Jürg"), Text("CH-4711"), Int(1)});
  pilots.Add({Int(2), Text("Gelöscht"), Text("Otto"), Blank(), Int(1)}, true);
  pilots.Add({Int(3), Text("Dupont"), Text("Élise"), Blank(), Int(1)});

  auto &countries = book.Table("QBCNTRY");
  countries.Add({Int(1), Text("Schweiz"), Text("CH"), Int(1)});
  countries.Add({Int(2), Text("Österreich"), Text("A"), Int(1)});
  // Country 3 leaves its version blank.
  countries.Add({Int(3), Text("France"), Text("F"), Blank()});

  auto &places = book.Table("QBPLACE");
  places.Add({Int(1), Text("Fiesch Kühboden"), Int(1), Int(2214), Real(8.1234567891, 10),
              Real(46.4098765432, 10), Bool(true), Bool(false), MemoText("Start West\r\nWindsack beim Lift"),
              Int(1)});
  places.Add({Int(2), Text("Fiesch Landeplatz"), Int(1), Int(1050), Real(8.1356, 10), Real(46.4012, 10),
              Bool(false), Bool(true), Blank(), Int(1)});
  // Place 3 has negative coordinates, blank logical fields and a memo.
  places.Add({Int(3), Text("Alt"), Int(2), Int(0), Real(-0.5, 10), Real(-33.25, 10), Blank(), Blank(),
              MemoText("gelöscht"), Int(1)},
             true);

  auto &points = book.Table("QBPOINT");
  points.Add({Text("FIESCH"), Int(1), Int(1), Real(8.1234567891, 10), Real(46.4098765432, 10)});
  // Point 2 leaves its latitude blank.
  points.Add({Text("FIESCH LP"), Int(2), Int(2), Real(8.1356, 10), Blank()});

  std::string longMemo;
  // Forty copies of one sentence give a memo far longer than the others in the sample.
  for (int i = 0; i < 40; ++i) longMemo += "Thermik über dem Grat, Basis 3200 m. ";
  std::string track;
  for (int i = 0; i < 700; ++i) track += static_cast<char>((i * 37) & 0xFF);  // holds 0x00 and 0x1A
  auto &flights = book.Table("QBFLIGHT");
  // Flight 1 names all 24 fields, while the later rows name only some of them.
  flights.AddNamed({{"FLNR", Int(1)},
                    {"FLNUM", Int(1)},
                    {"FLDATE", Text("2007.08.15")},
                    {"FLSTIME", Text("11:02:15")},
                    {"FLTIME", Int(5420)},
                    {"FLRSTART", Text("10:58:00")},
                    {"FLRTIME", Text("1:32:40")},
                    {"FLAMAX", Int(3215)},
                    {"FLAGAIN", Int(1001)},
                    {"FLADIFF", Int(1164)},
                    {"FLVMIN", Int(-45)},
                    {"FLVMAX", Int(52)},
                    {"FLDIST", Int(48250)},
                    {"FLINST", Int(10234)},
                    {"FLPINR", Int(1)},
                    {"FLGLNR", Int(1)},
                    {"FLSPLNR", Int(1)},
                    {"FLLPLNR", Int(2)},
                    {"FLTANR", Int(0)},
                    {"FLTAFACT", Int(100)},
                    {"FLMEMO", MemoText(longMemo)},
                    {"FLDATA", Blob(track)},
                    {"FLVERS", Int(3)},
                    {"FLTASUCC", Int(0)}});
  flights.AddNamed({{"FLNR", Int(2)}, {"FLDATE", Text("2007.08.16")}, {"FLMEMO", MemoText("verworfen")}},
                   true);
  // The raw FLAMAX text is 6 characters, the width of its field, and the data holds the bytes
  // 0x00, 0x1A and 0xFF.
  flights.AddNamed({{"FLNR", Int(3)},
                    {"FLNUM", Int(2)},
                    {"FLDATE", Text("2007.08.17")},
                    {"FLAMAX", Raw("   1#3", "!")},
                    {"FLMEMO", MemoText("kurz")},
                    {"FLDATA", Blob(std::string("\x00\x1A\xFF", 3))},
                    {"FLVERS", Int(3)}});
  // Flight 4 blanks FLTIME explicitly and names no memo or data.
  flights.AddNamed(
      {{"FLNR", Int(4)}, {"FLNUM", Int(3)}, {"FLDATE", Text("2008.05.01")}, {"FLTIME", Blank()}});

  auto &polars = book.Table("QBPOLAR");
  // Only three of the ten polar numbers are given, one of them negative.
  polars.AddNamed({{"PANR", Int(1)},
                   {"PANAME", Text("Sirocco 13 gemessen")},
                   {"PAMEMO", MemoText("ruhige Luft")},
                   {"PASTAT", Int(2)},
                   {"PADATA", Blob(std::string("\x01\x02\x00\x03", 4))},
                   {"PAVMIN", Real(24.5, 4)},
                   {"PAVMAX", Real(62.25, 4)},
                   {"PASMIN", Real(-1.05, 4)},
                   {"PAVERS", Int(1)}});
  // The raw PADATA text is 10 characters, the width of the 'B' field.
  polars.AddNamed({{"PANR", Int(2)}, {"PANAME", Text("kaputt")}, {"PADATA", Raw("    999999", "!")}});
  return book;
}

// Appends count flights numbered from 101, after the sample's 1 to 4, each with trackBytes bytes
// of data. Example: count 3 gives FLNR 101 to 103, FLTIME 3600, 3660 and 3720, and FLDIST 10000,
// 11000 and 12000.
void AddFlights(OldLogbook &book, int count, std::size_t trackBytes) {
  auto &flights = book.Table("QBFLIGHT");
  // A linear congruential run: bytes that zlib cannot shrink.
  std::uint32_t state = 12345;
  for (int i = 0; i < count; ++i) {
    std::string track(trackBytes, '\0');
    for (char &c : track) {
      state = state * 1664525u + 1013904223u;
      // Only the state's top byte is used, since the low bits of a power-of-two modulus generator
      // repeat with short periods.
      c = static_cast<char>(state >> 24);
    }
    flights.AddNamed({{"FLNR", Int(101 + i)},
                      {"FLNUM", Int(101 + i)},
                      {"FLDATE", Text("2009.06.01")},
                      {"FLTIME", Int(3600 + 60 * i)},
                      {"FLDIST", Int(10000 + 1000 * i)},
                      {"FLDATA", Blob(track)},
                      {"FLVERS", Int(3)}});
  }
}

}  // namespace qbtest
