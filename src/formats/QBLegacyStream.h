// The object streams of the previous generation's flight files, as far as
// reading them needs: the file stream, the registry of stored types, the
// collections, the 6-byte real and the object types that a flight file
// holds. Every object is stored as a 16-bit type id (0: no object) followed
// by the fields its reader consumes; all integers little-endian.
//
// Every count and length read from a file is checked against the bytes that
// are left before it is used: a read past the end raises ELegacyFileError
// ("the file ends early"), a stored count that the format forbids (a short
// text longer than 30, a collection count above its limit or a limit above
// kMaxCollectionSize) marks the stream as failed and Get gives no object.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "util/UParseError.h"

// An old flight file that cannot be read on: it ends inside an object, a
// collection index is out of range, a value is too large for its stored
// form, or a number of a flight text is malformed. Ends the whole import.
class ELegacyFileError : public EParseError {
 public:
  using EParseError::EParseError;
};

// An old file that the import leaves out, the command going on with the
// next file: its data would not fit the log book (a blob of more than 65535
// samples, a point time beyond the point key).
class ELegacyRefused : public EParseError {
 public:
  using EParseError::EParseError;
};

// A collection error: code -1 (index out of range, run-time error 213) or
// -2 (more than kMaxCollectionSize items, run-time error 214).
class ECollectionError : public ELegacyFileError {
 public:
  ECollectionError(int code, std::string source);
  int Code() const { return code_; }
  int RunTimeError() const { return code_ == -1 ? 213 : 214; }

 private:
  int code_;
};

// ---------------------------------------------------------------- 6-byte real

// The classic 48-bit real: byte 0 the exponent with bias 129 (0: the value
// 0 whatever follows), bytes 1-4 and bits 0-6 of byte 5 a 39-bit fraction
// (byte 1 least significant), bit 7 of byte 5 the sign.
using real48T = std::array<std::uint8_t, 6>;

// Exact: every 6-byte real is a double.
double Real48ToDouble(const real48T &r);
// Rounded to the nearest 39-bit fraction (halves to even); all zero for 0
// and for magnitudes below the smallest normal value 2^-128. Raises
// ELegacyFileError naming `source` for a value too large for the format
// (2^127 and above), infinities and not-a-number.
real48T DoubleToReal48(double v, const std::string &source = {});
// A double stored into a 6-byte real and read back.
inline double RoundToReal48(double v, const std::string &source = {}) {
  return Real48ToDouble(DoubleToReal48(v, source));
}

// ---------------------------------------------------------------- objects

// The most items a collection holds.
constexpr int kMaxCollectionSize = 16380;
// The deepest nesting of objects in objects that a stream reads: a flight
// file nests three (a waypoint list, its timed places, their places); a
// deeper one is damaged, and reading it on would exhaust the stack.
constexpr int kMaxObjectDepth = 256;
// The largest old file read: a flight file of the most samples a
// collection holds takes about 300 KB, a flight text or flight list less.
constexpr std::uint64_t kMaxLegacyFileBytes = std::uint64_t{16} << 20;

// Stream status values.
constexpr int kStOk = 0;
constexpr int kStError = -1;      // the file is corrupt (a forbidden count, an object of the wrong type)
constexpr int kStInitError = -2;  // the file cannot be opened; the error information holds errno
constexpr int kStGetError = -5;   // an unregistered type id

// Stored type ids.
enum : std::uint16_t {
  kIdCollection = 50,
  kIdHeader = 1002,
  kIdTextLine = 1003,
  kIdGlider = 1004,
  kIdPlace = 1005,
  kIdPoint = 1006,
  kIdFlight = 1007,
  kIdTimedPlace = 1008,
  kIdTimedPlaceList = 1009,
};

class LegacyObjectCT {
 public:
  virtual ~LegacyObjectCT() = default;
  virtual std::uint16_t TypeId() const = 0;
};

// The object as a T, or null when it is none or of another type.
template <class T>
T *LegacyAs(LegacyObjectCT *o) {
  return dynamic_cast<T *>(o);
}

