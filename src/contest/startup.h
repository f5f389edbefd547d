// What the contest tool decides before its windows do anything: the command
// line that the log book program (or a user) gives it, the pilot-name check
// between the IGC file and the chosen profile, and the window places stored
// in its settings.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hm {

// The start-up's reading of the arguments.
struct CommandLine {
  bool noArguments = false;                 // started without any argument at all
  std::optional<std::string> fileName;      // the IGC file to read
  std::optional<std::string> outputFolder;  // "-o" value, ending with a folder separator
  std::optional<int> factorSet;             // 1 after "-OLC", 0 after "-XC" (the last one wins)
};

// Reads the arguments (without the program name), in order:
//   hollowmap -C -f "/flights/a.igc" -o "/flights"   file, output folder "/flights/"
//   hollowmap a.igc -OLC                           file as first argument, OLC factors
// A first argument not beginning with "-" is the file. "-f" and "-o" take the
// next argument (ignored when there is none; a later one replaces an earlier
// one); an argument beginning with "-OLC" or "-XC" (case-sensitive) sets the
// factor set; anything else, "-C" among it, is ignored.
CommandLine ParseCommandLine(const std::vector<std::string> &args);

// The language of the texts for the name the program was started under
// (its first argument): the log book program starts the tool under the name
// of its language module, "QBWOlcEN" for English and "QBWOlcGE" for German
// (case ignored, the folder too):
//   /opt/quillbar/program/QBWOlcEN   "en"
//   QBWOlcGE, hollowmap              ""
// The catalogue's language code, or empty for the tool's own German texts.
std::string TextLanguageOfProgram(std::string_view programPath);

// True when the pilot named in the IGC file and the profile's name differ:
// neither text contains the other (case-sensitive; an empty text is contained
// in every text, so an empty one never differs).
bool PilotNamesDiffer(const std::string &filePilot, const std::string &profileName);

// A dialog's stored place "x y" ("50 100" when absent, empty or not two
// numbers); an x outside 0 to 1400 or a y outside 0 to 1000 becomes 100.
std::array<int, 2> StoredDialogPlace(const std::optional<std::string> &value);

// A window's stored "x y width height"; empty when absent or not four numbers.
std::optional<std::array<int, 4>> StoredWindowRect(const std::optional<std::string> &value);

// A window's rect ("x y width height" of its frame on the screen) moved the
// least so that it lies inside `area` (the screen's free area, the same
// form); a width or height larger than the area's is cut to it, one below
// 1 becomes 1. The rect stays as it is where it fits:
//   3000 3000 600 450 in 0 0 1280 1024   680 574 600 450
//   -20 10 300 200 in 0 0 1280 1024      0 10 300 200
//   10 10 2000 300 in 0 0 1280 1024      0 10 1280 300
std::array<int, 4> RectInside(const std::array<int, 4> &rect, const std::array<int, 4> &area);

// "x y" and "x y width height" as the settings store them.
std::string PlaceText(int x, int y);
std::string RectText(int x, int y, int width, int height);

}  // namespace hm
