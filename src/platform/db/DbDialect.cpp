#include "platform/db/DbDialect.h"
#include "util/UStrLib.h"

#include <algorithm>
#include <cctype>

#include "platform/db/DbValue.h"
#include "util/UNumText.h"

namespace db {

namespace {

bool IEquals(std::string_view a, std::string_view b) { return SameName(a, b); }

enum class Tok { Space, Comment, Word, Number, String, Ident, Punct };

struct Token {
  Tok kind;
  std::string text;
};

bool IsWordStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool IsWordChar(unsigned char c) { return IsWordStart(c) || std::isdigit(c) || c == '$'; }

// Splits a statement into tokens; an unterminated quote or comment runs to
// the end of the text (the engine reports it).
std::vector<Token> Tokenize(std::string_view s) {
  std::vector<Token> out;
  size_t i = 0;
  auto take = [&](Tok k, size_t end) {
    out.push_back({k, std::string(s.substr(i, end - i))});
    i = end;
  };
  auto quoted = [&](char close) {
    size_t j = i + 1;
    while (j < s.size()) {
      if (s[j] == close) {
        // '' and "" stand for one quote inside the text.
        if (close != ']' && j + 1 < s.size() && s[j + 1] == close) {
          j += 2;
          continue;
        }
        return j + 1;
      }
      ++j;
    }
    return s.size();
  };
  while (i < s.size()) {
    auto c = static_cast<unsigned char>(s[i]);
    if (std::isspace(c)) {
      size_t j = i;
      while (j < s.size() && std::isspace(static_cast<unsigned char>(s[j]))) ++j;
      take(Tok::Space, j);
    } else if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
      size_t j = s.find('\n', i);
      take(Tok::Comment, j == std::string_view::npos ? s.size() : j);
    } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      size_t j = s.find("*/", i + 2);
      take(Tok::Comment, j == std::string_view::npos ? s.size() : j + 2);
    } else if (c == '\'') {
      take(Tok::String, quoted('\''));
    } else if (c == '"') {
      take(Tok::Ident, quoted('"'));
    } else if (c == '`') {
      take(Tok::Ident, quoted('`'));
    } else if (c == '[') {
      take(Tok::Ident, quoted(']'));
    } else if (IsWordStart(c)) {
      size_t j = i;
      while (j < s.size() && IsWordChar(static_cast<unsigned char>(s[j]))) ++j;
      take(Tok::Word, j);
    } else if (std::isdigit(c) || (c == '.' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
      size_t j = i;
      while (j < s.size() && (std::isdigit(static_cast<unsigned char>(s[j])) || s[j] == '.')) ++j;
      if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
        size_t k = j + 1;
        if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
        if (k < s.size() && std::isdigit(static_cast<unsigned char>(s[k]))) {
          j = k;
          while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
        }
      }
      take(Tok::Number, j);
    } else {
      take(Tok::Punct, i + 1);
    }
  }
  return out;
}

bool Significant(const Token &t) { return t.kind != Tok::Space && t.kind != Tok::Comment; }

bool IsWord(const Token &t, std::string_view w) { return t.kind == Tok::Word && IEquals(t.text, w); }

std::string Join(const std::vector<Token> &toks, size_t from = 0, size_t to = std::string::npos) {
  std::string r;
  to = std::min(to, toks.size());
  for (size_t i = from; i < to; ++i) r += toks[i].text;
  return r;
}

// Indices of the significant tokens, in order.
std::vector<size_t> SignificantIndices(const std::vector<Token> &toks) {
  std::vector<size_t> idx;
  for (size_t i = 0; i < toks.size(); ++i)
    if (Significant(toks[i])) idx.push_back(i);
  return idx;
}