// A list of owned objects (slots may be empty). Releasing the collection
// releases its items.
class ObjCollectionCT : public LegacyObjectCT {
 public:
  std::uint16_t TypeId() const override { return kIdCollection; }
  int Count() const { return static_cast<int>(items_.size()); }
  // The item at index (may be null for an empty slot). Raises
  // ECollectionError -1 (213) for an index outside 0..Count()-1.
  LegacyObjectCT *At(int index) const;
  // Calls action for every item in order.
  void ForEach(const std::function<void(LegacyObjectCT *)> &action) const;
  // Appends item. Raises ECollectionError -2 (214) when the collection
  // already holds kMaxCollectionSize items; item is then released.
  void Insert(std::unique_ptr<LegacyObjectCT> item);
  // The name errors give for this collection's file.
  std::string source;
  std::int16_t limit = 0, delta = 0;

 private:
  std::vector<std::unique_ptr<LegacyObjectCT>> items_;
};

class ObjSortedCollectionCT : public ObjCollectionCT {
 public:
  bool duplicates = false;
};

// id 1002: "VTK060" and a NUL, the file kind (1 report, else object
// variant) and the format version.
class LegacyHeaderCT : public LegacyObjectCT {
 public:
  std::uint16_t TypeId() const override { return kIdHeader; }
  bool SignatureOk() const;
  std::array<std::uint8_t, 7> signature{};
  std::uint8_t kind = 0;
  std::uint16_t version = 0;
};

// id 1003: one line of a printed report, all its bytes as stored (a text
// line is used up to its first NUL byte; a bit-image line holds its column
// count in bytes 2 and 3, where a NUL is part of the count).
class LegacyTextLineCT : public LegacyObjectCT {
 public:
  std::uint16_t TypeId() const override { return kIdTextLine; }
  std::uint16_t tag = 0;
  std::string text;
};

// id 1004. Texts of the objects are the stored single bytes.
class LegacyGliderCT : public LegacyObjectCT {
 public:
  std::uint16_t TypeId() const override { return kIdGlider; }
  std::string name;
  std::uint16_t kind = 0;
};

// id 1005: north and east in Swiss grid km before version 6, latitude and
// longitude in degrees from version 6 on (and after ConvertSwissPlace).
class LegacyPlaceCT : public LegacyObjectCT {
 public:
  std::uint16_t TypeId() const override { return kIdPlace; }
  std::string name;
  double elevation = 0, north = 0, east = 0;
};

// id 1006: time in minutes since the recording began, altitude in metres,
// climb in m/s, mark bits (0 before version 2).
class LegacyPointCT : public LegacyObjectCT {
 public:
  std::uint16_t TypeId() const override { return kIdPoint; }
  double time = 0, altitude = 0, climb = 0;
  std::uint8_t mark = 0;
};

// id 1007. A new flight (the reports and the flight texts) holds the
// defaults below: "unknown" names, the drift 1.0 m/min, trailing bytes 0, 3.
class LegacyFlightCT : public LegacyObjectCT {
 public:
  std::uint16_t TypeId() const override { return kIdFlight; }
  std::uint16_t flightNumber = 0;
  std::string pilotName = "unknown", licence = "unknown";
  std::string date, date2, recStart, recEnd, recDuration;
  std::string furtherName = "unknown", instrument;
  std::string furtherText;  // a report's line 12 from column 28; not stored
  double climbMaxStored = 0, altMaxStored = 0, alt2 = 0, recLength = 0;
  double climbMin = 0, climbMax = 0, corrAltMin = 0, corrAltMax = 0;
  double altOffset = 0, altDrift = 1.0;
  std::string memo;
  std::unique_ptr<LegacyPlaceCT> startPlace, landPlace;
  std::unique_ptr<LegacyGliderCT> glider;
  double distance = 0;  // km
  std::array<std::uint8_t, 2> trailing{0, 3};
  // Computed by the analysis pass, not stored.
  double beginOffset = 0, endOffset = 0, altGain = 0;
};

// id 1008: time in minutes since the recording began and its place (may be
// null). Releasing it releases the place.
class LegacyTimedPlaceCT : public LegacyObjectCT {
 public:
  std::uint16_t TypeId() const override { return kIdTimedPlace; }
  double time = 0;
  std::unique_ptr<LegacyPlaceCT> place;
};

