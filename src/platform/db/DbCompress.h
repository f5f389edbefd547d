// The stored form of compressed memo and blob columns. A stored value is
//   "QZ" 0x01, the expanded length as 32-bit little-endian, then one zlib
//   stream that expands to exactly that many bytes.
// The header lets a reader refuse a damaged value instead of handing back a
// cut or padded one.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/db/DbDialect.h"
#include "platform/db/DbValue.h"

namespace db {

// The largest value a compressed column takes or gives back (256 MiB); a
// header that claims more is damaged.
inline constexpr std::size_t kMaxExpandedSize = std::size_t{256} << 20;

// The most a zlib stream expands: a 258-byte match coded in two bits gives
// 1,032 bytes per stream byte, and the stream's own header and check only
// lower that.
inline constexpr std::size_t kMaxExpansion = 1032;

// `plain` compressed at zlib `level` (0..9, clamped) in the stored form.
// Throws EDatabaseError when plain is larger than kMaxExpandedSize.
std::string CompressValue(std::string_view plain, int level);

// The plain bytes of a stored value. Throws EDatabaseError naming `what`
// (for example "column FLDATA of QBFLIGHT") when the header is missing,
// claims more than kMaxExpandedSize or more than kMaxExpansion times the
// stream's length (refused before any room is taken for the value), or the
// stream does not expand to exactly the length in the header.
std::string ExpandValue(std::string_view stored, const std::string &what);

// The first `count` plain bytes of a stored value (all of them when the
// value is shorter), expanding no more of the stream than needed; `stored`
// may be only the head of the value. Empty when `stored` ends before those
// bytes come out (read more of the value). Throws EDatabaseError naming
// `what` for a missing or damaged header or a damaged stream.
std::optional<std::string> ExpandHead(std::string_view stored, std::size_t count, const std::string &what);

// A value read from a column of type `type` as readers see it: a
// compressed memo or blob expanded (ExpandValue), memo bytes as text, blob
// text as bytes; any other value unchanged.
Value PlainColumnValue(Value stored, const ColumnType &type, const std::string &what);

}  // namespace db
