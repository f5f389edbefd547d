/*
 * Keeps one process-wide language state (the primary and secondary modules, the character set
 * taken from the primary one, and a ring of text buffers) that every function here reads through
 * State(). InitLanguage, ReleaseLanguage and SetPrimaryLangModule replace modules and then call
 * ApplyCharset, so the character set follows the new primary module. GetLangStr looks a number up
 * in the primary, then the secondary module, and expands the result from the primary.
 * TranslateText and TranslateStr run the same expansion over any text: MatchAt recognises each
 * placeholder at a brace, and passes repeat while a pass changes something.
 */
#include "platform/langmod/ULangLib.h"

#include <array>
#include <cerrno>
#include <cstring>

#include "platform/langmod/RuntimeFiles.h"
#include "util/USafeFormat.h"
#include "util/UStrLib.h"
#include "util/UUserDialogs.h"

namespace {

// The ring keeps the texts handed out by GetLangStrP; ringIndex is the slot written last.
struct LanguageStateT {
  std::unique_ptr<LangModuleCT> primary;
  std::unique_ptr<LangModuleCT> secondary;
  int charset = 1;
  int codePage = 0;
  std::array<std::string, 20> ring;
  std::size_t ringIndex = 0;
};

// A function-local static is built on its first call, so the state exists whenever any function
// here first needs it.
LanguageStateT &State() {
  static LanguageStateT state;
  return state;
}

// Resetting first means that dropping or replacing a module with id 1041 brings the values back to
// 1 and 0.
void ApplyCharset() {
  LanguageStateT &st = State();
  st.charset = 1;
  st.codePage = 0;
  if (st.primary && st.primary->LanguageId() == 1041) {
    st.codePage = 932;
    st.charset = 128;
  }
}

// One placeholder found at text[begin, end).
struct PlaceholderT {
  std::size_t begin = 0, end = 0;
  long id = 0;    // above 65535 when the number is too long for a text number
  // -1 when no part is given; "{69:1}" gives 1.
  long part = -1;
  // A view into the scanned text, valid only while that text is unchanged.
  std::string_view def;
};

// Reads a run of digits; values beyond 99999999 saturate there.
long ReadNumber(std::string_view s, std::size_t &i) {
  long v = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    // Digits are consumed to the end of the run, but accumulation stops once v reaches 100000000,
    // so a long cannot overflow: "1234567890" reads as 123456789.
    if (v < 100000000) v = v * 10 + (s[i] - '0');
    ++i;
  }
  return v;
}

// The placeholder starting at s[at] == '{', as the pattern
// \{(\d+):?(\d+)?(,[^}]*)?\} would match it there.
bool MatchAt(std::string_view s, std::size_t at, PlaceholderT &ph) {
  std::size_t i = at + 1;
  // A brace not followed by a digit ("{x}", or a brace at the end) starts no placeholder.
  if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
  ph.begin = at;
  ph.id = ReadNumber(s, i);
  ph.part = -1;
  ph.def = {};
  // The colon is optional and may stand alone: "{69:}" matches with no part.
  if (i < s.size() && s[i] == ':') ++i;
  if (i < s.size() && s[i] >= '0' && s[i] <= '9') ph.part = ReadNumber(s, i);
  if (i < s.size() && s[i] == ',') {
    std::size_t close = s.find('}', i);
    // A comma without a closing brace is no placeholder; the default may hold any character but
    // '}'.
    if (close == std::string_view::npos) return false;
    ph.def = s.substr(i + 1, close - i - 1);
    i = close;
  }
  if (i >= s.size() || s[i] != '}') return false;
  ph.end = i + 1;
  return true;
}

const LangModuleCT *ModuleOrPrimary(const LangModuleCT *module) {
  return module ? module : State().primary.get();
}

}  // namespace

bool InitLanguage(const std::string &primaryName, const std::string &secondaryName) {
  LanguageStateT &st = State();
  bool ok = true;
  // Every named module that fails clears the shared flag, so one failure makes the whole result
  // false.
  auto load = [&ok](const std::string &name) -> std::unique_ptr<LangModuleCT> {
    if (name.empty()) return nullptr;
    LangLoadErrorT error;
    std::unique_ptr<LangModuleCT> module;
    if (auto path = ResolveRuntimeFile(name, RuntimeFileKindET::rfLanguageEC))
      module = LangModuleCT::LoadFile(*path, &error);
    else
      error = {ENOENT, std::strerror(ENOENT)};
    if (!module) {
      ok = false;
      ShowMessage(SafeFormat("Could not load language resource file '%s'!\r\rError %d: %s",
                             {name, error.code, error.text}),
                  MsgIconET::miErrorEC);
    }
    return module;
  };
  // Both modules are assigned even when loading fails, so a failed name leaves null where a module
  // was before.
  st.primary = load(primaryName);
  st.secondary = load(secondaryName);
  ApplyCharset();
  return ok;
}

