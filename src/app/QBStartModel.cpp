#include "app/QBStartModel.h"

#include <cctype>
#include <system_error>

#include "platform/langmod/RuntimeFiles.h"

namespace fs = std::filesystem;

const char *const kMakerPostalAddress = "Thermikweg 7, CH-3800 Interlaken, Switzerland";
const char *const kCreditAuthor = "Program: Aurel Kessling";
const char *const kCreditAuthorMail = "aurel.kessling@velmar.example";
const char *const kCreditContestTool = "Contest optimisation: Pennwick Software";

aboutTextsT MakeAboutTexts(const productIdentityT &id) {
  aboutTextsT t;
  t.Caption = id.ProductName;
  t.Version = id.ProductName + "\n" + id.VersionText;
  if (id.SecondEdition) {
    t.EditionColour = true;
    t.Background = false;
    t.Version += "\nTormalind Edition";
    t.Copyright = "\n";
  }
  t.Copyright += id.Copyright + "\n" + kMakerPostalAddress;
  if (id.SecondEdition) {
    t.LogoName = kLogoSecondBrand;
  } else {
    t.Copyright += "\ninternet:\t" + id.CompanyWeb + "\nemail:\t" + id.CompanyEmail;
    t.LogoName = kLogoFirstBrand;
  }
  t.Copyright += std::string("\n\n") + kCreditAuthor + "\n" + kCreditAuthorMail + "\n" + kCreditContestTool;
  t.Web = id.CompanyWeb;
  t.Mail = id.CompanyEmail;
  return t;
}

std::string WebLinkUrl(std::string_view web) {
  if (web.find("://") != std::string_view::npos) return std::string(web);
  return "https://" + std::string(web);
}

namespace {

// RFC 3986: letters, digits and "-._~" stay; every other byte is "%XX".
std::string PercentEncode(std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace

std::string MailLinkUrl(std::string_view mail, std::string_view versionText) {
  const std::string product = "Quillbar " + std::string(versionText);
  // Mail links carry line breaks as CR LF (RFC 6068).
  return "mailto:" + std::string(mail) + "?subject=" + PercentEncode(product) + "&body=" +
         "%0D%0A%0D%0A%0D%0A" + PercentEncode(product);
}

std::uint8_t GreyLevel(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return static_cast<std::uint8_t>((red + green + blue) / 3 / 2 + 96);
}

void GreyRgbPixels(std::span<std::uint8_t> rgb) {
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
    std::uint8_t g = GreyLevel(rgb[i], rgb[i + 1], rgb[i + 2]);
    rgb[i] = rgb[i + 1] = rgb[i + 2] = g;
  }
}

fs::path ImageFileOf(const fs::path &sizeFolder, int index) {
  std::string name = std::to_string(index);
  if (name.size() < 2) name.insert(0, 2 - name.size(), '0');
  return sizeFolder / (name + ".png");
}

fs::path MainImageFolder() { return ProgramDir() / "icons" / "16"; }

fs::path FindIconModule() {
  std::error_code ec;
  const fs::path exact = ProgramDir() / "QBWIcon";
  if (fs::is_directory(exact, ec)) return exact;
  for (fs::directory_iterator it(ProgramDir(), ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.size() != 7) continue;
    bool same = true;
    for (std::size_t i = 0; i < 7 && same; ++i) same = std::tolower(static_cast<unsigned char>(name[i])) ==
                                                         std::tolower(static_cast<unsigned char>("qbwicon"[i]));
    std::error_code dirError;
    if (same && it->is_directory(dirError)) return it->path();
  }
  return {};
}
