#include "util/gui/UWxDialogs.h"

#include "platform/langmod/ULangLib.h"
#include "util/gui/ULangForms.h"
#include "util/gui/UPrtLib.h"
#include "util/UInputBox.h"
#include "util/UUtf8.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dirdlg.h>
#include <wx/dcscreen.h>
#include <wx/display.h>
#include <wx/settings.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>
#include <wx/sizer.h>
#include <wx/textdlg.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string_view>
#include <vector>

namespace {

// The language module's text of a standard button; 0 for other ids.
int StdButtonText(wxWindowID id) {
  switch (id) {
    case wxID_OK: return LangId(1);
    case wxID_CANCEL: return LangId(2);
    case wxID_YES: return LangId(6);
    case wxID_NO: return LangId(7);
    default: return 0;
  }
}

void RelabelStdButtons(wxWindow &window) {
  for (wxWindow *child : window.GetChildren()) {
    if (auto *button = dynamic_cast<wxButton *>(child))
      if (const int text = StdButtonText(button->GetId()))
        SetButtonLabelAsIs(*button, wxString::FromUTF8(GetLangStr(text)));
    RelabelStdButtons(*child);
  }
}

// The toolkit's message box, its buttons in the program's language: the box
// makes its buttons only when it is shown, so they are relabelled on the
// way there, before the window system maps it.
class programMessageBoxT : public wxGenericMessageDialog {
 public:
  using wxGenericMessageDialog::wxGenericMessageDialog;
  bool Show(bool show) override {
    if (show && !relabelled_) {
      relabelled_ = true;
      UseProgramButtonLabels(*this);
      Centre(wxBOTH | wxCENTER_FRAME);
    }
    return wxGenericMessageDialog::Show(show);
  }

 private:
  bool relabelled_ = false;
};

}  // namespace

void UseProgramButtonLabels(wxWindow &dialog) {
  if (!PrimaryLangModule()) return;
  RelabelStdButtons(dialog);
  // Longer texts ("Abbrechen") need wider buttons.
  if (wxSizer *sizer = dialog.GetSizer()) sizer->SetSizeHints(&dialog);
}

std::string WrapToWidth(const std::string &text, int width, const std::function<int(const std::string &)> &measure) {
  std::string out;
  auto emit = [&out](const std::string &line) {
    if (!out.empty()) out += '\n';
    out += line;
  };
  std::size_t begin = 0;
  while (begin <= text.size()) {
    const std::size_t end = std::min(text.find('\n', begin), text.size());
    const std::string line = text.substr(begin, end - begin);
    begin = end + 1;
    if (measure(line) <= width) {
      emit(line);
      continue;
    }
    std::string current;
    std::size_t at = 0;
    while (at <= line.size()) {
      const std::size_t space = std::min(line.find(' ', at), line.size());
      const std::string word = line.substr(at, space - at);
      at = space + 1;
      const std::string joined = current.empty() ? word : current + " " + word;
      if (measure(joined) <= width) {
        current = joined;
        continue;
      }
      if (!current.empty()) emit(current);
      current.clear();
      // A word wider than the line (a long path): cut where it reaches the edge.
      for (const std::string &c : Utf8Chars(word)) {
        if (!current.empty() && measure(current + c) > width) {
          emit(current);
          current.clear();
        }
        current += c;
      }
    }
    emit(current);
  }
  return out;
}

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
  long style = wxCENTRE;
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
  if (logBoxes_) std::fprintf(stderr, "%s\n", BoxLogLine(caption, text).c_str());
  wxWindow *parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
  // The box is a wx dialog with a modal loop of its own: the native GTK box
  // runs a loop that nothing else can end, so a box whose owner closes
  // would outlive it.
  // The toolkit sets each line of the text on one line, however long (a
  // path, a line of a file): the text is broken to half the screen's width,
  // measured in the font of the box's text.
  const int display = parent ? wxDisplay::GetFromWindow(parent) : wxNOT_FOUND;
  const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
  wxScreenDC screen;
  screen.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
  const std::string shown = WrapToWidth(MessageBoxText(text), std::max(320, area.width / 2), [&screen](const std::string &line) {
    return screen.GetTextExtent(wxString::FromUTF8(line)).x;
  });
  programMessageBoxT dlg(parent, wxString::FromUTF8(shown), wxString::FromUTF8(caption), style);
  open_.push_back({&dlg, false});
  const int answer = dlg.ShowModal();
  std::erase_if(open_, [&dlg](const OpenBoxT &box) { return box.dialog == &dlg; });
  // A box below this one whose owner closed meanwhile: its loop is the
  // running one again.
  if (!open_.empty() && open_.back().ending && open_.back().dialog->IsModal())
    open_.back().dialog->EndModal(wxID_CANCEL);
  switch (answer) {
    case wxID_OK:
      return MsgResultET::mrOkEC;
    case wxID_YES:
      return MsgResultET::mrYesEC;
    case wxID_NO:
      return MsgResultET::mrNoEC;
    default:
      switch (buttons) {
        case MsgButtonsET::mbOkEC:
          return MsgResultET::mrOkEC;
        case MsgButtonsET::mbYesNoEC:
          return MsgResultET::mrNoEC;
        default:
          return MsgResultET::mrCancelEC;
      }
  }
}

