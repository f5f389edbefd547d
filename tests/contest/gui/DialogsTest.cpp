// The contest tool's dialogs driven through their controls and buttons:
// basic settings with the profile, start place and UTC, progress, flight data.
#include <wx/choice.h>
#include <wx/display.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "HollowmapGuiSupport.h"
#include "contestapp.h"
#include "gui/configdlg.h"
#include "gui/gpsdlg.h"
#include "gui/optiondlg.h"
#include "gui/paramdlg.h"
#include "gui/progressdlg.h"
#include "gui/regionnames.h"
#include "gui/taskdlg.h"
#include "gui/variodlg.h"
#include "regions.h"
#include "startup.h"
#include "support/GuiDriver.h"
#include "support/GuiTest.h"
#include "support/TestSupport.h"
#include "support/WindowManager.h"
#include "toolconfig.h"

namespace {

using hmgui::Click;

// Each helper looks a control up by its resource name and type and hands back a reference, so the
// tests rely on every named control existing in the dialog's layout.
wxTextCtrl &Text(wxWindow &dialog, const char *name) { return *XRCCTRL(dialog, name, wxTextCtrl); }
wxChoice &Choice(wxWindow &dialog, const char *name) { return *XRCCTRL(dialog, name, wxChoice); }

// Reads a key from the tool configuration and returns "(absent)" when the key was never written,
// so a test can tell an unwritten key from one stored empty.
std::string Stored(const std::string &key) { return hm::ToolConfig().Read(key, "(absent)"); }

// Members are built in declaration order, so home_ exists before app_ is constructed and is
// destroyed after it.
class OptionDlgTest : public GuiTest {
 protected:
  qbtest::TempHome home_;
  hm::ContestApp app_;
};

// With nothing stored in the fresh home, every text field starts empty and both choices show their
// defaults.
TEST_F(OptionDlgTest, AFreshProfileShowsEmptyFieldsAndTheDefaultChoices) {
  hm::OptionDlg dlg(nullptr, app_);
  for (const char *name : {"m_firstName", "m_name", "m_birthday", "m_callsign", "m_glider"})
    EXPECT_TRUE(Text(dlg, name).GetValue().empty()) << name;
  EXPECT_EQ(Choice(dlg, "m_variant").GetStringSelection(), "OLC international");
  EXPECT_EQ(Choice(dlg, "m_class").GetStringSelection(), "Gleitschirm (offen)");
  EXPECT_EQ(dlg.GetTitle(), "Grundeinstellungen");
}

TEST_F(OptionDlgTest, OkSavesTheProfileAndANewDialogReadsItBack) {
  // The current profile is set to "Alpen" first, so the checks below show that the dialog works on
  // "Standard" whatever profile was current.
  app_.profileName = "Alpen";
  {
    hm::OptionDlg dlg(nullptr, app_);
    Text(dlg, "m_firstName").SetValue(wxString::FromUTF8("Jörg"));
    Text(dlg, "m_name").SetValue(wxString::FromUTF8("Müller"));
    Text(dlg, "m_birthday").SetValue("01.02.70");
    Text(dlg, "m_callsign").SetValue("CH-1234");
    Text(dlg, "m_glider").SetValue("Ozone Rush");
    // These two indexes come back below as the stored competition value "1 4": variant index, a
    // space, then class index.
    Choice(dlg, "m_variant").SetSelection(1);
    Choice(dlg, "m_class").SetSelection(4);
    Click(dlg, wxID_OK);
  }
  // The dialog edits the profile "Standard" and makes it the current one.
  EXPECT_EQ(app_.profileName, "Standard");
  EXPECT_EQ(Stored("Standard_firstname"), "Jörg");
  EXPECT_EQ(Stored("Standard_name"), "Müller");
  EXPECT_EQ(Stored("Standard_competition"), "1 4");
  // The dialog's place is written under its own key when OK is clicked; its exact value is not
  // checked here.
  EXPECT_NE(Stored("optiondlg"), "(absent)");

  // A second dialog reading the same home must show every value the first one stored.
  hm::OptionDlg again(nullptr, app_);
  EXPECT_EQ(Text(again, "m_firstName").GetValue(), wxString::FromUTF8("Jörg"));
  EXPECT_EQ(Text(again, "m_name").GetValue(), wxString::FromUTF8("Müller"));
  EXPECT_EQ(Text(again, "m_birthday").GetValue(), "01.02.70");
  EXPECT_EQ(Text(again, "m_callsign").GetValue(), "CH-1234");
  EXPECT_EQ(Text(again, "m_glider").GetValue(), "Ozone Rush");
  EXPECT_EQ(Choice(again, "m_variant").GetSelection(), 1);
  EXPECT_EQ(Choice(again, "m_class").GetSelection(), 4);

  // What the claim takes from the profile: the class number is index + 1.
  hm::ResultRecord record;
  // LoadProfile copies the stored profile into the record; class index 4 from the choice becomes
  // the class text "5".
  app_.LoadProfile(record);
  EXPECT_EQ(record.firstName, "Jörg");
  EXPECT_EQ(record.glider, "Ozone Rush");
  EXPECT_EQ(record.classText, "5");
}

TEST_F(OptionDlgTest, CancelAndTheCloseBoxKeepTheStoredProfile) {
  // A value written straight to the configuration is the baseline that neither Cancel nor the
  // close box may overwrite.
  hm::ToolConfig().Write("Standard_name", "Meier");
  {
    hm::OptionDlg dlg(nullptr, app_);
    Text(dlg, "m_name").SetValue("Edited");
    Click(dlg, wxID_CANCEL);
  }
  EXPECT_EQ(Stored("Standard_name"), "Meier");
  EXPECT_EQ(Stored("optiondlg"), "(absent)");
  {
    hm::OptionDlg dlg(nullptr, app_);
    // The place moved to here is what the close box stores, "120 140", while the edited name is
    // dropped.
    dlg.Move(120, 140);
    Text(dlg, "m_name").SetValue("Edited");
    dlg.Close();
  }
  // The close box keeps only the place.
  EXPECT_EQ(Stored("Standard_name"), "Meier");
  EXPECT_EQ(Stored("optiondlg"), "120 140");
}

TEST_F(OptionDlgTest, StoredChoicesAndPlaceAreShown) {
  hm::ToolConfig config;
  // Variant index 4 and class index 0 are shown; class 0 differs from the class a fresh profile
  // shows.
  config.Write("Standard_competition", "4 0");
  config.Write("optiondlg", "2000 50");
  hm::OptionDlg dlg(nullptr, app_);
  EXPECT_EQ(Choice(dlg, "m_variant").GetStringSelection(), "OLC Slovenien");
  EXPECT_EQ(Choice(dlg, "m_class").GetStringSelection(), wxString::FromUTF8("Hängegleiter I (Flexi)"));
  // The stored x of 2000 comes up at 100 while y stays 50; the parameter dialog below shows a
  // stored x of -5 also coming up at 100.
  EXPECT_EQ(dlg.GetPosition(), wxPoint(100, 50));
}

class ParamDlgTest : public GuiTest {
 protected:
  qbtest::TempHome home_;
  hm::ContestApp app_;
};

// Nothing is stored yet, so the offset is the zero entry " 00:00" (with a leading space), the
// region index is 0 and the dialog opens at 50, 100.
TEST_F(ParamDlgTest, AFreshKeySelectsNoOffsetAndTheFirstRegion) {
  hm::ParamDlg dlg(nullptr, app_);
  EXPECT_EQ(dlg.GetTitle(), "Startplatz und UTC Details");
  EXPECT_EQ(dlg.Utc(), " 00:00");
  EXPECT_EQ(dlg.RegionIndex(), 0);
  EXPECT_EQ(Choice(dlg, "m_region").GetStringSelection(), "Afghanistan");
  // Whole hours from -12:00 to +13:00 give 12 + 1 + 13 = 26 entries, first and last checked by
  // index.
  EXPECT_EQ(Choice(dlg, "m_offset").GetCount(), 26u);
  EXPECT_EQ(Choice(dlg, "m_offset").GetString(0), "-12:00");
  EXPECT_EQ(Choice(dlg, "m_offset").GetString(25), "+13:00");
  EXPECT_EQ(dlg.GetPosition(), wxPoint(50, 100));
}

TEST_F(ParamDlgTest, AStoredOffsetOutsideTheListSelectsNothing) {
  // "+05:30" is not a whole-hour entry, so no offset is selected and Utc() returns an empty
  // string; region index 81 selects "Germany".
  app_.utcText = "+05:30";
  app_.region = 81;
  hm::ToolConfig().Write("paramdlg", "-5 300");
  hm::ParamDlg dlg(nullptr, app_);
  EXPECT_EQ(dlg.Utc(), "");
  EXPECT_EQ(Choice(dlg, "m_region").GetStringSelection(), "Germany");
  EXPECT_EQ(dlg.GetPosition(), wxPoint(100, 300));
}

TEST_F(ParamDlgTest, ATypedPlaceStandsAlsoAfterCancel) {
  hm::ParamDlg dlg(nullptr, app_);
  Text(dlg, "m_place").SetValue("Monte Grappa");
  Choice(dlg, "m_offset").SetStringSelection("+01:00");
  Click(dlg, wxID_CANCEL);
  // Place() and Utc() read the controls, so the values typed before Cancel are still returned
  // after it.
  EXPECT_EQ(dlg.Place(), "Monte Grappa");
  EXPECT_EQ(dlg.Utc(), "+01:00");
  // Only "&OK" and the close box store the place.
  EXPECT_EQ(Stored("paramdlg"), "(absent)");
  // Only OK writes the "paramdlg" key; its value is not checked here.
  Click(dlg, wxID_OK);
  EXPECT_NE(Stored("paramdlg"), "(absent)");
}

TEST(RegionNames, FollowTheRegionCodes) {
  // The name table must have exactly as many entries as there are region codes, since both are
  // looked up by the same index.
  ASSERT_EQ(hm::RegionNameCount(), hm::RegionCount());
  struct Row {
    int index;
    const char *code, *name;
  } rows[] = {{0, "AF", "Afghanistan"},      {7, "AQ", "Antartica"},
              {12, "AC", "Ascension Island"}, {39, "CV", "Cap Verde"},
              {57, "CZ", "Czech-Rep./Slovakia"}, {62, "TP", "East Timor"},
              {81, "DE", "Germany"},          {155, "AN", "Netherlands Antilles"},
              {193, "SK", "Slovak Republic"}, {208, "CH", "Switzerland"},
              {221, "TC", "Turks and Ciacos Islands"}, {226, "UK", "United Kingdom"},
              {229, "US", "USA"},             {240, "YU", "Serbia & Montenegro"},
              {241, "ZR", "Zaire"},           {243, "ZW", "Zimbabwe"}};
  for (const Row &row : rows) {
    EXPECT_EQ(hm::RegionCode(row.index), row.code) << row.index;
    EXPECT_EQ(hm::RegionName(row.index), row.name) << row.index;
  }
  // Indexes outside the table, above or below, give an empty name.
  EXPECT_EQ(hm::RegionName(244), "");
  EXPECT_EQ(hm::RegionName(-1), "");
}

class ProgressDlgTest : public GuiTest {};

TEST_F(ProgressDlgTest, StepsAddUpAndStayWithinTheRange) {
  hm::ProgressDlg dlg;
  // Gauge A's range is 16 * 10 = 160 and gauge B's is 10.
  dlg.SetRanges(16 * 10, 10);
  EXPECT_EQ(dlg.RangeA(), 160);
  EXPECT_EQ(dlg.RangeB(), 10);
  dlg.ProgressCallback(3, 2);
  dlg.ProgressCallback(-1, 5);
  // After the steps 3, 2 and then -1, 5, gauge B reads 2 + 5 = 7 and gauge A reads 0.
  EXPECT_EQ(dlg.ValueA(), 0);
  EXPECT_EQ(dlg.ValueB(), 7);
  // Steps of 1000 clamp both gauges at their ranges, 160 and 10.
  dlg.ProgressCallback(1000, 1000);  // far past the ranges
  EXPECT_EQ(dlg.ValueA(), 160);
  EXPECT_EQ(dlg.ValueB(), 10);
  dlg.ProgressCallback(0, -1);
  dlg.ProgressCallback(-7, -3);  // steps below 0 stop at 0
  // From 160, the step of -7 leaves gauge A at 153, while gauge B goes down from 10 and stops at
  // 0.
  EXPECT_EQ(dlg.ValueA(), 153);
  EXPECT_EQ(dlg.ValueB(), 0);
  // A range of 0 for A keeps the old 160, while B still takes the new range of 4.
  dlg.SetRanges(0, 4);  // a range of 0 leaves gauge A alone
  EXPECT_EQ(dlg.RangeA(), 160);
  EXPECT_EQ(dlg.RangeB(), 4);
}

TEST_F(ProgressDlgTest, ACloseRequestLeavesItOpen) {
  hm::ProgressDlg dlg;
  dlg.Show();
  // Close() returns false because the close request is refused, and the dialog stays on screen.
  EXPECT_FALSE(dlg.Close());
  EXPECT_TRUE(dlg.IsShown());
  EXPECT_EQ(dlg.GetTitle(), "Berechnung");
}

class TaskDlgTest : public GuiTest {
 protected:
  qbtest::TempHome home_;
};

// Builds a result record with fixed pilot, date, time and start place; the result text depends
// only on whether the type is the free distance.
hm::ResultRecord Record(int type, std::vector<hm::LegRecord> legs, double distance, double factor) {
  hm::ResultRecord r;
  r.firstName = "Hans";
  r.name = "Meier";
  r.dateText = "15.06.2007";
  r.timeText = "10:00 - 11:20";
  r.startPlace = "Fiesch";
  r.resultType = type;
  r.resultText = type == hm::kFreeDistance ? "Freie Strecke (Flug über 3 Wendepunkte)" : "Dreieck";
  r.legs = std::move(legs);
  r.scoredDistance = distance;
  r.factor = factor;
  return r;
}

// Expected text of one list row, columns 1 to 5; column 0 holds the 1-based row number and is
// checked separately.
struct Row {
  const char *label, *distance, *total, *share, *points;
};

void ExpectRows(const hm::TaskDlg &dlg, const std::vector<Row> &rows) {
  // ASSERT stops the test on a wrong row count, so the loop never reads past the end of either
  // list.
  ASSERT_EQ(dlg.RowCount(), static_cast<int>(rows.size()));
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(dlg.Cell(i, 0), wxString::Format("%d", i + 1));
    EXPECT_EQ(dlg.Cell(i, 1), rows[i].label);
    EXPECT_EQ(dlg.Cell(i, 2), rows[i].distance);
    EXPECT_EQ(dlg.Cell(i, 3), rows[i].total);
    EXPECT_EQ(dlg.Cell(i, 4), rows[i].share);
    EXPECT_EQ(dlg.Cell(i, 5), rows[i].points);
  }
}

