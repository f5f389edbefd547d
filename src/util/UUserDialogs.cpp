#include "util/UUserDialogs.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <mutex>

namespace {

class ConsoleDialogsCT : public UserDialogsIntf {
 public:
  MsgResultET MessageBox(const std::string &text, const std::string &caption, MsgIconET,
                         MsgButtonsET buttons) override {
    std::string shown = text;
    for (char &c : shown)
      if (c == '\r') c = '\n';
    std::fprintf(stderr, "[%s] %s\n", caption.c_str(), shown.c_str());
    switch (buttons) {
      case MsgButtonsET::mbOkCancelEC:
      case MsgButtonsET::mbYesNoCancelEC:
        return MsgResultET::mrCancelEC;
      case MsgButtonsET::mbYesNoEC:
        return MsgResultET::mrNoEC;
      default:
        return MsgResultET::mrOkEC;
    }
  }
  FileDialogResultT FileDialog(const FileDialogRequestT &) override { return {}; }
};

std::mutex g_mutex;
std::shared_ptr<UserDialogsIntf> g_dialogs;
std::string g_title = "Quillbar";
std::function<std::string(const std::exception &)> g_errorText;

}  // namespace

UserDialogsIntf &UserDialogs() {
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_dialogs) g_dialogs = std::make_shared<ConsoleDialogsCT>();
  return *g_dialogs;
}

std::shared_ptr<UserDialogsIntf> SetUserDialogs(std::shared_ptr<UserDialogsIntf> dialogs) {
  std::lock_guard<std::mutex> lock(g_mutex);
  std::shared_ptr<UserDialogsIntf> old = std::move(g_dialogs);
  g_dialogs = dialogs ? std::move(dialogs) : std::make_shared<ConsoleDialogsCT>();
  return old;
}

std::string ApplicationTitle() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_title;
}

void SetApplicationTitle(const std::string &title) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_title = title;
}

MsgResultET ShowMessage(const std::string &text, MsgIconET icon, MsgButtonsET buttons, const std::string &caption) {
  return UserDialogs().MessageBox(text, caption.empty() ? ApplicationTitle() : caption, icon, buttons);
}

std::string ErrorTextOf(const std::exception &e) {
  std::function<std::string(const std::exception &)> text;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    text = g_errorText;
  }
  return text ? text(e) : std::string(e.what());
}

void SetErrorTextOf(std::function<std::string(const std::exception &)> text) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_errorText = std::move(text);
}

void ShowErrorBox(const std::exception &e) { ShowMessage(ErrorTextOf(e), MsgIconET::miErrorEC); }

void ShowEscapedException() {
  try {
    throw;
  } catch (const std::exception &e) {
    ShowErrorBox(e);
  } catch (...) {
    ShowMessage("Unknown error", MsgIconET::miErrorEC);
  }
}

void FileHistoryT::Add(const std::string &file) {
  if (file.empty()) return;
  auto it = std::find(items_.begin(), items_.end(), file);
  if (it != items_.end()) items_.erase(it);
  items_.insert(items_.begin(), file);
  if (items_.size() > MaxEntries) items_.resize(MaxEntries);
}

FileHistoryT &OpenDialogHistory() {
  static FileHistoryT history;
  return history;
}

FileHistoryT &SaveDialogHistory() {
  static FileHistoryT history;
  return history;
}
