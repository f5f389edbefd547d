// The polar window under a real main window and database window: a new
// polar, points fitted and stored and reopened, the instrument send through
// a fake transfer, the page rule while fitting by hand, the drag of a
// control point, and the printout read back from PDF.
#include "app/QBRegKeys.h"
#include "app/QBSetup.h"
#include "app/gui/QBMain.h"
#include "app/gui/QBPrintCmds.h"
#include "flight/gui/QBPolar.h"
#include "instruments/FInstTypes.h"
#include "logbook/QBDbaseCalls.h"
#include "logbook/QBPolarStoreDb.h"
#include "logbook/gui/QBDbase.h"
#include "logbook/gui/UDbGrid.h"
#include "platform/langmod/RuntimeFiles.h"
#include "platform/langmod/ULangLib.h"
#include "util/gui/UPrtPdf.h"

#include "util/gui/UNativeWin.h"

#include "support/FileNodes.h"
#include "support/GtkFileChooser.h"
#include "support/GuiDriver.h"
#include "support/GuiTest.h"
#include "support/LogBookFixture.h"
#include "support/PdfTools.h"
#include "support/PlatformFileDialogs.h"
#include "support/PrintChecks.h"
#include "support/RecordingDialogs.h"
#include "support/ScopedFileSizeLimit.h"
#include "support/SmallDisk.h"
#include "support/TestSupport.h"

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <gtk/gtk.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>

namespace fs = std::filesystem;
using namespace qbreg;

