#include "logbook/LogBookDb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <tuple>

#include "converter/UDbTables.h"
#include "logbook/UDbLib.h"
#include "support/FileSizeLimit.h"
#include "support/ShippedLanguage.h"
#include "support/TestSupport.h"

namespace {

using db::Value;

// A new log book as the converter writes it: tables and indexes, nothing else.
std::string MakeConverterLogBook(const qbtest::TempDir &tmp, const std::string &name = "Quillbar.qbdb") {
  auto file = tmp / name;
  db::Database d;
  d.SetFileName(file);
  d.CreateDatabaseFile();
  d.Connect();
  CreateLogBookTables(d);
  return file.string();
}

long long Scalar(db::Database &d, const std::string &sql, const std::vector<Value> &params = {}) {
  db::Query q(d);
  q.SetSQL(sql);
  q.SetParams(params);
  q.Open();
  return q.FieldAt(0).AsInteger();
}

class LogBookDb : public ::testing::Test {
 protected:
  void SetUp() override {
    file = MakeConverterLogBook(tmp);
    book.OpenDatabase(file);
    book.OpenTables();
  }
  // "time:kind" of the flight's point rows in key order.
  std::string Points(int flightNr) {
    auto [low, high] = FlightPointKeyRange(flightNr);
    book.tbPoint.SetRange({Value(low)}, {Value(high)});
    std::string out;
    for (; !book.tbPoint.Eof(); book.tbPoint.Next())
      out += (book.tbPoint.Bof() ? "" : " ") + book.tbPoint.FieldByName("POKEY").AsString().substr(5) + ":" +
             book.tbPoint.FieldByName("POTYPE").AsString();
    book.tbPoint.CancelRange();
    return out;
  }
  qbtest::TempDir tmp;
  std::string file;
  LogBookDbT book;
};

TEST_F(LogBookDb, ConverterFileGetsTheExtraDataColumnOnce) {
  db::Database plain;
  auto other = MakeConverterLogBook(tmp, "converted.qbdb");
  plain.SetFileName(other);
  EXPECT_FALSE(ColumnExists(plain, "qbFlight", "flExtData"));
  EXPECT_FALSE(plain.Connected());
  plain.Connect();
  EXPECT_EQ(plain.TableColumns("QBFLIGHT").size(), 24u);
  plain.Disconnect();

  book.OpenDatabase(other);
  EXPECT_TRUE(ColumnExists(book.db, "qbFlight", "flExtData"));
  book.OpenDatabase(other);  // a second open must not try to add it again
  auto cols = book.db.TableColumns("QBFLIGHT");
  ASSERT_EQ(cols.size(), 25u);
  EXPECT_EQ(cols.back().name, "flExtData");
  EXPECT_TRUE(cols.back().type.compressed);
  EXPECT_EQ(cols.back().type.type, db::FieldType::Blob);
}

TEST_F(LogBookDb, ReservedRowsAreInsertedOnceAndHidden) {
  const char *tables[][2] = {{"QBPLACE", "PLNR"},   {"QBCNTRY", "CNNR"},   {"QBPILOT", "PINR"},
                             {"QBGLIDER", "GLNR"},  {"QBGLTYPE", "GTNR"},  {"QBPOLAR", "PANR"}};
  for (auto &t : tables)
    EXPECT_EQ(Scalar(book.db, std::string("select count(*) from ") + t[0] + " where " + t[1] + "=0"), 1) << t[0];
  EXPECT_EQ(Scalar(book.db, "select count(*) from QBFLIGHT"), 0);
  EXPECT_EQ(Scalar(book.db, "select count(*) from QBPOINT"), 0);
  EXPECT_EQ(book.tbPlace.RecordCount(), 0);  // filtered: the reserved row is never seen
  EXPECT_TRUE(book.tbPlace.Eof());
  EXPECT_TRUE(book.tbPlace.Filtered());

  book.db.Execute("DELETE FROM QBPLACE WHERE PLNR=0");
  book.OpenDatabase(file);
  book.OpenTables();
  EXPECT_EQ(Scalar(book.db, "select count(*) from QBPLACE where PLNR=0"), 1);
  book.OpenDatabase(file);
  book.OpenTables();
  for (auto &t : tables) EXPECT_EQ(Scalar(book.db, std::string("select count(*) from ") + t[0]), 1) << t[0];
  EXPECT_EQ(GetFreeNumber("IXNR", "PLNR", book.tbPlace), 1);
}

TEST(LogBookPointKey, KeysAndRanges) {
  EXPECT_EQ(FlightPointKey(12, 0), "000120000000");
  EXPECT_EQ(FlightPointKey(12, 3600), "000120003600");
  EXPECT_EQ(FlightPointKey(99999, 9999999), "999999999999");
  EXPECT_EQ(FlightPointKeyRange(12), std::make_pair(std::string("000120000000"), std::string("000129999999")));
  for (auto [nr, t] : {std::pair<long long, long long>{100000, 0}, {1, 10000000}, {-1, 0}, {1, -1}})
    EXPECT_THROW(FlightPointKey(nr, t), db::EDatabaseError) << nr << " " << t;
  EXPECT_THROW(FlightPointKeyRange(100000), db::EDatabaseError);
}

TEST_F(LogBookDb, PointRangeHoldsExactlyTheFlightsPoints) {
  for (int flight : {11, 12, 13})
    for (int t : {0, 1, 3600, 9999999}) book.StoreFlightPoint(flight, 0, t, flight, 7.5, 46.25);
  EXPECT_EQ(Points(12), "0000000:12 0000001:12 0003600:12 9999999:12");
  // The 13-character bounds some callers build mean the same range.
  book.tbPoint.SetRange({Value("0001200000000")}, {Value("0001299999999")});
  EXPECT_EQ(book.tbPoint.RecordCount(), 4);
  book.tbPoint.CancelRange();
  EXPECT_THROW(book.StoreFlightPoint(100000, 0, 0, 1, 0, 0), db::EDatabaseError);
  EXPECT_THROW(book.StoreFlightPoint(1, 0, 10000000, 1, 0, 0), db::EDatabaseError);
  EXPECT_EQ(Scalar(book.db, "select count(*) from QBPOINT"), 12);
}

TEST_F(LogBookDb, StoringPointsChangesExistingRowsAndKeepsPointsOfEqualTime) {
  book.StoreFlightPoint(5, 3, 60, 1, 7.0, 46.0);
  book.StoreFlightPoint(5, 4, 60, 2, 8.0, 47.0);  // outside a transaction: changes the row
  EXPECT_EQ(Points(5), "0000060:2");
  ASSERT_TRUE(book.tbPoint.FindKey({Value(FlightPointKey(5, 60))}));
  EXPECT_EQ(book.tbPoint.FieldByName("POPLNR").AsInteger(), 4);
  EXPECT_DOUBLE_EQ(book.tbPoint.FieldByName("POLATI").AsFloat(), 47.0);

  // One store of a flight whose task has two points at 0 s and two at 60 s.
  const int kinds[][2] = {{0, 4}, {0, 1}, {60, 1}, {60, 3}, {120, 5}};
  auto store = [&](int placeBase) {
    db::Transaction t(book.db);
    for (auto [time, kind] : kinds) book.StoreFlightPoint(5, placeBase + kind, time, kind, 0, 0);
    t.Commit();
  };
  store(100);
  // The first 60 s point changed the row stored before; the second is a row of its own.
  EXPECT_EQ(Points(5), "0000000:4 0000000:1 0000060:1 0000060:3 0000120:5");
  // Storing again changes the same rows.
  store(200);
  EXPECT_EQ(Points(5), "0000000:4 0000000:1 0000060:1 0000060:3 0000120:5");
  EXPECT_EQ(Scalar(book.db, "select count(*) from QBPOINT where POPLNR>=200"), 5);
  EXPECT_EQ(Scalar(book.db, "select count(*) from QBPOINT"), 5);
}

TEST_F(LogBookDb, LookUpsOfTheInstrumentWindows) {
  // The flight list asks whether a downloaded flight is stored.
  db::Table &fl = book.tbFlight;
  fl.Append();
  fl.FieldByName("FLNR").SetInteger(1);
  fl.FieldByName("FLDATE").SetString("2024.07.01");
  fl.FieldByName("FLRSTART").SetString("9:05:12");
  fl.FieldByName("FLINST").SetInteger(4711);
  fl.Post();
  EXPECT_TRUE(fl.Locate("FLDATE;FLRSTART;FLINST", {Value("2024.07.01"), Value("9:05:12"), Value(4711)}));
  EXPECT_FALSE(fl.Locate("FLDATE;FLRSTART;FLINST", {Value("2024.07.01"), Value("09:05:12"), Value(4711)}));
  EXPECT_FALSE(fl.Locate("FLDATE;FLRSTART;FLINST", {Value("2024.07.01"), Value("9:05:12"), Value(4712)}));

  // The waypoint pages look a place up by the start of its name; the name is
  // a bound value, so quotes and wildcards in it are plain characters.
  db::Table &pl = book.tbPlace;
  pl.Append();
  pl.FieldByName("PLNR").SetInteger(3);
  pl.FieldByName("PLNAME").SetString("  Fiesch O'Brien");
  pl.Post();
  auto lookup = [&](const std::string &name) {
    book.qrLookup.Close();
    book.qrLookup.SetSQL("select * from QBPLACE\nwhere trim(PLNAME) like ? escape '\\'");
    std::string pattern;
    for (char c : name) pattern += (c == '%' || c == '_' || c == '\\') ? std::string("\\") + c : std::string(1, c);
    book.qrLookup.SetParams({Value(pattern + "%")});
    book.qrLookup.Open();
    long long nr = book.qrLookup.IsEmpty() ? 0 : book.qrLookup.FieldByName("PLNR").AsInteger();
    book.qrLookup.Close();
    return nr;
  };
  EXPECT_EQ(lookup("Fiesch"), 3);
  EXPECT_EQ(lookup("fiesch o'b"), 3);
  EXPECT_EQ(lookup("Fi_sch"), 0);
  EXPECT_EQ(lookup("Grindelwald"), 0);
}

TEST_F(LogBookDb, TheSeedLogBookIsComplete) {
  auto seed = qbtest::RuntimeDataDir() / "Quillbar.qbdb";
  ASSERT_TRUE(std::filesystem::exists(seed)) << seed;
  auto copy = tmp / "seed.qbdb";
  std::filesystem::copy_file(seed, copy);
  LogBookDbT seeded;
  seeded.OpenDatabase(copy.string());
  seeded.OpenTables();
  for (const auto &def : LogBookTableDefs()) {
    auto cols = seeded.db.TableColumns(def.name);
    EXPECT_EQ(cols.size(), def.columns.size() + (def.name == "QBFLIGHT" ? 1 : 0)) << def.name;
    for (const auto &ix : def.indexes) EXPECT_TRUE(seeded.db.FindIndex(def.name, ix.name)) << def.name << ix.name;
  }
  EXPECT_EQ(Scalar(seeded.db, "select count(*) from QBPOLAR where PANR=0"), 1);
  EXPECT_EQ(Scalar(seeded.db, "select count(*) from QBFLIGHT"), 0);
  seeded.Close();
  // Opening it did not change it.
  EXPECT_EQ(qbtest::ReadFileBytes(seed), qbtest::ReadFileBytes(copy));
}

TEST_F(LogBookDb, AFileThatIsNoLogBookIsRefused) {
  book.Close();
  auto other = tmp / "other.qbdb";
  db::Database d;
  d.SetFileName(other);
  d.CreateDatabaseFile();
  LogBookDbT b;
  EXPECT_THROW(b.OpenDatabase(other.string()), db::EDatabaseError);  // no flight table to add the column to
  EXPECT_FALSE(b.db.Connected());
  EXPECT_THROW(b.OpenDatabase((tmp / "missing.qbdb").string()), db::EDatabaseError);
}

// What the user reads of a damaged log book: what is wrong, then what to do.
constexpr const char *kDamagedEnglish =
    "The file is damaged; it was left as it is.\n"
    "Replace the file with the log book from your latest backup (the ZIP archive that \"Backup database\" saves), or "
    "open another log book.";
constexpr const char *kDamagedGerman =
    "Die Datei ist beschädigt; sie wurde nicht verändert.\n"
    "Ersetzen Sie die Datei durch das Flugbuch aus Ihrer letzten Sicherung (das ZIP-Archiv, das \"Datenbank "
    "sichern\" speichert), oder öffnen Sie ein anderes Flugbuch.";

// Files where a log book should be, opened as the log book window opens
// one: each is refused with its name and the reason, and not one byte of it
// changes (the engine would make an empty or cut file a new database). The
// user reads the reason in the program's language: the English and German
// sentence (its beginning where the engine adds its own words).
struct NoLogBookCase {
  const char *name;
  // Makes the file (or folder) at `at`; `book` is a whole converter log book.
  void (*make)(const std::filesystem::path &at, const std::string &book);
  const char *reason;
  const char *english;
  const char *german;
};
void PrintTo(const NoLogBookCase &c, std::ostream *os) { *os << c.name; }

// A converter log book with a few hundred rows, so that it spans many pages.
std::string FilledLogBook(const qbtest::TempDir &tmp) {
  auto file = MakeConverterLogBook(tmp, "filled.qbdb");
  db::Database d;
  d.SetFileName(file);
  d.Connect();
  db::Transaction t(d);
  for (int i = 1; i <= 400; ++i)
    d.Execute("INSERT INTO QBPLACE (PLNR, PLNAME) VALUES (?, ?)", {Value(i), Value("Place " + std::to_string(i))});
  t.Commit();
  d.Disconnect();
  return qbtest::ReadFileBytes(file);
}

const NoLogBookCase kNoLogBookCases[] = {
    {"Missing", [](const auto &, const auto &) {}, "does not exist", "The file does not exist.",
     "Die Datei ist nicht vorhanden."},
    // The name and another link leading to each other.
    {"LinkLoop",
     [](const auto &at, const auto &) {
       std::filesystem::create_symlink("other.qbdb", at);
       std::filesystem::create_symlink(at.filename(), at.parent_path() / "other.qbdb");
     },
     "link loop", "The name is a link that leads back to itself (a link loop).",
     "Der Name ist eine Verknüpfung, die auf sich selbst zurückführt (eine Verknüpfungsschleife)."},
    {"Empty", [](const auto &at, const auto &) { qbtest::WriteFileBytes(at, ""); }, "is empty",
     "The file is empty; it is no database file.", "Die Datei ist leer; sie ist keine Datenbankdatei."},
    {"CutTo50Bytes", [](const auto &at, const auto &book) { qbtest::WriteFileBytes(at, book.substr(0, 50)); },
     "damaged: it ends after 50 bytes", "The file is damaged: it ends after 50 bytes, inside its first page.",
     "Die Datei ist beschädigt: Sie endet nach 50 Bytes, mitten in ihrer ersten Seite."},
    // 768: no power of two.
    {"PageSizeSpoilt",
     [](const auto &at, const auto &book) {
       std::string bytes = book;
       bytes[16] = '\x03';
       bytes[17] = '\x00';
       qbtest::WriteFileBytes(at, bytes);
     },
     "its header gives no valid page size", "The file is damaged: its header gives no valid page size.",
     "Die Datei ist beschädigt: Ihr Kopf nennt keine gültige Seitengröße."},
    {"ZeroedInTheMiddle",
     [](const auto &at, const auto &book) {
       std::string bytes = book;
       std::fill(bytes.begin() + static_cast<long>(bytes.size() / 3),
                 bytes.begin() + static_cast<long>(2 * bytes.size() / 3), '\0');
       qbtest::WriteFileBytes(at, bytes);
     },
     "is damaged",
     kDamagedEnglish, kDamagedGerman},
    {"AFolder", [](const auto &at, const auto &) { std::filesystem::create_directory(at); }, "not a file",
     "The name is that of a folder, not of a file.", "Der Name gehört zu einem Ordner, nicht zu einer Datei."},
    {"Text", [](const auto &at, const auto &) { qbtest::WriteFileBytes(at, std::string(5000, 'x')); },
     "not a database file", "The file is no database file.", "Die Datei ist keine Datenbankdatei."},
    {"DatabaseWithoutFlights",
     [](const auto &at, const auto &) {
       db::Database d;
       d.SetFileName(at);
       d.CreateDatabaseFile();
       d.Connect();
       d.Execute("CREATE TABLE NOTES (NR INTEGER)");
     },
     "not a log book", "The file is no log book: it holds no flight table.",
     "Die Datei ist kein Flugbuch: Sie enthält keine Flugtabelle."},
};

class LogBookRefused : public ::testing::TestWithParam<NoLogBookCase> {};

// A file's bytes, for a folder the names in it, for a link where it leads.
std::string Contents(const std::filesystem::path &p) {
  if (std::filesystem::is_symlink(p)) return "link to " + std::filesystem::read_symlink(p).string();
  if (!std::filesystem::exists(p)) return "missing";
  if (!std::filesystem::is_directory(p)) return qbtest::ReadFileBytes(p);
  std::string names = "folder:";
  for (const auto &e : std::filesystem::directory_iterator(p)) names += " " + e.path().filename().string();
  return names;
}

TEST_P(LogBookRefused, WithItsNameAndReasonAndUnchanged) {
  const NoLogBookCase &c = GetParam();
  qbtest::TempDir tmp;
  const std::string book = FilledLogBook(tmp);
  const auto file = tmp / "Quillbar.qbdb";
  c.make(file, book);
  const std::string before = Contents(file);

  LogBookDbT lb;
  std::optional<db::EDatabaseError> error;
  try {
    lb.OpenDatabase(file.string());
    lb.OpenTables();
  } catch (const db::EDatabaseError &e) {
    error = e;
  }
  ASSERT_TRUE(error) << "no error";
  const std::string message = error->what();
  EXPECT_NE(message.find("'" + file.string() + "'"), std::string::npos) << message;
  EXPECT_NE(message.find(c.reason), std::string::npos) << message;
  EXPECT_FALSE(lb.db.Connected());
  lb.Close();
  const std::string after = Contents(file);
  EXPECT_TRUE(after == before) << "changed: " << before.size() << " bytes before, " << after.size() << " after";
  EXPECT_FALSE(std::filesystem::exists(file.string() + "-journal"));

  // In the user's language: the file, then the reason on a line of its own.
  for (const auto &[module, header, reason] :
       {std::tuple{"QBWResEN.lng", "The log book '" + file.string() + "' cannot be opened.", c.english},
        std::tuple{"QBWResGE.lng", "Das Flugbuch '" + file.string() + "' kann nicht geöffnet werden.", c.german}}) {
    qbtest::ScopedShippedLanguage language(module);
    const std::string text = LogBookOpenErrorText(file.string(), *error);
    EXPECT_EQ(text.rfind(header + "\n" + reason, 0), 0u) << module << ": " << text;
    EXPECT_EQ(text.find('{'), std::string::npos) << module << ": " << text;
    if (!error->Detail().empty() && error->Failure() != db::OpenFailure::Cut) {
      EXPECT_EQ(text.find(error->Detail()), std::string::npos) << module << ": the engine's words in " << text;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, LogBookRefused, ::testing::ValuesIn(kNoLogBookCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The reasons the engine gives while a log book opens, as the layer passes
// them on with the engine's own words as their detail: each is told in a
// sentence of the language module, with the system's reason where there is
// one, and the engine's words are never shown.
TEST(LogBookOpenErrorTextTest, TheEnginesRefusalsInTheProgramsWordsOnly) {
  using F = db::OpenFailure;
  const std::string words = "database disk image is malformed";
  const struct {
    const char *name;
    F failure;
    int errorNumber, engineCode;
    const char *english, *german;
  } rows[] = {
      {"damaged", F::Damaged, 0, 11, kDamagedEnglish, kDamagedGerman},
      {"disk full", F::DiskFull, ENOSPC, 13,
       "The disk is full: the file cannot be written. Make room on the disk and open the log book again.",
       "Der Datenträger ist voll: Die Datei kann nicht geschrieben werden. Schaffen Sie Platz auf dem Datenträger und "
       "öffnen Sie das Flugbuch erneut."},
      {"disk error with the system's reason", F::DiskError, EFBIG, 778,
       "The file cannot be read or written: the file would be larger than the file system allows.",
       "Die Datei kann nicht gelesen oder geschrieben werden: die Datei würde größer, als das Dateisystem erlaubt."},
      {"disk error without", F::DiskError, 0, 10,
       "The system failed to read or write the file (an input/output error of the disk).",
       "Das System konnte die Datei nicht lesen oder schreiben (ein Ein-/Ausgabefehler des Datenträgers)."},
      {"journal refused by the system", F::CannotOpen, EACCES, 14,
       "The file, or the journal the database keeps beside it, cannot be opened: access is denied.",
       "Die Datei oder das Journal, das die Datenbank neben ihr führt, kann nicht geöffnet werden: der Zugriff wird "
       "verweigert."},
      {"cannot open without the system's reason", F::CannotOpen, 0, 14,
       "The file, or the journal the database keeps beside it, cannot be opened.",
       "Die Datei oder das Journal, das die Datenbank neben ihr führt, kann nicht geöffnet werden."},
      {"a refusal without a sentence of its own", F::Engine, 0, 21,
       "The database refuses to work with the file (its error code 21).",
       "Die Datenbank verweigert die Arbeit mit der Datei (ihr Fehlercode 21)."},
  };
  const std::string file = "/flights/Quillbar.qbdb";
  for (const auto &r : rows) {
    const db::EDatabaseError e("The database refused a statement: " + words + ".", r.failure, words, r.errorNumber,
                               r.engineCode);
    for (const auto &[module, header, reason] :
         {std::tuple{"QBWResEN.lng", "The log book '" + file + "' cannot be opened.", r.english},
          std::tuple{"QBWResGE.lng", "Das Flugbuch '" + file + "' kann nicht geöffnet werden.", r.german}}) {
      qbtest::ScopedShippedLanguage language(module);
      EXPECT_EQ(LogBookOpenErrorText(file, e), header + "\n" + reason) << r.name << ", " << module;
    }
  }
}

// A converter's log book gets its extra column at its first open: a write
// the system refuses (here the process's file size limit, which stops the
// engine's journal as a full disk would) is told with the system's reason
// in the program's words, and the file stays as it was.
TEST(LogBookOpenErrorTextTest, AWriteTheSystemRefusesWhileOpeningIsToldWithItsReason) {
  qbtest::TempDir tmp;
  const std::string file = MakeConverterLogBook(tmp);
  const std::string before = qbtest::ReadFileBytes(file);
  const std::string text = qbtest::RunWithFileSizeLimit(1024, [&] {
    qbtest::ScopedShippedLanguage language("QBWResGE.lng");
    try {
      LogBookDbT book;
      book.OpenDatabase(file);
      return std::string("opened");
    } catch (const db::EDatabaseError &e) {
      return LogBookOpenErrorText(file, e);
    }
  });
  EXPECT_EQ(text, "Das Flugbuch '" + file +
                      "' kann nicht geöffnet werden.\nDie Datei kann nicht gelesen oder geschrieben werden: die Datei "
                      "würde größer, als das Dateisystem erlaubt.");
  EXPECT_EQ(qbtest::ReadFileBytes(file), before);
}

}  // namespace
