// The lists of the database window without the window: the six lists of
// the log book (flights, places, countries, pilots, gliders, polars) with
// their statements, columns, display texts, sort orders, filters, column
// layouts and current records, as the window, its tests and the benchmark
// use them.
//
// Each list's statement has fixed lines; line 8 holds the WHERE clause
// ("WHERE <number> > 0", and the filter's condition in parentheses after
// it) and line 9 the ORDER BY clause; only these two lines change.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/QBMainModel.h"
#include "app/QBSetup.h"
#include "logbook/QBDbList.h"
#include "logbook/QBDbaseCalls.h"
#include "logbook/QBFltDlgModel.h"

enum class dbListET { dlFlightEC, dlPlaceEC, dlCntryEC, dlPilotEC, dlGliderEC, dlPolarEC };
constexpr int kListCount = 6;

// How a column shows its value.
enum class dbDisplayET {
  dkPlainEC,       // the value's text
  dkNameEC,        // a name: placeholders of the language module resolved
  dkMemoEC,        // a memo: the text as stored
  dkMarkEC,        // "X" true, "-" false, empty null
  dkRecModeEC,     // the record mode and interval of a flight's recorded data
  dkDateEC,        // the user's date format
  dkTimeEC,        // a time of day
  dkDurationEC,    // a duration
  dkAltiEC,        // an altitude in the user's unit
  dkClimbEC,       // a climb rate in the user's unit
  dkDistEC,        // a distance in the user's unit
  dkPolarSpeedEC,  // m/s as a speed in the user's unit, empty for 0
  dkPolarSinkEC,   // m/s as a climb rate in the user's unit, empty for 0
  dkRatioEC,       // a glide ratio, blank for 0 or less
  dkStartPlaceEC,  // the flight's take-off place: name, elevation, position
  dkLandPlaceEC,   // the flight's landing place
  dkCoordEC,       // a place's position
};

// Where a column's value comes from.
enum class dbSourceET {
  dsQueryEC,     // the list's statement
  dsLazyEC,      // read by key when the row shows (memos, blobs)
  dsLazyHeadEC,  // the first 16 bytes of a blob, read by key
  dsCalcEC,      // made by its display from the row's other fields
};

struct dbColumnDefT {
  const char *field;  // the field's name ("FLNUM")
  int label;          // text number of the label; 0: the field's name
  int label2;         // second text, joined with "/" (0: none)
  int align;          // -1 the field's own, 0 left, 1 right, 2 centre
  dbDisplayET display;
  bool visible;       // hidden fields are never shown, sorted or offered
  int width;          // width of a new column, in characters
  dbSourceET source;
  const char *expr;   // the column in SQL for sorting and filters; null: its name
};

struct dbListDefT {
  dbListET kind;
  const char *gridName;  // the settings key under "Database" ("dgFlight")
  const char *keyField;  // the record number ("FLNR")
  const char *keyExpr;   // the record number in SQL ("tbFl.FLNR")
  const char *table;     // the table of the lazy columns and of the key
  const char *defaultSort;  // the field the list is sorted by until one is marked
  std::vector<std::string> sql;  // lines 0 to 7 (the rest are made)
  std::vector<dbColumnDefT> columns;
  dbRecordKindET record;
  std::vector<dbListET> refreshAfterChange;  // lists refreshed after a record command changed the log book
};

// The definition of a list.
const dbListDefT &ListDef(dbListET kind);

// The ORDER BY clause that sorting the list by field `field` gives ("ORDER BY
// FLDATE DESC, FLSTIME COLLATE TIMEOFDAY DESC"); texts compare without regard
// to case, times of day by their time.
std::string OrderByFor(dbListET kind, std::string_view field);

// The record-mode text of the head of a flight's recorded data: "A " (mode
// 1), "AS " (2), "VS " (3), "AT " (4), else "* ", the first blank "G" when
// HasTrackData says a track follows, then the recording interval: "A 2",
// "AG2". Empty for a null value; "*" for a head too short to hold the mode
// and interval.
std::string RecordModeText(const db::Value &head);

// One list: its query, column layout, sort, filter condition and record number.
class qbDbListT {
 public:
  qbDbListT(dbListET kind, db::Database &database);

  dbListET Kind() const { return def_->kind; }
  const dbListDefT &Def() const { return *def_; }
  qbListQueryT &Query() { return query_; }
  const qbListQueryT &Query() const { return query_; }
  // The fields the list's filter may name, and those its dialog offers.
  const dbFilterFieldsT &FilterFields() const { return filterFields_; }

  // The columns: Fields() are the definition's columns in order, Columns()
  // the grid's columns in order, each showing one of them.
  qbGridLayoutT &Layout() { return layout_; }
  const qbGridLayoutT &Layout() const { return layout_; }
  // The field a definition column shows; null before the first Open.
  db::Field *FieldOf(int defIndex) const;
  // A column's title: its label, with "*" when it is the sort column (the
  // fields' display labels follow it).
  std::string Title(int defIndex) const;
  // The definition column of that field name; -1 when none.
  int DefIndexOf(std::string_view field) const;
  // The definition column that carries the sort mark; -1 when none.
  int SortColumn() const;
  // True when the column may be sorted by (visible, no memo or blob).
  bool Sortable(int defIndex) const;

  // Reads the column layout and sort mark from the settings (section
  // "Database\<grid>"), puts the mark's ORDER BY into line 9 and returns the
  // stored record number (0 when none).
  int ReadLayout(const qbIniFileT &ini);
  // Writes the column layout with the record number.
  void WriteLayout(qbIniFileT &ini, long long recNr) const;

  // Sorts by a column: its ORDER BY into line 9, the sort mark onto it and
  // off every other; an open list is read again and stays on its record.
  // False (and the list untouched) when line 9 already holds that order.
  bool Sort(int defIndex);

  // Line 8 with the filter's condition; false when it equals the current
  // one (nothing changes). An open list is not read again here.
  bool SetCondition(const dbSqlT &condition);
  const dbSqlT &Condition() const { return condition_; }

  // Opens the list on the record whose number is recNr (no move when there
  // is none or recNr is 0). Throws db::EDatabaseError.
  void Open(long long recNr = 0);
  // Closes and opens the list again, staying on the current record (or the
  // nearest number above it, else the first row).
  void Refresh();
  // The record number of the current row; 0 when the list has no row.
  long long CurrentNumber() const;
  // Text 2006 with the number of rows ("12 records").
  std::string HeaderText() const;

 private:
  void BuildQuery();
  void SetupFields();
  // Every field's label: its title, with the sort mark.
  void ApplyTitles();

  const dbListDefT *def_;
  qbListQueryT query_;
  qbGridLayoutT layout_;
  dbFilterFieldsT filterFields_;
  dbSqlT condition_;
  bool fieldsReady_ = false;
};

// What the database window's commands depend on: the control that has the
// focus and the parts of the program that are installed.
struct dbaseFocusT {
  bool connected = false;
  std::optional<dbListET> list;  // the focused list (the place map stands for the place list)
  bool hasRows = false;          // that list holds a row
  bool mapFocused = false;       // the place map has the focus: it prints itself
  bool printPart = false, importPart = false, exportPart = false;  // list printing, import, export installed
  bool instrumentChosen = false;  // an instrument type is configured
  int port = 0;                   // its port (0: none)
};
// The main window's commands as the database window sets them while it is
// active: Preview and Print with a row to print; Import on the flight,
// place, country, pilot and glider lists; Export with a row; Receive on the
// flight list with an instrument and its port.
ChildCommandsT DbaseCommandStates(const dbaseFocusT &focus);
