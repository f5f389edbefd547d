// UTF-8 checks for texts read from files.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Offset of the first byte of `s` that is not part of well-formed UTF-8
// (overlong forms, surrogates and values above U+10FFFF included), or
// std::string_view::npos when all of `s` is well-formed.
std::size_t FindInvalidUtf8(std::string_view s);

// Bytes of a Latin-1 (ISO 8859-1) text as UTF-8.
std::string Latin1ToUtf8(std::string_view s);

// At most `n` characters of a UTF-8 text; a character is never cut apart.
std::string Utf8Prefix(std::string_view s, std::size_t n);

// The text split into its characters (each a UTF-8 sequence).
std::vector<std::string> Utf8Chars(std::string_view s);
