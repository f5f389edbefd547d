#include "util/gui/UPrtPrev.h"

#include <wx/dcclient.h>

#include "util/UUserDialogs.h"

TPrintPreview::TPrintPreview(wxWindow *owner, printerT &printer, printTargetIntf *target)
    : llFormT<TPrintPreviewBase>(owner), printer_(printer), target_(target) {
  if (owner) {
    // The bar of commands keeps its whole width ("Drucker einrichten...",
    // "Schließen" in German: 978 px): narrower, the window would grow to it
    // only once shown, past the place it was kept inside the screen at.
    wxSize least = GetMinSize();
    least.IncTo(ClientToWindowSize(GetSizer()->GetMinSize()));
    SetMinSize(least);
    wxSize size = owner->GetClientSize();
    size.IncTo(least);
    SetSize(wxRect(owner->ClientToScreen(wxPoint(0, 0)), size));
  }
  PreviewScrollBox->SetScrollRate(1, 1);
  Page1Pnl->Bind(wxEVT_PAINT, [this](wxPaintEvent &e) { PaintBox(e, 1); });
  Page2Pnl->Bind(wxEVT_PAINT, [this](wxPaintEvent &e) { PaintBox(e, 2); });
  Page1Pnl->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent &) { ClickBox(1); });
  Page2Pnl->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent &) { ClickBox(2); });
  using fnT = void (TPrintPreview::*)();
  const fnT commands[] = {&TPrintPreview::DoPrint,      &TPrintPreview::DoPrinterSetup, &TPrintPreview::DoPrevPage,
                          &TPrintPreview::DoNextPage,   &TPrintPreview::DoDoublePage,   &TPrintPreview::DoZoomIn,
                          &TPrintPreview::DoZoomOut,    nullptr};
  for (int i = 0; i < 8; ++i) {
    wxButton *b = Action(i);
    const fnT f = commands[i];
    b->Bind(wxEVT_BUTTON, [this, f](wxCommandEvent &) {
      if (f)
        (this->*f)();
      else
        EndModal(wxID_CLOSE);
    });
    // The bar's hints go to the preview's own status line while it is shown.
    b->Bind(wxEVT_ENTER_WINDOW, [this, b](wxMouseEvent &e) {
      StatusHintLbl->SetLabel(b->GetToolTipText());
      e.Skip();
    });
  }
  // Escape closes the preview as its Close button does.
  SetEscapeId(acClose->GetId());
  auto keyUp = [this](wxKeyEvent &e) {
    HandleKey(e.GetKeyCode(), e.GetModifiers());
    e.Skip();
  };
  Bind(wxEVT_KEY_UP, keyUp);
  PreviewScrollBox->Bind(wxEVT_KEY_UP, keyUp);
  PreviewScrollBox->Bind(wxEVT_SIZE, [this](wxSizeEvent &e) {
    LayoutPages();
    e.Skip();
  });
  savedOwner_ = printer_.OwnerForm;
  printer_.CurPage = 1;
  model_.SetDocument(printer_.PageCount, printer_.PaperWidth, printer_.PaperHeight, printer_.Portrait);
  model_.First();
  Layout();
  LayoutPages();
}

TPrintPreview::~TPrintPreview() {
  printer_.OwnerForm = savedOwner_;
  printer_.PreviewDC = nullptr;
}

wxButton *TPrintPreview::Action(int index) const {
  wxButton *const buttons[] = {acPrint, acPrinterSetup, acPrevPage, acNextPage, acDoublePage, acZoomIn, acZoomOut, acClose};
  return index >= 0 && index < 8 ? buttons[index] : nullptr;
}

void TPrintPreview::LayoutPages() {
  model_.SetDocument(printer_.PageCount, printer_.PaperWidth, printer_.PaperHeight, printer_.Portrait);
  const wxSize client = PreviewScrollBox->GetClientSize();
  model_.Layout(client.x, client.y);
  StatusPrinterLbl->SetLabel(wxString::FromUTF8(printer_.StatusText()));
  ShowBoxes();
}

void TPrintPreview::ShowBoxes() {
  auto place = [&](wxPanel *p, const previewBoxT &b) {
    p->SetSize(PreviewScrollBox->CalcScrolledPosition(wxPoint(b.Left, b.Top)).x,
               PreviewScrollBox->CalcScrolledPosition(wxPoint(b.Left, b.Top)).y, b.Width, b.Height);
  };
  place(Page1Pnl, model_.Box1());
  Page2Pnl->Show(model_.TwoPages());
  if (model_.TwoPages()) place(Page2Pnl, model_.Box2());
  PreviewScrollBox->SetVirtualSize(model_.AreaWidth(), model_.AreaHeight());
  Page1Pnl->Refresh();
  Page2Pnl->Refresh();
  UpdateActions();
}

void TPrintPreview::UpdateActions() {
  acPrint->Enable(model_.CanPrint());
  acPrevPage->Enable(model_.CanPrev());
  acNextPage->Enable(model_.CanNext());
  acDoublePage->Enable(model_.CanDouble());
  acZoomIn->Enable(model_.CanZoomIn());
  acZoomOut->Enable(model_.CanZoomOut());
  SetTitle(wxString::FromUTF8(model_.Caption(printer_.Title, model_.Page(), 0)));
}

