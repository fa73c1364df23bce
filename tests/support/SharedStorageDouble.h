#pragma once
// The storage of a shared document as a test's IO offers it
// (fendcore/io/SharedStorage.h): each answer as the test sets it, the
// calls counted. A test IO derives from it besides tcIO and hands itself
// out as its SharedStorage.
#include <cstdint>
#include <map>
#include <set>
#include <string>

#include "fendcore/io/SharedStorage.h"
#include "fendcore/model/Checkout.h"
#include "fendcore/model/Node.h"

class tcSharedStorageDouble : public tiSharedStorage {
 public:
  std::set<uint32_t> held;  // the check-outs this session holds
  bool locked = false;      // the document lock held
  bool grantLock = true;    // a request for the lock is granted
  bool structureFree = true;
  bool pollOk = true;
  int polls = 0;

  int GetNumCheckouts() override { return static_cast<int>(held.size()); }
  bool HoldsCheckout(uint32_t entryID) const override { return held.count(entryID) != 0; }
  bool ReleaseAllCheckouts() override {
    held.clear();
    return true;
  }
  bool ReleaseCheckout(uint32_t entryID) override {
    held.erase(entryID);
    return true;
  }
  bool RequestDocLock() override { return locked = locked || grantLock; }
  bool RequestDocUnlock() override {
    locked = false;
    return true;
  }
  bool CheckDocLock() override { return locked; }
  bool CanModifyDTDWithoutLocking() override { return structureFree; }
  bool IOUpdate() override {
    ++polls;
    return pollOk;
  }
  bool ProcessUserIdle(const wxDateTime&, tcNode*) override { return true; }
  // The status shown of an entry: held here, by "other" (othersHold), or
  // free; the asks counted.
  std::set<uint32_t> othersHold;
  int shownAsked = 0;
  void ShownCheckoutStatus(tcNode* node, tcCheckout& status) override {
    ++shownAsked;
    const uint32_t id = node ? node->GetID() : 0;
    status.nStatus = held.count(id) ? CHECKOUT_MINE : othersHold.count(id) ? CHECKOUT_OTHER : CHECKOUT_NONE;
    status.sUser = othersHold.count(id) ? L"other" : L"";
  }
  void GetIOStatusInfo(std::map<std::wstring, std::wstring>& info) override {
    info[L"numloaded"] = L"0";
    info[L"numcheckouts"] = std::to_wstring(held.size());
  }
};
