// Quillbar: the flight log book and instrument tool.
#include "app/QBCnvLib.h"
#include "app/QBIdentity.h"
#include "app/QBRegKeys.h"
#include "app/QBSetup.h"
#include "app/QBStartModel.h"
#include "app/gui/QBMain.h"
#include "app/gui/QBPrintCmds.h"
#include "logbook/gui/QBDbPrint.h"
#include "app/gui/QBResources.h"
#include "app/gui/QBSetupDlg.h"
#include "app/gui/QBStart.h"
#include "app/gui/QbShared.h"
#include "flight/QBFlightPrintLayout.h"
#include "flight/gui/QBFlight.h"
#include "flight/gui/QBPolar.h"
#include "instruments/FInstHub.h"
#include "flight/gui/QBIgcExchange.h"
#include "instruments/FInstWaypointDocs.h"
#include "instruments/families/FInstFamilies.h"
#include "instruments/L000/gui/FInstL0SetupForm.h"
#include "instruments/N000/gui/QBN0SetupForm.h"
#include "instruments/gui/FInstSetupDlg.h"
#include "instruments/M000/gui/FVarioM0Entry.h"
#include "instruments/gui/FFlRecDlg.h"
#include "logbook/gui/QBDbase.h"
#include "logbook/gui/QBDbTools.h"
#include "logbook/gui/QBRecDlg.h"
#include "logbook/QBLegacyWriter.h"
#include "platform/langmod/SystemLanguage.h"
#include "platform/langmod/ULangLib.h"
#include "util/UUserDialogs.h"
#include "util/UFileReplace.h"
#include "util/gui/UDeferredCall.h"
#include "util/gui/UWxDialogs.h"

#include <wx/app.h>
#include <wx/image.h>
#include <wx/timer.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>

