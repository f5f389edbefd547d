/*
 * Connects the flight and main windows to IGC, claim and KML files: it picks files, reads them
 * under a byte cap, asks the pilot, and shows failures in message boxes. The import reads an IGC
 * file and hands PrepareIgcMerge a callback that runs TdlgIgcImport to get a clock correction,
 * then merges the track into the recorded data. The Google Earth commands write KML through
 * TFlight::SaveKml and call TFlight::ShellOpen on it. RegisterIgcExchange sets the opener that
 * ShellOpen uses to xdg-open, started without waiting, with a self-deleting process object that
 * reports a failed open.
 */
#include "flight/gui/QBIgcExchange.h"

#include <stdlib.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/listctrl.h>
#include <wx/process.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "app/QBIdentity.h"
#include "app/QBSetup.h"
#include "flight/QBFlightKml.h"
#include "flight/QBIgcLib.h"
#include "flight/QBIgcMerge.h"
#include "flight/QBOlcClaim.h"
#include "flight/QBOlcTool.h"
#include "flight/gui/QBFlight.h"
#include "platform/langmod/FileReadText.h"
#include "platform/langmod/RuntimeFiles.h"
#include "platform/langmod/ULangLib.h"
#include "util/UInputFile.h"
#include "util/UUserDialogs.h"
#include "util/gui/UWinLib.h"

namespace {

namespace fs = std::filesystem;

// Turns UTF-8 text into a wxString for the list and the edit box.
wxString W(const std::string &s) { return wxString::FromUTF8(s.c_str()); }

// The folder the open dialogs of this run start in: the data folder at
// first, then wherever the pilot last picked a file.
std::string &RememberedFolder() {
  // Lives for the whole run; it is refilled with the data folder whenever it is empty, for example
  // after a picked path with no parent part.
  static std::string folder;
  if (folder.empty()) folder = qbPaths.DataDir;
  return folder;
}

// Asks for one existing file; empty when cancelled.
std::string AskOpenFile(int filterText, const char *ext) {
  FileDialogRequestT req;
  req.filter = GetLangStr(filterText);
  req.filterIndex = 1;
  req.defaultExt = ext;
  req.initialDir = RememberedFolder();
  req.mustExist = true;
  const FileDialogResultT answer = UserDialogs().FileDialog(req);
  if (!answer.ok()) return {};
  // Only a confirmed pick moves the starting folder; a cancel keeps the previous one.
  RememberedFolder() = fs::path(answer.paths.front()).parent_path().string();
  return answer.paths.front();
}

// The whole file of at most maxBytes, or none after an error box naming it
// and the reason (a folder, FIFO or device is refused before it is opened).
std::optional<std::string> ReadWholeFile(const std::string &file, std::uint64_t maxBytes) {
  inputFileT in = ReadInputFile(file, maxBytes);
  if (!in.ok()) {
    ShowMessage(FileReadError(file, in.error), MsgIconET::miErrorEC);
    return std::nullopt;
  }
  return std::move(in.bytes);
}

bool AskYes(int question) {
  // True only for Yes; every question uses string 1401 as its title.
  return UserDialogs().MessageBox(GetLangStr(question), GetLangStr(1401), MsgIconET::miQuestionEC,
                                  MsgButtonsET::mbYesNoEC) == MsgResultET::mrYesEC;
}

// A folder of this run that only this user can read, made on first use.
std::optional<fs::path> PrivateTempFolder() {
  // Cached for the run, but made again if the folder has been removed since.
  static std::optional<fs::path> folder;
  if (folder && fs::is_directory(*folder)) return folder;
  std::string pattern = (fs::temp_directory_path() / "quillbar-kml-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place and creates the folder with owner-only access; on failure
  // errno is left for the caller to report.
  if (!::mkdtemp(pattern.data())) return std::nullopt;
  folder = fs::path(pattern);
  return folder;
}

// Reads three dot-separated numbers, year first; text after the third is ignored, and a day the
// month does not have fails ymd.ok(), giving nullopt.
std::optional<std::chrono::year_month_day> FlightDate(const std::string &flDate) {
  int y = 0;
  unsigned m = 0, d = 0;
  if (std::sscanf(flDate.c_str(), "%d.%u.%u", &y, &m, &d) != 3) return std::nullopt;
  const std::chrono::year_month_day ymd{std::chrono::year(y), std::chrono::month(m), std::chrono::day(d)};
  if (!ymd.ok()) return std::nullopt;
  return ymd;
}

// The program `name` as the PATH finds it; empty when it is not there.
std::string FindOnPath(const std::string &name) {
  // Walks PATH entry by entry and returns the first executable regular file; with PATH "/a::/b" it
  // tries /a, skips the empty entry rather than using the current folder, then tries /b.
  const char *path = std::getenv("PATH");
  std::string_view rest = path ? path : "";
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string_view dir = rest.substr(0, colon);
    // With no colon left, the entry just taken was the last one.
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    if (dir.empty()) continue;
    const std::string candidate = (fs::path(dir) / name).string();
    if (::access(candidate.c_str(), X_OK) == 0 && fs::is_regular_file(candidate)) return candidate;
  }
  return {};
}

// The desktop's opener, run on one file; when it ends without having opened
// it (nothing on this computer handles the file's type) the pilot is told
// where the file lies.
class DesktopOpenerT : public wxProcess {
 public:
  // Owns itself: OpenWithDesktop allocates it and OnTerminate deletes it.
  explicit DesktopOpenerT(std::string file) : file_(std::move(file)) {}
  void OnTerminate(int, int status) override {
    // A non-zero exit status counts as not opened; the file name is copied into the lambda because
    // this object is deleted before CallAfter runs it, and nothing is queued once there is no app.
    if (status != 0 && wxTheApp) wxTheApp->CallAfter([file = file_] { TFlight::NotOpened(file); });
    delete this;
  }

