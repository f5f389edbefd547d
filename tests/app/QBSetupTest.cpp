#include "app/QBSetup.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <set>

#include "app/QBCnvLib.h"
#include "app/QBIdentity.h"
#include "app/QBRegKeys.h"
#include "instruments/FInstHub.h"
#include "instruments/FInstTypes.h"
#include "logbook/QBDbaseModel.h"
#include "logbook/QBFltDlgModel.h"
#include "platform/db/DbDatabase.h"
#include "util/UCnvLib.h"
#include "platform/langmod/RuntimeFiles.h"
#include "platform/serial/UComPortTable.h"
#include "support/RecordingDialogs.h"
#include "app/SeedBookCases.h"
#include "app/SettingsFileCases.h"
#include "support/TestSupport.h"
#include "platform/langmod/ULangLib.h"

namespace fs = std::filesystem;
using namespace qbreg;

namespace {

// A fresh home and a run-time tree: <root>/program with the language
// modules and <root>/Data with the seed log book the build makes.
class QBSetup : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = root_.path() / "program";
    seed_ = root_.path() / "Data";
    fs::create_directories(seed_ / "Config");
    fs::create_directories(seed_ / "Flights");
    qbtest::MakeProgramFolderWithLanguages(program_);
    PutSeedBook();
    qbtest::WriteFileBytes(seed_ / "Config" / "Default.qbfg", "seed settings");
    SetProgramDir(program_);
  }
  void TearDown() override {
    ReleaseGlobals();
    ReleaseLanguage();
    SetComPortLister({});
    SetProgramDir({});
  }

  // The seed's log book, as the build makes it.
  static const std::string &SeedBookBytes() {
    static const std::string bytes = qbtest::ReadFileBytes(qbtest::RuntimeDataDir() / "Quillbar.qbdb");
    return bytes;
  }
  void PutSeedBook() {
    fs::remove(seed_ / "Quillbar.qbdb");
    qbtest::WriteFileBytes(seed_ / "Quillbar.qbdb", SeedBookBytes());
  }
  fs::path ConfFile() const { return home_.ConfigDir() / "Velmar" / "Quillbar.conf"; }
  fs::path DataFolder() const { return home_.path() / "Documents" / "Quillbar"; }
  void Store(const char *section, const char *name, const std::string &value) {
    qbIniFileT(kKeyQuillbar).WriteString(section, name, value);
  }
  std::optional<std::string> Stored(const char *section, const char *name) {
    return qbIniFileT(kKeyQuillbar).Read(section, name);
  }
  void Restart() {
    boxes_->boxes.clear();
    ReleaseGlobals();
    ReleaseLanguage();
    qbPaths = {};
  }
  // The start after a failed first start, once its trouble is mended, and
  // the start after that one: no box, the log book made from the seed, and
  // the data folder's Flights and Config named and stored, never the root
  // folder that the values the failed start stored empty would give.
  void ExpectGoodStartsAfterAFailedOne() {
    ASSERT_EQ(Stored(kSecDesktop, kValFlightDir), "");
    ASSERT_EQ(Stored(kSecDesktop, kValConfigDir), "");
    const std::string data = DataFolder().string() + "/";
    for (int start = 1; start <= 2; ++start) {
      SCOPED_TRACE("good start " + std::to_string(start));
      Restart();
      LoadGlobals(kKeyQuillbar);
      EXPECT_TRUE(boxes_->boxes.empty()) << boxes_->boxes[0].text;
      EXPECT_EQ(qbPaths.Database, data + "Quillbar.qbdb");
      EXPECT_EQ(qbPaths.FlightDir, data + "Flights/");
      EXPECT_EQ(qbPaths.ConfigDir, data + "Config/");
      EXPECT_TRUE(qbtest::ReadFileBytes(DataFolder() / "Quillbar.qbdb") == SeedBookBytes());
      SaveGlobals();
      EXPECT_EQ(Stored(kSecDesktop, kValFlightDir), data + "Flights/");
      EXPECT_EQ(Stored(kSecDesktop, kValConfigDir), data + "Config/");
    }
    Restart();
  }

  qbtest::TempHome home_;
  qbtest::TempDir root_;
  fs::path program_, seed_;
  qbtest::ScopedRecordingDialogs boxes_;
};

// Every value of the settings that LoadGlobals reads and SaveGlobals writes.
const std::pair<const char *, const char *> kAllValues[] = {
    {kSecDesktop, kValLanguageDll},   {kSecDesktop, kValSpeedBar},        {kSecDesktop, kValIconSize},
    {kSecDesktop, kValStatusLine},    {kSecDesktop, kValDataDir},         {kSecDesktop, kValDatabase},
    {kSecDesktop, kValConfigDir},     {kSecDesktop, kValFlightDir},       {kSecUnits, kValUnitAlti},
    {kSecUnits, kValUnitVario},       {kSecUnits, kValUnitDist},          {kSecUnits, kValUnitSpeed},
    {kSecUnits, kValUnitTemp},        {kSecUnits, kValUnitCoord},         {kSecUnits, kValUnitDate},
    {kSecDefault, kValDefCntry},      {kSecDefault, kValStartPlace},      {kSecDefault, kValLandingPlace},
    {kSecScales, kValScaleAlti},      {kSecScales, kValScaleVario},       {kSecScales, kValScaleSpeed},
    {kSecScales, kValScaleTemp},      {kSecScales, kValScaleTime},        {kSecScales, kValScalePolVario},
    {kSecScales, kValScalePolSpeed},  {kSecScales, kValScaleRatio},       {kSecVario, kValVarioType},
    {kSecVario, kValComPort},         {kSecVario, kValHandShake},         {kSecVario, kValMonitor},
    {kSecVario, kValBufferSize},      {kSecVario, kValCharTimeout},       {kSecVario, kValFuncTimeout},
    {kSecVario, kValSendDelay},       {kSecOlc, kValOlcMode},             {kSecOlc, kValOlcCode},
    {kSecGoogleEarth, kValGoogleEarthTrack}, {kSecPolareFilter, kValFilterSpeed},
    {kSecPolareFilter, kValFilterVario}, {kSecPolareFilter, kValFilterRatio}, {kSecPolareFilter, kValFilterElim},
};

TEST_F(QBSetup, FirstStartWithAnEmptyConfigurationGivesTheDefaults) {
  SetComPortLister([] { return std::vector<comPortEntryT>{{"COM1=ttyS0", 1}, {"COM4=Prolific USB (ttyUSB0)", 4}}; });
  LoadGlobals(kKeyQuillbar);
  EXPECT_TRUE(boxes_->boxes.empty()) << boxes_->boxes[0].text;
  const qbGlobalsT &g = Globals();
  EXPECT_EQ(g.LanguageDll, "QBWRESGE.DLL");
  ASSERT_NE(PrimaryLangModule(), nullptr);
  EXPECT_EQ(PrimaryLangModule()->LanguageId(), 1031);
  EXPECT_EQ(g.SpeedBar, 1);
  EXPECT_EQ(g.IconSize, 1);
  EXPECT_EQ(g.StatusLine, 1);
  EXPECT_EQ(g.VarioType, 0);
  EXPECT_EQ(g.OlcMode, 0);
  EXPECT_EQ(g.DefCntry, 41);
  EXPECT_EQ(g.BufferSize, 65520);
  EXPECT_EQ(g.ProgramDir, program_.string() + "/");
  EXPECT_EQ(qbPaths.DefaultDir, program_.string() + "/Default");
  EXPECT_EQ(GetVarioPort(), 4);  // detected: nothing stored
  EXPECT_EQ(g.HelpFile, "");

  // The data folder in the documents folder, filled from the seed.
  std::string data = DataFolder().string() + "/";
  EXPECT_EQ(qbPaths.DataDir, data);
  EXPECT_EQ(qbPaths.Database, data + "Quillbar.qbdb");
  EXPECT_EQ(qbPaths.FlightDir, data + "Flights/");
  EXPECT_EQ(qbPaths.ConfigDir, data + "Config/");
  EXPECT_TRUE(qbtest::ReadFileBytes(DataFolder() / "Quillbar.qbdb") == SeedBookBytes());
  EXPECT_EQ(qbtest::ReadFileBytes(DataFolder() / "Config" / "Default.qbfg"), "seed settings");

  SaveGlobals();
  for (const auto &[section, name] : kAllValues) EXPECT_TRUE(Stored(section, name)) << section << "\\" << name;
  EXPECT_EQ(Stored(kSecVario, kValComPort), "4");
  EXPECT_EQ(Stored(kSecDesktop, kValSpeedBar), "1");
  EXPECT_EQ(Stored(kSecPolareFilter, kValFilterSpeed), "20.00, 60.00, 1.00");
  EXPECT_EQ(Stored(kSecPolareFilter, kValFilterVario), "-0.20, -10.00, 0.20");
  EXPECT_EQ(Stored(kSecPolareFilter, kValFilterRatio), "1.00, 10.00");
}

