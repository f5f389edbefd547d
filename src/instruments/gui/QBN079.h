// The settings frame of the N079 family (types 23 and 24), hosted by the
// settings dialog (FInstSetupDlg.h). It owns the family's four documents
// and shows the FA parameters of the settings document on eight pages
// (altimeters, variometer, acoustics, speed, temperature, GPS, pilot and
// instrument, memory). Every bound control is named by a row of the
// binding table (instruments/N079/QBN079Bind.h), which fills it and writes
// it back; a control whose parameter is missing is disabled and empty.
//
// Choices and track bars write at once; number and text edits write when
// they lose the focus (a spin click writes at once). Each write marks the
// settings changed (the dialog's caption gains "*") and refills the pages
// with the stored, clamped values.
#pragma once

#include "instruments/N079/QBN079Bind.h"
#include "instruments/N079/QBN079Params.h"
#include "instruments/gui/FInstSetupFrame.h"

#include <ctime>
#include <functional>

class TInstSetupN079Frame : public TInstSetupFrame {
 public:
  explicit TInstSetupN079Frame(wxWindow *parent);

  // The settings document's type (23 or 24); 0 before settings are loaded.
  int GetInstType() override;
  void RefreshPages(bool all) override;
  // The family's page tree; selects the altimeter page.
  void FillPageTree(wxTreeCtrl *tree) override;

  // Fills every bound control from the settings document.
  void DoOnDataChange();
  // Writes the parameter of one bound control.
  void DoOnEditChange(wxWindow *sender);
  // The GPS page's clock: UTC time, and the local time and date by the UTC
  // offset; only while the GPS page is shown.
  void UpdateClock();

  // The current time; tests replace it.
  std::function<std::time_t()> Now = [] { return std::time(nullptr); };

  InstN079ConfigCT &Config() const { return static_cast<InstN079ConfigCT &>(*SettingsDoc); }
  // A control of the pages by name; null when there is none.
  wxWindow *Control(const char *name) const;
  const N079DisplayT &Display() const { return display_; }

  wxWindow *tsAlti = nullptr, *tsVario = nullptr, *tsSound = nullptr, *tsSpeed = nullptr, *tsTemp = nullptr,
           *tsGPS = nullptr, *tsInfo = nullptr, *tsMemory = nullptr;

 private:
  void BindControls();
  void FillRow(const N079BindT &row);
  void SetLabelText(const char *name, const std::string &text);
  void Spin(wxWindow *edit, int steps);

  N079DisplayT display_;
  bool time12_ = false;
};
