/*
 * Holds a flight's header values and recorded channels, and reads and writes them in two byte
 * formats: a little-endian blob of the extra channels and a tagged component stream of the whole
 * flight. The sample, track, mark and waypoint arrays sit behind shared pointers, so Assign copies
 * a flight without copying a sample. Every count setter goes through ResizeOwn, which gives a
 * flight its own array before resizing one that another flight also holds. Each extra channel is
 * owned singly and caches its minimum and maximum until a value changes. Both readers build into
 * fresh objects and replace the flight's data only once the input has been read without error;
 * otherwise they raise EFlDataError with the byte position.
 */
#include "flight/QBGlobal.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "util/UByteIO.h"
#include "platform/langmod/ULangLib.h"

namespace {

// Colours follow a channel's place in the flight's list; the sixth channel and every one after it
// are gray.
constexpr std::array<flColorT, 6> kChannelColors = {clTeal, clMaroon, clOlive, clGreen, clNavy, clGray};

// Resizes a possibly shared array: an array that another flight still uses
// is left to it and this flight gets its own copy, so a resize never changes
// the other flight.
template <class V>
void ResizeOwn(std::shared_ptr<V> &array, std::size_t n) {
  if (array->size() == n) return;
  if (array.use_count() > 1) {
    // Only the elements that survive the resize are copied, so a shrink copies no more than it
    // keeps.
    auto own = std::make_shared<V>(array->begin(), array->begin() + std::min(n, array->size()));
    array = std::move(own);
  }
  array->resize(n);
}

}  // namespace

// ---------------------------------------------------------------------------
// FlExtDataCT

FlExtDataCT::FlExtDataCT(std::string name, std::uint8_t kind)
    : Name(std::move(name)), Kind(kind), Visible(kind >= 1 && kind <= 3), Color(clGray) {}

std::unique_ptr<FlExtDataCT> FlExtDataCT::CreateCopy(const FlExtDataCT &source) {
  auto copy = std::make_unique<FlExtDataCT>(source.Name, source.Kind);
  // The constructor sets visibility from the kind; Assign then copies the translated name, the
  // kind and the values.
  copy->Assign(source);
  return copy;
}

void FlExtDataCT::Assign(const FlExtDataCT &source) {
  if (&source == this) return;
  // The translated name replaces the stored one, so a copy carries the name as displayed, not as
  // recorded.
  Name = source.DisplayName();
  Kind = source.Kind;
  SetValues(source.values_);
}

void FlExtDataCT::SetValues(std::span<const std::int16_t> values) {
  values_.assign(values.begin(), values.end());
  // The minimum and maximum are recomputed on the next query.
  minMaxStale_ = true;
}

void FlExtDataCT::GetDisplayName(std::string &s) const {
  s = TranslateStr(Name);
}

std::string FlExtDataCT::DisplayName() const {
  std::string s;
  GetDisplayName(s);
  return s;
}

void FlExtDataCT::SetLength(std::int32_t count) {
  // A negative count empties the channel; samples added by growing are 0.
  values_.resize(static_cast<std::size_t>(std::max<std::int32_t>(count, 0)));
  minMaxStale_ = true;
}

void FlExtDataCT::SetValue(std::int32_t index, std::int16_t value) {
  // index must lie within the channel, because the vector is indexed without a check. Writing the
  // value already there keeps the cached minimum and maximum.
  auto &slot = values_[static_cast<std::size_t>(index)];
  if (slot == value) return;
  slot = value;
  minMaxStale_ = true;
}

std::int16_t FlExtDataCT::GetMinValue() {
  if (minMaxStale_) CalcMinMax();
  return minValue_;
}

std::int16_t FlExtDataCT::GetMaxValue() {
  if (minMaxStale_) CalcMinMax();
  return maxValue_;
}

void FlExtDataCT::CalcMinMax() {
  if (values_.empty()) {
    minValue_ = 0;
    // An empty channel reports a minimum of 0 and a maximum of -32768, so a maximum below the
    // minimum tells a caller there are no values.
    maxValue_ = std::numeric_limits<std::int16_t>::min();
  } else {
    auto [lo, hi] = std::minmax_element(values_.begin(), values_.end());
    minValue_ = *lo;
    maxValue_ = *hi;
  }
  minMaxStale_ = false;
}

