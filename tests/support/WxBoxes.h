// The program's own message boxes of the toolkit, as a user meets them, for
// the GUI tests that answer a box and read what it says: the file dialog
// answered from a queue, and the whole text a shown box holds.
//
//   auto dialogs = std::make_shared<qbtest::WxBoxesQueuedFilesT>();
//   dialogs->fileAnswers.push_back({{file}, 0});
//   ... a GuiScript step, while the box is up:
//   shown = qbtest::BoxText(*qbtest::FindShown<wxGenericMessageDialog>());
//
// Header only, for the GUI test programs.
#pragma once

#include <wx/generic/msgdlgg.h>
#include <wx/stattext.h>

#include <deque>
#include <string>

#include "util/gui/UWxDialogs.h"

namespace qbtest {

// The message boxes of the toolkit, the file dialog answered from a queue
// (an empty queue answers Cancel).
class WxBoxesQueuedFilesT : public WxUserDialogsCT {
 public:
  std::deque<FileDialogResultT> fileAnswers;
  FileDialogResultT FileDialog(const FileDialogRequestT &) override {
    if (fileAnswers.empty()) return {};
    FileDialogResultT answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
  }
};

// The texts of a shown box's labels, each followed by a line feed: the
// message as the box shows it, with the line breaks of its wrapping.
inline std::string BoxText(const wxGenericMessageDialog &box) {
  std::string shown;
  for (wxWindow *child : box.GetChildren())
    if (auto *label = dynamic_cast<wxStaticText *>(child)) shown += label->GetLabel().utf8_string() + "\n";
  return shown;
}

}  // namespace qbtest