TEST_F(TaskDlgTest, FreeDistanceRowsAddUp) {
  hm::TaskDlg dlg(nullptr);
  dlg.ShowResult(Record(hm::kFreeDistance,
                        {{10.0, 10, "1 - 20"}, {20.5, 20.5, "20 - 40"}, {30.25, 30.25, "40 - 60"}, {39.25, 39.25, "60 - 80"}},
                        100.0, 1.5));
  // The total column is a running sum: 10, 30.5, 60.75, 100; the share column shows one decimal,
  // so 30.25 reads "30.2".
  ExpectRows(dlg, {{"Abflugpunkt - WP1", "10.000", "10.000", "10.0", "1 - 20"},
                   {"WP1 - WP2", "20.500", "30.500", "20.5", "20 - 40"},
                   {"WP2 - WP3", "30.250", "60.750", "30.2", "40 - 60"},
                   {"WP3 - Endpunkt", "39.250", "100.000", "39.2", "60 - 80"}});
  EXPECT_EQ(dlg.FieldText("Pilot:"), "Hans Meier");
  EXPECT_EQ(dlg.FieldText("Datum:"), "15.06.2007");
  EXPECT_EQ(dlg.FieldText("Zeit:"), "10:00 - 11:20");
  EXPECT_EQ(dlg.FieldText("Startplatz:"), "Fiesch");
  // The result text sits in the field with an empty label.
  EXPECT_EQ(dlg.FieldText(""), wxString::FromUTF8("Freie Strecke (Flug über 3 Wendepunkte)"));
  EXPECT_EQ(dlg.FieldText("Distanz:"), "100.000");
  EXPECT_EQ(dlg.FieldText("Faktor:"), "1.50");
  // Points are distance times factor: 100 × 1.5 = 150.00.
  EXPECT_EQ(dlg.FieldText("Punkte:"), "150.00");
}

