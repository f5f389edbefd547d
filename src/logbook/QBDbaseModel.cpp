#include "logbook/QBDbaseModel.h"

#include <algorithm>
#include <cstdint>

#include "app/QBRegKeys.h"
#include "platform/db/DbDialect.h"
#include "logbook/UDbLib.h"
#include "platform/langmod/ULangLib.h"
#include "util/UNumText.h"

namespace {

using D = dbDisplayET;
using S = dbSourceET;
constexpr auto Q = dbSourceET::dsQueryEC;

// Pixels per character of a new column's width, and its margin.
constexpr int kCharPixels = 7;
constexpr int kColumnMargin = 8;
// Bytes of a flight's recorded data that the record-mode column reads.
constexpr std::size_t kRecModeHeadBytes = 16;

const std::vector<dbListDefT> &Defs() {
  static const std::vector<dbListDefT> defs = {
      {dbListET::dlFlightEC,
       qbreg::kGridFlight,
       "FLNR",
       "tbFl.FLNR",
       "QBFLIGHT",
       "FLDATE",
       {"SELECT tbFl.FLNR, FLNUM, FLDATE, FLSTIME, FLTIME, FLRSTART, FLAMAX, FLAGAIN, FLADIFF, FLVMIN, FLVMAX, "
        "FLDIST, TRIM(COALESCE(PILNAME,'') || ' ' || COALESCE(PIFNAME,'')) AS flPilot, PILNAME, PIFNAME, GLNAME,",
        "  tbSPl.PLNAME AS flSPlName, tbSPl.PLELEV, tbSPl.PLLONGI, tbSPl.PLLATI, tbLPl.PLNAME AS flLPlName, "
        "tbLPl.PLELEV, tbLPl.PLLONGI, tbLPl.PLLATI",
        "FROM qbFlight AS tbFl", "  LEFT JOIN qbPilot AS tbPi ON tbFl.FLPINR=tbPi.PINR",
        "  LEFT JOIN qbGlider AS tbGl ON tbFl.FLGLNR=tbGl.GLNR",
        "  LEFT JOIN qbPlace AS tbSPl ON tbFl.FLSPLNR=tbSPl.PLNR",
        "  LEFT JOIN qbPlace AS tbLPl ON tbFl.FLLPLNR=tbLPl.PLNR", ""},
       {
           {"FLNUM", LangId(2181), 0, -1, D::dkPlainEC, true, 6, Q, nullptr},
           {"FLDATA", LangId(2196), 0, 2, D::dkRecModeEC, true, 5, S::dsLazyHeadEC, nullptr},
           {"FLDATE", LangId(2182), 0, 1, D::dkDateEC, true, 9, Q, nullptr},
           {"FLSTIME", LangId(2183), 0, 1, D::dkTimeEC, true, 8, Q, "FLSTIME COLLATE TIMEOFDAY"},
           {"flSPlace", LangId(2194), 0, -1, D::dkStartPlaceEC, true, 32, S::dsCalcEC, nullptr},
           {"flLPlace", LangId(2195), 0, -1, D::dkLandPlaceEC, true, 32, S::dsCalcEC, nullptr},
           {"FLTIME", LangId(2184), 0, 1, D::dkDurationEC, true, 8, Q, nullptr},
           {"FLADIFF", LangId(2190), 0, -1, D::dkAltiEC, true, 6, Q, nullptr},
           {"FLDIST", LangId(2189), 0, -1, D::dkDistEC, true, 6, Q, nullptr},
           {"flPilot", LangId(2192), 0, -1, D::dkNameEC, true, 18, Q,
            "TRIM(COALESCE(PILNAME,'') || ' ' || COALESCE(PIFNAME,'')) COLLATE NOCASE"},
           {"GLNAME", LangId(2193), 0, -1, D::dkNameEC, true, 16, Q, nullptr},
           {"FLAMAX", LangId(2185), 0, -1, D::dkAltiEC, true, 6, Q, nullptr},
           {"FLAGAIN", LangId(2186), 0, -1, D::dkAltiEC, true, 6, Q, nullptr},
           {"FLVMIN", LangId(2187), 0, -1, D::dkClimbEC, true, 6, Q, nullptr},
           {"FLVMAX", LangId(2188), 0, -1, D::dkClimbEC, true, 6, Q, nullptr},
           {"FLMEMO", LangId(2191), 0, -1, D::dkMemoEC, true, 30, S::dsLazyEC, nullptr},
           {"flExtData", 0, 0, -1, D::dkPlainEC, false, 8, S::dsLazyEC, nullptr},
           {"PILNAME", LangId(2192), 0, -1, D::dkNameEC, false, 12, Q, nullptr},
           {"PIFNAME", LangId(2133), 0, -1, D::dkNameEC, false, 12, Q, nullptr},
           {"FLNR", 0, 0, -1, D::dkPlainEC, false, 6, Q, nullptr},
           {"FLRSTART", 0, 0, 1, D::dkTimeEC, false, 8, Q, "FLRSTART COLLATE TIMEOFDAY"},
           {"flSPlName", LangId(2194), 0, -1, D::dkNameEC, false, 20, Q, "tbSPl.PLNAME COLLATE NOCASE"},
           {"flLPlName", LangId(2195), 0, -1, D::dkNameEC, false, 20, Q, "tbLPl.PLNAME COLLATE NOCASE"},
           {"PLELEV", 0, 0, -1, D::dkPlainEC, false, 6, Q, "tbSPl.PLELEV"},
           {"PLLONGI", 0, 0, -1, D::dkPlainEC, false, 8, Q, "tbSPl.PLLONGI"},
           {"PLLATI", 0, 0, -1, D::dkPlainEC, false, 8, Q, "tbSPl.PLLATI"},
           {"PLELEV_1", 0, 0, -1, D::dkPlainEC, false, 6, Q, "tbLPl.PLELEV"},
           {"PLLONGI_1", 0, 0, -1, D::dkPlainEC, false, 8, Q, "tbLPl.PLLONGI"},
           {"PLLATI_1", 0, 0, -1, D::dkPlainEC, false, 8, Q, "tbLPl.PLLATI"},
       },
       dbRecordKindET::rkFlightEC,
       {dbListET::dlFlightEC}},
      {dbListET::dlPlaceEC,
       qbreg::kGridPlace,
       "PLNR",
       "tbPl.PLNR",
       "QBPLACE",
       "PLNAME",
       {"SELECT tbPl.PLNR, PLNAME, PLELEV, PLLONGI, PLLATI, PLSTART, PLLAND, PLCNNR, PLVERS, CNABBR",
        "FROM qbPlace AS tbPl", "  LEFT JOIN qbCntry AS tbCn ON tbPl.PLCNNR=tbCn.CNNR", "", "", "", "", ""},
       {
           {"PLNR", LangId(2111), 0, -1, D::dkPlainEC, true, 5, Q, "tbPl.PLNR"},
           {"CNABBR", LangId(2118), 0, 2, D::dkNameEC, true, 4, Q, nullptr},
           {"PLNAME", LangId(2112), 0, -1, D::dkNameEC, true, 24, Q, nullptr},
           {"PLELEV", LangId(2113), 0, -1, D::dkAltiEC, true, 6, Q, nullptr},
           {"plCoord", LangId(2114), LangId(2115), -1, D::dkCoordEC, true, 22, S::dsCalcEC, nullptr},
           {"PLSTART", LangId(2116), 0, 2, D::dkMarkEC, true, 4, Q, nullptr},
           {"PLLAND", LangId(2117), 0, 2, D::dkMarkEC, true, 4, Q, nullptr},
           {"PLDATA", LangId(2119), 0, -1, D::dkMemoEC, true, 30, S::dsLazyEC, nullptr},
           {"PLLONGI", LangId(2114), 0, -1, D::dkPlainEC, false, 8, Q, nullptr},
           {"PLLATI", LangId(2115), 0, -1, D::dkPlainEC, false, 8, Q, nullptr},
           {"PLCNNR", 0, 0, -1, D::dkPlainEC, false, 5, Q, nullptr},
           {"PLVERS", 0, 0, -1, D::dkPlainEC, false, 3, Q, nullptr},
       },
       dbRecordKindET::rkPlaceEC,
       {dbListET::dlPlaceEC, dbListET::dlFlightEC}},
      {dbListET::dlCntryEC,
       qbreg::kGridCntry,
       "CNNR",
       "CNNR",
       "QBCNTRY",
       "CNNAME",
       {"SELECT CNNR, CNNAME, CNABBR FROM qbCntry", "", "", "", "", "", "", ""},
       {
           {"CNNR", LangId(2121), 0, -1, D::dkPlainEC, true, 5, Q, nullptr},
           {"CNNAME", LangId(2122), 0, -1, D::dkNameEC, true, 24, Q, nullptr},
           {"CNABBR", LangId(2123), 0, 2, D::dkNameEC, true, 6, Q, nullptr},
       },
       dbRecordKindET::rkCountryEC,
       {dbListET::dlCntryEC, dbListET::dlPlaceEC}},
      {dbListET::dlPilotEC,
       qbreg::kGridPilot,
       "PINR",
       "PINR",
       "QBPILOT",
       "PILNAME",
       {"SELECT PINR, PILNAME, PIFNAME, PILICNR FROM qbPilot", "", "", "", "", "", "", ""},
       {
           {"PINR", LangId(2131), 0, -1, D::dkPlainEC, true, 5, Q, nullptr},
           {"PILNAME", LangId(2132), 0, -1, D::dkNameEC, true, 18, Q, nullptr},
           {"PIFNAME", LangId(2133), 0, -1, D::dkNameEC, true, 18, Q, nullptr},
           {"PILICNR", LangId(2134), 0, -1, D::dkPlainEC, true, 16, Q, "PILICNR COLLATE NOCASE"},
       },
       dbRecordKindET::rkPilotEC,
       {dbListET::dlPilotEC, dbListET::dlFlightEC}},
      {dbListET::dlGliderEC,
       qbreg::kGridGlider,
       "GLNR",
       "GLNR",
       "QBGLIDER",
       "GLNAME",
       {"SELECT GLNR, GLNAME, GLGTNR, GTABBR", "FROM qbGlider", "  LEFT JOIN qbGlType ON GLGTNR=GTNR", "", "", "", "",
        ""},
       {
           {"GLNR", LangId(2141), 0, -1, D::dkPlainEC, true, 5, Q, nullptr},
           {"GLNAME", LangId(2142), 0, -1, D::dkNameEC, true, 24, Q, nullptr},
           {"GTABBR", LangId(2143), 0, 2, D::dkNameEC, true, 8, Q, nullptr},
       },
       dbRecordKindET::rkGliderEC,
       {dbListET::dlGliderEC, dbListET::dlFlightEC}},
      {dbListET::dlPolarEC,
       qbreg::kGridPolar,
       "PANR",
       "PANR",
       "QBPOLAR",
       "PANAME",
       {"SELECT PANR, PANAME, PASTAT, PAVMIN, PAVMAX, PAVTRIM, PASMIN, PAVOPT1, PAVOPT2, PASOPT1, PASOPT2, "
        "PAROPT1, PAROPT2, PAVERS",
        "FROM qbPolar", "", "", "", "", "", ""},
       {
           {"PANR", LangId(2221), 0, -1, D::dkPlainEC, true, 5, Q, nullptr},
           {"PANAME", LangId(2222), 0, -1, D::dkNameEC, true, 24, Q, nullptr},
           {"PAVMIN", LangId(2226), 0, -1, D::dkPolarSpeedEC, true, 6, Q, nullptr},
           {"PAVTRIM", LangId(2234), 0, -1, D::dkPolarSpeedEC, true, 6, Q, nullptr},
           {"PAVMAX", LangId(2227), 0, -1, D::dkPolarSpeedEC, true, 6, Q, nullptr},
           {"PAVOPT1", LangId(2228), 0, -1, D::dkPolarSpeedEC, true, 6, Q, nullptr},
           {"PAVOPT2", LangId(2229), 0, -1, D::dkPolarSpeedEC, true, 6, Q, nullptr},
           {"PASMIN", LangId(2235), 0, -1, D::dkPolarSinkEC, true, 6, Q, nullptr},
           {"PASOPT1", LangId(2230), 0, -1, D::dkPolarSinkEC, true, 6, Q, nullptr},
           {"PASOPT2", LangId(2231), 0, -1, D::dkPolarSinkEC, true, 6, Q, nullptr},
           {"PAROPT1", LangId(2232), 0, -1, D::dkRatioEC, true, 6, Q, nullptr},
           {"PAROPT2", LangId(2233), 0, -1, D::dkRatioEC, true, 6, Q, nullptr},
           {"PAMEMO", LangId(2224), 0, -1, D::dkMemoEC, true, 30, S::dsLazyEC, nullptr},
           {"PASTAT", 0, 0, -1, D::dkPlainEC, false, 4, Q, nullptr},
           {"PADATA", LangId(2225), 0, 2, D::dkPlainEC, false, 6, S::dsLazyEC, nullptr},
           {"PAVERS", 0, 0, -1, D::dkPlainEC, false, 3, Q, nullptr},
       },
       dbRecordKindET::rkPolarEC,
       {dbListET::dlPolarEC}},
  };
  return defs;
}

const dbColumnDefT *FindColumn(const dbListDefT &def, std::string_view field) {
  for (const dbColumnDefT &c : def.columns)
    if (db::SameName(c.field, field)) return &c;
  return nullptr;
}

// The column in SQL: the definition's expression, else the name; names
// compare without regard to case.
std::string Expr(const dbListDefT &def, std::string_view field) {
  const dbColumnDefT *c = FindColumn(def, field);
  if (c && c->expr) return c->expr;
  std::string name(field);
  if (c && c->display == D::dkNameEC) name += " COLLATE NOCASE";
  return name;
}

dbFilterFieldT FieldOfColumn(const dbListDefT &def, const dbColumnDefT &c) {
  dbFilterFieldT f;
  f.name = c.field;
  f.labelId = c.label;
  f.labelId2 = c.label2;
  f.sqlExpr = Expr(def, c.field);
  FilterConverterFor(c.field, f.converter, f.kind);
  return f;
}

std::string Label(const dbListDefT &def, const dbColumnDefT &c) { return FieldOfColumn(def, c).Label(); }

qbVariantT ToVariant(const db::Value &v) {
  switch (v.kind()) {
    case db::Value::Kind::Integer: return v.AsInteger();
    case db::Value::Kind::Float: return v.AsFloat();
    case db::Value::Kind::Text:
    case db::Value::Kind::Bytes: return v.Data();
    default: return {};
  }
}

// Text of a field through a value converter (empty for null).
std::string Converted(const qbConverterT &cnv, const db::Field &field) {
  std::string text;
  cnv.VariantToText(ToVariant(field.AsValue()), text);
  return text;
}

double FloatOf(const db::DataSet &ds, const char *name) {
  db::Field *f = ds.FindField(name);
  return f && !f->IsNull() ? f->AsFloat() : 0.0;
}

std::string PlaceText(const db::DataSet &ds, const char *name, const char *elev, const char *lon, const char *lat) {
  db::Field *f = ds.FindField(name);
  if (!f || f->IsNull()) return {};
  return PlaceToStr(TranslateStr(f->AsString()), static_cast<int>(FloatOf(ds, elev)), 2, FloatOf(ds, lon),
                    FloatOf(ds, lat));
}

db::Field::GetTextHandler HandlerFor(dbDisplayET display) {
  switch (display) {
    case D::dkNameEC:
      return [](db::Field &f, std::string &text, bool) { text = TranslateStr(f.AsString()); };
    case D::dkMarkEC:
      return [](db::Field &f, std::string &text, bool) {
        text = f.IsNull() ? std::string() : f.AsBoolean() ? "X" : "-";
      };
    case D::dkRecModeEC:
      return [](db::Field &f, std::string &text, bool) { text = RecordModeText(f.AsValue()); };
    case D::dkDateEC:
      return [](db::Field &f, std::string &text, bool) { text = Converted(cnvDate, f); };
    case D::dkTimeEC:
      return [](db::Field &f, std::string &text, bool) { text = Converted(cnvTime, f); };
    case D::dkDurationEC:
      return [](db::Field &f, std::string &text, bool) { text = Converted(cnvDuration, f); };
    case D::dkAltiEC:
      return [](db::Field &f, std::string &text, bool) { text = Converted(cnvAlti, f); };
    case D::dkClimbEC:
      return [](db::Field &f, std::string &text, bool) { text = Converted(cnvVario, f); };
    case D::dkDistEC:
      return [](db::Field &f, std::string &text, bool) { text = Converted(cnvDist, f); };
    case D::dkPolarSpeedEC:
      return [](db::Field &f, std::string &text, bool) {
        text = f.IsNull() ? std::string() : SpeedToStr(f.AsFloat() * 3.6, false, false);
      };
    case D::dkPolarSinkEC:
      return [](db::Field &f, std::string &text, bool) {
        text = f.IsNull() ? std::string() : VarioToStr(f.AsFloat() * 10, false, false);
      };
    case D::dkRatioEC:
      return [](db::Field &f, std::string &text, bool) {
        text = f.IsNull() ? std::string() : RatioToStr(f.AsFloat());
      };
    case D::dkStartPlaceEC:
      return [](db::Field &f, std::string &text, bool) {
        text = PlaceText(f.Owner(), "flSPlName", "PLELEV", "PLLONGI", "PLLATI");
      };
    case D::dkLandPlaceEC:
      return [](db::Field &f, std::string &text, bool) {
        text = PlaceText(f.Owner(), "flLPlName", "PLELEV_1", "PLLONGI_1", "PLLATI_1");
      };
    case D::dkCoordEC:
      return [](db::Field &f, std::string &text, bool) {
        text = PositionToStr(false, FloatOf(f.Owner(), "PLLONGI"), FloatOf(f.Owner(), "PLLATI"));
      };
    default:
      return {};
  }
}

}  // namespace