std::string CaseBlindFilter(const std::string &filter) {
  std::string out;
  out.reserve(filter.size() * 2);
  bool pattern = false;  // the parts alternate: description|pattern|...
  std::size_t begin = 0;
  while (begin <= filter.size()) {
    const std::size_t bar = std::min(filter.find('|', begin), filter.size());
    const std::string_view part(filter.data() + begin, bar - begin);
    if (!pattern || part.find('[') != std::string_view::npos) {
      out += part;
    } else {
      for (char c : part) {
        const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (lower != upper)
          out += std::string{'[', lower, upper, ']'};
        else
          out += c;
      }
    }
    if (bar == filter.size()) break;
    out += '|';
    pattern = !pattern;
    begin = bar + 1;
  }
  return out;
}

void WxUserDialogsCT::CloseOpenBoxes() {
  if (open_.empty()) return;
  // Only the innermost loop runs now; each box below ends when the one
  // above it has returned.
  for (OpenBoxT &box : open_) box.ending = true;
  if (open_.back().dialog->IsModal()) open_.back().dialog->EndModal(wxID_CANCEL);
}

std::string FileDialogTitle(const FileDialogRequestT &request) {
  if (!request.title.empty()) return request.title;
  if (PrimaryLangModule()) return GetLangStr(request.save ? 6453 : 6452);
  return request.save ? "Save as" : "Open";
}

FileDialogResultT WxUserDialogsCT::FileDialog(const FileDialogRequestT &request) {
  long style = request.save ? wxFD_SAVE : wxFD_OPEN;
  if (request.save && request.overwritePrompt) style |= wxFD_OVERWRITE_PROMPT;
  if (!request.save && request.mustExist) style |= wxFD_FILE_MUST_EXIST;
  if (!request.save && request.multiple) style |= wxFD_MULTIPLE;
  wxWindow *parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
  // An open dialog lists files whatever the case of their names; a save
  // dialog keeps its patterns as they are, since it takes the extension of
  // the chosen one for the name.
  const std::string filter = request.save ? request.filter : CaseBlindFilter(request.filter);
  wxFileDialog dlg(parent, wxString::FromUTF8(FileDialogTitle(request)), wxString::FromUTF8(request.initialDir),
                   wxString::FromUTF8(request.fileName),
                   filter.empty() ? wxString(wxFileSelectorDefaultWildcardStr) : wxString::FromUTF8(filter), style);
  // A remembered index that this dialog's list does not have (one of a
  // list of other files) shows its first filter.
  const auto pairs = filter.empty() ? 1 : (std::count(filter.begin(), filter.end(), '|') + 1) / 2;
  dlg.SetFilterIndex(request.filterIndex >= 0 && request.filterIndex < pairs ? request.filterIndex : 0);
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
bool WxUserDialogsCT::PrinterSetupDialog(PrinterSetupRequestT &request) { return NativePrinterSetupDialog(request); }

std::optional<std::string> WxUserDialogsCT::InputBox(const std::string &caption, const std::string &prompt,
                                                     const std::string &value) {
  wxWindow *parent = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
  wxTextEntryDialog dlg(parent, wxString::FromUTF8(prompt), wxString::FromUTF8(caption), wxString::FromUTF8(value));
  UseProgramButtonLabels(dlg);
  dlg.Centre(wxBOTH);
  open_.push_back({&dlg, false});
  const int answer = dlg.ShowModal();
  std::erase_if(open_, [&dlg](const OpenBoxT &box) { return box.dialog == &dlg; });
  if (!open_.empty() && open_.back().ending && open_.back().dialog->IsModal())
    open_.back().dialog->EndModal(wxID_CANCEL);
  if (answer != wxID_OK) return std::nullopt;
  return dlg.GetValue().utf8_string();
}

std::string BoxLogLine(const std::string &caption, const std::string &text) {
  std::string line = "Quillbar box\t" + caption + "\t";
  for (char c : MessageBoxText(text)) {
    if (c == '\n')
      line += "\\n";
    else if (c == '\\')
      line += "\\\\";
    else
      line += c;
  }
  return line;
}

void InstallWxUserDialogs(bool logBoxes) {
  auto dialogs = std::make_shared<WxUserDialogsCT>(logBoxes);
  SetUserDialogs(dialogs);
  SetInputBox([dialogs](const std::string &caption, const std::string &prompt, const std::string &value) {
    return dialogs->InputBox(caption, prompt, value);
  });
}
