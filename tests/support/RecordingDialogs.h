// A stand-in for the message boxes and file dialogs of util/UUserDialogs.h:
// records every box and answers from a queue (OK / the first choice when
// the queue is empty); installed for the lifetime of the object.
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "util/UUserDialogs.h"

namespace qbtest {

class RecordingDialogs : public UserDialogsIntf {
 public:
  struct Box {
    std::string text, caption;
    MsgIconET icon;
    MsgButtonsET buttons;
  };
  std::vector<Box> boxes;
  std::deque<MsgResultET> answers;
  std::vector<FileDialogRequestT> fileRequests;
  std::deque<FileDialogResultT> fileAnswers;

  MsgResultET MessageBox(const std::string &text, const std::string &caption, MsgIconET icon,
                         MsgButtonsET buttons) override {
    boxes.push_back({text, caption, icon, buttons});
    if (answers.empty())
      return buttons == MsgButtonsET::mbYesNoEC || buttons == MsgButtonsET::mbYesNoCancelEC ? MsgResultET::mrYesEC
                                                                                           : MsgResultET::mrOkEC;
    MsgResultET answer = answers.front();
    answers.pop_front();
    return answer;
  }

  std::vector<FolderDialogRequestT> folderRequests;
  std::deque<std::string> folderAnswers;

  std::string FolderDialog(const FolderDialogRequestT &request) override {
    folderRequests.push_back(request);
    if (folderAnswers.empty()) return {};
    std::string answer = folderAnswers.front();
    folderAnswers.pop_front();
    return answer;
  }

  // Print and set-up dialogs: each answer is applied to the request; an
  // empty queue answers Cancel.
  std::vector<PrintDialogRequestT> printRequests;
  std::deque<std::optional<PrintDialogRequestT>> printAnswers;
  bool PrintDialog(PrintDialogRequestT &request) override {
    printRequests.push_back(request);
    if (printAnswers.empty()) return false;
    auto answer = printAnswers.front();
    printAnswers.pop_front();
    if (!answer) return false;
    request = *answer;
    return true;
  }
  std::vector<PrinterSetupRequestT> setupRequests;
  std::deque<std::optional<PrinterSetupRequestT>> setupAnswers;
  bool PrinterSetupDialog(PrinterSetupRequestT &request) override {
    setupRequests.push_back(request);
    if (setupAnswers.empty()) return false;
    auto answer = setupAnswers.front();
    setupAnswers.pop_front();
    if (!answer) return false;
    request = *answer;
    return true;
  }

  FileDialogResultT FileDialog(const FileDialogRequestT &request) override {
    fileRequests.push_back(request);
    if (fileAnswers.empty()) return {};
    FileDialogResultT answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
  }
};

// Installs a RecordingDialogs and puts the previous dialogs back at its end.
class ScopedRecordingDialogs {
 public:
  ScopedRecordingDialogs() : dialogs_(std::make_shared<RecordingDialogs>()), old_(SetUserDialogs(dialogs_)) {}
  ~ScopedRecordingDialogs() { SetUserDialogs(old_); }
  ScopedRecordingDialogs(const ScopedRecordingDialogs &) = delete;
  ScopedRecordingDialogs &operator=(const ScopedRecordingDialogs &) = delete;
  RecordingDialogs *operator->() { return dialogs_.get(); }
  RecordingDialogs &operator*() { return *dialogs_; }

 private:
  std::shared_ptr<RecordingDialogs> dialogs_;
  std::shared_ptr<UserDialogsIntf> old_;
};

}  // namespace qbtest
