// The export of a log book list as tab-separated text: a line of the
// fields' stored names, a line of their labels, then one line per row with
// each field's display text (the text the list shows), every value
// followed by a tab and every line ended by CR LF.
#pragma once

#include <string>
#include <vector>

#include "logbook/QBDbaseModel.h"
#include "platform/db/DbField.h"
#include "util/UOperation.h"

// The file name the save dialog proposes for a list ("QBFLIGHT", "QBPLACE",
// "QBCNTRY", "QBPILOT", "QBGLIDER", "QBPOLAR").
std::string ExportFileStem(dbListET kind);

// A field's label as a line of the file holds it: without the sort mark
// that the list puts after the sort column's label ("Name*" -> "Name").
std::string ExportLabel(const db::Field &field);

// A display text as one value of the file: CR and LF removed, a tab made
// a blank (a tab would move the values after it into the next column).
std::string ExportValue(const std::string &displayText);

// The fields a list shows, in the order of its columns (the visible
// columns of visible fields); empty before the list's first Open.
std::vector<db::Field *> ExportFields(qbDbListT &list);

struct tabExportResultT {
  bool written = false;  // false: the list was empty and nothing was written
  int rows = 0;          // data lines written
  bool aborted = false;  // the walk over all rows stopped at the user's request
};

// Writes `fields` of `list` to `file` (through a temporary file that then
// replaces it, so an error leaves an older file as it was). With two or
// more `selected` rows (places in the list) those rows are written in the
// given order and the walk cannot be aborted; otherwise every row from the
// first, stopping when `op` is cancelled. Nothing is written when the list
// is empty and fewer than two rows are selected. Progress: the row number
// of the row count. The list is left at the last row written; attached
// lists do not follow the walk. Throws std::system_error when the file
// cannot be written and db::EDatabaseError when a row cannot be read.
tabExportResultT ExportTabText(const std::string &file, db::DataSet &list, const std::vector<db::Field *> &fields,
                               const std::vector<db::DataSet::Bookmark> &selected, OperationIntf &op);
