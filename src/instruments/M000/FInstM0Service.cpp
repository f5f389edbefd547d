/*
 * Sends a factory-settings document to an instrument. The whole document is checked and every
 * Value is parsed into an address and byte cell before the port is opened, so a malformed document
 * raises EInstError and nothing is sent. Once the instrument is identified, its type name and
 * firmware must both match the document's, or nothing is written. Cells are then written one byte
 * at a time in document order, and "PTLCONF," follows only when every write succeeded and nothing
 * was cancelled.
 */
#include "instruments/M000/FInstM0Service.h"

#include "instruments/FInstTimings.h"
#include "instruments/FInstTypes.h"
#include "instruments/M000/FInstM0Com.h"
#include "platform/langmod/ULangLib.h"
#include "util/UCnvLib.h"
#include "util/USafeFormat.h"

#include <cctype>
#include <vector>

namespace {

// One pending write: the parsed addr attribute and the low byte of the value attribute (value 300
// stores 44).
struct CellT {
  int addr = 0;
  uint8_t value = 0;
};

// A decimal number after optional blanks and a sign ("73", " -1").
bool BeginsWithNumber(const std::string &text) {
  // Only the start of the text is checked; whatever follows the first digit is left to
  // StrToInteger.
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]));
}

}  // namespace

bool InstM0ServiceDataCT::SendToInstrument(const std::string &portName) {
  const XMLDocumentCT &doc = Document();
  const pugi::xml_node root = doc.DocumentElement();
  // A root element with neither children nor attributes counts as a document without data.
  if (!root || (!root.first_child() && !root.first_attribute())) throw EInstError(TranslateStr("{1860:0}"));
  XMLNodeListT nodes;
  doc.SelectNodes("//Instrument", nodes);
  if (nodes.empty()) throw EInstError(TranslateStr("{1860:1}"));
  const pugi::xml_node instrument = nodes.first().node();
  const std::string type = instrument.attribute("type").as_string();
  const std::string version = instrument.attribute("version").as_string();
  doc.SelectNodes("//Instrument//Value", nodes);
  if (nodes.empty()) throw EInstError(TranslateStr("{1860:2}"));
  // Every cell is checked before anything is written.
  std::vector<CellT> cells;
  for (const pugi::xpath_node &n : nodes) {
    const std::string addr = n.node().attribute("addr").as_string();
    if (!BeginsWithNumber(addr)) throw EInstError(SafeFormat(TranslateStr("{1860:3}"), {addr}));
    cells.push_back({StrToInteger(addr),
                     static_cast<uint8_t>(StrToInteger(n.node().attribute("value").as_string()) & 0xFF)});
  }

  TDlgInstM0Com com(portName);
  InstTransferCT &t = com.Transfer();
  com.Port().SetPortName(portName);
  t.SetCaption(SafeFormat("%s (%s)", {GetLangStr(82), portName}));
  t.SetMessage(SafeFormat("%s...\r\r%s", {GetLangStr(1528), GetLangStr(1532)}));
  t.ShowTransfer();
  bool ok = false;
  if (com.Identify() && !com.IsCancelled()) {
    ok = true;
    t.SetMessage(SafeFormat("%s: %s\r%s...", {GetLangStr(1530), com.ModelText(), GetLangStr(1534)}));
    t.SetProgress(0);
    t.SetProgressMax(static_cast<int>(cells.size()));
    // Both comparisons are exact string matches, so "3.23" against "3.230" is a mismatch and no
    // cell is written.
    if (type != InstTypeName(com.InstType) || version != com.Firmware) {
      t.SetError(GetLangStr(1540) + "\r" + SafeFormat(GetLangStr(1541), {type, InstTypeName(com.InstType)}));
      ok = false;
    } else {
      for (size_t i = 0; i < cells.size() && ok && !com.IsCancelled(); ++i) {
        const CellT &c = cells[i];
        // A negative result clears ok, which ends the loop after this cell; the progress still
        // counts the failed cell.
        if (com.WriteMemory(static_cast<uint32_t>(c.addr), &c.value, 1) < 0) {
          t.SetError(GetLangStr(88) + "\r" + SafeFormat(TranslateStr("{1861:0}"), {c.addr}));
          ok = false;
        }
        t.SetProgress(static_cast<int>(i) + 1);
      }
    }
  }
  // A cancel during identification or writing overrides ok, so "PTLCONF," is not sent and the
  // result is false.
  if (com.IsCancelled()) ok = false;
  if (ok) com.SendAndRead("PTLCONF,", kM0Xon, InstTimings().m0MemDelayMs);
  t.Finish();
  return ok;
}
