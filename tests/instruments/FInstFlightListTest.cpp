// The flight list without its window: order, row texts, the stored mark
// from a real log book, hidden columns, the empty list, saving (names,
// signer, contest tool, failed writes), closing, and GPS flights fetched
// from the instrument.
#include "HubFixture.h"

#include "app/QBCnvLib.h"
#include "instruments/FInstLogBook.h"
#include "logbook/QBInstLogBook.h"
#include "platform/langmod/RuntimeFiles.h"
#include "sim/K060Sim/K060Image.h"
#include "support/LogBookFixture.h"

#include <gtest/gtest.h>

#include <set>

#include <sys/stat.h>

using qbtest::HubTest;

namespace {

// Builds a directory entry with a date, a start second and a duration. The defaults are altitude
// mode, a 2 s interval and samples 1 to 2, unlike the cases that clear them below.
flDirRecT Entry(const std::string &date, int start, int duration = 600) {
  flDirRecT e;
  e.drDate = date;
  e.drStart = start;
  e.drDuration = duration;
  e.drAltMax = 1200;
  e.drRecMode = rmAltiEC;
  e.drRecInt = 2;
  e.drFirst = 1;
  e.drLast = 2;
  return e;
}

// A family of the L000 branch that lists the entries given (the stand-in
// of a directory reader).
void ListEntries(std::vector<flDirRecT> entries, int reported = -1) {
  // Registers a directory reader for the L000 family. It copies at most dir.size() entries and
  // returns reported when that is given, else the entry count, so a test can claim more entries
  // than the directory holds.
  instRoutinesT r;
  r.readDir = [entries, reported](instMemRecT &, flDirListT &dir) {
    ClearFlightDir(dir);
    for (size_t i = 0; i < entries.size() && i < dir.size(); ++i) dir[i] = entries[i];
    return reported >= 0 ? reported : static_cast<int>(entries.size());
  };
  RegisterInstFamily(InstFamilyET::ifL000EC, r);
}

// An image of a given instrument type and serial. A saved file of the list must contain exactly
// "image bytes".
instMemRecT Image(int type, uint16_t serial = 7) {
  instMemRecT m;
  m.imType = static_cast<uint8_t>(type);
  m.imSerial = serial;
  m.SetText("image bytes");
  return m;
}

class FlightList : public HubTest {};

// Sorted newest first by date, then by start time within a day: 07.02 first, then 07.01 at 50000,
// 36000 and 9000, then 2020.12.31.
TEST_F(FlightList, NewestFirstAndAtMost100) {
  ListEntries({Entry("2021.07.01", 36000), Entry("2021.07.02", 100), Entry("2021.07.01", 50000),
               Entry("2020.12.31", 80000), Entry("2021.07.01", 9000)});
  FlightListCT l(Image(4), "memory.qbm");
  l.Refresh();
  ASSERT_EQ(l.Count(), 5);
  const std::vector<std::pair<std::string, int>> expected = {
      {"2021.07.02", 100}, {"2021.07.01", 50000}, {"2021.07.01", 36000}, {"2021.07.01", 9000}, {"2020.12.31", 80000}};
  for (int row = 1; row <= 5; ++row) {
    EXPECT_EQ(l.Entry(row).drDate, expected[static_cast<size_t>(row - 1)].first) << row;
    EXPECT_EQ(l.Entry(row).drStart, expected[static_cast<size_t>(row - 1)].second) << row;
  }

  // A reader that reports more than the directory holds lists 100.
  std::vector<flDirRecT> many;
  for (int i = 0; i < 100; ++i) many.push_back(Entry("2019.01.01", i * 60));
  // The reader claims 150 entries but only 100 fit. Count is capped at 100, Cells holds a header
  // row plus 100 rows, and row 1 has the latest start, 99 * 60.
  ListEntries(many, 150);
  FlightListCT full(Image(4), "memory.qbm");
  full.Refresh();
  EXPECT_EQ(full.Count(), 100);
  EXPECT_EQ(full.Cells().size(), 101u);
  EXPECT_EQ(full.Entry(1).drStart, 99 * 60);
}

TEST_F(FlightList, RowTextsCaptionsAndColumns) {
  // Starts at 13:10:00 and lasts 3600 s, shown as 1:00:00.
  flDirRecT a = Entry("2011.07.13", 13 * 3600 + 10 * 60, 3600);
  a.drAltMax = 2000;
  a.drAltMin = 300;
  a.drVarioMax = 25;
  a.drVarioMin = -31;
  a.drUtcOffset = 7200;
  // At 149 s the mode and interval cells show " " and the mode becomes rmNoneEC.
  flDirRecT noSamples = Entry("2011.07.12", 0, 149);  // too short
  flDirRecT noPosition = Entry("2011.07.11", 60, 900);
  // With first and last both 0 the mode is shown in parentheses.
  noPosition.drFirst = noPosition.drLast = 0;
  noPosition.drRecMode = rmAltiSpeedEC;
  noPosition.drRecInt = 1;
  flDirRecT odd = Entry("2011.07.10", 60, 900);
  // Mode 9 is unknown and is shown as "?".
  odd.drRecMode = 9;
  ListEntries({a, noSamples, noPosition, odd});

  FlightListCT l(Image(2), "mem.qbm");
  l.Refresh();
  EXPECT_EQ(l.Caption(), "Velmar L070: Flights");
  ASSERT_EQ(l.Count(), 4);
  const auto &c = l.Cells();
  EXPECT_EQ(c[0][0], "No.");
  EXPECT_EQ(c[0][9], "Interval");
  EXPECT_EQ(c[0][10], "UTC Offs");
  EXPECT_EQ(c[1][0], "1");
  EXPECT_EQ(c[1][1], FlDateToStr("2011.07.13"));
  EXPECT_EQ(c[1][2], "13:10:00");
  EXPECT_EQ(c[1][3], AltiToStr(2000, false, false));
  EXPECT_EQ(c[1][4], AltiToStr(300, false, false));
  EXPECT_EQ(c[1][5], VarioToStr(25, false, false));
  EXPECT_EQ(c[1][6], VarioToStr(-31, false, false));
  EXPECT_EQ(c[1][7], "1:00:00");
  EXPECT_EQ(c[1][8], "Alti");
  EXPECT_EQ(c[1][9], "2 s");
  EXPECT_EQ(c[1][10], "");  // not a GPS type
  EXPECT_EQ(c[2][8], " ");
  EXPECT_EQ(c[2][9], " ");
  EXPECT_EQ(l.Entry(2).drRecMode, rmNoneEC);
  EXPECT_EQ(c[3][8], "(Alti & Speed)");
  EXPECT_EQ(c[3][9], "1 s");
  EXPECT_EQ(c[4][8], "?");
  // Column 10, the UTC offset, is hidden for this non-GPS type.
  EXPECT_TRUE(l.ColumnHidden(10));
  EXPECT_FALSE(l.ColumnHidden(3));
  EXPECT_FALSE(l.ErrorShown());
  EXPECT_FALSE(l.NotStored());

  RegisterInstFamily(InstFamilyET::ifIgcFileEC, {});  // the captions come before the list
  struct CaptionRow {
    int type;
    const char *caption;
  } captions[] = {{23, "Velmar N079 GPS: Flights"}, {25, "Tormalind NV Engine+: Flights"},
                  {12, "IGC-FILE: Flights"}, {10, "Tormalind NV-FALCONER: Flights"}};
  // Each type gets its caption from Refresh, even with an empty family registered.
  for (const CaptionRow &r : captions) {
    FlightListCT other(Image(r.type), "x.qbm");
    other.Refresh();
    EXPECT_EQ(other.Caption(), r.caption) << r.type;
  }
}

TEST_F(FlightList, FreshGpsDownloadsHideWhatTheInstrumentDoesNotRecord) {
  flDirRecT e = Entry("2022.08.01", 60);
  e.drUtcOffset = -3600;
  // An M000 reader with one entry at a UTC offset of -3600 s, which type 8 shows as "-1:00".
  instRoutinesT m0;
  m0.readDir = [e](instMemRecT &, flDirListT &dir) {
    ClearFlightDir(dir);
    dir[0] = e;
    return 1;
  };
  RegisterInstFamily(InstFamilyET::ifM000EC, m0);
  struct Row {
    int type;
    std::string file;
    std::vector<int> hidden;
  } rows[] = {
      {13, "", {2, 3, 4, 5, 6, 8, 9, 10}},  // starts in the first minute only
      {8, "", {3, 4, 5, 6, 8, 9, 10}},
      {4, "", {10}},
  };
  ListEntries({e});
  for (const Row &r : rows) {
    FlightListCT l(Image(r.type), r.file);
    l.Refresh();
    ASSERT_EQ(l.Count(), 1) << r.type;
    // Every column must be hidden exactly when it appears in the row's list.
    for (int c = 0; c < kFlListColumns; ++c)
      EXPECT_EQ(l.ColumnHidden(c), std::count(r.hidden.begin(), r.hidden.end(), c) > 0)
          << "type " << r.type << " column " << c;
    EXPECT_EQ(l.NotStored(), r.type == 4) << r.type;  // GPS lists are saved flight by flight
    if (r.type == 8) {
      EXPECT_EQ(l.Cells()[1][10], "-1:00");
    }
  }
}

// An empty list shows the error text and a "No flights" placeholder row. It needs no saving or
// printing, and closing asks nothing.
TEST_F(FlightList, EmptyListShowsTheErrorPanelAndNeedsNoSaving) {
  ListEntries({});
  FlightListCT l(Image(4), "");
  l.Refresh();
  EXPECT_EQ(l.Count(), 0);
  EXPECT_TRUE(l.ErrorShown());
  EXPECT_EQ(l.ErrorText(), "Empty memory.\r\n\r\nClose the window.");
  EXPECT_EQ(l.Cells()[1][1], "No flights");
  EXPECT_FALSE(l.NotStored());
  EXPECT_FALSE(l.CanPrint());
  EXPECT_TRUE(l.CloseQuery());
  EXPECT_TRUE(dialogs_->boxes.empty());
}

// A log book with one flight on 2015.04.18 starting 0:45:30 on instrument 7. Start 45 * 60 + 30 =
// 2730 s matches it; the 2731 s entry sorts first, so the mark lands on row 2.
TEST_F(FlightList, StoredFlightsAreMarkedFromTheLogBook) {
  const std::string file = (dir_.path() / "log.qbdb").string();
  qbtest::MakeEmptyLogBook(file);
  LogBookDbT lb;
  lb.OpenDatabase(file);
  qbtest::FixtureFlightT stored;
  stored.nr = 1;
  stored.num = 1;
  stored.date = "2015.04.18";
  stored.stime = "0:45:30";
  qbtest::AddFlight(lb.db, stored);
  lb.db.Execute("UPDATE QBFLIGHT SET FLINST = 7 WHERE FLNR = 1");
  // Refresh reads the marks through this log book. The previous one is put back after both lists
  // are built.
  auto before = SetInstLogBook(std::make_shared<qbInstLogBookT>([&lb] { return &lb; }, nullptr));
  ListEntries({Entry("2015.04.18", 45 * 60 + 30), Entry("2015.04.18", 45 * 60 + 31), Entry("2015.04.17", 45 * 60 + 30)});
  FlightListCT l(Image(4, 7), "m.qbm");
  l.Refresh();
  FlightListCT otherInstrument(Image(4, 8), "m.qbm");
  otherInstrument.Refresh();
  SetInstLogBook(before);
  EXPECT_EQ(l.Cells()[1][0], "1");
  EXPECT_EQ(l.Cells()[2][0], "2 *");  // 0:45:30 on the 18th, instrument 7
  EXPECT_EQ(l.Cells()[3][0], "3");
  // Serial 8 does not match instrument 7, so no row is marked.
  EXPECT_EQ(otherInstrument.Cells()[2][0], "2");
}

// ---- saving

TEST_F(FlightList, SaveProposesANameByTypeAndDate) {
  // Names are a type prefix plus the date as yymmdd: 2009.03.04 gives 090304. Types 10 and 11 use
  // "nv", and the others use "qb".
  ListEntries({Entry("2009.03.04", 36000)});
  struct Row {
    int type;
    const char *name;
  } rows[] = {{4, "qb090304.qbm"}, {10, "nv090304.qbm"}, {11, "nv090304.qbm"}, {1, "qb090304.qbm"}};
  for (const Row &r : rows) {
    FlightListCT l(Image(r.type), "");
    // These types belong to other families, which get the same one-entry reader so that each list
    // has a row.
    if (r.type == 1 || r.type == 10 || r.type == 11) {
      instRoutinesT same;
      same.readDir = [](instMemRecT &, flDirListT &dir) {
        ClearFlightDir(dir);
        dir[0] = Entry("2009.03.04", 36000);
        return 1;
      };
      RegisterInstFamily(InstFamilyOf(r.type), same);
    }
    l.Refresh();
    ASSERT_EQ(l.Count(), 1);
    // No file answer is queued, so the save dialog is cancelled and the list stays not stored.
    EXPECT_FALSE(l.StoreData(1)) << r.type;  // cancelled
    const FileDialogRequestT &q = dialogs_->fileRequests.back();
    EXPECT_EQ(q.fileName, r.name) << r.type;
    EXPECT_TRUE(q.save);
    EXPECT_TRUE(q.overwritePrompt);
    EXPECT_EQ(q.filterIndex, 0);
    EXPECT_EQ(q.initialDir, qbPaths.FlightDir);
    EXPECT_TRUE(l.NotStored());
  }
}

TEST_F(FlightList, SavedImageIsTheBlockAndAFailedWriteKeepsItNotStored) {
  ListEntries({Entry("2009.03.04", 36000)});
  FlightListCT l(Image(4), "");
  l.Refresh();
  ASSERT_TRUE(l.CanSave());
  // A folder that does not exist: the write fails, nothing is taken over.
  AnswerFile((dir_.path() / "no" / "such.qbm").string(), 1);
  EXPECT_ANY_THROW(l.StoreData(1));
  EXPECT_TRUE(l.NotStored());
  EXPECT_EQ(l.FileName(), "");
  // Closing still asks; Cancel keeps it, No lets it go.
  dialogs_->answers = {MsgResultET::mrCancelEC};
  EXPECT_FALSE(l.CloseQuery());
  ASSERT_EQ(dialogs_->boxes.size(), 1u);
  EXPECT_EQ(dialogs_->boxes[0].text, "Save the flights?");
  EXPECT_EQ(dialogs_->boxes[0].caption, "Save");
  EXPECT_EQ(dialogs_->boxes[0].buttons, MsgButtonsET::mbYesNoCancelEC);

  // Yes saves row 1 and closes once that worked.
  std::filesystem::create_directories(dir_.path() / "kept");
  const std::string target = (dir_.path() / "kept" / "mine.qbm").string();
  dialogs_->answers = {MsgResultET::mrYesEC};
  AnswerFile(target, 1);
  // Yes saves row 1 and closes. The file holds the image bytes, and the flight folder is
  // remembered with a trailing slash. The next CloseQuery asks nothing, so only the Cancel and Yes
  // boxes exist.
  EXPECT_TRUE(l.CloseQuery());
  EXPECT_EQ(ReadAll(target), "image bytes");
  EXPECT_EQ(l.FileName(), target);
  EXPECT_EQ(qbPaths.FlightDir, (dir_.path() / "kept").string() + "/");
  EXPECT_FALSE(l.NotStored());
  EXPECT_FALSE(l.CanSave());
  EXPECT_TRUE(l.CloseQuery());
  EXPECT_EQ(dialogs_->boxes.size(), 2u);

  // No closes without saving and clears the not-stored state.
  FlightListCT no(Image(4), "");
  no.Refresh();
  dialogs_->answers = {MsgResultET::mrNoEC};
  EXPECT_TRUE(no.CloseQuery());
  EXPECT_FALSE(no.NotStored());
}

// A GPS family: it lists the instrument's flights and fetches one as IGC
// text; the IGC reader decodes it (stand-ins of both).
class GpsList : public HubTest {
 protected:
  // The M000 reader lists flights 4 and 3. Fetch records the number and either fails or writes IGC
  // text. The IGC decoder records the text with its file. The flight window expects mode 2 and
  // reads the recorded flight both ways.
  void SetUp() override {
    HubTest::SetUp();
    instRoutinesT m0;
    m0.readDir = [](instMemRecT &, flDirListT &dir) {
      ClearFlightDir(dir);
      dir[0] = Entry("2023.06.10", 3600);
      dir[0].drFlightNr = 4;
      dir[1] = Entry("2023.06.09", 3600);
      dir[1].drFlightNr = 3;
      return 2;
    };
    m0.fetch = [this](instMemRecT &mem, int flightNr) {
      fetchedNr.push_back(flightNr);
      if (failFetch) return -1;
      mem.SetText("IGC text of flight " + std::to_string(flightNr));
      return 0;
    };
    RegisterInstFamily(InstFamilyET::ifM000EC, m0);
    instRoutinesT igc;
    igc.decode = [this](const flDirRecT &, const instMemRecT &mem, flDataT &, const std::string &file) {
      decoded.push_back(std::string(mem.UsedText()) + " @ " + file);
    };
    RegisterInstFamily(InstFamilyET::ifIgcFileEC, igc);
    FlightListServices().openFlightWindow = [this](int &flightNr, int mode) {
      EXPECT_EQ(mode, 2);
      opened.push_back(flightNr);
      flDataT flight;
      GetRecordedFlight(flight, true);
      GetRecordedFlight(flight, false);
    };
    // The signer script is looked for in this program folder, which TearDown resets.
    SetProgramDir(dir_.path());
  }
  void TearDown() override {
    SetProgramDir({});
    HubTest::TearDown();
  }
  // Writes an executable shell script named qbwigc that appends its first argument to signed.txt
  // and exits with the given code.
  void Signer(int exitCode) {
    const std::filesystem::path p = dir_.path() / "qbwigc";
    std::ofstream(p) << "#!/bin/sh\necho \"$1\" >> \"" << (dir_.path() / "signed.txt").string() << "\"\nexit "
                     << exitCode << "\n";
    chmod(p.c_str(), 0755);
  }

