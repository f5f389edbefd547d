// The flight window's edit commands on a real log: the waypoint commands
// through the dialog's seam, the flight on the clipboard (a range copied,
// a continuing barogram joined, a foreign one and a broken stream refused
// with nothing changed), copy as text and as picture, the command states
// of each page and the zoom-off tool button.
#include <wx/choice.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include "flight/QBFlightClip.h"
#include "flight/QBFlightKml.h"
#include "flight/gui/QBFlightEdit.h"
#include "flight/gui/QBIgcExchange.h"
#include "flight/gui/QBFlightViews.h"
#include "flight/gui/QBWpDlg.h"
#include "FlightWindowFixture.h"
#include "support/GuiDriver.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

using FlightEdit = FlightWindowTest;

const char *const kFlightFormat = "application/x-quillbar-flight";

std::unique_ptr<flDataT> ClipboardFlightCopy() {
  wxClipboardLocker lock;
  wxCustomDataObject data{wxDataFormat(kFlightFormat)};
  if (!wxTheClipboard->GetData(data)) return nullptr;
  return ReadComponent(std::string_view(static_cast<const char *>(data.GetData()), data.GetSize()));
}

void PutOnClipboard(const std::string &bytes) {
  wxClipboardLocker lock;
  auto *data = new wxCustomDataObject(wxDataFormat(kFlightFormat));
  data->SetData(bytes.size(), bytes.data());
  wxTheClipboard->SetData(data);
}

std::string ClipboardText() {
  wxClipboardLocker lock;
  wxTextDataObject data;
  return wxTheClipboard->GetData(data) ? data.GetText().utf8_string() : std::string();
}

// The item of the main window's menus with command `id`.
wxMenuItem *Item(int id) { return MainForm->MainMenuBar()->FindItem(id); }

TEST_F(FlightEdit, WaypointCommandsThroughTheDialog) {
  const auto logs = qbtest::SharedDataFiles("igc", {".igc", ".IGC"});
  if (logs.empty()) GTEST_SKIP() << "no shared IGC logs";
  TMDIFlight *w = OpenLog(logs.front());
  ASSERT_NE(w, nullptr);
  flDataT &f = w->Flight();
  const int n0 = f.WPCnt();
  ASSERT_GE(n0, 2);
  w->SetModified(false);
  const std::int32_t t0 = f.WP()[0].wpTime, t1 = f.WP()[1].wpTime;

  struct callT {
    flWPRecT point, prev, next;
  };
  std::vector<callT> calls;
  bool answer = false;
  const waypointEditorT old = SetWaypointEditor(
      [&](flWPRecT &point, const flWPRecT &prev, const flWPRecT &next, const wpDlgEnvT &env) {
        calls.push_back({point, prev, next});
        EXPECT_EQ(env.DayOffset, f.flSTime - t0);
        if (answer) point.wpKind = wkTurnpointEC, point.wpTime += 5;
        return answer;
      });

  // Insert before the landing: the new point starts at the mean time. The
  // dialog's Cancel changes nothing.
  SelectWaypointRow(*w, 2);
  FlightWaypointInsert(*w);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].point.wpTime, (t0 + t1) / 2);
  EXPECT_EQ(calls[0].prev.wpTime, t0);
  EXPECT_EQ(calls[0].next.wpTime, t1);
  EXPECT_EQ(f.WPCnt(), n0);
  EXPECT_FALSE(w->Modified());

  answer = true;
  FlightWaypointInsert(*w);
  ASSERT_EQ(f.WPCnt(), n0 + 1);
  EXPECT_EQ(f.WP()[1].wpKind, wkTurnpointEC);
  EXPECT_EQ(f.WP()[1].wpTime, (t0 + t1) / 2 + 5);
  EXPECT_EQ(w->WaypointGrid()->GetNumberRows(), n0 + 1);
  EXPECT_EQ(w->WaypointGrid()->GetGridCursorRow(), 1);
  EXPECT_TRUE(w->Modified());

  // Edit the new point: its neighbours are take-off and landing.
  FlightWaypointEdit(*w);
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[2].prev.wpTime, t0);
  EXPECT_EQ(calls[2].next.wpTime, t1);
  EXPECT_EQ(f.WP()[1].wpTime, (t0 + t1) / 2 + 10);

  // Take-off and landing are neither deleted nor edited.
  for (std::int32_t row : {1, n0 + 1}) {
    SelectWaypointRow(*w, row);
    FlightWaypointDelete(*w);
    FlightWaypointEdit(*w);
    EXPECT_EQ(f.WPCnt(), n0 + 1) << row;
  }
  EXPECT_EQ(calls.size(), 3u);
  SelectWaypointRow(*w, 2);
  FlightWaypointDelete(*w);
  EXPECT_EQ(f.WPCnt(), n0);
  EXPECT_EQ(f.WP()[1].wpTime, t1);
  EXPECT_EQ(w->WaypointGrid()->GetNumberRows(), n0);
  SetWaypointEditor(old);
}

