// Every reader of a file the user names, over what may stand under that
// name instead of a file: a FIFO (which would wait for a writer for ever),
// a device, a folder, and a file above the reader's size bound. Each is
// refused at once, without being opened or read, with the program's own
// error naming the file and the reason; the readers whose answer is only
// false (the old flight files) answer false, and the import around them
// names the file in its warning.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "LogBookTestEnv.h"
#include "flight/QBIgcLib.h"
#include "flight/QBOlcClaim.h"
#include "formats/QBFileFormat.h"
#include "formats/QBLegacyImport.h"
#include "formats/QBLegacyText.h"
#include "instruments/FInstBase.h"
#include "instruments/FInstTypes.h"
#include "instruments/FInstWaypointDocs.h"
#include "instruments/M000/FInstM0SysData.h"
#include "instruments/N079/QBN079Params.h"
#include "logbook/QBDbImport.h"
#include "logbook/QBDbaseModel.h"
#include "logbook/QBLegacyWriter.h"
#include "platform/dbase/DbfRawFile.h"
#include "platform/dbase/DbfError.h"
#include "support/LogBookFixture.h"
#include "support/RecordingDialogs.h"

namespace fs = std::filesystem;

namespace {

// What a reader made of a name: the text of the error it raised, "false"
// for a reader that answers false, "read" when it read something.
using ReadFn = std::function<std::string(const std::string &path)>;

template <class Call>
std::string Outcome(Call call) {
  try {
    return call() ? "read" : "false";
  } catch (const std::exception &e) {
    return e.what();
  }
}

struct ReaderRowT {
  const char *name;
  const char *extension;  // of the files the reader is given
  std::uint64_t bound;    // the largest file it reads
  ReadFn read;
  bool answersFalse = false;  // refuses by answering false
  const char *tooLarge = "more than";  // what the refusal of a larger file says
};

class UserFileReaders : public EmptyLogBookTest {
 protected:
  void SetUp() override {
    EmptyLogBookTest::SetUp();
    countries_ = std::make_unique<qbDbListT>(dbListET::dlCntryEC, lb_.db);
    countries_->Open();
  }

  std::vector<ReaderRowT> Rows() {
    std::vector<ReaderRowT> rows = {
        {"waypoint file", "vw5", kMaxWaypointFileBytes,
         [](const std::string &p) { return Outcome([&] { return InstWaypointsCT().LoadFromFile(p); }); }},
        {"airspace file", "va5", kMaxAirspaceFileBytes,
         [](const std::string &p) { return Outcome([&] { return InstAirspacesCT().LoadFromFile(p); }); }},
        {"flight through the format registry", "igc", kMaxIgcFileBytes,
         [](const std::string &p) {
           return Outcome([&] {
             flDataT flight;
             NullOperationCT op;
             ReadWithFormat(FileFormats(), FormatDataET::fdFlightEC, p, flight, op);
             return true;
           });
         }},
        {"instrument settings image (.qbv)", "qbv", 100,
         [](const std::string &p) { return Outcome([&] { return InstBaseDataCT(0, 99).LoadFromFile(p); }); }, false,
         "size of an instrument image"},
        {"M000 settings image", "qbv", kM0ImageSize,
         [](const std::string &p) { return Outcome([&] { return InstM0SysDataCT([] { return 0; }).LoadFromFile(p); }); },
         false, "size of an instrument image"},
        {"factory settings (.fsx)", "fsx", kMaxXmlFileBytes,
         [](const std::string &p) { return Outcome([&] { return InstServiceDataCT().LoadFromFile(p); }); }},
        {"N079 settings (.qbfg)", "qbfg", kMaxXmlFileBytes,
         [](const std::string &p) { return Outcome([&] { return InstN079ConfigCT().LoadFromFile(p); }); }},
        {"memory image (.qbm)", "qbm", kMaxMemImageFile,
         [](const std::string &p) { return Outcome([&] { return ReadMemImageFile(p).Used() > 0; }); }},
        {"IGC file", "igc", kMaxIgcFileBytes,
         [](const std::string &p) { return Outcome([&] { return IgcDataCT::CreateFromFile(p) != nullptr; }); }},
        {"claim file", "olc", kMaxClaimFileBytes,
         [](const std::string &p) {
           return Outcome([&] {
             flDataT flight;
             return ReadClaimFile(flight, p);
           });
         }},
        {"old flight file", "vtk", kMaxLegacyFileBytes,
         [](const std::string &p) {
           return Outcome([&] {
             legacyFileT out;
             return ImportLegacyObjectFile(p, out);
           });
         },
         true},
        {"old object stream", "vtk", kMaxLegacyFileBytes,
         [](const std::string &p) {
           return Outcome([&] { return ObjFileStream(p, ObjFileStream::kOpenRead).Status() != kStInitError; });
         },
         true},
        {"old flight text", "flt", kMaxLegacyFileBytes,
         [](const std::string &p) {
           return Outcome([&] {
             legacyFileT out;
             return ImportLegacyFlightText(p, out);
           });
         },
         true},
        {"old flight list", "txt", kMaxLegacyFileBytes,
         [](const std::string &p) {
           return Outcome([&] {
             legacyFileT out;
             return ImportLegacyFlightList(p, out);
           });
         },
         true},
        {"import of an old flight file", "vtk", kMaxLegacyFileBytes,
         [this](const std::string &p) {
           qbtest::ScopedRecordingDialogs dialogs;
           NullOperationCT op;
           const std::string outcome = Outcome([&] { return ImportLegacyFile(2, p, ctx_, op); });
           return dialogs->boxes.empty() ? outcome : dialogs->boxes[0].text;
         }},
        {"tab import", "txt", kMaxTabTextBytes,
         [this](const std::string &p) {
           return Outcome([&] {
             NullOperationCT op;
             return !ImportTabText(p, *countries_, ctx_, op).aborted;
           });
         }},
        {"dBase table", "dbf", UINT64_MAX,
         [](const std::string &p) { return Outcome([&] { return qbdbase::DbfRawFile(p).Size() > 0; }); }},
    };
    return rows;
  }

