#include "claim.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "charset.h"
#include "filesave.h"
#include "numtext.h"
#include "regions.h"
#include "toolconfig.h"
#include "toolui.h"

namespace hm {

namespace {

constexpr long kDayNumberOf1990 = 142079;  // 1990-01-01 counted from 1601-01-01

bool IsAlnum(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

std::string PercentByte(unsigned char c) {
  static const char kHex[] = "0123456789ABCDEF";
  return std::string{'%', kHex[c >> 4], kHex[c & 0xF]};
}

std::string TrimTrailingBlanks(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// "12%3A05%3A30": the time of day of a fix.
std::string ClaimTime(const geopoint &p) {
  DateTime t = SplitSeconds1990(p.time);
  return PadInt(t.hour, 2) + "%3A" + PadInt(t.minute, 2) + "%3A" + PadInt(t.second, 2);
}

// "&w0bh=N&w0bg=47&w0bm=30&w0bmd=500" for the latitude (letter "b") or the
// longitude (letter "l") of point i.
std::string ClaimCoordinate(int i, char axis, double value) {
  DegreesMinutes dm = SplitDegrees(value);
  std::string w = "&w" + IntText(i) + axis;
  std::string hemisphere = axis == 'b' ? (value < 0 ? "S" : "N") : (value < 0 ? "W" : "E");
  return w + "h=" + hemisphere + w + "g=" + PadInt(dm.degrees, axis == 'b' ? 2 : 3) + w + "m=" +
         PadInt(dm.minutes, 2) + w + "md=" + PadInt(dm.thousandths, 3);
}

std::string PointNumber(const geopoint &p) { return IntText(static_cast<long long>(p.index) + 1); }

// A box of `text` with its "%s" filled by `values` in their order (a "%s"
// in a value, as a file may be named, stays as it is), and `why` on a line
// of its own.
void ShowError(ToolMessages &messages, const char *text, const std::vector<std::string> &values,
               const std::string &why = {}) {
  std::string filled = Tr(text);
  std::size_t at = 0;
  for (const std::string &value : values) {
    at = filled.find("%s", at);
    if (at == std::string::npos) break;
    filled.replace(at, 2, value);
    at += value.size();
  }
  MessageBox box;
  box.text = filled + (why.empty() ? std::string() : "\n" + why);
  box.caption = Tr("Fehler !");
  box.icon = MessageIcon::Error;
  messages.Show(box);
}

}  // namespace

std::string UrlEncode(std::string_view text) {
  std::string out;
  for (unsigned char c : Utf8ToLatin1(text)) {
    if (IsAlnum(c))
      out += static_cast<char>(c);
    else if (c >= 0xE0)
      out += PercentByte(c);
    else
      out += '+';
  }
  return out;
}

std::string UrlEncodeValue(std::string_view text) {
  std::string out;
  for (unsigned char c : Utf8ToLatin1(text)) {
    if (IsAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~')
      out += static_cast<char>(c);
    else if (c == ' ')
      out += '+';
    else
      out += PercentByte(c);
  }
  return out;
}

long DayNumber1601(std::uint32_t seconds1990) { return kDayNumberOf1990 + static_cast<long>(seconds1990 / 86400); }

int ClaimSeason(int year, int month) { return month >= 10 ? year + 1 : year; }

std::string ClaimFilePath(const std::string &outputFolder, const std::string &igcPath) {
  std::string name = FileNamePart(igcPath);
  if (name.size() >= 3)
    name.replace(name.size() - 3, 3, "olc");
  else
    name += ".olc";
  return WithFolderSeparator(outputFolder) + name;
}

std::string BuildClaimUrl(const ContestResult &result, const ResultRecord &record, int type, int region,
                          const std::string &server) {
  // Names: "Adam Osten " with an empty name claims first name "Adam", name "Osten".
  std::string firstName = TrimTrailingBlanks(record.firstName);
  std::string name = TrimTrailingBlanks(record.name);
  if (name.empty()) {
    std::size_t blank = firstName.rfind(' ');
    if (blank == std::string::npos || blank == 0) {
      name = firstName;
      firstName.clear();
    } else {
      name = firstName.substr(blank + 1);
      firstName = firstName.substr(0, blank);
    }
  }
  std::string base = server;
  while (!base.empty() && base.back() == '/') base.pop_back();
  const auto &list = result.pointLists[static_cast<std::size_t>(type)];
  long klasse = ParseLeadingInt(record.classText).value_or(0);
  std::string igcBase = record.igcPath.size() >= 4 ? record.igcPath.substr(0, record.igcPath.size() - 4) : "";

  std::string url = base + "/olc-cgi/" + IntText(ClaimSeason(record.flightYear, record.flightMonth)) + "/" +
                    result.contestPathWord + "/olc?";
  url += "OLCvnolc=" + UrlEncode(firstName);
  url += "&na=" + UrlEncode(name);
  url += "&geb=" + UrlEncodeValue(record.birthday);
  url += "&sta=" + UrlEncode(record.startPlace);
  url += "&gid=" + UrlEncodeValue(record.callsign);
  url += "&region=" + RegionCode(region);
  url += "&igcfn=" + UrlEncodeValue(FileNamePart(igcBase));
  url += "&ft=" + IntText(DayNumber1601(list[0].time));
  url += "&gty=" + UrlEncodeValue(record.glider);
  url += "&klasse=" + IntText(klasse);
  url += "&t0=" + ClaimTime(list[0]);
  url += "&s0=" + ClaimTime(list[0]);
  for (int i = 0; i < 5; ++i) {
    url += ClaimCoordinate(i, 'b', list[static_cast<std::size_t>(i)].latitude);
    url += ClaimCoordinate(i, 'l', list[static_cast<std::size_t>(i)].longitude);
  }
  url += "&chs4=";
  url += "&chs0=";
  url += "&s4=" + ClaimTime(list[4]);
  url += "&cpilo=Quillbar+2007.1";
  url += "&test=Check+entry&adminname=&ligcfn=&OLChelp=&fstart=&ffinish=";
  return url;
}

bool RemoveClaim(const std::string &claimPath) { return RemoveFileBehindLinks(claimPath); }

bool MakeResult(ContestResult *result, const std::string &igcPath, const ContestApp &app,
                ResultRecord &record, int type, ToolMessages &messages) {
  std::string claimPath = ClaimFilePath(app.outputFolder, igcPath);
  if (!result) {
    // The log book reads whatever claim lies beside the flight: the claim
    // of an earlier run or of the type shown before goes.
    RemoveClaim(claimPath);
    record.claimPath = claimPath;
    return false;
  }
  if (type >= kFaiTriangle && type <= kFreeDistance) result->resultType = type;
  const int shown = result->resultType;
  const auto idx = static_cast<std::size_t>(shown);
  record.resultType = shown;
  record.legs.clear();

  const bool exists = result->found[idx];
  const auto &list = result->pointLists[idx];
  if (exists && (shown == kFaiTriangle || shown == kFlatTriangle)) {
    double l1 = DistanceKm(list[1], list[2]);
    double l2 = DistanceKm(list[2], list[3]);
    double l3 = DistanceKm(list[3], list[1]);
    double h = (l1 + l2 + l3) * 0.01;
    auto share = [h](double d) { return h > 0 ? d / h : 0.0; };
    record.legs.push_back({l1, share(l1), PointNumber(list[1])});
    record.legs.push_back({l2, share(l2), PointNumber(list[2])});
    record.legs.push_back({l3, share(l3), PointNumber(list[3])});
    double gap = result->closingGap[idx];
    record.legs.push_back({gap, share(gap), PointNumber(list[0]) + " - " + PointNumber(list[4])});
  } else if (exists) {
    double h = result->courseLength[idx] * 0.01;
    for (std::size_t k = 0; k < 4; ++k) {
      double d = DistanceKm(list[k], list[k + 1]);
      record.legs.push_back({d, h > 0 ? d / h : 0.0, PointNumber(list[k]) + " - " + PointNumber(list[k + 1])});
    }
  }

  const bool closed = exists && shown != kFreeDistance && result->closed[idx];
  switch (shown) {
    case kFaiTriangle:
      record.factor = closed ? result->factors.faiTriangle : 0;
      record.resultText = closed ? Tr("FAI Dreieck") : Tr("FAI Dreieck - nicht geschlossen!");
      break;
    case kFlatTriangle:
      record.factor = closed ? result->factors.flatTriangle : 0;
      record.resultText = closed ? Tr("Dreieck") : Tr("Dreieck - nicht geschlossen!");
      break;
    default:
      record.factor = result->factors.freeDistance;
      record.resultText = Tr("Freie Strecke (Flug über 3 Wendepunkte)");
      break;
  }

  result->igcPath = igcPath;
  record.sourcePath = record.igcPath;
  result->igcSource = record.igcPath;
  record.scoredDistance = exists ? result->courseLength[idx] - result->closingGap[idx] : 0;

  if (!exists) {
    RemoveClaim(claimPath);
    // Only a triangle can be missing: the free distance always exists.
    ShowError(messages, "Kein Ergebnis als \"%s\": keine Meldedatei geschrieben!",
              {shown == kFaiTriangle ? Tr("FAI Dreieck") : Tr("Dreieck")});
    return false;
  }
  record.claimPath = claimPath;
  ToolConfig config;
  std::string server = config.Read(keys::kClaimServer, kDefaultClaimServer);
  // The new claim takes the old one's place in one step, so that no
  // half-written claim is ever read; a claim kept as a link is written
  // where the link points.
  std::string why;
  if (ReplaceFileContents(claimPath, BuildClaimUrl(*result, record, shown, app.region, server), &why)) return true;
  // No claim of an earlier result stays beside this one, unless the user
  // made it read-only.
  RemoveClaim(claimPath);
  // The claim as the tool names it and, kept as a link, the file where the
  // link points, which is the one that could not be written.
  const std::filesystem::path behind = FileBehindLinks(claimPath);
  if (behind.empty() || behind == std::filesystem::path(claimPath))
    ShowError(messages, "Die Meldedatei %s kann nicht geschrieben werden!", {claimPath}, why);
  else
    ShowError(messages, "Die Meldedatei %s (ein Verweis auf %s) kann nicht geschrieben werden!",
              {claimPath, behind.string()}, why);
  return false;
}

}  // namespace hm
