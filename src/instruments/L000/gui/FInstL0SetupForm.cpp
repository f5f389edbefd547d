/*
 * Runs the L000 settings window around a TfmeSetup frame, which owns the settings document; the
 * form handles the file name, the port and the buttons. On first show it loads the file named in
 * the ini file. If that fails, it shows the error page and, in a deferred call, receives from the
 * instrument, and it ends with Cancel if that fails too. Load, receive and close first pass
 * through CheckSave, and closing writes the current file name back to the ini. g_lastPage and
 * g_help are file-level, so they outlive each form.
 */
#include "instruments/L000/gui/FInstL0SetupForm.h"

#include "app/QBIdentity.h"
#include "app/QBRegKeys.h"
#include "app/QBSetup.h"
#include "instruments/FInstBase.h"
#include "instruments/FInstTransfer.h"
#include "instruments/FInstTypes.h"
#include "instruments/L000/FInstL0Setup.h"
#include "instruments/L000/gui/FInstL0SetupFrame.h"
#include "platform/langmod/ULangLib.h"
#include "util/UStrLib.h"
#include "util/UUserDialogs.h"
#include "util/gui/UDeferredCall.h"

#include <wx/font.h>
#include <wx/sizer.h>

#include <exception>

namespace {

constexpr int kHelpContext = 1100;
// The caption shows at most this many characters of the file name.
constexpr int kCaptionFileLen = 30;

// The page shown last, kept for the program's run.
int g_lastPage = 0;
// Set by RegisterL0SetupForm; while it is empty, the help button stays disabled.
std::function<void(int)> g_help;

wxString W(const std::string &s) { return wxString::FromUTF8(s); }

// A slash is appended only to a nonempty path that lacks one; an empty folder stays empty.
std::string WithSlash(std::string dir) {
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

// Save asks before overwriting; open needs an existing file. Both start in DataDir with the
// current file name.
FileDialogRequestT CfgFileDialog(bool save, int instType, const std::string &fileName) {
  FileDialogRequestT r;
  r.save = save;
  r.title = GetLangStr(save ? 1211 : 1210);
  const std::string ext = GetInstFileExt(instType);
  r.filter = GetLangStr(1212) + "|*." + ext;
  r.defaultExt = ext;
  r.initialDir = qbPaths.DataDir;
  r.fileName = fileName;
  r.overwritePrompt = save;
  r.mustExist = !save;
  return r;
}

}  // namespace

void TVarioL0SetupForm::SetHelpHandler(std::function<void(int)> handler) { g_help = std::move(handler); }

TVarioL0SetupForm::TVarioL0SetupForm(wxWindow *owner) : llFormT<TVarioL0SetupFormBase>(owner) {
  instType_ = Globals().VarioType;
  frame_ = new TfmeSetup(pagePanel);
  pagePanel->GetSizer()->Add(frame_, 1, wxEXPAND);
  frame_->ShowErrorPage(false);
  // OK, Cancel, Escape and the window's close all go through TryClose, so none of them skips the
  // save question or the ini write.
  btnOk->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { TryClose(wxID_OK); });
  btnCancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { TryClose(wxID_CANCEL); });
  btnHelp->Bind(wxEVT_BUTTON, [](wxCommandEvent &) {
    if (g_help) g_help(kHelpContext);
  });
  btnLoadFile->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { DoOnBtnLoadFileClick(); });
  btnSaveFile->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { DoOnBtnSaveFileClick(); });
  btnReceiveData->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { DoOnBtnReceiveDataClick(); });
  btnSendData->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { DoOnBtnSendDataClick(); });
  // A close that can be vetoed is turned into TryClose; a forced close is skipped on so the window
  // still closes.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent &e) {
    if (e.CanVeto()) {
      e.Veto();
      TryClose(wxID_CANCEL);
    } else {
      e.Skip();
    }
  });
  // With no escape id, Escape reaches the char hook below instead of closing the dialog directly.
  SetEscapeId(wxID_NONE);
  Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent &e) {
    if (e.GetKeyCode() == WXK_ESCAPE) {
      TryClose(wxID_CANCEL);
      return;
    }
    e.Skip();
  });
  Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent &e) {
    e.Skip();
    DoOnFormShow();
  });
  // The default button is Cancel, so Enter does not apply the settings.
  btnCancel->SetDefault();
  btnCancel->SetFocus();
  TranslateForm();
  GetSizer()->SetSizeHints(this);
}

TVarioL0SetupForm::~TVarioL0SetupForm() = default;

// port_ is 0 until DoOnFormShow runs, which gives "COM0".
std::string TVarioL0SetupForm::PortName() const { return "COM" + std::to_string(port_); }

std::string TVarioL0SetupForm::DefaultFileIn(const std::string &folder) const {
  return WithSlash(folder) + GetInstDefaultFileName(instType_);
}

void TVarioL0SetupForm::DoOnFormShow() {
  // The dialog-init event can arrive again; loading and the fallback receive happen only once.
  if (shown_) return;
  shown_ = true;
  frame_->SpecialPanel()->Show();
  port_ = GetVarioPort();
  frame_->SetPort(port_);
  btnReceiveData->Enable(port_ > 0);
  btnSendData->Enable(port_ > 0);
  btnHelp->Enable(static_cast<bool>(g_help) && !Globals().HelpFile.empty());

  qbIniFileT ini(qbreg::kKeyQuillbar);
  // With no stored name, the model's default file in DefaultDir is used.
  fileName_ = ini.ReadString(qbreg::kSecVario, L0CfgValueName(instType_), DefaultFileIn(qbPaths.DefaultDir));
  try {
    LoadFile(fileName_);
  } catch (const std::exception &e) {
    frame_->ErrorLabel()->SetLabel(W(std::string(e.what()) + "\n\n" + GetLangStr(1554)));
    // The receive runs deferred, after the show handler has returned.
    CallAfterOn(*this, [this] { WMInstReceive(); });
  }
  UpdateCaption();
  Layout();
}

