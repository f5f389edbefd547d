/*
 * Builds the small IGC flights and the window helpers that the frame tests use. IgcText turns a
 * list of corners into header lines and evenly timed B records. WriteFile puts that text on disk
 * for a frame or program to read. The other helpers click dialog buttons, drain the event queue
 * and switch the tool's translations for a scope.
 */
#include "HollowmapGuiSupport.h"

#include <wx/app.h>
#include <wx/button.h>

#include <cmath>
#include <cstdio>
#include <fstream>

#include "gui/translate.h"

namespace hmgui {

// A linear scan that stops at the first box whose caption matches exactly; the text of the box is
// not compared.
bool Saw(const RecordingBoxes &recorded, const std::string &caption) {
  for (const auto &box : recorded.boxes)
    if (box.caption == caption) return true;
  return false;
}

namespace {
// "4730500N" / "00845500E": degrees, minutes and thousandths of a minute.
std::string Coordinate(double value, int degreeDigits, char positive, char negative) {
  // The value is rounded once, as a whole count of thousandths of a minute, so the minute part can
  // never reach 60000. For example, 47.1 gives 2826000, which splits into 47 degrees and 6000,
  // written as "4706000N".
  const double absValue = std::fabs(value);
  const long thousandths = std::lround(absValue * 60000.0);
  const long degrees = thousandths / 60000;
  const long rest = thousandths % 60000;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*ld%05ld%c", degreeDigits, degrees, rest, value < 0 ? negative : positive);
  return buf;
}
}  // namespace

std::string IgcText(const std::vector<std::pair<double, double>> &corners, int perLeg, const IgcHeader &header) {
  std::string text = "AXXX001 test flight\r\nHFDTE150607\r\n";
  if (!header.pilot.empty()) text += "HFPLTPILOT:" + header.pilot + "\r\n";
  if (!header.site.empty()) text += "HFSITSITE:" + header.site + "\r\n";
  // The first fix is at 10:00:00, and each fix adds 20 s.
  int seconds = 10 * 3600;
  auto fix = [&](double lat, double lon) {
    char time[16];
    std::snprintf(time, sizeof time, "%02d%02d%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    text += std::string("B") + time + Coordinate(lat, 2, 'N', 'S') + Coordinate(lon, 3, 'E', 'W') + "A0100001000\r\n";
    seconds += 20;
  };
  // t runs from 0 up to (k-1)/perLeg and never reaches 1, so each inner corner is written once, as
  // the start of the next leg. For the triangle, 3 legs of 40 fixes plus the closing fix give 121
  // fixes, the last at 10:40:00.
  for (std::size_t leg = 0; leg + 1 < corners.size(); ++leg) {
    const auto [lat1, lon1] = corners[leg];
    const auto [lat2, lon2] = corners[leg + 1];
    for (int k = 0; k < perLeg; ++k) {
      const double t = static_cast<double>(k) / perLeg;
      fix(lat1 + (lat2 - lat1) * t, lon1 + (lon2 - lon1) * t);
    }
  }
  fix(corners.back().first, corners.back().second);
  return text;
}

std::vector<std::pair<double, double>> TriangleCourse() {
  return {{47.00, 8.00}, {47.10, 8.15}, {47.00, 8.30}, {47.00, 8.02}};
}

std::filesystem::path WriteFile(const std::filesystem::path &folder, const std::string &name, const std::string &text) {
  std::filesystem::path path = folder / name;
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the path is returned.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

void Click(wxDialog &dialog, int id) {
  wxCommandEvent click(wxEVT_BUTTON, id);
  // Handlers that ask the event for its object see the button itself.
  click.SetEventObject(dialog.FindWindow(id));
  dialog.ProcessWindowEvent(click);
}

void RunPendingEvents() {
  // Handling one batch can queue further events or window deletions, so several rounds are run.
  for (int i = 0; i < 3; ++i) {
    wxTheApp->ProcessPendingEvents();
    wxTheApp->Yield(true);
  }
}

ToolLanguage::ToolLanguage(const std::string &language) {
  hm::UseCatalogue(wxString((qbtest::ProgramDir() / "locale").string()), language);
}

// Clears the translations, so the next test starts without this catalogue.
ToolLanguage::~ToolLanguage() { wxTranslations::Set(nullptr); }

}  // namespace hmgui
