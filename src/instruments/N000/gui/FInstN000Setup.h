// The settings frame of the N000 series: the pages of its settings over the
// document's image (the rows of instruments/N000/FInstN0Settings.h), the
// tone simulation and the information page with the panel that reads or
// writes one byte of the instrument.
//
// Filling the controls writes nothing (ChangeValue, SetSelection). A box or
// check box writes its group at once; a number or the pilot name when the
// user leaves the edit, presses Enter or clicks its spin button (and the
// window commits the edit under the cursor before it saves or sends), so a
// half-typed number is never limited under the user's fingers.
#pragma once

#include "forms/TfmeSetupN0.h"
#include "instruments/N000/FInstN0Settings.h"
#include "instruments/UAudioThread.h"

#include <functional>
#include <memory>
#include <string>

class InstToneSliderCT;
class wxGrid;

class TfmeSetupN0 : public TfmeSetupN0Base {
 public:
  // `toneDeps`: the tone thread's player, clock and dispatcher (tests);
  // without a dispatcher the program's event loop is used.
  explicit TfmeSetupN0(wxWindow *parent, AudioThreadCT::Deps toneDeps = {});
  ~TfmeSetupN0() override;

  InstN0SysDataCT &Data() { return *data_; }
  // Binds the frame to the document's change event; the previous handler
  // is called after every refresh.
  void SetData(InstN0SysDataCT &data);
  // Fills every control from the image.
  void DataChange();
  void FillInfoGrid();
  void SetPortNumber(int port) { port_ = port; }
  int PortNumber() const { return port_; }

  // Writes what the edit that has the focus holds (before save, send, close).
  void CommitEdits();
  // The window's check boxes for the actions after a send.
  bool RecClear() const;
  bool TimeSynch() const;

  // The units the controls show (from the last refresh).
  const N0UnitsT &Units() const { return units_; }
  AudioN0ThreadCT &ToneThread() { return *tone_; }
  InstToneSliderCT *Slider() const { return slider_; }
  wxGrid *InfoGrid() const { return grid_; }
  wxNotebook *Pages() const { return pcSetup; }
  wxPanel *ErrorPage() const { return tsError; }
  // Shows the error page as the first page, with its tab, and makes it the
  // active page; false removes it.
  void ShowErrorPage(bool show);
  wxStaticText *ErrorLabel() const { return lbError; }
  wxPanel *SpecialPanel() const { return grpSpecial; }
  wxPanel *AcousticPage() const { return tbsAcoustic; }
  wxPanel *ToneColourPanel() const { return pnVarioSim; }
  // The number of tones that reached the output panel (for tests).
  int TonesShown() const { return tonesShown_; }

  // The tint of a modified control.
  static wxColour ModifiedColour() { return wxColour(255, 164, 164); }

  // The page enter and leave of the tone simulation: the tone thread runs
  // only while its page shows.
  void tbsAcousticEnter();
  void tbsAcousticExit();

 private:
  wxWindow *Ctl(const char *name) const;
  void BindControls();
  void FillRow(const N0FieldT &row, bool extended);
  std::optional<N0ValueT> ControlValue(const N0FieldT &row) const;
  void DoOnChange(const N0FieldT &row);
  void DoOnEditCommit(const N0FieldT &row);
  void DoOnSpin(const N0FieldT &row, int steps);
  void DoOnRecModeChange();
  void DoOnRecClearClick(wxCommandEvent &event);
  void DoOnVarioSimOutChange();
  void DoOnVarioSimValChange();
  void PlaceSliderMarks();
  void ShowTone(int frequency);
  void DoOnPageChanged(wxBookCtrlEvent &event);
  void DoOnGrInfoSelectCell();
  void DoOnEdSpecChange(wxTextCtrl *edit);
  void DoOnSpecFuncChange();
  void UpdateSpecButtons();
  void DoOnBnSpecReceiveClick();
  void DoOnBnSpecSendClick();
  std::string PortName() const;

  std::unique_ptr<InstN0SysDataCT> data_;
  std::function<void()> previousChange_;
  int port_ = 0;
  bool updating_ = false;
  bool firstRefresh_ = true;
  bool toneStarted_ = false;
  N0UnitsT units_;
  std::unique_ptr<ToneDispatcherIntf> ownDispatcher_;
  std::unique_ptr<AudioN0ThreadCT> tone_;
  InstToneSliderCT *slider_ = nullptr;
  wxGrid *grid_ = nullptr;
  int tonesShown_ = 0;
};
