// Program-wide identity texts (product name, version, copyright, producer
// line, company texts by edition), the print fonts, the path settings and
// the serial port of the instrument with its detection.
//
// The globals are read directly by their users (title bar, about box, page
// header and footer, KML and instrument files that name their creator);
// only the settings load and the settings dialog write the fonts, paths and
// port.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct productIdentityT {
  std::string ProductName;  // "Quillbar®"
  std::string BuildDate;    // "Sep. 1st 2014"
  std::string VersionText;  // "Version 4.57, Sep. 1st 2014"; empty for a malformed file version
  std::string Copyright;
  std::string Producer;  // "Quillbar, " + VersionText + " (" + company web address + ")"
  bool SecondEdition = false;  // the settings root says Edition 1
  std::string CompanyName;
  std::string CompanyEmail;
  std::string CompanyWeb;
};

// A print font: its name and its line height in 0.1 mm.
struct printFontT {
  std::string Name;
  int LineHeight = 0;
};

// Folders and files of the settings; empty until the settings are loaded.
struct pathSettingsT {
  std::string DataDir;     // the data folder, ending in a separator
  std::string Database;    // the log book file
  std::string ConfigDir;   // instrument settings files
  std::string FlightDir;   // downloaded memory images and IGC files
  std::string DefaultDir;  // default settings beside the program
};

// The globals. qbIdentity holds the first brand's texts and no version
// until QBGlobalStartUp has run.
extern productIdentityT qbIdentity;
extern printFontT qbFlightPrintFont;  // used when a flight is printed
extern printFontT qbListPrintFont;    // used for log book, polar and flight-list prints
extern pathSettingsT qbPaths;

// The program's four-part file version "major.minor.patch.build" from the
// build constants (build 0 unless the build defines one).
std::string ProgramFileVersion();

// The short version of a four-part file version: "4.57" for "4.57.0.1"
// (build below 2, a release), "4.57(2) TEST" for "4.57.0.2". Empty when the
// text is not four numbers separated by ".".
std::string ShortVersion(std::string_view fileVersion);

// The identity texts for an edition value read from the settings root
// (empty: missing or unreadable) and a file version.
productIdentityT MakeProductIdentity(std::optional<long long> edition, std::string_view fileVersion);

// Reads the integer value "Edition" of the user's settings root; empty when
// it is missing or cannot be read. May throw; a failure counts as missing.
using editionReaderT = std::function<std::optional<long long>()>;

// The start-up step, before the main window exists: fills qbIdentity from
// the edition value and the program's file version, and sets both print
// fonts to the printer default ("Arial", 3.5 mm). Runs once per process;
// later calls do nothing.
void QBGlobalStartUp(const editionReaderT &readEdition);

// The instrument's serial port number, 0 when none is set and none can be
// detected. While none is set, the first call lists the serial ports and
// takes the first whose entry text contains "PROLIFIC", "<serial port>" or
// the loaded language's name of a port found by trying its number
// (PortKindName, either case). When that finds nothing, later calls return 0 without
// listing again until SetVarioPort is called.
int32_t GetVarioPort();

// Sets the number GetVarioPort returns; 0 or less makes the next
// GetVarioPort detect again.
void SetVarioPort(int32_t port);

// One serial port of the system: "COM<n>=<friendly name>" and its number n.
struct comPortEntryT {
  std::string Text;
  int32_t Port = 0;
};

// Lists the serial ports for detection. An empty lister puts back the
// default, ListSerialPorts.
using comPortListerT = std::function<std::vector<comPortEntryT>()>;
void SetComPortLister(comPortListerT lister);

// The machine's serial ports as the settings dialog lists them
// (GetComPortList of platform/serial/UComPort.h, with names):
// "COM9=Prolific Technology Inc. USB-Serial Controller (ttyUSB0)".
std::vector<comPortEntryT> ListSerialPorts();