// id 1009: the waypoints reached, in stored order.
class LegacyTimedPlaceListCT : public ObjSortedCollectionCT {
 public:
  std::uint16_t TypeId() const override { return kIdTimedPlaceList; }
};

// Converts a place from Swiss grid km to degrees (east receives the
// longitude, north the latitude, each stored as a 6-byte real); both 0 when
// the grid does not know the position.
void ConvertSwissPlace(LegacyPlaceCT &place, const std::string &source);

// ---------------------------------------------------------------- stream and registry

class ObjFileStream;

// One stored type: its id, the class it stands for and its reader. A
// reader that finds the file corrupt calls Error and may return null.
struct ObjStreamRec {
  std::uint16_t objType = 0;
  std::string className;
  std::function<std::unique_ptr<LegacyObjectCT>(ObjFileStream &)> load;
};

class ObjTypeRegistryCT {
 public:
  // Adds rec (newest first). Raises std::runtime_error
  // "RegisterType.Error: invalid object type!" for id 0 and
  // "RegisterType.Error: object already registered!" for an id present.
  void RegisterType(ObjStreamRec rec);
  // The record of id, or null.
  const ObjStreamRec *Find(std::uint16_t id) const;

 private:
  std::vector<ObjStreamRec> recs_;
};

// Registers ids 50 and 1002 to 1009 (the only ones a flight file holds).
void RegisterLegacyStreamTypes(ObjTypeRegistryCT &registry);
// The program's registry, filled by RegisterLegacyStreamTypes on first use.
const ObjTypeRegistryCT &LegacyStreamTypes();

// A stream over the bytes of one old file, for reading.
class ObjFileStream {
 public:
  // The only mode this stream opens: reading.
  static constexpr std::uint16_t kOpenRead = 0x3D00;
  // Reads fileName whole. Status 0 on success; -2 with errno as error
  // information when the file cannot be read, is no regular file (EISDIR
  // for a folder, EINVAL for a FIFO or device, which are never opened),
  // holds more than kMaxLegacyFileBytes (EFBIG) or mode is not kOpenRead.
  ObjFileStream(const std::string &fileName, std::uint16_t mode,
                const ObjTypeRegistryCT &registry = LegacyStreamTypes());
  // A stream over bytes already read; source names them in errors.
  ObjFileStream(std::string bytes, std::string source, const ObjTypeRegistryCT &registry = LegacyStreamTypes());

  int Status() const { return status_; }
  int ErrorInfo() const { return errorInfo_; }
  void Error(int code, int info);
  const std::string &Source() const { return source_; }

  // With status 0 reads exactly count bytes into buf, raising
  // ELegacyFileError when fewer are left; with another status does nothing.
  void Read(void *buf, std::size_t count);
  // The next object: null for id 0, for an unregistered id (status -5),
  // when the status is not 0, and when its reader failed (the status then
  // says why; a half-read object is released). Raises ELegacyFileError for
  // an object nested deeper than kMaxObjectDepth objects.
  std::unique_ptr<LegacyObjectCT> Get();
  // A counted text (16-bit length, then the bytes); empty for length 0.
  std::string StrRead();

  // Position, size and seek: 0 or nothing when the status is not 0.
  std::size_t GetPos() const { return status_ == kStOk ? pos_ : 0; }
  std::size_t GetSize() const { return status_ == kStOk ? bytes_.size() : 0; }
  void Seek(std::size_t pos);
  std::size_t Remaining() const { return status_ == kStOk ? bytes_.size() - pos_ : 0; }

  // Field readers of the stored encodings (0 or empty when the status is
  // not 0). A short text with a length above 30 marks the file corrupt.
  std::uint8_t ReadU8();
  std::uint16_t ReadU16();
  std::int16_t ReadI16();
  double ReadReal();
  std::string ReadShortText();
  std::string ReadFixedText();  // 9 bytes, up to 8 characters before a NUL
  std::string ReadMemoText();   // 1025 bytes, up to 1024 characters before a NUL

  // The version of the last header read.
  std::uint16_t FormatVersion = 0;

 private:
  const ObjTypeRegistryCT &registry_;
  std::string bytes_;
  std::string source_;
  std::size_t pos_ = 0;
  int status_ = kStOk;
  int errorInfo_ = 0;
  int depth_ = 0;  // objects being read in each other
};
