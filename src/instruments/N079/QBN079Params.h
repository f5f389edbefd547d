// The settings of an N079-family instrument: the read-only identity table
// "PA" (0 serial, 1 model, 2 firmware) and the settings table "FA" as lists
// of numbered parameters, the fixed table of the FA definitions (name,
// kind, range), and the document that receives, sends and files them as
// the XML "InstSettings" file (extension "qbfg"):
//
//   <InstSettings creator="Quillbar, ..." version="1.0">
//     <Instrument type="N079 GPS" version="1.1.21"/>
//     <FA-Table><Param nr="0x08" name="baseFreqRise" value="0x5802"/>...</FA-Table>
//     <PA-Table><Param nr="0x00" value="0x39300000"/>...</PA-Table>
//   </InstSettings>
//
// A value is only ever read in its real size: a value shorter than its
// kind needs (a failed read, a short answer, an edited file) counts as
// missing; readers then give 0, writers and the clamp change nothing, and
// a send leaves it out.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "instruments/FInstBase.h"
#include "instruments/N079/QBN079Com.h"

// The kinds of FA values.
enum class n079KindET : uint8_t { nkByteEC = 0, nkShortIntEC = 1, nkWordEC = 2, nkSmallIntEC = 3, nkTextEC = 4 };

// Bytes a value of the kind holds (16 for a text).
int N079KindWidth(n079KindET kind);
// The most bytes of a value without a definition: what one answer line of
// the instrument carries (255 characters: "RPA_00_", two hex digits per
// byte, CR LF).
inline constexpr int kN079MaxValueBytes = 123;
// Characters of a text value.
inline constexpr int kN079TextLen = 16;

// One FA definition. Built with two bounds in either order.
struct TInstN079ParamDef {
  int nr = 0;
  std::string name;
  n079KindET kind = n079KindET::nkByteEC;
  bool ranged = false;
  int minValue = 0;
  int maxValue = 0;
};

// The table of the FA definitions, in the order of the instrument's
// documentation; one per process.
class TInstN079ParamDefs {
 public:
  static const TInstN079ParamDefs &Instance();
  // The definition of FA number nr; null for a number without one (6, 20,
  // 23 to 25, 27 and above 28).
  const TInstN079ParamDef *Find(int nr) const;
  const std::vector<TInstN079ParamDef> &Defs() const { return defs_; }

 private:
  TInstN079ParamDefs();
  void AddDef(int nr, const char *name, n079KindET kind);
  void AddRangedDef(int nr, const char *name, n079KindET kind, int bound1, int bound2);
  std::vector<TInstN079ParamDef> defs_;
};

// One parameter of either table.
class TInstN079Param {
 public:
  // Len zero bytes; the definition is looked up when len > 0.
  TInstN079Param(int nr, int len, bool isPA);
  // A parameter read from a "Param" element (nr, value); not modified.
  // Empty when the node is no "Param" element.
  static std::unique_ptr<TInstN079Param> CreateFromXml(const pugi::xml_node &node, bool isPA);

  int Nr = 0;
  int Len = 0;     // declared length (instrument list or value text)
  TBytes Data;     // the value
  bool Modified = false;
  bool IsPA = false;
  const TInstN079ParamDef *Def = nullptr;  // FA parameters with a definition

  void LookupDef();
  // The value holds the bytes its kind reads (at least one byte when it
  // has no definition).
  bool HasValue() const;
  // The most bytes the value may have: its kind's width, or
  // kN079MaxValueBytes without a definition.
  int MaxValueBytes() const;

  // Readers: 0 for a missing value.
  uint8_t AsByte() const;
  int8_t AsShortInt() const;
  uint16_t AsWord() const;
  int16_t AsSmallInt() const;
  // Writers: store and mark modified only when the value is present and
  // the new value differs from the current reading.
  void SetByte(uint8_t v);
  void SetShortInt(int8_t v);
  void SetWord(uint16_t v);
  void SetSmallInt(int16_t v);
  // The value in the definition's kind as an integer; empty when missing
  // or a text.
  std::optional<int> GetInt() const;
  // Stores an integer through the kind's writer after the clamp to the
  // range; nothing for a missing value or a text.
  void SetInt(int v);