 private:
  std::string file_;
};

// Opens `file` the desktop's way: xdg-open with the file as its one
// argument, not waited for. 0 once it runs; ENOENT when the desktop has no
// opener, the error of the start when it could not run.
int OpenWithDesktop(const std::string &file) {
  const std::string opener = FindOnPath("xdg-open");
  // Without xdg-open on the PATH nothing is started.
  if (opener.empty()) return ENOENT;
  auto *process = new DesktopOpenerT(file);
  const char *const argv[] = {opener.c_str(), file.c_str(), nullptr};
  // wxExecute returns the child's pid when it starts; from then on the process object is freed in
  // OnTerminate.
  if (wxExecute(argv, wxEXEC_ASYNC, process) != 0) return 0;
  // A failed start never reaches OnTerminate, so the object is freed here.
  delete process;
  return ENOEXEC;
}

// People and places may be null, as for a lone IGC file; a failed save shows its error and opens
// nothing.
void SaveAndOpen(const flDataT &flight, const fs::path &file, flPeopleIntf *people, flPlacesIntf *places) {
  std::string error;
  if (!TFlight(flight, people, places).SaveKml(file, KmlOptionsFromSettings(), error)) {
    ShowMessage(error, MsgIconET::miErrorEC);
    return;
  }
  TFlight::ShellOpen(file);
}

}  // namespace

TdlgIgcImport::TdlgIgcImport(wxWindow *parent, const flDataT &flight, const flDataT &igcFlight)
    : llFormT<TdlgIgcImportBase>(parent) {
  const int widths[] = {130, 80, 80, 80};
  // Headers come from strings 1423 to 1426; the first column is left-aligned and the time columns
  // right-aligned.
  for (int c = 0; c < 4; ++c)
    lvwTimes->AppendColumn(W(GetLangStr(1423 + c)), c == 0 ? wxLIST_FORMAT_LEFT : wxLIST_FORMAT_RIGHT,
                           FromDIP(widths[c]));
  const auto rows = IgcImportRows(flight, igcFlight);
  // Exactly three rows of four texts each are read from IgcImportRows.
  for (int r = 0; r < 3; ++r) {
    const long item = lvwTimes->InsertItem(r, W(rows[r].Texts[0]));
    for (int c = 1; c < 4; ++c) lvwTimes->SetItem(item, c, W(rows[r].Texts[c]));
  }
  lvwTimes->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent &e) { DoOnTimesClick(e.GetIndex()); });
  lvwTimes->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent &e) { DoOnTimesDblClick(e.GetIndex()); });
  bnOk->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { DoOnOk(); });
  bnCancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent &) { EndModal(wxID_CANCEL); });
  SetEscapeId(wxID_CANCEL);
  lbDescription->Wrap(FromDIP(370));
  TranslateForm();
  // Fit runs after TranslateForm so the translated texts decide the size.
  GetSizer()->Fit(this);
  CentreOnParent();
  // Row 1 only gets focus; the correction field is filled when a row is selected.
  lvwTimes->SetItemState(1, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
}