TEST_F(TaskDlgTest, TheClosingGapOfATriangleLowersTheTotal) {
  hm::TaskDlg dlg(nullptr);
  dlg.ShowResult(Record(hm::kFaiTriangle,
                        {{20.0, 40, "12"}, {15.0, 30, "30"}, {15.0, 30, "55"}, {2.0, 4, "3 - 70"}}, 48.0, 1.4));
  // Totals run 20, 35, 50 over the three sides, then the closing gap of 2 is taken off, giving 48;
  // the share column shows the leg's second value (40, 30, 30, 4) as it was given.
  ExpectRows(dlg, {{"WP1 - WP2 (A)", "20.000", "20.000", "40.0", "12"},
                   {"WP2 - WP3 (B)", "15.000", "35.000", "30.0", "30"},
                   {"WP3 - WP1 (C)", "15.000", "50.000", "30.0", "55"},
                   {"Offen (D)", "2.000", "48.000", "4.0", "3 - 70"}});
  // 48 × 1.4 = 67.20 points.
  EXPECT_EQ(dlg.FieldText("Punkte:"), "67.20");
}

TEST_F(TaskDlgTest, AnOpenTriangleScoresNoPointsButKeepsItsDistance) {
  hm::TaskDlg dlg(nullptr);
  // No legs give no rows, yet the distance is still shown; with a factor of 0 the points are 0.00.
  dlg.ShowResult(Record(hm::kFlatTriangle, {}, 31.5, 0));
  EXPECT_EQ(dlg.RowCount(), 0);
  EXPECT_EQ(dlg.FieldText("Distanz:"), "31.500");
  EXPECT_EQ(dlg.FieldText("Faktor:"), "0.00");
  EXPECT_EQ(dlg.FieldText("Punkte:"), "0.00");
}

