/*
 * The page layout dialog loads the stored print fonts, margins, list options and flight page parts
 * when it is built, puts them in force at once, and shows them in its controls. Edits change only
 * a shown copy: sampleFont_, flags_ and the spin and check boxes. OK reads that copy back through
 * ShownLayout, applies it to the print globals and the printer, and stores it in the settings.
 * Cancel or closing the window shows the last confirmed layout again, and Execute does the same
 * before each modal run. The preview panel paints from preview_, which UpdatePreview recomputes
 * from flags_ and the printer's orientation.
 */
#include "app/gui/QBPgLayt.h"

#include <wx/dcclient.h>
#include <wx/fontenum.h>

#include "app/QBChild.h"
#include "app/QBIdentity.h"
#include "app/QBRegKeys.h"
#include "app/QBSetup.h"
#include "util/UStrLib.h"
#include "util/UUserDialogs.h"

// Points at the dialog while it exists; the destructor clears it only while it still points to
// that dialog.
TPageLayoutDlg *PageLayoutDlg = nullptr;

namespace {

// The help page of this dialog in the help book.
constexpr int kPageLayoutHelpContext = 1300;
// Makes `layout` the one in force: print fonts, the printer's margins, the
// flight page's parts, and the options list printing reads.
void ApplyPageLayout(const pageLayoutT &layout, printerT &printer) {
  qbListPrintFont = layout.ListFont;
  qbFlightPrintFont = layout.FlightFont;
  printer.SetMarginLeft(layout.Margins.Left);
  printer.SetMarginTop(layout.Margins.Top);
  printer.SetMarginRight(layout.Margins.Right);
  printer.SetMarginBottom(layout.Margins.Bottom);
  qbFlightPrintFlags = layout.FlightFlags;
  // Recording the layout as confirmed is what Cancel and Execute later show again.
  SetConfirmedPageLayout(layout);
}

wxString W(const std::string &s) { return wxString::FromUTF8(s); }

// The point size a sample shows; a text that is no number keeps `current`.
int SizeFromText(const wxString &text, int current) {
  long v = 0;
  // Only 1 to 999 count: "10" gives 10, while "0", "abc" or "1200" keep `current`, so half-typed
  // text never sets a bad size.
  return text.ToLong(&v) && v > 0 && v < 1000 ? static_cast<int>(v) : current;
}
}  // namespace

TPageLayoutDlg::TPageLayoutDlg(wxWindow *owner, printerT &printer)
    : llFormT<TPageLayoutDlgBase>(owner), printer_(printer) {
  PageLayoutDlg = this;
  // The margin spin boxes step 5 mm at a time.
  for (wxSpinCtrl *s : {edTop, edLeft, edRight, edBottom}) s->SetIncrement(5);
  // Steps 2-3: fonts and margins from the settings, the current ones as defaults.
  pageLayoutT defaults;
  defaults.ListFont = qbListPrintFont;
  defaults.FlightFont = qbFlightPrintFont;
  defaults.Margins = {printer.MarginLeft, printer.MarginTop, printer.MarginRight, printer.MarginBottom};
  defaults.FlightFlags = qbFlightPrintFlags;
  pageLayoutT layout = defaults;
  // Without a settings file the current globals and printer margins stand; otherwise they fill in
  // what the settings lack.
  if (const qbIniFileT *ini = IniFile()) layout = LoadPageLayout(*ini, defaults);
  // The stored layout is in force from construction, before the dialog is ever shown, so printing
  // uses it right away.
  ApplyPageLayout(layout, printer);

  // Step 6: both font boxes list the screen's fonts; sizes 8 to 12.
  wxArrayString faces = wxFontEnumerator::GetFacenames();
  faces.Sort();
  for (wxComboBox *box : {cbDbFont, cbFlFont}) box->Set(faces);
  for (wxComboBox *box : {cbDbFontSize, cbFlFontSize})
    for (int s = 8; s <= 12; ++s) box->Append(wxString::Format("%d", s));

  cbDbFont->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent &) { DoFontChange(false); });
  cbFlFont->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent &) { DoFontChange(true); });
  // The size boxes react both to a pick from the list and to typed text, so each keystroke updates
  // the sample.
  for (auto ev : {wxEVT_COMBOBOX, wxEVT_TEXT}) {
    cbDbFontSize->Bind(ev, [this](wxCommandEvent &) { DoFontSizeChange(false); });
    cbFlFontSize->Bind(ev, [this](wxCommandEvent &) { DoFontSizeChange(true); });
  }
  // Each box passes itself, so that UpdatePreview can find the flag bit it stands for.
  for (wxCheckBox *b : {cbxPage, cbxBaro, cbxVario, cbxAux, cbxMap})
    b->Bind(wxEVT_CHECKBOX, [this, b](wxCommandEvent &) { UpdatePreview(b); });
  // The layout is applied and stored before the modal loop ends, so it is already in force when
  // Execute returns true.
  btnOk->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) {
    btnOkClick();
    EndModal(wxID_OK);
  });
  btnCancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) {
    btnCancelClick();
    EndModal(wxID_CANCEL);
  });
  // Escape is Cancel (the form's buttons have ids of their own, which the
  // dialog's default Escape does not find).
  SetEscapeId(btnCancel->GetId());
  btnPrinterSetup->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { btnPrinterSetupClick(); });
  // Help as the main window's Help command: there only when a help book is known.
  btnHelp->Bind(wxEVT_BUTTON, [](wxCommandEvent &) {
    if (MainWindow) MainWindow->ShowHelp(kPageLayoutHelpContext);
  });
  // Without a help file named in the globals, the Help button stays disabled.
  btnHelp->Enable(!Globals().HelpFile.empty());
  pnPreview->Bind(wxEVT_PAINT, &TPageLayoutDlg::PaintPreview, this);
  // Closing the window counts as Cancel; outside a modal run it only hides, so the dialog can be
  // reused.
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent &) {
    btnCancelClick();
    if (IsModal()) EndModal(wxID_CANCEL);
    else Hide();
  });
  ShowLayout(layout);
  Fit();
}

