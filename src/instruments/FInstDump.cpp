#include "instruments/FInstDump.h"

#include "app/QBIdentity.h"
#include "instruments/FInstTimings.h"
#include "platform/langmod/ULangLib.h"
#include "util/UStrLib.h"

std::unique_ptr<InstTransferCT> OpenDumpTransfer(uint32_t size, TRtsControl rts, TDtrControl dtr) {
  const std::string port = std::to_string(GetVarioPort());
  std::unique_ptr<InstTransferCT> transfer = MakeInstTransfer("COM" + port);
  TComPort &p = transfer->Port();
  p.FlowCtrl().SetRxRtsControl(rts);
  p.FlowCtrl().SetRxDtrControl(dtr);
  p.Timeouts().ReadTotalMultiplier = InstTimings().Ms(InstTimings().dumpIdleMs);
  transfer->SetProgressMax(static_cast<int>(size));
  transfer->SetCaption(GetLangStr(81) + " (COM" + port + ")");
  transfer->SetMessage(GetLangStr(1501) + "...");
  transfer->ShowTransfer();
  return transfer;
}

uint32_t WaitForDumpStart(InstTransferIntf &transfer, std::span<uint8_t> block, uint32_t count) {
  TComPort &port = transfer.Port();
  uint32_t got = 0;
  while (got < count && !transfer.IsCancelled() && port.IsOpen()) {
    got = port.Read(block.data(), count);
    if (const auto &pump = port.EventPump()) pump->ProcessEvents();
  }
  return got;
}

void ShowDumpStartError(InstTransferIntf &transfer) {
  transfer.SetError(GetLangStr(1505) + "\n" + RemoveChars(GetLangStr(1506), "&"));
}
