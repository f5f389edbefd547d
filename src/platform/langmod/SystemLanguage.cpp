#include "platform/langmod/SystemLanguage.h"

#include <clocale>
#include <cstdlib>
#include <string_view>

#include <wx/app.h>
#include <wx/translation.h>

namespace {

struct languageRowT {
  int primary;           // the low ten bits of a Windows language id
  const char *language;  // as a locale names it
  // The countries whose locales speak it, the language's own first.
  std::vector<const char *> countries;
};

const std::vector<languageRowT> &Languages() {
  static const std::vector<languageRowT> rows = {
      {0x05, "cs", {"CZ"}},
      {0x06, "da", {"DK"}},
      {0x07, "de", {"DE", "CH", "AT", "LU", "LI", "BE", "IT"}},
      {0x09, "en", {}},
      {0x0A, "es", {"ES"}},
      {0x0B, "fi", {"FI"}},
      {0x0C, "fr", {"FR", "CH", "BE", "CA", "LU"}},
      {0x0E, "hu", {"HU"}},
      {0x10, "it", {"IT", "CH"}},
      {0x11, "ja", {"JP"}},
      {0x13, "nl", {"NL", "BE"}},
      {0x14, "nb", {"NO"}},
      {0x15, "pl", {"PL"}},
      {0x16, "pt", {"PT", "BR"}},
      {0x1D, "sv", {"SE", "FI"}},
      {0x24, "sl", {"SI"}},
  };
  return rows;
}

std::string Env(const char *name) {
  const char *value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

std::string LocaleLanguageOfLangId(int languageId) {
  for (const languageRowT &row : Languages())
    if (row.primary == (languageId & 0x3FF)) return row.language;
  return {};
}

std::vector<std::string> MessageLocaleCandidates(const std::string &language, const std::string &userLocale) {
  std::vector<std::string> out;
  if (language.empty() || language == "en") return out;
  auto add = [&out](const std::string &name) {
    for (const std::string &have : out)
      if (have == name) return;
    out.push_back(name);
  };
  // "de_CH.ISO-8859-1@euro": its language and country, in UTF-8.
  const std::string_view user(userLocale);
  const std::string_view place = user.substr(0, user.find_first_of(".@"));
  if (place.size() > language.size() && place.substr(0, language.size()) == language && place[language.size()] == '_')
    add(std::string(place) + ".UTF-8");
  for (const languageRowT &row : Languages()) {
    if (language != row.language) continue;
    for (const char *country : row.countries) add(language + "_" + country + ".UTF-8");
    return out;
  }
  // A language this table lacks: its locale named after itself ("eu_EU").
  std::string country = language;
  for (char &c : country)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  add(language + "_" + country + ".UTF-8");
  return out;
}

std::string DesktopMessageLocale() {
  for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (std::string value = Env(name); !value.empty()) return value;
  return {};
}

systemLanguageCT::systemLanguageCT(int languageId) {
  if (const char *now = std::setlocale(LC_MESSAGES, nullptr)) savedMessages_ = now;
  if (const char *now = std::setlocale(LC_CTYPE, nullptr)) savedCharacters_ = now;
  if (const char *list = std::getenv("LANGUAGE")) savedLanguageList_ = list;
  const std::string language = LocaleLanguageOfLangId(languageId);
  for (const std::string &name : MessageLocaleCandidates(language, DesktopMessageLocale())) {
    if (!std::setlocale(LC_MESSAGES, name.c_str())) continue;
    // The translations are converted into the character set of LC_CTYPE:
    // in the C locale's ASCII an "ä" would come out as "?".
    std::setlocale(LC_CTYPE, name.c_str());
    // The desktop's list of languages ("en_US:en") outranks the category.
    if (savedLanguageList_) {
      setenv("LANGUAGE", language.c_str(), 1);
      languageListSet_ = true;
    }
    messages_ = name;
    // The widget library's own words, where it brings a catalogue of the
    // language (it finds it through the running application); translations
    // another part of the process set stay.
    if (wxAppConsole::GetInstance() && !wxTranslations::Get()) {
      translations_ = new wxTranslations;
      translations_->SetLanguage(wxString::FromUTF8(language));
      translations_->AddStdCatalog();
      wxTranslations::Set(translations_);
    }
    return;
  }
  // English words: the C locale's, which no language list overrides.
  std::setlocale(LC_MESSAGES, "C");
  messages_ = "C";
}

systemLanguageCT::~systemLanguageCT() {
  // The library owns the translations it was given: it deletes them here.
  if (translations_ && wxTranslations::Get() == translations_) wxTranslations::Set(nullptr);
  if (!savedMessages_.empty()) std::setlocale(LC_MESSAGES, savedMessages_.c_str());
  if (!savedCharacters_.empty()) std::setlocale(LC_CTYPE, savedCharacters_.c_str());
  if (languageListSet_) setenv("LANGUAGE", savedLanguageList_->c_str(), 1);
}
