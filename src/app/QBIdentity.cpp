#include "app/QBIdentity.h"

#include "util/UNumText.h"
#include "util/UVersionInfo.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <fstream>
#include <mutex>
#include <system_error>
#include <tuple>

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

std::string Upper(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return out;
}

std::string ReadLine(const std::filesystem::path &file) {
  std::ifstream in(file);
  std::string line;
  if (in) std::getline(in, line);
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
  return line;
}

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
    ports = gLister ? gLister() : ListTtyPorts();
  } catch (const std::exception &) {
    ports.clear();  // listing reports no error; no port found
  }
  for (const auto &p : ports) {
    const std::string text = Upper(p.Text);
    if (p.Port > 0 &&
        (text.find("PROLIFIC") != std::string::npos || text.find("<SERIAL PORT>") != std::string::npos)) {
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

// /sys/class/tty/ttyUSB0/device -> .../1-1/1-1:1.0/ttyUSB0: the USB device
// folder (with "manufacturer" and "product") lies one to three levels up.
std::vector<comPortEntryT> ListTtyPorts(const std::filesystem::path &sysClassTty) {
  namespace fs = std::filesystem;
  struct foundT {
    int kind;  // 0 ttyS, 1 ttyACM, 2 ttyUSB
    long long number;
    std::string name;
    std::string friendly;
  };
  static const std::pair<const char *, int> kKinds[] = {{"ttyS", 0}, {"ttyACM", 1}, {"ttyUSB", 2}};

  std::vector<foundT> found;
  std::error_code ec;
  for (fs::directory_iterator it(sysClassTty, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    int kind = -1;
    std::optional<long long> number;
    for (const auto &[prefix, k] : kKinds) {
      const std::string_view p(prefix);
      if (name.size() > p.size() && name.compare(0, p.size(), p) == 0) {
        number = ParseIntDot(std::string_view(name).substr(p.size()));
        kind = k;
        break;
      }
    }
    if (kind < 0 || !number || *number < 0) continue;
    const fs::path dir = it->path();
    std::error_code e2;
    // Without a device behind it the name is only a placeholder.
    if (!fs::exists(dir / "device", e2)) continue;
    // The kernel keeps 4 or 32 ttyS names; "type" 0 means no UART answers.
    if (kind == 0 && ReadLine(dir / "type") == "0") continue;

    std::string friendly;
    fs::path up = fs::canonical(dir / "device", e2);
    for (int level = 0; !e2 && level < 3 && friendly.empty() && !up.empty(); ++level, up = up.parent_path()) {
      const std::string maker = ReadLine(up / "manufacturer");
      const std::string product = ReadLine(up / "product");
      friendly = maker.empty() ? product : product.empty() ? maker : maker + ' ' + product;
    }
    if (friendly.empty()) {
      std::error_code e3;
      const fs::path driver = fs::canonical(dir / "device" / "driver", e3);
      friendly = e3 ? "Serial port" : driver.filename().string();
    }
    found.push_back({kind, *number, name, friendly + " (" + name + ")"});
  }
  std::sort(found.begin(), found.end(),
            [](const foundT &a, const foundT &b) { return std::tie(a.kind, a.number) < std::tie(b.kind, b.number); });

  std::vector<comPortEntryT> ports;
  int32_t n = 0;
  for (const auto &f : found) {
    ++n;
    ports.push_back({"COM" + IntToStrDot(n) + '=' + f.friendly, n});
  }
  return ports;
}
