// The print helpers on paper (header, footer, grid, tree view) read back
// from PDF, the course drawings on a memory bitmap, and the page layout
// dialog with its settings.
#include "util/gui/UPrtHelp.h"

#include <filesystem>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/treectrl.h>

#include "app/QBIdentity.h"
#include "app/QBPgLaytModel.h"
#include "util/UPrtModel.h"
#include "app/QBRegKeys.h"
#include "app/QBSetup.h"
#include "app/gui/QBPgLayt.h"
#include "app/gui/QBPrintCmds.h"
#include "flight/gui/UWgsMapDraw.h"
#include "platform/langmod/RuntimeFiles.h"
#include "support/GuiDriver.h"
#include "support/GuiTest.h"
#include "support/PdfTools.h"
#include "support/RecordingDialogs.h"
#include "support/TestSupport.h"
#include "platform/langmod/ULangLib.h"
#include "util/gui/UPrtPdf.h"

namespace fs = std::filesystem;

namespace {

using qbtest::PdfText;

// Pages of a header, footer and grid.
class HelperTarget : public printTargetIntf {
 public:
  // Called once with kPrintPrepare, which sets five pages and the title the header shows, then
  // once per printed page, which draws the header, a two-column grid of a header row and one data
  // row, and the footer.
  void Print(int phase, printerT &p) override {
    if (phase == kPrintPrepare) {
      p.PageCount = 5;
      p.Title = "Flüge";
      return;
    }
    PrintPageHeader(p);
    printGridT grid;
    grid.widths = {60, 80};
    grid.rows = {{"Ort", "Höhe"}, {"Niesen", "2336"}};
    printRectT r = p.PrintRect;
    PrintGrid(grid, p, true, r);
    // The distance PrintGrid pushed the rectangle's top down from the printable area's top; the
    // first test checks it against the printer's line height.
    moved = r.Top - p.PrintRect.Top;
    PrintPageFooter(p);
  }
  // Stays zero until a page phase runs.
  int moved = 0;
};

// Each test gets a program folder with the language data, a fixed product name and version text
// for headers and footers, and an owner frame; TearDown undoes all of it so later tests start from
// empty page texts.
class PrintHelpers : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    // A skipped GUI test returns before owner_ is set, which is why TearDown checks it for null.
    if (IsSkipped()) return;
    SetProgramDir(qbtest::SourceDir() / "data");
    qbIdentity.ProductName = "Quillbar®";
    qbIdentity.VersionText = "Version 4.57";
    InstallPrintPageTexts();
    owner_ = new wxFrame(nullptr, wxID_ANY, "owner");
  }
  void TearDown() override {
    if (owner_) owner_->Destroy();
    // wxWidgets destroys top-level windows later from the event loop, so several yields let the
    // frame go before the language is released.
    for (int i = 0; i < 5; ++i) wxTheApp->Yield(true);
    ReleaseLanguage();
    SetProgramDir({});
    SetPrintPageTexts({});
  }
  // Each printer writes through the PDF backend to the given path, so what it printed can be read
  // back as text.
  std::unique_ptr<printerT> MakePrinter(const fs::path &pdf) {
    auto p = std::make_unique<printerT>(std::make_unique<pdfPrintBackendT>(pdf.string()));
    p->OwnerForm = owner_;
    return p;
  }
  qbtest::TempDir dir_;
  qbtest::ScopedRecordingDialogs boxes_;
  wxFrame *owner_ = nullptr;
};

