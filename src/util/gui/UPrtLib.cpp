#include "util/gui/UPrtLib.h"

#include <stdexcept>

#include <wx/app.h>
#include <wx/cmndata.h>
#include <wx/paper.h>
#include <wx/print.h>
#include <wx/printdlg.h>

#include "platform/langmod/ULangLib.h"
#include "util/USafeFormat.h"
#include "util/gui/UDlgAbrt.h"
#include "util/gui/UPrtPrev.h"

namespace {

// The platform printer's settings, shared by its dialogs and the back end.
wxPrintData &NativePrintData() {
  static wxPrintData data;
  return data;
}

wxSize PaperSizeOf(const wxPrintData &data) {
  wxSize size = wxThePrintPaperDatabase ? wxThePrintPaperDatabase->GetSize(data.GetPaperId()) : wxSize();
  if (size.x <= 0 || size.y <= 0) size = data.GetPaperSize();  // mm
  if (size.x <= 0 || size.y <= 0) return {2100, 2970};
  if (size.x < 1000) size *= 10;  // custom sizes come in mm
  return size;
}

// Prints through the wx printing framework: wx asks for the pages, each one
// is drawn through the page function with the 0.1 mm mapping.
class bridgePrintoutT : public wxPrintout {
 public:
  bridgePrintoutT(const std::string &title, int first, int last, const printBackendIntf::pageFnT &page)
      : wxPrintout(wxString::FromUTF8(title)), first_(first), last_(last), page_(page) {}
  bool HasPage(int page) override { return page >= first_ && page <= last_; }
  void GetPageInfo(int *minPage, int *maxPage, int *from, int *to) override {
    *minPage = first_;
    *maxPage = last_;
    *from = first_;
    *to = last_;
  }
  bool OnPrintPage(int page) override {
    wxDC *dc = GetDC();
    if (!dc || error_) return false;
    int mmW = 0, mmH = 0;
    GetPageSizeMM(&mmW, &mmH);
    const wxRect paper = GetPaperRectPixels();
    MapPaperToDevice(*dc, mmW * 10, mmH * 10, paper.GetSize(), paper.GetTopLeft());
    // Errors may not pass through the platform's print loop: kept and
    // thrown again when it returned.
    try {
      if (!page_(page, *dc)) {
        aborted_ = true;
        return false;
      }
    } catch (...) {
      error_ = std::current_exception();
      return false;
    }
    return true;
  }
  bool aborted_ = false;
  std::exception_ptr error_;

 private:
  int first_, last_;
  const printBackendIntf::pageFnT &page_;
};

class nativeBackendT : public printBackendIntf {
 public:
  printPaperT Paper() const override {
    const wxPrintData &data = NativePrintData();
    printPaperT p;
    const wxSize size = PaperSizeOf(data);
    p.Portrait = data.GetOrientation() != wxLANDSCAPE;
    p.Width = p.Portrait ? size.x : size.y;
    p.Height = p.Portrait ? size.y : size.x;
    p.NumColors = data.GetColour() ? 1 << 24 : 2;
    p.DeviceName = data.GetPrinterName().utf8_string();
    if (p.DeviceName.empty()) p.DeviceName = "Default printer";
    return p;
  }
  void ApplySetup(const PrinterSetupRequestT &setup) override {
    wxPrintData &data = NativePrintData();
    data.SetOrientation(setup.portrait ? wxPORTRAIT : wxLANDSCAPE);
    if (wxThePrintPaperDatabase) {
      const wxPaperSize id = wxThePrintPaperDatabase->GetSize(wxSize(setup.paperWidth, setup.paperHeight));
      if (id != wxPAPER_NONE) data.SetPaperId(id);
    }
  }
  bool PrintPages(const std::string &title, int first, int last, const pageFnT &page) override {
    wxPrintDialogData dialogData(NativePrintData());
    dialogData.SetMinPage(first);
    dialogData.SetMaxPage(last);
    dialogData.SetFromPage(first);
    dialogData.SetToPage(last);
    dialogData.SetAllPages(false);
    wxPrinter printer(&dialogData);
    bridgePrintoutT out(title, first, last, page);
    const bool ok = printer.Print(nullptr, &out, false);
    if (out.error_) std::rethrow_exception(out.error_);
    if (!ok && wxPrinter::GetLastError() == wxPRINTER_ERROR)
      throw std::runtime_error(SafeFormat("printerT.Print.StartDoc failed!\rError %d : %s", {1, "printer error"}));
    return ok && !out.aborted_;
  }
};

}  // namespace

