/*
 * Builds a flight's KML text through KmlBuilderT. The constructor works out the corrected
 * altitudes once. Build then creates the document frame, adds the waypoint and event placemarks,
 * adds the track in the form opt_.Track selects, and serialises the whole tree into one string.
 * Shared styles are inserted after the Document's description through styleAnchor_, and styles_
 * lets each id be written only once per document. TFlight wraps the builder for text and file
 * output, and it keeps a process-wide shell opener behind a mutex; ShellOpen copies the opener out
 * before calling it.
 */
#include "flight/QBFlightKml.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <exception>
#include <map>
#include <mutex>
#include <system_error>
#include <vector>

#include "app/QBCnvLib.h"
#include "app/QBIdentity.h"
#include "app/QBSetup.h"
#include "app/UWgsMap.h"
#include "flight/QBFlightAnalysis.h"
#include "flight/QBGoogleEarth.h"
#include "platform/langmod/FileReadText.h"
#include "platform/langmod/ULangLib.h"
#include "util/UFileReplace.h"
#include "util/UMulDiv.h"
#include "util/UUserDialogs.h"

namespace {

constexpr std::string_view kIconServer = "https://maps.google.com/mapfiles/kml";

// Each icon path is appended directly to the base, so every path passed in begins with '/'.
std::string IconHref(std::string_view path) { return std::string(kIconServer) + std::string(path); }

// "%.6f" without the process locale.
void AppendFixed6(std::string &out, double v) {
  char buf[48];
  // to_chars ignores the locale, so coordinates always use '.' with six decimals, for example
  // 7.123456.
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
  out.append(buf, r.ptr);
}

void AppendInt(std::string &out, long long v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// "lon,lat[,alt]" of one point.
void AppendCoord(std::string &out, double lon, double lat, const int *alt) {
  AppendFixed6(out, lon);
  out += ',';
  AppendFixed6(out, lat);
  if (alt) {
    out += ',';
    AppendInt(out, *alt);
  }
}

std::string Hex2(int v) {
  static constexpr char kDigits[] = "0123456789abcdef";
  // Clamping keeps v >> 4 and v & 15 within the 16 digits. For example, 192 gives "c0" and 300
  // gives "ff".
  v = std::clamp(v, 0, 255);
  return {kDigits[v >> 4], kDigits[v & 15]};
}

class KmlBuilderT {
 public:
  KmlBuilderT(const flDataT &f, flPeopleIntf *people, flPlacesIntf *places, const kmlOptionsT &options)
      : f_(f), people_(people), places_(places), opt_(options) {
    // Names and descriptions write their numbers with "." whatever the
    // user's decimal separator is.
    dot_.DecimalSeparator = '.';
    // Every line and point reads the corrected altitudes; worked out once.
    alt_.resize(static_cast<std::size_t>(std::max(0, f.ValCnt())));
    for (int i = 0; i < f.ValCnt(); ++i)
      alt_[static_cast<std::size_t>(i)] = CorrectedAltitude(f, i, f.Alti()[static_cast<std::size_t>(i)]);
  }

  std::string Build();

 private:
  // Indices outside the samples, including any index on an empty flight, read altitude 0.
  int Alt(int i) const { return i < 0 || i >= f_.ValCnt() ? 0 : alt_[static_cast<std::size_t>(i)]; }
  int ClampIndex(long long i) const {
    // The upper bound max(0, ValCnt - 1) keeps lo <= hi for std::clamp on an empty flight. The
    // result is then 0, so callers still check ValCnt before indexing Track.
    return static_cast<int>(std::clamp<long long>(i, 0, std::max(0, f_.ValCnt() - 1)));
  }
  std::string Description(int dayTime, int sample) const;
  pugi::xml_node NewStyle(std::string_view id);
  void AddPointPlacemark(pugi::xml_node folder, const std::string &name, int dayTime, int sample, double lon,
                         double lat, const std::string &iconPath, bool hotSpot);
  void AddWaypoints(pugi::xml_node parent);
  void AddMonoTrack(pugi::xml_node parent, std::string_view name, bool air);
  void AddColoredTrack(pugi::xml_node parent, std::string_view name, bool air);
  void AddAnimation(pugi::xml_node parent);

  const flDataT &f_;
  flPeopleIntf *people_;
  flPlacesIntf *places_;
  kmlOptionsT opt_;
  CnvLocaleT dot_ = GetCnvLocale();
  XMLDocumentCT doc_;
  pugi::xml_node document_;
  // Styles go after the Document's description and before its ExtendedData
  // and features, as the schema orders them: each new one follows this node
  // (the description, then the last style).
  pugi::xml_node styleAnchor_;
  std::map<std::string, bool> styles_;
  std::vector<int> alt_;
};

pugi::xml_node KmlBuilderT::NewStyle(std::string_view id) {
  // Each style goes directly after the previous one, which keeps styles in creation order between
  // the description and the features.
  pugi::xml_node style = document_.insert_child_after("Style", styleAnchor_);
  styleAnchor_ = style;
  style.append_attribute("id").set_value(std::string(id).c_str());
  return style;
}

std::string KmlBuilderT::Description(int dayTime, int sample) const {
  const int h = ClampIndex(sample);
  double lon = 0, lat = 0;
  // With no samples the description shows position 0,0.
  if (f_.ValCnt() > 0) {
    lon = f_.Track()[static_cast<std::size_t>(h)].trLon;
    lat = f_.Track()[static_cast<std::size_t>(h)].trLat;
  }
  return "time: " + DayTimeToStrDays(dayTime, true) + ";  alti: " + AltiToStr(Alt(h), true, true, dot_) +
         ";  lon,lat: " + PositionToStr(true, lon, lat);
}

void KmlBuilderT::AddPointPlacemark(pugi::xml_node folder, const std::string &name, int dayTime, int sample,
                                    double lon, double lat, const std::string &iconPath, bool hotSpot) {
  const int h = ClampIndex(sample);
  pugi::xml_node pm = doc_.AddChild(folder, "Placemark");
  doc_.AddChildValue(pm, "name", name);
  doc_.AddCData(doc_.AddChild(pm, "description"), "", Description(dayTime, h));
  pugi::xml_node icon = doc_.AddChild(doc_.AddChild(doc_.AddChild(pm, "Style"), "IconStyle"), "Icon");
  doc_.AddChildValue(icon, "href", IconHref(iconPath));
  if (hotSpot) {
    // With fraction units, x 0.5 and y 0 put the icon's bottom centre on the point.
    pugi::xml_node spot = doc_.AddChild(icon.parent(), "hotSpot");
    doc_.AddAttribute(spot, "x", "0.5");
    doc_.AddAttribute(spot, "y", "0.0");
    doc_.AddAttribute(spot, "xunits", "fraction");
    doc_.AddAttribute(spot, "yunits", "fraction");
  }
  pugi::xml_node point = doc_.AddChild(pm, "Point");
  doc_.AddChildValue(point, "extrude", "1");
  doc_.AddChildValue(point, "altitudeMode", "absolute");
  // A position of exactly 0,0 counts as none, and the sample's track position takes its place.
  if (lon == 0 && lat == 0 && f_.ValCnt() > 0) {
    lon = f_.Track()[static_cast<std::size_t>(h)].trLon;
    lat = f_.Track()[static_cast<std::size_t>(h)].trLat;
  }
  std::string c;
  const int alt = Alt(h);
  AppendCoord(c, lon, lat, &alt);
  // Every coordinate tuple ends in a blank, as the track lines' tuples do.
  c += ' ';
  doc_.AddChildValue(point, "coordinates", c);
}

void KmlBuilderT::AddWaypoints(pugi::xml_node parent) {
  pugi::xml_node folder = doc_.AddChild(parent, "Folder");
  doc_.AddChildValue(folder, "name", "Waypoints");
  doc_.AddChildValue(folder, "open", "0");
  int counter = 0;
  for (const flWPRecT &wp : f_.WP()) {
    // Records with a kind of 0 or below get no placemark.
    if (wp.wpKind <= 0) continue;
    long long h = 0;
    if (f_.RecInt > 0)
      h = std::llround(static_cast<double>(f_.flSTime + wp.wpTime - f_.flRStart) / f_.RecInt);
    const int idx = ClampIndex(h);
    double lon = wp.wpLon, lat = wp.wpLat;
    if (lon == 0 && lat == 0 && f_.ValCnt() > 0) {
      lon = f_.Track()[static_cast<std::size_t>(idx)].trLon;
      lat = f_.Track()[static_cast<std::size_t>(idx)].trLat;
    }
    std::string label = TaskPointLabel(wp.wpKind, 0);
    std::string place;
    // A place number without a places_ lookup leaves the place empty, and the name is the label
    // alone. A number below 1 names the position instead.
    if (wp.wpPlNr > 0 && places_)
      place = places_->GetPlaceText(wp.wpPlNr, 0, 0);
    else if (wp.wpPlNr < 1)
      place = PlaceToStr("", 0, 2, lon, lat);
    std::string name = label;
    if (!place.empty()) name += ": " + place;
    std::string icon;
    switch (wp.wpKind) {
      case wkStartEC: icon = "/paddle/blu-stars.png"; break;
      case wkGoalEC: icon = "/paddle/grn-stars.png"; break;
      case wkTakeoffEC: icon = "/paddle/blu-diamond.png"; break;
      case wkLandingEC: icon = "/paddle/grn-circle.png"; break;
      case wkClosingEC: icon = "/paddle/ylw-circle.png"; break;
      default:
        // Only waypoints of the other kinds are numbered. The first ten get numbered icons; later
        // ones share the "T" icon.
        ++counter;
        icon = counter <= 10 ? "/paddle/" + std::to_string(counter) + ".png" : "/paddle/T.png";
    }
    AddPointPlacemark(folder, name, f_.flSTime + wp.wpTime, idx, lon, lat, icon, false);
  }
  const auto marks = f_.Mark();
  for (std::size_t m = 0; m < marks.size(); ++m) {
    // Only marks whose flags equal mfEvent exactly become placemarks.
    if (marks[m].mkFlags != mfEvent) continue;
    const int idx = ClampIndex(marks[m].mkIndex);
    // The sample's time plus the record start gives the time of day. The "PEV" number is the
    // mark's position among all marks, so the numbers can skip.
    const int dayTime = f_.ValCnt() > 0 ? f_.Track()[static_cast<std::size_t>(idx)].trTime + f_.flRStart : f_.flRStart;
    AddPointPlacemark(folder, "PEV" + std::to_string(m + 1), dayTime, idx, 0, 0, "/paddle/wht-diamond.png", true);
  }
}

void KmlBuilderT::AddMonoTrack(pugi::xml_node parent, std::string_view name, bool air) {
  pugi::xml_node pm = doc_.AddChild(parent, "Placemark");
  doc_.AddChildValue(pm, "name", name);
  // KML colours read aabbggrr: the air line is opaque red and the ground line is half-transparent
  // white.
  doc_.AddChildValue(doc_.AddChild(doc_.AddChild(pm, "Style"), "LineStyle"), "color", air ? "ff0000ff" : "7fffffff");
  pugi::xml_node line = doc_.AddChild(pm, "LineString");
  // The ground line is tessellated and clamped so it follows the terrain.
  if (!air) doc_.AddChildValue(line, "tessellate", "1");
  doc_.AddChildValue(line, "altitudeMode", air ? "absolute" : "clampToGround");
  std::string c;
  // About 28 bytes per point covers a typical "lon,lat,alt " tuple.
  c.reserve(static_cast<std::size_t>(f_.ValCnt()) * 28);
  const auto track = f_.Track();
  for (int i = 0; i < f_.ValCnt(); ++i) {
    const int alt = Alt(i);
    AppendCoord(c, track[static_cast<std::size_t>(i)].trLon, track[static_cast<std::size_t>(i)].trLat, &alt);
    c += ' ';
  }
  doc_.AddChildValue(line, "coordinates", c);
}

void KmlBuilderT::AddColoredTrack(pugi::xml_node parent, std::string_view name, bool air) {
  pugi::xml_node folder = doc_.AddChild(parent, "Folder");
  doc_.AddChildValue(folder, "name", name);
  const auto track = f_.Track();
  const auto vario = f_.Vario();
  pugi::xml_node open;  // the Placemark being filled
  pugi::xml_node line;
  std::string coords;
  int current = 0;
  int vLo = 0, vHi = 0, aLo = 0, aHi = 0;
  // restart begins a new climb and altitude range at sample i.
  auto restart = [&](int i) {
    vLo = vHi = vario[static_cast<std::size_t>(i)];
    aLo = aHi = Alt(i);
  };
  auto extend = [&](int i) {
    const int alt = Alt(i);
    vLo = std::min<int>(vLo, vario[static_cast<std::size_t>(i)]);
    vHi = std::max<int>(vHi, vario[static_cast<std::size_t>(i)]);
    aLo = std::min(aLo, alt);
    aHi = std::max(aHi, alt);
    AppendCoord(coords, track[static_cast<std::size_t>(i)].trLon, track[static_cast<std::size_t>(i)].trLat,
                air ? &alt : nullptr);
    coords += ' ';
  };
  for (int i = 0; i < f_.ValCnt(); ++i) {
    const int cls = KmlClimbClass(vario[static_cast<std::size_t>(i)]);
    // The first sample always opens a line, so the track starts where the
    // flight does.
    if (i == 0 || cls != current) {
      current = cls;
      // Closing the filled line: its name, made from the ranges it covered, is prepended so it
      // comes first. The new line then starts again at sample i - 1, so consecutive lines join
      // without a gap.
      if (open) {
        const std::string n = VarioToStr(vLo, false, true, dot_) + ".." + VarioToStr(vHi, true, true, dot_) + ", " +
                              AltiToStr(aLo, false, true, dot_) + ".." + AltiToStr(aHi, true, true, dot_);
        open.prepend_child("name").text().set(n.c_str());
        doc_.AddChildValue(line, "coordinates", coords);
        coords.clear();
        restart(i - 1);
        const int alt = Alt(i - 1);
        AppendCoord(coords, track[static_cast<std::size_t>(i - 1)].trLon,
                    track[static_cast<std::size_t>(i - 1)].trLat, air ? &alt : nullptr);
        coords += ' ';
      } else {
        coords.clear();
        restart(i);
      }
      // The style id comes from the midpoint of the range at the line's start, so lines with equal
      // midpoints share one style. For example, climbs of 8 and 12 give k 10 and the id "als10".
      const int k = (vLo + vHi) / 2;
      const std::string id = (air ? "als" : "gls") + std::to_string(k);
      if (!styles_.count(id)) {
        styles_[id] = true;
        pugi::xml_node ls = doc_.AddChild(NewStyle(id), "LineStyle");
        doc_.AddChildValue(ls, "color", KmlClimbColor(k, opt_.VarioScale, f_.VarioMax, f_.VarioMin));
        if (air) doc_.AddChildValue(ls, "width", "2");
      }
      // This placemark receives its name only when the next class change closes it.
      open = doc_.AddChild(folder, "Placemark");
      doc_.AddChildValue(open, "styleUrl", "#" + id);
      line = doc_.AddChild(open, "LineString");
      if (air)
        doc_.AddChildValue(line, "altitudeMode", "absolute");
      else
        doc_.AddChildValue(line, "tessellate", "1");
    }
    extend(i);
  }
  // The last line's coordinates are written here, since no class change follows it.
  if (open) doc_.AddChildValue(line, "coordinates", coords);
}

void KmlBuilderT::AddAnimation(pugi::xml_node parent) {
  // Both styles are created once per document, on the first call.
  if (!styles_.count("check-hide-children")) {
    styles_["check-hide-children"] = true;
    doc_.AddChildValue(doc_.AddChild(NewStyle("check-hide-children"), "ListStyle"), "listItemType",
                       "checkHideChildren");
    pugi::xml_node icon = doc_.AddChild(NewStyle("anim"), "IconStyle");
    doc_.AddChildValue(icon, "color", "FF0000FF");
    doc_.AddChildValue(doc_.AddChild(icon, "Icon"), "href", IconHref("/shapes/placemark_circle.png"));
  }
  pugi::xml_node folder = doc_.AddChild(parent, "Folder");
  doc_.AddChildValue(folder, "name", "Animation");
  doc_.AddChildValue(folder, "visibility", "0");
  doc_.AddChildValue(folder, "styleUrl", "#check-hide-children");
  // Time spans need a readable date; without one the placemarks are written untimed.
  const bool dated = !KmlTime(f_.flDate, 0).empty();
  const auto track = f_.Track();
  long long last = 0;
  for (int i = 0; i < f_.ValCnt(); ++i) {
    const long long t = static_cast<long long>(i) * f_.RecInt;
    // At most one placemark per 10 s of recording. For example, at RecInt 4 the times 0, 12 and 24
    // are kept. Each placemark stays visible for 50 s.
    if (i > 0 && t < last + 10) continue;
    last = t;
    pugi::xml_node pm = doc_.AddChild(folder, "Placemark");
    if (dated) {
      pugi::xml_node span = doc_.AddChild(pm, "TimeSpan");
      doc_.AddChildValue(span, "begin", KmlTime(f_.flDate, f_.flRStart + t));
      doc_.AddChildValue(span, "end", KmlTime(f_.flDate, f_.flRStart + t + 50));
    }
    doc_.AddChildValue(pm, "styleUrl", "#anim");
    pugi::xml_node point = doc_.AddChild(pm, "Point");
    doc_.AddChildValue(point, "extrude", "1");
    doc_.AddChildValue(point, "altitudeMode", "absolute");
    std::string c;
    const int alt = Alt(i);
    AppendCoord(c, track[static_cast<std::size_t>(i)].trLon, track[static_cast<std::size_t>(i)].trLat, &alt);
    doc_.AddChildValue(point, "coordinates", c);
  }
}

std::string KmlBuilderT::Build() {
  // The name is text 4001 filled with number, date and record start.
  const std::string name = FormatLangStr(4001, {std::to_string(f_.flNum), FlDateToStr(f_.flDate), DayTimeToStr(f_.flRStart, true)});
  std::string description;
  if (people_) description = people_->GetPilotText(f_.flPiNr, false) + "\r" + people_->GetGliderText(f_.flGlNr, false);
  document_ = TGoogleEarthHelper::NewDocument(doc_, name, description, qbIdentity.Producer);
  // The first style goes after the description.
  styleAnchor_ = document_.child("description");
  AddWaypoints(document_);
  // The header's kmlOptionsT lists what each value of Track produces.
  switch (opt_.Track) {
    case 0:
      AddMonoTrack(document_, "Track", true);
      break;
    case 1: {
      pugi::xml_node folder = doc_.AddChild(document_, "Folder");
      doc_.AddChildValue(folder, "name", "Track");
      doc_.AddChildValue(folder, "open", "1");
      AddMonoTrack(folder, "Air", true);
      AddMonoTrack(folder, "Ground", false);
      break;
    }
    case 2:
      AddColoredTrack(document_, "Track", true);
      AddAnimation(document_);
      break;
    default: {
      pugi::xml_node folder = doc_.AddChild(document_, "Folder");
      doc_.AddChildValue(folder, "name", "Track");
      doc_.AddChildValue(folder, "open", "1");
      AddColoredTrack(folder, "Air", true);
      AddColoredTrack(folder, "Ground", false);
      AddAnimation(folder);
      break;
    }
  }
  // Written straight into one string: a stream's buffer would copy the
  // megabytes of a long flight over and over as it grows.
  struct StringWriterT : pugi::xml_writer {
    std::string text;
    void write(const void *data, std::size_t size) override { text.append(static_cast<const char *>(data), size); }
  } writer;
  // About 120 bytes per sample plus a fixed 4096 for the frame.
  writer.text.reserve(static_cast<std::size_t>(f_.ValCnt()) * 120 + 4096);
  doc_.Document().save(writer, "  ", pugi::format_default, pugi::encoding_utf8);
  return std::move(writer.text);
}

// Guards the opener shared by SetShellOpener and ShellOpen.
std::mutex openerLock;
TFlight::ShellOpenerT &Opener() {
  // Built on first use, so a call before any SetShellOpener finds an empty opener.
  static TFlight::ShellOpenerT opener;
  return opener;
}

}  // namespace

kmlOptionsT KmlOptionsFromSettings() {
  kmlOptionsT o;
  o.Track = Globals().GoogleEarthTrack;
  o.VarioScale = Globals().Scales.Vario;
  return o;
}

// Values beyond 6 round toward zero to tens, and smaller ones to twos. For example, 13 gives 10,
// -25 gives -20, 5 gives 4 and -3 gives -2.
int KmlClimbClass(int v) { return std::abs(v) > 6 ? (v / 10) * 10 : (v / 2) * 2; }

std::string KmlClimbColor(int k, int varioScale, int varioMax, int varioMin) {
  // Without a fixed scale, the flight's own extremes are the limits.
  int p = varioMax, n = varioMin;
  if (varioScale == 1) {
    p = 50;
    n = -50;
  } else if (varioScale == 2) {
    p = 100;
    n = -100;
  }
  // A limit of 0 (statistics not computed) puts every climb beyond it.
  auto strength = [](int k, int limit) {
    if (k == 0) return 0;
    if (limit == 0 || (limit > 0) != (k > 0)) return 192;
    // For example, k 25 against limit 50 gives 96, so 192 - 96 = 96 yields "ff6060ff". A k past
    // the limit makes 192 - m negative, and Hex2 turns that into "00".
    return MulDiv(192, k, limit);
  };
  if (k >= 0) {
    const int m = strength(k, p);
    // Climbs keep red at full while blue and green fade; sinks keep blue at full while green and
    // red fade.
    return "ff" + Hex2(192 - m) + Hex2(192 - m) + "ff";
  }
  const int m = strength(k, n);
  return "ffff" + Hex2(192 - m) + Hex2(192 - m);
}

std::string KmlTime(const std::string &flDate, std::int64_t secs) {
  int y = 0;
  unsigned mo = 0, d = 0;
  // Only the exact "yyyy.mm.dd" shape reads.
  if (flDate.size() != 10 || flDate[4] != '.' || flDate[7] != '.') return {};
  auto rd = [&](std::size_t pos, std::size_t len, auto &out) {
    auto r = std::from_chars(flDate.data() + pos, flDate.data() + pos + len, out);
    return r.ec == std::errc() && r.ptr == flDate.data() + pos + len;
  };
  if (!rd(0, 4, y) || !rd(5, 2, mo) || !rd(8, 2, d)) return {};
  // ok() rejects days a month lacks, such as the 30th of February.
  const std::chrono::year_month_day ymd{std::chrono::year(y), std::chrono::month(mo), std::chrono::day(d)};
  if (!ymd.ok()) return {};
  // Floor division keeps `rest` within 0 .. 86399. For example, -60 gives days -1 and 23:59:00 of
  // the day before, and 90000 gives the next day at 01:00:00.
  std::int64_t days = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
  const std::int64_t rest = secs - days * 86400;
  const std::chrono::year_month_day day{std::chrono::sys_days(ymd) + std::chrono::days(days)};
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d", static_cast<int>(day.year()),
                static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()), static_cast<int>(rest / 3600),
                static_cast<int>(rest % 3600 / 60), static_cast<int>(rest % 60));
  return buf;
}

