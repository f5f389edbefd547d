/*
 * Holds an N079 instrument's settings as two numbered parameter tables, PA and FA, and moves them
 * between the instrument, the document and an XML file. TInstN079ParamDefs gives an FA number its
 * kind and range. TInstN079Param keeps the raw little-endian bytes, reads, writes and clamps them
 * through that definition, and converts them to and from the value text used in XML.
 * InstN079ConfigCT owns both lists: receive reads PA and then FA through the dialog, send writes
 * the writable FA values, and save and load go through ToXml and ReadParamList. Loads and receives
 * fill a separate TInstN079Params and move it in only once it is complete.
 */
#include "instruments/N079/QBN079Params.h"

#include <algorithm>
#include <set>

#include "app/QBIdentity.h"
#include "formats/QBFormatText.h"
#include "instruments/FInstTimings.h"
#include "instruments/FInstTypes.h"
#include "platform/langmod/FileReadText.h"
#include "platform/langmod/ULangLib.h"
#include "util/UCnvLib.h"
#include "util/UFileReplace.h"
#include "util/USafeFormat.h"
#include "util/UStrLib.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

using K = n079KindET;

// Compares in ASCII lower case, so "param" also matches "Param".
bool SameNameNoCase(std::string_view a, std::string_view b) { return LowerAscii(a) == LowerAscii(b); }

// The answer lines of a table list before its "Done" line; empty when the
// list had no end line.
std::optional<std::vector<std::string>> ListedLines(const std::vector<std::string> &lines) {
  std::vector<std::string> listed;
  for (const std::string &line : lines) {
    // Any line that contains "Done" ends the list and is not kept; no lines at all give empty.
    if (line.find("Done") != std::string::npos) return listed;
    listed.push_back(line);
  }
  return std::nullopt;
}

}  // namespace

// A byte or short int takes 1 byte, a word or small int takes 2, and a text takes 16.
int N079KindWidth(n079KindET kind) {
  switch (kind) {
    case K::nkByteEC:
    case K::nkShortIntEC:
      return 1;
    case K::nkWordEC:
    case K::nkSmallIntEC:
      return 2;
    case K::nkTextEC:
      return kN079TextLen;
  }
  // Reached only for a value outside the enum.
  return 1;
}

// ---- definitions ----------------------------------------------------------------

TInstN079ParamDefs::TInstN079ParamDefs() {
  AddDef(0, "owner", K::nkTextEC);
  AddDef(1, "acType", K::nkTextEC);
  AddDef(2, "acId", K::nkTextEC);
  AddDef(3, "units", K::nkWordEC);
  AddDef(4, "flags", K::nkWordEC);
  // The bounds are inclusive; fltType accepts 0 to 3.
  AddRangedDef(5, "fltType", K::nkByteEC, 0, 3);
  AddRangedDef(7, "varioDigFk", K::nkByteEC, 1, 30);
  AddRangedDef(8, "baseFreqRise", K::nkWordEC, 600, 1400);
  AddRangedDef(9, "baseFreqSink", K::nkWordEC, 300, 1400);
  AddRangedDef(10, "audioRaise", K::nkSmallIntEC, 0, 20);
  AddRangedDef(11, "audioSink", K::nkSmallIntEC, -2000, -10);
  AddRangedDef(12, "sinkAlarm", K::nkSmallIntEC, -9990, -10);
  AddRangedDef(13, "freqGain", K::nkByteEC, 0, 4);
  AddRangedDef(14, "pitchGain", K::nkByteEC, 0, 5);
  AddRangedDef(15, "maxRiseRejection", K::nkSmallIntEC, 0, 3600);
  AddRangedDef(16, "varioMinMaxFk", K::nkByteEC, 0, 30);
  AddRangedDef(17, "recInterval", K::nkByteEC, 1, 60);
  AddRangedDef(18, "audioVolume", K::nkByteEC, 0, 4);
  // A signed byte, limited to -13 through 13.
  AddRangedDef(19, "utcOffset", K::nkShortIntEC, -13, 13);
  AddRangedDef(21, "thermThreshold", K::nkSmallIntEC, 10, 300);
  AddRangedDef(22, "powerOffTime", K::nkByteEC, 10, 240);
  AddRangedDef(26, "stallSpeed", K::nkWordEC, 417, 2778);
  AddRangedDef(28, "windWheelGain", K::nkByteEC, 50, 150);
}

