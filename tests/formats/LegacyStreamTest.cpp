// The old object streams: the 6-byte real both ways, the type registry, the
// collections, the stream's status and errors, and the flight files of both
// variants over the versions that change the layout (2, 3, 5, 6), read from
// files written by the test-side writers.
#include <gtest/gtest.h>

#include <cmath>

#include "formats/QBLegacyImport.h"
#include "formats/QBLegacyStream.h"
#include "platform/geodesy/Geoframe.h"
#include "support/LegacyWriters.h"
#include "support/TestSupport.h"

namespace lw = qbtest::legacy;

namespace {

// Builds a byte string from values 0 to 255, each truncated to one char, so embedded zero bytes
// stay in the string.
std::string Bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s += static_cast<char>(v);
  return s;
}

// Copies the first six bytes of s into a 6-byte real, so s must hold at least six bytes.
real48T R(const std::string &s) {
  real48T r{};
  for (std::size_t i = 0; i < 6; ++i) r[i] = static_cast<std::uint8_t>(s[i]);
  return r;
}

// Turns a 6-byte real back into a string so that EXPECT_EQ compares raw bytes against Bytes(...).
std::string S(const real48T &r) { return std::string(r.begin(), r.end()); }

// ---------------------------------------------------------------- 6-byte real

struct RealCase {
  const char *name;
  std::string bytes;
  double value;
};

TEST(LegacyReal48, DecodesAndEncodesTheFormatsValues) {
  // The cases fix the layout: byte 0 is the exponent with 0x81 meaning 2^0, the top bit of byte 5
  // is the sign, and the 39 fraction bits run from byte 5's low 7 bits down to byte 1. For
  // example, 100 is 0x87 (2^6 = 64) and 0x48, whose low bits .1001 give 1.5625, and 1.5625 x 64 =
  // 100.
  const RealCase cases[] = {
      {"one", Bytes({0x81, 0, 0, 0, 0, 0}), 1.0},
      {"minus a quarter", Bytes({0x7F, 0, 0, 0, 0, 0x80}), -0.25},
      {"hundred", Bytes({0x87, 0, 0, 0, 0, 0x48}), 100.0},
      {"smallest fraction step", Bytes({0x81, 1, 0, 0, 0, 0}), 1.0 + std::ldexp(1.0, -39)},
      {"largest", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}), std::ldexp(2.0 - std::ldexp(1.0, -39), 126)},
      {"smallest normal", Bytes({0x01, 0, 0, 0, 0, 0}), std::ldexp(1.0, -128)},
  };
  // Each case is checked both ways, so an encoder and a decoder that agree with each other but not
  // with the layout still fail.
  for (const RealCase &c : cases) {
    EXPECT_EQ(Real48ToDouble(R(c.bytes)), c.value) << c.name;
    EXPECT_EQ(S(DoubleToReal48(c.value)), c.bytes) << c.name;
  }
}

// Only the exponent byte decides zero; the sign and fraction bytes after it are ignored.
TEST(LegacyReal48, ExponentZeroIsZeroWhateverFollows) {
  EXPECT_EQ(Real48ToDouble(R(Bytes({0, 0xFF, 0x12, 0x34, 0x56, 0xFF}))), 0.0);
  EXPECT_EQ(S(DoubleToReal48(0.0)), std::string(6, '\0'));
}

TEST(LegacyReal48, EncodingRoundsToTheNearestFractionAndRefusesOverflow) {
  // step is one unit of the lowest fraction bit for values in [1, 2), namely 2^-39.
  const double step = std::ldexp(1.0, -39);
  // Half a step: to the even fraction (0 down, 1 up to 2).
  EXPECT_EQ(Real48ToDouble(DoubleToReal48(1.0 + step / 2)), 1.0);
  // 1.5 steps lies halfway between 1 and 2 steps, and the tie goes to the even fraction, 2.
  EXPECT_EQ(Real48ToDouble(DoubleToReal48(1.0 + 1.5 * step)), 1.0 + 2 * step);
  // 0.7 steps is nearer to 1 step than to 0, so it rounds up without any tie.
  EXPECT_EQ(Real48ToDouble(DoubleToReal48(1.0 + 0.7 * step)), 1.0 + step);
  // 0.1 has no exact form: the nearest is within half a step.
  EXPECT_LE(std::fabs(Real48ToDouble(DoubleToReal48(0.1)) - 0.1), std::ldexp(1.0, -4 - 40));
  // A fraction that rounds up to 2 carries into the exponent.
  EXPECT_EQ(S(DoubleToReal48(2.0 - step / 4)), Bytes({0x82, 0, 0, 0, 0, 0}));
  // Below the smallest normal value: zero.
  EXPECT_EQ(S(DoubleToReal48(std::ldexp(1.0, -129))), std::string(6, '\0'));
  // A negative value that flushes to zero keeps no sign bit: all six bytes are zero.
  EXPECT_EQ(S(DoubleToReal48(-std::ldexp(1.0, -140))), std::string(6, '\0'));
  // 2^127 lies above the largest value, (2 - 2^-39) x 2^126, and infinity and NaN have no form at
  // all, so each throws ELegacyFileError when given the name f.vtk.
  for (double big : {std::ldexp(1.0, 127), -1e300, static_cast<double>(INFINITY), static_cast<double>(NAN)})
    EXPECT_THROW(DoubleToReal48(big, "f.vtk"), ELegacyFileError) << big;
}

