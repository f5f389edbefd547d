/*
 * Tests the XML document wrapper around pugixml. It covers loading from text or files and XPath
 * selection, where prefixes are resolved through the namespace declarations on the root start tag.
 * It also covers typed readers for attributes and child texts, each with its own result codes, and
 * the add routines that build a document for saving. Several tests load, change, save and reload,
 * because queries do not see nodes or root declarations added since the last load. Failed parses
 * and queries raise exceptions that carry the query or the source, and they leave the previously
 * loaded document in place. Tests that need shared schema files or an external validator are
 * skipped when these are absent.
 */
#include "platform/xml/UXmlLib.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <clocale>
#include <string>
#include <vector>

// Passed to posix_spawnp, so that the spawned program gets this process's environment, including
// its search path.
extern char **environ;

namespace {

// Texts of the selected element nodes, in result order.
std::vector<std::string> Texts(const XMLNodeListT &nodes) {
  std::vector<std::string> out;
  // The result code of NodeAsString is ignored. A node it cannot read adds the untouched, empty
  // string.
  for (const auto &n : nodes) {
    std::string s;
    XMLNodeCT::NodeAsString(n.node(), s);
    out.push_back(s);
  }
  return out;
}

std::vector<std::string> Select(const XMLDocumentCT &doc, const std::string &xpath) {
  XMLNodeListT nodes;
  // Query failures are not caught here and reach the calling test as exceptions.
  doc.SelectNodes(xpath, nodes);
  return Texts(nodes);
}

// A KML 2.2 waypoint file as a mapping program writes it: default namespace,
// no prefixes, waypoints and routes in named folders.
const char *const kWaypointKml = R"(<?xml version="1.0" encoding="UTF-8"?>
<kml xmlns="http://www.opengis.net/kml/2.2" xmlns:gx="http://www.google.com/kml/ext/2.2">
  <Document>
    <name>Fiesch</name>
    <Folder>
      <name>Waypoints</name>
      <Placemark id="KUE">
        <name>Kühboden</name>
        <ExtendedData><Data name="radius"><value>250</value></Data></ExtendedData>
        <Point><coordinates>8.1234,46.4100,2212</coordinates></Point>
      </Placemark>
      <Placemark>
        <name>Eggishorn</name>
        <Point><coordinates>8.0951,46.4302,2927</coordinates></Point>
      </Placemark>
    </Folder>
    <Folder>
      <name>Routes</name>
      <Placemark>
        <name>Triangle</name>
        <LineString><coordinates>8.1,46.4,0 8.2,46.5,0</coordinates></LineString>
      </Placemark>
    </Folder>
    <gx:Tour><name>Flight</name></gx:Tour>
  </Document>
</kml>
)";

// This URI is declared both as the default namespace and under the kml prefix, so prefixed queries
// reach elements written without a prefix.
const char *const kKml22 = "http://www.opengis.net/kml/2.2";

// What the KML reader does before its queries: declare the KML 2.2
// namespace as default and as "kml" on the root, write the document out and
// load it back.
void DeclareKmlNamespaces(XMLDocumentCT &doc) {
  pugi::xml_node root = doc.DocumentElement();
  doc.AddAttribute(root, "xmlns", kKml22);
  doc.AddAttribute(root, "xmlns:gx", "http://www.google.com/kml/ext/2.2");
  doc.AddAttribute(root, "xmlns:kml", kKml22);
  doc.AddAttribute(root, "xmlns:atom", "http://www.w3.org/2005/Atom");
  // The write-out and reload are needed because selection only sees declarations and nodes that
  // were present at the last load.
  doc.LoadFromXML(doc.SaveToXML());
}

TEST(XMLDocumentCT, NewDocumentIsData) {
  XMLDocumentCT doc;
  // A document built without loading already has the root DATA, declares no namespaces and can be
  // queried at once.
  EXPECT_STREQ(doc.DocumentElement().name(), "DATA");
  EXPECT_EQ(doc.SelectionNamespaces(), "");
  EXPECT_EQ(Select(doc, "/DATA").size(), 1u);
}

// An XML text, and the namespace declarations expected from its root start tag, in their order
// there, joined by single spaces, with values left escaped.
struct NsCase {
  const char *xml;
  const char *namespaces;
};