std::unique_ptr<printBackendIntf> MakeNativePrintBackend() { return std::make_unique<nativeBackendT>(); }

bool NativePrintDialog(PrintDialogRequestT &request) {
  wxPrintDialogData data(NativePrintData());
  data.SetMinPage(request.minPage);
  data.SetMaxPage(request.maxPage);
  data.SetFromPage(request.fromPage);
  data.SetToPage(request.toPage);
  data.SetAllPages(request.allPages);
  data.EnableSelection(false);
  data.EnablePageNumbers(true);
  data.SetNoCopies(request.copies > 0 ? request.copies : 1);
  wxPrintDialog dlg(PrintOwnerOr(nullptr), &data);
  if (dlg.ShowModal() != wxID_OK) return false;
  wxPrintDialogData &answer = dlg.GetPrintDialogData();
  NativePrintData() = answer.GetPrintData();
  request.allPages = answer.GetAllPages();
  request.fromPage = answer.GetFromPage();
  request.toPage = answer.GetToPage();
  request.copies = answer.GetNoCopies();
  return true;
}

bool NativePrinterSetupDialog(PrinterSetupRequestT &request) {
  wxPageSetupDialogData data(NativePrintData());
  wxPageSetupDialog dlg(PrintOwnerOr(nullptr), &data);
  if (dlg.ShowModal() != wxID_OK) return false;
  NativePrintData() = dlg.GetPageSetupDialogData().GetPrintData();
  const wxSize size = PaperSizeOf(NativePrintData());
  request.portrait = NativePrintData().GetOrientation() != wxLANDSCAPE;
  request.paperWidth = std::min(size.x, size.y);
  request.paperHeight = std::max(size.x, size.y);
  return true;
}

wxWindow *PrintOwnerOr(wxWindow *owner) {
  if (owner) return owner;
  return wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
}

void MapPaperToDevice(wxDC &dc, int paperW, int paperH, wxSize sizePx, wxPoint origin) {
  dc.SetMapMode(wxMM_TEXT);
  dc.SetLogicalOrigin(0, 0);
  dc.SetDeviceOrigin(origin.x, origin.y);
  dc.SetUserScale(paperW > 0 ? static_cast<double>(sizePx.x) / paperW : 1.0,
                  paperH > 0 ? static_cast<double>(sizePx.y) / paperH : 1.0);
}

printerT::printerT(std::unique_ptr<printBackendIntf> backend)
    : backend_(backend ? std::move(backend) : MakeNativePrintBackend()) {
  Title = GetLangStr(30101);
  RefreshData();
}

printerT::~printerT() = default;

void printerT::SetBackend(std::unique_ptr<printBackendIntf> backend) {
  backend_ = backend ? std::move(backend) : MakeNativePrintBackend();
  RefreshData();
}

void printerT::RefreshData() {
  const printPaperT paper = backend_->Paper();
  DeviceName = paper.DeviceName;
  DriverName = paper.DriverName;
  PortName = paper.PortName;
  PaperWidth = paper.Width;
  PaperHeight = paper.Height;
  Portrait = paper.Portrait;
  NumColors = paper.NumColors;
  PaperText = SafeFormat("%dx%d mm", {PaperWidth / 10, PaperHeight / 10});
  Recalc();
}

void printerT::Recalc() {
  PrintRect = {MarginLeft, MarginTop, PaperWidth - MarginRight, PaperHeight - MarginBottom};
  LinesPerPage = LineHeight != 0 ? std::abs(PrintRect.Height() / LineHeight) : 0;
}

void printerT::SetMarginTop(int v) {
  MarginTop = v;
  Recalc();
}
void printerT::SetMarginBottom(int v) {
  MarginBottom = v;
  Recalc();
}
void printerT::SetMarginLeft(int v) {
  MarginLeft = v;
  Recalc();
}
void printerT::SetMarginRight(int v) {
  MarginRight = v;
  Recalc();
}
void printerT::SetLineHeight(int v) {
  LineHeight = v;
  Recalc();
}

