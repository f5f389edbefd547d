// The tool's English catalogue against its sources: every German text that
// the code or a form shows has its English text, with the same placeholders
// in the same order, and the catalogue holds no text that nothing shows.
// The texts are found the way a translator's tools find them (wxrc for the
// forms, xgettext for the code), so a new text without its translation
// fails here, not in front of an English-speaking pilot.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "support/ProcessCapture.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

// The functions that translate the German text they are given, with the
// place of the text among their arguments ("Box:2": the second), in two
// groups: xgettext takes one place per function and run.
const std::vector<std::string> kKeywordsFirstRun = {"Tr",          "TrWx",    "TrLater", "_",         "Box:1",
                                                    "ShowBox:1",   "Show:2",  "ShowError:2", "Marker:4",
                                                    "AppendItem:3"};
const std::vector<std::string> kKeywordsSecondRun = {"Box:2", "ShowBox:2", "AppendItem:4"};

std::string Unescape(const std::string &quoted) {
  std::string out;
  for (std::size_t i = 0; i < quoted.size(); ++i) {
    if (quoted[i] != '\\' || i + 1 == quoted.size()) {
      out += quoted[i];
      continue;
    }
    const char c = quoted[++i];
    out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
  }
  return out;
}

// The entries of a PO or POT file: text -> translation; the header (empty
// text) left out.
std::map<std::string, std::string> ReadCatalogue(const fs::path &file) {
  std::map<std::string, std::string> entries;
  std::ifstream in(file);
  std::string line, id, str;
  std::string *current = nullptr;
  auto flush = [&] {
    if (!id.empty()) entries[id] = str;
    id.clear();
    str.clear();
    current = nullptr;
  };
  auto quoted = [](const std::string &l) {
    const std::size_t a = l.find('"'), b = l.rfind('"');
    return a == std::string::npos || b <= a ? std::string() : Unescape(l.substr(a + 1, b - a - 1));
  };
  while (std::getline(in, line)) {
    if (line.rfind("msgid ", 0) == 0) {
      flush();
      id = quoted(line);
      current = &id;
    } else if (line.rfind("msgstr ", 0) == 0) {
      str = quoted(line);
      current = &str;
    } else if (!line.empty() && line[0] == '"' && current) {
      *current += quoted(line);
    } else if (line.rfind("msgid_plural", 0) == 0) {
      current = nullptr;
    }
  }
  flush();
  return entries;
}

// The placeholders of a text in order ("%s", "%d").
std::vector<std::string> Placeholders(const std::string &text) {
  std::vector<std::string> out;
  for (std::size_t at = text.find('%'); at != std::string::npos && at + 1 < text.size();
       at = text.find('%', at + 2))
    if (std::isalpha(static_cast<unsigned char>(text[at + 1]))) out.push_back(text.substr(at, 2));
  return out;
}

bool HasLetter(const std::string &text) {
  for (unsigned char c : text)
    if (std::isalpha(c) || c >= 0x80) return true;
  return false;
}

std::map<std::string, std::string> Extract(const std::vector<std::string> &sources,
                                           const std::vector<std::string> &keywords, const fs::path &pot) {
  std::vector<std::string> args = {"xgettext", "--from-code=UTF-8", "--no-location", "--force-po", "-k",
                                   "-o",       pot.string()};
  for (const std::string &k : keywords) args.push_back("-k" + k);
  args.insert(args.end(), sources.begin(), sources.end());
  std::string out;
  EXPECT_EQ(qbtest::RunCapture(args, out, true), 0) << out.substr(0, 2000);
  return ReadCatalogue(pot);
}

TEST(Catalogue, EveryGermanTextShownHasItsEnglishText) {
  ASSERT_TRUE(qbtest::HaveProgram("xgettext", "--version")) << "xgettext missing (tools/deps.sh installs gettext)";
  ASSERT_TRUE(qbtest::HaveProgram("wxrc", "--help")) << "wxrc missing";
  // xgettext reads and writes UTF-8 only in a UTF-8 locale.
  qbtest::ScopedEnv locale("LC_ALL", "C.UTF-8");
  qbtest::TempDir dir;
  const fs::path tool = qbtest::SourceDir() / "src" / "contest";

  std::vector<std::string> forms = {"wxrc", "-g", "-o", (dir / "forms.cpp").string()};
  std::vector<std::string> sources;
  for (const auto &entry : fs::recursive_directory_iterator(tool)) {
    const fs::path &p = entry.path();
    if (p.extension() == ".xrc") forms.push_back(p.string());
    if (p.extension() == ".cpp" || p.extension() == ".h") sources.push_back(p.string());
  }
  std::sort(sources.begin(), sources.end());
  std::string out;
  ASSERT_EQ(qbtest::RunCapture(forms, out, true), 0) << out;

  std::vector<std::string> withForms = sources;
  withForms.push_back((dir / "forms.cpp").string());
  std::map<std::string, std::string> shown = Extract(withForms, kKeywordsFirstRun, dir / "a.pot");
  for (const auto &entry : Extract(sources, kKeywordsSecondRun, dir / "b.pot")) shown.insert(entry);
  // A sample that the extraction reached the forms, the tables, the boxes
  // and the texts kept in constants.
  for (const char *text : {"Startplatz und UTC Details", "Punkt#", "Fehler !", "Programm beenden",
                           "Die Einstellung %s wurde nicht gespeichert: die Einstellungsdatei %s kann nicht "
                           "geschrieben werden."})
    EXPECT_TRUE(shown.count(text)) << text;

  const std::map<std::string, std::string> english = ReadCatalogue(tool / "locale" / "en.po");
  for (const auto &[german, unused] : shown) {
    // "+01:00", "%", "#": nothing to translate.
    if (!HasLetter(german)) continue;
    const auto it = english.find(german);
    if (it == english.end() || it->second.empty()) {
      ADD_FAILURE() << "no English text for \"" << german << "\"";
      continue;
    }
    EXPECT_EQ(Placeholders(it->second), Placeholders(german)) << german;
  }
  for (const auto &[german, text] : english)
    EXPECT_TRUE(shown.count(german)) << "the catalogue holds a text that nothing shows: \"" << german << "\"";
}

}  // namespace
