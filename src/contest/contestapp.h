// The state of one run of the contest tool: the application's settings, the
// result record with the pilot, the flight header, the shown result and its
// legs, and the reading of the pilot profile from the settings file.
#pragma once
#include <string>
#include <vector>

namespace hm {

// One row of the shown result: a leg of the course.
struct LegRecord {
  double distance = 0;       // km
  double share = 0;          // per cent of the course length
  std::string pointNumbers;  // "12" or "3 - 250": B-record numbers of its points
};

// Result types, as the result record and the contest result number them.
enum ResultType : int { kFaiTriangle = 0, kFlatTriangle = 1, kFreeDistance = 2 };
// Asks MakeResult to keep the best type the optimisation found.
inline constexpr int kBestResultType = 99;

// G-record states of a read IGC file.
enum GRecordState : int {
  kNoGRecord = 0,       // the file has no G record
  kForeignGRecord = 1,  // a G record of another writer, not checked
  kBadGRecord = 2,      // written by this tool, G record does not match
  kGoodGRecord = 3,     // written by this tool, G record matches
};

// Profile, flight header, result and paths of one run.
struct ResultRecord {
  std::string dateText;    // DD.MM.YYYY
  std::string timeText;    // "hh:mm - hh:mm" of the first and last fix
  std::string name;        // pilot's family name
  std::string firstName;   // pilot's first name(s)
  std::string birthday;    // as typed, not interpreted
  std::string startPlace;
  std::string callsign;
  std::string glider;
  std::string classText;   // glider class number as decimal text
  std::string resultText;  // kind of the shown result
  double scoredDistance = 0;  // km: course length minus closing gap
  double factor = 1.0;        // 0 for a triangle that is not closed
  int hasAltitude = 0;
  int gRecordState = kNoGRecord;
  int flightYear = 1990, flightMonth = 1, flightDay = 1;
  int resultType = kFaiTriangle;
  std::string sourcePath;  // the IGC path of the shown result
  std::string claimPath;   // path of the written claim file
  std::string igcPath;     // the IGC file given on the command line
  std::vector<LegRecord> legs;
};

// The application's state. The windows' application object derives from it
// (or holds it); the engine only ever receives it by reference.
class ContestApp {
 public:
  std::string outputFolder;     // folder of the claim file, ends with a separator once set
  std::string startPlaceText;   // typed in the start-place dialog
  std::string utcText = " 00:00";
  int region = 0;               // index into the region codes
  int factorSet = 0;            // 0 XC factors, 1 OLC factors
  int accuracyMode = 0;         // 0 to 3: the thinning budget
  int speedLimit = 200;         // km/h, for the speed filter
  std::string profileName = "Standard";
  int deviceIndex = 0;          // the device chosen for the last download
  std::string portName;         // the device path chosen for the last download
  std::string configurationList;
  std::string filePilotName;    // the whole pilot value of the IGC header
  bool fileGiven = false;
  bool claimWritten = false;    // the claim of the shown result stands in the output folder
  ResultRecord result;

  // Reads the current profile from the settings file: the output folder (a
  // stored one replaces the current one; without one an empty folder becomes
  // the home folder), the pilot texts (absent values give empty texts) and
  // the class text (stored class index + 1; "3" by default).
  void LoadProfile(ResultRecord &record);

  // Takes the answer of the start-place dialog: the place becomes the start
  // place of the application and the record; the UTC text is stored as "utc";
  // a region index of 0 to 243 is stored as "region" (any other index, such
  // as "no selection", keeps the region as it was).
  void TakeStartPlaceAnswer(ResultRecord &record, const std::string &place, const std::string &utc,
                            int regionIndex);
};

// True when the start place is empty or one of the placeholder words, so the
// tool asks for it after the optimisation.
bool NeedsStartPlace(const std::string &startPlace);

// The folder text with a folder separator at its end ("/" added unless it
// already ends with "/" or "\"); an empty text gives "/".
std::string WithFolderSeparator(std::string folder);

// The part of a path after its last "/" or "\" (the whole path without one).
std::string FileNamePart(const std::string &path);

}  // namespace hm
