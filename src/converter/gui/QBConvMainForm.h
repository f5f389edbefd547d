// The converter's one window: the command bar (convert from, store to,
// start, exit), the source folder and destination file, and the log of the
// last conversion. With "/auto" the conversion starts at the first idle
// moment; with "/silent" as well the window stays hidden and closes (ending
// the program) when the conversion is done.
//
// The window cannot be closed while a conversion runs: the close is refused
// with a message (a close that cannot be refused waits for the end of the
// conversion).
#pragma once

#include "converter/QBConvMain.h"
#include "converter/QBConvert.h"
#include "forms/TfrmMain.h"
#include "util/gui/ULangForms.h"

#include <memory>
#include <string>
#include <vector>

class TfrmMain : public llFormT<TfrmMainBase> {
 public:
  // Creates the window (hidden) on `model` and runs DoOnFormCreate with the
  // command line's parameters (without the program's name).
  TfrmMain(std::shared_ptr<ConvMainModelT> model, const std::vector<std::string> &params);
  ~TfrmMain() override;

  // The commands, as the command bar runs them.
  // The folder dialog for the old log book; a choice proposes the new file in it.
  void DoOnConvertFrom();
  // The save dialog for the new log book file.
  void DoOnConvertTo();
  // Clears the log and runs the conversion with the actions disabled. An
  // error of the run (the report cannot be written) is thrown on after the
  // window is idle again.
  void DoOnConvert();

  // The message shown when a close is refused during a conversion.
  static const char *const kBusyCloseText;

  ConvMainModelT &Model() { return *model_; }
  const DbConverterCT &Converter() const { return converter_; }
  // For tests: the texts shown and whether a command is enabled now
  // ("acConvertFrom", "acConvertTo", "acConvert", "acFileExit").
  std::string SourceText() const;
  std::string DestinationText() const;
  std::string LogText() const;
  bool ActionEnabled(const char *action) const;

 private:
  void DoOnFormCreate(const std::vector<std::string> &params);
  void DoOnAmMainUpdate(wxUpdateUIEvent &event);
  void AppEventsIdle(wxIdleEvent &event);
  void DoOnFormClose(wxCloseEvent &event);
  void RunAuto();
  // After a run: the busy flag off, the result and the log book's name for
  // Quillbar (ConvMainModelT::RunEnded); a name that cannot be stored is
  // told (on the error output in a silent run).
  void RunEnded(bool ok);
  void ShowPaths();
  void UpdateActions();
  void AddLogLine(const std::string &line);
  bool CanRun(int id) const;

  // The conversion as the window shows it: the log shows the tables and the
  // failures, so only the progress counts; after every record the log
  // repaints and clicks, moves and closes are handled (the busy flag keeps
  // the commands off meanwhile). There is no cancel button.
  class RunOperation : public NullOperationCT {
   public:
    void SetProgress(int value) override;
  };

  std::shared_ptr<ConvMainModelT> model_;
  DbConverterCT converter_;
  RunOperation run_;
  bool autoStarted_ = false;
  bool closeAfterRun_ = false;
};
