#include "util/gui/UPrtLib.h"

#include <cmath>
#include <map>
#include <optional>
#include <utility>
#include <stdexcept>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/dcprint.h>
#include <wx/cmndata.h>
#include <wx/paper.h>
#include <wx/print.h>
#include <wx/printdlg.h>
#include <wx/log.h>
#include <wx/translation.h>
#ifdef __WXGTK__
#include <gtk/gtk.h>
#include <wx/gtk/print.h>
#endif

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

// What the platform logs while it prints: its error texts (the toolkit
// logs a failed job instead of returning why), kept for the exception.
class printLogT : public wxLog {
 public:
  printLogT() : previous_(wxLog::SetActiveTarget(this)) {}
  ~printLogT() override { wxLog::SetActiveTarget(previous_); }
  const std::string &Errors() const { return errors_; }

 protected:
  void DoLogRecord(wxLogLevel level, const wxString &msg, const wxLogRecordInfo &info) override {
    if (level <= wxLOG_Error) {
      // The toolkit puts its own words before the platform's reason, in
      // its catalogue's language (English, the program loads none): the
      // program's sentence stands in their place.
      wxString reason = msg;
      reason.StartsWith(wxGetTranslation("Error while printing: "), &reason);
      if (reason.empty()) return;
      if (!errors_.empty()) errors_ += "\r";
      errors_ += reason.utf8_string();
    } else if (previous_) {
      previous_->LogRecord(level, msg, info);
    }
  }

 private:
  wxLog *previous_;
  std::string errors_;
};

// One print job of the wx printing framework: the pages min..max, from..to
// preselected; each page is drawn through the page function with the
// 0.1 mm mapping.
class jobPrintoutT : public wxPrintout {
 public:
  jobPrintoutT(wxPrinter &printer, const std::string &title, const PrintDialogRequestT &pages,
               const printBackendIntf::beginFnT &begin, const printBackendIntf::pageFnT &page)
      : wxPrintout(wxString::FromUTF8(title)), printer_(printer), pages_(pages), begin_(begin), page_(page) {}
  bool HasPage(int page) override { return page >= pages_.minPage && page <= pages_.maxPage; }
  void GetPageInfo(int *minPage, int *maxPage, int *from, int *to) override {
    *minPage = pages_.minPage;
    *maxPage = pages_.maxPage;
    *from = pages_.allPages ? pages_.minPage : pages_.fromPage;
    *to = pages_.allPages ? pages_.maxPage : pages_.toPage;
  }
  void OnPreparePrinting() override {
#ifdef __WXGTK__
    // The toolkit tells the platform that the document has as many pages
    // as the user chose (2 of "2-3") while the platform picks the chosen
    // pages out of the whole document itself: it would print page 2 only.
    // The whole document's count, once the toolkit has set its own.
    if (GtkPrintOperation *op = Operation()) {
      documentPages_ = pages_.maxPage - pages_.minPage + 1;
      g_signal_connect(op, "paginate", G_CALLBACK(+[](GtkPrintOperation *o, GtkPrintContext *, gpointer n) -> gboolean {
                         gtk_print_operation_set_n_pages(o, *static_cast<int *>(n));
                         return TRUE;
                       }),
                       &documentPages_);
    }
#endif
  }
  bool OnBeginDocument(int startPage, int endPage) override {
    if (!wxPrintout::OnBeginDocument(startPage, endPage)) return false;
    // The dialog's choices (printer, file, paper) are in the platform's
    // settings that the program's print data shares: its own fields follow.
    NativePrintData().ConvertFromNative();
    if (!Failed()) {
      try {
        begin_(startPage, endPage);
        begun_ = true;
      } catch (...) {
        Fail(std::current_exception());
      }
    }
    return true;
  }
  bool OnPrintPage(int page) override {
    wxDC *printerDC = GetDC();
    if (!printerDC || Failed()) return false;
    // The platform's printer context rounds each coordinate to a whole
    // pixel of the printer's resolution by itself (a quarter point at
    // 300 dpi): a rule and the letters beside it move that far against each
    // other. A graphics context on the same page keeps the places on the
    // 0.1 mm grid, as the PDF back end draws them.
    std::unique_ptr<wxGCDC> exact;
    if (auto *job = wxDynamicCast(printerDC, wxPrinterDC)) exact = std::make_unique<wxGCDC>(*job);
    wxDC *dc = exact ? exact.get() : printerDC;
    int mmW = 0, mmH = 0;
    GetPageSizeMM(&mmW, &mmH);
    const wxRect paper = GetPaperRectPixels();
    MapPaperToDevice(*dc, mmW * 10, mmH * 10, paper.GetSize(), paper.GetTopLeft());
    // Errors may not pass through the platform's print loop: kept and
    // thrown again when it returned.
    try {
      if (!page_(page, *dc)) {
        aborted_ = true;
        Cancel();
        return false;
      }
    } catch (...) {
      Fail(std::current_exception());
      return false;
    }
    return true;
  }
  bool Failed() const { return aborted_ || error_; }
  bool begun_ = false;
  bool aborted_ = false;
  std::exception_ptr error_;

