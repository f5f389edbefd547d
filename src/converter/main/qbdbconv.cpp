// QBDBCONV: converts the old dBase log book into a new log book file.
//   qbdbconv [/auto] [/silent]      ("-auto" and "-silent" are read the same)
// Exit code 0 when the last conversion copied every table (or none ran),
// 1 when it failed or could not start.
#include "app/QBCnvLib.h"
#include "app/QBRegKeys.h"
#include "converter/QBConvMain.h"
#include "converter/gui/QBConvMainForm.h"
#include "util/UFileReplace.h"
#include "util/UUserDialogs.h"
#include "util/gui/UWxDialogs.h"

#include <wx/app.h>
#include <wx/image.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class QbDbConvApp : public wxApp {
 public:
  // The base OnInit is left out on purpose: its command line parser would
  // refuse "-auto" as an unknown option.
  bool OnInit() override {
    // A file that outgrows the file size limit is told as a full disk is.
    IgnoreFileSizeSignal();
    SetAppName("QBDBCONV");
    SetVendorName("Velmar");
    wxInitAllImageHandlers();
    InstallWxUserDialogs();
    SetApplicationTitle("Quillbar Database Converter Program");
    SetCnvLocale(UserLocaleFromEnvironment());
    SetDateFormat(SystemDateFormat());

    std::vector<std::string> params;
    for (int i = 1; i < argc; ++i) params.push_back(argv[i].utf8_string());
    model_ = std::make_shared<ConvMainModelT>(qbreg::kKeyQuillbar);
    auto *frame = new TfrmMain(model_, params);
    SetTopWindow(frame);
    if (!(model_->AutoRun() && model_->Silent())) frame->Show();
    return true;
  }

  int OnRun() override {
    int rc = wxApp::OnRun();
    return rc != 0 ? rc : (model_ ? model_->ExitCode() : 0);
  }

  // What escapes a handler: one error box titled with the application
  // title, and the program goes on.
  bool OnExceptionInMainLoop() override {
    ShowEscapedException();
    return true;
  }

 private:
  std::shared_ptr<ConvMainModelT> model_;
};

}  // namespace

wxIMPLEMENT_APP(QbDbConvApp);
