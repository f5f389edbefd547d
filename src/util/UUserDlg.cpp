#include "util/UUserDlg.h"

#include <cstdio>

namespace {

class ConsoleDialogsT : public UserDialogsT {
 public:
  MsgResultET ShowMessage(const MessageRequestT &req) override {
    std::fprintf(stderr, "%s: %s\n", req.caption.c_str(), req.text.c_str());
    if (req.buttons & mbOkEC) return MsgResultET::mrOkEC;
    if (req.buttons & mbNoEC) return MsgResultET::mrNoEC;
    return MsgResultET::mrCancelEC;
  }
  std::optional<std::string> AskFile(const FileRequestT &) override { return std::nullopt; }
  std::optional<std::string> AskFolder(const FolderRequestT &) override { return std::nullopt; }
};

std::unique_ptr<UserDialogsT> &Installed() {
  static std::unique_ptr<UserDialogsT> installed;
  return installed;
}

template <class T>
T TakeFront(std::vector<T> &queue, T fallback) {
  if (queue.empty()) return fallback;
  T v = queue.front();
  queue.erase(queue.begin());
  return v;
}

}  // namespace

UserDialogsT &UserDialogs() {
  static ConsoleDialogsT console;
  auto &installed = Installed();
  return installed ? *installed : static_cast<UserDialogsT &>(console);
}

std::unique_ptr<UserDialogsT> SetUserDialogs(std::unique_ptr<UserDialogsT> dialogs) {
  std::unique_ptr<UserDialogsT> old = std::move(Installed());
  Installed() = std::move(dialogs);
  return old;
}

MsgResultET ShowMessage(const std::string &text, const std::string &caption, MsgKindET kind,
                        int buttons, wxWindow *parent) {
  MessageRequestT req;
  req.text = text;
  req.caption = caption;
  req.kind = kind;
  req.buttons = buttons;
  req.parent = parent;
  return UserDialogs().ShowMessage(req);
}

MsgResultET ScriptedUserDialogsT::ShowMessage(const MessageRequestT &req) {
  messages.push_back(req);
  MsgResultET fallback = (req.buttons & mbOkEC)    ? MsgResultET::mrOkEC
                         : (req.buttons & mbYesEC) ? MsgResultET::mrYesEC
                                                   : MsgResultET::mrCancelEC;
  return TakeFront(messageAnswers, fallback);
}

std::optional<std::string> ScriptedUserDialogsT::AskFile(const FileRequestT &req) {
  fileRequests.push_back(req);
  return TakeFront<std::optional<std::string>>(fileAnswers, std::nullopt);
}

std::optional<std::string> ScriptedUserDialogsT::AskFolder(const FolderRequestT &req) {
  folderRequests.push_back(req);
  return TakeFront<std::optional<std::string>>(folderAnswers, std::nullopt);
}

ScopedScriptedDialogsT::ScopedScriptedDialogsT() {
  auto scripted = std::make_unique<ScriptedUserDialogsT>();
  dialogs_ = scripted.get();
  previous_ = SetUserDialogs(std::move(scripted));
}

ScopedScriptedDialogsT::~ScopedScriptedDialogsT() { SetUserDialogs(std::move(previous_)); }
