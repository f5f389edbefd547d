// Two text readers on arbitrary bytes. As a claim file beside a flight: the
// claimed points (each a position on the globe), and the claim read into a
// flight whose track the corpus claims pass, whose task then holds the
// points between take-off and landing; EIgcError is the claim reader's
// refusal. As a tab-separated file:
// the rows the import reads (line numbers in order, no row longer than its
// limit, valid UTF-8), and the import of the file into the place, country,
// pilot and glider lists of an empty log book, where EParseError is the
// refusal of a row.
#include <cstdlib>

#include "FuzzSupport.h"
#include "converter/UDbTables.h"
#include "flight/QBGlobal.h"
#include "flight/QBIgcLib.h"
#include "flight/QBOlcClaim.h"
#include "logbook/LogBookDb.h"
#include "logbook/QBDbImport.h"
#include "logbook/QBDbaseModel.h"
#include "util/UParseError.h"
#include "util/UUserDialogs.h"

namespace {

// Answers every box with its default, silently.
class QuietDialogsCT : public UserDialogsIntf {
 public:
  MsgResultET MessageBox(const std::string &, const std::string &, MsgIconET, MsgButtonsET buttons) override {
    return buttons == MsgButtonsET::mbOkEC ? MsgResultET::mrOkEC : MsgResultET::mrCancelEC;
  }
  FileDialogResultT FileDialog(const FileDialogRequestT &) override { return {}; }
};

// 400 one-second samples going east along 47°N from 8°E, a thousandth of a
// degree apart (about 76 m).
void MakeTrack(flDataT &f) {
  constexpr int n = 400;
  f.SetRecMode(rmAltiSpeedEC);
  f.DataTypes.Include(dtTrackEC);
  f.RecInt = 1;
  f.SetValCnt(n);
  for (int i = 0; i < n; ++i) f.Track()[i] = {i, 8 + i * 0.001, 47};
  f.TOIdx = 0;
  f.LdIdx = n - 1;
}

void Claim(std::string_view bytes) {
  const std::vector<flWPRecT> points = ReadClaimPoints(bytes);
  for (const flWPRecT &p : points)
    if (!(p.wpLat >= -90 && p.wpLat <= 90 && p.wpLon >= -180 && p.wpLon <= 180)) std::abort();
  flDataT flight;
  MakeTrack(flight);
  bool replaced = false;
  try {
    replaced = ReadClaimFile(flight, qbfuzz::WriteFile("fuzz.olc", bytes));
  } catch (const EIgcError &) {
    return;
  }
  if (!replaced) return;
  // Take-off, the claimed points in order, landing.
  const auto wp = flight.WP();
  if (wp.size() != points.size() + 2 || wp.front().wpKind != wkTakeoffEC || wp.back().wpKind != wkLandingEC)
    std::abort();
  for (std::size_t i = 0; i < points.size(); ++i)
    if (wp[i + 1].wpLat != points[i].wpLat || wp[i + 1].wpLon != points[i].wpLon) std::abort();
}

// A UTF-8 text's characters.
std::size_t Utf8Chars(const std::string &s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

bool ValidUtf8(const std::string &s) {
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const std::size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) return false;
    for (std::size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += len;
  }
  return true;
}

void Rows(const std::string &bytes) {
  std::size_t line = 1;
  for (const tabTextRowT &row : TabTextRows(bytes)) {
    if (row.line < line || Utf8Chars(row.text) > kTabLineChars || !ValidUtf8(row.text)) std::abort();
    line = row.line;
  }
}

// An empty log book made once; every input is imported into a fresh copy.
const std::filesystem::path &EmptyLogBook() {
  static const std::filesystem::path file = [] {
    ::setenv("XDG_CONFIG_HOME", qbfuzz::Folder().c_str(), 1);
    SetUserDialogs(std::make_shared<QuietDialogsCT>());
    const std::filesystem::path p = qbfuzz::Folder() / "empty.qbdb";
    CreateEmptyLogBook(p.string());
    return p;
  }();
  return file;
}

void Import(const std::string &file) {
  const std::filesystem::path work = qbfuzz::Folder() / "work.qbdb";
  std::filesystem::copy_file(EmptyLogBook(), work, std::filesystem::copy_options::overwrite_existing);
  LogBookDbT lb;
  lb.OpenDatabase(work.string());
  // A copy thrown away after the input: no waiting for the disk.
  lb.db.Execute("PRAGMA synchronous = OFF");
  lb.db.Execute("PRAGMA journal_mode = MEMORY");
  lb.OpenTables();
  dbImportContextT ctx(lb);
  for (dbListET kind : {dbListET::dlPlaceEC, dbListET::dlCntryEC, dbListET::dlPilotEC, dbListET::dlGliderEC}) {
    qbDbListT list(kind, lb.db);
    list.Open();
    NullOperationCT op;
    try {
      ImportTabText(file, list, ctx, op);
    } catch (const EParseError &) {
      continue;
    }
    list.Refresh();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string_view bytes = qbfuzz::AsText(data, size);
  (void)EmptyLogBook();
  Claim(bytes);
  Rows(std::string(bytes));
  Import(qbfuzz::WriteFile("fuzz.txt", bytes).string());
  return 0;
}