const TInstN079ParamDefs &TInstN079ParamDefs::Instance() {
  // A function-local static is built once, on the first call; since C++11 that first construction
  // is thread-safe.
  static const TInstN079ParamDefs defs;
  return defs;
}

void TInstN079ParamDefs::AddDef(int nr, const char *name, n079KindET kind) {
  // A second definition for the same number is ignored, and the first one stays.
  if (Find(nr)) return;
  defs_.push_back({nr, name, kind, false, 0, 0});
}

void TInstN079ParamDefs::AddRangedDef(int nr, const char *name, n079KindET kind, int bound1, int bound2) {
  if (Find(nr)) return;
  // The bounds are ordered here, so (10, -5) is stored as min -5 and max 10.
  defs_.push_back({nr, name, kind, true, std::min(bound1, bound2), std::max(bound1, bound2)});
}

const TInstN079ParamDef *TInstN079ParamDefs::Find(int nr) const {
  // The returned pointer stays valid because defs_ is never changed after construction.
  for (const TInstN079ParamDef &d : defs_)
    if (d.nr == nr) return &d;
  return nullptr;
}

// ---- one parameter ----------------------------------------------------------------

TInstN079Param::TInstN079Param(int nr, int len, bool isPA) : Nr(nr), Len(std::max(len, 0)), IsPA(isPA) {
  // A negative len counts as 0; the value starts as Len zero bytes.
  Data.assign(static_cast<std::size_t>(Len), 0);
  // With Len 0 no definition is looked up here; ReadXml and ReadTable do it later.
  if (Len > 0) LookupDef();
}

std::unique_ptr<TInstN079Param> TInstN079Param::CreateFromXml(const pugi::xml_node &node, bool isPA) {
  if (!SameNameNoCase(node.name(), "Param")) return nullptr;
  // Created with Len 0, so the number and definition come from ReadXml.
  auto p = std::make_unique<TInstN079Param>(0, 0, isPA);
  p->ReadXml(node);
  // ReadXml's SetValueText set the flag, so it is cleared: a freshly read parameter is unmodified.
  p->Modified = false;
  return p;
}

// PA parameters never get a definition, even where their number has an FA definition (PA 0 and FA
// 0 "owner").
void TInstN079Param::LookupDef() { Def = IsPA ? nullptr : TInstN079ParamDefs::Instance().Find(Nr); }

bool TInstN079Param::HasValue() const {
  // With no definition or for a text, one byte is enough; a word with only one byte has no value.
  if (!Def || Def->kind == K::nkTextEC) return !Data.empty();
  return Data.size() >= static_cast<std::size_t>(N079KindWidth(Def->kind));
}

int TInstN079Param::MaxValueBytes() const { return Def ? N079KindWidth(Def->kind) : kN079MaxValueBytes; }

uint8_t TInstN079Param::AsByte() const { return Data.empty() ? 0 : Data[0]; }
int8_t TInstN079Param::AsShortInt() const { return static_cast<int8_t>(AsByte()); }
uint16_t TInstN079Param::AsWord() const {
  // Little-endian: bytes 0x58, 0x02 give 0x0258 = 600.
  return Data.size() < 2 ? 0 : static_cast<uint16_t>(Data[0] | (Data[1] << 8));
}
// Two's complement: 0xFFF6 reads as -10.
int16_t TInstN079Param::AsSmallInt() const { return static_cast<int16_t>(AsWord()); }

void TInstN079Param::SetByte(uint8_t v) {
  // A missing value is not written, and an equal value leaves Modified unset.
  if (Data.empty() || v == AsByte()) return;
  Data[0] = v;
  Modified = true;
}

void TInstN079Param::SetShortInt(int8_t v) { SetByte(static_cast<uint8_t>(v)); }

void TInstN079Param::SetWord(uint16_t v) {
  if (Data.size() < 2 || v == AsWord()) return;
  Data[0] = static_cast<uint8_t>(v & 0xFF);
  Data[1] = static_cast<uint8_t>(v >> 8);
  Modified = true;
}

