// A new log book, made as the program makes it (the first start copies the
// built seed into the data folder), holds the glider types and the
// countries, in the program's language: the glider dialog's type list
// offers the types, the country list shows the countries. Its country
// numbers mean what the program's rules mean by them: a new place is
// proposed in the default country, Switzerland, and an imported place in the
// Swiss grid's area is stored in Switzerland.
//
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
#include <vector>

#include "app/QBIdentity.h"
#include "app/QBRegKeys.h"
#include "app/QBSetup.h"
#include "app/gui/QBMain.h"
#include "logbook/QBDbaseCalls.h"
#include "logbook/gui/QBCnDlg.h"
#include "logbook/gui/QBDbPrint.h"
#include "logbook/gui/QBDbTools.h"
#include "logbook/gui/QBDbase.h"
#include "logbook/gui/QBGlDlg.h"
#include "logbook/gui/QBPlDlg.h"
#include "logbook/gui/QBRecDlg.h"
#include "logbook/gui/UDbGrid.h"
#include "platform/db/DbQuery.h"
#include "platform/langmod/RuntimeFiles.h"
#include "platform/langmod/ULangLib.h"
#include "support/GuiDriver.h"
#include "support/GuiTest.h"
#include "support/OldLogbook.h"
#include "support/RecordingDialogs.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using namespace qbreg;

namespace {

// The main window with the database window on a log book, the record
// dialogs and the import registered, texts in `module`.
class LogBookWindow : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    qbtest::MakeProgramFolderWithLanguages(root_.path() / "program");
    SetProgramDir(root_.path() / "program");
    RegisterRecordDialogs();
    RegisterDbTools();
    units_ = Units();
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
  // The text of the row of the list `kind` whose `keyField` cell reads
  // `key`, in column `field`; "<none>" without such a row.
  static std::string CellBeside(dbListET kind, const char *keyField, const std::string &key, const char *field) {
    qbDbListT &list = MDIDbase->List(kind);
    TDbGrid *grid = MDIDbase->Grid(kind);
    int keyColumn = -1, column = -1;
    for (size_t c = 0; c < grid->Columns().size(); ++c) {
      if (grid->Columns()[c].field == list.FieldOf(list.DefIndexOf(keyField))) keyColumn = static_cast<int>(c);
      if (grid->Columns()[c].field == list.FieldOf(list.DefIndexOf(field))) column = static_cast<int>(c);
    }
    if (keyColumn < 0 || column < 0) return "<no column>";
    for (int row = 0; row < grid->GetNumberRows(); ++row)
      if (grid->CellText(row, keyColumn) == key) return grid->CellText(row, column);
    return "<none>";
  }

  // The settings read in the language `module`, with the main and database
  // window on the log book they name (a first start without one).
  TMainForm *Start(const char *module) {
    qbIniFileT(kKeyQuillbar).WriteString(kSecDesktop, kValLanguageDll, module);
    LoadGlobals(kKeyQuillbar);
    auto *main = new TMainForm();
    main->SetDatabaseWindowFactory(CreateDatabaseWindow);
    main->Show();
    Pump();
    return main;
  }
  // The country item the place dialog shows selected when `open` runs it;
  // `then` runs in the dialog before it is cancelled (or closed by `then`).
  // "<no dialog>" when it did not come.
  static std::string ProposedCountry(const std::function<void()> &open,
                                     const std::function<void(TPlaceDlg &)> &then = {}) {
    std::string shown = "<no dialog>";
    wxTheApp->CallAfter([&] {
      TPlaceDlg *dlg = PlaceDlg();
      if (!dlg) return;
      shown = dlg->CountryList()->GetStringSelection().utf8_string();
      if (then) then(*dlg);
      if (dlg->IsModal()) dlg->EndModal(wxID_CANCEL);
    });
    open();
    return shown;
  }
  // The places of `text` (a place list's export) imported into the place
  // list as the import command does it.
  void ImportPlaces(TMainForm &main, const std::string &text) {
    MDIDbase->FocusList(dbListET::dlPlaceEC);
    const fs::path places = root_.path() / "places.txt";
    qbtest::WriteFileBytes(places, text);
    boxes_->fileAnswers.push_back({{places.string()}, 0});
    main.ExecuteAction(ActionET::acImport);
    Pump();
  }

