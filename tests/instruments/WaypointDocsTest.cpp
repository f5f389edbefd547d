// The waypoint and airspace documents: which format a load and a save take,
// what a failed load or save leaves, merging, the file type change of the
// dialogs, and the place map's course saved as a route.
#include "instruments/FInstWaypointDocs.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "formats/QBAirspaceFormats.h"
#include "formats/QBFileFormat.h"
#include "formats/QBWaypointFormats.h"
#include "sim/SimLang.h"
#include "support/RecordingDialogs.h"
#include "support/ShippedLanguage.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Returns the fixture path as a plain string, the form LoadFromFile and the expected error texts
// take.
std::string WaypointFixture(const std::string &name) {
  return (qbtest::SourceDir() / "tests/formats/data/waypoints" / name).string();
}
std::string AirspaceFixture(const std::string &name) {
  return (qbtest::SourceDir() / "tests/formats/data/airspace" / name).string();
}

// A document holding two waypoints and a route of both.
void Fill(InstWaypointsCT &doc) {
  // Both waypoints get the same coordinates; only their names tell them apart in the checks below.
  for (const char *name : {"Alpha", "Bravo"}) {
    auto wp = std::make_shared<InstWaypointCT>();
    wp->name = name;
    wp->lon = 8;
    wp->lat = 46;
    doc.Waypoints.push_back(wp);
  }
  auto route = std::make_shared<InstRouteCT>();
  route->Name = "AB";
  // The route's list copies the pointers, so its points are the very waypoint objects of the
  // document, and later comparisons by pointer rely on that.
  route->Points = doc.Waypoints;
  doc.Routes.push_back(route);
}

std::vector<std::string> Names(const InstWaypointListCT &list) {
  std::vector<std::string> names;
  for (const auto &wp : list) names.push_back(wp->name);
  return names;
}

// The i-th pattern of the dialogs' filter is the registry row at place i.
TEST(InstWaypointsDoc, DialogFiltersLineUpWithTheRegistry) {
  InstWaypointsCT doc;
  for (InstFileDialogT *dialog : {&doc.OpenDialog(), &doc.SaveDialog()}) {
    EXPECT_EQ(dialog->defaultExt, "vw5");
    EXPECT_EQ(dialog->filterIndex, 1);
    std::vector<std::string> parts;
    std::string rest = dialog->filter;
    // Splits the filter at each '|' into description and pattern pairs, so six registry rows give
    // twelve parts and the pattern of row i sits at index 2i-1 (row 1 at 1, row 6 at 11).
    for (std::size_t bar; (bar = rest.find('|')) != std::string::npos; rest.erase(0, bar + 1))
      parts.push_back(rest.substr(0, bar));
    parts.push_back(rest);
    ASSERT_EQ(parts.size(), 12u) << dialog->filter;
    for (int i = 1; i <= 6; ++i) {
      // The last argument asks for the save side of the registry when the dialog is the save
      // dialog.
      const FormatEntryT *row = FormatForFilter(FormatDataET::fdWaypointsEC, i, dialog == &doc.SaveDialog());
      ASSERT_NE(row, nullptr) << i;
      // The row's extensions are a ';'-separated list; only the first one is looked for in the
      // pattern.
      const std::string ext(row->extensions.substr(0, row->extensions.find(';')));
      EXPECT_NE(parts[2 * i - 1].find("*." + ext), std::string::npos) << parts[2 * i - 1];
    }
  }
  InstAirspacesCT spaces;
  // Everything from the first '|' on is a single pattern, so the airspace save dialog offers
  // exactly one type.
  EXPECT_EQ(spaces.SaveDialog().filter.substr(spaces.SaveDialog().filter.find('|')), "|*.va5");
  // The airspace open dialog lists all five readable extensions in one pattern of its own.
  EXPECT_NE(spaces.OpenDialog().filter.find("|*.vaf;*.vas;*.va5;*.txt;*.smo|"), std::string::npos);
}

// ---- Loading -----------------------------------------------------------------------------

