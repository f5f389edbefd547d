// The flight page's import of old flight files through the main window: a
// folder of mixed files of all four types, imported once per file type of
// the dialog (each type passes over the other files), then the flight list
// shows the flights with pilot, glider, places and the data column, and the
// place list their places; an error in a file ends the import with the
// progress dialog closed and the window usable.
#include <gtest/gtest.h>

#include <wx/app.h>

#include <filesystem>
#include <map>
#include <set>

#include "app/QBRegKeys.h"
#include "app/QBSetup.h"
#include "app/gui/QBMain.h"
#include "logbook/QBDbImport.h"
#include "logbook/QBLegacyWriter.h"
#include "logbook/gui/QBDbTools.h"
#include "logbook/gui/QBDbase.h"
#include "platform/langmod/RuntimeFiles.h"
#include "platform/langmod/ULangLib.h"
#include "support/GuiTest.h"
#include "support/LegacyWriters.h"
#include "support/LogBookFixture.h"
#include "support/RecordingDialogs.h"
#include "support/TestSupport.h"
#include "util/gui/UDlgAbrt.h"

namespace fs = std::filesystem;
namespace lw = qbtest::legacy;
using namespace qbreg;

namespace {

using L = dbListET;

class LegacyImportGui : public GuiTest {
 protected:
  // Builds a program folder with language files and an empty log book file, then registers the
  // database tools and the four old-file readers before any window exists.
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    qbtest::MakeProgramFolderWithLanguages(root_.path() / "program");
    SetProgramDir(root_.path() / "program");
    file_ = (root_.path() / "Quillbar.qbdb").string();
    qbtest::MakeEmptyLogBook(file_);
    RegisterDbTools();
    RegisterLegacyImports();
  }
  // The main form is closed before the registrations are cleared, so no window still uses them.
  // Readers 1..4 are unset so later tests do not inherit them.
  void TearDown() override {
    if (wxTheApp && MainForm) {
      MainForm->Close(true);
      Pump();
      if (MainForm) MainForm->Destroy();
      Pump();
    }
    TMDIDbase::SetWindowCommand(dbWindowCommandET::wcImportEC, {});
    TMDIDbase::SetWindowCommand(dbWindowCommandET::wcExportEC, {});
    for (int type = 1; type <= 4; ++type) SetLegacyImportReader(type, {});
    ReleaseGlobals();
    ReleaseLanguage();
    SetProgramDir({});
  }
  // Runs 30 rounds of yielding, pending events and idle handling, so that queued and deferred
  // handlers finish before assertions.
  static void Pump() {
    for (int i = 0; i < 30; ++i) {
      wxTheApp->Yield(true);
      wxTheApp->ProcessPendingEvents();
      wxTheApp->ProcessIdle();
    }
  }
  // The language and database paths are written to the settings before LoadGlobals reads them. The
  // flight list is focused so that acImport imports into the flight page.
  void StartMain() {
    qbIniFileT(kKeyQuillbar).WriteString(kSecDesktop, kValLanguageDll, "QBWResEN.dll");
    qbIniFileT(kKeyQuillbar).WriteString(kSecDesktop, kValDatabase, file_);
    LoadGlobals(kKeyQuillbar);
    main_ = new TMainForm();
    main_->SetDatabaseWindowFactory(CreateDatabaseWindow);
    main_->Show();
    Pump();
    ASSERT_NE(MDIDbase, nullptr);
    MDIDbase->FocusList(L::dlFlightEC);
    MDIDbase->UpdateMenuState();
    Pump();
  }
  // Queues the file list and file-type index as the answer to the next file dialog. Afterwards the
  // progress dialog must be gone and the main window enabled again.
  void ImportAll(const std::vector<std::string> &files, int filterIndex) {
    boxes_->fileAnswers.push_back({files, filterIndex});
    main_->ExecuteAction(ActionET::acImport);
    Pump();
    EXPECT_EQ(AbortDlg(), nullptr);
    EXPECT_TRUE(main_->IsEnabled());
  }
  // The texts of the flight list's rows by column field name.
  std::vector<std::map<std::string, std::string>> FlightRows() {
    // The row count comes from the list's query, and the texts come from the grid cells, keyed by
    // each column's field name.
    TDbGrid &g = *MDIDbase->Grid(L::dlFlightEC);
    std::vector<std::map<std::string, std::string>> rows;
    for (int r = 0; r < MDIDbase->List(L::dlFlightEC).Query().RecordCount(); ++r) {
      std::map<std::string, std::string> row;
      for (size_t c = 0; c < g.Columns().size(); ++c)
        row[g.Columns()[c].field->FieldName()] = g.CellText(r, static_cast<int>(c));
      rows.push_back(row);
    }
    return rows;
  }

  qbtest::TempDir root_;
  qbtest::ScopedRecordingDialogs boxes_;
  std::string file_;
  TMainForm *main_ = nullptr;
};