TPageLayoutDlg::~TPageLayoutDlg() {
  if (PageLayoutDlg == this) PageLayoutDlg = nullptr;
}

wxSpinCtrl *TPageLayoutDlg::Margin(int side) const {
  wxSpinCtrl *const m[] = {edLeft, edTop, edRight, edBottom};
  // Index 0 is left, 1 top, 2 right and 3 bottom; any other index gives null.
  return side >= 0 && side < 4 ? m[side] : nullptr;
}
wxSpinCtrl *TPageLayoutDlg::Lines(listGroupET g) const {
  wxSpinCtrl *const m[] = {edDefLines, edFlLines, edPlLines};
  // The group indexes the array unchecked, so only the three list groups 0 to 2 may be passed.
  return m[static_cast<int>(g)];
}
wxCheckBox *TPageLayoutDlg::Stretch(listGroupET g) const {
  wxCheckBox *const m[] = {cbxDefOpt, cbxFlOpt, cbxPlOpt};
  return m[static_cast<int>(g)];
}
wxCheckBox *TPageLayoutDlg::GridLines(listGroupET g) const {
  wxCheckBox *const m[] = {cbxDefGrid, cbxFlGrid, cbxPlGrid};
  return m[static_cast<int>(g)];
}
wxCheckBox *TPageLayoutDlg::FlightBox(int bit) const {
  // Only the five flight page bits have a box; any other value gives null.
  switch (bit) {
    case fpSinglePage: return cbxPage;
    case fpBarogram: return cbxBaro;
    case fpVario: return cbxVario;
    case fpAux: return cbxAux;
    case fpTaskMap: return cbxMap;
    default: return nullptr;
  }
}

