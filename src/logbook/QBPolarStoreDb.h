// The polar store over the log book's polar table and its PADATA blob
// (flight/QBPolarModel.h).
#pragma once

#include "flight/QBPolarStore.h"
#include "logbook/LogBookDb.h"

class PolarStoreDbT : public PolarStoreIntf {
 public:
  // Works on `logBook`'s polar table, which must be open.
  explicit PolarStoreDbT(LogBookDbT &logBook) : logBook_(logBook) {}

  paLoadResultT LoadPolar(std::int32_t polarNr, paDataT &data) override;
  void StorePolar(paDataT &data, const std::string &memo, std::int32_t ownNr, bool keepPoints) override;
  bool DeletePolar(std::int32_t polarNr) override;
  std::int32_t FreePolarNumber() override;

 private:
  LogBookDbT &logBook_;
};
