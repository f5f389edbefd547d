/*
 * Implements the polar store on the log book's polar table. LoadPolar finds a row by PANR through
 * index IXNR and fills paDataT, reading the curve from the PADATA blob. StorePolar writes the data
 * into the row of `ownNr` or into a new row, all inside one transaction. DeletePolar removes a
 * single row, and FreePolarNumber hands out an unused PANR. Every method moves the table's shared
 * cursor and index.
 */
#include "logbook/QBPolarStoreDb.h"

#include "flight/QBPolarModel.h"
#include "logbook/UDbLib.h"
#include "platform/langmod/ULangLib.h"

namespace {

// The number as the 64-bit value that FindKey compares on IXNR.
db::Value Key(std::int32_t nr) { return db::Value(static_cast<long long>(nr)); }

// The comment as stored: its text up to a zero byte that older files end it with.
std::string StoredMemo(const db::Field &f) {
  std::string s = f.IsNull() ? std::string() : f.AsString();
  if (auto z = s.find('\0'); z != std::string::npos) s.resize(z);
  return s;
}

}  // namespace

paLoadResultT PolarStoreDbT::LoadPolar(std::int32_t polarNr, paDataT &data) {
  paLoadResultT result;
  db::Table &t = logBook_.tbPolar;
  t.SetIndexName("IXNR");
  // An unknown number returns with `found` false and leaves `data` untouched.
  if (!t.FindKey({Key(polarNr)})) return result;
  result.found = true;
  auto f = [&](const char *name) -> db::Field & { return t.FieldByName(name); };
  data.Nr = polarNr;
  data.Name = f("PANAME").IsNull() ? std::string() : f("PANAME").AsString();
  data.VMin = f("PAVMIN").AsFloat();
  data.VMax = f("PAVMAX").AsFloat();
  data.VTrim = f("PAVTRIM").AsFloat();
  data.SMin = f("PASMIN").AsFloat();
  data.VOpt = {f("PAVOPT1").AsFloat(), f("PAVOPT2").AsFloat()};
  data.SOpt = {f("PASOPT1").AsFloat(), f("PASOPT2").AsFloat()};
  data.ROpt = {f("PAROPT1").AsFloat(), f("PAROPT2").AsFloat()};
  data.Stat = static_cast<std::int32_t>(f("PASTAT").AsInteger());
  // Stored status 1 and status 2 both load as kPolarManual.
  if (data.Stat == 1 || data.Stat == 2) data.Stat = kPolarManual;
  result.memo = StoredMemo(f("PAMEMO"));
  // Without a blob the status is kPolarNoCurve, whatever PASTAT holds.
  if (f("PADATA").IsNull()) {
    data.Stat = kPolarNoCurve;
  } else {
    // An unreadable blob does not throw: its text goes to result.dataError, and `found` stays
    // true.
    try {
      ReadPolarBlob(f("PADATA").AsString(), data, data.Name);
    } catch (const EPolarDataError &e) {
      result.dataError = e.what();
    }
  }
  return result;
}

void PolarStoreDbT::StorePolar(paDataT &data, const std::string &memo, std::int32_t ownNr, bool keepPoints) {
  db::Table &t = logBook_.tbPolar;
  // A failed store hands `data.Nr` back as it was, undoing a number taken below.
  const std::int32_t oldNr = data.Nr;
  db::Transaction tx(logBook_.db);
  try {
    t.SetIndexName("IXNR");
    // A number below 1 marks a new polar, which gets a free PANR.
    if (data.Nr < 1) data.Nr = GetFreeNumber("IXNR", "PANR", t);
    // The number belongs to another row, not to the record's own, so the store is refused with
    // text 5009.
    if (data.Nr != ownNr && t.FindKey({Key(data.Nr)}))
      throw EPolarStoreError(FormatLangStr(5009, {data.Nr}));
    // The row of `ownNr` is edited when it exists; with ownNr 0, or when that row is gone, a new
    // row is inserted.
    if (ownNr > 0 && t.FindKey({Key(ownNr)}))
      t.Edit();
    else
      t.Insert();
    auto f = [&](const char *name) -> db::Field & { return t.FieldByName(name); };
    f("PANR").SetInteger(data.Nr);
    f("PANAME").SetString(data.Name);
    f("PAVMIN").SetFloat(data.VMin);
    f("PAVMAX").SetFloat(data.VMax);
    f("PAVTRIM").SetFloat(data.VTrim);
    f("PASMIN").SetFloat(data.SMin);
    f("PAVOPT1").SetFloat(data.VOpt[0]);
    f("PASOPT1").SetFloat(data.SOpt[0]);
    f("PAROPT1").SetFloat(data.ROpt[0]);
    f("PAVOPT2").SetFloat(data.VOpt[1]);
    f("PASOPT2").SetFloat(data.SOpt[1]);
    f("PAROPT2").SetFloat(data.ROpt[1]);
    if (memo.empty())
      f("PAMEMO").Clear();
    else
      f("PAMEMO").SetString(memo);
    data.Bezier = data.WorkBezier;
    // With keepPoints, PASTAT and PADATA keep their stored values.
    if (!keepPoints) {
      if (data.Points.empty()) {
        f("PASTAT").SetInteger(kPolarNoCurve);
        f("PADATA").Clear();
      } else {
        f("PASTAT").SetInteger(data.Stat);
        f("PADATA").SetBytes(WritePolarBlob(data));
      }
    }
    f("PAVERS").SetInteger(2);
    t.Post();
    tx.Commit();
  } catch (...) {
    try {
      t.Cancel();
    } catch (...) {
      // The transaction's rollback drops the row anyway.
    }
    data.Nr = oldNr;
    throw;
  }
}

bool PolarStoreDbT::DeletePolar(std::int32_t polarNr) {
  db::Table &t = logBook_.tbPolar;
  db::Transaction tx(logBook_.db);
  t.SetIndexName("IXNR");
  // Numbers below 1 are never looked up; the result is false, and the empty transaction still
  // commits.
  const bool found = polarNr > 0 && t.FindKey({Key(polarNr)});
  if (found) t.Delete();
  tx.Commit();
  return found;
}

std::int32_t PolarStoreDbT::FreePolarNumber() {
  db::Table &t = logBook_.tbPolar;
  t.SetIndexName("IXNR");
  return GetFreeNumber("IXNR", "PANR", t);
}