void TdlgIgcImport::DoOnTimesClick(long row) {
  // Ignores indexes outside the list, such as -1.
  if (row < 0 || row >= lvwTimes->GetItemCount()) return;
  // Column 3 holds the row's difference; ChangeValue sets it without raising a text event.
  edCorr->ChangeValue(lvwTimes->GetItemText(row, 3));
}

void TdlgIgcImport::DoOnTimesDblClick(long row) {
  DoOnTimesClick(row);
  // If the copied text does not read, DoOnOk keeps the dialog open.
  DoOnOk();
}

void TdlgIgcImport::DoOnOk() {
  const std::optional<std::int32_t> value = ReadCorrection(edCorr->GetValue().utf8_string());
  if (!value) {
    // The message repeats the rejected text and the expected h:mm:ss form.
    ShowMessage(GetLangStr(1430) + ": '" + edCorr->GetValue().utf8_string() + "' (h:mm:ss)", MsgIconET::miErrorEC);
    edCorr->SetFocus();
    return;
  }
  // Set only here, so a cancelled dialog leaves Correction() at 0.
  correction_ = *value;
  EndModal(wxID_OK);
}

bool ImportIgcTrack(TMDIFlight &window) {
  flDataT &flight = window.Flight();
  // Asks before replacing only when the flight already has a track or more than two waypoints; No
  // ends the import.
  if ((flight.DataTypes.Has(dtTrackEC) || flight.WPCnt() > 2) && !AskYes(1408)) return false;
  const std::string file = AskOpenFile(1416, "igc");
  if (file.empty()) return false;
  const auto bytes = ReadWholeFile(file, kMaxIgcFileBytes);
  if (!bytes) return false;
  std::optional<igcMergeT> merge;
  try {
    merge = PrepareIgcMerge(flight, *bytes, file, [&window](const flDataT &fl, const flDataT &igc) {
      TdlgIgcImport dlg(&window, fl, igc);
      // A cancelled dialog returns nullopt to PrepareIgcMerge.
      return dlg.ShowModal() == wxID_OK ? std::optional<std::int32_t>(dlg.Correction()) : std::nullopt;
    });
  } catch (const EIgcError &e) {
    // Parse failures get string 1405 as their box title.
    UserDialogs().MessageBox(ParseErrorText(e), GetLangStr(1405), MsgIconET::miErrorEC, MsgButtonsET::mbOkEC);
    return false;
  }
  // Covers a cancelled alignment dialog; the flight stays unchanged.
  if (!merge) return false;
  // The track goes into the recorded data, so that Save stores it.
  return window.ChangeRecordedData([&merge](flDataT &f) {
    MergeIgcFlight(f, *merge->Igc, merge->Correction);
    return true;
  });
}

void FlightGoogleEarth(TMDIFlight &window) {
  const flDataT &flight = window.Flight();
  if (!flight.DataTypes.Has(dtTrackEC)) return;
  const auto folder = PrivateTempFolder();
  if (!folder) {
    ShowMessage(FormatLangStr(1544, {fs::temp_directory_path().string()}) + "\n" + std::strerror(errno),
                MsgIconET::miErrorEC);
    return;
  }
  // An unreadable flight date falls back to a default-constructed year_month_day for the name.
  const auto date = FlightDate(flight.flDate).value_or(std::chrono::year_month_day{});
  fs::path file;
  // Tries sequence numbers 1 to 36 and takes the first name not yet in the folder; with 1 and 2
  // taken it uses 3, and with all 36 taken the name for 36 is overwritten.
  for (int i = 1; i <= 36; ++i) {
    file = *folder / (MakeIgcFileName(flight.flInst, i, date, Globals().OlcCode) + ".kml");
    if (!fs::exists(file)) break;
  }
  SaveAndOpen(flight, file, window.People(), window.Places());
}

