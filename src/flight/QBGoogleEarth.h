// The frame of every KML file the program writes (flights, waypoints and
// routes), and the namespace set-up that lets one set of queries read any
// KML file.
#pragma once

#include <string>
#include <string_view>

#include "platform/xml/UXmlLib.h"
#include "platform/xml/UXmlWriter.h"

inline constexpr std::string_view kKml22Namespace = "http://www.opengis.net/kml/2.2";
inline constexpr std::string_view kKmlGxNamespace = "http://www.google.com/kml/ext/2.2";
inline constexpr std::string_view kAtomNamespace = "http://www.w3.org/2005/Atom";

class TGoogleEarthHelper {
 public:
  TGoogleEarthHelper() = delete;

  // Makes doc a new KML 2.2 document (XML 1.0, UTF-8): the root "kml" with
  // the default, "gx", "kml" and "atom" namespaces and a "Document"
  // holding "name", "open" 1, "description" (description, CR CR,
  // "created by " and the producer) and, when producer is not empty, an
  // "ExtendedData" with the Data "producer". Returns the Document element.
  static pugi::xml_node NewDocument(XMLDocumentCT &doc, std::string_view name, std::string_view description,
                                    std::string_view producer);

  // The same frame written straight into a writer: "kml" and "Document"
  // are left open for the document's features.
  static void BeginDocument(XmlWriterCT &out, std::string_view name, std::string_view description,
                            std::string_view producer);

  // Declares the KML 2.2 namespace as the default and the prefixes "gx",
  // "kml" and "atom" on the root of a loaded document and reloads it, so
  // queries with "kml:" find the elements of any KML file, also one
  // written without namespace or with an older one. Throws EDOMException
  // when the document has no root.
  static void DeclareNamespaces(XMLDocumentCT &doc);

  // Appends <Data name="name"><value>value</value></Data> to node;
  // returns the Data element.
  static pugi::xml_node AddData(XMLDocumentCT &doc, pugi::xml_node node, std::string_view name,
                                std::string_view value);
};