const dbListDefT &ListDef(dbListET kind) { return Defs().at(static_cast<size_t>(kind)); }

std::string OrderByFor(dbListET kind, std::string_view field) {
  const dbListDefT &def = ListDef(kind);
  auto e = [&](std::string_view name) { return Expr(def, name); };
  auto is = [&](const char *name) { return db::SameName(field, name); };
  switch (kind) {
    case dbListET::dlFlightEC:
      if (is("FLNUM")) return "ORDER BY " + e("FLNUM") + " DESC";
      if (is("FLDATE")) return "ORDER BY " + e("FLDATE") + " DESC, " + e("FLSTIME") + " DESC";
      if (is("FLSTIME") || is("FLVMIN") || is("GLNAME"))
        return "ORDER BY " + e(field) + ", " + e("FLNUM") + " DESC";
      if (is("flPilot")) return "ORDER BY " + e("PILNAME") + ", " + e("PIFNAME") + ", " + e("FLNUM") + " DESC";
      if (is("flSPlace")) return "ORDER BY " + e("flSPlName") + ", " + e("FLNUM") + " DESC";
      if (is("flLPlace")) return "ORDER BY " + e("flLPlName") + ", " + e("FLNUM") + " DESC";
      return "ORDER BY " + e(field) + " DESC, " + e("FLNUM") + " DESC";
    case dbListET::dlPlaceEC:
      if (is("plCoord")) return "ORDER BY " + e("PLLONGI") + ", " + e("PLLATI");
      if (is("CNABBR")) return "ORDER BY " + e("CNABBR") + ", " + e("PLNAME");
      if (is("PLSTART") || is("PLLAND")) return "ORDER BY " + e(field) + " DESC, " + e("PLNAME");
      return "ORDER BY " + e(field);
    case dbListET::dlPilotEC:
      if (is("PILNAME")) return "ORDER BY " + e("PILNAME") + ", " + e("PIFNAME");
      if (is("PIFNAME")) return "ORDER BY " + e("PIFNAME") + ", " + e("PILNAME");
      return "ORDER BY " + e(field);
    case dbListET::dlGliderEC:
      if (is("GTABBR")) return "ORDER BY " + e("GTABBR") + ", " + e("GLNAME");
      return "ORDER BY " + e(field);
    default:
      return "ORDER BY " + e(field);
  }
}