TEST_F(TaskDlgTest, ShortLegListsTakeTheFirstLegLabelFirst) {
  hm::TaskDlg dlg(nullptr);
  const hm::LegRecord leg{1.0, 50, "1"};
  // With one leg, the single row takes the first triangle label.
  dlg.ShowResult(Record(hm::kFaiTriangle, {leg}, 1, 1));
  ExpectRows(dlg, {{"WP1 - WP2 (A)", "1.000", "1.000", "50.0", "1"}});
  dlg.ShowResult(Record(hm::kFaiTriangle, {leg, leg}, 0, 1));
  // With two legs the second row is the gap row "Offen (D)", and its total is 1 − 1 = 0.
  ExpectRows(dlg, {{"WP1 - WP2 (A)", "1.000", "1.000", "50.0", "1"}, {"Offen (D)", "1.000", "0.000", "50.0", "1"}});
  // Any type but the two triangles is a free distance; the rows are replaced.
  dlg.ShowResult(Record(7, {leg, leg, leg}, 3, 1));
  // With three legs the rows are labelled "Abflugpunkt - WP1", "WP2 - WP3" and "WP3 - Endpunkt",
  // and each total adds 1.
  ExpectRows(dlg, {{"Abflugpunkt - WP1", "1.000", "1.000", "50.0", "1"},
                   {"WP2 - WP3", "1.000", "2.000", "50.0", "1"},
                   {"WP3 - Endpunkt", "1.000", "3.000", "50.0", "1"}});
}

