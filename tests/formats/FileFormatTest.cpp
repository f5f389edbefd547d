// The format registry and the choice of a format for a file: the rows of the
// registry, extensions, and content before extension in DetectFormat (on a
// table of small formats made here for the purpose).
#include "formats/QBFileFormat.h"

#include <gtest/gtest.h>

#include <set>

#include "flight/QBGlobal.h"

namespace {

// Waypoint lists of the test formats: the lines of the file.
struct TestWaypointsT {
  std::vector<std::string> lines;
};

// Says Yes to an XML declaration, No to anything else; reads and writes.
class XmlWaypoints : public ModelFormatIntf<TestWaypointsT> {
 public:
  FormatDataET Data() const override { return FormatDataET::fdWaypointsEC; }
  unsigned Caps() const override { return fcReadEC | fcWriteEC; }
  SniffET Sniff(std::string_view head) const override {
    return head.starts_with("<?xml") ? SniffET::snYesEC : SniffET::snNoEC;
  }
  void Read(std::string_view bytes, const std::string &, TestWaypointsT &model, OperationIntf &) const override {
    model.lines.emplace_back(bytes);
  }
  std::string Write(const TestWaypointsT &model, OperationIntf &) const override { return model.lines.at(0); }
};

// Text formats without a mark of their own: Maybe for text, No for bytes
// below 9 (a binary file); read only.
class TextWaypoints : public ModelFormatIntf<TestWaypointsT> {
 public:
  FormatDataET Data() const override { return FormatDataET::fdWaypointsEC; }
  unsigned Caps() const override { return fcReadEC; }
  SniffET Sniff(std::string_view head) const override {
    for (char c : head)
      if (static_cast<unsigned char>(c) < 9) return SniffET::snNoEC;
    return SniffET::snMaybeEC;
  }
  void Read(std::string_view bytes, const std::string &source, TestWaypointsT &, OperationIntf &) const override {
    throw EParseError(source, 1, bytes.substr(0, bytes.find('\n')), "not a waypoint");
  }
};

// A flight format whose mark is "FLIGHT".
class MarkedFlight : public ModelFormatIntf<flDataT> {
 public:
  FormatDataET Data() const override { return FormatDataET::fdFlightEC; }
  unsigned Caps() const override { return fcReadEC; }
  SniffET Sniff(std::string_view head) const override {
    return head.starts_with("FLIGHT") ? SniffET::snYesEC : SniffET::snNoEC;
  }
  void Read(std::string_view, const std::string &, flDataT &, OperationIntf &) const override {}
};

template <class F>
std::unique_ptr<FileFormatIntf> Make() {
  return std::make_unique<F>();
}

const FormatEntryT kTable[] = {
    {"Text waypoints", "txt;wpt", &Make<TextWaypoints>},
    {"XML waypoints", "gpx", &Make<XmlWaypoints>},
    {"Other text waypoints", "cup", &Make<TextWaypoints>},
    {"Marked flight", "gpx;flt", &Make<MarkedFlight>},
};

struct DetectCase {
  const char *file;
  std::string head;
  FormatDataET data;
  const char *expected;  // null: no format
};

TEST(FormatDetect, ContentFirstThenExtensionThenTableOrder) {
  const auto wp = FormatDataET::fdWaypointsEC;
  const DetectCase cases[] = {
      // Rejects first: every format of the data says No, or none holds it.
      {"a.gpx", std::string("\x01\x02 binary", 9), wp, nullptr},
      {"a.flt", "<?xml version=\"1.0\"?>", FormatDataET::fdFlightEC, nullptr},
      {"a.air", "AC D", FormatDataET::fdAirspaceEC, nullptr},
      // A mark beats the extension.
      {"a.gpx", "<?xml version=\"1.0\"?><gpx/>", wp, "XML waypoints"},
      {"a.txt", "<?xml version=\"1.0\"?><gpx/>", wp, "XML waypoints"},
      {"noext", "<?xml version=\"1.0\"?><gpx/>", wp, "XML waypoints"},
      // Without a mark the extension decides, in any case, then table order.
      {"a.GPX", "name,lat,lon", wp, "Text waypoints"},
      {"a.cup", "name,lat,lon", wp, "Other text waypoints"},
      {"a.Cup", "name,lat,lon", wp, "Other text waypoints"},
      {"a.wpt", "name,lat,lon", wp, "Text waypoints"},
      {"a.dat", "name,lat,lon", wp, "Text waypoints"},
      // The data kind picks among formats of the same extension.
      {"a.gpx", "FLIGHT 1", FormatDataET::fdFlightEC, "Marked flight"},
      {"a.gpx", "FLIGHT 1", wp, "Text waypoints"},
  };
  for (const DetectCase &c : cases) {
    const FormatEntryT *found = DetectFormat(kTable, c.data, c.file, c.head);
    if (!c.expected) {
      EXPECT_EQ(found, nullptr) << c.file << " " << c.head << " -> " << (found ? found->name : "");
    } else {
      ASSERT_NE(found, nullptr) << c.file << " " << c.head;
      EXPECT_EQ(found->name, c.expected) << c.file << " " << c.head;
    }
  }
}

TEST(FormatDetect, ExtensionsMatchWholeAndInAnyCase) {
  const FormatEntryT &entry = kTable[0];  // "txt;wpt"
  for (const char *yes : {"a.txt", "A.TXT", "dir.x/a.Wpt", ".hidden.txt"}) EXPECT_TRUE(entry.HasExtension(yes)) << yes;
  for (const char *no : {"a", "txt", "a.tx", "a.txt.bak", "a.xt", "a.t", "a.", "a.pt"})
    EXPECT_FALSE(entry.HasExtension(no)) << no;
}

TEST(FormatDetect, ListsByDataAndCapability) {
  auto names = [](const std::vector<const FormatEntryT *> &rows) {
    std::vector<std::string> n;
    for (const auto *r : rows) n.emplace_back(r->name);
    return n;
  };
  EXPECT_EQ(names(FormatsFor(kTable, FormatDataET::fdWaypointsEC, fcReadEC)),
            (std::vector<std::string>{"Text waypoints", "XML waypoints", "Other text waypoints"}));
  EXPECT_EQ(names(FormatsFor(kTable, FormatDataET::fdWaypointsEC, fcWriteEC)), std::vector<std::string>{"XML waypoints"});
  EXPECT_EQ(names(FormatsFor(kTable, FormatDataET::fdWaypointsEC, fcReadEC | fcWriteEC)),
            std::vector<std::string>{"XML waypoints"});
  EXPECT_TRUE(FormatsFor(kTable, FormatDataET::fdAirspaceEC, fcReadEC).empty());
}

TEST(FormatDetect, FormatsOfAnotherModelAreNotHandedOut) {
  EXPECT_NE(CreateFormat<TestWaypointsT>(kTable[1]), nullptr);
  EXPECT_EQ(CreateFormat<flDataT>(kTable[1]), nullptr);
  EXPECT_NE(CreateFormat<flDataT>(kTable[3]), nullptr);
  // A read-only format refuses to write.
  NullOperationCT op;
  EXPECT_THROW(CreateFormat<TestWaypointsT>(kTable[0])->Write(TestWaypointsT{{"x"}}, op), std::logic_error);
  EXPECT_EQ(CreateFormat<TestWaypointsT>(kTable[1])->Write(TestWaypointsT{{"<?xml?>"}}, op), "<?xml?>");
}

// The registry itself: unique names, extensions as DetectFormat reads them,
// and a format behind every row that reads or writes something.
TEST(FormatRegistry, EveryRowIsUsable) {
  ASSERT_FALSE(FileFormats().empty());
  std::set<std::string_view> names;
  for (const FormatEntryT &row : FileFormats()) {
    SCOPED_TRACE(std::string(row.name));
    EXPECT_FALSE(row.name.empty());
    EXPECT_TRUE(names.insert(row.name).second) << "names are unique";
    EXPECT_FALSE(row.extensions.empty());
    for (char c : row.extensions)
      EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ';') << "lower case, no dots: " << c;
    ASSERT_NE(row.factory, nullptr);
    std::unique_ptr<FileFormatIntf> format = row.factory();
    ASSERT_NE(format, nullptr);
    EXPECT_NE(format->Caps() & (fcReadEC | fcWriteEC), 0u);
    EXPECT_EQ(format->Sniff(""), SniffET::snNoEC) << "an empty file is no file of any format";
    EXPECT_EQ(FindFormat(row.name), &row);
  }
  EXPECT_EQ(FindFormat("no such format"), nullptr);
}

}  // namespace
