// The settings window of the L000 series (TVarioL0SetupForm): the settings
// frame with the buttons that load and save the settings file, receive the
// settings from the instrument and send them to it. It opens the file it
// had last time (or the model's default file beside the program); when
// that cannot be loaded it shows why and receives from the instrument.
#pragma once

#include "forms/TVarioL0SetupForm.h"
#include "util/gui/ULangForms.h"

#include <functional>
#include <string>

class TfmeSetup;

class TVarioL0SetupForm : public llFormT<TVarioL0SetupFormBase> {
 public:
  explicit TVarioL0SetupForm(wxWindow *owner);
  ~TVarioL0SetupForm() override;

  TfmeSetup &Frame() { return *frame_; }
  const std::string &FileName() const { return fileName_; }
  int InstType() const { return instType_; }

  // Shows the file name (at most 30 characters, no "&") in the caption.
  void UpdateCaption();
  // Asks to save a changed document: Yes saves through the save dialog
  // (false when that is cancelled or the save fails), No gives true.
  bool CheckSave();
  // Loads the file into the frame's document and takes its name; raises
  // EInstError and changes nothing when it cannot.
  void LoadFile(const std::string &fileName);
  // Saves the document and takes the name; raises EInstError and keeps the
  // old name when it cannot.
  void SaveFile(const std::string &fileName);

  // The button handlers (tests click through them).
  void DoOnBtnLoadFileClick();
  void DoOnBtnSaveFileClick();
  void DoOnBtnReceiveDataClick();
  void DoOnBtnSendDataClick();
  // OK and Cancel: closes with the result unless CheckSave holds the window.
  // While a transfer runs it only cancels that transfer.
  void TryClose(int result);

  wxButton *LoadButton() const { return btnLoadFile; }
  wxButton *SaveButton() const { return btnSaveFile; }
  wxButton *ReceiveButton() const { return btnReceiveData; }
  wxButton *SendButton() const { return btnSendData; }
  wxButton *OkButton() const { return btnOk; }
  wxButton *CancelButton() const { return btnCancel; }
  wxButton *HelpButton() const { return btnHelp; }

  // The help command of the program (the settings window's context 1100).
  static void SetHelpHandler(std::function<void(int)> handler);

 private:
  void DoOnFormShow();
  void WMInstReceive();
  // Ends the modal loop (or hides a window shown without one) with result.
  void EndWith(int result);
  std::string PortName() const;
  std::string DefaultFileIn(const std::string &folder) const;

  TfmeSetup *frame_ = nullptr;
  std::string fileName_;
  int instType_ = 0;
  int port_ = 0;
  bool shown_ = false;
};

// Runs the settings window modally over `owner` on the page shown last in
// this run; returns its modal result.
int ExecuteVarioL0Setup(wxWindow *owner);

// Puts the window into the settings-form slot of its types, with the
// program's help command.
void RegisterL0SetupForm(std::function<void(int)> help);
