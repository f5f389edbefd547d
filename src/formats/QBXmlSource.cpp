/*
 * Loads XML text with either of two parsers and turns a parse failure into EParseError carrying
 * the source name, a 1-based line number and the text of that line. LineAtOffset is the shared
 * helper: it maps a byte offset to its line for pugixml's error offset and for node offsets, and
 * it finds the line that the DOM parser reports by number.
 */
#include "formats/QBXmlSource.h"

#include <algorithm>

#include "util/UParseError.h"

std::size_t LineAtOffset(std::string_view text, std::size_t offset, std::string_view &line) {
  // Offsets past the end are clamped, so they yield the last line.
  offset = std::min(offset, text.size());
  std::size_t number = 1, begin = 0;
  for (std::size_t i = 0; i < offset; ++i)
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) {
      ++number;
      begin = i + 1;
    }
  std::size_t end = text.find_first_of("\r\n", begin);
  if (end == std::string_view::npos) end = text.size();
  line = text.substr(begin, end - begin);
  return number;
}

void LoadXmlSource(XMLDocumentCT &doc, std::string_view bytes, const std::string &source) {
  try {
    doc.LoadFromXML(bytes);
  } catch (const EDOMParseError &e) {
    // The parser counts lines from 1; find the same line in the bytes.
    std::size_t at = 0;
    // Walks past e.Line()-1 LF characters to the start of the reported line; with fewer lines than
    // that, at stops at the end of the bytes.
    for (int n = 1; n < e.Line() && at < bytes.size(); ++n) {
      const std::size_t next = bytes.find('\n', at);
      at = next == std::string_view::npos ? bytes.size() : next + 1;
    }
    std::string_view line;
    const std::size_t number = LineAtOffset(bytes, at, line);
    // The number sent is the one LineAtOffset counts at that start, or 0 when the parser gives no
    // line.
    throw EParseError(source, e.Line() > 0 ? number : 0, line, std::string("no readable XML: ") + e.what());
  }
}

void LoadXmlSource(pugi::xml_document &doc, std::string_view bytes, const std::string &source) {
  pugi::xml_parse_result r = doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_auto);
  // A load reported as successful but without a root element is turned into that failure at the
  // end of the bytes, so it raises as well.
  if (r && !doc.document_element()) {
    r.status = pugi::status_no_document_element;
    r.offset = static_cast<std::ptrdiff_t>(bytes.size());
  }
  if (!r) {
    std::string_view line;
    const std::size_t number = LineAtOffset(bytes, static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, r.offset)), line);
    throw EParseError(source, number, line, std::string("no readable XML: ") + r.description());
  }
}

std::size_t NodeLine(std::string_view bytes, pugi::xml_node node, std::string_view &line) {
  const std::ptrdiff_t offset = node.offset_debug();
  // pugixml gives a negative offset when it has none for the node.
  if (offset < 0) {
    line = {};
    return 0;
  }
  return LineAtOffset(bytes, static_cast<std::size_t>(offset), line);
}
