/*
 * Converts filters between three forms: the stored text, a bound SQL condition and the user's
 * display text. It also drives the three-row filter dialog. dbFilterT::SetText parses "(FIELD OP
 * VALUE)" groups into dbFilterItemT conditions, taking each join from the text between groups and
 * setting it on the condition before. GetText, Condition and DisplayText render the items back;
 * the last two go through WalkChain, so both stop at the first unlinked condition and close
 * grouping parentheses at the end. dbFilterDlgModelT keeps rows of field, operator and value, and
 * every setter updates row visibility and then rebuilds the working filter from the shown rows'
 * stored texts.
 */
#include "logbook/QBFltDlgModel.h"

#include <cctype>
#include <cmath>

#include "platform/db/DbDialect.h"
#include "platform/langmod/ULangLib.h"
#include "util/UNumText.h"
#include "util/UStrLib.h"

namespace {

// What a text bound compares with for "Ab*": the highest character (every
// text that begins with Ab lies below "Ab" + it) or character 1 (every
// longer text that begins with Ab lies above "Ab" + it).
const std::string kHighestChar = "\xF4\x8F\xBF\xBF";  // U+10FFFF
const std::string kLowestChar = "\x01";

// True for an empty text or one of only blanks and tabs; the dialog treats such a value as no
// value at all.
bool Blank(std::string_view s) {
  for (char c : s)
    if (c != ' ' && c != '\t') return false;
  return true;
}

// "\(", "\)" and "\\" for the characters that end or escape a stored condition.
std::string EscapeStored(std::string_view s) {
  std::string out;
  for (char c : s) {
    // Example: "a(b)" becomes "a\(b\)", so SetText's scan does not take the inner ")" as the end
    // of the condition.
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// The escapes of EscapeStored undone; a backslash before any other
// character stays as it is ("C:\x" reads "C:\x").
std::string UnescapeStored(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // The backslash is skipped only when one of the three escaped characters follows it; a
    // trailing backslash is copied as it is.
    if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == '(' || s[i + 1] == ')' || s[i + 1] == '\\')) ++i;
    out += s[i];
  }
  return out;
}

// Maps the variant's held type to a database value; a variant holding none of these four types
// gives a default-constructed db::Value.
db::Value BindValue(const qbVariantT &v, dbValueKindET kind) {
  if (const auto *i = std::get_if<long long>(&v)) return db::Value(*i);
  if (const auto *d = std::get_if<double>(&v)) {
    // A whole value typed for a whole-number field compares as a number either way.
    if (kind == dbValueKindET::vkIntegerEC && std::nearbyint(*d) == *d && std::fabs(*d) < 9e15)
      return db::Value(static_cast<long long>(*d));
    return db::Value(*d);
  }
  if (const auto *b = std::get_if<bool>(&v)) return db::Value(*b);
  if (const auto *s = std::get_if<std::string>(&v)) return db::Value(*s);
  return {};
}

// Why a stored filter text is refused: "it is not a filter that Quillbar
// writes", "it holds more than the %d conditions that a filter may hold".
constexpr int kTextUnreadable = 6477;
constexpr int kTextTooManyConditions = 6476;

// The join code a text between two stored conditions stands for; 0 when
// it names none.
int JoinCodeOf(std::string_view between) {
  // The first code whose stored join occurs anywhere in the text wins, so a text holding both "
  // AND " and " OR " reads as code 1; code 0's empty join is never tried.
  for (int code : {1, 2, 3, 4})
    if (between.find(FilterJoins()[static_cast<size_t>(code)]) != std::string_view::npos) return code;
  return 0;
}

}  // namespace

// Uses the field's name when labelId is 0; the second text is appended after "/", and "&" and "*"
// are then removed from the whole label.
std::string dbFilterFieldT::Label() const {
  std::string label = labelId ? GetLangStr(labelId) : name;
  if (labelId2) label += "/" + GetLangStr(labelId2);
  return RemoveChars(label, "&*");
}

// Linear search; when two fields share a name, the first in the vector is returned.
const dbFilterFieldT *dbFilterFieldsT::Find(std::string_view name) const {
  for (const dbFilterFieldT &f : fields)
    if (db::SameName(f.name, name)) return &f;
  return nullptr;
}

