#include "instruments/FInstFlightList.h"

#include "app/QBChild.h"
#include "app/QBCnvLib.h"
#include "app/QBIdentity.h"
#include "app/QBSetup.h"
#include "flight/QBIgcLib.h"
#include "instruments/FInstBase.h"
#include "instruments/FInstLogBook.h"
#include "platform/langmod/FileReadText.h"
#include "platform/langmod/RuntimeFiles.h"
#include "platform/langmod/ULangLib.h"
#include "util/UCnvLib.h"
#include "util/UFileReplace.h"
#include "util/USafeFormat.h"
#include "util/UUserDialogs.h"
#include "util/UWinLib.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {

// Lists of GPS families (their instruments deliver IGC text and list it
// themselves) are never "not stored": their flights are saved one by one.
bool ListsIgcFlights(int instType) {
  const instTypeRowT &row = InstTypeRow(instType);
  return row.deliversIgc && row.family != InstFamilyET::ifL000EC;
}

// Newest first: "yyyy.mm.dd," + the start as eight hex digits.
std::string SortKey(const flDirRecT &e) {
  char start[16];
  std::snprintf(start, sizeof start, "%08X", static_cast<unsigned>(e.drStart));
  return e.drDate + "," + start;
}

std::string RecModeText(uint8_t mode) {
  switch (mode) {
    case rmNoneEC: return " ";
    case rmAltiEC: return "Alti";
    case rmAltiSpeedEC: return "Alti & Speed";
    case rmVarioSpeedEC: return "Vario & Speed";
    case rmAltiTempEC: return "Alti & Temp";
    default: return "?";
  }
}

void SetBusy(const std::string &text, int mode) {
  if (MainWindow) MainWindow->SetBusy(&text, mode);
}

// The flight's date from "yyyy.mm.dd"; today's when it is no date.
qbDateT EntryDate(const std::string &stored) {
  int y = 0, m = 0, d = 0;
  if (!FlDateToStr(stored).empty() && std::sscanf(stored.c_str(), "%d.%d.%d", &y, &m, &d) == 3)
    return {y, m, d};
  return Today();
}

std::string FileFilter() { return GetLangStr(1414) + "|" + GetLangStr(1416); }

}  // namespace

flightListServicesT &FlightListServices() {
  static flightListServicesT services;
  return services;
}

FlightListCT::FlightListCT(instMemRecT memRec, std::string fileName)
    : memRec_(std::move(memRec)), fileName_(std::move(fileName)) {}