std::string RecordModeText(const db::Value &head) {
  if (head.IsNull()) return {};
  const std::string &b = head.Data();
  if (b.size() < 8) return "*";
  static const char *const modes[] = {"* ", "A ", "AS ", "VS ", "AT "};
  const auto mode = static_cast<unsigned char>(b[4]);
  std::string text = mode >= 1 && mode <= 4 ? modes[mode] : modes[0];
  if (HasTrackData(b)) text[text.find(' ')] = 'G';
  const unsigned interval = static_cast<unsigned char>(b[6]) | (static_cast<unsigned>(static_cast<unsigned char>(b[7])) << 8);
  return text + IntToStrDot(interval);
}

// ---------------------------------------------------------------- list

qbDbListT::qbDbListT(dbListET kind, db::Database &database) : def_(&ListDef(kind)), query_(database) {
  layout_.Name = def_->gridName;
  for (const dbColumnDefT &c : def_->columns) {
    layout_.Fields.push_back({c.field, c.visible, false, c.width * kCharPixels + kColumnMargin});
    layout_.Columns.push_back({static_cast<int>(layout_.Columns.size()), layout_.Fields.back().Width, c.visible});
    // The filter's fields: every field of the list with its converter.
    if (c.source != S::dsCalcEC) filterFields_.fields.push_back(FieldOfColumn(*def_, c));
  }
  // The dialog offers the visible fields but memos and blobs; the calculated
  // place columns stand for their place names.
  for (const dbColumnDefT &c : def_->columns) {
    if (!c.visible || c.source == S::dsLazyEC || c.source == S::dsLazyHeadEC) continue;
    if (c.display == D::dkStartPlaceEC) filterFields_.offered.push_back("flSPlName");
    else if (c.display == D::dkLandPlaceEC) filterFields_.offered.push_back("flLPlName");
    else if (c.source != S::dsCalcEC) filterFields_.offered.push_back(c.field);
  }
  BuildQuery();
}