TEST_F(FlightEdit, FlightOnTheClipboardCopiedJoinedOrRefused) {
  const auto logs = qbtest::SharedDataFiles("igc", {".igc", ".IGC"});
  if (logs.empty()) GTEST_SKIP() << "no shared IGC logs";
  TMDIFlight *w = OpenLog(logs.front());
  ASSERT_NE(w, nullptr);
  auto *book = dynamic_cast<wxNotebook *>(w->FindWindow("pcPages"));
  ASSERT_NE(book, nullptr);
  book->SetSelection(1);
  Pump();
  flDataT &f = w->Flight();
  const std::int32_t n = f.ValCnt(), marks = f.mrkCnt(), rTime = f.flRTime;
  ASSERT_GT(n, 100);

  // A Shift-drag from right to left selects a range; the copy describes it.
  wxWindow *graphs = w->FindWindow("pbxBaroGraf");
  // Without its layout the drag would select nothing.
  ASSERT_TRUE(WaitForWidth(graphs, 200)) << "the barogram page was never laid out";
  const int width = graphs->GetClientSize().GetWidth(), y = graphs->GetClientSize().GetHeight() / 4;
  Mouse(graphs, wxEVT_LEFT_DOWN, width / 2, y, true);
  Mouse(graphs, wxEVT_MOTION, width / 3, y, true);
  Mouse(graphs, wxEVT_LEFT_UP, width / 3, y, true);
  FlightCopy(*w);
  std::unique_ptr<flDataT> copy = ClipboardFlightCopy();
  ASSERT_NE(copy, nullptr);
  EXPECT_GT(copy->flSTime, f.flRStart);
  EXPECT_GT(copy->flTime, 0);
  EXPECT_LT(copy->flTime, f.flRTime);
  EXPECT_EQ((copy->flSTime - f.flRStart) % f.RecInt, 0);
  EXPECT_EQ(copy->ValCnt(), n);

  // The flight itself does not continue itself: a beep, box 4006/4007,
  // nothing changed.
  w->SetModified(false);
  FlightPaste(*w);
  ASSERT_EQ(dialogs_->boxes.size(), 1u);
  EXPECT_EQ(dialogs_->boxes[0].caption, GetLangStr(4006));
  EXPECT_EQ(dialogs_->boxes[0].text, GetLangStr(4007));
  EXPECT_EQ(f.ValCnt(), n);
  EXPECT_FALSE(w->Modified());

  // A stream that does not read: the same box, nothing changed.
  PutOnClipboard("TPF0 not a flight");
  FlightPaste(*w);
  EXPECT_EQ(dialogs_->boxes.size(), 2u);
  EXPECT_EQ(f.ValCnt(), n);

  // The recording's next part, 100 s after its end, joins: its samples
  // follow, a join mark stands on the last old sample.
  flDataT next;
  next.flHdrNr = f.flHdrNr;
  next.flDate = f.flDate;
  next.SetRecMode(f.RecMode());
  next.RecInt = f.RecInt;
  next.flRStart = f.flRStart + f.flRTime + 100;
  next.flSTime = next.flRStart;
  next.SetValCnt(40);
  next.flRTime = next.flTime = 40 * f.RecInt;
  for (std::size_t i = 0; i < 40; ++i) next.Alti()[i] = 1000 + static_cast<int>(i);
  PutOnClipboard(WriteComponent(next));
  FlightPaste(*w);
  EXPECT_EQ(dialogs_->boxes.size(), 2u);
  ASSERT_EQ(f.ValCnt(), n + 40);
  EXPECT_EQ(f.flRTime, rTime + 40 * f.RecInt);
  ASSERT_EQ(f.mrkCnt(), marks + 1);
  EXPECT_EQ(f.Mark()[static_cast<std::size_t>(marks)].mkIndex, n - 1);
  EXPECT_EQ(f.Mark()[static_cast<std::size_t>(marks)].mkFlags, mfJoin);
  EXPECT_TRUE(w->Modified());
}

