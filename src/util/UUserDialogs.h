// Message boxes and file dialogs go through this one small interface, so
// that headless code can ask the user and tests can answer in its place.
//
// The program installs the wx implementation at start-up (util/gui/
// UWxDialogs.h); without one, boxes are written to stderr and answered
// with the choice that changes nothing (Cancel, else No, else OK), and file
// dialogs are cancelled.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

enum class MsgIconET { miNoneEC, miInfoEC, miWarningEC, miErrorEC, miQuestionEC };
enum class MsgButtonsET { mbOkEC, mbOkCancelEC, mbYesNoEC, mbYesNoCancelEC };
enum class MsgResultET { mrOkEC, mrCancelEC, mrYesEC, mrNoEC };

// A file dialog's question. `filter` is "description|pattern|description|
// pattern..." (patterns joined by ";"); `filterIndex` counts from 0.
struct FileDialogRequestT {
  bool save = false;
  std::string title;
  std::string filter;
  int filterIndex = 0;
  std::string defaultExt;   // without the dot; added to a typed name that has none
  std::string initialDir;
  std::string fileName;
  bool overwritePrompt = false;  // save: ask before replacing a file
  bool mustExist = false;        // open: only existing files
  bool multiple = false;         // open: several files
};

// The answer: empty `paths` means cancelled.
struct FileDialogResultT {
  std::vector<std::string> paths;
  int filterIndex = 0;
  bool ok() const { return !paths.empty(); }
};

// A folder dialog's question: a caption, a prompt shown with it, and the
// folder it starts in.
struct FolderDialogRequestT {
  std::string caption;
  std::string prompt;
  std::string initialDir;
};

// The print dialog's question and answer: the pages offered (min..max), the
// range preselected, and on OK the range chosen (`allPages` when the user
// chose every page).
struct PrintDialogRequestT {
  int minPage = 1, maxPage = 1;
  int fromPage = 1, toPage = 1;
  bool allPages = true;
  int copies = 1;
};

// The printer set-up dialog's question and answer: orientation and the
// paper's size in 0.1 mm as held in portrait (width below height).
struct PrinterSetupRequestT {
  bool portrait = true;
  int paperWidth = 2100, paperHeight = 2970;
};

class UserDialogsIntf {
 public:
  virtual ~UserDialogsIntf() = default;
  // Shows `text` (line breaks "\n", "\r" or "\r\n") under `caption`.
  virtual MsgResultET MessageBox(const std::string &text, const std::string &caption, MsgIconET icon,
                                 MsgButtonsET buttons) = 0;
  virtual FileDialogResultT FileDialog(const FileDialogRequestT &request) = 0;
  // The chosen folder; empty when cancelled (the default answer).
  virtual std::string FolderDialog(const FolderDialogRequestT &request) { return {}; }
  // The window the open message boxes belong to is closing: each box still
  // open ends as if the user had closed it, with the choice that changes
  // nothing (Cancel, else No, else OK). Nothing when no box is open.
  virtual void CloseOpenBoxes() {}
  // The print dialog of printer back ends that have none of their own (the
  // PDF file in tests; the platform printer shows the platform's dialog
  // around its job): true on OK with `request` holding the answer; false
  // when cancelled (the default answer).
  virtual bool PrintDialog(PrintDialogRequestT &request) { return false; }
  // The printer set-up dialog: true on OK; false when cancelled (default).
  virtual bool PrinterSetupDialog(PrinterSetupRequestT &request) { return false; }
};

// The installed implementation (never null).
UserDialogsIntf &UserDialogs();

// Installs `dialogs`; null puts back the stderr fallback. Returns the one
// installed before, so a test can restore it.
std::shared_ptr<UserDialogsIntf> SetUserDialogs(std::shared_ptr<UserDialogsIntf> dialogs);

// The title of the application, used as the caption of message boxes that
// name no caption of their own ("Quillbar" until set).
std::string ApplicationTitle();
void SetApplicationTitle(const std::string &title);

// UserDialogs().MessageBox with the application title as caption when
// `caption` is empty.
MsgResultET ShowMessage(const std::string &text, MsgIconET icon = MsgIconET::miInfoEC,
                        MsgButtonsET buttons = MsgButtonsET::mbOkEC, const std::string &caption = {});

// The words that tell the user of a failure: those of the function the
// program set (its own failures in the loaded language), else e.what().
std::string ErrorTextOf(const std::exception &e);
// Null: every failure in its own words.
void SetErrorTextOf(std::function<std::string(const std::exception &)> text);

// One error box with ErrorTextOf(e), titled with the application title.
void ShowErrorBox(const std::exception &e);

// Shows the exception being handled ("Unknown error" for one that is no
// std::exception) as ShowErrorBox does. Call it only while an exception is
// handled: in a catch block, or in the program's handler of what escapes an
// event handler.
void ShowEscapedException();

// The history list of a file dialog: the files chosen in it, the newest
// first, each once (names compared as written: file names keep their case).
class FileHistoryT {
 public:
  static constexpr std::size_t MaxEntries = 16;
  // Puts `file` at the top; one already listed moves there. Empty: nothing.
  void Add(const std::string &file);
  const std::vector<std::string> &Items() const { return items_; }
  void Clear() { items_.clear(); }

 private:
  std::vector<std::string> items_;
};

// The history lists of the main window's shared open and save dialogs.
FileHistoryT &OpenDialogHistory();
FileHistoryT &SaveDialogHistory();
