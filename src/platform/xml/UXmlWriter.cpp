#include "platform/xml/UXmlWriter.h"

XmlWriterCT::XmlWriterCT() { out_ = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"; }

void XmlWriterCT::AppendEscaped(std::string &out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\r': out += "&#13;"; break;
      case '\n': out += "&#10;"; break;
      case '\t': out += "&#9;"; break;
      default:
        if (static_cast<unsigned char>(c) >= 0x20) out += c;
    }
  }
}

void XmlWriterCT::Indent() {
  out_ += '\n';
  out_.append(2 * open_.size(), ' ');
}

void XmlWriterCT::EndStartTag() {
  if (!inStartTag_) return;
  out_ += '>';
  inStartTag_ = false;
}

XmlWriterCT &XmlWriterCT::Open(std::string_view name) {
  EndStartTag();
  if (!open_.empty()) Indent();
  out_ += '<';
  out_ += name;
  open_.emplace_back(name);
  inStartTag_ = true;
  hasChildren_ = false;
  return *this;
}

XmlWriterCT &XmlWriterCT::Attr(std::string_view name, std::string_view value) {
  out_ += ' ';
  out_ += name;
  out_ += "=\"";
  AppendEscaped(out_, value);
  out_ += '"';
  return *this;
}

XmlWriterCT &XmlWriterCT::Leaf(std::string_view name, std::string_view text) {
  EndStartTag();
  Indent();
  out_ += '<';
  out_ += name;
  out_ += '>';
  AppendEscaped(out_, text);
  out_ += "</";
  out_ += name;
  out_ += '>';
  hasChildren_ = true;
  return *this;
}

XmlWriterCT &XmlWriterCT::Comment(std::string_view text) {
  EndStartTag();
  Indent();
  out_ += "<!--";
  // "--" cannot stand in a comment, nor a "-" at its end.
  for (char c : text) {
    if (c == '-' && !out_.empty() && out_.back() == '-') out_ += ' ';
    out_ += c;
  }
  if (out_.back() == '-') out_ += ' ';
  out_ += "-->";
  hasChildren_ = true;
  return *this;
}

XmlWriterCT &XmlWriterCT::Close() {
  if (open_.empty()) return *this;
  const std::string name = std::move(open_.back());
  open_.pop_back();
  if (inStartTag_) {
    out_ += "/>";
    inStartTag_ = false;
  } else {
    if (hasChildren_) Indent();
    out_ += "</" + name + ">";
  }
  hasChildren_ = true;
  return *this;
}

std::string XmlWriterCT::Finish() {
  while (!open_.empty()) Close();
  out_ += '\n';
  return std::move(out_);
}
