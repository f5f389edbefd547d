// Port numbers, the port list from the terminal class folder, the probing
// fallback and the overrides from the settings.
#include "platform/config/RegistryStore.h"
#include "platform/serial/UComPort.h"
#include "platform/serial/UComPortTable.h"
#include "sim/SimPty.h"
#include "support/ShippedLanguage.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using qbsim::PtyPair;

namespace {

TEST(ComPortTable, NumbersFollowTheDeviceName) {
  struct Case {
    const char *name;
    int number;
  };
  const Case cases[] = {
      {"ttyS0", 1},     {"ttyS7", 8},     {"ttyS8", 47},    {"ttyS31", 70},   {"ttyS32", 0},
      {"ttyUSB0", 9},   {"ttyUSB19", 28}, {"ttyUSB20", 71}, {"ttyUSB59", 110}, {"ttyUSB60", 0},
      {"ttyACM0", 29},  {"ttyACM9", 38},  {"ttyACM10", 111}, {"ttyACM29", 130}, {"rfcomm0", 39},
      {"rfcomm7", 46},  {"rfcomm8", 0},   {"ttyUSB01", 0},  {"ttyUSB", 0},    {"tty0", 0},
      {"ttyUSBx", 0},   {"console", 0},   {"ttyUSB123", 0},
  };
  for (const auto &c : cases) EXPECT_EQ(ComPortTableT::NumberOfDeviceName(c.name), c.number) << c.name;
  for (int n = 1; n <= 130; ++n)
    EXPECT_EQ(ComPortTableT::NumberOfDeviceName(ComPortTableT::DeviceNameOfNumber(n)), n);
  EXPECT_EQ(ComPortTableT::DeviceNameOfNumber(0), "");
  EXPECT_EQ(ComPortTableT::DeviceNameOfNumber(131), "");
}

// A port table pointed at folders of the test; everything is put back after.
class PortTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto &t = ComPortTableT::Instance();
    oldClass_ = t.ClassFolder();
    oldDev_ = t.DeviceFolder();
    oldOverrides_ = t.Overrides();
    t.ClearOverrides();
    fs::create_directories(dir_ / "class");
    fs::create_directories(dir_ / "dev");
    t.SetSystemFolders((dir_ / "class").string(), (dir_ / "dev").string());
  }
  void TearDown() override {
    auto &t = ComPortTableT::Instance();
    t.SetSystemFolders(oldClass_, oldDev_);
    t.ClearOverrides();
    for (const auto &[n, d] : oldOverrides_) t.SetOverride(n, d);
  }

  static void WriteText(const fs::path &p, const std::string &text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text << "\n";
  }

  // A terminal class entry "name" whose device lives at devices/<devicePath>
  // with the given driver; `type` is written when not empty.
  void AddTty(const std::string &name, const std::string &devicePath, const std::string &driver,
              const std::string &type = "") {
    fs::path device = dir_ / "devices" / devicePath;
    fs::create_directories(device);
    fs::create_directories(dir_ / "drivers" / driver);
    fs::create_symlink(dir_ / "drivers" / driver, device / "driver");
    fs::path entry = dir_ / "class" / name;
    fs::create_directories(entry);
    fs::create_symlink(device, entry / "device");
    if (!type.empty()) WriteText(entry / "type", type);
  }

  void AddDeviceNode(const std::string &name, const std::string &target) {
    fs::create_symlink(target, dir_ / "dev" / name);
  }

  qbtest::TempDir dir_;

 private:
  std::string oldClass_, oldDev_;
  std::map<int, std::string> oldOverrides_;
};