 private:
  void Fail(std::exception_ptr e) {
    error_ = e;
    Cancel();
  }
  // Ends the job as aborted: nothing of it reaches the printer or file.
  void Cancel() {
#ifdef __WXGTK__
    if (GtkPrintOperation *op = Operation()) gtk_print_operation_cancel(op);
#endif
  }
#ifdef __WXGTK__
  GtkPrintOperation *Operation() {
    auto *native = dynamic_cast<wxGtkPrintNativeData *>(printer_.GetPrintDialogData().GetPrintData().GetNativeData());
    return native ? native->GetPrintJob() : nullptr;
  }
  int documentPages_ = 0;
#endif
  wxPrinter &printer_;
  PrintDialogRequestT pages_;
  const printBackendIntf::beginFnT &begin_;
  const printBackendIntf::pageFnT &page_;
};

// The printer a job went to, with the file when it printed to one.
std::string JobDestination() {
  std::string where = NativePrintData().GetPrinterName().utf8_string();
#ifdef __WXGTK__
  if (auto *native = dynamic_cast<wxGtkPrintNativeData *>(NativePrintData().GetNativeData()))
    if (const char *uri = gtk_print_settings_get(native->GetPrintConfig(), GTK_PRINT_SETTINGS_OUTPUT_URI)) {
      gchar *file = g_filename_from_uri(uri, nullptr, nullptr);
      where += std::string(where.empty() ? "" : ": ") + (file ? file : uri);
      g_free(file);
    }
#endif
  return where;
}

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
    // Empty until the user picks a printer in the print dialog: the
    // platform's default printer then takes the job.
    p.DeviceName = data.GetPrinterName().utf8_string();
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
    PrintDialogRequestT pages{first, last, first, last, true, 1};
    return Run(nullptr, title, pages, [](int, int) {}, page, false);
  }
  bool PrintWithDialog(wxWindow *owner, const std::string &title, PrintDialogRequestT &request, const beginFnT &begin,
                       const pageFnT &page) override {
    // The platform prints no empty document.
    if (request.maxPage < request.minPage) return false;
    return Run(owner, title, request, begin, page, true);
  }

 private:
  // The toolkit's print call: with `ask` it shows the platform's print
  // dialog around the job and prints what the user chose there.
  bool Run(wxWindow *owner, const std::string &title, const PrintDialogRequestT &pages, const beginFnT &begin,
           const pageFnT &page, bool ask) {
    wxPrintDialogData dialogData(NativePrintData());
    dialogData.SetMinPage(pages.minPage);
    dialogData.SetMaxPage(pages.maxPage);
    dialogData.SetFromPage(pages.allPages ? pages.minPage : pages.fromPage);
    dialogData.SetToPage(pages.allPages ? pages.maxPage : pages.toPage);
    dialogData.SetAllPages(pages.allPages);
    dialogData.EnableSelection(false);
    dialogData.EnablePageNumbers(true);
    dialogData.SetNoCopies(std::max(1, pages.copies));
    wxPrinter printer(&dialogData);
    jobPrintoutT out(printer, title, pages, begin, page);
    bool ok = false;
    std::string errors;
    {
      printLogT log;
      ok = printer.Print(owner, &out, ask);
      errors = log.Errors();
    }
    if (out.error_) std::rethrow_exception(out.error_);
    if (out.aborted_) return false;
    if (!ok && wxPrinter::GetLastError() == wxPRINTER_ERROR) {
      // The platform's text may say nothing of where the job went.
      errors += (errors.empty() ? "[" : " [") + JobDestination() + "]";
      throw PrintJobError(out.begun_ ? printStepET::psEndEC : printStepET::psStartEC, errors);
    }
    return ok && out.begun_;
  }
};

}  // namespace

bool printBackendIntf::PrintWithDialog(wxWindow *, const std::string &title, PrintDialogRequestT &request,
                                       const beginFnT &begin, const pageFnT &page) {
  const int minPage = request.minPage, maxPage = request.maxPage;
  if (!UserDialogs().PrintDialog(request)) return false;
  const int first = request.allPages ? minPage : request.fromPage;
  const int last = request.allPages ? maxPage : request.toPage;
  begin(first, last);
  if (last < first) return true;  // nothing to print
  return PrintPages(title, first, last, page);
}

std::runtime_error PrintJobError(printStepET step, const std::string &systemWords) {
  static const char *const kText[] = {"{1863:0}", "{1863:1}", "{1863:2}"};
  return std::runtime_error(TranslateStr(kText[static_cast<int>(step)]) + "\n" + systemWords);
}

std::unique_ptr<printBackendIntf> MakeNativePrintBackend() { return std::make_unique<nativeBackendT>(); }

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
  PaperText = FormatLangStr(30202, {PaperWidth / 10, PaperHeight / 10});
  Recalc();
}

