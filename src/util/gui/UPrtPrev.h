// The print preview: the pages of a print target drawn scaled into one or
// two white boxes through the same render call as the paper, with page
// navigation, double view, six zoom levels, print and printer set-up.
#pragma once

#include "forms/TPrintPreview.h"
#include "util/UPrtPrevModel.h"
#include "util/gui/ULangForms.h"
#include "util/gui/UPrtLib.h"

class TPrintPreview : public llFormT<TPrintPreviewBase> {
 public:
  // Covers `owner`'s client area (the main window). The target has been
  // prepared (printer.PageCount set).
  TPrintPreview(wxWindow *owner, printerT &printer, printTargetIntf *target);
  ~TPrintPreview() override;

  // The commands, as their buttons run them.
  void DoPrint();
  void DoPrinterSetup();
  void DoPrevPage();
  void DoNextPage();
  void DoDoublePage();
  void DoZoomIn();
  void DoZoomOut();
  // A released key: Page Up/Down (Ctrl: first/last), Home, End, arrows
  // (Shift: a third, Ctrl: the whole range), numeric-pad plus and minus.
  void HandleKey(int keyCode, int modifiers);

  // Lays the boxes out again (show, resize, set-up, double view).
  void LayoutPages();
  // Draws page `page` into `dc` of `size` pixels as a box does: white paper,
  // black frame, the dotted printable frame on the current page, then the
  // target's render call. Sets the caption.
  void RenderPage(wxDC &dc, wxSize size, int page, bool secondBox);

  const printPreviewModelT &Model() const { return model_; }
  wxButton *Action(int index) const;  // 0 print .. 7 close, in bar order
  wxPanel *PageBox(int n) const { return n == 1 ? Page1Pnl : Page2Pnl; }
  wxStaticText *PrinterLine() const { return StatusPrinterLbl; }

 private:
  void UpdateActions();
  void ShowBoxes();
  void PaintBox(wxPaintEvent &event, int box);
  void ClickBox(int box);
  void ScrollBy(int dx, int dy, int modifiers);

  printerT &printer_;
  printTargetIntf *target_;
  printPreviewModelT model_;
  wxWindow *savedOwner_ = nullptr;
};