TEST(XMLDocumentCT, SelectionNamespacesFromRootStartTag) {
  // Only declarations on the root element count. Other attributes between them are skipped, and
  // declarations on child elements are ignored.
  const NsCase cases[] = {
      {"<kml xmlns=\"http://www.opengis.net/kml/2.2\"/>", "xmlns=\"http://www.opengis.net/kml/2.2\""},
      {"<r xmlns:a=\"urn:a\" id=\"1\" xmlns:b=\"urn:b\"><c/></r>", "xmlns:a=\"urn:a\" xmlns:b=\"urn:b\""},
      {"<r id=\"1\"><c xmlns:a=\"urn:a\"/></r>", ""},
      {"<a:r xmlns:a=\"urn:a\" xmlns=\"urn:d\"/>", "xmlns:a=\"urn:a\" xmlns=\"urn:d\""},
      // A value with white space is not a namespace name; "xmlnsx" is no declaration.
      {"<r xmlns:a=\"urn a\" xmlnsx=\"urn:x\" xmlns:b=\"urn:b\"/>", "xmlns:b=\"urn:b\""},
      {"<r xmlns=\"\"/>", "xmlns=\"\""},
      {"<r xmlns:q=\"urn:a&amp;b\"/>", "xmlns:q=\"urn:a&amp;b\""},
  };
  for (const auto &c : cases) {
    XMLDocumentCT doc;
    doc.LoadFromXML(c.xml);
    EXPECT_EQ(doc.SelectionNamespaces(), c.namespaces) << c.xml;
  }
}

TEST(XMLDocumentCT, PrefixedQueriesFindDefaultNamespaceElements) {
  XMLDocumentCT doc;
  doc.LoadFromXML(kWaypointKml);
  DeclareKmlNamespaces(doc);
  // The order follows the attributes as they were added, because the selection namespaces are read
  // from the root start tag.
  EXPECT_EQ(doc.SelectionNamespaces(),
            "xmlns=\"http://www.opengis.net/kml/2.2\" xmlns:gx=\"http://www.google.com/kml/ext/2.2\" "
            "xmlns:kml=\"http://www.opengis.net/kml/2.2\" xmlns:atom=\"http://www.w3.org/2005/Atom\"");

  XMLNodeListT points;
  // The kml prefix matches the unprefixed placemarks because it names the same URI as the default
  // namespace.
  doc.SelectNodes("//*[kml:name=\"Waypoints\"]/kml:Placemark", points);
  ASSERT_EQ(points.size(), 2u);

  // Relative queries from a selected placemark, as the waypoint reader runs them.
  XMLNodeListT sub;
  doc.SelectNodes(points[0].node(), "kml:Point/kml:coordinates", sub);
  EXPECT_EQ(Texts(sub), std::vector<std::string>{"8.1234,46.4100,2212"});
  doc.SelectNodes(points[0].node(), "kml:ExtendedData/kml:Data[@name=\"radius\"]/kml:value", sub);
  double radius = 0;
  ASSERT_EQ(sub.size(), 1u);
  // NodeAsFloat returns xmlValueRead on success and writes the parsed number.
  EXPECT_EQ(XMLNodeCT::NodeAsFloat(sub[0].node(), radius), xmlValueRead);
  EXPECT_EQ(radius, 250.0);
  std::string name, id;
  // A prefixed child name also finds a child that is written without a prefix.
  EXPECT_EQ(XMLNodeCT::ChildAsString(points[0].node(), "kml:name", name), xmlValueRead);
  EXPECT_EQ(name, "Kühboden");
  EXPECT_EQ(XMLNodeCT::AttrAsString(points[0].node(), "id", id), xmlValueRead);
  EXPECT_EQ(id, "KUE");
  // A placemark without the element gives an empty list rather than an error.
  doc.SelectNodes(points[1].node(), "kml:ExtendedData", sub);
  EXPECT_TRUE(sub.empty());

  EXPECT_EQ(Select(doc, "//*[kml:name=\"Routes\"]/kml:Placemark/kml:LineString/kml:coordinates"),
            std::vector<std::string>{"8.1,46.4,0 8.2,46.5,0"});
  EXPECT_EQ(Select(doc, "//gx:Tour/kml:name"), std::vector<std::string>{"Flight"});
  // Elements of a namespace are not found by their bare names.
  EXPECT_TRUE(Select(doc, "//Placemark").empty());
  // The document itself keeps its names for writing.
  EXPECT_STREQ(doc.DocumentElement().first_child().name(), "Document");
}

