// The settings window of the N000 series (types 16 and 17): hosts the
// settings frame, keeps the settings file (remembered in "Vario" /
// "CfgFileN070"), loads, saves, receives and sends; after a successful send
// it clears the flights and sets the instrument's clock when the frame's
// boxes ask for it.
#pragma once

#include "forms/TVarioN0SetupForm.h"
#include "instruments/UAudioThread.h"
#include "util/gui/ULangForms.h"

#include <ctime>
#include <functional>
#include <string>

class TfmeSetupN0;

class TVarioN0SetupForm : public llFormT<TVarioN0SetupFormBase> {
 public:
  struct Deps {
    AudioThreadCT::Deps tone;          // the frame's tone thread
    std::function<std::tm()> now;      // local time for the clock (default: the system's)
  };
  TVarioN0SetupForm(wxWindow *owner, int instType, Deps deps = {});
  ~TVarioN0SetupForm() override;

  TfmeSetupN0 &Frame() { return *frame_; }
  const std::string &FileName() const { return fileName_; }

  // The show steps: port, file dialogs, the remembered file; a file that
  // does not load puts its message on the error page and receives (posted).
  void DoOnFormShow();
  // The receive after a failed load (error page, receive, then either the
  // settings pages or Cancel).
  void WMInstReceive();
  void UpdateCaption();
  // Asks to save a modified document; false keeps the window.
  bool CheckSave();
  // Raise EInstError when the file cannot be read or written.
  void LoadFile(const std::string &fileName);
  void SaveFile(const std::string &fileName);

  void DoOnBtnLoadFileClick();
  void DoOnBtnSaveFileClick();
  void DoOnBtnReceiveDataClick();
  void DoOnBtnSendDataClick();

  // The settings value that remembers the file.
  static constexpr const char *kCfgValue = "CfgFileN070";

 private:
  void DoOnClose(wxCloseEvent &event);
  void CloseWith(int result);
  std::string PortName() const;
  std::string DefaultName() const;

  TfmeSetupN0 *frame_ = nullptr;
  int instType_;
  Deps deps_;
  std::string fileName_;
  int closeResult_ = wxID_CANCEL;
};

// Runs the window modally over `owner` for the configured type, opening
// the page shown last in this run; returns its modal result.
int ExecuteVarioN0Setup(wxWindow *owner);
// Puts the window into the settings-form slot of the N000 types.
void RegisterVarioN0Setup();
