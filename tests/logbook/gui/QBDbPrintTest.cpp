// The log book lists on paper: the flight list of a fixture log book printed
// to PDF and read back (header, column labels, continuation lines, footer),
// in German and in landscape; page counts with and without statistics;
// pages rendered out of order; the list as it was after printing; the list
// with its statistics and notes over several pages, through the platform's
// print dialog and on each paper, with every rule clear of the letters.
#include "logbook/gui/QBDbPrint.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>

#include <gtest/gtest.h>
#include <wx/app.h>

#include "app/QBIdentity.h"
#include "app/QBRegKeys.h"
#include "app/QBSetup.h"
#include "app/gui/QBMain.h"
#include "app/gui/QBPrintCmds.h"
#include "logbook/gui/QBDbTools.h"
#include "platform/langmod/RuntimeFiles.h"
#include "support/GtkPrintDialog.h"
#include "support/GuiDriver.h"
#include "support/GuiTest.h"
#include "support/PdfTools.h"
#include "support/PrintChecks.h"
#include "support/LogBookFixture.h"
#include "support/RecordingDialogs.h"
#include "support/TestSupport.h"
#include "platform/langmod/ULangLib.h"
#include "util/gui/UPrtPdf.h"
#include "util/gui/UPrtPrev.h"

namespace fs = std::filesystem;
using namespace qbreg;