void FlightListCT::Refresh() {
  ClearFlightDir(dir_);
  count_ = 0;
  cells_.assign(2, {});
  hidden_.fill(false);
  errorText_.clear();
  fetched_.reset();
  SetBusy(GetLangStr(1523), 1);
  struct BusyEnd {
    ~BusyEnd() { SetBusy(GetLangStr(1523), -1); }
  } busyEnd;

  const int typeBefore = memRec_.imType;
  const std::string name = InstTypeName(typeBefore);
  if (InstFamilyOf(typeBefore) == InstFamilyET::ifIgcFileEC)
    caption_ = name + ": " + GetLangStr(1509);
  else
    caption_ = (IsSecondBrandInstType(typeBefore) ? "Tormalind " : "Velmar ") + name + ": " + GetLangStr(1509);

  notStored_ = fileName_.empty();
  const instSlotsT &slots = InstSlots(typeBefore);
  const auto &reader = fileName_.empty() ? slots.readDownloadDir : slots.readDir;
  int count = reader ? reader(memRec_, dir_) : 0;
  const int type = memRec_.imType;  // the L000 and N000 readers correct it
  if (count <= 0 || ListsIgcFlights(type)) notStored_ = false;
  count_ = std::clamp(count, 0, kFlDirCount);
  std::stable_sort(dir_.begin(), dir_.begin() + count_,
                   [](const flDirRecT &a, const flDirRecT &b) { return SortKey(a) > SortKey(b); });

  cells_.assign(static_cast<std::size_t>(std::max(count_, 1)) + 1, {});
  for (int c = 0; c < 10; ++c) cells_[0][static_cast<std::size_t>(c)] = GetLangStr(1511 + c);
  cells_[0][10] = "UTC Offs";
  if (count_ == 0) {
    cells_[1][1] = GetLangStr(1527);
    errorText_ = GetLangStr(1535) + "\r\n\r\n" + GetLangStr(1548);
  }
  const bool gps = IsGpsInstType(type);
  for (int n = 1; n <= count_; ++n) {
    SetBusy(GetLangStr(1523) + "..." + std::to_string(n), 0);
    flDirRecT &e = dir_[static_cast<std::size_t>(n - 1)];
    auto &row = cells_[static_cast<std::size_t>(n)];
    const bool stored = InstFlightStored(e.drDate, SecToTimeStr(e.drStart, true), memRec_.imSerial);
    row[0] = std::to_string(n) + (stored ? " *" : "");
    row[1] = FlDateToStr(e.drDate);
    row[2] = DayTimeToStr(e.drStart, true);
    row[3] = AltiToStr(e.drAltMax, false, false);
    row[4] = AltiToStr(e.drAltMin, false, false);
    row[5] = VarioToStr(e.drVarioMax, false, false);
    row[6] = VarioToStr(e.drVarioMin, false, false);
    row[7] = DurationToStr(e.drDuration, true);
    // Too short to be a flight: it opens without samples.
    if (e.drDuration < 150) e.drRecMode = rmNoneEC;
    row[8] = RecModeText(e.drRecMode);
    if (e.drRecMode != rmNoneEC && e.drFirst == 0 && e.drLast == 0) row[8] = "(" + row[8] + ")";
    row[9] = e.drRecMode != rmNoneEC ? std::to_string(e.drRecInt) + " s" : " ";
    if (gps) row[10] = SecToHourMinStr(e.drUtcOffset);
  }

  const InstFamilyET family = InstFamilyOf(type);
  if (fileName_.empty()) {
    if (InstListHidesStartAtMidnight(type) &&
        std::none_of(dir_.begin(), dir_.begin() + count_, [](const flDirRecT &e) { return e.drStart > 60; }))
      hidden_[2] = true;
    if (family == InstFamilyET::ifM000EC)
      for (int c = 3; c <= 6; ++c) hidden_[static_cast<std::size_t>(c)] = true;
    if (family == InstFamilyET::ifM000EC || family == InstFamilyET::ifN079EC)
      for (int c = 8; c <= 10; ++c) hidden_[static_cast<std::size_t>(c)] = true;
  }
  if (!gps) hidden_[10] = true;
}

void FillFlightHeader(const flDirRecT &entry, uint16_t serial, flDataT &flight) {
  flight.flDate = entry.drDate;
  flight.flSTime = flight.flRStart = entry.drStart;
  flight.flTime = flight.flRTime = entry.drDuration;
  flight.flAMax = entry.drAltMax;
  flight.flVMax = entry.drVarioMax;
  flight.flVMin = entry.drVarioMin;
  flight.flInst = serial;
  flight.SetRecMode(static_cast<recModeET>(entry.drRecMode));
  flight.RecInt = entry.drRecInt;
}

const instMemRecT &FlightListCT::ImageOf(int row) const {
  return fetched_ && fetched_->first == row ? fetched_->second : memRec_;
}

void FlightListCT::FillFlight(flDataT &flight, bool headerOnly) const {
  if (currentRow_ < 1 || currentRow_ > count_) return;
  const flDirRecT &e = Entry(currentRow_);
  FillFlightHeader(e, memRec_.imSerial, flight);
  if (headerOnly || e.drRecMode == rmNoneEC) return;
  const instMemRecT &image = ImageOf(currentRow_);
  if (const auto &decode = InstSlots(image.imType).decode) decode(e, image, flight, fileName_);
}

