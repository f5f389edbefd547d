// The lists of the database window over real log book files: statements,
// display texts, sorting, filters, lazy memo and blob columns, layouts and
// the clipboard text.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "LogBookTestEnv.h"
#include "app/QBRegKeys.h"
#include "app/QBSetup.h"
#include "logbook/QBDbaseModel.h"
#include "platform/db/DbCollation.h"
#include "support/LogBookFixture.h"
#include "logbook/UDbLib.h"

namespace {

using qbtest::FixtureFlightData;
using qbtest::FixtureFlightT;

// The track test as the recorded-data layout defines it.
bool TrackFollows(std::string_view b) {
  // The blob must hold at least 12 bytes, because the last 16-bit read starts at offset 10;
  // anything shorter counts as having no track.
  if (b.size() < 12) return false;
  // Reads a little-endian 16-bit value: the byte at the offset is the low half and the next byte
  // is the high half.
  auto u16 = [&](size_t at) { return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8; };
  // The total size is 32 bits, built from the 16-bit halves at offsets 0 and 2.
  const unsigned size = u16(0) | static_cast<unsigned>(u16(2)) << 16;
  // Samples take 2 bytes when byte 4 is 1 and 3 bytes otherwise.
  const unsigned sampleBytes = static_cast<unsigned char>(b[4]) == 1 ? 2 : 3;
  // A track follows only if the size exceeds 16, plus the count at offset 8 times the sample
  // width, plus 3 bytes per unit of the count at offset 10. For example, with 50 two-byte samples
  // and 1 at offset 10, the size must be above 16 + 100 + 3 = 119.
  return size > 16 + u16(8) * sampleBytes + 3u * u16(10);
}

// Five flights on three places, three pilots and three gliders; flights
// 1 to 3 share a date with take-off times whose texts sort differently
// from their times of day.
class LogBookLists : public LogBookDisplayTest {
 protected:
  void SetUp() override {
    LogBookDisplayTest::SetUp();
    // The track test is installed before any list opens so the record mode texts can show their G.
    // TearDown empties it again so later tests start without it.
    SetHasTrackData(TrackFollows);
    file_ = (dir_.path() / "log.qbdb").string();
    qbtest::MakeEmptyLogBook(file_);
    // The database is opened before the rows are added; the tables are opened only at the end,
    // once every row exists.
    lb_.OpenDatabase(file_);
    db::Database &d = lb_.db;
    // The country numbers 41 and 33 are the values the places below refer to.
    qbtest::AddCountry(d, 41, "Switzerland", "CH");
    qbtest::AddCountry(d, 33, "France", "F");
    // The two flags after the coordinates are the take-off and landing choices, so Wimmis is a
    // landing place only and Eiger is neither. Eiger is used by no flight and serves only the
    // place filters.
    qbtest::AddPlace(d, {1, "Niesen", 41, 2336, 7.5, 46.5, true, false, "Valley wind"});
    qbtest::AddPlace(d, {2, "Wimmis", 41, 630, 7.625, 46.75, false, true, ""});
    qbtest::AddPlace(d, {3, "Col d'Izoard", 33, 2360, 6.75, 44.8, true, true, ""});
    qbtest::AddPlace(d, {4, "Eiger", 41, 3970, 8.0, 46.5, false, false, ""});
    // Pilot 3 is written in lower case to test case-blind sorting, and the apostrophe in O'Neil
    // tests quoting in filters.
    qbtest::AddPilot(d, 1, "Keller", "Anna", "CH-4711");
    qbtest::AddPilot(d, 2, "O'Neil", "Sean");
    qbtest::AddPilot(d, 3, "brunner", "marc");
    qbtest::AddGliderType(d, 1, "Paraglider", "PG");
    // The parentheses in "Magic (Demo)" test escaped filter text, and the lower-case "arcus" tests
    // case-blind order.
    qbtest::AddGlider(d, 1, "Mantra M7", 1);
    qbtest::AddGlider(d, 2, "Magic (Demo)", 1);
    qbtest::AddGlider(d, 3, "arcus", 1);
    qbtest::AddPolar(d, 1, "Mantra M7", 7.0, 10.0, 15.0, 1.1, 10.0);
    // Every flight shares these values, so 3600 shows as 1:00:00, 35 as 3.5 and 12345 as 12.3 in
    // the display texts.
    auto flight = [&](int nr, int num, const char *date, const char *stime, int pilot, int glider, int sp, int lp) {
      FixtureFlightT f;
      f.nr = nr;
      f.num = num;
      f.date = date;
      f.stime = stime;
      f.time = 3600;
      f.amax = 2500;
      f.vmax = 35;
      f.dist = 12345;
      f.pilot = pilot;
      f.glider = glider;
      f.startPlace = sp;
      f.landPlace = lp;
      return f;
    };
    // Only flights 1 and 2 carry recorded data: flight 1's data shows as "A 2" and flight 2's as
    // "ASG4".
    FixtureFlightT f1 = flight(1, 10, "2024.06.01", "9:05:00", 1, 1, 1, 2);
    f1.data = FixtureFlightData(1, 2, 50, 1, false);
    FixtureFlightT f2 = flight(2, 11, "2024.06.01", "14:30:00", 2, 2, 3, 3);
    f2.data = FixtureFlightData(2, 4, 30, 0, true);
    // Flight 3 has no landing place (0), so its landing text is empty, and it holds the only memo.
    FixtureFlightT f3 = flight(3, 12, "2024.06.01", "10:00:00", 3, 3, 1, 0);
    f3.memo = "Windy";
    // Flight 4 has no pilot, glider or places and sorts first as "none". Flight 5 repeats flight
    // 1's pilot, glider and places, so equal keys decide between 5 and 1.
    for (const FixtureFlightT &f : {f1, f2, f3, flight(4, 9, "2023.12.24", "8:59:59", 0, 0, 0, 0),
                                    flight(5, 13, "2025.01.02", "12:00:00", 1, 1, 1, 2)})
      qbtest::AddFlight(d, f);
    lb_.OpenTables();
  }
  void TearDown() override {
    SetHasTrackData({});
    LogBookDisplayTest::TearDown();
  }

