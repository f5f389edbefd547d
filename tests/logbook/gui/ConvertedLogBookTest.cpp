// A log book converted from the old one by the converter program, as a
// user converts it, keeps the old country numbers: there Switzerland is 1,
// and 41 is another country or none. Its rules still mean Switzerland by
// its abbreviation CH: a new place is proposed and stored there, the
// country list marks it as the default, and an imported place in the Swiss
// grid's area without a country is stored there.
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/choice.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "app/QBRegKeys.h"
#include "app/QBIdentity.h"
#include "app/QBSetup.h"
#include "app/gui/QBMain.h"
#include "logbook/gui/QBCnDlg.h"
#include "logbook/gui/QBDbPrint.h"
#include "logbook/gui/QBDbTools.h"
#include "logbook/gui/QBDbase.h"
#include "logbook/gui/QBPlDlg.h"
#include "logbook/gui/QBRecDlg.h"
#include "logbook/gui/UDbGrid.h"
#include "platform/db/DbQuery.h"
#include "platform/langmod/RuntimeFiles.h"
#include "platform/langmod/ULangLib.h"
#include "support/GuiTest.h"
#include "support/OldLogbook.h"
#include "support/RecordingDialogs.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using namespace qbreg;

namespace {

struct convertedCaseT {
  const char *name;
  bool italyIs41;  // the old table also numbers Italy 41
};

void PrintTo(const convertedCaseT &c, std::ostream *os) { *os << c.name; }

class ConvertedLogBook : public GuiTest, public ::testing::WithParamInterface<convertedCaseT> {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    if (!fs::exists(qbtest::ProgramDir() / "qbdbconv")) GTEST_SKIP() << "qbdbconv is not built";
    qbtest::MakeProgramFolderWithLanguages(root_.path() / "program");
    SetProgramDir(root_.path() / "program");
    RegisterRecordDialogs();
    RegisterDbTools();
    units_ = Units();

    // The old log book in Quillbar's data folder, converted there by the
    // converter's silent run, which names the new file in the settings.
    data_ = home_.path() / "Documents" / "Quillbar";
    fs::create_directories(data_);
    qbtest::OldLogbook old = qbtest::SampleOldLogbook();
    if (GetParam().italyIs41)
      old.Table("QBCNTRY").Add({qbtest::Int(41), qbtest::Text("Italien"), qbtest::Text("I"), qbtest::Int(1)});
    old.Write(data_);
    qbIniFileT ini(kKeyQuillbar);
    ini.WriteString(kSecDesktop, kValDataDir, data_.string() + "/");
    ini.WriteString(kSecDesktop, kValLanguageDll, "QBWRESEN.DLL");
    const std::string cmd = "'" + (qbtest::ProgramDir() / "qbdbconv").string() + "' /auto /silent >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the converter failed: " << status;

    LoadGlobals(kKeyQuillbar);
    ASSERT_EQ(fs::path(qbPaths.Database), data_ / "Quillbar.qbdb");
    main_ = new TMainForm();
    main_->SetDatabaseWindowFactory(CreateDatabaseWindow);
    main_->Show();
    Pump();
    ASSERT_NE(MDIDbase, nullptr);
    ASSERT_TRUE(MDIDbase->DatabaseConnected());
  }
  void TearDown() override {
    if (wxTheApp && MainForm) {
      MainForm->Close(true);
      Pump();
      if (MainForm) MainForm->Destroy();
      Pump();
    }
    ReleaseGlobals();
    ReleaseLanguage();
    SetProgramDir({});
    for (int k = 0; k < kRecordKindCount; ++k) SetRecordCalls(static_cast<dbRecordKindET>(k), {});
    TMDIDbase::SetWindowCommand(dbWindowCommandET::wcExportEC, {});
    TMDIDbase::SetWindowCommand(dbWindowCommandET::wcImportEC, {});
    SetFlightStatisticsSource({});
    Units() = units_;
  }
  static void Pump() {
    for (int i = 0; i < 20; ++i) {
      wxTheApp->Yield(true);
      wxTheApp->ProcessPendingEvents();
      wxTheApp->ProcessIdle();
    }
  }
  static void Click(wxWindow *parent, const char *name) {
    wxWindow *w = parent->FindWindow(name);
    ASSERT_NE(w, nullptr) << name;
    wxCommandEvent e(wxEVT_BUTTON, w->GetId());
    e.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(e);
  }
  static void Type(wxWindow *parent, const char *name, const std::string &text) {
    auto *edit = dynamic_cast<wxTextCtrl *>(parent->FindWindow(name));
    ASSERT_NE(edit, nullptr) << name;
    edit->SetValue(wxString::FromUTF8(text.c_str()));  // sends the change event as typing does
  }
  long long Int(const std::string &sql, const std::string &param) {
    db::Query q(MDIDbase->LogBook().db);
    q.SetSQL(sql);
    q.SetParams({db::Value(param)});
    q.Open();
    return q.IsEmpty() ? -1 : q.FieldAt(0).AsInteger();
  }
  long long CountryOfPlace(const std::string &name) {
    return Int("SELECT PLCNNR FROM QBPLACE WHERE PLNAME = ?", name);
  }

