#include "app/QBIdentity.h"
#include "platform/serial/UComPortTable.h"

#include "support/ShippedLanguage.h"
#include "support/TestSupport.h"
#include "util/UNumText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace {

struct VersionCase {
  const char *fileVersion;
  const char *version;
};

TEST(QBIdentity, ShortVersionTable) {
  const VersionCase cases[] = {
      {"4.57.0.1", "4.57"},         {"4.57.0.2", "4.57(2) TEST"}, {"4.57.0.0", "4.57"},
      {"1.0.3.15", "1.0(15) TEST"}, {"4.57.0.01", "4.57"},        {"4.57", ""},
      {"4.57.0", ""},               {"4.57.0.1.9", ""},           {"4.57.0.x", ""},
      {"4..0.1", ""},               {"", ""},                     {"4.57.0.-3", ""},
  };
  for (const auto &c : cases) EXPECT_EQ(ShortVersion(c.fileVersion), c.version) << c.fileVersion;
}

TEST(QBIdentity, IdentityTextsByEdition) {
  const productIdentityT release = MakeProductIdentity(std::nullopt, "4.57.0.1");
  EXPECT_EQ(release.ProductName, "Quillbar\u00ae");
  EXPECT_EQ(release.VersionText, "Version 4.57, Sep. 1st 2014");
  EXPECT_EQ(MakeProductIdentity(std::nullopt, "4.57.0.2").VersionText, "Version 4.57(2) TEST, Sep. 1st 2014");
  EXPECT_EQ(release.Producer, "Quillbar, Version 4.57, Sep. 1st 2014 (" + release.CompanyWeb + ")");
  EXPECT_FALSE(release.SecondEdition);
  EXPECT_EQ(release.CompanyName, "Velmar AG");
  EXPECT_FALSE(release.CompanyEmail.empty());

  for (long long other : {0LL, 2LL, -1LL}) {
    const productIdentityT id = MakeProductIdentity(other, "4.57.0.1");
    EXPECT_FALSE(id.SecondEdition) << other;
    EXPECT_EQ(id.CompanyName, release.CompanyName) << other;
    EXPECT_EQ(id.CompanyEmail, release.CompanyEmail) << other;
    EXPECT_EQ(id.CompanyWeb, release.CompanyWeb) << other;
  }
  const productIdentityT second = MakeProductIdentity(1, "4.57.0.1");
  EXPECT_TRUE(second.SecondEdition);
  EXPECT_EQ(second.CompanyName, "Tormalind GmbH");
  EXPECT_NE(second.CompanyEmail, release.CompanyEmail);
  EXPECT_NE(second.CompanyWeb, release.CompanyWeb);
  // The version and the producer line do not change with the edition.
  EXPECT_EQ(second.VersionText, release.VersionText);
  EXPECT_EQ(second.Producer, release.Producer);
}

// The start-up step takes the version from the build and runs only once.
TEST(QBIdentity, StartUpRunsOnceFromBuildConstants) {
  int reads = 0;
  QBGlobalStartUp([&]() -> std::optional<long long> {
    ++reads;
    return 1;
  });
  QBGlobalStartUp([&]() -> std::optional<long long> {
    ++reads;
    throw std::runtime_error("settings unreadable");
  });
  EXPECT_EQ(reads, 1);
  EXPECT_TRUE(qbIdentity.SecondEdition);
  EXPECT_EQ(ProgramFileVersion().substr(0, ProgramFileVersion().rfind('.')),
            IntToStrDot(QB_VERSION_MAJOR) + "." + IntToStrDot(QB_VERSION_MINOR) + "." + IntToStrDot(QB_VERSION_PATCH));
  EXPECT_EQ(qbIdentity.VersionText, MakeProductIdentity(1, ProgramFileVersion()).VersionText);
  EXPECT_FALSE(qbIdentity.VersionText.empty());
  EXPECT_EQ(qbFlightPrintFont.Name, "Arial");
  EXPECT_EQ(qbListPrintFont.LineHeight, 35);
}

// Port detection over a fixed list, counting how often the ports are listed.
class VarioPort : public ::testing::Test {
 protected:
  void SetUp() override {
    SetVarioPort(0);
    SetComPortLister([this] {
      ++listings_;
      if (fail_) throw std::runtime_error("enumeration failed");
      return ports_;
    });
  }
  void TearDown() override {
    SetComPortLister({});
    SetVarioPort(0);
  }
  std::vector<comPortEntryT> ports_;
  int listings_ = 0;
  bool fail_ = false;
};

TEST_F(VarioPort, StoredPortNeedsNoListing) {
  SetVarioPort(3);
  EXPECT_EQ(GetVarioPort(), 3);
  EXPECT_EQ(listings_, 0);
}

TEST_F(VarioPort, FirstMatchingEntryIsTakenAndKept) {
  ports_ = {{"COM1=Communications Port (ttyS0)", 1},
            {"COM4=ProLiFiC USB-to-Serial Comm Port (ttyUSB0)", 4},
            {"COM5=Prolific Technology Inc. USB-Serial Controller (ttyUSB1)", 5}};
  EXPECT_EQ(GetVarioPort(), 4);
  EXPECT_EQ(GetVarioPort(), 4);
  EXPECT_EQ(listings_, 1);
}

