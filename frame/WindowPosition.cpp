#include "frame/WindowPosition.h"

#include <wx/confbase.h>

namespace {
const char* const kKeys[4] = {"x", "y", "w", "h"};
}

tsStoredGeometry tReadStoredGeometry(wxConfigBase* config) {
  tsStoredGeometry stored;
  if (!config) return stored;
  std::optional<int>* slots[4] = {&stored.x, &stored.y, &stored.w, &stored.h};
  for (int i = 0; i < 4; ++i) {
    long value = 0;
    if (config->Read(kKeys[i], &value)) *slots[i] = static_cast<int>(value);
  }
  return stored;
}

void tWriteStoredGeometry(wxConfigBase* config, int x, int y, int w, int h) {
  if (!config) return;
  const int values[4] = {x, y, w, h};
  // A window at the screen's corner was not placed by the user: its place
  // is not kept (its size is).
  const bool corner = x <= 0 && y <= 0;
  for (int i = 0; i < 4; ++i)
    if (values[i] >= 0 && !(corner && i < 2)) config->Write(kKeys[i], static_cast<long>(values[i]));
}