void TPrintPreview::RenderPage(wxDC &dc, wxSize size, int page, bool secondBox) {
  SetTitle(wxString::FromUTF8(model_.Caption(printer_.Title, model_.Page(), secondBox ? page : 0)));
  MapPaperToDevice(dc, printer_.PaperWidth, printer_.PaperHeight, size);
  dc.SetPen(*wxBLACK_PEN);
  dc.SetBrush(*wxWHITE_BRUSH);
  dc.DrawRectangle(0, 0, printer_.PaperWidth, printer_.PaperHeight);
  if (page == printer_.CurPage) {
    dc.SetPen(wxPen(wxColour(0x80, 0x80, 0x80), 1, wxPENSTYLE_DOT));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    const printRectT &r = printer_.PrintRect;
    dc.DrawRectangle(r.Left, r.Top, r.Width(), r.Height());
  }
  if (page < 1 || page > printer_.PageCount) return;  // no page: the paper stays empty
  const int saved = printer_.CurPage;
  printer_.PreviewDC = &dc;
  printer_.CurPage = page;
  struct restoreT {
    printerT &p;
    int page;
    ~restoreT() {
      p.CurPage = page;
      p.PreviewDC = nullptr;
    }
  } restore{printer_, saved};
  printer_.SendPrintMsg(target_, kPrintRender);
}

void TPrintPreview::PaintBox(wxPaintEvent &, int box) {
  wxPanel *panel = PageBox(box);
  wxPaintDC dc(panel);
  const int page = box == 1 ? model_.Page() : model_.SecondPage();
  if (box == 2 && page == 0) return;
  try {
    RenderPage(dc, panel->GetClientSize(), page, box == 2);
  } catch (const std::exception &e) {
    // One box per paint is too many: the page shows what it drew.
    wxLogDebug("preview page %d: %s", page, e.what());
  }
}

void TPrintPreview::ClickBox(int box) {
  const int page = box == 1 ? model_.Page() : model_.SecondPage();
  if (page > 0) printer_.CurPage = page;
  Page1Pnl->Refresh();
  Page2Pnl->Refresh();
}

void TPrintPreview::DoPrint() {
  if (!model_.CanPrint()) return;
  printer_.CurPage = model_.Page();
  printer_.Range.From = model_.Page();
  printer_.Range.To = model_.SecondPage() > 0 ? model_.SecondPage() : model_.Page();
  wxWindow *owner = printer_.OwnerForm;
  printer_.OwnerForm = this;
  struct ownerT {
    printerT &p;
    wxWindow *o;
    ~ownerT() { p.OwnerForm = o; }
  } restore{printer_, owner};
  try {
    printer_.PrintWithDialog(this, target_);
  } catch (const std::exception &e) {
    ShowMessage(e.what(), MsgIconET::miErrorEC);
  }
  LayoutPages();
}

void TPrintPreview::DoPrinterSetup() {
  try {
    if (!printer_.SetupDialog(this, target_)) return;
  } catch (const std::exception &e) {
    ShowMessage(e.what(), MsgIconET::miErrorEC);
    return;
  }
  model_.First();
  printer_.CurPage = 1;
  LayoutPages();
}

void TPrintPreview::DoPrevPage() {
  model_.Prev();
  ShowBoxes();
}
void TPrintPreview::DoNextPage() {
  model_.Next();
  ShowBoxes();
}
void TPrintPreview::DoDoublePage() {
  model_.ToggleDouble();
  LayoutPages();
}
void TPrintPreview::DoZoomIn() {
  if (!model_.ZoomIn()) return;
  ShowBoxes();
  PreviewScrollBox->Scroll(model_.Box1().Left - 4, model_.Box1().Top - 4);
  ShowBoxes();
}
void TPrintPreview::DoZoomOut() {
  if (!model_.ZoomOut()) return;
  ShowBoxes();
  PreviewScrollBox->Scroll(model_.Box1().Left - 4, model_.Box1().Top - 4);
  ShowBoxes();
}

void TPrintPreview::ScrollBy(int dx, int dy, int modifiers) {
  const wxSize virt = PreviewScrollBox->GetVirtualSize();
  const int div = (modifiers & wxMOD_CONTROL) ? 1 : (modifiers & wxMOD_SHIFT) ? 3 : 8;
  int x = 0, y = 0;
  PreviewScrollBox->GetViewStart(&x, &y);
  PreviewScrollBox->Scroll(x + dx * virt.x / div, y + dy * virt.y / div);
  ShowBoxes();
}

void TPrintPreview::HandleKey(int key, int modifiers) {
  const bool ctrl = (modifiers & wxMOD_CONTROL) != 0;
  switch (key) {
    case WXK_PAGEUP:
      ctrl ? model_.First() : model_.Prev();
      break;
    case WXK_PAGEDOWN:
      ctrl ? model_.Last() : model_.Next();
      break;
    case WXK_HOME:
      model_.First();
      break;
    case WXK_END:
      model_.Last();
      break;
    case WXK_LEFT:
      return ScrollBy(-1, 0, modifiers);
    case WXK_RIGHT:
      return ScrollBy(1, 0, modifiers);
    case WXK_UP:
      return ScrollBy(0, -1, modifiers);
    case WXK_DOWN:
      return ScrollBy(0, 1, modifiers);
    case WXK_NUMPAD_ADD:
      return DoZoomIn();
    case WXK_NUMPAD_SUBTRACT:
      return DoZoomOut();
    default:
      return;
  }
  ShowBoxes();
}