TEST(InstWaypointsDoc, FailedLoadLeavesEverythingAsItWas) {
  // The shipped English texts are loaded so the error message can be compared word for word.
  const qbtest::ScopedShippedLanguage english("QBWResEN.lng");
  qbtest::TempDir dir;
  const std::string broken = (dir / "broken.gpx").string();
  // The wpt element is never closed, so reading fails on the fourth line, the closing gpx tag.
  qbtest::WriteFileBytes(broken, "<?xml version=\"1.0\"?>\n<gpx>\n<wpt lat=\"1\" lon=\"2\">\n</gpx>\n");
  // Both the replacing and the merging load must leave the document untouched on failure.
  for (bool merge : {false, true}) {
    SCOPED_TRACE(merge);
    InstWaypointsCT doc;
    Fill(doc);
    doc.SetFileName("old.vw5");
    doc.Merge = merge;
    // These copies hold the same pointers, so equality afterwards means the same objects in the
    // same order, not just equal names.
    const InstWaypointListCT before = doc.Waypoints;
    const InstRouteListCT routesBefore = doc.Routes;
    // Filter 4 is the GPX row (see the type change rows below).
    doc.OpenDialog().filterIndex = 4;
    try {
      doc.LoadFromFile(broken);
      FAIL() << "no error";
    } catch (const EInstError &e) {
      // The message must begin with the cannot-be-read line and also name the failing line with
      // its text.
      EXPECT_EQ(std::string(e.what()).find("The file '" + broken + "' cannot be read.\n"), 0u) << e.what();
      EXPECT_NE(std::string(e.what()).find("\nLine 4: </gpx>"), std::string::npos) << e.what();
    }
    EXPECT_EQ(doc.Waypoints, before);
    EXPECT_EQ(doc.Routes, routesBefore);
    // The route still holds both of its points after the failed load.
    EXPECT_EQ(doc.Routes[0]->Points.size(), 2u);
    EXPECT_EQ(doc.FileName(), "old.vw5");
  }
}

TEST(InstWaypointsDoc, FileOfAnotherFormatIsRefusedAndChangesNothing) {
  InstWaypointsCT doc;
  Fill(doc);
  doc.OpenDialog().filterIndex = 3;  // SeeYou, given a KML file
  EXPECT_THROW(doc.LoadFromFile(WaypointFixture("task.kml")), EInstError);
  EXPECT_EQ(Names(doc.Waypoints), (std::vector<std::string>{"Alpha", "Bravo"}));
}

TEST(InstWaypointsDoc, LoadReplacesOrMergesAndForgetsTheClipboard) {
  InstWaypointsCT doc;
  Fill(doc);
  const InstRoutePtr oldRoute = doc.Routes[0];
  doc.Clipboard = doc.Waypoints[0];
  doc.OpenDialog().filterIndex = 3;
  // Filter 3 is the SeeYou row, which fits the .cup fixture.
  ASSERT_TRUE(doc.LoadFromFile(WaypointFixture("runde.cup")));
  // The clipboard is a weak reference; a load lets it go so that it cannot name a waypoint of the
  // old list.
  EXPECT_TRUE(doc.Clipboard.expired());
  EXPECT_EQ(Names(doc.Waypoints), (std::vector<std::string>{"Fiesch", "Eggishorn", "Ost \"Punkt\" Zwei"}));
  ASSERT_EQ(doc.Routes.size(), 1u);
  EXPECT_EQ(doc.FileName(), WaypointFixture("runde.cup"));
  // A route taken out before the load still holds live waypoints.
  EXPECT_EQ(oldRoute->Points[1]->name, "Bravo");

  // Merging the same file again adds its three waypoints and its route once more (3 + 3 = 6, 1 + 1
  // = 2); nothing is matched by name.
  doc.Merge = true;
  ASSERT_TRUE(doc.LoadFromFile(WaypointFixture("runde.cup")));
  EXPECT_EQ(doc.Waypoints.size(), 6u);
  EXPECT_EQ(doc.Routes.size(), 2u);
}

TEST(InstWaypointsDoc, Vw5FileReadsTheOwnFormatWhateverTheFilter) {
  InstWaypointsCT doc;
  doc.OpenDialog().filterIndex = 3;
  qbtest::ScopedRecordingDialogs dialogs;
  // The .vw5 extension wins over filter 3, and the load sets the open dialog's filter back to 1.
  ASSERT_TRUE(doc.LoadFromFile(WaypointFixture("old_ini.vw5")));
  EXPECT_EQ(doc.OpenDialog().filterIndex, 1);
  EXPECT_EQ(doc.Waypoints.size(), 3u);
  // Filter 9 has no format row: the load returns false without throwing and keeps the list.
  doc.OpenDialog().filterIndex = 9;
  EXPECT_FALSE(doc.LoadFromFile(WaypointFixture("runde.cup"))) << "a filter without format reads nothing";
  EXPECT_EQ(doc.Waypoints.size(), 3u);
}