void ReleaseLanguage() {
  LanguageStateT &st = State();
  st.primary.reset();
  st.secondary.reset();
  ApplyCharset();
}

void SetPrimaryLangModule(std::unique_ptr<LangModuleCT> module) {
  State().primary = std::move(module);
  ApplyCharset();
}

const LangModuleCT *PrimaryLangModule() { return State().primary.get(); }
int LangCharset() { return State().charset; }
int LangCodePage() { return State().codePage; }

std::size_t LoadLangResString(const LangModuleCT *module, int id, std::string &out) {
  // A null module or an id outside 0..65535 is treated as missing: id 70000 gives "70000" and 0.
  const std::string *text = module && id >= 0 && id <= 0xFFFF ? module->Find(static_cast<unsigned>(id)) : nullptr;
  if (!text || text->empty()) {
    out = std::to_string(id);
    return 0;
  }
  out = *text;
  return out.size();
}

int ExpandLangPlaceholders(const LangModuleCT *module, std::string &s) {
  module = ModuleOrPrimary(module);
  bool substituted = false;
  // Each pass rebuilds the text into out; s is replaced only when the pass changed something.
  for (int pass = 0; pass < kMaxLangPasses && s.size() < kMaxLangTextLength; ++pass) {
    std::string out;
    bool changed = false;
    // Start of the part of s not yet copied into out.
    std::size_t copied = 0;
    PlaceholderT ph;
    for (std::size_t at = s.find('{'); at != std::string::npos; at = s.find('{', at + 1)) {
      // A text that keeps growing (it names itself twice) stops here.
      if (out.size() >= kMaxLangTextLength) break;
      if (!MatchAt(s, at, ph)) continue;
      out.append(s, copied, ph.begin - copied);
      copied = ph.end;
      std::string_view whole(s.data() + ph.begin, ph.end - ph.begin);
      const std::string *text =
          module && ph.id <= 0xFFFF && ph.id > 0 ? module->Find(static_cast<unsigned>(ph.id)) : nullptr;
      // Number 0 is copied without marking a change, so "{0}" never forces another pass.
      if (ph.id == 0) {
        out.append(whole);
      } else if (!text) {
        out.append("{_??_").append(whole.substr(1));
        changed = true;
      } else if (!text->empty()) {
        // The part is chosen by ExtractWord with "|" and line feed as separators.
        out.append(ph.part >= 0 ? ExtractWord("|\n", *text, static_cast<int>(ph.part)) : *text);
        changed = substituted = true;
      } else {
        out.append(ph.def);
        changed = substituted = true;
      }
      // The next find starts at ph.end, so braces inside a default text are not scanned again.
      at = ph.end - 1;
    }
    if (!changed) break;
    // After a break on the length limit, the rest of s is copied unexpanded.
    out.append(s, copied, std::string::npos);
    s = std::move(out);
  }
  return substituted ? 0 : -1;
}

int TranslateText(const LangModuleCT *module, std::string &s) {
  // "{1}" is the shortest placeholder, so a shorter text cannot hold one.
  if (s.size() < 3) return -1;
  return ExpandLangPlaceholders(module, s);
}

std::string TranslateStr(std::string_view s) {
  std::string text(s);
  TranslateText(nullptr, text);
  return text;
}

void TranslateStrings(std::vector<std::string> &lines) {
  for (auto &line : lines) line = TranslateStr(line);
}

std::string GetLangStr(int id) {
  LanguageStateT &st = State();
  // Only the low 16 bits count: -1 looks up 65535, and 65537 looks up 1.
  unsigned number = static_cast<unsigned>(id) & 0xFFFFu;
  std::string text;
  for (const LangModuleCT *module : {st.primary.get(), st.secondary.get()}) {
    if (!module) continue;
    if (const std::string *found = module->Find(number); found && !found->empty()) {
      text = *found;
      // The text is expanded from the primary module even when it came from the secondary one.
      ExpandLangPlaceholders(st.primary.get(), text);
      return text;
    }
  }
  return "{" + std::to_string(number) + ",not found!}";
}

const char *GetLangStrP(int id) {
  LanguageStateT &st = State();
  // The index advances before the write, so the slot returned is the one overwritten last.
  st.ringIndex = (st.ringIndex + 1) % st.ring.size();
  st.ring[st.ringIndex] = GetLangStr(id);
  return st.ring[st.ringIndex].c_str();
}

std::string FormatLangStr(int id, std::initializer_list<FmtArgT> args, char decimalSep) {
  return SafeFormat(GetLangStr(id), args, decimalSep);
}