std::string printerT::StatusText() const {
  const std::string device = DeviceName.empty() ? GetLangStr(30201) : DeviceName;
  if (PortName.empty()) return SafeFormat(TranslateStr("{30200:1}"), {device, PaperText});
  return SafeFormat(TranslateStr("{30200:0}"), {device, PortName, PaperText});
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

namespace {

// The height of a face's letters, ascent to descent, per pixel of the font
// size given, measured once per face (a font of a given size is as tall
// as that on no face: 1.16 times on some).
double LetterHeightPerPixel(const std::string &face, bool bold) {
  static std::map<std::pair<std::string, bool>, double> measured;
  const auto key = std::make_pair(face, bold);
  if (const auto it = measured.find(key); it != measured.end()) return it->second;
  constexpr int kSize = 1000;
  wxBitmap bitmap(1, 1);
  wxMemoryDC dc(bitmap);
  dc.SetFont(wxFont(wxFontInfo(wxSize(0, kSize)).FaceName(wxString::FromUTF8(face)).Bold(bold)));
  wxCoord w = 0, h = 0;
  dc.GetTextExtent(wxT("Ag"), &w, &h);
  const double ratio = h > 0 ? static_cast<double>(h) / kSize : 1.0;
  measured.emplace(key, ratio);
  return ratio;
}

}  // namespace

wxFont printerT::MakeFont(int height, bool bold) const {
  const int line = std::max(1, std::abs(height != 0 ? height : LineHeight));
  // Rounded down: the letters never take more than the line leaves them.
  const double letters = std::max(1, line - 2 * LetterGap(line));
  const int size = std::max(1, static_cast<int>(letters / LetterHeightPerPixel(FontName, bold)));
  wxFontInfo info(wxSize(0, size));
  info.FaceName(wxString::FromUTF8(FontName)).Bold(bold);
  return wxFont(info);
}

int printerT::LetterGap(int height) const {
  const int line = std::max(1, std::abs(height != 0 ? height : LineHeight));
  // A tenth of the line, rounded: 0.4 mm in lines of 3.5 mm, which leaves
  // more than a point between the letters and a rule of PenWidth(1) on
  // the line's edge.
  return std::max(1, static_cast<int>(std::lround(line / 10.0)));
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

bool printerT::PrintWithDialog(wxWindow *owner, printTargetIntf *target) { return RunJob(owner, target, true); }

bool printerT::Print(wxWindow *owner, printTargetIntf *target) { return RunJob(owner, target, false); }

bool printerT::RunJob(wxWindow *owner, printTargetIntf *target, bool ask) {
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
  PrintDialogRequestT request;
  if (ask) {
    SendPrintMsg(target, kPrintPrepare);
    request.minPage = 1;
    request.maxPage = PageCount;
    request.copies = 1;
    request.allPages = CurPage <= 0;
    request.fromPage = request.allPages ? 1 : Range.From;
    request.toPage = request.allPages ? PageCount : Range.To;
  }
  struct pageGuardT {
    printerT &p;
    int saved;
    ~pageGuardT() {
      p.CurPage = saved;
      p.pageDC_ = nullptr;
    }
  } pageGuard{*this, CurPage};

  std::optional<abortDlgScopeT> progress;
  int first = 1, last = 0;
  bool begun = false;
  auto begin = [&](int from, int to) {
    if (begun) return;  // a further copy
    begun = true;
    if (ask) {
      RefreshData();
      if (CurPage <= 0) CurPage = 1;
      pageGuard.saved = CurPage;
      Range = {from, to, 1, PageCount, from <= 1 && to >= PageCount};
    }
    first = from;
    last = to;
    if (last >= first)
      progress.emplace(OwnerForm ? OwnerForm : PrintOwnerOr(owner), FormatLangStr(30131, {Title}));
  };
  auto page = [&](int p, wxDC &dc) {
    if (AbortDlgAborted()) return false;
    AbortDlgMessage(FormatLangStr(30132, {p, last}));
    AbortDlgProgress(0, p - first, last - first);
    CurPage = p;
    pageDC_ = &dc;
    SendPrintMsg(target, kPrintRender);
    pageDC_ = nullptr;
    return !AbortDlgAborted();
  };
  bool done = false;
  if (ask) {
    done = backend_->PrintWithDialog(PrintOwnerOr(owner), Title, request, begin, page);
  } else {
    const int from = Range.From > 0 ? Range.From : 1;
    const int to = Range.To > 0 ? Range.To : PageCount;
    if (to < from) return true;  // nothing to print
    begin(from, to);
    done = backend_->PrintPages(Title, from, to, page);
  }
  return done && begun && !(progress && AbortDlgState().Aborted());
}

void printerT::Preview(wxWindow *owner, printTargetIntf *target) {
  TargetWnd = target;
  SendPrintMsg(target, kPrintPrepare);
  TPrintPreview preview(PrintOwnerOr(owner), *this, target);
  preview.ShowModal();
}