  qbtest::TempHome home_;
  qbtest::TempDir root_;
  qbtest::ScopedRecordingDialogs boxes_;
  fs::path data_;
  TMainForm *main_ = nullptr;
  qbUnitsT units_;
};

TEST_P(ConvertedLogBook, NewAndImportedPlacesAreInItsSwitzerland) {
  ASSERT_EQ(Int("SELECT CNNR FROM QBCNTRY WHERE CNABBR = ?", "CH"), 1) << "the old numbers are kept";

  // A new place from the place list's Add command: proposed in Switzerland,
  // typed and stored there.
  MDIDbase->FocusList(dbListET::dlPlaceEC);
  std::string proposed = "<no dialog>";
  wxTheApp->CallAfter([&] {
    TPlaceDlg *dlg = PlaceDlg();
    if (!dlg) return;
    proposed = dlg->CountryList()->GetStringSelection().utf8_string();
    Type(dlg, "edName", "Wasserfallen");
    Type(dlg, "edElev", "1013");
    Type(dlg, "edLongi", "7.6581");
    Type(dlg, "edLati", "47.3725");
    Click(dlg, "btnStore");
    Click(dlg, "btnOk");
  });
  MDIDbase->RecordCommand(1);
  EXPECT_EQ(proposed, "1  Schweiz  CH");
  EXPECT_TRUE(boxes_->boxes.empty()) << boxes_->boxes.front().text;
  EXPECT_EQ(CountryOfPlace("Wasserfallen"), 1);

  // The country list marks Switzerland as the default, and no other.
  for (const auto &[nr, marked] : {std::pair{1, true}, std::pair{2, false}}) {
    MDIDbase->FocusList(dbListET::dlCntryEC);
    qbDbListT &countries = MDIDbase->List(dbListET::dlCntryEC);
    ASSERT_TRUE(countries.Query().Locate("CNNR", {db::Value(nr)})) << nr;
    MDIDbase->Grid(dbListET::dlCntryEC)->FollowQuery();
    int shown = -1;
    wxTheApp->CallAfter([&] {
      TCntryDlg *dlg = CntryDlg();
      if (!dlg) return;
      shown = dlg->DefaultMark()->GetValue() ? 1 : 0;
      dlg->EndModal(wxID_CANCEL);
    });
    MDIDbase->RecordCommand(0);
    EXPECT_EQ(shown, marked ? 1 : 0) << "country " << nr;
  }

  // The import of places without a country: those in the Swiss grid's
  // area, two given in grid km and two in degrees, are stored in
  // Switzerland; the one abroad in the default country, Switzerland too.
  MDIDbase->FocusList(dbListET::dlPlaceEC);
  const fs::path places = root_.path() / "places.txt";
  qbtest::WriteFileBytes(places,
                         "PLNAME\tPLELEV\tPLLONGI\tPLLATI\r\n"
                         "Amlikon\t434\t722.0\t268.0\r\n"
                         "Jungfraujoch\t3471\t641.5\t155.3\r\n"
                         "Samedan\t1707\t9.8842\t46.5340\r\n"
                         "Z\xC3\xBCrich\t408\t8.5417\t47.3769\r\n"
                         "Annecy\t448\t6.1058\t45.9290\r\n");
  boxes_->fileAnswers.push_back({{places.string()}, 0});
  main_->ExecuteAction(ActionET::acImport);
  Pump();
  EXPECT_TRUE(boxes_->boxes.empty()) << boxes_->boxes.front().text;
  for (const char *name : {"Amlikon", "Jungfraujoch", "Samedan", "Z\xC3\xBCrich", "Annecy"})
    EXPECT_EQ(CountryOfPlace(name), 1) << name;
}

INSTANTIATE_TEST_SUITE_P(OldTables, ConvertedLogBook,
                         ::testing::Values(convertedCaseT{"WithoutA41", false}, convertedCaseT{"ItalyIs41", true}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