// An older KML file: declaring KML 2.2 on its root moves its unprefixed
// elements into KML 2.2, so the same queries read it.
TEST(XMLDocumentCT, OlderKmlReadAfterDeclaringNamespaces) {
  XMLDocumentCT doc;
  doc.LoadFromXML(
      "<kml xmlns=\"http://earth.google.com/kml/2.1\"><Folder><name>Waypoints</name>"
      "<Placemark><name>A</name></Placemark></Folder></kml>");
  XMLNodeListT nodes;
  // Before the reload the root declares no kml prefix, so the query raises an exception instead of
  // returning nothing.
  EXPECT_THROW(doc.SelectNodes("//kml:Placemark", nodes), EDOMException);
  // The root's older default namespace is replaced, because an added attribute with an existing
  // name overwrites that attribute.
  DeclareKmlNamespaces(doc);
  EXPECT_EQ(Select(doc, "//*[kml:name=\"Waypoints\"]/kml:Placemark/kml:name"), std::vector<std::string>{"A"});
}

TEST(XMLDocumentCT, NamespacesResolvedNotPrefixesCompared) {
  XMLDocumentCT doc;
  // b is declared deeper for the namespace the root calls a; k and kml name
  // one namespace; elements of no namespace keep their bare names.
  doc.LoadFromXML(
      "<r xmlns:a=\"urn:a\" xmlns=\"urn:k\" xmlns:kml=\"urn:k\" xmlns:k=\"urn:k\">"
      "<b:x xmlns:b=\"urn:a\">1</b:x><y>2</y><z xmlns=\"\">3</z>"
      "<c:w xmlns:c=\"urn:c\">4</c:w><v xmlns=\"urn:a\">5</v></r>");
  EXPECT_EQ(Select(doc, "//a:x"), std::vector<std::string>{"1"});
  EXPECT_EQ(Select(doc, "//kml:y"), std::vector<std::string>{"2"});
  EXPECT_EQ(Select(doc, "//k:y"), std::vector<std::string>{"2"});
  EXPECT_EQ(Select(doc, "/k:r/child::k:y"), std::vector<std::string>{"2"});
  // z resets its default namespace to empty, so only its bare name finds it.
  EXPECT_EQ(Select(doc, "//z"), std::vector<std::string>{"3"});
  EXPECT_EQ(Select(doc, "//a:v"), std::vector<std::string>{"5"});
  // A prefixed wildcard matches by namespace, here x with its own prefix and v with a default
  // declaration.
  EXPECT_EQ(Select(doc, "//a:*"), (std::vector<std::string>{"1", "5"}));
  // A quoted "k:y" is text, not a name.
  EXPECT_EQ(Select(doc, "//kml:*[.=\"2\" or .='k:y']"), std::vector<std::string>{"2"});
}

// A GPX file declares only its default namespace: bare names find its
// elements, and a prefix it never declared is an error.
TEST(XMLDocumentCT, DefaultNamespaceOnlyDocument) {
  XMLDocumentCT doc;
  doc.LoadFromXML(R"(<?xml version="1.0" encoding="UTF-8"?>
<gpx xmlns="http://www.topografix.com/GPX/1/1" version="1.1" creator="test">
  <wpt lat="46.41" lon="8.12"><ele>2212</ele><name>KUE</name></wpt>
  <wpt lat="46,43" lon="8.09"><name>EGG</name></wpt>
</gpx>)");
  EXPECT_EQ(doc.SelectionNamespaces(), "xmlns=\"http://www.topografix.com/GPX/1/1\"");
  EXPECT_EQ(Select(doc, "//wpt/name"), (std::vector<std::string>{"KUE", "EGG"}));
  XMLNodeListT nodes;
  // The message names the class and method, repeats the query, and after a carriage return gives
  // the XPath engine's description.
  try {
    doc.SelectNodes("//gpx:wpt", nodes);
    FAIL() << "undeclared prefix accepted";
  } catch (const EDOMException &e) {
    EXPECT_EQ(std::string(e.what()),
              "XMLDocumentCT.SelectNodes(//gpx:wpt) failed\rerror: Reference to undeclared namespace prefix: 'gpx'.");
  }
}

