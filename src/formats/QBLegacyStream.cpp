/*
 * Reads the old program's object-stream files from an in-memory byte buffer: ObjFileStream::Get
 * reads a 2-byte type id, finds its loader in an ObjTypeRegistryCT and lets that loader pull the
 * object's fields through the stream's typed readers. Collections recurse into Get for their
 * items. A failed read or a bad field sets a lasting status, after which further reads do nothing
 * and Get returns null. Running out of bytes, overly deep nesting and impossible counts throw
 * ELegacyFileError instead. The header must be read first, because it sets FormatVersion, which
 * decides which fields the point and flight loaders read.
 */
#include "formats/QBLegacyStream.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "platform/geodesy/Geoframe.h"
#include "util/UInputFile.h"

// ---------------------------------------------------------------- errors

ECollectionError::ECollectionError(int code, std::string source)
    : ELegacyFileError(std::move(source), code == -1 ? "collection index out of range (run-time error 213)"
                                                     : "more than 16380 items in a collection (run-time error 214)"),
      code_(code) {}

// ---------------------------------------------------------------- 6-byte real

namespace {
// Together with the 39 fraction bits this gives the 6-byte real layout: byte 0 is the biased
// exponent (0 means zero), bytes 1 to 4 and the low 7 bits of byte 5 hold the fraction, and bit
// 0x80 of byte 5 is the sign.
constexpr int kBias = 129;
constexpr int kFractionBits = 39;
}  // namespace

// The hidden leading 1 is added back to the fraction. Example: bytes 130,0,0,0,0,0x40 give
// fraction 2^38, mantissa 1.5 and exponent 130-129=1, so the value is 3.0.
double Real48ToDouble(const real48T &r) {
  if (r[0] == 0) return 0;
  std::uint64_t fraction = static_cast<std::uint64_t>(r[5] & 0x7F) << 32;
  for (int i = 0; i < 4; ++i) fraction |= static_cast<std::uint64_t>(r[1 + i]) << (8 * i);
  const double mantissa = 1.0 + std::ldexp(static_cast<double>(fraction), -kFractionBits);
  const double v = std::ldexp(mantissa, r[0] - kBias);
  return (r[5] & 0x80) ? -v : v;
}

// Encodes the inverse of Real48ToDouble, rounding the fraction to 39 bits. Example: 3.0 gives
// m=0.75 and exp2=2, so f=2^38 and e=130.
real48T DoubleToReal48(double v, const std::string &source) {
  real48T out{};
  if (!std::isfinite(v)) throw ELegacyFileError(source, "a value that is no number cannot be stored as a 6-byte real");
  if (v == 0) return out;
  const bool negative = v < 0;
  int exp2 = 0;
  // frexp gives the mantissa in [0.5,1), so 2m lies in [1,2) and matches the 1.f mantissa of the
  // 6-byte real.
  const double m = std::frexp(std::fabs(v), &exp2);  // m in [0.5, 1)
  // |v| = (1 + f / 2^39) x 2^(e - 129) with 2m = 1 + f / 2^39, e = exp2 + 128.
  double f = std::nearbyint(std::ldexp(2 * m - 1, kFractionBits));
  int e = exp2 + 128;
  // Rounding can carry the fraction up to 2^39. That value becomes the next power of two: fraction
  // 0 and exponent one higher.
  if (f >= std::ldexp(1.0, kFractionBits)) {
    f = 0;
    ++e;
  }
  // Values too small for exponent 1 become zero rather than an error.
  if (e < 1) return out;
  if (e > 255)
    throw ELegacyFileError(source, "the value " + std::to_string(v) + " is too large for a 6-byte real (overflow)");
  const auto fraction = static_cast<std::uint64_t>(f);
  out[0] = static_cast<std::uint8_t>(e);
  for (int i = 0; i < 4; ++i) out[1 + i] = static_cast<std::uint8_t>(fraction >> (8 * i));
  out[5] = static_cast<std::uint8_t>(((fraction >> 32) & 0x7F) | (negative ? 0x80 : 0));
  return out;
}

