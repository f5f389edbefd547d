// The page layout dialog: paper margins, the list and flight print fonts,
// the print options of three kinds of lists and the parts of a flight
// printout with a preview of its pages. The main window makes it hidden at
// its first show (loading the stored layout into the printer object and the
// print-font globals) and keeps it for the whole run; the Page layout
// command shows it modally. OK stores the section "PageLayout"; Cancel puts
// the controls back to what was last confirmed.
#pragma once

#include "app/QBPgLaytModel.h"
#include "forms/TPageLayoutDlg.h"
#include "util/gui/ULangForms.h"
#include "util/gui/UPrtLib.h"

class TPageLayoutDlg : public llFormT<TPageLayoutDlgBase> {
 public:
  // FormCreate: reads the section into the printer, the fonts and the
  // controls; the layout read becomes the confirmed one.
  TPageLayoutDlg(wxWindow *owner, printerT &printer);
  ~TPageLayoutDlg() override;

  // Shows the dialog modally; True on OK.
  bool Execute();
  // What OK and Cancel do (the buttons call these).
  void btnOkClick();
  void btnCancelClick();
  void btnPrinterSetupClick();
  // The five flight boxes: `box` null for the form itself.
  void UpdatePreview(wxCheckBox *box);

  // The layout the controls show now.
  pageLayoutT ShownLayout() const;
  const flightPreviewT &Preview() const { return preview_; }
  std::uint16_t DialogFlags() const { return flags_; }

  // The controls, for tests.
  wxSpinCtrl *Margin(int side) const;  // 0 left, 1 top, 2 right, 3 bottom
  wxSpinCtrl *Lines(listGroupET g) const;
  wxCheckBox *Stretch(listGroupET g) const;
  wxCheckBox *GridLines(listGroupET g) const;
  wxCheckBox *FlightBox(int bit) const;  // 1, 2, 4, 8, 16
  wxComboBox *FontBox(bool flight) const { return flight ? cbFlFont : cbDbFont; }
  wxComboBox *SizeBox(bool flight) const { return flight ? cbFlFontSize : cbDbFontSize; }
  wxTextCtrl *Sample(bool flight) const { return flight ? edFlFontEx : edDbFontEx; }
  wxPanel *PortraitSheet() const { return pnPaperPortrait; }
  wxPanel *LandscapeSheet() const { return pnPaperLandscape; }

 private:
  void ShowLayout(const pageLayoutT &layout);
  void ShowOrientation();
  void SetMarginLimits();
  void DoFontChange(bool flight);
  void DoFontSizeChange(bool flight);
  void PaintPreview(wxPaintEvent &);

  void ShowSample(bool flight);

  printerT &printer_;
  std::uint16_t flags_ = 31;
  // The fonts the samples stand for (list, flight): name and line height.
  printFontT sampleFont_[2];
  flightPreviewT preview_;
};

// The one dialog while the main window exists (null before its first show).
extern TPageLayoutDlg *PageLayoutDlg;