void qbDbListT::BuildQuery() {
  std::vector<std::string> lines = def_->sql;
  lines.resize(8);
  lines.push_back(std::string("WHERE ") + def_->keyExpr + " > 0");
  // Flights newest first, the other lists by name, until a sort mark says otherwise.
  lines.push_back(OrderByFor(def_->kind, def_->defaultSort));
  query_.SQL() = lines;
  for (const dbColumnDefT &c : def_->columns) {
    if (c.source == S::dsLazyEC || c.source == S::dsLazyHeadEC)
      query_.AddLazyColumn({c.field, def_->table, c.field, def_->keyField, def_->keyField,
                            c.source == S::dsLazyHeadEC ? kRecModeHeadBytes : 0});
    else if (c.source == S::dsCalcEC)
      query_.AddCalcColumn(c.field);
  }
}

void qbDbListT::SetupFields() {
  if (fieldsReady_) return;
  for (const dbColumnDefT &c : def_->columns) {
    db::Field *field = query_.FindField(c.field);
    if (!field) continue;
    SetFieldDisplay(field, Label(*def_, c), c.align, HandlerFor(c.display));
    field->SetDisplayWidth(c.width);
    field->SetVisible(c.visible);
  }
  // The list's field order follows the definition.
  for (size_t i = 0; i < def_->columns.size(); ++i)
    if (db::Field *field = query_.FindField(def_->columns[i].field)) field->SetIndex(static_cast<int>(i));
  fieldsReady_ = true;
  ApplyTitles();
}