TEST_F(PortTableTest, ListsHardwarePortsWithNamesSortedAsText) {
  AddTty("ttyUSB0", "usb1/1-1/1-1:1.0/ttyUSB0", "pl2303");
  WriteText(dir_ / "devices/usb1/1-1/manufacturer", "Prolific Technology Inc.");
  WriteText(dir_ / "devices/usb1/1-1/product", "USB-Serial Controller");
  AddTty("ttyS0", "platform/serial8250/tty0", "serial8250", "0");  // placeholder without a chip
  AddTty("ttyS1", "pnp/00:01", "serial", "4");
  AddTty("ttyACM0", "usb1/1-2/1-2:1.0", "cdc_acm");
  WriteText(dir_ / "devices/usb1/1-2/product", "Vario");
  AddTty("ttyACM1", "usb1/1-3/1-3:1.0", "usb_modem");  // a modem's driver: left out
  fs::create_directories(dir_ / "class/tty0");           // console: not a serial port
  fs::create_directories(dir_ / "class/ttyUSB1");        // no device behind it
  PtyPair pty;
  ComPortTableT::Instance().SetOverride(50, pty.SlavePath());

  const std::vector<std::string> expected = {
      "COM29=Vario (ttyACM0)",
      "COM2=Communications Port (ttyS1)",
      "COM50=Serial port (" + pty.SlavePath() + ")",
      "COM9=Prolific Technology Inc. USB-Serial Controller (ttyUSB0)",
  };
  EXPECT_EQ(EnumComPorts(false), expected);

  std::vector<ComPortItemT> items = {{"kept", -1}};
  GetComPortList(items, true);
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0].text, "kept");
  EXPECT_EQ(items[4].text, expected[3]);
  std::vector<int> numbers;
  for (size_t i = 1; i < items.size(); ++i) numbers.push_back(items[i].port);
  EXPECT_EQ(numbers, (std::vector<int>{29, 2, 50, 9}));

  items.clear();
  GetComPortList(items, false);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[1].text, "2");
  EXPECT_EQ(items[1].port, 2);

  // Probing keeps only what opens: here the override's pseudo-terminal and
  // the port whose device node points at another one.
  PtyPair second;
  AddDeviceNode("ttyS1", second.SlavePath());
  EXPECT_EQ(EnumComPorts(true), (std::vector<std::string>{expected[1], expected[2]}));
}

TEST_F(PortTableTest, OverrideHidesTheDeviceOfItsNumber) {
  AddTty("ttyUSB0", "usb1/1-1/1-1:1.0/ttyUSB0", "ftdi_sio");
  auto &table = ComPortTableT::Instance();
  EXPECT_EQ(table.DeviceOf(9), (dir_ / "dev/ttyUSB0").string());
  EXPECT_EQ(table.DeviceOfPortName("com9"), (dir_ / "dev/ttyUSB0").string());
  EXPECT_EQ(table.DeviceOfPortName("/dev/pts/7"), "/dev/pts/7");
  EXPECT_EQ(table.DeviceOfPortName("COM"), "");
  EXPECT_EQ(table.DeviceOfPortName("LPT1"), "");
  EXPECT_EQ(EnumComPorts(false), (std::vector<std::string>{"COM9=USB Serial Port (ttyUSB0)"}));
  table.SetOverride(9, "/dev/pts/9");
  EXPECT_EQ(table.DeviceOf(9), "/dev/pts/9");
  EXPECT_EQ(EnumComPorts(false), (std::vector<std::string>{"COM9=Serial port (/dev/pts/9)"}));
}

TEST_F(PortTableTest, WithoutDevicesTheNumbersAreProbedInOrder) {
  PtyPair a, held, c;
  AddDeviceNode("ttyS1", a.SlavePath());       // COM2
  AddDeviceNode("ttyUSB2", held.SlavePath());  // COM11, held open by another port
  AddDeviceNode("ttyUSB3", c.SlavePath());     // COM12
  AddDeviceNode("ttyACM0", "/dev/null");       // COM29, no terminal
  AddDeviceNode("ttyACM1", (dir_ / "missing").string());
  TComPort other;
  other.SetPortName("COM11");
  other.Open();
  EXPECT_EQ(EnumComPorts(false),
            (std::vector<std::string>{"COM2=<serial port> (COM2)", "COM12=<serial port> (COM12)"}));
  other.Close();
  EXPECT_EQ(EnumComPorts(true).size(), 3u);

  fs::remove_all(dir_ / "dev");
  fs::create_directories(dir_ / "dev");
  std::vector<ComPortItemT> items;
  GetComPortList(items, true);
  EXPECT_TRUE(items.empty());
}