// ---------------------------------------------------------------------------
// flDataT

flDataT::flDataT()
    : alti_(std::make_shared<flIntArrayT>()),
      vario_(std::make_shared<flIntArrayT>()),
      speed_(std::make_shared<flIntArrayT>()),
      temp_(std::make_shared<flIntArrayT>()),
      track_(std::make_shared<flTrackArrayT>()),
      mark_(std::make_shared<flMarkArrayT>()),
      wp_(std::make_shared<flWPArrayT>()) {}

flDataT::~flDataT() = default;

std::unique_ptr<flDataT> flDataT::CreateCopy(const flDataT &source) {
  auto copy = std::make_unique<flDataT>();
  copy->Assign(source);
  return copy;
}

void flDataT::Assign(const flDataT &source) {
  if (&source == this) return;
  flNr = source.flNr;
  flNum = source.flNum;
  // The date is cut to flDateMaxLen characters, the longest date the stream reader accepts.
  flDate = source.flDate.substr(0, flDateMaxLen);
  flSTime = source.flSTime;
  flTime = source.flTime;
  flRStart = source.flRStart;
  flRTime = source.flRTime;
  flAMax = source.flAMax;
  flADiff = source.flADiff;
  flAGain = source.flAGain;
  flVMin = source.flVMin;
  flVMax = source.flVMax;
  flDist = source.flDist;
  flInst = source.flInst;
  flPiNr = source.flPiNr;
  flGlNr = source.flGlNr;
  flTaNr = source.flTaNr;
  flTaFact = source.flTaFact;

  SetSPlace(source.flSPlace_);
  SetLPlace(source.flLPlace_);
  flTaSucc = source.flTaSucc;
  RecInt = source.RecInt;

  Task = source.Task;
  TaskRes = source.TaskRes;
  TaskVal = source.TaskVal;
  AltOffset = source.AltOffset;
  AltDrift = source.AltDrift;
  TOIdx = source.TOIdx;
  LdIdx = source.LdIdx;
  TOAlt = source.TOAlt;
  LdAlt = source.LdAlt;
  TOElev = source.TOElev;
  LdElev = source.LdElev;
  AltMax = source.AltMax;
  AltMin = source.AltMin;
  VarioMax = source.VarioMax;
  VarioMin = source.VarioMin;
  SpeedMax = source.SpeedMax;
  SpeedMin = source.SpeedMin;
  TempMax = source.TempMax;
  TempMin = source.TempMin;
  flHdrNr = source.flHdrNr;

  // SetRecMode resets DataTypes from the mode, so it must run before DataTypes is copied.
  SetRecMode(source.recMode_);
  DataTypes = source.DataTypes;  // keeps dtTrackEC, which SetRecMode drops

  // The counts follow the source and its arrays are taken by reference: no
  // sample is copied (a clipboard copy of a long flight stays cheap).
  valCnt_ = source.valCnt_;
  mrkCnt_ = source.mrkCnt_;
  wpCnt_ = source.wpCnt_;
  alti_ = source.alti_;
  vario_ = source.vario_;
  speed_ = source.speed_;
  temp_ = source.temp_;
  track_ = source.track_;
  wp_ = source.wp_;
  mark_ = source.mark_;

  // A copy holds exactly its source's channels; channels this flight had
  // before would otherwise stay in front of them.
  extData_.clear();
  for (const auto &channel : source.extData_) extData_.push_back(FlExtDataCT::CreateCopy(*channel));
}

FlExtDataCT &flDataT::AddExtData(std::unique_ptr<FlExtDataCT> item) {
  // The channel is held by a unique_ptr, so the returned reference stays valid while later
  // channels are added, until the list is cleared or replaced.
  extData_.push_back(std::move(item));
  return *extData_.back();
}

void flDataT::GetExtData(std::uint8_t types, bool onlyVisible, flExtDataArrayT &items) {
  items.clear();
  for (std::size_t i = 0; i < extData_.size(); ++i) {
    FlExtDataCT &channel = *extData_[i];
    // types is a bit mask over kinds: 0b0110 lists kinds 1 and 2. A kind above 7 has no bit and is
    // never listed.
    if (channel.Kind > 7 || !((types >> channel.Kind) & 1u)) continue;
    if (onlyVisible && !channel.Visible) continue;
    // The colour is written into the channel and follows its place in the whole list, not in the
    // result, so a channel keeps its colour whatever filter is used. The pointers handed out stay
    // owned by the flight.
    channel.Color = kChannelColors[std::min<std::size_t>(i, kChannelColors.size() - 1)];
    items.push_back(&channel);
  }
}