// ---------------------------------------------------------------- collections

LegacyObjectCT *ObjCollectionCT::At(int index) const {
  // Any index outside 0..Count()-1 raises code -1. Callers that pass a sample index through
  // PointAt or LineAt depend on this throw.
  if (index < 0 || index >= Count()) throw ECollectionError(-1, source);
  return items_[static_cast<std::size_t>(index)].get();
}

void ObjCollectionCT::ForEach(const std::function<void(LegacyObjectCT *)> &action) const {
  for (const auto &item : items_) action(item.get());
}

void ObjCollectionCT::Insert(std::unique_ptr<LegacyObjectCT> item) {
  // The size limit is enforced on every insert, so a report barogram that grows past it throws as
  // well.
  if (Count() >= kMaxCollectionSize) throw ECollectionError(-2, source);
  items_.push_back(std::move(item));
}

// The 7 compared bytes include the literal's terminating NUL, so the stored signature must be
// NUL-terminated at that spot.
bool LegacyHeaderCT::SignatureOk() const { return std::memcmp(signature.data(), "VTK060", 7) == 0; }

// When CHtoWGS reports failure, both coordinates are set to 0, which the record passes on as a
// place without a position.
void ConvertSwissPlace(LegacyPlaceCT &place, const std::string &source) {
  double lon = 0, lat = 0;
  if (CHtoWGS(place.east, place.north, lon, lat)) {
    place.east = RoundToReal48(lon, source);
    place.north = RoundToReal48(lat, source);
  } else {
    place.east = place.north = 0;
  }
}

// ---------------------------------------------------------------- readers

