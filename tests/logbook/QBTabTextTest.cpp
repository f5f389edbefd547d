// Tab-separated export and import of the log book lists over real log
// books: the round trip of the country list, the place rules (same place,
// another place of the name, Swiss grid and degrees), pilots and gliders,
// long lines, missing columns, the code page of older files, and what an
// error or an abort leaves.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "LogBookTestEnv.h"
#include "app/QBSetup.h"
#include "logbook/QBDbExport.h"
#include "logbook/QBDbImport.h"
#include "logbook/QBDbaseModel.h"
#include "logbook/UDbLib.h"
#include "platform/db/DbCompress.h"
#include "platform/geodesy/Geoframe.h"
#include "support/LogBookFixture.h"
#include "support/RecordingDialogs.h"
#include "support/ShippedLanguage.h"
#include "util/UParseError.h"

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// An operation that asks to stop after `after` progress reports.
class StopAfterT : public NullOperationCT {
 public:
  explicit StopAfterT(int after) : left_(after) {}
  void SetProgress(int value) override {
    NullOperationCT::SetProgress(value);
    if (left_ > 0) --left_;
  }
  bool IsCancelled() const override { return left_ == 0; }

 private:
  int left_;
};

class TabText : public EmptyLogBookTest {
 protected:
  qbDbListT &List(dbListET kind) {
    auto &slot = lists_[static_cast<size_t>(kind)];
    if (!slot) {
      slot = std::make_unique<qbDbListT>(kind, lb_.db);
      slot->Open();
    }
    return *slot;
  }
  std::string Write(const std::string &name, const std::string &bytes) {
    const fs::path p = dir_.path() / name;
    qbtest::WriteFileBytes(p, bytes);
    return p.string();
  }
  tabImportResultT Import(dbListET kind, const std::string &file, OperationIntf *op = nullptr) {
    NullOperationCT none;
    auto r = ImportTabText(file, List(kind), ctx_, op ? *op : none);
    List(kind).Refresh();
    return r;
  }
  long long Count(const char *sql) {
    db::Query q(lb_.db);
    q.SetSQL(sql);
    q.Open();
    return q.FieldAt(0).AsInteger();
  }
  struct PlaceRowT {
    int nr;
    std::string name;
    int elev;
    double lon, lat;
    bool start, land;
    int country;
  };
  std::vector<PlaceRowT> Places() {
    db::Query q(lb_.db);
    q.SetSQL("SELECT PLNR, PLNAME, PLELEV, PLLONGI, PLLATI, PLSTART, PLLAND, PLCNNR FROM QBPLACE WHERE PLNR > 0 ORDER BY PLNR");
    q.Open();
    std::vector<PlaceRowT> out;
    for (q.First(); !q.Eof(); q.Next())
      out.push_back({static_cast<int>(q.FieldAt(0).AsInteger()), q.FieldAt(1).AsString(),
                     static_cast<int>(q.FieldAt(2).AsInteger()), q.FieldAt(3).AsFloat(), q.FieldAt(4).AsFloat(),
                     q.FieldAt(5).AsBoolean(), q.FieldAt(6).AsBoolean(), static_cast<int>(q.FieldAt(7).AsInteger())});
    return out;
  }
  // The place list exported as it shows, every place deleted, the file
  // imported: the places then stored.
  std::vector<PlaceRowT> ExportedPlacesImportedAgain() {
    qbDbListT &list = List(dbListET::dlPlaceEC);
    list.Refresh();
    const std::string out = (dir_.path() / "QBPLACE.txt").string();
    NullOperationCT op;
    ExportTabText(out, list.Query(), ExportFields(list), {}, op);
    lb_.db.Execute("DELETE FROM QBPLACE WHERE PLNR > 0");
    ctx_.placeNr = 0;
    Import(dbListET::dlPlaceEC, out);
    return Places();
  }

  dbImportContextT ctx_{lb_};
  std::array<std::unique_ptr<qbDbListT>, kListCount> lists_;
  qbtest::ScopedRecordingDialogs boxes_;
};

TEST_F(TabText, CountriesExportedImportIntoAnEmptyTableWithTheirNumbers) {
  qbtest::AddCountry(lb_.db, 41, "Switzerland", "CH");
  qbtest::AddCountry(lb_.db, 43, "Austria", "A");
  qbtest::AddCountry(lb_.db, 7, "Tab\tand\r\nbreak", "T");
  qbDbListT &list = List(dbListET::dlCntryEC);
  list.Refresh();
  const std::string out = (dir_.path() / "QBCNTRY.txt").string();
  NullOperationCT op;
  const tabExportResultT r = ExportTabText(out, list.Query(), ExportFields(list), {}, op);
  EXPECT_TRUE(r.written);
  EXPECT_EQ(r.rows, 3);
  EXPECT_EQ(qbtest::ReadFileBytes(out),
            "CNNR\tCNNAME\tCNABBR\t\r\nNo.\tCountry\tAbbr.\t\r\n"
            "43\tAustria\tA\t\r\n41\tSwitzerland\tCH\t\r\n7\tTab andbreak\tT\t\r\n");
  // The list stays on the last row written.
  EXPECT_EQ(list.CurrentNumber(), 7);

  lb_.db.Execute("DELETE FROM QBCNTRY WHERE CNNR > 0");
  const tabImportResultT in = Import(dbListET::dlCntryEC, out);
  EXPECT_FALSE(in.aborted);
  EXPECT_EQ(in.rows, 4);  // the labels line is read as a row and imports nothing
  EXPECT_TRUE(ctx_.changed);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM QBCNTRY WHERE CNNR > 0"), 3);
  EXPECT_EQ(Count("SELECT CNNR FROM QBCNTRY WHERE CNNAME = 'Austria' AND CNABBR = 'A'"), 43);
  EXPECT_EQ(Count("SELECT CNNR FROM QBCNTRY WHERE CNNAME = 'Tab andbreak'"), 7);
  // Again: every name and number exists, nothing is added.
  ctx_.changed = false;
  Import(dbListET::dlCntryEC, out);
  EXPECT_FALSE(ctx_.changed);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM QBCNTRY WHERE CNNR > 0"), 3);
}

