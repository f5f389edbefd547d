/*
 * Checks GUI helpers against real wx windows: running a child process while its owner frame waits
 * disabled, the single error box shown in the English and German language files when a program
 * cannot start, growing a grid and copying it as text, checking one menu item in a range, enabling
 * and hiding a panel tree, the close actions of a tool window, and painting, text measuring and a
 * metafile picture. Every test builds its widgets on the frame the fixture shows, so they go when
 * that frame is destroyed.
 */
#include "util/gui/UWinLib.h"
#include "util/gui/XPaintBox.h"
#include "util/gui/XToolWin.h"

#include "support/GuiTest.h"
#include "support/RecordingDialogs.h"
#include "support/ShippedLanguage.h"

#include <tuple>

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

namespace {

// SetUp returns early when GuiTest skips, leaving frame_ null, which TearDown checks before
// destroying it and running the pending events.
class WinLibGui : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    frame_ = new wxFrame(nullptr, wxID_ANY, "owner", wxDefaultPosition, wxSize(400, 300));
    frame_->Show();
  }
  void TearDown() override {
    if (frame_) frame_->Destroy();
    if (wxTheApp) wxTheApp->ProcessPendingEvents();
  }
  wxFrame *frame_ = nullptr;
};

TEST_F(WinLibGui, ExecuteDisablesTheOwnerWhileWaitingAndRestoresIt) {
  bool disabledSeen = false;
  wxTimer timer;
  // The 50 ms timer samples the owner during the half-second sleep, so roughly ten samples fall
  // inside the wait; it only fires if Execute runs events while it waits.
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent &) { disabledSeen |= !frame_->IsEnabled(); });
  timer.Start(50);
  EXPECT_EQ(Execute({"sh", "-c", "sleep 0.5; exit 3"}, true, frame_), 3);
  timer.Stop();
  EXPECT_TRUE(disabledSeen);
  EXPECT_TRUE(frame_->IsEnabled());
}

TEST_F(WinLibGui, ExecuteOfAMissingProgramShowsOneErrorBoxAndKeepsTheOwnerEnabled) {
  // Each tuple holds a shipped language file, the caption expected in it and the start of its
  // message; only that prefix is compared, with rfind at position 0, so the system text after the
  // error number is not checked.
  for (const auto &[module, caption, text] :
       {std::tuple{"QBWResEN.lng", "Error", "The program '/no/such/program' could not be started (system error 2: "},
        std::tuple{"QBWResGE.lng", "Fehler",
                   "Das Programm '/no/such/program' konnte nicht gestartet werden (Systemfehler 2: "}}) {
    SCOPED_TRACE(module);
    qbtest::ScopedShippedLanguage language(module);
    qbtest::ScopedRecordingDialogs dialogs;
    // The result 2 matches the system error number quoted in the message.
    EXPECT_EQ(Execute({"/no/such/program"}, true, frame_), 2);
    ASSERT_EQ(dialogs->boxes.size(), 1u);
    EXPECT_EQ(dialogs->boxes[0].caption, caption);
    EXPECT_EQ(dialogs->boxes[0].icon, MsgIconET::miErrorEC);
    EXPECT_EQ(dialogs->boxes[0].text.rfind(text, 0), 0u) << dialogs->boxes[0].text;
    EXPECT_TRUE(frame_->IsEnabled());
  }
}

TEST_F(WinLibGui, SetGridCellGrowsTheGridAndKeepsColumnWidths) {
  auto *grid = new wxGrid(frame_, wxID_ANY);
  grid->CreateGrid(2, 2);
  grid->SetColSize(0, 33);
  grid->SetColSize(1, 44);
  // Arguments go column then row: column 5, row 3 on a 2 by 2 grid needs 6 columns and 4 rows, and
  // the columns that already exist keep their widths.
  SetGridCell(grid, 5, 3, "x", false);
  EXPECT_EQ(grid->GetNumberCols(), 6);
  EXPECT_EQ(grid->GetNumberRows(), 4);
  EXPECT_EQ(grid->GetColSize(0), 33);
  EXPECT_EQ(grid->GetColSize(1), 44);
  EXPECT_EQ(grid->GetCellValue(3, 5), "x");

  grid->SetColSize(0, 5);
  // With the last argument true the column, squeezed to 5 first, widens to at least the text width
  // in the cell font plus 8.
  SetGridCell(grid, 0, 0, "a rather long text for a cell", true);
  int w = 0;
  wxFont font = grid->GetCellFont(0, 0);
  frame_->GetTextExtent("a rather long text for a cell", &w, nullptr, nullptr, nullptr, &font);
  EXPECT_GE(grid->GetColSize(0), w + 8);
  SetGridCell(nullptr, 1, 1, "ignored", true);  // no grid: nothing
}

TEST_F(WinLibGui, CopyGridToClipboardPutsTheTextLayout) {
  auto *grid = new wxGrid(frame_, wxID_ANY);
  grid->CreateGrid(2, 2);
  grid->SetCellValue(0, 0, "a");
  grid->SetCellValue(0, 1, "b");
  grid->SetCellValue(1, 0, "c");
  grid->SetCellValue(1, 1, "d");
  // Each cell is followed by a tab and each row ends in a carriage return, so every row carries a
  // tab before its "\r".
  CopyGridToClipboard(*grid);
  wxClipboardLocker lock;
  ASSERT_TRUE(!!lock);
  wxTextDataObject data;
  ASSERT_TRUE(wxTheClipboard->GetData(data));
  EXPECT_EQ(std::string(data.GetText().utf8_str()), "a\tb\t\rc\td\t\r");
}