// ---------------------------------------------------------------- registry and collections

TEST(LegacyRegistry, RefusesIdZeroAndAnIdTwice) {
  ObjTypeRegistryCT r;
  // The stream types are registered first, so the second RegisterType below collides with id 1005,
  // which is already taken.
  RegisterLegacyStreamTypes(r);
  try {
    // Id 0 is refused, since a stream reads id 0 as "no object".
    r.RegisterType({0, "Nothing", nullptr});
    FAIL();
  } catch (const std::runtime_error &e) {
    EXPECT_STREQ(e.what(), "RegisterType.Error: invalid object type!");
  }
  try {
    r.RegisterType({1005, "Again", nullptr});
    FAIL();
  } catch (const std::runtime_error &e) {
    EXPECT_STREQ(e.what(), "RegisterType.Error: object already registered!");
  }
  // 1007 resolves to the class name LegacyFlight, and 51 is not registered.
  ASSERT_NE(r.Find(1007), nullptr);
  EXPECT_EQ(r.Find(1007)->className, "LegacyFlight");
  EXPECT_EQ(r.Find(51), nullptr);
}

TEST(LegacyCollection, AtOutsideTheItemsIs213AndInsertBeyondTheLimitIs214) {
  ObjCollectionCT c;
  c.source = "c";
  c.Insert(std::make_unique<LegacyPointCT>());
  // A null item takes a slot: At(1) returns null, while At(2) lies outside the items.
  c.Insert(nullptr);
  EXPECT_NE(c.At(0), nullptr);
  EXPECT_EQ(c.At(1), nullptr);
  // Both an index below zero and one past the two items give code -1 with run-time error 213.
  for (int bad : {-1, 2}) {
    try {
      c.At(bad);
      FAIL() << bad;
    } catch (const ECollectionError &e) {
      EXPECT_EQ(e.Code(), -1);
      EXPECT_EQ(e.RunTimeError(), 213);
    }
  }
  while (c.Count() < kMaxCollectionSize) c.Insert(std::make_unique<LegacyPointCT>());
  // Once Count reaches kMaxCollectionSize, one more Insert raises 214 instead of growing the
  // collection.
  try {
    c.Insert(std::make_unique<LegacyPointCT>());
    FAIL();
  } catch (const ECollectionError &e) {
    EXPECT_EQ(e.RunTimeError(), 214);
  }
  // visited equals kMaxCollectionSize even though slot 1 is null, so ForEach calls the callback
  // for null slots as well.
  int visited = 0;
  c.ForEach([&](LegacyObjectCT *) { ++visited; });
  EXPECT_EQ(visited, kMaxCollectionSize);
}

// ---------------------------------------------------------------- stream

