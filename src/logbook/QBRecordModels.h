// Pilots, gliders and countries: their texts for headers and exports, the
// models of their dialogs, and the delete of each with its references.
#pragma once

#include <string>

#include "logbook/QBRecordLib.h"

// "First Last (licence)" of pilot `pilotNr`; without the licence part when
// nameOnly or the licence is empty; empty when there is no such pilot.
// Moves the pilot table's cursor.
std::string GetPilotText(LogBookDbT &logBook, int pilotNr, bool nameOnly);
// The glider's name, with " (abbreviation)" of its type (language
// placeholders resolved) unless nameOnly or the type has none; empty when
// there is no such glider. Moves the glider table's cursor.
std::string GetGliderText(LogBookDbT &logBook, int gliderNr, bool nameOnly);

// The deletes: after the question for the references (flights naming the
// pilot or glider, places naming the country) one transaction re-points or
// clears them and deletes the record; a re-pointed glider's flights get the
// version mark 2. `source` is the list of the kind, offered as the
// replacement and left on the record that followed.
bool DeletePilot(LogBookDbT &logBook, int pilotNr, qbListSourceT &source);
bool DeleteGlider(LogBookDbT &logBook, int gliderNr, qbListSourceT &source);
bool DeleteCountry(LogBookDbT &logBook, int countryNr, qbListSourceT &source);

// Switzerland's number in this log book's own country table: the lowest
// number of a country whose abbreviation is "CH" (kCountrySwitzerlandAbbr,
// blanks and case aside); kCountrySwitzerland (41) when no country has it.
// A converted log book keeps the old one's numbers, where Switzerland may
// be 1 and 41 another country.
int SwissCountryNr(LogBookDbT &logBook);

// The country proposed for a new place: the setting Default\DefCntry; its
// built-in value kCountrySwitzerland names Switzerland and gives
// SwissCountryNr. Any other value is a number of this log book and stays.
int DefaultCountryNr(LogBookDbT &logBook);

struct pilotRecT {
  int number = 0;
  std::string lastName, firstName, licence;  // 25 characters each
};
struct gliderRecT {
  int number = 0;
  std::string name;  // 50 characters
  int type = 0;
};
struct cntryRecT {
  int number = 0;
  std::string name;  // 50 characters
  std::string abbr;  // 5 characters, upper case
};

class qbPilotModelT : public qbRecordOfT<pilotRecT> {
 public:
  enum EditET { eNr, eLName, eFName, kEditCount };
  qbPilotModelT(LogBookDbT &logBook, qbDbListT &list);

 protected:
  std::string Print(const pilotRecT &r) const override;
  void ReadRow() override;
  void ShowRecord() override;
  void ReadEdits() override;
  void CheckRecord() override;
  std::vector<DupRowT> DuplicateRows() override;
  std::string DupPrint() const override { return std::to_string(OrigRec.number); }
  [[noreturn]] void RaiseDuplicate(const DupRowT &row) override;
  void WriteRow() override;
  bool DeleteNumber(int nr) override { return DeletePilot(logBook_, nr, source_); }
};

class qbGliderModelT : public qbRecordOfT<gliderRecT> {
 public:
  enum EditET { eNr, eName, eType, kEditCount };
  qbGliderModelT(LogBookDbT &logBook, qbDbListT &list);

  // The glider types as the type list offers them: by name, "name (abbr)"
  // with placeholders resolved, and their numbers.
  struct TypeItemT {
    int number;
    std::string text;
  };
  std::vector<TypeItemT> TypeItems();

 protected:
  std::string Print(const gliderRecT &r) const override;
  void ReadRow() override;
  void ShowRecord() override;
  void ReadEdits() override;
  void CheckRecord() override;
  std::vector<DupRowT> DuplicateRows() override;
  std::string DupPrint() const override { return std::to_string(OrigRec.number) + "," + OrigRec.name; }
  [[noreturn]] void RaiseDuplicate(const DupRowT &row) override;
  void WriteRow() override;
  bool DeleteNumber(int nr) override { return DeleteGlider(logBook_, nr, source_); }
};

class qbCntryModelT : public qbRecordOfT<cntryRecT> {
 public:
  enum EditET { eNr, eName, eAbbr, kEditCount };
  qbCntryModelT(LogBookDbT &logBook, qbDbListT &list);
  // The default country (Default\DefCntry); IsDefault shows whether the
  // record shown is it.
  int DefaultCountry = 0;
  bool IsDefault() const { return EditRec.number == DefaultCountry && DefaultCountry != 0; }

 protected:
  std::string Print(const cntryRecT &r) const override;
  void ReadRow() override;
  void ShowRecord() override;
  void ReadEdits() override;
  void CheckRecord() override;
  std::vector<DupRowT> DuplicateRows() override;
  std::string DupPrint() const override { return Print(OrigRec); }
  [[noreturn]] void RaiseDuplicate(const DupRowT &row) override;
  void WriteRow() override;
  bool DeleteNumber(int nr) override { return DeleteCountry(logBook_, nr, source_); }
};