TEST_F(VarioPort, ProbedSerialPortMatches) {
  ports_ = {{"COM2=Modem (ttyACM0)", 2}, {"COM7=<Serial Port> (COM7)", 7}};
  EXPECT_EQ(GetVarioPort(), 7);
}

// The port list names such ports in the program's language.
TEST_F(VarioPort, ProbedSerialPortMatchesInTheProgramsLanguage) {
  qbtest::ScopedShippedLanguage german("QBWResGE.lng");
  ports_ = {{"COM2=Kommunikationsanschluss (ttyS1)", 2}, {"COM7=<serielle Schnittstelle> (COM7)", 7}};
  EXPECT_EQ(GetVarioPort(), 7);
}

// Nothing found: the ports are listed once, not again on every call, until
// the port is set (to 0 here) again.
TEST_F(VarioPort, NoMatchListsOnceUntilPortIsSetAgain) {
  ports_ = {{"COM1=Communications Port (ttyS0)", 1}};
  EXPECT_EQ(GetVarioPort(), 0);
  EXPECT_EQ(GetVarioPort(), 0);
  EXPECT_EQ(listings_, 1);

  ports_.push_back({"COM3=Prolific USB-Serial Controller (ttyUSB0)", 3});
  SetVarioPort(0);
  EXPECT_EQ(GetVarioPort(), 3);
  EXPECT_EQ(listings_, 2);

  SetVarioPort(-5);  // after a detection, 0 or less detects again
  EXPECT_EQ(GetVarioPort(), 3);
  EXPECT_EQ(listings_, 3);
}

TEST_F(VarioPort, FailingEnumerationGivesNoPort) {
  fail_ = true;
  EXPECT_EQ(GetVarioPort(), 0);
  EXPECT_EQ(GetVarioPort(), 0);
  EXPECT_EQ(listings_, 1);
}

// A kernel device tree in miniature: two UARTs (one without hardware), a
// USB adapter, a USB modem and a virtual console. The detection runs over
// the serial layer's port list, whose numbers follow the device names.
TEST(QBIdentity, ListSerialPortsFromSysfs) {
  namespace fs = std::filesystem;
  qbtest::TempDir dir;
  const fs::path tty = dir / "class_tty";
  const fs::path devices = dir / "devices";
  auto uart = [&](const std::string &name, const std::string &type) {
    fs::create_directories(devices / "serial8250" / name);
    fs::create_directories(devices / "drivers" / "serial8250");
    fs::create_directory_symlink(devices / "drivers" / "serial8250", devices / "serial8250" / name / "driver");
    fs::create_directories(tty / name);
    fs::create_directory_symlink(devices / "serial8250" / name, tty / name / "device");
    qbtest::WriteFileBytes(tty / name / "type", type + "\n");
  };
  uart("ttyS0", "4");
  uart("ttyS1", "0");
  uart("ttyS10", "4");

  // ttyUSB0/device -> usb1/1-1/1-1:1.0/ttyUSB0; maker and product on 1-1.
  const fs::path usb = devices / "usb1" / "1-1";
  fs::create_directories(usb / "1-1:1.0" / "ttyUSB0");
  qbtest::WriteFileBytes(usb / "manufacturer", "Prolific Technology Inc.\n");
  qbtest::WriteFileBytes(usb / "product", "USB-Serial Controller\n");
  fs::create_directories(tty / "ttyUSB0");
  fs::create_directory_symlink(usb / "1-1:1.0" / "ttyUSB0", tty / "ttyUSB0" / "device");

  // ttyACM0/device -> usb1/1-2/1-2:1.0; only a product text.
  fs::create_directories(devices / "usb1" / "1-2" / "1-2:1.0");
  qbtest::WriteFileBytes(devices / "usb1" / "1-2" / "product", "Vario Link");
  fs::create_directories(tty / "ttyACM0");
  fs::create_directory_symlink(devices / "usb1" / "1-2" / "1-2:1.0", tty / "ttyACM0" / "device");

  fs::create_directories(tty / "tty1");
  fs::create_directories(tty / "ttyUSBx");

  auto &table = ComPortTableT::Instance();
  const std::string oldClass = table.ClassFolder(), oldDev = table.DeviceFolder();
  table.SetSystemFolders(tty.string(), (dir / "dev").string());
  const auto ports = ListSerialPorts();
  ASSERT_EQ(ports.size(), 4u);
  EXPECT_EQ(ports[0].Text, "COM1=Communications Port (ttyS0)");
  EXPECT_EQ(ports[1].Text, "COM29=Vario Link (ttyACM0)");
  EXPECT_EQ(ports[2].Text, "COM49=Communications Port (ttyS10)");
  EXPECT_EQ(ports[3].Text, "COM9=Prolific Technology Inc. USB-Serial Controller (ttyUSB0)");
  const int numbers[] = {1, 29, 49, 9};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(ports[i].Port, numbers[i]);

  // The default detection runs over that list.
  SetComPortLister({});
  SetVarioPort(0);
  EXPECT_EQ(GetVarioPort(), 9);
  SetVarioPort(0);
  table.SetSystemFolders(oldClass, oldDev);
}

}  // namespace
