// The main frame's start-up and commands, driven with small IGC files: the
// start place asked only when the file names none, the pilot-name check,
// the result commands, blocked commands while computing, exit code 8, and
// the values stored at the end.
#include <wx/choice.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>
#include <wx/xrc/xmlres.h>

#include <fstream>
#include <sstream>

#include "HollowmapGuiSupport.h"
#include "contestapp.h"
#include "gui/contestframe.h"
#include "gui/taskdlg.h"
#include "gui/toolseams.h"
#include "gui/trackview.h"
#include "support/GuiTest.h"
#include "support/TestSupport.h"
#include "toolconfig.h"

namespace {

using hmgui::IgcHeader;

// A file that cannot be opened gives an empty string.
std::string ReadAll(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

// An absent key reads as "(absent)", so a test can compare presence and value in one check.
std::string Stored(const std::string &key) { return hm::ToolConfig().Read(key, "(absent)"); }

class FrameTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    // A skipped test leaves the settings untouched.
    if (IsSkipped()) return;
    // Not the first start: the basic settings dialog stays closed.
    hm::ToolConfig().Write("position", "10 10 600 450");
  }
  void TearDown() override {
    // frame_ is a weak reference, so it is already null if the test destroyed the frame and ran
    // its pending events. Destroy only schedules deletion, and the events run next so the window
    // is gone before the members are torn down.
    if (frame_) frame_->Destroy();
    hmgui::RunPendingEvents();
  }

  // Writes a flight, starts the frame with "-C -f <file> -o <out>" and
  // returns the start-up's result.
  int Start(const IgcHeader &header, std::vector<std::string> extra = {}) {
    // Each call overwrites flight.igc. The claim is then named after it as flight.olc, in out_.
    igc_ = hmgui::WriteFile(flights_.path(), "flight.igc", hmgui::IgcText(hmgui::TriangleCourse(), 40, header));
    std::vector<std::string> args{"-C", "-f", igc_.string(), "-o", out_.path().string()};
    args.insert(args.end(), extra.begin(), extra.end());
    // frame_ only points at the newest frame, so a test that starts twice destroys the previous
    // frame first.
    frame_ = new hm::ContestFrame(app_);
    // The result is the exit code of the start-up: 0 when it went through, 8 for a file it cannot
    // use.
    return frame_->StartUp(args);
  }

  // Records the titles of the modal dialogs and cancels them.
  hm::ScopedModalAnswer RecordDialogs() {
    // Called for each modal dialog shown while the returned object lives. Every dialog is recorded
    // and answered with Cancel.
    return hm::ScopedModalAnswer([this](wxDialog &dialog) {
      dialogs_.push_back(dialog.GetTitle().utf8_string());
      return static_cast<int>(wxID_CANCEL);
    });
  }

  // The output folder from "-o", together with the IGC file's stem and ".olc".
  std::filesystem::path Claim() const { return out_.path() / "flight.olc"; }
  bool Enabled(int id) const { return frame_->GetMenuBar()->IsEnabled(id); }
  bool Checked(int id) const { return frame_->GetMenuBar()->IsChecked(id); }
  void Command(int id) {
    // The command reaches the frame's handlers as a menu click would, without the menu being
    // opened.
    wxCommandEvent event(wxEVT_MENU, id);
    frame_->ProcessWindowEvent(event);
  }

  // The settings that ToolConfig reads and writes live under this temporary home. Declared first,
  // it is destroyed last.
  qbtest::TempHome home_;
  qbtest::TempDir flights_, out_;
  hmgui::RecordingBoxes boxes_;
  // It is declared after boxes_, so it is built after and dropped before the recorder it routes
  // the boxes to.
  hm::ScopedBoxes scopedBoxes_{boxes_};
  // One app is shared by every frame a test creates, so its fields hold the values of the latest
  // start.
  hm::ContestApp app_;
  wxWeakRef<hm::ContestFrame> frame_;
  std::filesystem::path igc_;
  std::vector<std::string> dialogs_;
};

TEST_F(FrameTest, TheStartPlaceIsAskedOnlyWhenTheFileNamesNone) {
  struct Case {
    const char *site;
    bool asked;
  } cases[] = {{"", true}, {"Fiesch", false}, {"unbestimmt", true}, {"undetermined", true}, {"non-défini", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.site);
    dialogs_.clear();
    auto answer = RecordDialogs();
    ASSERT_EQ(Start({"Hans Meier", c.site}), 0);
    EXPECT_EQ(dialogs_.size(), c.asked ? 1u : 0u);
    if (c.asked) EXPECT_EQ(dialogs_[0], "Startplatz und UTC Details");
    // The claim is written either way; a cancelled question leaves the place empty.
    const std::string claim = ReadAll(Claim());
    // A cancelled question still leaves a claim, with an empty "sta" field.
    EXPECT_NE(claim.find(c.asked ? "&sta=&" : "&sta=Fiesch&"), std::string::npos) << claim;
    // The next case starts a new frame, so this one must be gone first.
    frame_->Destroy();
    hmgui::RunPendingEvents();
  }
}