TEST_F(QBSetup, EveryValueRoundTrips) {
  fs::create_directories(root_ / "mydata" / "Flights");
  fs::create_directories(root_ / "mydata" / "Config");
  Store(kSecDesktop, kValDataDir, (root_ / "mydata").string());
  Store(kSecDesktop, kValDatabase, (root_ / "mydata" / "Log.qbdb").string());
  LoadGlobals(kKeyQuillbar);
  qbGlobalsT &g = Globals();
  g.LanguageDll = "QBWRESEN.DLL";
  g.SpeedBar = 2;
  g.IconSize = 0;
  g.StatusLine = 0;
  g.DefCntry = 49;
  g.StartPlace = 12;
  g.LandingPlace = 13;
  g.Scales = {2, 1, 3, 0, 2, 1, 2, 4};
  g.VarioType = 23;
  g.HandShake = 2;
  g.Monitor = 0;
  g.BufferSize = 4096;
  g.CharTimeout = 100;
  g.FuncTimeout = 2000;
  g.SendDelay = 0;
  g.OlcMode = 1;
  g.OlcCode = "AB12";
  g.GoogleEarthTrack = 3;
  g.PolarFilter.SpeedMin = 18.5;
  g.PolarFilter.SpeedMax = 55.25;
  g.PolarFilter.DynSpeed = 2;
  g.PolarFilter.SinkMax = -0.5;
  g.PolarFilter.SinkMin = -8;
  g.PolarFilter.DynSink = 0.3;
  g.PolarFilter.RatioMin = 2;
  g.PolarFilter.RatioMax = 12;
  g.PolarFilter.ElimCount = 2;
  Units() = {1, 1, 1, 2, 1, 3, 1};
  SetVarioPort(7);
  SaveGlobals();
  const qbGlobalsT saved = g;
  const pathSettingsT savedPaths = qbPaths;

  ReleaseGlobals();
  SetComPortLister([] { return std::vector<comPortEntryT>{{"COM2=<serial port>", 2}}; });
  LoadGlobals(kKeyQuillbar);
  EXPECT_TRUE(boxes_->boxes.empty());
  EXPECT_EQ(GetVarioPort(), 7);  // stored: no detection
  EXPECT_EQ(g.LanguageDll, saved.LanguageDll);
  EXPECT_EQ(PrimaryLangModule()->LanguageId(), 1033);
  EXPECT_EQ(g.SpeedBar, 2);
  EXPECT_EQ(g.IconSize, 0);
  EXPECT_EQ(g.StatusLine, 0);
  EXPECT_EQ(qbPaths.DataDir, (root_ / "mydata").string() + "/");
  EXPECT_EQ(qbPaths.Database, savedPaths.Database);
  EXPECT_EQ(qbPaths.FlightDir, (root_ / "mydata" / "Flights").string() + "/");
  EXPECT_EQ(qbPaths.ConfigDir, (root_ / "mydata" / "Config").string() + "/");
  EXPECT_EQ(g.DefCntry, 49);
  EXPECT_EQ(g.StartPlace, 12);
  EXPECT_EQ(g.LandingPlace, 13);
  const int scales[] = {g.Scales.Alti, g.Scales.Vario, g.Scales.Speed, g.Scales.Temp,
                        g.Scales.Time, g.Scales.PolVario, g.Scales.PolSpeed, g.Scales.Ratio};
  EXPECT_EQ(std::vector<int>(std::begin(scales), std::end(scales)), (std::vector<int>{2, 1, 3, 0, 2, 1, 2, 4}));
  EXPECT_EQ(g.VarioType, 23);
  EXPECT_EQ(g.HandShake, 2);
  EXPECT_EQ(g.Monitor, 0);
  EXPECT_EQ(g.BufferSize, 4096);
  EXPECT_EQ(g.CharTimeout, 100);
  EXPECT_EQ(g.FuncTimeout, 2000);
  EXPECT_EQ(g.SendDelay, 0);
  EXPECT_EQ(g.OlcMode, 1);
  EXPECT_EQ(g.OlcCode, "AB12");
  EXPECT_EQ(g.GoogleEarthTrack, 3);
  const polarFilterT &f = g.PolarFilter;
  EXPECT_EQ(std::vector<double>({f.SpeedMin, f.SpeedMax, f.DynSpeed, f.SinkMax, f.SinkMin, f.DynSink, f.RatioMin,
                                 f.RatioMax}),
            (std::vector<double>{18.5, 55.25, 2, -0.5, -8, 0.3, 2, 12}));
  EXPECT_EQ(f.ElimCount, 2);
  const qbUnitsT &u = Units();
  EXPECT_EQ(std::vector<int>({u.AltiUnit, u.VarioUnit, u.DistUnit, u.SpeedUnit, u.TempUnit, u.CoordFormat,
                              u.DateFormatSel}),
            (std::vector<int>{1, 1, 1, 2, 1, 3, 1}));
  EXPECT_EQ(GetDateFormat().ShortDateFormat, "mm/dd/yy");
}

TEST_F(QBSetup, GarbageAndOutOfRangeValuesGiveTheDefaults) {
  fs::create_directories(root_ / "d");
  Store(kSecDesktop, kValDataDir, (root_ / "d").string());
  Store(kSecDesktop, kValDatabase, (root_ / "d" / "x.qbdb").string());
  for (const auto &[section, name] : kAllValues) {
    if (std::string(name) == kValDataDir || std::string(name) == kValDatabase) continue;
    Store(section, name, std::string(name) == kValOlcCode ? "ABCDEFGH" : "no number");
  }
  // Numbers outside the choices each value offers.
  Store(kSecDesktop, kValSpeedBar, "3");
  Store(kSecUnits, kValUnitSpeed, "7");
  Store(kSecUnits, kValUnitCoord, "-1");
  Store(kSecScales, kValScaleRatio, "5");
  Store(kSecVario, kValVarioType, "256");
  Store(kSecVario, kValBufferSize, "70000");
  Store(kSecGoogleEarth, kValGoogleEarthTrack, "99999999999");
  int listed = 0;
  SetComPortLister([&] {
    ++listed;
    return std::vector<comPortEntryT>{{"COM5=<serial port>", 5}};
  });

  EXPECT_NO_THROW(LoadGlobals(kKeyQuillbar));
  const qbGlobalsT &g = Globals();
  const qbGlobalsT d;
  EXPECT_EQ(g.LanguageDll, "NO NUMBER");  // a bare name: taken, but no such module exists
  EXPECT_EQ(g.SpeedBar, d.SpeedBar);
  EXPECT_EQ(g.IconSize, d.IconSize);
  EXPECT_EQ(g.StatusLine, d.StatusLine);
  EXPECT_EQ(g.DefCntry, d.DefCntry);
  EXPECT_EQ(g.Scales.Speed, 0);
  EXPECT_EQ(g.Scales.Ratio, 0);
  EXPECT_EQ(g.VarioType, 0);
  EXPECT_EQ(g.BufferSize, 65520);
  EXPECT_EQ(g.Monitor, 1);
  EXPECT_EQ(g.GoogleEarthTrack, 0);
  EXPECT_EQ(g.OlcCode, "ABCDE");  // a text: kept to 5 characters
  EXPECT_EQ(GetVarioPort(), 5);  // not a number: the port is detected
  EXPECT_EQ(listed, 1);
  EXPECT_EQ(Units().SpeedUnit, 0);
  EXPECT_EQ(Units().CoordFormat, 0);
  EXPECT_EQ(g.PolarFilter.SpeedMin, 20);
  EXPECT_EQ(g.PolarFilter.SinkMin, -10);
  EXPECT_EQ(g.PolarFilter.ElimCount, 0);
  ASSERT_EQ(boxes_->boxes.size(), 1u);  // only the language module "NO NUMBER" cannot be found
  EXPECT_NE(boxes_->boxes[0].text.find("'NO NUMBER'"), std::string::npos) << boxes_->boxes[0].text;
}

