#include "platform/xml/UXmlLib.h"

#include "platform/langmod/FileReadText.h"
#include "util/UFileReplace.h"
#include "util/UInputFile.h"
#include "util/UNumText.h"

#include <algorithm>
#include <climits>
#include <cctype>
#include <optional>
#include <sstream>
#include <system_error>
#include <utility>

namespace {

constexpr const char *kClassName = "XMLDocumentCT";
constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

// Keeps comments, processing instructions, the declaration and the document
// type, so that a loaded file is written back with them.
constexpr unsigned kParseOptions = pugi::parse_full;

bool IsNameStart(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}

bool IsNameChar(unsigned char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool IsNcName(std::string_view s) {
  if (s.empty() || !IsNameStart(static_cast<unsigned char>(s[0]))) return false;
  return std::all_of(s.begin(), s.end(), [](char c) { return IsNameChar(static_cast<unsigned char>(c)); });
}

bool HasWhiteSpace(std::string_view s) {
  return s.find_first_of(" \t\r\n") != std::string_view::npos;
}

// 1-based line and column of a byte offset in text.
void LineAndColumn(std::string_view text, std::ptrdiff_t offset, int &line, int &column) {
  line = 1;
  column = 1;
  const auto end = static_cast<size_t>(std::clamp<std::ptrdiff_t>(offset, 0, static_cast<std::ptrdiff_t>(text.size())));
  for (size_t i = 0; i < end; ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
}

// Attribute value as it stands between the quotes of a written start tag.
std::string EscapeAttr(std::string_view v) {
  std::string out;
  for (char c : v) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// The encoding a declaration names, if pugixml can write it.
bool WritableEncoding(std::string_view name, pugi::xml_encoding &enc) {
  std::string n(name);
  std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  if (n.empty() || n == "UTF-8" || n == "UTF8") {
    enc = pugi::encoding_utf8;
  } else if (n == "ISO-8859-1" || n == "LATIN1" || n == "ISO8859-1") {
    enc = pugi::encoding_latin1;
  } else if (n == "UTF-16") {
    enc = pugi::encoding_utf16;
  } else {
    return false;
  }
  return true;
}

// XPath string-value: all text and CDATA below node, in document order.
std::string StringValue(pugi::xml_node node) {
  std::string out;
  for (pugi::xml_node n = node.first_child(); n;) {
    if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) out += n.value();
    if (n.first_child() && n.type() == pugi::node_element) {
      n = n.first_child();
      continue;
    }
    while (n && n != node && !n.next_sibling()) n = n.parent();
    if (!n || n == node) break;
    n = n.next_sibling();
  }
  return out;
}

// "1,5" -> 1.5; blanks, tabs and line ends around the number are ignored.
int ParseXmlFloat(std::string_view text, double &value) {
  std::string t(text);
  std::replace(t.begin(), t.end(), ',', '.');
  const auto first = t.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return xmlNoNumber;
  const auto last = t.find_last_not_of(" \t\r\n");
  auto v = ParseFloatDot(std::string_view(t).substr(first, last - first + 1));
  if (!v) return xmlNoNumber;
  value = *v;
  return xmlValueRead;
}

// Indenting repeats the depth on every line, so a hostile file nested
// thousands deep would grow to gigabytes; such documents are written
// without indentation.
constexpr size_t kMaxIndentDepth = 64;

unsigned SaveFormat(const pugi::xml_document &doc) {
  size_t depth = 0;
  for (pugi::xml_node n = doc.first_child(); n;) {
    if (n.first_child()) {
      n = n.first_child();
      if (++depth > kMaxIndentDepth) return pugi::format_raw;
      continue;
    }
    while (n && !n.next_sibling()) {
      n = n.parent();
      --depth;
    }
    if (!n || n.type() == pugi::node_document) break;
    n = n.next_sibling();
  }
  return pugi::format_default;
}

std::string QueryFailure(std::string_view xpath, const std::string &reason) {
  std::string msg = kClassName;
  msg += ".SelectNodes(";
  msg += xpath;
  msg += ") failed\rerror: ";
  msg += reason;
  return msg;
}

}  // namespace

XMLDocumentCT::XMLDocumentCT(bool validateOnParse) : validateOnParse_(validateOnParse) {
  LoadFromXML("<DATA/>");
}

void XMLDocumentCT::Parse(std::string_view text, const std::string &source) {
  pugi::xml_document fresh;
  pugi::xml_parse_result r = fresh.load_buffer(text.data(), text.size(), kParseOptions, pugi::encoding_auto);
  // The parser guesses the encoding of an 8-bit text from the first bytes,
  // the save (SaveToFile) takes it from the parsed declaration: where they
  // differ (a declaration of an unusual form), the text is read again in
  // the encoding the declaration names, so that it saves as it was read.
  if (r && (r.encoding == pugi::encoding_utf8 || r.encoding == pugi::encoding_latin1)) {
    pugi::xml_encoding declared = pugi::encoding_utf8;
    const pugi::xml_node decl = fresh.first_child();
    const bool known = decl.type() != pugi::node_declaration ||
                       WritableEncoding(decl.attribute("encoding").value(), declared);
    if (known && declared != r.encoding &&
        (declared == pugi::encoding_utf8 || declared == pugi::encoding_latin1))
      r = fresh.load_buffer(text.data(), text.size(), kParseOptions, declared);
  }
  // pugixml accepts a text without any element; an XML document has one.
  if (r && !fresh.document_element()) {
    r.status = pugi::status_no_document_element;
    r.offset = static_cast<std::ptrdiff_t>(text.size());
  }
  if (!r) {
    int line = 0, column = 0;
    LineAndColumn(text, r.offset, line, column);
    throw EDOMParseError(source + ": " + r.description() + " (line " + std::to_string(line) + ", column " +
                             std::to_string(column) + ")",
                         source, line, column, r.description());
  }
  doc_.reset(fresh);
  AfterOpen();
}

void XMLDocumentCT::LoadFromFile(const std::filesystem::path &path, std::uint64_t maxBytes) {
  InputFileCT in(path.string());
  const std::optional<std::string> bytes = in.ReadAll(maxBytes);
  if (!bytes) throw EDOMException(FileReadError(path.string(), in.Error()));
  Parse(*bytes, path.string());
}

void XMLDocumentCT::LoadFromXML(std::string_view text) { Parse(text, "XML text"); }

std::string XMLDocumentCT::SaveToXML() const {
  std::ostringstream out;
  doc_.save(out, "  ", SaveFormat(doc_), pugi::encoding_utf8);
  return out.str();
}

void XMLDocumentCT::SaveToFile(const std::filesystem::path &path) {
  pugi::xml_encoding enc = pugi::encoding_utf8;
  pugi::xml_node decl = doc_.first_child();
  if (decl.type() == pugi::node_declaration) {
    pugi::xml_attribute a = decl.attribute("encoding");
    // A declaration naming an encoding we cannot write would misdescribe
    // the bytes; the file is written in UTF-8 and says so.
    if (a && !WritableEncoding(a.value(), enc)) a.set_value("UTF-8");
  }

  // Written beside the target, then renamed over it: a failed write leaves
  // an existing file as it was.
  std::ostringstream out;
  doc_.save(out, "  ", SaveFormat(doc_), enc);
  try {
    WriteFileReplacing(path.string(), out.str());
  } catch (const std::system_error &e) {
    throw EDOMWriteError(FileWriteError(path.string(), e.code().value()), e.code().value());
  }
}

pugi::xml_node XMLDocumentCT::SetDocumentElement(std::string_view name) {
  if (pugi::xml_node old = doc_.document_element()) doc_.remove_child(old);
  pugi::xml_node root = doc_.append_child(pugi::node_element);
  root.set_name(std::string(name).c_str());
  return root;
}

void XMLDocumentCT::SetXmlDeclaration(std::string_view version, std::string_view encoding) {
  if (doc_.first_child().type() == pugi::node_declaration) doc_.remove_child(doc_.first_child());
  pugi::xml_node decl = doc_.prepend_child(pugi::node_declaration);
  decl.append_attribute("version").set_value(std::string(version).c_str());
  if (!encoding.empty()) decl.append_attribute("encoding").set_value(std::string(encoding).c_str());
}

// After every load: the root's namespace declarations, then the search copy
// with the element names the queries use.
//
// <kml xmlns="http://www.opengis.net/kml/2.2" xmlns:kml="http://www.opengis.net/kml/2.2">
//   <Document><Placemark/></Document></kml>
// gives the copy <kml:kml ...><kml:Document><kml:Placemark/>..., so
// "//kml:Placemark" finds the placemark.
void XMLDocumentCT::AfterOpen() {
  rootNs_.clear();
  selectionNs_.clear();
  pugi::xml_node root = doc_.document_element();
  for (pugi::xml_attribute a : root.attributes()) {
    std::string_view name = a.name();
    std::string prefix;
    if (name == "xmlns") {
      prefix.clear();
    } else if (name.substr(0, 6) == "xmlns:" && IsNcName(name.substr(6))) {
      prefix = name.substr(6);
    } else {
      continue;
    }
    // A namespace name holds no white space; such a value is no declaration
    // a query can use.
    if (HasWhiteSpace(a.value())) continue;
    rootNs_.push_back({prefix, a.value()});
    if (!selectionNs_.empty()) selectionNs_ += ' ';
    selectionNs_ += std::string(name) + "=\"" + EscapeAttr(a.value()) + '"';
  }

  search_.reset(doc_);

  // The query prefix of a namespace: the first prefixed root declaration of it.
  auto queryPrefix = [this](std::string_view uri) -> const std::string * {
    for (const auto &d : rootNs_)
      if (!d.prefix.empty() && d.uri == uri) return &d.prefix;
    return nullptr;
  };

  // Walk the elements of the copy depth-first without recursion (a deeply
  // nested file must not exhaust the stack). scopes holds the declarations
  // in force, innermost last; open holds the ancestors still to be left,
  // each with the size of scopes before its own declarations.
  struct scopeT {
    std::string prefix;
    std::string uri;
  };
  static const std::string xmlNs(kXmlNamespace);
  std::vector<scopeT> scopes;
  std::vector<std::pair<pugi::xml_node, size_t>> open;
  auto nextElement = [](pugi::xml_node n) {
    for (n = n.next_sibling(); n && n.type() != pugi::node_element; n = n.next_sibling()) {
    }
    return n;
  };
  auto firstElement = [](pugi::xml_node n) {
    for (n = n.first_child(); n && n.type() != pugi::node_element; n = n.next_sibling()) {
    }
    return n;
  };
  for (pugi::xml_node n = search_.document_element(); n;) {
    const size_t mark = scopes.size();
    for (pugi::xml_attribute a : n.attributes()) {
      std::string_view an = a.name();
      if (an == "xmlns")
        scopes.push_back({"", a.value()});
      else if (an.substr(0, 6) == "xmlns:")
        scopes.push_back({std::string(an.substr(6)), a.value()});
    }
    const std::string qname = n.name();
    const auto colon = qname.find(':');
    const std::string prefix = colon == std::string::npos ? std::string() : qname.substr(0, colon);
    const std::string local = colon == std::string::npos ? qname : qname.substr(colon + 1);
    const std::string *uri = prefix == "xml" ? &xmlNs : nullptr;
    for (auto it = scopes.rbegin(); !uri && it != scopes.rend(); ++it)
      if (it->prefix == prefix) uri = &it->uri;
    if (uri && !uri->empty()) {
      if (const std::string *qp = queryPrefix(*uri)) {
        const std::string renamed = *qp + ':' + local;
        if (renamed != qname) n.set_name(renamed.c_str());
      }
    }

    if (pugi::xml_node child = firstElement(n)) {
      open.emplace_back(n, mark);
      n = child;
      continue;
    }
    scopes.resize(mark);
    pugi::xml_node next = nextElement(n);
    while (!next && !open.empty()) {
      scopes.resize(open.back().second);
      next = nextElement(open.back().first);
      open.pop_back();
    }
    n = next;
  }
}

// Checks the name prefixes of a query against the root's declarations and
// writes each one as the query prefix of its namespace ("k2:Placemark" ->
// "kml:Placemark" when both prefixes name KML). String literals, axis names
// ("child::") and attribute names ("@xsi:type") pass unchanged.
std::string XMLDocumentCT::PrepareQuery(std::string_view q) const {
  std::string out;
  out.reserve(q.size());
  size_t i = 0;
  while (i < q.size()) {
    const unsigned char c = static_cast<unsigned char>(q[i]);
    if (c == '"' || c == '\'') {
      size_t end = q.find(static_cast<char>(c), i + 1);
      end = end == std::string_view::npos ? q.size() : end + 1;
      out.append(q.substr(i, end - i));
      i = end;
      continue;
    }
    if (c >= '0' && c <= '9') {
      size_t j = i;
      while (j < q.size() && ((q[j] >= '0' && q[j] <= '9') || q[j] == '.')) ++j;
      out.append(q.substr(i, j - i));
      i = j;
      continue;
    }
    if (!IsNameStart(c)) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    size_t j = i;
    while (j < q.size() && IsNameChar(static_cast<unsigned char>(q[j]))) ++j;
    std::string_view name = q.substr(i, j - i);
    const bool isPrefix = j + 1 < q.size() && q[j] == ':' && q[j + 1] != ':' &&
                          (IsNameStart(static_cast<unsigned char>(q[j + 1])) || q[j + 1] == '*');
    if (!isPrefix) {
      out.append(name);
      i = j;
      continue;
    }
    const size_t lastOut = out.find_last_not_of(" \t\r\n");
    const bool isAttribute = lastOut != std::string::npos && out[lastOut] == '@';
    std::string prefix(name);
    if (prefix != "xml") {
      const nsDeclT *decl = nullptr;
      for (const auto &d : rootNs_)
        if (!d.prefix.empty() && d.prefix == prefix) {
          decl = &d;
          break;
        }
      if (!decl) throw EDOMException("Reference to undeclared namespace prefix: '" + prefix + "'.");
      if (!isAttribute) {
        for (const auto &d : rootNs_)
          if (!d.prefix.empty() && d.uri == decl->uri) {
            prefix = d.prefix;
            break;
          }
      }
    }
    out += prefix;
    i = j;
  }
  return out;
}

void XMLDocumentCT::RunQuery(pugi::xml_node context, std::string_view xpath, XMLNodeListT &nodes) const {
  nodes = XMLNodeListT();
  try {
    const std::string prepared = PrepareQuery(xpath);
    pugi::xpath_query query(prepared.c_str());
    if (!query.result()) throw EDOMException(query.result().description());
    if (query.return_type() != pugi::xpath_type_node_set)
      throw EDOMException("Expression does not evaluate to a node-set.");
    nodes = query.evaluate_node_set(context);
    nodes.sort();
  } catch (const pugi::xpath_exception &e) {
    throw EDOMException(QueryFailure(xpath, e.result().description()));
  } catch (const std::exception &e) {
    throw EDOMException(QueryFailure(xpath, e.what()));
  }
}

void XMLDocumentCT::SelectNodes(std::string_view xpath, XMLNodeListT &nodes) const {
  RunQuery(search_, xpath, nodes);
}

void XMLDocumentCT::SelectNodes(pugi::xml_node context, std::string_view xpath, XMLNodeListT &nodes) const {
  RunQuery(context ? context : pugi::xml_node(search_), xpath, nodes);
}

pugi::xml_attribute XMLDocumentCT::AddAttribute(pugi::xml_node parent, std::string_view name,
                                                std::string_view value) {
  const std::string n(name);
  pugi::xml_attribute a = parent.attribute(n.c_str());
  if (!a) a = parent.append_attribute(n.c_str());
  a.set_value(std::string(value).c_str());
  return a;
}

pugi::xml_node XMLDocumentCT::AddChild(pugi::xml_node parent, std::string_view name) {
  pugi::xml_node child = parent.append_child(pugi::node_element);
  child.set_name(std::string(name).c_str());
  return child;
}

pugi::xml_node XMLDocumentCT::AddChildValue(pugi::xml_node parent, std::string_view name, std::string_view value) {
  pugi::xml_node child = AddChild(parent, name);
  child.append_child(pugi::node_pcdata).set_value(std::string(value).c_str());
  return child;
}

pugi::xml_node XMLDocumentCT::AddCData(pugi::xml_node parent, std::string_view /*data*/, std::string_view value) {
  // The section made from data gets value as its text at once, so data
  // never shows.
  pugi::xml_node section = parent.append_child(pugi::node_cdata);
  section.set_value(std::string(value).c_str());
  return section;
}

pugi::xml_node XMLDocumentCT::AddComment(pugi::xml_node parent, std::string_view text) {
  // "a--b" would end the comment early when read back: "a- -b"; a final
  // hyphen would join the closing "-->": "a- ".
  std::string safe;
  for (char c : text) {
    if (c == '-' && !safe.empty() && safe.back() == '-') safe += ' ';
    safe += c;
  }
  if (!safe.empty() && safe.back() == '-') safe += ' ';
  pugi::xml_node comment = parent.append_child(pugi::node_comment);
  comment.set_value(safe.c_str());
  return comment;
}

// ---- XMLNodeCT

int XMLNodeCT::NodeAsString(pugi::xml_node node, std::string &value) {
  if (!node || !node.first_child()) return xmlNodeMissing;
  value = StringValue(node);
  return xmlValueRead;
}

int XMLNodeCT::NodeAsFloat(pugi::xml_node node, double &value) {
  if (!node || !node.first_child()) return xmlNodeMissing;
  return ParseXmlFloat(StringValue(node), value);
}

namespace {

pugi::xml_node FirstChildElement(pugi::xml_node node, std::string_view name) {
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element && name == c.name()) return c;
  return {};
}

}  // namespace

int XMLNodeCT::ChildAsFloat(pugi::xml_node node, std::string_view name, double &value) {
  if (!node || !node.first_child()) return xmlNodeMissing;
  return NodeAsFloat(FirstChildElement(node, name), value);
}

int XMLNodeCT::ChildAsString(pugi::xml_node node, std::string_view name, std::string &value) {
  if (!node || !node.first_child()) return xmlNodeMissing;
  return NodeAsString(FirstChildElement(node, name), value);
}

namespace {

int FindAttr(pugi::xml_node node, std::string_view name, pugi::xml_attribute &attr) {
  if (!node) return xmlNodeMissing;
  for (pugi::xml_attribute a : node.attributes())
    if (name == a.name()) {
      attr = a;
      return xmlValueRead;
    }
  return xmlAttrMissing;
}

}  // namespace

int XMLNodeCT::AttrAsInteger(pugi::xml_node node, std::string_view name, int &value) {
  pugi::xml_attribute a;
  if (int rc = FindAttr(node, name, a); rc != xmlValueRead) return rc;
  auto v = ParseIntDot(a.value());
  if (!v || *v < INT_MIN || *v > INT_MAX) return xmlNoNumber;
  value = static_cast<int>(*v);
  return xmlValueRead;
}

int XMLNodeCT::AttrAsFloat(pugi::xml_node node, std::string_view name, double &value) {
  pugi::xml_attribute a;
  if (int rc = FindAttr(node, name, a); rc != xmlValueRead) return rc;
  return ParseXmlFloat(a.value(), value);
}

int XMLNodeCT::AttrAsString(pugi::xml_node node, std::string_view name, std::string &value) {
  pugi::xml_attribute a;
  if (int rc = FindAttr(node, name, a); rc != xmlValueRead) return rc;
  value = a.value();
  return xmlValueRead;
}
