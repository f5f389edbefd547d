// The window-system unit's pure parts, without a display: the server's
// pixels in the toolkit's, the frame a configure event tells, and what a
// window manager added to a place asked for.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "platform/desktop/DesktopFrame.h"

namespace {

using desktop::frameT;
using desktop::offsetT;
using desktop::rectT;

std::string Text(const std::optional<rectT> &r) {
  if (!r) return "(none)";
  return std::to_string(r->x) + "," + std::to_string(r->y) + " " + std::to_string(r->width) + "x" +
         std::to_string(r->height);
}

std::string Text(const std::optional<offsetT> &o) {
  if (!o) return "(none)";
  return std::to_string(o->x) + "," + std::to_string(o->y);
}

// ---------------------------------------------------------------- ToLogical

struct LogicalCase {
  const char *name;
  long device;
  int scale;
  int logical;
};

void PrintTo(const LogicalCase &c, std::ostream *os) { *os << c.name; }

class ToLogicalTable : public ::testing::TestWithParam<LogicalCase> {};

// To the nearest, a half up, below zero too; unscaled (or an unknown scale
// of 0) as it is.
TEST_P(ToLogicalTable, DividesByTheScaleToTheNearestAHalfUp) {
  const LogicalCase &c = GetParam();
  EXPECT_EQ(desktop::ToLogical(c.device, c.scale), c.logical);
  const rectT r = desktop::ToLogical(rectT{static_cast<int>(c.device), 0, 0, static_cast<int>(c.device)}, c.scale);
  EXPECT_EQ(r.x, c.logical);
  EXPECT_EQ(r.height, c.logical);
}

const LogicalCase kLogical[] = {
    {"Unscaled", 1031, 1, 1031},
    {"ScaleZeroIsUnscaled", 7, 0, 7},
    {"EvenHalved", 1034, 2, 517},
    {"OddHalvedAHalfUp", 1031, 2, 516},
    {"OneHalvedAHalfUp", 1, 2, 1},
    {"NegativeHalfUp", -5, 2, -2},
    {"NegativeOdd", -7, 2, -3},
    {"ThirdBelowHalf", 4, 3, 1},
    {"ThirdAboveHalf", 5, 3, 2},
};

INSTANTIATE_TEST_SUITE_P(Unit, ToLogicalTable, ::testing::ValuesIn(kLogical),
                         [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- FrameToldBy

constexpr Window kOwn = 0x400001;
constexpr Window kFrameWindow = 0x200001;

// A window inside a frame window of a window manager that publishes its
// extents (left 4, right 4, top 24, bottom 4): inside 600x400 at 104,124,
// the frame window at 100,100 as large as the frame (frame, inside, frame
// window, its rect).
const frameT kFramed{{100, 100, 608, 428}, {104, 124, 600, 400}, kFrameWindow, {100, 100, 608, 428}, {}};
// The same window without a window manager: the frame is the window.
const frameT kAlone{{50, 60, 600, 400}, {50, 60, 600, 400}, kOwn, {50, 60, 600, 400}, {}};

XConfigureEvent Told(Window window, int x, int y, int width, int height, bool sent, int border = 0) {
  XConfigureEvent e{};
  e.type = ConfigureNotify;
  e.send_event = sent ? True : False;
  e.event = window;
  e.window = window;
  e.x = x;
  e.y = y;
  e.width = width;
  e.height = height;
  e.border_width = border;
  return e;
}

struct ToldCase {
  const char *name;
  frameT now;
  XConfigureEvent told;
  std::optional<rectT> overOuter;
  std::optional<rectT> frame;
};

void PrintTo(const ToldCase &c, std::ostream *os) { *os << c.name; }

class FrameToldByTable : public ::testing::TestWithParam<ToldCase> {};

TEST_P(FrameToldByTable, TellsTheFrameInTheServersPixels) {
  const ToldCase &c = GetParam();
  EXPECT_EQ(Text(desktop::FrameToldBy(c.now, kOwn, c.told, c.overOuter)), Text(c.frame));
}

const ToldCase kTold[] = {
    // Rejects first: the server's own event of a framed window tells its
    // place inside the frame window, not on the screen; another window's
    // tells nothing of this one.
    {"ServersOwnEventOfAFramedWindow", kFramed, Told(kOwn, 4, 24, 600, 400, false), std::nullopt, std::nullopt},
    {"AnotherWindow", kFramed, Told(0x500001, 10, 10, 20, 20, true), std::nullopt, std::nullopt},
    // The window manager's own event: the inside's place on the screen,
    // widened by the borders as they are now.
    {"WindowManagersEventMoved", kFramed, Told(kOwn, 304, 224, 600, 400, true), std::nullopt,
     rectT{300, 200, 608, 428}},
    {"WindowManagersEventResized", kFramed, Told(kOwn, 104, 124, 500, 300, true), std::nullopt,
     rectT{100, 100, 508, 328}},
    // The frame window's event: what the frame adds to the frame window
    // (nothing here), or what was noted of it where given (a frame window
    // 1 pixel inside the frame each side).
    {"FrameWindowsEvent", kFramed, Told(kFrameWindow, 10, 20, 608, 428, false), std::nullopt,
     rectT{10, 20, 608, 428}},
    {"FrameWindowsEventWithWhatTheFrameAdds", kFramed, Told(kFrameWindow, 10, 20, 606, 426, false),
     rectT{-1, -1, 2, 2}, rectT{9, 19, 608, 428}},
    // A border of the frame window's own (twm) is counted on both sides.
    {"FrameWindowsBorderCounted", kFramed, Told(kFrameWindow, 10, 20, 528, 348, false, 40), std::nullopt,
     rectT{10, 20, 608, 428}},
    // Without a window manager the server's own event is the frame.
    {"NoWindowManagerServersEvent", kAlone, Told(kOwn, 70, 80, 640, 480, false), std::nullopt,
     rectT{70, 80, 640, 480}},
};

INSTANTIATE_TEST_SUITE_P(Unit, FrameToldByTable, ::testing::ValuesIn(kTold),
                         [](const auto &info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- OffsetAdded

struct OffsetCase {
  const char *name;
  rectT asked;
  rectT got;
  int bordersWidth, bordersHeight;
  std::optional<offsetT> added;
};

void PrintTo(const OffsetCase &c, std::ostream *os) { *os << c.name; }

class OffsetAddedTable : public ::testing::TestWithParam<OffsetCase> {};

TEST_P(OffsetAddedTable, IsNeverMoreThanTheFramesOwnBorders) {
  const OffsetCase &c = GetParam();
  EXPECT_EQ(Text(desktop::OffsetAdded(c.asked, c.got, c.bordersWidth, c.bordersHeight)), Text(c.added));
}

const rectT kAsked{100, 80, 800, 600};

const OffsetCase kOffsets[] = {
    // Rejects first: where it was asked; another size (the user's resize,
    // or a size of the window manager's); farther off than the borders
    // (the user's move, or a place of the window manager's choice).
    {"StandsWhereAsked", kAsked, kAsked, 8, 28, std::nullopt},
    {"AnotherSize", kAsked, {60, 40, 700, 600}, 80, 80, std::nullopt},
    {"FartherThanTheBordersAcross", kAsked, {100 + 9, 80, 800, 600}, 8, 28, std::nullopt},
    {"FartherThanTheBordersDown", kAsked, {100, 80 + 29, 800, 600}, 8, 28, std::nullopt},
    {"NoBorders", kAsked, {101, 80, 800, 600}, 0, 0, std::nullopt},
    // twm puts the frame window inside its border at the place asked for,
    // however wide the border: 1, 40 and 90 pixels (the frame counts the
    // border on both sides, and a title bar below the upper one).
    {"TwmBorder1", kAsked, {99, 79, 800, 600}, 2, 2 + 20, offsetT{-1, -1}},
    {"TwmBorder40", kAsked, {60, 40, 800, 600}, 80, 80 + 20, offsetT{-40, -40}},
    {"TwmBorder90", kAsked, {10, -10, 800, 600}, 180, 180 + 20, offsetT{-90, -90}},
    // i3 puts the inside's corner there: the frame stands the left border
    // and the title bar off the other way.
    {"I3InsidesCorner", kAsked, {102, 99, 800, 600}, 4, 21, offsetT{2, 19}},
    // At the borders exactly.
    {"AtTheBorders", kAsked, {108, 108, 800, 600}, 8, 28, offsetT{8, 28}},
};

INSTANTIATE_TEST_SUITE_P(Unit, OffsetAddedTable, ::testing::ValuesIn(kOffsets),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
