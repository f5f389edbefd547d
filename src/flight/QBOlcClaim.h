// The claim file the contest tool writes beside an IGC file ("<name>.olc"):
// one line holding the claim form's address, whose query carries the
// claimed start, turnpoints and finish. Its points become the flight's task
// when the flight's track passes them in order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "flight/QBGlobal.h"

// The claimed points of a claim text, in order: kind (start, turnpoints,
// goal), longitude and latitude. Empty when the text claims no point or a
// claimed coordinate does not read (a point is never made up at 0/0).
std::vector<flWPRecT> ReadClaimPoints(std::string_view text);

// Samples within this distance of a claimed point meet it.
constexpr double kClaimMatchKm = 0.2;

enum class claimResultET {
  crReplacedEC,  // the task became the claimed points
  crNoPointsEC,  // the file claims nothing readable (or cannot be read)
  crNotFoundEC,  // the track does not pass the points in order
};

// Walks the track for the claimed points in order; the number of points
// met (a sample may meet several points in a row). Samples without a
// position (0/0) meet nothing.
std::size_t MatchClaimPoints(const flDataT &flight, const std::vector<flWPRecT> &points);

// Makes the claimed points the flight's task when the track passes them:
// the take-off and landing stay (a missing place takes the first or last
// claimed point), the points go between them, the task type and point
// times follow (SetTaskTimes). Anything else leaves the flight unchanged.
claimResultET ApplyClaimPoints(flDataT &flight, const std::vector<flWPRecT> &points);

// The largest claim file read: its one line takes a few hundred bytes.
constexpr std::uint64_t kMaxClaimFileBytes = 64 << 10;

// Reads claimFile into the flight's task. A track that misses the points
// gets warning 4068 under caption 4062; true when the task was replaced,
// false also when no file has that name. Raises EIgcError naming the file
// and the reason when it cannot be read, is no regular file (a folder, FIFO
// or device is refused before it is opened) or holds more than
// kMaxClaimFileBytes. This is the IGC reader's ReadClaim hook.
bool ReadClaimFile(flDataT &flight, const std::filesystem::path &claimFile);
