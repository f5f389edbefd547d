// Printing and previewing any window of the program without knowing what it
// shows. The program owns one printerT (the main window). A print or preview
// command names a target; printerT talks to it only through
// printTargetIntf::Print in two phases: prepare (the target sets PageCount and
// Title) and render (the target draws page CurPage into GetDC(), whose logical
// unit is 0.1 mm from the paper's corner). The same render call serves the
// paper and the preview.
//
// The paper goes through a back end: the platform printer for the user, or a
// PDF file (util/gui/UPrtPdf.h) for tests. A Print command asks the back end
// to print with its dialog: the platform printer shows the platform's print
// dialog around the job (the toolkit runs both, so the printer or file, the
// pages and the copies chosen there are what is printed); a back end without
// a dialog of its own asks the dialog seam (util/UUserDialogs.h), so tests
// answer it. The printer set-up dialog goes through the seam.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <wx/dc.h>
#include <wx/font.h>

#include "util/UPrtTarget.h"
#include "util/UUserDialogs.h"

class wxWindow;

// A rectangle in 0.1 mm (Windows order: left, top, right, bottom).
struct printRectT {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  bool operator==(const printRectT &) const = default;
};

// The paper and printer as a back end reports them.
struct printPaperT {
  int Width = 2100;   // 0.1 mm, as oriented
  int Height = 2970;  // 0.1 mm, as oriented
  bool Portrait = true;
  int NumColors = 1 << 24;  // more than 2: a colour printer
  // The printer's name; empty when the platform names none (its default
  // printer takes the job).
  std::string DeviceName, DriverName, PortName;
};

// Where the pages go. PrintPages calls `page` once for each page from `first`
// to `last` with a device context whose logical unit is 0.1 mm from the
// paper's corner; `page` returns false to abort. Result: true when every page
// was printed and the document ended; false when aborted (the document is
// ended as aborted: nothing of it is kept). Spooler failures throw
// std::runtime_error after ending the document as aborted.
class printBackendIntf {
 public:
  virtual ~printBackendIntf() = default;
  virtual printPaperT Paper() const = 0;
  // Orientation and paper size chosen in the set-up dialog.
  virtual void ApplySetup(const PrinterSetupRequestT &setup) = 0;
  using pageFnT = std::function<bool(int page, wxDC &dc)>;
  virtual bool PrintPages(const std::string &title, int first, int last, const pageFnT &page) = 0;
  // The pages the user chose in the print dialog, before the first of them
  // is drawn; called again when a platform prints a further copy.
  using beginFnT = std::function<void(int first, int last)>;
  // The print dialog around the job: the user chooses the printer (or a
  // file), the pages out of those `request` offers and the copies; `begin`
  // learns the pages chosen and `page` draws each of them as PrintPages
  // does. Result: true when every chosen page was printed; false when the
  // dialog was cancelled or `page` aborted. Failures throw
  // std::runtime_error. This default serves back ends without a dialog of
  // their own (the PDF file, recorders in tests): the dialog seam's
  // PrintDialog, then PrintPages.
  virtual bool PrintWithDialog(wxWindow *owner, const std::string &title, PrintDialogRequestT &request,
                               const beginFnT &begin, const pageFnT &page);
};

// A print job that failed, for the user: what failed in the loaded language
// (the document did not start, a page did not print, the document did not
// end), then the detail on the next line: the platform's words, or for a
// file that could not be written the sentence naming it (WriteErrorText).
enum class printStepET { psStartEC, psPageEC, psEndEC };
std::runtime_error PrintJobError(printStepET step, const std::string &systemWords);

// The platform printer (wx printing framework; on GTK the native print
// system): its print dialog is the platform's, shown by the toolkit around
// the job; its set-up dialog the platform's page set-up dialog.
std::unique_ptr<printBackendIntf> MakeNativePrintBackend();

// The page range of the last print dialog (16-bit in the system's record).
struct printRangeT {
  int From = 0, To = 0, Min = 1, Max = 1;
  bool AllPages = true;
};

class printerT {
 public:
  // Defaults as in the Part: margins 200, "Arial", line height 35, charset 0,
  // title = language text 30101; the paper from the back end (null: native).
  explicit printerT(std::unique_ptr<printBackendIntf> backend = {});
  ~printerT();
  printerT(const printerT &) = delete;
  printerT &operator=(const printerT &) = delete;

  // Replaces the back end (tests, printing to a file) and refreshes.
  void SetBackend(std::unique_ptr<printBackendIntf> backend);
  printBackendIntf &Backend() { return *backend_; }

