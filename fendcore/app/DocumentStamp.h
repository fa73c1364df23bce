#pragma once
// A number that stays the same while the same document is the application
// context's current one and changes whenever another document (or none)
// becomes current. Readable from any thread. Servers use it to tell that a
// session's document is still the one being served.
#include <cstdint>

uint64_t tCurrentDocumentStamp();