namespace {

constexpr double kKmh = 1 / 3.6;

class PolarWindow : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    qbtest::MakeProgramFolderWithLanguages(root_.path() / "program");
    SetProgramDir(root_.path() / "program");
    units_ = Units();
    dialogs_ = std::make_shared<qbtest::RecordingDialogs>();
    oldDialogs_ = SetUserDialogs(dialogs_);
    file_ = (root_.path() / "Quillbar.qbdb").string();
    qbtest::MakeEmptyLogBook(file_);
    {
      LogBookDbT lb;
      lb.OpenDatabase(file_);
      qbtest::AddPolar(lb.db, 1, "Ridge", 7, 9, 14, -1.1, 8);
      qbtest::AddPolar(lb.db, 3, "Dune", 6, 8, 12, -1.0, 7);
    }
    qbIniFileT(kKeyQuillbar).WriteString(kSecDesktop, kValLanguageDll, module_);
    qbIniFileT(kKeyQuillbar).WriteString(kSecDesktop, kValDatabase, file_);
    LoadGlobals(kKeyQuillbar);
    Units() = qbUnitsT{};
    Globals().VarioType = 4;
    auto *main = new TMainForm();
    main->SetDatabaseWindowFactory(CreateDatabaseWindow);
    RegisterPolarWindow();
    main->Show();
    for (int round = 0; round < 18000 && !(MDIDbase && MDIDbase->DatabaseConnected()); ++round) {
      Pump();
      wxMilliSleep(5);
    }
    ASSERT_NE(MDIDbase, nullptr);
    ASSERT_TRUE(MDIDbase->DatabaseConnected());
    Pump();
  }
  void TearDown() override {
    if (wxTheApp && MainForm) {
      for (TMDIPolar *w : PolarWindows()) w->SetModified(false);
      MainForm->Close(true);
      Pump();
      if (MainForm) MainForm->Destroy();
      Pump();
    }
    RegisterInstPolarTransfer({});
    ReleaseGlobals();
    ReleaseLanguage();
    SetProgramDir({});
    for (int k = 0; k < kRecordKindCount; ++k) SetRecordCalls(static_cast<dbRecordKindET>(k), {});
    SetUserDialogs(oldDialogs_);
    Units() = units_;
  }
  static void Pump() {
    for (int i = 0; i < 20; ++i) {
      wxTheApp->Yield(true);
      wxTheApp->ProcessPendingEvents();
      wxTheApp->ProcessIdle();
    }
  }
  TMDIPolar *Open(int nr, int mode) {
    EXPECT_EQ(OpenPolarWindow(nr, mode), 0);
    Pump();
    auto windows = PolarWindows();
    return windows.empty() ? nullptr : windows.back();
  }
  static wxImage Picture(wxWindow *win) {
    win->Update();
    Pump();
    const wxSize s = win->GetClientSize();
    wxBitmap bmp(s.GetWidth(), s.GetHeight(), 24);
    wxMemoryDC mdc(bmp);
    wxClientDC dc(win);
    mdc.Blit(0, 0, s.GetWidth(), s.GetHeight(), &dc, 0, 0);
    mdc.SelectObject(wxNullBitmap);
    return bmp.ConvertToImage();
  }
  // Points of a polar whose least sink is −1.0 m/s at Vh 9 m/s.
  static paValListT Points() {
    paValListT l;
    for (double vh = 6; vh <= 16; vh += 1)
      for (double ds : {-0.03, 0.0, 0.03}) {
        const double s = -0.02 * vh * vh + 0.36 * vh - 2.62 + ds;
        l.emplace_back(true, std::sqrt(vh * vh + s * s), s);
      }
    return l;
  }
  // A window of a new polar with points, fitted.
  TMDIPolar *FittedNewPolar() {
    TMDIPolar *w = Open(0, 1);
    if (!w) return nullptr;
    w->Model().Data.Points = Points();
    w->Refit();
    w->SetModified(true);
    return w;
  }

  // A fitted new polar with the speed-to-fly table printed through the
  // Print command to `pdf` in the build's print-out folder (kept for a
  // look); nullptr when the window did not open. Every text stands a gap
  // clear of the others and of every rule, nothing is drawn into the
  // margins.
  TMDIPolar *PrintWithTheTable(const std::string &pdf) {
    TMDIPolar *w = FittedNewPolar();
    if (!w) return nullptr;
    w->Model().Data.VMin = 25 * kKmh;
    w->Model().Data.VMax = 60 * kKmh;
    w->ShowData();
    auto *box = dynamic_cast<wxCheckBox *>(w->FindWindow("cbxMcCready"));
    box->SetValue(true);
    w->UpdateSpeedToFly();
    EXPECT_TRUE(w->SpeedToFlyGrid()->IsShown());
    out_ = fs::current_path() / "print-out";
    fs::create_directories(out_);
    pdf_ = out_ / pdf;
    fs::remove(pdf_);
    w->Activate();
    Pump();
    auto backend = std::make_unique<qbtest::recordingPdfBackendT>(pdf_.string());
    const qbtest::recordingPdfBackendT &drawn = *backend;
    MainForm->Printer().SetBackend(std::move(backend));
    dialogs_->printAnswers.push_back(PrintDialogRequestT{1, 1, 1, 1, true, 1});
    PrintActiveChild(*MainForm);
    Pump();
    EXPECT_TRUE(fs::exists(pdf_));
    EXPECT_EQ(drawn.Pages().size(), 1u);
    if (!drawn.Pages().empty()) {
      drawn_ = drawn.Pages().front();
      EXPECT_EQ(qbtest::TextFaults(drawn_), "");
    }
    EXPECT_EQ(qbtest::PageFaults(pdf_).value_or(""), "");
    return w;
  }

  const char *module_ = "QBWResEN.dll";
  fs::path out_, pdf_;
  qbtest::DrawnPageT drawn_;
  qbtest::TempDir root_;
  std::string file_;
  qbUnitsT units_;
  std::shared_ptr<qbtest::RecordingDialogs> dialogs_;
  std::shared_ptr<UserDialogsIntf> oldDialogs_;
};

