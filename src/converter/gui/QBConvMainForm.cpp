/*
 * Ties a ConvMainModelT, which holds the paths, the busy flag and the auto-run settings, to a
 * DbConverterCT that converts on the window's own thread. The constructor binds the four commands,
 * and their enabled state always comes from CanRun, both on update-UI events and in UpdateActions.
 * DoOnConvert runs the conversion with run_ as its operation, and run_ yields to the event loop
 * after every record. That lets the log repaint and the close handler run in the middle of a run,
 * while the busy flag keeps commands off and makes a close wait. In auto mode the application's
 * idle event starts exactly one run.
 */
#include "converter/gui/QBConvMainForm.h"

#include "converter/gui/USelectFolder.h"
#include "util/USafeFormat.h"
#include "util/UUserDialogs.h"

#include <wx/app.h>
#include <wx/icon.h>
#include <wx/utils.h>
#include <wx/xrc/xmlres.h>

#include <cstdio>
#include <exception>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Used for every path and log line the window shows.
wxString W(const std::string &s) {
  wxString w = wxString::FromUTF8(s);
  // A file name that is no UTF-8 still shows, byte for byte.
  if (w.empty() && !s.empty()) w = wxString::From8BitData(s.data(), s.size());
  return w;
}

// The command ids that get update-UI handlers and that UpdateActions enables or disables.
const char *const kActions[] = {"acConvertFrom", "acConvertTo", "acConvert", "acFileExit"};

}  // namespace

const char *const TfrmMain::kBusyCloseText =
    "The database is being converted.\nThe window can be closed when the conversion has ended.";

TfrmMain::TfrmMain(std::shared_ptr<ConvMainModelT> model, const std::vector<std::string> &params)
    : llFormT<TfrmMainBase>(nullptr), model_(std::move(model)) {
  // Each log line reaches the edit control as soon as it is added; it shows at the next yield.
  converter_.onLine = [this](const std::string &line) { AddLogLine(line); };

  Bind(wxEVT_TOOL, [this](wxCommandEvent &) { DoOnConvertFrom(); }, XRCID("acConvertFrom"));
  Bind(wxEVT_TOOL, [this](wxCommandEvent &) { DoOnConvertTo(); }, XRCID("acConvertTo"));
  Bind(wxEVT_TOOL, [this](wxCommandEvent &) { DoOnConvert(); }, XRCID("acConvert"));
  Bind(wxEVT_TOOL, [this](wxCommandEvent &) { Close(); }, XRCID("acFileExit"));
  for (const char *action : kActions) Bind(wxEVT_UPDATE_UI, &TfrmMain::DoOnAmMainUpdate, this, XRCID(action));
  Bind(wxEVT_CLOSE_WINDOW, &TfrmMain::DoOnFormClose, this);
  // Bound on the application, not the window, so the destructor must unbind it, or idle events
  // would reach a destroyed window.
  if (wxTheApp) wxTheApp->Bind(wxEVT_IDLE, &TfrmMain::AppEventsIdle, this);

  if (imgLogo->GetBitmap().IsOk()) {
    wxIcon icon;
    icon.CopyFromBitmap(imgLogo->GetBitmap());
    SetIcon(icon);
  }
  DoOnFormCreate(params);
  Centre();
}

TfrmMain::~TfrmMain() {
  if (wxTheApp) wxTheApp->Unbind(wxEVT_IDLE, &TfrmMain::AppEventsIdle, this);
}

void TfrmMain::DoOnFormCreate(const std::vector<std::string> &params) {
  SetTitle(W(ApplicationTitle()));
  edLog->Clear();
  stSrcPath->SetLabelText(wxString());
  stDstPath->SetLabelText(wxString());
  model_->FormCreate(params);
  ShowPaths();
  UpdateActions();
  // Requests an idle event so AppEventsIdle can start the auto run without any user input.
  if (model_->AutoRun()) wxWakeUpIdle();
}

void TfrmMain::RunEnded(bool ok) {
  model_->SetBusy(false);
  // A non-empty result is the reason the log book could not be named in Quillbar's settings.
  const std::string failure = model_->RunEnded(ok, converter_.WholeInPlace());
  UpdateActions();
  if (!failure.empty()) {
    std::string text = "The log book could not be named in Quillbar's settings:\n" + failure;
    // An unattended run shows no box that would wait for a click.
    if (model_->AutoRun() && model_->Silent())
      std::fprintf(stderr, "%s\n", text.c_str());
    else
      ShowMessage(text, MsgIconET::miErrorEC);
  }
}

void TfrmMain::ShowPaths() {
  stSrcPath->SetLabelText(W(model_->Source()));
  stSrcPath->SetToolTip(W(model_->Source()));
  stDstPath->SetLabelText(W(model_->Destination()));
  stDstPath->SetToolTip(W(model_->Destination()));
  pnMain->Layout();
}

bool TfrmMain::CanRun(int id) const {
  if (id == XRCID("acConvertFrom")) return model_->CanConvertFrom();
  if (id == XRCID("acConvertTo")) return model_->CanConvertTo();
  if (id == XRCID("acConvert")) return model_->CanConvert();
  if (id == XRCID("acFileExit")) return model_->CanExit();
  // An id that is not a command stays enabled.
  return true;
}

