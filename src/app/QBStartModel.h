// What the splash, the about box and the shared image lists decide without
// drawing anything: the about box's texts and looks by edition, the
// addresses its links open, the grey of disabled images, and where the
// command images and the icon module lie beside the program.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "app/QBIdentity.h"

// ---- About box -------------------------------------------------------------

// The maker's postal address and the credit lines of the about box.
extern const char *const kMakerPostalAddress;
extern const char *const kCreditAuthor;
extern const char *const kCreditAuthorMail;
extern const char *const kCreditContestTool;

// The brand logos by their resource names.
constexpr const char *kLogoFirstBrand = "bm_Logo_Velmar";
constexpr const char *kLogoSecondBrand = "bm_Logo_Tormalind";

// The texts and looks of the about box (and splash) for an identity. Lines
// are separated by "\n".
struct aboutTextsT {
  std::string Caption;    // the product name
  std::string Version;    // product name, version text (and "Tormalind Edition")
  std::string Copyright;  // copyright, address, addresses (first brand), credits
  std::string Web;        // the company web address
  std::string Mail;       // the company e-mail address
  bool Background = true;      // the background picture stays (first brand)
  bool EditionColour = false;  // form colour red 253, green 203, blue 0
  std::string LogoName;        // kLogoFirstBrand or kLogoSecondBrand
};

aboutTextsT MakeAboutTexts(const productIdentityT &id);

// The address the web link opens: "https://" + the web address (an address
// that already names its scheme stays as it is).
std::string WebLinkUrl(std::string_view web);

// The address the mail link opens: "mailto:" + the address, the subject
// "Quillbar " + version text and a body of three empty lines and
// "Quillbar " + version text; subject and body percent-encoded, line breaks
// as "%0D%0A".
std::string MailLinkUrl(std::string_view mail, std::string_view versionText);

// ---- Shared image lists ----------------------------------------------------

// Images of the main command list (image numbers 0 to 34).
constexpr int kMainImageCount = 35;

// The grey of a colour in disabled images: ((red + green + blue) div 3)
// div 2 + 96 for each of red, green and blue; white gives 223, black 96.
std::uint8_t GreyLevel(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// Greys every pixel of an RGB buffer (three bytes per pixel) in place; a
// trailing part of a pixel stays as it is.
void GreyRgbPixels(std::span<std::uint8_t> rgb);

// The image file of image `index` in a folder of one size: <folder>/NN.png
// (two digits at least).
std::filesystem::path ImageFileOf(const std::filesystem::path &sizeFolder, int index);

// The folder of the 16-pixel command images beside the program
// (<program folder>/icons/16).
std::filesystem::path MainImageFolder();

// The icon module beside the program: the folder "QBWIcon" (any case),
// with one subfolder per size ("24", "32"). Empty when there is none.
std::filesystem::path FindIconModule();