namespace {

using qbtest::PdfInfo;
using qbtest::PdfText;

// The line of `text` that holds `word`; -1 when none.
int LineOf(const std::string &text, const std::string &word) {
  std::istringstream in(text);
  std::string line;
  for (int n = 0; std::getline(in, line); ++n)
    if (line.find(word) != std::string::npos) return n;
  return -1;
}

// Texts that a horizontal rule over their width runs less than `clear`
// points above (its ink from the letters' top down into their upper half),
// one line each; empty when every rule above a text stands that far clear.
std::string RulesCloserAbove(const qbtest::DrawnPageT &page, double clear) {
  std::string out;
  for (const qbtest::DrawnTextT &t : page.texts)
    for (const qbtest::DrawnRuleT &r : page.rules) {
      if (t.turned || r.y1 != r.y2 || std::min(r.x1, r.x2) >= t.right - 0.5 || std::max(r.x1, r.x2) <= t.left + 0.5)
        continue;
      if (r.y1 + r.half > t.top - clear && r.y1 < t.top + t.Height() / 2) {
        char gap[32];
        std::snprintf(gap, sizeof gap, "%.2f pt", t.top - r.y1 - r.half);
        out += "\"" + t.text + "\" " + gap + " under a rule\n";
      }
    }
  return out;
}

class ListPrinting : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    qbtest::MakeProgramFolderWithLanguages(root_.path() / "program");
    SetProgramDir(root_.path() / "program");
    file_ = (root_.path() / "Print.qbdb").string();
    RegisterListPrinting();
    SetConfirmedPageLayout(pageLayoutT{});
  }
  void TearDown() override {
    if (savedIdentity_) qbIdentity = *savedIdentity_;
    CloseMain();
    TMDIDbase::SetPrintCommand({});
    TMDIDbase::SetWindowCommand(dbWindowCommandET::wcExportEC, {});
    TMDIDbase::SetWindowCommand(dbWindowCommandET::wcImportEC, {});
    SetFlightStatisticsSource({});
    ReleaseGlobals();
    ReleaseLanguage();
    SetProgramDir({});
  }
  static void CloseMain() {
    if (!wxTheApp || !MainForm) return;
    MainForm->Close(true);
    Pump();
    if (MainForm) MainForm->Destroy();
    Pump();
  }
  static void Pump() {
    for (int i = 0; i < 30; ++i) {
      wxTheApp->Yield(true);
      wxTheApp->ProcessPendingEvents();
      wxTheApp->ProcessIdle();
    }
  }
  void StartMain(const char *module = "QBWResEN.dll") {
    qbIniFileT(kKeyQuillbar).WriteString(kSecDesktop, kValLanguageDll, module);
    qbIniFileT(kKeyQuillbar).WriteString(kSecDesktop, kValDatabase, file_);
    LoadGlobals(kKeyQuillbar);
    main_ = new TMainForm();
    InstallPrintCommands(*main_);
    main_->SetDatabaseWindowFactory(CreateDatabaseWindow);
    main_->Show();
    Pump();
    ASSERT_NE(MDIDbase, nullptr);
    MDIDbase->FocusList(dbListET::dlFlightEC);
    Pump();
  }
  // `flights` flights of one pilot from Niesen Kulm to Wimmis Süd, each
  // with a note; `vary` changes what a flight holds (flight i from 1).
  void MakeLogBook(int flights, const std::function<void(qbtest::FixtureFlightT &, int)> &vary = {}) {
    qbtest::MakeEmptyLogBook(file_);
    LogBookDbT lb;
    lb.OpenDatabase(file_);
    qbtest::AddPilot(lb.db, 1, "Müller", "Jürgen", "CH-4711");
    qbtest::AddGlider(lb.db, 1, "Mantra M7", 0);
    qbtest::AddGlider(lb.db, 2, "ASG10", 0);
    qbtest::AddPlace(lb.db, {1, "Niesen Kulm", 0, 2336, 7.65, 46.64, true, false, ""});
    qbtest::AddPlace(lb.db, {2, "Wimmis Süd", 0, 630, 7.64, 46.67, false, true, ""});
    for (int i = 1; i <= flights; ++i) {
      qbtest::FixtureFlightT f;
      f.nr = i;
      f.num = 100 + i;
      f.date = "2024.06." + std::string(i % 28 + 1 < 10 ? "0" : "") + std::to_string(i % 28 + 1);
      f.stime = "10:00:00";
      f.time = 3600 + i;
      f.pilot = 1;
      f.glider = 1;
      f.startPlace = 1;
      f.landPlace = 2;
      f.memo = "Thermik über dem Grat";
      if (vary) vary(f, i);
      qbtest::AddFlight(lb.db, f);
    }
  }
  // A log book as a pilot keeps it: flights of different lengths, heights
  // and distances on two gliders (the statistics' rows hold their sums,
  // means and maxima), short, long and multi-line notes, and no note.
  void MakeLogBookWithNotes(int flights) {
    MakeLogBook(flights, [](qbtest::FixtureFlightT &f, int i) {
      static const std::string notes[] = {
          "",
          "Ruhig.",
          "Thermik bis 4 m/s am Grat, Basis 2800 m; nach der Wende Gegenwind und ein langer Gleitflug "
          "über den See bis zum Landeplatz, dort Talwind aus Nord und viele Schirme in der Luft.",
          kMultiLineNote,
      };
      f.time = 1800 + i * 797 % 34000;
      f.amax = 1500 + i * 37 % 2500;
      f.again = 200 + i * 53 % 1800;
      f.adiff = 300 + i * 71 % 1500;
      f.vmin = -(10 + i % 40);
      f.vmax = 10 + i % 60;
      f.dist = 5000 + i * 7919 % 350000;
      f.glider = 1 + i % 2;
      f.memo = notes[static_cast<std::size_t>(i) % std::size(notes)];
    });
  }
  static constexpr const char *kMultiLineNote = "Nordwind am Start.\r\nBasis 2600 m.\r\nLandung am Seeufer.";

  // Prints the focused list to `pdf` through the Print command (all pages).
  void PrintTo(const fs::path &pdf, printPaperT paper = {}) {
    auto backend = std::make_unique<qbtest::recordingPdfBackendT>(pdf.string(), paper);
    drawn_ = backend.get();
    main_->Printer().SetBackend(std::move(backend));
    boxes_->printAnswers.push_back(PrintDialogRequestT{1, 999, 1, 999, true, 1});
    main_->ExecuteAction(ActionET::acPrint);
    Pump();
  }
  // What is wrong on the pages PrintTo printed last: texts without a gap
  // beside another text or a rule (as drawn), rules on words and drawings
  // in the margins (the shared page checks, where they can run).
  std::string PageFaults(const fs::path &pdf) const {
    std::string faults = qbtest::PageFaults(pdf).value_or("");
    for (std::size_t page = 0; drawn_ && page < drawn_->Pages().size(); ++page)
      if (const std::string f = qbtest::TextFaults(drawn_->Pages()[page]); !f.empty())
        faults += "page " + std::to_string(page + 1) + ":\n" + f;
    return faults;
  }
  // The footer's product texts for the test, put back after it.
  void Identity(const std::string &product, const std::string &version) {
    if (!savedIdentity_) savedIdentity_ = qbIdentity;
    qbIdentity.ProductName = product;
    qbIdentity.VersionText = version;
  }

  qbtest::TempHome home_;
  qbtest::TempDir root_;
  qbtest::ScopedRecordingDialogs boxes_;
  std::string file_;
  TMainForm *main_ = nullptr;
  qbtest::recordingPdfBackendT *drawn_ = nullptr;
  std::optional<productIdentityT> savedIdentity_;
};