  // The record numbers of a list in its order.
  static std::vector<long long> Numbers(qbDbListT &list) {
    // Walks the query from First to Eof and reads the list's key field on each row. The cursor is
    // left at the end.
    std::vector<long long> out;
    db::Field &key = list.Query().FieldByName(list.Def().keyField);
    for (list.Query().First(); !list.Query().Eof(); list.Query().Next()) out.push_back(key.AsInteger());
    return out;
  }
  static std::string Text(qbDbListT &list, long long nr, const char *field) {
    // Locate moves the current row to the record; a missing record fails the expectation before
    // its text is read.
    EXPECT_TRUE(list.Query().Locate(list.Def().keyField, {db::Value(nr)}));
    return list.Query().FieldByName(field).DisplayText();
  }
  void Filter(qbDbListT &list, const std::string &stored) {
    // The stored filter text must come back unchanged from GetText, so a filter that does not
    // parse stops the case. Refresh is needed before the new condition changes the rows.
    dbFilterT f(list.FilterFields(), stored);
    ASSERT_EQ(f.GetText(), stored);
    list.SetCondition(f.Condition());
    list.Refresh();
  }

  // Members are destroyed in reverse order, so the log book is closed before the temporary
  // directory goes.
  qbtest::TempDir dir_;
  std::string file_;
  LogBookDbT lb_;
};

TEST_F(LogBookLists, RecordModeTexts) {
  struct {
    db::Value head;
    const char *text;
  } cases[] = {
      {db::Value(), ""},
      {db::Value::Blob(std::string(6, '\0')), "*"},
      {db::Value::Blob(FixtureFlightData(1, 2, 100, 3, false)), "A 2"},
      {db::Value::Blob(FixtureFlightData(1, 2, 100, 3, true)), "AG2"},
      {db::Value::Blob(FixtureFlightData(2, 4, 10, 0, false)), "AS 4"},
      {db::Value::Blob(FixtureFlightData(3, 1, 10, 0, true)), "VSG1"},
      {db::Value::Blob(FixtureFlightData(4, 10, 10, 0, false)), "AT 10"},
      {db::Value::Blob(FixtureFlightData(7, 300, 10, 0, false)), "* 300"},
  };
  // A null head gives an empty text, and six zero bytes give "*".
  for (const auto &c : cases) EXPECT_EQ(RecordModeText(c.head), c.text);
  // Without the flight window's track test no flight shows the G.
  SetHasTrackData({});
  // The same head that gives "AG2" above loses its G once no track test is installed.
  EXPECT_EQ(RecordModeText(db::Value::Blob(FixtureFlightData(1, 2, 100, 3, true))), "A 2");
}

TEST_F(LogBookLists, EveryListOpensWithItsDisplayTexts) {
  qbDbListT flights(dbListET::dlFlightEC, lb_.db);
  flights.Open();
  // The header counts the records the list holds: the five flights added in SetUp.
  EXPECT_EQ(flights.HeaderText(), "5 records");
  struct {
    long long nr;
    const char *field;
    std::string text;
  } cells[] = {
      {1, "FLNUM", "10"},
      {1, "FLDATA", "A 2"},
      {2, "FLDATA", "ASG4"},
      {3, "FLDATA", ""},
      {1, "FLDATE", "01.06.24"},
      {1, "FLSTIME", "9:05:00"},
      {1, "FLTIME", "1:00:00"},
      {1, "FLAMAX", "2500"},
      {1, "FLVMAX", "3.5"},
      {1, "FLDIST", "12.3"},
      {1, "flPilot", "Keller Anna"},
      {4, "flPilot", ""},
      {2, "GLNAME", "Magic (Demo)"},
      {1, "flSPlace", PlaceToStr("Niesen", 2336, 2, 7.5, 46.5)},
      {1, "flLPlace", PlaceToStr("Wimmis", 630, 2, 7.625, 46.75)},
      {3, "flLPlace", ""},
      {3, "FLMEMO", "Windy"},
  };
  for (const auto &c : cells) EXPECT_EQ(Text(flights, c.nr, c.field), c.text) << c.field << " of flight " << c.nr;
  EXPECT_EQ(flights.Title(flights.DefIndexOf("FLDATA")), "Data");

  qbDbListT places(dbListET::dlPlaceEC, lb_.db);
  places.Open();
  EXPECT_EQ(Numbers(places), (std::vector<long long>{3, 4, 1, 2}));  // by name, the reserved row hidden
  // Boolean columns show X for true and - for false.
  EXPECT_EQ(Text(places, 3, "PLSTART"), "X");
  EXPECT_EQ(Text(places, 2, "PLSTART"), "-");
  EXPECT_EQ(Text(places, 3, "CNABBR"), "F");
  EXPECT_EQ(Text(places, 1, "PLDATA"), "Valley wind");
  EXPECT_EQ(Text(places, 2, "plCoord"), PositionToStr(false, 7.625, 46.75));
  EXPECT_EQ(places.Title(places.DefIndexOf("plCoord")), "Longitude/Latitude");

  qbDbListT pilots(dbListET::dlPilotEC, lb_.db);
  pilots.Open();
  EXPECT_EQ(Numbers(pilots), (std::vector<long long>{3, 1, 2}));  // brunner, Keller, O'Neil
  qbDbListT gliders(dbListET::dlGliderEC, lb_.db);
  gliders.Open();
  EXPECT_EQ(Text(gliders, 3, "GTABBR"), "PG");
  qbDbListT countries(dbListET::dlCntryEC, lb_.db);
  countries.Open();
  EXPECT_EQ(Numbers(countries), (std::vector<long long>{33, 41}));
  qbDbListT polars(dbListET::dlPolarEC, lb_.db);
  polars.Open();
  // The polar's stored speed is shown through SpeedToStr after a factor of 3.6.
  EXPECT_EQ(Text(polars, 1, "PAVMIN"), SpeedToStr(7.0 * 3.6, false, false));
  EXPECT_EQ(Text(polars, 1, "PASMIN"), "1.1");
  EXPECT_EQ(Text(polars, 1, "PAROPT1"), "10.0");
}

TEST_F(LogBookLists, NamesThatArePlaceholdersShowInTheUsersLanguage) {
  // The glider's name is a placeholder in braces, and its type is 0.
  qbtest::AddGlider(lb_.db, 9, "{2142}", 0);
  qbDbListT gliders(dbListET::dlGliderEC, lb_.db);
  gliders.Open();
  EXPECT_EQ(Text(gliders, 9, "GLNAME"), "Glider");
}

TEST_F(LogBookLists, FlightsSortAsOrderedWithTakeOffTimesByTimeOfDay) {
  qbDbListT flights(dbListET::dlFlightEC, lb_.db);
  flights.Open();
  // Newest first; on 1 June 14:30, 10:00, 9:05.
  EXPECT_EQ(Numbers(flights), (std::vector<long long>{5, 2, 3, 1, 4}));
  // FLSTIME must sort by time of day: 8:59:59, 9:05, 10:00, 12:00, 14:30 gives flights 4, 1, 3, 5,
  // 2. Plain text order would put "10:00:00" before "8:59:59".
  struct {
    const char *field;
    std::vector<long long> order;
  } cases[] = {
      {"FLSTIME", {4, 1, 3, 5, 2}},
      {"FLNUM", {5, 3, 2, 1, 4}},
      {"flPilot", {4, 3, 5, 1, 2}},  // none, brunner, Keller (higher number first), O'Neil
      {"GLNAME", {4, 3, 2, 5, 1}},   // none, arcus, Magic, Mantra
      {"flSPlace", {4, 2, 5, 3, 1}},
      {"flLPlace", {3, 4, 2, 5, 1}},
      {"FLDATE", {5, 2, 3, 1, 4}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.field);
    flights.Sort(flights.DefIndexOf(c.field));
    EXPECT_EQ(Numbers(flights), c.order);
    EXPECT_EQ(flights.SortColumn(), flights.DefIndexOf(c.field));
    // The label of the sorted column gets a trailing star.
    EXPECT_EQ(flights.Query().FieldByName(c.field).DisplayLabel().back(), '*');
  }
  // Memos and blobs are not sortable.
  EXPECT_FALSE(flights.Sort(flights.DefIndexOf("FLMEMO")));
  EXPECT_FALSE(flights.Sort(flights.DefIndexOf("FLDATA")));
}

TEST_F(LogBookLists, SortingByTheSortColumnAgainDoesNotReadTheListAgain) {
  qbDbListT flights(dbListET::dlFlightEC, lb_.db);
  flights.Open(3);
  // Sort returns true when the order changes, and the current record stays the same.
  EXPECT_TRUE(flights.Sort(flights.DefIndexOf("GLNAME")));
  EXPECT_EQ(flights.CurrentNumber(), 3);  // the record stays current
  const std::string before = flights.Query().SQLText();
  // Sorting again by the sort column returns false and leaves the SQL text as it was.
  EXPECT_FALSE(flights.Sort(flights.DefIndexOf("GLNAME")));
  EXPECT_EQ(flights.Query().SQLText(), before);
}

TEST_F(LogBookLists, FiltersGiveTheRightRows) {
  // A flight with number 0 is never listed, also when an OR would let it in.
  FixtureFlightT zero;
  // The flight's record number keeps its default, and its FLNUM of 99 would match the OR filter
  // below if rows with number 0 were let in.
  zero.num = 99;
  zero.date = "2024.01.01";
  zero.stime = "9:00:00";
  qbtest::AddFlight(lb_.db, zero);
  qbDbListT flights(dbListET::dlFlightEC, lb_.db);
  flights.Open();
  struct {
    const char *stored;
    std::set<long long> rows;
  } cases[] = {
      {"(GLNAME = Ma*)", {1, 2, 5}},
      {"(GLNAME = magic \\(demo\\))", {2}},
      {"(GLNAME <> Ma*)", {3}},
      {"(flPilot = O'Neil*)", {2}},
      {"(flSPlName = Col d'Izoard)", {2}},
      {"(FLSTIME < 10:00:00)", {1, 4}},
      {"(FLSTIME >= 10:00:00) AND (FLDATE = 2024.06.01)", {2, 3}},
      {"(FLNUM = 9) OR (FLNUM = 99)", {4}},
      {"(GLNAME > M*)", {}},
      {"(GLNAME >= M*)", {1, 2, 5}},
      {"(GLNAME < Mb*)", {1, 2, 3, 5}},
      {"(GLNAME < Man*)", {2, 3}},
      {"(GLNAME = 100%)", {}},
  };
  // A trailing star covers the whole block of names with that prefix. So "> M*" matches nothing
  // beyond the M names, while "< Man*" keeps arcus and Magic. Matching ignores case, "<>" leaves
  // out the flight without a glider, and % is matched as itself.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.stored);
    Filter(flights, c.stored);
    std::vector<long long> got = Numbers(flights);
    EXPECT_EQ(std::set<long long>(got.begin(), got.end()), c.rows);
  }
  // No filter: every flight but number 0.
  flights.SetCondition({});
  flights.Refresh();
  EXPECT_EQ(Numbers(flights).size(), 5u);
  // SetCondition returns false when the condition does not change, here from empty to empty.
  EXPECT_FALSE(flights.SetCondition({}));
}