// "BLOBCOMPRESSIONALGORITHM ZLIB BLOBCOMPRESSIONMODE 1" -> "ZLIB1";
// "BLOBCOMPRESSIONALGORITHM NONE [BLOBCOMPRESSIONMODE n]" -> nothing; "MEMO"
// as a column type -> "MEMO TEXT".
void TranslateColumnTypes(std::vector<Token> &toks) {
  auto sig = SignificantIndices(toks);
  std::vector<bool> drop(toks.size(), false);
  for (size_t k = 0; k < sig.size(); ++k) {
    Token &t = toks[sig[k]];
    if (IsWord(t, "BLOBCOMPRESSIONALGORITHM") && k + 1 < sig.size()) {
      Token &algo = toks[sig[k + 1]];
      bool hasMode = k + 3 < sig.size() && IsWord(toks[sig[k + 2]], "BLOBCOMPRESSIONMODE") &&
                     toks[sig[k + 3]].kind == Tok::Number;
      size_t last = hasMode ? k + 3 : k + 1;
      if (IsWord(algo, "ZLIB")) {
        std::string level = hasMode ? toks[sig[k + 3]].text : "1";
        if (level.size() != 1 || !std::isdigit(static_cast<unsigned char>(level[0]))) continue;
        t.text = "ZLIB" + level;
      } else if (IsWord(algo, "NONE")) {
        t.text.clear();
        if (sig[k] > 0 && toks[sig[k] - 1].kind == Tok::Space) drop[sig[k] - 1] = true;
      } else {
        continue;  // an algorithm the engine does not have: left for the engine to refuse
      }
      for (size_t m = sig[k] + 1; m <= sig[last]; ++m) drop[m] = true;
      k = last;
    } else if (IsWord(t, "MEMO") && k > 0 &&
               (toks[sig[k - 1]].kind == Tok::Word || toks[sig[k - 1]].kind == Tok::Ident) &&
               !(k + 1 < sig.size() && IsWord(toks[sig[k + 1]], "TEXT"))) {
      t.text += " TEXT";
    }
  }
  std::vector<Token> kept;
  for (size_t i = 0; i < toks.size(); ++i)
    if (!drop[i]) kept.push_back(std::move(toks[i]));
  toks = std::move(kept);
}

// Removes a trailing ";" (with the blanks around it) and returns it, so a
// clause can be appended before it.
std::string CutTail(std::vector<Token> &toks) {
  std::string tail;
  while (!toks.empty() && !Significant(toks.back())) toks.pop_back();
  if (!toks.empty() && toks.back().kind == Tok::Punct && toks.back().text == ";") {
    toks.pop_back();
    tail = ";";
    while (!toks.empty() && !Significant(toks.back())) toks.pop_back();
  }
  return tail;
}

std::string UnquoteName(const Token &t) {
  if (t.kind == Tok::Ident && t.text.size() >= 2) return t.text.substr(1, t.text.size() - 2);
  return t.text;
}

}  // namespace

ColumnType ParseColumnType(std::string_view declared) {
  ColumnType ct;
  auto toks = Tokenize(declared);
  auto sig = SignificantIndices(toks);
  if (sig.empty()) return ct;
  std::string first = UpperAscii(toks[sig[0]].text);
  if (first == "INTEGER" || first == "INT" || first == "LARGEINT")
    ct.type = FieldType::Integer;
  else if (first == "SMALLINT")
    ct.type = FieldType::SmallInt;
  else if (first == "CHAR" || first == "VARCHAR") {
    ct.type = FieldType::String;
    if (sig.size() >= 4 && toks[sig[1]].text == "(" && toks[sig[2]].kind == Tok::Number &&
        toks[sig[3]].text == ")")
      ct.size = static_cast<int>(StrToIntDotDef(toks[sig[2]].text, 0));
  } else if (first == "FLOAT" || first == "DOUBLE" || first == "REAL")
    ct.type = FieldType::Float;
  else if (first == "BOOLEAN" || first == "LOGICAL")
    ct.type = FieldType::Boolean;
  else if (first == "MEMO")
    ct.type = FieldType::Memo;
  else if (first == "BLOB")
    ct.type = FieldType::Blob;
  if (ct.type == FieldType::Memo || ct.type == FieldType::Blob) {
    for (size_t k = 1; k < sig.size(); ++k) {
      std::string w = UpperAscii(toks[sig[k]].text);
      if (w.size() == 5 && w.compare(0, 4, "ZLIB") == 0 && std::isdigit(static_cast<unsigned char>(w[4]))) {
        ct.compressed = true;
        ct.level = w[4] - '0';
      }
    }
  }
  return ct;
}

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && UpperAscii(a) == UpperAscii(b);
}

bool IsPlainIdentifier(std::string_view name) {
  if (name.empty() || name.size() > 128) return false;
  auto c0 = static_cast<unsigned char>(name[0]);
  if (!(std::isalpha(c0) || c0 == '_') || c0 >= 0x80) return false;
  return std::all_of(name.begin(), name.end(), [](char ch) {
    auto c = static_cast<unsigned char>(ch);
    return c < 0x80 && (std::isalnum(c) || c == '_');
  });
}

std::string QuoteIdentifier(std::string_view name) {
  if (!IsPlainIdentifier(name))
    throw EDatabaseError("'" + std::string(name) + "' is not a valid table, column or index name.");
  return "\"" + std::string(name) + "\"";
}