void TfrmMain::DoOnAmMainUpdate(wxUpdateUIEvent &event) { event.Enable(CanRun(event.GetId())); }

void TfrmMain::UpdateActions() {
  for (const char *action : kActions) abMain->EnableTool(XRCID(action), CanRun(XRCID(action)));
}

bool TfrmMain::ActionEnabled(const char *action) const { return abMain->GetToolEnabled(XRCID(action)); }

std::string TfrmMain::SourceText() const { return stSrcPath->GetLabelText().utf8_string(); }
std::string TfrmMain::DestinationText() const { return stDstPath->GetLabelText().utf8_string(); }
std::string TfrmMain::LogText() const { return edLog->GetValue().utf8_string(); }

void TfrmMain::AddLogLine(const std::string &line) { edLog->AppendText(W(line) + "\n"); }

void TfrmMain::DoOnConvertFrom() {
  if (!model_->CanConvertFrom()) return;
  // The current folder when no source is known yet.
  std::string folder = model_->Source().empty() ? std::string(".\\") : model_->Source();
  if (SelectFolder(this, "Select source database", "Select the folder where the source database is located.",
                   folder)) {
    model_->SetSource(folder);
    ShowPaths();
  }
  UpdateActions();
}

void TfrmMain::DoOnConvertTo() {
  if (!model_->CanConvertTo()) return;
  fs::path dest(model_->Destination());
  std::string ext = dest.extension().string();
  // Drops the dot: ".abs" gives "abs", so the filter reads "Quillbar database (*.abs)|*.abs".
  if (!ext.empty()) ext.erase(0, 1);
  FileDialogRequestT request;
  request.save = true;
  request.title = "Select destination database";
  request.initialDir = dest.parent_path().string();
  request.fileName = dest.filename().string();
  request.defaultExt = ext;
  request.filter = SafeFormat("Quillbar database (*.%s)|*.%s", {ext, ext});
  request.filterIndex = 0;
  request.overwritePrompt = true;
  FileDialogResultT answer = UserDialogs().FileDialog(request);
  if (answer.ok()) {
    model_->SetDestination(answer.paths.front());
    ShowPaths();
  }
  UpdateActions();
}

void TfrmMain::DoOnConvert() {
  // Keeps a second run from starting inside the yields of a running one.
  if (model_->Busy()) return;
  edLog->Clear();
  converter_.ClearLog();
  bool ok = false;
  {
    wxBusyCursor hourglass;
    model_->SetBusy(true);
    UpdateActions();
    try {
      // Passing run_ is what makes every record yield to the event loop.
      ok = converter_.ConvertDatabase(model_->Source(), model_->Destination(), run_);
    } catch (...) {
      // The report failed; the log book may still have been put in place.
      RunEnded(false);
      if (closeAfterRun_) Destroy();
      throw;
    }
    RunEnded(ok);
  }
  if (closeAfterRun_) Destroy();
}

void TfrmMain::RunOperation::SetProgress(int value) {
  // The base keeps the value. Yield(true) handles pending events, and a yield started from inside
  // another yield is skipped.
  NullOperationCT::SetProgress(value);
  if (wxTheApp) wxTheApp->Yield(true);
}

void TfrmMain::AppEventsIdle(wxIdleEvent &event) {
  event.Skip();
  // Yields of the running conversion bring idle events too: one run only.
  if (!model_->AutoRun() || autoStarted_ || model_->Busy()) return;
  // Set before the run, so the idle events its yields bring return at once.
  autoStarted_ = true;
  RunAuto();
}

void TfrmMain::RunAuto() {
  try {
    if (model_->AutoRunPossible()) {
      DoOnConvert();
    } else {
      edLog->Clear();
      // Without a usable source, the log explains why and the result is a failure.
      AddLogLine(kConvNoSourceLine);
      model_->SetRunResult(false);
    }
  } catch (const std::exception &e) {
    // The run must end even when its report failed: a hidden window that
    // stays would keep the program alive for good.
    if (model_->Silent())
      std::fprintf(stderr, "%s\n", e.what());
    else
      ShowMessage(e.what(), MsgIconET::miErrorEC);
  }
  // Busy is off by now, so the close reaches Destroy in DoOnFormClose and the hidden window ends
  // the program. Otherwise control goes back to the user.
  if (model_->Silent()) {
    Close(true);
  } else {
    model_->EndAutoRun();
    UpdateActions();
  }
}

void TfrmMain::DoOnFormClose(wxCloseEvent &event) {
  if (model_->Busy()) {
    if (event.CanVeto()) {
      event.Veto();
      ShowMessage(kBusyCloseText, MsgIconET::miInfoEC);
    } else {
      // Closing the window under the running conversion would pull its
      // log and tables away: the window goes when the run has ended.
      closeAfterRun_ = true;
    }
    return;
  }
  // No run is going: the window goes at once.
  Destroy();
}
