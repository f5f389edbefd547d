// The rules of the M000 settings window that need no display: the pages
// its tree offers for a model, which controls a model shows, the states of
// the file and transfer buttons, the title, the GPS clock, the tone panel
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

// The state a model gives one named control of the settings pages.
struct m0ControlRuleT {
  const char *name;
  bool visible;
  bool enabled;
  int captionId = 0;     // non-zero: the label's new text
  bool showItem0 = false;  // a disabled list that shows its first item
};

// How the vario filter list is filled on a model.
enum class M0FilterItemsET : uint8_t {
  fiDelayTenthsEC,  // "%.1f s   [%d]" for 1 to 10, label 1625
  fiText1676EC,     // the items of text 1676, label 1675
  fiUnchangedEC,    // A and B keep the form's items
};

// The visibility rules of the settings pages for a model. Rows for one
// control may repeat; a later row decides what it names.
struct m0VisibilityT {
  std::vector<m0ControlRuleT> rules;
  M0FilterItemsET filterItems = M0FilterItemsET::fiUnchangedEC;
  // Large models: the thermal group sits 10 pixels below the TEC group and
  // the best-glide group 10 pixels below the polar group; otherwise each
  // takes the other's top.
  bool stackGroups = false;
};
m0VisibilityT M0Visibility(const M0ModelT &model);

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