TEST(XMLDocumentCT, BadQueryRaisesWithQueryInMessage) {
  XMLDocumentCT doc;
  XMLNodeListT nodes;
  doc.SelectNodes("/DATA", nodes);
  ASSERT_EQ(nodes.size(), 1u);
  // Each of these fails as a node query: an open predicate, an expression that yields a number
  // rather than nodes, an empty query, and an attribute step with no name.
  for (const char *bad : {"//DATA[", "count(//DATA)", "", "//DATA/@"}) {
    try {
      doc.SelectNodes(bad, nodes);
      ADD_FAILURE() << "accepted: " << bad;
    } catch (const EDOMException &e) {
      const std::string head = std::string("XMLDocumentCT.SelectNodes(") + bad + ") failed\rerror: ";
      EXPECT_EQ(std::string(e.what()).substr(0, head.size()), head) << bad;
      EXPECT_GT(std::string(e.what()).size(), head.size()) << bad;
    }
    // The list must not keep the result of the earlier successful query.
    EXPECT_TRUE(nodes.empty()) << "list not cleared for " << bad;
  }
}

TEST(XMLDocumentCT, BrokenTextRaisesAndKeepsDocument) {
  XMLDocumentCT doc;
  doc.LoadFromXML("<kml xmlns:kml=\"urn:k\"><kml:a>1</kml:a></kml>");
  // Mismatched tags, empty input, text with no element, an unquoted attribute value, and a
  // declaration with no element.
  const char *broken[] = {"<a><b></a>", "", "just text", "<a>\n<b x=1/></a>", "<?xml version=\"1.0\"?>"};
  for (const char *text : broken) {
    EXPECT_THROW(doc.LoadFromXML(text), EDOMParseError) << text;
    // After each failure the earlier document and its root declarations must still be there.
    EXPECT_EQ(doc.SelectionNamespaces(), "xmlns:kml=\"urn:k\"");
    EXPECT_EQ(Select(doc, "//kml:a"), std::vector<std::string>{"1"});
  }
  try {
    doc.LoadFromXML("<a>\n<b x=1/></a>");
  } catch (const EDOMParseError &e) {
    EXPECT_EQ(e.Line(), 2);
    EXPECT_EQ(e.Source(), "XML text");
  }
}

// A hostile file nested very deeply is read, searched and written without
// running out of stack.
TEST(XMLDocumentCT, DeepNesting) {
  // The nesting is 200000 levels deep, far deeper than real files nest.
  constexpr int kDepth = 200000;
  std::string text = "<r xmlns=\"urn:k\" xmlns:k=\"urn:k\">";
  for (int i = 0; i < kDepth; ++i) text += "<a>";
  text += "<leaf>x</leaf>";
  for (int i = 0; i < kDepth; ++i) text += "</a>";
  text += "</r>";
  XMLDocumentCT doc;
  doc.LoadFromXML(text);
  EXPECT_EQ(Select(doc, "//k:leaf"), std::vector<std::string>{"x"});
  EXPECT_GT(doc.SaveToXML().size(), text.size());
}