// Writes one file of each old type and returns the paths sorted, so files[2] is always c_text.txt.
std::vector<std::string> MixedFolder(const fs::path &dir) {
  fs::create_directories(dir);
  lw::FlightW f;
  f.number = 5;
  f.pilot = "Anna Beispiel";
  f.date = "01.07.96";
  f.recStart = "12:00:00";
  f.recDuration = "0:30:00";
  f.start = lw::PlaceW{"Fiesch", 2200, 46.40625, 8.125};
  f.land = lw::PlaceW{"Brig", 700, 46.3125, 7.984375};
  f.glider = lw::GliderW{"Sport 2", 1};
  std::vector<lw::PointW> pts;
  // These are 20 samples, 0.25 apart, descending 50 each from 2200.
  for (int i = 0; i < 20; ++i) pts.push_back({0.25 * i, 2200.0 - 50 * i, 0, 0});
  qbtest::WriteFileBytes(dir / "a_object.flt",
                         lw::ObjectFile(6, f, pts, {{2, lw::PlaceW{"Kuehboden", 2400, 46.41, 8.1}}}));
  lw::ReportW rep;
  rep.number = 6;
  rep.altitudes = {1000, 1012.5, 1025, 1050, 1100};
  qbtest::WriteFileBytes(dir / "b_report.flt", lw::ReportFile(5, lw::ReportLines(rep)));
  lw::FlightTextW t;
  t.lines = lw::FlightTextHeader();
  t.plainSamples = {"40", "44", "48", "44"};
  qbtest::WriteFileBytes(dir / "c_text.txt", lw::FlightText(t));
  lw::FlightListW l;
  for (int i = 0; i < 40; ++i) l.samples.push_back({1500 - 10 * i, 30});
  l.header = lw::FlightListHeader("5", "6", "1995", 15);
  // Header entries 6 and 7 become the list flight's start and landing places, Niesen and Wimmis.
  l.header[6] = "Niesen";
  l.header[7] = "Wimmis";
  qbtest::WriteFileBytes(dir / "d_list.txt", lw::FlightList(l));
  std::vector<std::string> files;
  for (const auto &e : fs::directory_iterator(dir)) files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

TEST_F(LegacyImportGui, AFolderOfMixedFilesArrivesInTheFlightAndPlaceLists) {
  const std::vector<std::string> files = MixedFolder(root_.path() / "old");
  StartMain();
  // File types 1 (object streams), 2 (reports), 3 (flight texts), 4 (lists).
  for (int filter = 0; filter < 4; ++filter) ImportAll(files, filter);
  EXPECT_TRUE(boxes_->boxes.empty());
  const auto rows = FlightRows();
  ASSERT_EQ(rows.size(), 4u);
  std::map<std::string, std::map<std::string, std::string>> byPilot;
  for (const auto &r : rows) byPilot[r.at("flPilot")] = r;
  // The object file's pilot "Anna Beispiel" is listed surname first.
  ASSERT_EQ(byPilot.count("Beispiel Anna"), 1u);
  const auto &obj = byPilot["Beispiel Anna"];
  EXPECT_EQ(obj.at("GLNAME"), "Sport 2");
  EXPECT_NE(obj.at("flSPlace").find("Fiesch"), std::string::npos) << obj.at("flSPlace");
  EXPECT_NE(obj.at("flLPlace").find("Brig"), std::string::npos) << obj.at("flLPlace");
  EXPECT_FALSE(obj.at("FLDATA").empty());
  ASSERT_EQ(byPilot.count("unknown"), 1u);  // the report names nobody
  ASSERT_EQ(byPilot.count("M\xC3\xBCller Hans"), 1u);
  EXPECT_NE(byPilot["M\xC3\xBCller Hans"].at("flSPlace").find("Fiesch"), std::string::npos);
  ASSERT_EQ(byPilot.count("Muster Erika"), 1u);
  const auto &list = byPilot["Muster Erika"];
  EXPECT_NE(list.at("flSPlace").find("Niesen"), std::string::npos) << list.at("flSPlace");
  EXPECT_NE(list.at("flLPlace").find("Wimmis"), std::string::npos) << list.at("flLPlace");
  EXPECT_FALSE(list.at("FLDATA").empty());
  EXPECT_NE(list.at("FLDATA"), obj.at("FLDATA"));  // altitude and speed, altitude only
  // The place list shows the new places.
  db::Query &places = MDIDbase->List(L::dlPlaceEC).Query();
  std::set<std::string> names;
  for (places.First(); !places.Eof(); places.Next()) names.insert(places.FieldByName("PLNAME").AsString());
  for (const char *name : {"Fiesch", "Brig", "Kuehboden", "Niesen", "Wimmis"}) EXPECT_EQ(names.count(name), 1u) << name;

  // The same folder again adds nothing.
  for (int filter = 0; filter < 4; ++filter) ImportAll(files, filter);
  EXPECT_EQ(FlightRows().size(), 4u);
}

TEST_F(LegacyImportGui, AnErrorEndsTheImportAndLeavesTheWindowUsable) {
  const std::vector<std::string> files = MixedFolder(root_.path() / "old");
  lw::FlightTextW t;
  t.lines = lw::FlightTextHeader();
  t.lines[10] = "viel";
  qbtest::WriteFileBytes(root_.path() / "old" / "e_bad.txt", lw::FlightText(t));
  StartMain();
  // c_text.txt is given before and after the bad file under file type 2. Only one flight row may
  // result, so the copy after the bad file adds nothing.
  boxes_->fileAnswers.push_back({{files[2], (root_.path() / "old" / "e_bad.txt").string(), files[2]}, 2});
  main_->ExecuteAction(ActionET::acImport);
  Pump();
  // One error box names the file and its line.
  ASSERT_EQ(boxes_->boxes.size(), 1u);
  EXPECT_NE(boxes_->boxes[0].text.find("e_bad.txt, line 12"), std::string::npos) << boxes_->boxes[0].text;
  EXPECT_EQ(AbortDlg(), nullptr);
  EXPECT_TRUE(main_->IsEnabled());
  // The first file stays and shows in the refreshed list.
  EXPECT_EQ(FlightRows().size(), 1u);
}

}  // namespace
