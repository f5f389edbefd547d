// Checks the shipped language modules (data/QBWRes??.lng) against the text
// numbers that the program uses, so that no user sees "{%d,not found!}" or a
// "_??_" placeholder for a text we forgot.
//
// Where numbers are found (every file below src/, new ones included):
//   - C++ sources (.h, .hpp, .cpp, .cc), inside string literals: every text
//     placeholder "{N}", "{N:P}", "{N,default}", "{N:P,default}" (as the
//     language library matches them; number 0 is no text).
//   - C++ sources, in code (not in comments or strings): a call of any
//     function whose name contains "Lang" with a decimal literal as its first
//     argument: GetLangStr(1214), GetLangStrP(22), LangId(1101),
//     ShowLangMessage(3002, ...). Numbers kept in tables go through LangId.
//   - Form descriptions (.xrc): every placeholder anywhere in the file.
// What is checked:
//   - both modules load and hold the same text numbers;
//   - every number found is a non-empty text in each module;
//   - a placeholder with part P finds at least P+1 parts ("|" or line feed)
//     in each module;
//   - the English and German text of a number use the same printf
//     conversions in the same order (the texts serve as format strings).
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "platform/langmod/LangModule.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

struct UseT {
  unsigned id;
  long part;  // -1: the whole text
  std::string where;
};

// Placeholders in `text` (which starts on line `line` of `file`).
void FindPlaceholders(const std::string &text, const std::string &file, int line, std::vector<UseT> &uses) {
  static const std::regex pattern(R"(\{(\d+):?(\d+)?(,[^\}]*)?\})");
  for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
    const auto &m = *it;
    if (m[1].length() > 5) continue;
    unsigned id = static_cast<unsigned>(std::stoul(m[1].str()));
    if (id == 0) continue;
    long part = m[2].matched && m[2].length() <= 5 ? std::stol(m[2].str()) : -1;
    int at = line + static_cast<int>(std::count(text.begin(), text.begin() + m.position(0), '\n'));
    uses.push_back({id, part, file + ":" + std::to_string(at)});
  }
}

// Splits C++ source into its string literals (with their lines) and its code
// with comments and literals blanked out (line breaks kept).
void LexCpp(const std::string &src, std::vector<std::pair<std::string, int>> &literals, std::string &code) {
  code.assign(src.size(), ' ');
  int line = 1;
  std::size_t i = 0;
  auto keep = [&](std::size_t k) {
    if (src[k] == '\n') {
      code[k] = '\n';
      ++line;
    }
  };
  while (i < src.size()) {
    char c = src[i];
    if (c == '/' && i + 1 < src.size() && src[i + 1] == '/') {
      while (i < src.size() && src[i] != '\n') ++i;
    } else if (c == '/' && i + 1 < src.size() && src[i + 1] == '*') {
      std::size_t end = src.find("*/", i + 2);
      end = end == std::string::npos ? src.size() : end + 2;
      for (; i < end; ++i) keep(i);
    } else if (c == 'R' && i + 1 < src.size() && src[i + 1] == '"' &&
               (i == 0 || !(std::isalnum(static_cast<unsigned char>(src[i - 1])) || src[i - 1] == '_'))) {
      std::size_t open = src.find('(', i + 2);
      if (open == std::string::npos) break;
      std::string close = ")" + src.substr(i + 2, open - i - 2) + "\"";
      std::size_t end = src.find(close, open + 1);
      if (end == std::string::npos) end = src.size();
      literals.push_back({src.substr(open + 1, end - open - 1), line});
      std::size_t stop = std::min(src.size(), end + close.size());
      for (; i < stop; ++i) keep(i);
    } else if (c == '"' || c == '\'') {
      int startLine = line;
      std::string text;
      ++i;
      while (i < src.size() && src[i] != c && src[i] != '\n') {
        if (src[i] == '\\' && i + 1 < src.size()) {
          text += src[i];
          ++i;
        }
        text += src[i];
        ++i;
      }
      ++i;
      if (c == '"') literals.push_back({text, startLine});
    } else {
      code[i] = c;
      if (c == '\n') ++line;
      ++i;
    }
  }
}

std::vector<UseT> ScanSources() {
  std::vector<UseT> uses;
  static const std::regex call(R"(\b\w*Lang\w*\s*\(\s*(\d+)\s*[,)])");
  fs::path root = qbtest::SourceDir() / "src";
  for (const auto &entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::string ext = entry.path().extension().string();
    std::string rel = fs::relative(entry.path(), qbtest::SourceDir()).string();
    std::string src = qbtest::ReadFileBytes(entry.path());
    if (ext == ".xrc") {
      FindPlaceholders(src, rel, 1, uses);
    } else if (ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".cc") {
      std::vector<std::pair<std::string, int>> literals;
      std::string code;
      LexCpp(src, literals, code);
      for (const auto &[text, line] : literals) FindPlaceholders(text, rel, line, uses);
      for (std::sregex_iterator it(code.begin(), code.end(), call), end; it != end; ++it) {
        if ((*it)[1].length() > 5) continue;
        unsigned id = static_cast<unsigned>(std::stoul((*it)[1].str()));
        int line = 1 + static_cast<int>(std::count(code.begin(), code.begin() + it->position(0), '\n'));
        uses.push_back({id, -1, rel + ":" + std::to_string(line)});
      }
    }
  }
  return uses;
}

