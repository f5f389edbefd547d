/*
 * Reads, edits, checks and writes pilot, glider and country records for their dialogs, and builds
 * their display texts and their deletes with references. Each model class fills the hooks of
 * qbRecordOfT: ReadRow copies the table's current row into EditRec, ShowRecord puts it into the
 * edit fields, ReadEdits takes changed fields back, CheckRecord, DuplicateRows and RaiseDuplicate
 * reject bad or clashing values, and WriteRow stores EditRec with the version mark 2. Lookups by
 * number go through the IXNR index. The delete functions count the referencing rows before handing
 * over to DeleteWithReferences.
 */
#include "logbook/QBRecordModels.h"

#include <algorithm>

#include "app/QBSetup.h"
#include "logbook/UDbLib.h"
#include "platform/langmod/ULangLib.h"
#include "util/UStrLib.h"
#include "util/UUtf8.h"

namespace {

// Message ids for RaiseFieldError: an invalid value, an empty value, a value already in use.
constexpr int kMsgInvalid = 3002, kMsgEmpty = 3003, kMsgUsed = 3004;

// Trimming comes first, so leading blanks do not use up the n-character limit.
std::string Cut(std::string_view s, std::size_t n) { return Utf8Prefix(TrimStr(s), n); }
// Stored texts may hold language placeholders; TranslateStr resolves them to what the user reads.
std::string Shown(const db::Field &f) { return TranslateStr(f.AsString()); }

// A query that yields no row counts as 0.
long long CountOf(db::Database &d, const std::string &sql, int nr) {
  db::Query q(d);
  q.SetSQL(sql);
  q.SetParams({nr});
  q.Open();
  return q.IsEmpty() ? 0 : q.FieldAt(0).AsInteger();
}

// Number 0 or an inactive table reports not found without moving the cursor. Otherwise the table
// is switched to IXNR and left on it, so later users of tbPilot or tbGlider see that index.
bool FindByNumber(db::Table &t, int nr) {
  if (!t.Active() || nr == 0) return false;
  if (t.IndexName() != "IXNR") t.SetIndexName("IXNR");
  return t.FindKey({db::Value(nr)});
}

}  // namespace

// ---------------------------------------------------------------- texts

std::string GetPilotText(LogBookDbT &logBook, int pilotNr, bool nameOnly) {
  db::Table &t = logBook.tbPilot;
  if (!FindByNumber(t, pilotNr)) return {};
  // Both names are translated, but the licence number is used as stored.
  std::string text = Shown(t.FieldByName("PIFNAME")) + " " + Shown(t.FieldByName("PILNAME"));
  const std::string licence = t.FieldByName("PILICNR").AsString();
  if (!nameOnly && !licence.empty()) text += " (" + licence + ")";
  return text;
}

std::string GetGliderText(LogBookDbT &logBook, int gliderNr, bool nameOnly) {
  db::Table &t = logBook.tbGlider;
  if (!FindByNumber(t, gliderNr)) return {};
  std::string text = Shown(t.FieldByName("GLNAME"));
  db::Table &types = logBook.tbGlType;
  if (nameOnly || !types.Active()) return text;
  // The type table's index is saved here and put back before returning, so, unlike the glider
  // table, its index is unchanged after the lookup.
  const std::string index = types.IndexName();
  if (index != "IXNR") types.SetIndexName("IXNR");
  if (types.FindKey({db::Value(t.FieldByName("GLGTNR").AsInteger())})) {
    std::string abbr = types.FieldByName("GTABBR").AsString();
    if (!abbr.empty()) {
      // Resolves the abbreviation's placeholders in place, as Shown does for the other fields.
      TranslateText(nullptr, abbr);
      text += " (" + abbr + ")";
    }
  }
  if (index != types.IndexName()) types.SetIndexName(index);
  return text;
}

// ---------------------------------------------------------------- deletes

bool DeletePilot(LogBookDbT &logBook, int pilotNr, qbListSourceT &source) {
  // The count of flights naming the pilot goes to DeleteWithReferences. In the UPDATE the first
  // placeholder takes the new number and the second the deleted one.
  const long long k = CountOf(logBook.db, "SELECT COUNT(*) FROM QBFLIGHT WHERE FLPINR = ?", pilotNr);
  return DeleteWithReferences(logBook, logBook.tbPilot, "PINR", pilotNr, static_cast<int>(k),
                              {"UPDATE QBFLIGHT SET FLPINR = ? WHERE FLPINR = ?"}, source);
}

