#include "toolseams.h"

#include <wx/dialog.h>
#include <wx/msgdlg.h>

#include <cstdio>

#include "charset.h"
#include "translate.h"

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
  const bool cancel = box.buttons == MessageButtons::OkCancel;
  long style = cancel ? wxOK | wxCANCEL : wxOK;
  // A box without an icon of its own shows the information icon.
  style |= box.icon == MessageIcon::Error ? wxICON_ERROR : wxICON_INFORMATION;
  if (box.centred) style |= wxCENTRE;
  // A box may name a file whose name is not UTF-8.
  wxMessageDialog dialog(nullptr, wxString::FromUTF8(ShownText(box.text)), wxString::FromUTF8(ShownText(box.caption)),
                         style);
  // Left to itself the toolkit labels the buttons from its own catalogue,
  // that is in the desktop's language, not in the tool's.
  if (cancel)
    dialog.SetOKCancelLabels(TrWx("&OK"), TrWx("&Abbrechen"));
  else
    dialog.SetOKLabel(TrWx("&OK"));
  return dialog.ShowModal() == wxID_CANCEL ? MessageAnswer::Cancel : MessageAnswer::Ok;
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