namespace {

// Reads count, limit and delta and the items of a collection (ids 50 and
// 1009) into c. False when the file is corrupt (the status says so).
bool ReadCollection(ObjFileStream &s, ObjCollectionCT &c) {
  // Set before any item is read, so errors raised by At and Insert name the file.
  c.source = s.Source();
  const std::int16_t count = s.ReadI16();
  c.limit = s.ReadI16();
  c.delta = s.ReadI16();
  if (s.Status() != kStOk) return false;
  // A limit of zero or below reserves no slots, so any positive count in it is corrupt.
  const int reserved = c.limit <= 0 ? 0 : c.limit;
  if (c.limit > kMaxCollectionSize || count > reserved) {
    s.Error(kStError, count);
    return false;
  }
  // Every item takes at least its 2-byte id: a count the rest of the file
  // cannot hold ends the file here, before anything is reserved for it.
  if (count > 0 && static_cast<std::size_t>(count) * 2 > s.Remaining())
    throw ELegacyFileError(s.Source(), "the file ends early: a collection of " + std::to_string(count) +
                                           " items at byte " + std::to_string(s.GetPos()) + " does not fit in the " +
                                           std::to_string(s.Remaining()) + " bytes left");
  // A negative count skips this loop and yields an empty collection.
  for (int i = 0; i < count; ++i) {
    std::unique_ptr<LegacyObjectCT> item = s.Get();
    if (s.Status() != kStOk) return false;
    c.Insert(std::move(item));
  }
  return true;
}

std::unique_ptr<LegacyObjectCT> LoadCollection(ObjFileStream &s) {
  auto c = std::make_unique<ObjCollectionCT>();
  if (!ReadCollection(s, *c)) return nullptr;
  return c;
}

std::unique_ptr<LegacyObjectCT> LoadTimedPlaceList(ObjFileStream &s) {
  auto c = std::make_unique<LegacyTimedPlaceListCT>();
  if (!ReadCollection(s, *c)) return nullptr;
  // The duplicates flag follows the items, so it is only read once every item has loaded.
  c->duplicates = s.ReadU8() != 0;
  return c;
}

std::unique_ptr<LegacyObjectCT> LoadHeader(ObjFileStream &s) {
  auto h = std::make_unique<LegacyHeaderCT>();
  s.Read(h->signature.data(), h->signature.size());
  h->kind = s.ReadU8();
  h->version = s.ReadU16();
  // Every later loader reads this version from the stream, so the header object must come before
  // the flight and points.
  s.FormatVersion = h->version;
  return h;
}

std::unique_ptr<LegacyObjectCT> LoadTextLine(ObjFileStream &s) {
  auto l = std::make_unique<LegacyTextLineCT>();
  l->tag = s.ReadU16();
  l->text = s.StrRead();
  return l;
}

std::unique_ptr<LegacyObjectCT> LoadGlider(ObjFileStream &s) {
  auto g = std::make_unique<LegacyGliderCT>();
  g->name = s.ReadShortText();
  g->kind = s.ReadU16();
  return g;
}

std::unique_ptr<LegacyObjectCT> LoadPlace(ObjFileStream &s) {
  auto p = std::make_unique<LegacyPlaceCT>();
  p->name = s.ReadShortText();
  p->elevation = s.ReadReal();
  p->north = s.ReadReal();
  p->east = s.ReadReal();
  return p;
}

std::unique_ptr<LegacyObjectCT> LoadPoint(ObjFileStream &s) {
  auto p = std::make_unique<LegacyPointCT>();
  p->time = s.ReadReal();
  p->altitude = s.ReadReal();
  p->climb = s.ReadReal();
  // Files below version 2 carry no mark byte; their points start unmarked.
  p->mark = s.FormatVersion >= 2 ? s.ReadU8() : 0;
  return p;
}

// A place or no object; an object of another type marks the file corrupt.
std::unique_ptr<LegacyPlaceCT> GetPlace(ObjFileStream &s) {
  // Id 0 gives null with the status unchanged, which means no place was stored.
  std::unique_ptr<LegacyObjectCT> o = s.Get();
  if (!o) return nullptr;
  if (!LegacyAs<LegacyPlaceCT>(o.get())) {
    s.Error(kStError, o->TypeId());
    return nullptr;
  }
  // The type was checked just above, so the static downcast is valid.
  return std::unique_ptr<LegacyPlaceCT>(static_cast<LegacyPlaceCT *>(o.release()));
}

std::unique_ptr<LegacyObjectCT> LoadFlight(ObjFileStream &s) {
  auto f = std::make_unique<LegacyFlightCT>();
  f->flightNumber = s.ReadU16();
  f->pilotName = s.ReadShortText();
  f->licence = s.ReadShortText();
  f->date = s.ReadFixedText();
  f->date2 = s.ReadFixedText();
  f->recStart = s.ReadFixedText();
  f->recEnd = s.ReadFixedText();
  f->recDuration = s.ReadFixedText();
  f->furtherName = s.ReadShortText();
  f->instrument = s.ReadShortText();
  f->climbMaxStored = s.ReadReal();
  f->altMaxStored = s.ReadReal();
  f->alt2 = s.ReadReal();
  f->recLength = s.ReadReal();
  f->climbMin = s.ReadReal();
  f->climbMax = s.ReadReal();
  f->corrAltMin = s.ReadReal();
  f->corrAltMax = s.ReadReal();
  f->altOffset = s.ReadReal();
  f->altDrift = s.ReadReal();
  f->memo = s.ReadMemoText();
  f->startPlace = GetPlace(s);
  f->landPlace = GetPlace(s);
  {
    // The glider is optional: id 0 leaves f->glider null.
    std::unique_ptr<LegacyObjectCT> g = s.Get();
    if (g && !LegacyAs<LegacyGliderCT>(g.get())) s.Error(kStError, g->TypeId());
    if (s.Status() != kStOk) return nullptr;
    f->glider.reset(static_cast<LegacyGliderCT *>(g.release()));
  }
  // Versions 3 and up store the distance; versions 6 and up store the two trailing bytes.
  const std::uint16_t version = s.FormatVersion;
  if (version >= 3) f->distance = s.ReadReal();
  if (version >= 6) {
    f->trailing[0] = s.ReadU8();
    f->trailing[1] = s.ReadU8();
  }
  if (s.Status() != kStOk) return nullptr;
  // Older files get a computed distance from the raw north/east values. This must run before the
  // place conversion below, which replaces those values with degrees. A missing place or a zero
  // coordinate gives 0.
  if (version < 3) {
    const LegacyPlaceCT *a = f->startPlace.get(), *b = f->landPlace.get();
    f->distance = a && b && a->north != 0 && a->east != 0 && b->north != 0 && b->east != 0
                      ? RoundToReal48(std::hypot(a->north - b->north, a->east - b->east), s.Source())
                      : 0;
  }
  // Files below version 6 hold places in the Swiss grid; they are converted here and given the
  // trailing bytes 0 and 3.
  if (version < 6) {
    f->trailing = {0, 3};
    if (f->startPlace) ConvertSwissPlace(*f->startPlace, s.Source());
    if (f->landPlace) ConvertSwissPlace(*f->landPlace, s.Source());
  }
  return f;
}

std::unique_ptr<LegacyObjectCT> LoadTimedPlace(ObjFileStream &s) {
  auto t = std::make_unique<LegacyTimedPlaceCT>();
  t->time = s.ReadReal();
  t->place = GetPlace(s);
  return t;
}

}  // namespace

