// Starting the contest tool on an IGC file: finding it in the program
// folder, placing its windows beside the log book's window, and its
// argument vector. The window-bound start is RunOlcTool
// (flight/gui/QBOlcRun.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The contest tool's key in the registry stand-in.
inline constexpr std::string_view kOlcToolKey = "Software\\Pennwick\\Hollowmap";
// The largest settings file the tool reads: the places written into its
// key never make the file larger.
inline constexpr std::uint64_t kOlcToolMaxFileBytes = 1024 * 1024;

// The tool's stored name for a language module name: upper-cased, with the
// first "QBW432" and the first "QBWRES" each made "QBWOlc"
// ("QBWResFR.dll" -> "QBWOlcFR.DLL").
std::string OlcToolStoredName(std::string_view languageDll);

// The tool file in programDir: the one of the language module, else
// "QBWOlcEN.dll"; none when neither can be opened.
std::optional<std::filesystem::path> FindOlcTool(std::string_view languageDll, const std::filesystem::path &programDir);

// {tool, "-C", "-f", igcFile, "-o", the IGC file's folder}.
std::vector<std::string> OlcToolArguments(const std::filesystem::path &tool, const std::filesystem::path &igcFile);

// A window's client area in screen pixels and the desktop's frame sizes.
struct olcParentAreaT {
  int Left = 0, Top = 0, Width = 0, Height = 0;
  int FrameWidth = 0, FrameHeight = 0, CaptionHeight = 0;
};

// The tool's window places over the parent's client area less its sizing
// frame: the main window in the left three fifths, the task window in the
// right two fifths, both dialogs at the top left corner.
struct olcWindowPlacesT {
  std::string Position;     // "left top width height"
  std::string TaskPosition;
  std::string OptionDialog; // "left top"
  std::string ParamDialog;
};
olcWindowPlacesT OlcWindowPlaces(const olcParentAreaT &area);

// Writes the places into the tool's settings, only when the tool's
// settings file already exists (the tool has run before); otherwise the
// tool keeps its own places. Returns true when they were written.
bool SaveOlcToolWindowPos(const olcWindowPlacesT &places);

// Runs the tool on igcFile through `run` (argument vector in, exit code or
// start error out) after writing the window places. A missing tool and a
// result other than 0 give a warning box (the start error text, or text
// 1550 with the code, under caption 1549). True when the tool ended with 0.
using OlcRunnerT = std::function<int(const std::vector<std::string> &argv)>;
bool RunOlcToolWith(const std::filesystem::path &igcFile, std::string_view languageDll,
                    const std::filesystem::path &programDir, const olcWindowPlacesT *places, const OlcRunnerT &run);