bool DeleteGlider(LogBookDbT &logBook, int gliderNr, qbListSourceT &source) {
  // Same as for pilots, but re-pointed flights also get FLVERS = 2.
  const long long k = CountOf(logBook.db, "SELECT COUNT(*) FROM QBFLIGHT WHERE FLGLNR = ?", gliderNr);
  return DeleteWithReferences(logBook, logBook.tbGlider, "GLNR", gliderNr, static_cast<int>(k),
                              {"UPDATE QBFLIGHT SET FLGLNR = ?, FLVERS = 2 WHERE FLGLNR = ?"}, source);
}

bool DeleteCountry(LogBookDbT &logBook, int countryNr, qbListSourceT &source) {
  // Countries are referenced by places, not by flights.
  const long long k = CountOf(logBook.db, "SELECT COUNT(*) FROM QBPLACE WHERE PLCNNR = ?", countryNr);
  return DeleteWithReferences(logBook, logBook.tbCntry, "CNNR", countryNr, static_cast<int>(k),
                              {"UPDATE QBPLACE SET PLCNNR = ? WHERE PLCNNR = ?"}, source);
}

// ---------------------------------------------------------------- Switzerland

int SwissCountryNr(LogBookDbT &logBook) {
  db::Query q(logBook.db);
  // upper and trim let " ch" match, CNNR > 0 skips numbers 0 and below, and ORDER BY puts the
  // lowest first. With "CH" stored under 1 and under 41, the result is 1.
  q.SetSQL("SELECT CNNR FROM QBCNTRY WHERE (upper(trim(CNABBR)) = ?) AND (CNNR > 0) ORDER BY CNNR");
  q.SetParams({db::Value(std::string(kCountrySwitzerlandAbbr))});
  q.Open();
  return q.IsEmpty() ? kCountrySwitzerland : static_cast<int>(q.FieldAt(0).AsInteger());
}

int DefaultCountryNr(LogBookDbT &logBook) {
  // A setting equal to kCountrySwitzerland gives 1 in a book where Switzerland is 1; a setting of
  // 7 gives 7 without any lookup.
  const int setting = Globals().DefCntry;
  return setting == kCountrySwitzerland ? SwissCountryNr(logBook) : setting;
}

// ---------------------------------------------------------------- pilots

qbPilotModelT::qbPilotModelT(LogBookDbT &logBook, qbDbListT &list)
    : qbRecordOfT(logBook, logBook.tbPilot, list, kEditCount) {}

std::string qbPilotModelT::Print(const pilotRecT &r) const {
  return std::to_string(r.number) + "," + r.lastName + "," + r.firstName + "," + r.licence;
}

void qbPilotModelT::ReadRow() {
  // Texts are cut to the 25-character field limit. The licence has no edit field, so it is read
  // only here and written back unchanged by WriteRow.
  EditRec.number = static_cast<int>(table_.FieldByName("PINR").AsInteger());
  EditRec.lastName = Utf8Prefix(Shown(table_.FieldByName("PILNAME")), 25);
  EditRec.firstName = Utf8Prefix(Shown(table_.FieldByName("PIFNAME")), 25);
  EditRec.licence = Utf8Prefix(table_.FieldByName("PILICNR").AsString(), 25);
}

void qbPilotModelT::ShowRecord() {
  SetShownText(eNr, std::to_string(EditRec.number));
  SetShownText(eLName, EditRec.lastName);
  SetShownText(eFName, EditRec.firstName);
}

void qbPilotModelT::ReadEdits() {
  // Only modified fields are taken. Text that WholeNumber cannot parse leaves the number as it
  // was, and CheckRecord then judges that value.
  if (Edit(eNr).modified)
    if (auto v = WholeNumber(Edit(eNr).text)) EditRec.number = *v;
  if (Edit(eLName).modified) EditRec.lastName = Cut(Edit(eLName).text, 25);
  if (Edit(eFName).modified) EditRec.firstName = Cut(Edit(eFName).text, 25);
}

void qbPilotModelT::CheckRecord() {
  // The number is checked before the name, so it is the one reported when both fail;
  // RaiseFieldError ends the check, as the [[noreturn]] RaiseDuplicate relies on.
  if (EditRec.number < 1) RaiseFieldError(eNr, kMsgInvalid, 2131);
  if (EditRec.lastName.empty()) RaiseFieldError(eLName, kMsgEmpty, 2132);
}

std::vector<qbRecordModelT::DupRowT> qbPilotModelT::DuplicateRows() {
  db::Query q(logBook_.db);
  // For pilots only the number must be unique; names may repeat.
  q.SetSQL("SELECT PINR FROM QBPILOT WHERE PINR = ?");
  q.SetParams({EditRec.number});
  q.Open();
  std::vector<DupRowT> rows;
  for (q.First(); !q.Eof(); q.Next()) {
    const long long nr = q.FieldAt(0).AsInteger();
    rows.push_back({nr, std::to_string(nr), {}});
  }
  return rows;
}