// The name is looked up without regard to case in the fixed table; both outputs are written on
// every path, a name not in the table getting the text converter and the text kind.
void FilterConverterFor(std::string_view name, const qbConverterT *&converter, dbValueKindET &kind) {
  struct EntryT {
    const char *field;
    const qbConverterT *converter;
    dbValueKindET kind;
  };
  static const EntryT table[] = {
      {"FLAMAX", &cnvAlti, dbValueKindET::vkIntegerEC},     {"FLAGAIN", &cnvAlti, dbValueKindET::vkIntegerEC},
      {"FLADIFF", &cnvAlti, dbValueKindET::vkIntegerEC},    {"FLVMIN", &cnvVario, dbValueKindET::vkRealEC},
      {"FLVMAX", &cnvVario, dbValueKindET::vkRealEC},       {"FLDIST", &cnvDist, dbValueKindET::vkIntegerEC},
      {"FLDATE", &cnvDate, dbValueKindET::vkDateEC},        {"FLSTIME", &cnvTime, dbValueKindET::vkTimeEC},
      {"FLTIME", &cnvDuration, dbValueKindET::vkIntegerEC}, {"FLNUM", &cnvInteger, dbValueKindET::vkIntegerEC},
      {"PLSTART", &cnvBoolean, dbValueKindET::vkBooleanEC}, {"PLLAND", &cnvBoolean, dbValueKindET::vkBooleanEC},
  };
  for (const EntryT &e : table)
    if (db::SameName(e.field, name)) {
      converter = e.converter;
      kind = e.kind;
      return;
    }
  converter = &cnvText;
  kind = dbValueKindET::vkTextEC;
}

const std::array<std::string, kFilterOperatorCount> &FilterOperators() {
  static const std::array<std::string, kFilterOperatorCount> ops = {"=", "<>", ">", ">=", "<", "<="};
  return ops;
}

const std::array<std::string, kFilterJoinCount> &FilterJoins() {
  static const std::array<std::string, kFilterJoinCount> joins = {"", " AND ", " OR ", " .AND. ", " .OR. "};
  return joins;
}

// On false `value` is left as it was. Booleans accept true, false, 1 and 0 in any case, with
// surrounding blanks trimmed; dates, times and text keep the text unchanged as a string.
bool ReadStoredFilterValue(dbValueKindET kind, std::string_view text, qbVariantT &value) {
  if (text.empty()) {
    value = {};
    return true;
  }
  switch (kind) {
    case dbValueKindET::vkIntegerEC:
      if (auto i = ParseIntDot(text)) {
        value = *i;
        return true;
      }
      return false;
    case dbValueKindET::vkRealEC:
      if (auto d = ParseFloatDot(text)) {
        value = *d;
        return true;
      }
      return false;
    case dbValueKindET::vkBooleanEC: {
      std::string t = LowerAscii(TrimStr(text));
      if (t == "true" || t == "1") value = true;
      else if (t == "false" || t == "0") value = false;
      else return false;
      return true;
    }
    default:
      value = std::string(text);
      return true;
  }
}

// ---------------------------------------------------------------- condition

dbFilterItemT::dbFilterItemT(const dbFilterFieldT &field, int join, qbVariantT value, int type)
    : field_(&field), join_(0), value_(std::move(value)), type_(type < 0 || type >= kFilterOperatorCount ? 0 : type) {
  // SetJoin clamps the join as the type is clamped above: a code outside 0 to 4 becomes 0.
  SetJoin(join);
}

void dbFilterItemT::SetJoin(int join) { join_ = join < 0 || join >= kFilterJoinCount ? 0 : join; }

// Only the empty variant and the empty string are out of use; any number or boolean is in use,
// including 0 and false.
bool dbFilterItemT::InUse() const {
  if (std::holds_alternative<std::monostate>(value_)) return false;
  const auto *s = std::get_if<std::string>(&value_);
  return !s || !s->empty();
}

std::string dbFilterItemT::OperatorText() const { return FilterOperators()[static_cast<size_t>(type_)]; }

std::string dbFilterItemT::ValueText() const {
  std::string text;
  if (!InUse()) return text;
  if (field_->converter)
    field_->converter->VariantToText(value_, text);
  else
    text = VariantPlainText(value_);
  return text;
}

// Codes 1 and 3 read as "and", 2 and 4 as "or". Modes 0 and 1 drop the grouping, and only mode 2
// marks it with parentheses around the item; e.g. join 4 in mode 2 gives "(" + the translated "or"
// + ")".
std::string dbFilterItemT::JoinText(int mode) const {
  const bool andJoin = join_ == 1 || join_ == 3;
  const bool grouping = join_ >= 3;
  if (join_ == 0) return {};
  switch (mode) {
    case 0: return andJoin ? " AND " : " OR ";
    case 1: return " " + GetLangStr(andJoin ? 4322 : 4323) + " ";
    default: {
      std::string item = TranslateStr(andJoin ? "{4322,and}" : "{4323,or}");
      return grouping ? "(" + item + ")" : item;
    }
  }
}