TEST_F(ListPrinting, TheFlightListOnPaperInEnglishGermanAndLandscape) {
  if (!qbtest::HavePdfTools()) GTEST_SKIP() << "poppler-utils missing";
  MakeLogBook(30);
  StartMain();
  EXPECT_TRUE(main_->ActionEnabled(ActionET::acPrint));
  EXPECT_TRUE(main_->ActionEnabled(ActionET::acPreview));

  // Kept for the bar in the test's working folder.
  const fs::path kept = fs::current_path() / "print-out" / "flight-list.pdf";
  fs::create_directories(kept.parent_path());
  Identity("Quillbar\xC2\xAE", "");
  PrintTo(kept);
  ASSERT_TRUE(fs::exists(kept)) << (boxes_->boxes.empty() ? "" : boxes_->boxes[0].text);
  EXPECT_TRUE(boxes_->boxes.empty());
  const int pages = main_->Printer().PageCount;
  EXPECT_GE(pages, 2);
  EXPECT_NE(PdfInfo(kept).find(" " + std::to_string(pages) + "\nEncrypted"), std::string::npos) << PdfInfo(kept);
  const std::string page1 = PdfText(kept, 1);
  EXPECT_NE(page1.find("Quillbar : Flights"), std::string::npos) << page1;
  EXPECT_NE(page1.find("Page 1 of " + std::to_string(pages)), std::string::npos) << page1;
  // A program without a version (a malformed file version) has no comma
  // after its name.
  EXPECT_NE(page1.find("Quillbar\xC2\xAE"), std::string::npos) << page1;
  EXPECT_EQ(page1.find("Quillbar\xC2\xAE,"), std::string::npos) << "no comma without a version\n" << page1;
  EXPECT_EQ(PageFaults(kept), "");
  TDbGrid *grid = MDIDbase->Grid(dbListET::dlFlightEC);
  // Every printed column's label is on the page; with three lines per
  // record the labels that do not fit line 1 continue below it.
  const listLayoutT &layout = LastListPrint().Layout;
  ASSERT_EQ(layout.Columns.size(), grid->Columns().size());
  int continued = 0;
  const int firstLine = LineOf(page1, grid->Columns()[0].field->DisplayLabel());
  for (std::size_t c = 0; c < layout.Columns.size(); ++c) {
    const std::string label = grid->Columns()[c].field->DisplayLabel();
    if (layout.Columns[c].Line == 0 || label.empty()) continue;
    EXPECT_NE(page1.find(label), std::string::npos) << label;
    if (layout.Columns[c].Line > 1 && LineOf(page1, label) > firstLine) ++continued;
  }
  EXPECT_EQ(layout.Lines, 3);
  EXPECT_GT(continued, 0) << page1;
  EXPECT_NE(page1.find("Niesen Kulm"), std::string::npos);
  EXPECT_NE(page1.find("Filter: all"), std::string::npos) << "the filter line carries its label";
  EXPECT_NE(PdfText(kept, pages).find("Page " + std::to_string(pages) + " of " + std::to_string(pages)),
            std::string::npos);

  // Landscape: the same texts on turned paper.
  const fs::path land = root_.path() / "landscape.pdf";
  PrintTo(land, printPaperT{2970, 2100, false});
  EXPECT_NE(PdfInfo(land).find("841.89 x 595.276"), std::string::npos) << PdfInfo(land);
  const std::string l1 = PdfText(land, 1);
  EXPECT_NE(l1.find("Quillbar : Flights"), std::string::npos) << l1;
  EXPECT_NE(l1.find("Niesen Kulm"), std::string::npos);
  EXPECT_NE(l1.find("Page 1 of"), std::string::npos);
}

