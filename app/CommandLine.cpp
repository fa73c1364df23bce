#include "app/CommandLine.h"

tsCommandLine tParseCommandLine(const std::vector<std::wstring>& args) {
  tsCommandLine cmd;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::wstring& a = args[i];
    auto next = [&](std::vector<std::wstring>& into) {
      if (i + 1 < args.size()) into.push_back(args[++i]);
    };
    if (a == L"--autoexit") cmd.bAutoExit = true;
    else if (a == L"--nouserinteraction") cmd.bNoUserInteraction = true;
    else if (a == L"--lowpower") cmd.bLowPower = true;
    else if (a == L"--runluascript") next(cmd.asLuaScripts);
    else if (a == L"--tool") next(cmd.asTools);
    else if (a == L"--serversetting") next(cmd.asServerSettings);
    else if (a.rfind(L"--", 0) == 0) continue;
    else if (cmd.sDocument.empty()) cmd.sDocument = a;
  }
  return cmd;
}