std::string dbFilterItemT::StoredText() const {
  if (!InUse()) return {};
  // Marks as the place choices write them: "(PLSTART = true)".
  const auto *mark = std::get_if<bool>(&value_);
  const std::string value = mark ? (*mark ? "true" : "false") : VariantPlainText(value_);
  // Only the value is escaped; the name and operator are written as they are, and SetText splits
  // the condition at their blanks. Example: FLNUM, ">", 100, join 1 gives "(FLNUM > 100) AND ".
  return "(" + field_->name + " " + OperatorText() + " " + EscapeStored(value) + ")" +
         FilterJoins()[static_cast<size_t>(join_)];
}

// Non-text fields bind the value through BindValue with the field's kind. Text fields turn "=" and
// "<>" into LIKE patterns and the four ordering operators into a bound with "*" replaced. The
// column is sqlExpr, or the field's name when sqlExpr is empty.
dbSqlT dbFilterItemT::ConditionSql() const {
  const std::string expr = field_->sqlExpr.empty() ? field_->name : field_->sqlExpr;
  if (field_->kind != dbValueKindET::vkTextEC) return {expr + " " + OperatorText() + " ?", {BindValue(value_, field_->kind)}};
  const std::string v = VariantPlainText(value_);
  if (type_ == 0 || type_ == 1) {
    // The user's "*" is the wildcard; "%", "_" and "\" of the value stand
    // for themselves.
    std::string pattern;
    // Example: "Ma*" gives the pattern "Ma%", and "50%_off" gives "50\%\_off".
    for (char c : v) {
      if (c == '*') {
        pattern += '%';
        continue;
      }
      if (c == '%' || c == '_' || c == '\\') pattern += '\\';
      pattern += c;
    }
    return {expr + (type_ == 0 ? " LIKE ? ESCAPE '\\'" : " NOT LIKE ? ESCAPE '\\'"), {db::Value(pattern)}};
  }
  // ">" and "<=" compare "Ab*" with Ab followed by the highest character,
  // ">=" and "<" with Ab followed by character 1.
  const std::string &wild = (type_ == 2 || type_ == 5) ? kHighestChar : kLowestChar;
  std::string bound;
  // Only "*" characters are replaced; e.g. "Ab*" with ">" binds "Ab" followed by kHighestChar, so
  // no text beginning with Ab lies above it.
  for (char c : v) bound += c == '*' ? wild : std::string(1, c);
  return {expr + " " + OperatorText() + " ?", {db::Value(bound)}};
}

std::string dbFilterItemT::ConditionDisplay() const { return Label() + " " + OperatorText() + " " + ValueText(); }

// ---------------------------------------------------------------- filter

dbFilterT::dbFilterT(const dbFilterFieldsT &fields, std::string_view text) : fields_(&fields) { SetText(text); }

