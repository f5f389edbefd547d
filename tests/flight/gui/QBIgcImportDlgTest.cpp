// The clock alignment dialog driven through its events: the rows it
// shows, a click taking a row's difference, a double click closing with
// it, and a typed correction that does not read keeping the dialog open.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>

#include "flight/gui/QBIgcExchange.h"
#include "platform/langmod/RuntimeFiles.h"
#include "platform/langmod/ULangLib.h"
#include "support/GuiTest.h"
#include "support/RecordingDialogs.h"
#include "support/TestSupport.h"

namespace {

// Fixture giving each test recording dialogs in place of the user's and two flights whose clocks
// differ by known amounts.
class IgcImportDlg : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    SetProgramDir(qbtest::SourceDir() / "data");
    ASSERT_TRUE(InitLanguage("QBWRESEN.DLL"));
    old_ = SetUserDialogs(dialogs_);
    // Worked rows: record start 36000 s (10:00:00) against 35900 (9:58:20) gives +100 s,
    // "+0:01:40"; flight start 36050 against 36060 gives -10; ends 36000+3600 and 35900+3700 both
    // reach 39600 (11:00:00).
    flight_.flRStart = 36000;
    flight_.flSTime = 36050;
    flight_.flRTime = 3600;
    igc_.flRStart = 35900;
    igc_.flSTime = 36060;
    igc_.flRTime = 3700;
  }
  // old_ is empty when SetUp skipped before replacing the dialogs, so nothing is restored then.
  void TearDown() override {
    if (old_) SetUserDialogs(old_);
    ReleaseLanguage();
    SetProgramDir({});
  }
  // Sends the list event straight to the list's handler, bypassing the window system, with the row
  // carried in m_itemIndex.
  static void Click(TdlgIgcImport &dlg, long row, wxEventType type) {
    wxListEvent e(type, dlg.Times()->GetId());
    e.SetEventObject(dlg.Times());
    e.m_itemIndex = row;
    dlg.Times()->GetEventHandler()->ProcessEvent(e);
  }
  static void PressOk(TdlgIgcImport &dlg) {
    wxCommandEvent e(wxEVT_BUTTON, dlg.OkButton()->GetId());
    e.SetEventObject(dlg.OkButton());
    dlg.OkButton()->GetEventHandler()->ProcessEvent(e);
  }
  flDataT flight_, igc_;
  std::shared_ptr<qbtest::RecordingDialogs> dialogs_ = std::make_shared<qbtest::RecordingDialogs>();
  std::shared_ptr<UserDialogsIntf> old_;
};

TEST_F(IgcImportDlg, RowsShowBothClocksAndTheirDifferences) {
  TdlgIgcImport dlg(nullptr, flight_, igc_);
  wxListCtrl *list = dlg.Times();
  ASSERT_EQ(list->GetItemCount(), 3);
  ASSERT_EQ(list->GetColumnCount(), 4);
  const char *expected[3][4] = {{"Recording start", "10:00:00", "9:58:20", "+0:01:40"},
                                {"Flight start", "10:00:50", "10:01:00", "-0:00:10"},
                                {"Recording end", "11:00:00", "11:00:00", "+0:00:00"}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(list->GetItemText(r, c).utf8_string(), expected[r][c]) << r << "," << c;
  EXPECT_EQ(dlg.CorrectionEdit()->GetValue(), "+0:00:00");
  EXPECT_EQ(dlg.Correction(), 0);
}

TEST_F(IgcImportDlg, ClickTakesTheRowAndOkReadsIt) {
  TdlgIgcImport dlg(nullptr, flight_, igc_);
  // CallAfter runs the clicks once ShowModal's loop is running, so PressOk can end it; the last
  // row taken, row 0, gives 100 s.
  dlg.CallAfter([&] {
    Click(dlg, 1, wxEVT_LIST_ITEM_SELECTED);
    EXPECT_EQ(dlg.CorrectionEdit()->GetValue(), "-0:00:10");
    Click(dlg, 0, wxEVT_LIST_ITEM_SELECTED);
    PressOk(dlg);
  });
  EXPECT_EQ(dlg.ShowModal(), wxID_OK);
  EXPECT_EQ(dlg.Correction(), 100);
}

TEST_F(IgcImportDlg, DoubleClickClosesWithTheRow) {
  TdlgIgcImport dlg(nullptr, flight_, igc_);
  // Activation alone closes the dialog with row 1's difference, without PressOk.
  dlg.CallAfter([&] { Click(dlg, 1, wxEVT_LIST_ITEM_ACTIVATED); });
  EXPECT_EQ(dlg.ShowModal(), wxID_OK);
  EXPECT_EQ(dlg.Correction(), -10);
}

TEST_F(IgcImportDlg, UnreadableCorrectionKeepsTheDialogOpen) {
  TdlgIgcImport dlg(nullptr, flight_, igc_);
  dlg.CallAfter([&] {
    // The unreadable text raises one message box and OK leaves the dialog modal; the padded "
    // -1:02:05 " then reads as -(3600+120+5) = -3725.
    dlg.CorrectionEdit()->ChangeValue("1:7x:00");
    PressOk(dlg);
    EXPECT_EQ(dialogs_->boxes.size(), 1u);
    EXPECT_TRUE(dlg.IsModal());
    dlg.CorrectionEdit()->ChangeValue(" -1:02:05 ");
    PressOk(dlg);
  });
  EXPECT_EQ(dlg.ShowModal(), wxID_OK);
  EXPECT_EQ(dlg.Correction(), -3725);
}

}  // namespace