// An old own file whose route names a point the file does not hold: the
// route goes without it, its points are the file's waypoints, and the load
// says which point it left out.
TEST(InstWaypointsDoc, OldRouteWithAnUnknownPointLoadsAndSaysSo) {
  // Text 1524 is the box caption; text 6300 takes the route name and the missing point id.
  qbsim::ScopedLangTexts texts("1524=Open file\n"
                               "6300=Route %s: the point %s is no waypoint of this file and was left out.\n");
  qbtest::TempDir dir;
  const std::string file = (dir / "old.vw5").string();
  // Old INI layout: each waypoint line is id=name,lon,lat,altitude and a route lists ids; FIE999
  // is not among the waypoints.
  qbtest::WriteFileBytes(file, "[waypoints]\nNIE236=Niesen,7.651,46.645,2362\nFIE105=Fiesch,8.13,46.41,1050\n"
                               "[routes]\nTask=NIE236,FIE999,FIE105\n");
  qbtest::ScopedRecordingDialogs dialogs;
  InstWaypointsCT doc;
  // The recorded open dialog answers with this file and the first filter.
  dialogs->fileAnswers.push_back({{file}, 0});
  ASSERT_TRUE(doc.Open(false));
  ASSERT_EQ(doc.Routes.size(), 1u);
  ASSERT_EQ(doc.Routes[0]->Points.size(), 2u);
  // The route's points are the file's waypoint objects themselves, not copies.
  EXPECT_EQ(doc.Routes[0]->Points[0], doc.Waypoints[0]);
  EXPECT_EQ(doc.Routes[0]->Points[1], doc.Waypoints[1]);
  EXPECT_DOUBLE_EQ(doc.Routes[0]->Points[1]->lat, 46.41);
  // One warning box names the left-out point.
  ASSERT_EQ(dialogs->boxes.size(), 1u);
  EXPECT_EQ(dialogs->boxes[0].text, "Route Task: the point FIE999 is no waypoint of this file and was left out.");
  EXPECT_EQ(dialogs->boxes[0].caption, "Open file");
  EXPECT_EQ(dialogs->boxes[0].icon, MsgIconET::miWarningEC);
  // A file that holds every point says nothing.
  qbtest::WriteFileBytes(file, "[waypoints]\nNIE236=Niesen,7.651,46.645,2362\n[routes]\nTask=NIE236\n");
  dialogs->fileAnswers.push_back({{file}, 0});
  ASSERT_TRUE(doc.Open(false));
  // The box count stays at one, so the second open added no box.
  EXPECT_EQ(dialogs->boxes.size(), 1u);
}

// ---- Saving -----------------------------------------------------------------------------------

TEST(InstWaypointsDoc, ReadOnlyFormatsWriteNothingAndSaySo) {
  // Each shipped language module with the text and caption it must show.
  struct LanguageT {
    const char *module, *text, *caption;
  };
  const LanguageT languages[] = {
      {"QBWResEN.lng", "Files of this format cannot be written in this version.", "Test version"},
      {"QBWResGE.lng", "Dateien dieses Formats kann diese Version noch nicht schreiben.", "Testversion"},
  };
  qbtest::TempDir dir;
  for (const LanguageT &l : languages) {
    qbtest::ScopedShippedLanguage language(l.module);
    // Filters 2, 5 and 7 all end in the same warning and no file.
    for (int filter : {2, 5, 7}) {
      SCOPED_TRACE(std::string(l.module) + ", filter " + std::to_string(filter));
      qbtest::ScopedRecordingDialogs dialogs;
      InstWaypointsCT doc;
      Fill(doc);
      doc.SetModified(true);
      doc.SaveDialog().filterIndex = filter;
      const std::string target = (dir / ("out" + std::to_string(filter) + ".wpt")).string();
      // SaveToFile shows the warning and then throws EInstNotSaved, and the document stays
      // modified.
      EXPECT_THROW(doc.SaveToFile(target), EInstNotSaved);
      EXPECT_FALSE(fs::exists(target));
      ASSERT_EQ(dialogs->boxes.size(), 1u);
      EXPECT_EQ(dialogs->boxes[0].text, l.text);
      EXPECT_EQ(dialogs->boxes[0].caption, l.caption);
      EXPECT_EQ(dialogs->boxes[0].icon, MsgIconET::miWarningEC);
      EXPECT_TRUE(doc.IsModified());
    }
  }
}