  dbImportContextT ctx_{lb_};
  std::unique_ptr<qbDbListT> countries_;
};

// An outcome that refuses `path` for `why`: the reader's own error naming
// the file and the reason, or false where that is the reader's answer.
void ExpectRefused(const ReaderRowT &row, const std::string &path, const std::string &outcome, const char *why) {
  if (row.answersFalse) {
    EXPECT_EQ(outcome, "false") << row.name << ": " << path;
    return;
  }
  EXPECT_NE(outcome, "read") << row.name << ": " << path;
  EXPECT_NE(outcome, "false") << row.name << ": " << path;
  EXPECT_NE(outcome.find(path), std::string::npos) << row.name << ": " << outcome;
  EXPECT_NE(outcome.find(why), std::string::npos) << row.name << ": " << outcome;
  EXPECT_EQ(outcome.find("basic_filebuf"), std::string::npos) << row.name << ": " << outcome;
}

TEST_F(UserFileReaders, AFifoADeviceAndAFolderAreRefusedWithoutOpeningThem) {
  for (const ReaderRowT &row : Rows()) {
    SCOPED_TRACE(row.name);
    const std::string ext = std::string(".") + row.extension;
    {
      // A reader that opened the FIFO would wait for a writer; the guard
      // gives it one that ends at once, and the count tells.
      qbtest::GuardedFifo fifo(dir_ / ("fifo" + ext));
      ExpectRefused(row, fifo.path().string(), row.read(fifo.path().string()), "FIFO");
      EXPECT_EQ(fifo.Opens(), 0) << row.name << " opened the FIFO";
    }
    // /dev/null rather than /dev/zero: a reader that took it would end.
    const fs::path device = dir_ / ("device" + ext);
    fs::create_symlink("/dev/null", device);
    ExpectRefused(row, device.string(), row.read(device.string()), "device");
    fs::remove(device);

    const fs::path folder = dir_ / ("folder" + ext);
    fs::create_directory(folder);
    ExpectRefused(row, folder.string(), row.read(folder.string()), "folder");
    fs::remove(folder);
  }
}

TEST_F(UserFileReaders, AFileAboveTheBoundIsRefusedBeforeItIsRead) {
  for (const ReaderRowT &row : Rows()) {
    if (row.bound == UINT64_MAX) continue;  // read in pieces where needed, never whole
    SCOPED_TRACE(row.name);
    // Sparse: the bound costs no disk, and a reader that read it whole
    // would still end.
    const fs::path big = dir_ / (std::string("big.") + row.extension);
    qbtest::WriteFileBytes(big, "");
    fs::resize_file(big, row.bound + 1);
    ExpectRefused(row, big.string(), row.read(big.string()), row.tooLarge);
    fs::remove(big);
  }
}

}  // namespace