TEST_F(PolarWindow, NewPolarStartsModifiedUnderTheLowestFreeNumber) {
  TMDIPolar *w = Open(0, 1);
  ASSERT_NE(w, nullptr);
  const paDataT &d = w->Model().Data;
  EXPECT_EQ(d.Stat, kPolarNoCurve);
  EXPECT_EQ(d.Nr, 2);
  EXPECT_EQ(d.Name, GetLangStr(60));
  EXPECT_TRUE(w->Modified());
  auto *memo = dynamic_cast<wxTextCtrl *>(w->FindWindow("edMemo"));
  ASSERT_NE(memo, nullptr);
  EXPECT_EQ(memo->GetValue().utf8_string(), "Glider:\nSize:\nTake-off weight:\nMeasured on:");
  auto *box = dynamic_cast<wxCheckBox *>(w->FindWindow("cbxMcCready"));
  ASSERT_NE(box, nullptr);
  EXPECT_FALSE(box->IsEnabled());
  EXPECT_EQ(w->GetTitle().utf8_string(), "Polar 2: New");
  // A new polar always opens a new window; a stored one only once.
  Open(0, 1);
  EXPECT_EQ(PolarWindows().size(), 2u);
  Open(1, 0);
  Open(1, 0);
  EXPECT_EQ(PolarWindows().size(), 3u);
}

TEST_F(PolarWindow, FittedPolarIsStoredAndReopensUnchanged) {
  TMDIPolar *w = FittedNewPolar();
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->Model().Data.Stat, 0);
  EXPECT_TRUE(dynamic_cast<wxCheckBox *>(w->FindWindow("cbxMcCready"))->IsEnabled());
  const int rows = MDIDbase->Grid(dbListET::dlPolarEC)->GetNumberRows();
  ASSERT_TRUE(w->StoreData());
  EXPECT_FALSE(w->Modified());
  const paDataT stored = w->Model().Data;
  // The database window's polar list shows the new row.
  EXPECT_EQ(MDIDbase->Grid(dbListET::dlPolarEC)->GetNumberRows(), rows + 1);
  w->Close();
  Pump();
  EXPECT_TRUE(PolarWindows().empty());

  TMDIPolar *again = Open(2, 0);
  ASSERT_NE(again, nullptr);
  const paDataT &d = again->Model().Data;
  EXPECT_FALSE(again->Modified());
  EXPECT_EQ(d.Stat, 0);
  EXPECT_EQ(d.Coef, stored.Coef);
  EXPECT_EQ(d.Points.size(), stored.Points.size());
  EXPECT_NEAR(d.VOpt[0], stored.VOpt[0], 0.01);
  EXPECT_NEAR(d.ROpt[1], stored.ROpt[1], 0.01);
  EXPECT_EQ(again->GetTitle().utf8_string(), "Polar 2: New");
  // The value grid: the least sink row shows −1.00 m/s.
  EXPECT_EQ(again->ValueGrid()->GetCellValue(3, 3).utf8_string(), "-1.00");
}

TEST_F(PolarWindow, NumberOfAnotherPolarIsRefused) {
  TMDIPolar *w = FittedNewPolar();
  ASSERT_NE(w, nullptr);
  auto *nr = dynamic_cast<wxTextCtrl *>(w->FindWindow("edNr"));
  nr->SetValue("3");
  w->ReadData(nr);
  EXPECT_FALSE(w->StoreData());
  ASSERT_FALSE(dialogs_->boxes.empty());
  EXPECT_NE(dialogs_->boxes.back().text.find("number 3"), std::string::npos) << dialogs_->boxes.back().text;
  EXPECT_TRUE(w->Modified());
  paDataT dune;
  PolarStoreDbT(MDIDbase->LogBook()).LoadPolar(3, dune);
  EXPECT_EQ(dune.Name, "Dune");
}

