// Small made-up IGC texts for where both readers (the log book's and the
// contest tool's) end a log: a log ends only where another begins. Date
// records written late, again or at midnight, and those of any date whose
// fixes go on from the log's, are part of the log; an A record after the
// first fix with GPS, or a date record of another date whose fixes do not
// go on from the log's, begins another log. Plain C++
// and header only: the contest tool's tests link nothing of Quillbar's.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace qbtest {

struct LogEndCaseT {
  std::string name;
  std::vector<std::string> lines;
  int fixes = 0;                      // the fixes of the log read, each at its own position
  int year = 0, month = 0, day = 0;  // its date
  long duration = 0;                  // s from its first fix to its last
  std::string pilot;                  // the value of its pilot header
};

namespace logenddetail {

// A B record at UTC second `utc` (taken modulo one day), `north`
// thousandths of a minute north of 47°N 8°E.
inline std::string Fix(long utc, long north, char valid = 'A') {
  utc = (utc % 86400 + 86400) % 86400;
  char line[64];
  std::snprintf(line, sizeof line, "B%02ld%02ld%02ld47%05ldN00800000E%c0100001100", utc / 3600, utc / 60 % 60, utc % 60,
                north, valid);
  return line;
}

// The headers of the log: dated 1 September 2014, its pilot Anna.
inline std::vector<std::string> Head() { return {"AXYZ001", "HFDTE010914", "HFTZNTIMEZONE:0", "HFPLTPILOT:Anna"}; }

// `head`, then ten fixes 1 s apart from 23:59:55 UTC, 11 m north each,
// with `put` before the fix `at` and the fixes from there on `later` s
// later.
inline std::vector<std::string> Ten(std::vector<std::string> head, int at, const std::vector<std::string> &put,
                                    long later = 0) {
  for (int i = 0; i < 10; ++i) {
    if (i == at) head.insert(head.end(), put.begin(), put.end());
    head.push_back(Fix(86395 + i + (i >= at ? later : 0), 6L * i));
  }
  return head;
}

}  // namespace logenddetail

// The cases: first those that read as one log, then those where a log ends.
inline std::vector<LogEndCaseT> LogEndCases() {
  using namespace logenddetail;
  const std::vector<std::string> noDate = {"AXYZ001", "HFTZNTIMEZONE:0", "HFPLTPILOT:Anna"};
  std::vector<LogEndCaseT> cases = {
      {"the log's date again", Ten(Head(), 5, {"HFDTE010914"}), 10, 2014, 9, 1, 9, "Anna"},
      {"the log's date again in the long form", Ten(Head(), 3, {"HFDTEDATE:010914,01"}), 10, 2014, 9, 1, 9, "Anna"},
      {"the date of a log without one after its 2nd fix", Ten(noDate, 2, {"HFDTE010914"}), 10, 2014, 9, 1, 9, "Anna"},
      {"the next day's between 23:59:59 and 00:00:00", Ten(Head(), 5, {"HFDTE020914"}), 10, 2014, 9, 1, 9, "Anna"},
      {"the next day's after 00:00:01, a pilot header after it", Ten(Head(), 7, {"HPDTE020914", "HFPLTPILOT:Otto"}),
       10, 2014, 9, 1, 9, "Otto"},
      {"another day's, then the log's date before the next fix", Ten(Head(), 5, {"HFDTE150914", "HFDTE010914"}), 10,
       2014, 9, 1, 9, "Anna"},
      {"one that writes no date", Ten(Head(), 5, {"HFDTEXXYYZZ"}), 10, 2014, 9, 1, 9, "Anna"},
      {"a site whose name holds DTE, before the fixes", Ten(Head(), 0, {"HOSITSite:STADTENDE"}), 10, 2014, 9, 1, 9,
       "Anna"},
      // The times run on the shorter way round the clock from the fix of the
      // median time among the last three, here 23:59:58: 11:59:58 the next
      // day is half a day on, 11:59:59 more.
      {"the next day's, the fixes after it from 11:59:58", Ten(Head(), 5, {"HFDTE020914"}, 43198), 10, 2014, 9, 1,
       9 + 43198, "Anna"},
      // Whatever its date, a record whose fixes go on from the log's, up to
      // 300 s on from the fix of the median time: read on its date they
      // would lie a day before.
      {"the day before's, the fixes going on", Ten(Head(), 5, {"HFDTE310814"}), 10, 2014, 9, 1, 9, "Anna"},
      {"the day before's, the fixes after it 300 s on", Ten(Head(), 5, {"HFDTE310814"}, 298), 10, 2014, 9, 1, 9 + 298,
       "Anna"},
      {"another day's in the long form, the fixes going on, a pilot header after it",
       Ten(Head(), 5, {"HFDTEDATE:150914,01", "HFPLTPILOT:Otto"}), 10, 2014, 9, 1, 9, "Otto"},
      // Ends: the first log alone.
      {"the next day's, the fixes after it from 11:59:59", Ten(Head(), 5, {"HFDTE020914"}, 43199), 5, 2014, 9, 1, 4,
       "Anna"},
      // A second log of the next day, from 23:59:55 that day.
      {"the next day's, its pilot header, fixes a day after the first", Ten(Head(), 5, {"HFDTE020914", "HFPLTPILOT:Otto"}, 86395),
       5, 2014, 9, 1, 4, "Anna"},
      {"the next day's in the long form, fixes a day after the first", Ten(Head(), 5, {"HFDTEDATE:020914,01"}, 86395), 5,
       2014, 9, 1, 4, "Anna"},
      {"the day before's, the fixes after it 301 s on", Ten(Head(), 5, {"HFDTE310814"}, 299), 5, 2014, 9, 1, 4,
       "Anna"},
      {"another day's, an A record before the next fix", Ten(Head(), 5, {"HFDTE150914", "AXYZ777"}), 5, 2014, 9, 1, 4,
       "Anna"},
      {"an A record, the next log's pilot header before its date", Ten(Head(), 5, {"AXYZ777", "HFPLTPILOT:Otto", "HFDTE010914"}),
       5, 2014, 9, 1, 4, "Anna"},
  };
  // Ten fixes without GPS of a log that has no fix yet, then another log:
  // the file reads as the second.
  std::vector<std::string> before = {"AXYZ001", "HFDTE310814", "HFPLTPILOT:Otto"};
  for (long k = 0; k < 10; ++k) before.push_back(Fix(86000 + k, 0, 'V'));
  cases.push_back({"ten fixes without GPS, then another log", Ten(before, 0, Head()), 10, 2014, 9, 1, 9, "Anna"});
  return cases;
}

}  // namespace qbtest