void TInstN079Param::SetSmallInt(int16_t v) { SetWord(static_cast<uint16_t>(v)); }

std::optional<int> TInstN079Param::GetInt() const {
  if (!Def || !HasValue()) return std::nullopt;
  switch (Def->kind) {
    case K::nkByteEC:
      return AsByte();
    case K::nkShortIntEC:
      return AsShortInt();
    case K::nkWordEC:
      return AsWord();
    case K::nkSmallIntEC:
      return AsSmallInt();
    case K::nkTextEC:
      break;
  }
  return std::nullopt;
}

void TInstN079Param::SetInt(int v) {
  if (!Def || !HasValue() || Def->kind == K::nkTextEC) return;
  // The range clamp comes first and the type clamp second: audioSink -5 becomes -10, and an
  // unranged byte of 300 becomes 255.
  if (Def->ranged) v = std::clamp(v, Def->minValue, Def->maxValue);
  switch (Def->kind) {
    case K::nkByteEC:
      SetByte(static_cast<uint8_t>(std::clamp(v, 0, 255)));
      break;
    case K::nkShortIntEC:
      SetShortInt(static_cast<int8_t>(std::clamp(v, -128, 127)));
      break;
    case K::nkWordEC:
      SetWord(static_cast<uint16_t>(std::clamp(v, 0, 65535)));
      break;
    case K::nkSmallIntEC:
      SetSmallInt(static_cast<int16_t>(std::clamp(v, -32768, 32767)));
      break;
    case K::nkTextEC:
      break;
  }
}

std::string TInstN079Param::GetValueText() const {
  // Trailing blank padding from SetValueText is trimmed away.
  if (IsText()) return Cp1252ToUtf8(TrimStr(std::string(Data.begin(), Data.end())));
  std::string text = "0x";
  // Bytes 0x39, 0x30, 0x00, 0x00 give "0x39300000".
  for (uint8_t b : Data) text += IntToHexStr(b, 2);
  return text;
}

void TInstN079Param::SetValueText(std::string_view text) {
  // An equal text changes nothing; "5802" differs from "0x5802" as text, so it is stored again and
  // marks the parameter modified even though the bytes are the same.
  if (text == GetValueText()) return;
  if (!IsText()) {
    std::string s = TrimStr(text);
    // Only the first "0x" is removed, wherever it stands.
    if (const std::size_t at = s.find("0x"); at != std::string::npos) s.erase(at, 2);
    Data.clear();
    // The digits are taken two at a time; with an odd count the last chunk has a single digit.
    for (std::size_t i = 0; i < s.size(); i += 2)
      Data.push_back(static_cast<uint8_t>(HexStrToInt(std::string_view(s).substr(i, 2))));
    // An empty text gives Len 0, and WriteXml then leaves the parameter out.
    Len = static_cast<int>(Data.size());
  } else {
    // Converted before it is cut, so that no character is split.
    const std::string bytes = Utf8ToCp1252(text).substr(0, kN079TextLen);
    // Unused characters are blanks, so a short text is padded to 16.
    Data.assign(kN079TextLen, ' ');
    std::copy(bytes.begin(), bytes.end(), Data.begin());
    Len = kN079TextLen;
  }
  Modified = true;
}

void TInstN079Param::Clamp() {
  if (!Def || !Def->ranged || Def->kind == K::nkTextEC) return;
  // SetInt clamps the value; the flag is set only if that changes it.
  if (const std::optional<int> v = GetInt()) SetInt(*v);
}

void TInstN079Param::WriteXml(pugi::xml_node parent) const {
  if (Len <= 0) return;
  pugi::xml_node node = parent.append_child("Param");
  // Written as two hex digits: number 8 becomes "0x08".
  node.append_attribute("nr") = ("0x" + IntToHexStr(Nr, 2)).c_str();
  if (Def) node.append_attribute("name") = Def->name.c_str();
  node.append_attribute("value") = GetValueText().c_str();
}

