// A small log book for the record dialog models: two countries, four
// places, three pilots, gliders with types, and flights that name them,
// opened as the database window opens it, with its lists; and a stand-in
// for the Ctrl key and the new-reference dialog.
#pragma once

#include <functional>
#include <memory>

#include "LogBookTestEnv.h"
#include "logbook/QBDbaseModel.h"
#include "logbook/QBRecordLib.h"
#include "support/LogBookFixture.h"
#include "support/RecordingDialogs.h"

// Answers the new-reference question in the user's place: the Ctrl key as
// `ctrl` says; the dialog moves the list to `pick` (when not 0), announcing
// the move, and ends with `result` and the choice `rename`.
struct DelRefStandIn {
  bool ctrl = true;
  long long pick = 0;
  bool rename = true;
  int result = 1;
  int shown = 0;
  std::string message;
  DelRefDialogT oldDialog;
  std::function<bool()> oldCtrl;

  DelRefStandIn() {
    oldCtrl = SetCtrlKeySource([this] { return ctrl; });
    oldDialog = SetDelRefDialog([this](const std::string &text, qbListSourceT &source, bool &choice) {
      ++shown;
      message = text;
      if (pick != 0) {
        source.list->Query().Locate(source.list->Def().keyField, {db::Value(pick)});
        source.Changed();
      }
      choice = rename;
      return result;
    });
  }
  ~DelRefStandIn() {
    SetDelRefDialog(std::move(oldDialog));
    SetCtrlKeySource(std::move(oldCtrl));
  }
  DelRefStandIn(const DelRefStandIn &) = delete;
  DelRefStandIn &operator=(const DelRefStandIn &) = delete;
};

class RecordBook : public LogBookDisplayTest {
 protected:
  void SetUp() override {
    LogBookDisplayTest::SetUp();
    file_ = (dir_.path() / "log.qbdb").string();
    qbtest::MakeEmptyLogBook(file_);
    lb_.OpenDatabase(file_);
    db::Database &d = lb_.db;
    qbtest::AddCountry(d, 41, "Switzerland", "CH");
    qbtest::AddCountry(d, 33, "France", "F");
    qbtest::AddPlace(d, {1, "Niesen", 41, 2336, 7.6514, 46.6453, true, false, "North-west take-off"});
    qbtest::AddPlace(d, {2, "Wimmis", 41, 630, 7.6389, 46.6760, false, true, ""});
    qbtest::AddPlace(d, {3, "Col d'Izoard", 33, 2360, 6.7347, 44.8203, true, true, ""});
    qbtest::AddPlace(d, {7, "Alpha", 41, 0, 8.0, 46.0, false, false, ""});
    qbtest::AddPilot(d, 1, "Keller", "Anna", "CH-4711");
    qbtest::AddPilot(d, 2, "L", "F", "77");
    qbtest::AddPilot(d, 4, "Brunner", "Marc");
    qbtest::AddGliderType(d, 1, "Paraglider", "PG");
    qbtest::AddGliderType(d, 2, "Hang glider", "{2143,Type}");
    qbtest::AddGlider(d, 3, "Mantra M7", 1);
    qbtest::AddGlider(d, 5, "Laminar", 2);
    qbtest::AddGlider(d, 7, "Arcus RS", 1);
    for (int i = 1; i <= 3; ++i) {
      qbtest::FixtureFlightT f;
      f.nr = i;
      f.num = i;
      f.date = "2024.06.0" + std::to_string(i);
      f.stime = "10:00:00";
      f.pilot = i == 3 ? 4 : 2;
      f.glider = i == 3 ? 5 : 3;
      f.startPlace = 1;
      f.landPlace = 2;
      qbtest::AddFlight(d, f);
    }
    d.Execute("UPDATE QBFLIGHT SET FLVERS = 1");
    lb_.OpenTables();
  }

  // A list of the database window, opened.
  std::unique_ptr<qbDbListT> OpenList(dbListET kind) {
    auto list = std::make_unique<qbDbListT>(kind, lb_.db);
    list->Open();
    return list;
  }
  long long Int(const std::string &sql, const std::vector<db::Value> &params = {}) {
    db::Query q(lb_.db);
    q.SetSQL(sql);
    q.SetParams(params);
    q.Open();
    return q.IsEmpty() ? -1 : q.FieldAt(0).AsInteger();
  }
  std::string Text(const std::string &sql, const std::vector<db::Value> &params = {}) {
    db::Query q(lb_.db);
    q.SetSQL(sql);
    q.SetParams(params);
    q.Open();
    return q.IsEmpty() ? "<none>" : q.FieldAt(0).AsString();
  }

  qbtest::TempDir dir_;
  qbtest::ScopedRecordingDialogs boxes_;
  std::string file_;
  LogBookDbT lb_;
};
