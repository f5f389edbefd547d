// Log books for tests and benchmarks: an empty log book as the converter
// makes it, rows added with exact values, and a generated log book of many
// flights with plausible values (places, pilots, gliders, recorded data and
// notes), the same for the same seed. Header only, so the benchmark
// programs can use it too.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "converter/UDbTables.h"
#include "logbook/LogBookDb.h"
#include "platform/db/DbCompress.h"
#include "platform/db/DbDatabase.h"
#include "support/TestSupport.h"

namespace qbtest {

// One flight row; numbers 0 mean "none" as in the log book.
struct FixtureFlightT {
  int nr = 0;
  int num = 0;
  std::string date;   // "yyyy.mm.dd"
  std::string stime;  // "h:mm:ss"
  int time = 0;       // seconds
  int amax = 0, again = 0, adiff = 0;
  int vmin = 0, vmax = 0;  // 0.1 m/s
  int dist = 0;            // m
  int pilot = 0, glider = 0, startPlace = 0, landPlace = 0;
  std::string memo;
  std::string data;  // plain recorded data; empty: none
};

struct FixturePlaceT {
  int nr = 0;
  std::string name;
  int country = 0;
  int elev = 0;
  double lon = 0, lat = 0;
  bool start = false, land = false;
  std::string notes;
};

// Recorded data in the flight window's layout: size, record mode, flags,
// interval, sample count, mark count, the samples (2 bytes for mode 1, else
// 3), the marks, and with `track` one 20-byte track record per sample.
inline std::string FixtureFlightData(int mode, int interval, int samples, int marks, bool track) {
  const int sampleBytes = mode == 1 ? 2 : 3;
  const std::uint32_t size = static_cast<std::uint32_t>(16 + samples * sampleBytes + 3 * marks + (track ? 20 * samples : 0));
  std::string b(size - 4, '\0');  // the last 4 bytes are counted, not written
  auto put16 = [&](size_t at, unsigned v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
  };
  for (int i = 0; i < 4; ++i) b[static_cast<size_t>(i)] = static_cast<char>((size >> (8 * i)) & 0xFF);
  b[4] = static_cast<char>(mode);
  put16(6, static_cast<unsigned>(interval));
  put16(8, static_cast<unsigned>(samples));
  put16(10, static_cast<unsigned>(marks));
  for (int i = 0; i < samples; ++i)
    put16(12 + static_cast<size_t>(i * sampleBytes), static_cast<unsigned>(1500 + (i * 7) % 900));
  return b;
}

// An empty log book at `file` (tables, indexes, reserved rows).
inline void MakeEmptyLogBook(const std::string &file) { CreateEmptyLogBook(file); }

// An empty log book whose header gives a page size of 768, no power of two:
// the engine refuses to open it.
inline void MakeLogBookWithSpoiltPageSize(const std::string &file) {
  MakeEmptyLogBook(file);
  std::string bytes = ReadFileBytes(file);
  bytes[16] = '\x03';
  bytes[17] = '\x00';
  WriteFileBytes(file, bytes);
}

// Fills one page of the log book `file` of `table` with the bytes 0x5A, as
// a stray write leaves it: its root page, which every read of the table
// passes, or the page of the kind `pagetype` ("leaf", "overflow": a part of
// a long value, as most pages of a log book with recorded flights are) in
// the middle of the table's pages, which only the reads of its rows meet.
// Returns the page's number (from 1); 0 when the table has none such.
inline long long OverwritePageOf(const std::string &file, const std::string &table, const std::string &pagetype = {}) {
  long long page = 0, size = 0;
  {
    db::Database d;
    d.SetFileName(file);
    d.Connect();
    auto sizeOf = d.Prepare("PRAGMA page_size");
    if (sizeOf.Step()) size = sizeOf.Column(0).AsInteger();
    auto root = d.Prepare("SELECT rootpage FROM sqlite_master WHERE name = ?1");
    root.Bind(1, db::Value(table));
    if (root.Step()) page = root.Column(0).AsInteger();
    if (!pagetype.empty()) {
      // The engine's table of its pages, in the order of the tree.
      auto pages = d.Prepare("SELECT pageno FROM dbstat WHERE name = ?1 AND pagetype = ?2 ORDER BY path");
      pages.Bind(1, db::Value(table));
      pages.Bind(2, db::Value(pagetype));
      std::vector<long long> all;
      while (pages.Step()) all.push_back(pages.Column(0).AsInteger());
      page = all.empty() ? 0 : all[all.size() / 2];
    }
  }
  std::string bytes = ReadFileBytes(file);
  if (page < 1 || size < 512 || page * size > static_cast<long long>(bytes.size())) return 0;
  std::fill_n(bytes.begin() + (page - 1) * size, size, '\x5A');
  WriteFileBytes(file, bytes);
  return page;
}

inline void AddCountry(db::Database &d, int nr, const std::string &name, const std::string &abbr) {
  d.Execute("INSERT INTO QBCNTRY (CNNR, CNNAME, CNABBR, CNVERS) VALUES (?,?,?,2)", {nr, name, abbr});
}

inline void AddPlace(db::Database &d, const FixturePlaceT &p) {
  d.Execute(
      "INSERT INTO QBPLACE (PLNR, PLNAME, PLCNNR, PLELEV, PLLONGI, PLLATI, PLSTART, PLLAND, PLDATA, PLVERS) "
      "VALUES (?,?,?,?,?,?,?,?,?,2)",
      {p.nr, p.name, p.country, p.elev, p.lon, p.lat, p.start, p.land,
       p.notes.empty() ? db::Value() : db::Value::Blob(db::CompressValue(p.notes, 1))});
}

inline void AddPilot(db::Database &d, int nr, const std::string &last, const std::string &first,
                     const std::string &licence = {}) {
  d.Execute("INSERT INTO QBPILOT (PINR, PILNAME, PIFNAME, PILICNR, PIVERS) VALUES (?,?,?,?,2)",
            {nr, last, first, licence});
}

inline void AddGliderType(db::Database &d, int nr, const std::string &name, const std::string &abbr) {
  d.Execute("INSERT INTO QBGLTYPE (GTNR, GTNAME, GTABBR, GTVERS) VALUES (?,?,?,2)", {nr, name, abbr});
}

inline void AddGlider(db::Database &d, int nr, const std::string &name, int type) {
  d.Execute("INSERT INTO QBGLIDER (GLNR, GLNAME, GLGTNR, GLVERS) VALUES (?,?,?,2)", {nr, name, type});
}

inline void AddPolar(db::Database &d, int nr, const std::string &name, double vmin, double vtrim, double vmax,
                     double smin, double ratio) {
  d.Execute(
      "INSERT INTO QBPOLAR (PANR, PANAME, PASTAT, PAVMIN, PAVMAX, PAVTRIM, PASMIN, PAVOPT1, PAVOPT2, PASOPT1, "
      "PASOPT2, PAROPT1, PAROPT2, PAVERS) VALUES (?,?,0,?,?,?,?,?,?,?,?,?,?,2)",
      {nr, name, vmin, vmax, vtrim, smin, vtrim, vtrim * 1.2, smin * 1.1, smin * 1.4, ratio, ratio * 0.9});
}

inline void AddFlight(db::Database &d, const FixtureFlightT &f) {
  d.Execute(
      "INSERT INTO QBFLIGHT (FLNR, FLNUM, FLDATE, FLSTIME, FLTIME, FLRSTART, FLRTIME, FLAMAX, FLAGAIN, FLADIFF, "
      "FLVMIN, FLVMAX, FLDIST, FLINST, FLPINR, FLGLNR, FLSPLNR, FLLPLNR, FLTANR, FLTAFACT, FLMEMO, FLDATA, "
      "FLVERS, FLTASUCC) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,0,?,?,?,?,0,100,?,?,2,0)",
      {f.nr, f.num, f.date, f.stime, f.time, f.stime, f.stime, f.amax, f.again, f.adiff, f.vmin, f.vmax, f.dist,
       f.pilot, f.glider, f.startPlace, f.landPlace,
       f.memo.empty() ? db::Value() : db::Value::Blob(db::CompressValue(f.memo, 1)),
       f.data.empty() ? db::Value() : db::Value::Blob(db::CompressValue(f.data, 1))});
}

// "h:mm:ss" of seconds since midnight, without a leading zero ("9:05:00").
inline std::string FixtureTime(int secs) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%d:%02d:%02d", secs / 3600, secs / 60 % 60, secs % 60);
  return buf;
}