// The refusal is cleared first. A text equal to the current stored form keeps the items and
// returns true. Otherwise the items are cleared before parsing, so every refusal leaves the filter
// empty, and the parsed items replace them only once the whole text has read.
bool dbFilterT::SetText(std::string_view text) {
  refusal_.clear();
  if (text == GetText()) return true;
  items_.clear();
  // Sets refusal_ and returns false, so each failing path can return it directly; only the
  // too-many text gets the limit filled in.
  const auto refuse = [this](int textId) {
    refusal_ = textId == kTextTooManyConditions ? FormatLangStr(textId, {kMaxFilterConditions}) : GetLangStr(textId);
    return false;
  };
  std::vector<dbFilterItemT> items;
  std::string between;  // the text since the last condition: its join
  size_t i = 0;
  // Text outside parentheses is collected into `between` as the next join; a ")" met there refuses
  // the text.
  while (i < text.size()) {
    if (text[i] == ')') return refuse(kTextUnreadable);
    if (text[i] != '(') {
      between += text[i++];
      continue;
    }
    // "(FIELD OP VALUE)": up to the next ")" that is not escaped.
    std::string word;
    bool closed = false;
    for (++i; i < text.size(); ++i) {
      const char c = text[i];
      // An escape pair is kept whole in the word, so an escaped ")" does not end it;
      // UnescapeStored undoes the escapes in the value part only.
      if (c == '\\' && i + 1 < text.size()) {
        word += c;
        word += text[++i];
      } else if (c == ')') {
        closed = true;
        ++i;
        break;
      } else if (c == '(') {
        return refuse(kTextUnreadable);
      } else {
        word += c;
      }
    }
    if (!closed) return refuse(kTextUnreadable);
    // The join is read from the text before this condition but belongs to the previous one, so it
    // is set on items.back() below. If this condition is then left out, that join is dropped, and
    // the previous kept condition takes the join that precedes the next kept one.
    const int pending = JoinCodeOf(between);
    between.clear();
    // An empty "()" is skipped.
    if (word.empty()) continue;
    // The name ends at the first blank and the operator at the second; the value is the rest,
    // blanks included. Example: "GLNAME = Ma Ta" gives GLNAME, "=" and "Ma Ta". Without a second
    // blank the value is empty, and the condition is left out below as not in use.
    const size_t nameEnd = word.find(' ');
    if (nameEnd == std::string::npos) return refuse(kTextUnreadable);
    const size_t opEnd = word.find(' ', nameEnd + 1);
    const std::string op = word.substr(nameEnd + 1, opEnd == std::string::npos ? std::string::npos : opEnd - nameEnd - 1);
    int type = -1;
    // The operator must equal one of the six texts exactly; since they all differ, at most one
    // matches.
    for (int t = kFilterOperatorCount - 1; t >= 0 && type < 0; --t)
      if (FilterOperators()[static_cast<size_t>(t)] == op) type = t;
    if (type < 0) return refuse(kTextUnreadable);
    const std::string valueText = opEnd == std::string::npos ? std::string() : UnescapeStored(word.substr(opEnd + 1));
    const dbFilterFieldT *field = fields_->Find(word.substr(0, nameEnd));
    if (!field) continue;  // a field this list does not have: the condition is left out
    qbVariantT value;
    if (!ReadStoredFilterValue(field->kind, valueText, value)) return refuse(kTextUnreadable);
    dbFilterItemT item(*field, 0, std::move(value), type);
    if (!item.InUse()) continue;
    // The limit is checked before adding, so the 21st condition in use refuses the whole text;
    // conditions that were left out do not count.
    if (items.size() == static_cast<size_t>(kMaxFilterConditions)) return refuse(kTextTooManyConditions);
    if (!items.empty()) items.back().SetJoin(pending);
    items.push_back(std::move(item));
  }
  items_ = std::move(items);
  return true;
}

std::string dbFilterT::GetText() const {
  std::string text;
  for (const dbFilterItemT &item : items_) text += item.StoredText();
  return text;
}

template <class Part>
size_t dbFilterT::WalkChain(Part part) const {
  size_t opened = 0;
  for (size_t i = 0; i < items_.size(); ++i) {
    const dbFilterItemT &item = items_[i];
    // A condition is linked only when a later one exists and its join is not 0. The walk stops
    // after the first unlinked one, so conditions after a join of 0 are in neither the SQL nor the
    // display, and the last condition's join is ignored.
    const bool linked = i + 1 < items_.size() && item.Join() != 0;
    const bool opens = linked && item.Join() >= 3;
    if (opens) ++opened;
    part(item, opens, linked);
    if (!linked) break;
  }
  return opened;
}

dbSqlT dbFilterT::Condition() const {
  dbSqlT sql;
  // Example: A with join 3, B with join 1, then C gives "(A AND B AND C)": the "(" opens before A,
  // and the one count returned closes it at the end.
  const size_t opened = WalkChain([&sql](const dbFilterItemT &item, bool opens, bool linked) {
    dbSqlT condition = item.ConditionSql();
    if (opens) sql.text += '(';
    sql.text += condition.text;
    if (linked) sql.text += item.JoinText(0);
    // Parameters are appended in the same order as their "?" places in the text.
    sql.params.insert(sql.params.end(), condition.params.begin(), condition.params.end());
  });
  sql.text.append(opened, ')');
  return sql;
}

dbSqlT dbFilterT::WhereClause() const {
  dbSqlT sql = Condition();
  if (!sql.empty()) sql.text = "WHERE " + sql.text;
  return sql;
}

std::string dbFilterT::DisplayText() const {
  std::string text;
  // Uses the same walk as Condition, with the translated joins of mode 1 and the same parentheses.
  const size_t opened = WalkChain([&text](const dbFilterItemT &item, bool opens, bool linked) {
    if (opens) text += '(';
    text += item.ConditionDisplay();
    if (linked) text += item.JoinText(1);
  });
  text.append(opened, ')');
  return text;
}

// ---------------------------------------------------------------- dialog model