TEST_F(PolarWindow, SendFillsTheAirspeedsOfTheManufacturersRange) {
  std::vector<instPolarRecT> sent;
  RegisterInstPolarTransfer([&](wxWindow *, std::int16_t nr, bool send, instPolarRecT &rec) {
    EXPECT_EQ(nr, 2);
    EXPECT_TRUE(send);
    sent.push_back(rec);
    return true;
  });
  TMDIPolar *w = FittedNewPolar();
  ASSERT_NE(w, nullptr);
  w->Model().Data.VMin = 30 * kKmh;
  w->Model().Data.VMax = 50 * kKmh;
  dynamic_cast<wxSpinCtrl *>(w->FindWindow("edPolNr"))->SetValue(2);
  dialogs_->answers.push_back(MsgResultET::mrYesEC);
  w->InstPolarCommand(TMDIPolar::instCmdET::icSendEC);
  ASSERT_EQ(sent.size(), 1u);
  for (int k = 0; k < kInstPolarSinks; ++k) EXPECT_EQ(sent[0].ipSink[k] != 0, k >= 5 && k <= 15) << k;
  EXPECT_EQ(sent[0].ipFirstSpeed, 30);
  EXPECT_EQ(sent[0].ipLastSpeed, 50);
  EXPECT_TRUE(w->Model().InstPolars[1].Fitted);
  EXPECT_TRUE(w->GraphMenu()->IsChecked(TMDIPolar::idShowIPol2));

  // No: nothing is sent.
  dialogs_->answers.push_back(MsgResultET::mrNoEC);
  w->InstPolarCommand(TMDIPolar::instCmdET::icSendEC);
  EXPECT_EQ(sent.size(), 1u);
}

TEST_F(PolarWindow, ManualFittingKeepsTheGraphPageAndDragsAControlPoint) {
  TMDIPolar *w = FittedNewPolar();
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->SelectPage(1));
  Pump();
  w->SetManualFitting(true);
  Pump();
  EXPECT_EQ(w->Model().Data.Stat, 0);  // a cubic stays a cubic until dragged
  EXPECT_FALSE(w->SelectPage(0));
  EXPECT_EQ(dynamic_cast<wxNotebook *>(w->FindWindow("pcPages"))->GetSelection(), 1);
  EXPECT_FALSE(MainForm->ActionEnabled(ActionET::acSave));
  EXPECT_FALSE(MainForm->ActionEnabled(ActionET::acPrint));

  const auto &b = w->Model().Data.WorkBezier;
  const polarPixelT p1 = PolarToScreen(w->Axes(), skPolSinkEC, b[4], b[3], Units());
  w->MouseMove({p1.X + 10, p1.Y}, true, false);  // no drag without a press
  EXPECT_EQ(w->Model().Data.Stat, 0);
  w->MouseDown({p1.X + 1, p1.Y}, true, true);  // with Shift: nothing
  EXPECT_EQ(w->DragMode(), 0);
  w->MouseDown({p1.X + 1, p1.Y}, true, false);
  EXPECT_EQ(w->DragMode(), 2);
  const double before = b[4];
  w->MouseMove({p1.X + 1, p1.Y - 20}, true, false);
  w->MouseUp();
  EXPECT_EQ(w->Model().Data.Stat, kPolarManual);
  EXPECT_GT(b[4], before);
  EXPECT_EQ(w->DragMode(), 0);

  // A polar without curve gets its control points at once.
  TMDIPolar *empty = Open(0, 1);
  ASSERT_NE(empty, nullptr);
  empty->SelectPage(1);
  empty->SetManualFitting(true);
  EXPECT_EQ(empty->Model().Data.Stat, kPolarManual);
  EXPECT_NE(empty->Model().Data.WorkBezier[1], 0);
  w->SetManualFitting(false);
  EXPECT_TRUE(w->SelectPage(0));
}

// The speed-to-fly table's texts as large as the data's: a table that fits
// its area keeps the printer's font.
void ExpectTheTableInTheTextsFont(const qbtest::DrawnPageT &page, const std::string &caption, const std::string &cell) {
  const qbtest::DrawnTextT *label = nullptr, *value = nullptr;
  for (const auto &t : page.texts) {
    if (t.text == caption) label = &t;
    if (t.text == cell) value = &t;
  }
  ASSERT_TRUE(label && value) << caption << " / " << cell;
  EXPECT_GT(value->Height(), 0.9 * label->Height()) << cell << " beside " << caption;
}