TEST_F(ListPrinting, GermanKeepsItsUmlautsOnPaper) {
  if (!qbtest::HavePdfTools()) GTEST_SKIP() << "poppler-utils missing";
  MakeLogBook(5);
  StartMain("QBWResGE.dll");
  // Kept for the bar beside the English list.
  const fs::path pdf = fs::current_path() / "print-out" / "flight-list-GE.pdf";
  fs::create_directories(pdf.parent_path());
  Identity("Quillbar\xC2\xAE", "Version 4.57, 14.12.2026");
  PrintTo(pdf);
  EXPECT_EQ(PageFaults(pdf), "");
  const std::string text = PdfText(pdf);
  EXPECT_NE(text.find("Quillbar : Flüge"), std::string::npos) << text;
  EXPECT_NE(text.find("Seite 1 von 1"), std::string::npos) << text;
  EXPECT_NE(text.find("Quillbar\xC2\xAE,Version 4.57, 14.12.2026"), std::string::npos) << text;
  EXPECT_NE(text.find("Filter: alle"), std::string::npos) << text;
  EXPECT_NE(text.find("Wimmis Süd"), std::string::npos) << text;
  EXPECT_NE(text.find("Müller"), std::string::npos) << text;
}

// The print preview chosen in the File menu over the log book, before any
// printer was picked: its status line names the printer and the paper in
// the program's language, with no empty brackets for a port it has not.
TEST_F(ListPrinting, ThePreviewsStatusLineSpeaksTheProgramsLanguage) {
  MakeLogBook(1);
  const struct {
    const char *module, *status;
  } rows[] = {{"QBWResGE.dll", "Standarddrucker, 210 × 297 mm"}, {"QBWResEN.dll", "Default printer, 210x297 mm"}};
  for (const auto &r : rows) {
    SCOPED_TRACE(r.module);
    StartMain(r.module);
    std::optional<std::string> status;
    qbtest::GuiScript script;
    script.Then([] { return qbtest::FindShown<TPrintPreview>() != nullptr; }).Then([&] {
      TPrintPreview *preview = qbtest::FindShown<TPrintPreview>();
      status = preview->PrinterLine()->GetLabel().utf8_string();
      preview->EndModal(wxID_CLOSE);
      return true;
    });
    script.Start();
    // As the menu item sends it; the preview runs modally inside.
    wxCommandEvent menu(wxEVT_MENU, TMainForm::ActionId(ActionET::acPreview));
    menu.SetEventObject(main_);
    main_->GetEventHandler()->ProcessEvent(menu);
    EXPECT_TRUE(qbtest::PumpUntil([&] { return script.Finished(); }, 30));
    EXPECT_EQ(status, std::optional<std::string>(r.status));
    EXPECT_TRUE(boxes_->boxes.empty());
    CloseMain();
    ReleaseGlobals();
    ReleaseLanguage();
  }
}

