/*
 * Reads the three log book imports of the previous generation, each recognised by its leading
 * bytes or by a marker in its head. Each Read fills a local legacyFileT and moves it into the
 * caller's model only after the import succeeds. A refused file therefore leaves the model as it
 * was.
 */
#include "formats/QBLegacyFormat.h"

#include "formats/QBLegacyText.h"

namespace {

// Always throws, so a Read that calls it never reaches its move.
void Refuse(const std::string &source, const char *what) {
  throw EParseError(source, std::string("the file is no ") + what);
}

}  // namespace

SniffET LegacyObjectFormatCT::Sniff(std::string_view head) const {
  // "\xEA\x03" is the header's id 1002.
  return head.starts_with(std::string_view("\xEA\x03VTK060\0", 9)) ? SniffET::snYesEC : SniffET::snNoEC;
}

void LegacyObjectFormatCT::Read(std::string_view bytes, const std::string &source, legacyFileT &file,
                                OperationIntf &) const {
  legacyFileT read;
  if (!ImportLegacyObjectFile(bytes, source, read)) Refuse(source, "flight file of the previous generation");
  file = std::move(read);
}

SniffET LegacyFlightTextFormatCT::Sniff(std::string_view head) const {
  return head.starts_with("VEL ") ? SniffET::snYesEC : SniffET::snNoEC;
}

void LegacyFlightTextFormatCT::Read(std::string_view bytes, const std::string &source, legacyFileT &file,
                                    OperationIntf &) const {
  legacyFileT read;
  if (!ImportLegacyFlightText(bytes, source, read)) Refuse(source, "flight text of the previous generation");
  file = std::move(read);
}

SniffET LegacyFlightListFormatCT::Sniff(std::string_view head) const {
  return head.find("-1111") != std::string_view::npos ? SniffET::snMaybeEC : SniffET::snNoEC;
}

void LegacyFlightListFormatCT::Read(std::string_view bytes, const std::string &source, legacyFileT &file,
                                    OperationIntf &) const {
  legacyFileT read;
  if (!ImportLegacyFlightList(bytes, source, read)) Refuse(source, "flight list of the previous generation");
  file = std::move(read);
}