long PartCount(const std::string &text) {
  return 1 + static_cast<long>(std::count_if(text.begin(), text.end(), [](char c) { return c == '|' || c == '\n'; }));
}

// The printf conversions of a text, by kind: "d" integer, "f" real, "s" text, "c" character.
std::string Conversions(const std::string &text) {
  std::string kinds;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    std::size_t k = i + 1;
    if (k < text.size() && text[k] == '%') {
      i = k;
      continue;
    }
    while (k < text.size() && std::string("-+ #0123456789.*hlLqjzt").find(text[k]) != std::string::npos) ++k;
    if (k >= text.size()) break;
    char conv = text[k];
    if (std::string("diuoxX").find(conv) != std::string::npos)
      kinds += 'd';
    else if (std::string("fFeEgG").find(conv) != std::string::npos)
      kinds += 'f';
    else if (conv == 's' || conv == 'c')
      kinds += conv;
    i = k;
  }
  return kinds;
}

class LangModulesCoverage : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char *name : {"QBWResEN.lng", "QBWResGE.lng"}) {
      LangLoadErrorT err;
      auto m = LangModuleCT::LoadFile(qbtest::SourceDir() / "data" / name, &err);
      ASSERT_TRUE(m) << name << ": " << err.text;
      modules_.emplace(name, std::move(m));
    }
  }
  std::map<std::string, std::unique_ptr<LangModuleCT>> modules_;
};

TEST_F(LangModulesCoverage, ScannerFindsEveryForm) {
  std::vector<std::pair<std::string, int>> literals;
  std::string code;
  LexCpp("int a = GetLangStr(12); // GetLangStr(13)\n"
         "/* LangId(14) */ auto s = TranslateStr(\"{15,x} {0} {16:1}\");\n"
         "ShowLangMessage( 17 , x); int v[] = {18, 19}; auto r = R\"({20})\"; char q = '\"';\n"
         "f(\"{21}\\\"{22}\");\n",
         literals, code);
  std::vector<UseT> uses;
  for (const auto &[text, line] : literals) FindPlaceholders(text, "x", line, uses);
  static const std::regex call(R"(\b\w*Lang\w*\s*\(\s*(\d+)\s*[,)])");
  for (std::sregex_iterator it(code.begin(), code.end(), call), end; it != end; ++it)
    uses.push_back({static_cast<unsigned>(std::stoul((*it)[1].str())), -1, "code"});
  std::set<unsigned> ids;
  for (const auto &u : uses) ids.insert(u.id);
  EXPECT_EQ(ids, (std::set<unsigned>{12, 15, 16, 17, 20, 21, 22}));
  EXPECT_EQ(Conversions("%d of %.2f, %s%% %-5li %c"), "dfsdc");
}

TEST_F(LangModulesCoverage, ModulesHoldTheSameNumbers) {
  const auto &en = *modules_.at("QBWResEN.lng");
  const auto &ge = *modules_.at("QBWResGE.lng");
  std::vector<unsigned> enList = en.Ids(), geList = ge.Ids();
  std::vector<unsigned> onlyEn, onlyGe;
  std::set_difference(enList.begin(), enList.end(), geList.begin(), geList.end(), std::back_inserter(onlyEn));
  std::set_difference(geList.begin(), geList.end(), enList.begin(), enList.end(), std::back_inserter(onlyGe));
  EXPECT_TRUE(onlyEn.empty()) << "texts missing in QBWResGE.lng, first: " << (onlyEn.empty() ? 0 : onlyEn[0]);
  EXPECT_TRUE(onlyGe.empty()) << "texts missing in QBWResEN.lng, first: " << (onlyGe.empty() ? 0 : onlyGe[0]);
  for (unsigned id : enList) {
    const std::string *g = ge.Find(id);
    if (!g) continue;
    EXPECT_EQ(Conversions(*en.Find(id)), Conversions(*g))
        << "text " << id << " uses other format conversions in English and German";
    EXPECT_EQ(PartCount(*en.Find(id)), PartCount(*g)) << "text " << id << " has other parts in English and German";
  }
}

TEST_F(LangModulesCoverage, EveryTextNumberTheProgramUsesExists) {
  ASSERT_TRUE(fs::is_directory(qbtest::SourceDir() / "src"));
  std::vector<UseT> uses = ScanSources();
  for (const auto &[name, module] : modules_) {
    for (const auto &use : uses) {
      const std::string *text = module->Find(use.id);
      if (!text || text->empty()) {
        ADD_FAILURE() << name << " lacks text " << use.id << " used at " << use.where;
        continue;
      }
      if (use.part >= 0 && PartCount(*text) <= use.part)
        ADD_FAILURE() << name << ": text " << use.id << " has no part " << use.part << " used at " << use.where;
    }
  }
}

}  // namespace
