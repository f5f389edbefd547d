// Language library: the numbered user texts of Quillbar and the expansion
// of text placeholders.
//
// Forms and texts carry placeholders in braces that name a text number:
//
//   {4049}           text 4049
//   {69:1}           part 1 of text 69 (parts are separated by "|" or a line
//                    feed; part 0 is usually a caption, part 1 a hint)
//   {4220,Waypoint}  text 4220, or "Waypoint" when the module's text is empty
//   {69:0,cancel}    both
//
// A placeholder whose text the module lacks stays in place, marked with
// "_??_" after its brace ("{_??_4220,Waypoint}"), and no longer matches.
// A lookup by number of a text that no module has gives "{%d,not found!}".
//
// The texts come from the language module loaded by InitLanguage (see
// platform/langmod/LangModule.h for the file format). GUI thread only.
#pragma once

#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/langmod/LangModule.h"
#include "util/USafeFormat.h"

// The library's own failure signal; it never leaves the library's calls.
class ELLException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Marks an integer in code as a text number, so that the check of the
// language modules finds it where it is not passed to GetLangStr directly
// (tables of numbers, ids handed on): `const int kCaption = LangId(1214);`
constexpr int LangId(int id) { return id; }

// Loads the primary language module named `primaryName` (a stored name
// such as "QBWRESGE.DLL", resolved in the program folder) and the secondary
// one (start-up passes an empty name). An empty name loads nothing and says
// nothing. A module that cannot be loaded gives one error box, "Could not
// load language resource file '%s'!\r\rError %d: %s", and leaves that
// module empty. Replaces any module loaded before. Result: false when a
// named module could not be loaded.
bool InitLanguage(const std::string &primaryName, const std::string &secondaryName = {});

// Drops both modules (end of the run; tests).
void ReleaseLanguage();

// Installs a module read elsewhere as the primary one (tests); null drops it.
void SetPrimaryLangModule(std::unique_ptr<LangModuleCT> module);

// The loaded primary module, or null.
const LangModuleCT *PrimaryLangModule();

// Character set and code page of the loaded language: 1 and 0 normally,
// 128 and 932 for a Japanese module (language id 1041). Texts are UTF-8
// whatever they say; fonts may consult the character set.
int LangCharset();
int LangCodePage();

// Text `id` (taken as 16 bits) with its placeholders expanded, or
// "{<id>,not found!}" when no module has a non-empty text of that number.
std::string GetLangStr(int id);

// The same, in one of 20 buffers used in turn: the text stays valid for the
// next 19 calls of GetLangStrP (callers that keep it longer copy it).
const char *GetLangStrP(int id);

// Text `id` used as a printf format with `args` (util/USafeFormat.h): a
// text whose conversions do not fit the arguments, as a faulty module may
// hold, is shown as it stands instead of being used as a format.
std::string FormatLangStr(int id, std::initializer_list<FmtArgT> args, char decimalSep = '.');

// `s` with its placeholders expanded from the primary module.
std::string TranslateStr(std::string_view s);

// Every line through TranslateStr.
void TranslateStrings(std::vector<std::string> &lines);

// Expands `s` in place from `module` (null: the primary module). Texts
// shorter than 3 characters are left alone. Result: 0 when at least one
// text was substituted, else -1.
int TranslateText(const LangModuleCT *module, std::string &s);

// The expansion itself, without the length rule of TranslateText. Passes
// repeat while the previous pass changed something (placeholders inside
// supplied texts are expanded too), at most kMaxLangPasses times and only
// while the text stays below kMaxLangTextLength; so a text that names
// itself, directly or in a cycle, still ends. Placeholders of number 0 are
// left unchanged. Result: 0 when at least one text was substituted, else -1.
int ExpandLangPlaceholders(const LangModuleCT *module, std::string &s);

constexpr int kMaxLangPasses = 16;
constexpr std::size_t kMaxLangTextLength = 65536;

// Text `id` of `module` alone, unexpanded, into `out`. Result: its length
// in bytes; 0 when the module lacks it or the text is empty, and then `out`
// holds the number as decimal digits.
std::size_t LoadLangResString(const LangModuleCT *module, int id, std::string &out);