// A log book at `file` with `flights` flights on the places, pilots,
// gliders and polars below; flight i (from 1) has the number i, dates
// spread over 25 years, take-off times between 8:00 and 17:59, and
// recorded data of several hundred samples (a track on every third).
inline void MakeGeneratedLogBook(const std::string &file, int flights, unsigned seed = 1) {
  MakeEmptyLogBook(file);
  LogBookDbT lb;
  lb.OpenDatabase(file);
  db::Database &d = lb.db;
  db::Transaction tx(d);
  AddCountry(d, 41, "Switzerland", "CH");
  AddCountry(d, 43, "Austria", "A");
  AddCountry(d, 33, "France", "F");
  AddCountry(d, 39, "Italy", "I");
  const std::vector<FixturePlaceT> places = {
      {1, "Niesen", 41, 2336, 7.6514, 46.6453, true, false, "North-west take-off; strong valley wind after 14:00."},
      {2, "Wimmis", 41, 630, 7.6389, 46.6760, false, true, ""},
      {3, "Grindelwald First", 41, 2167, 8.0536, 46.6597, true, false, ""},
      {4, "Grindelwald Grund", 41, 943, 8.0320, 46.6234, false, true, ""},
      {5, "Fiesch (Kühboden)", 41, 2212, 8.1139, 46.4128, true, false, "Cable car from Fiesch."},
      {6, "Fiesch", 41, 1049, 8.1352, 46.3998, false, true, ""},
      {7, "Col d'Izoard", 33, 2360, 6.7347, 44.8203, true, true, ""},
      {8, "Annecy Planfait", 33, 1250, 6.2107, 45.8589, true, false, ""},
      {9, "Doussard", 33, 452, 6.2176, 45.7780, false, true, ""},
      {10, "Greifenburg Emberger Alm", 43, 1760, 13.1753, 46.7726, true, false, ""},
      {11, "Greifenburg", 43, 600, 13.1789, 46.7500, false, true, ""},
      {12, "Bassano Monte Grappa", 39, 1560, 11.7806, 45.8353, true, false, ""},
      {13, "Semonzo", 39, 240, 11.7667, 45.8167, false, true, ""},
      {14, "Eiger Nordwand", 41, 3100, 8.0050, 46.5770, false, false, "Turn point"},
  };
  for (const FixturePlaceT &p : places) AddPlace(d, p);
  AddPilot(d, 1, "Keller", "Anna", "CH-4711");
  AddPilot(d, 2, "O'Neil", "Sean", "IE-0815");
  AddPilot(d, 3, "Brunner", "Marc", "");
  AddGliderType(d, 1, "Paraglider", "PG");
  AddGliderType(d, 2, "Hang glider", "HG");
  AddGlider(d, 1, "Mantra M7", 1);
  AddGlider(d, 2, "Magic (Demo)", 1);
  AddGlider(d, 3, "Arcus RS", 1);
  AddGlider(d, 4, "Laminar Z14", 2);
  AddPolar(d, 1, "Mantra M7 full ballast", 6.9, 10.6, 15.3, 1.05, 10.5);
  AddPolar(d, 2, "Laminar Z14", 8.3, 11.1, 26.4, 0.85, 15.2);

  std::mt19937 rng(seed);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const int startPlaces[] = {1, 3, 5, 7, 8, 10, 12};
  const int landPlaces[] = {2, 4, 6, 7, 9, 11, 13};
  for (int i = 1; i <= flights; ++i) {
    FixtureFlightT f;
    f.nr = i;
    f.num = i;
    const int day = pick(0, 25 * 365);
    const int year = 2000 + day / 365, month = 1 + (day % 365) / 31 % 12, dom = 1 + day % 28;
    char date[16];
    std::snprintf(date, sizeof date, "%04d.%02d.%02d", year, month, dom);
    f.date = date;
    f.stime = FixtureTime(pick(8 * 3600, 18 * 3600 - 1));
    f.time = pick(300, 6 * 3600);
    const int site = pick(0, 6);
    f.startPlace = startPlaces[site];
    f.landPlace = pick(0, 9) == 0 ? 0 : landPlaces[site];
    f.amax = pick(1000, 4200);
    f.again = pick(0, 2500);
    f.adiff = pick(300, 1800);
    f.vmin = -pick(10, 60);
    f.vmax = pick(10, 80);
    f.dist = pick(0, 180000);
    f.pilot = pick(1, 3);
    f.glider = pick(0, 12) == 0 ? 0 : pick(1, 4);
    if (i % 7 == 0) f.memo = "Thermals up to " + std::to_string(f.vmax / 10) + " m/s; cloud base " +
                             std::to_string(f.amax + 200) + " m.";
    if (i % 11 != 0) {
      const int mode = 1 + i % 4;
      f.data = FixtureFlightData(mode, 1 + i % 4 * 2, pick(200, 900), pick(0, 3), i % 3 == 0);
    }
    AddFlight(d, f);
  }
  tx.Commit();
}

}  // namespace qbtest