void qbDbListT::ApplyTitles() {
  for (size_t i = 0; i < def_->columns.size(); ++i)
    if (db::Field *field = FieldOf(static_cast<int>(i))) field->SetDisplayLabel(Title(static_cast<int>(i)));
}

db::Field *qbDbListT::FieldOf(int defIndex) const {
  if (defIndex < 0 || defIndex >= static_cast<int>(def_->columns.size()) || !fieldsReady_) return nullptr;
  return query_.FindField(def_->columns[static_cast<size_t>(defIndex)].field);
}

std::string qbDbListT::Title(int defIndex) const {
  if (defIndex < 0 || defIndex >= static_cast<int>(def_->columns.size())) return {};
  std::string title = Label(*def_, def_->columns[static_cast<size_t>(defIndex)]);
  if (layout_.Fields[static_cast<size_t>(defIndex)].Sort) title += "*";
  return title;
}

int qbDbListT::DefIndexOf(std::string_view field) const {
  for (size_t i = 0; i < def_->columns.size(); ++i)
    if (db::SameName(def_->columns[i].field, field)) return static_cast<int>(i);
  return -1;
}

int qbDbListT::SortColumn() const {
  for (size_t i = 0; i < layout_.Fields.size(); ++i)
    if (layout_.Fields[i].Sort && Sortable(static_cast<int>(i))) return static_cast<int>(i);
  return -1;
}

