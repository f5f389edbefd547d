/*
 * Writes the opening frame of a KML 2.2 file, either into an in-memory XML document (NewDocument)
 * or streamed through a writer (BeginDocument), with the same root namespaces and Document
 * children in both. SetNamespaces holds the four declarations that NewDocument and
 * DeclareNamespaces share. DeclareNamespaces adds them to a document that is already loaded, then
 * serializes and reparses it.
 */
#include "flight/QBGoogleEarth.h"

namespace {

void SetNamespaces(XMLDocumentCT &doc, pugi::xml_node root) {
  doc.AddAttribute(root, "xmlns", kKml22Namespace);
  doc.AddAttribute(root, "xmlns:gx", kKmlGxNamespace);
  doc.AddAttribute(root, "xmlns:kml", kKml22Namespace);
  doc.AddAttribute(root, "xmlns:atom", kAtomNamespace);
}

}  // namespace

pugi::xml_node TGoogleEarthHelper::NewDocument(XMLDocumentCT &doc, std::string_view name,
                                               std::string_view description, std::string_view producer) {
  pugi::xml_node root = doc.SetDocumentElement("kml");
  doc.SetXmlDeclaration("1.0", "UTF-8");
  SetNamespaces(doc, root);
  pugi::xml_node document = doc.AddChild(root, "Document");
  doc.AddChildValue(document, "name", name);
  doc.AddChildValue(document, "open", 1);
  // The description always ends with "created by " and the producer, even when the producer is
  // empty; only ExtendedData depends on it being non-empty.
  doc.AddChildValue(document, "description",
                    std::string(description) + "\r\rcreated by " + std::string(producer));
  if (!producer.empty()) AddData(doc, doc.AddChild(document, "ExtendedData"), "producer", producer);
  return document;
}

void TGoogleEarthHelper::BeginDocument(XmlWriterCT &out, std::string_view name, std::string_view description,
                                       std::string_view producer) {
  out.Open("kml")
      .Attr("xmlns", kKml22Namespace)
      .Attr("xmlns:gx", kKmlGxNamespace)
      .Attr("xmlns:kml", kKml22Namespace)
      .Attr("xmlns:atom", kAtomNamespace);
  out.Open("Document").Leaf("name", name).Leaf("open", "1");
  out.Leaf("description", std::string(description) + "\r\rcreated by " + std::string(producer));
  // The two Close calls end Data and ExtendedData only, so Document and kml stay open for the
  // caller's features.
  if (!producer.empty()) out.Open("ExtendedData").Open("Data").Attr("name", "producer").Leaf("value", producer).Close().Close();
}

void TGoogleEarthHelper::DeclareNamespaces(XMLDocumentCT &doc) {
  pugi::xml_node root = doc.DocumentElement();
  // Throws before any attribute is written, so a document with no root is left unchanged.
  if (!root) throw EDOMException("the KML document has no root element");
  SetNamespaces(doc, root);
  // Round-trips through text so the document is parsed again with the declarations just added to
  // its root.
  doc.LoadFromXML(doc.SaveToXML());
}

pugi::xml_node TGoogleEarthHelper::AddData(XMLDocumentCT &doc, pugi::xml_node node, std::string_view name,
                                           std::string_view value) {
  pugi::xml_node data = doc.AddChild(node, "Data");
  doc.AddAttribute(data, "name", name);
  doc.AddChildValue(data, "value", value);
  return data;
}
