// Quillbar: the flight log book and instrument tool.
#include "app/QBCnvLib.h"
#include "app/QBIdentity.h"
#include "app/QBRegKeys.h"
#include "app/QBSetup.h"
#include "app/gui/QBMain.h"
#include "logbook/gui/QBDbase.h"
#include "platform/langmod/RuntimeFiles.h"
#include "util/UUserDialogs.h"
#include "util/gui/UWxDialogs.h"

#include <wx/app.h>
#include <wx/image.h>
#include <wx/timer.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>

namespace {

// The command images from the program folder: icons/16/NN.png for the
// designed list, QBWIcon/24 and QBWIcon/32 for the icon module.
class FileImagesT : public MainImagesIntf {
 public:
  wxBitmap Image(int index, int pixels, bool disabled) const override {
    auto key = std::make_tuple(index, pixels, disabled);
    auto it = cache_.find(key);
    if (it != cache_.end()) return it->second;
    char name[16];
    std::snprintf(name, sizeof name, "%02d.png", index);
    std::filesystem::path file = pixels == 16 ? ProgramDir() / "icons" / "16" / name
                                              : ProgramDir() / "QBWIcon" / std::to_string(pixels) / name;
    wxBitmap bmp;
    wxImage img;
    if (std::filesystem::exists(file) && img.LoadFile(wxString::FromUTF8(file.string()), wxBITMAP_TYPE_PNG)) {
      if (disabled) img = img.ConvertToDisabled();
      bmp = wxBitmap(img);
    }
    cache_[key] = bmp;
    return bmp;
  }

 private:
  mutable std::map<std::tuple<int, int, bool>, wxBitmap> cache_;
};

class QuillbarApp : public wxApp {
 public:
  bool OnInit() override {
    SetAppName("Quillbar");
    SetVendorName("Velmar");
    wxInitAllImageHandlers();
    InstallWxUserDialogs();
    SetApplicationTitle("Quillbar for Windows \u00ae");
    QBGlobalStartUp([] { return ReadEditionValue(qbreg::kKeyQuillbar); });
    // Display texts follow the user's number and time formats.
    SetCnvLocale(UserLocaleFromEnvironment());
    LoadGlobals(qbreg::kKeyQuillbar);
    auto *main = new TMainForm(std::make_shared<FileImagesT>());
    main->SetDatabaseWindowFactory(CreateDatabaseWindow);
    SetTopWindow(main);
    main->Show();
    // For unattended runs (the program's own tests): QUILLBAR_AUTOCLOSE_MS
    // closes the main window that long after the start, as the user would.
    if (const char *ms = std::getenv("QUILLBAR_AUTOCLOSE_MS"); ms && std::atoi(ms) > 0) {
      autoClose_.Bind(wxEVT_TIMER, [](wxTimerEvent &) {
        if (MainForm) MainForm->Close(false);
      });
      autoClose_.StartOnce(std::atoi(ms));
    }
    return true;
  }

  int OnExit() override {
    ReleaseGlobals();
    return wxApp::OnExit();
  }

  // What escapes a handler: one error box titled with the application
  // title, and the program goes on.
  wxTimer autoClose_;

  bool OnExceptionInMainLoop() override {
    try {
      throw;
    } catch (const std::exception &e) {
      ShowMessage(e.what(), MsgIconET::miErrorEC);
    } catch (...) {
      ShowMessage("Unknown error", MsgIconET::miErrorEC);
    }
    return true;
  }
};

}  // namespace

wxIMPLEMENT_APP(QuillbarApp);