TEST_F(QBSetup, LanguageModuleNames) {
  struct Case {
    const char *stored;
    const char *name;
  };
  const Case cases[] = {
      {"qbw432ge.dll", "QBWRESGE.DLL"},
      {"QbWResEn.Dll", "QBWRESEN.DLL"},
      {"../QBWResEN.dll", "QBWRESGE.DLL"},
      {"/tmp/QBWResEN.dll", "QBWRESGE.DLL"},
      {"..\\..\\evil.dll", "QBWRESGE.DLL"},
      {"..", "QBWRESGE.DLL"},
      {"QBWResEN.dll.and.more.text", "QBWRESEN.DLL.AND.MOR"},
  };
  for (const auto &c : cases) {
    Store(kSecDesktop, kValLanguageDll, c.stored);
    Store(kSecDesktop, kValDatabase, (root_ / "x.qbdb").string());
    LoadGlobals(kKeyQuillbar);
    EXPECT_EQ(Globals().LanguageDll, c.name) << c.stored;
    ReleaseGlobals();
  }
}

TEST_F(QBSetup, HelpBookFollowsTheLanguage) {
  Store(kSecDesktop, kValDatabase, (root_ / "x.qbdb").string());
  qbtest::WriteFileBytes(program_ / "QBWResEN.htb", "en");
  LoadGlobals(kKeyQuillbar);
  EXPECT_EQ(Globals().HelpFile, (program_ / "QBWResEN.htb").string());  // German missing: English
  ReleaseGlobals();
  qbtest::WriteFileBytes(program_ / "qbwresge.HTB", "ge");
  LoadGlobals(kKeyQuillbar);
  EXPECT_EQ(Globals().HelpFile, (program_ / "qbwresge.HTB").string());
}

TEST_F(QBSetup, MachineVersionIsCopiedToTheUser) {
  Store(kSecDesktop, kValDatabase, (root_ / "x.qbdb").string());
  Store(kSecRoot, kValVersion, "4.50");
  qbtest::WriteFileBytes(program_ / "Quillbar.conf", "Version=4.57\n");
  LoadGlobals(kKeyQuillbar);
  EXPECT_EQ(Stored(kSecRoot, kValVersion), "4.57");
  ReleaseGlobals();
  fs::remove(program_ / "Quillbar.conf");
  LoadGlobals(kKeyQuillbar);
  EXPECT_EQ(Stored(kSecRoot, kValVersion), "");
}

TEST_F(QBSetup, ShippedMachineSettingsNameTheProgramsVersion) {
  fs::copy_file(qbtest::SourceDir() / "data" / "Quillbar.conf", program_ / "Quillbar.conf");
  qbIniFileT ini(kKeyQuillbar);
  EXPECT_EQ(ini.ReadMachine(kSecRoot, kValVersion), ShortVersion(ProgramFileVersion()));
}

TEST_F(QBSetup, ALogBookWithoutDataFolderCreatesNothing) {
  fs::create_directories(root_ / "conv");
  Store(kSecDesktop, kValDatabase, (root_ / "conv" / "Quillbar.qbdb").string());
  LoadGlobals(kKeyQuillbar);
  EXPECT_FALSE(fs::exists(DataFolder()));
  EXPECT_EQ(qbPaths.Database, (root_ / "conv" / "Quillbar.qbdb").string());
  // The log book's folder serves as the data folder, not the root folder.
  EXPECT_EQ(qbPaths.DataDir, (root_ / "conv").string() + "/");
  EXPECT_EQ(qbPaths.FlightDir, qbPaths.DataDir);
}

TEST_F(QBSetup, VanishedFoldersFallBackToTheDataFolder) {
  fs::create_directories(root_ / "data" / "Config");
  Store(kSecDesktop, kValDataDir, (root_ / "data").string() + "\\");
  Store(kSecDesktop, kValDatabase, (root_ / "data" / "Quillbar.qbdb").string());
  Store(kSecDesktop, kValFlightDir, (root_ / "gone").string());
  LoadGlobals(kKeyQuillbar);
  std::string data = (root_ / "data").string() + "/";
  EXPECT_EQ(qbPaths.DataDir, data);  // a stored "\" reads as a folder separator
  EXPECT_EQ(qbPaths.FlightDir, data);
  EXPECT_EQ(qbPaths.ConfigDir, data + "Config/");
}

TEST_F(QBSetup, FirstStartCopyNeverOverwrites) {
  fs::create_directories(DataFolder());
  qbtest::WriteFileBytes(DataFolder() / "Quillbar.qbdb", "my flights");
  LoadGlobals(kKeyQuillbar);
  EXPECT_TRUE(boxes_->boxes.empty());
  EXPECT_EQ(qbtest::ReadFileBytes(DataFolder() / "Quillbar.qbdb"), "my flights");
  EXPECT_EQ(qbtest::ReadFileBytes(DataFolder() / "Config" / "Default.qbfg"), "seed settings");
}

// A first start whose data folder or log book cannot be made: one box in
// the program's language names the folder or the log book and why, and
// nothing else; the settings after it are read on and kept at the close;
// no log book is named.
TEST_F(QBSetup, ADataFolderOrLogBookThatCannotBeMadeIsToldAloneAndTheReadingGoesOn) {
  const fs::path docs = home_.path() / "Documents";
  const std::string data = DataFolder().string();
  // The log book's name leads under a file: its copy cannot be written.
  const auto unwritableBook = [&] {
    fs::create_directories(DataFolder());
    qbtest::WriteFileBytes(root_.path() / "file", "not a folder");
    fs::create_symlink(root_.path() / "file" / "book.qbdb", DataFolder() / "Quillbar.qbdb");
  };
  const struct {
    const char *name;
    const char *module;
    std::function<void()> spoil;
    std::vector<std::string> says;  // in this order, the first at the start, the last at the end
  } rows[] = {
      {"no seed", "QBWRESEN.DLL", [&] { fs::remove_all(seed_); },
       {"Quillbar's data folder '" + data + "' could not be created: the folder '" + seed_.string() +
        "' that it is filled from is missing."}},
      {"no seed", "QBWRESGE.DLL", [&] { fs::remove_all(seed_); },
       {"Der Datenordner '" + data + "' von Quillbar konnte nicht angelegt werden: der Ordner '" + seed_.string() +
        "', aus dem er gefüllt wird, fehlt."}},
      {"a file in place of the documents folder", "QBWRESEN.DLL",
       [&] { qbtest::WriteFileBytes(docs, "not a folder"); },
       {"Quillbar's data folder could not be created in your documents folder '" + docs.string() +
        "': a file stands there or on the way there, not a folder."}},
      {"a file in place of the data folder", "QBWRESGE.DLL",
       [&] {
         fs::create_directories(docs);
         qbtest::WriteFileBytes(DataFolder(), "not a folder");
       },
       {"Der Datenordner '" + data + "' von Quillbar konnte nicht angelegt werden: ",
        "die Datei '" + data + "' steht dort, wo ein Ordner angelegt werden muss."}},
      {"a file in place of the data folder", "QBWRESEN.DLL",
       [&] {
         fs::create_directories(docs);
         qbtest::WriteFileBytes(DataFolder(), "not a folder");
       },
       {"Quillbar's data folder '" + data + "' could not be created: the file '" + data +
        "' stands where a folder must be created."}},
      {"a file in place of its flight folder", "QBWRESEN.DLL",
       [&] {
         fs::create_directories(DataFolder());
         qbtest::WriteFileBytes(DataFolder() / "Flights", "not a folder");
       },
       {"Quillbar's data folder '" + data + "' could not be created: the file '" + data +
        "/Flights' stands where a folder must be created."}},
      {"a link to nothing in place of the data folder", "QBWRESGE.DLL",
       [&] {
         fs::create_directories(docs);
         fs::create_symlink("lost", DataFolder());
       },
       {"Der Datenordner '" + data + "' von Quillbar konnte nicht angelegt werden: der Name '" + data +
        "' ist eine Verknüpfung auf '" + (docs / "lost").string() + "', wo nichts vorhanden ist."}},
      {"a file in place of the seed folder", "QBWRESGE.DLL",
       [&] {
         fs::remove_all(seed_);
         qbtest::WriteFileBytes(seed_, "not a folder");
       },
       {"Der Datenordner '" + data + "' von Quillbar konnte nicht angelegt werden: an Stelle des Ordners '" +
        seed_.string() + "', aus dem er gefüllt wird, steht eine Datei."}},
      {"a file in place of the seed folder", "QBWRESEN.DLL",
       [&] {
         fs::remove_all(seed_);
         qbtest::WriteFileBytes(seed_, "not a folder");
       },
       {"Quillbar's data folder '" + data + "' could not be created: the folder '" + seed_.string() +
        "' that it is filled from is a file, not a folder."}},
      {"a log book that cannot be written", "QBWRESGE.DLL", unwritableBook,
       {"Das Flugbuch '" + data + "/Quillbar.qbdb' konnte nicht angelegt werden: ",
        ".\nQuillbar startet ohne Flugbuch und legt es beim nächsten Start neu an."}},
      {"a log book that cannot be written", "QBWRESEN.DLL", unwritableBook,
       {"The log book '" + data + "/Quillbar.qbdb' could not be created: ",
        ".\nQuillbar starts without a log book and creates it at the next start."}},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(std::string(r.name) + " " + r.module);
    Store(kSecDesktop, kValLanguageDll, r.module);
    Store(kSecUnits, kValUnitAlti, "1");
    r.spoil();
    LoadGlobals(kKeyQuillbar);
    ASSERT_EQ(boxes_->boxes.size(), 1u);
    const std::string &text = boxes_->boxes[0].text;
    std::size_t at = 0;
    for (const std::string &part : r.says) {
      at = text.find(part, at);
      ASSERT_NE(at, std::string::npos) << "'" << part << "' in:\n" << text;
    }
    EXPECT_TRUE(text.starts_with(r.says.front())) << text;
    EXPECT_TRUE(text.ends_with(r.says.back())) << text;
    // Only the system's words of a failure without a text of its own are
    // between the parts; no routine is named.
    EXPECT_EQ(text.find("ERROR"), std::string::npos) << text;
    EXPECT_EQ(boxes_->boxes[0].icon, MsgIconET::miErrorEC);
    EXPECT_EQ(Globals().LanguageDll, r.module);
    EXPECT_EQ(Units().AltiUnit, 1);  // read after the failure
    EXPECT_EQ(qbPaths.Database, "");
    // No "system error N": every reason has words of the program.
    EXPECT_EQ(text.find("system error"), std::string::npos) << text;
    EXPECT_EQ(text.find("Systemfehler"), std::string::npos) << text;
    SaveGlobals();
    EXPECT_EQ(Stored(kSecUnits, kValUnitAlti), "1");

    boxes_->boxes.clear();
    ReleaseGlobals();
    ReleaseLanguage();
    Units() = qbUnitsT();
    qbPaths = {};
    fs::remove_all(docs);
    fs::remove(root_.path() / "file");
    if (!fs::is_directory(seed_)) fs::remove(seed_);
    fs::create_directories(seed_ / "Config");
    fs::create_directories(seed_ / "Flights");
    PutSeedBook();

    ExpectGoodStartsAfterAFailedOne();
    Units() = qbUnitsT();
    fs::remove(ConfFile());
    fs::remove_all(docs);
  }
}