std::string StoredIndexName(std::string_view table, std::string_view index) {
  return UpperAscii(table) + "_" + UpperAscii(index);
}

std::vector<std::string> TranslateSql(std::string_view sql) {
  auto toks = Tokenize(sql);
  auto sig = SignificantIndices(toks);
  if (sig.empty()) return {Join(toks)};
  // Column types occur only where tables are made or changed.
  if (sig.size() >= 2 && (IsWord(toks[sig[0]], "CREATE") || IsWord(toks[sig[0]], "ALTER")) &&
      IsWord(toks[sig[1]], "TABLE")) {
    TranslateColumnTypes(toks);
    sig = SignificantIndices(toks);
  }

  // SELECT TOP n[,first] ... -> SELECT ... LIMIT n OFFSET first-1
  if (sig.size() >= 3 && IsWord(toks[sig[0]], "SELECT") && IsWord(toks[sig[1]], "TOP") &&
      toks[sig[2]].kind == Tok::Number) {
    auto count = ParseIntDot(toks[sig[2]].text);
    size_t last = 2;
    long long first = 1;
    if (sig.size() >= 5 && toks[sig[3]].text == "," && toks[sig[4]].kind == Tok::Number) {
      first = StrToIntDotDef(toks[sig[4]].text, 1);
      last = 4;
    }
    if (count && *count >= 0) {
      // Drop "TOP n[,first]" and the blank after it.
      size_t end = sig[last] + 1;
      if (end < toks.size() && toks[end].kind == Tok::Space) ++end;
      toks.erase(toks.begin() + static_cast<long>(sig[1]), toks.begin() + static_cast<long>(end));
      std::string tail = CutTail(toks);
      std::string limit = " LIMIT " + IntToStrDot(*count);
      if (first > 1) limit += " OFFSET " + IntToStrDot(first - 1);
      return {Join(toks) + limit + tail};
    }
  }

  // ALTER TABLE t ADD (def, def) -> one ALTER TABLE t ADD COLUMN def each.
  if (sig.size() >= 5 && IsWord(toks[sig[0]], "ALTER") && IsWord(toks[sig[1]], "TABLE") &&
      IsWord(toks[sig[3]], "ADD") && !IsWord(toks[sig[4]], "COLUMN")) {
    std::string head = Join(toks, 0, sig[3]) + "ADD COLUMN ";
    std::string tail = CutTail(toks);
    sig = SignificantIndices(toks);
    size_t from = sig[4];
    size_t to = toks.size();
    if (toks[sig[4]].text == "(" && toks[sig.back()].text == ")") {
      from = sig[4] + 1;
      to = sig.back();
    }
    std::vector<std::string> out;
    int depth = 0;
    size_t start = from;
    for (size_t i = from; i <= to; ++i) {
      bool end = i == to;
      if (!end && toks[i].kind == Tok::Punct) {
        if (toks[i].text == "(") ++depth;
        if (toks[i].text == ")") --depth;
        end = depth == 0 && toks[i].text == ",";
      }
      if (end) {
        std::string def = Join(toks, start, i);
        size_t a = def.find_first_not_of(" \t\r\n");
        size_t b = def.find_last_not_of(" \t\r\n");
        if (a != std::string::npos) out.push_back(head + def.substr(a, b - a + 1) + tail);
        start = i + 1;
      }
    }
    if (!out.empty()) return out;
  }

  // CREATE [UNIQUE] INDEX name ON table -> the stored, per-table name.
  {
    size_t k = 0;
    if (IsWord(toks[sig[k]], "CREATE")) {
      ++k;
      if (k < sig.size() && IsWord(toks[sig[k]], "UNIQUE")) ++k;
      if (k + 3 < sig.size() && IsWord(toks[sig[k]], "INDEX") && IsWord(toks[sig[k + 2]], "ON") &&
          (toks[sig[k + 1]].kind == Tok::Word || toks[sig[k + 1]].kind == Tok::Ident) &&
          (toks[sig[k + 3]].kind == Tok::Word || toks[sig[k + 3]].kind == Tok::Ident)) {
        std::string index = UnquoteName(toks[sig[k + 1]]);
        std::string table = UnquoteName(toks[sig[k + 3]]);
        if (IsPlainIdentifier(index) && IsPlainIdentifier(table))
          toks[sig[k + 1]].text = QuoteIdentifier(StoredIndexName(table, index));
      }
    }
  }
  return {Join(toks)};
}

}  // namespace db