TEST_F(LogBookLists, PlaceChoices) {
  qbDbListT places(dbListET::dlPlaceEC, lb_.db);
  places.Open();
  // Filtered places keep their order by name: Col d'Izoard (3) before Niesen (1).
  Filter(places, "(PLSTART = true)");
  EXPECT_EQ(Numbers(places), (std::vector<long long>{3, 1}));
  Filter(places, "(PLLAND = true)");
  EXPECT_EQ(Numbers(places), (std::vector<long long>{3, 2}));
  Filter(places, "(PLSTART = false) AND (PLLAND = false)");
  EXPECT_EQ(Numbers(places), (std::vector<long long>{4}));
}

TEST_F(LogBookLists, MemosAndRecordedDataAreReadOnlyForTheRowsShown) {
  qbDbListT flights(dbListET::dlFlightEC, lb_.db);
  flights.Open(1);
  // Opening reads no memo or blob values.
  EXPECT_EQ(flights.Query().LazyReads(), 0);
  EXPECT_EQ(flights.Query().FieldByName("FLDATA").DisplayText(), "A 2");
  EXPECT_EQ(flights.Query().FieldByName("FLDATA").DisplayText(), "A 2");
  // The second DisplayText of the same row does not read again. Only the first 16 bytes of the
  // data arrive, and Locate on a column read by key throws.
  EXPECT_EQ(flights.Query().LazyReads(), 1);
  // Only the head of the data arrives.
  EXPECT_EQ(flights.Query().FieldByName("FLDATA").AsValue().Data().size(), 16u);
  // Columns read by key cannot be searched in the list.
  EXPECT_THROW(flights.Query().Locate("FLMEMO", {db::Value("Windy")}), db::EDatabaseError);
}

