// A real IGC log in a flight window over an empty log book, as the
// download list opens it, with the main window around it; mouse events
// and pictures of windows for the window tests.
#pragma once

#include <wx/app.h>
#include <wx/utils.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/notebook.h>

#include <filesystem>

#include "app/QBRegKeys.h"
#include "app/QBSetup.h"
#include "app/gui/QBMain.h"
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

class FlightWindowTest : public GuiTest {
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
    CloseMain();
    SetProgramDir({});
    SetRecordedFlightSource({});
    SetUserDialogs(oldDialogs_);
    Units() = units_;
  }
  // Closes the main window (its flight windows unchanged) and lets the
  // settings and texts go, so OpenLog can start anew.
  void CloseMain() {
    if (wxTheApp && MainForm) {
      for (TMDIFlight *w : FlightWindows()) w->SetModified(false);
      MainForm->Close(true);
      Pump();
      if (MainForm) MainForm->Destroy();
      Pump();
    }
    ReleaseGlobals();
    ReleaseLanguage();
  }
  static void Pump() {
    for (int i = 0; i < 20; ++i) {
      wxTheApp->Yield(true);
      wxTheApp->ProcessPendingEvents();
      wxTheApp->ProcessIdle();
    }
  }
  // A page gets its size from the display's layout, which a loaded machine
  // may deliver late, its width and its height apart: pump until `win` is
  // at least `minWidth` wide and has a height (capped generously); false
  // when it never was.
  static bool WaitForWidth(wxWindow *win, int minWidth) {
    const auto laidOut = [&] {
      const wxSize s = win->GetClientSize();
      return s.GetWidth() >= minWidth && s.GetHeight() > 0;
    };
    for (int round = 0; round < 4000 && !laidOut(); ++round) {
      Pump();
      wxMilliSleep(5);
    }
    return laidOut();
  }
  // The main window over an empty log book, and the log in a flight window
  // as the download list gives it (in the language of `languageModule`,
  // positions in coordinate format `coord`), the main window `mainSize`
  // large.
  TMDIFlight *OpenLog(const std::filesystem::path &log, const char *languageModule = "QBWResEN.dll", int coord = 1,
                      wxSize mainSize = wxSize(1400, 1000)) {
    const std::string file = (root_.path() / "log.qbdb").string();
    qbtest::MakeEmptyLogBook(file);
    qbIniFileT(qbreg::kKeyQuillbar).WriteString(qbreg::kSecDesktop, qbreg::kValLanguageDll, languageModule);
    qbIniFileT(qbreg::kKeyQuillbar).WriteString(qbreg::kSecDesktop, qbreg::kValDatabase, file);
    LoadGlobals(qbreg::kKeyQuillbar);
    Units().CoordFormat = static_cast<std::uint8_t>(coord);
    auto *main = new TMainForm();
    main->SetDatabaseWindowFactory(CreateDatabaseWindow);
    RegisterFlightWindow();
    main->SetSize(mainSize);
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