void flDataT::SetRecMode(recModeET value) {
  recMode_ = value;
  switch (value) {
    case rmAltiEC:
      DataTypes = {dtAltiEC, dtVarioEC};
      break;
    case rmAltiSpeedEC:
    // A climb-and-speed recording lists the same three types as an altitude-and-speed one.
    case rmVarioSpeedEC:
      DataTypes = {dtAltiEC, dtVarioEC, dtSpeedEC};
      break;
    case rmAltiTempEC:
      DataTypes = {dtAltiEC, dtVarioEC, dtTempEC};
      break;
    default:
      // Any other mode, including rmNoneEC and numbers without a name, records no data type.
      DataTypes = {};
      break;
  }
}

void flDataT::SetValCnt(std::int32_t value) {
  // Negative counts become 0. Every sample channel, the track and each extra channel follow this
  // count; marks and waypoints keep their own counts.
  value = std::max<std::int32_t>(value, 0);
  if (value == valCnt_) return;
  valCnt_ = value;
  const auto n = static_cast<std::size_t>(value);
  ResizeOwn(alti_, n);
  ResizeOwn(vario_, n);
  ResizeOwn(speed_, n);
  ResizeOwn(temp_, n);
  ResizeOwn(track_, n);
  for (auto &channel : extData_) channel->SetLength(value);
}

void flDataT::SetmrkCnt(std::int32_t value) {
  value = std::max<std::int32_t>(value, 0);
  if (value == mrkCnt_) return;
  mrkCnt_ = value;
  ResizeOwn(mark_, static_cast<std::size_t>(value));
}

void flDataT::SetWPCnt(std::uint16_t value) {
  if (value == wpCnt_) return;
  wpCnt_ = value;
  // The waypoint count is 16 bits, so a flight holds at most 65535 waypoints.
  ResizeOwn(wp_, value);
}

// ---------------------------------------------------------------------------
// "flExtData" blob

void flDataT::SaveExtData(std::string &out) const {
  // A flight without extra channels writes nothing, so the blob stays empty and LoadExtData reads
  // it back as no channels. Otherwise the little-endian layout is the channel count, then for each
  // channel its name length, name bytes, kind byte, visibility byte, sample count and 16-bit
  // samples.
  if (extData_.empty()) return;
  std::size_t size = 4;
  for (const auto &channel : extData_) size += 14 + channel->Name.size() + 2 * channel->Values().size();
  out.reserve(out.size() + size);
  LeWriter w(out);
  w.I32(static_cast<std::int32_t>(extData_.size()));
  for (const auto &channel : extData_) {
    w.I32(static_cast<std::int32_t>(channel->Name.size()));
    w.Bytes(channel->Name);
    w.U8(channel->Kind);
    w.U8(channel->Visible ? 1 : 0);
    w.I32(channel->Length());
    for (std::int16_t v : channel->Values()) w.I16(v);
  }
}

namespace {

// Smallest blob of one channel: name length, kind, visibility, sample count.
constexpr std::size_t kMinBlobChannelBytes = 4 + 1 + 1 + 4;

// A count read from input, refused when negative or when `each` bytes per
// item cannot fit in what remains.
std::size_t CheckedCount(const LeReader &r, std::int64_t count, std::size_t each, const std::string &what) {
  // Comparing with Remaining() / each avoids overflowing count * each: with 10 bytes left and 2
  // bytes per item, at most 5 items pass.
  if (count < 0) throw EFlDataError(what + " is negative (" + std::to_string(count) + ") at byte " + std::to_string(r.Pos()));
  if (each > 0 && static_cast<std::uint64_t>(count) > r.Remaining() / each)
    throw EFlDataError(what + " " + std::to_string(count) + " needs " + std::to_string(static_cast<std::uint64_t>(count) * each) +
                       " bytes but only " + std::to_string(r.Remaining()) + " remain at byte " + std::to_string(r.Pos()));
  return static_cast<std::size_t>(count);
}

void ReadSamples(LeReader &r, std::size_t n, flIntArrayT &out) {
  out.resize(n);
  // Bytes throws when fewer than 2n bytes remain. Each sample is rebuilt low byte first, so the
  // bytes 0x34 0x12 give 0x1234.
  std::string_view raw = r.Bytes(2 * n, "samples");
  for (std::size_t i = 0; i < n; ++i)
    out[i] = static_cast<std::int16_t>(static_cast<std::uint8_t>(raw[2 * i]) |
                                       (static_cast<std::uint8_t>(raw[2 * i + 1]) << 8));
}

}  // namespace