// The save question answered Yes and a read-only format chosen in the file
// dialog: not saved, so the caller must not go on as if it were.
TEST(InstWaypointsDoc, SaveAsWithAReadOnlyFormatIsNoSave) {
  qbtest::TempDir dir;
  qbtest::ScopedShippedLanguage english("QBWResEN.lng");
  for (int filter : {2, 5}) {
    SCOPED_TRACE(filter);
    qbtest::ScopedRecordingDialogs dialogs;
    InstWaypointsCT doc;
    Fill(doc);
    doc.SetFileName("before.vw5");
    doc.SetModified(true);
    const std::string target = (dir / "out.wpt").string();
    // One Yes for the save question of SaveAs and one for the save question that Open asks first.
    dialogs->answers = {MsgResultET::mrYesEC, MsgResultET::mrYesEC};
    // The recorded answer gives the chosen filter counted from zero, so filter - 1 stands for
    // filterIndex filter.
    dialogs->fileAnswers.push_back({{target}, filter - 1});
    dialogs->fileAnswers.push_back({{target}, filter - 1});
    EXPECT_FALSE(doc.SaveAs(true));
    EXPECT_FALSE(doc.Open(true)) << "a load that asked for the save does not go on";
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(doc.FileName(), "before.vw5");
    EXPECT_EQ(Names(doc.Waypoints), (std::vector<std::string>{"Alpha", "Bravo"}));
    EXPECT_FALSE(fs::exists(target));
    // Boxes alternate question and warning: 0 and 2 are the questions, 1 and 3 the read-only
    // warnings.
    ASSERT_EQ(dialogs->boxes.size(), 4u);
    EXPECT_EQ(dialogs->boxes[1].text, "Files of this format cannot be written in this version.");
    EXPECT_EQ(dialogs->boxes[3].text, "Files of this format cannot be written in this version.");
    // Both file requests are save dialogs; the failed save stops Open before its own dialog.
    ASSERT_EQ(dialogs->fileRequests.size(), 2u) << "the open dialog never came";
    EXPECT_TRUE(dialogs->fileRequests[1].save);
  }
}

TEST(InstWaypointsDoc, SaveTakesTheFilterAndAVw5NameIsGpx) {
  qbtest::TempDir dir;
  InstWaypointsCT doc;
  Fill(doc);
  doc.SetModified(true);
  // Filter 3 writes SeeYou, whose file begins with the CSV header line.
  doc.SaveDialog().filterIndex = 3;
  doc.SaveToFile((dir / "list.cup").string());
  EXPECT_TRUE(qbtest::ReadFileBytes(dir / "list.cup").starts_with("name,code,country"));
  EXPECT_FALSE(doc.IsModified());
  // A .vw5 name switches the save filter to 1 whatever it was, and the content written is GPX, as
  // the read back shows.
  doc.SaveToFile((dir / "list.vw5").string());
  EXPECT_EQ(doc.SaveDialog().filterIndex, 1);
  InstWaypointDataT back;
  ASSERT_TRUE(ReadGpxWaypoints(qbtest::ReadFileBytes(dir / "list.vw5"), "list.vw5", back));
  EXPECT_EQ(Names(back.Waypoints), Names(doc.Waypoints));
  // Filter 6 is the KML row.
  doc.SaveDialog().filterIndex = 6;
  doc.SaveToFile((dir / "list.kml").string());
  EXPECT_NE(qbtest::ReadFileBytes(dir / "list.kml").find("<kml"), std::string::npos);
}