TEST_F(PrintHelpers, HeaderFooterAndGridOnPaperInBothLanguages) {
  if (!qbtest::HavePdfTools()) GTEST_SKIP() << "poppler-utils missing";
  struct Row {
    const char *module, *footer;
  };
  // Each row pairs a language module with the footer it should print for page 2 of the five pages
  // the prepare phase declares.
  for (const Row &r : {Row{"QBWRESEN.DLL", "Page 2 of 5"}, Row{"QBWRESGE.DLL", "Seite 2 von 5"}}) {
    ASSERT_TRUE(InitLanguage(r.module));
    const fs::path pdf = dir_.path() / "helpers.pdf";
    auto printer = MakePrinter(pdf);
    HelperTarget target;
    // The prepare message runs before Range is set, so the printer already holds the page count of
    // 5 and the title.
    printer->SendPrintMsg(&target, kPrintPrepare);
    printer->Range = {2, 2, 1, 5, false};
    ASSERT_TRUE(printer->Print(owner_, &target));
    const std::string text = PdfText(pdf);
    EXPECT_NE(text.find("Quillbar : Flüge"), std::string::npos) << text;
    EXPECT_NE(text.find(r.footer), std::string::npos) << text;
    EXPECT_NE(text.find("Quillbar®,Version 4.57"), std::string::npos) << text;
    EXPECT_NE(text.find("Höhe"), std::string::npos) << text;
    EXPECT_NE(text.find("2336"), std::string::npos) << text;
    // One line before the grid plus two rows gives three line heights.
    EXPECT_EQ(target.moved, 3 * printer->LineHeight) << "one line before and one per row";
    ReleaseLanguage();
  }
}