TEST_F(TabText, TwoOrMoreChosenRowsAreWrittenInTheirOrderElseTheWholeList) {
  // A row clicked alone is only the current row: the whole list is written.
  for (int i = 1; i <= 4; ++i) qbtest::AddPilot(lb_.db, i, "P" + std::to_string(i), "F");
  qbDbListT &list = List(dbListET::dlPilotEC);
  list.Refresh();
  const std::string out = (dir_.path() / "sel.txt").string();
  const std::pair<std::vector<db::DataSet::Bookmark>, const char *> rows[] = {
      {{3, 0, 2}, "4\t\r\n1\t\r\n3\t\r\n"},
      {{2, 1}, "3\t\r\n2\t\r\n"},
      {{2}, "1\t\r\n2\t\r\n3\t\r\n4\t\r\n"},
      {{}, "1\t\r\n2\t\r\n3\t\r\n4\t\r\n"},
  };
  for (const auto &[selected, lines] : rows) {
    NullOperationCT op;
    const auto r = ExportTabText(out, list.Query(), {&list.Query().FieldByName("PINR")}, selected, op);
    EXPECT_EQ(r.rows, static_cast<int>(std::count(lines, lines + std::strlen(lines), '\n'))) << selected.size();
    EXPECT_EQ(qbtest::ReadFileBytes(out), std::string("PINR\t\r\nNo.\t\r\n") + lines) << selected.size();
  }
}

TEST_F(TabText, AnAbortedExportKeepsTheRowsWrittenAndAnEmptyListWritesNothing) {
  for (int i = 1; i <= 5; ++i) qbtest::AddPilot(lb_.db, i, "P" + std::to_string(i), "F");
  qbDbListT &list = List(dbListET::dlPilotEC);
  list.Refresh();
  const std::string out = (dir_.path() / "abort.txt").string();
  StopAfterT stop(2);
  const auto r = ExportTabText(out, list.Query(), {&list.Query().FieldByName("PINR")}, {}, stop);
  EXPECT_TRUE(r.aborted);
  EXPECT_EQ(r.rows, 2);
  EXPECT_EQ(qbtest::ReadFileBytes(out), "PINR\t\r\nNo.\t\r\n1\t\r\n2\t\r\n");
  EXPECT_EQ(list.CurrentNumber(), 2);

  qbDbListT &gliders = List(dbListET::dlGliderEC);
  NullOperationCT none;
  const std::string empty = (dir_.path() / "none.txt").string();
  EXPECT_FALSE(ExportTabText(empty, gliders.Query(), ExportFields(gliders), {}, none).written);
  EXPECT_FALSE(fs::exists(empty));
}

TEST_F(TabText, AnExportThatCannotBeWrittenLeavesTheOldFile) {
  qbtest::AddPilot(lb_.db, 1, "Keller", "Anna");
  qbDbListT &list = List(dbListET::dlPilotEC);
  list.Refresh();
  const fs::path folder = dir_.path() / "ro";
  fs::create_directory(folder);
  const std::string out = (folder / "QBPILOT.txt").string();
  qbtest::WriteFileBytes(out, "old");
  fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  NullOperationCT op;
  if (::access(folder.c_str(), W_OK) == 0) GTEST_SKIP() << "running with rights that ignore folder permissions";
  EXPECT_THROW(ExportTabText(out, list.Query(), ExportFields(list), {}, op), std::exception);
  fs::permissions(folder, fs::perms::owner_all);
  EXPECT_EQ(qbtest::ReadFileBytes(out), "old");
}

