// The IGC flight format of the registry on the fixtures of
// tests/formats/data/igc: which texts it claims, reading through the
// registry, and errors that name the file, the line and the line's text.
#include "formats/QBIgcFormat.h"

#include <gtest/gtest.h>

#include "platform/langmod/FileReadText.h"
#include "support/ShippedLanguage.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

fs::path Fixture(const std::string &name) { return qbtest::SourceDir() / "tests/formats/data/igc" / name; }

struct SniffCase {
  const char *file;
  SniffET expected;
};

TEST(IgcFormat, SniffsTheARecordAndTheFixes) {
  const SniffCase cases[] = {
      {"not-igc.igc", SniffET::snNoEC},           // an airspace text, IGC extension
      {"no-a-record.txt", SniffET::snMaybeEC},    // fixes, but no A record first
      {"six-fixes.igc", SniffET::snYesEC},
      {"cut-fixes.igc", SniffET::snYesEC},        // still an IGC file, if a broken one
  };
  IgcFormatCT format;
  for (const SniffCase &c : cases)
    EXPECT_EQ(format.Sniff(qbtest::ReadFileBytes(Fixture(c.file))), c.expected) << c.file;
  EXPECT_EQ(format.Sniff("AXCT"), SniffET::snNoEC) << "an A record alone holds no flight";
  EXPECT_EQ(format.Sniff("\xEF\xBB\xBF" "AXQB001\nHFDTE050624\n"), SniffET::snYesEC) << "after a byte-order mark";
  EXPECT_EQ(format.Sniff("Airspace\nAC D\n"), SniffET::snNoEC);
}

TEST(IgcFormat, ReadsThroughTheRegistryByContent) {
  for (const char *name : {"six-fixes.igc", "no-a-record.txt"}) {
    SCOPED_TRACE(name);
    flDataT flight;
    NullOperationCT op;
    const FormatEntryT &row = ReadWithFormat(FileFormats(), FormatDataET::fdFlightEC, Fixture(name), flight, op);
    EXPECT_EQ(row.name, "IGC flight");
    EXPECT_EQ(flight.flDate, "2024.06.05");
    EXPECT_EQ(op.Progress(), 0) << "the steps ended";
  }
  flDataT flight;
  NullOperationCT op;
  ReadWithFormat(FileFormats(), FormatDataET::fdFlightEC, Fixture("six-fixes.igc"), flight, op);
  ASSERT_EQ(flight.ValCnt(), 6);
  EXPECT_EQ(flight.flRStart, 12 * 3600) << "10:00:00 UTC at +2:00";
  EXPECT_EQ(flight.flRTime, 5);
  EXPECT_EQ(flight.Alti()[5], 1005);
  const double lat = flight.Track()[5].trLat;
  EXPECT_NEAR(lat, 47 + 0.05 / 60, 1e-9);
}

// Every real IGC file is taken for an IGC flight.
TEST(IgcFormat, RealFilesAreDetected) {
  const auto files = qbtest::SharedDataFiles("igc", {".igc"});
  if (files.empty()) GTEST_SKIP() << "no shared data";
  for (const fs::path &file : files) {
    const std::string head = qbtest::ReadFileBytes(file).substr(0, kFormatHeadBytes);
    const FormatEntryT *row = DetectFormat(FormatDataET::fdFlightEC, file, head);
    ASSERT_NE(row, nullptr) << file;
    EXPECT_EQ(row->name, "IGC flight") << file;
  }
}

struct ErrorCase {
  const char *file;
  std::size_t line;  // 0: the whole file
  const char *rawLine;
  const char *reason;  // a part of the reason
};

// The pilot learns which file and which line could not be read, by either
// way in: the IGC reader on a file, or the registry.
TEST(IgcFormat, ErrorsNameTheFileAndTheLine) {
  const ErrorCase cases[] = {
      {"cut-fixes.igc", 4, "B1000004700000N00800000EA01000", "ends after 30 of the 35 characters"},
      {"no-gps-fix.igc", 5, "B1000004700000N00800000EV0100001100", "no GPS position"},
  };
  for (const ErrorCase &c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path path = Fixture(c.file);
    const std::string where = path.string() + ", line " + std::to_string(c.line) + ": ";
    auto check = [&](const EParseError &e) {
      EXPECT_EQ(e.Source(), path.string());
      EXPECT_EQ(e.Line(), c.line);
      EXPECT_EQ(e.RawLine(), c.rawLine);
      EXPECT_NE(e.Reason().find(c.reason), std::string::npos) << e.Reason();
      const std::string what = e.what();
      EXPECT_EQ(what.rfind(where, 0), 0u) << what;
      EXPECT_NE(what.find(std::string("\"") + c.rawLine + "\""), std::string::npos) << what;
    };
    flDataT flight;
    flight.flDate = "kept";
    try {
      auto igc = IgcDataCT::CreateFromFile(path);
      igc->FillFlData(flight);
      ADD_FAILURE() << "read";
    } catch (const EIgcError &e) {
      check(e);
    }
    try {
      NullOperationCT op;
      ReadWithFormat(FileFormats(), FormatDataET::fdFlightEC, path, flight, op);
      ADD_FAILURE() << "read";
    } catch (const EParseError &e) {
      check(e);
    }
    EXPECT_EQ(flight.flDate, "kept");
  }
}

// A box tells it in the program's language: the file and why.
TEST(IgcFormat, FilesThatCannotBeReadAreNamed) {
  const qbtest::ScopedShippedLanguage german("QBWResGE.lng");
  qbtest::TempDir tmp;
  struct Case {
    fs::path path;
    const char *reason;
    const char *shown;  // why, in German
  };
  const Case cases[] = {
      {tmp / "missing.igc", "cannot be opened", "Die Datei ist nicht vorhanden."},
      {tmp.path(), "folder", "Der Name gehört zu einem Ordner, nicht zu einer Datei."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path.string());
    try {
      IgcDataCT::CreateFromFile(c.path);
      ADD_FAILURE() << "opened";
    } catch (const EIgcError &e) {
      EXPECT_EQ(e.Source(), c.path.string());
      EXPECT_EQ(e.Line(), 0u);
      EXPECT_NE(e.Reason().find(c.reason), std::string::npos) << e.what();
      EXPECT_EQ(std::string(e.what()).rfind(c.path.string() + ": ", 0), 0u) << e.what();
      EXPECT_EQ(ParseErrorText(e), "Die Datei '" + c.path.string() + "' kann nicht gelesen werden.\n" + c.shown);
    }
    flDataT flight;
    NullOperationCT op;
    EXPECT_THROW(ReadWithFormat(FileFormats(), FormatDataET::fdFlightEC, c.path, flight, op), EParseError);
  }
  // A file of no format that reads flights: named, the flight untouched.
  flDataT flight;
  flight.flDate = "kept";
  NullOperationCT op;
  try {
    ReadWithFormat(FileFormats(), FormatDataET::fdFlightEC, Fixture("not-igc.igc"), flight, op);
    ADD_FAILURE() << "read";
  } catch (const EParseError &e) {
    EXPECT_EQ(e.Source(), Fixture("not-igc.igc").string());
    EXPECT_EQ(e.Line(), 0u);
  }
  EXPECT_EQ(flight.flDate, "kept");
}

}  // namespace