void TInstN079Param::ReadXml(const pugi::xml_node &node) {
  if (!SameNameNoCase(node.name(), "Param")) return;
  std::string nr = node.attribute("nr").value();
  // "0x1C" and "28" both give 28.
  if (const std::size_t at = nr.find("0x"); at != std::string::npos) {
    nr.erase(at, 2);
    Nr = HexStrToInt(nr);
  } else {
    Nr = StrToInteger(nr);
  }
  LookupDef();
  // A text that is there but blank is an empty text, not a missing value:
  // the writer writes an empty or blank text as value="".
  const pugi::xml_attribute value = node.attribute("value");
  // Without this, an empty value attribute would equal the empty GetValueText and return early,
  // leaving Len 0, and the text would be dropped on the next save.
  if (IsText() && value && Len == 0) {
    Data.assign(kN079TextLen, ' ');
    Len = kN079TextLen;
  }
  SetValueText(value.value());
  // An out-of-range value in the file is pulled into range (audioVolume 9 becomes 4).
  Clamp();
}

// The first parameter with that number wins.
TInstN079Param *TInstN079Params::FindFA(int nr) const {
  for (const auto &p : FA)
    if (p->Nr == nr) return p.get();
  return nullptr;
}

TInstN079Param *TInstN079Params::FindPA(int nr) const {
  for (const auto &p : PA)
    if (p->Nr == nr) return p.get();
  return nullptr;
}

// ---- the document -------------------------------------------------------------------

InstN079ConfigCT::InstN079ConfigCT() : InstBaseDataCT(0, 0) {
  const std::string ext = GetInstFileExt(23);
  // Both file dialogs share the same extension and filter.
  for (InstFileDialogT *d : {&OpenDialog(), &SaveDialog()}) {
    d->defaultExt = ext;
    d->filter = GetLangStr(1212) + SafeFormat(" (*.%s)|*.%s", {ext, ext});
    d->filterIndex = 1;
  }
}

uint16_t InstN079ConfigCT::GetSerial() const {
  const TInstN079Param *p = Params.FindPA(0);
  // Bytes 0x39, 0x30 of "0x39300000" give 0x3039 = 12345.
  return p ? p->AsWord() : 0;
}

uint8_t InstN079ConfigCT::GetInstType() const {
  const TInstN079Param *p = Params.FindPA(1);
  // A missing or empty PA 1 also gives 23.
  return p && !p->Data.empty() && p->Data[0] == 1 ? 24 : 23;
}

std::string InstN079ConfigCT::GetFirmware() const {
  const TInstN079Param *p = Params.FindPA(2);
  // Fewer than two bytes count as missing.
  return p && p->Data.size() >= 2 ? FirmwareToStr(p->AsWord()) : std::string();
}

bool InstN079ConfigCT::IsModified() const {
  // Only FA flags count; PA parameters are never edited.
  return std::any_of(Params.FA.begin(), Params.FA.end(), [](const auto &p) { return p->Modified; });
}

void InstN079ConfigCT::SetModified(bool value) {
  for (auto &p : Params.FA) p->Modified = value;
}

std::string InstN079ConfigCT::ToXml() const {
  XMLDocumentCT doc;
  doc.SetXmlDeclaration("1.0", "UTF-8");
  pugi::xml_node root = doc.SetDocumentElement("InstSettings");
  root.append_attribute("creator") = ("Quillbar, " + qbIdentity.VersionText + " - " + qbIdentity.CompanyWeb).c_str();
  root.append_attribute("version") = "1.0";
  pugi::xml_node inst = root.append_child("Instrument");
  inst.append_attribute("type") = InstTypeName(GetInstType()).c_str();
  inst.append_attribute("version") = GetFirmware().c_str();
  pugi::xml_node fa = root.append_child("FA-Table");
  // FA comes before PA; parameters with Len 0 are left out by WriteXml.
  for (const auto &p : Params.FA) p->WriteXml(fa);
  pugi::xml_node pa = root.append_child("PA-Table");
  for (const auto &p : Params.PA) p->WriteXml(pa);
  return doc.SaveToXML();
}

void InstN079ConfigCT::SaveToFile(const std::string &fileName) {
  const std::string text = ToXml();
  try {
    WriteFileReplacing(fileName, text);
  } catch (const std::system_error &e) {
    // A write failure becomes an EInstError that carries the system error code.
    throw EInstError(FileWriteError(fileName, e.code().value()));
  }
  // The file name and the clean flags change only after the write succeeded.
  SetFileName(fileName);
  SetModified(false);
}