TEST(XMLDocumentCT, FileRoundTripAndErrors) {
  qbtest::TempDir dir;
  XMLDocumentCT doc;
  doc.SetXmlDeclaration("1.0", "UTF-8");
  pugi::xml_node root = doc.SetDocumentElement("gpx");
  doc.AddAttribute(root, "xmlns", "http://www.topografix.com/GPX/1/1");
  pugi::xml_node wpt = doc.AddChild(root, "wpt");
  // Numbers are written in their short form, which gives the lat and lon values checked below.
  doc.AddAttribute(wpt, "lat", 46.41);
  doc.AddAttribute(wpt, "lon", -0.1);
  doc.AddChildValue(wpt, "ele", 2212);
  // Non-ASCII text and markup characters must be escaped on save and restored on load.
  doc.AddChildValue(wpt, "name", "Ä & <B>");
  const auto file = dir / "out.gpx";
  doc.SaveToFile(file);
  const std::string bytes = qbtest::ReadFileBytes(file);
  // The declaration set above is written first and takes 38 bytes.
  EXPECT_EQ(bytes.substr(0, 38), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  EXPECT_NE(bytes.find("<wpt lat=\"46.41\" lon=\"-0.1\">"), std::string::npos) << bytes;

  XMLDocumentCT back;
  back.LoadFromFile(file);
  EXPECT_EQ(Select(back, "//wpt/name"), std::vector<std::string>{"Ä & <B>"});
  // Saving the reloaded document gives the same text as the first save.
  EXPECT_EQ(back.SaveToXML(), doc.SaveToXML());

  EXPECT_THROW(back.LoadFromFile(dir / "missing.gpx"), EDOMException);
  // A missing file and an unwritable path raise EDOMException, while a parse failure raises
  // EDOMParseError that names the file as its source.
  EXPECT_THROW(doc.SaveToFile(dir / "no-such-folder" / "x.gpx"), EDOMException);
  qbtest::WriteFileBytes(dir / "bad.gpx", "<gpx><wpt></gpx>");
  try {
    back.LoadFromFile(dir / "bad.gpx");
    FAIL();
  } catch (const EDOMParseError &e) {
    EXPECT_EQ(e.Source(), (dir / "bad.gpx").string());
  }
  // The failed load kept the earlier document, so its one name is still found.
  EXPECT_EQ(Select(back, "//wpt/name").size(), 1u);
  // Nothing but the two files written by the test is left behind.
  size_t files = 0;
  for ([[maybe_unused]] const auto &e : std::filesystem::directory_iterator(dir.path())) ++files;
  // Only out.gpx and bad.gpx should be in the folder.
  EXPECT_EQ(files, 2u);
}

// A Latin-1 file is read into UTF-8 and written back in Latin-1, as its
// declaration says; a declaration naming an encoding we cannot write is
// corrected to what the bytes are.
TEST(XMLDocumentCT, DeclaredEncodingKeptOnSave) {
  qbtest::TempDir dir;
  qbtest::WriteFileBytes(dir / "l1.xml", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>K\xfchboden</a>");
  XMLDocumentCT doc;
  // The single Latin-1 byte is read as UTF-8 text.
  doc.LoadFromFile(dir / "l1.xml");
  EXPECT_EQ(Select(doc, "/a"), std::vector<std::string>{"Kühboden"});
  // Saving over the same file writes the byte back in Latin-1, as the kept declaration says.
  doc.SaveToFile(dir / "l1.xml");
  EXPECT_NE(qbtest::ReadFileBytes(dir / "l1.xml").find("K\xfchboden"), std::string::npos);

  // Also when the declaration has an unusual form: read in the encoding it
  // names (none: UTF-8), and saved so that it reads back the same.
  const struct {
    const char *decl, *text, *read;
  } odd[] = {{"<?xml version=\"1.0\" x=\"1\" encoding=\"ISO-8859-1\"?>", "K\xfchboden", "Kühboden"},
             {"<?xml version=\"1.0\" encodirsion=\"1.0\" encoding=\"ISO-8859-1\"?>", "K\xfchboden", "Kühboden"},
             {"<?xml version=\"1.0\" x=\"encoding='ISO-8859-1'\"?>", "Kühboden", "Kühboden"}};
  for (const auto &c : odd) {
    SCOPED_TRACE(c.decl);
    qbtest::WriteFileBytes(dir / "odd.xml", std::string(c.decl) + "<a>" + c.text + "</a>");
    doc.LoadFromFile(dir / "odd.xml");
    EXPECT_EQ(Select(doc, "/a"), std::vector<std::string>{c.read});
    doc.SaveToFile(dir / "odd2.xml");
    XMLDocumentCT back;
    back.LoadFromFile(dir / "odd2.xml");
    EXPECT_EQ(Select(back, "/a"), std::vector<std::string>{c.read});
  }

  // An encoding the writer does not support is replaced by UTF-8 in the saved declaration, and the
  // text stays UTF-8.
  doc.LoadFromXML("<?xml version=\"1.0\" encoding=\"windows-1250\"?><a>Kühboden</a>");
  doc.SaveToFile(dir / "cp.xml");
  const std::string bytes = qbtest::ReadFileBytes(dir / "cp.xml");
  EXPECT_NE(bytes.find("encoding=\"UTF-8\""), std::string::npos) << bytes;
  EXPECT_NE(bytes.find("Kühboden"), std::string::npos) << bytes;
}

TEST(XMLDocumentCT, AddRoutines) {
  XMLDocumentCT doc;
  pugi::xml_node root = doc.DocumentElement();
  doc.AddAttribute(root, "n", 1);
  pugi::xml_attribute a = doc.AddAttribute(root, "n", 2.5);  // same name: replaced
  EXPECT_STREQ(a.value(), "2.5");
  // This value lies outside int range; reading it back as an integer below gives xmlNoNumber.
  doc.AddAttribute(root, "big", 12345678901LL);
  pugi::xml_node v = doc.AddChildValue(root, "v", 0.1);
  doc.AddChildValue(root, "e", "");
  pugi::xml_node desc = doc.AddChild(root, "description");
  // The text holds ]]>, which ends a CDATA section, yet after a save and a load it reads back
  // whole.
  doc.AddCData(desc, "", "time: 12:00;  a]]>b");
  EXPECT_STREQ(doc.AddCData(doc.AddChild(root, "other"), "first", "second").value(), "second");
  // A double hyphen may not appear inside an XML comment, so it is written as "- -", and the
  // trailing hyphen gets a space before the closing marker.
  doc.AddComment(root, "made by -- test-");
  EXPECT_STREQ(v.child_value(), "0.1");

  // Nodes added since the last load are not searched yet.
  EXPECT_TRUE(Select(doc, "//description").empty());
  const std::string text = doc.SaveToXML();
  XMLDocumentCT back;
  back.LoadFromXML(text);
  EXPECT_EQ(Select(back, "//description"), std::vector<std::string>{"time: 12:00;  a]]>b"});
  EXPECT_NE(text.find("<!--made by - - test- -->"), std::string::npos) << text;
  int big = 0;
  EXPECT_EQ(XMLNodeCT::AttrAsInteger(back.DocumentElement(), "big", big), xmlNoNumber);
  double n = 0;
  EXPECT_EQ(XMLNodeCT::AttrAsFloat(back.DocumentElement(), "n", n), xmlValueRead);
  EXPECT_EQ(n, 2.5);
}

// Numbers read and written with "." whatever the process locale says.
TEST(XMLDocumentCT, NumbersIgnoreLocale) {
  // The name is copied because the pointer setlocale returns may be overwritten by the next call.
  const char *old = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = old ? old : "C";
  // A German locale uses a comma as its decimal separator, so it shows whether writing and reading
  // depend on the process locale.
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "de_DE"))
    GTEST_SKIP() << "no German locale installed";
  XMLDocumentCT doc;
  doc.AddAttribute(doc.DocumentElement(), "x", 1.5);
  double x = 0;
  const int rc = XMLNodeCT::AttrAsFloat(doc.DocumentElement(), "x", x);
  const std::string value = doc.DocumentElement().attribute("x").value();
  // The old locale is restored before any check, so later tests run with it whatever the outcome.
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_EQ(value, "1.5");
  EXPECT_EQ(rc, xmlValueRead);
  EXPECT_EQ(x, 1.5);
}