TEST(InstWaypointsDoc, FailedSaveLeavesTheTargetAndTheDocument) {
  qbtest::TempDir dir;
  // A folder where the file should go: the rename onto it fails.
  fs::create_directories(dir / "taken.gpx");
  qbtest::WriteFileBytes(dir / "taken.gpx" / "inside", "kept");
  InstWaypointsCT doc;
  Fill(doc);
  doc.SetFileName("before.gpx");
  doc.SetModified(true);
  doc.SaveDialog().filterIndex = 4;
  // Filter 4 writes GPX; the write goes to another file first and the failing rename onto the
  // folder throws EInstError.
  EXPECT_THROW(doc.SaveToFile((dir / "taken.gpx").string()), EInstError);
  EXPECT_EQ(qbtest::ReadFileBytes(dir / "taken.gpx" / "inside"), "kept");
  EXPECT_TRUE(doc.IsModified());
  EXPECT_EQ(doc.FileName(), "before.gpx");
  int entries = 0;
  // Counts every directory entry other than the folder; zero means the temporary file was removed
  // after the failure.
  for (const auto &e : fs::directory_iterator(dir.path())) entries += e.path().filename() != "taken.gpx";
  EXPECT_EQ(entries, 0) << "no temporary file stays behind";
}

// One row of the type change table: the filter chosen, the name before and the name the dialog
// must show after.
struct TypeChangeCaseT {
  int filter;
  const char *before, *after;
};

TEST(InstWaypointsDoc, TypeChangeGivesTheFilterExtensionWithoutFolder) {
  InstWaypointsCT doc;
  // The filter's first extension replaces only the last one ("a.b.cup" keeps "a.b"), a bare name
  // gains one, the folder is dropped, filter 9 has no row and keeps the name with its folder, and
  // an empty name stays empty.
  const TypeChangeCaseT rows[] = {{1, "/data/route.gpx", "route.vw5"}, {2, "/data/route.gpx", "route.rte"},
                                  {3, "route", "route.cup"},           {4, "a.b.cup", "a.b.gpx"},
                                  {5, "x.kml", "x.smo"},               {6, "/a/x.vw5", "x.kml"},
                                  {9, "/a/x.vw5", "/a/x.vw5"},         {3, "", ""}};
  for (const auto &row : rows) {
    for (InstFileDialogT *dialog : {&doc.OpenDialog(), &doc.SaveDialog()}) {
      dialog->fileName = row.before;
      dialog->filterIndex = row.filter;
      dialog->onTypeChange(*dialog);
      EXPECT_EQ(dialog->fileName, row.after) << row.filter << " " << row.before;
    }
  }
}

// ---- The place map's course ----------------------------------------------------------------

TEST(CourseExport, ClosedCourseSavedAsRouteThroughTheSaveDialog) {
  qbtest::TempDir dir;
  qbtest::ScopedRecordingDialogs dialogs;
  // With no exporter set, the export is not offered and a call returns false.
  EXPECT_FALSE(CourseExportAvailable());
  EXPECT_FALSE(ExportCourse({}, false));
  // SetCourseExport registers the function that the place map calls; nullptr unregisters it again
  // at the end.
  SetCourseExport(SaveCourseAsWaypoints);
  EXPECT_TRUE(CourseExportAvailable());
  // The planner's short ids become the waypoints' ids; none lets the waypoint make its own.
  const std::vector<CoursePointT> course = {{"Fiesch", 1050, 8.13, 46.41, "Fie105"},
                                            {"Eggishorn", 2869, 8.08, 46.43, "Egg286"},
                                            {"Niesen", 2362, 7.65, 46.65, ""}};
  const std::string target = (dir / "course.vw5").string();
  // The dialog answers with the first filter, the vw5 row, and the target file.
  dialogs->fileAnswers = {FileDialogResultT{{target}, 0}};
  EXPECT_TRUE(ExportCourse(course, true));
  ASSERT_EQ(dialogs->fileRequests.size(), 1u);
  // The save dialog proposes Waypoints.vw5 as the name.
  EXPECT_EQ(dialogs->fileRequests[0].fileName, "Waypoints.vw5");
  EXPECT_TRUE(dialogs->boxes.empty()) << "no question before the dialog";
  InstWaypointDataT back;
  // A .vw5 target holds GPX, so the GPX reader reads it back.
  ASSERT_TRUE(ReadGpxWaypoints(qbtest::ReadFileBytes(target), target, back));
  EXPECT_EQ(Names(back.Waypoints), (std::vector<std::string>{"Fiesch", "Eggishorn", "Niesen"}));
  ASSERT_EQ(back.Routes.size(), 1u);
  EXPECT_EQ(back.Routes[0]->Name, "Route");
  // The closed course repeats its first point at the end: three points give four route points.
  EXPECT_EQ(Names(back.Routes[0]->Points), (std::vector<std::string>{"Fiesch", "Eggishorn", "Niesen", "Fiesch"}));
  ASSERT_EQ(back.Waypoints.size(), 3u);
  EXPECT_EQ(back.Waypoints[0]->id, "Fie105");
  EXPECT_EQ(back.Waypoints[1]->id, "Egg286");
  // The point given no id gets one made from its own data, the same NIE236 that Niesen at 2362 m
  // gives in the place tests.
  EXPECT_EQ(back.Waypoints[2]->id, "NIE236");
  // No dialog answer is left, so the dialog counts as cancelled and the export returns false.
  EXPECT_FALSE(ExportCourse(course, false)) << "cancelled dialog";
  SetCourseExport(nullptr);
  EXPECT_FALSE(CourseExportAvailable());
}