TEST_F(TaskDlgTest, ItsPlaceIsReadAndStored) {
  // The stored value holds x, y, width and height.
  hm::ToolConfig().Write("tskposition", "40 60 700 500");
  {
    hm::TaskDlg dlg(nullptr);
    EXPECT_EQ(dlg.GetPosition(), wxPoint(40, 60));
    EXPECT_EQ(dlg.GetSize(), wxSize(700, 500));
    dlg.SetSize(30, 20, 650, 480);
  }
  // Destroying the dialog writes back its current place and size.
  EXPECT_EQ(Stored("tskposition"), "30 20 650 480");
  // Fewer than four numbers are ignored.
  hm::ToolConfig().Write("tskposition", "40 60");
  hm::TaskDlg dlg(nullptr);
  // With only two numbers stored, the stored place is not used.
  EXPECT_NE(dlg.GetPosition(), wxPoint(40, 60));
}

// Where the window system has the window's frame (the window manager's,
// with its title bar) on the screen, asked of the window system itself.
wxPoint FramePlaceOnScreen(const wxTopLevelWindow &window) {
  // GDK's root origin is the top-left corner of the window manager's frame, title bar included;
  // under wxGTK, GetHandle returns the window's GtkWidget.
  gint x = 0, y = 0;
  gdk_window_get_root_origin(gtk_widget_get_window(window.GetHandle()), &x, &y);
  return {x, y};
}