// A seed whose file cannot be read (a run-time tree that lost the empty log
// book, a package's link to nothing, a file larger than the program reads
// of it, a log book that is none of the program's or lacks one of its
// tables): one box names the
// seed's file and why in a reader's words, never in those of a failed
// write; the folder of the default files is named, no folder of the data
// folder nor a log book, nothing is copied as the log book, and the
// settings keep none of them, so that the next start tries again and says
// the same; once a good seed is back, the next start makes the log book.
// The user's own log book standing in the data folder needs no seed.
TEST_F(QBSetup, ASeedFileThatCannotBeReadIsNamedWithAReadersReason) {
  using K = qbtest::StandInFile::KindET;
  const fs::path book = seed_ / "Quillbar.qbdb";
  const fs::path other = seed_ / "Config" / "Default.qbfg";
  const std::string bookGE = "Das leere Flugbuch '" + book.string() +
                             "', das Quillbar für den ersten Start mitbringt, kann nicht gelesen werden: ";
  const std::string bookEndGE =
      ".\nQuillbar startet ohne Flugbuch. Installieren Sie Quillbar neu, damit der nächste Start das Flugbuch anlegt.";
  const std::string bookEN =
      "The empty log book '" + book.string() + "' that Quillbar brings for its first start cannot be read: ";
  const std::string bookEndEN =
      ".\nQuillbar starts without a log book. Install Quillbar again so that the next start creates the log book.";
  const std::string otherGE = "Die Datei '" + other.string() +
                              "', die Quillbar für seinen Datenordner mitbringt, kann nicht gelesen werden: ";
  const std::string otherEndGE =
      ".\nQuillbar startet ohne Flugbuch. Installieren Sie Quillbar neu, damit der nächste Start den Datenordner "
      "füllt.";
  const std::string otherEN =
      "The file '" + other.string() + "' that Quillbar brings for its data folder cannot be read: ";
  const std::string otherEndEN =
      ".\nQuillbar starts without a log book. Install Quillbar again so that the next start fills the data folder.";
  std::unique_ptr<qbtest::StandInFile> standIn;
  const auto put = [&](const fs::path &file, K kind) {
    fs::remove(file);
    standIn = std::make_unique<qbtest::StandInFile>(file, kind, "SQLite format 3", 64 * 1024 * 1024);
  };
  const auto linkToNothing = [](const fs::path &file) {
    fs::remove(file);
    fs::create_symlink("gone/" + file.filename().string(), file);
  };
  const auto holding = [&](const std::string &bytes) {
    return [&, bytes] {
      fs::remove(book);
      qbtest::WriteFileBytes(book, bytes);
    };
  };
  // A database of the engine, but another program's: no flight table.
  const auto anotherDatabase = [&] {
    fs::remove(book);
    db::Database other;
    other.SetFileName(book);
    other.CreateDatabaseFile();
    other.Connect();
    other.Execute("CREATE TABLE Contacts (Name CHAR(40), Phone CHAR(20))");
  };
  const std::string cutShort = SeedBookBytes().substr(0, SeedBookBytes().size() / 2);
  struct seedRowT {
    std::string name;
    const char *module;
    std::function<void()> spoil;
    std::string says;  // empty: no box, the data folder named
  };
  std::vector<seedRowT> rows = {
      {"no log book", "QBWRESGE.DLL", [&] { fs::remove(book); }, bookGE + "die Datei ist nicht vorhanden" + bookEndGE},
      {"no log book", "QBWRESEN.DLL", [&] { fs::remove(book); }, bookEN + "the file does not exist" + bookEndEN},
      {"the log book a link to nothing", "QBWRESGE.DLL", [&] { linkToNothing(book); },
       bookGE + "der Name ist eine Verknüpfung auf '" + (seed_ / "gone" / "Quillbar.qbdb").string() +
           "', wo nichts vorhanden ist" + bookEndGE},
      {"the log book above the bound", "QBWRESGE.DLL", [&] { put(book, K::kOversized); },
       bookGE + "die Datei enthält mehr als die 67108864 Bytes, die Quillbar von ihr liest" + bookEndGE},
      {"the log book above the bound", "QBWRESEN.DLL", [&] { put(book, K::kOversized); },
       bookEN + "the file holds more than the 67108864 bytes that Quillbar reads of it" + bookEndEN},
      {"the log book a folder", "QBWRESEN.DLL", [&] { put(book, K::kFolder); },
       bookEN + "a folder stands under that name, not a file" + bookEndEN},
      {"the log book a FIFO", "QBWRESGE.DLL", [&] { put(book, K::kFifo); },
       bookGE + "das ist keine gewöhnliche Datei, sondern ein Gerät, eine benannte Pipe (FIFO) oder ein Socket" +
           bookEndGE},
      {"the log book empty", "QBWRESGE.DLL", holding(""),
       bookGE + "die Datei ist leer; sie ist keine Datenbankdatei" + bookEndGE},
      {"the log book empty", "QBWRESEN.DLL", holding(""),
       bookEN + "the file is empty; it is no database file" + bookEndEN},
      {"the log book a text", "QBWRESGE.DLL", holding("Quillbar log book\n"),
       bookGE + "die Datei ist keine Datenbankdatei" + bookEndGE},
      {"the log book another program's database", "QBWRESGE.DLL", anotherDatabase,
       bookGE + "die Datei ist eine Datenbank, aber kein Flugbuch von Quillbar (sie enthält keine Flugtabelle)" +
           bookEndGE},
      {"the log book another program's database", "QBWRESEN.DLL", anotherDatabase,
       bookEN + "the file is a database, but no log book of Quillbar (it holds no flight table)" + bookEndEN},
      {"the log book cut short", "QBWRESEN.DLL", holding(cutShort), bookEN + "the file is damaged" + bookEndEN},
      {"another file a link to nothing", "QBWRESEN.DLL", [&] { linkToNothing(other); },
       otherEN + "the name is a link to '" + (seed_ / "Config" / "gone" / "Default.qbfg").string() +
           "', where nothing exists" + otherEndEN},
      {"another file above the bound", "QBWRESGE.DLL", [&] { put(other, K::kOversized); },
       otherGE + "die Datei enthält mehr als die 67108864 Bytes, die Quillbar von ihr liest" + otherEndGE},
      {"no log book beside the user's own", "QBWRESGE.DLL",
       [&] {
         fs::remove(book);
         fs::create_directories(DataFolder());
         qbtest::WriteFileBytes(DataFolder() / "Quillbar.qbdb", "my flights");
       },
       ""},
  };
  // A log book without one of the tables that the log book's open opens,
  // each in both languages, and without two of them: copied, it would fail
  // every start after it.
  for (const std::string &table : qbtest::EveryLogBookTable())
    for (const bool english : {false, true})
      rows.push_back({"the log book without " + table, english ? "QBWRESEN.DLL" : "QBWRESGE.DLL",
                      holding(qbtest::LogBookWithout(SeedBookBytes(), {table})),
                      (english ? bookEN : bookGE) + qbtest::SeedWithoutTableReason(table, english) +
                          (english ? bookEndEN : bookEndGE)});
  const std::string withoutTwo = qbtest::LogBookWithout(SeedBookBytes(), {"QBPOLAR", "QBPLACE"});
  rows.push_back({"the log book without two tables", "QBWRESGE.DLL", holding(withoutTwo),
                  bookGE + "die Datei ist ein Flugbuch von Quillbar, aber ihm fehlen die Tabellen QBPLACE, QBPOLAR" +
                      bookEndGE});
  rows.push_back({"the log book without two tables", "QBWRESEN.DLL", holding(withoutTwo),
                  bookEN + "the file is a log book of Quillbar, but its tables QBPLACE, QBPOLAR are missing" +
                      bookEndEN});
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name + " " + r.module);
    Store(kSecDesktop, kValLanguageDll, r.module);
    r.spoil();
    for (int start = 1; start <= 2; ++start) {
      SCOPED_TRACE("start " + std::to_string(start));
      LoadGlobals(kKeyQuillbar);
      EXPECT_EQ(qbPaths.DefaultDir, program_.string() + "/Default");
      if (r.says.empty()) {
        EXPECT_TRUE(boxes_->boxes.empty()) << boxes_->boxes[0].text;
        EXPECT_EQ(qbPaths.Database, DataFolder().string() + "/Quillbar.qbdb");
        EXPECT_EQ(qbtest::ReadFileBytes(DataFolder() / "Quillbar.qbdb"), "my flights");
        EXPECT_EQ(NoDataFolderText(), "");
        break;
      }
      ASSERT_EQ(boxes_->boxes.size(), 1u);
      EXPECT_EQ(boxes_->boxes[0].text, r.says);
      EXPECT_EQ(boxes_->boxes[0].icon, MsgIconET::miErrorEC);
      EXPECT_EQ(NoDataFolderText(), r.says);
      EXPECT_EQ(qbPaths.DataDir, "");
      EXPECT_EQ(qbPaths.Database, "");
      EXPECT_EQ(qbPaths.FlightDir, "");
      EXPECT_EQ(qbPaths.ConfigDir, "");
      std::error_code ec;
      EXPECT_FALSE(fs::exists(fs::symlink_status(DataFolder() / "Quillbar.qbdb", ec)));
      SaveGlobals();
      EXPECT_EQ(Stored(kSecDesktop, kValDataDir), "");
      EXPECT_EQ(Stored(kSecDesktop, kValDatabase), "");
      boxes_->boxes.clear();
      ReleaseGlobals();
      ReleaseLanguage();
    }

    boxes_->boxes.clear();
    ReleaseGlobals();
    ReleaseLanguage();
    qbPaths = {};
    standIn.reset();
    fs::remove_all(seed_);
    fs::create_directories(seed_ / "Config");
    fs::create_directories(seed_ / "Flights");
    PutSeedBook();
    qbtest::WriteFileBytes(other, "seed settings");
    if (!r.says.empty()) ExpectGoodStartsAfterAFailedOne();
    fs::remove(ConfFile());
    fs::remove_all(home_.path() / "Documents");
  }
}

