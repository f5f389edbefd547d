#include "platform/db/DbCompress.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>

#include "platform/db/DbValue.h"

namespace db {

namespace {

constexpr char kMagic[3] = {'Q', 'Z', 0x01};
constexpr std::size_t kHeaderSize = 7;

}  // namespace

std::string CompressValue(std::string_view plain, int level) {
  if (plain.size() > kMaxExpandedSize)
    throw EDatabaseError("A value of " + std::to_string(plain.size()) +
                         " bytes is too large for the log book.");
  level = std::clamp(level, 0, 9);
  uLong bound = compressBound(static_cast<uLong>(plain.size()));
  std::string out(kHeaderSize + bound, '\0');
  std::copy(kMagic, kMagic + 3, out.begin());
  auto n = static_cast<std::uint32_t>(plain.size());
  for (int i = 0; i < 4; ++i) out[3 + i] = static_cast<char>((n >> (8 * i)) & 0xFF);
  uLongf destLen = bound;
  int rc = compress2(reinterpret_cast<Bytef *>(out.data() + kHeaderSize), &destLen,
                     reinterpret_cast<const Bytef *>(plain.data()), static_cast<uLong>(plain.size()),
                     level);
  if (rc != Z_OK) throw EDatabaseError("A value could not be compressed (zlib error " +
                                       std::to_string(rc) + ").");
  out.resize(kHeaderSize + destLen);
  return out;
}

namespace {

EDatabaseError Damaged(const std::string &what, const std::string &why) {
  return EDatabaseError("The compressed value in " + what + " is damaged: " + why + ".");
}

// The expanded length from the header; throws for a missing or damaged one.
std::uint32_t HeaderLength(std::string_view stored, const std::string &what) {
  if (stored.size() < kHeaderSize || !std::equal(kMagic, kMagic + 3, stored.begin()))
    throw Damaged(what, "it has no valid header");
  std::uint32_t n = 0;
  for (int i = 0; i < 4; ++i)
    n |= static_cast<std::uint32_t>(static_cast<unsigned char>(stored[3 + i])) << (8 * i);
  if (n > kMaxExpandedSize) throw Damaged(what, "its header claims " + std::to_string(n) + " bytes");
  return n;
}

}  // namespace

std::string ExpandValue(std::string_view stored, const std::string &what) {
  auto damaged = [&](const std::string &why) { return Damaged(what, why); };
  std::uint32_t n = HeaderLength(stored, what);
  // Checked before the room for the value is taken: 9 damaged bytes must
  // not cost 256 MiB.
  const std::size_t streamSize = stored.size() - kHeaderSize;
  if (n > streamSize * kMaxExpansion)
    throw damaged("its " + std::to_string(streamSize) + " bytes of stream cannot hold the " + std::to_string(n) +
                  " bytes its header claims");

  std::string out(n, '\0');
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) throw damaged("zlib could not start");
  zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(stored.data() + kHeaderSize));
  zs.avail_in = static_cast<uInt>(stored.size() - kHeaderSize);
  // One byte more room than the header claims, so a longer stream shows
  // itself instead of stopping at the claimed length.
  std::string extra(1, '\0');
  zs.next_out = reinterpret_cast<Bytef *>(out.data());
  zs.avail_out = n;
  int rc = inflate(&zs, Z_FINISH);
  if (rc == Z_BUF_ERROR && zs.avail_out == 0) {
    zs.next_out = reinterpret_cast<Bytef *>(extra.data());
    zs.avail_out = 1;
    rc = inflate(&zs, Z_FINISH);
    if (zs.avail_out == 0) rc = Z_DATA_ERROR;  // expanded beyond the claimed length
  }
  uLong produced = zs.total_out;
  bool leftover = zs.avail_in != 0;
  inflateEnd(&zs);
  if (rc != Z_STREAM_END)
    throw damaged(produced > n ? "it expands to more than its header says"
                               : "it does not expand to the " + std::to_string(n) +
                                     " bytes its header says");
  if (produced != n)
    throw damaged("it expands to " + std::to_string(produced) + " bytes instead of " +
                  std::to_string(n));
  if (leftover) throw damaged("bytes follow the end of its stream");
  return out;
}

std::optional<std::string> ExpandHead(std::string_view stored, std::size_t count, const std::string &what) {
  std::uint32_t n = HeaderLength(stored, what);
  std::string out(std::min<std::size_t>(count, n), '\0');
  if (out.empty()) return out;
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) throw Damaged(what, "zlib could not start");
  zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(stored.data() + kHeaderSize));
  zs.avail_in = static_cast<uInt>(stored.size() - kHeaderSize);
  zs.next_out = reinterpret_cast<Bytef *>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  int rc = inflate(&zs, Z_SYNC_FLUSH);
  bool full = zs.avail_out == 0;
  inflateEnd(&zs);
  if (full) return out;
  // Z_BUF_ERROR or Z_OK with input used up: the head given was too short.
  if (rc == Z_OK || rc == Z_BUF_ERROR) return std::nullopt;
  throw Damaged(what, rc == Z_STREAM_END ? "it expands to fewer bytes than its header says"
                                         : "its stream cannot be expanded");
}

Value PlainColumnValue(Value stored, const ColumnType &type, const std::string &what) {
  if (type.compressed && stored.kind() == Value::Kind::Bytes) {
    std::string plain = ExpandValue(stored.Data(), what);
    return type.type == FieldType::Memo ? Value(std::move(plain)) : Value::Blob(std::move(plain));
  }
  if (type.type == FieldType::Memo && stored.kind() == Value::Kind::Bytes) return Value(stored.Data());
  if (type.type == FieldType::Blob && stored.kind() == Value::Kind::Text) return Value::Blob(stored.Data());
  return stored;
}

}  // namespace db
