// The system's own words in the program's language: the error texts of the
// C library (strerror, the reasons of std::system_error) and what the
// toolkit writes in its own dialogs (open, save, print, page set-up) follow
// the locale's message category. The program sets that category, and the
// character set its texts are written in, to a locale of the language of
// its language module, where the system has one, and takes the words of
// the widget library itself (a dialog's title, the start of its error
// messages) from that library's catalogue of the language:
//
//   systemLanguageCT system(1031);   // German module
//   system.MessageLocale()           // "de_DE.UTF-8" (or "C" without one)
//   strerror(ENOTDIR)                // "Ist kein Verzeichnis"
//
// Every other category (numbers, dates, sorting) stays in the "C" locale,
// so that numbers in files, settings and protocols never change with the
// language. Without a locale of the language the system's words stay in
// English; the program's own texts come from its language module anyway.
#pragma once

#include <optional>
#include <string>
#include <vector>

class wxTranslations;

// The language of a language module's Windows language id as a locale
// names it: "de" for 1031 (German, and every German of another country),
// "en" for 1033; empty for an id this table does not know.
std::string LocaleLanguageOfLangId(int languageId);

// The locales to try for `language` ("de"), best first: the user's own
// locale (`userLocale`, the LC_ALL, LC_MESSAGES or LANG of the desktop:
// "de_CH.UTF-8") when it is of that language, then the language's own
// country and the other countries that speak it, each in UTF-8. Empty for
// English and for an empty language: their texts are the C locale's own.
std::vector<std::string> MessageLocaleCandidates(const std::string &language, const std::string &userLocale);

// The desktop's locale for messages as the environment names it: LC_ALL,
// else LC_MESSAGES, else LANG; empty when none is set.
std::string DesktopMessageLocale();

// Sets the message category (and the character set, LC_CTYPE) to the first
// locale of MessageLocaleCandidates the system has, for as long as the
// object lives, with the widget library's catalogue of the language where it
// is installed and no other translations are set; puts back what was set
// before when it goes. English, an unknown language or a language the system
// has no locale for: the message category is "C" (English words, whatever
// the desktop's language list says). A desktop's language list (LANGUAGE),
// which outranks the message category, names the chosen language meanwhile.
// One object at a time, on the GUI thread, before threads start.
class systemLanguageCT {
 public:
  explicit systemLanguageCT(int languageId);
  ~systemLanguageCT();
  systemLanguageCT(const systemLanguageCT &) = delete;
  systemLanguageCT &operator=(const systemLanguageCT &) = delete;

  // The locale the message category uses now: a candidate, or "C".
  const std::string &MessageLocale() const { return messages_; }

 private:
  std::string messages_;
  std::string savedMessages_, savedCharacters_;
  std::optional<std::string> savedLanguageList_;
  bool languageListSet_ = false;
  wxTranslations *translations_ = nullptr;  // set, and owned, by the widget library
};