// The folder the program runs in, for the lifetime of the object.
class ScopedCurrentFolder {
 public:
  explicit ScopedCurrentFolder(const fs::path &folder) : before_(fs::current_path()) { fs::current_path(folder); }
  ~ScopedCurrentFolder() { fs::current_path(before_); }
  ScopedCurrentFolder(const ScopedCurrentFolder &) = delete;
  ScopedCurrentFolder &operator=(const ScopedCurrentFolder &) = delete;

 private:
  fs::path before_;
};

// After a first start that named no flight folder, a download is refused
// before the instrument is read, in the box the start showed; nothing is
// written into the folder the program runs in.
TEST_F(QBSetup, ADownloadWithoutAFlightFolderIsRefusedWithTheStartsBox) {
  const fs::path docs = home_.path() / "Documents";
  const struct {
    const char *name;
    std::function<void()> spoil;
  } rows[] = {
      {"a file in place of the documents folder", [&] { qbtest::WriteFileBytes(docs, "not a folder"); }},
      {"a seed without its log book", [&] { fs::remove(seed_ / "Quillbar.qbdb"); }},
  };
  int downloads = 0;
  instRoutinesT standIn;
  standIn.download = [&](instMemRecT &mem) {
    ++downloads;
    mem.SetText("memory of the instrument");
    return 0;
  };
  RegisterInstFamily(InstFamilyET::ifL000EC, standIn);
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    r.spoil();
    LoadGlobals(kKeyQuillbar);
    ASSERT_EQ(boxes_->boxes.size(), 1u);
    const std::string told = boxes_->boxes[0].text;
    EXPECT_EQ(qbPaths.FlightDir, "");
    EXPECT_EQ(qbPaths.DefaultDir, program_.string() + "/Default");
    boxes_->boxes.clear();

    Globals().VarioType = 12;  // an L000 type
    qbtest::TempDir running;
    {
      ScopedCurrentFolder in(running.path());
      ReceiveFlights(false);
    }
    EXPECT_EQ(downloads, 0);
    ASSERT_EQ(boxes_->boxes.size(), 1u);
    EXPECT_EQ(boxes_->boxes[0].text, told);
    EXPECT_EQ(boxes_->boxes[0].icon, MsgIconET::miErrorEC);
    EXPECT_TRUE(fs::is_empty(running.path()));

    boxes_->boxes.clear();
    ReleaseGlobals();
    ReleaseLanguage();
    qbPaths = {};
    fs::remove(ConfFile());
    fs::remove_all(docs);
    PutSeedBook();
  }
  RegisterInstFamily(InstFamilyET::ifL000EC, {});
}

TEST_F(QBSetup, PolarFilterTextsKeepWhatTheyLack) {
  Store(kSecDesktop, kValDatabase, (root_ / "x.qbdb").string());
  Store(kSecPolareFilter, kValFilterSpeed, "25.5, 70");
  Store(kSecPolareFilter, kValFilterVario, ", -9");
  LoadGlobals(kKeyQuillbar);
  const polarFilterT &f = Globals().PolarFilter;
  EXPECT_EQ(f.SpeedMin, 25.5);
  EXPECT_EQ(f.SpeedMax, 70);
  EXPECT_EQ(f.DynSpeed, 1.0);
  EXPECT_EQ(f.SinkMax, -0.2);
  EXPECT_EQ(f.SinkMin, -9);
  SaveGlobals();
  EXPECT_EQ(Stored(kSecPolareFilter, kValFilterSpeed), "25.50, 70.00, 1.00");
  EXPECT_EQ(Stored(kSecPolareFilter, kValFilterVario), "-0.20, -9.00, 0.20");
}

