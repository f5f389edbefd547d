// The waypoint dialog driven through its handlers: the typed time (points
// for colons, the neighbours' times refused with the old time shown
// again), the kind list and its "ignore" box, and OK or Cancel after a
// place was picked, through EditWaypoint's modal run.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/textctrl.h>

#include "flight/gui/QBWpDlg.h"
#include "platform/langmod/RuntimeFiles.h"
#include "platform/langmod/ULangLib.h"
#include "support/GuiTest.h"
#include "support/TestSupport.h"

namespace {

// Day times are shown as 10:00:00 + the waypoint's time.
constexpr std::int32_t kOffset = 36000;

class WayPtDlg : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    SetProgramDir(qbtest::SourceDir() / "data");
    ASSERT_TRUE(InitLanguage("QBWRESEN.DLL"));
    // wpTime counts seconds after the day offset, so 36000 + 1800 = 37800 s is shown as 10:30:00.
    // The landing's 9000 s gives 45000 s, or 12:30:00. These two neighbours bound every time the
    // dialog takes.
    prev_.wpKind = wkTakeoffEC;
    prev_.wpTime = 1800;  // 10:30:00
    next_.wpKind = wkLandingEC;
    next_.wpTime = 9000;  // 12:30:00
    point_.wpKind = wkTurnpointEC;
    point_.wpTime = 3600;  // 11:00:00
    point_.wpPlNr = 7;
    point_.wpLon = 8.5;
    point_.wpLat = 46.5;
  }
  void TearDown() override {
    ReleaseLanguage();
    SetProgramDir({});
  }
  // PlaceText names only places 7 and 42. Both pickers answer place 42. The flight point picker
  // records its mode plus 10, so picks_ tells which picker ran and in which mode.
  wpDlgEnvT Env() {
    wpDlgEnvT env;
    env.DayOffset = kOffset;
    env.PrevLabel = "TO";
    env.NextLabel = "LA";
    env.PlaceText = [](std::int32_t nr) { return nr == 7 ? std::string("Seven") : nr == 42 ? "Forty-two" : ""; };
    env.SelectPlace = [this](int &nr, int mode) {
      picks_.push_back(mode);
      nr = 42;
    };
    env.SelectFlightPointPlace = [this](int &nr, int mode, const flWPRecT &, int) {
      picks_.push_back(10 + mode);
      nr = 42;
    };
    return env;
  }
  // Yields and processes pending events ten times, so that anything the dialog posted while
  // showing has run before picks_ or the controls are checked.
  static void Pump() {
    for (int i = 0; i < 10; ++i) {
      wxTheApp->Yield(true);
      wxTheApp->ProcessPendingEvents();
    }
  }
  flWPRecT prev_, point_, next_;
  std::vector<int> picks_;
};