// A pilot clash can only be on the number, so the row itself is not inspected.
void qbPilotModelT::RaiseDuplicate(const DupRowT &) {
  RaiseFieldError(eNr, kMsgUsed, 2131, std::to_string(EditRec.number));
}

void qbPilotModelT::WriteRow() {
  table_.FieldByName("PINR").SetInteger(EditRec.number);
  table_.FieldByName("PILNAME").SetString(EditRec.lastName);
  table_.FieldByName("PIFNAME").SetString(EditRec.firstName);
  table_.FieldByName("PILICNR").SetString(EditRec.licence);
  // Every save writes the version mark 2.
  table_.FieldByName("PIVERS").SetInteger(2);
}

// ---------------------------------------------------------------- gliders

qbGliderModelT::qbGliderModelT(LogBookDbT &logBook, qbDbListT &list)
    : qbRecordOfT(logBook, logBook.tbGlider, list, kEditCount) {}

std::string qbGliderModelT::Print(const gliderRecT &r) const {
  return std::to_string(r.number) + "," + r.name + "," + std::to_string(r.type) + ")";
}

std::vector<qbGliderModelT::TypeItemT> qbGliderModelT::TypeItems() {
  db::Query q(logBook_.db);
  // Types numbered 0 or below are left out of the list.
  q.SetSQL("SELECT GTNR, GTNAME, GTABBR FROM QBGLTYPE WHERE GTNR > 0");
  q.Open();
  std::vector<TypeItemT> items;
  std::vector<std::string> names;
  for (q.First(); !q.Eof(); q.Next()) {
    std::string name = Shown(q.FieldAt(1));
    std::string abbr = Shown(q.FieldAt(2));
    // A name "Standard" with the abbreviation "Std" gives "Standard (Std)"; without an
    // abbreviation the name stands alone.
    items.push_back({static_cast<int>(q.FieldAt(0).AsInteger()), abbr.empty() ? name : name + " (" + abbr + ")"});
  }
  // Listed by name as the user reads it (placeholders resolved).
  std::stable_sort(items.begin(), items.end(), [](const TypeItemT &a, const TypeItemT &b) {
    // Texts that compare equal after lowering keep the query's order because the sort is stable.
    return LowerAscii(a.text) < LowerAscii(b.text);
  });
  return items;
}

void qbGliderModelT::ReadRow() {
  EditRec.number = static_cast<int>(table_.FieldByName("GLNR").AsInteger());
  // The name is cut to 50 characters; the type number is taken as stored.
  EditRec.name = Utf8Prefix(Shown(table_.FieldByName("GLNAME")), 50);
  EditRec.type = static_cast<int>(table_.FieldByName("GLGTNR").AsInteger());
}

void qbGliderModelT::ShowRecord() {
  SetShownText(eNr, std::to_string(EditRec.number));
  SetShownText(eName, EditRec.name);
  SetShownText(eType, std::to_string(EditRec.type));
}

void qbGliderModelT::ReadEdits() {
  if (Edit(eNr).modified)
    if (auto v = WholeNumber(Edit(eNr).text)) EditRec.number = *v;
  if (Edit(eName).modified) EditRec.name = Cut(Edit(eName).text, 50);
  // Unlike the other fields, the type is read whether or not it is marked modified; unparsable
  // text keeps the old type.
  if (auto v = WholeNumber(Edit(eType).text)) EditRec.type = *v;
}

void qbGliderModelT::CheckRecord() {
  if (EditRec.number < 1) RaiseFieldError(eNr, kMsgInvalid, 2141);
  if (EditRec.name.empty()) RaiseFieldError(eName, kMsgEmpty, 2142);
}

std::vector<qbRecordModelT::DupRowT> qbGliderModelT::DuplicateRows() {
  db::Query q(logBook_.db);
  // GLNAME is fetched only to build the row's printed text and its texts.
  q.SetSQL("SELECT GLNR, GLNAME FROM QBGLIDER WHERE GLNR = ?");
  q.SetParams({EditRec.number});
  q.Open();
  std::vector<DupRowT> rows;
  for (q.First(); !q.Eof(); q.Next()) {
    const long long nr = q.FieldAt(0).AsInteger();
    const std::string name = Shown(q.FieldAt(1));
    rows.push_back({nr, std::to_string(nr) + "," + name, {name}});
  }
  return rows;
}

