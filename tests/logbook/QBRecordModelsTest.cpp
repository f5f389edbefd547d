// Pilots, gliders and countries: their texts, the models of their dialogs
// (new numbers, checks, duplicates, stores) and their deletes with the
// references re-pointed or cleared.
#include <gtest/gtest.h>

#include "RecordTestEnv.h"
#include "logbook/QBRecordModels.h"

namespace {

// lb_, OpenList, Int and Text come from RecordBook.
class Records : public RecordBook {
 protected:
  // Returns -1 when the store succeeds, otherwise the field the EFieldError names, and keeps its
  // text in message_; any other exception passes through.
  template <class M>
  int StoreField(M &m) {
    try {
      m.StoreRecord();
      return -1;
    } catch (const EFieldError &e) {
      message_ = e.what();
      return e.Field();
    }
  }
  // Moves the list to the record by its key field and has the model reload from it; a failed
  // ASSERT here ends only this helper, not the calling test.
  static void Show(qbRecordModelT &m, qbDbListT &list, long long nr) {
    ASSERT_TRUE(list.Query().Locate(list.Def().keyField, {db::Value(nr)}));
    m.ListDataChanged();
  }
  std::string message_;
};

TEST_F(Records, PilotAndGliderTexts) {
  // Without the short form a pilot's text ends with the part in parentheses; number 0 and the
  // unused number 3 give an empty text.
  EXPECT_EQ(GetPilotText(lb_, 2, false), "F L (77)");
  EXPECT_EQ(GetPilotText(lb_, 2, true), "F L");
  EXPECT_EQ(GetPilotText(lb_, 4, false), "Marc Brunner");
  EXPECT_EQ(GetPilotText(lb_, 0, false), "");
  EXPECT_EQ(GetPilotText(lb_, 3, false), "");
  EXPECT_EQ(GetGliderText(lb_, 3, false), "Mantra M7 (PG)");
  EXPECT_EQ(GetGliderText(lb_, 3, true), "Mantra M7");
  // The type's abbreviation holds a language placeholder.
  EXPECT_EQ(GetGliderText(lb_, 5, false), "Laminar (Type)");
  lb_.db.Execute("UPDATE QBGLIDER SET GLGTNR = 9 WHERE GLNR = 7");
  // Type 9 does not exist, so only the glider's name is shown.
  EXPECT_EQ(GetGliderText(lb_, 7, false), "Arcus RS");  // no such type
  EXPECT_EQ(GetGliderText(lb_, 8, false), "");
  // GetGliderText changes the type table's index while it runs and has to put back the one that
  // was set before.
  lb_.tbGlType.SetIndexName("IXNAME");
  GetGliderText(lb_, 3, false);
  EXPECT_EQ(lb_.tbGlType.IndexName(), "IXNAME");  // put back
}

TEST_F(Records, ANewPilotTakesTheGapAndStartsInEditState) {
  auto list = OpenList(dbListET::dlPilotEC);
  qbPilotModelT m(lb_, *list);
  // LoadRecord(true) opens a new record on the lowest free number, 3, already marked modified.
  m.LoadRecord(true);
  EXPECT_EQ(m.EditRec.number, 3);
  EXPECT_TRUE(m.Modified());
  // The first store is refused on the empty last name.
  EXPECT_EQ(StoreField(m), qbPilotModelT::eLName);
  m.SetEditText(qbPilotModelT::eLName, "O'Neil");
  m.SetEditText(qbPilotModelT::eFName, "Sean");
  m.SetEditText(qbPilotModelT::eNr, "4");
  // Number 4 is Marc Brunner's, so the store is refused on the number field, with '4' quoted in
  // the message.
  EXPECT_EQ(StoreField(m), qbPilotModelT::eNr);
  EXPECT_NE(message_.find("'4'"), std::string::npos) << message_;
  m.SetEditText(qbPilotModelT::eNr, "3");
  EXPECT_EQ(StoreField(m), -1) << message_;
  EXPECT_EQ(GetPilotText(lb_, 3, false), "Sean O'Neil");
  EXPECT_EQ(Int("SELECT PIVERS FROM QBPILOT WHERE PINR = 3"), 2);
  EXPECT_FALSE(m.Modified());
  EXPECT_EQ(list->CurrentNumber(), 3);
  // The licence goes through a store unchanged.
  Show(m, *list, 1);
  m.SetEditText(qbPilotModelT::eFName, "Anne");
  EXPECT_EQ(StoreField(m), -1) << message_;
  EXPECT_EQ(GetPilotText(lb_, 1, false), "Anne Keller (CH-4711)");
}

TEST_F(Records, GliderRenameKeepsItsRowAndTheTypeIsAnEdit) {
  auto list = OpenList(dbListET::dlGliderEC);
  qbGliderModelT m(lb_, *list);
  Show(m, *list, 3);
  // The type is an edit holding the type number as text.
  EXPECT_EQ(m.Edit(qbGliderModelT::eType).text, "1");
  m.SetEditText(qbGliderModelT::eType, "2");
  EXPECT_TRUE(m.Modified());
  m.SetEditText(qbGliderModelT::eName, "Mantra M7 (2019)");
  EXPECT_EQ(StoreField(m), -1) << message_;
  // The rename updated glider 3 in place, so the row count stays the same.
  EXPECT_EQ(Int("SELECT COUNT(*) FROM QBGLIDER"), 4);  // the reserved row and three gliders
  EXPECT_EQ(Text("SELECT GLNAME FROM QBGLIDER WHERE GLNR = 3"), "Mantra M7 (2019)");
  EXPECT_EQ(Int("SELECT GLGTNR FROM QBGLIDER WHERE GLNR = 3"), 2);
  m.AddRecord();
  m.SetEditText(qbGliderModelT::eNr, "5");
  m.SetEditText(qbGliderModelT::eName, "Other");
  // Number 5 is already used, so the new glider is refused on its number.
  EXPECT_EQ(StoreField(m), qbGliderModelT::eNr);
  // The type list: by name, placeholders resolved.
  auto items = m.TypeItems();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].text, "Hang glider (Type)");
  EXPECT_EQ(items[1].number, 1);
}