void flDataT::LoadExtData(std::string_view blob) {
  // Channels are built in a local list and replace extData_ only once the whole blob has been
  // read; on any error the flight keeps the channels it had.
  std::vector<std::unique_ptr<FlExtDataCT>> channels;
  if (!blob.empty()) {
    try {
      LeReader r(blob);
      // Each channel takes at least 10 bytes, so a count that could not fit in the rest is refused
      // before the loop allocates anything.
      std::size_t count = CheckedCount(r, r.I32("channel count"), kMinBlobChannelBytes, "extra channel count");
      for (std::size_t i = 0; i < count; ++i) {
        std::size_t len = CheckedCount(r, r.I32("name length"), 1, "channel name length");
        std::string name(r.Bytes(len, "channel name"));
        // Any kind byte is accepted here; GetExtData leaves out kinds above 7.
        std::uint8_t kind = r.U8("channel kind");
        bool visible = r.U8("channel visibility") != 0;
        std::size_t n = CheckedCount(r, r.I32("sample count"), 2, "channel sample count");
        auto channel = std::make_unique<FlExtDataCT>(std::move(name), kind);
        channel->Visible = visible;
        flIntArrayT values;
        ReadSamples(r, n, values);
        channel->SetValues(values);
        channels.push_back(std::move(channel));
      }
      // The blob must end exactly after the last channel.
      if (!r.AtEnd())
        throw EFlDataError(std::to_string(r.Remaining()) + " unexpected bytes after the last channel at byte " + std::to_string(r.Pos()));
    } catch (const EByteRead &e) {
      throw EFlDataError(std::string("extra channel data: ") + e.what());
    } catch (const EFlDataError &e) {
      throw EFlDataError(std::string("extra channel data: ") + e.what());
    }
  }
  // An empty blob also clears the flight's channels.
  extData_ = std::move(channels);
}

// ---------------------------------------------------------------------------
// Component stream

namespace {

constexpr std::string_view kSignature = "TPF0";
constexpr std::string_view kClassName = "flDataT";

// Value tags of the component stream.
enum : std::uint8_t {
  // Tag values as the stream stores them; where the reader expects a value, it refuses any other
  // tag.
  vaNull = 0,
  vaInt8 = 2,
  vaInt16 = 3,
  vaInt32 = 4,
  vaString = 6,
  vaIdent = 7,
  vaSet = 11,
  vaLString = 12,
  vaUTF8String = 20,
};

// A mode's number is its place in kRecModeNames, and a data type's number is its place in
// kDataTypeNames, both when writing and when reading.
constexpr std::array<std::string_view, 5> kRecModeNames = {"rmNoneEC", "rmAltiEC", "rmAltiSpeedEC", "rmVarioSpeedEC",
                                                           "rmAltiTempEC"};
constexpr std::array<std::string_view, 5> kDataTypeNames = {"dtAltiEC", "dtVarioEC", "dtSpeedEC", "dtTempEC", "dtTrackEC"};

// Marks without mark records (a flight of 0 samples streams its mark count
// but not its marks) read back as zeroed records; more than this many are
// taken as a damaged count rather than allocated.
constexpr std::int32_t kMaxMarksWithoutData = 65536;

class ComponentWriter {
 public:
  explicit ComponentWriter(std::string &out) : w_(out) {}