// A grid whose screen columns are narrower than its texts on paper, and
// one too wide for its rectangle: every text clear of the others and
// inside the rectangle.
TEST_F(PrintHelpers, GridColumnsTakeTheirWidestTextOnPaper) {
  // The checks read words and their positions back from the PDF, which needs the external tools.
  if (!qbtest::HavePdfTools()) GTEST_SKIP() << "poppler-utils missing";
  ASSERT_TRUE(InitLanguage("QBWRESEN.DLL"));
  struct GridTarget : printTargetIntf {
    printGridT grid;
    // The rectangle is 1000 units wide, from 200 to 1200, and every printed word must fall inside
    // it.
    printRectT rect{200, 300, 1200, 1000};
    void Print(int phase, printerT &p) override {
      if (phase == kPrintPrepare) {
        p.PageCount = 1;
        return;
      }
      printRectT r = rect;
      PrintGrid(grid, p, true, r);
    }
  };
  struct Case {
    const char *name;
    std::vector<int> widths;
    std::vector<std::vector<std::string>> rows;
  };
  // The first case gives each column 8 screen units, far less than its texts; the second has four
  // long header words whose natural widths together exceed the rectangle.
  const Case cases[] = {
      {"narrow screen columns",
       {8, 8, 8},
       {{"Nr.", "Datum", "Startzeit"}, {"1", "16.06.24", "11:10:09"}, {"12", "01.07.24", "9:05:00"}}},
      {"wider than the rectangle",
       {40, 40, 40, 40},
       {{"Eigengeschwindigkeit", "Horizontalgeschwindigkeit", "Sinkgeschwindigkeit", "Gleitzahl"},
        {"38.0 km/h", "37.5 km/h", "-1.10 m/s", "9.2"}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path pdf = dir_.path() / "grid.pdf";
    auto printer = MakePrinter(pdf);
    GridTarget target;
    target.grid.widths = c.widths;
    target.grid.rows = c.rows;
    printer->SendPrintMsg(&target, kPrintPrepare);
    printer->Range = {1, 1, 1, 1, true};
    ASSERT_TRUE(printer->Print(owner_, &target));
    const auto words = qbtest::PdfWords(pdf, 1);
    // An empty string means no two words overlap beyond the 0.1 tolerance.
    EXPECT_EQ(qbtest::OverlappingWords(words, 0.1), "");
    // Converts printer units, 254 to the inch, into PDF points, 72 to the inch: Left 200 becomes
    // about 56.7 pt.
    constexpr double pt = 72.0 / 254.0;
    for (const auto &w : words) {
      // Half a point of slack absorbs rounding between printer units and points.
      EXPECT_GE(w.xMin, target.rect.Left * pt - 0.5) << w.text;
      EXPECT_LE(w.xMax, target.rect.Right * pt + 0.5) << w.text;
    }
    // Every cell text, header included, must appear somewhere on the page, so no column may be
    // dropped to make room.
    for (const auto &row : c.rows)
      for (const std::string &t : row) EXPECT_NE(PdfText(pdf).find(t), std::string::npos) << t;
    // Neighbours keep a gap: no two words of a row touch.
    for (std::size_t i = 0; i + 1 < words.size(); ++i)
      if (std::abs(words[i].yMin - words[i + 1].yMin) < 0.5 && words[i + 1].xMin > words[i].xMin)
        EXPECT_GT(words[i + 1].xMin - words[i].xMax, 0.5) << words[i].text << " / " << words[i + 1].text;
  }
  ReleaseLanguage();
}

// The root, 120 items and one child under every 40th item make 124 lines, more than one page
// holds.
TEST_F(PrintHelpers, ATreeLongerThanAPageGoesOnWithoutTheTitle) {
  if (!qbtest::HavePdfTools()) GTEST_SKIP() << "poppler-utils missing";
  ASSERT_TRUE(InitLanguage("QBWRESEN.DLL"));
  wxTreeCtrl *tree = new wxTreeCtrl(owner_, wxID_ANY);
  const wxTreeItemId root = tree->AddRoot("Instrument");
  for (int i = 1; i <= 120; ++i) {
    const wxTreeItemId item = tree->AppendItem(root, wxString::Format("Flug %d", i));
    if (i % 40 == 0) tree->AppendItem(item, wxString::FromUTF8("Übertragung"));
  }
  const fs::path pdf = dir_.path() / "tree.pdf";
  auto printer = MakePrinter(pdf);
  // The queued answer is what the recording print dialog returns, so PrintTreeView runs without a
  // user.
  boxes_->printAnswers.push_back(PrintDialogRequestT{1, 999, 1, 999, true, 1});
  ASSERT_TRUE(PrintTreeView(*printer, "Speicher", "Flüge", *tree));
  EXPECT_EQ(boxes_->printRequests.size(), 1u) << "through the print dialog";
  // (2970 - 400) / 35 = 73 lines a page: 124 lines need two pages.
  EXPECT_EQ(printer->PageCount, 2);
  const std::string page1 = PdfText(pdf, 1), page2 = PdfText(pdf, 2);
  EXPECT_NE(page1.find("Speicher - Flüge"), std::string::npos);
  // Only the first page carries the title line; the second page goes straight on with the items.
  EXPECT_EQ(page2.find("Speicher - Flüge"), std::string::npos);
  EXPECT_NE(page2.find("Flug 120"), std::string::npos);
  EXPECT_NE(page1.find("Übertragung"), std::string::npos);
  // After PrintTreeView the printer's title reads "Quillbar printout", not the module and tree
  // names it was given.
  EXPECT_EQ(printer->Title, "Quillbar printout");
}

// A two-colour printer in rendering mode must draw red as black, while the same sector drawn with
// a plain colour map stays red.
TEST_F(PrintHelpers, CourseDrawingsOnAMemoryBitmapTakeThePapersColours) {
  wgsDisplayMapT map;
  map.SetScreen(0, 0, 200, 200);
  map.SetArea(8, 46, 9, 47);
  wxBitmap bmp(200, 200, 24);
  auto printer = MakePrinter(dir_.path() / "m.pdf");
  // Two colours mark the printer as monochrome for the drawing calls.
  printer->NumColors = 2;
  printer->Rendering = true;
  {
    // The memory DC lives in its own scope so it releases the bitmap before ConvertToImage reads
    // it.
    wxMemoryDC dc(bmp);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    // Degenerate cases draw without NaN coordinates.
    DrawCrossLine(dc, map, *printer, 0x0000FF, 8.5, 46.5, 8.5, 46.5, 20);
    // All three sector points coincide, so no direction can be taken from them.
    DrawTurnpointSector(dc, map, *printer, 0x0000FF, 8.5, 46.5, 8.5, 46.5, 8.5, 46.5, 10);
    // An empty colour map stands for the screen, so this sector keeps its red.
    DrawTurnpointSector(dc, map, colourPenMapT{}, 0x0000FF, 8.2, 46.5, 8.5, 46.5, 8.8, 46.5, 10);
  }
  const wxImage img = bmp.ConvertToImage();
  int black = 0, red = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 200; ++x) {
      const int r = img.GetRed(x, y), g = img.GetGreen(x, y), b = img.GetBlue(x, y);
      // Any pixel darker than 60 on all three channels counts as black; a red one needs red above
      // 200 and the others below 60.
      if (r < 60 && g < 60 && b < 60) ++black;
      if (r > 200 && g < 60 && b < 60) ++red;
    }
  EXPECT_GT(black, 20) << "red on a monochrome printer is black";
  EXPECT_GT(red, 20) << "on the screen it stays red";
}

// Dialog tests load the program's settings from the settings key in English, fix both print fonts
// at size 35 and switch all five flight print options on.
class PageLayoutDialog : public PrintHelpers {
 protected:
  void SetUp() override {
    PrintHelpers::SetUp();
    if (IsSkipped()) return;
    LoadGlobals(qbreg::kKeyQuillbar);
    ASSERT_TRUE(InitLanguage("QBWRESEN.DLL"));
    qbListPrintFont = {"Arial", 35};
    qbFlightPrintFont = {"Arial", 35};
    // 31 sets bits 1, 2, 4, 8 and 16, the five flight boxes the first dialog test expects checked.
    qbFlightPrintFlags = 31;
  }
  void TearDown() override {
    ReleaseGlobals();
    PrintHelpers::TearDown();
  }
  qbtest::TempHome home_;
};

TEST_F(PageLayoutDialog, EmptySettingsLoadTheDefaultsIntoPrinterAndControls) {
  auto printer = MakePrinter(dir_.path() / "l.pdf");
  TPageLayoutDlg dlg(owner_, *printer);
  EXPECT_EQ(dlg.GetTitle().utf8_string(), "Page printing settings");
  EXPECT_EQ(dlg.Lines(listGroupET::lgDefaultEC)->GetValue(), 1);
  EXPECT_EQ(dlg.Lines(listGroupET::lgFlightsEC)->GetValue(), 3);
  EXPECT_TRUE(dlg.Stretch(listGroupET::lgFlightsEC)->GetValue());
  EXPECT_FALSE(dlg.Stretch(listGroupET::lgPlacesEC)->GetValue());
  EXPECT_FALSE(dlg.GridLines(listGroupET::lgFlightsEC)->GetValue());
  EXPECT_EQ(dlg.SizeBox(false)->GetValue(), "10");
  EXPECT_EQ(dlg.Margin(0)->GetValue(), 20);
  // The two margins have different limits in portrait, 52 and 74; after a landscape set-up the
  // first one reaches 74.
  EXPECT_EQ(dlg.Margin(0)->GetMax(), 52);
  EXPECT_EQ(dlg.Margin(1)->GetMax(), 74);
  EXPECT_TRUE(dlg.PortraitSheet()->IsShown());
  EXPECT_FALSE(dlg.LandscapeSheet()->IsShown());
  for (int bit : {1, 2, 4, 8, 16}) EXPECT_TRUE(dlg.FlightBox(bit)->GetValue()) << bit;
  EXPECT_FALSE(dlg.Preview().TwoSheets);
  EXPECT_TRUE(dlg.Preview().Map);

  // The barogram off: vario and speed disabled, their images hidden.
  dlg.FlightBox(fpBarogram)->SetValue(false);
  // UpdatePreview is called by hand because SetValue on a check box sends no event.
  dlg.UpdatePreview(dlg.FlightBox(fpBarogram));
  EXPECT_FALSE(dlg.FlightBox(fpVario)->IsEnabled());
  EXPECT_FALSE(dlg.FlightBox(fpAux)->IsEnabled());
  EXPECT_FALSE(dlg.Preview().Vario);
  EXPECT_FALSE(dlg.Preview().TwoSheets);
  // Barogram on, single page off: the second sheet.
  dlg.FlightBox(fpBarogram)->SetValue(true);
  dlg.UpdatePreview(dlg.FlightBox(fpBarogram));
  dlg.FlightBox(fpSinglePage)->SetValue(false);
  dlg.UpdatePreview(dlg.FlightBox(fpSinglePage));
  EXPECT_TRUE(dlg.Preview().TwoSheets);
  // All five boxes began on and the barogram is back on, so 30 is 31 without the single-page box,
  // which carries bit 1.
  EXPECT_EQ(dlg.DialogFlags(), 30);
}

// OK hands the dialog's values to the printer, the list font and the settings file; Cancel
// afterwards reloads the controls from the last confirmed layout.
TEST_F(PageLayoutDialog, OkStoresAndCancelPutsTheConfirmedOptionsBack) {
  auto printer = MakePrinter(dir_.path() / "l.pdf");
  TPageLayoutDlg dlg(owner_, *printer);
  dlg.Margin(0)->SetValue(25);
  dlg.SizeBox(false)->SetValue("12");
  dlg.Lines(listGroupET::lgDefaultEC)->SetValue(4);
  dlg.GridLines(listGroupET::lgPlacesEC)->SetValue(true);
  dlg.btnOkClick();
  // The dialog's margin of 25 becomes 250 on the printer, ten times the dialog value.
  EXPECT_EQ(printer->MarginLeft, 250);
  // Size 12 gives a line height of 42, the same ratio of 3.5 that turns the default size 10 into
  // 35.
  EXPECT_EQ(qbListPrintFont.LineHeight, 42);
  EXPECT_EQ(ConfirmedPageLayout().List(listGroupET::lgDefaultEC).Lines, 4);
  qbIniFileT ini(qbreg::kKeyQuillbar);
  EXPECT_EQ(ini.ReadString(qbreg::kSecPageLayout, qbreg::kValMargins, ""), "250,200,200,200");
  EXPECT_EQ(ini.ReadString(qbreg::kSecPageLayout, qbreg::kValDBPlace, ""), "1,0,1,0");
  EXPECT_EQ(ini.ReadInteger(qbreg::kSecPageLayout, qbreg::kValDBFontSize, 0), 42);

  // Cancel: nothing handed over, the controls show the confirmed options.
  dlg.Lines(listGroupET::lgFlightsEC)->SetValue(1);
  dlg.Margin(0)->SetValue(40);
  // Cancel must leave both the confirmed layout and the printer as OK left them.
  dlg.btnCancelClick();
  EXPECT_EQ(dlg.Lines(listGroupET::lgFlightsEC)->GetValue(), 3);
  EXPECT_EQ(ConfirmedPageLayout().List(listGroupET::lgFlightsEC).Lines, 3);
  EXPECT_EQ(dlg.Margin(0)->GetValue(), 25);
  EXPECT_EQ(printer->MarginLeft, 250);

  // A new dialog loads what was stored into the printer and the fonts.
  auto printer2 = MakePrinter(dir_.path() / "l2.pdf");
  // Setting the font back to 35 first means a line height of 42 can only come from the stored
  // settings.
  qbListPrintFont = {"Arial", 35};
  TPageLayoutDlg again(owner_, *printer2);
  EXPECT_EQ(printer2->MarginLeft, 250);
  EXPECT_EQ(qbListPrintFont.LineHeight, 42);
  EXPECT_EQ(again.SizeBox(false)->GetValue(), "12");
  // Printer set-up in landscape shows the landscape sheet.
  boxes_->setupAnswers.push_back(PrinterSetupRequestT{false, 2100, 2970});
  again.btnPrinterSetupClick();
  EXPECT_TRUE(again.LandscapeSheet()->IsShown());
  EXPECT_FALSE(again.PortraitSheet()->IsShown());
  EXPECT_EQ(again.Margin(0)->GetMax(), 74);
}

// Escape, typed as the user types it, closes the dialog as Cancel: the
// controls show what was last confirmed again, and nothing is handed over.
TEST_F(PageLayoutDialog, EscapeThroughTheWindowSystemClosesItAsCancel) {
  auto printer = MakePrinter(dir_.path() / "l.pdf");
  TPageLayoutDlg dlg(owner_, *printer);
  owner_->Show();
  // The first step waits until the dialog is on screen and then changes the margin, so Escape has
  // something to undo.
  qbtest::GuiScript script;
  script.Then([&dlg] {
    if (!dlg.IsShownOnScreen()) return false;
    dlg.Margin(0)->SetValue(40);
    return true;
  });
  qbtest::TypeIntoDialog<TPageLayoutDlg>(script, WXK_ESCAPE);
  script.Start();
  EXPECT_FALSE(dlg.Execute());
  EXPECT_EQ(dlg.GetReturnCode(), wxID_CANCEL);
  // Execute returns when the dialog closes; the pump then lets the script's last step finish
  // before the checks.
  EXPECT_TRUE(qbtest::PumpUntil([&] { return script.Finished(); }));
  EXPECT_FALSE(dlg.IsShown());
  // The margin is back at the default of 20 and the printer never took the 40.
  EXPECT_EQ(dlg.Margin(0)->GetValue(), 20);
  EXPECT_EQ(printer->MarginLeft, 200);
}

}  // namespace

