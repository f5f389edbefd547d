#include "platform/langmod/LangModule.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "support/TestSupport.h"

namespace {

const char kHeader[] = "@LanguageName=English\n@LanguageId=1033\n";

TEST(LangModule, ReadsHeaderTextsAndEscapes) {
  std::string src = std::string("\xEF\xBB\xBF") + kHeader +
                    "# comment line\r\n"
                    "\n"
                    "22=NSEW\r\n"
                    "69=Cancel|Stops the transfer\n"
                    "70=two\\nlines\\tand a \\\\ backslash\n"
                    "71=\n"
                    "72=a=b \xC3\xBC\n"
                    "65535=last";
  LangLoadErrorT err;
  auto m = LangModuleCT::Parse(src, "t.lng", &err);
  ASSERT_TRUE(m) << err.text;
  EXPECT_EQ(m->LanguageName(), "English");
  EXPECT_EQ(m->LanguageId(), 1033);
  EXPECT_EQ(*m->Find(22), "NSEW");
  EXPECT_EQ(*m->Find(69), "Cancel|Stops the transfer");
  EXPECT_EQ(*m->Find(70), "two\nlines\tand a \\ backslash");
  ASSERT_TRUE(m->Find(71));
  EXPECT_EQ(*m->Find(71), "");
  EXPECT_EQ(*m->Find(72), "a=b \xC3\xBC");
  EXPECT_EQ(*m->Find(65535), "last");
  EXPECT_EQ(m->Find(23), nullptr);
  EXPECT_EQ(m->Ids(), (std::vector<unsigned>{22, 69, 70, 71, 72, 65535}));
}

struct BadCase {
  const char *name;
  std::string body;
  int code;
  const char *mentions;
};

TEST(LangModule, RefusesMalformedModulesNamingTheLine) {
  const BadCase cases[] = {
      {"no equals", std::string(kHeader) + "22 NSEW\n", EINVAL, "line 3"},
      {"number with letters", std::string(kHeader) + "2x=a\n", EINVAL, "line 3"},
      {"number too big", std::string(kHeader) + "65536=a\n", EINVAL, "above 65535"},
      {"six digits", std::string(kHeader) + "000001=a\n", EINVAL, "line 3"},
      {"blank before number", std::string(kHeader) + " 22=a\n", EINVAL, "line 3"},
      {"no number before equals", std::string(kHeader) + "=a\n", EINVAL, "text number expected"},
      {"defined twice", std::string(kHeader) + "22=a\n22=b\n", EINVAL, "line 4"},
      {"unknown escape", std::string(kHeader) + "22=a\\r\n", EINVAL, "unknown escape"},
      {"trailing backslash", std::string(kHeader) + "22=a\\\n", EINVAL, "line 3"},
      {"unknown header", std::string(kHeader) + "@Charset=1\n", EINVAL, "unknown header"},
      {"id not a number", "@LanguageName=x\n@LanguageId=ab\n", EINVAL, "line 2"},
      {"no name", "@LanguageId=1033\n1=a\n", EINVAL, "LanguageName"},
      {"no id", "@LanguageName=x\n1=a\n", EINVAL, "LanguageId"},
      {"latin-1 byte", std::string(kHeader) + "22=Z\xFCrich\n", EILSEQ, "byte"},
      {"truncated utf-8", std::string(kHeader) + "22=\xE2\x82", EILSEQ, "byte"},
      {"overlong utf-8", std::string(kHeader) + "22=\xC0\xAF", EILSEQ, "byte"},
  };
  for (const auto &c : cases) {
    LangLoadErrorT err;
    EXPECT_FALSE(LangModuleCT::Parse(c.body, "bad.lng", &err)) << c.name;
    EXPECT_EQ(err.code, c.code) << c.name;
    EXPECT_NE(err.text.find("bad.lng"), std::string::npos) << c.name << ": " << err.text;
    EXPECT_NE(err.text.find(c.mentions), std::string::npos) << c.name << ": " << err.text;
  }
}

TEST(LangModule, LoadFileReportsTheSystemError) {
  qbtest::TempDir dir;
  LangLoadErrorT err;
  EXPECT_FALSE(LangModuleCT::LoadFile(dir / "missing.lng", &err));
  EXPECT_EQ(err.code, ENOENT);
  EXPECT_EQ(err.text, "No such file or directory");

  EXPECT_FALSE(LangModuleCT::LoadFile(dir.path(), &err));
  EXPECT_EQ(err.code, EISDIR);

  qbtest::WriteFileBytes(dir / "ok.lng", std::string(kHeader) + "1=Ok\n");
  auto m = LangModuleCT::LoadFile(dir / "ok.lng", &err);
  ASSERT_TRUE(m) << err.text;
  EXPECT_EQ(m->Path(), dir / "ok.lng");
  EXPECT_EQ(*m->Find(1), "Ok");
}

}  // namespace