void TPageLayoutDlg::ShowLayout(const pageLayoutT &l) {
  for (int g = 0; g < 3; ++g) {
    const auto group = static_cast<listGroupET>(g);
    Lines(group)->SetValue(l.List(group).Lines);
    Stretch(group)->SetValue(l.List(group).Stretch);
    GridLines(group)->SetValue(l.List(group).Grid);
  }
  // Step 5: the samples show the fonts, their sizes in points.
  sampleFont_[0] = l.ListFont;
  sampleFont_[1] = l.FlightFont;
  for (bool flight : {false, true}) {
    const printFontT &f = sampleFont_[flight ? 1 : 0];
    // A stored face the system lacks still shows (and prints as the
    // system's substitute).
    if (FontBox(flight)->FindString(W(f.Name)) == wxNOT_FOUND) FontBox(flight)->Append(W(f.Name));
    FontBox(flight)->SetValue(W(f.Name));
    // ChangeValue sends no text event, so DoFontSizeChange does not run and turn the line height
    // into points and back.
    SizeBox(flight)->ChangeValue(wxString::Format("%d", LineHeightToPoints(f.LineHeight)));
    ShowSample(flight);
  }
  // Step 8: margins in mm, up to a quarter of the page.
  SetMarginLimits();
  // Margins are held in tenths of a millimetre: 150 shows as 15, and 155 also shows as 15.
  edLeft->SetValue(l.Margins.Left / 10);
  edTop->SetValue(l.Margins.Top / 10);
  edRight->SetValue(l.Margins.Right / 10);
  edBottom->SetValue(l.Margins.Bottom / 10);
  flags_ = l.FlightFlags;
  cbxPage->SetValue(flags_ & fpSinglePage);
  cbxBaro->SetValue(flags_ & fpBarogram);
  cbxVario->SetValue(flags_ & fpVario);
  cbxAux->SetValue(flags_ & fpAux);
  cbxMap->SetValue(flags_ & fpTaskMap);
  ShowOrientation();
  // A null box changes no flag; it only recomputes the preview.
  UpdatePreview(nullptr);
}

// Margins in mm up to a quarter of the page (the paper of the printer).
void TPageLayoutDlg::SetMarginLimits() {
  const int maxW = MarginLimitMm(printer_.PaperWidth), maxH = MarginLimitMm(printer_.PaperHeight);
  edLeft->SetRange(0, maxW);
  edRight->SetRange(0, maxW);
  edTop->SetRange(0, maxH);
  edBottom->SetRange(0, maxH);
}

void TPageLayoutDlg::ShowOrientation() {
  pnPaperPortrait->Show(printer_.Portrait);
  pnPaperLandscape->Show(!printer_.Portrait);
  if (TabSheet1->GetSizer()) TabSheet1->Layout();
}

pageLayoutT TPageLayoutDlg::ShownLayout() const {
  pageLayoutT l;
  l.ListFont = sampleFont_[0];
  l.FlightFont = sampleFont_[1];
  // Shown millimetres go back to tenths: 15 gives 150.
  l.Margins = {edLeft->GetValue() * 10, edTop->GetValue() * 10, edRight->GetValue() * 10, edBottom->GetValue() * 10};
  for (int g = 0; g < 3; ++g) {
    const auto group = static_cast<listGroupET>(g);
    // Lines per entry are kept between 1 and 5, whatever the spin box holds.
    l.List(group) = {std::clamp(Lines(group)->GetValue(), 1, 5), Stretch(group)->GetValue(), GridLines(group)->GetValue()};
  }
  l.FlightFlags = flags_;
  return l;
}

// The sample shows its font where the system has it (a missing face keeps
// the control's own).
void TPageLayoutDlg::ShowSample(bool flight) {
  const printFontT &f = sampleFont_[flight ? 1 : 0];
  wxFont font = Sample(flight)->GetFont();
  // At least 1 point, so a line height that converts to 0 still gives a usable font size.
  font.SetPointSize(std::max(1, LineHeightToPoints(f.LineHeight)));
  wxFont named = font;
  // The face is tried on a copy; when it fails, the control's own face keeps the new size.
  if (named.SetFaceName(W(f.Name)) && named.IsOk()) font = named;
  Sample(flight)->SetFont(font);
}

void TPageLayoutDlg::DoFontChange(bool flight) {
  sampleFont_[flight ? 1 : 0].Name = FontBox(flight)->GetValue().utf8_string();
  ShowSample(flight);
}

void TPageLayoutDlg::DoFontSizeChange(bool flight) {
  printFontT &f = sampleFont_[flight ? 1 : 0];
  // Unreadable text keeps the current size, and the line height is derived again from the points.
  f.LineHeight = PointsToLineHeight(SizeFromText(SizeBox(flight)->GetValue(), LineHeightToPoints(f.LineHeight)));
  ShowSample(flight);
}

void TPageLayoutDlg::btnOkClick() {
  const pageLayoutT l = ShownLayout();
  ApplyPageLayout(l, printer_);
  if (qbIniFileT *ini = IniFile()) {
    try {
      // A failed store is only reported; the layout stays in force and OK still closes the dialog.
      StorePageLayout(*ini, l);
    } catch (const std::exception &e) {
      ShowErrorBox(e);
    }
  }
}

