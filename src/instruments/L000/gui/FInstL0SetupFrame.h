// The settings frame of the L000 series (TfmeSetup): the pages of the
// settings held in an L000 system image, filled from the document and
// written back group by group (the field table of instruments/L000/
// FInstL0Setup.h), the controls whose field differs from the received copy
// tinted, the instrument's identity with a panel that reads or writes a
// single byte of its memory, and the vario tone of the settings shown,
// played while the sound page is shown.
#pragma once

#include "forms/TfmeSetup.h"
#include "instruments/L000/FInstL0Setup.h"
#include "instruments/UAudioThread.h"
#include "util/gui/ULangForms.h"

#include <array>
#include <functional>
#include <memory>

class wxGrid;
class InstToneSliderCT;

class TfmeSetup : public llFormT<TfmeSetupBase> {
 public:
  explicit TfmeSetup(wxWindow *parent);
  ~TfmeSetup() override;

  // The document the frame shows and edits; its change event refreshes the
  // frame, then calls the handler it had before.
  InstL0SysDataCT &Data() { return *data_; }
  void SetData(std::unique_ptr<InstL0SysDataCT> data);

  // The port number of the special panel's transfers (0: none).
  void SetPort(int port) { port_ = port; }
  int Port() const { return port_; }

  // Fills every control from the image.
  void DataChange();
  void FillInfoGrid();

  // The tone output of new frames (tests: a silent player); null: the
  // program's output.
  static void SetTonePlayer(TonePlayerIntf *player);

  // Controls, for the window and the tests.
  wxWindow *FieldControl(L0FieldET field) const { return controls_[static_cast<size_t>(field)]; }
  wxNotebook *Pages() const { return pcSetup; }
  wxPanel *AcousticPage() const { return tbsAcoustic; }
  wxPanel *GpsPage() const { return tsGps; }
  wxPanel *InfoPage() const { return tsInfo; }
  wxPanel *ErrorPage() const { return tsError; }
  wxPanel *AltiPage() const { return tsAlti; }
  wxStaticText *ErrorLabel() const { return lbError; }
  wxPanel *SpecialPanel() const { return pnSpecial; }
  wxTextCtrl *SpecAddr() const { return edSpecAddr; }
  wxTextCtrl *SpecValue() const { return edSpecValue; }
  wxButton *SpecReceive() const { return bnSpecReceive; }
  wxButton *SpecSend() const { return bnSpecSend; }
  wxSpinButton *Spin(L0FieldET field) const;
  InstToneSliderCT *SimSlider() const { return slider_; }
  wxChoice *SimOutput() const { return cbVarioSimOut; }
  wxPanel *SimOutPanel() const { return pnVarioSimOut; }
  wxStaticText *SimValueLabel() const { return lbVarioSimValue; }
  wxStaticText *RecTimeLabel() const { return lbRecTime; }
  wxGrid *InfoGrid() const { return grInfo_; }
  AudioL0ThreadCT &ToneThread() { return *thread_; }
  // Hides the error page (and its tab); shows it and makes it current.
  void ShowErrorPage(bool show);
  // Makes a page current (the sound page starts or stops the tone).
  void SelectPage(wxWindow *page);
  int PageIndexOf(wxWindow *page) const;

  // The tint of a field whose bits differ from the received copy.
  static wxColour ModifiedColour() { return wxColour(255, 164, 164); }

 private:
  void BindControls();
  // The values the controls hold (a box without selection gives -1); of
  // the number edits only the one being typed in, when it can be read.
  L0ValuesT Collect() const;
  void DoOnChange(L0GroupET group, wxWindow *sender);
  void DoOnVarioUnitChange();
  void DoOnSpeedUnitChange();
  void DoOnRecModeChange();
  void DoOnGpsOnChange();
  void DoOnVarioSimOutChange();
  void DoOnVarioSimValChange();
  void DoOnSpin(L0FieldET field, int steps);
  void DoOnPageChanged(wxBookCtrlEvent &event);
  void tbsAcousticEnter();
  void tbsAcousticExit();
  void DoOnTone(int frequency, int duration);
  void DoOnEdSpecAddrChange();
  void DoOnEdSpecValueChange();
  void DoOnBnSpecReceiveClick();
  void DoOnBnSpecSendClick();
  // The special panel's address (-1 when the text is no hex number).
  long SpecAddress() const;

  void FillField(L0FieldET field);
  void SetUnitLabels();
  void UpdateToneThread();
  void UpdateSimValue();
  void SetGpsPageVisible(bool visible);
  NumFieldT Field(L0FieldET field) const { return L0NumField(field, varioUnit_, speedUnit_); }

  std::unique_ptr<InstL0SysDataCT> data_;
  std::function<void()> prevChange_;
  std::array<wxWindow *, kL0FieldCount> controls_{};
  L0ValuesT values_;
  int port_ = 0;
  bool updating_ = false;
  wxWindow *editing_ = nullptr;  // the edit being typed in: a refresh keeps its text
  int varioUnit_ = 0, speedUnit_ = 0;
  bool gpsShown_ = true;
  bool acousticActive_ = false;
  wxGrid *grInfo_ = nullptr;
  InstToneSliderCT *slider_ = nullptr;
  AppToneDispatcherCT dispatcher_;
  std::unique_ptr<AudioL0ThreadCT> thread_;
  bool threadStarted_ = false;
};
