// The shared image lists: the shipped command images and icon module, a
// partial or missing icon module, and the greyed copies.
#include "app/gui/QbShared.h"

#include <wx/image.h>

#include "app/QBStartModel.h"
#include "platform/langmod/RuntimeFiles.h"
#include "support/GuiTest.h"
#include "support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

class SharedImages : public GuiTest {
 protected:
  void TearDown() override { SetProgramDir({}); }
};

// A PNG of one colour, fully opaque, of the given size.
void WritePng(const fs::path &file, int size, const wxColour &colour) {
  fs::create_directories(file.parent_path());
  wxImage image(size, size);
  image.SetRGB(wxRect(0, 0, size, size), colour.Red(), colour.Green(), colour.Blue());
  ASSERT_TRUE(image.SaveFile(wxString::FromUTF8(file.string()), wxBITMAP_TYPE_PNG));
}

// Every pixel that is not fully transparent is grey: red = green = blue
// within the range GreyColor gives (96 to 223).
bool AllGrey(const wxBitmap &bitmap) {
  wxImage image = bitmap.ConvertToImage();
  for (int y = 0; y < image.GetHeight(); ++y)
    for (int x = 0; x < image.GetWidth(); ++x) {
      if (image.HasAlpha() && image.GetAlpha(x, y) == 0) continue;
      unsigned char r = image.GetRed(x, y), g = image.GetGreen(x, y), b = image.GetBlue(x, y);
      if (r != g || g != b || r < 96 || r > 223) return false;
    }
  return true;
}

TEST_F(SharedImages, ShippedImagesInThreeSizesWithGreyedCopies) {
  SetProgramDir(qbtest::ProgramDir());
  TdmShared dm;
  struct ListCase {
    const wxImageList *list;
    int pixels;
    bool grey;
  };
  const ListCase lists[] = {
      {&dm.imlMain, 16, false},         {&dm.imlMainDisabled, 16, true},  {&dm.imlSmall, 16, false},
      {&dm.imlSmallDisabled, 16, true}, {&dm.imlMedium, 24, false},       {&dm.imlMediumDisabled, 24, true},
      {&dm.imlLarge, 32, false},        {&dm.imlLargeDisabled, 32, true},
  };
  for (const auto &c : lists) {
    SCOPED_TRACE(c.pixels);
    ASSERT_EQ(c.list->GetImageCount(), kMainImageCount);
    EXPECT_EQ(c.list->GetSize(), wxSize(c.pixels, c.pixels));
    for (int i = 0; i < kMainImageCount; ++i) {
      wxBitmap bmp = c.list->GetBitmap(i);
      EXPECT_EQ(bmp.GetSize(), wxSize(c.pixels, c.pixels)) << i;
      if (c.grey) {
        EXPECT_TRUE(AllGrey(bmp)) << i;
      }
    }
  }
  // The coloured images are not grey already (the copies did change them).
  EXPECT_FALSE(AllGrey(dm.imlMain.GetBitmap(1)));
  EXPECT_EQ(dm.imlTreeStates.GetImageCount(), 3);
  EXPECT_EQ(dm.imlTreeStates.GetSize(), wxSize(18, 18));
  EXPECT_EQ(&dm.ImagesForIconSize(1), &dm.imlMedium);
  EXPECT_EQ(&dm.DisabledImagesForIconSize(2), &dm.imlLargeDisabled);
  EXPECT_EQ(&dm.ImagesForIconSize(7), &dm.imlSmall);
}

TEST_F(SharedImages, PartialIconModuleGivesWhatWasFound) {
  qbtest::TempDir dir;
  WritePng(dir / "QBWIcon/24/00.png", 24, *wxRED);
  WritePng(dir / "QBWIcon/24/01.png", 20, *wxBLUE);  // scaled to the list's size
  WritePng(dir / "QBWIcon/32/00.png", 32, *wxGREEN);
  qbtest::WriteFileBytes(dir / "QBWIcon/32/01.png", "not a picture");
  SetProgramDir(dir.path());
  TdmShared dm;
  // No command images beside the program: their places stay, empty.
  EXPECT_EQ(dm.imlMain.GetImageCount(), kMainImageCount);
  ASSERT_EQ(dm.imlMedium.GetImageCount(), 2);
  EXPECT_EQ(dm.imlMedium.GetBitmap(1).GetSize(), wxSize(24, 24));
  EXPECT_EQ(dm.imlLarge.GetImageCount(), 1);
  EXPECT_EQ(dm.imlLargeDisabled.GetImageCount(), 1);
  wxImage red = dm.imlMediumDisabled.GetBitmap(0).ConvertToImage();
  EXPECT_EQ(red.GetRed(5, 5), GreyColor(*wxRED).Red());
}

TEST_F(SharedImages, NoIconModuleLeavesTheLargerListsEmpty) {
  qbtest::TempDir dir;
  SetProgramDir(dir.path());
  TdmShared dm;
  EXPECT_EQ(dm.imlMedium.GetImageCount(), 0);
  EXPECT_EQ(dm.imlLarge.GetImageCount(), 0);
  EXPECT_EQ(dm.imlMediumDisabled.GetImageCount(), 0);
}

TEST_F(SharedImages, AddModuleIconOnlyWhenTheIconExists) {
  qbtest::TempDir dir;
  WritePng(dir / "24/03.png", 24, *wxRED);
  wxImageList list(24, 24, false, 0);
  EXPECT_TRUE(AddModuleIcon(list, dir.path(), 3));
  EXPECT_FALSE(AddModuleIcon(list, dir.path(), 4));
  EXPECT_FALSE(AddModuleIcon(list, dir.path(), -1));
  EXPECT_FALSE(AddModuleIcon(list, {}, 3));
  EXPECT_EQ(list.GetImageCount(), 1);
}

TEST_F(SharedImages, GreyOfColoursAndBitmaps) {
  EXPECT_EQ(GreyColor(*wxWHITE), wxColour(223, 223, 223));
  EXPECT_EQ(GreyColor(*wxBLACK), wxColour(96, 96, 96));
  EXPECT_EQ(GreyColor(wxColour(125, 22, 0)), wxColour(120, 120, 120));

  // A 16-pixel half-transparent image greyed into a 24-pixel list: drawn at
  // 0,0, its transparency kept, the rest of the image transparent.
  wxImage image(16, 16);
  image.SetRGB(wxRect(0, 0, 16, 16), 255, 255, 255);
  image.InitAlpha();
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) image.SetAlpha(x, y, x < 8 ? 255 : 0);
  wxImageList source(16, 16, false, 0);
  source.Add(wxBitmap(image));
  wxImageList dest(24, 24, false, 0);
  dest.Add(wxBitmap(24, 24));  // replaced
  MakeDisabledImages(source, dest);
  ASSERT_EQ(dest.GetImageCount(), 1);
  wxImage grey = dest.GetBitmap(0).ConvertToImage();
  ASSERT_TRUE(grey.HasAlpha());
  EXPECT_EQ(grey.GetRed(2, 2), 223);
  EXPECT_EQ(grey.GetAlpha(2, 2), 255);
  EXPECT_EQ(grey.GetAlpha(12, 2), 0);
  EXPECT_EQ(grey.GetAlpha(20, 20), 0);
}

}  // namespace