TEST_F(PolarWindow, PrintedToPdfWithTheSpeedToFlyTable) {
  if (!qbtest::HavePdfTools()) GTEST_SKIP() << "poppler-utils missing";
  TMDIPolar *w = PrintWithTheTable("polar.pdf");
  ASSERT_NE(w, nullptr);
  const fs::path &out = out_, &pdf = pdf_;
  ASSERT_TRUE(fs::exists(pdf));
  ExpectTheTableInTheTextsFont(drawn_, "Glider:", "60.0+");
  const std::string text = qbtest::PdfText(pdf, 1);
  for (const char *t : {"Nr.:", "Glider:", "Technical data by manufacturer:", "Polare:", "min. sink", "best glide",
                        "25.0 km/h", "60.0 km/h", "Nominal speed (Mac Cready) (m/s, km/h):", "60.0+", "Polar curve:",
                        "Model: fitted"})
    EXPECT_NE(text.find(t), std::string::npos) << t << "\n" << text;
  EXPECT_EQ(text.find("not found"), std::string::npos) << text;
  EXPECT_EQ(text.find('&'), std::string::npos);

  // Pictures of both pages for a look.
  Picture(w).SaveFile((out / "polar-data.png").string(), wxBITMAP_TYPE_PNG);
  w->SelectPage(1);
  Pump();
  Picture(w->FindWindow("pbxGraf")).SaveFile((out / "polar-graph.png").string(), wxBITMAP_TYPE_PNG);
}

class PolarWindowInGerman : public PolarWindow {
 protected:
  PolarWindowInGerman() { module_ = "QBWResGE.dll"; }
};

// How a spin control stands in its window: "" when the toolkit gave it at
// least the width its number and both buttons take, else what is cut.
std::string SpinControlCut(wxSpinCtrl &spin) {
  GtkWidget *widget = GTK_WIDGET(spin.GetHandle());
  GtkAllocation a;
  gtk_widget_get_allocation(widget, &a);
  int least = 0, natural = 0;
  gtk_widget_get_preferred_width(widget, &least, &natural);
  if (a.width >= least) return "";
  return spin.GetName().utf8_string() + " is " + std::to_string(a.width) + " px wide, its number and buttons take " +
         std::to_string(least);
}

// The polar window's number of the instrument polar and, through the
// point editor's Filter button, the point filter's count of extreme values
// cut: both spin controls show their number and both their buttons.
void ExpectWholeSpinControls(TMDIPolar *w) {
  ASSERT_NE(w, nullptr);
  auto *number = dynamic_cast<wxSpinCtrl *>(w->FindWindow("edPolNr"));
  ASSERT_NE(number, nullptr);
  ASSERT_TRUE(qbtest::PumpUntil([&] { return WindowOnScreen(*number); }));
  EXPECT_EQ(SpinControlCut(*number), "");
  std::string filterCut = "not reached";
  qbtest::GuiScript script;
  wxDialog *editor = nullptr, *filter = nullptr;
  script.Then([&] { return (editor = qbtest::FindShown<wxDialog>()) != nullptr && editor->IsModal(); })
      .Then([&] {
        wxWindow *button = editor->FindWindow("btnEditFilter");
        if (!WindowOnScreen(*button)) return false;
        // Out of this step: the filter's own modal loop runs in the click.
        wxTheApp->CallAfter([button] { qbtest::ClickThroughWindowSystem(button); });
        return true;
      })
      .Then([&] { return (filter = qbtest::FindShown<wxDialog>()) != editor && filter && filter->IsModal(); })
      .Then([&] {
        auto *cut = dynamic_cast<wxSpinCtrl *>(filter->FindWindow("edMaxElim"));
        if (!cut || !WindowOnScreen(*cut)) return false;
        filterCut = SpinControlCut(*cut);
        filter->EndModal(wxID_CANCEL);
        return true;
      })
      .Then([&] { return qbtest::FindShown<wxDialog>() == editor; })
      .Then([&] {
        editor->EndModal(wxID_CANCEL);
        return true;
      });
  script.Start();
  w->DoEditRawData();
  EXPECT_TRUE(qbtest::PumpUntil([&] { return script.Finished(); }));
  EXPECT_EQ(filterCut, "");
  w->SetModified(false);
}

