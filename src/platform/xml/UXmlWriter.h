// Writing big XML files straight into text: elements, attributes, texts and
// comments in document order, indented by two blanks like XMLDocumentCT
// saves them. For files of many thousand elements (waypoint and airspace
// lists), where building a document first costs more than the writing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class XmlWriterCT {
 public:
  // Starts the text with <?xml version="1.0" encoding="UTF-8"?>.
  XmlWriterCT();

  // Opens an element; attributes may follow until the next call of another
  // kind.
  XmlWriterCT &Open(std::string_view name);
  XmlWriterCT &Attr(std::string_view name, std::string_view value);
  // An element holding only this text.
  XmlWriterCT &Leaf(std::string_view name, std::string_view text);
  XmlWriterCT &Comment(std::string_view text);
  // Closes the innermost open element.
  XmlWriterCT &Close();

  // The document; closes what is still open.
  std::string Finish();

  // Text with &, <, > and " written as entities, CR, LF and tab as
  // character references (so attribute values keep them), and the control
  // characters XML 1.0 cannot hold left out.
  static void AppendEscaped(std::string &out, std::string_view text);

 private:
  void EndStartTag();
  void Indent();

  std::string out_;
  std::vector<std::string> open_;
  bool inStartTag_ = false;
  bool hasChildren_ = false;  // of the element whose start tag is open
};