TEST(LegacyStream, StatusOfAMissingFileAnUnknownIdAndAShortFile) {
  qbtest::TempDir dir;
  // A file that cannot be opened gives a status instead of an exception, and Get then returns
  // null.
  ObjFileStream missing((dir / "none.vtk").string(), ObjFileStream::kOpenRead);
  EXPECT_EQ(missing.Status(), kStInitError);
  EXPECT_NE(missing.ErrorInfo(), 0);
  EXPECT_EQ(missing.Get(), nullptr);

  // This constructor reads from the given bytes with "u" as the source name. The first 16-bit word
  // is the type id, and 777 is not registered, so the result is status kStGetError with info -5.
  ObjFileStream unknown(lw::U16(777) + "rest", "u");
  EXPECT_EQ(unknown.Get(), nullptr);
  EXPECT_EQ(unknown.Status(), kStGetError);
  EXPECT_EQ(unknown.ErrorInfo(), -5);
  // Nothing more is read once the status is set.
  char b[4] = {1, 2, 3, 4};
  unknown.Read(b, 4);
  EXPECT_EQ(b[0], 1);
  EXPECT_EQ(unknown.GetPos(), 0u);

  // Id 0 is the null object: Get returns null and the status stays kStOk, which is how empty slots
  // in collections read back.
  ObjFileStream nothing(lw::U16(0), "n");
  EXPECT_EQ(nothing.Get(), nullptr);
  EXPECT_EQ(nothing.Status(), kStOk);

  // An object of id 1003 whose bytes run out midway is not a status: it throws ELegacyFileError,
  // and the message names the source s.vtk.
  ObjFileStream shortText(lw::U16(1003) + lw::U16(1) + lw::U16(10) + "abc", "s.vtk");
  try {
    shortText.Get();
    FAIL();
  } catch (const ELegacyFileError &e) {
    EXPECT_NE(std::string(e.what()).find("s.vtk"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("ends early"), std::string::npos) << e.what();
  }

  // StrRead takes a 16-bit length followed by that many bytes, so a length of 0 gives an empty
  // string.
  ObjFileStream counted(lw::U16(5) + "hello" + lw::U16(0), "c");
  EXPECT_EQ(counted.StrRead(), "hello");
  EXPECT_EQ(counted.StrRead(), "");
}

// `depth` collections nested in each other, each holding the next (the
// innermost empty): id 50, count, limit, delta.
std::string Nested(int depth) {
  // Each level is 8 bytes: id 50, a count of 1 (0 for the innermost), a limit of 1 and a delta of
  // 0. The child's header follows at once, so depth 2 is 50,1,1,0,50,0,1,0.
  std::string s;
  for (int level = 1; level <= depth; ++level) s += lw::U16(50) + lw::U16(level < depth ? 1 : 0) + lw::U16(1) + lw::U16(0);
  return s;
}

TEST(LegacyStream, ObjectsNestedDeeperThanTheBoundAreAnErrorNotACrash) {
  // At the bound: read, every level there.
  ObjFileStream atBound(Nested(kMaxObjectDepth), "n.vtk");
  // At exactly kMaxObjectDepth levels the read succeeds and consumes every byte.
  std::unique_ptr<LegacyObjectCT> top = atBound.Get();
  int levels = 0;
  // Walks down through At(0) of each collection until it reaches one with count 0, counting one
  // level per collection.
  for (LegacyObjectCT *o = top.get(); o; o = LegacyAs<ObjCollectionCT>(o)->Count() ? LegacyAs<ObjCollectionCT>(o)->At(0) : nullptr)
    ++levels;
  EXPECT_EQ(levels, kMaxObjectDepth);
  EXPECT_EQ(atBound.Status(), kStOk);
  EXPECT_EQ(atBound.Remaining(), 0u);

  // One more, and a report of 20,000 (which overflowed the stack): the
  // stream's error, naming the file, the bound and where.
  const std::string deeper[] = {Nested(kMaxObjectDepth + 1), lw::Header(6, 1) + Nested(20000)};
  for (const std::string &bytes : deeper) {
    try {
      legacyFileT out;
      // Depth past the bound raises the stream's error through ImportLegacyObjectFile instead of
      // returning false; the reason quotes 256 and a byte position.
      ImportLegacyObjectFile(bytes, "n.vtk", out);
      ADD_FAILURE() << "read";
    } catch (const ELegacyFileError &e) {
      EXPECT_EQ(e.Source(), "n.vtk");
      EXPECT_NE(e.Reason().find("nested deeper than 256 levels at byte "), std::string::npos) << e.what();
    }
  }
}

// ---------------------------------------------------------------- flight files

lw::FlightW Flight() {
  // The pilot name holds byte 0xFC in code page 1252, which the import turns into UTF-8 C3 BC (see
  // the pilot check below). Each PlaceW gives a name, an elevation, then north and east: Swiss
  // grid values here, latitude and longitude from version 6 on.
  lw::FlightW f;
  f.number = 42;
  f.pilot = "Hans Peter M\xFCller";
  f.licence = "CH-1234";
  f.date = "12.06.95";
  f.date2 = "12.06.95";
  f.recStart = "10:15:00";
  f.recEnd = "11:15:00";
  f.recDuration = "1:00:00";
  f.furtherName = "x";
  f.instrument = "4711 K060";
  f.climbMaxStored = 3.5;
  f.altDrift = 0;
  f.altOffset = 0;
  f.memo = "Gute Thermik";
  f.start = lw::PlaceW{"Fiesch", 2200, 140, 650};
  f.land = lw::PlaceW{"Brig", 700, 130, 642};
  f.glider = lw::GliderW{"Sport 2", 2};
  f.distance = 12.5;
  return f;
}

// One sample per altitude, with times 0, 0.25, 0.5, ... and the last two fields zero.
std::vector<lw::PointW> Points(std::initializer_list<double> alts) {
  std::vector<lw::PointW> p;
  double t = 0;
  for (double a : alts) {
    p.push_back({t, a, 0, 0});
    t += 0.25;
  }
  return p;
}

// Imports from memory under the name f.vtk, checks the returned bool against expect, and returns
// the record either way.
legacyFileT Read(const std::string &bytes, bool expect = true) {
  legacyFileT out;
  EXPECT_EQ(ImportLegacyObjectFile(bytes, "f.vtk", out), expect);
  return out;
}

TEST(LegacyObjectFile, PlacesAreConvertedFromTheSwissGridBeforeVersion6) {
  const auto f = Flight();
  double lon = 0, lat = 0;
  // CHtoWGS takes east, then north (650, 140), and fills in the longitude and latitude that a
  // version 5 start place should become.
  ASSERT_TRUE(CHtoWGS(650, 140, lon, lat));
  const legacyFileT v5 = Read(lw::ObjectFile(5, f, Points({1000, 1000})));
  // The expected value is rounded the way RoundToReal48 rounds it, to what a 6-byte real holds.
  EXPECT_EQ(v5.rec.startPlace.longitude, RoundToReal48(lon));
  EXPECT_EQ(v5.rec.startPlace.latitude, RoundToReal48(lat));
  EXPECT_EQ(v5.rec.startPlace.elevation, 2200);
  EXPECT_EQ(v5.rec.trailing[0], 0);
  EXPECT_EQ(v5.rec.trailing[1], 3);

  auto f6 = f;
  // From version 6 on, the third and fourth values are latitude and longitude and are read as they
  // stand.
  f6.start = lw::PlaceW{"Fiesch", 2200, 46.40625, 8.125};
  const legacyFileT v6 = Read(lw::ObjectFile(6, f6, Points({1000, 1000})));
  EXPECT_EQ(v6.rec.startPlace.latitude, 46.40625);
  EXPECT_EQ(v6.rec.startPlace.longitude, 8.125);
  EXPECT_EQ(v6.rec.trailing[0], 7);
  EXPECT_EQ(v6.rec.trailing[1], 9);

  // A place outside the grid's area becomes 0, 0.
  auto far = f;
  // 5000, 5000 lies outside the grid's area, so the conversion yields 0, 0 while the name is kept.
  far.land = lw::PlaceW{"Far", 100, 5000, 5000};
  const legacyFileT v5far = Read(lw::ObjectFile(5, far, Points({1000})));
  EXPECT_EQ(v5far.rec.landPlace.latitude, 0);
  EXPECT_EQ(v5far.rec.landPlace.longitude, 0);
  EXPECT_EQ(v5far.rec.landPlace.name, "Far");
}

TEST(LegacyObjectFile, DistanceIsComputedBeforeVersion3AndReadFromIt) {
  auto f = Flight();
  f.start = lw::PlaceW{"A", 1000, 200, 600};
  f.land = lw::PlaceW{"B", 500, 203, 604};
  // Version 2 computes the distance from the grid coordinates: (200, 600) to (203, 604) is
  // sqrt(3^2 + 4^2) = 5. Version 3 reads the stored 12.5 instead.
  EXPECT_EQ(Read(lw::ObjectFile(2, f, Points({1000}))).rec.distance, 5.0);
  EXPECT_EQ(Read(lw::ObjectFile(3, f, Points({1000}))).rec.distance, 12.5);
  // A zero coordinate leaves the distance at 0.
  f.land->north = 0;
  // With the land's north set to 0, the version 2 computation gives 0 rather than a distance to
  // the origin.
  EXPECT_EQ(Read(lw::ObjectFile(2, f, Points({1000}))).rec.distance, 0.0);
}

TEST(LegacyObjectFile, MarkByteFromVersion2OnAndRecordFields) {
  auto pts = Points({1000, 1000, 1000});
  pts[1].mark = 1;
  // Version 1 has no mark byte, so the mark set on sample 1 reads back as 0; version 2 keeps it.
  const legacyFileT v1 = Read(lw::ObjectFile(1, Flight(), pts));
  const legacyFileT v2 = Read(lw::ObjectFile(2, Flight(), pts));
  ASSERT_EQ(v1.samples.size(), 3u);
  ASSERT_EQ(v2.samples.size(), 3u);
  EXPECT_EQ(v1.samples[1].mark, 0);
  EXPECT_EQ(v2.samples[1].mark, 1);

  const legacyFlightRecT &r = v2.rec;
  EXPECT_EQ(r.flightNumber, 42);
  EXPECT_EQ(r.pilotName, "Hans Peter M\xC3\xBCller");  // code page 1252 to UTF-8
  EXPECT_EQ(r.licence, "CH-1234");
  EXPECT_EQ(r.date, "12.06.95");
  EXPECT_EQ(r.recStart, "10:15:00");
  EXPECT_EQ(r.recDuration, "1:00:00");
  EXPECT_EQ(r.instrument, "4711 K060");
  EXPECT_EQ(r.climbMaxStored, 3.5);
  EXPECT_EQ(r.memo, "Gute Thermik");
  EXPECT_EQ(r.gliderName, "Sport 2");
  EXPECT_EQ(r.gliderKind, 2);
  EXPECT_EQ(r.startPlace.name, "Fiesch");
}

TEST(LegacyObjectFile, IdZeroGivesNoPlaceNoGliderAndNoWaypointPlace) {
  auto f = Flight();
  // Resetting an optional writes id 0 in place of the object, which reads back as an empty name.
  f.start.reset();
  f.land.reset();
  f.glider.reset();
  // A waypoint without a place still keeps its time, with an empty name and elevation 0.
  std::vector<lw::TimedPlaceW> wps = {{5.5, std::nullopt}, {7.25, lw::PlaceW{"Eggishorn", 2900, 46.4, 8.1}}};
  const legacyFileT r = Read(lw::ObjectFile(6, f, Points({1000, 1000}), wps));
  EXPECT_EQ(r.rec.startPlace.name, "");
  EXPECT_EQ(r.rec.landPlace.name, "");
  EXPECT_EQ(r.rec.gliderName, "");
  ASSERT_EQ(r.waypoints.size(), 2u);
  EXPECT_EQ(r.waypoints[0].time, 5.5);
  EXPECT_EQ(r.waypoints[0].place.name, "");
  EXPECT_EQ(r.waypoints[0].place.elevation, 0);
  EXPECT_EQ(r.waypoints[1].place.name, "Eggishorn");
  EXPECT_EQ(r.waypoints[1].place.elevation, 2900);
  // Version 6 latitudes still pass through a 6-byte real, so 46.4 comes back rounded.
  EXPECT_EQ(r.waypoints[1].place.latitude, RoundToReal48(46.4));
}

TEST(LegacyObjectFile, WaypointPlacesAreConvertedBeforeVersion6) {
  std::vector<lw::TimedPlaceW> wps = {{5.5, lw::PlaceW{"Eggishorn", 2900, 140, 650}}};
  double lon = 0, lat = 0;
  ASSERT_TRUE(CHtoWGS(650, 140, lon, lat));
  const legacyFileT r = Read(lw::ObjectFile(5, Flight(), Points({1000}), wps));
  ASSERT_EQ(r.waypoints.size(), 1u);
  EXPECT_EQ(r.waypoints[0].place.longitude, RoundToReal48(lon));
  EXPECT_EQ(r.waypoints[0].place.latitude, RoundToReal48(lat));
}

// ---------------------------------------------------------------- not this format, corrupt files

struct RejectCase {
  const char *name;
  std::string bytes;
};

TEST(LegacyObjectFile, FilesThatAreNotImportable) {
  const auto f = Flight();
  // The pieces of a valid version 6 file, which each case below recombines or damages.
  const std::string flight = lw::FlightObj(f, 6);
  const std::string point = lw::PointObj({0, 1000, 0, 0}, 6);
  // An empty collection written under id 1009, the id the waypoint list is read from.
  const std::string waypoints = lw::Collection({}, -1, 10, 1009);
  std::string longName = lw::ShortText("x");
  // Setting the first byte of the short text to 31 makes its length byte 31.
  longName[0] = 31;
  std::string flightLongName = flight;
  // Overwrites 31 bytes at offset 4 of the flight object with that text.
  flightLongName.replace(4, 31, longName);
  // Among these, "count above limit" holds two points under a limit of 1, and "a glider where a
  // place belongs" keeps the flight's first 2 + 1256 bytes and then writes an object of id 1004
  // where the start place's id goes.
  const RejectCase cases[] = {
      {"another signature", lw::Header(6, 0, std::string("VTK061\0", 7)) + flight + lw::Collection({point}) + waypoints},
      {"signature without its NUL", lw::Header(6, 0, "VTK060x") + flight + lw::Collection({point}) + waypoints},
      {"no header", flight + lw::Collection({point}) + waypoints},
      {"empty file", ""},
      {"unregistered id first", lw::U16(999) + std::string(40, 'x')},
      {"no flight", lw::Header(6, 0) + lw::U16(0) + lw::Collection({point}) + waypoints},
      {"no point collection", lw::Header(6, 0) + flight + lw::U16(0) + waypoints},
      {"a place where the flight belongs", lw::Header(6, 0) + lw::PlaceObj(lw::PlaceW{"x", 1, 2, 3})},
      {"an empty point slot", lw::Header(6, 0) + flight + lw::Collection({point, lw::U16(0)}) + waypoints},
      {"a place in the points", lw::Header(6, 0) + flight + lw::Collection({lw::PlaceObj(lw::PlaceW{})}) + waypoints},
      {"count above limit", lw::Header(6, 0) + flight + lw::Collection({point, point}, 1) + waypoints},
      {"limit above 16380", lw::Header(6, 0) + flight + lw::Collection({point}, 16381) + waypoints},
      {"short text of 31", lw::Header(6, 0) + flightLongName + lw::Collection({point}) + waypoints},
      {"a glider where a place belongs",
       lw::Header(6, 0) + lw::FlightObj(lw::FlightW{}, 6).substr(0, 2 + 1256) + lw::U16(1004) + lw::ShortText("g") +
           lw::U16(0) + lw::U16(0) + lw::U16(0) + lw::Real48(0) + std::string(2, '\0') + lw::Collection({point}) + waypoints},
      {"a point in the waypoints", lw::Header(6, 0) + flight + lw::Collection({point}) + lw::Collection({point}, -1, 10, 1009)},
      {"report without lines", lw::Header(6, 1) + lw::U16(0)},
  };
  for (const RejectCase &c : cases) {
    legacyFileT out;
    bool result = true;
    // Each case must return false and throw nothing; these are refusals, unlike the depth overflow
    // and the cut reports, which throw.
    EXPECT_NO_THROW(result = ImportLegacyObjectFile(c.bytes, "f.vtk", out)) << c.name;
    EXPECT_FALSE(result) << c.name;
  }
}

TEST(LegacyObjectFile, AFileThatCannotBeOpenedIsNotImported) {
  qbtest::TempDir dir;
  legacyFileT out;
  // The path overload returns false for a file that is missing.
  EXPECT_FALSE(ImportLegacyObjectFile((dir / "missing.vtk").string(), out));
  qbtest::WriteFileBytes(dir / "ok.vtk", lw::ObjectFile(6, Flight(), Points({1000, 1100})));
  EXPECT_TRUE(ImportLegacyObjectFile((dir / "ok.vtk").string(), out));
  EXPECT_EQ(out.samples.size(), 2u);
}

// ---------------------------------------------------------------- analysis pass

struct AnalysisCase {
  const char *name;
  std::vector<double> alts;
  std::vector<double> expectAlts;
  std::vector<int> expectMarks;
  double begin, end;
};

TEST(LegacyAnalysis, MarkersJumpsAndFlightBounds) {
  // Marker altitudes: 6325 is an event (mark 1), 6350 toggles a range (mark 2), and 6375 is an
  // event in a range (1 | 2). Mark 4 is the flight's begin, 8 its end, and the offsets are in
  // minutes. For example, in "range marker toggles the range" the first 6350 opens the range, so
  // samples 1 to 3 get 2, while the second 6350 closes it and itself gets 0.
  const AnalysisCase cases[] = {
      {"a jump of 600 m is replaced", {100, 100, 700}, {100, 100, 100}, {4, 0, 8}, 0, 0.5},
      {"flat recording: first and last sample", {500, 500, 500, 500}, {500, 500, 500, 500}, {4, 0, 0, 8}, 0, 0.75},
      {"event marker takes the previous altitude", {1000, 6325, 1010}, {1000, 1000, 1010}, {0, 1 | 4, 8}, 0.25, 0.5},
      {"event in range marker", {1000, 6375, 1000}, {1000, 1000, 1000}, {4, 1 | 2, 8}, 0, 0.5},
      {"range marker toggles the range", {1000, 6350, 1000, 1000, 6350, 1000},
       {1000, 1000, 1000, 1000, 1000, 1000}, {4, 2, 2, 2, 0, 8}, 0, 1.25},
      {"climb then descent", {1000, 1000, 1050, 1100, 1100, 900, 900}, {1000, 1000, 1050, 1100, 1100, 900, 900},
       {0, 4, 0, 0, 0, 0, 8}, 0.25, 1.5},
      // The first sample has no sample before it: a marker there takes the
      // first altitude recorded after it.
      {"event marker first", {6325, 1000, 1010}, {1000, 1000, 1010}, {1, 4, 8}, 0.25, 0.5},
      {"event in range marker first", {6375, 1000, 1000}, {1000, 1000, 1000}, {1 | 2 | 4, 0, 8}, 0, 0.5},
      {"range marker first", {6350, 1000, 6350, 1000}, {1000, 1000, 1000, 1000}, {2 | 4, 2, 0, 8}, 0, 0.75},
      {"markers first and second", {6325, 6325, 1200, 1200}, {1200, 1200, 1200, 1200}, {1 | 4, 1, 0, 8}, 0, 0.75},
      {"markers only", {6325}, {0}, {1 | 4 | 8}, 0, 0},
  };
  for (const AnalysisCase &c : cases) {
    LegacyFlightCT flight;
    // altDrift 0 makes the corrected altitude equal the raw one, so bounds and jumps depend only
    // on the listed altitudes.
    flight.altDrift = 0;
    ObjCollectionCT samples;
    double t = 0;
    for (double a : c.alts) {
      auto p = std::make_unique<LegacyPointCT>();
      p->time = t;
      p->altitude = a;
      t += 0.25;
      samples.Insert(std::move(p));
    }
    // The interval 0.25 matches the spacing of the sample times.
    AnalyseLegacySamples(flight, samples, 0.25);
    for (std::size_t i = 0; i < c.alts.size(); ++i) {
      auto *p = LegacyAs<LegacyPointCT>(samples.At(static_cast<int>(i)));
      EXPECT_EQ(p->altitude, c.expectAlts[i]) << c.name << " sample " << i;
      EXPECT_EQ(p->mark, c.expectMarks[i]) << c.name << " sample " << i;
    }
    EXPECT_EQ(flight.beginOffset, c.begin) << c.name;
    EXPECT_EQ(flight.endOffset, c.end) << c.name;
  }
}

TEST(LegacyAnalysis, ClimbsCorrectedAltitudesAndGain) {
  LegacyFlightCT flight;
  flight.altOffset = 10;
  // Corrected altitude = altitude + offset + drift x time, which gives 1010, 1041, 1102 and 1073.
  flight.altDrift = 4;  // m/min: one metre per sample
  ObjCollectionCT samples;
  const double alts[] = {1000, 1030, 1090, 1060};
  for (int i = 0; i < 4; ++i) {
    auto p = std::make_unique<LegacyPointCT>();
    p->time = 0.25 * i;
    p->altitude = alts[i];
    samples.Insert(std::move(p));
  }
  AnalyseLegacySamples(flight, samples, 0.25);
  // Climb of k: (alt(k+1) - alt(k-1)) / 30 s.
  const double climbs[] = {1.0, 3.0, 1.0, -1.0};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(LegacyAs<LegacyPointCT>(samples.At(i))->climb, climbs[i]) << i;
  EXPECT_EQ(flight.climbMax, 3.0);
  EXPECT_EQ(flight.climbMin, -1.0);
  EXPECT_EQ(flight.corrAltMin, 1010);
  EXPECT_EQ(flight.corrAltMax, 1102);
  // Gain adds only the rises of the corrected altitude: 1041 - 1010 = 31 and 1102 - 1041 = 61; the
  // drop to 1073 adds nothing.
  EXPECT_EQ(flight.altGain, 31 + 61);

  LegacyFlightCT empty;
  ObjCollectionCT none;
  AnalyseLegacySamples(empty, none, 0.25);
  EXPECT_EQ(empty.beginOffset, 0);
  EXPECT_EQ(empty.endOffset, 0);
  // With no samples, corrAltMin keeps its starting value of 50000 and the offsets stay 0.
  EXPECT_EQ(empty.corrAltMin, 50000);
}

// ---------------------------------------------------------------- report variant

TEST(LegacyReport, FieldsAndTheFeetRule) {
  // Both unit settings are read; without metres, feet become metres (x 0.3048) and feet per minute
  // become m/s (x 0.00508, that is 0.3048 / 60).
  for (bool metres : {true, false}) {
    lw::ReportW rep;
    rep.number = 17;
    rep.metres = metres;
    rep.altitudes = {1000, 1000, 1025, 1050};
    const legacyFileT r = Read(lw::ReportFile(5, lw::ReportLines(rep)));
    EXPECT_EQ(r.rec.flightNumber, 17);
    EXPECT_EQ(r.rec.date, "12.06.95");
    EXPECT_EQ(r.rec.recDuration, "1:02:05");
    EXPECT_EQ(r.rec.instrument, "4711 K060");
    EXPECT_EQ(r.rec.recStart, "10:15:00");
    EXPECT_EQ(r.rec.date2, "13.06.95");
    EXPECT_EQ(r.rec.furtherText, "further");
    EXPECT_EQ(r.rec.recEnd, "11:17:05");
    EXPECT_EQ(r.rec.altMaxStored, metres ? 1500 : 1500 * 0.3048) << metres;
    EXPECT_EQ(r.rec.alt2, metres ? 800 : 800 * 0.3048) << metres;
    EXPECT_EQ(r.rec.climbMaxStored, metres ? 2.5 : 2.5 * 0.00508) << metres;
    // A report names nobody: the defaults of a new flight.
    EXPECT_EQ(r.rec.pilotName, "unknown");
    EXPECT_EQ(r.rec.licence, "unknown");
    EXPECT_EQ(r.rec.startPlace.name, "");
    EXPECT_EQ(r.rec.gliderName, "");
    // The drift is 1.0, the default of a new flight, since a report gives none.
    EXPECT_EQ(r.rec.altDrift, 1.0);
  }
}

TEST(LegacyReport, BarogramColumnsGiveTheSamples) {
  lw::ReportW rep;
  // 8 rows of the first line; the second line's rows 2.. are empty and
  // repeat the last altitude; 5975 m and above is the event marker.
  rep.altitudes = {1000, 1012.5, 0, 1100, 5975, 1100, 1100, 1100, 1200};
  const legacyFileT r = Read(lw::ReportFile(5, lw::ReportLines(rep)));
  // Two lines of 8 rows each give 16 samples, 0.25 minutes apart.
  ASSERT_EQ(r.samples.size(), 16u);
  const double expect[] = {1000, 1012.5, 1012.5, 1100, 1100, 1100, 1100, 1100, 1200, 1200, 1200, 1200, 1200, 1200, 1200, 1200};
  for (std::size_t i = 0; i < 16; ++i) {
    EXPECT_EQ(r.samples[i].altitude, expect[i]) << i;
    EXPECT_EQ(r.samples[i].time, 0.25 * static_cast<double>(i)) << i;
  }
  EXPECT_EQ(r.samples[4].mark & 1, 1);  // the marker became an event
  EXPECT_EQ(r.rec.recLength, 10);
}

TEST(LegacyReport, BitImageRulesShrinkAndMissingColumns) {
  double rows[8];
  // Row 0 (bit 7) set over 6 columns from 10: the rule shrinks to its last
  // pair, columns 14 and 15.
  std::string line = "\x1B*" + lw::U16(20);
  for (int c = 0; c < 20; ++c) line += static_cast<char>(c >= 10 && c < 16 ? 0x80 : 0x81);
  DecodeBitImageLine(line, rows);
  // A row's value is the column times 12.5: here 14 x 12.5 = 175.
  EXPECT_EQ(rows[0], 14 * 12.5);
  // The line says 40 columns but holds 20: the rest are empty.
  line[2] = 40;
  DecodeBitImageLine(line, rows);
  EXPECT_EQ(rows[0], 14 * 12.5);
  // A NUL ends the columns; a line shorter than 4 bytes has none.
  line[4 + 12] = '\0';
  DecodeBitImageLine(line, rows);
  EXPECT_EQ(rows[0], 10 * 12.5);
  // Only two bytes: no columns, so every row is 0.
  DecodeBitImageLine("\x1B*", rows);
  for (double v : rows) EXPECT_EQ(v, 0);
}

TEST(LegacyReport, TooFewLinesEndTheImportWith213) {
  lw::ReportW rep;
  std::vector<std::string> lines = lw::ReportLines(rep);
  lines.resize(12);
  legacyFileT out;
  try {
    // A report cut to 12 lines fails with a collection error of 213, the error of At outside the
    // items, and that error escapes the import instead of turning into false.
    ImportLegacyObjectFile(lw::ReportFile(5, lines), "r.vtk", out);
    FAIL();
  } catch (const ECollectionError &e) {
    EXPECT_EQ(e.RunTimeError(), 213);
  }
}

// ---------------------------------------------------------------- every cut

// Every fixture cut at every byte: the reader answers false or raises its
// own error, and never reads past what it was given (the sanitizer build
// shows a read that would).
TEST(LegacyObjectFile, EveryCutIsRefusedOrAnError) {
  lw::ReportW rep;
  rep.altitudes = {1000, 1012.5, 1100};
  std::vector<std::string> fixtures;
  // One object file per version that changes the layout, each with one waypoint that has a place
  // and one that has none.
  for (std::uint16_t v : {2, 3, 5, 6})
    fixtures.push_back(lw::ObjectFile(v, Flight(), Points({1000, 1100, 1200}),
                                      {{1.5, lw::PlaceW{"W", 1000, 140, 650}}, {2.0, std::nullopt}}));
  fixtures.push_back(lw::ReportFile(5, lw::ReportLines(rep)));
  for (const std::string &whole : fixtures) {
    {
      legacyFileT out;
      // Each whole fixture must import first, so a refused prefix fails only because of the cut.
      ASSERT_TRUE(ImportLegacyObjectFile(whole, "f.vtk", out));
    }
    // cut stays below the size, so every prefix is at least one byte short.
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
      legacyFileT out;
      try {
        // A prefix never returns true; ELegacyFileError is allowed, and any other exception fails
        // the test.
        EXPECT_FALSE(ImportLegacyObjectFile(std::string_view(whole).substr(0, cut), "f.vtk", out)) << cut;
      } catch (const ELegacyFileError &) {
      }
    }
  }
}

}  // namespace