struct ReaderCase {
  const char *name;
  int code;
  double number;  // expected value when code is 0, else the untouched value 7
};

// Readers over one fixture; `Value is untouched unless the code is 0`.
TEST(XMLNodeCT, FloatReadersTable) {
  XMLDocumentCT doc;
  doc.LoadFromXML(
      "<p a=\"1,5\" b=\"abc\" c=\" -2.25 \" d=\"\" e=\"1.5.1\">"
      "<x>12,75</x><y>\n  3e2\n</y><z>n/a</z><empty/><mixed>4<i>2</i></mixed><cd><![CDATA[0.5]]></cd></p>");
  pugi::xml_node p = doc.DocumentElement();
  // A comma decimal is accepted ("1,5" gives 1.5) and surrounding spaces are trimmed. An empty
  // value or one with two points is not a number.
  const ReaderCase attrs[] = {{"a", 0, 1.5},  {"b", xmlNoNumber, 7}, {"c", 0, -2.25},
                              {"d", xmlNoNumber, 7}, {"e", xmlNoNumber, 7}, {"f", xmlAttrMissing, 7}};
  for (const auto &c : attrs) {
    double v = 7;
    EXPECT_EQ(XMLNodeCT::AttrAsFloat(p, c.name, v), c.code) << c.name;
    EXPECT_EQ(v, c.number) << c.name;
  }
  // An element with no text counts as a missing node rather than as no number. Mixed content joins
  // its text ("4" and "2" give 42), and CDATA is read as text.
  const ReaderCase children[] = {{"x", 0, 12.75},          {"y", 0, 300},  {"z", xmlNoNumber, 7},
                                 {"empty", xmlNodeMissing, 7}, {"none", xmlNodeMissing, 7},
                                 {"mixed", 0, 42},         {"cd", 0, 0.5}};
  for (const auto &c : children) {
    double v = 7;
    EXPECT_EQ(XMLNodeCT::ChildAsFloat(p, c.name, v), c.code) << c.name;
    EXPECT_EQ(v, c.number) << c.name;
  }
  double v = 7;
  // A null node gives xmlNodeMissing from each of these readers.
  EXPECT_EQ(XMLNodeCT::AttrAsFloat(pugi::xml_node(), "a", v), xmlNodeMissing);
  EXPECT_EQ(XMLNodeCT::NodeAsFloat(pugi::xml_node(), v), xmlNodeMissing);
  EXPECT_EQ(XMLNodeCT::ChildAsFloat(p.child("empty"), "x", v), xmlNodeMissing);
  EXPECT_EQ(v, 7);
}