void FlightListCT::OpenSelected() {
  if (count_ < 1 || currentRow_ < 1 || currentRow_ > count_) return;
  const int row = currentRow_;
  int flightNr = Entry(row).drFlightNr;
  const bool fresh = fileName_.empty();
  bool stored = false;
  if (fresh) {
    if (const auto &fetch = InstSlots(memRec_.imType).fetch) {
      instMemRecT flight;
      flight.imType = memRec_.imType;
      flight.imSerial = memRec_.imSerial;
      if (fetch(flight, flightNr) != 0) return;
      fetched_.emplace(row, std::move(flight));
    }
    stored = StoreData(row);
  }
  if (const auto &open = FlightListServices().openFlightWindow) open(flightNr, 2);
  // Still a fresh download: the next flight asks for its own file.
  if (stored) fileName_.clear();
}

std::string FlightListCT::ProposedName(int row, int &filterIndex) const {
  filterIndex = 1;
  if (!fileName_.empty()) return fileName_;
  const qbDateT date = EntryDate(Entry(row).drDate);
  const int type = memRec_.imType;
  if (InstStoresIgcFlights(type)) {
    filterIndex = 2;
    const std::chrono::year_month_day ymd{std::chrono::year(date.Year), std::chrono::month(date.Month),
                                          std::chrono::day(date.Day)};
    std::string name;
    for (int i = 1; i <= 36; ++i) {
      name = qbPaths.FlightDir + MakeIgcFileName(ImageOf(row).imSerial, i, ymd, Globals().OlcCode) + ".igc";
      if (!CanOpenFile(name)) break;
    }
    return name;
  }
  return qbPaths.FlightDir + GetInstMemFileName(type, date.Year, date.Month, date.Day);
}

bool FlightListCT::StoreData(int row) {
  if (row < 1 || row > count_) return false;
  FileDialogRequestT req;
  req.save = true;
  req.filter = FileFilter();
  req.defaultExt = "qbm";
  req.overwritePrompt = true;
  int filterIndex = 1;
  const std::filesystem::path proposed = ProposedName(row, filterIndex);
  req.filterIndex = filterIndex - 1;
  req.initialDir = qbPaths.FlightDir;
  req.fileName = proposed.filename().string();
  FileDialogResultT answer = UserDialogs().FileDialog(req);
  if (!answer.ok()) return false;
  const std::string file = answer.paths.front();
  // The name is taken only once the file holds the data: after a failed
  // write the list stays as it was.
  try {
    WriteMemImageFile(file, ImageOf(row));
  } catch (const EFileWriteError &e) {
    throw EInstError(WriteErrorText(e));
  }
  fileName_ = file;
  std::string folder = std::filesystem::path(file).parent_path().string();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  qbPaths.FlightDir = folder;
  if (IsGpsInstType(memRec_.imType)) SignAndScore(file);
  notStored_ = false;
  return true;
}

void FlightListCT::SignAndScore(const std::string &file) {
  // The signer lies outside the suite; without it the file stays unsigned.
  int exitCode = -1;
  if (auto signer = ResolveRuntimeFile("qbwigc.dll", RuntimeFileKindET::rfProgramEC)) {
    const std::vector<std::string> argv{signer->string(), file};
    const auto &run = FlightListServices().runProgram;
    exitCode = run ? run(argv) : RunProgram(argv, true).exitCode;
  }
  if (exitCode != 0) {
    UserDialogs().MessageBox(SafeFormat(GetLangStr(1547) + "\n" + GetLangStr(1546), {file}), GetLangStr(1545),
                             MsgIconET::miWarningEC, MsgButtonsET::mbOkEC);
    return;
  }
  if (Globals().OlcMode > 0)
    if (const auto &olc = FlightListServices().runOlcTool) olc(file);
}

bool FlightListCT::CloseQuery() {
  if (count_ == 0) notStored_ = false;
  if (!notStored_) return true;
  switch (UserDialogs().MessageBox(GetLangStr(1522), GetLangStr(1521), MsgIconET::miQuestionEC,
                                   MsgButtonsET::mbYesNoCancelEC)) {
    case MsgResultET::mrYesEC:
      return StoreData(1);
    case MsgResultET::mrNoEC:
      notStored_ = false;
      return true;
    default:
      return false;
  }
}