void FlightWaypointImport(TMDIFlight &window) {
  flDataT &flight = window.Flight();
  if (!flight.DataTypes.Has(dtTrackEC)) return;
  // Asks only when the task already has more than two waypoints.
  if (flight.WPCnt() > 2 && !AskYes(1409)) return;
  const std::string file = AskOpenFile(1417, "olc");
  if (file.empty()) return;
  const auto bytes = ReadWholeFile(file, kMaxClaimFileBytes);
  if (!bytes) return;
  const auto points = ReadClaimPoints(*bytes);
  if (points.empty()) {
    // A file with no readable points gets the same message, string 1544, naming the file.
    ShowMessage(FormatLangStr(1544, {file}), MsgIconET::miErrorEC);
    return;
  }
  // Only a replacement notifies the window; crNoPointsEC is passed over silently.
  switch (ApplyClaimPoints(flight, points)) {
    case claimResultET::crReplacedEC: window.FlightDataChanged(); break;
    case claimResultET::crNotFoundEC:
      UserDialogs().MessageBox(GetLangStr(4068), GetLangStr(4062), MsgIconET::miWarningEC, MsgButtonsET::mbOkEC);
      break;
    case claimResultET::crNoPointsEC: break;
  }
}

void IgcFileGoogleEarth() {
  const std::string file = AskOpenFile(1416, "igc");
  if (file.empty()) return;
  flDataT flight;
  try {
    IgcDataCT::CreateFromFile(file)->FillFlData(flight);
  } catch (const EIgcError &e) {
    ShowMessage(ParseErrorText(e), MsgIconET::miErrorEC);
    return;
  }
  // The KML lies beside the IGC file under the same name and overwrites one already there.
  SaveAndOpen(flight, fs::path(file).replace_extension(".kml"), nullptr, nullptr);
}

void IgcFileOlcTool(wxWindow *parent) {
  const std::string file = AskOpenFile(1416, "igc");
  // A cancelled pick does nothing, and the tool's result is not used.
  if (!file.empty()) RunOlcTool(parent, file);
}

bool RunOlcTool(wxWindow *parent, const std::string &igcFile) {
  olcWindowPlacesT places;
  const olcWindowPlacesT *placesPtr = nullptr;
  // Without a parent, no window places are passed to the tool.
  if (parent) {
    const wxRect client = parent->GetClientRect();
    const wxPoint origin = parent->ClientToScreen(client.GetTopLeft());
    // Negative metrics, which wx returns for a metric it cannot tell, are raised to 0.
    auto metric = [parent](wxSystemMetric m) { return std::max(0, wxSystemSettings::GetMetric(m, parent)); };
    places = OlcWindowPlaces({origin.x, origin.y, client.width, client.height, metric(wxSYS_FRAMESIZE_X),
                              metric(wxSYS_FRAMESIZE_Y), metric(wxSYS_CAPTION_Y)});
    placesPtr = &places;
  }
  return RunOlcToolWith(igcFile, Globals().LanguageDll, ProgramDir(), placesPtr,
                        [parent](const std::vector<std::string> &argv) { return Execute(argv, true, parent); });
}

void RegisterIgcExchange() {
  TFlight::SetShellOpener([](const std::string &file) {
    std::error_code ec;
    // A missing file returns ENOENT before any opener is searched; the error_code form avoids
    // throwing.
    if (!fs::exists(file, ec)) return ENOENT;
    return OpenWithDesktop(file);
  });
  // Starts from the hooks already set and replaces only ReadClaim.
  IgcHooksT hooks = CurrentIgcHooks();
  hooks.ReadClaim = ReadClaimFile;
  SetIgcHooks(std::move(hooks));
}
