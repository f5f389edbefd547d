#include "platform/db/DbField.h"

#include <algorithm>
#include <cmath>

#include "platform/db/DbDatabase.h"
#include "util/UNumText.h"

namespace db {

namespace {

bool IEquals(std::string_view a, std::string_view b) { return SameName(a, b); }

// The first `chars` characters of a UTF-8 text ("Zürich" cut to 2 is "Zü").
std::string CutToChars(const std::string &s, int chars) {
  if (chars <= 0) return s;
  size_t i = 0;
  int n = 0;
  while (i < s.size()) {
    if (n == chars) return s.substr(0, i);
    auto c = static_cast<unsigned char>(s[i]);
    size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    i = std::min(s.size(), i + len);
    ++n;
  }
  return s;
}

std::optional<bool> TextToBool(std::string_view t) {
  if (IEquals(t, "true") || t == "1") return true;
  if (IEquals(t, "false") || t == "0") return false;
  return std::nullopt;
}

int DefaultWidth(const ColumnType &t) {
  switch (t.type) {
    case FieldType::String: return t.size > 0 ? t.size : 20;
    case FieldType::SmallInt: return 6;
    case FieldType::Boolean: return 5;
    default: return 10;
  }
}

FieldAlignment DefaultAlignment(const ColumnType &t) {
  switch (t.type) {
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::Float: return FieldAlignment::Right;
    default: return FieldAlignment::Left;
  }
}

}  // namespace

// -------------------------------------------------------------------- Field

Field::Field(DataSet *owner, int column, std::string name, ColumnType type)
    : owner_(owner),
      column_(column),
      name_(std::move(name)),
      type_(type),
      alignment_(DefaultAlignment(type)),
      width_(DefaultWidth(type)) {}

void Field::Retype(int column, ColumnType type) {
  column_ = column;
  type_ = type;
}

Value Field::AsValue() const { return owner_->ReadColumn(column_); }

bool Field::IsNull() const { return AsValue().IsNull(); }

long long Field::AsInteger() const {
  Value v = AsValue();
  if (v.kind() == Value::Kind::Text && type_.type == FieldType::Boolean)
    return TextToBool(v.Data()).value_or(false) ? 1 : 0;
  try {
    return v.AsInteger();
  } catch (const EDatabaseError &e) {
    throw EDatabaseError(std::string(e.what()) + " (field " + name_ + ")");
  }
}

double Field::AsFloat() const {
  try {
    return AsValue().AsFloat();
  } catch (const EDatabaseError &e) {
    throw EDatabaseError(std::string(e.what()) + " (field " + name_ + ")");
  }
}

bool Field::AsBoolean() const {
  Value v = AsValue();
  switch (v.kind()) {
    case Value::Kind::Null: return false;
    case Value::Kind::Integer: return v.AsInteger() != 0;
    case Value::Kind::Float: return v.AsFloat() != 0;
    case Value::Kind::Text:
      if (auto b = TextToBool(v.Data())) return *b;
      break;
    case Value::Kind::Bytes: break;
  }
  throw EDatabaseError("'" + v.AsText() + "' is not a valid boolean value (field " + name_ + ").");
}

std::string Field::AsString() const {
  if (type_.type == FieldType::Boolean) {
    Value v = AsValue();
    if (v.IsNull()) return {};
    return AsBoolean() ? "True" : "False";
  }
  return AsValue().AsText();
}

Value Field::Convert(const Value &v) const {
  if (v.IsNull()) return v;
  auto outOfRange = [&](long long x) {
    return EDatabaseError("The value " + IntToStrDot(x) + " is out of range for field " + name_ + ".");
  };
  try {
    switch (type_.type) {
      case FieldType::Integer: {
        long long x = v.AsInteger();
        if (x < -2147483648LL || x > 2147483647LL) throw outOfRange(x);
        return Value(x);
      }
      case FieldType::SmallInt: {
        long long x = v.AsInteger();
        if (x < -32768 || x > 32767) throw outOfRange(x);
        return Value(x);
      }
      case FieldType::Float: {
        double x = v.AsFloat();
        if (!std::isfinite(x))
          throw EDatabaseError("'" + v.AsText() + "' is not a valid floating point value.");
        return Value(x);
      }
      case FieldType::Boolean: {
        if (v.IsNumber()) return Value(v.AsFloat() != 0);
        if (v.kind() == Value::Kind::Text)
          if (auto b = TextToBool(v.Data())) return Value(*b);
        throw EDatabaseError("'" + v.AsText() + "' is not a valid boolean value.");
      }
      case FieldType::String: return Value(CutToChars(v.AsText(), type_.size));
      case FieldType::Memo: {
        std::string t = v.AsText();
        return t.empty() ? Value() : Value(std::move(t));
      }
      case FieldType::Blob: {
        if (v.Data().empty() && !v.IsNumber()) return Value();
        return Value::Blob(v.AsText());
      }
      case FieldType::Variant: return v;
    }
  } catch (const EDatabaseError &e) {
    std::string msg = e.what();
    if (msg.find("field " + name_) == std::string::npos) msg += " (field " + name_ + ")";
    throw EDatabaseError(msg);
  }
  return v;
}

void Field::SetValue(const Value &v) {
  DataSetState s = owner_->State();
  if (s != DataSetState::Edit && s != DataSetState::Insert)
    throw EDatabaseError("The " + owner_->Describe() + " is not in edit or insert mode (field " + name_ +
                         ").");
  owner_->WriteColumn(column_, Convert(v));
}

int Field::Index() const {
  const auto &order = owner_->order_;
  auto it = std::find(order.begin(), order.end(), this);
  return static_cast<int>(it - order.begin());
}

void Field::SetIndex(int index) {
  auto &order = owner_->order_;
  int from = Index();
  index = std::clamp(index, 0, static_cast<int>(order.size()) - 1);
  if (from == index) return;
  order.erase(order.begin() + from);
  order.insert(order.begin() + index, this);
}

std::string Field::TextFor(bool displayText) const {
  std::string text = AsString();
  if (OnGetText) OnGetText(const_cast<Field &>(*this), text, displayText);
  return text;
}

std::string Field::DisplayText() const { return TextFor(true); }

std::string Field::Text() const { return TextFor(false); }

void Field::SetText(const std::string &text) {
  if (OnSetText)
    OnSetText(*this, text);
  else
    SetString(text);
}

// ------------------------------------------------------------------ DataSet

DataSet::DataSet(Database &db) : db_(&db) { db_->Attach(this); }

DataSet::~DataSet() {
  if (db_) db_->Detach(this);
}

void DataSet::DatabaseGone() {
  state_ = DataSetState::Inactive;
  eof_ = bof_ = true;
  db_ = nullptr;
}

Database &DataSet::GetDatabase() const {
  if (!db_) throw EDatabaseError("The database of the " + Describe() + " no longer exists.");
  return *db_;
}

Field &DataSet::FieldAt(int index) const {
  if (index < 0 || index >= FieldCount())
    throw EDatabaseError("The " + Describe() + " has no field number " + IntToStrDot(index) + ".");
  return *order_[static_cast<size_t>(index)];
}

Field *DataSet::FindField(std::string_view name) const {
  for (const auto &f : fields_)
    if (IEquals(f->FieldName(), name)) return f.get();
  return nullptr;
}

Field &DataSet::FieldByName(std::string_view name) const {
  if (Field *f = FindField(name)) return *f;
  throw EDatabaseError("The " + Describe() + " has no field '" + std::string(name) + "'.");
}

std::vector<Field *> DataSet::FieldsByNames(std::string_view names) const {
  std::vector<Field *> out;
  size_t start = 0;
  while (start <= names.size()) {
    size_t end = names.find(';', start);
    if (end == std::string_view::npos) end = names.size();
    std::string_view one = names.substr(start, end - start);
    while (!one.empty() && one.front() == ' ') one.remove_prefix(1);
    while (!one.empty() && one.back() == ' ') one.remove_suffix(1);
    if (!one.empty()) out.push_back(&FieldByName(one));
    start = end + 1;
  }
  return out;
}

void DataSet::BindFields(const std::vector<ColumnSpec> &columns) {
  std::vector<std::unique_ptr<Field>> fields;
  for (size_t i = 0; i < columns.size(); ++i) {
    const auto &column = columns[i];
    std::unique_ptr<Field> kept;
    for (auto &old : fields_)
      if (old && IEquals(old->FieldName(), column.name)) {
        kept = std::move(old);
        break;
      }
    if (kept)
      kept->Retype(static_cast<int>(i), column.type);
    else
      kept.reset(new Field(this, static_cast<int>(i), column.name, column.type));
    fields.push_back(std::move(kept));
  }
  // Display order: the kept fields as they were, the new ones after them.
  std::vector<Field *> order;
  for (Field *f : order_)
    for (auto &nf : fields)
      if (nf.get() == f) order.push_back(f);
  for (auto &nf : fields)
    if (std::find(order.begin(), order.end(), nf.get()) == order.end()) order.push_back(nf.get());
  fields_ = std::move(fields);
  order_ = std::move(order);
}

}  // namespace db
