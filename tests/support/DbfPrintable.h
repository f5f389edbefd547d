// The printable form of a value read by the dBase reader, in the notation of
// DbfCell::expect ("s:Fiesch", "n:12", "d:2007-08-15", "b:T", "x:00ff", ""),
// for tests that compare fixtures with what was read. Header-only: include
// it from test programs that link qbcore.
#pragma once

#include <charconv>
#include <string>
#include <type_traits>
#include <variant>

#include "DbfWriter.h"
#include "platform/dbase/DbfError.h"
#include "platform/dbase/DbfTable.h"

namespace qbtest {

inline std::string Printable(const qbdbase::DbfValue &value) {
  return std::visit(
      [](const auto &v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return "";
        } else if constexpr (std::is_same_v<T, std::string>) {
          return "s:" + v;
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          return "n:" + std::to_string(v);
        } else if constexpr (std::is_same_v<T, double>) {
          char buf[64];
          auto r = std::to_chars(buf, buf + sizeof buf, v);
          return "n:" + std::string(buf, r.ptr);
        } else if constexpr (std::is_same_v<T, qbdbase::DbfDate>) {
          char buf[32];
          std::snprintf(buf, sizeof buf, "d:%04d-%02d-%02d", v.year, v.month, v.day);
          return buf;
        } else if constexpr (std::is_same_v<T, bool>) {
          return v ? "b:T" : "b:F";
        } else {
          return "x:" + HexDigits(v.bytes);
        }
      },
      value);
}

// The printable value of field i of the table's current record, "!" when
// the reader raises a field error for it.
inline std::string PrintableField(const qbdbase::DbfTable &table, std::size_t i) {
  try {
    return Printable(table.Value(i));
  } catch (const qbdbase::EDbfFieldError &) {
    return "!";
  }
}

}  // namespace qbtest