TEST_F(Records, CountryDuplicatesAreRefusedOnTheFieldTheyCollideWith) {
  auto list = OpenList(dbListET::dlCntryEC);
  qbCntryModelT m(lb_, *list);
  // DefaultCountry is set before Show, so the model compares the shown record with it.
  m.DefaultCountry = 41;
  Show(m, *list, 41);
  EXPECT_TRUE(m.IsDefault());
  struct Row {
    int edit;
    const char *text;
    int field;
  } rows[] = {
      {qbCntryModelT::eAbbr, "f", qbCntryModelT::eAbbr},  // upper case: France's
      {qbCntryModelT::eName, "France", qbCntryModelT::eName},
      {qbCntryModelT::eAbbr, " ", qbCntryModelT::eAbbr},
      {qbCntryModelT::eName, "", qbCntryModelT::eName},
  };
  for (const Row &r : rows) {
    // Showing the record again throws away the previous row's edit.
    Show(m, *list, 41);
    m.SetEditText(r.edit, r.text);
    EXPECT_EQ(StoreField(m), r.field) << r.text;
  }
  Show(m, *list, 41);
  m.SetEditText(qbCntryModelT::eName, "Côte d'Ivoire");
  m.SetEditText(qbCntryModelT::eAbbr, "ci");
  EXPECT_EQ(StoreField(m), -1) << message_;
  // The abbreviation is stored upper-cased.
  EXPECT_EQ(Text("SELECT CNNAME || '/' || CNABBR FROM QBCNTRY WHERE CNNR = 41"), "Côte d'Ivoire/CI");
  // A new country on a used number.
  m.AddRecord();
  EXPECT_FALSE(m.IsDefault());
  // 33 is France's number, so the new country is refused on its number.
  m.SetEditText(qbCntryModelT::eNr, "33");
  m.SetEditText(qbCntryModelT::eName, "Spain");
  m.SetEditText(qbCntryModelT::eAbbr, "E");
  EXPECT_EQ(StoreField(m), qbCntryModelT::eNr);
}

TEST_F(Records, GliderDeleteRepointsWithTheVersionMark) {
  auto list = OpenList(dbListET::dlGliderEC);
  qbGliderModelT m(lb_, *list);
  DelRefStandIn answer;
  answer.pick = 7;
  EXPECT_TRUE(DeleteGlider(lb_, 3, m.Source()));
  // Both flights of glider 3 now point to 7 with FLVERS 2, while flight 3, not on glider 3, keeps
  // 1.
  EXPECT_EQ(Int("SELECT COUNT(*) FROM QBFLIGHT WHERE FLGLNR = 7 AND FLVERS = 2"), 2);
  EXPECT_EQ(Int("SELECT FLVERS FROM QBFLIGHT WHERE FLNR = 3"), 1);
  EXPECT_EQ(Int("SELECT COUNT(*) FROM QBGLIDER WHERE GLNR = 3"), 0);
}

TEST_F(Records, PilotDeleteWithRemoveClearsAndShowsTheFollowingPilot) {
  auto list = OpenList(dbListET::dlPilotEC);
  qbPilotModelT m(lb_, *list);
  // By last name: Brunner, Keller, L.
  Show(m, *list, 1);
  DelRefStandIn answer;
  // With rename false the references are cleared rather than re-pointed.
  answer.rename = false;
  EXPECT_TRUE(m.DeleteRecord());  // Keller has no flights: the Yes/No question
  EXPECT_EQ(answer.shown, 0);
  EXPECT_EQ(list->CurrentNumber(), 2);
  EXPECT_EQ(m.EditRec.lastName, "L");
  EXPECT_TRUE(m.DeleteRecord());  // pilot 2 flew flights 1 and 2: remove
  EXPECT_EQ(answer.shown, 1);
  // Pilot 2's flights are cleared to pilot 0 with FLVERS 1, while flight 3 stays with pilot 4.
  EXPECT_EQ(Int("SELECT COUNT(*) FROM QBFLIGHT WHERE FLPINR = 0 AND FLVERS = 1"), 2);
  EXPECT_EQ(Int("SELECT FLPINR FROM QBFLIGHT WHERE FLNR = 3"), 4);
  EXPECT_EQ(list->CurrentNumber(), 4);  // the last one went: the one before it
  EXPECT_TRUE(m.Changed);
}

TEST_F(Records, CountryDeleteRepointsPlacesAndAClosedRequestRefuses) {
  auto list = OpenList(dbListET::dlCntryEC);
  qbCntryModelT m(lb_, *list);
  DelRefStandIn answer;
  // Places of country 33 are re-pointed to 41.
  answer.pick = 41;
  EXPECT_TRUE(DeleteCountry(lb_, 33, m.Source()));
  EXPECT_EQ(Int("SELECT PLCNNR FROM QBPLACE WHERE PLNR = 3"), 41);
  // With ctrl false the request is refused, so the delete returns false and country 41 stays.
  answer.ctrl = false;
  EXPECT_FALSE(DeleteCountry(lb_, 41, m.Source()));
  EXPECT_EQ(Int("SELECT COUNT(*) FROM QBCNTRY WHERE CNNR = 41"), 1);
}

}  // namespace
