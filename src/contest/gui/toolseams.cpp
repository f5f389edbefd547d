#include "toolseams.h"

#include <wx/dialog.h>
#include <wx/msgdlg.h>

#include <cstdio>

#include "charset.h"

namespace hm {

namespace {
ToolMessages *&InstalledBoxes() {
  static ToolMessages *messages = nullptr;
  return messages;
}

ModalAnswer &InstalledAnswer() {
  static ModalAnswer answer;
  return answer;
}
}  // namespace

MessageAnswer WxToolMessages::Show(const MessageBox &box) {
  long style = box.buttons == MessageButtons::OkCancel ? wxOK | wxCANCEL : wxOK;
  if (box.icon == MessageIcon::Information) style |= wxICON_INFORMATION;
  if (box.icon == MessageIcon::Error) style |= wxICON_ERROR;
  if (box.centred) style |= wxCENTRE;
  // A box may name a file whose name is not UTF-8.
  int answer = wxMessageBox(wxString::FromUTF8(ShownText(box.text)), wxString::FromUTF8(ShownText(box.caption)), style);
  return answer == wxCANCEL ? MessageAnswer::Cancel : MessageAnswer::Ok;
}

MessageAnswer LoggedToolMessages::Show(const MessageBox &box) {
  std::fprintf(stderr, "Hollowmap box: %s: %s\n", box.caption.c_str(), box.text.c_str());
  return MessageAnswer::Ok;
}

ToolMessages &Boxes() {
  static WxToolMessages wxMessages;
  ToolMessages *installed = InstalledBoxes();
  return installed ? *installed : wxMessages;
}

void InstallBoxes(ToolMessages &messages) { InstalledBoxes() = &messages; }

ScopedBoxes::ScopedBoxes(ToolMessages &messages) : previous_(InstalledBoxes()) { InstalledBoxes() = &messages; }

ScopedBoxes::~ScopedBoxes() { InstalledBoxes() = previous_; }

int ShowModalDialog(wxDialog &dialog) {
  // Copied: the answer may install another one while it runs.
  ModalAnswer answer = InstalledAnswer();
  return answer ? answer(dialog) : dialog.ShowModal();
}

void InstallModalAnswer(ModalAnswer answer) { InstalledAnswer() = std::move(answer); }

ScopedModalAnswer::ScopedModalAnswer(ModalAnswer answer) : previous_(InstalledAnswer()) {
  InstalledAnswer() = std::move(answer);
}

ScopedModalAnswer::~ScopedModalAnswer() { InstalledAnswer() = std::move(previous_); }

}  // namespace hm