TEST_F(FrameTest, TheAnsweredStartPlaceRegionAndOffsetReachTheClaimAndTheSettings) {
  // The controls are filled and OK is clicked, so the dialog runs its own validation and transfer
  // before returning.
  hm::ScopedModalAnswer answer([](wxDialog &dialog) {
    XRCCTRL(dialog, "m_place", wxTextCtrl)->SetValue("Monte Grappa");
    XRCCTRL(dialog, "m_region", wxChoice)->SetStringSelection("Germany");
    XRCCTRL(dialog, "m_offset", wxChoice)->SetStringSelection("+01:00");
    hmgui::Click(dialog, wxID_OK);
    return static_cast<int>(wxID_OK);
  });
  ASSERT_EQ(Start({"Hans Meier", ""}), 0);
  const std::string claim = ReadAll(Claim());
  // The space is written as '+' in the claim.
  EXPECT_NE(claim.find("&sta=Monte+Grappa&"), std::string::npos) << claim;
  EXPECT_NE(claim.find("&region=DE&"), std::string::npos) << claim;
  EXPECT_EQ(Stored("utc"), "+01:00");
  // The same choice is stored as "81" in the settings while the claim carries "DE".
  EXPECT_EQ(Stored("region"), "81");
  EXPECT_EQ(app_.result.startPlace, "Monte Grappa");
  ASSERT_NE(frame_->Details(), nullptr);
  EXPECT_EQ(frame_->Details()->FieldText("Startplatz:"), "Monte Grappa");
}

TEST_F(FrameTest, CommandsAndCloseWaitWhileComputing) {
  bool wasComputing = false, closed = true;
  int computationsInside = 0;
  // This runs inside StartUp, while the first computation waits for the start place.
  hm::ScopedModalAnswer answer([&](wxDialog &) {
    // The start-place question comes while the computation still runs.
    wasComputing = frame_->Computing();
    computationsInside = frame_->Computations();
    // Both commands must be ignored here, which the count of 1 checked below shows.
    Command(hm::kCmdCalculate);
    Command(hm::kCmdFreeDistance);
    // The close is refused while computing and comes back once the computation ends.
    closed = frame_->Close();
    return static_cast<int>(wxID_CANCEL);
  });
  ASSERT_EQ(Start({"Hans Meier", ""}), 0);
  EXPECT_TRUE(wasComputing);
  EXPECT_FALSE(closed);
  EXPECT_EQ(computationsInside, 1);
  EXPECT_EQ(frame_->Computations(), 1);
  EXPECT_FALSE(frame_->Computing());
  // The close asked for meanwhile follows once the computation has ended.
  hmgui::RunPendingEvents();
  // The weak reference is null once the deferred close has deleted the frame.
  EXPECT_FALSE(frame_);
}

TEST_F(FrameTest, APilotOtherThanTheProfilesAsksAndCancelStopsTheComputation) {
  hm::ToolConfig().Write("Standard_name", "Müller");
  // Cancel is the answer to the box about a pilot other than the profile's.
  boxes_.answer = hm::MessageAnswer::Cancel;
  ASSERT_EQ(Start({"Hans Meier", "Fiesch"}), 0);
  EXPECT_TRUE(hmgui::Saw(boxes_, "Profil"));
  // Cancelling means no computation ran, so no claim was written and the result commands stay
  // disabled.
  EXPECT_EQ(frame_->Computations(), 0);
  EXPECT_FALSE(std::filesystem::exists(Claim()));
  for (int id : {hm::kCmdFreeDistance, hm::kCmdTriangle, hm::kCmdFaiTriangle, hm::kCmdCalculate})
    EXPECT_FALSE(Enabled(id)) << id;
  // The track stays shown, uncomputed.
  ASSERT_TRUE(frame_->View().Data().track);
  EXPECT_FALSE(frame_->View().Data().result);
}

TEST_F(FrameTest, AMatchingOrEmptyProfileNameAsksNothing) {
  // A profile name that matches the file's pilot, and an empty one, both go straight to a
  // computation.
  for (const char *name : {"Meier", ""}) {
    SCOPED_TRACE(name);
    hm::ToolConfig().Write("Standard_name", name);
    boxes_.boxes.clear();
    ASSERT_EQ(Start({"Hans Meier", "Fiesch"}), 0);
    EXPECT_FALSE(hmgui::Saw(boxes_, "Profil"));
    EXPECT_EQ(frame_->Computations(), 1);
    frame_->Destroy();
    hmgui::RunPendingEvents();
  }
}