  qbtest::TempHome home_;
  qbtest::TempDir root_;
  qbtest::ScopedRecordingDialogs boxes_;
  qbUnitsT units_;
};

struct seedCaseT {
  const char *name;
  const char *module;
  std::vector<std::string> types;                              // the glider dialog's type list, as listed
  std::vector<std::pair<std::string, std::string>> countries;  // abbreviation, name
  const char *switzerland;  // the place dialog's country item of Switzerland
};

void PrintTo(const seedCaseT &c, std::ostream *os) { *os << c.name; }

class SeedLogBook : public LogBookWindow, public ::testing::WithParamInterface<seedCaseT> {
 protected:
  void SetUp() override {
    LogBookWindow::SetUp();
    if (IsSkipped()) return;
    ASSERT_TRUE(fs::exists(qbtest::RuntimeDataDir() / "Quillbar.qbdb")) << "the seed log book is not built";
    fs::copy(qbtest::RuntimeDataDir(), root_.path() / "Data", fs::copy_options::recursive);
  }
  // A first start in the case's language, with its main and database window.
  TMainForm *FirstStart(const seedCaseT &c) { return Start(c.module); }
};

TEST_P(SeedLogBook, FirstStartsLogBookOffersGliderTypesAndCountries) {
  const seedCaseT &c = GetParam();
  // A first start: no data folder, no log book named yet.
  FirstStart(c);
  const fs::path logBook = home_.path() / "Documents" / "Quillbar" / "Quillbar.qbdb";
  ASSERT_EQ(fs::path(qbPaths.Database), logBook);
  ASSERT_TRUE(fs::exists(logBook));
  ASSERT_NE(MDIDbase, nullptr);
  EXPECT_TRUE(boxes_->boxes.empty()) << boxes_->boxes.front().text;

  // The glider dialog of a new glider: a type to pick besides none.
  std::vector<std::string> types;
  MDIDbase->FocusList(dbListET::dlGliderEC);
  wxTheApp->CallAfter([&] {
    TGliderDlg *dlg = GliderDlg();
    if (!dlg) return;
    for (unsigned i = 0; i < dlg->TypeList()->GetCount(); ++i)
      types.push_back(dlg->TypeList()->GetString(i).utf8_string());
    dlg->EndModal(wxID_CANCEL);
  });
  MDIDbase->RecordCommand(1);
  EXPECT_EQ(types, c.types);

  // The countries, by their ISO codes, named in the program's language.
  EXPECT_EQ(MDIDbase->Grid(dbListET::dlCntryEC)->GetNumberRows(), 249);
  for (const auto &[abbr, name] : c.countries)
    EXPECT_EQ(CellBeside(dbListET::dlCntryEC, "CNABBR", abbr, "CNNAME"), name) << abbr;
}

