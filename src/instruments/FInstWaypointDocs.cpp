/*
 * Both documents pick a format row from the registry, by the dialog's filter index or by the
 * file's extension. ReadWith reads the whole file into a fresh model, and the lists change only
 * after it returns. WriteWith builds the complete byte string before WriteFileReplacing touches
 * the disk. Parse and write errors come back as EInstError carrying ParseErrorText or
 * WriteErrorText. The waypoint document's open and save dialogs share one filter string, and
 * changing the type rewrites the file name's extension. SaveCourseAsWaypoints fills a throwaway
 * document from a course and saves it.
 */
#include "instruments/FInstWaypointDocs.h"

#include <filesystem>

#include "formats/QBAirspaceFormats.h"
#include "formats/QBFileFormat.h"
#include "formats/QBFormatText.h"
#include "formats/QBWaypointFormats.h"
#include "platform/langmod/FileReadText.h"
#include "platform/langmod/ULangLib.h"
#include "util/UFileReplace.h"
#include "util/UOperation.h"
#include "util/UParseError.h"
#include "util/UStrLib.h"
#include "util/UUserDialogs.h"

namespace {

// The own formats' extensions; a ".vw5" name forces filter 1 in both LoadFromFile and SaveToFile.
constexpr const char *kWaypointExt = "vw5";
constexpr const char *kAirspaceExt = "va5";

bool HasExtension(const std::string &fileName, std::string_view ext) {
  // Compares the extension, dot included, through SameTextAscii; a name without extension gives an
  // empty string, which never matches.
  return SameTextAscii(std::filesystem::path(fileName).extension().string(), "." + std::string(ext));
}

// The first extension of a registry row ("rte" of "rte;wpt").
std::string FirstExtension(const FormatEntryT &row) {
  // Without a ';' find gives npos and substr keeps the whole list, so "gpx" stays "gpx".
  return std::string(row.extensions.substr(0, row.extensions.find(';')));
}

// Reads a whole file with the format of row into a fresh model.
template <class M>
M ReadWith(const FormatEntryT &row, const std::string &fileName) {
  M model;
  // Only EParseError, from reading the bytes or from the format, is turned into EInstError; other
  // exceptions pass through unchanged.
  try {
    const std::string bytes = ReadFormatFile(fileName);
    auto format = CreateFormat<M>(row);
    // A row without a reader for M is reported as a parse error, so it reaches the user through
    // the same message.
    if (!format) throw EParseError(fileName, "this format holds no such data");
    NullOperationCT op;
    format->Read(bytes, fileName, model, op);
  } catch (const EParseError &e) {
    throw EInstError(ParseErrorText(e));
  }
  return model;
}

// Writes the whole file with the format of row, replacing an old file only
// when complete.
template <class M>
void WriteWith(const FormatEntryT &row, const M &model, const std::string &fileName) {
  auto format = CreateFormat<M>(row);
  if (!format) throw EInstError(fileName + ": this format holds no such data");
  NullOperationCT op;
  // The whole file is built in memory first, so an exception from Write leaves the disk untouched
  // and is not wrapped.
  const std::string bytes = format->Write(model, op);
  try {
    WriteFileReplacing(fileName, bytes);
  } catch (const std::exception &e) {
    throw EInstError(WriteErrorText(e));
  }
}

}  // namespace

// ---- Waypoints and routes --------------------------------------------------------------

InstWaypointsCT::InstWaypointsCT() {
  const std::string word = GetLangStr(1218);
  const std::string filter = "Quillbar " + word + " (*." + kWaypointExt + ")|*." + kWaypointExt + "|CompeGPS " +
                             word + " (*.wpt, *.rte)|*.wpt;*.rte|SeeYou " + word + " (*.cup)|*.cup|GPS eXchange " +
                             word + " (*.gpx)|*.gpx|SwissMap 50 " + word + " (*.smo)|*.smo|Google Earth " + word +
                             " (*.kml)|*.kml";
  // Filter 1 is the own ".vw5" format in both dialogs; the type-change handler captures this
  // document.
  for (InstFileDialogT *dialog : {&OpenDialog(), &SaveDialog()}) {
    dialog->defaultExt = kWaypointExt;
    dialog->filter = filter;
    dialog->filterIndex = 1;
    dialog->onTypeChange = [this](InstFileDialogT &d) { DoOnFileTypeChange(d); };
  }
}

InstWaypointsCT::~InstWaypointsCT() { Clipboard.reset(); }

bool InstWaypointsCT::LoadFromFile(const std::string &fileName) {
  // Cleared before reading, so even a load that throws empties the clipboard.
  Clipboard.reset();
  if (HasExtension(fileName, OpenDialog().defaultExt)) OpenDialog().filterIndex = 1;
  const FormatEntryT *row = FormatForFilter(FormatDataET::fdWaypointsEC, OpenDialog().filterIndex, false);
  if (!row) return false;
  InstWaypointDataT read = ReadWith<InstWaypointDataT>(*row, fileName);
  // Name and lists change only after ReadWith returned, so a failed read keeps both.
  fileName_ = fileName;
  // Merged loads append without looking for duplicates.
  if (!Merge) {
    Routes.clear();
    Waypoints.clear();
  }
  Waypoints.insert(Waypoints.end(), read.Waypoints.begin(), read.Waypoints.end());
  Routes.insert(Routes.end(), read.Routes.begin(), read.Routes.end());
  // What the file held but the lists do not: the user hears of each.
  if (!read.Notes.empty()) {
    std::string text;
    // All notes go into one warning box, one note per line.
    for (const std::string &note : read.Notes) text += (text.empty() ? "" : "\n") + note;
    UserDialogs().MessageBox(text, GetLangStr(1524), MsgIconET::miWarningEC, MsgButtonsET::mbOkEC);
  }
  return true;
}