dbFilterDlgModelT::dbFilterDlgModelT(const dbFilterT &filter)
    : working_(filter.Fields(), filter.GetText()) {
  // Choices are the offered names that Find resolves, in offered order; an offered name without a
  // field is skipped, so row field indexes refer to this resolved list.
  for (const std::string &name : filter.Fields().offered)
    if (const dbFilterFieldT *f = filter.Fields().Find(name)) choices_.push_back(f);
  // Only conditions in use fill rows, at most kRows of them. A condition whose field is not among
  // the choices leaves the row's field at -1. Joins are copied for rows 0 and 1 only, and values
  // are shown in the user's units.
  size_t row = 0;
  for (const dbFilterItemT &item : filter.Items()) {
    if (row >= rows_.size()) break;
    if (!item.InUse()) continue;
    RowT &r = rows_[row];
    for (size_t c = 0; c < choices_.size(); ++c)
      if (choices_[c] == &item.Field()) r.field = static_cast<int>(c);
    r.op = item.Type();
    r.value = item.ValueText();
    if (row < 2) r.join = item.Join();
    ++row;
  }
  UpdateVisibility();
  // Recompute replaces the working copy read from filter's text with the one the rows make, so it
  // holds only what the shown rows give.
  Recompute();
}

// Row 0 always shows; each later row shows when the row before shows its join and has one chosen.
// A join shows when its row shows, its value is not blank and a row follows. Rows go in order
// because each depends on the one before; e.g. a blank value in row 0 hides rows 1 and 2, even
// with their joins still chosen.
void dbFilterDlgModelT::UpdateVisibility() {
  rows_[0].visible = true;
  for (size_t r = 0; r < rows_.size(); ++r) {
    RowT &row = rows_[r];
    if (r > 0) row.visible = rows_[r - 1].joinVisible && rows_[r - 1].join > 0;
    row.joinVisible = r + 1 < rows_.size() && row.visible && !Blank(row.value);
  }
}

// Rows that are hidden or lack a field, operator or value are skipped, and a hidden join is
// written as 0. Each row's text goes through its field's converter, so each chosen field needs
// one. A value the converter leaves empty gives no stored text, and SetText reads the joined texts
// back.
void dbFilterDlgModelT::Recompute() {
  std::string text;
  for (size_t r = 0; r < rows_.size(); ++r) {
    const RowT &row = rows_[r];
    if (!row.visible || row.field < 0 || row.op < 0 || Blank(row.value)) continue;
    const dbFilterFieldT &field = *choices_[static_cast<size_t>(row.field)];
    qbVariantT value;
    field.converter->TextToVariant(TrimStr(row.value), value);
    const int join = row.joinVisible ? row.join : 0;
    text += dbFilterItemT(field, join, std::move(value), row.op).StoredText();
  }
  working_.SetText(text);
}

// An index outside the choices sets -1. With a field and a non-blank value, the text is read by
// the new field's converter and written back by it.
void dbFilterDlgModelT::SetField(int row, int choice) {
  RowT &r = rows_.at(static_cast<size_t>(row));
  r.field = choice >= 0 && choice < static_cast<int>(choices_.size()) ? choice : -1;
  if (r.field >= 0 && !Blank(r.value)) {
    // The value shown in the new field's unit.
    const qbConverterT &cnv = *choices_[static_cast<size_t>(r.field)]->converter;
    qbVariantT value;
    cnv.TextToVariant(TrimStr(r.value), value);
    cnv.VariantToText(value, r.value);
  }
  UpdateVisibility();
  Recompute();
}

void dbFilterDlgModelT::SetOperator(int row, int op) {
  // An operator outside 0 to 5 is kept as -1, which Recompute skips; visibility does not depend on
  // the operator, so it is not updated.
  rows_.at(static_cast<size_t>(row)).op = op >= 0 && op < kFilterOperatorCount ? op : -1;
  Recompute();
}

void dbFilterDlgModelT::SetValue(int row, std::string value) {
  rows_.at(static_cast<size_t>(row)).value = std::move(value);
  UpdateVisibility();
  Recompute();
}

void dbFilterDlgModelT::SetJoin(int row, int join) {
  // Only rows 0 and 1 take a join; other rows are ignored. A code outside 0 to 4 becomes 0, which
  // hides the rows after this one.
  if (row < 0 || row >= kRows - 1) return;
  rows_[static_cast<size_t>(row)].join = join >= 0 && join < kFilterJoinCount ? join : 0;
  UpdateVisibility();
  Recompute();
}