  bool IsText() const { return Def && Def->kind == n079KindET::nkTextEC; }
  bool IsReadOnly() const { return IsPA || !Def; }
  std::string GetName() const { return Def ? Def->name : std::string(); }

  // A text: its characters (UTF-8) without leading and trailing blanks and
  // control characters; otherwise "0x" and two upper-case hex digits per
  // byte ("0x5802" for the 16-bit value 600).
  std::string GetValueText() const;
  // The reverse; a text is stored as 16 characters of code page 1252,
  // blank-padded and cut at 16.
  void SetValueText(std::string_view text);
  // Raises or lowers a ranged value into its range.
  void Clamp();

  // Appends a "Param" element (only for Len > 0).
  void WriteXml(pugi::xml_node parent) const;
  // Reads nr and value from a "Param" element; other nodes are skipped.
  void ReadXml(const pugi::xml_node &node);
};

using TInstN079ParamPtr = std::unique_ptr<TInstN079Param>;
using TInstN079ParamList = std::vector<TInstN079ParamPtr>;

struct TInstN079Params {
  TInstN079ParamList FA;
  TInstN079ParamList PA;
  TInstN079Param *FindFA(int nr) const;
  TInstN079Param *FindPA(int nr) const;
};

// The settings document.
class InstN079ConfigCT : public InstBaseDataCT {
 public:
  InstN079ConfigCT();

  TInstN079Params Params;

  TInstN079Param *GetParam(int nr) const { return Params.FindFA(nr); }
  // The low 16 bits of PA 0; 0 when missing.
  uint16_t GetSerial() const;
  // 24 when PA 1 holds 1, else 23.
  uint8_t GetInstType() const;
  // FirmwareToStr of PA 2; empty when missing.
  std::string GetFirmware() const;

  // True when any FA parameter is modified.
  bool IsModified() const override;
  // Sets the flag of every FA parameter; fires nothing.
  void SetModified(bool value) override;
  // Writes the XML file (to a temporary name that then replaces the file);
  // the flags clear only once it is written. Raises EInstError.
  void SaveToFile(const std::string &fileName) override;
  // Reads both tables; the document changes only when the whole file was
  // read. Raises EInstError with text 1544 naming the file, CR and the
  // cause ("<Instrument>", "<FA-Table>", "<PA-Table>" or the parser's
  // message); a value longer than its parameter holds names the table and
  // the parameter ("<FA-Table> 0x08 baseFreqRise: 2000000 bytes for 2"). A
  // file that cannot be read (missing, a folder, ...) is said in the
  // program's language (platform/langmod/FileReadText.h).
  bool LoadFromFile(const std::string &fileName) override;
  // The file as text (what SaveToFile writes).
  std::string ToXml() const;

  bool ReceiveFromInstrument(const std::string &portName) override;
  bool SendToInstrument(const std::string &portName) override;

  // Reads one table into list; true when it holds a parameter and not
  // cancelled.
  static bool ReadTable(TDlgInstN079Com &dlg, uint8_t table, TInstN079ParamList &list);
  // Raises EInstError (text 1552 with the minimum) when firmware is below
  // minimum in a plain text comparison.
  static void CheckFirmware(const std::string &firmware, const std::string &minimum);
  // The "Param" children of node, less those without a value whose number
  // another one with a value has; true when one of them has a value.
  static bool ReadParamList(const pugi::xml_node &node, bool isPA, TInstN079ParamList &list);
};

// The oldest firmware that has the parameter tables.
inline constexpr char kN079MinFirmware[] = "1.1.21";