// ---------------------------------------------------------------- registry

void ObjTypeRegistryCT::RegisterType(ObjStreamRec rec) {
  // Id 0 is reserved because Get treats it as no object.
  if (rec.objType == 0) throw std::runtime_error("RegisterType.Error: invalid object type!");
  if (Find(rec.objType)) throw std::runtime_error("RegisterType.Error: object already registered!");
  // Duplicates are rejected above, so inserting at the front does not change what Find returns.
  recs_.insert(recs_.begin(), std::move(rec));
}

const ObjStreamRec *ObjTypeRegistryCT::Find(std::uint16_t id) const {
  for (const ObjStreamRec &r : recs_)
    if (r.objType == id) return &r;
  return nullptr;
}

void RegisterLegacyStreamTypes(ObjTypeRegistryCT &registry) {
  registry.RegisterType({kIdCollection, "ObjCollection", LoadCollection});
  registry.RegisterType({kIdHeader, "LegacyHeader", LoadHeader});
  registry.RegisterType({kIdTextLine, "LegacyTextLine", LoadTextLine});
  registry.RegisterType({kIdGlider, "LegacyGlider", LoadGlider});
  registry.RegisterType({kIdPlace, "LegacyPlace", LoadPlace});
  registry.RegisterType({kIdPoint, "LegacyPoint", LoadPoint});
  registry.RegisterType({kIdFlight, "LegacyFlight", LoadFlight});
  registry.RegisterType({kIdTimedPlace, "LegacyTimedPlace", LoadTimedPlace});
  registry.RegisterType({kIdTimedPlaceList, "LegacyTimedPlaceList", LoadTimedPlaceList});
}

const ObjTypeRegistryCT &LegacyStreamTypes() {
  // A function-local static is built once, and its first initialization is thread-safe under
  // C++11, so every default stream shares one registry.
  static const ObjTypeRegistryCT registry = [] {
    ObjTypeRegistryCT r;
    RegisterLegacyStreamTypes(r);
    return r;
  }();
  return registry;
}

// ---------------------------------------------------------------- stream

ObjFileStream::ObjFileStream(const std::string &fileName, std::uint16_t mode, const ObjTypeRegistryCT &registry)
    : registry_(registry), source_(fileName) {
  // Only reading is supported; any other mode fails with EACCES as the init error.
  if (mode != kOpenRead) {
    Error(kStInitError, EACCES);
    return;
  }
  // The whole file is loaded into memory up front, so a file larger than kMaxLegacyFileBytes fails
  // here.
  inputFileT in = ReadInputFile(fileName, kMaxLegacyFileBytes);
  if (!in.ok()) {
    Error(kStInitError, in.error);
    return;
  }
  bytes_ = std::move(in.bytes);
}

ObjFileStream::ObjFileStream(std::string bytes, std::string source, const ObjTypeRegistryCT &registry)
    : registry_(registry), bytes_(std::move(bytes)), source_(std::move(source)) {}

