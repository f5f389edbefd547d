// The export of the loaded track as a KML document (opened with the
// associated program afterwards) or as an HTML fragment for a map page.
#pragma once
#include <functional>
#include <optional>
#include <string>

class wxWindow;

namespace hm {

class TrackData;

// Opens a written file with the program the desktop associates with it.
using FileLauncher = std::function<void(const std::string &path)>;

// Replaces the launcher while the object lives (tests).
class ScopedFileLauncher {
 public:
  explicit ScopedFileLauncher(FileLauncher launcher);
  ~ScopedFileLauncher();
  ScopedFileLauncher(const ScopedFileLauncher &) = delete;
  ScopedFileLauncher &operator=(const ScopedFileLauncher &) = delete;

 private:
  FileLauncher previous_;
};

// What the save dialog of the export shows.
struct SaveFileQuestion {
  std::string title;
  std::string folder;  // the folder it starts in
  std::string name;    // the file name it proposes
  std::string filter;  // "Text (*.txt)|*.txt|..."
};

// Asks for a file to write: the chosen path, or empty when the dialog was
// not confirmed.
using SaveFileAsker = std::function<std::optional<std::string>(wxWindow *parent, const SaveFileQuestion &question)>;

// Replaces the save dialog while the object lives (tests; the toolkit's
// file dialog gives no path until it has been shown).
class ScopedSaveFileAsker {
 public:
  explicit ScopedSaveFileAsker(SaveFileAsker asker);
  ~ScopedSaveFileAsker();
  ScopedSaveFileAsker(const ScopedSaveFileAsker &) = delete;
  ScopedSaveFileAsker &operator=(const ScopedSaveFileAsker &) = delete;

 private:
  SaveFileAsker previous_;
};

// Asks for the target file (starting in `outputFolder` with the loaded
// file's base name) and writes the track there: the HTML fragment for a
// name holding ".html", else the KML document, which is then opened.
// Nothing is written without a loaded track or when the dialog is not
// confirmed; a file that cannot be written (read-only, a folder, a full
// disk) stays as it was, and a box names it and says why.
void ExportTrack(wxWindow *parent, const TrackData &data, const std::string &outputFolder);

}  // namespace hm
