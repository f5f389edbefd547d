// A new log book, made as the program makes it (the first start copies the
// built seed into the data folder), holds the glider types and the
// countries, in the program's language: the glider dialog's type list
// offers the types, the country list shows the countries. Its country
// numbers mean what the program's rules mean by them: a new place is
// proposed in the default country, Switzerland, and an imported place in the
// Swiss grid's area is stored in Switzerland.
#include <wx/app.h>
#include <wx/choice.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/QBIdentity.h"
#include "app/QBRegKeys.h"
#include "app/QBSetup.h"
#include "app/gui/QBMain.h"
#include "logbook/QBDbaseCalls.h"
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
#include "support/RecordingDialogs.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;
using namespace qbreg;

namespace {

struct seedCaseT {
  const char *name;
  const char *module;
  std::vector<std::string> types;                              // the glider dialog's type list, as listed
  std::vector<std::pair<std::string, std::string>> countries;  // abbreviation, name
  const char *switzerland;  // the place dialog's country item of Switzerland
};

void PrintTo(const seedCaseT &c, std::ostream *os) { *os << c.name; }

class SeedLogBook : public GuiTest, public ::testing::WithParamInterface<seedCaseT> {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    if (IsSkipped()) return;
    qbtest::MakeProgramFolderWithLanguages(root_.path() / "program");
    ASSERT_TRUE(fs::exists(qbtest::RuntimeDataDir() / "Quillbar.qbdb")) << "the seed log book is not built";
    fs::copy(qbtest::RuntimeDataDir(), root_.path() / "Data", fs::copy_options::recursive);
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

  // A first start in the case's language, with its main and database window.
  TMainForm *FirstStart(const seedCaseT &c) {
    qbIniFileT(kKeyQuillbar).WriteString(kSecDesktop, kValLanguageDll, c.module);
    LoadGlobals(kKeyQuillbar);
    auto *main = new TMainForm();
    main->SetDatabaseWindowFactory(CreateDatabaseWindow);
    main->Show();
    Pump();
    return main;
  }
  // The country item the place dialog shows selected when `open` runs it
  // (then cancelled); "<no dialog>" when it did not come.
  static std::string ProposedCountry(const std::function<void()> &open) {
    std::string shown = "<no dialog>";
    wxTheApp->CallAfter([&] {
      TPlaceDlg *dlg = PlaceDlg();
      if (!dlg) return;
      shown = dlg->CountryList()->GetStringSelection().utf8_string();
      dlg->EndModal(wxID_CANCEL);
    });
    open();
    return shown;
  }

  qbtest::TempHome home_;
  qbtest::TempDir root_;
  qbtest::ScopedRecordingDialogs boxes_;
  qbUnitsT units_;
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
  const fs::path places = root_.path() / "places.txt";
  qbtest::WriteFileBytes(places,
                         "PLNAME\tPLELEV\tPLLONGI\tPLLATI\r\n"
                         "Hoher Kasten\t1791\t9.4847\t47.2836\r\n"
                         "Emberger Alm\t1760\t12.9178\t46.7578\r\n");
  boxes_->fileAnswers.push_back({{places.string()}, 0});
  main->ExecuteAction(ActionET::acImport);
  Pump();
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

}  // namespace
