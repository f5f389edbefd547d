/*
 * Runs the N000 settings dialog around a TfmeSetupN0 frame and handles its files and transfers. On
 * show, DoOnFormShow loads the settings file named in the ini file. If that load fails, the error
 * page shows and a deferred WMInstReceive reads the instrument instead, closing the dialog if that
 * fails too. Load, receive and close go through CheckSave, which commits the focused edit and
 * offers to save a modified document. Closing also stores the file name and stops the tone
 * simulation, and g_lastPage carries the chosen page from one run of ExecuteVarioN0Setup to the
 * next.
 */
#include "instruments/N000/gui/QBN0SetupForm.h"

#include "app/QBChild.h"
#include "app/QBIdentity.h"
#include "app/QBMainModel.h"
#include "app/QBRegKeys.h"
#include "app/QBSetup.h"
#include "instruments/FInstBase.h"
#include "instruments/FInstTransfer.h"
#include "instruments/FInstTypes.h"
#include "instruments/N000/gui/FInstN000Setup.h"
#include "platform/langmod/ULangLib.h"
#include "util/UUserDialogs.h"
#include "util/UUtf8.h"
#include "util/gui/UDeferredCall.h"

#include <wx/xrc/xmlres.h>

#include <algorithm>

namespace {

wxString W(const std::string &s) { return wxString::FromUTF8(s); }

// The page shown last, kept for the program's run.
int g_lastPage = 0;

std::tm SystemNow() {
  const std::time_t t = std::time(nullptr);
  std::tm out{};
  localtime_r(&t, &out);
  return out;
}

// At most `n` characters of a name, its head and tail around "..." (a
// character is never cut apart).
std::string ShortenName(const std::string &s, std::size_t n) {
  const std::vector<std::string> chars = Utf8Chars(s);
  if (chars.size() <= n) return s;
  // For n = 30: head = max(3, 6) = 6 and tail = 30 - 6 - 3 = 21, so the result is exactly 30
  // characters.
  const std::size_t head = std::max<std::size_t>(3, n / 5), tail = n - head - 3;
  std::string out;
  for (std::size_t i = 0; i < head; ++i) out += chars[i];
  out += "...";
  for (std::size_t i = chars.size() - tail; i < chars.size(); ++i) out += chars[i];
  return out;
}

std::string SettingsFilter(int type) {
  const std::string ext = GetInstFileExt(type);
  // A wx wildcard: a description ending in "(*.ext)", then "|*.ext".
  return GetLangStr(1212) + " (*." + ext + ")|*." + ext;
}

}  // namespace

TVarioN0SetupForm::TVarioN0SetupForm(wxWindow *owner, int instType, Deps deps)
    : llFormT<TVarioN0SetupFormBase>(owner), instType_(instType), deps_(std::move(deps)) {
  // Tests may set the clock; otherwise the local system time is used.
  if (!deps_.now) deps_.now = SystemNow;
  frame_ = new TfmeSetupN0(pagePanel, deps_.tone);
  frame_->SetName("fmeSetup");
  // Room for every page's tab and the longest captions.
  frame_->SetMinSize(wxSize(900, 540));
  wxXmlResource::Get()->AttachUnknownControl("fmeSetup", frame_, pagePanel);
  // The error page shows only after a file failed to load.
  frame_->ShowErrorPage(false);
  TranslateForm();
  SetHelpText("1100");
  btnOk->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { CloseWith(wxID_OK); });
  btnCancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { CloseWith(wxID_CANCEL); });
  btnHelp->Bind(wxEVT_BUTTON, [](wxCommandEvent &) {
    // MainWindow is checked at each click, not at construction.
    if (MainWindow) MainWindow->ShowHelp(1100);
  });
  btnLoadFile->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { DoOnBtnLoadFileClick(); });
  btnSaveFile->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { DoOnBtnSaveFileClick(); });
  btnReceiveData->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { DoOnBtnReceiveDataClick(); });
  btnSendData->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { DoOnBtnSendDataClick(); });
  Bind(wxEVT_CLOSE_WINDOW, &TVarioN0SetupForm::DoOnClose, this);
  // Escape acts as Cancel.
  SetEscapeId(btnCancel->GetId());
  btnCancel->SetFocus();
  GetSizer()->SetSizeHints(this);
  UpdateCaption();
}

