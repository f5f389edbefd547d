#include "util/gui/UUserDlgWx.h"

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

namespace {

wxString W(const std::string &s) { return wxString::FromUTF8(s.c_str()); }

class WxUserDialogsT : public UserDialogsT {
 public:
  MsgResultET ShowMessage(const MessageRequestT &req) override {
    long style = 0;
    switch (req.kind) {
      case MsgKindET::mkInfoEC: style |= wxICON_INFORMATION; break;
      case MsgKindET::mkWarningEC: style |= wxICON_WARNING; break;
      case MsgKindET::mkErrorEC: style |= wxICON_ERROR; break;
      case MsgKindET::mkQuestionEC: style |= wxICON_QUESTION; break;
    }
    if (req.buttons & (mbYesEC | mbNoEC)) style |= wxYES_NO;
    else if (req.buttons & mbOkEC) style |= wxOK;
    if (req.buttons & mbCancelEC) style |= wxCANCEL;
    wxMessageDialog dlg(req.parent, W(req.text), W(req.caption), style);
    switch (dlg.ShowModal()) {
      case wxID_YES: return MsgResultET::mrYesEC;
      case wxID_NO: return MsgResultET::mrNoEC;
      case wxID_OK: return MsgResultET::mrOkEC;
      default: return MsgResultET::mrCancelEC;
    }
  }

  std::optional<std::string> AskFile(const FileRequestT &req) override {
    long style = req.save ? wxFD_SAVE : (wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (req.save && req.overwritePrompt) style |= wxFD_OVERWRITE_PROMPT;
    wxFileDialog dlg(req.parent, W(req.caption), W(req.folder), W(req.fileName),
                     req.filter.empty() ? wxString(wxFileSelectorDefaultWildcardStr) : W(req.filter),
                     style);
    dlg.SetFilterIndex(req.filterIndex);
    if (dlg.ShowModal() != wxID_OK) return std::nullopt;
    return std::string(dlg.GetPath().utf8_str());
  }

  std::optional<std::string> AskFolder(const FolderRequestT &req) override {
    wxString title = req.prompt.empty() ? W(req.caption) : W(req.caption + "\n" + req.prompt);
    wxDirDialog dlg(req.parent, title, W(req.folder), wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (dlg.ShowModal() != wxID_OK) return std::nullopt;
    return std::string(dlg.GetPath().utf8_str());
  }
};

}  // namespace

void InstallWxUserDialogs() { SetUserDialogs(std::make_unique<WxUserDialogsT>()); }