void ObjFileStream::Error(int code, int info) {
  status_ = code;
  errorInfo_ = info;
}

void ObjFileStream::Read(void *buf, std::size_t count) {
  // After an error, reads leave the caller's buffer as it was (zeroed by each reader), so loaders
  // finish with defaults and their callers check the status.
  if (status_ != kStOk) return;
  // pos_ never exceeds the buffer size (Seek clamps it), so this subtraction cannot wrap.
  if (count > bytes_.size() - pos_)
    throw ELegacyFileError(source_, "the file ends early: " + std::to_string(count) + " bytes needed at byte " +
                                        std::to_string(pos_) + ", " + std::to_string(bytes_.size() - pos_) +
                                        " left (input/output error)");
  if (count > 0) std::memcpy(buf, bytes_.data() + pos_, count);
  pos_ += count;
}

void ObjFileStream::Seek(std::size_t pos) {
  if (status_ == kStOk) pos_ = std::min(pos, bytes_.size());
}

std::uint8_t ObjFileStream::ReadU8() {
  std::uint8_t b = 0;
  Read(&b, 1);
  return b;
}

std::uint16_t ObjFileStream::ReadU16() {
  std::uint8_t b[2] = {0, 0};
  Read(b, 2);
  return static_cast<std::uint16_t>(b[0] | b[1] << 8);
}

std::int16_t ObjFileStream::ReadI16() { return static_cast<std::int16_t>(ReadU16()); }

double ObjFileStream::ReadReal() {
  real48T r{};
  Read(r.data(), r.size());
  return Real48ToDouble(r);
}

std::string ObjFileStream::ReadShortText() {
  // One length byte plus up to 30 characters; a length above 30 marks the file corrupt.
  char b[31] = {};
  Read(b, sizeof b);
  const auto length = static_cast<std::uint8_t>(b[0]);
  if (length > 30) {
    Error(kStError, length);
    return {};
  }
  return std::string(b + 1, length);
}

std::string ObjFileStream::ReadFixedText() {
  char b[9] = {};
  Read(b, sizeof b);
  // Nine bytes are read, but the text ends at the first NUL within the first 8.
  return std::string(b, strnlen(b, 8));
}

std::string ObjFileStream::ReadMemoText() {
  // Reads 1025 bytes and keeps the text up to the first NUL within the first 1024.
  std::string b(1025, '\0');
  Read(b.data(), b.size());
  b.resize(strnlen(b.data(), 1024));
  return b;
}

std::string ObjFileStream::StrRead() {
  // A 2-byte length prefix, then that many bytes; NUL bytes stay in the text.
  const std::uint16_t length = ReadU16();
  std::string text(length, '\0');
  Read(text.data(), length);
  return status_ == kStOk ? text : std::string();
}

std::unique_ptr<LegacyObjectCT> ObjFileStream::Get() {
  if (status_ != kStOk) return nullptr;
  const std::uint16_t id = ReadU16();
  // Id 0 is the stored null object and is not an error.
  if (id == 0) return nullptr;
  const ObjStreamRec *rec = registry_.Find(id);
  if (!rec) {
    Error(kStGetError, kStGetError);
    return nullptr;
  }
  // A collection holds objects, which may be collections again: bytes
  // "32 00 01 00 01 00 00 00" repeated nest without end.
  if (depth_ >= kMaxObjectDepth)
    throw ELegacyFileError(source_, "the file is damaged: objects nested deeper than " +
                                        std::to_string(kMaxObjectDepth) + " levels at byte " + std::to_string(pos_ - 2));
  // The guard raises depth_ for the loader's run and lowers it again even when the loader throws.
  struct DepthScope {
    int &depth;
    explicit DepthScope(int &d) : depth(++d) {}
    ~DepthScope() { --depth; }
  } scope(depth_);
  std::unique_ptr<LegacyObjectCT> o = rec->load(*this);
  // An object whose loader hit an error is dropped, so callers see only null and the status.
  if (status_ != kStOk) return nullptr;
  return o;
}
