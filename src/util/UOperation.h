// Long work as its callers see it: a status text, a progress bar, a cancel
// request and an error shown once. Downloads, conversions, repairs, prints
// and imports take an OperationIntf&; a window implements it with a
// progress dialog that keeps the GUI alive, headless callers pass a
// NullOperationCT.
//
// Calling order: SetText/SetProgressMax as the work starts, SetProgress as it
// goes (the window may pump events there), IsCancelled() between steps, and
// ShowError at most once when the work fails.
#pragma once

#include <string>

class OperationIntf {
 public:
  virtual ~OperationIntf() = default;
  // The line that says what is being done now ("Reading flight 3 of 7").
  virtual void SetText(const std::string &text) = 0;
  // Progress out of SetProgressMax(); a maximum of 0 means "length unknown"
  // (a running bar). Values outside 0..max are clamped by the view.
  virtual void SetProgressMax(int max) = 0;
  virtual void SetProgress(int value) = 0;
  // The user asked to stop (Cancel, Abort, or closing the window). The work
  // ends at its next safe point and reports nothing as done that is not.
  virtual bool IsCancelled() const = 0;
  // The one error of this operation; a view shows it once, a second call
  // keeps the first text. Empty texts are ignored.
  virtual void ShowError(const std::string &text) = 0;
};

// The operation that shows nothing and is never cancelled; ShowError keeps
// the text for LastError() so a headless caller can still report it.
class NullOperationCT : public OperationIntf {
 public:
  void SetText(const std::string &text) override { text_ = text; }
  void SetProgressMax(int max) override { max_ = max; }
  void SetProgress(int value) override { value_ = value; }
  bool IsCancelled() const override { return false; }
  void ShowError(const std::string &text) override {
    if (error_.empty()) error_ = text;
  }
  const std::string &Text() const { return text_; }
  int ProgressMax() const { return max_; }
  int Progress() const { return value_; }
  const std::string &LastError() const { return error_; }

 private:
  std::string text_, error_;
  int max_ = 0, value_ = 0;
};
