// Reading PDF files back in tests with the poppler tools (pdftotext,
// pdfinfo): their text and their page facts. Tests that need them skip
// when the tools are missing (HavePdfTools).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace qbtest {

// The standard output of a shell line ("" when it could not run).
inline std::string ToolOutput(const std::string &command) {
  std::string out;
  if (FILE *f = popen((command + " 2>/dev/null").c_str(), "r")) {
    char buf[4096];
    std::size_t n = 0;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    pclose(f);
  }
  return out;
}

inline bool HavePdfTools() {
  return std::system("command -v pdftotext >/dev/null 2>&1 && command -v pdfinfo >/dev/null 2>&1") == 0;
}

// The text of `pdf` in its layout (one page when `page` > 0); `options`
// go before the file name ("-bbox").
inline std::string PdfText(const std::filesystem::path &pdf, int page = 0, const std::string &options = "-layout") {
  std::string range = page > 0 ? " -f " + std::to_string(page) + " -l " + std::to_string(page) : "";
  return ToolOutput("pdftotext " + options + range + " '" + pdf.string() + "' -");
}

inline std::string PdfInfo(const std::filesystem::path &pdf) { return ToolOutput("pdfinfo '" + pdf.string() + "'"); }

}  // namespace qbtest
