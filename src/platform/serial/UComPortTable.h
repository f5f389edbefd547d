// The table that gives the machine's serial devices their "COMn" numbers.
//
// Numbers follow the device name, so a port keeps its number however many
// other adapters are plugged in:
//   ttyS0 .. ttyS7       COM1  .. COM8
//   ttyUSB0 .. ttyUSB19  COM9  .. COM28
//   ttyACM0 .. ttyACM9   COM29 .. COM38
//   rfcomm0 .. rfcomm7   COM39 .. COM46
// and, beyond the numbers that the probing fallback tries,
//   ttyS8 .. ttyS31      COM47 .. COM70
//   ttyUSB20 .. ttyUSB59 COM71 .. COM110
//   ttyACM10 .. ttyACM29 COM111 .. COM130
// The settings may point any number at any terminal device (a pseudo-terminal
// in the tests, or a device with another name); such an override wins over
// the device the number would name.
//
// The table is process-wide and used on the GUI thread only.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

class RegStoreCT;

// One serial device found on the machine.
struct ComDeviceT {
  int number = 0;            // its COM number
  std::string device;        // "/dev/ttyUSB0"
  std::string friendlyName;  // "Prolific Technology Inc. USB-Serial Controller (ttyUSB0)"
  std::string driver;        // "pl2303"; empty when unknown
};

// The kinds of port that have no name of their own (a USB adapter names
// itself: "Prolific Technology Inc. USB-Serial Controller (ttyUSB0)").
enum class portKindET {
  pkSerialEC,          // a device the settings give a number ("Serial port (/dev/pts/4)")
  pkCommunicationsEC,  // a port of the machine ("Communications Port (ttyS0)")
  pkUsbEC,             // a USB adapter without a name ("USB Serial Port (ttyUSB0)")
  pkBluetoothEC,       // a Bluetooth port ("Bluetooth Serial Port (rfcomm0)")
  pkProbedEC,          // a number that opened when tried, without device ("<serial port>")
};

// The name of a port of `kind` on `device` (not shown for pkProbedEC) in
// the loaded language; English without a language module.
std::string PortKindName(portKindET kind, const std::string &device = {});

class ComPortTableT {
 public:
  static ComPortTableT &Instance();

  // The COM number of a device name ("ttyUSB0" gives 9); 0 when the name is
  // none of the numbered kinds.
  static int NumberOfDeviceName(std::string_view name);
  // The device name of a COM number ("ttyUSB0" for 9); empty for numbers
  // no device name has.
  static std::string DeviceNameOfNumber(int number);

  // The device a COM number opens: the override, else the numbered device
  // below the device folder; empty when the number names nothing.
  std::string DeviceOf(int number) const;
  // The device of a port name: "COM3" (any case) through DeviceOf, a name
  // that begins with "/" as it stands; empty otherwise.
  std::string DeviceOfPortName(std::string_view portName) const;

  // The serial devices the system lists (terminal class devices that are
  // bound to hardware), with the overrides in place, sorted by number.
  std::vector<ComDeviceT> ListDevices() const;

  void SetOverride(int number, const std::string &device);
  void ClearOverrides();
  const std::map<int, std::string> &Overrides() const { return overrides_; }

  // Where the terminal class devices and the device nodes live; tests point
  // these at folders of their own. Defaults: /sys/class/tty and /dev.
  void SetSystemFolders(const std::string &classFolder, const std::string &deviceFolder);
  const std::string &ClassFolder() const { return classFolder_; }
  const std::string &DeviceFolder() const { return deviceFolder_; }

 private:
  ComPortTableT();
  std::map<int, std::string> overrides_;
  std::string classFolder_;
  std::string deviceFolder_;
};

// Reads the overrides from a settings section (values "COM3" = "/dev/pts/4")
// into the port table, replacing the ones it held. Values whose name is no
// COM number in 1..255 or whose device is no absolute path are skipped.
// Returns how many overrides were taken.
int LoadComPortOverrides(const RegStoreCT &settings, std::string_view section);