// The ports without a name of their own are named in the program's
// language; a USB adapter keeps the name it gives itself.
TEST_F(PortTableTest, PortsWithoutANameOfTheirOwnAreNamedInTheProgramsLanguage) {
  AddTty("ttyS1", "pnp/00:01", "serial", "4");
  AddTty("ttyUSB0", "usb1/1-1/1-1:1.0/ttyUSB0", "ftdi_sio");
  AddTty("ttyUSB1", "usb1/1-2/1-2:1.0/ttyUSB1", "pl2303");
  WriteText(dir_ / "devices/usb1/1-2/product", "USB-Serial Controller");
  AddTty("rfcomm0", "bluetooth/hci0/rfcomm0", "rfcomm");
  ComPortTableT::Instance().SetOverride(50, "/dev/pts/9");
  const struct {
    const char *module;
    std::vector<std::string> listed;
    std::string probed;
  } rows[] = {
      {"QBWResGE.lng",
       {"COM10=USB-Serial Controller (ttyUSB1)", "COM2=Kommunikationsanschluss (ttyS1)",
        "COM39=Serieller Bluetooth-Anschluss (rfcomm0)", "COM50=Serielle Schnittstelle (/dev/pts/9)",
        "COM9=Serieller USB-Anschluss (ttyUSB0)"},
       "COM2=<serielle Schnittstelle> (COM2)"},
      {"QBWResEN.lng",
       {"COM10=USB-Serial Controller (ttyUSB1)", "COM2=Communications Port (ttyS1)",
        "COM39=Bluetooth Serial Port (rfcomm0)", "COM50=Serial port (/dev/pts/9)", "COM9=USB Serial Port (ttyUSB0)"},
       "COM2=<serial port> (COM2)"},
  };
  for (const auto &r : rows) {
    SCOPED_TRACE(r.module);
    qbtest::ScopedShippedLanguage language(r.module);
    EXPECT_EQ(EnumComPorts(false), r.listed);
  }
  // Without a device listed, the ports found by trying their numbers.
  fs::remove_all(dir_ / "class");
  fs::create_directories(dir_ / "class");
  ComPortTableT::Instance().ClearOverrides();
  PtyPair pty;
  AddDeviceNode("ttyS1", pty.SlavePath());
  for (const auto &r : rows) {
    SCOPED_TRACE(r.module);
    qbtest::ScopedShippedLanguage language(r.module);
    EXPECT_EQ(EnumComPorts(false), std::vector<std::string>{r.probed});
  }
}

TEST_F(PortTableTest, SettingsPointNumbersAtDevices) {
  qbtest::TempHome home;
  PtyPair pty;
  RegStoreCT settings("Software\\Velmar\\Quillbar");
  settings.Write("Ports", "COM5", pty.SlavePath());
  settings.Write("Ports", "COMx", "/dev/ttyUSB0");  // no number
  settings.Write("Ports", "COM6", "ttyUSB0");       // no absolute path
  settings.Write("Ports", "LPT1", "/dev/lp0");      // no COM port
  settings.Write("Vario", "ComPort", "5");
  auto &table = ComPortTableT::Instance();
  table.SetOverride(3, "/dev/old");
  EXPECT_EQ(LoadComPortOverrides(settings, "Ports"), 1);
  EXPECT_EQ(table.Overrides().size(), 1u);
  EXPECT_EQ(table.DeviceOf(5), pty.SlavePath());

  TComPort port;
  port.SetPort(5);
  port.Open();
  EXPECT_EQ(port.DevicePath(), pty.SlavePath());

  EXPECT_EQ(LoadComPortOverrides(settings, "Nothing"), 0);
  EXPECT_TRUE(table.Overrides().empty());
}

}  // namespace
