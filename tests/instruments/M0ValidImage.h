// An M000 settings image of a model whose every settings-page field holds a
// value inside its range, for the tests of the pages and their binding.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "instruments/M000/FInstM0SysData.h"
#include "sim/M000Sim/M000Sim.h"

namespace qbtest {

inline int Word(const InstM0SysDataCT &doc, uint32_t addr) { return doc.GetByte(addr) << 8 | doc.GetByte(addr + 1); }

inline void PutWord(InstM0SysDataCT &doc, uint32_t addr, int v) {
  doc.SetByte(addr, static_cast<uint8_t>(v >> 8));
  doc.SetByte(addr + 1, static_cast<uint8_t>(v & 0xFF));
}

// An image of a model whose every page field holds a value inside its
// range, in the given units (byte 141); unchanged against its reference.
inline std::unique_ptr<InstM0SysDataCT> ValidImage(int type, const std::string &firmware, uint8_t units = 0) {
  auto doc = std::make_unique<InstM0SysDataCT>([] { return 20; });
  doc->SetImage(qbsim::M0ProfileImage(qbsim::M0Profile(type, firmware)));
  const struct {
    uint32_t addr;
    int value;
  } bytes[] = {{72, 120}, {73, 20},  {74, 50},  {75, 40},  {76, 13},  {77, 0xEE}, {79, 4},   {85, 25},  {86, 60},
               {87, 30},  {88, 70},  {89, 1},   {90, 1},   {91, 15},  {92, 0xFB}, {94, 25},  {97, 10},  {100, 12},
               {110, 5},  {119, 1},  {120, 2},  {121, 8},  {122, 12}, {123, 45},  {124, 35}, {125, 80}, {126, 10},
               {127, 0},  {128, 100}, {138, 0xEC}, {142, 2}, {149, 1}, {151, 6},  {157, 2},  {158, 4},  {161, 80},
               {162, 95}, {182, 12}, {183, 50}, {185, 15}, {187, 1},  {188, 1},   {350, 95}, {351, 40}, {378, 1},
               {379, 15}, {380, 1},  {452, 2}};
  for (const auto &b : bytes) doc->SetByte(b.addr, static_cast<uint8_t>(b.value));
  doc->SetByte(141, units);
  PutWord(*doc, 95, 1200);
  PutWord(*doc, 102, 1000);
  PutWord(*doc, 104, 800);
  PutWord(*doc, 143, 12345);
  PutWord(*doc, 152, 3000);
  PutWord(*doc, 154, 500);
  if (type == 25) {  // F keeps its best glide at 188 and 189
    doc->SetByte(188, 85);
    doc->SetByte(189, 45);
  }
  doc->SetPilotName("Hans Meier");
  doc->SetGliderType("Kite 2");
  doc->SetGliderId("HB-123");
  doc->SetText(353, 25, "+41791234567");
  doc->SetModified(false);
  return doc;
}

}  // namespace qbtest
