// The flight window's barogram page and task graphic with a real IGC log:
// cursor, range and zoom driven by mouse events, pictures of both pages
// kept in the working folder (flight-views/).
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/notebook.h>
#include <wx/stattext.h>

#include <filesystem>

#include "app/QBRegKeys.h"
#include "app/QBSetup.h"
#include "app/gui/QBMain.h"
#include "app/QBPgLaytModel.h"
#include "app/gui/QBPrintCmds.h"
#include "support/PdfTools.h"
#include "util/gui/UPrtPdf.h"
#include "flight/QBFlightPage.h"
#include "flight/QBIgcLib.h"
#include "flight/QBRecordedFlight.h"
#include "flight/gui/QBFlight.h"
#include "logbook/gui/QBDbase.h"
#include "platform/langmod/RuntimeFiles.h"
#include "platform/langmod/ULangLib.h"
#include "support/GuiTest.h"
#include "support/LogBookFixture.h"
#include "support/RecordingDialogs.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

class FlightViews : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    qbtest::MakeProgramFolderWithLanguages(root_.path() / "program");
    SetProgramDir(root_.path() / "program");
    units_ = Units();
    dialogs_ = std::make_shared<qbtest::RecordingDialogs>();
    oldDialogs_ = SetUserDialogs(dialogs_);
  }
  void TearDown() override {
    if (wxTheApp && MainForm) {
      for (TMDIFlight *w : FlightWindows()) w->SetModified(false);
      MainForm->Close(true);
      Pump();
      if (MainForm) MainForm->Destroy();
      Pump();
    }
    ReleaseGlobals();
    ReleaseLanguage();
    SetProgramDir({});
    SetRecordedFlightSource({});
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
  // The main window over an empty log book, and the log in a flight window
  // as the download list gives it.
  TMDIFlight *OpenLog(const fs::path &log) {
    const std::string file = (root_.path() / "log.qbdb").string();
    qbtest::MakeEmptyLogBook(file);
    qbIniFileT(qbreg::kKeyQuillbar).WriteString(qbreg::kSecDesktop, qbreg::kValLanguageDll, "QBWResEN.dll");
    qbIniFileT(qbreg::kKeyQuillbar).WriteString(qbreg::kSecDesktop, qbreg::kValDatabase, file);
    LoadGlobals(qbreg::kKeyQuillbar);
    Units().CoordFormat = 1;
    auto *main = new TMainForm();
    main->SetDatabaseWindowFactory(CreateDatabaseWindow);
    RegisterFlightWindow();
    main->SetSize(1400, 1000);
    main->Show();
    Pump();
    SetRecordedFlightSource([log](flDataT &flight, bool) { IgcDataCT::CreateFromFile(log)->FillFlData(flight); });
    int nr = 0;
    OpenFlightWindow(nr, 2);
    Pump();
    if (FlightWindows().empty()) return nullptr;
    TMDIFlight *w = FlightWindows().back();
    w->Maximize();
    Pump();
    return w;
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
  static void Mouse(wxWindow *win, wxEventType type, int x, int y, bool shift = false, bool alt = false) {
    wxMouseEvent e(type);
    e.SetEventObject(win);
    e.m_x = x, e.m_y = y;
    e.m_leftDown = type != wxEVT_LEFT_UP;
    e.SetShiftDown(shift);
    e.SetAltDown(alt);
    win->GetEventHandler()->ProcessEvent(e);
    Pump();
  }
  static bool SameImage(const wxImage &a, const wxImage &b) {
    return a.GetSize() == b.GetSize() &&
           std::equal(a.GetData(), a.GetData() + a.GetWidth() * a.GetHeight() * 3, b.GetData());
  }

  qbtest::TempDir root_;
  qbUnitsT units_;
  std::shared_ptr<qbtest::RecordingDialogs> dialogs_;
  std::shared_ptr<UserDialogsIntf> oldDialogs_;
};

TEST_F(FlightViews, CursorRangeAndZoomOfARealLog) {
  const auto logs = qbtest::SharedDataFiles("igc", {".igc", ".IGC"});
  if (logs.empty()) GTEST_SKIP() << "no shared IGC logs";
  TMDIFlight *w = OpenLog(logs.front());
  ASSERT_NE(w, nullptr);
  ASSERT_GT(w->Flight().ValCnt(), 100);
  auto *book = dynamic_cast<wxNotebook *>(w->FindWindow("pcPages"));
  ASSERT_NE(book, nullptr);
  const fs::path out = fs::current_path() / "flight-views";
  fs::create_directories(out);

  // The data page with its task graphic.
  book->SetSelection(0);
  Pump();
  wxWindow *task = w->FindWindow("pbxTaskGraf");
  ASSERT_NE(task, nullptr);
  Picture(w).SaveFile((out / "data.png").string(), wxBITMAP_TYPE_PNG);

  book->SetSelection(1);
  Pump();
  wxWindow *graphs = w->FindWindow("pbxBaroGraf");
  auto *readout = dynamic_cast<wxStaticText *>(w->FindWindow("pnCursor"));
  ASSERT_NE(graphs, nullptr);
  ASSERT_NE(readout, nullptr);
  const wxImage whole = Picture(graphs);
  whole.SaveFile((out / "barogram.png").string(), wxBITMAP_TYPE_PNG);
  const int width = graphs->GetClientSize().GetWidth(), y = graphs->GetClientSize().GetHeight() / 4;
  const int x0 = width / 3, x1 = width / 2;

  // Shift-drag: the read-out shows while the button is down, the range
  // stays highlighted after it.
  Mouse(graphs, wxEVT_LEFT_DOWN, x0, y, true);
  EXPECT_TRUE(readout->IsShown());
  Mouse(graphs, wxEVT_MOTION, x1, y, true);
  const std::string text = readout->GetLabel().utf8_string();
  EXPECT_NE(text.find(':'), std::string::npos) << text;
  Mouse(graphs, wxEVT_LEFT_UP, x1, y, true);
  EXPECT_FALSE(readout->IsShown());
  const wxImage range = Picture(graphs);
  range.SaveFile((out / "range.png").string(), wxBITMAP_TYPE_PNG);
  EXPECT_FALSE(SameImage(range, whole));
  const int mid = (x0 + x1) / 2, outside = x1 + (width - x1) / 2, row = graphs->GetClientSize().GetHeight() - 3;
  EXPECT_LT(range.GetRed(mid, row), whole.GetRed(mid, row));  // tinted inside the range
  EXPECT_EQ(range.GetRed(outside, row), whole.GetRed(outside, row));
  // Shift-click clears it.
  Mouse(graphs, wxEVT_LEFT_DOWN, x0, y, true);
  Mouse(graphs, wxEVT_LEFT_UP, x0, y, true);
  EXPECT_TRUE(SameImage(Picture(graphs), whole));

  // A 3-pixel zoom does nothing; a drag to the right zooms; one to the left
  // shows the whole flight again.
  Mouse(graphs, wxEVT_LEFT_DOWN, x0, y, false, true);
  Mouse(graphs, wxEVT_MOTION, x0 + 3, y + 20, false, true);
  Mouse(graphs, wxEVT_LEFT_UP, x0 + 3, y + 20, false, true);
  EXPECT_TRUE(SameImage(Picture(graphs), whole));
  Mouse(graphs, wxEVT_LEFT_DOWN, x0, y, false, true);
  Mouse(graphs, wxEVT_MOTION, x1, y + 20, false, true);
  Mouse(graphs, wxEVT_LEFT_UP, x1, y + 20, false, true);
  const wxImage zoomed = Picture(graphs);
  zoomed.SaveFile((out / "zoomed.png").string(), wxBITMAP_TYPE_PNG);
  EXPECT_FALSE(SameImage(zoomed, whole));
  Mouse(graphs, wxEVT_LEFT_DOWN, x1, y, false, true);
  Mouse(graphs, wxEVT_MOTION, x0, y + 20, false, true);
  Mouse(graphs, wxEVT_LEFT_UP, x0, y + 20, false, true);
  EXPECT_TRUE(SameImage(Picture(graphs), whole));
  Picture(w).SaveFile((out / "window.png").string(), wxBITMAP_TYPE_PNG);
}

// The flight printed to PDF and read back: the data block, the
// waypoints and the page count of a recording longer than two hours.
TEST_F(FlightViews, PrintedToPdf) {
  if (!qbtest::HavePdfTools()) GTEST_SKIP() << "poppler-utils missing";
  const auto logs = qbtest::SharedDataFiles("igc", {".igc", ".IGC"});
  if (logs.empty()) GTEST_SKIP() << "no shared IGC logs";
  TMDIFlight *w = OpenLog(logs.front());
  ASSERT_NE(w, nullptr);
  const flDataT &f = w->Flight();
  const std::int32_t rtime = f.flRTime, rstart = f.flRStart;
  const fs::path pdf = fs::current_path() / "print-out" / "flight.pdf";
  fs::create_directories(pdf.parent_path());
  fs::remove(pdf);
  MainForm->Printer().SetBackend(std::make_unique<pdfPrintBackendT>(pdf.string()));
  dialogs_->printAnswers.push_back(PrintDialogRequestT{1, 999, 1, 999, true, 1});
  const std::uint16_t flags = qbFlightPrintFlags;
  qbFlightPrintFlags = 30;  // not on a single page
  PrintActiveChild(*MainForm);
  qbFlightPrintFlags = flags;
  Pump();
  ASSERT_TRUE(fs::exists(pdf));
  // Portrait: the first two hours, then four hours a page.
  const int pages = rtime <= 7200 ? 1 : 1 + (rtime - 7200 + 14399) / 14400;
  EXPECT_NE(qbtest::PdfInfo(pdf).find("Pages:           " + std::to_string(pages)), std::string::npos)
      << qbtest::PdfInfo(pdf);
  const std::string first = qbtest::PdfText(pdf, 1);
  for (const char *caption : {"Flight nr.:", "Duration:", "max.Alti:", "Waypoints:"})
    EXPECT_NE(first.find(caption), std::string::npos) << caption;
  EXPECT_NE(first.find(FlightPageTexts(f).time), std::string::npos);
  EXPECT_NE(first.find("TO"), std::string::npos);
  EXPECT_NE(first.find("LA"), std::string::npos);
  // Printing left the flight as it was.
  EXPECT_EQ(f.flRTime, rtime);
  EXPECT_EQ(f.flRStart, rstart);
}

}  // namespace