// The save at the close while another program (the converter naming its
// new log book, the user editing the file) wrote the same file during the
// run: a value the run changed is written, one it did not change keeps
// what the other program wrote, and one the file lacked is written where
// the file still lacks it.
TEST_F(QBSetup, ASaveKeepsWhatAnotherProgramWroteDuringTheRun) {
  const std::string data = (root_ / "data").string() + "/";
  fs::create_directories(data);
  const struct {
    const char *name;
    const char *section, *setting;
    std::optional<std::string> before;  // in the file at the start
    std::function<void()> run;          // what the run changes; null: nothing
    std::optional<std::string> other;   // what the other program writes meanwhile
    std::string after;
  } rows[] = {
      {"the converter's log book", kSecDesktop, kValDatabase, data + "Other.qbdb", nullptr, data + "Quillbar.qbdb",
       data + "Quillbar.qbdb"},
      {"a unit changed by hand", kSecUnits, kValUnitAlti, "0", nullptr, "1", "1"},
      {"a value set by hand where the file had none", kSecDesktop, kValStatusLine, std::nullopt, nullptr, "0", "0"},
      {"a value the run changed", kSecDesktop, kValSpeedBar, "1", [] { Globals().SpeedBar = 2; }, std::nullopt, "2"},
      {"a value both changed", kSecUnits, kValUnitSpeed, "0", [] { Units().SpeedUnit = 1; }, "2", "1"},
      {"a value the file lacked", kSecDesktop, kValIconSize, std::nullopt, nullptr, std::nullopt, "1"},
      {"a value read as it did not stand", kSecPolareFilter, kValFilterRatio, "2", nullptr, std::nullopt,
       "2.00, 10.00"},
  };
  Store(kSecDesktop, kValDataDir, data);
  for (const auto &r : rows)
    if (r.before) Store(r.section, r.setting, *r.before);
  LoadGlobals(kKeyQuillbar);
  for (const auto &r : rows) {
    if (r.run) r.run();
    if (r.other) Store(r.section, r.setting, *r.other);
  }
  SaveGlobals();
  for (const auto &r : rows) EXPECT_EQ(Stored(r.section, r.setting), r.after) << r.name;
}

TEST_F(QBSetup, DateFormatFollowsTheUnitsChoice) {
  Units().DateFormatSel = 0;
  ApplyDateFormat();
  EXPECT_EQ(GetDateFormat().ShortDateFormat, "dd.mm.yy");
  EXPECT_EQ(GetDateFormat().LongDateFormat, "dd.mmm.yyyy");
  EXPECT_EQ(GetDateFormat().DateSeparator, '.');
  Units().DateFormatSel = 1;
  ApplyDateFormat();
  EXPECT_EQ(GetDateFormat().ShortDateFormat, "mm/dd/yy");
  EXPECT_EQ(GetDateFormat().DateSeparator, '/');
  Units().DateFormatSel = 2;
  ApplyDateFormat();
  qbDateFormatT system = SystemDateFormat();
  EXPECT_EQ(GetDateFormat().ShortDateFormat, system.ShortDateFormat);
  EXPECT_EQ(GetDateFormat().LongDateFormat, system.LongDateFormat);
}

TEST_F(QBSetup, SystemDateFormatComesFromTheEnvironment) {
  qbtest::ScopedEnv env;
  env.Set("LC_ALL", "C");
  qbDateFormatT c = SystemDateFormat();
  EXPECT_EQ(c.ShortDateFormat, "mm/dd/yy");
  EXPECT_EQ(c.LongDateFormat, "mmm/dd/yyyy");
  EXPECT_EQ(c.DateSeparator, '/');
}

TEST_F(QBSetup, EditionValue) {
  EXPECT_EQ(ReadEditionValue(kKeyQuillbar), std::nullopt);
  for (const auto &[text, value] : std::vector<std::pair<std::string, std::optional<long long>>>{
           {"1", 1}, {" 1 ", 1}, {"2", 2}, {"0", 0}, {"one", std::nullopt}}) {
    Store(kSecRoot, kValEdition, text);
    EXPECT_EQ(ReadEditionValue(kKeyQuillbar), value) << text;
  }
  EXPECT_EQ(ReadEditionValue("no key"), std::nullopt);
  Store(kSecRoot, kValEdition, "1");
  productIdentityT second = MakeProductIdentity(ReadEditionValue(kKeyQuillbar), "4.57.0.1");
  EXPECT_TRUE(second.SecondEdition);
}

// ---- qbIniFileT --------------------------------------------------------------

TEST_F(QBSetup, TypedValues) {
  qbIniFileT ini(kKeyQuillbar);
  ini.WriteInteger("S", "I", -42);
  ini.WriteBool("S", "B", true);
  ini.WriteFloat("S", "F", 0.1);
  EXPECT_EQ(ini.Read("S", "I"), "-42");
  EXPECT_EQ(ini.Read("S", "B"), "1");
  EXPECT_EQ(ini.Read("S", "F"), "0.1");
  EXPECT_EQ(ini.ReadInteger("S", "I", 0), -42);
  EXPECT_TRUE(ini.ReadBool("S", "B", false));
  EXPECT_EQ(ini.ReadFloat("S", "F", 0), 0.1);
  ini.WriteString("S", "T", "2");
  EXPECT_TRUE(ini.ReadBool("S", "T", false));  // any integer but 0
  ini.WriteString("S", "T", "yes");
  EXPECT_FALSE(ini.ReadBool("S", "T", false));
  EXPECT_TRUE(ini.ReadBool("S", "T", true));
  ini.WriteString("S", "T", "4294967296");
  EXPECT_EQ(ini.ReadInteger("S", "T", 9), 9);
  EXPECT_EQ(ini.ReadString("S", "Missing", "def"), "def");
}

TEST_F(QBSetup, FloatLists) {
  qbIniFileT ini(kKeyQuillbar);
  ini.WriteFloats("S", "L", {20, 0.5, -1.25e-7, 123456789});
  EXPECT_EQ(ini.Read("S", "L"), "20,0.5,-1.25e-07,1.23457e+08");
  std::vector<double> v(3, 9);
  ini.WriteString("S", "L", "1.5, 2.5");  // the blank after the comma makes an empty piece
  ini.ReadFloats("S", "L", v);
  EXPECT_EQ(v, (std::vector<double>{1.5, 9, 2.5}));
  std::vector<double> w(2, 9);
  ini.WriteString("S", "L", "x,3 4");
  ini.ReadFloats("S", "L", w);
  EXPECT_EQ(w, (std::vector<double>{9, 3}));
  // A value typed by hand with the locale's separator reads too.
  CnvLocaleT old = GetCnvLocale(), semicolon = old;
  semicolon.DecimalSeparator = ';';
  SetCnvLocale(semicolon);
  ini.WriteString("S", "L", "2;5,7.5");
  ini.ReadFloats("S", "L", w);
  EXPECT_EQ(w, (std::vector<double>{2.5, 7.5}));
  SetCnvLocale(old);
}

TEST_F(QBSetup, Rectangles) {
  qbIniFileT ini(kKeyQuillbar);
  qbRectT r{1, 2, 3, 4};
  ini.WriteRect("S", "R", {-10, 20, 300, 400});
  EXPECT_EQ(ini.Read("S", "R"), "-10,20,300,400");
  ini.ReadRect("S", "R", r);
  EXPECT_EQ(r, (qbRectT{-10, 20, 300, 400}));
  ini.WriteString("S", "R", "10,20");
  ini.ReadRect("S", "R", r);
  EXPECT_EQ(r, (qbRectT{10, 20, 300, 400}));
  ini.WriteString("S", "R", "a 5,,7");
  ini.ReadRect("S", "R", r);
  EXPECT_EQ(r, (qbRectT{10, 5, 300, 7}));
  ini.ReadRect("S", "Missing", r);
  EXPECT_EQ(r, (qbRectT{10, 5, 300, 7}));
}

TEST_F(QBSetup, Fonts) {
  qbIniFileT ini(kKeyQuillbar);
  qbFontT font{"DejaVu Sans", 10, qbFontT::fsBold | qbFontT::fsItalic, 0x0000FF, 0};
  ini.WriteFont("S", "F", &font);
  EXPECT_EQ(ini.Read("S", "F"), "DejaVu Sans, 10, 3, 255, 0");
  qbFontT back;
  ini.ReadFont("S", "F", &back);
  EXPECT_EQ(back, font);
  ini.WriteString("S", "F", "Liberation Serif, 12");
  ini.ReadFont("S", "F", &back);
  EXPECT_EQ(back, (qbFontT{"Liberation Serif", 12, 3, 255, 0}));
  ini.WriteFont("S", "G", nullptr);
  EXPECT_FALSE(ini.ValueExists("S", "G"));
  ini.ReadFont("S", "F", nullptr);
}