TEST_F(FlightEdit, CopyAsTextAndAsPictureAndTheCommandStates) {
  const auto logs = qbtest::SharedDataFiles("igc", {".igc", ".IGC"});
  if (logs.empty()) GTEST_SKIP() << "no shared IGC logs";
  TMDIFlight *w = OpenLog(logs.front());
  ASSERT_NE(w, nullptr);
  auto *book = dynamic_cast<wxNotebook *>(w->FindWindow("pcPages"));
  ASSERT_NE(book, nullptr);
  wxToolBar *tools = MainForm->MainToolBar();
  ASSERT_NE(tools, nullptr);

  // The data page: no barogram commands, no zoom button.
  book->SetSelection(0);
  Pump();
  w->UpdateMenuState();
  for (int id : {idFlightCopyText, idFlightZoomOff}) {
    ASSERT_NE(Item(id), nullptr) << id;
    EXPECT_FALSE(Item(id)->IsEnabled()) << id;
  }
  EXPECT_TRUE(Item(idViewData)->IsChecked());
  EXPECT_FALSE(tools->GetToolEnabled(TMainForm::ToolZoomOffId()));
  FlightCopyText(*w);  // does nothing here
  EXPECT_EQ(ClipboardText().find("\t"), std::string::npos);

  // The barogram page.
  book->SetSelection(1);
  Pump();
  w->UpdateMenuState();
  for (int id : {idFlightCopy, idFlightCopyText, idFlightCopyGraphic, idFlightZoomOff})
    EXPECT_TRUE(Item(id)->IsEnabled()) << id;
  EXPECT_TRUE(Item(idViewBaro)->IsChecked());
  EXPECT_TRUE(tools->GetToolEnabled(TMainForm::ToolZoomOffId()));

  FlightCopyText(*w);
  const std::string text = ClipboardText();
  const std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  EXPECT_EQ(lines, static_cast<std::size_t>(w->Flight().ValCnt()) + 1);
  EXPECT_EQ(text.find(' ', text.find('\n')), std::string::npos) << "blanks in a sample line";
  EXPECT_EQ(text, FlightText(w->Flight()));

  // The picture is the page at its size: wait for its layout.
  ASSERT_TRUE(WaitForWidth(BarogramPage(*w), 200)) << "the barogram page was never laid out";
  FlightCopyGraphic(*w);
  wxBitmapDataObject picture;
  {
    wxClipboardLocker lock;
    ASSERT_TRUE(wxTheClipboard->GetData(picture));
  }
  const wxImage image = picture.GetBitmap().ConvertToImage();
  const wxSize page = BarogramPage(*w)->GetClientSize();
  EXPECT_EQ(image.GetSize(), page);
  // Curves in colour somewhere on the page.
  int coloured = 0;
  for (int x = 0; x < image.GetWidth(); x += 2)
    for (int yy = 0; yy < image.GetHeight(); yy += 2)
      if (image.GetRed(x, yy) != image.GetGreen(x, yy) || image.GetGreen(x, yy) != image.GetBlue(x, yy)) ++coloured;
  EXPECT_GT(coloured, 100);
}