TEST(XMLNodeCT, StringAndIntegerReaders) {
  XMLDocumentCT doc;
  doc.LoadFromXML(
      "<wpt id=\"42\" neg=\"-7\" big=\"2147483648\" frac=\"1.0\" hex=\"0x10\" name=\"A &amp; B\">"
      "<name> Fiesch </name><empty/></wpt>");
  pugi::xml_node w = doc.DocumentElement();
  struct IntCase {
    const char *name;
    int code;
    int value;
  };
  // Integers must be whole decimal values that fit an int, so 2147483648, a decimal point and hex
  // are all rejected.
  const IntCase ints[] = {{"id", 0, 42},           {"neg", 0, -7},          {"big", xmlNoNumber, 9},
                          {"frac", xmlNoNumber, 9}, {"hex", xmlNoNumber, 9}, {"none", xmlAttrMissing, 9}};
  for (const auto &c : ints) {
    int v = 9;
    EXPECT_EQ(XMLNodeCT::AttrAsInteger(w, c.name, v), c.code) << c.name;
    EXPECT_EQ(v, c.value) << c.name;
  }
  std::string s = "keep";
  EXPECT_EQ(XMLNodeCT::AttrAsString(w, "name", s), xmlValueRead);
  EXPECT_EQ(s, "A & B");
  EXPECT_EQ(XMLNodeCT::ChildAsString(w, "name", s), xmlValueRead);
  // The string readers keep surrounding spaces, unlike the number readers.
  EXPECT_EQ(s, " Fiesch ");
  s = "keep";
  // An empty element counts as missing for strings too, and the value is left as it was.
  EXPECT_EQ(XMLNodeCT::ChildAsString(w, "empty", s), xmlNodeMissing);
  EXPECT_EQ(XMLNodeCT::ChildAsString(w.child("empty"), "x", s), xmlNodeMissing);
  EXPECT_EQ(XMLNodeCT::ChildAsString(w, "desc", s), xmlNodeMissing);
  EXPECT_EQ(XMLNodeCT::AttrAsString(w, "nope", s), xmlAttrMissing);
  EXPECT_EQ(XMLNodeCT::NodeAsString(pugi::xml_node(), s), xmlNodeMissing);
  EXPECT_EQ(s, "keep");
}

