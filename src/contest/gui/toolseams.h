// Where the contest tool's windows meet the user outside their own controls:
// message boxes and modal dialogs. Both go through here, so tests can answer
// them and the unattended mode (HOLLOWMAP_AUTOCLOSE, see the program's entry
// point) can run without anybody at the screen.
#pragma once
#include <functional>

#include "toolui.h"

class wxDialog;

namespace hm {

// Shows the box as a wx message box and returns the button chosen.
class WxToolMessages : public ToolMessages {
 public:
  MessageAnswer Show(const MessageBox &box) override;
};

// Writes each box to the standard error stream ("Hollowmap box: <caption>:
// <text>") and answers OK.
class LoggedToolMessages : public ToolMessages {
 public:
  MessageAnswer Show(const MessageBox &box) override;
};

// The message boxes in force: the one installed by ScopedBoxes or
// InstallBoxes, else a WxToolMessages.
ToolMessages &Boxes();

// Makes `messages` answer every box until the program ends (the program's
// unattended mode). The object must outlive every later box.
void InstallBoxes(ToolMessages &messages);

// Makes `messages` answer every box while the object lives.
class ScopedBoxes {
 public:
  explicit ScopedBoxes(ToolMessages &messages);
  ~ScopedBoxes();
  ScopedBoxes(const ScopedBoxes &) = delete;
  ScopedBoxes &operator=(const ScopedBoxes &) = delete;

 private:
  ToolMessages *previous_;
};

// Answers a modal dialog in place of the user: gets the dialog, built and not
// yet shown, and returns the code it ends with (wxID_OK, wxID_CANCEL).
using ModalAnswer = std::function<int(wxDialog &)>;

// Runs the dialog modally, or hands it to the installed answer.
int ShowModalDialog(wxDialog &dialog);

// Installs `answer` for every later modal dialog (the unattended mode).
void InstallModalAnswer(ModalAnswer answer);

// Installs `answer` while the object lives.
class ScopedModalAnswer {
 public:
  explicit ScopedModalAnswer(ModalAnswer answer);
  ~ScopedModalAnswer();
  ScopedModalAnswer(const ScopedModalAnswer &) = delete;
  ScopedModalAnswer &operator=(const ScopedModalAnswer &) = delete;

 private:
  ModalAnswer previous_;
};

}  // namespace hm
