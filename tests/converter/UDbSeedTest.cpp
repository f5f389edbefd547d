// The seed log book: the glider types and countries it holds fit their
// columns and read as names in both shipped languages, Switzerland has the
// number the program's rules give it, and nothing else is in it.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "app/QBSetup.h"
#include "converter/UDbSeed.h"
#include "platform/db/DbQuery.h"
#include "platform/langmod/LangModule.h"
#include "platform/langmod/ULangLib.h"
#include "support/FileNodes.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Characters, not bytes ("Åland").
std::size_t Utf8Length(const std::string &s) {
  std::size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

struct rowT {
  long long number;
  std::string name, abbr;
};

std::vector<rowT> Rows(db::Database &database, const std::string &sql) {
  db::Query q(database);
  q.SetSQL(sql);
  q.Open();
  std::vector<rowT> rows;
  for (q.First(); !q.Eof(); q.Next())
    rows.push_back({q.FieldAt(0).AsInteger(), q.FieldAt(1).AsString(), q.FieldAt(2).AsString()});
  return rows;
}

long long Count(db::Database &database, const std::string &table, const std::string &key) {
  db::Query q(database);
  q.SetSQL("SELECT COUNT(*) FROM " + table + " WHERE " + key + " > 0");
  q.Open();
  return q.FieldAt(0).AsInteger();
}

TEST(SeedLogBook, HoldsGliderTypesAndCountriesThatReadInEitherLanguage) {
  qbtest::TempDir tmp;
  const fs::path file = tmp / "Quillbar.qbdb";
  CreateSeedLogBook(file.string());
  db::Database database;
  database.SetFileName(file);
  database.Connect();

  const auto types = Rows(database, "SELECT GTNR, GTNAME, GTABBR FROM QBGLTYPE WHERE GTNR > 0 ORDER BY GTNR");
  const auto countries = Rows(database, "SELECT CNNR, CNNAME, CNABBR FROM QBCNTRY WHERE CNNR > 0 ORDER BY CNNR");
  ASSERT_EQ(types.size(), 4u);
  ASSERT_EQ(countries.size(), 249u);
  // Nothing a pilot enters is there yet.
  for (const auto &[table, key] : std::map<std::string, std::string>{
           {"QBFLIGHT", "FLNR"}, {"QBPLACE", "PLNR"}, {"QBPILOT", "PINR"}, {"QBGLIDER", "GLNR"}, {"QBPOLAR", "PANR"}})
    EXPECT_EQ(Count(database, table, key), 0) << table;

  // Numbered 1 to 249 in the order of their names' text numbers (the
  // English names' order), but for Switzerland: it is the default country of
  // new places and the country of imported places in the Swiss grid's area,
  // 41.
  const int swiss = qbGlobalsT{}.DefCntry;
  ASSERT_EQ(swiss, 41);
  std::vector<rowT> alphabetical;
  for (std::size_t i = 0; i < countries.size(); ++i) {
    EXPECT_EQ(countries[i].number, static_cast<long long>(i + 1));
    if (countries[i].number == swiss) {
      EXPECT_EQ(countries[i].abbr, "CH");
    } else {
      alphabetical.push_back(countries[i]);
    }
  }
  ASSERT_EQ(alphabetical.size(), 248u);
  for (std::size_t i = 1; i < alphabetical.size(); ++i)
    EXPECT_LT(alphabetical[i - 1].name.substr(1, 4), alphabetical[i].name.substr(1, 4))
        << alphabetical[i - 1].name << " before " << alphabetical[i].name;

  // The stored texts fit the columns that the record dialogs cut to.
  std::set<std::string> codes;
  for (std::size_t i = 0; i < countries.size(); ++i) {
    const rowT &c = countries[i];
    EXPECT_LE(Utf8Length(c.name), 50u) << c.name;
    EXPECT_TRUE(c.abbr.size() == 2 && std::isupper(static_cast<unsigned char>(c.abbr[0])) &&
                std::isupper(static_cast<unsigned char>(c.abbr[1])))
        << c.abbr;
    EXPECT_TRUE(codes.insert(c.abbr).second) << "twice: " << c.abbr;
  }
  for (const rowT &t : types) {
    EXPECT_LE(Utf8Length(t.name), 50u) << t.name;
    EXPECT_LE(Utf8Length(t.abbr), 10u) << t.abbr;
  }

  // In each language every name and abbreviation reads as a text of its
  // own: no placeholder left, no two countries or types alike.
  for (const char *module : {"QBWResEN.lng", "QBWResGE.lng"}) {
    LangLoadErrorT err;
    const auto lang = LangModuleCT::LoadFile(qbtest::SourceDir() / "data" / module, &err);
    ASSERT_NE(lang, nullptr) << err.text;
    auto read = [&](std::string text) {
      TranslateText(lang.get(), text);
      return text;
    };
    std::set<std::string> names;
    for (const rowT &c : countries) {
      const std::string name = read(c.name);
      EXPECT_EQ(name.find('{'), std::string::npos) << module << ": " << c.name << " reads " << name;
      EXPECT_TRUE(names.insert(name).second) << module << ": twice " << name;
    }
    std::set<std::string> typeNames, typeAbbrs;
    for (const rowT &t : types) {
      const std::string name = read(t.name), abbr = read(t.abbr);
      EXPECT_EQ((name + abbr).find('{'), std::string::npos) << module << ": " << t.name << " " << t.abbr;
      EXPECT_FALSE(abbr.empty()) << module << ": " << t.name;
      EXPECT_TRUE(typeNames.insert(name).second) << module << ": twice " << name;
      EXPECT_TRUE(typeAbbrs.insert(abbr).second) << module << ": twice " << abbr;
    }
  }
}

// The seed log book takes the place of its name only when whole: files of
// names like those it was once made under stay beside it as they were, and
// a named pipe under the name is refused and stays a pipe.
TEST(SeedLogBook, TakesItsNamesPlaceAndLeavesTheFilesBesideIt) {
  qbtest::TempDir tmp;
  const fs::path file = tmp / "Quillbar.qbdb";
  const std::set<std::string> beside = {"Quillbar.qbdb.part", "Quillbar.qbdb.seed", "Quillbar.qbdb.seed.part"};
  for (const std::string &name : beside) qbtest::WriteFileBytes(tmp / name, "mine");
  CreateSeedLogBook(file.string());
  std::set<std::string> names;
  for (const auto &e : fs::directory_iterator(tmp.path())) names.insert(e.path().filename().string());
  std::set<std::string> expected = beside;
  expected.insert("Quillbar.qbdb");
  EXPECT_EQ(names, expected);
  for (const std::string &name : beside) EXPECT_EQ(qbtest::ReadFileBytes(tmp / name), "mine") << name;

  qbtest::SpecialNodeT fifo(tmp / "Other.qbdb", qbtest::SpecialNodeT::KindET::kFifo);
  if (!fifo.MadeOrSaySkipped()) return;
  EXPECT_THROW(CreateSeedLogBook(fifo.Path().string()), db::EDatabaseError);
  EXPECT_TRUE(fifo.Unchanged());
  names.clear();
  for (const auto &e : fs::directory_iterator(tmp.path())) names.insert(e.path().filename().string());
  expected.insert("Other.qbdb");
  EXPECT_EQ(names, expected) << "a working file stays";
}

}  // namespace
