// Language modules: UTF-8 text files that hold the numbered user texts of
// the program.
//
//   @LanguageName=English
//   @LanguageId=1033
//   # a comment
//   22=NSEW
//   69=Cancel|Stops the transfer
//   1101=The new language is used\nfrom the next start on.
//
// A line "<number>=<text>" defines text <number> (0 to 65535); "\n", "\t"
// and "\\" in the text stand for a line feed, a tab and a backslash. Empty
// lines and lines beginning with "#" are ignored. "|" is no escape: texts
// use it to separate their parts (caption|hint).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Why a module could not be loaded: a system error number (errno) and its
// text, or EILSEQ / EINVAL with the place of the fault in the file.
struct LangLoadErrorT {
  int code = 0;
  std::string text;
};

class LangModuleCT {
 public:
  // Largest module file read; anything bigger is refused (EFBIG).
  static constexpr std::uintmax_t kMaxFileSize = 16u << 20;

  // Reads and checks a module file. Null when it cannot be read or is not a
  // well-formed module; *error (when given) then says why.
  static std::unique_ptr<LangModuleCT> LoadFile(const std::filesystem::path &path,
                                                LangLoadErrorT *error = nullptr);

  // The same on bytes already read; sourceName only names the source in errors.
  static std::unique_ptr<LangModuleCT> Parse(std::string_view bytes, const std::string &sourceName,
                                             LangLoadErrorT *error = nullptr);

  // Text `id`, or null when the module has no such entry. An entry that is
  // present may be empty ("12=").
  const std::string *Find(unsigned id) const;

  // Every text number of the module, ascending.
  std::vector<unsigned> Ids() const;
  std::size_t Count() const { return texts_.size(); }

  // Header values: "@LanguageName=" and "@LanguageId=" (a Windows language
  // number such as 1031 for German).
  const std::string &LanguageName() const { return languageName_; }
  int LanguageId() const { return languageId_; }

  // The file the module was read from (empty for Parse).
  const std::filesystem::path &Path() const { return path_; }

 private:
  LangModuleCT() = default;

  std::map<unsigned, std::string> texts_;
  std::string languageName_;
  int languageId_ = 0;
  std::filesystem::path path_;
};