// The log book writes the places of the tool's windows over its own before
// it starts the tool; a window manager places new windows where it likes.
TEST_F(TaskDlgTest, UnderAWindowManagerTheWindowsOpenAtTheirStoredPlaces) {
  qbtest::ScopedWindowManager wm;
  // Without a window manager the test is skipped, and Why() gives the reason.
  if (!wm.Running()) GTEST_SKIP() << wm.Why();
  hm::ToolConfig().Write("tskposition", "700 110 400 500");
  hm::ToolConfig().Write("optiondlg", "320 240");
  hm::ContestApp app;
  hm::TaskDlg details(nullptr);
  hm::OptionDlg options(nullptr, app);
  // Each window is paired with the place stored for it above, which its frame corner must reach.
  const std::pair<wxTopLevelWindow *, wxPoint> windows[] = {{&details, {700, 110}}, {&options, {320, 240}}};
  for (const auto &entry : windows) {
    wxTopLevelWindow *const window = entry.first;
    const wxPoint place = entry.second;
    SCOPED_TRACE(window->GetTitle().utf8_string());
    window->Show();
    // The window manager has placed it once it gives it the keyboard.
    ASSERT_TRUE(qbtest::PumpUntil([&] { return qbtest::HasKeyboard(*window); }, 30));
    EXPECT_TRUE(qbtest::PumpUntil([&] { return FramePlaceOnScreen(*window) == place; }, 10))
        << FramePlaceOnScreen(*window).x << " " << FramePlaceOnScreen(*window).y;
    window->Hide();
  }
}

class DialogPlaceTest : public GuiTest {
 protected:
  qbtest::TempHome home_;
  hm::ContestApp app_;
};

// Where the window system has the window's frame on the screen.
wxRect FrameOnScreen(const wxTopLevelWindow &window) {
  GdkRectangle frame{};
  // The frame extents cover the window with the window manager's decorations, in root-window
  // coordinates.
  gdk_window_get_frame_extents(gtk_widget_get_window(window.GetHandle()), &frame);
  return {frame.x, frame.y, frame.width, frame.height};
}

