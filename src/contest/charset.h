// Single-byte texts at the edges of the contest tool: IGC headers may be
// Latin-1 or UTF-8; the claim form expects Latin-1 bytes.
#pragma once
#include <string>
#include <string_view>

namespace hm {

// Valid UTF-8 is kept as it is; any other text is read as Latin-1 and turned
// into UTF-8.
std::string SingleByteToUtf8(std::string_view bytes);

// A text for the screen: every valid UTF-8 sequence is kept, and every byte
// that is no part of one is read as Latin-1. A file name that the system
// gives in another encoding ("/fl/\xE9t\xE9.igc") then shows legibly
// ("/fl/été.igc") in a text that is UTF-8 elsewhere, instead of spoiling it
// whole.
std::string ShownText(std::string_view bytes);

// The Latin-1 bytes of a UTF-8 text; characters beyond Latin-1 become "?",
// and bytes that are not valid UTF-8 are taken as Latin-1 bytes already.
std::string Utf8ToLatin1(std::string_view text);

}  // namespace hm