namespace {

// The command images and the brand logo from the shared image lists.
class SharedImagesT : public MainImagesIntf {
 public:
  wxBitmap Image(int index, int pixels, bool disabled) const override {
    if (!dmShared) return {};
    const int size = pixels >= 32 ? 2 : pixels >= 24 ? 1 : 0;
    wxImageList &list = disabled ? dmShared->DisabledImagesForIconSize(size) : dmShared->ImagesForIconSize(size);
    if (index < 0 || index >= list.GetImageCount()) return {};
    return list.GetBitmap(index);
  }
  wxBitmap Logo() const override {
    return LoadBitmapResource(qbIdentity.SecondEdition ? kLogoSecondBrand : kLogoFirstBrand, wxSize(160, 40));
  }
};

// QUILLBAR_AUTOCLOSE_MS as milliseconds: none when unset or not a whole
// number (0 closes as soon as the events run).
std::optional<int> AutoCloseMs() {
  const char *text = std::getenv("QUILLBAR_AUTOCLOSE_MS");
  if (!text || !*text) return std::nullopt;
  int ms = 0;
  const char *end = text + std::strlen(text);
  auto [at, ec] = std::from_chars(text, end, ms);
  if (ec != std::errc() || at != end || ms < 0) return std::nullopt;
  return ms;
}

class QuillbarApp : public wxApp {
 public:
  bool OnInit() override {
    // A file that outgrows the file size limit is told as a full disk is.
    IgnoreFileSizeSignal();
    SetAppName("Quillbar");
    SetVendorName("Velmar");
    wxInitAllImageHandlers();
    // For unattended runs (the program's own tests): QUILLBAR_AUTOCLOSE_MS
    // closes the main window that long after the start, as the user would.
    // The time counts from here, so the boxes of the start-up (a language
    // module or settings that do not read) wait for no one: a box still
    // open then is closed, and a main window not built yet closes as soon
    // as it shows. Boxes that open after that, those of the close itself
    // (settings that cannot be saved) among them, are closed too. Each box
    // is also written to the error output, for the tests to read.
    const std::optional<int> ms = AutoCloseMs();
    InstallWxUserDialogs(ms.has_value());
    if (ms) {
      autoClose_.Bind(wxEVT_TIMER, [this](wxTimerEvent &) {
        autoCloseDue_ = true;
        if (AboutDlg) CloseSplash(0);
        autoClose_.StartOnce(100);
        if (MainForm && !closeAsked_) {
          closeAsked_ = true;
          MainForm->Close(false);
          return;
        }
        // No main window yet, or one that closes: the box that holds it
        // closes, and so does each one after it.
        UserDialogs().CloseOpenBoxes();
      });
      autoClose_.StartOnce(*ms);
    }
    SetApplicationTitle("Quillbar for Windows \u00ae");
    QBGlobalStartUp([] { return ReadEditionValue(qbreg::kKeyQuillbar); });
    // Display texts follow the user's number and time formats.
    SetCnvLocale(UserLocaleFromEnvironment());
    // The page layout dialog previews the flight print's own layout.
    InstallFlightPrintLayout();
    // The system's words (its error texts, the toolkit's dialogs) in the
    // language of the language module, from its first box on.
    LoadGlobals(qbreg::kKeyQuillbar, [this] {
      const LangModuleCT *module = PrimaryLangModule();
      systemLanguage_.emplace(module ? module->LanguageId() : 0);
    });
    ShowSplash();
    SplashMessage(GetLangStr(52) + "...");
    // The bars of the main window take their images from the shared lists.
    dmShared = std::make_unique<TdmShared>();

    auto *main = new TMainForm(std::make_shared<SharedImagesT>());
    main->SetIcons(ApplicationIcons());
    main->SetSplashHooks([](const std::string &text) { SplashMessage(text); },
                         [](int ms) { CloseSplash(static_cast<std::uint16_t>(ms)); });
    // The instrument routines built into the program fill the type table.
    RegisterInstFamilyRoutines();
    RegisterL0SetupForm([](int context) {
      if (MainForm) MainForm->ShowHelp(context);
    });
    RegisterVarioN0Setup();
    RegisterVarioM0Setup([]() -> printerT * { return MainForm ? &MainForm->Printer() : nullptr; });
    RegisterInstSetupDlg({[](int context) {
                            if (MainForm) MainForm->ShowHelp(context);
                          },
                          []() -> printerT * { return MainForm ? &MainForm->Printer() : nullptr; }});
    InstallFlightDownloads(*main, [](bool open) {
      if (MainForm) MainForm->SetFlightListOpen(open);
    });
    main->SetActionHandler(ActionET::acReceive, [](TMainForm &) { ReceiveFlights(false); }, ReceiveAvailable);
    main->SetActionHandler(ActionET::acOpenFile, [](TMainForm &) { ReceiveFlights(true); });
    main->SetActionHandler(ActionET::acSystemSetup, [](TMainForm &) { ExecuteSetupDialog(); });
    main->SetActionHandler(ActionET::acVarioSetup, [](TMainForm &m) { ExecuteInstrumentSetup(&m); },
                           [] { return InstrumentSetupAvailable(Globals().VarioType); });
    main->SetActionHandler(ActionET::acAbout, [](TMainForm &) { ShowAboutBox(); });
    InstallPrintCommands(*main);
    RegisterListPrinting();
    RegisterDbTools();
    RegisterLegacyImports();
    main->SetActionHandler(ActionET::acDbPack, [](TMainForm &) {
      if (MDIDbase) MDIDbase->PackDatabase();
    });
    main->SetActionHandler(ActionET::acDbBackup, [](TMainForm &) {
      if (MDIDbase) MDIDbase->BackupDatabase();
    });
    SetSettingsChangedHandler([] {
      if (MainForm) MainForm->SettingsChanged();
    });
    SetSetupHelpHandler([](int context) {
      if (MainForm) MainForm->ShowHelp(context);
    });
    main->SetDatabaseWindowFactory(CreateDatabaseWindow);
    RegisterRecordDialogs();
    RegisterFlightWindow();
    RegisterPolarWindow();
    main->SetActionHandler(ActionET::acNewPolar, [](TMainForm &) {
      int nr = 0;
      OpenPolarWindow(nr, 1);
    });
    RegisterIgcExchange();
    main->SetActionHandler(ActionET::acOlc, [](TMainForm &m) { IgcFileOlcTool(&m); });
    main->SetActionHandler(ActionET::acGoogleEarth, [](TMainForm &) { IgcFileGoogleEarth(); });
    main->SetActionHandler(ActionET::acNew, [](TMainForm &) {
      int nr = 0;
      OpenFlightWindow(nr, 1);
    });
    FlightListServices().openFlightWindow = [](int &nr, int mode) { OpenFlightWindow(nr, mode); };
    SetCourseExport(SaveCourseAsWaypoints);
    SetTopWindow(main);
    main->Show();
    if (autoCloseDue_) {
      closeAsked_ = true;
      CallAfterOn(*main, [main] { main->Close(false); });
    }
    return true;
  }

  int OnExit() override {
    dmShared.reset();
    ReleaseGlobals();
    systemLanguage_.reset();
    return wxApp::OnExit();
  }

  // What escapes a handler: one error box titled with the application
  // title, and the program goes on.
  bool OnExceptionInMainLoop() override {
    ShowEscapedException();
    return true;
  }

 private:
  std::optional<systemLanguageCT> systemLanguage_;
  wxTimer autoClose_;
  bool autoCloseDue_ = false;
  bool closeAsked_ = false;
};

}  // namespace

wxIMPLEMENT_APP(QuillbarApp);
