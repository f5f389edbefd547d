// Helpers of the contest tool's window tests: small IGC files, recorded
// message boxes, and clicks on dialog buttons.
#pragma once
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <wx/dialog.h>

#include "contest/ContestTestSupport.h"
#include "toolui.h"

namespace hmgui {

using RecordingBoxes = hmtest::RecordingMessages;

// True when a box with this caption was recorded.
bool Saw(const RecordingBoxes &boxes, const std::string &caption);

// Header lines of a test IGC file: "HFPLTPILOT:<pilot>" and
// "HFSITSITE:<site>" when given (an empty site gives no site line).
struct IgcHeader {
  std::string pilot = "Hans Meier";
  std::string site;
};

// An IGC text flown on 2007-06-15 through the corners, `perLeg` fixes per
// straight leg, one fix every 20 seconds from 10:00:00, 1000 m high.
std::string IgcText(const std::vector<std::pair<double, double>> &corners, int perLeg, const IgcHeader &header);

// A closed FAI-like triangle near 47 N 8 E, start and finish at its first corner.
std::vector<std::pair<double, double>> TriangleCourse();

// Writes the text into `folder/name` and returns the path.
std::filesystem::path WriteFile(const std::filesystem::path &folder, const std::string &name, const std::string &text);

// Clicks the button with `id` (wxID_OK, wxID_CANCEL) of a dialog as the
// user would: the dialog runs its validation and transfer, then ends.
void Click(wxDialog &dialog, int id);

// Lets pending events run and deletes windows waiting for deletion.
void RunPendingEvents();

// The tool's texts in `language` ("en"; "" for German) from its catalogue
// beside the built program, as the program sets them up, for the life of
// the object.
class ToolLanguage {
 public:
  explicit ToolLanguage(const std::string &language);
  ~ToolLanguage();
  ToolLanguage(const ToolLanguage &) = delete;
  ToolLanguage &operator=(const ToolLanguage &) = delete;
};

}  // namespace hmgui