void TVarioL0SetupForm::WMInstReceive() {
  wxStaticText *label = frame_->ErrorLabel();
  wxFont bold = label->GetFont();
  bold.SetWeight(wxFONTWEIGHT_BOLD);
  label->SetFont(bold);
  label->SetForegroundColour(*wxRED);
  frame_->ShowErrorPage(true);
  // After a successful receive, the name becomes the model's default file in ConfigDir, not the
  // file that failed. A failed receive ends the window with Cancel.
  if (frame_->Data().Receive(PortName(), true)) {
    label->SetLabel("");
    frame_->ShowErrorPage(false);
    frame_->SelectPage(frame_->AltiPage());
    fileName_ = DefaultFileIn(qbPaths.ConfigDir);
    UpdateCaption();
  } else {
    EndWith(wxID_CANCEL);
  }
}

void TVarioL0SetupForm::EndWith(int result) {
  if (IsModal()) {
    EndModal(result);
  } else {
    SetReturnCode(result);
    Hide();
  }
}

void TVarioL0SetupForm::UpdateCaption() {
  std::string name = ShortenStr(TitledFileName(fileName_), kCaptionFileLen);
  std::string caption = FormatLangStr(1201, {name});
  // Any '&' is removed from the whole caption, including the file name.
  std::erase(caption, '&');
  SetTitle(W(caption));
}

bool TVarioL0SetupForm::CheckSave() {
  // An unchanged document asks nothing.
  if (!frame_->Data().IsModified()) return true;
  const MsgResultET answer =
      ShowMessage(GetLangStr(1215), MsgIconET::miQuestionEC, MsgButtonsET::mbYesNoEC, GetLangStr(1214));
  // Any answer other than Yes goes on without saving.
  if (answer != MsgResultET::mrYesEC) return true;
  const FileDialogResultT chosen = UserDialogs().FileDialog(CfgFileDialog(true, instType_, fileName_));
  if (!chosen.ok()) return false;
  try {
    SaveFile(chosen.paths.front());
  } catch (const std::exception &e) {
    ShowMessage(e.what(), MsgIconET::miErrorEC, MsgButtonsET::mbOkEC, GetLangStr(1214));
    return false;
  }
  return true;
}

void TVarioL0SetupForm::LoadFile(const std::string &fileName) {
  // If LoadFromFile throws, fileName_ and the caption stay as they were.
  frame_->Data().LoadFromFile(fileName);
  fileName_ = fileName;
  UpdateCaption();
}

void TVarioL0SetupForm::SaveFile(const std::string &fileName) {
  frame_->Data().SaveToFile(fileName);
  fileName_ = fileName;
  UpdateCaption();
}

void TVarioL0SetupForm::DoOnBtnLoadFileClick() {
  if (!CheckSave()) return;
  const FileDialogResultT chosen = UserDialogs().FileDialog(CfgFileDialog(false, instType_, fileName_));
  if (!chosen.ok()) return;
  try {
    LoadFile(chosen.paths.front());
  } catch (const std::exception &e) {
    ShowMessage(e.what(), MsgIconET::miWarningEC, MsgButtonsET::mbOkEC, GetLangStr(1524));
  }
}

void TVarioL0SetupForm::DoOnBtnSaveFileClick() {
  const FileDialogResultT chosen = UserDialogs().FileDialog(CfgFileDialog(true, instType_, fileName_));
  if (!chosen.ok()) return;
  try {
    SaveFile(chosen.paths.front());
  } catch (const std::exception &e) {
    ShowMessage(e.what(), MsgIconET::miErrorEC, MsgButtonsET::mbOkEC, GetLangStr(1211));
  }
}

void TVarioL0SetupForm::DoOnBtnReceiveDataClick() {
  if (!CheckSave()) return;
  // The result of the receive is not checked here.
  frame_->Data().Receive(PortName(), true);
}

void TVarioL0SetupForm::DoOnBtnSendDataClick() { frame_->Data().Send(PortName()); }

void TVarioL0SetupForm::TryClose(int result) {
  // Closed while its transfer runs: the transfer is cancelled, and the
  // window asks nothing until it has ended.
  if (CancelInstTransfers()) return;
  if (!CheckSave()) return;
  qbIniFileT ini(qbreg::kKeyQuillbar);
  try {
    // A failed ini write is reported, but the window still closes.
    ini.WriteString(qbreg::kSecVario, L0CfgValueName(instType_), fileName_);
  } catch (const std::exception &e) {
    ShowErrorBox(e);
  }
  EndWith(result);
}

int ExecuteVarioL0Setup(wxWindow *owner) {
  TVarioL0SetupForm form(owner);
  wxNotebook *pages = form.Frame().Pages();
  // The stored index is checked against the current page count, which changes as the frame adds or
  // removes its GPS and error pages.
  if (g_lastPage >= 0 && g_lastPage < static_cast<int>(pages->GetPageCount()))
    pages->SetSelection(static_cast<size_t>(g_lastPage));
  const int result = form.ShowModal();
  // The page is remembered whatever the result.
  g_lastPage = pages->GetSelection();
  return result;
}

void RegisterL0SetupForm(std::function<void(int)> help) {
  TVarioL0SetupForm::SetHelpHandler(std::move(help));
  RegisterInstSetupForm(InstSetupEntryET::iseVarioL0EC, [](wxWindow *owner) { return ExecuteVarioL0Setup(owner); });
}