TEST_F(QBSetup, GridColumnLayouts) {
  qbIniFileT ini(kKeyQuillbar);
  qbGridLayoutT grid{"dgFlight", 0, {{"FLNR", true, false, 40}, {"FLDATE", true, true, 80}, {"FLMEMO", false, false, 200}},
                     {{1, 90, true}, {0, 45, false}, {2, 10, true}}};
  ini.WriteGridColumns(kSecDatabase, grid, 17);
  EXPECT_EQ(ini.Read("Database\\dgFlight", "recNr"), "17");
  EXPECT_EQ(ini.Read("Database\\dgFlight\\Col0", "Field"), "FLDATE");
  EXPECT_EQ(ini.Read("Database\\dgFlight\\Col0", "Index"), "1");
  EXPECT_EQ(ini.Read("Database\\dgFlight\\Col0", "Sort"), "1");
  EXPECT_EQ(ini.Read("Database\\dgFlight\\Col1", "Sort"), std::nullopt);
  EXPECT_EQ(ini.Read("Database\\dgFlight\\Col1", "Visible"), "0");
  EXPECT_FALSE(ini.SectionExists("Database\\dgFlight\\Col2"));  // its field is hidden

  qbGridLayoutT fresh{"dgFlight", 5, {{"FLNR", true, true, 40}, {"FLDATE", true, false, 80}, {"FLMEMO", false, false, 200}}, {}};
  EXPECT_EQ(ini.ReadGridColumns(kSecDatabase, fresh), 17);
  ASSERT_EQ(fresh.Columns.size(), 3u);
  EXPECT_EQ(fresh.Columns[0].Field, 1);
  EXPECT_EQ(fresh.Columns[0].Width, 90);
  EXPECT_EQ(fresh.Columns[1].Field, 0);
  EXPECT_FALSE(fresh.Columns[1].Visible);
  EXPECT_EQ(fresh.Columns[2].Field, 2);  // nothing stored: as rebuilt
  EXPECT_EQ(fresh.Columns[2].Width, 200);
  EXPECT_FALSE(fresh.Columns[2].Visible);
  EXPECT_TRUE(fresh.Fields[1].Sort);
  EXPECT_FALSE(fresh.Fields[0].Sort);

  ini.WriteString("Database\\dgFlight\\Col0", "Index", "-7");  // beyond the fields
  ini.WriteString("Database\\dgFlight\\Col1", "Index", "-2");
  EXPECT_EQ(ini.ReadGridColumns(kSecDatabase, fresh), 17);
  EXPECT_EQ(fresh.Columns[0].Field, 0);
  EXPECT_EQ(fresh.Columns[1].Field, 2);

  qbGridLayoutT other{"dgPilot", 3, {{"PINR", true, false, 30}}, {}};
  EXPECT_EQ(ini.ReadGridColumns(kSecDatabase, other), 3);
  EXPECT_EQ(other.Columns.size(), 1u);
}

// What may stand under the name of the user's settings file. The start
// neither hangs (a FIFO), nor crashes (a filter of 100,000 conditions),
// nor reads what is no settings file; a file it refuses is named with the
// reason in the program's language (German, the default, since the chosen
// language is in the file) and is never written over. A value that the
// file marks unchangeable ("!DataDir") is reported when the settings are
// saved, and the other values are saved.
TEST_F(QBSetup, ASettingsFileThatCannotBeUsedIsNamedAndLeftAsItIs) {
  const fs::path file = ConfFile();
  fs::create_directories(file.parent_path());
  const std::string settings = "[Desktop]\nSpeedBar=2\n";
  const std::string longFilter = qbtest::HundredThousandConditionFilter();
  using K = qbtest::StandInFile::KindET;
  const struct {
    const char *name;
    std::optional<K> standIn;  // else the file holds `text`
    std::string text;
    const char *box;        // what the box at the start names besides the file; null: no box
    const char *saveError;  // what the error of the save names; null: it saves
  } rows[] = {
      {"FIFO", K::kFifo, settings, "sie ist keine gewöhnliche Datei", nullptr},
      {"folder", K::kFolder, settings, "sie ist ein Ordner", nullptr},
      {"oversized", K::kOversized, settings, "sie enthält 4194305 Bytes, mehr als die 4194304", nullptr},
      {"long filter", std::nullopt, settings + "[Database/dgFlight]\nfilter=" + longFilter + "\n", nullptr, nullptr},
      {"marked value", std::nullopt, settings + "!DataDir=" + (root_.path() / "mine").string() + "\n", nullptr,
       "Desktop\\DataDir"},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    const auto standIn = qbtest::PutSettingsFile(file, r.standIn, r.text);
    boxes_->boxes.clear();

    LoadGlobals(kKeyQuillbar);
    if (r.box) {
      ASSERT_EQ(boxes_->boxes.size(), 1u);
      const std::string &text = boxes_->boxes[0].text;
      EXPECT_NE(text.find("'" + file.string() + "'"), std::string::npos) << text;
      EXPECT_NE(text.find(r.box), std::string::npos) << text;
      EXPECT_NE(text.find("Grundeinstellungen"), std::string::npos) << text;
      EXPECT_EQ(Globals().SpeedBar, 1);  // the default: nothing was read
    } else {
      EXPECT_TRUE(boxes_->boxes.empty()) << boxes_->boxes[0].text;
      EXPECT_EQ(Globals().SpeedBar, 2);
    }
    // The flight list's filter as the log book window makes it: refused
    // whole, and no crash.
    db::Database db;
    qbDbListT flights(dbListET::dlFlightEC, db);
    dbFilterT filter(flights.FilterFields());
    const bool filterRead = filter.SetText(IniFile()->ReadString("Database\\dgFlight", kValFilter, ""));
    EXPECT_EQ(filterRead, std::string(r.name) != "long filter");
    EXPECT_TRUE(filter.Condition().empty());
    EXPECT_EQ(filter.DisplayText(), "");

    // The settings of this run are saved, or the save says which value the file refused.
    const std::string dataDir = (root_.path() / "elsewhere").string() + "/";
    qbPaths.DataDir = dataDir;
    Globals().SpeedBar = 0;
    try {
      SaveGlobals();
      EXPECT_EQ(r.saveError, nullptr) << "no error";
    } catch (const ERegStoreError &e) {
      ASSERT_NE(r.saveError, nullptr) << e.what();
      EXPECT_NE(std::string(e.what()).find(r.saveError), std::string::npos) << e.what();
    }
    ReleaseGlobals();
    if (standIn) {
      EXPECT_TRUE(standIn->Unchanged());
    } else {
      // Read and written: the values of the run are there, the marked one as it was.
      const qbIniFileT after(kKeyQuillbar);
      EXPECT_EQ(after.Read(kSecDesktop, kValSpeedBar), "0");
      EXPECT_EQ(after.Read(kSecDesktop, kValDataDir), r.saveError ? (root_.path() / "mine").string() : dataDir);
      fs::remove(file);
    }
  }
}

// Why a save of the settings failed, as the user reads it: in the
// program's language, with the file, and a reason that has no text of its
// own by the system's number, never in the system's words.
TEST_F(QBSetup, ASaveThatFailedIsToldInTheProgramsLanguage) {
  const fs::path file = ConfFile();
  const auto failure = [&](RegStoreErrorET kind, const std::function<void(RegStoreFailureT &)> &fill) {
    RegStoreFailureT f;
    f.kind = kind;
    f.file = file;
    fill(f);
    return ERegStoreError(f, "what the store says");
  };
  const auto writeFailed = [&](int error) {
    return failure(RegStoreErrorET::seWriteFailedEC, [error](RegStoreFailureT &f) {
      f.error = error;
      f.reason = std::strerror(error);
    });
  };
  const struct {
    const char *name;
    const char *module;
    std::function<std::string()> text;
    std::string says;
  } rows[] = {
      {"access denied", "QBWRESGE.DLL", [&] { return SettingsSaveErrorText(writeFailed(EACCES)); },
       "Die Einstellungen konnten nicht in der Einstellungsdatei '" + file.string() +
           "' gespeichert werden:\nder Zugriff wird verweigert."},
      {"read-only disk", "QBWRESEN.DLL", [&] { return SettingsSaveErrorText(writeFailed(EROFS)); },
       "The settings could not be saved in the settings file '" + file.string() + "':\naccess is denied."},
      {"disk full", "QBWRESGE.DLL", [&] { return SettingsSaveErrorText(writeFailed(ENOSPC)); },
       "gespeichert werden:\nder Datenträger ist voll."},
      {"a failing disk", "QBWRESEN.DLL", [&] { return SettingsSaveErrorText(writeFailed(EIO)); },
       ":\nthe disk reported an error while writing (input/output error)."},
      {"another reason", "QBWRESEN.DLL", [&] { return SettingsSaveErrorText(writeFailed(EBUSY)); },
       ":\nsystem error 16."},
      {"no longer a file", "QBWRESGE.DLL",
       [&] {
         return SettingsSaveErrorText(failure(RegStoreErrorET::seNotReadEC, [&](RegStoreFailureT &f) {
           f.problem = RegFileProblemT{file, EISDIR, "it is a folder", 0};
         }));
       },
       "gespeichert werden:\nsie ist ein Ordner, keine Datei."},
      {"two marked values", "QBWRESEN.DLL",
       [&] {
         return SettingsSaveErrorText(failure(RegStoreErrorET::seUnchangeableEC, [](RegStoreFailureT &f) {
           f.settings = {"Desktop\\Window", "Units\\Alti"};
         }));
       },
       "before the name):\nDesktop\\Window\nUnits\\Alti\nThey keep"},
      {"held by another writer", "QBWRESEN.DLL",
       [&] { return SettingsSaveErrorText(failure(RegStoreErrorET::seLockedEC, [](RegStoreFailureT &) {})); },
       "The settings were not saved:\nthe settings file '" + file.string() + "' is being written by another program"},
      {"no failure of the store", "QBWRESGE.DLL",
       [&] {
         // The file of the settings object the program loaded.
         LoadGlobals(kKeyQuillbar);
         return SettingsSaveErrorText(std::bad_alloc());
       },
       "Die Einstellungen konnten nicht in der Einstellungsdatei '" + file.string() + "' gespeichert werden:\n"},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.name);
    InitLanguage(r.module, "");
    const std::string text = r.text();
    EXPECT_NE(text.find(r.says), std::string::npos) << text;
    EXPECT_EQ(text.find("what the store says"), std::string::npos) << text;
    ReleaseGlobals();
  }
}