TEST_F(TabText, PlaceRowsFindMarkOrMergeTheirPlace) {
  // Stored: Niesen without elevation and start flag, Wimmis without country.
  qbtest::AddPlace(lb_.db, {1, "Niesen", 41, 0, 7.6514, 46.6453, false, false, ""});
  qbtest::AddPlace(lb_.db, {2, "Wimmis", 0, 630, 7.6389, 46.6760, false, true, ""});
  qbtest::AddCountry(lb_.db, 41, "Switzerland", "CH");
  qbtest::AddCountry(lb_.db, 33, "France", "F");
  const std::string file = Write("places.txt",
                                 "PLNR\tCNABBR\tPLNAME\tPLELEV\tPLLONGI\tPLLATI\tPLSTART\tPLLAND\tPLDATA\r\n"
                                 // 20 m away, marked as take-off: the same place, elevation filled
                                 "\tCH\tNiesen\t2336\t7.65158\t46.6454\tX\t\t\r\n"
                                 // 1 km away and 300 m higher: a second place of the name
                                 "\tCH\tWimmis\t930\t7.6520\t46.6760\t\tx\tsecond\r\n"
                                 // the same again: found as "Wimmis$"
                                 "\tCH\tWimmis\t930\t7.6520\t46.6760\t\t\t\r\n"
                                 // the same height far away: another place as well
                                 "\tF\tWimmis\t630\t6.0\t45.0\t\t\t\r\n");
  const tabImportResultT r = Import(dbListET::dlPlaceEC, file);
  EXPECT_EQ(r.rows, 4);
  const auto places = Places();
  ASSERT_EQ(places.size(), 4u);
  EXPECT_EQ(places[0].name, "Niesen");
  EXPECT_EQ(places[0].elev, 2336);
  EXPECT_TRUE(places[0].start);
  EXPECT_DOUBLE_EQ(places[0].lon, 7.65158);
  EXPECT_EQ(places[1].name, "Wimmis");
  EXPECT_DOUBLE_EQ(places[1].lon, 7.6389);  // not moved
  EXPECT_EQ(places[1].country, 0);
  EXPECT_EQ(places[2].name, "Wimmis$");
  EXPECT_EQ(places[2].nr, 3);
  EXPECT_EQ(places[2].elev, 930);
  EXPECT_TRUE(places[2].land);
  EXPECT_EQ(places[2].country, 41);
  EXPECT_EQ(places[3].name, "Wimmis$$");
  EXPECT_EQ(places[3].country, 33);
}

TEST_F(TabText, PositionsAsSwissGridKilometresOrDegrees) {
  struct Row {
    const char *lon, *lat;
    double expLon, expLat;
  };
  double originLon = 0, originLat = 0;
  ASSERT_TRUE(CHtoWGS(600.0, 200.0, originLon, originLat));
  const Row rows[] = {
      {"600.0", "200.0", originLon, originLat},
      {" 8.5 ", "47.0", 8.5, 47.0},
      {"6.25\xC2\xB0" "E", "45.0\xC2\xB0N", 6.25, 45.0},
  };
  std::string text = "PLNAME\tPLELEV\tPLLONGI\tPLLATI\r\n";
  for (size_t i = 0; i < std::size(rows); ++i)
    text += "P" + std::to_string(i) + "\t500\t" + rows[i].lon + "\t" + rows[i].lat + "\r\n";
  Import(dbListET::dlPlaceEC, Write("grid.txt", text));
  const auto places = Places();
  ASSERT_EQ(places.size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    EXPECT_NEAR(places[i].lon, rows[i].expLon, 1e-8) << i;
    EXPECT_NEAR(places[i].lat, rows[i].expLat, 1e-8) << i;
    EXPECT_EQ(places[i].lon, RoundTo8Decimals(places[i].lon)) << i;
  }
  // In the grid's area without a country: 41; elsewhere the default country.
  EXPECT_EQ(places[0].country, 41);
  EXPECT_EQ(places[1].country, 41);
  EXPECT_EQ(places[2].country, Globals().DefCntry);
}

TEST_F(TabText, PlacesExportedAsShownImportIntoAnEmptyTable) {
  qbtest::AddCountry(lb_.db, 33, "France", "F");
  qbtest::AddPlace(lb_.db, {5, "Col d'Izoard", 33, 2360, 6.7347, 44.8203, true, true, "Pass\twith tab"});
  qbtest::AddPlace(lb_.db, {9, "Doussard", 33, 452, 6.2176, 45.778, false, true, ""});
  const auto places = ExportedPlacesImportedAgain();
  ASSERT_EQ(places.size(), 2u);
  EXPECT_EQ(places[0].nr, 5);
  EXPECT_EQ(places[0].name, "Col d'Izoard");
  EXPECT_EQ(places[0].elev, 2360);
  EXPECT_NEAR(places[0].lon, 6.7347, 1e-6);
  EXPECT_NEAR(places[0].lat, 44.8203, 1e-6);
  EXPECT_TRUE(places[0].start && places[0].land);
  EXPECT_EQ(places[0].country, 33);
  EXPECT_EQ(places[1].nr, 9);
  EXPECT_FALSE(places[1].start);
  db::Query q(lb_.db);
  q.SetSQL("SELECT PLDATA FROM QBPLACE WHERE PLNR = 5");
  q.Open();
  EXPECT_EQ(q.FieldAt(0).AsString(), "Pass with tab");
}

