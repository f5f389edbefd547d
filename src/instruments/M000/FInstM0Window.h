// The rules of the M000 settings window that need no display: the pages
// its tree offers for a model (which controls a page shows is the field
// binding's, FInstM0Fields.h), the states of the file and transfer buttons, the title, the GPS clock, the tone panel
// and the save questions on closing. The window (instruments/M000/gui)
// applies what these return.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "instruments/M000/FInstM0Fields.h"

class InstBaseCT;

// The pages of the window, in the order of its page book.
enum class M0WinPageET : uint8_t {
  pgEmptyEC,  // the error page, also shown for the tree's two top nodes
  pgAltiEC,
  pgVarioEC,
  pgSoundEC,
  pgSpeedEC,
  pgTempEC,
  pgGpsEC,
  pgCompEC,
  pgInfoEC,
  pgMemoryEC,
  pgDisplayEC,
  pgPolarEC,
  pgWaypointEC,
  pgAirspaceEC,
  pgServiceEC,
};
constexpr int kM0WinPageCount = 15;

// The model of an image (group, firmware) is M0ModelT of FInstM0Fields.h.

// One node of the page tree: parent is the index of the parent node in the
// same list, -1 for the root.
struct m0TreeNodeT {
  int textId;
  int image;  // index into the page images
  M0WinPageET page;
  int parent;
};

// The nodes for a model, parents before their children: root, settings
// and its pages (the flight computer on large models only, the polar page
// not on E, the GPS page titled 1677 on D and E), then waypoints,
// airspaces and service under the root.
std::vector<m0TreeNodeT> M0PageTree(const M0ModelT &model);

// The page to select after the tree was built anew: the page shown before
// when the new tree has it; the GPS page when the page shown before was the
// flight computer or the polar page and the new tree lacks it; the
// altimeter page otherwise (nothing shown before, or an empty page).
M0WinPageET M0PageAfterRebuild(const std::vector<m0TreeNodeT> &tree, std::optional<M0WinPageET> before);

// The file and transfer buttons for the active page.
struct m0ButtonStatesT {
  bool shown = false;  // load, save, receive, send visible
  bool load = false, save = false, receive = false, send = false;
};
m0ButtonStatesT M0ButtonStates(M0WinPageET active, int varioPort, int modelType);

// Which document a page edits (the settings image for every settings page).
enum class M0DocumentET : uint8_t { dcNoneEC, dcImageEC, dcWaypointsEC, dcAirspacesEC, dcServiceEC };
M0DocumentET M0DocumentOf(M0WinPageET page);

// The window title: title1201 ("Instrument settings %s") formatted with the
// file name of the page's document, shortened to 60 characters, with its
// first "&" removed; on the empty page title506 with its first "&" removed.
std::string M0WindowTitle(M0WinPageET active, const std::string &documentFileName, const std::string &title1201,
                          const std::string &title506);

// The GPS clock: UTC time, the local time of day from the UTC hour and the
// stored offset (-13..13, wrapped into 0..23), and the UTC date.
struct m0ClockT {
  int utcHour = 0, minute = 0, second = 0;
  int localHour = 0;
  int year = 0, month = 0, day = 0;
};
// utcSeconds: seconds since 1970-01-01 00:00 UTC.
m0ClockT M0Clock(int64_t utcSeconds, int offsetHours);
// "hh:nn:ss".
std::string M0ClockText(int hour, int minute, int second);

// The simulated climb rate (cm/s) in the vario unit: "%.2f%s" with m/s,
// "%.0f%s" in hundreds of ft/min, with the unit text.
std::string M0VarioSimText(int varioCms, bool feetPerMinute, const std::string &unitText);
// The tone panel's colour while a beep sounds at the climb rate: red
// 127 + b, green and blue 128 - b, b = MulDiv(vario, 128, 1200), each
// kept within 0..255.
struct m0RgbT {
  int r, g, b;
  bool operator==(const m0RgbT &) const = default;
};
m0RgbT M0TonePanelColour(int varioCms);

// Offers each document in turn for saving (SaveAs with the question);
// false as soon as one answer is Cancel, true when every document let the
// window go.
bool M0CloseQuery(std::span<InstBaseCT *const> documents);
