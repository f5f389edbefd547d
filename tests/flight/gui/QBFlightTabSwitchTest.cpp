// The main window's commands follow the tab the pilot clicks at once: a
// click on a tab through the window system, and the File menu's items read
// before any queued event has run.
#include <wx/menu.h>

#include <map>
#include <string>
#include <vector>

#include "../IgcFixture.h"
#include "FlightWindowFixture.h"
#include "support/GuiDriver.h"
#include "util/gui/UNativeWin.h"

namespace {

class FlightTabSwitch : public FlightWindowTest {
 protected:
  // A short GPS flight of its own: 120 fixes every 2 s going north.
  std::filesystem::path WriteLog() {
    std::vector<std::string> lines = {"AXYZ001", "HFDTE010624", "HFTZNTIMEZONE:0"};
    for (int i = 0; i < 120; ++i)
      lines.push_back(
          igctest::Fix(13 * 3600 + 2 * i, 46.6453 + i * 0.01 / 60, 7.6514, 'A', 2300 + 5 * i, 2300 + 5 * i));
    const auto igc = root_.path() / "2024-06-01-tabs.igc";
    qbtest::WriteFileBytes(igc, igctest::Join(lines));
    return igc;
  }

  // What the File menu's commands that follow the active window show now.
  static std::map<std::string, bool> FileCommands() {
    const std::pair<const char *, ActionET> actions[] = {{"Save", ActionET::acSave},
                                                         {"Import", ActionET::acImport},
                                                         {"Export", ActionET::acExport},
                                                         {"Print", ActionET::acPrint},
                                                         {"Preview", ActionET::acPreview}};
    std::map<std::string, bool> states;
    for (const auto &[name, action] : actions) {
      wxMenuItem *item = MainForm->MainMenuBar()->FindItem(TMainForm::ActionId(action));
      states[name] = item && item->IsEnabled();
    }
    return states;
  }

  // A click on the tab of `child` (on its title, left of its close button)
  // through the window system; the child is active when it returns. No
  // event queued meanwhile (CallAfter, pending events) has run.
  static bool ClickTab(wxMDIChildFrame &child) {
    wxRect close;
    if (!qbtest::PumpUntil([&] { return (close = TabCloseButtonRect(child)).width > 4; }, 30)) return false;
    wxTheApp->SuspendProcessingOfPendingEvents();
    wxUIActionSimulator sim;
    sim.MouseMove(close.x - 24, close.y + close.height / 2);
    sim.MouseClick();
    const bool switched = qbtest::PumpUntil([&] { return MainForm->GetActiveChild() == &child; }, 30);
    if (!switched) ResumeEvents();
    return switched;
  }
  static void ResumeEvents() {
    wxTheApp->ResumeProcessingOfPendingEvents();
    Pump();
  }
};

TEST_F(FlightTabSwitch, FileCommandsFollowTheClickedTabAtOnce) {
  TMDIFlight *flight = OpenLog(WriteLog());
  ASSERT_NE(flight, nullptr);
  wxMDIChildFrame *dbase = MainForm->DatabaseWindow();
  ASSERT_NE(dbase, nullptr);

  // What each window gives the commands once everything has settled.
  auto settled = [&](wxMDIChildFrame &child) {
    child.Activate();
    Pump();
    MainWindow->ActiveChildIntf()->UpdateMenuState();
    return FileCommands();
  };
  const std::map<std::string, bool> flightStates = settled(*flight);
  const std::map<std::string, bool> dbaseStates = settled(*dbase);
  ASSERT_TRUE(flightStates.at("Import")) << "a flight with data takes an IGC track";

  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(ClickTab(*flight));
    const std::map<std::string, bool> onFlight = FileCommands();
    ResumeEvents();
    EXPECT_EQ(onFlight, flightStates) << "after a click on the flight's tab, round " << round;
    ASSERT_TRUE(ClickTab(*dbase));
    const std::map<std::string, bool> onDbase = FileCommands();
    ResumeEvents();
    EXPECT_EQ(onDbase, dbaseStates) << "after a click on the log book's tab, round " << round;
  }
}

}  // namespace