TEST_F(TabText, PilotsAreFoundEitherWayRoundAndCreatedWithBoundNames) {
  qbtest::AddPilot(lb_.db, 1, "Keller", "Anna");
  qbtest::AddPilot(lb_.db, 3, "Brunner", "Marc");
  struct Row {
    const char *first, *last;
    int expected;
  };
  const Row rows[] = {
      {"Anna", "Keller", 1},      // as stored
      {"Keller", "Anna", 1},      // the other way round
      {"", "Solo", 2},            // one word: a last name, lowest free number
      {"Sean", "O'Neil", 4},      // a quote is a value like any other
      {"Sean", "O'Neil", 4},      // and found again
      {"Jan", "van Dijk", 5},     // every word of the last name kept
      {"", "", 0},
  };
  for (const Row &r : rows) EXPECT_EQ(FindOrCreatePilot(r.first, r.last, "", ctx_), r.expected) << r.first << " " << r.last;
  EXPECT_EQ(Count("SELECT COUNT(*) FROM QBPILOT WHERE PILNAME = 'Solo' AND PIFNAME = ''"), 1);
  EXPECT_EQ(Count("SELECT PINR FROM QBPILOT WHERE PILNAME = 'van Dijk' AND PIFNAME = 'Jan'"), 5);
  // A whole name: the first word is the first name.
  EXPECT_EQ(FindOrCreatePilot("  Jan van Dijk ", "", ctx_), 5);
  EXPECT_EQ(FindOrCreatePilot("Solo", "", ctx_), 2);

  const std::string file = Write("pilots.txt", "PIFNAME\tPILNAME\tPILICNR\r\n\tEinzel\tL-1\r\nAnna\tKeller\t\r\n");
  Import(dbListET::dlPilotEC, file);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM QBPILOT WHERE PILNAME = 'Einzel' AND PIFNAME = '' AND PILICNR = 'L-1'"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM QBPILOT WHERE PILNAME = 'Keller'"), 1);
}

TEST_F(TabText, TheOtherWayRoundAPilotIsTakenOnlyWhenHeIsTheOnlyOne) {
  // "Meier, Hans" twice: a file that names "Hans Meier" the other way round
  // cannot tell which of the two it means and gets a pilot of its own.
  qbtest::AddPilot(lb_.db, 1, "Keller", "Anna");
  qbtest::AddPilot(lb_.db, 6, "Meier", "Hans");
  qbtest::AddPilot(lb_.db, 7, "Meier", "Hans");
  struct Row {
    const char *first, *last;
    int expected;
    long long pilots;  // afterwards
  };
  const Row rows[] = {
      {"Keller", "Anna", 1, 3},  // one the other way round: that one
      {"Hans", "Meier", 6, 3},   // two as named: the first
      {"Meier", "Hans", 2, 4},   // two the other way round: a new pilot
      {"Meier", "Hans", 2, 4},   // who is found as named from now on
  };
  for (const Row &r : rows) {
    EXPECT_EQ(FindOrCreatePilot(r.first, r.last, "", ctx_), r.expected) << r.first << " " << r.last;
    EXPECT_EQ(Count("SELECT COUNT(*) FROM QBPILOT WHERE PINR > 0"), r.pilots) << r.first << " " << r.last;
  }
  EXPECT_EQ(Count("SELECT COUNT(*) FROM QBPILOT WHERE PILNAME = 'Hans' AND PIFNAME = 'Meier'"), 1);
}

TEST_F(TabText, GlidersTakeAFreeNumberAndTheirTypeByTheShownAbbreviation) {
  qbtest::AddGliderType(lb_.db, 1, "Hang glider", "{2142}");  // "Glider" in English
  qbtest::AddGliderType(lb_.db, 2, "Paraglider", "PG");
  qbtest::AddGlider(lb_.db, 1, "Arcus RS", 2);
  const std::string file = Write("gliders.txt",
                                 "GLNR\tGLNAME\tGTABBR\r\n"
                                 "1\tMantra M7\tpg\r\n"     // number in use: the next free one
                                 "7\tExxtacy\tGLIDER\r\n"   // abbreviation behind a placeholder
                                 "8\tArcus RS\tPG\r\n"      // name exists: nothing
                                 "9\tUnknown\tXX\r\n"       // no such type: 0
                                 "x\tNone\tPG\r\n");        // no number: nothing
  Import(dbListET::dlGliderEC, file);
  EXPECT_EQ(Count("SELECT GLNR FROM QBGLIDER WHERE GLNAME = 'Mantra M7' AND GLGTNR = 2"), 2);
  EXPECT_EQ(Count("SELECT GLNR FROM QBGLIDER WHERE GLNAME = 'Exxtacy' AND GLGTNR = 1"), 7);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM QBGLIDER WHERE GLNAME = 'Arcus RS'"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM QBGLIDER WHERE GLNAME = 'Unknown' AND GLGTNR = 0"), 1);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM QBGLIDER WHERE GLNAME = 'None'"), 0);
}

