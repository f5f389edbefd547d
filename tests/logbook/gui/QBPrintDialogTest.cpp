// The database window's Print command as a user gives it: Ctrl+P's
// command on the main window, the platform's print dialog answered with
// "Print to File", the file read back. The flight list (pages chosen in
// the dialog, the filter line); the place map, the course planner and the
// record lists through the same helper; a file that cannot be written
// shows one error.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/menu.h>

#include "app/QBRegKeys.h"
#include "app/QBSetup.h"
#include "app/gui/QBMain.h"
#include "app/gui/QBPrintCmds.h"
#include "logbook/gui/QBDbPrint.h"
#include "logbook/gui/QBDbase.h"
#include "logbook/gui/QBPlMap.h"
#include "util/gui/XPaintBox.h"
#include "platform/langmod/RuntimeFiles.h"
#include "platform/langmod/SystemLanguage.h"
#include "platform/langmod/ULangLib.h"
#include "support/GtkPrintDialog.h"
#include "support/GuiTest.h"
#include "support/LogBookFixture.h"
#include "support/PdfTools.h"
#include "support/RecordingDialogs.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using namespace qbreg;

namespace {

class PrintDialogCommand : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    if (!qbtest::HavePdfTools()) GTEST_SKIP() << "poppler-utils missing";
    qbtest::MakeProgramFolderWithLanguages(root_.path() / "program");
    SetProgramDir(root_.path() / "program");
    const std::string file = (root_.path() / "Print.qbdb").string();
    qbtest::MakeGeneratedLogBook(file, 120);
    qbIniFileT(kKeyQuillbar).WriteString(kSecDesktop, kValLanguageDll, Module());
    qbIniFileT(kKeyQuillbar).WriteString(kSecDesktop, kValDatabase, file);
    qbIniFileT(kKeyQuillbar).WriteFloats(kSecDatabase, kValDbBounds, {7.4, 46.3, 8.3, 46.8});
    // The system's words in the module's language, as the program's start sets them.
    LoadGlobals(kKeyQuillbar, [this] { system_.emplace(PrimaryLangModule()->LanguageId()); });
    RegisterListPrinting();
    main_ = new TMainForm();
    InstallPrintCommands(*main_);
    main_->SetDatabaseWindowFactory(CreateDatabaseWindow);
    main_->SetSize(1200, 900);
    main_->Show();
    qbtest::PumpPending();
    ASSERT_NE(MDIDbase, nullptr);
    MDIDbase->FocusList(dbListET::dlFlightEC);
    qbtest::PumpPending();
  }
  void TearDown() override {
    if (wxTheApp && MainForm) {
      MainForm->Close(true);
      qbtest::PumpPending();
      if (MainForm) MainForm->Destroy();
      qbtest::PumpPending();
    }
    TMDIDbase::SetPrintCommand({});
    ReleaseGlobals();
    ReleaseLanguage();
    SetProgramDir({});
    system_.reset();
  }
  virtual const char *Module() const { return "QBWResEN.dll"; }
  // The main window's Print command with the platform's dialog answered.
  bool PrintCommand(const qbtest::PrintToFileT &choice) {
    return qbtest::PrintThroughPlatformDialog([&] { main_->ExecuteAction(ActionET::acPrint); }, choice);
  }
  // The place list on "Niesen" (the map shows the stored area around it),
  // then "as map".
  TfrmPlMap *ShowMap() {
    MDIDbase->FocusList(dbListET::dlPlaceEC);
    EXPECT_TRUE(MDIDbase->List(dbListET::dlPlaceEC).Query().Locate("PLNR", {db::Value(1)}));
    MDIDbase->Grid(dbListET::dlPlaceEC)->FollowQuery();
    wxCommandEvent e(wxEVT_MENU, TMDIDbase::idPlMap);
    e.SetEventObject(MDIDbase);
    MDIDbase->GetEventHandler()->ProcessEvent(e);
    qbtest::PumpPending();
    TfrmPlMap *map = MDIDbase->PlaceMap();
    map->PaintBox()->SetFocus();
    qbtest::PumpPending();
    return map;
  }
  static void Drop(TfrmPlMap *map, double lon, double lat) {
    int x = 0, y = 0;
    map->Model().Map.WgsToScreen(lon, lat, x, y);
    map->DropNewPoint(x, y);
  }

  qbtest::TempHome home_;
  qbtest::TempDir root_;
  qbtest::ScopedRecordingDialogs boxes_;
  TMainForm *main_ = nullptr;
  std::optional<systemLanguageCT> system_;
};

class PrintDialogCommandInGerman : public PrintDialogCommand {
 protected:
  const char *Module() const override { return "QBWResGE.dll"; }
};