  // A length byte followed by the bytes, with no tag; used for the class name, property names and
  // identifiers.
  void ShortString(std::string_view s) {
    w_.U8(static_cast<std::uint8_t>(s.size()));
    w_.Bytes(s);
  }
  void Integer(std::int32_t v) {
    // Uses the smallest tag that holds v: 100 takes 2 bytes (tag and value), 200 takes three and
    // 40000 takes five.
    if (v >= -128 && v <= 127) {
      w_.U8(vaInt8);
      w_.I8(static_cast<std::int8_t>(v));
    } else if (v >= -32768 && v <= 32767) {
      w_.U8(vaInt16);
      w_.I16(static_cast<std::int16_t>(v));
    } else {
      w_.U8(vaInt32);
      w_.I32(v);
    }
  }
  void String(std::string_view s) {
    // Any byte of 0x80 or above marks the text as UTF-8 with a 32-bit length. Plain ASCII of up to
    // 255 bytes gets a one-byte length, and longer ASCII a 32-bit one.
    bool ascii = std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii) {
      w_.U8(vaUTF8String);
      w_.U32(static_cast<std::uint32_t>(s.size()));
    } else if (s.size() <= 255) {
      w_.U8(vaString);
      w_.U8(static_cast<std::uint8_t>(s.size()));
    } else {
      w_.U8(vaLString);
      w_.U32(static_cast<std::uint32_t>(s.size()));
    }
    w_.Bytes(s);
  }
  void IntProperty(std::string_view name, std::int32_t v) {
    ShortString(name);
    Integer(v);
  }
  // A sample array is its count as a tagged integer, followed by raw 16-bit values without tags.
  void Samples(std::string_view name, std::span<const std::int16_t> values) {
    ShortString(name);
    Integer(static_cast<std::int32_t>(values.size()));
    for (auto v : values) w_.I16(v);
  }
  LeWriter &Raw() { return w_; }

 private:
  LeWriter w_;
};

}  // namespace

std::string WriteComponent(const flDataT &f) {
  std::string out;
  const auto n = static_cast<std::size_t>(f.ValCnt());
  out.reserve(512 + n * (4 * 2 + 20 + 2 * f.ExtDataCount()) + f.Mark().size() * 3);
  ComponentWriter w(out);
  w.Raw().Bytes(kSignature);
  w.ShortString(kClassName);
  // The component name is left empty; the reader reads it and ignores it.
  w.ShortString("");

  // An empty date is left out, and the reader then keeps the new flight's default.
  if (!f.flDate.empty()) {
    w.ShortString("flDate");
    w.String(std::string_view(f.flDate).substr(0, flDateMaxLen));
  }
  w.IntProperty("flTime", f.flTime);
  w.IntProperty("flRTime", f.flRTime);
  w.IntProperty("flSTime", f.flSTime);
  w.IntProperty("flRStart", f.flRStart);
  w.IntProperty("flAMax", f.flAMax);
  w.IntProperty("flAGain", f.flAGain);
  w.IntProperty("flVMin", f.flVMin);
  w.IntProperty("flVMax", f.flVMax);
  w.IntProperty("flHdrNr", f.flHdrNr);
  w.IntProperty("RecInt", f.RecInt);
  w.ShortString("RecMode");
  if (f.RecMode() < kRecModeNames.size()) {
    w.Raw().U8(vaIdent);
    w.ShortString(kRecModeNames[f.RecMode()]);
  } else {
    // A mode without a name (taken over from instrument data) is kept as
    // its number, so the copy reads back the same mode.
    w.Integer(f.RecMode());
  }
  w.IntProperty("ValCnt", f.ValCnt());
  // The set is written as a list of member names ended by an empty name.
  w.ShortString("DataTypes");
  w.Raw().U8(vaSet);
  for (std::size_t t = 0; t < kDataTypeNames.size(); ++t)
    if (f.DataTypes.Has(static_cast<flDataTypeET>(t))) w.ShortString(kDataTypeNames[t]);
  w.ShortString("");
  w.IntProperty("mrkCnt", f.mrkCnt());

  // Arrays are written only when there are samples. A flight of 0 samples streams its mrkCnt
  // without marks, and the reader fills those in as zeroed marks.
  if (f.ValCnt() > 0) {
    w.Samples("Alti", f.Alti());
    w.Samples("Vario", f.Vario());
    w.Samples("Speed", f.Speed());
    w.Samples("Temp", f.Temp());
    w.ShortString("Track");
    w.Integer(static_cast<std::int32_t>(f.Track().size()));
    // Each fix takes 20 bytes (a 4-byte time and two 8-byte doubles) and each mark takes 3, which
    // are the sizes the reader's count checks expect.
    for (const auto &t : f.Track()) {
      w.Raw().I32(t.trTime);
      w.Raw().F64(t.trLon);
      w.Raw().F64(t.trLat);
    }
    w.ShortString("Mark");
    w.Integer(static_cast<std::int32_t>(f.Mark().size()));
    for (const auto &m : f.Mark()) {
      w.Raw().U16(m.mkIndex);
      w.Raw().U8(m.mkFlags);
    }
    w.ShortString("ExtData");
    w.Integer(static_cast<std::int32_t>(f.ExtDataCount()));
    for (std::size_t i = 0; i < f.ExtDataCount(); ++i) {
      const FlExtDataCT &channel = f.ExtData(i);
      // Each channel carries its name, kind and samples only; a channel read back gets its
      // visibility from its kind.
      w.String(channel.Name);
      w.Integer(channel.Kind);
      w.Integer(channel.Length());
      for (auto v : channel.Values()) w.Raw().I16(v);
    }
  }
  w.Raw().U8(0);  // end of the property list
  w.Raw().U8(0);  // end of the (empty) list of children
  return out;
}

