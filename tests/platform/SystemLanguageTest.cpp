// The system's words in the program's language: the locales tried for a
// language module's language, and what the message category set from them
// changes (the C library's error texts, in their own characters) and what
// it leaves alone (numbers, and the category before and after).
#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/langmod/SystemLanguage.h"
#include "support/TestSupport.h"
#include "util/UNumText.h"
#include "util/USafeFormat.h"

namespace {

// The desktop's language list for the length of a scope (empty: none).
class LanguageListT {
 public:
  explicit LanguageListT(const char *list) {
    if (const char *now = std::getenv("LANGUAGE")) saved_ = now;
    if (*list)
      setenv("LANGUAGE", list, 1);
    else
      unsetenv("LANGUAGE");
  }
  ~LanguageListT() {
    if (saved_)
      setenv("LANGUAGE", saved_->c_str(), 1);
    else
      unsetenv("LANGUAGE");
  }

 private:
  std::optional<std::string> saved_;
};

std::string Env(const char *name) {
  const char *value = std::getenv(name);
  return value ? value : "(unset)";
}

TEST(SystemLanguage, LanguageOfAModulesId) {
  const struct {
    int id;
    const char *language;
  } rows[] = {{0, ""}, {1031, "de"}, {2055, "de"}, {3079, "de"}, {1033, "en"}, {2057, "en"},
              {1036, "fr"}, {1040, "it"}, {1041, "ja"}, {0x3FF, ""}};
  for (const auto &r : rows) EXPECT_EQ(LocaleLanguageOfLangId(r.id), r.language) << r.id;
}

TEST(SystemLanguage, LocalesTriedTheDesktopsOwnFirstAlwaysInUtf8) {
  using V = std::vector<std::string>;
  const V german = {"de_DE.UTF-8", "de_CH.UTF-8", "de_AT.UTF-8", "de_LU.UTF-8",
                    "de_LI.UTF-8", "de_BE.UTF-8", "de_IT.UTF-8"};
  const struct {
    const char *name, *language, *desktop;
    V expected;
  } rows[] = {
      {"English needs none", "en", "de_DE.UTF-8", {}},
      {"English needs none on an English desktop either", "en", "en_GB.UTF-8", {}},
      {"no language", "", "de_DE.UTF-8", {}},
      {"desktop of another language", "de", "fr_FR.UTF-8", german},
      {"no desktop locale", "de", "", german},
      {"desktop C", "de", "C", german},
      {"Swiss desktop in Latin-1", "de", "de_CH.ISO-8859-1@euro",
       {"de_CH.UTF-8", "de_DE.UTF-8", "de_AT.UTF-8", "de_LU.UTF-8", "de_LI.UTF-8", "de_BE.UTF-8", "de_IT.UTF-8"}},
      {"desktop without character set", "de", "de_AT", {"de_AT.UTF-8", "de_DE.UTF-8", "de_CH.UTF-8", "de_LU.UTF-8",
                                                        "de_LI.UTF-8", "de_BE.UTF-8", "de_IT.UTF-8"}},
      {"a language that merely begins alike", "de", "dea_XX.UTF-8", german},
      {"a language the table lacks", "eu", "eu_ES.UTF-8", {"eu_ES.UTF-8", "eu_EU.UTF-8"}},
  };
  for (const auto &r : rows) EXPECT_EQ(MessageLocaleCandidates(r.language, r.desktop), r.expected) << r.name;
}

// A German module on a desktop whose language list says English: the C
// library's words are German, in UTF-8, while numbers keep their "."; the
// object's end puts back the C locale's words, the character set and the
// desktop's list.
TEST(SystemLanguage, AGermanModuleGivesTheSystemsWordsInGermanAndNumbersStay) {
  if (!qbtest::HaveLocale("de_DE.UTF-8")) GTEST_SKIP() << "the system has no de_DE.UTF-8 locale";
  LanguageListT desktop("en_US:en");
  const std::string numbersBefore = std::setlocale(LC_NUMERIC, nullptr);
  const std::string charactersBefore = std::setlocale(LC_CTYPE, nullptr);
  {
    systemLanguageCT system(1031);
    EXPECT_EQ(system.MessageLocale().rfind("de_", 0), 0u) << system.MessageLocale();
    EXPECT_STREQ(std::strerror(ENOTDIR), "Ist kein Verzeichnis");
    EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), system.MessageLocale());
    EXPECT_EQ(std::generic_category().message(ENOSPC), "Auf dem Gerät ist kein Speicherplatz mehr verfügbar");
    EXPECT_EQ(Env("LANGUAGE"), "de");
    EXPECT_EQ(std::setlocale(LC_NUMERIC, nullptr), numbersBefore);
    char printed[32];
    std::snprintf(printed, sizeof printed, "%.2f", 1234.5);
    EXPECT_STREQ(printed, "1234.50");
    EXPECT_EQ(SafeFormat("%.2f", {20.0}), "20.00");
    EXPECT_EQ(FloatToStrDot(-0.25), "-0.25");
    EXPECT_EQ(ParseFloatDot("46.5"), std::optional<double>(46.5));
    EXPECT_EQ(std::strtod("2.5", nullptr), 2.5);
  }
  EXPECT_STREQ(std::strerror(ENOTDIR), "Not a directory");
  EXPECT_EQ(std::setlocale(LC_CTYPE, nullptr), charactersBefore);
  EXPECT_EQ(Env("LANGUAGE"), "en_US:en");
}

// An English module on a German desktop: the C locale's words, whatever the
// desktop's list of languages says.
TEST(SystemLanguage, AnEnglishModuleGivesEnglishWordsOnAGermanDesktop) {
  if (!qbtest::HaveLocale("de_DE.UTF-8")) GTEST_SKIP() << "the system has no de_DE.UTF-8 locale";
  LanguageListT desktop("de");
  const std::string saved = std::setlocale(LC_MESSAGES, nullptr);
  std::setlocale(LC_MESSAGES, "de_DE.UTF-8");
  {
    systemLanguageCT system(1033);
    EXPECT_EQ(system.MessageLocale(), "C");
    EXPECT_STREQ(std::strerror(ENOTDIR), "Not a directory");
    EXPECT_EQ(Env("LANGUAGE"), "de");
  }
  EXPECT_STREQ(std::strerror(ENOTDIR), "Ist kein Verzeichnis");
  std::setlocale(LC_MESSAGES, saved.c_str());
}

// A language the system has no locale for: its words stay the C locale's.
TEST(SystemLanguage, ALanguageWithoutLocaleKeepsTheSystemsEnglish) {
  LanguageListT desktop("");
  systemLanguageCT system(0x0E /* Hungarian */);
  if (system.MessageLocale() != "C") GTEST_SKIP() << "the system has " << system.MessageLocale();
  EXPECT_STREQ(std::strerror(ENOTDIR), "Not a directory");
  EXPECT_EQ(Env("LANGUAGE"), "(unset)");
}

}  // namespace
