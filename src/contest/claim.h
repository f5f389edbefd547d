// The shown result and the claim file: MakeResult turns a contest result into
// the result record's texts, numbers and legs and writes the claim file, one
// line holding the address of the online contest's claim form with every
// field filled in, named like the IGC file with the extension "olc".
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "contestapp.h"
#include "optimise.h"
#include "toolui.h"

namespace hm {

// The claim form's encoding of names and places: letters a-z, A-Z and digits
// are kept, the Latin-1 bytes E0 to FF become "%E0" to "%FF", every other
// byte (blank, punctuation, 80 to DF) becomes "+". The text is UTF-8 and is
// taken as Latin-1 bytes first ("ä" gives "%E4").
std::string UrlEncode(std::string_view text);

// The encoding of the other free-text values (birthday, callsign, glider, file
// name): letters, digits and "-", ".", "_", "~" are kept, a blank becomes "+",
// every other Latin-1 byte "%XX". No value can add or change a key of the query.
std::string UrlEncodeValue(std::string_view text);

// Days from 1601-01-01 (day 0) to the day of a time in seconds since 1990.
long DayNumber1601(std::uint32_t seconds1990);

// The contest season of a flight: its year, plus 1 from October on.
int ClaimSeason(int year, int month);

// The claim file's path: the output folder followed by the IGC file's name
// whose last three characters are replaced by "olc" (a name shorter than
// three characters gets ".olc" appended).
std::string ClaimFilePath(const std::string &outputFolder, const std::string &igcPath);

// The claim line for the result type `type` of `result`: the server's base
// address (scheme and host), the season, the contest's path word and the
// query with the pilot, flight and the five points of that type.
std::string BuildClaimUrl(const ContestResult &result, const ResultRecord &record, int type, int region,
                          const std::string &server);

// Removes the claim file at `claimPath`; of a claim kept as a link, the file
// the link points to, and the link stays for the next claim. True when none
// is left there (also when there was none); a folder, a read-only claim and
// what is no file stay.
bool RemoveClaim(const std::string &claimPath);

// Makes `type` (0 FAI triangle, 1 flat triangle, 2 free distance; 99 keeps the
// best type) the shown result: fills the record's result type, text, factor,
// scored distance and legs, its source and claim paths, and writes the claim
// file into the application's output folder in place of the one there. A
// claim of this flight that is already there goes when none is written, so
// that no claim stays that does not belong to the shown result (unless the
// user made it read-only). Without a result only the claim path is
// set. A type without a result (no triangle closes) shows that kind with
// factor 0 and no legs, writes no claim and says so in a box. Returns true
// when the claim file was written; when it cannot be written a box names the
// output folder and why.
bool MakeResult(ContestResult *result, const std::string &igcPath, const ContestApp &app,
                ResultRecord &record, int type, ToolMessages &messages);

}  // namespace hm