TEST_F(PolarWindow, SpinControlsShowTheirNumberAndBothButtons) { ExpectWholeSpinControls(FittedNewPolar()); }

TEST_F(PolarWindowInGerman, SpinControlsShowTheirNumberAndBothButtons) {
  ExpectWholeSpinControls(FittedNewPolar());
}

TEST_F(PolarWindowInGerman, PrintedToPdfWithTheSpeedToFlyTable) {
  if (!qbtest::HavePdfTools()) GTEST_SKIP() << "poppler-utils missing";
  ASSERT_NE(PrintWithTheTable("polar-GE.pdf"), nullptr);
  ExpectTheTableInTheTextsFont(drawn_, "Gleitschirm:", "60.0+");
  const std::string text = qbtest::PdfText(pdf_, 1);
  for (const char *t : {"Nr.:", "Polare:", "60.0+"}) EXPECT_NE(text.find(t), std::string::npos) << t << "\n" << text;
}

// The graph's popup, opened by a right click through the window system,
// shows the item of each instrument polar the window holds, and their
// separator with any of them; the others are not there at all.
TEST_F(PolarWindow, PopupShowsOnlyTheInstrumentPolarsTheWindowHolds) {
  TMDIPolar *w = Open(1, 0);
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->SelectPage(1));
  Pump();
  wxWindow *graph = w->FindWindow("pbxGraf");
  ASSERT_NE(graph, nullptr);
  wxMenu *menu = w->GraphMenu();
  // Each right click somewhere else: two at one spot would make a double click.
  int clicks = 0;
  auto open = [&] {
    qbtest::PumpUntil([graph] { return WindowOnScreen(*graph); }, 30);
    const wxSize s = graph->GetClientSize();
    ++clicks;
    return !qbtest::PopupThroughWindowSystem(graph->ClientToScreen(wxPoint(s.x * clicks / 4, s.y / 2))).empty();
  };
  auto shown = [&](int n) { return MenuItemShown(*menu->FindItem(TMDIPolar::idShowIPol1 + n)); };
  auto separator = [&] {
    size_t at = 0;
    menu->FindChildItem(TMDIPolar::idShowIPol1, &at);
    wxMenuItem *sep = menu->FindItemByPosition(at - 1);
    return sep->IsSeparator() && MenuItemShown(*sep);
  };
  ASSERT_TRUE(open());
  for (int n = 0; n < 4; ++n) EXPECT_FALSE(shown(n)) << n;
  EXPECT_FALSE(separator());
  w->Model().InstPolars[1].Rec.ipValid = 1;
  w->Model().InstPolars[3].Rec.ipValid = 1;
  ASSERT_TRUE(open());
  EXPECT_FALSE(shown(0));
  EXPECT_TRUE(shown(1));
  EXPECT_FALSE(shown(2));
  EXPECT_TRUE(shown(3));
  EXPECT_TRUE(separator());
  // Hidden items still answer for their check.
  EXPECT_FALSE(w->Look().ShowIPol[0]);
}