TVarioN0SetupForm::~TVarioN0SetupForm() = default;

std::string TVarioN0SetupForm::PortName() const { return "COM" + std::to_string(frame_->PortNumber()); }

std::string TVarioN0SetupForm::DefaultName() const { return qbPaths.ConfigDir + GetInstDefaultFileName(instType_); }

void TVarioN0SetupForm::DoOnFormShow() {
  frame_->SpecialPanel()->Show();
  // The port is read again at every show; without one, receive and send stay disabled.
  frame_->SetPortNumber(GetVarioPort());
  const bool port = frame_->PortNumber() > 0;
  btnReceiveData->Enable(port);
  btnSendData->Enable(port);
  btnHelp->Enable(MainWindow && MainWindow->ActionEnabled(ActionET::acHelpContext));
  frame_->Layout();

  qbIniFileT ini(qbreg::kKeyQuillbar);
  // fileName_ takes the stored name even when the load below fails.
  fileName_ = ini.ReadString(qbreg::kSecVario, kCfgValue, "");
  try {
    LoadFile(fileName_);
  } catch (const std::exception &e) {
    frame_->ErrorLabel()->SetLabel(W(std::string(e.what()) + "\n\n" + GetLangStr(1554)));
    // Deferred so the dialog finishes showing before the transfer starts.
    CallAfterOn(*this, [this] { WMInstReceive(); });
  }
}

void TVarioN0SetupForm::WMInstReceive() {
  wxNotebook *pages = frame_->Pages();
  wxStaticText *label = frame_->ErrorLabel();
  wxFont bold = label->GetFont();
  bold.SetWeight(wxFONTWEIGHT_BOLD);
  label->SetFont(bold);
  label->SetForegroundColour(*wxRED);
  frame_->ShowErrorPage(true);
  frame_->Layout();
  if (frame_->Data().Receive(PortName(), true)) {
    label->SetLabel("");
    frame_->ShowErrorPage(false);
    // Returns to the first page once the error page is gone.
    pages->SetSelection(0);
    fileName_ = DefaultName();
    UpdateCaption();
  } else {
    CloseWith(wxID_CANCEL);
  }
}

void TVarioN0SetupForm::UpdateCaption() {
  std::string caption = FormatLangStr(1201, {ShortenName(TitledFileName(fileName_), 30)});
  // Every '&' is removed from the caption.
  caption.erase(std::remove(caption.begin(), caption.end(), '&'), caption.end());
  SetTitle(W(caption));
}

bool TVarioN0SetupForm::CheckSave() {
  // Committing first lets a half-entered edit count as a modification.
  frame_->CommitEdits();
  if (!frame_->Data().IsModified()) return true;
  const MsgResultET answer =
      ShowMessage(GetLangStr(1215), MsgIconET::miQuestionEC, MsgButtonsET::mbYesNoEC, GetLangStr(1214));
  // "No" also returns true, so the caller goes on and the changes are dropped.
  if (answer != MsgResultET::mrYesEC) return true;
  // False, from a cancelled dialog or a failed save, tells the caller to stop.
  return SaveAs();
}

FileDialogRequestT TVarioN0SetupForm::FileRequest(bool save) const {
  FileDialogRequestT req;
  req.save = save;
  req.title = GetLangStr(save ? 1211 : 1210);
  req.filter = SettingsFilter(instType_);
  req.defaultExt = GetInstFileExt(instType_);
  req.initialDir = qbPaths.ConfigDir;
  req.fileName = fileName_;
  // Saving asks before overwriting, and opening needs an existing file.
  req.overwritePrompt = save;
  req.mustExist = !save;
  return req;
}

bool TVarioN0SetupForm::SaveAs() {
  const FileDialogResultT chosen = UserDialogs().FileDialog(FileRequest(true));
  if (!chosen.ok()) return false;
  try {
    SaveFile(chosen.paths.front());
  } catch (const std::exception &e) {
    ShowMessage(e.what(), MsgIconET::miErrorEC);
    return false;
  }
  return true;
}

