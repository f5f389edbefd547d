// The one seam through which the system asks the user: message boxes, file,
// and folder dialogs. Windows install the wx implementation at start-up
// (InstallWxUserDialogs); tests install a scripted one and read what was asked.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class wxWindow;

enum class MsgKindET { mkInfoEC, mkWarningEC, mkErrorEC, mkQuestionEC };

// Buttons of a message box; combine with |.
enum MsgButtonsET : int { mbOkEC = 1, mbCancelEC = 2, mbYesEC = 4, mbNoEC = 8 };

enum class MsgResultET { mrOkEC, mrCancelEC, mrYesEC, mrNoEC };

struct MessageRequestT {
  std::string text;     // UTF-8, "\n" separates lines
  std::string caption;  // window title
  MsgKindET kind = MsgKindET::mkInfoEC;
  int buttons = mbOkEC;
  wxWindow *parent = nullptr;  // none: no owner
};

struct FileRequestT {
  std::string caption;
  std::string folder;    // initial folder; empty: the current one
  std::string fileName;  // proposed name
  std::string filter;    // wx wildcard text: "IGC files (*.igc)|*.igc|All files (*)|*"
  int filterIndex = 0;
  bool save = false;
  bool overwritePrompt = true;  // save dialogs ask before replacing a file
  wxWindow *parent = nullptr;
};

struct FolderRequestT {
  std::string caption;
  std::string prompt;
  std::string folder;
  wxWindow *parent = nullptr;
};

class UserDialogsT {
 public:
  virtual ~UserDialogsT() = default;
  virtual MsgResultET ShowMessage(const MessageRequestT &req) = 0;
  // The chosen path; empty when the user cancelled.
  virtual std::optional<std::string> AskFile(const FileRequestT &req) = 0;
  virtual std::optional<std::string> AskFolder(const FolderRequestT &req) = 0;
};

// The dialogs in use. Before any is installed: a headless implementation that
// writes messages to stderr and answers OK / No / Cancel.
UserDialogsT &UserDialogs();

// Installs `dialogs` and returns the one it replaces (nullptr for the default).
std::unique_ptr<UserDialogsT> SetUserDialogs(std::unique_ptr<UserDialogsT> dialogs);

// Short forms for the common cases.
MsgResultET ShowMessage(const std::string &text, const std::string &caption,
                        MsgKindET kind = MsgKindET::mkInfoEC, int buttons = mbOkEC,
                        wxWindow *parent = nullptr);

// A scripted implementation for tests: records every request and answers
// from queues (default answers when a queue is empty: the first of OK, Yes;
// no file; no folder).
class ScriptedUserDialogsT : public UserDialogsT {
 public:
  MsgResultET ShowMessage(const MessageRequestT &req) override;
  std::optional<std::string> AskFile(const FileRequestT &req) override;
  std::optional<std::string> AskFolder(const FolderRequestT &req) override;

  std::vector<MessageRequestT> messages;
  std::vector<FileRequestT> fileRequests;
  std::vector<FolderRequestT> folderRequests;
  std::vector<MsgResultET> messageAnswers;
  std::vector<std::optional<std::string>> fileAnswers;
  std::vector<std::optional<std::string>> folderAnswers;
};

// Installs a ScriptedUserDialogsT for the lifetime of the object.
class ScopedScriptedDialogsT {
 public:
  ScopedScriptedDialogsT();
  ~ScopedScriptedDialogsT();
  ScopedScriptedDialogsT(const ScopedScriptedDialogsT &) = delete;
  ScopedScriptedDialogsT &operator=(const ScopedScriptedDialogsT &) = delete;
  ScriptedUserDialogsT &operator*() { return *dialogs_; }
  ScriptedUserDialogsT *operator->() { return dialogs_; }

 private:
  ScriptedUserDialogsT *dialogs_;
  std::unique_ptr<UserDialogsT> previous_;
};
