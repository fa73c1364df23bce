#pragma once
#include <string>
#include <vector>

// Command-line switches that start-up acts on.
struct tsCommandLine {
  bool bAutoExit = false;
  bool bNoUserInteraction = false;
  bool bLowPower = false;
  std::vector<std::wstring> asLuaScripts;
  std::vector<std::wstring> asTools;
  std::vector<std::wstring> asServerSettings;
  std::wstring sDocument;
};

// Parses argv (without argv[0]). A switch that takes a value takes the next
// argument; the first plain argument names the document.
tsCommandLine tParseCommandLine(const std::vector<std::wstring>& args);