// Cancel hands nothing over and shows what was last confirmed again, so the
// list printing never meets options of a cancelled opening.
void TPageLayoutDlg::btnCancelClick() { ShowLayout(ConfirmedPageLayout()); }

void TPageLayoutDlg::btnPrinterSetupClick() {
  try {
    // When the setup dialog is cancelled, nothing changes.
    if (!printer_.SetupDialog(this, nullptr)) return;
  } catch (const std::exception &e) {
    ShowMessage(e.what(), MsgIconET::miErrorEC);
    return;
  }
  // New paper can change the quarter-page margin limits and the orientation, so the limits, the
  // paper picture and the preview are all redone.
  SetMarginLimits();
  ShowOrientation();
  UpdatePreview(nullptr);
}

void TPageLayoutDlg::UpdatePreview(wxCheckBox *box) {
  if (box) {
    // Only the bit of the box that changed is set or cleared in flags_.
    for (int bit : {fpSinglePage, fpBarogram, fpVario, fpAux, fpTaskMap})
      if (FlightBox(bit) == box) flags_ = static_cast<std::uint16_t>(box->GetValue() ? flags_ | bit : flags_ & ~bit);
  }
  preview_ = FlightPreview(flags_, printer_.Portrait);
  // A disabled vario or aux box keeps its bit in flags_ as it was.
  cbxVario->Enable(preview_.VarioEnabled);
  cbxAux->Enable(preview_.AuxEnabled);
  pnPreview->Refresh();
}

bool TPageLayoutDlg::Execute() {
  // Each opening starts from the confirmed layout, which drops any edits left over from an earlier
  // run.
  ShowLayout(ConfirmedPageLayout());
  return ShowModal() == wxID_OK;
}

void TPageLayoutDlg::PaintPreview(wxPaintEvent &) {
  wxPaintDC dc(pnPreview);
  auto sheet = [&](const previewRectT &s, const std::array<previewRectT, 7> &rects, bool first) {
    // A single sheet is scaled and centred in a 205-pixel square, so a width of 100 gives a left
    // edge of 52; with two sheets each is drawn unscaled at its own place.
    const double k = preview_.TwoSheets ? 1.0 : preview_.Scale;
    const int w = static_cast<int>((s.Right - s.Left) * k), h = static_cast<int>((s.Bottom - s.Top) * k);
    const int left = preview_.TwoSheets ? s.Left : (205 - w) / 2, top = preview_.TwoSheets ? s.Top : (205 - h) / 2;
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(left, top, w, h);
    auto draw = [&](int i, const wxColour &c) {
      const previewRectT &r = rects[static_cast<size_t>(i)];
      // Empty rects are skipped.
      if (r.Right <= r.Left || r.Bottom <= r.Top) return;
      dc.SetBrush(wxBrush(c));
      dc.SetPen(wxPen(c.ChangeLightness(70)));
      dc.DrawRectangle(left + static_cast<int>(r.Left * k), top + static_cast<int>(r.Top * k),
                       static_cast<int>((r.Right - r.Left) * k), static_cast<int>((r.Bottom - r.Top) * k));
    };
    const bool second = !first;
    // Only the first sheet gets the grey parts 0 to 2 and the map. The second gets the graphs in
    // parts 0 to 2 when it carries second copies, and both sheets get them in parts 3 to 5.
    if (first)
      for (int i = 0; i < 3; ++i) draw(i, wxColour(200, 200, 200));
    if (first && preview_.Map) draw(6, wxColour(150, 200, 150));
    if (second && preview_.SecondCopies) {
      if (preview_.Baro) draw(0, wxColour(120, 150, 220));
      if (preview_.Vario) draw(1, wxColour(220, 150, 120));
      if (preview_.Aux) draw(2, wxColour(200, 200, 110));
    }
    if (preview_.Baro) draw(3, wxColour(120, 150, 220));
    if (preview_.Vario) draw(4, wxColour(220, 150, 120));
    if (preview_.Aux) draw(5, wxColour(200, 200, 110));
  };
  sheet(preview_.Sheet1, preview_.Page1, true);
  if (preview_.TwoSheets) sheet(preview_.Sheet2, preview_.Page2, false);
}