// Reads one component stream into a new flight. While it reads, the counts
// only store their values and each array property sizes its own array; the
// arrays are checked against the counts at the end.
class flComponentReaderT {
 public:
  explicit flComponentReaderT(std::string_view bytes) : r_(bytes), f_(std::make_unique<flDataT>()) {}

  std::unique_ptr<flDataT> Read() {
    // Only a stream of this one class is read, and its component name is skipped.
    if (r_.Bytes(kSignature.size(), "signature") != kSignature) Fail("no component stream signature \"TPF0\"");
    std::string_view cls = ShortString("class name");
    if (cls != kClassName) Fail("unknown class \"" + std::string(cls) + "\"");
    ShortString("component name");
    for (;;) {
      std::string_view name = ShortString("property name");
      // An empty property name ends the list; properties may come in any order.
      if (name.empty()) break;
      Property(std::string(name));
    }
    if (r_.U8("end of the children list") != 0) Fail("unexpected child component");
    if (!r_.AtEnd()) Fail(std::to_string(r_.Remaining()) + " unexpected bytes after the end of the flight");
    // The counts are checked only after all properties have been read, because the arrays may come
    // before or after ValCnt and mrkCnt.
    CheckCounts();
    return std::move(f_);
  }

 private:
  [[noreturn]] void Fail(const std::string &why) const {
    throw EFlDataError("flight stream: " + why + " (at byte " + std::to_string(r_.Pos()) + ")");
  }

  std::string_view ShortString(std::string_view what) { return r_.Bytes(r_.U8(what), what); }

  std::int32_t Integer(const std::string &prop) {
    // Fail never returns, so the switch needs no return after its default case.
    switch (std::uint8_t tag = r_.U8(prop)) {
      case vaInt8:
        return r_.I8(prop);
      case vaInt16:
        return r_.I16(prop);
      case vaInt32:
        return r_.I32(prop);
      default:
        Fail("\"" + prop + "\" expects an integer, found value type " + std::to_string(tag));
    }
  }

  std::string String(const std::string &prop) {
    std::uint8_t tag = r_.U8(prop);
    std::size_t len = 0;
    if (tag == vaString)
      len = r_.U8(prop);
    else if (tag == vaLString || tag == vaUTF8String)
      len = r_.U32(prop);
    else
      Fail("\"" + prop + "\" expects a text, found value type " + std::to_string(tag));
    return std::string(r_.Bytes(len, prop));
  }

  // A count may use any integer tag. It is refused when negative, or when `each` bytes per item
  // cannot fit in the rest of the stream; an each of 0 skips the space check.
  std::size_t Count(const std::string &prop, std::size_t each) {
    std::int32_t n = Integer(prop);
    if (n < 0) Fail("\"" + prop + "\" has a negative count " + std::to_string(n));
    if (each > 0 && static_cast<std::size_t>(n) > r_.Remaining() / each)
      Fail("\"" + prop + "\" count " + std::to_string(n) + " needs " + std::to_string(static_cast<std::uint64_t>(n) * each) +
           " bytes but only " + std::to_string(r_.Remaining()) + " remain");
    return static_cast<std::size_t>(n);
  }

