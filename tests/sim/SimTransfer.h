// The headless stand-in for the transfer dialog: a transfer that keeps a
// history of what it showed, and whose "user" closes the error line at once
// when Finish waits for it.
#pragma once

#include "instruments/FInstTransfer.h"

#include <string>
#include <vector>

namespace qbsim {

class SimTransfer : public InstTransferCT {
 public:
  explicit SimTransfer(const std::string &portName) : InstTransferCT(portName) {}

  std::vector<std::string> messages;  // every message shown, in order
  std::vector<std::string> errors;    // every non-empty error line shown
  int waits = 0;                      // times Finish waited for the user
  int closes = 0;

 protected:
  void Changed(PartET part) override {
    if (part == PartET::ptMessageEC) messages.push_back(Message());
    if (part == PartET::ptErrorEC && !GetError().empty()) errors.push_back(GetError());
  }
  void WaitForUser() override {
    ++waits;
    Cancel();  // the user read the error and pressed the cancel button
  }
  void CloseView() override {
    ++closes;
    Stop();
  }
};

}  // namespace qbsim