TEST_F(PrintDialogCommand, TheFlightListPrintsThePagesChosenToTheFile) {
  const fs::path pdf = root_.path() / "flights.pdf";
  ASSERT_TRUE(PrintCommand({pdf, 2, 3}));
  EXPECT_TRUE(boxes_->boxes.empty()) << boxes_->boxes.front().text;
  const int pages = main_->Printer().PageCount;
  ASSERT_GE(pages, 3);
  ASSERT_TRUE(fs::exists(pdf));
  EXPECT_EQ(qbtest::PdfPages(pdf), 2);
  const std::string first = qbtest::PdfText(pdf, 1);
  EXPECT_NE(first.find("Quillbar : Flights"), std::string::npos) << first;
  EXPECT_NE(first.find("Page 2 of " + std::to_string(pages)), std::string::npos) << first;
  EXPECT_NE(qbtest::PdfText(pdf, 2).find("Page 3 of " + std::to_string(pages)), std::string::npos);

  // All pages: page 1 carries the filter line with its label.
  const fs::path all = root_.path() / "all.pdf";
  main_->Printer().CurPage = 0;
  ASSERT_TRUE(PrintCommand({all}));
  EXPECT_EQ(qbtest::PdfPages(all), pages);
  EXPECT_NE(qbtest::PdfText(all, 1).find("Filter: all"), std::string::npos) << qbtest::PdfText(all, 1);

  // A file that cannot be written: one error box, no file.
  const fs::path bad = root_.path() / "no such folder" / "flights.pdf";
  ASSERT_TRUE(PrintCommand({bad}));
  ASSERT_EQ(boxes_->boxes.size(), 1u);
  EXPECT_EQ(boxes_->boxes[0].text.rfind("The printout could not be finished.\n", 0), 0u) << boxes_->boxes[0].text;
  EXPECT_FALSE(fs::exists(bad));
  EXPECT_TRUE(main_->IsEnabled());
}

// Every other Print command of the database window goes the same way.
TEST_F(PrintDialogCommand, TheMapTheCourseAndTheRecordListsPrintToTheFile) {
  struct Row {
    const char *name;
    std::function<void()> show;
    const char *title;
    std::vector<std::string> texts;
  };
  const Row rows[] = {
      {"place map", [&] { ShowMap(); }, "Place map", {"Niesen", "Fiesch"}},
      {"course planner",
       [&] {
         TfrmPlMap *map = ShowMap();
         map->SetRouteMode(true);
         Drop(map, 7.6514, 46.6453);
         Drop(map, 8.0536, 46.6597);
         Drop(map, 8.1352, 46.3998);
         map->PaintBox()->SetFocus();
         qbtest::PumpPending();
       },
       "Place map",
       {"Total", "Grindelwald First,"}},
      {"pilots", [&] { MDIDbase->FocusList(dbListET::dlPilotEC); }, "Pilots", {"Keller", "O'Neil"}},
      {"gliders", [&] { MDIDbase->FocusList(dbListET::dlGliderEC); }, "Gliders", {"Mantra M7"}},
      {"countries", [&] { MDIDbase->FocusList(dbListET::dlCntryEC); }, "Countries", {"Switzerland"}},
      {"places", [&] { MDIDbase->FocusList(dbListET::dlPlaceEC); }, "Places", {"Fiesch (Kühboden)"}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    if (MDIDbase->PlaceMapShown()) MDIDbase->ShowPlaceMap(false);
    r.show();
    qbtest::PumpPending();
    const fs::path pdf = root_.path() / (std::string(r.name) + ".pdf");
    main_->Printer().CurPage = 0;
    ASSERT_TRUE(PrintCommand({pdf}));
    ASSERT_TRUE(fs::exists(pdf));
    EXPECT_EQ(qbtest::PdfPages(pdf), 1);
    const std::string text = qbtest::PdfText(pdf);
    EXPECT_NE(text.find(std::string("Quillbar : ") + r.title), std::string::npos) << text;
    for (const std::string &t : r.texts) EXPECT_NE(text.find(t), std::string::npos) << t << "\n" << text;
  }
  EXPECT_TRUE(boxes_->boxes.empty());
}

// A German run: the platform's print dialog speaks German (its title, its
// file printer), and a printout into a folder that does not exist ends in
// one box in German that says why.
TEST_F(PrintDialogCommandInGerman, ThePlatformsDialogAndAFailedPrintoutSpeakGerman) {
  if (!qbtest::HaveLocale("de_DE.UTF-8")) GTEST_SKIP() << "the system has no de_DE.UTF-8 locale";
  std::string title;
  const fs::path pdf = root_.path() / "Flüge.pdf";
  ASSERT_TRUE(qbtest::PrintThroughPlatformDialog([&] { main_->ExecuteAction(ActionET::acPrint); }, {pdf},
                                                 [&] { title = gtk_window_get_title(GTK_WINDOW(qbtest::ShownPrintDialog())); }));
  EXPECT_EQ(title, "Drucken");
  EXPECT_EQ(qbtest::FilePrinterName(), "In Datei drucken");
  EXPECT_TRUE(boxes_->boxes.empty()) << boxes_->boxes.front().text;
  EXPECT_NE(qbtest::PdfText(pdf, 1).find("Quillbar : Flüge"), std::string::npos) << qbtest::PdfText(pdf, 1);

  const fs::path bad = root_.path() / "kein Ordner" / "Flüge.pdf";
  ASSERT_TRUE(PrintCommand({bad}));
  ASSERT_EQ(boxes_->boxes.size(), 1u);
  const std::string &text = boxes_->boxes[0].text;
  EXPECT_EQ(text.rfind("Der Ausdruck konnte nicht abgeschlossen werden.\n", 0), 0u) << text;
  // The platform's reason, in German (the system's words after it come from
  // a cache that GLib fills once per process: in English when an English
  // run of this test program filled it first).
  EXPECT_NE(text.find("\nFehler beim Öffnen der Datei »" + bad.string() + "«: "), std::string::npos) << text;
  EXPECT_EQ(text.find("Error"), std::string::npos) << text;
  EXPECT_FALSE(fs::exists(bad));
}

}  // namespace