// The tool bar's Google Earth button runs the flight window's own command
// (its track as KML); the menu item stays the main window's.
TEST_F(FlightEdit, GoogleEarthToolButtonShowsThisFlight) {
  const auto logs = qbtest::SharedDataFiles("igc", {".igc", ".IGC"});
  if (logs.empty()) GTEST_SKIP() << "no shared IGC logs";
  TMDIFlight *w = OpenLog(logs.front());
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->Flight().DataTypes.Has(dtTrackEC));
  int mainRuns = 0;
  MainForm->SetActionHandler(ActionET::acGoogleEarth, [&mainRuns](TMainForm &) { ++mainRuns; });
  std::vector<std::string> opened;
  TFlight::SetShellOpener([&opened](const std::string &file) {
    opened.push_back(file);
    return 0;
  });
  MainForm->UpdateMenuState();
  wxToolBar *tools = MainForm->MainToolBar();
  ASSERT_NE(tools, nullptr);
  const int id = TMainForm::ActionId(ActionET::acGoogleEarth);
  ASSERT_NE(tools->FindById(id), nullptr);
  wxCommandEvent click(wxEVT_TOOL, id);
  click.SetEventObject(tools);
  tools->GetEventHandler()->ProcessEvent(click);
  Pump();
  EXPECT_EQ(mainRuns, 0);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_NE(opened[0].find(".kml"), std::string::npos) << opened[0];
  // The menu's command is the main window's.
  MainForm->ExecuteAction(ActionET::acGoogleEarth);
  EXPECT_EQ(mainRuns, 1);
  EXPECT_EQ(opened.size(), 1u);
  TFlight::SetShellOpener({});
}

// The flight window's Google Earth command on a computer without a KML
// viewer: the desktop's opener (xdg-open, given the file as its one
// argument) is missing, or finds nothing for KML and ends with its code 3;
// either way a box says so in words and names the written file. When the
// opener opens the file, nothing is shown.
TEST_F(FlightEdit, GoogleEarthWithoutAKmlViewerNamesTheFile) {
  const auto logs = qbtest::SharedDataFiles("igc", {".igc", ".IGC"});
  if (logs.empty()) GTEST_SKIP() << "no shared IGC logs";
  TMDIFlight *w = OpenLog(logs.front());
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(w->Flight().DataTypes.Has(dtTrackEC));
  RegisterIgcExchange();
  qbtest::TempDir bin;
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", bin.path().c_str(), 1);
  const fs::path args = bin / "args";
  auto opener = [&](int code) {
    qbtest::WriteFileBytes(bin / "xdg-open", "#!/bin/sh\nprintf '%s|' \"$@\" > '" + args.string() + "'\nexit " +
                                                 std::to_string(code) + "\n");
    fs::permissions(bin / "xdg-open", fs::perms::owner_all);
  };
  struct Row {
    const char *what;
    int code;  // -1: no opener at all
    bool box;
  };
  const Row rows[] = {{"no opener", -1, true}, {"nothing opens KML", 3, true}, {"opened", 0, false}};
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    fs::remove(bin / "xdg-open");
    fs::remove(args);
    if (r.code >= 0) opener(r.code);
    dialogs_->boxes.clear();
    wxCommandEvent command(wxEVT_MENU, TMDIFlight::idGoogleEarth);
    command.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(command);
    // What the opener was given, once it has written it whole.
    auto given = [&] { return fs::exists(args) ? qbtest::ReadFileBytes(args) : std::string(); };
    if (r.code >= 0) {
      ASSERT_TRUE(qbtest::PumpUntil([&] { return !given().empty() && given().back() == '|'; }, 20))
          << "the opener never ran";
    }
    if (!r.box) {
      // The opener ended without a word.
      Pump();
      EXPECT_TRUE(dialogs_->boxes.empty());
      const std::string one = given();
      EXPECT_EQ(std::count(one.begin(), one.end(), '|'), 1) << one;
      EXPECT_TRUE(fs::exists(one.substr(0, one.size() - 1))) << one;
      continue;
    }
    ASSERT_TRUE(qbtest::PumpUntil([&] { return !dialogs_->boxes.empty(); }, 20)) << "no word to the pilot";
    ASSERT_EQ(dialogs_->boxes.size(), 1u);
    const std::string &text = dialogs_->boxes[0].text;
    EXPECT_EQ(dialogs_->boxes[0].caption, GetLangStr(1524));
    EXPECT_EQ(text.find("Exec format"), std::string::npos) << text;
    // The file's place on a line of its own, and the file is there.
    const std::size_t kml = text.find(".kml\n");
    ASSERT_NE(kml, std::string::npos) << text;
    const std::size_t from = text.rfind('\n', kml) + 1;
    const std::string file = text.substr(from, kml + 4 - from);
    EXPECT_TRUE(fs::exists(file)) << file;
    EXPECT_EQ(text, FormatLangStr(6200, {file}));
    if (r.code >= 0) {
      EXPECT_EQ(given(), file + "|");
    }
  }
  setenv("PATH", path.c_str(), 1);
  TFlight::SetShellOpener({});
}