TEST_F(ListPrinting, PageCountsStatisticsAndPagesOutOfOrder) {
  MakeLogBook(200);
  StartMain();
  printerT &printer = main_->Printer();
  printer.SetBackend(std::make_unique<pdfPrintBackendT>((root_.path() / "x.pdf").string()));
  printer.SetLineHeight(35);
  MDIDbase->Print(kPrintPrepare, printer);
  const listPagesT without = LastListPrint().Pages;
  EXPECT_EQ(printer.Title, "Flights");
  EXPECT_EQ(LastListPrint().StatisticsRows, 0);
  EXPECT_EQ(without.PageCount, CountListPages(200, printer.LinesPerPage, LastListPrint().Layout.Lines, true, 0).PageCount);

  printGridT stats;
  stats.widths = {80, 60};
  for (int i = 0; i < 70; ++i) stats.rows.push_back({"Zeile", std::to_string(i)});
  SetFlightStatisticsSource([&](TMDIDbase &) { return std::optional<printGridT>(stats); });
  MDIDbase->Print(kPrintPrepare, printer);
  const listPagesT with = LastListPrint().Pages;
  EXPECT_EQ(LastListPrint().StatisticsRows, 70);
  EXPECT_LT(with.FirstPageRecords, without.FirstPageRecords);
  EXPECT_EQ(with.FirstPageRecords, 0) << "no room on page 1: the records start on page 2";
  EXPECT_GE(with.PageCount, without.PageCount);

  // Page 3 rendered first, as a preview may: its records follow the
  // records of pages 1 and 2.
  SetFlightStatisticsSource({});
  MDIDbase->Print(kPrintPrepare, printer);
  const fs::path pdf = root_.path() / "page3.pdf";
  printer.SetBackend(std::make_unique<pdfPrintBackendT>(pdf.string()));
  MDIDbase->Print(kPrintPrepare, printer);
  printer.Range = {3, 3, 1, printer.PageCount, false};
  ASSERT_TRUE(printer.Print(main_, MDIDbase));
  const listPagesT pages = LastListPrint().Pages;
  ASSERT_TRUE(LastListPrint().PageStarts[2].has_value());
  EXPECT_EQ(*LastListPrint().PageStarts[2], pages.FirstRecordOf(3));
  EXPECT_EQ(*LastListPrint().PageStarts[3], pages.FirstRecordOf(4));

  // The other lists and an empty one.
  MDIDbase->FocusList(dbListET::dlPilotEC);
  MDIDbase->Print(kPrintPrepare, printer);
  EXPECT_EQ(printer.Title, "Pilots");
  EXPECT_EQ(printer.PageCount, 1);
  MDIDbase->FocusList(dbListET::dlPolarEC);
  MDIDbase->Print(kPrintPrepare, printer);
  EXPECT_EQ(printer.Title, "Polars");
  EXPECT_EQ(printer.PageCount, 0);
  MDIDbase->UpdateMenuState();
  EXPECT_FALSE(main_->ActionEnabled(ActionET::acPrint));
  EXPECT_FALSE(main_->ActionEnabled(ActionET::acPreview));
  MDIDbase->Print(99, printer);  // other phases do nothing
}

TEST_F(ListPrinting, PrintingLeavesSortColumnsAndCurrentRecordAsTheyWere) {
  MakeLogBook(40);
  StartMain();
  qbDbListT &flights = MDIDbase->List(dbListET::dlFlightEC);
  MDIDbase->SortList(dbListET::dlFlightEC, flights.DefIndexOf("GLNAME"));
  flights.Query().Locate("FLNR", {db::Value(17)});
  TDbGrid *grid = MDIDbase->Grid(dbListET::dlFlightEC);
  std::vector<std::string> labels;
  std::vector<int> widths;
  for (int c = 0; c < grid->GetNumberCols(); ++c) {
    labels.push_back(grid->GetColLabelValue(c).utf8_string());
    widths.push_back(grid->GetColSize(c));
  }
  const auto mark = flights.Query().GetBookmark();
  PrintTo(root_.path() / "sorted.pdf");
  EXPECT_EQ(flights.Query().GetBookmark(), mark);
  for (int c = 0; c < grid->GetNumberCols(); ++c) {
    EXPECT_EQ(grid->GetColLabelValue(c).utf8_string(), labels[static_cast<size_t>(c)]);
    EXPECT_EQ(grid->GetColSize(c), widths[static_cast<size_t>(c)]);
  }
  EXPECT_NE(std::find(labels.begin(), labels.end(), "Glider*"), labels.end()) << "the sort mark stays";
}