TEST_F(LogBookLists, RefreshStaysOnTheRecordOrTheNextNumber) {
  qbDbListT flights(dbListET::dlFlightEC, lb_.db);
  flights.Open(3);
  EXPECT_EQ(flights.CurrentNumber(), 3);
  qbtest::FixtureFlightT f;
  f.nr = 6;
  f.num = 14;
  f.date = "2026.01.01";
  f.stime = "11:00:00";
  qbtest::AddFlight(lb_.db, f);
  // A new flight appears after Refresh while record 3 stays current.
  flights.Refresh();
  EXPECT_EQ(flights.CurrentNumber(), 3);
  EXPECT_EQ(flights.HeaderText(), "6 records");
  lb_.db.Execute("DELETE FROM QBFLIGHT WHERE FLNR=3");
  flights.Refresh();
  // Once record 3 is deleted, the current record becomes the next higher number, 4, and not the
  // next row in list order, which would be 1.
  EXPECT_EQ(flights.CurrentNumber(), 4);
}

TEST_F(LogBookLists, TheSortColumnAndColumnsSurviveARestart) {
  // The temporary home keeps the layout written here apart from any real settings.
  qbtest::TempHome home;
  qbIniFileT ini(qbreg::kKeyQuillbar);
  {
    qbDbListT flights(dbListET::dlFlightEC, lb_.db);
    flights.Open();
    flights.Sort(flights.DefIndexOf("GLNAME"));
    // The memo column hidden through the columns menu.
    for (qbGridColumnT &c : flights.Layout().Columns)
      if (c.Field == flights.DefIndexOf("FLMEMO")) c.Visible = false;
    // The layout is written under the value 2, which ReadLayout returns to a new list below.
    flights.WriteLayout(ini, 2);
  }
  qbDbListT flights(dbListET::dlFlightEC, lb_.db);
  EXPECT_EQ(flights.ReadLayout(ini), 2);
  EXPECT_EQ(flights.SortColumn(), flights.DefIndexOf("GLNAME"));
  EXPECT_EQ(flights.Title(flights.DefIndexOf("GLNAME")), "Glider*");
  // Reading the layout restores the sort column, its starred title and the ORDER BY in element 9
  // of the SQL lines, all before the list is opened.
  EXPECT_EQ(flights.Query().SQL()[9], OrderByFor(dbListET::dlFlightEC, "GLNAME"));
  for (const qbGridColumnT &c : flights.Layout().Columns)
    if (c.Field == flights.DefIndexOf("FLMEMO")) EXPECT_FALSE(c.Visible);
  // With the glider order restored, the list runs none, arcus, Magic, then Mantra with 5 before 1.
  flights.Open(2);
  EXPECT_EQ(flights.CurrentNumber(), 2);
  EXPECT_EQ(Numbers(flights), (std::vector<long long>{4, 3, 2, 5, 1}));
}