// The focused control decides cut, copy and paste on the data page, and
// the waypoint grid's keys run the commands that are enabled.
TEST_F(FlightEdit, FocusDecidesTheEditCommandsAndTheGridKeys) {
  const auto logs = qbtest::SharedDataFiles("igc", {".igc", ".IGC"});
  if (logs.empty()) GTEST_SKIP() << "no shared IGC logs";
  TMDIFlight *w = OpenLog(logs.front());
  ASSERT_NE(w, nullptr);
  auto *memo = dynamic_cast<wxTextCtrl *>(w->FindWindow("edMemo"));
  auto *task = dynamic_cast<wxChoice *>(w->FindWindow("cbTask"));
  ASSERT_NE(memo, nullptr);
  ASSERT_NE(task, nullptr);
  // The window opens on the barogram: the data page is chosen first.
  auto *book = dynamic_cast<wxNotebook *>(w->FindWindow("pcPages"));
  ASSERT_NE(book, nullptr);
  book->SetSelection(0);
  w->Raise();
  memo->SetFocus();
  Pump();
  if (wxWindow::FindFocus() != memo) GTEST_SKIP() << "this display gives no keyboard focus";

  // The comment: cut its selection, paste it back.
  memo->ChangeValue("abc def");
  memo->SetSelection(0, 3);
  w->UpdateMenuState();
  EXPECT_TRUE(Item(idFlightCut)->IsEnabled());
  EXPECT_TRUE(Item(idFlightCopy)->IsEnabled());
  FlightCut(*w);
  EXPECT_EQ(memo->GetValue(), " def");
  EXPECT_EQ(ClipboardText(), "abc");
  w->UpdateMenuState();
  EXPECT_TRUE(Item(idFlightPaste)->IsEnabled());
  memo->SetInsertionPoint(0);
  FlightPaste(*w);
  EXPECT_EQ(memo->GetValue(), "abc def");

  // The task list: copy takes its text and leaves it; nothing to cut.
  task->SetSelection(1);
  task->SetFocus();
  Pump();
  w->UpdateMenuState();
  EXPECT_FALSE(Item(idFlightCut)->IsEnabled());
  EXPECT_TRUE(Item(idFlightCopy)->IsEnabled());
  EXPECT_FALSE(Item(idFlightPaste)->IsEnabled());
  FlightCopy(*w);
  EXPECT_EQ(ClipboardText(), task->GetStringSelection().utf8_string());
  EXPECT_EQ(task->GetSelection(), 1);

  // The waypoint grid on the landing's row: insert only, by its key.
  int dialogs = 0;
  const waypointEditorT old = SetWaypointEditor([&dialogs](flWPRecT &, const flWPRecT &, const flWPRecT &,
                                                           const wpDlgEnvT &) {
    ++dialogs;
    return false;
  });
  wxGrid *grid = w->WaypointGrid();
  const int n0 = w->Flight().WPCnt();
  grid->SetFocus();
  SelectWaypointRow(*w, w->Flight().WPCnt());
  Pump();
  w->UpdateMenuState();
  EXPECT_TRUE(Item(idWaypointInsert)->IsEnabled());
  EXPECT_FALSE(Item(idWaypointDelete)->IsEnabled());
  EXPECT_FALSE(Item(idWaypointEdit)->IsEnabled());
  for (int key : {WXK_DELETE, WXK_RETURN, WXK_INSERT}) {
    wxKeyEvent e(wxEVT_KEY_DOWN);
    e.m_keyCode = key;
    e.SetEventObject(grid);
    grid->GetEventHandler()->ProcessEvent(e);
  }
  EXPECT_EQ(dialogs, 1) << "only Insert was enabled";
  EXPECT_EQ(w->Flight().WPCnt(), n0);
  SetWaypointEditor(old);
}

}  // namespace