// The point editor's export and import, picked from its grid's popup
// through the window system, put the chosen file (its name as written) at
// the top of the save and the open dialog's history.
TEST_F(PolarWindow, PointEditorsExportAndImportPutTheFileOnTopOfTheHistory) {
  TMDIPolar *w = FittedNewPolar();
  ASSERT_NE(w, nullptr);
  SaveDialogHistory().Clear();
  OpenDialogHistory().Clear();
  OpenDialogHistory().Add((root_.path() / "older.txt").string());
  const std::string exported = (root_.path() / "Ridge Points.TXT").string();
  const std::string imported = (root_.path() / "Other Points.txt").string();
  std::ofstream(imported) << "no\theader\r\n";  // the import ends at the header
  dialogs_->fileAnswers.push_back({{exported}, 0});
  dialogs_->fileAnswers.push_back({{imported}, 0});
  std::vector<qbtest::PopupItemT> items;
  qbtest::GuiScript script;
  wxDialog *editor = nullptr;
  script.Then([&] { return (editor = qbtest::FindShown<wxDialog>()) != nullptr && editor->IsModal(); })
      .Then([&] {
        auto *grid = dynamic_cast<wxGrid *>(editor->FindWindow("grList"));
        if (!WindowOnScreen(*grid->GetGridWindow())) return false;
        auto cellAt = [grid](int row) {
          const wxRect cell = grid->CellToRect(row, 1);
          return grid->GetGridWindow()->ClientToScreen(grid->CalcScrolledPosition(cell.GetPosition()) + wxPoint(4, 4));
        };
        // Paste is greyed without a flight on the clipboard: Import, Export.
        // (Two rows apart: two right clicks at one spot make a double click.)
        items = qbtest::PopupThroughWindowSystem(cellAt(1), {WXK_DOWN, WXK_DOWN, WXK_RETURN});
        qbtest::PopupThroughWindowSystem(cellAt(3), {WXK_DOWN, WXK_RETURN});
        editor->EndModal(wxID_CANCEL);
        return true;
      });
  script.Start();
  w->DoEditRawData();
  ASSERT_TRUE(script.Finished());
  ASSERT_EQ(items.size(), 4u);
  EXPECT_FALSE(items[0].enabled);
  ASSERT_EQ(dialogs_->fileRequests.size(), 2u);
  EXPECT_TRUE(dialogs_->fileRequests[0].save);
  EXPECT_TRUE(fs::exists(exported));
  ASSERT_FALSE(SaveDialogHistory().Items().empty());
  EXPECT_EQ(SaveDialogHistory().Items().front(), exported);
  EXPECT_EQ(OpenDialogHistory().Items(), (std::vector<std::string>{imported, (root_.path() / "older.txt").string()}));
  w->SetModified(false);
}

