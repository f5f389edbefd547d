// The KML frame: built in a document or written straight, both give the same
// frame; the namespace set-up lets "kml:" queries find the elements of KML
// files written with, without or with an older namespace.
#include "flight/QBGoogleEarth.h"

#include <gtest/gtest.h>

namespace {

TEST(GoogleEarthFrame, DocumentAndWriterGiveTheSameFrame) {
  XMLDocumentCT doc;
  pugi::xml_node document = TGoogleEarthHelper::NewDocument(doc, "Waypoints & routes", "desc", "Quillbar, 4.57");
  EXPECT_STREQ(document.name(), "Document");
  XmlWriterCT out;
  TGoogleEarthHelper::BeginDocument(out, "Waypoints & routes", "desc", "Quillbar, 4.57");
  XMLDocumentCT written;
  written.LoadFromXML(out.Finish());
  EXPECT_EQ(written.SaveToXML(), doc.SaveToXML());

  XMLNodeListT nodes;
  written.SelectNodes("/kml:kml/kml:Document/kml:ExtendedData/kml:Data[@name='producer']/kml:value", nodes);
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_STREQ(nodes.first().node().child_value(), "Quillbar, 4.57");
  written.SelectNodes("/kml:kml/kml:Document/kml:description", nodes);
  ASSERT_EQ(nodes.size(), 1u);
  std::string description;
  XMLNodeCT::NodeAsString(nodes.first().node(), description);
  EXPECT_EQ(description, "desc\r\rcreated by Quillbar, 4.57") << "the CRs survive the file";
}

TEST(GoogleEarthFrame, NoProducerNoExtendedData) {
  XMLDocumentCT doc;
  TGoogleEarthHelper::NewDocument(doc, "n", "", "");
  EXPECT_EQ(doc.SaveToXML().find("ExtendedData"), std::string::npos);
}

TEST(GoogleEarthNamespaces, QueriesFindElementsOfAnyKmlFile) {
  const char *files[] = {
      "<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document><Placemark><name>A</name></Placemark></Document></kml>",
      "<kml><Document><Placemark><name>A</name></Placemark></Document></kml>",
      "<kml xmlns=\"http://earth.google.com/kml/2.1\"><Document><Placemark><name>A</name></Placemark></Document></kml>",
      "<k:kml xmlns:k=\"http://www.opengis.net/kml/2.2\"><k:Document><k:Placemark><k:name>A</k:name></k:Placemark>"
      "</k:Document></k:kml>"};
  for (const char *text : files) {
    SCOPED_TRACE(text);
    XMLDocumentCT doc;
    doc.LoadFromXML(text);
    TGoogleEarthHelper::DeclareNamespaces(doc);
    XMLNodeListT nodes;
    doc.SelectNodes("//kml:Placemark[kml:name='A']", nodes);
    EXPECT_EQ(nodes.size(), 1u);
  }
}

TEST(GoogleEarthData, NameAndValue) {
  XMLDocumentCT doc;
  pugi::xml_node data = TGoogleEarthHelper::AddData(doc, doc.DocumentElement(), "radius", "400");
  EXPECT_STREQ(data.attribute("name").value(), "radius");
  EXPECT_STREQ(data.child("value").child_value(), "400");
}

}  // namespace