// A settings folder behind a link to nothing: $XDG_CONFIG_HOME/Velmar, or
// ~/.config itself with XDG_CONFIG_HOME unset (as a home moved to another
// disk leaves it). The save names the link and where it leads, in the
// program's language, as the first start names a folder of its data folder
// that it could not make; never "system error 17".
TEST_F(QBSetup, ASettingsFolderBehindALinkToNothingIsToldInWords) {
  const fs::path config = home_.ConfigDir();
  const struct {
    const char *name;
    bool xdgUnset;
    fs::path link, to;  // the link, and the name it leads to, where nothing is
    const char *module;
    std::string says;
  } rows[] = {
      {"the company's folder", false, config / "Velmar", config / "gone", "QBWRESGE.DLL",
       "Die Einstellungen konnten nicht in der Einstellungsdatei '" + ConfFile().string() +
           "' gespeichert werden:\nder Name '" + (config / "Velmar").string() + "' ist eine Verknüpfung auf '" +
           (config / "gone").string() + "', wo nichts vorhanden ist."},
      {"the company's folder", false, config / "Velmar", config / "gone", "QBWRESEN.DLL",
       "The settings could not be saved in the settings file '" + ConfFile().string() + "':\nthe name '" +
           (config / "Velmar").string() + "' is a link to '" + (config / "gone").string() +
           "', where nothing exists."},
      {"~/.config without XDG_CONFIG_HOME", true, config, home_.path() / "gone", "QBWRESGE.DLL",
       "Die Einstellungen konnten nicht in der Einstellungsdatei '" + ConfFile().string() +
           "' gespeichert werden:\nder Name '" + config.string() + "' ist eine Verknüpfung auf '" +
           (home_.path() / "gone").string() + "', wo nichts vorhanden ist."},
      {"~/.config without XDG_CONFIG_HOME", true, config, home_.path() / "gone", "QBWRESEN.DLL",
       "The settings could not be saved in the settings file '" + ConfFile().string() + "':\nthe name '" +
           config.string() + "' is a link to '" + (home_.path() / "gone").string() + "', where nothing exists."},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(std::string(r.name) + " " + r.module);
    qbtest::ScopedEnv env;
    if (r.xdgUnset) {
      env.Set("XDG_CONFIG_HOME", "");
      ::unsetenv("XDG_CONFIG_HOME");
    }
    Store(kSecDesktop, kValLanguageDll, r.module);
    LoadGlobals(kKeyQuillbar);
    ASSERT_TRUE(boxes_->boxes.empty()) << boxes_->boxes[0].text;
    // The folder moved away while the program runs; its name leads nowhere.
    const fs::path aside = root_.path() / "aside";
    fs::rename(r.link, aside);
    fs::create_symlink(r.to.filename(), r.link);
    Units().AltiUnit = 1;
    std::string text = "saved";
    try {
      SaveGlobals();
    } catch (const std::exception &e) {
      text = SettingsSaveErrorText(e);
    }
    EXPECT_EQ(text, r.says);

    Restart();
    Units() = qbUnitsT();
    fs::remove(r.link);
    fs::rename(aside, r.link);
    fs::remove(ConfFile());
    fs::remove_all(home_.path() / "Documents");
  }
}

// A window's write of a value the file marks unchangeable fails; however
// the window shows the failure (its own box, or the program's box of what
// escaped a handler), the box is in the program's language while the
// settings are loaded, and in the store's words once they are released.
TEST_F(QBSetup, AFailedWriteOfAWindowIsToldInTheProgramsLanguage) {
  fs::create_directories(ConfFile().parent_path());
  qbtest::WriteFileBytes(ConfFile(), "[Default]\n!StartPlace=5\n");
  LoadGlobals(kKeyQuillbar);
  ASSERT_NE(IniFile(), nullptr);
  const auto write = [] {
    try {
      IniFile()->WriteInteger(kSecDefault, kValStartPlace, 7);
    } catch (const ERegStoreError &e) {
      ShowErrorBox(e);
    }
    try {
      IniFile()->WriteInteger(kSecDefault, kValStartPlace, 8);
    } catch (...) {
      ShowEscapedException();
    }
  };
  write();
  ASSERT_EQ(boxes_->boxes.size(), 2u);
  for (const auto &box : boxes_->boxes) {
    EXPECT_NE(box.text.find("Die Einstellungsdatei '" + ConfFile().string() + "'"), std::string::npos) << box.text;
    EXPECT_NE(box.text.find("\nDefault\\StartPlace\n"), std::string::npos) << box.text;
    EXPECT_EQ(box.icon, MsgIconET::miErrorEC);
  }
  EXPECT_EQ(Stored(kSecDefault, kValStartPlace), "5");

  try {
    IniFile()->WriteInteger(kSecDefault, kValStartPlace, 9);
    FAIL() << "a marked value was written";
  } catch (const ERegStoreError &e) {
    ReleaseGlobals();
    EXPECT_EQ(ErrorTextOf(e), e.what());
  }
}

// The save of a run while another program holds the settings file for
// longer than a write waits: one box in the program's language names the
// file, which stays as the other program leaves it.
TEST_F(QBSetup, ASaveThatAnotherProgramHoldsOffIsToldInTheProgramsLanguage) {
  fs::create_directories(ConfFile().parent_path());
  qbtest::WriteFileBytes(ConfFile(), "[Desktop]\nLanguage_DLL=QBWRESGE.DLL\nSpeedBar=2\n");
  LoadGlobals(kKeyQuillbar);
  const std::string before = qbtest::ReadFileBytes(ConfFile());
  const int other = ::open(ConfFile().c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  int waits = 0;
  RegStoreCT::SetLockWait([&](int) { return ++waits < 2; });
  Globals().SpeedBar = 0;
  try {
    SaveGlobals();
    ADD_FAILURE() << "saved while another program held the file";
  } catch (const ERegStoreError &e) {
    ShowSettingsSaveError(e);
  }
  RegStoreCT::SetLockWait(nullptr);
  ::close(other);
  EXPECT_EQ(waits, 2);
  ASSERT_EQ(boxes_->boxes.size(), 1u);
  EXPECT_EQ(boxes_->boxes[0].text, "Die Einstellungen wurden nicht gespeichert:\ndie Einstellungsdatei '" +
                                       ConfFile().string() +
                                       "' wird von einem anderen Programm geschrieben,\ndas sie binnen Sekunden "
                                       "nicht freigegeben hat.\nDie Datei bleibt, wie dieses Programm sie schreibt.");
  EXPECT_EQ(boxes_->boxes[0].icon, MsgIconET::miErrorEC);
  EXPECT_TRUE(qbtest::ReadFileBytes(ConfFile()) == before) << "the file changed";
}

TEST_F(QBSetup, PortsSectionPointsNumbersAtDevices) {
  Store(kSecPorts, "COM7", "/dev/pts/9");
  Store(kSecVario, kValComPort, "7");
  LoadGlobals(kKeyQuillbar);
  EXPECT_EQ(ComPortTableT::Instance().DeviceOf(7), "/dev/pts/9");
  EXPECT_EQ(GetVarioPort(), 7);
  ComPortTableT::Instance().ClearOverrides();
}

}  // namespace