// The names in a folder but the filler of a full disk.
std::set<std::string> NamesIn(const fs::path &folder) {
  std::set<std::string> names;
  for (const auto &e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  names.erase(qbtest::SmallDiskT::kFiller);
  return names;
}

// The point editor's export, picked from its grid's popup through the window
// system and answered in the toolkit's own file dialog, onto places that do
// not take the file: a file larger than the file system takes, a named pipe,
// a full disk. One box in German names the file and why; the file that stood
// there is as it was (the pipe a pipe that got nothing), and no working file
// stays beside it.
TEST_F(PolarWindowInGerman, PointsExportThatCannotBeWrittenKeepsTheOldFileAndSaysWhy) {
  TMDIPolar *w = FittedNewPolar();
  ASSERT_NE(w, nullptr);
  auto dialogs = std::make_shared<qbtest::PlatformFileDialogs>();
  SetUserDialogs(dialogs);
  int clicks = 0;
  // Exports the editor's points to `file` as the user does; false when the
  // file dialog did not take it.
  auto exportTo = [&](const fs::path &file) {
    bool answered = false, done = false;
    wxDialog *editor = nullptr;
    qbtest::GuiScript script;
    script.Then([&] { return (editor = qbtest::FindShown<wxDialog>()) != nullptr && editor->IsModal(); })
        .Then([&] {
          auto *grid = dynamic_cast<wxGrid *>(editor->FindWindow("grList"));
          if (!WindowOnScreen(*grid->GetGridWindow())) return false;
          // Each right click on another row: two at one spot make a double click.
          const wxRect cell = grid->CellToRect(1 + 2 * (clicks++ % 3), 1);
          const wxPoint at =
              grid->GetGridWindow()->ClientToScreen(grid->CalcScrolledPosition(cell.GetPosition()) + wxPoint(4, 4));
          // Out of this step: the popup and the file dialog run loops of their own.
          wxTheApp->CallAfter([&, at] {
            // Paste is greyed without a flight on the clipboard: Import, Export.
            answered = qbtest::SaveThroughPlatformDialog(
                [&] { qbtest::PopupThroughWindowSystem(at, {WXK_DOWN, WXK_DOWN, WXK_RETURN}); }, {file, 0});
            done = true;
          });
          return true;
        })
        .Then([&] { return done; })
        .Then([&] {
          editor->EndModal(wxID_CANCEL);
          return true;
        });
    script.Start();
    w->DoEditRawData();
    EXPECT_TRUE(qbtest::PumpUntil([&] { return script.Finished(); }));
    return answered;
  };

  // The first export stores its folder in the settings, which are not
  // written again under the size limit below.
  const fs::path folder = root_.path() / "Export";
  fs::create_directory(folder);
  ASSERT_TRUE(exportTo(folder / "Punkte.txt"));
  EXPECT_TRUE(dialogs->boxes.empty());
  const std::string points = qbtest::ReadFileBytes(folder / "Punkte.txt");
  EXPECT_EQ(points.rfind("Vair\tVsink\tOff\t\r\n", 0), 0u) << points;
  EXPECT_EQ(std::count(points.begin(), points.end(), '\n'), 1 + static_cast<long>(Points().size()));

  const std::string old = "Vair\tVsink\tOff\t\r\n30.0\t-1.10\t0\r\n";
  const fs::path diskFolder = root_.path() / "Stick";
  std::optional<qbtest::SmallDiskT> disk;
  std::optional<qbtest::SpecialNodeT> fifo;
  const struct {
    const char *name;
    fs::path file;
    std::function<bool()> make;  // false: the case is skipped
    std::string reason;
    bool sizeLimit = false;
  } rows[] = {
      {"a file larger than the file system takes", folder / "Polare.txt",
       [&] {
         qbtest::WriteFileBytes(folder / "Polare.txt", old);
         return true;
       },
       "die Datei würde größer, als das Dateisystem erlaubt", true},
      {"a named pipe", folder / "Pipe.txt",
       [&] {
         fifo.emplace(folder / "Pipe.txt", qbtest::SpecialNodeT::KindET::kFifo);
         return fifo->MadeOrSaySkipped();
       },
       "es ist keine gewöhnliche Datei, sondern ein Gerät, eine benannte Pipe (FIFO) oder ein Socket"},
      {"a full disk", diskFolder / "Polare.txt",
       [&] {
         disk.emplace(diskFolder, 64 * 1024);
         if (!disk->MountedOrSaySkipped()) return false;
         qbtest::WriteFileBytes(diskFolder / "Polare.txt", old);
         disk->Fill();
         return true;
       },
       "der Datenträger ist voll"},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    if (!r.make()) continue;
    const std::set<std::string> before = NamesIn(r.file.parent_path());
    dialogs->boxes.clear();
    // Another end for the pipe: a writer that opens it goes on at once.
    const int reader = fifo ? ::open(fifo->Path().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1;
    {
      std::optional<qbtest::FileSizeLimitT> limit;
      if (r.sizeLimit) limit.emplace(64);
      EXPECT_TRUE(exportTo(r.file));
    }
    std::string inPipe;
    for (char c; reader >= 0 && ::read(reader, &c, 1) == 1;) inPipe += c;
    if (reader >= 0) ::close(reader);

    EXPECT_EQ(dialogs->boxes.size(), 1u);
    const qbtest::RecordingDialogs::Box box = dialogs->boxes.empty() ? qbtest::RecordingDialogs::Box{} : dialogs->boxes[0];
    EXPECT_EQ(box.text, "Die Datei '" + r.file.string() + "' kann nicht geschrieben werden: " + r.reason + ".");
    EXPECT_EQ(box.icon, MsgIconET::miErrorEC);
    EXPECT_EQ(NamesIn(r.file.parent_path()), before) << "a working file stays";
    if (fifo) {
      EXPECT_TRUE(fifo->Unchanged());
      EXPECT_EQ(inPipe, "");
      fifo.reset();
    } else {
      EXPECT_EQ(qbtest::ReadFileBytes(r.file), old);
    }
  }
  w->SetModified(false);
}

}  // namespace