bool InstN079ConfigCT::ReadParamList(const pugi::xml_node &node, bool isPA, TInstN079ParamList &list) {
  list.clear();
  if (node)
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
      if (auto p = TInstN079Param::CreateFromXml(child, isPA)) list.push_back(std::move(p));
  // Parameters without a value stay in the list but are not saved. One that
  // shares its number with a parameter that has a value goes, so that a
  // look-up by number finds the same value before and after a save; and a
  // table of nothing else would be saved empty, and that file would not load.
  std::set<int> valued;
  for (const auto &p : list)
    if (p->Len > 0) valued.insert(p->Nr);
  // When number 8 appears once empty and once with a value, the empty one goes; an empty number 30
  // with no twin stays.
  std::erase_if(list, [&](const TInstN079ParamPtr &p) { return p->Len <= 0 && valued.count(p->Nr) > 0; });
  // False for a missing node, or when no parameter has a value; the caller treats both as a
  // missing table.
  return !valued.empty();
}

bool InstN079ConfigCT::LoadFromFile(const std::string &fileName) {
  auto fail = [&fileName](const std::string &cause) {
    // fail always throws, so the code after each failed check does not run.
    throw EInstError(SafeFormat(GetLangStr(1544), {fileName}) + "\r" + cause);
  };
  XMLDocumentCT doc;
  try {
    doc.LoadFromFile(fileName);
  } catch (const EDOMParseError &e) {
    fail(XmlParseFailureText(e, true));
  } catch (const std::exception &e) {
    // A missing file, a folder, FIFO or device (refused before it is
    // opened): the load names the file and says why.
    throw EInstError(e.what());
  }
  const pugi::xml_node root = doc.DocumentElement();
  auto missing = [&fail](const char *element) { fail(SafeFormat(TranslateStr("{1869:0}"), {element})); };
  // The element only has to exist; it is not read.
  if (!root.child("Instrument")) missing("<Instrument>");
  TInstN079Params read;
  // A value longer than its parameter holds (a hand-edited file) is refused
  // rather than carried along to the instrument.
  auto checkLengths = [&fail](const TInstN079ParamList &list, const char *table) {
    for (const auto &p : list)
      if (p->Data.size() > static_cast<std::size_t>(p->MaxValueBytes()))
        fail(SafeFormat(TranslateStr("{1869:1}"),
                        {SafeFormat("%s 0x%.2X%s", {table, p->Nr, p->Def ? " " + p->GetName() : std::string()}),
                         static_cast<int>(p->Data.size()), p->MaxValueBytes()}));
  };
  // FA is read and checked in full before PA.
  if (!ReadParamList(root.child("FA-Table"), false, read.FA)) missing("<FA-Table>");
  checkLengths(read.FA, "<FA-Table>");
  if (!ReadParamList(root.child("PA-Table"), true, read.PA)) missing("<PA-Table>");
  checkLengths(read.PA, "<PA-Table>");
  // Reached only when every check passed, so a failed load leaves the document as it was.
  Params = std::move(read);
  SetFileName(fileName);
  // Listeners are told only when no update lock is held.
  if (OnChange && !UpdateLock()) OnChange();
  return true;
}

void InstN079ConfigCT::CheckFirmware(const std::string &firmware, const std::string &minimum) {
  // "1.1.20" is below "1.1.21" and throws; "1.2.0" passes.
  if (firmware < minimum) throw EInstError(SafeFormat(GetLangStr(1552), {minimum}));
}

