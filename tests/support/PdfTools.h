// Reading PDF files back in tests with the poppler tools (pdftotext,
// pdfinfo): their text and their page facts. Tests that need them skip
// when the tools are missing (HavePdfTools).
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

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

// The number of pages pdfinfo reports; 0 when it reports none.
inline int PdfPages(const std::filesystem::path &pdf) {
  std::smatch m;
  const std::string info = PdfInfo(pdf);
  return std::regex_search(info, m, std::regex("Pages:\\s+(\\d+)")) ? std::stoi(m[1]) : 0;
}

// A word of a page as pdftotext -bbox draws its box, in points from the
// page's top left corner.
struct PdfWordT {
  std::string text;
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};
inline std::vector<PdfWordT> PdfWords(const std::filesystem::path &pdf, int page) {
  std::vector<PdfWordT> words;
  const std::string html = PdfText(pdf, page, "-bbox");
  static const std::regex word(
      "<word xMin=\"(-?[0-9.]+)\" yMin=\"(-?[0-9.]+)\" xMax=\"(-?[0-9.]+)\" yMax=\"(-?[0-9.]+)\">([^<]*)</word>");
  for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it)
    words.push_back({(*it)[5], std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4])});
  return words;
}

// Pairs of words whose boxes overlap by more than `slack` points both ways
// (a text drawn into another), as "a / b" lines; empty when none.
inline std::string OverlappingWords(const std::vector<PdfWordT> &words, double slack = 0.3) {
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i)
    for (std::size_t j = i + 1; j < words.size(); ++j) {
      const PdfWordT &a = words[i], &b = words[j];
      const double w = std::min(a.xMax, b.xMax) - std::max(a.xMin, b.xMin);
      const double h = std::min(a.yMax, b.yMax) - std::max(a.yMin, b.yMin);
      if (w > slack && h > slack) out += a.text + " / " + b.text + "\n";
    }
  return out;
}

}  // namespace qbtest