// The same log book on each paper, with and without the grid lines, as
// the program's PDF back end draws it: every rule over a text stands more
// than a point above its letters (what the platform's rounding and a
// rasteriser may move leaves them clear), and the pages pass the checks.
TEST_F(ListPrinting, EveryRuleStandsClearOfTheLettersOnEachPaper) {
  if (!qbtest::HavePdfTools()) GTEST_SKIP() << "poppler-utils missing";
  struct Row {
    const char *name;
    printPaperT paper;
    bool gridLines;
  };
  const Row rows[] = {
      {"A4", printPaperT{2100, 2970, true}, false},
      {"A4 landscape with grid lines", printPaperT{2970, 2100, false}, true},
      {"A5", printPaperT{1480, 2100, true}, false},
  };
  RegisterDbTools();
  MakeLogBookWithNotes(40);
  StartMain();
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    pageLayoutT layout;
    layout.List(listGroupET::lgFlightsEC).Grid = r.gridLines;
    SetConfirmedPageLayout(layout);
    const fs::path pdf = root_.path() / (std::string(r.name) + ".pdf");
    PrintTo(pdf, r.paper);
    ASSERT_TRUE(fs::exists(pdf));
    ASSERT_GE(drawn_->Pages().size(), 2u) << "a page break";
    EXPECT_EQ(qbtest::PageFaults(pdf).value_or(""), "");
    const double w = r.paper.Width * 72.0 / 254, h = r.paper.Height * 72.0 / 254;
    for (std::size_t page = 0; page < drawn_->Pages().size(); ++page) {
      SCOPED_TRACE("page " + std::to_string(page + 1));
      EXPECT_EQ(qbtest::TextFaults(drawn_->Pages()[page], w, h), "");
      EXPECT_EQ(RulesCloserAbove(drawn_->Pages()[page], 1.0), "");
    }
  }
}

// Ctrl+P's command on a log book with statistics, notes and a page break,
// the platform's print dialog answered with "Print to File": the shared
// page checks find no rule on a word and nothing in the margins, and each
// note stands on its one line.
class ListPrintingThroughTheDialog : public ListPrinting, public ::testing::WithParamInterface<const char *> {};

TEST_P(ListPrintingThroughTheDialog, StatisticsNotesAndPageBreaksStandClearOfTheRules) {
  if (!qbtest::HavePdfTools()) GTEST_SKIP() << "poppler-utils missing";
  const std::string module = GetParam();
  const bool german = module == "QBWResGE.dll";
  RegisterDbTools();
  MakeLogBookWithNotes(40);
  StartMain(module.c_str());
  // Kept for the bar beside the lists above.
  const fs::path pdf = fs::current_path() / "print-out" / (german ? "flight-list-notes-GE.pdf" : "flight-list-notes.pdf");
  fs::create_directories(pdf.parent_path());
  fs::remove(pdf);  // the dialog would ask whether to replace it
  ASSERT_TRUE(qbtest::PrintThroughPlatformDialog([&] { main_->ExecuteAction(ActionET::acPrint); }, {pdf}));
  EXPECT_TRUE(boxes_->boxes.empty()) << boxes_->boxes.front().text;
  ASSERT_TRUE(fs::exists(pdf));
  const int pages = qbtest::PdfPages(pdf);
  EXPECT_GE(pages, 2);
  EXPECT_EQ(LastListPrint().StatisticsRows, 4);
  EXPECT_EQ(qbtest::PageFaults(pdf).value_or(""), "");

  const std::string page1 = PdfText(pdf, 1);
  EXPECT_NE(page1.find("Maximum"), std::string::npos) << page1;
  EXPECT_NE(page1.find(german ? "Notizen" : "Notes"), std::string::npos) << page1;
  EXPECT_NE(page1.find("ASG10"), std::string::npos) << page1;
  const int note = LineOf(page1, "Nordwind am Start.");
  ASSERT_GE(note, 0) << page1;
  EXPECT_EQ(LineOf(page1, "Landung am Seeufer."), note) << "a note of several lines prints on one\n" << page1;
  EXPECT_NE(PdfText(pdf, pages).find(german ? "Seite " + std::to_string(pages) + " von " + std::to_string(pages)
                                            : "Page " + std::to_string(pages) + " of " + std::to_string(pages)),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, ListPrintingThroughTheDialog, ::testing::Values("QBWResEN.dll", "QBWResGE.dll"),
                         [](const auto &info) { return std::string(info.param).substr(6, 2); });

}  // namespace