bool InstN079ConfigCT::ReadTable(TDlgInstN079Com &dlg, uint8_t table, TInstN079ParamList &list) {
  list.clear();
  const bool isPA = table == kN079TablePA;
  const uint8_t action = isPA ? n079act::kListPA : n079act::kListFA;
  // Fails on a send error, a read error or a cancel; each table is asked for with its own list
  // action.
  if (!dlg.SendAction(action, 0, InstTimings().n079TableMs) || !dlg.ReadLines(false) || dlg.Cancelled())
    return false;
  // A list cut off before its "Done" is no list.
  const std::optional<std::vector<std::string>> listed = ListedLines(dlg.Lines());
  if (!listed) throw EInstError(TranslateStr("{1862:0}"));
  for (const std::string &line : *listed) {
    const std::string nrText = TrimStr(ExtractWord(";", line, 0));
    // Lines whose first field is not all digits are skipped.
    if (nrText.empty() || nrText.find_first_not_of("0123456789") != std::string::npos) continue;
    const int nr = StrToInteger(nrText);
    // The number must fit the byte that ReadParam takes.
    if (nr < 0 || nr > 255) continue;
    // The second field is the declared length; with a length above 0 the constructor already looks
    // up the definition.
    auto p = std::make_unique<TInstN079Param>(nr, StrToInteger(TrimStr(ExtractWord(";", line, 1))), isPA);
    TBytes value;
    // The answer replaces the zero-filled bytes; a short or empty answer leaves a short value that
    // HasValue treats as missing.
    dlg.ReadParam(table, static_cast<uint8_t>(nr), value);
    p->Data = std::move(value);
    // Gives a parameter declared with length 0 its definition; for PA this stays null.
    if (!p->Def) p->LookupDef();
    list.push_back(std::move(p));
    if (dlg.Cancelled()) return false;
  }
  // An empty table counts as a failure.
  return !list.empty() && !dlg.Cancelled();
}

bool InstN079ConfigCT::ReceiveFromInstrument(const std::string &) {
  N079TransferPlanT plan;
  plan.captionText = 81;
  plan.hintText = 1551;
  plan.marquee = true;
  plan.labelText = 1533;
  plan.actionText = 1533;
  TInstN079Params read;
  bool complete = false;
  const N079TransferResultT r = RunN079Transfer(plan, [&](TDlgInstN079Com &dlg) {
    // An old firmware throws before any table is read.
    CheckFirmware(dlg.GetFirmware(), kN079MinFirmware);
    // FA is read only after PA succeeded, and complete reflects the FA read.
    if (ReadTable(dlg, kN079TablePA, read.PA)) complete = ReadTable(dlg, kN079TableFA, read.FA);
  });
  // The document is replaced only when the transfer succeeded and both tables were read.
  if (r.Ok() && complete) {
    Params = std::move(read);
    SetModified(false);
    if (OnChange && !UpdateLock()) OnChange();
  }
  return r.Ok();
}

bool InstN079ConfigCT::SendToInstrument(const std::string &) {
  N079TransferPlanT plan;
  plan.captionText = 82;
  plan.hintText = 1551;
  plan.marquee = false;
  plan.actionText = 1534;
  plan.instrumentText = [](TDlgInstN079Com &dlg) {
    return SafeFormat("%s Vers.%s, #%d", {InstTypeName(dlg.GetModel()), dlg.GetFirmware(), dlg.GetSerial()});
  };
  const N079TransferResultT r = RunN079Transfer(plan, [&](TDlgInstN079Com &dlg) {
    CheckFirmware(dlg.GetFirmware(), kN079MinFirmware);
    // Writing has to be enabled before any parameter is written; a failure here aborts the whole
    // send.
    if (!dlg.SendAction(n079act::kWriteEnable, 0, InstTimings().n079ShortMs) || !dlg.ReadLines(false))
      throw EInstError(TranslateStr("{1862:3}"));
    InstTransferCT &t = dlg.Transfer();
    t.SetProgress(0);
    t.SetProgressMax(static_cast<int>(Params.FA.size()) - 1);
    for (std::size_t i = 0; i < Params.FA.size(); ++i) {
      const TInstN079Param &p = *Params.FA[i];
      // Undefined numbers and values without data are never written.
      if (!p.IsReadOnly() && p.HasValue() && !dlg.WriteParam(static_cast<uint16_t>(p.Nr), p.Data))
        throw EInstError(GetLangStr(88) + "\r" + SafeFormat(TranslateStr("{1861:1}"), {p.Nr}));
      // Progress also advances for parameters that were skipped.
      t.SetProgress(static_cast<int>(i) + 1);
      // A cancel stops after the current parameter, and the later ones are not sent.
      if (dlg.Cancelled()) return;
    }
  });
  return r.Ok();
}
