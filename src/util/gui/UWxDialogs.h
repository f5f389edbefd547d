// The wx implementation of the message box and file dialog interface
// (util/UUserDialogs.h): message boxes and wxFileDialog over the
// application's top window.
#pragma once

#include "util/UUserDialogs.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class wxDialog;
class wxWindow;

class WxUserDialogsCT : public UserDialogsIntf {
 public:
  // With `logBoxes` (unattended runs), each message box is also written to
  // the error output as one line (BoxLogLine).
  explicit WxUserDialogsCT(bool logBoxes = false) : logBoxes_(logBoxes) {}
  MsgResultET MessageBox(const std::string &text, const std::string &caption, MsgIconET icon,
                         MsgButtonsET buttons) override;
  FileDialogResultT FileDialog(const FileDialogRequestT &request) override;
  std::string FolderDialog(const FolderDialogRequestT &request) override;
  void CloseOpenBoxes() override;

  bool PrinterSetupDialog(PrinterSetupRequestT &request) override;
  // The one-line question (util/UInputBox.h).
  std::optional<std::string> InputBox(const std::string &caption, const std::string &prompt,
                                      const std::string &value);

 private:
  struct OpenBoxT {
    wxDialog *dialog;
    bool ending;  // its owner closed: it ends as soon as its loop runs again
  };
  // The boxes running modally, innermost last.
  std::vector<OpenBoxT> open_;
  bool logBoxes_ = false;
};

// Installs WxUserDialogsCT as the program's dialogs and its one-line
// question (start-up of a GUI program); `logBoxes` as there.
void InstallWxUserDialogs(bool logBoxes = false);

// A message box as one line of the error output of an unattended run:
// "Quillbar box\t<caption>\t<text>", the text's line breaks written "\n"
// and its backslashes "\\".
std::string BoxLogLine(const std::string &caption, const std::string &text);

// The title a file dialog shows: the request's own, else its kind in the
// user's language ("Open", "Save as"), as the system's dialogs are titled.
std::string FileDialogTitle(const FileDialogRequestT &request);

// Gives the standard buttons of `dialog` (OK, Cancel, Yes, No: texts 1, 2,
// 6, 7 of the language module) the program's texts, whatever the desktop's
// language, and fits the dialog to them. Nothing without a language module.
void UseProgramButtonLabels(wxWindow &dialog);

// The text as a wx box shows it: "\r\n" and lone "\r" become "\n".
std::string MessageBoxText(const std::string &text);

// `text` (lines parted by "\n") with each line that `measure` finds wider
// than `width` broken at its spaces; a word wider than `width` on its own
// is cut between two characters. Lines that fit stay as they are.
std::string WrapToWidth(const std::string &text, int width, const std::function<int(const std::string &)> &measure);

// The filter of an open dialog with every letter of its patterns matching
// either case ("IGC files (*.igc)|*.igc" gives "IGC files (*.igc)|
// *.[iI][gG][cC]"): the toolkit's dialog compares names case-sensitively,
// the files the pilots bring (".IGC" from many instruments) do not care.
// Descriptions, and patterns that already hold a bracket, stay as they are.
std::string CaseBlindFilter(const std::string &filter);
