// The registry of file formats: one row per format (see QBFileFormat.h; how
// to add one: QBIgcFormat.cpp). Names are unique; DetectFormat prefers the
// earlier row where two formats fit a file equally well.
#include "formats/QBFileFormat.h"
#include "formats/QBIgcFormat.h"

namespace {

const FormatEntryT kFormats[] = {
    {"IGC flight", "igc", &IgcFormatCT::Create},
};

}  // namespace

std::span<const FormatEntryT> FileFormats() { return kFormats; }