void TVarioN0SetupForm::LoadFile(const std::string &fileName) {
  frame_->Data().LoadFromFile(fileName);
  // Set after the load, so a failed load keeps the old name and caption.
  fileName_ = fileName;
  UpdateCaption();
}

void TVarioN0SetupForm::SaveFile(const std::string &fileName) {
  // The name is taken only when the file was written.
  frame_->Data().SaveToFile(fileName);
  fileName_ = fileName;
  UpdateCaption();
}

void TVarioN0SetupForm::DoOnBtnLoadFileClick() {
  if (!CheckSave()) return;
  const FileDialogResultT chosen = UserDialogs().FileDialog(FileRequest(false));
  if (!chosen.ok()) return;
  try {
    LoadFile(chosen.paths.front());
  } catch (const std::exception &e) {
    ShowMessage(e.what(), MsgIconET::miWarningEC, MsgButtonsET::mbOkEC, GetLangStr(1524));
  }
}

void TVarioN0SetupForm::DoOnBtnSaveFileClick() {
  frame_->CommitEdits();
  // Saves even an unmodified document.
  SaveAs();
}

void TVarioN0SetupForm::DoOnBtnReceiveDataClick() {
  if (!CheckSave()) return;
  if (frame_->Data().Receive(PortName(), true)) {
    // Only a successful receive switches the caption to the default file name.
    fileName_ = DefaultName();
    UpdateCaption();
  }
}

void TVarioN0SetupForm::DoOnBtnSendDataClick() {
  frame_->CommitEdits();
  if (!frame_->Data().Send(PortName(), 0)) return;
  const bool clear = frame_->RecClear(), clock = frame_->TimeSynch();
  // The second connection is made only when an after-send action is chosen.
  if (!clear && !clock) return;
  TDlgInstN0Com dlg(PortName(), 82);
  if (dlg.Connect() && !dlg.IsCancelled()) {
    // The actions are built from deps_.now(), and cancelling is checked before each one.
    for (const N0ActionT &a : N0AfterSendActions(clear, clock, deps_.now())) {
      if (dlg.IsCancelled()) break;
      dlg.SendAction(a.code, a.param, a.delayMs);
    }
  }
  dlg.Finish();
}

void TVarioN0SetupForm::CloseWith(int result) {
  // Kept for DoOnClose, which ends the dialog with it.
  closeResult_ = result;
  Close();
}

void TVarioN0SetupForm::DoOnClose(wxCloseEvent &event) {
  // Closed while its transfer runs: the transfer is cancelled, and the
  // window asks nothing until it has ended.
  if (event.CanVeto() && CancelInstTransfers()) {
    event.Veto();
    return;
  }
  // A failed or cancelled save keeps the dialog open, unless the close cannot be vetoed.
  if (!CheckSave() && event.CanVeto()) {
    event.Veto();
    return;
  }
  try {
    qbIniFileT ini(qbreg::kKeyQuillbar);
    ini.WriteString(qbreg::kSecVario, kCfgValue, fileName_);
  } catch (const std::exception &e) {
    // A failed ini write is shown but does not stop the close.
    ShowErrorBox(e);
  }
  // Stops the tone simulation even when the acoustic page is still showing.
  frame_->tbsAcousticExit();
  if (IsModal())
    EndModal(closeResult_);
  else {
    SetReturnCode(closeResult_);
    Hide();
  }
}

int ExecuteVarioN0Setup(wxWindow *owner) {
  TVarioN0SetupForm form(owner, Globals().VarioType);
  wxNotebook *pages = form.Frame().Pages();
  // The remembered page is selected before the dialog shows, if that many pages exist.
  if (g_lastPage >= 0 && g_lastPage < static_cast<int>(pages->GetPageCount())) pages->SetSelection(static_cast<size_t>(g_lastPage));
  // Runs inside the modal loop, once the window shows.
  CallAfterOn(form, [&form] { form.DoOnFormShow(); });
  const int result = form.ShowModal();
  // Read after the modal loop has ended, while the form still exists.
  g_lastPage = pages->GetSelection();
  return result;
}

void RegisterVarioN0Setup() {
  RegisterInstSetupForm(InstSetupEntryET::iseVarioN0EC, [](wxWindow *owner) { return ExecuteVarioN0Setup(owner); });
}
