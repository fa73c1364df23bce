#pragma once
// Check-out records of entries in multi-user documents.
#include <cstdint>
#include <string>

// What a check-out found about the in-memory copy of the entry.
enum teChangedStatus { CHANGED_NONE = 0, CHANGED_CONTENT = 1, CHANGED_DELETED = 2, CHANGED_UNKNOWN = 3 };
// Check-out state of an entry.
enum { CHECKOUT_NONE = 0, CHECKOUT_MINE = 1, CHECKOUT_OTHER = 2, CHECKOUT_FAILED = 3 };

struct tcCheckout {
  int nStatus = CHECKOUT_NONE;
  std::wstring sUser;
  uint32_t nUserID = 0;  // the holder's user account, 0 when unknown
  int64_t nTime = 0;  // seconds since 1970-01-01 UTC, 0 when unknown
};