bool qbDbListT::Sortable(int defIndex) const {
  if (defIndex < 0 || defIndex >= static_cast<int>(def_->columns.size())) return false;
  const dbColumnDefT &c = def_->columns[static_cast<size_t>(defIndex)];
  return c.visible && c.source != S::dsLazyEC && c.source != S::dsLazyHeadEC;
}

int qbDbListT::ReadLayout(const qbIniFileT &ini) {
  int recNr = ini.ReadGridColumns(qbreg::kSecDatabase, layout_);
  const int sort = SortColumn();
  for (size_t i = 0; i < layout_.Fields.size(); ++i) layout_.Fields[i].Sort = static_cast<int>(i) == sort;
  if (sort >= 0) query_.SQL()[9] = OrderByFor(def_->kind, def_->columns[static_cast<size_t>(sort)].field);
  ApplyTitles();
  return recNr;
}

void qbDbListT::WriteLayout(qbIniFileT &ini, long long recNr) const {
  ini.WriteGridColumns(qbreg::kSecDatabase, layout_, static_cast<int>(std::clamp<long long>(recNr, INT32_MIN, INT32_MAX)));
}

bool qbDbListT::Sort(int defIndex) {
  if (!Sortable(defIndex)) return false;
  for (size_t i = 0; i < layout_.Fields.size(); ++i) layout_.Fields[i].Sort = static_cast<int>(i) == defIndex;
  ApplyTitles();
  const std::string orderBy = OrderByFor(def_->kind, def_->columns[static_cast<size_t>(defIndex)].field);
  if (orderBy == query_.SQL()[9]) return false;
  query_.SQL()[9] = orderBy;
  if (query_.Active()) Refresh();
  return true;
}

