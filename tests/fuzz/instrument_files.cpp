// The instruments' settings files on arbitrary bytes: the L000 image
// (".qbv"), the N000 image, the M000 image (under a configured type of
// either size rule), the N079 parameter file (".qbfg") and the XML
// factory settings. A file is loaded or refused with EInstError; what loads
// is read as the settings windows read it, saved, and must load again into
// a fresh document with the same content.
#include <cstdlib>

#include "FuzzSupport.h"
#include "instruments/FInstBase.h"
#include "instruments/L000/FInstL000.h"
#include "instruments/L000/FInstL0Setup.h"
#include "instruments/M000/FInstM0Display.h"
#include "instruments/M000/FInstM0Fields.h"
#include "instruments/M000/FInstM0SysData.h"
#include "instruments/N000/FInstN000.h"
#include "instruments/N000/FInstN0Settings.h"
#include "instruments/N079/QBN079Params.h"

namespace {

// Loads the input into doc; false when the reader refuses it.
template <class DocT>
bool Load(DocT &doc, const std::string &input) {
  try {
    doc.LoadFromFile(input);
  } catch (const EInstError &) {
    return false;
  }
  return true;
}

// Saves doc and loads the file into fresh; a file the program wrote must
// read back.
template <class DocT>
void SaveAndReload(DocT &doc, DocT &fresh, const char *name) {
  const std::string out = (qbfuzz::Folder() / name).string();
  doc.SaveToFile(out);
  fresh.LoadFromFile(out);
}

void ImageReadsBack(InstBaseDataCT &doc, InstBaseDataCT &fresh, const char *name) {
  SaveAndReload(doc, fresh, name);
  const auto a = doc.GetImage(), b = fresh.GetImage();
  if (!std::equal(a.begin(), a.end(), b.begin(), b.end())) std::abort();
}

void L000(const std::string &input) {
  InstL0SysDataCT doc;
  if (!Load(doc, input)) return;
  (void)doc.GetInstName();
  (void)doc.GetSoftVersionStr();
  (void)doc.GetHardVersionStr();
  (void)doc.GetMemorySize();
  (void)L0HasToneExtras(doc);
  const L0ValuesT values = ReadL0Values(doc);
  (void)L0ToneParams(values);
  (void)L0InfoRows(doc);
  InstL0SysDataCT fresh;
  ImageReadsBack(doc, fresh, "out.qbv");
}

void N000(const std::string &input) {
  InstN0SysDataCT doc;
  if (!Load(doc, input)) return;
  (void)doc.GetInstName();
  (void)doc.GetSoftVersionStr();
  (void)doc.GetMemorySize();
  (void)doc.GetSerial();
  (void)N0Units(doc);
  (void)N0HasExtendedSettings(doc);
  for (const N0FieldT &row : N0Fields()) (void)N0Read(doc, row);
  InstN0SysDataCT fresh;
  ImageReadsBack(doc, fresh, "out.qb6");
}

void M000(const std::string &input, int configuredType) {
  InstM0SysDataCT doc([configuredType] { return configuredType; });
  if (!Load(doc, input)) return;
  const M0ModelT model = M0ModelOf(doc);
  (void)doc.FirmwareText();
  (void)doc.SerialNumber();
  (void)doc.GetPilotName();
  (void)doc.GetGliderType();
  (void)doc.GetGliderId();
  for (const M0FieldT &row : M0Fields()) {
    (void)M0Show(row, doc);
    (void)M0ListItems(row.control, doc);
  }
  // The display page as the settings window fills it.
  if (model.group) {
    for (int set = 0; set < 2; ++set) {
      const int page = std::clamp(doc.GetPage(set), 0, 2);
      const int layout = std::max(0, doc.GetFieldsFlag(set, page));
      (void)M0VisibleFieldBoxes(model, set, layout);
      (void)M0FieldBoxPositions(model, set, layout);
      for (int f = 0; f < kM0FieldBoxes; ++f)
        if (const auto addr = M0FieldAddrInImage(doc, model, set, page, f)) (void)doc.GetByte(*addr);
    }
    for (uint32_t a = 0; a < kM0ImageSize; ++a) (void)M0WriteWidth(model.group, a, model.firmware, model.firmware);
  }
  InstM0SysDataCT fresh([configuredType] { return configuredType; });
  ImageReadsBack(doc, fresh, "out.qb5");
}

void N079(const std::string &input) {
  InstN079ConfigCT doc;
  if (!Load(doc, input)) return;
  (void)doc.GetSerial();
  (void)doc.GetInstType();
  (void)doc.GetFirmware();
  for (const TInstN079ParamList *list : {&doc.Params.FA, &doc.Params.PA})
    for (const auto &p : *list) {
      (void)p->GetValueText();
      (void)p->GetInt();
      (void)p->GetName();
    }
  InstN079ConfigCT fresh;
  SaveAndReload(doc, fresh, "out.qbfg");
  if (fresh.ToXml() != doc.ToXml()) std::abort();
}

void FactorySettings(const std::string &input) {
  InstServiceDataCT doc;
  if (!Load(doc, input)) return;
  InstServiceDataCT fresh;
  SaveAndReload(doc, fresh, "out.fsx");
  if (fresh.GetXmlText() != doc.GetXmlText()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string input = qbfuzz::WriteFile("fuzz.set", qbfuzz::AsText(data, size)).string();
  L000(input);
  N000(input);
  M000(input, 8);
  M000(input, 20);
  N079(input);
  FactorySettings(input);
  return 0;
}