// ---- Airspaces ---------------------------------------------------------------------------------

TEST(InstAirspacesDoc, ReaderByExtensionOpenAirForAnyOther) {
  qbtest::TempDir dir;
  const std::string openAir = qbtest::ReadFileBytes(AirspaceFixture("zurich.txt"));
  InstAirspacesCT doc;
  EXPECT_FALSE(doc.Busy);
  // Upper case, unknown and missing extensions all fall back to the OpenAir reader; each load
  // replaces the list, so the count stays 3.
  for (const char *name : {"a.txt", "a.VAS", "a.vaf", "a.xyz", "noext"}) {
    SCOPED_TRACE(name);
    qbtest::WriteFileBytes(dir / name, openAir);
    doc.OpenDialog().filterIndex = 5;  // plays no part
    ASSERT_TRUE(doc.LoadFromFile((dir / name).string()));
    EXPECT_EQ(doc.Airspaces.size(), 3u);
    // Busy is cleared again after each load.
    EXPECT_FALSE(doc.Busy);
  }
  ASSERT_TRUE(doc.LoadFromFile(AirspaceFixture("shapes.smo")));
  EXPECT_EQ(doc.Airspaces.size(), 2u);
  // Merging adds the three OpenAir airspaces to the two read from the .smo file.
  doc.Merge = true;
  ASSERT_TRUE(doc.LoadFromFile((dir / "a.txt").string()));
  EXPECT_EQ(doc.Airspaces.size(), 5u);
}

TEST(InstAirspacesDoc, SaveWritesVa5AndFailedLoadKeepsTheList) {
  qbtest::TempDir dir;
  InstAirspacesCT doc;
  ASSERT_TRUE(doc.LoadFromFile(AirspaceFixture("zurich.txt")));
  // An airspace that is not selected is not written: three loaded, two read back.
  doc.Airspaces[1]->Selected = false;
  doc.SetModified(true);
  // The .txt extension is replaced by .va5, and the document takes the written name.
  doc.SaveToFile((dir / "out.txt").string());
  EXPECT_FALSE(fs::exists(dir / "out.txt"));
  ASSERT_TRUE(fs::exists(dir / "out.va5"));
  EXPECT_EQ(doc.FileName(), (dir / "out.va5").string());
  EXPECT_FALSE(doc.IsModified());

  InstAirspacesCT other;
  ASSERT_TRUE(other.LoadFromFile((dir / "out.va5").string()));
  ASSERT_EQ(other.Airspaces.size(), 2u);
  EXPECT_EQ(other.Airspaces[1]->Name, "Circle: C");

  // Truncated XML makes the load throw; Busy is cleared and both the list and the file name stay.
  qbtest::WriteFileBytes(dir / "bad.va5", "<DATA><airspace>");
  EXPECT_THROW(other.LoadFromFile((dir / "bad.va5").string()), EInstError);
  EXPECT_FALSE(other.Busy);
  EXPECT_EQ(other.Airspaces.size(), 2u);
  EXPECT_EQ(other.FileName(), (dir / "out.va5").string());
}

}  // namespace
