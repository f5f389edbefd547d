// The PDF back end of the printer object: every page drawn through a wx
// graphics context on a cairo PDF surface, one page size per page, texts as
// Unicode (umlauts stay umlauts whatever the process locale). Tests and
// "print to a file" use it; the document title becomes the file's title.
#pragma once

#include <memory>
#include <string>

#include "util/gui/UPrtLib.h"

class wxGraphicsContext;

class pdfPrintBackendT : public printBackendIntf {
 public:
  // Writes to `path`; `paper` as oriented (A4 portrait by default).
  explicit pdfPrintBackendT(std::string path, printPaperT paper = {});

  printPaperT Paper() const override { return paper_; }
  // Orientation and paper size of the set-up dialog's answer.
  void ApplySetup(const PrinterSetupRequestT &setup) override;
  // The document replaces the file at Path() once it is whole (see
  // util/UFileReplace.h). A file that cannot be made (a folder that takes
  // none, a named pipe or device under the name) raises the error of a
  // printout that did not start (PrintJobError, naming the file); a page
  // that aborts (or throws), or a write that fails, leaves the file that
  // stood there as it was, and no partial file.
  bool PrintPages(const std::string &title, int first, int last, const pageFnT &page) override;

  const std::string &Path() const { return path_; }
  void SetPath(std::string path) { path_ = std::move(path); }
  // What the last document did: pages ended, ended as aborted.
  int PagesWritten() const { return pagesWritten_; }
  bool LastAborted() const { return lastAborted_; }

 protected:
  // The device context a page is drawn through, owning `gc` (the page's
  // graphics context on the PDF surface): a wxGCDC; tests put a recorder
  // of what is drawn in its place.
  virtual std::unique_ptr<wxDC> MakePageDC(wxGraphicsContext *gc);

 private:
  std::string path_;
  printPaperT paper_;
  int pagesWritten_ = 0;
  bool lastAborted_ = false;
};
