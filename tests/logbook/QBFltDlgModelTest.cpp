// Filters of the flight and place lists: stored text, conditions, SQL with
// bound values and display text, and the rules of the filter dialog.
#include <gtest/gtest.h>

#include "LogBookTestEnv.h"
#include "logbook/QBDbaseModel.h"
#include "logbook/QBFltDlgModel.h"
#include "platform/db/DbDatabase.h"

namespace {

// The cases expect this suffix after the prefix of a wildcard value for the > and <= comparisons
// on text fields.
const std::string kHigh = "\xF4\x8F\xBF\xBF";

// flights_ and places_ are built after db_, which they take, and serve only for their filter
// fields.
class Filters : public LogBookDisplayTest {
 protected:
  db::Database db_;
  qbDbListT flights_{dbListET::dlFlightEC, db_};
  qbDbListT places_{dbListET::dlPlaceEC, db_};

  // Gives the index of the named field among the dialog's choices. An absent field records a
  // failure and returns -1.
  int Choice(const dbFilterDlgModelT &m, const char *name) {
    for (size_t i = 0; i < m.Choices().size(); ++i)
      if (m.Choices()[i]->name == name) return static_cast<int>(i);
    ADD_FAILURE() << name << " is not offered";
    return -1;
  }
};

struct FilterCase {
  const char *stored;
  const char *sql;
  std::vector<db::Value> params;
  const char *display;
};

TEST_F(Filters, StoredTextGivesConditionsSqlAndDisplayAndReadsBack) {
  // Worked rules: * becomes % and a literal % or _ is escaped. Escaped parentheses in the stored
  // text become plain in the value, and AND or OR inside a value stays value text. A grouping join
  // (.AND./.OR.) opens a parenthesis before its own condition and closes it at the chain's end.
  // Units: 3600 s shows as 1:00:00, 25 is bound as 25.0 and shown as 2.5, 50000 shows as 50.0, and
  // 2020.05.01 shows as 01.05.20.
  const FilterCase cases[] = {
      {"(FLNUM > 100) AND (FLAMAX >= 900)", "FLNUM > ? AND FLAMAX >= ?", {100, 900},
       "No. > 100 and Max. alt. >= 900"},
      {"(GLNAME = Ma*)", "GLNAME COLLATE NOCASE LIKE ? ESCAPE '\\'", {"Ma%"}, "Glider = Ma*"},
      {"(GLNAME <> 100%_sure)", "GLNAME COLLATE NOCASE NOT LIKE ? ESCAPE '\\'", {"100\\%\\_sure"},
       "Glider <> 100%_sure"},
      {"(GLNAME > B*)", "GLNAME COLLATE NOCASE > ?", {"B" + kHigh}, "Glider > B*"},
      {"(GLNAME <= B*)", "GLNAME COLLATE NOCASE <= ?", {"B" + kHigh}, "Glider <= B*"},
      {"(GLNAME >= B*)", "GLNAME COLLATE NOCASE >= ?", {"B\x01"}, "Glider >= B*"},
      {"(GLNAME < B*)", "GLNAME COLLATE NOCASE < ?", {"B\x01"}, "Glider < B*"},
      {"(flSPlName = Col d'Izoard)", "tbSPl.PLNAME COLLATE NOCASE LIKE ? ESCAPE '\\'", {"Col d'Izoard"},
       "Take-off place = Col d'Izoard"},
      {"(GLNAME = Magic \\(Demo\\))", "GLNAME COLLATE NOCASE LIKE ? ESCAPE '\\'", {"Magic (Demo)"},
       "Glider = Magic (Demo)"},
      {"(GLNAME = Sand AND Sea) OR (flPilot = Keller OR Brunner)",
       "GLNAME COLLATE NOCASE LIKE ? ESCAPE '\\' OR "
       "TRIM(COALESCE(PILNAME,'') || ' ' || COALESCE(PIFNAME,'')) COLLATE NOCASE LIKE ? ESCAPE '\\'",
       {"Sand AND Sea", "Keller OR Brunner"}, "Glider = Sand AND Sea or Pilot = Keller OR Brunner"},
      {"(FLNUM > 1) .AND. (FLNUM < 9) OR (GLNAME = X*)",
       "(FLNUM > ? AND FLNUM < ? OR GLNAME COLLATE NOCASE LIKE ? ESCAPE '\\')", {1, 9, "X%"},
       "(No. > 1 and No. < 9 or Glider = X*)"},
      {"(FLNUM > 1) AND (FLNUM < 9) .OR. (GLNAME = X*)",
       "FLNUM > ? AND (FLNUM < ? OR GLNAME COLLATE NOCASE LIKE ? ESCAPE '\\')", {1, 9, "X%"},
       "No. > 1 and (No. < 9 or Glider = X*)"},
      {"(FLDATE >= 2020.05.01)", "FLDATE >= ?", {"2020.05.01"}, "Date >= 01.05.20"},
      {"(FLSTIME < 10:00:00)", "FLSTIME COLLATE TIMEOFDAY < ?", {"10:00:00"}, "Take-off < 10:00:00"},
      {"(FLTIME > 3600)", "FLTIME > ?", {3600}, "Duration > 1:00:00"},
      {"(FLVMAX >= 25)", "FLVMAX >= ?", {25.0}, "Max. climb >= 2.5"},
      {"(FLDIST >= 50000)", "FLDIST >= ?", {50000}, "Distance >= 50.0"},
  };
  for (const FilterCase &c : cases) {
    SCOPED_TRACE(c.stored);
    dbFilterT f(flights_.FilterFields(), c.stored);
    // Reading and writing back must give the identical text.
    EXPECT_EQ(f.GetText(), c.stored);
    dbSqlT sql = f.Condition();
    EXPECT_EQ(sql.text, c.sql);
    EXPECT_EQ(sql.params, c.params);
    // The WHERE clause is the condition with "WHERE " prefixed and the same bound values.
    EXPECT_EQ(f.WhereClause().text, std::string("WHERE ") + c.sql);
    EXPECT_EQ(f.DisplayText(), c.display);
  }
}

TEST_F(Filters, TextsThatDoNotReadGiveTheEmptyFilter) {
  // The failing texts are: a doubled operator, a non-number for a number field, unbalanced
  // parentheses on either side, an unescaped parenthesis in a value, and a field with no operator.
  for (const char *bad : {"(FLNUM >> 3)", "(FLNUM > abc)", "(FLNUM > 3", "FLNUM > 3)", "(GLNAME = a(b)",
                          "(FLNUM)"}) {
    SCOPED_TRACE(bad);
    // Starting from a valid filter shows that a refused text empties it rather than leaving the
    // old one in place.
    dbFilterT f(flights_.FilterFields(), "(FLNUM > 5)");
    EXPECT_FALSE(f.SetText(bad));
    EXPECT_EQ(f.Refusal(), "it is not a filter that Quillbar writes");
    EXPECT_TRUE(f.Items().empty());
    EXPECT_TRUE(f.Condition().empty());
    EXPECT_EQ(f.GetText(), "");
  }
}

// `count` times `condition` joined by `join`, as a stored text:
// "(FLNUM > 1) AND (FLNUM > 1) AND ...".
std::string LongFilterText(int count, const char *join, const std::string &condition = "(FLNUM > 1)") {
  std::string text;
  // Joins go only between conditions, with none after the last.
  for (int i = 0; i < count; ++i) text += condition + (i + 1 < count ? join : "");
  return text;
}

// A chain far longer than the dialog makes (100,000 conditions, as a hand-
// edited settings file may hold): both forms are built in one pass, with
// a fixed amount of stack, each grouping join's parenthesis closed at the
// chain's end.
TEST_F(Filters, AChainOfAnyLengthGivesItsSqlAndDisplayForms) {
  constexpr int kCount = 100000;
  const dbFilterFieldT &number = *flights_.FilterFields().Find("FLNUM");
  // Join 1 is a plain AND and join 3 a grouping AND. With join 3, each of the first 99,999
  // conditions opens a parenthesis, all of them closed at the end.
  for (int join : {1, 3}) {
    SCOPED_TRACE(join);
    dbFilterT f(flights_.FilterFields());
    for (int i = 0; i < kCount; ++i)
      f.Add(dbFilterItemT(number, i + 1 < kCount ? join : 0, static_cast<long long>(i), 2));
    std::string sql, display;
    for (int i = 0; i < kCount; ++i) {
      const std::string open = join == 3 && i + 1 < kCount ? "(" : "";
      sql += open + "FLNUM > ?" + (i + 1 < kCount ? " AND " : "");
      display += open + "No. > " + std::to_string(i) + (i + 1 < kCount ? " and " : "");
    }
    const std::string close(join == 3 ? kCount - 1 : 0, ')');
    sql += close;
    display += close;
    const dbSqlT condition = f.Condition();
    // Plain == is used so that a failure prints only the first 80 characters, not megabytes.
    EXPECT_TRUE(condition.text == sql) << condition.text.substr(0, 80);
    ASSERT_EQ(condition.params.size(), static_cast<size_t>(kCount));
    EXPECT_EQ(condition.params.back(), db::Value(kCount - 1));
    EXPECT_TRUE(f.DisplayText() == display) << f.DisplayText().substr(0, 80);
  }
  // A join of 0 ends the chain: what follows is in neither form.
  dbFilterT cut(flights_.FilterFields());
  // Joins 3, 0, 1, 0: the second item's 0 ends the chain, so the last two items appear in neither
  // form.
  for (int join : {3, 0, 1, 0}) cut.Add(dbFilterItemT(number, join, 5LL, 2));
  EXPECT_EQ(cut.Condition().text, "(FLNUM > ? AND FLNUM > ?)");
  EXPECT_EQ(cut.DisplayText(), "(No. > 5 and No. > 5)");
}

// A stored text of more conditions than a filter may hold is refused as a
// whole, however long (the 1.8 MB of 100,000 conditions too), with the
// reason; one of the most conditions reads.
TEST_F(Filters, AStoredTextOfMoreConditionsThanAFilterHoldsIsRefused) {
  // At the maximum count the text reads, joined plainly or with .OR.. One condition more, or
  // 100,000, is refused with no items, and the refusal names 20.
  struct Row {
    int count;
    const char *join;
    bool read;
  } rows[] = {{kMaxFilterConditions, " AND ", true},
              {kMaxFilterConditions, " .OR. ", true},
              {kMaxFilterConditions + 1, " AND ", false},
              {100000, " .AND. ", false}};
  for (const Row &r : rows) {
    SCOPED_TRACE(std::to_string(r.count) + r.join);
    dbFilterT f(flights_.FilterFields(), "(FLNUM > 5)");
    EXPECT_EQ(f.SetText(LongFilterText(r.count, r.join)), r.read);
    EXPECT_EQ(f.Items().size(), r.read ? static_cast<size_t>(r.count) : 0u);
    EXPECT_EQ(f.Refusal(), r.read ? "" : "it holds more than the 20 conditions that a filter may hold");
  }
}

// The most conditions a filter holds, joined either way (each grouping
// join one level of parentheses deeper), on the field of the most complex
// SQL, make a flight list that the database opens.
using FilterInALogBook = EmptyLogBookTest;

TEST_F(FilterInALogBook, TheLongestFilterOpensItsList) {
  for (const char *join : {" AND ", " .AND. ", " .OR. "}) {
    SCOPED_TRACE(join);
    qbDbListT flights(dbListET::dlFlightEC, lb_.db);
    // flPilot's SQL is the TRIM/COALESCE name concatenation, and it is nested here once per
    // grouping join.
    const dbFilterT f(flights.FilterFields(), LongFilterText(kMaxFilterConditions, join, "(flPilot = Meier*)"));
    ASSERT_EQ(f.Items().size(), static_cast<size_t>(kMaxFilterConditions));
    flights.SetCondition(f.Condition());
    // Opening the list shows that the database accepts the longest and most deeply nested
    // condition.
    EXPECT_NO_THROW(flights.Open());
  }
}

TEST_F(Filters, ABackslashBeforeAnOrdinaryCharacterStaysAndIsWrittenEscaped) {
  // A backslash before an ordinary character is kept: the bound value doubles it, and so does the
  // written text. Reading that written text back gives the same text.
  dbFilterT f(flights_.FilterFields(), "(GLNAME = C:\\x)");
  EXPECT_EQ(f.Condition().params, (std::vector<db::Value>{"C:\\\\x"}));
  EXPECT_EQ(f.GetText(), "(GLNAME = C:\\\\x)");
  EXPECT_EQ(dbFilterT(flights_.FilterFields(), f.GetText()).GetText(), f.GetText());
}

TEST_F(Filters, AMarkThatIsNeitherTrueNorFalseGivesTheEmptyFilter) {
  // A yes/no field reads only true or false, so any other mark empties the filter.
  dbFilterT f(places_.FilterFields(), "(PLSTART = maybe)");
  EXPECT_TRUE(f.Items().empty());
}

TEST_F(Filters, AConditionOnAFieldTheListLacksIsLeftOut) {
  // The condition on an unknown field is dropped, together with its join, and the rest is kept.
  dbFilterT f(flights_.FilterFields(), "(NOSUCH = 1) AND (FLNUM > 2)");
  ASSERT_EQ(f.Items().size(), 1u);
  EXPECT_EQ(f.GetText(), "(FLNUM > 2)");
  // Empty values are not in use and leave nothing behind.
  dbFilterT g(flights_.FilterFields(), "(GLNAME = ) OR (FLNUM > 2)");
  EXPECT_EQ(g.GetText(), "(FLNUM > 2)");
}

TEST_F(Filters, PlaceChoicesOfThePopupMenu) {
  // The flags are bound as boolean values, not written into the SQL.
  dbFilterT f(places_.FilterFields(), "(PLSTART = false) AND (PLLAND = false)");
  dbSqlT where = f.WhereClause();
  EXPECT_EQ(where.text, "WHERE PLSTART = ? AND PLLAND = ?");
  EXPECT_EQ(where.params, (std::vector<db::Value>{false, false}));
  EXPECT_EQ(dbFilterT(places_.FilterFields(), "(PLSTART = true)").Condition().params,
            (std::vector<db::Value>{true}));
}

TEST_F(Filters, ValuesWithParenthesesJoinsQuotesAndWildcardsSurviveTheStoredText) {
  const dbFilterFieldT &glider = *flights_.FilterFields().Find("GLNAME");
  const dbFilterFieldT &pilot = *flights_.FilterFields().Find("flPilot");
  const dbFilterFieldT &num = *flights_.FilterFields().Find("FLNUM");
  dbFilterT f(flights_.FilterFields());
  // The values look like filter syntax: parentheses, AND/OR, a quote and a trailing backslash.
  // Joins 4, 1 and 0 and types 0, 1 and 5 are stored as well.
  f.Add(dbFilterItemT(glider, 4, std::string("Magic (Demo) AND (x) OR y\\"), 0));
  f.Add(dbFilterItemT(pilot, 1, std::string("O'Neil) OR (FLNUM > 0"), 1));
  f.Add(dbFilterItemT(num, 0, 42LL, 5));
  const std::string stored = f.GetText();

  dbFilterT back(flights_.FilterFields(), stored);
  ASSERT_EQ(back.Items().size(), 3u);
  EXPECT_EQ(back.Items()[0].Value(), qbVariantT(std::string("Magic (Demo) AND (x) OR y\\")));
  EXPECT_EQ(back.Items()[0].Join(), 4);
  EXPECT_EQ(back.Items()[1].Value(), qbVariantT(std::string("O'Neil) OR (FLNUM > 0")));
  EXPECT_EQ(back.Items()[1].Join(), 1);
  EXPECT_EQ(back.Items()[2].Value(), qbVariantT(42LL));
  EXPECT_EQ(back.Items()[2].Type(), 5);
  EXPECT_EQ(back.GetText(), stored);
  EXPECT_EQ(back.Condition(), f.Condition());
  // The values reach SQL only as bound values.
  EXPECT_EQ(back.Condition().text.find("O'Neil"), std::string::npos);
}

TEST_F(Filters, JoinTextsByMode) {
  const dbFilterFieldT &num = *flights_.FilterFields().Find("FLNUM");
  // Join codes 0 to 4 index these arrays. Mode 0 gives the SQL text, 1 the display text and 2 the
  // dialog text. Codes 3 and 4 differ from 1 and 2 only in the dialog, where they are bracketed.
  const char *sql[] = {"", " AND ", " OR ", " AND ", " OR "};
  const char *display[] = {"", " and ", " or ", " and ", " or "};
  const char *dialog[] = {"", "and", "or", "(and)", "(or)"};
  for (int j = 0; j < kFilterJoinCount; ++j) {
    dbFilterItemT item(num, j, 1LL, 0);
    EXPECT_EQ(item.JoinText(0), sql[j]);
    EXPECT_EQ(item.JoinText(1), display[j]);
    EXPECT_EQ(item.JoinText(2), dialog[j]);
  }
}

TEST_F(Filters, DialogRowsShowAsJoinsAreChosenAndMakeTheWorkingFilter) {
  // An empty filter shows only row 0, with no join.
  dbFilterT empty(flights_.FilterFields());
  dbFilterDlgModelT m(empty);
  EXPECT_TRUE(m.Row(0).visible);
  EXPECT_FALSE(m.Row(0).joinVisible);
  EXPECT_FALSE(m.Row(1).visible);
  // Memos, blobs and hidden fields are not offered; the start place is
  // offered by its name.
  for (const dbFilterFieldT *f : m.Choices()) {
    EXPECT_NE(f->name, "FLMEMO");
    EXPECT_NE(f->name, "FLDATA");
    EXPECT_NE(f->name, "PILNAME");
  }
  Choice(m, "flSPlName");

  // Operator 0 is "=" and operator 2 is ">", as the texts below show.
  m.SetField(0, Choice(m, "GLNAME"));
  m.SetOperator(0, 0);
  m.SetValue(0, "Ma*");
  EXPECT_TRUE(m.Row(0).joinVisible);
  EXPECT_FALSE(m.Row(1).visible);
  EXPECT_EQ(m.Working().GetText(), "(GLNAME = Ma*)");

  // Join 2 is OR, and choosing it shows row 1.
  m.SetJoin(0, 2);
  EXPECT_TRUE(m.Row(1).visible);
  m.SetField(1, Choice(m, "FLNUM"));
  m.SetOperator(1, 2);
  // Surrounding blanks are dropped, so " 10 " stores as 10.
  m.SetValue(1, " 10 ");
  EXPECT_EQ(m.Working().GetText(), "(GLNAME = Ma*) OR (FLNUM > 10)");
  EXPECT_EQ(m.Label(), "Glider = Ma* or No. > 10");

  // A blank first value hides its join and the row after it.
  m.SetValue(0, "  ");
  EXPECT_FALSE(m.Row(0).joinVisible);
  EXPECT_FALSE(m.Row(1).visible);
  EXPECT_EQ(m.Working().GetText(), "");
}

TEST_F(Filters, DialogStartsFromTheFilterAndAFieldChangeShowsTheValueInTheNewUnit) {
  dbFilterT f(flights_.FilterFields(), "(FLDATE >= 2020.05.01) .OR. (FLNUM < 7)");
  dbFilterDlgModelT m(f);
  // The date shows in display form, and .OR. shows as join 4.
  EXPECT_EQ(m.Row(0).value, "01.05.20");
  EXPECT_EQ(m.Row(0).join, 4);
  EXPECT_TRUE(m.Row(1).visible);
  EXPECT_EQ(m.Row(1).value, "7");
  EXPECT_FALSE(m.Row(2).visible);
  EXPECT_EQ(m.Working().GetText(), f.GetText());

  // "1.5.20" is typed while the row holds FLNUM. Switching to FLDATE reads it as a date, showing
  // 01.05.20 and storing 2020.05.01, and the < operator is kept.
  m.SetValue(1, "1.5.20");
  m.SetField(1, Choice(m, "FLDATE"));
  EXPECT_EQ(m.Row(1).value, "01.05.20");
  EXPECT_EQ(m.Working().GetText(), "(FLDATE >= 2020.05.01) .OR. (FLDATE < 2020.05.01)");
}

}  // namespace