TEST_F(FrameTest, AfterTheStartTheBestResultIsShownAndTheResultCommandsSwitchIt) {
  ASSERT_EQ(Start({"Hans Meier", "Fiesch"}), 0);
  for (int id : {hm::kCmdFreeDistance, hm::kCmdTriangle, hm::kCmdFaiTriangle, hm::kCmdCalculate})
    EXPECT_TRUE(Enabled(id)) << id;
  // The triangle course gives an FAI triangle as the best result, and it is shown first.
  EXPECT_EQ(app_.result.resultType, hm::kFaiTriangle);
  hm::TaskDlg *details = frame_->Details();
  ASSERT_NE(details, nullptr);
  EXPECT_TRUE(details->IsShown());
  EXPECT_TRUE(Checked(hm::kCmdShowDetails));
  EXPECT_EQ(details->FieldText(""), "FAI Dreieck");
  EXPECT_EQ(details->RowCount(), 4);
  // Kept so the claim can be compared after switching the result.
  const std::string faiClaim = ReadAll(Claim());

  Command(hm::kCmdFreeDistance);
  EXPECT_EQ(app_.result.resultType, hm::kFreeDistance);
  EXPECT_EQ(details->FieldText(""), wxString::FromUTF8("Freie Strecke (Flug über 3 Wendepunkte)"));
  EXPECT_EQ(details->Cell(0, 1), "Abflugpunkt - WP1");
  // Each result command rewrites the claim for the result it switches to.
  EXPECT_NE(ReadAll(Claim()), faiClaim);

  Command(hm::kCmdFaiTriangle);
  // Switching back gives the first claim again, byte for byte.
  EXPECT_EQ(ReadAll(Claim()), faiClaim);

  // "&Berechnen" computes again with the same outcome.
  Command(hm::kCmdCalculate);
  EXPECT_EQ(frame_->Computations(), 2);
  EXPECT_EQ(ReadAll(Claim()), faiClaim);
}

TEST_F(FrameTest, F12ShowsAndHidesTheFlightData) {
  ASSERT_EQ(Start({"Hans Meier", "Fiesch"}), 0);
  hm::TaskDlg *details = frame_->Details();
  ASSERT_NE(details, nullptr);
  // The handler reads show or hide from the event's int, so the check mark and SetInt are both set
  // as a click on a check item would set them.
  frame_->GetMenuBar()->Check(hm::kCmdShowDetails, false);
  wxCommandEvent hide(wxEVT_MENU, hm::kCmdShowDetails);
  hide.SetInt(0);
  frame_->ProcessWindowEvent(hide);
  EXPECT_FALSE(details->IsShown());
  wxCommandEvent show(wxEVT_MENU, hm::kCmdShowDetails);
  show.SetInt(1);
  frame_->ProcessWindowEvent(show);
  EXPECT_TRUE(details->IsShown());
  // The close box hides the dialog and clears the check mark.
  details->Close();
  EXPECT_FALSE(details->IsShown());
  EXPECT_FALSE(Checked(hm::kCmdShowDetails));
}

TEST_F(FrameTest, TheMenuShowsTheAccuracyAndFactorsInForce) {
  ASSERT_EQ(Start({"Hans Meier", "Fiesch"}), 0);
  // With no settings and no flag, accuracy 2 and factor set 0 are in force, and the menu checks
  // the matching items.
  EXPECT_EQ(app_.accuracyMode, 2);
  EXPECT_TRUE(Checked(hm::kCmdAccuracyExact));
  EXPECT_EQ(app_.factorSet, 0);
  EXPECT_TRUE(Checked(hm::kCmdFactorsXc));
  Command(hm::kCmdAccuracyFastest);
  EXPECT_EQ(app_.accuracyMode, 0);
  Command(hm::kCmdFactorsOlc);
  EXPECT_EQ(app_.factorSet, 1);
}

TEST_F(FrameTest, FactorsComeFromTheSettingsAndTheCommandLine) {
  // A stored "1" selects factor set 1, which gives the result a factor of 2.0.
  hm::ToolConfig().Write("competition", "1");
  ASSERT_EQ(Start({"Hans Meier", "Fiesch"}), 0);
  EXPECT_EQ(app_.factorSet, 1);
  EXPECT_TRUE(Checked(hm::kCmdFactorsOlc));
  EXPECT_DOUBLE_EQ(app_.result.factor, 2.0);
  frame_->Destroy();
  hmgui::RunPendingEvents();

  // "-XC" on the command line wins over the stored choice and gives set 0, with a factor of 1.4.
  ASSERT_EQ(Start({"Hans Meier", "Fiesch"}, {"-XC"}), 0);
  EXPECT_EQ(app_.factorSet, 0);
  EXPECT_TRUE(Checked(hm::kCmdFactorsXc));
  EXPECT_DOUBLE_EQ(app_.result.factor, 1.4);
}

