// XML documents for every XML file the program writes or reads (KML, GPX,
// waypoint and airspace files, instrument settings files).
//
// XMLDocumentCT holds the document as loaded or built, plus a search copy
// for XPath. XPath 1.0 in pugixml compares element names literally
// ("kml:Placemark" only matches an element written with that prefix), so the
// search copy renames every element whose namespace the document element
// declares with a prefix to "<that prefix>:<local name>". A query with the
// prefix "kml" then finds the elements of the KML namespace even where the
// file writes them unprefixed in its default namespace.
//
// XMLNodeCT reads values from nodes and answers with status codes instead
// of raising.
#pragma once

#include "util/UNumText.h"

#include <pugixml.hpp>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// Status codes of the XMLNodeCT readers.
inline constexpr int xmlValueRead = 0;
inline constexpr int xmlNodeMissing = -10034;  // no node, no children, or no child of that name
inline constexpr int xmlAttrMissing = -10038;
inline constexpr int xmlNoNumber = -10018;

// The largest XML file LoadFromFile reads unless told otherwise: the
// instruments' settings documents take tens of KB.
inline constexpr std::uint64_t kMaxXmlFileBytes = std::uint64_t{16} << 20;

// Failures of a document operation (query, save). The message is the text
// shown to the user.
class EDOMException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A text or file that is no well-formed XML. Line and column are 1-based
// positions of the fault in the source; source is the file name or
// "XML text"; reason the parser's words ("Start-end tags mismatch").
class EDOMParseError : public EDOMException {
 public:
  EDOMParseError(const std::string &message, std::string source, int line, int column, std::string reason)
      : EDOMException(message), source_(std::move(source)), reason_(std::move(reason)), line_(line),
        column_(column) {}
  const std::string &Source() const { return source_; }
  const std::string &Reason() const { return reason_; }
  int Line() const { return line_; }
  int Column() const { return column_; }

 private:
  std::string source_;
  std::string reason_;
  int line_;
  int column_;
};

// A document that could not be written: what() names the file and why in
// the loaded language (FileWriteError); Error() is the system's error number.
class EDOMWriteError : public EDOMException {
 public:
  EDOMWriteError(const std::string &message, int error) : EDOMException(message), error_(error) {}
  int Error() const { return error_; }

 private:
  int error_;
};

// The nodes a query selected, in document order. Element results are
// xpath_node::node(), attribute results xpath_node::attribute(); the nodes
// belong to the document's search copy.
using XMLNodeListT = pugi::xpath_node_set;

class XMLDocumentCT {
 public:
  // A new document holding "<DATA/>". validateOnParse is kept for the
  // callers that ask for it; parsing always checks well-formedness, there is
  // no validation against a DTD or schema.
  explicit XMLDocumentCT(bool validateOnParse = false);
  XMLDocumentCT(const XMLDocumentCT &) = delete;
  XMLDocumentCT &operator=(const XMLDocumentCT &) = delete;

  bool ValidateOnParse() const { return validateOnParse_; }

  // Replaces the document by the file's or the text's content and rebuilds
  // the search copy. Throws EDOMParseError (or EDOMException naming the file
  // and the reason in the program's language when it cannot be read, is no
  // regular file or holds more than maxBytes); the document is then
  // unchanged. A folder, FIFO or device
  // is refused before it is opened.
  void LoadFromFile(const std::filesystem::path &path, std::uint64_t maxBytes = kMaxXmlFileBytes);
  void LoadFromXML(std::string_view text);

  // Writes the document, indented by two blanks (not indented when nested
  // deeper than 64 elements), in the encoding its
  // declaration names (UTF-8 when it names none or one we cannot write, and
  // the declaration then says UTF-8). The file is replaced only once the new
  // content is completely written; on failure EDOMWriteError is thrown and an
  // existing file keeps its content.
  void SaveToFile(const std::filesystem::path &path);
  // The document as UTF-8 text, indented like SaveToFile.
  std::string SaveToXML() const;

  // The document as loaded or built; changes show in SelectNodes only after
  // the next load.
  pugi::xml_document &Document() { return doc_; }
  const pugi::xml_document &Document() const { return doc_; }
  // The root element; empty node when the document has none.
  pugi::xml_node DocumentElement() const { return doc_.document_element(); }
  // Removes the root element (and everything under it) and makes a new empty
  // root element `name`; returns it.
  pugi::xml_node SetDocumentElement(std::string_view name);
  // Puts <?xml version=".." encoding=".."?> first in the document (replacing
  // an existing declaration); an empty encoding leaves that attribute out.
  void SetXmlDeclaration(std::string_view version, std::string_view encoding);