  std::vector<int> fetchedNr, opened;
  std::vector<std::string> decoded;
  bool failFetch = false;
};

// Opening row 2 fetches flight 3 and asks for a file with filter 1. It writes the IGC text, signs
// it, starts the contest tool because OlcMode is 1, opens the flight window, and decodes with the
// chosen file name.
TEST_F(GpsList, OpeningFetchesSavesAndDecodesTheFlightNotTheList) {
  Signer(0);
  Globals().OlcMode = 1;
  std::vector<std::string> contest;
  FlightListServices().runOlcTool = [&](const std::string &file) {
    contest.push_back(file);
    return true;
  };
  FlightListCT l(Image(8, 0x2A), "");
  SetCurrentFlightList(&l);
  l.Refresh();
  ASSERT_EQ(l.Count(), 2);
  EXPECT_FALSE(l.NotStored());

  const std::string second = qbPaths.FlightDir + "chosen.igc";
  l.SetCurrentRow(2);
  AnswerFile(second, 2);
  l.OpenSelected();
  EXPECT_EQ(fetchedNr, std::vector<int>{3});
  ASSERT_EQ(dialogs_->fileRequests.size(), 1u);
  EXPECT_EQ(dialogs_->fileRequests[0].filterIndex, 1);
  EXPECT_EQ(ReadAll(second), "IGC text of flight 3");
  EXPECT_EQ(ReadAll(dir_.path() / "signed.txt"), second + "\n");
  EXPECT_EQ(contest, std::vector<std::string>{second});
  EXPECT_EQ(opened, std::vector<int>{3});
  EXPECT_EQ(decoded, std::vector<std::string>{"IGC text of flight 3 @ " + second});
  // Still a fresh download: the list's own block is untouched, and the next
  // flight asks for its own file.
  EXPECT_EQ(l.FileName(), "");
  EXPECT_EQ(std::string(l.MemRec().UsedText()), "image bytes");
  l.Refresh();
  EXPECT_EQ(l.Count(), 2);

  // A failed fetch changes nothing and opens nothing.
  failFetch = true;
  l.SetCurrentRow(1);
  l.OpenSelected();
  EXPECT_EQ(fetchedNr, (std::vector<int>{3, 4}));
  EXPECT_EQ(opened.size(), 1u);
  EXPECT_EQ(dialogs_->fileRequests.size(), 1u);
  SetCurrentFlightList(nullptr);
}

TEST_F(GpsList, IgcNameProposalTakesTheFirstFreeOf36) {
  FlightListCT l(Image(8, 0x2A), "");
  l.Refresh();
  l.SetCurrentRow(1);
  EXPECT_FALSE(l.StoreData(1));
  const std::string proposed = dialogs_->fileRequests.back().fileName;
  EXPECT_TRUE(proposed.ends_with(".igc")) << proposed;
  std::vector<std::string> names;
  // Each round creates the proposed file, so the next proposal must be different.
  for (int i = 1; i <= 36; ++i) {
    EXPECT_FALSE(l.StoreData(1));
    names.push_back(dialogs_->fileRequests.back().fileName);
    std::ofstream(qbPaths.FlightDir + names.back()) << "taken";
  }
  // Each proposal was free; once all 36 are taken the 36th stays.
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end() - 1).size(), 35u);
  EXPECT_FALSE(l.StoreData(1));
  EXPECT_EQ(dialogs_->fileRequests.back().fileName, names[35]);
}