// Runs a program with arguments (no shell); its exit code, or -1.
int RunProgram(const std::vector<std::string> &args) {
  // posix_spawnp searches the path for argv[0], so a bare tool name is enough.
  std::vector<char *> argv;
  for (const auto &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  // The child's output and error go to /dev/null, so the tool's messages stay out of the test log.
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&quiet);
  // A failed spawn, for example when the tool is not found, gives -1, and the caller treats that
  // as not installed.
  if (rc != 0) return -1;
  int status = 0;
  // A child killed by a signal also gives -1.
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A KML document built with the add routines is valid KML 2.2.
TEST(XMLDocumentCT, BuiltKmlValidatesAgainstSchema) {
  QB_REQUIRE_SHARED_DATA("xsd");
  // The tool is probed first, so that a missing tool skips the test rather than failing it.
  if (RunProgram({"xmllint", "--version"}) != 0) GTEST_SKIP() << "xmllint not installed";
  XMLDocumentCT doc;
  doc.SetXmlDeclaration("1.0", "UTF-8");
  pugi::xml_node kml = doc.SetDocumentElement("kml");
  doc.AddAttribute(kml, "xmlns", kKml22);
  doc.AddAttribute(kml, "xmlns:gx", "http://www.google.com/kml/ext/2.2");
  doc.AddAttribute(kml, "xmlns:kml", kKml22);
  doc.AddAttribute(kml, "xmlns:atom", "http://www.w3.org/2005/Atom");
  pugi::xml_node d = doc.AddChild(kml, "Document");
  doc.AddChildValue(d, "name", "Flight 12");
  doc.AddChildValue(d, "open", 1);
  pugi::xml_node pm = doc.AddChild(d, "Placemark");
  doc.AddChildValue(pm, "name", "TO: Fiesch");
  doc.AddCData(doc.AddChild(pm, "description"), "", "time: 10:00:00;  alti: 2212 m");
  pugi::xml_node pt = doc.AddChild(pm, "Point");
  // The trailing space is part of the value and must survive the reload, as the query below
  // checks.
  doc.AddChildValue(pt, "coordinates", "8.123400,46.410000,2212 ");
  doc.AddComment(d, "end of waypoints");
  qbtest::TempDir dir;
  doc.SaveToFile(dir / "flight.kml");
  const auto schema = qbtest::SharedData("xsd") / "ogckml22.xsd";
  // --nonet keeps validation to the local schema files.
  EXPECT_EQ(RunProgram({"xmllint", "--noout", "--nonet", "--schema", schema.string(), (dir / "flight.kml").string()}), 0);

  XMLDocumentCT back;
  back.LoadFromFile(dir / "flight.kml");
  EXPECT_EQ(Select(back, "//kml:Placemark/kml:Point/kml:coordinates"),
            std::vector<std::string>{"8.123400,46.410000,2212 "});
}

// The published schemas are real namespace-heavy documents.
TEST(XMLDocumentCT, SmokePublishedSchemas) {
  QB_REQUIRE_SHARED_DATA("xsd");
  XMLDocumentCT gpx;
  gpx.LoadFromFile(qbtest::SharedData("xsd") / "gpx-1.1.xsd");
  XMLNodeListT nodes;
  // The GPX schema declares the xsd prefix on its root, so prefixed queries work with no further
  // declarations.
  gpx.SelectNodes("/xsd:schema/xsd:element[@name=\"gpx\"]", nodes);
  ASSERT_EQ(nodes.size(), 1u);
  std::string type;
  EXPECT_EQ(XMLNodeCT::AttrAsString(nodes[0].node(), "type", type), xmlValueRead);
  EXPECT_EQ(type, "gpxType");
  gpx.SelectNodes("//xsd:complexType[@name=\"wptType\"]//xsd:element", nodes);
  EXPECT_GT(nodes.size(), 10u);

  XMLDocumentCT kml;
  kml.LoadFromFile(qbtest::SharedData("xsd") / "ogckml22.xsd");
  // Its elements are in the schema namespace, declared without a prefix.
  kml.SelectNodes("/schema/element[@name=\"Placemark\"]", nodes);
  ASSERT_EQ(nodes.size(), 1u);
  // Attribute values are plain text, and the kml prefix inside this one is not resolved.
  EXPECT_STREQ(nodes[0].node().attribute("type").value(), "kml:PlacemarkType");
}

}  // namespace