  // The namespace declarations of the root element's start tag as the
  // queries use them: `xmlns="..."` and `xmlns:p="..."` in tag order,
  // separated by one blank; empty when the root declares none.
  const std::string &SelectionNamespaces() const { return selectionNs_; }

  // Clears `nodes`, then runs the XPath 1.0 query on the search copy (from
  // the document node, or from `context`, a node of an earlier result).
  // Name prefixes of the query must be declared on the root element; two
  // prefixes of one namespace find the same elements. Every failure (syntax,
  // undeclared prefix) throws EDOMException with the text
  // "XMLDocumentCT.SelectNodes(<query>) failed\rerror: <reason>".
  void SelectNodes(std::string_view xpath, XMLNodeListT &nodes) const;
  void SelectNodes(pugi::xml_node context, std::string_view xpath, XMLNodeListT &nodes) const;

  // Sets attribute `name` of `parent` to `value` (an attribute of that name
  // is replaced); returns the attribute. Numbers are written with "." (the
  // shortest text that reads back exactly), integers in decimal.
  pugi::xml_attribute AddAttribute(pugi::xml_node parent, std::string_view name, std::string_view value);
  template <typename T>
    requires std::is_arithmetic_v<T>
  pugi::xml_attribute AddAttribute(pugi::xml_node parent, std::string_view name, T value) {
    return AddAttribute(parent, name, std::string_view(NumberText(value)));
  }

  // Appends an empty child element `name` to `parent`; returns it.
  pugi::xml_node AddChild(pugi::xml_node parent, std::string_view name);
  // Appends a child element `name` holding `value` as its text; returns it.
  pugi::xml_node AddChildValue(pugi::xml_node parent, std::string_view name, std::string_view value);
  template <typename T>
    requires std::is_arithmetic_v<T>
  pugi::xml_node AddChildValue(pugi::xml_node parent, std::string_view name, T value) {
    return AddChildValue(parent, name, std::string_view(NumberText(value)));
  }
  // Appends a CDATA section holding value (data, its first text, is
  // replaced by value; callers pass an empty data); returns it. A "]]>"
  // inside is split over two sections when saved, so the text reads back
  // unchanged.
  pugi::xml_node AddCData(pugi::xml_node parent, std::string_view data, std::string_view value);
  // Appends a comment; returns it. "--" and a final "-" cannot stand in a
  // comment, so a blank goes between such hyphens.
  pugi::xml_node AddComment(pugi::xml_node parent, std::string_view text);

 private:
  struct nsDeclT {
    std::string prefix;  // empty for the default namespace
    std::string uri;
  };

  // "2.5" for 2.5, "12" for 12; never the locale's decimal separator.
  template <typename T>
  static std::string NumberText(T value) {
    if constexpr (std::is_floating_point_v<T>)
      return FloatToStrDot(static_cast<double>(value));
    else
      return IntToStrDot(static_cast<long long>(value));
  }

  void AfterOpen();
  void Parse(std::string_view text, const std::string &source);
  std::string PrepareQuery(std::string_view xpath) const;
  void RunQuery(pugi::xml_node context, std::string_view xpath, XMLNodeListT &nodes) const;

  bool validateOnParse_;
  pugi::xml_document doc_;
  pugi::xml_document search_;
  std::vector<nsDeclT> rootNs_;  // the root's declarations in tag order
  std::string selectionNs_;
};

// Value readers. Each returns a status code; the value is changed only when
// the code is xmlValueRead.
class XMLNodeCT {
 public:
  XMLNodeCT() = delete;

  // The node's text (all text and CDATA below it, in order) read as a
  // number; "," counts as the decimal point, surrounding white space is
  // ignored ("1,5" and " 1.5\n" give 1.5).
  static int NodeAsFloat(pugi::xml_node node, double &value);
  // The node's text; a node without children is missing.
  static int NodeAsString(pugi::xml_node node, std::string &value);
  // The same for the first child element named `name` (compared exactly).
  static int ChildAsFloat(pugi::xml_node node, std::string_view name, double &value);
  static int ChildAsString(pugi::xml_node node, std::string_view name, std::string &value);
  // Attribute `name`: a 32-bit decimal integer, a number as NodeAsFloat
  // reads it, or the text as it stands.
  static int AttrAsInteger(pugi::xml_node node, std::string_view name, int &value);
  static int AttrAsFloat(pugi::xml_node node, std::string_view name, double &value);
  static int AttrAsString(pugi::xml_node node, std::string_view name, std::string &value);
};