void qbGliderModelT::RaiseDuplicate(const DupRowT &row) {
  // A row with the same number reports the number field; otherwise the name field is reported.
  if (row.number == EditRec.number) RaiseFieldError(eNr, kMsgUsed, 2141, std::to_string(EditRec.number));
  RaiseFieldError(eName, kMsgUsed, 2142, EditRec.name);
}

void qbGliderModelT::WriteRow() {
  table_.FieldByName("GLNR").SetInteger(EditRec.number);
  table_.FieldByName("GLNAME").SetString(EditRec.name);
  table_.FieldByName("GLGTNR").SetInteger(EditRec.type);
  table_.FieldByName("GLVERS").SetInteger(2);
}

// ---------------------------------------------------------------- countries

qbCntryModelT::qbCntryModelT(LogBookDbT &logBook, qbDbListT &list)
    : qbRecordOfT(logBook, logBook.tbCntry, list, kEditCount) {}

std::string qbCntryModelT::Print(const cntryRecT &r) const {
  return std::to_string(r.number) + "," + r.name + "," + r.abbr;
}

void qbCntryModelT::ReadRow() {
  EditRec.number = static_cast<int>(table_.FieldByName("CNNR").AsInteger());
  EditRec.name = Utf8Prefix(Shown(table_.FieldByName("CNNAME")), 50);
  // The abbreviation is cut to 5 characters and the name to 50.
  EditRec.abbr = Utf8Prefix(Shown(table_.FieldByName("CNABBR")), 5);
}

void qbCntryModelT::ShowRecord() {
  SetShownText(eNr, std::to_string(EditRec.number));
  SetShownText(eName, EditRec.name);
  SetShownText(eAbbr, EditRec.abbr);
}

void qbCntryModelT::ReadEdits() {
  if (Edit(eNr).modified)
    if (auto v = WholeNumber(Edit(eNr).text)) EditRec.number = *v;
  if (Edit(eName).modified) EditRec.name = Cut(Edit(eName).text, 50);
  // The abbreviation is trimmed, upper-cased and cut to 5 characters, so "ch " becomes "CH", the
  // form SwissCountryNr looks for.
  if (Edit(eAbbr).modified) EditRec.abbr = Utf8Prefix(UpperAscii(TrimStr(Edit(eAbbr).text)), 5);
}

void qbCntryModelT::CheckRecord() {
  if (EditRec.number < 1) RaiseFieldError(eNr, kMsgInvalid, 2121);
  if (EditRec.name.empty()) RaiseFieldError(eName, kMsgEmpty, 2122);
  if (EditRec.abbr.empty()) RaiseFieldError(eAbbr, kMsgEmpty, 2123);
}

std::vector<qbRecordModelT::DupRowT> qbCntryModelT::DuplicateRows() {
  db::Query q(logBook_.db);
  // A country clashes on its number, its abbreviation or its name, and one query finds all three
  // kinds.
  q.SetSQL("SELECT CNNR, CNNAME, CNABBR FROM QBCNTRY WHERE (CNNR = ?) OR (CNABBR = ?) OR (CNNAME = ?)");
  q.SetParams({EditRec.number, EditRec.abbr, EditRec.name});
  q.Open();
  std::vector<DupRowT> rows;
  for (q.First(); !q.Eof(); q.Next()) {
    cntryRecT r{static_cast<int>(q.FieldAt(0).AsInteger()), Shown(q.FieldAt(1)), Shown(q.FieldAt(2))};
    // texts[0] is the row's name and texts[1] its abbreviation; RaiseDuplicate relies on this
    // order.
    rows.push_back({r.number, Print(r), {r.name, r.abbr}});
  }
  return rows;
}

void qbCntryModelT::RaiseDuplicate(const DupRowT &row) {
  // Finds the clashing field: the same number means the number. Otherwise a row with a different
  // name must have matched on the abbreviation, and the rest is the name. Editing 5 "Italy"/"I"
  // against row 3 "Ireland"/"I" reports the abbreviation.
  if (row.number == EditRec.number) RaiseFieldError(eNr, kMsgUsed, 2121, std::to_string(EditRec.number));
  if (!row.texts.empty() && EditRec.name != row.texts[0]) RaiseFieldError(eAbbr, kMsgUsed, 2123, EditRec.abbr);
  RaiseFieldError(eName, kMsgUsed, 2122, EditRec.name);
}

void qbCntryModelT::WriteRow() {
  table_.FieldByName("CNNR").SetInteger(EditRec.number);
  table_.FieldByName("CNNAME").SetString(EditRec.name);
  table_.FieldByName("CNABBR").SetString(EditRec.abbr);
  table_.FieldByName("CNVERS").SetInteger(2);
}