TEST_P(SeedLogBook, NewAndImportedPlacesAreInSwitzerland) {
  const seedCaseT &c = GetParam();
  TMainForm *main = FirstStart(c);
  ASSERT_NE(MDIDbase, nullptr);
  ASSERT_TRUE(MDIDbase->DatabaseConnected());

  // A new place from the place list's Add command, and one for the take-off
  // of a flight in eastern Switzerland: both proposed in Switzerland.
  MDIDbase->FocusList(dbListET::dlPlaceEC);
  EXPECT_EQ(ProposedCountry([] { MDIDbase->RecordCommand(1); }), c.switzerland);
  flWPRecT takeOff;
  takeOff.wpKind = wkStartEC;
  takeOff.wpLon = 9.69;
  takeOff.wpLat = 47.0;
  int placeNr = 0;
  EXPECT_EQ(ProposedCountry([&] { SelectFlightPointPlace(placeNr, 1, takeOff, 1650); }), c.switzerland);

  // The import of places without a country: the one in the Swiss grid's
  // area is stored in Switzerland, the other in the default country, here
  // made another one.
  db::Query q(MDIDbase->LogBook().db);
  q.SetSQL("SELECT CNNR FROM QBCNTRY WHERE CNABBR = 'AT'");
  q.Open();
  ASSERT_FALSE(q.Eof());
  Globals().DefCntry = static_cast<int>(q.FieldAt(0).AsInteger());
  q.Close();
  ImportPlaces(*main,
               "PLNAME\tPLELEV\tPLLONGI\tPLLATI\r\n"
               "Hoher Kasten\t1791\t9.4847\t47.2836\r\n"
               "Emberger Alm\t1760\t12.9178\t46.7578\r\n");
  EXPECT_TRUE(boxes_->boxes.empty()) << boxes_->boxes.front().text;
  EXPECT_EQ(CellBeside(dbListET::dlPlaceEC, "PLNAME", "Hoher Kasten", "CNABBR"), "CH");
  EXPECT_EQ(CellBeside(dbListET::dlPlaceEC, "PLNAME", "Emberger Alm", "CNABBR"), "AT");
}