TEST_F(TabText, LongLinesAreCutIntoRowsNeverInsideACharacter) {
  const std::string a2500(2500, 'a');
  auto rows = TabTextRows("h\r\n" + a2500 + "\r\n");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].text.size(), 2047u);
  EXPECT_EQ(rows[2].text.size(), 453u);
  EXPECT_EQ(rows[2].line, 2u) << "a piece keeps the number of its line";
  // 2046 ASCII letters and a two-byte letter: the cut comes after the letter.
  std::string mixed = std::string(2046, 'b') + "\xC3\xA4" + "cd";
  rows = TabTextRows(mixed);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].text.substr(2046), "\xC3\xA4");
  EXPECT_EQ(rows[1].text, "cd");
  // Exactly 2047 two-byte letters are one row; one more begins a second.
  const std::string ae = "\xC3\xA4";
  std::string letters;
  for (int i = 0; i < 2047; ++i) letters += ae;
  rows = TabTextRows(letters + "\n" + letters + ae + "\n");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].text, letters);
  EXPECT_EQ(rows[1].text, letters);
  EXPECT_EQ(rows[2].text, ae);
  EXPECT_EQ(rows[2].line, 2u);
  // A line of 5000 characters in three rows, an empty line kept as a row.
  rows = TabTextRows(std::string(5000, 'z') + "\n\nend");
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[2].text.size(), 906u);
  EXPECT_EQ(rows[3].text, "");
  EXPECT_EQ(rows[3].line, 2u);
  EXPECT_EQ(rows[4].line, 3u);
  // Code page 1252 of older files, and a byte order mark.
  rows = TabTextRows("\xEF\xBB\xBFPLNAME\nZ\xFCrich\n");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].text, "PLNAME");
  EXPECT_EQ(rows[1].text, "Z\xC3\xBCrich");

  // A 2500-character line of the place file is read as two rows.
  const std::string file = Write("long.txt", "PLNAME\tPLELEV\tPLLONGI\tPLLATI\r\n" + std::string(2500, 'N') + "\r\n");
  EXPECT_EQ(Import(dbListET::dlPlaceEC, file).rows, 2);
}

// ---- Values the log book cannot hold ----------------------------------------------------

struct RefusedRowT {
  const char *label;
  dbListET list;
  const char *header, *good;
  std::string bad;
  const char *reason;  // a part of the error's reason
};

#define PLACES "PLNR\tPLNAME\tPLELEV\tPLLONGI\tPLLATI", "\tGood\t500\t8\t46"
#define COORDS "PLNR\tPLNAME\tPLELEV\tPLCOORD", "\tGood\t500\t8.000000\xC2\xB0" "E, 46.000000\xC2\xB0N"
const RefusedRowT kRefusedRows[] = {
    {"LongitudeOf200", dbListET::dlPlaceEC, PLACES, "\tP\t500\t200\t46", "position \"200, 46\""},
    {"LatitudeOf95", dbListET::dlPlaceEC, PLACES, "\tP\t500\t8\t95", "position \"8, 95\""},
    {"DegreesOf1e308", dbListET::dlPlaceEC, PLACES, "\tP\t500\t1e308\t-1e308", "outside -180 to 180"},
    {"NotANumber", dbListET::dlPlaceEC, PLACES, "\tP\t500\tnan\tnan", "in no form"},
    {"WestOf180", dbListET::dlPlaceEC, COORDS, "\tP\t500\t180.5\xC2\xB0W, 46\xC2\xB0N", "in no form"},
    {"NoPosition", dbListET::dlPlaceEC, COORDS, "\tP\t500\tat the lake", "\"at the lake\""},
    {"UtmOutsideItsZone", dbListET::dlPlaceEC, COORDS, "\tP\t500\t32T 99999999 5166644", "in no form"},
    {"UtmOutsideItsBand", dbListET::dlPlaceEC, COORDS, "\tP\t500\t32T 1 2", "\"32T 1 2\" is in no form"},
    {"ElevationOf1e308", dbListET::dlPlaceEC, PLACES, "\tP\t1e308\t8\t46", "The elevation \"1e308\""},
    {"ElevationBeyond32Bits", dbListET::dlPlaceEC, PLACES, "\tP\t99999999999\t8\t46", "elevation"},
    {"PlaceNumberBeyond32Bits", dbListET::dlPlaceEC, PLACES, "99999999999999\tP\t500\t8\t46",
     "place number 99999999999999 lies outside 1 to 2147483647"},
    {"PlaceNumberBeyond64Bits", dbListET::dlPlaceEC, PLACES, "99999999999999999999999\tP\t500\t8\t46", "place number"},
    {"NegativePlaceNumber", dbListET::dlPlaceEC, PLACES, "-5\tP\t500\t8\t46", "place number -5"},
    {"PlaceNumber0", dbListET::dlPlaceEC, PLACES, "0\tP\t500\t8\t46", "place number 0"},
    {"CountryNumberBeyond32Bits", dbListET::dlCntryEC, "CNNR\tCNNAME\tCNABBR", "7\tGood\tG", "99999999999999\tX\tX",
     "country number 99999999999999"},
    {"NegativeCountryNumber", dbListET::dlCntryEC, "CNNR\tCNNAME\tCNABBR", "7\tGood\tG", "-5\tX\tX",
     "country number -5"},
    {"GliderNumberBeyond32Bits", dbListET::dlGliderEC, "GLNR\tGLNAME\tGTABBR", "7\tGood\tPG", "2147483648\tG\tPG",
     "glider number 2147483648"},
    {"GliderNumber0", dbListET::dlGliderEC, "GLNR\tGLNAME\tGTABBR", "7\tGood\tPG", "0\tZero\tPG", "glider number 0"},
    // The log book's texts end at a NUL byte.
    {"NulInPlaceName", dbListET::dlPlaceEC, PLACES, "\tNul\0Name\t500\t8\t46"s,
     "The value \"Nul\u2400Name\" of column PLNAME holds a NUL character"},
    {"NulInPlaceNote", dbListET::dlPlaceEC, "PLNAME\tPLELEV\tPLLONGI\tPLLATI\tPLDATA", "Good\t500\t8\t46\t",
     "P\t500\t8\t46\tnote\0"s, "of column PLDATA"},
    {"NulInCountryName", dbListET::dlCntryEC, "CNNR\tCNNAME\tCNABBR", "7\tGood\tG", "8\t\0\tX"s, "of column CNNAME"},
    {"NulInPilotName", dbListET::dlPilotEC, "PIFNAME\tPILNAME\tPILICNR", "Anna\tGood\t", "Nul\0\tName\t"s,
     "of column PIFNAME"},
    {"NulInLicence", dbListET::dlPilotEC, "PIFNAME\tPILNAME\tPILICNR", "Anna\tGood\t", "Anna\tName\tCH\0"s,
     "of column PILICNR"},
    {"NulInGliderName", dbListET::dlGliderEC, "GLNR\tGLNAME\tGTABBR", "7\tGood\tPG", "8\tG\0ood\tPG"s, "of column GLNAME"},
};
#undef PLACES
#undef COORDS

