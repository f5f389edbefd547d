#include "util/gui/UWxDialogs.h"
#include "util/gui/UPrtLib.h"

#include <wx/app.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

std::string MessageBoxText(const std::string &text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      out += text[i];
    } else {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
  }
  return out;
}

MsgResultET WxUserDialogsCT::MessageBox(const std::string &text, const std::string &caption, MsgIconET icon,
                                        MsgButtonsET buttons) {
  long style = 0;
  switch (buttons) {
    case MsgButtonsET::mbOkEC:
      style |= wxOK;
      break;
    case MsgButtonsET::mbOkCancelEC:
      style |= wxOK | wxCANCEL;
      break;
    case MsgButtonsET::mbYesNoEC:
      style |= wxYES_NO;
      break;
    case MsgButtonsET::mbYesNoCancelEC:
      style |= wxYES_NO | wxCANCEL;
      break;
  }
  switch (icon) {
    case MsgIconET::miInfoEC:
      style |= wxICON_INFORMATION;
      break;
    case MsgIconET::miWarningEC:
      style |= wxICON_WARNING;
      break;
    case MsgIconET::miErrorEC:
      style |= wxICON_ERROR;
      break;
    case MsgIconET::miQuestionEC:
      style |= wxICON_QUESTION;
      break;
    case MsgIconET::miNoneEC:
      style |= wxICON_NONE;
      break;
  }
  wxWindow *parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
  wxMessageDialog dlg(parent, wxString::FromUTF8(MessageBoxText(text)), wxString::FromUTF8(caption), style);
  switch (dlg.ShowModal()) {
    case wxID_OK:
      return MsgResultET::mrOkEC;
    case wxID_YES:
      return MsgResultET::mrYesEC;
    case wxID_NO:
      return MsgResultET::mrNoEC;
    default:
      return buttons == MsgButtonsET::mbOkEC ? MsgResultET::mrOkEC : MsgResultET::mrCancelEC;
  }
}

FileDialogResultT WxUserDialogsCT::FileDialog(const FileDialogRequestT &request) {
  long style = request.save ? wxFD_SAVE : wxFD_OPEN;
  if (request.save && request.overwritePrompt) style |= wxFD_OVERWRITE_PROMPT;
  if (!request.save && request.mustExist) style |= wxFD_FILE_MUST_EXIST;
  if (!request.save && request.multiple) style |= wxFD_MULTIPLE;
  wxWindow *parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
  wxFileDialog dlg(parent, wxString::FromUTF8(request.title), wxString::FromUTF8(request.initialDir),
                   wxString::FromUTF8(request.fileName),
                   request.filter.empty() ? wxString(wxFileSelectorDefaultWildcardStr)
                                          : wxString::FromUTF8(request.filter),
                   style);
  dlg.SetFilterIndex(request.filterIndex);
  FileDialogResultT result;
  if (dlg.ShowModal() != wxID_OK) return result;
  wxArrayString paths;
  if (request.multiple)
    dlg.GetPaths(paths);
  else
    paths.Add(dlg.GetPath());
  for (const wxString &p : paths) {
    std::string path = p.utf8_string();
    // A typed name without extension gets the default one.
    if (request.save && !request.defaultExt.empty()) {
      std::size_t slash = path.rfind('/');
      std::size_t dot = path.rfind('.');
      if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) path += "." + request.defaultExt;
    }
    result.paths.push_back(path);
  }
  result.filterIndex = dlg.GetFilterIndex();
  return result;
}

std::string WxUserDialogsCT::FolderDialog(const FolderDialogRequestT &request) {
  wxWindow *parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
  std::string title = request.prompt.empty() ? request.caption : request.caption + "\n" + request.prompt;
  wxDirDialog dlg(parent, wxString::FromUTF8(title), wxString::FromUTF8(request.initialDir),
                  wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
  if (dlg.ShowModal() != wxID_OK) return {};
  return dlg.GetPath().utf8_string();
}

// The platform's print and page set-up dialogs, over the print data that
// the platform printer back end keeps (util/gui/UPrtLib.cpp).
bool WxUserDialogsCT::PrintDialog(PrintDialogRequestT &request) { return NativePrintDialog(request); }
bool WxUserDialogsCT::PrinterSetupDialog(PrinterSetupRequestT &request) { return NativePrinterSetupDialog(request); }

void InstallWxUserDialogs() { SetUserDialogs(std::make_shared<WxUserDialogsCT>()); }
