#include "app/QBStartModel.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/langmod/RuntimeFiles.h"
#include "support/TestSupport.h"

namespace {

productIdentityT Identity(bool secondEdition) {
  return MakeProductIdentity(secondEdition ? std::optional<long long>(1) : std::nullopt, "4.57.0.1");
}

TEST(AboutTexts, FirstBrand) {
  aboutTextsT t = MakeAboutTexts(Identity(false));
  EXPECT_EQ(t.Caption, "Quillbar\u00ae");
  EXPECT_EQ(t.Version, "Quillbar\u00ae\nVersion 4.57, Sep. 1st 2014");
  EXPECT_EQ(t.Copyright,
            "Copyright \u00a9 Velmar AG\nThermikweg 7, CH-3800 Interlaken, Switzerland\n"
            "internet:\twww.velmar.example\nemail:\tinfo@velmar.example\n\n"
            "Program: Aurel Kessling\naurel.kessling@velmar.example\nContest optimisation: Pennwick Software");
  EXPECT_EQ(t.Web, "www.velmar.example");
  EXPECT_EQ(t.Mail, "info@velmar.example");
  EXPECT_TRUE(t.Background);
  EXPECT_FALSE(t.EditionColour);
  EXPECT_EQ(t.LogoName, "bm_Logo_Velmar");
}

TEST(AboutTexts, SecondBrandHasItsColourLogoAndNoAddressLines) {
  aboutTextsT t = MakeAboutTexts(Identity(true));
  EXPECT_EQ(t.Version, "Quillbar\u00ae\nVersion 4.57, Sep. 1st 2014\nTormalind Edition");
  EXPECT_EQ(t.Copyright,
            "\nCopyright \u00a9 Velmar AG\nThermikweg 7, CH-3800 Interlaken, Switzerland\n\n"
            "Program: Aurel Kessling\naurel.kessling@velmar.example\nContest optimisation: Pennwick Software");
  EXPECT_EQ(t.Web, "www.tormalind.example");
  EXPECT_EQ(t.Mail, "info@tormalind.example");
  EXPECT_FALSE(t.Background);
  EXPECT_TRUE(t.EditionColour);
  EXPECT_EQ(t.LogoName, "bm_Logo_Tormalind");
}

TEST(AboutTexts, Links) {
  EXPECT_EQ(WebLinkUrl("www.velmar.example"), "https://www.velmar.example");
  EXPECT_EQ(WebLinkUrl("http://www.velmar.example"), "http://www.velmar.example");
  EXPECT_EQ(MailLinkUrl("info@velmar.example", "Version 4.57, Sep. 1st 2014"),
            "mailto:info@velmar.example?subject=Quillbar%20Version%204.57%2C%20Sep.%201st%202014"
            "&body=%0D%0A%0D%0A%0D%0AQuillbar%20Version%204.57%2C%20Sep.%201st%202014");
  // A version text that holds "&" or "?" cannot break the address apart.
  EXPECT_EQ(MailLinkUrl("a@b.example", "1&2?x=y"), "mailto:a@b.example?subject=Quillbar%201%262%3Fx%3Dy"
                                                   "&body=%0D%0A%0D%0A%0D%0AQuillbar%201%262%3Fx%3Dy");
}

TEST(DisabledImages, GreyOfAColour) {
  struct Case {
    std::uint8_t r, g, b, grey;
  };
  const Case cases[] = {
      {255, 255, 255, 223}, {0, 0, 0, 96}, {125, 22, 0, 120}, {255, 0, 0, 138}, {1, 1, 0, 96}, {6, 0, 0, 97},
  };
  for (const auto &c : cases) EXPECT_EQ(GreyLevel(c.r, c.g, c.b), c.grey) << int(c.r) << "," << int(c.g) << "," << int(c.b);
}

TEST(DisabledImages, GreysEveryWholePixel) {
  std::vector<std::uint8_t> rgb{255, 255, 255, 0, 0, 0, 125, 22, 0, 7};
  GreyRgbPixels(rgb);
  EXPECT_EQ(rgb, (std::vector<std::uint8_t>{223, 223, 223, 96, 96, 96, 120, 120, 120, 7}));
}

TEST(SharedImages, ImageFileNames) {
  EXPECT_EQ(ImageFileOf("icons/16", 3), std::filesystem::path("icons/16/03.png"));
  EXPECT_EQ(ImageFileOf("icons/16", 34), std::filesystem::path("icons/16/34.png"));
  EXPECT_EQ(ImageFileOf("x", 123), std::filesystem::path("x/123.png"));
}

TEST(SharedImages, ShippedBesideTheProgramInEverySize) {
  SetProgramDir(qbtest::ProgramDir());
  const std::filesystem::path module = FindIconModule();
  ASSERT_FALSE(module.empty());
  for (int i = 0; i < kMainImageCount; ++i) {
    EXPECT_TRUE(std::filesystem::is_regular_file(ImageFileOf(MainImageFolder(), i))) << i;
    EXPECT_TRUE(std::filesystem::is_regular_file(ImageFileOf(module / "24", i))) << i;
    EXPECT_TRUE(std::filesystem::is_regular_file(ImageFileOf(module / "32", i))) << i;
  }
  qbtest::TempDir empty;
  SetProgramDir(empty.path());
  EXPECT_TRUE(FindIconModule().empty());
  SetProgramDir({});
}

}  // namespace
