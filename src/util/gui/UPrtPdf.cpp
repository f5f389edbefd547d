#include "util/gui/UPrtPdf.h"

#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include <cairo-pdf.h>
#include <cairo.h>

#include <wx/dcgraph.h>
#include <wx/graphics.h>

#include "platform/langmod/FileReadText.h"
#include "util/UFileReplace.h"

namespace {

// 0.1 mm in PDF points (1/72 inch).
constexpr double kPointsPerUnit = 72.0 / 254.0;

std::runtime_error CairoError(printStepET step, cairo_status_t status) {
  return PrintJobError(step, cairo_status_to_string(status));
}

struct surfaceT {
  cairo_surface_t *s = nullptr;
  ~surfaceT() {
    if (s) cairo_surface_destroy(s);
  }
};

// Where the surface puts its bytes: the working file of the replacement,
// and the first error of a write, which names the file.
struct pdfSinkT {
  FileReplacerCT &file;
  std::string error;
};

cairo_status_t WriteToSink(void *closure, const unsigned char *data, unsigned int length) {
  auto &sink = *static_cast<pdfSinkT *>(closure);
  if (!sink.error.empty()) return CAIRO_STATUS_WRITE_ERROR;
  try {
    sink.file.Write(std::string_view(reinterpret_cast<const char *>(data), length));
    return CAIRO_STATUS_SUCCESS;
  } catch (const std::system_error &e) {
    sink.error = WriteErrorText(e);
    return CAIRO_STATUS_WRITE_ERROR;
  }
}

}  // namespace

pdfPrintBackendT::pdfPrintBackendT(std::string path, printPaperT paper) : path_(std::move(path)), paper_(std::move(paper)) {
  if (paper_.DeviceName.empty()) paper_.DeviceName = "PDF";
  if (paper_.PortName.empty()) paper_.PortName = path_;
}

void pdfPrintBackendT::ApplySetup(const PrinterSetupRequestT &setup) {
  paper_.Portrait = setup.portrait;
  const int shortSide = std::min(setup.paperWidth, setup.paperHeight);
  const int longSide = std::max(setup.paperWidth, setup.paperHeight);
  paper_.Width = setup.portrait ? shortSide : longSide;
  paper_.Height = setup.portrait ? longSide : shortSide;
}

std::unique_ptr<wxDC> pdfPrintBackendT::MakePageDC(wxGraphicsContext *gc) { return std::make_unique<wxGCDC>(gc); }

bool pdfPrintBackendT::PrintPages(const std::string &title, int first, int last, const pageFnT &page) {
  pagesWritten_ = 0;
  lastAborted_ = false;
  const double w = paper_.Width * kPointsPerUnit, h = paper_.Height * kPointsPerUnit;
  // The document takes the place of the file there only when it is whole:
  // an abort or a failure leaves that file as it was. The working file
  // outlives the surface, which writes its last bytes when it goes.
  std::optional<FileReplacerCT> file;
  try {
    file.emplace(path_);
  } catch (const std::system_error &e) {
    throw PrintJobError(printStepET::psStartEC, WriteErrorText(e));
  }
  pdfSinkT sink{*file, {}};
  surfaceT surface{cairo_pdf_surface_create_for_stream(WriteToSink, &sink, w, h)};
  if (cairo_status_t st = cairo_surface_status(surface.s); st != CAIRO_STATUS_SUCCESS)
    throw CairoError(printStepET::psStartEC, st);
  cairo_pdf_surface_set_metadata(surface.s, CAIRO_PDF_METADATA_TITLE, title.c_str());
  auto abortDoc = [&] {
    lastAborted_ = true;
    cairo_surface_finish(surface.s);
  };
  wxGraphicsRenderer *renderer = wxGraphicsRenderer::GetCairoRenderer();
  if (!renderer) {
    abortDoc();
    throw PrintJobError(printStepET::psStartEC, "no cairo renderer");
  }
  for (int p = first; p <= last; ++p) {
    // Each page takes the paper as it is now (one size per page).
    cairo_pdf_surface_set_size(surface.s, paper_.Width * kPointsPerUnit, paper_.Height * kPointsPerUnit);
    cairo_t *cr = cairo_create(surface.s);
    bool go = false;
    try {
      const std::unique_ptr<wxDC> pageDC = MakePageDC(renderer->CreateContextFromNativeContext(cr));
      wxDC &dc = *pageDC;
      MapPaperToDevice(dc, paper_.Width, paper_.Height,
                       wxSize(static_cast<int>(paper_.Width * kPointsPerUnit + 0.5),
                              static_cast<int>(paper_.Height * kPointsPerUnit + 0.5)));
      // The scale exactly 0.1 mm in points (the rounded size would stretch it).
      dc.SetUserScale(kPointsPerUnit, kPointsPerUnit);
      go = page(p, dc);
    } catch (...) {
      cairo_destroy(cr);
      abortDoc();
      throw;
    }
    cairo_show_page(cr);
    const cairo_status_t st = cairo_status(cr);
    cairo_destroy(cr);
    if (st != CAIRO_STATUS_SUCCESS) {
      abortDoc();
      if (!sink.error.empty()) throw PrintJobError(printStepET::psPageEC, sink.error);
      throw CairoError(printStepET::psPageEC, st);
    }
    ++pagesWritten_;
    if (!go) {
      abortDoc();
      return false;
    }
  }
  cairo_surface_finish(surface.s);
  if (cairo_status_t st = cairo_surface_status(surface.s); st != CAIRO_STATUS_SUCCESS) {
    abortDoc();
    if (!sink.error.empty()) throw PrintJobError(printStepET::psEndEC, sink.error);
    throw CairoError(printStepET::psEndEC, st);
  }
  try {
    file->Commit();
  } catch (const std::system_error &e) {
    lastAborted_ = true;
    throw PrintJobError(printStepET::psEndEC, WriteErrorText(e));
  }
  return true;
}