TEST_F(GpsList, SignerMissingOrFailingWarnsAndStartsNoContestTool) {
  Globals().OlcMode = 1;
  int contest = 0;
  FlightListServices().runOlcTool = [&](const std::string &) {
    ++contest;
    return true;
  };
  // With no signer, or with a signer exiting with 2, StoreData still returns true and the file
  // exists. A warning box is shown, and the contest tool never starts.
  for (int exitCode : {-1, 2}) {  // -1: no signer in the program folder
    if (exitCode >= 0) Signer(exitCode);
    FlightListCT l(Image(8, 0x2A), "");
    l.Refresh();
    // The exit codes give distinct names, f4.igc and f7.igc.
    const std::string target = qbPaths.FlightDir + "f" + std::to_string(exitCode + 5) + ".igc";
    AnswerFile(target, 2);
    EXPECT_TRUE(l.StoreData(1)) << exitCode;
    ASSERT_FALSE(dialogs_->boxes.empty());
    EXPECT_EQ(dialogs_->boxes.back().text, "Could not sign " + target + ".\nSaved without signature.");
    EXPECT_EQ(dialogs_->boxes.back().caption, "Signing");
    EXPECT_EQ(dialogs_->boxes.back().icon, MsgIconET::miWarningEC);
    EXPECT_TRUE(std::filesystem::exists(target));
  }
  EXPECT_EQ(contest, 0);
}

}  // namespace