TEST_F(WinLibGui, RadioCheckMenuItemsInEitherOrder) {
  wxMenu menu;
  wxMenuItem *items[4];
  for (int i = 0; i < 4; ++i) items[i] = menu.AppendCheckItem(wxID_ANY, wxString::Format("i%d", i));
  items[3]->Check(true);
  // The first two items bound the range in either order, here index 2 down to index 0, and the
  // third is checked while the others in the range are cleared.
  RadioCheckMenuItems(items[2], items[0], items[1]);
  EXPECT_FALSE(items[0]->IsChecked());
  EXPECT_TRUE(items[1]->IsChecked());
  EXPECT_FALSE(items[2]->IsChecked());
  EXPECT_TRUE(items[3]->IsChecked());  // outside the range: untouched
  wxMenu other;
  wxMenuItem *stranger = other.AppendCheckItem(wxID_ANY, "s");
  RadioCheckMenuItems(stranger, items[2], items[0]);  // first not in the menu: nothing
  EXPECT_FALSE(items[0]->IsChecked());
}

TEST_F(WinLibGui, EnableControlsDisablesAndHidesAPanelWithItsChildren) {
  auto *panel = new wxPanel(frame_);
  auto *edit = new wxTextCtrl(panel, wxID_ANY, "x");
  auto *inner = new wxPanel(panel);
  auto *edit2 = new wxTextCtrl(inner, wxID_ANY, "y");
  // The last argument true also hides; the inner panel and its edit are reached as well, and a
  // disabled edit takes the button-face colour.
  EnableControls(false, {panel}, true);
  for (wxWindow *w : {static_cast<wxWindow *>(panel), static_cast<wxWindow *>(edit), static_cast<wxWindow *>(inner),
                      static_cast<wxWindow *>(edit2)}) {
    EXPECT_FALSE(w->IsThisEnabled());
    EXPECT_FALSE(w->IsShown());
  }
  EXPECT_EQ(edit2->GetBackgroundColour(), wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
  EnableControls(true, {panel}, true);
  EXPECT_TRUE(edit2->IsThisEnabled());
  EXPECT_TRUE(edit2->IsShown());
  EXPECT_EQ(edit2->GetBackgroundColour(), wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
}

TEST_F(WinLibGui, ToolWindowCloseActions) {
  auto *tool = new TXToolWin(frame_, "tools");
  EXPECT_EQ(tool->Style(), TXToolWin::DefaultStyle);
  EXPECT_EQ(tool->GetSize(), wxSize(200, 100));
  tool->Show();
  // Setting caHideEC makes Close hide the window and return false instead of destroying it.
  tool->OnClose = [](TXToolWin &, TCloseActionET &a) { a = TCloseActionET::caHideEC; };
  EXPECT_FALSE(tool->Close());
  EXPECT_FALSE(tool->IsShown());
  tool->Show();
  // A close query returning false vetoes the close, so the window stays shown.
  tool->OnCloseQuery = [](TXToolWin &) { return false; };
  EXPECT_FALSE(tool->Close());
  EXPECT_TRUE(tool->IsShown());

  bool destroyed = false;
  tool->OnCloseQuery = nullptr;
  tool->OnClose = nullptr;
  tool->OnDestroy = [&](TXToolWin &) { destroyed = true; };
  EXPECT_TRUE(tool->Close());
  // Destruction happens only when events are processed, so OnDestroy runs during Yield.
  wxTheApp->Yield(true);
  EXPECT_TRUE(destroyed);
}

TEST_F(WinLibGui, PaintBoxPaintsThroughItsHandlerAndMeasuresText) {
  auto *box = new TXPaintBox(frame_);
  EXPECT_EQ(box->GetSize(), wxSize(120, 120));
  EXPECT_TRUE(box->AcceptsFocus());
  int painted = 0;
  box->SetOnPaint([&](TXPaintBox &, wxDC &dc) {
    ++painted;
    int w = 0, h = 0;
    // The packed result holds the width in the low 16 bits and the height from bit 16 up.
    int packed = GetTextSize(&dc, dc.GetFont(), "-99.9", &w, &h);
    EXPECT_GT(w, 0);
    EXPECT_EQ(packed, (w & 0xFFFF) | (h << 16));
  });
  box->Refresh();
  box->Update();
  wxTheApp->Yield(true);
  EXPECT_GE(painted, 1);
  // The frame goes only when the events run again, in the next test: the box
  // may paint once more there, when `painted` is gone.
  box->SetOnPaint({});

  auto pict = CreateMetaFilePict(100, 50);
  ASSERT_NE(GetMetaFilePictDC(pict.get()), nullptr);
  GetMetaFilePictDC(pict.get())->DrawLine(0, 0, 99, 49);
  // Closing the picture releases its drawing context, which is then null, and sets a positive
  // extent.
  CloseMetaFilePict(pict.get());
  EXPECT_EQ(GetMetaFilePictDC(pict.get()), nullptr);
  EXPECT_GT(pict->xExt, 0);
  EXPECT_TRUE(CopyMetaFilePictToClipboard(*pict));
}

}  // namespace
