// The display editor of the M000 settings window without its controls:
// the field names each model offers (by firmware and language), where a
// display field's code lies in the image, which field boxes a layout shows
// and where they sit on the picture, and which picture a set shows.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "instruments/M000/FInstM0Window.h"

class InstM0SysDataCT;

enum class M0DispLangET : uint8_t { dlEnglishEC, dlGermanEC, dlFrenchEC, dlSpanishEC, dlItalianEC };

// The language of the field names from the language module's stored name
// ("QBWRESGE.DLL"): upper-cased, "GE.DLL" German, "FR.DLL" French,
// "SP.DLL" Spanish, "IT.DLL" Italian, English otherwise.
M0DispLangET M0DisplayLanguage(const std::string &languageModule);

// The field names of a model in code order (the code stored in the image
// is the position in this list). A and B have English names only; an
// image that names no model gets an empty list.
std::vector<std::string> M0FieldNames(const M0ModelT &model, M0DispLangET lang);

// At most eight field boxes per display page.
constexpr int kM0FieldBoxes = 8;

// The address of field box `field` of display page `page` (0..2) in set
// `set` (0 normal, 1 final glide), for the six-field layout when `sixFields`
// (the fields flag of the page is non-zero); none when the model has no
// such field in that layout.
std::optional<uint32_t> M0DisplayFieldAddr(const M0ModelT &model, int set, int page, int field, bool sixFields);

// The field boxes shown for a set and layout item (the item of the fields
// list, 0 the four-field layout).
std::array<bool, kM0FieldBoxes> M0VisibleFieldBoxes(const M0ModelT &model, int set, int layoutItem);

// A box's place on the 200-pixel-wide picture.
struct m0BoxPosT {
  int top, left;
};
// The places of field boxes 0..7 (fewer on A and C); empty for no model.
std::vector<m0BoxPosT> M0FieldBoxPositions(const M0ModelT &model, int set, int layoutItem);
// A place scaled to a panel client width (MulDiv by width / 200).
m0BoxPosT M0ScaleBoxPos(m0BoxPosT pos, int panelWidth);

// The layout list (fields flag) is shown on B and F, on D above firmware
// "3.23" and on E in the normal set.
bool M0FieldsFlagShown(const M0ModelT &model, int set);

// The picture strip of a model: its resource name, the height of one
// picture (200 wide), the number of pictures and the panel's top relative
// to the tab control's top.
struct m0PictureStripT {
  const char *resource;
  int height;
  int count;
  int panelTopOffset;
};
std::optional<m0PictureStripT> M0PictureStrip(const M0ModelT &model);

// The picture shown: 0 on D; on B the vario style item x 2 + the layout
// item; otherwise the set.
int M0PictureIndex(const M0ModelT &model, int set, int varioStyleItem, int layoutItem);

// The display set list: hidden on large models; items from text 1698 on E,
// 1714 on F, otherwise texts 1654 and 1655. The layout list: text 1715 on
// F, 1716 on A to D, 0 (the form's items) on E. The vario style list only
// on B.
struct m0DisplaySetupT {
  bool setShown;
  std::vector<int> setItemTexts;  // one text with items per line, or one text per item
  bool setItemsPerLine;           // setItemTexts[0] holds every item, one per line
  int layoutItemsText;            // 0: keep the form's items
  bool varioStyleShown;
};
m0DisplaySetupT M0DisplaySetup(const M0ModelT &model);

// The code shown by field box `field` of page and set of the image; none
// when the model has no such field. The layout follows the page's fields
// flag in the image.
std::optional<uint32_t> M0FieldAddrInImage(const InstM0SysDataCT &image, const M0ModelT &model, int set, int page,
                                           int field);
