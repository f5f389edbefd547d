#include "app/QBIdentity.h"
#include "util/UStrLib.h"

#include "platform/serial/UComPort.h"
#include "platform/serial/UComPortTable.h"
#include "util/UNumText.h"
#include "util/UVersionInfo.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <mutex>
#include <system_error>

namespace {

constexpr const char *kBuildDate = "Sep. 1st 2014";

struct companyT {
  const char *name;
  const char *email;
  const char *web;
};
constexpr companyT kFirstBrand{"Velmar AG", "info@velmar.example", "www.velmar.example"};
constexpr companyT kSecondBrand{"Tormalind GmbH", "info@tormalind.example", "www.tormalind.example"};

// The printer's default font until the printing layer reports its own.
constexpr const char *kDefaultPrintFont = "Arial";
constexpr int kDefaultPrintLineHeight = 35;

int32_t gVarioPort = 0;
// Set once a detection found nothing: listing the ports again on every call
// would repeat the slow enumeration each time a window asks for the port.
bool gDetectionFailed = false;
comPortListerT gLister;

}  // namespace

productIdentityT qbIdentity{"", "", "", "", "", false, kFirstBrand.name, kFirstBrand.email, kFirstBrand.web};
printFontT qbFlightPrintFont{kDefaultPrintFont, kDefaultPrintLineHeight};
printFontT qbListPrintFont{kDefaultPrintFont, kDefaultPrintLineHeight};
pathSettingsT qbPaths;

std::string ProgramFileVersion() { return ProgramVersionValue("FileVersion"); }

// "4.57.0.2" -> components 4, 57, 0, 2 -> "4.57(2) TEST".
std::string ShortVersion(std::string_view fileVersion) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    const size_t dot = fileVersion.find('.', start);
    parts.push_back(fileVersion.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (parts.size() != 4) return {};
  for (auto p : parts)
    if (p.empty() || !std::all_of(p.begin(), p.end(), [](char c) { return c >= '0' && c <= '9'; })) return {};
  const auto build = ParseIntDot(parts[3]);
  if (!build) return {};
  std::string v = std::string(parts[0]) + '.' + std::string(parts[1]);
  if (*build >= 2) v += '(' + std::string(parts[3]) + ") TEST";
  return v;
}

productIdentityT MakeProductIdentity(std::optional<long long> edition, std::string_view fileVersion) {
  productIdentityT id;
  id.ProductName = ProgramVersionValue("ProductName");
  id.BuildDate = kBuildDate;
  id.Copyright = ProgramVersionValue("LegalCopyright");
  id.SecondEdition = edition && *edition == 1;
  const companyT &company = id.SecondEdition ? kSecondBrand : kFirstBrand;
  id.CompanyName = company.name;
  id.CompanyEmail = company.email;
  id.CompanyWeb = company.web;
  const std::string version = ShortVersion(fileVersion);
  if (!version.empty()) id.VersionText = "Version " + version + ", " + kBuildDate;
  // The producer line names the first brand's address whatever the edition.
  id.Producer = std::string("Quillbar, ") + id.VersionText + " (" + kFirstBrand.web + ")";
  return id;
}

void QBGlobalStartUp(const editionReaderT &readEdition) {
  static std::once_flag once;
  std::call_once(once, [&] {
    std::optional<long long> edition;
    try {
      if (readEdition) edition = readEdition();
    } catch (const std::exception &) {
      // A settings failure is silent: the first brand's texts stay.
      edition.reset();
    }
    qbIdentity = MakeProductIdentity(edition, ProgramFileVersion());
    qbFlightPrintFont = {kDefaultPrintFont, kDefaultPrintLineHeight};
    qbListPrintFont = {kDefaultPrintFont, kDefaultPrintLineHeight};
  });
}

int32_t GetVarioPort() {
  if (gVarioPort > 0) return gVarioPort;
  if (gDetectionFailed) return 0;
  std::vector<comPortEntryT> ports;
  try {
    ports = gLister ? gLister() : ListSerialPorts();
  } catch (const std::exception &) {
    ports.clear();  // listing reports no error; no port found
  }
  // A port found only by trying its number bears the name of such ports in
  // the loaded language.
  const std::string probed = UpperAscii(PortKindName(portKindET::pkProbedEC));
  for (const auto &p : ports) {
    const std::string text = UpperAscii(p.Text);
    if (p.Port > 0 && (text.find("PROLIFIC") != std::string::npos || text.find("<SERIAL PORT>") != std::string::npos ||
                       text.find(probed) != std::string::npos)) {
      gVarioPort = p.Port;
      return gVarioPort;
    }
  }
  gDetectionFailed = true;
  return 0;
}

void SetVarioPort(int32_t port) {
  gVarioPort = port > 0 ? port : 0;
  gDetectionFailed = false;
}

void SetComPortLister(comPortListerT lister) { gLister = std::move(lister); }

std::vector<comPortEntryT> ListSerialPorts() {
  std::vector<ComPortItemT> items;
  GetComPortList(items, true);
  std::vector<comPortEntryT> ports;
  for (auto &item : items) ports.push_back({std::move(item.text), item.port});
  return ports;
}