std::string TFlight::KmlText(const kmlOptionsT &options) const {
  KmlBuilderT b(flight_, people_, places_, options);
  return b.Build();
}

bool TFlight::SaveKml(const std::filesystem::path &fileName, const kmlOptionsT &options, std::string &error) const {
  error.clear();
  try {
    WriteFileReplacing(fileName.string(), KmlText(options));
    return true;
  } catch (const EFileWriteError &e) {
    // A failed write gets the localized text; any other exception is reported as the file name and
    // what().
    error = WriteErrorText(e);
  } catch (const std::exception &e) {
    error = fileName.string() + ": " + e.what();
  }
  return false;
}

void TFlight::SetShellOpener(ShellOpenerT opener) {
  std::lock_guard<std::mutex> g(openerLock);
  Opener() = std::move(opener);
}

bool TFlight::ShellOpen(const std::filesystem::path &fileName) {
  ShellOpenerT opener;
  {
    std::lock_guard<std::mutex> g(openerLock);
    // The opener is copied under the lock and called outside it, so a slow opener does not block
    // SetShellOpener.
    opener = Opener();
  }
  // Without a desktop (no opener installed) there is nothing to open with.
  const int rc = opener ? opener(fileName.string()) : ENOSYS;
  if (rc == 0) return true;
  // Any nonzero code, ENOSYS included, is reported to the pilot.
  NotOpened(fileName.string());
  return false;
}

void TFlight::NotOpened(const std::string &fileName) {
  UserDialogs().MessageBox(FormatLangStr(6200, {fileName}), GetLangStr(1524), MsgIconET::miInfoEC,
                           MsgButtonsET::mbOkEC);
}