// Places stored on a larger screen: every dialog with a place of its own
// comes up inside this screen, moved the least.
TEST_F(DialogPlaceTest, UnderAWindowManagerEveryDialogComesUpInsideAScreen1024x768) {
  qbtest::ScopedWindowManager wm;
  if (!wm.Running()) GTEST_SKIP() << wm.Why();
  const wxRect screen = wxDisplay(0u).GetClientArea();
  // The expected places below are worked out for exactly this screen, so any other screen stops
  // the test.
  ASSERT_EQ(screen, wxRect(0, 0, 1024, 768));
  const struct {
    const char *key;
    std::function<std::unique_ptr<wxDialog>()> make;
  } dialogs[] = {
      {"optiondlg", [&] { return std::make_unique<hm::OptionDlg>(nullptr, app_); }},
      {"paramdlg", [&] { return std::make_unique<hm::ParamDlg>(nullptr, app_); }},
      {"ConfigDlg", [] { return std::make_unique<hm::ConfigDlg>(nullptr); }},
      {"GPSdlg", [&] { return std::unique_ptr<wxDialog>(new hm::GpsDlg(nullptr, app_, {}, {"Standard"})); }},
      {"VelmarDlg", [&] { return std::make_unique<hm::VarioDlg>(nullptr, app_, std::vector<std::string>{}, "", nullptr); }},
  };
  for (const auto &d : dialogs) {
    // One stored place lies wholly off the 1024x768 screen and one overlaps its right and bottom
    // edges.
    for (const wxPoint stored : {wxPoint(1300, 900), wxPoint(700, 600)}) {
      SCOPED_TRACE(std::string(d.key) + " stored at " + std::to_string(stored.x) + " " + std::to_string(stored.y));
      hm::ToolConfig().Write(d.key, std::to_string(stored.x) + " " + std::to_string(stored.y));
      const std::unique_ptr<wxDialog> dialog = d.make();
      dialog->Show();
      // The window manager has placed it once it gives it the keyboard.
      ASSERT_TRUE(qbtest::PumpUntil([&] { return qbtest::HasKeyboard(*dialog); }, 30));
      // The expected frame keeps the stored corner and the frame's real size, and RectInside
      // shifts it into the screen; its result is read as x, y, width and height.
      auto inside = [&] {
        const wxRect frame = FrameOnScreen(*dialog);
        const auto r = hm::RectInside({stored.x, stored.y, frame.width, frame.height},
                                      {screen.x, screen.y, screen.width, screen.height});
        return wxRect(r[0], r[1], r[2], r[3]);
      };
      EXPECT_TRUE(qbtest::PumpUntil([&] { return FrameOnScreen(*dialog) == inside(); }, 10))
          << "frame " << FrameOnScreen(*dialog).x << "," << FrameOnScreen(*dialog).y << " "
          << FrameOnScreen(*dialog).width << "x" << FrameOnScreen(*dialog).height;
      // Besides matching the expected frame, the whole frame must lie on the screen.
      EXPECT_TRUE(screen.Contains(FrameOnScreen(*dialog)));
      dialog->Hide();
    }
  }
}

// Stored narrower and lower than its contents: the dialog grows so that the
// fourth row of a closed triangle and a long start place show whole.
TEST_F(TaskDlgTest, EveryRowAndTheWholeStartPlaceShow) {
  // The stored 300 by 200 is smaller than the dialog's contents, so the dialog has to grow past
  // it.
  hm::ToolConfig().Write("tskposition", "40 60 300 200");
  hm::TaskDlg dlg(nullptr);
  hm::ResultRecord record = Record(hm::kFaiTriangle, {{20.0, 40, "12"}, {15.0, 30, "30"}, {15.0, 30, "55"}, {2.0, 4, "3 - 70"}}, 48.0, 1.4);
  record.startPlace = "Grindelwald First, Startplatz Schreckfeld Nord (Gleitschirme)";
  dlg.ShowResult(record);
  dlg.Show();
  ASSERT_TRUE(qbtest::PumpUntil([&] { return dlg.IsShownOnScreen(); }, 30));
  // Yielding once more lets pending layout and size events run before anything is measured.
  wxYield();
  const wxListCtrl &legs = *XRCCTRL(dlg, "m_legs", wxListCtrl);
  wxRect last;
  // Row 3 is the fourth row, the triangle's gap row, and its bottom must lie within the list's
  // visible client area.
  ASSERT_TRUE(legs.GetItemRect(3, last));
  EXPECT_LE(last.GetBottom(), legs.GetClientSize().GetHeight() - 1);
  const wxStaticText &place = *XRCCTRL(dlg, "m_place", wxStaticText);
  // The start-place label must be at least as wide as its best size, so the long text is not cut
  // off.
  EXPECT_GE(place.GetSize().GetWidth(), place.GetBestSize().GetWidth());
  const wxRect client(dlg.ClientToScreen(wxPoint(0, 0)), dlg.GetClientSize());
  // The label must also lie wholly inside the dialog's client area on screen.
  EXPECT_TRUE(client.Contains(place.GetScreenRect()));
}

TEST_F(TaskDlgTest, TheCloseBoxOnlyHides) {
  hm::TaskDlg dlg(nullptr);
  bool told = false;
  // The callback records that hiding was reported.
  dlg.SetOnHidden([&] { told = true; });
  dlg.ShowResult(Record(hm::kFaiTriangle, {{1.0, 50, "1"}}, 1, 1));
  dlg.Show();
  dlg.Close();
  // After Close() the dialog is hidden, the callback has run, and the row shown earlier is still
  // there.
  EXPECT_FALSE(dlg.IsShown());
  EXPECT_TRUE(told);
  EXPECT_EQ(dlg.RowCount(), 1);
}

}  // namespace
