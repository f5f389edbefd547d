// The ten settings pages of the M000 settings window (altimeter, variometer,
// sound, speed, temperature, GPS, flight computer, information, memory,
// polar): panels that show the fields of one settings image in the units the
// image selects, tint what differs from the image's reference copy, and
// store an edited control back into the image.
//
// The window creates one InstM0PagesCT on its page book (or any parent),
// adds Page(p) for each page, and calls Fill() from the image's change
// event. An edit is stored under the image's update lock; releasing the
// lock fires the image's OnChange, which is the window's refresh (and so
// Fill()). When the image has no OnChange, the pages refill themselves.
//
// The model-dependent visibility, captions and item lists of the page
// controls follow the image at every Fill(); the window only picks which
// pages its tree lists.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "instruments/M000/FInstM0Fields.h"

class InstM0SysDataCT;
class wxPanel;
class wxWindow;
class wxChoice;
class wxSlider;
class wxStaticText;

// The tone parameters the sound page sets, in the tone thread's terms:
// the climb threshold (hundredths of m/s, byte 76), the climb base
// frequency (Hz, the value shown in the climb frequency edit), the
// modulation (the modulation track bar's position) and the rate factor
// (the maximum-pitch byte 158).
struct M0ToneParamsT {
  int onThreshold = 0;
  int baseFrequency = 0;
  int modulation = 0;
  int rateFactor = 0;
  bool operator==(const M0ToneParamsT &) const = default;
};

class InstM0PagesCT {
 public:
  // Creates the ten panels as children of `parent` (hidden until the
  // window shows one). The image must outlive the pages.
  InstM0PagesCT(wxWindow *parent, InstM0SysDataCT &image);
  // Creates each panel inside the window that `parentOf` gives for its page
  // (a page panel of the window), filling it through the parent's sizer
  // (one is made when it has none), shown.
  InstM0PagesCT(const std::function<wxWindow *(M0PageET)> &parentOf, InstM0SysDataCT &image);
  ~InstM0PagesCT();
  InstM0PagesCT(const InstM0PagesCT &) = delete;
  InstM0PagesCT &operator=(const InstM0PagesCT &) = delete;

  // The panel of a page.
  wxPanel *Page(M0PageET page) const;
  // The page whose panel is `panel`; empty for any other window.
  std::optional<M0PageET> PageOfPanel(const wxWindow *panel) const;
  // A page's form name ("tsAlti", ...) and the page of a form name.
  static const char *PageName(M0PageET page);
  static std::optional<M0PageET> PageOfName(const std::string &name);

  // Shows every field of the image on its control: values, units, limits,
  // tints, visibility, the captions and item lists that follow the model.
  // Control events are ignored meanwhile. An error is shown in a message
  // box and leaves the filling state cleared.
  void Fill();

  // Stores the value of a typed control that has not been left yet (the
  // focused edit), as leaving it would. Call before load, save, receive,
  // send and close. False when the text was refused (its message shown,
  // the image unchanged).
  bool StorePending();

  // The tone parameters of the current image and climb frequency edit.
  M0ToneParamsT ToneParams() const;
  // Called after an edit of the climb threshold, the climb frequency, the
  // modulation or the maximum pitch was stored, with the new parameters.
  std::function<void(const M0ToneParamsT &)> OnToneParams;
  // Called after the time offset was stored (the window's clock runs then).
  std::function<void()> OnTimeOffset;

  // The controls the window drives on these pages: the tone simulation on
  // the sound page (climb-rate track bar -100..800 cm/s, output list,
  // value label, the panel the tone colours) and the clock on the GPS page
  // (UTC time, local time, UTC date; display only).
  wxSlider *VarioSimValue() const;
  wxChoice *VarioSimOut() const;
  wxStaticText *VarioSimValueLabel() const;
  wxPanel *VarioSimPanel() const;
  wxWindow *GpsTimeUtc() const;
  wxWindow *GpsTime() const;
  wxWindow *GpsDate() const;

  // A page control by its form name ("edVarioRaiseOn"); nullptr when the
  // pages have none of that name.
  wxWindow *Control(const std::string &name) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