TEST_F(WayPtDlg, ShowsTheThreeRowsTimeAndKind) {
  TWayPtDlg dlg(nullptr, point_, prev_, next_, Env());
  dlg.FormShow();
  wxGrid *g = dlg.Rows();
  // An empty expected cell is not checked. The middle row is the waypoint itself: kind TP, 36000 +
  // 3600 s shown as 11:00:00, and the name PlaceText gives for place 7.
  const char *expected[3][3] = {{"TO", "10:30:00", ""}, {"TP", "11:00:00", "Seven"}, {"LA", "12:30:00", ""}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      if (*expected[r][c]) EXPECT_EQ(g->GetCellValue(r, c).utf8_string(), expected[r][c]) << r << "," << c;
  // The waypoint's own row, row 1, starts out selected.
  EXPECT_TRUE(g->IsInSelection(1, 0));
  EXPECT_EQ(dlg.TimeEdit()->GetValue(), "11:00:00");
  EXPECT_EQ(dlg.TypeList()->GetSelection(), wkTurnpointEC);
  EXPECT_FALSE(dlg.IgnoreBox()->GetValue());
  EXPECT_FALSE(dlg.HelpButton()->IsEnabled());
  Pump();
  EXPECT_TRUE(picks_.empty()) << "a waypoint with a place opens no picker by itself";
}

TEST_F(WayPtDlg, TypedTimes) {
  struct caseT {
    const char *typed;
    bool taken;
    std::int32_t time;  // the waypoint's time afterwards
    const char *shown;
  } const cases[] = {
      {"12.30.00", false, 3600, "11:00:00"},  // the next waypoint's time
      {"10:30:00", false, 3600, "11:00:00"},  // the previous one's
      {"9:00", false, 3600, "11:00:00"},      // before it
      {"", false, 3600, "11:00:00"},
      {"11.15.30", true, 4530, "11:15:30"},
      {"12,29,59", true, 8999, "12:29:59"},
      {"10 30 01", true, 1801, "10:30:01"},
  };
  // Each case gets a fresh dialog, so a time taken in one case cannot move the next. Points,
  // commas and blanks are read as colons. 12,29,59 is 44999 s, minus the 36000 s offset gives
  // 8999, one second before the landing. 12.30.00 equals the landing's 9000 and is refused.
  for (const caseT &c : cases) {
    TWayPtDlg dlg(nullptr, point_, prev_, next_, Env());
    dlg.FormShow();
    dlg.TimeEdit()->ChangeValue(wxString::FromUTF8(c.typed));
    // A refused text leaves wpTime at 3600, and both the edit and the grid's time cell show
    // 11:00:00 again.
    EXPECT_EQ(dlg.TimeExit(), c.taken) << c.typed;
    EXPECT_EQ(dlg.Point().wpTime, c.time) << c.typed;
    EXPECT_EQ(dlg.TimeEdit()->GetValue().utf8_string(), c.shown) << c.typed;
    EXPECT_EQ(dlg.Rows()->GetCellValue(1, 1).utf8_string(), c.shown) << c.typed;
  }
}

TEST_F(WayPtDlg, KindListAndIgnoreBox) {
  TWayPtDlg dlg(nullptr, point_, prev_, next_, Env());
  dlg.FormShow();
  struct caseT {
    int item;
    bool ignore;
    const char *label;
  } const cases[] = {{0, true, ""}, {2, false, "SP"}, {3, false, "G"}, {1, false, "TP"}};
  for (const caseT &c : cases) {
    // The cases run in turn on one dialog. Each one checks that the box and the row's label follow
    // the newly chosen item, so leaving item 0 must clear the box again.
    dlg.TypeList()->SetSelection(c.item);
    dlg.TypeChange();
    // The list's item index is taken as the kind value itself.
    EXPECT_EQ(dlg.Point().wpKind, c.item);
    EXPECT_EQ(dlg.IgnoreBox()->GetValue(), c.ignore) << c.item;
    EXPECT_EQ(dlg.Rows()->GetCellValue(1, 0).utf8_string(), c.label) << c.item;
  }
}

// EditWaypoint's modal run: a place is picked, then OK or Cancel.
TEST_F(WayPtDlg, OkKeepsAPickedPlaceCancelDropsIt) {
  // Runs once ending with OK and once with Cancel. CallAfter queues the lambda so that it runs
  // inside EditWaypoint's modal loop, where the dialog is found among the top-level windows.
  for (bool ok : {true, false}) {
    flWPRecT point = point_;
    wxTheApp->CallAfter([this, ok] {
      TWayPtDlg *dlg = nullptr;
      for (wxWindow *top : wxTopLevelWindows)
        if (auto *d = dynamic_cast<TWayPtDlg *>(top)) dlg = d;
      ASSERT_NE(dlg, nullptr);
      // The dialog picks through Env's SelectPlace in mode 0, which answers 42. The grid shows
      // that place's name at once, before the dialog ends.
      dlg->SelectPointPlace();
      EXPECT_EQ(dlg->Rows()->GetCellValue(1, 2).utf8_string(), "Forty-two");
      if (ok)
        dlg->Ok();
      else
        dlg->EndModal(wxID_CANCEL);
    });
    EXPECT_EQ(EditWaypoint(nullptr, point, prev_, next_, Env()), ok);
    // Only OK copies the picked place back into the caller's record. Cancel leaves place 7. The
    // time stays 3600 either way.
    EXPECT_EQ(point.wpPlNr, ok ? 42 : 7);
    EXPECT_EQ(point.wpTime, 3600);
  }
  EXPECT_EQ(picks_, (std::vector<int>{0, 0})) << "a place of the log book is picked in mode 0";
}

// A new waypoint without a place opens the picker at once, prefilled with
// its position (mode 1).
TEST_F(WayPtDlg, ANewPointOpensThePickerAtOnce) {
  flWPRecT point = point_;
  point.wpPlNr = 0;
  // The cancel is posted from inside another posted call, so it runs one round of pending events
  // later than a single CallAfter would.
  wxTheApp->CallAfter([] {
    wxTheApp->CallAfter([] {
      for (wxWindow *top : wxTopLevelWindows)
        if (auto *d = dynamic_cast<TWayPtDlg *>(top)) d->EndModal(wxID_CANCEL);
    });
  });
  EXPECT_FALSE(EditWaypoint(nullptr, point, prev_, next_, Env()));
  EXPECT_EQ(point.wpPlNr, 0);
  // The picker ran once, through SelectFlightPointPlace in mode 1 (recorded as 10 + 1). The place
  // 42 it answered is dropped by the Cancel.
  EXPECT_EQ(picks_, (std::vector<int>{11}));
}

}  // namespace