bool qbDbListT::SetCondition(const dbSqlT &condition) {
  if (condition == condition_) return false;
  condition_ = condition;
  std::string where = std::string("WHERE ") + def_->keyExpr + " > 0";
  // The user's conditions in parentheses, so an OR among them keeps its meaning.
  if (!condition.empty()) where += " AND (" + condition.text + ")";
  query_.SQL()[8] = where;
  query_.SetParams(condition.params);
  return true;
}

void qbDbListT::Open(long long recNr) {
  query_.Open();
  SetupFields();
  if (recNr != 0) query_.Locate(def_->keyField, {db::Value(recNr)});
}

void qbDbListT::Refresh() {
  const long long current = CurrentNumber();
  query_.Close();
  query_.Open();
  SetupFields();
  ApplyTitles();  // the language may have changed
  if (current != 0 && !query_.IsEmpty()) LocateNumber(current, def_->keyField, query_);
}

long long qbDbListT::CurrentNumber() const {
  auto &q = const_cast<qbListQueryT &>(query_);
  if (!q.Active() || q.IsEmpty()) return 0;
  db::Field *f = q.FindField(def_->keyField);
  return f ? f->AsInteger() : 0;
}

std::string qbDbListT::HeaderText() const {
  const int count = query_.Active() ? const_cast<qbListQueryT &>(query_).RecordCount() : 0;
  return FormatLangStr(2006, {count});
}

ChildCommandsT DbaseCommandStates(const dbaseFocusT &f) {
  ChildCommandsT out;
  const bool inList = f.connected && f.list.has_value();
  const bool hasRows = inList && f.hasRows;
  const bool printable = hasRows && (f.mapFocused || f.printPart);
  out.Set(ActionET::acPreview, printable);
  out.Set(ActionET::acPrint, printable);
  out.Set(ActionET::acImport, inList && *f.list != dbListET::dlPolarEC && f.importPart);
  out.Set(ActionET::acExport, hasRows && f.exportPart);
  out.Set(ActionET::acReceive, inList && *f.list == dbListET::dlFlightEC && f.instrumentChosen && f.port > 0);
  return out;
}