TEST_F(FrameTest, ClosingStoresThePlaceAndTheFactors) {
  ASSERT_EQ(Start({"Hans Meier", "Fiesch"}, {"-OLC"}), 0);
  // The stored position reads as x, y, width and height, in that order.
  frame_->SetSize(30, 40, 640, 480);
  frame_->Close();
  hmgui::RunPendingEvents();
  EXPECT_FALSE(frame_);
  EXPECT_EQ(Stored("position"), "30 40 640 480");
  // The choice made by "-OLC" on the command line is what gets stored.
  EXPECT_EQ(Stored("competition"), "1");
  EXPECT_NE(Stored("tskposition"), "(absent)");
}

TEST_F(FrameTest, AnUnreadableOrTooShortFileEndsWith8AndStoresNothing) {
  // Removing the settings file also drops the position that SetUp wrote, so any later write would
  // show.
  std::filesystem::remove(hm::ToolConfig::UserFile());
  auto answer = RecordDialogs();
  struct Case {
    const char *what;
    std::string text;
    const char *caption;
  } cases[] = {
      {"not an IGC file", "hello\n", "Fehler !"},
      // Six fixes, two of them on the spot: four points stay.
      {"fewer than 5 points",
       "HFDTE150607\r\nB1000004700000N00800000EA0100001000\r\nB1000204700000N00800000EA0100001000\r\n"
       "B1000404701000N00801000EA0100001000\r\nB1000604702000N00802000EA0100001000\r\n"
       "B1001004702000N00802000EA0100001000\r\nB1001204703000N00803000EA0100001000\r\n",
       "Fehler !"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    boxes_.boxes.clear();
    auto path = hmgui::WriteFile(flights_.path(), "bad.igc", c.text);
    frame_ = new hm::ContestFrame(app_);
    // Without "-C" the start still reads the file and ends with 8.
    EXPECT_EQ(frame_->StartUp({"-f", path.string()}), 8);
    EXPECT_TRUE(hmgui::Saw(boxes_, c.caption));
    // Each failed frame is abandoned before it is destroyed, and the checks at the end find no
    // setting stored.
    frame_->Abandon();
    frame_->Destroy();
    hmgui::RunPendingEvents();
  }
  frame_ = new hm::ContestFrame(app_);
  EXPECT_EQ(frame_->StartUp({"-f", (flights_.path() / "missing.igc").string()}), 8);
  EXPECT_TRUE(hmgui::Saw(boxes_, "Fehler !"));
  frame_->Abandon();
  frame_->Destroy();
  hmgui::RunPendingEvents();
  EXPECT_EQ(Stored("position"), "(absent)");
  EXPECT_EQ(Stored("competition"), "(absent)");
  EXPECT_EQ(Stored("tskposition"), "(absent)");
}

TEST_F(FrameTest, TheFirstStartAsksForTheBasicSettingsBeforeReading) {
  // With no settings file this is a first start, and the basic settings dialog comes before any
  // file is read.
  std::filesystem::remove(hm::ToolConfig::UserFile());
  auto answer = RecordDialogs();
  frame_ = new hm::ContestFrame(app_);
  ASSERT_EQ(frame_->StartUp({"-C"}), 0);
  ASSERT_EQ(dialogs_.size(), 1u);
  EXPECT_EQ(dialogs_[0], "Grundeinstellungen");
  // Cancelling that dialog leaves the standard profile in the title, no message box, and nothing
  // to compute.
  EXPECT_EQ(frame_->GetTitle(), "Hollowmap - Standard");
  EXPECT_TRUE(boxes_.boxes.empty());
  EXPECT_FALSE(Enabled(hm::kCmdCalculate));
}

TEST_F(FrameTest, NoArgumentsAtAllShowsTheInformationBox) {
  frame_ = new hm::ContestFrame(app_);
  // With no arguments there is no file and no "-C", so exactly one information box is shown.
  ASSERT_EQ(frame_->StartUp({}), 0);
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].caption, "Information");
  EXPECT_EQ(boxes_.boxes[0].text, "Quillbar version of Hollowma called without valid parameters");
  EXPECT_EQ(frame_->GetTitle(), "Quillbar");
}

TEST_F(FrameTest, TheOutputFolderOfTheProfileWinsOverTheCommandLine) {
  qbtest::TempDir profileOut;
  // The output folder stored in the profile is used, and "-o" on the command line is ignored.
  hm::ToolConfig().Write("Standard_outputdir", profileOut.path().string());
  ASSERT_EQ(Start({"Hans Meier", "Fiesch"}), 0);
  EXPECT_TRUE(std::filesystem::exists(profileOut.path() / "flight.olc"));
  EXPECT_FALSE(std::filesystem::exists(Claim()));
}

}  // namespace