  // The Print command: sends prepare, then prints through the back end's
  // print dialog (the pages offered 1 to PageCount; the range preselected
  // when CurPage is set, else all pages; one copy). When the user has
  // chosen: RefreshData, CurPage at least 1, Range as chosen, and the pages
  // print as Print prints them. False when the dialog was cancelled or the
  // print aborted; errors as for Print.
  bool PrintWithDialog(wxWindow *owner, printTargetIntf *target);
  // The printer set-up dialog; RefreshData on OK; False when cancelled.
  bool SetupDialog(wxWindow *owner, printTargetIntf *target);
  // Reads the paper from the back end; recomputes PaperText (text 30202 of
  // the loaded language: "210x297 mm"), PrintRect and LinesPerPage.
  void RefreshData();
  // The preview's status line in the loaded language: the printer (text
  // 30201 while the platform names none), its port in brackets where it has
  // one, and PaperText: "Default printer, 210x297 mm",
  // "PDF [/tmp/x.pdf], 297x210 mm".
  std::string StatusText() const;
  // Prints Range to the back end without asking, with the progress dialog;
  // True when all pages were printed. CurPage is restored afterwards; a
  // spooler or render error closes the progress dialog, re-enables its owner
  // and is thrown again (one error, shown by the caller).
  bool Print(wxWindow *owner, printTargetIntf *target);
  // Sends prepare, then shows the preview modally over `owner`.
  void Preview(wxWindow *owner, printTargetIntf *target);

  // True unless a preview page is being drawn.
  bool IsPrinterDC() const { return PreviewDC == nullptr; }
  // The preview box's context while set, else the page being printed. Only
  // valid during the render phase.
  wxDC &GetDC();
  // Sets Rendering, calls the target, clears Rendering (also on error).
  void SendPrintMsg(printTargetIntf *target, int phase);

  // Width x 2 while rendering, else Width.
  int PenWidth(int width) const { return Rendering ? width * 2 : width; }
  // Colours (0xBBGGRR) for paper while rendering: a colour printer turns
  // the greys 0xC0C0C0 and 0x808080 black; a monochrome one gives black up
  // to a sum of 284, white above 588, else 0x80807F.
  std::uint32_t PrintColor(std::uint32_t colour) const;

  void SetMarginTop(int v);
  void SetMarginBottom(int v);
  void SetMarginLeft(int v);
  void SetMarginRight(int v);
  void SetLineHeight(int v);
  void SetCharset(int v) { Charset = v; }
  int PrintWidth() const { return PrintRect.Width(); }
  int PrintHeight() const { return PrintRect.Height(); }

  // A font of the printer's face for lines `height` high (0.1 mm; the line
  // height when 0): its letters, ascent to descent, take the line less
  // LetterGap(height) above and below (about four fifths of it), so that a
  // text centred in its line keeps that gap to rules and borders at the
  // line's edges.
  wxFont MakeFont(int height = 0, bool bold = false) const;
  // The room left above and below the letters of MakeFont(height) when
  // they are centred in a line of that height: a tenth of it, rounded, at
  // least 1.
  int LetterGap(int height = 0) const;

  // Fields (see the Part's table); read by the targets.
  wxWindow *OwnerForm = nullptr;
  printRangeT Range;
  std::string DeviceName, DriverName, PortName, PaperText;
  printTargetIntf *TargetWnd = nullptr;
  int LinesPerPage = 0;
  int PageCount = 0;
  int CurPage = 0;
  printRectT PrintRect;
  int MarginLeft = 200, MarginRight = 200, MarginTop = 200, MarginBottom = 200;
  std::string FontName = "Arial";
  int LineHeight = 35;
  int Charset = 0;
  wxDC *PreviewDC = nullptr;
  bool Rendering = false;
  int NumColors = 1 << 24;
  std::string Title;
  int PaperWidth = 2100, PaperHeight = 2970;
  bool Portrait = true;

 private:
  void Recalc();
  bool RunJob(wxWindow *owner, printTargetIntf *target, bool ask);
  std::unique_ptr<printBackendIntf> backend_;
  wxDC *pageDC_ = nullptr;
};

// Sets up `dc` so that one logical unit is 0.1 mm of a paper of `paperW` by
// `paperH` (0.1 mm) shown in `sizePx` device pixels from `origin`.
void MapPaperToDevice(wxDC &dc, int paperW, int paperH, wxSize sizePx, wxPoint origin = {});

// The owner window of dialogs when none is given: the main window.
wxWindow *PrintOwnerOr(wxWindow *owner);

// The platform's page set-up dialog over the platform printer's print data
// (what the wx dialog seam shows).
bool NativePrinterSetupDialog(PrinterSetupRequestT &request);