  void Samples(const std::string &prop, std::shared_ptr<flIntArrayT> &array) {
    std::size_t n = Count(prop, 2);
    ReadSamples(r_, n, *array);
  }

  void Property(const std::string &name) {
    flDataT &f = *f_;
    if (name == "flDate") {
      std::string date = String(name);
      // A date longer than the 10 characters a flight holds is refused rather than cut.
      if (date.size() > flDateMaxLen) Fail("flight date \"" + date + "\" is longer than 10 characters");
      f.flDate = std::move(date);
    } else if (name == "flTime") {
      f.flTime = Integer(name);
    } else if (name == "flRTime") {
      f.flRTime = Integer(name);
    } else if (name == "flSTime") {
      f.flSTime = Integer(name);
    } else if (name == "flRStart") {
      f.flRStart = Integer(name);
    } else if (name == "flAMax") {
      f.flAMax = Integer(name);
    } else if (name == "flAGain") {
      f.flAGain = Integer(name);
    } else if (name == "flVMin") {
      f.flVMin = Integer(name);
    } else if (name == "flVMax") {
      f.flVMax = Integer(name);
    } else if (name == "flHdrNr") {
      f.flHdrNr = Integer(name);
    } else if (name == "RecInt") {
      f.RecInt = Integer(name);
    } else if (name == "RecMode") {
      RecMode();
    } else if (name == "ValCnt") {
      // The counts go into the fields directly rather than through the setters, so reading them
      // resizes no array.
      f.valCnt_ = Integer(name);
    } else if (name == "DataTypes") {
      DataTypes();
    } else if (name == "mrkCnt") {
      f.mrkCnt_ = Integer(name);
    } else if (name == "Alti") {
      // Each array takes its size from its own count; ReadSamples resizes the new flight's array,
      // which no other flight holds yet.
      Samples(name, f.alti_);
    } else if (name == "Vario") {
      Samples(name, f.vario_);
    } else if (name == "Speed") {
      Samples(name, f.speed_);
    } else if (name == "Temp") {
      Samples(name, f.temp_);
    } else if (name == "Track") {
      std::size_t n = Count(name, 20);
      f.track_->resize(n);
      for (auto &t : *f.track_) {
        t.trTime = r_.I32();
        t.trLon = r_.F64();
        t.trLat = r_.F64();
      }
    } else if (name == "Mark") {
      std::size_t n = Count(name, 3);
      f.mark_->resize(n);
      for (auto &m : *f.mark_) {
        m.mkIndex = r_.U16();
        m.mkFlags = r_.U8();
      }
      markRead_ = true;
    } else if (name == "ExtData") {
      // Smallest channel: empty name (2 bytes), kind and sample count (2 each).
      std::size_t count = Count(name, 6);
      // A second ExtData property replaces the first instead of adding to it.
      f.extData_.clear();
      for (std::size_t i = 0; i < count; ++i) {
        std::string channelName = String("ExtData name");
        std::int32_t kind = Integer("ExtData kind");
        // The kind is kept as a byte, so values outside 0 to 255 are refused.
        if (kind < 0 || kind > 255) Fail("channel kind " + std::to_string(kind) + " is not a byte");
        std::size_t n = Count("ExtData samples", 2);
        auto channel = std::make_unique<FlExtDataCT>(std::move(channelName), static_cast<std::uint8_t>(kind));
        flIntArrayT values;
        ReadSamples(r_, n, values);
        channel->SetValues(values);
        f.extData_.push_back(std::move(channel));
      }
    } else {
      // Any property this reader does not know makes the whole stream invalid.
      Fail("unknown property \"" + name + "\"");
    }
  }