// A settings file that marks the margins unchangeable: OK stores the other
// values and says in the program's language which one the file kept; the
// margins stay as marked.
TEST_F(PageLayoutDialog, OkOnMarginsTheFileMarksUnchangeableSaysSoInTheProgramsLanguage) {
  // The file's "!" entry marks the margins unchangeable, while every other page layout value may
  // still be written.
  const fs::path conf = home_.ConfigDir() / "Velmar" / "Quillbar.conf";
  fs::create_directories(conf.parent_path());
  qbtest::WriteFileBytes(conf, "[PageLayout]\n!Margins=100,100,100,100\n");
  ASSERT_TRUE(InitLanguage("QBWRESGE.DLL"));
  // Start-up shows its own box in this setup, so clearing the list leaves only the box from OK to
  // count.
  boxes_->boxes.clear();  // the start-up's (no data folder to fill)
  auto printer = MakePrinter(dir_.path() / "l.pdf");
  TPageLayoutDlg dlg(owner_, *printer);
  dlg.Margin(0)->SetValue(25);
  dlg.Lines(listGroupET::lgDefaultEC)->SetValue(4);
  dlg.btnOkClick();

  ASSERT_EQ(boxes_->boxes.size(), 1u);
  const std::string &box = boxes_->boxes[0].text;
  EXPECT_NE(box.find("Die Einstellungsdatei '" + conf.string() + "'"), std::string::npos) << box;
  EXPECT_NE(box.find("unveränderlich"), std::string::npos) << box;
  // The message names the kept value by section and key, each on its own line, and has no English
  // text in it.
  EXPECT_NE(box.find("\nPageLayout\\Margins\n"), std::string::npos) << box;
  EXPECT_EQ(box.find("not changed"), std::string::npos) << box;
  EXPECT_EQ(boxes_->boxes[0].icon, MsgIconET::miErrorEC);
  const std::string after = qbtest::ReadFileBytes(conf);
  // The marked line keeps its old values while OK still writes the other values, such as
  // DBDefault, next to it.
  EXPECT_NE(after.find("!Margins=100,100,100,100\n"), std::string::npos) << after;
  EXPECT_NE(after.find("DBDefault="), std::string::npos) << after;
}

TEST_F(PageLayoutDialog, HelpIsThereExactlyWhenTheMainWindowsHelpIs) {
  auto printer = MakePrinter(dir_.path() / "h.pdf");
  // An empty help book and a set one are tried in turn, each with a new dialog built after
  // HelpFile is set.
  for (const std::string book : {std::string(), std::string("/program/QBWResEN.htb")}) {
    Globals().HelpFile = book;
    TPageLayoutDlg dlg(owner_, *printer);
    auto *help = dynamic_cast<wxButton *>(dlg.FindWindow("btnHelp"));
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->IsEnabled(), !book.empty()) << "help book '" << book << "'";
  }
}