void InstWaypointsCT::SaveToFile(const std::string &fileName) {
  if (HasExtension(fileName, SaveDialog().defaultExt)) SaveDialog().filterIndex = 1;
  const FormatEntryT *row = FormatForFilter(FormatDataET::fdWaypointsEC, SaveDialog().filterIndex, true);
  // When there is no row or the factory lacks fcWriteEC, no file is touched: the message comes
  // first, then EInstNotSaved.
  if (!row || (row->factory()->Caps() & fcWriteEC) == 0) {
    const std::string text = TranslateStr("{1886:1}");
    UserDialogs().MessageBox(text, TranslateStr("{1886:0}"), MsgIconET::miWarningEC, MsgButtonsET::mbOkEC);
    throw EInstNotSaved(text);
  }
  InstWaypointDataT lists{Waypoints, Routes, {}};
  WriteWith(*row, lists, fileName);
  // Set only after WriteWith returned, so a failed save keeps the old name and the modified state.
  fileName_ = fileName;
  modified_ = false;
}

void InstWaypointsCT::DoOnFileTypeChange(InstFileDialogT &dialog) {
  const bool save = &dialog == &SaveDialog();
  const FormatEntryT *row = FormatForFilter(FormatDataET::fdWaypointsEC, dialog.filterIndex, save);
  if (!row || dialog.fileName.empty()) return;
  // Only the file name is kept. With filter "gpx", "trip.wpt" becomes "trip.gpx"; the CompeGPS row
  // "rte;wpt" turns it into "trip.rte".
  std::filesystem::path name = std::filesystem::path(dialog.fileName).filename();
  name.replace_extension("." + FirstExtension(*row));
  dialog.fileName = name.string();
}

// ---- Airspaces -------------------------------------------------------------------------

InstAirspacesCT::InstAirspacesCT() {
  SaveDialog().defaultExt = kAirspaceExt;
  SaveDialog().filter = GetLangStr(1217) + " (*.va5)|*.va5";
  SaveDialog().filterIndex = 1;
  OpenDialog().defaultExt = kAirspaceExt;
  OpenDialog().filterIndex = 1;
  OpenDialog().filter = GetLangStr(1219) + " (*.vaf, *.vas, *.va5, *.txt, *.smo)|*.vaf;*.vas;*.va5;*.txt;*.smo|" +
                        GetLangStr(1217) + " (*.va5)|*.va5|" + GetLangStr(1216) +
                        " (*.vas, *.va5, *.vaf)|*.vas;*.va5;*.vaf|OpenAir format (*.txt)|*.txt|SwissMap 50 (*.smo)|*.smo";
  // Busy holds true until construction ends and becomes true again in the destructor.
  Busy = false;
}

InstAirspacesCT::~InstAirspacesCT() { Busy = true; }

bool InstAirspacesCT::LoadFromFile(const std::string &fileName) {
  // Busy is cleared on every exit, a throwing read included; the earlier value is not restored.
  struct BusyScope {
    bool &flag;
    explicit BusyScope(bool &f) : flag(f) { flag = true; }
    ~BusyScope() { flag = false; }
  } busy(Busy);
  const FormatEntryT *row = FormatForExtension(FormatDataET::fdAirspaceEC, fileName);
  // An extension no format lists, such as "zones.dat", is read as OpenAir.
  if (!row) row = FindFormat("OpenAir airspaces");
  if (!row) return false;
  InstAirspaceListCT read = ReadWith<InstAirspaceListCT>(*row, fileName);
  fileName_ = fileName;
  if (!Merge) Airspaces.clear();
  for (auto &space : read) Airspaces.push_back(std::move(space));
  return true;
}

void InstAirspacesCT::SaveToFile(const std::string &fileName) {
  // Filter 1 of the save side is the own ".va5" format; the whole Airspaces list is written.
  const FormatEntryT *row = FormatForFilter(FormatDataET::fdAirspaceEC, 1, true);
  if (!row) throw EInstError(fileName + ": the airspace file format is missing");
  std::filesystem::path target(fileName);
  // The extension is forced, so "area.txt" is written as "area.va5" and that name becomes
  // fileName_.
  target.replace_extension("." + std::string(kAirspaceExt));
  WriteWith(*row, Airspaces, target.string());
  fileName_ = target.string();
  modified_ = false;
}

// ---- The place map's course ------------------------------------------------------------

bool SaveCourseAsWaypoints(const std::vector<CoursePointT> &course, bool closed) {
  InstWaypointsCT doc;
  auto route = std::make_shared<InstRouteCT>();
  route->Name = "Route";
  for (const CoursePointT &p : course) {
    auto wp = std::make_shared<InstWaypointCT>();
    wp->name = p.name;
    wp->altitude = p.altitude;
    wp->lon = p.lon;
    wp->lat = p.lat;
    if (!p.id.empty()) wp->SetId(p.id);
    doc.Waypoints.push_back(wp);
    // The list and the route share each waypoint object.
    route->Points.push_back(wp);
  }
  // The same object is appended again: 3 course points give 3 waypoints and a route of 4 points.
  if (closed && !route->Points.empty()) route->Points.push_back(route->Points.front());
  doc.Routes.push_back(route);
  doc.SetFileName("Waypoints.vw5");
  return doc.SaveAs(false);
}