TEST_F(LogBookLists, ClipboardTextOfAllRowsOrOfTheSelectionInItsOrder) {
  qbDbListT pilots(dbListET::dlPilotEC, lb_.db);
  pilots.Open(1);
  std::vector<db::Field *> fields;
  for (const char *name : {"PINR", "PILNAME", "PIFNAME", "PILICNR"}) fields.push_back(&pilots.Query().FieldByName(name));
  // A header row of titles comes first; each cell is followed by a tab, and each row ends in CR
  // LF.
  EXPECT_EQ(DBGridClipboardText(pilots.Query(), fields, {}),
            "No.\tLast name\tFirst name\tLicence no.\t\r\n"
            "3\tbrunner\tmarc\t\t\r\n"
            "1\tKeller\tAnna\tCH-4711\t\r\n"
            "2\tO'Neil\tSean\t\t\r\n");
  // Bookmarks are row places, so {2, 0} copies the third and then the first row. A single bookmark
  // copies every row, as no selection does.
  EXPECT_EQ(pilots.CurrentNumber(), 1);  // the position is put back
  // Two or more selected rows: those, in the order of selection (bookmarks
  // are the rows' places).
  EXPECT_EQ(DBGridClipboardText(pilots.Query(), {fields[1]}, {2, 0}), "Last name\t\r\nO'Neil\t\r\nbrunner\t\r\n");
  // One selected row counts as none.
  EXPECT_EQ(DBGridClipboardText(pilots.Query(), {fields[0]}, {2}), "No.\t\r\n3\t\r\n1\t\r\n2\t\r\n");

  lb_.db.Execute("DELETE FROM QBPILOT WHERE PINR > 0");
  pilots.Refresh();
  // A list without rows gives an empty text, with no header row either.
  EXPECT_EQ(DBGridClipboardText(pilots.Query(), fields, {}), "");
}

