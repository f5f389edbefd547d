// UTF-8 checks for texts read from files.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Offset of the first byte of `s` that is not part of well-formed UTF-8
// (overlong forms, surrogates and values above U+10FFFF included), or
// std::string_view::npos when all of `s` is well-formed.
std::size_t FindInvalidUtf8(std::string_view s);

// Bytes of a Latin-1 (ISO 8859-1) text as UTF-8.
std::string Latin1ToUtf8(std::string_view s);
