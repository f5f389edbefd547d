// The writers of the user's files that share the replace routine, each onto
// a name that takes no file: the waypoint and airspace lists, the flight as
// KML, an XML document, the instrument's service data. Each tells the user,
// in German, which file and why, in the program's words (never the
// routine's own English ones), and what stood there stays as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "flight/QBFlightKml.h"
#include "flight/QBGlobal.h"
#include "instruments/FInstBase.h"
#include "instruments/FInstWaypointDocs.h"
#include "platform/xml/UXmlLib.h"
#include "support/ShippedLanguage.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Writes to `path`; what the user is told, "written" when it was written.
using WriterT = std::function<std::string(const fs::path &path)>;

// What an EInstError of `save` says.
std::string InstErrorOf(const std::function<void()> &save) {
  try {
    save();
  } catch (const EInstError &e) {
    return e.what();
  }
  return "written";
}

// A flight of three fixes.
void FillFlight(flDataT &f) {
  f.SetRecMode(rmAltiSpeedEC);
  f.DataTypes.Include(dtTrackEC);
  f.RecInt = 1;
  f.flDate = "2024.02.09";
  f.flRStart = f.flSTime = 10 * 3600;
  f.SetValCnt(3);
  for (int i = 0; i < 3; ++i) {
    f.Alti()[i] = static_cast<std::int16_t>(1000 + i);
    f.Track()[i] = {i, 8.5 + i * 0.0001, 46.8};
  }
  f.LdIdx = 2;
}

const struct {
  const char *name;
  const char *file;
  WriterT write;
} kWriters[] = {
    {"waypoints", "Wegpunkte.vw5",
     [](const fs::path &p) {
       return InstErrorOf([&] {
         InstWaypointsCT doc;
         auto wp = std::make_shared<InstWaypointCT>();
         wp->name = "Niesen";
         doc.Waypoints.push_back(wp);
         doc.SaveToFile(p.string());
       });
     }},
    {"airspaces", "Lufträume.va5",
     [](const fs::path &p) { return InstErrorOf([&] { InstAirspacesCT().SaveToFile(p.string()); }); }},
    {"flight as KML", "Flug.kml",
     [](const fs::path &p) {
       flDataT flight;
       FillFlight(flight);
       std::string error;
       return TFlight(flight).SaveKml(p, {0, 0}, error) ? std::string("written") : error;
     }},
    {"XML document", "Daten.xml",
     [](const fs::path &p) {
       XMLDocumentCT doc;
       doc.SetDocumentElement("DATA");
       try {
         doc.SaveToFile(p);
       } catch (const EDOMWriteError &e) {
         return std::string(e.what());
       }
       return std::string("written");
     }},
    {"service data", "Werk.fsx",
     [](const fs::path &p) { return InstErrorOf([&] { InstServiceDataCT().SaveToFile(p.string()); }); }},
};

// What stands under the name instead of a file the writer may replace.
const struct {
  const char *name;
  std::function<void(const fs::path &path)> make;
  const char *reason;
} kPlaces[] = {
    {"a named pipe", [](const fs::path &p) { ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0); },
     "es ist keine gewöhnliche Datei, sondern ein Gerät, eine benannte Pipe (FIFO) oder ein Socket"},
    {"a folder", [](const fs::path &p) { fs::create_directory(p); },
     "unter diesem Namen steht ein Ordner, keine Datei"},
    {"a link to a folder that is not there", [](const fs::path &p) { fs::create_symlink("fehlt/x", p); },
     "der Ordner, in den geschrieben werden soll, ist nicht vorhanden"},
};

TEST(WriteFailureText, EveryWriterNamesTheFileAndWhyInGerman) {
  qbtest::ScopedShippedLanguage german("QBWResGE.lng");
  for (const auto &writer : kWriters) {
    for (const auto &place : kPlaces) {
      SCOPED_TRACE(std::string(writer.name) + " onto " + place.name);
      qbtest::TempDir dir;
      const fs::path path = dir / writer.file;
      place.make(path);
      const auto type = fs::symlink_status(path).type();
      EXPECT_EQ(writer.write(path),
                "Die Datei '" + path.string() + "' kann nicht geschrieben werden: " + place.reason + ".");
      EXPECT_EQ(fs::symlink_status(path).type(), type);
      EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
          << "a working file stays";
    }
  }
}

}  // namespace
