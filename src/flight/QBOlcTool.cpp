/*
 * Finds and starts the contest tool for an IGC file. The tool's library name comes from the
 * language library's name, with an English fallback. Before the run, window places computed from
 * the parent area go into the tool's settings store, but only when its user file already exists.
 * The run goes through the caller's runner, and a missing tool or a nonzero exit code is shown as
 * a warning.
 */
#include "flight/QBOlcTool.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <exception>

#include "platform/config/RegistryStore.h"
#include "platform/langmod/RuntimeFiles.h"
#include "platform/langmod/ULangLib.h"
#include "util/UMulDiv.h"
#include "util/USafeFormat.h"
#include "util/UUserDialogs.h"
#include "util/UWinLib.h"

namespace {

// Replaces only the first occurrence; s is unchanged when what is absent.
void ReplaceFirst(std::string &s, std::string_view what, std::string_view with) {
  const std::size_t at = s.find(what);
  if (at != std::string::npos) s.replace(at, what.size(), with);
}

// A name counts only when it resolves to a program file that can also be opened.
std::optional<std::filesystem::path> OpenableTool(std::string_view stored, const std::filesystem::path &dir) {
  auto file = ResolveRuntimeFile(stored, RuntimeFileKindET::rfProgramEC, dir);
  if (file && CanOpenFile(file->string())) return file;
  return std::nullopt;
}

}  // namespace

// Upper-casing first makes the match case-blind: "qbw432de.dll" becomes "QBWOlcDE.DLL"; a name
// with neither prefix stays the upper-cased input.
std::string OlcToolStoredName(std::string_view languageDll) {
  std::string s(languageDll);
  for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  ReplaceFirst(s, "QBW432", "QBWOlc");
  ReplaceFirst(s, "QBWRES", "QBWOlc");
  return s;
}

std::optional<std::filesystem::path> FindOlcTool(std::string_view languageDll, const std::filesystem::path &programDir) {
  if (auto tool = OpenableTool(OlcToolStoredName(languageDll), programDir)) return tool;
  return OpenableTool("QBWOlcEN.dll", programDir);
}

std::vector<std::string> OlcToolArguments(const std::filesystem::path &tool, const std::filesystem::path &igcFile) {
  std::string folder = igcFile.parent_path().string();
  // A bare file name has no folder part, so output goes to the current folder.
  if (folder.empty()) folder = ".";
  return {tool.string(), "-C", "-f", igcFile.string(), "-o", folder};
}

// Frames are removed on every side. The main window takes the left 3/5 at full height and the task
// window the right 2/5; for example, Left 0, Width 1008 and FrameWidth 4 give widths 600 and 400,
// with the task window at x 604. The dialogs start one frame and one caption below the inner
// top-left.
olcWindowPlacesT OlcWindowPlaces(const olcParentAreaT &a) {
  const int left = a.Left + a.FrameWidth, right = a.Left + a.Width - a.FrameWidth;
  const int top = a.Top + a.FrameHeight, bottom = a.Top + a.Height - a.FrameHeight;
  const int w = right - left, h = bottom - top;
  auto four = [](int x, int y, int cx, int cy) {
    return std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(cx) + " " + std::to_string(cy);
  };
  olcWindowPlacesT p;
  p.Position = four(left, top, MulDiv(w, 3, 5), h);
  p.TaskPosition = four(right - MulDiv(w, 2, 5), top, MulDiv(w, 2, 5), h);
  p.OptionDialog = p.ParamDialog =
      std::to_string(left + a.FrameWidth) + " " + std::to_string(top + a.CaptionHeight + a.FrameHeight);
  return p;
}

bool SaveOlcToolWindowPos(const olcWindowPlacesT &places) {
  RegStoreCT store(kOlcToolKey, kOlcToolMaxFileBytes);
  std::error_code ec;
  // Writes nothing unless the user settings file already exists as a regular file.
  if (!std::filesystem::is_regular_file(store.Files().userFile, ec)) return false;
  try {
    // Commit is reached only after all four writes succeed.
    RegStoreCT::UpdateScope scope(store);
    store.Write("", "position", places.Position);
    store.Write("", "tskposition", places.TaskPosition);
    store.Write("", "optiondlg", places.OptionDialog);
    store.Write("", "paramdlg", places.ParamDialog);
    scope.Commit();
  } catch (const std::exception &) {
    // The tool then opens at its own places; nothing else depends on them.
    return false;
  }
  return true;
}

bool RunOlcToolWith(const std::filesystem::path &igcFile, std::string_view languageDll,
                    const std::filesystem::path &programDir, const olcWindowPlacesT *places, const OlcRunnerT &run) {
  const auto tool = FindOlcTool(languageDll, programDir);
  if (!tool) {
    // The warning names the English tool path that was expected, with the ENOENT text.
    const std::vector<std::string> argv = OlcToolArguments(programDir / "QBWOlcEN", igcFile);
    UserDialogs().MessageBox(SafeFormat(TranslateStr("{1865:1}"), {argv[0], ENOENT, std::strerror(ENOENT)}),
                             GetLangStr(1549), MsgIconET::miWarningEC, MsgButtonsET::mbOkEC);
    return false;
  }
  // Saving places is best effort; its result does not stop the run.
  if (places) SaveOlcToolWindowPos(*places);
  const int rc = run(OlcToolArguments(*tool, igcFile));
  if (rc != 0) {
    UserDialogs().MessageBox(FormatLangStr(1550, {rc}), GetLangStr(1549), MsgIconET::miWarningEC, MsgButtonsET::mbOkEC);
    return false;
  }
  return true;
}
