/*
 * Exports the loaded track through a save dialog and a launcher. Both are function-local statics,
 * which the Scoped classes replace while they live and restore in their destructors. ExportTrack
 * asks for the path first, then writes the HTML fragment or the KML document with the flight date
 * from the parser, and opens only the KML file.
 */
#include "exporttrack.h"

#include <wx/filedlg.h>
#include <wx/mimetype.h>
#include <wx/utils.h>

#include "filesave.h"
#include "numtext.h"
#include "toolseams.h"
#include "trackdata.h"
#include "trackexport.h"
#include "translate.h"

namespace hm {

namespace {

// A function-local static, so ExportTrack and the scoped replacements always reach the same
// object.
FileLauncher &Launcher() {
  static FileLauncher launcher = [](const std::string &path) { wxLaunchDefaultApplication(wxString::FromUTF8(path)); };
  return launcher;
}

// The wx file dialog, run through the tool's modal seam (so the unattended
// mode cancels it).
SaveFileAsker &Asker() {
  static SaveFileAsker asker = [](wxWindow *parent, const SaveFileQuestion &q) -> std::optional<std::string> {
    wxFileDialog dialog(parent, wxString::FromUTF8(q.title), wxString::FromUTF8(q.folder), wxString::FromUTF8(q.name),
                        wxString::FromUTF8(q.filter), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (ShowModalDialog(dialog) != wxID_OK) return std::nullopt;
    return dialog.GetPath().utf8_string();
  };
  return asker;
}

}  // namespace

// The current asker is moved into previous_ before the new one goes in. Nested scopes therefore
// restore in reverse order as they end.
ScopedSaveFileAsker::ScopedSaveFileAsker(SaveFileAsker asker) : previous_(std::move(Asker())) {
  Asker() = std::move(asker);
}

ScopedSaveFileAsker::~ScopedSaveFileAsker() { Asker() = std::move(previous_); }

ScopedFileLauncher::ScopedFileLauncher(FileLauncher launcher) : previous_(std::move(Launcher())) {
  Launcher() = std::move(launcher);
}

ScopedFileLauncher::~ScopedFileLauncher() { Launcher() = std::move(previous_); }

void ExportTrack(wxWindow *parent, const TrackData &data, const std::string &outputFolder) {
  const SaveFileQuestion question{Tr("Exportiere Track..."), outputFolder, ExportBaseName(data.fileName),
                                  "Google Earth files (*.kml)|*.kml|Google Map (*.html)|*.html"};
  const std::optional<std::string> chosen = Asker()(parent, question);
  if (!chosen) return;
  // The track is checked only after the dialog, so with no track the dialog still shows and then
  // nothing is written.
  if (!data.track || data.track->empty()) return;
  const std::string &path = *chosen;
  // The chosen path alone decides the format; the filter picked in the dialog is not looked at.
  const bool html = IsHtmlTarget(path);
  const std::string text = html ? MapFragment(*data.track)
                                : KmlDocument(data.parser.year, data.parser.month, data.parser.day, path, *data.track);
  std::string why;
  if (!ReplaceFileContents(path, text, &why)) {
    MessageBox box;
    box.text = FillPlaceholder(Tr("Die Datei %s kann nicht geschrieben werden!"), path) + "\n" + why;
    box.caption = Tr("Fehler !");
    box.icon = MessageIcon::Error;
    Boxes().Show(box);
    return;
  }
  if (!html) Launcher()(path);
}

}  // namespace hm