// Each file: a good row, then the row with the value on line 3. The import
// stops with the file and line named and keeps nothing of the file. (One
// log book for every row: each file leaves it as it was.)
TEST_F(TabText, AValueTheLogBookCannotHoldStopsTheFileAtItsLine) {
  qbtest::AddGliderType(lb_.db, 2, "Paraglider", "PG");
  for (const RefusedRowT &r : kRefusedRows) {
    SCOPED_TRACE(r.label);
    const std::string file = Write("refused.txt", std::string(r.header) + "\r\n" + r.good + "\r\n" + r.bad + "\r\n");
    try {
      Import(r.list, file);
      ADD_FAILURE() << "imported";
    } catch (const EParseError &e) {
      EXPECT_EQ(e.Source(), file);
      EXPECT_EQ(e.Line(), 3u);
      EXPECT_EQ(e.RawLine(), r.bad);
      EXPECT_NE(e.Reason().find(r.reason), std::string::npos) << e.Reason();
      // The message shows the line as it reads, never as byte codes.
      const std::string what = e.what();
      EXPECT_NE(what.find("its line 3 cannot be taken over.\n" + e.Reason() + ".\nLine 3: "), std::string::npos)
          << what;
      EXPECT_EQ(what.find("\\x"), std::string::npos) << what;
    }
    EXPECT_EQ(Count("SELECT COUNT(*) FROM QBPLACE WHERE PLNR <> 0"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM QBCNTRY WHERE CNNR <> 0"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM QBGLIDER WHERE GLNR <> 0"), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM QBPILOT WHERE PINR <> 0"), 0);
    EXPECT_FALSE(lb_.db.InTransaction());
  }
}

// A German user reads the refusal in German, with the line as written.
TEST_F(TabText, ARefusedLineIsToldInTheProgramsLanguage) {
  qbtest::ScopedShippedLanguage german("QBWResGE.lng");
  const std::string file = Write("Orte.txt", "PLNR\tPLNAME\tPLELEV\tPLCOORD\r\n\tGood\t500\t8.0\xC2\xB0" "E, 46.0\xC2\xB0N\r\n"
                                             "\tFiesch\t2200\t8\xC2\xB0" "10'E, 46\xC2\xB0" "26'N am Hang\r\n");
  try {
    Import(dbListET::dlPlaceEC, file);
    ADD_FAILURE() << "imported";
  } catch (const EParseError &e) {
    EXPECT_STREQ(e.what(), ("Aus der Datei '" + file +
                            "' wurde nichts importiert: Zeile 3 lässt sich nicht übernehmen.\n"
                            "Die Position \"8°10'E, 46°26'N am Hang\" hat keine Form, die der Import liest, oder "
                            "liegt außerhalb von -180 bis 180 Grad Länge oder -90 bis 90 Grad Breite.\n"
                            "Zeile 3:    Fiesch   2200   8°10'E, 46°26'N am Hang")
                               .c_str());
  }
  EXPECT_TRUE(Places().empty());
}

TEST_F(TabText, TheLargestValuesTheLogBookHoldsAreImported) {
  qbtest::AddGliderType(lb_.db, 2, "Paraglider", "PG");
  Import(dbListET::dlPlaceEC, Write("edge.txt",
                                    "PLNR\tPLNAME\tPLELEV\tPLLONGI\tPLLATI\r\n"
                                    "2147483647\tEast\t2147483647\t180\t-90\r\n"
                                    "1\tWest\t-2147483648\t-180\t90\r\n"
                                    "\tNowhere\t\t\t\r\n"));
  const auto places = Places();
  ASSERT_EQ(places.size(), 3u);
  EXPECT_EQ(places[0].nr, 1);
  EXPECT_EQ(places[0].elev, INT32_MIN);
  EXPECT_EQ(places[0].lon, -180);
  EXPECT_EQ(places[1].nr, 2) << "the running number after 1";
  EXPECT_EQ(places[1].lon, 0);
  EXPECT_EQ(places[2].nr, 2147483647);
  EXPECT_EQ(places[2].elev, INT32_MAX);
  EXPECT_EQ(places[2].lat, -90);
  Import(dbListET::dlCntryEC, Write("c.txt", "CNNR\tCNNAME\tCNABBR\r\n2147483647\tLast\tL\r\n"));
  EXPECT_EQ(Count("SELECT CNNR FROM QBCNTRY WHERE CNNAME = 'Last'"), 2147483647);
  Import(dbListET::dlGliderEC, Write("g.txt", "GLNR\tGLNAME\tGTABBR\r\n2147483647\tLast\tPG\r\n"));
  EXPECT_EQ(Count("SELECT GLNR FROM QBGLIDER WHERE GLNAME = 'Last'"), 2147483647);
}

// ---- Numbers of new places -------------------------------------------------------------------

// Each new place takes the lowest free number above the smallest one, as
// if the table were walked for it: the places stored leave holes (5, 7, 8,
// 11-19) and none below 3; rows given a number use it when it is free, and
// one below every stored number (1) makes the holes above it free.
TEST_F(TabText, NewPlacesTakeTheLowestFreeNumberRowByRow) {
  for (int nr : {3, 4, 6, 9, 10, 20})
    qbtest::AddPlace(lb_.db, {nr, "Stored " + std::to_string(nr), 0, 500, 8, 46, false, false, ""});
  const std::pair<const char *, int> rows[] = {
      {"", 5},  {"", 7},  {"4", 8}, {"12", 12}, {"", 11}, {"", 13},
      {"1", 1}, {"", 2},  {"", 14}, {"2147483647", 2147483647}, {"", 15}, {"15", 16},
  };
  std::string text = "PLNR\tPLNAME\tPLELEV\tPLLONGI\tPLLATI\r\n";
  for (size_t i = 0; i < std::size(rows); ++i)
    text += std::string(rows[i].first) + "\tNew " + std::to_string(i) + "\t500\t7\t" + std::to_string(40 + i) + "\r\n";
  Import(dbListET::dlPlaceEC, Write("numbers.txt", text));
  for (size_t i = 0; i < std::size(rows); ++i)
    EXPECT_EQ(Count(("SELECT PLNR FROM QBPLACE WHERE PLNAME = 'New " + std::to_string(i) + "'").c_str()),
              rows[i].second)
        << "row " << i;
  // A place added afterwards, outside the import, takes the next hole.
  ctx_.placeNr = 0;
  EXPECT_EQ(FindOrCreatePlace(ctx_.placeNr, "Later", 500, 7, 30, false, false, 0, "", ctx_), 17);
}

// A row given the number right below the smallest stored one (places 5
// and 6, then 4) leaves 7 free, whether it comes before the first new place
// that needs a free number or after it (a row given the stored 5 takes 7).
TEST_F(TabText, ARowNumberedRightBelowTheSmallestLeavesTheNumberAboveFree) {
  struct StepT {
    const char *given;
    int nr;
  };
  const std::vector<StepT> imports[] = {
      {{"4", 4}, {"", 7}, {"", 8}},
      {{"5", 7}, {"4", 4}, {"", 8}},
  };
  for (const std::vector<StepT> &steps : imports) {
    lb_.db.Execute("DELETE FROM QBPLACE WHERE PLNR > 0");
    for (int nr : {5, 6}) qbtest::AddPlace(lb_.db, {nr, "Stored " + std::to_string(nr), 0, 500, 8, 46, false, false, ""});
    std::string text = "PLNR\tPLNAME\tPLELEV\tPLLONGI\tPLLATI\r\n";
    for (size_t i = 0; i < steps.size(); ++i)
      text += std::string(steps[i].given) + "\tNew " + std::to_string(i) + "\t500\t7\t" + std::to_string(40 + i) + "\r\n";
    ctx_.placeNr = 0;
    Import(dbListET::dlPlaceEC, Write("below.txt", text));
    std::vector<int> expected{5, 6}, stored;
    for (size_t i = 0; i < steps.size(); ++i) {
      SCOPED_TRACE(text);
      EXPECT_EQ(Count(("SELECT PLNR FROM QBPLACE WHERE PLNAME = 'New " + std::to_string(i) + "'").c_str()),
                steps[i].nr)
          << "row " << i;
      expected.push_back(steps[i].nr);
    }
    for (const PlaceRowT &p : Places()) stored.push_back(p.nr);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(stored, expected) << "every place under a number of its own";
    ctx_.placeNr = 0;
    EXPECT_EQ(FindOrCreatePlace(ctx_.placeNr, "Later", 500, 7, 30, false, false, 0, "", ctx_), 9);
  }
}

// ---- Positions in every coordinate format ---------------------------------------------------

// The places list exported as it shows in each coordinate format (Swiss
// grid, three degree forms, UTM) and with either decimal separator, the
// places deleted, the file imported: every place is back where it was
// (within the metre that the grid and UTM texts keep, which far north is
// more than a hundred-thousandth of a degree of longitude). The northern
// band X (72 to 84 degrees) has the wide zones 31X, 33X, 35X and 37X in
// place of 32X to 36X.
TEST_F(TabText, ExportedPlacesComeBackWhereTheyWereInEveryCoordinateFormat) {
  qbtest::AddCountry(lb_.db, 41, "Switzerland", "CH");
  const PlaceRowT stored[] = {
      {1, "Niesen", 2362, 7.65158, 46.64541, true, false, 41},
      {2, "Mount Cook", 3724, 170.14183, -43.59497, true, false, 41},
      {3, "Yosemite", 2199, -119.53832, 37.86513, false, true, 41},
      {4, "Greenwich", 46, -0.00153, 51.47787, false, true, 41},
      {5, "Nowhere", 0, 0, 0, false, false, 41},
      {6, "Zone 31X", 120, 8.5, 73.0, true, false, 41},
      {7, "Zone 33X", 340, 20.25, 79.5, true, false, 41},
      {8, "Zone 35X", 210, 32.5, 81.0, false, true, 41},
      {9, "Zone 37X", 15, 40.75, 83.5, false, true, 41},
      {10, "Band X west edge", 5, -179.5, 72.0001, false, false, 41},
  };
  for (int format = 0; format <= 4; ++format)
    for (char separator : {'.', ','}) {
      SCOPED_TRACE("format " + std::to_string(format) + ", separator '" + separator + "'");
      Units().CoordFormat = static_cast<std::uint8_t>(format);
      CnvLocaleT loc;
      loc.DecimalSeparator = separator;
      SetCnvLocale(loc);
      lb_.db.Execute("DELETE FROM QBPLACE WHERE PLNR > 0");
      for (const PlaceRowT &p : stored)
        qbtest::AddPlace(lb_.db, {p.nr, p.name, p.country, p.elev, p.lon, p.lat, p.start, p.land, ""});
      const auto places = ExportedPlacesImportedAgain();
      const std::string exported = qbtest::ReadFileBytes(dir_.path() / "QBPLACE.txt");
      ASSERT_EQ(places.size(), std::size(stored)) << exported;
      if (format == 4)
        for (const char *zone : {"\t31X ", "\t33X ", "\t35X ", "\t37X ", "\t1X "})
          EXPECT_NE(exported.find(zone), std::string::npos) << zone << exported;
      for (size_t i = 0; i < std::size(stored); ++i) {
        SCOPED_TRACE(stored[i].name);
        EXPECT_EQ(places[i].nr, stored[i].nr);
        EXPECT_EQ(places[i].elev, stored[i].elev);
        EXPECT_NEAR(places[i].lon, stored[i].lon, 2e-5 / std::cos(stored[i].lat * M_PI / 180));
        EXPECT_NEAR(places[i].lat, stored[i].lat, 2e-5);
      }
    }
}

TEST_F(TabText, AMissingRequiredColumnImportsNothing) {
  const std::string file = Write("noelev.txt", "PLNAME\tPLLONGI\tPLLATI\r\nNiesen\t7.65\t46.64\r\n");
  const tabImportResultT r = Import(dbListET::dlPlaceEC, file);
  EXPECT_TRUE(r.missingColumns);
  EXPECT_TRUE(r.aborted);
  ASSERT_EQ(boxes_->boxes.size(), 1u);
  EXPECT_EQ(boxes_->boxes[0].text, GetLangStr(1407));
  EXPECT_EQ(boxes_->boxes[0].caption, GetLangStr(1405));
  EXPECT_EQ(boxes_->boxes[0].icon, MsgIconET::miWarningEC);
  EXPECT_TRUE(Places().empty());
  EXPECT_FALSE(ctx_.changed);
}

TEST_F(TabText, AnErrorRollsTheFileBackAndAbortKeepsTheRowsRead) {
  std::string text = "PINR\tPIFNAME\tPILNAME\r\n";
  for (int i = 1; i <= 6; ++i) text += "\tF\tL" + std::to_string(i) + "\r\n";
  const std::string file = Write("pilots.txt", text);
  StopAfterT stop(3);
  const auto r = Import(dbListET::dlPilotEC, file, &stop);
  EXPECT_TRUE(r.aborted);
  EXPECT_EQ(r.rows, 3);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM QBPILOT WHERE PINR > 0"), 3);

  // A file whose third row cannot be stored (a licence number used twice
  // under a unique index): nothing of it stays.
  auto index = lb_.db.Prepare("CREATE UNIQUE INDEX uxlic ON QBPILOT(PILICNR) WHERE PILICNR <> ''");
  index.Step();
  const std::string bad =
      Write("bad.txt", "PIFNAME\tPILNAME\tPILICNR\r\nA\tNew1\tL1\r\nB\tNew2\tL2\r\nC\tNew3\tL1\r\n");
  EXPECT_THROW(Import(dbListET::dlPilotEC, bad), db::EDatabaseError);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM QBPILOT WHERE PINR > 0"), 3);
  EXPECT_FALSE(lb_.db.InTransaction());
}

TEST(TabTextNames, ExportValuesAndStems) {
  EXPECT_EQ(ExportValue("a\tb\r\nc\n"), "a bc");
  EXPECT_EQ(ExportFileStem(dbListET::dlFlightEC), "QBFLIGHT");
  EXPECT_EQ(ExportFileStem(dbListET::dlPolarEC), "QBPOLAR");
  const pilotNameT n = SplitPilotName(" Jan  van Dijk ");
  EXPECT_EQ(n.first, "Jan");
  EXPECT_EQ(n.last, "van Dijk");
  EXPECT_EQ(SplitPilotName("Solo").first, "");
}

}  // namespace