std::uint32_t printerT::PrintColor(std::uint32_t colour) const {
  if (!Rendering) return colour;
  if (NumColors > 2) return colour == 0xC0C0C0 || colour == 0x808080 ? 0 : colour;
  const int s = static_cast<int>((colour & 0xFF) + ((colour >> 8) & 0xFF) + ((colour >> 16) & 0xFF));
  if (s <= 284) return 0;
  if (s > 588) return 0xFFFFFF;
  return 0x80807F;
}

wxFont printerT::MakeFont(int height, bool bold) const {
  const int h = std::max(1, std::abs(height != 0 ? height : LineHeight));
  wxFontInfo info(wxSize(0, h));
  info.FaceName(wxString::FromUTF8(FontName)).Bold(bold);
  return wxFont(info);
}

wxDC &printerT::GetDC() {
  if (PreviewDC) return *PreviewDC;
  if (!pageDC_) throw std::logic_error("printerT.GetDC: no page is being rendered");
  return *pageDC_;
}

void printerT::SendPrintMsg(printTargetIntf *target, int phase) {
  if (!target) return;
  struct renderingGuardT {
    bool &flag;
    explicit renderingGuardT(bool &f) : flag(f) { flag = true; }
    ~renderingGuardT() { flag = false; }
  } guard(Rendering);
  target->Print(phase, *this);
}

bool printerT::PrintDialog(wxWindow *owner, printTargetIntf *target) {
  (void)owner;
  TargetWnd = target;
  SendPrintMsg(target, kPrintPrepare);
  PrintDialogRequestT request;
  request.minPage = 1;
  request.maxPage = PageCount;
  request.copies = 1;
  if (CurPage > 0) {
    request.allPages = false;
    request.fromPage = Range.From;
    request.toPage = Range.To;
  } else {
    request.allPages = true;
    request.fromPage = 1;
    request.toPage = PageCount;
  }
  if (!UserDialogs().PrintDialog(request)) return false;
  RefreshData();
  if (CurPage <= 0) CurPage = 1;
  Range.Min = 1;
  Range.Max = PageCount;
  Range.AllPages = request.allPages;
  if (request.allPages) {
    Range.From = Range.Min;
    Range.To = Range.Max;
  } else {
    Range.From = request.fromPage;
    Range.To = request.toPage;
  }
  return true;
}

bool printerT::SetupDialog(wxWindow *owner, printTargetIntf *target) {
  (void)owner;
  if (target) TargetWnd = target;
  PrinterSetupRequestT request;
  request.portrait = Portrait;
  request.paperWidth = std::min(PaperWidth, PaperHeight);
  request.paperHeight = std::max(PaperWidth, PaperHeight);
  if (!UserDialogs().PrinterSetupDialog(request)) return false;
  backend_->ApplySetup(request);
  RefreshData();
  return true;
}

bool printerT::Print(wxWindow *owner, printTargetIntf *target) {
  // One print at a time: the progress dialog pumps events, and a second
  // Print command must not start inside the first.
  static bool busy = false;
  if (busy) return false;
  struct busyGuardT {
    bool &flag;
    explicit busyGuardT(bool &f) : flag(f) { flag = true; }
    ~busyGuardT() { flag = false; }
  } busyGuard(busy);

  TargetWnd = target;
  const int savedPage = CurPage;
  struct pageGuardT {
    printerT &p;
    int saved;
    ~pageGuardT() {
      p.CurPage = saved;
      p.pageDC_ = nullptr;
    }
  } pageGuard{*this, savedPage};

  int first = Range.From > 0 ? Range.From : 1;
  int last = Range.To > 0 ? Range.To : PageCount;
  if (last < first) return true;  // nothing to print
  abortDlgScopeT dialog(OwnerForm ? OwnerForm : PrintOwnerOr(owner), FormatLangStr(30131, {Title}));
  const bool done = backend_->PrintPages(Title, first, last, [&](int page, wxDC &dc) {
    if (AbortDlgAborted()) return false;
    AbortDlgMessage(FormatLangStr(30132, {page, last}));
    AbortDlgProgress(0, page - first, last - first);
    CurPage = page;
    pageDC_ = &dc;
    SendPrintMsg(target, kPrintRender);
    pageDC_ = nullptr;
    return !AbortDlgAborted();
  });
  return done && !AbortDlgState().Aborted();
}

void printerT::Preview(wxWindow *owner, printTargetIntf *target) {
  TargetWnd = target;
  SendPrintMsg(target, kPrintPrepare);
  TPrintPreview preview(PrintOwnerOr(owner), *this, target);
  preview.ShowModal();
}