  void RecMode() {
    std::uint8_t tag = r_.U8("RecMode");
    if (tag == vaIdent) {
      std::string_view ident = ShortString("RecMode");
      auto it = std::find(kRecModeNames.begin(), kRecModeNames.end(), ident);
      if (it == kRecModeNames.end()) Fail("unknown record mode \"" + std::string(ident) + "\"");
      // SetRecMode resets DataTypes, so a DataTypes property read before RecMode would be
      // overwritten; WriteComponent writes RecMode first.
      f_->SetRecMode(static_cast<recModeET>(it - kRecModeNames.begin()));
    } else if (tag == vaInt8 || tag == vaInt16 || tag == vaInt32) {
      std::int32_t v = tag == vaInt8 ? r_.I8() : tag == vaInt16 ? r_.I16() : r_.I32();
      // A numeric mode is kept as that number; one without a name gets no data types until the
      // DataTypes property sets them.
      if (v < 0 || v > 255) Fail("record mode " + std::to_string(v) + " is not a byte");
      f_->SetRecMode(static_cast<recModeET>(v));
    } else {
      Fail("\"RecMode\" expects an identifier, found value type " + std::to_string(tag));
    }
  }

  void DataTypes() {
    std::uint8_t tag = r_.U8("DataTypes");
    if (tag != vaSet) Fail("\"DataTypes\" expects a set, found value type " + std::to_string(tag));
    flDataTypeSetT set;
    for (;;) {
      std::string_view member = ShortString("DataTypes member");
      if (member.empty()) break;
      auto it = std::find(kDataTypeNames.begin(), kDataTypeNames.end(), member);
      if (it == kDataTypeNames.end()) Fail("unknown data type \"" + std::string(member) + "\"");
      // An unknown member name fails the read; a repeated one is simply included again.
      set.Include(static_cast<flDataTypeET>(it - kDataTypeNames.begin()));
    }
    f_->DataTypes = set;
  }

  void CheckCounts() {
    flDataT &f = *f_;
    if (f.valCnt_ < 0) Fail("negative sample count " + std::to_string(f.valCnt_));
    if (f.mrkCnt_ < 0) Fail("negative mark count " + std::to_string(f.mrkCnt_));
    const auto n = static_cast<std::size_t>(f.valCnt_);
    auto check = [&](const char *prop, std::size_t have) {
      // With ValCnt 0 and no arrays streamed, every array is empty and passes the check.
      if (have != n)
        Fail("\"" + std::string(prop) + "\" holds " + std::to_string(have) + " elements where ValCnt is " + std::to_string(n));
    };
    check("Alti", f.alti_->size());
    check("Vario", f.vario_->size());
    check("Speed", f.speed_->size());
    check("Temp", f.temp_->size());
    check("Track", f.track_->size());
    for (const auto &channel : f.extData_) check("ExtData", channel->Values().size());
    if (markRead_) {
      if (f.mark_->size() != static_cast<std::size_t>(f.mrkCnt_))
        Fail("\"Mark\" holds " + std::to_string(f.mark_->size()) + " marks where mrkCnt is " + std::to_string(f.mrkCnt_));
    } else {
      // Without a Mark property, mrkCnt zeroed marks are created, up to kMaxMarksWithoutData.
      if (f.mrkCnt_ > kMaxMarksWithoutData) Fail("mark count " + std::to_string(f.mrkCnt_) + " without marks is too large");
      f.mark_->resize(static_cast<std::size_t>(f.mrkCnt_));
    }
  }

  LeReader r_;
  std::unique_ptr<flDataT> f_;
  bool markRead_ = false;
};

std::unique_ptr<flDataT> ReadComponent(std::string_view bytes) {
  try {
    return flComponentReaderT(bytes).Read();
  } catch (const EByteRead &e) {
    // Errors of the byte reader leave as EFlDataError; the errors Fail raises pass through
    // unchanged.
    throw EFlDataError(std::string("flight stream: ") + e.what());
  }
}

double paValT::HorizontalSpeed() const {
  // Computes sqrt(V² − S²), or 0 when V² − S² is not positive: V = 10 and S = −6 give 8.
  const double d = V * V - S * S;
  return d > 0 ? std::sqrt(d) : 0.0;
}

double paValT::GlideRatio() const {
  const double vh = HorizontalSpeed();
  // Only when S is below 0 and the horizontal speed is positive: V = 10 and S = −6 give 8 / 6 ≈
  // 1.33. Every other case gives 0.
  return S < 0 && vh > 0 ? -vh / S : 0.0;
}