// How a pilot orders two values of a column: none first, numbers as
// numbers, times of day by their time, other texts without regard to case.
int CompareAsShown(const db::Value &a, const db::Value &b, bool timeOfDay) {
  // A null value sorts before any other value: null against "a" gives 0 - 1 = -1, and two nulls
  // are equal.
  if (a.IsNull() || b.IsNull()) return (a.IsNull() ? 0 : 1) - (b.IsNull() ? 0 : 1);
  if (timeOfDay) return db::CompareTimeOfDay(a.AsText(), b.AsText());
  // Numbers compare by their value as floats, so 9 comes before 10.
  if (a.IsNumber()) return a.AsFloat() < b.AsFloat() ? -1 : a.AsFloat() > b.AsFloat() ? 1 : 0;
  std::string x = a.AsText(), y = b.AsText();
  // Both texts are lowered byte by byte with the C tolower before the comparison.
  for (std::string *s : {&x, &y})
    for (char &c : *s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return x.compare(y);
}

// The generated log book: every sortable flight column orders the rows by
// its values as the pilot reads them, equal values by the higher flight
// number first.
TEST_F(LogBookDisplayTest, GeneratedLogBookSortsByEveryColumn) {
  qbtest::TempDir dir;
  const std::string file = (dir.path() / "gen.qbdb").string();
  // Builds a log book with 1500 flights, which the ASSERT below checks.
  qbtest::MakeGeneratedLogBook(file, 1500, 7);
  LogBookDbT lb;
  lb.OpenDatabase(file);
  qbDbListT flights(dbListET::dlFlightEC, lb.db);
  flights.Open();
  ASSERT_EQ(flights.Query().RecordCount(), 1500);
  struct {
    const char *column, *key;  // the column sorted by, the field it orders by first
    bool descending, timeOfDay;
  } cases[] = {
      {"FLNUM", "FLNUM", true, false},         {"FLDATE", "FLDATE", true, false},
      {"FLSTIME", "FLSTIME", false, true},     {"flSPlace", "flSPlName", false, false},
      {"flLPlace", "flLPlName", false, false}, {"FLTIME", "FLTIME", true, false},
      {"FLADIFF", "FLADIFF", true, false},     {"FLDIST", "FLDIST", true, false},
      {"flPilot", "PILNAME", false, false},    {"GLNAME", "GLNAME", false, false},
      {"FLAMAX", "FLAMAX", true, false},       {"FLAGAIN", "FLAGAIN", true, false},
      {"FLVMIN", "FLVMIN", false, false},      {"FLVMAX", "FLVMAX", true, false},
  };
  // The FLNUM field is fetched once and read again on every row to check how equal keys are
  // ordered.
  db::Field &num = flights.Query().FieldByName("FLNUM");
  for (const auto &c : cases) {
    SCOPED_TRACE(c.column);
    flights.Sort(flights.DefIndexOf(c.column));
    db::Field &key = flights.Query().FieldByName(c.key);
    db::Value prev;
    long long prevNum = -1;
    for (flights.Query().First(); !flights.Query().Eof(); flights.Query().Next()) {
      db::Value v = key.AsValue();
      // The first row has nothing to compare with; prevNum stays -1 until a row has been read.
      if (prevNum >= 0) {
        const int cmp = CompareAsShown(prev, v, c.timeOfDay);
        EXPECT_TRUE(c.descending ? cmp >= 0 : cmp <= 0) << prev.AsText() << " before " << v.AsText();
        // Equal FLDATE and PILNAME values are not held to the number rule; for FLDATE the default
        // order above ranks ties by take-off time instead.
        if (cmp == 0 && std::string(c.key) != "FLDATE" && std::string(c.key) != "PILNAME")
          EXPECT_LT(num.AsInteger(), prevNum) << "equal values: the higher flight number first";
      }
      prev = v;
      prevNum = num.AsInteger();
    }
  }
}

// The database window's commands by its focused control, one row a case:
// Preview and Print, Import, Export, Receive.
TEST(DbaseCommandStates, ByTheFocusedListAndTheInstalledParts) {
  using L = dbListET;
  struct rowT {
    const char *name;
    dbaseFocusT focus;
    bool print, import, exportOn, receive;
  };
  // Builds an open log book focus with print, import and export all installed; each row's case
  // changes only what it tests.
  auto f = [](std::optional<L> list, bool rows) {
    dbaseFocusT x;
    x.connected = true;
    x.list = list;
    x.hasRows = rows;
    x.printPart = x.importPart = x.exportPart = true;
    return x;
  };
  // The closed log book keeps a focused flight list with rows, so closing alone must turn every
  // command off.
  dbaseFocusT closed = f(L::dlFlightEC, true);
  closed.connected = false;
  dbaseFocusT noFocus = f(std::nullopt, false);
  dbaseFocusT withPort = f(L::dlFlightEC, true);
  withPort.instrumentChosen = true;
  withPort.port = 3;
  // Receive needs the flight list, a chosen instrument and a port other than 0.
  dbaseFocusT noPort = withPort;
  noPort.port = 0;
  dbaseFocusT placesWithPort = withPort;
  placesWithPort.list = L::dlPlaceEC;
  dbaseFocusT noParts = f(L::dlFlightEC, true);
  noParts.printPart = noParts.importPart = noParts.exportPart = false;
  dbaseFocusT map = noParts;
  map.list = L::dlPlaceEC;
  map.mapFocused = true;
  // The empty place list allows only import, and polars never import. A focused map keeps Print
  // even with no parts installed.
  const rowT rows[] = {
      {"log book closed", closed, false, false, false, false},
      {"no list focused", noFocus, false, false, false, false},
      {"flights", f(L::dlFlightEC, true), true, true, true, false},
      {"flights, instrument and port", withPort, true, true, true, true},
      {"flights, instrument without port", noPort, true, true, true, false},
      {"places, instrument and port", placesWithPort, true, true, true, false},
      {"empty place list", f(L::dlPlaceEC, false), false, true, false, false},
      {"polars", f(L::dlPolarEC, true), true, false, true, false},
      {"countries, pilots, gliders", f(L::dlGliderEC, true), true, true, true, false},
      {"parts not installed", noParts, false, false, false, false},
      {"the map prints itself", map, true, false, false, false},
  };
  for (const rowT &r : rows) {
    SCOPED_TRACE(r.name);
    const ChildCommandsT c = DbaseCommandStates(r.focus);
    EXPECT_EQ(c.Of(ActionET::acPrint), r.print);
    EXPECT_EQ(c.Of(ActionET::acPreview), r.print);
    EXPECT_EQ(c.Of(ActionET::acImport), r.import);
    EXPECT_EQ(c.Of(ActionET::acExport), r.exportOn);
    EXPECT_EQ(c.Of(ActionET::acReceive), r.receive);
    // Of returns no value for Save, which leaves the decision to the main rule.
    EXPECT_FALSE(c.Of(ActionET::acSave).has_value()) << "left to the main rule";
  }
}

}  // namespace