INSTANTIATE_TEST_SUITE_P(
    Languages, SeedLogBook,
    ::testing::Values(
        seedCaseT{"German",
                  "QBWResGE.dll",
                  {"", "Gleitschirm (GS)", "Hängegleiter (HG)", "Starrflügler (SF)", "Tandem-Gleitschirm (Tandem)"},
                  {{"CH", "Schweiz"}, {"DE", "Deutschland"}, {"AT", "Österreich"}, {"ZA", "Südafrika"}},
                  "41  Schweiz  CH"},
        seedCaseT{"English",
                  "QBWResEN.dll",
                  {"", "Hang glider (HG)", "Paraglider (PG)", "Rigid wing (RW)", "Tandem paraglider (Tandem)"},
                  {{"CH", "Switzerland"},
                   {"DE", "Germany"},
                   {"SH", "Saint Helena, Ascension and Tristan da Cunha"},
                   {"GS", "South Georgia and the South Sandwich Islands"}},
                  "41  Switzerland  CH"}),
    [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- a converted log book

struct convertedCaseT {
  const char *name;
  bool italyIs41;  // the old table also numbers Italy 41
};

void PrintTo(const convertedCaseT &c, std::ostream *os) { *os << c.name; }

class ConvertedLogBook : public LogBookWindow, public ::testing::WithParamInterface<convertedCaseT> {
 protected:
  void SetUp() override {
    LogBookWindow::SetUp();
    if (IsSkipped()) return;
    if (!fs::exists(qbtest::ProgramDir() / "qbdbconv")) GTEST_SKIP() << "qbdbconv is not built";
    // The old log book in Quillbar's data folder, converted there by the
    // converter's silent run, which names the new file in the settings.
    const fs::path data = home_.path() / "Documents" / "Quillbar";
    fs::create_directories(data);
    qbtest::OldLogbook old = qbtest::SampleOldLogbook();
    if (GetParam().italyIs41)
      old.Table("QBCNTRY").Add({qbtest::Int(41), qbtest::Text("Italien"), qbtest::Text("I"), qbtest::Int(1)});
    old.Write(data);
    qbIniFileT(kKeyQuillbar).WriteString(kSecDesktop, kValDataDir, data.string() + "/");
    const std::string cmd = "'" + (qbtest::ProgramDir() / "qbdbconv").string() + "' /auto /silent >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the converter failed: " << status;
    main_ = Start("QBWRESEN.DLL");
    ASSERT_EQ(fs::path(qbPaths.Database), data / "Quillbar.qbdb");
    ASSERT_NE(MDIDbase, nullptr);
    ASSERT_TRUE(MDIDbase->DatabaseConnected());
  }
  long long Number(const std::string &sql, const std::string &param) {
    db::Query q(MDIDbase->LogBook().db);
    q.SetSQL(sql);
    q.SetParams({db::Value(param)});
    q.Open();
    return q.IsEmpty() ? -1 : q.FieldAt(0).AsInteger();
  }
  long long CountryOfPlace(const std::string &name) {
    return Number("SELECT PLCNNR FROM QBPLACE WHERE PLNAME = ?", name);
  }
  // Types into the edit `name` of `dlg` as the user does (the change event
  // comes), or clicks its button `name`.
  static void Type(wxWindow &dlg, const char *name, const std::string &text) {
    auto *edit = dynamic_cast<wxTextCtrl *>(dlg.FindWindow(name));
    ASSERT_NE(edit, nullptr) << name;
    edit->SetValue(wxString::FromUTF8(text.c_str()));
  }
  static void Click(wxWindow &dlg, const char *name) {
    wxWindow *w = dlg.FindWindow(name);
    ASSERT_NE(w, nullptr) << name;
    wxCommandEvent e(wxEVT_BUTTON, w->GetId());
    e.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(e);
  }

  TMainForm *main_ = nullptr;
};

TEST_P(ConvertedLogBook, NewAndImportedPlacesAreInItsSwitzerland) {
  ASSERT_EQ(Number("SELECT CNNR FROM QBCNTRY WHERE CNABBR = ?", "CH"), 1) << "the old numbers are kept";

  // A new place from the place list's Add command: proposed in Switzerland,
  // typed and stored there.
  MDIDbase->FocusList(dbListET::dlPlaceEC);
  EXPECT_EQ(ProposedCountry([] { MDIDbase->RecordCommand(1); },
                            [](TPlaceDlg &dlg) {
                              Type(dlg, "edName", "Wasserfallen");
                              Type(dlg, "edElev", "1013");
                              Type(dlg, "edLongi", "7.6581");
                              Type(dlg, "edLati", "47.3725");
                              Click(dlg, "btnStore");
                              Click(dlg, "btnOk");
                            }),
            "1  Schweiz  CH");
  EXPECT_TRUE(boxes_->boxes.empty()) << boxes_->boxes.front().text;
  EXPECT_EQ(CountryOfPlace("Wasserfallen"), 1);

  // The country list marks Switzerland as the default, and no other.
  for (const auto &[nr, marked] : {std::pair{1, true}, std::pair{2, false}}) {
    MDIDbase->FocusList(dbListET::dlCntryEC);
    ASSERT_TRUE(MDIDbase->List(dbListET::dlCntryEC).Query().Locate("CNNR", {db::Value(nr)})) << nr;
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
  ImportPlaces(*main_,
               "PLNAME\tPLELEV\tPLLONGI\tPLLATI\r\n"
               "Amlikon\t434\t722.0\t268.0\r\n"
               "Jungfraujoch\t3471\t641.5\t155.3\r\n"
               "Samedan\t1707\t9.8842\t46.5340\r\n"
               "Z\xC3\xBCrich\t408\t8.5417\t47.3769\r\n"
               "Annecy\t448\t6.1058\t45.9290\r\n");
  EXPECT_TRUE(boxes_->boxes.empty()) << boxes_->boxes.front().text;
  for (const char *name : {"Amlikon", "Jungfraujoch", "Samedan", "Z\xC3\xBCrich", "Annecy"})
    EXPECT_EQ(CellBeside(dbListET::dlPlaceEC, "PLNAME", name, "CNABBR"), "CH") << name;
}

INSTANTIATE_TEST_SUITE_P(OldTables, ConvertedLogBook,
                         ::testing::Values(convertedCaseT{"WithoutA41", false}, convertedCaseT{"ItalyIs41", true}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
