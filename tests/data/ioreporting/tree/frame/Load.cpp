// A made-up end of a load that shows its problems itself.
#include "common/Services.h"

void AfterLoad(const std::wstring& problems) {
  if (!problems.empty()) tMessages().Ask(problems, L"", 0, nullptr);
}
