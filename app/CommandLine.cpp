#include "app/CommandLine.h"

#include <cwctype>

#include "fendcore/base/ConnectionString.h"
#include "fendcore/log/Log.h"

const wchar_t* const kDefaultStressTestAccessCode = L"70962";

tsCommandLine tParseCommandLine(const std::vector<std::wstring>& args, const std::wstring& accessCode) {
  tsCommandLine cmd;
  std::wstring pending;
  for (const std::wstring& a : args) {
    if (!pending.empty()) {
      if (pending == L"--runluascript") cmd.asLuaScripts.push_back(a);
      else if (pending == L"--tool") cmd.asTools.push_back(a);
      else if (pending == L"--serversetting") cmd.asServerSettings.push_back(a);
      else if (pending == L"--stresstestconfig") {
        cmd.sStressTestConfig = a;
        cmd.bStressTestConfigGiven = true;
      }
      else if (pending == L"--stressteststart" && a == accessCode) cmd.bStressTestStart = cmd.bStressTestEnable = true;
      else if (pending == L"--stresstestenable" && a == accessCode) cmd.bStressTestEnable = true;
      pending.clear();
      continue;
    }
    if (a == L"--stresstestconfig" || a == L"--stresstestenable" || a == L"--stressteststart" ||
        a == L"--runluascript" || a == L"--tool" || a == L"--serversetting") {
      pending = a;
    } else if (a == L"--nopython") {
    } else if (a == L"--lowpower") {
      kwLog(L"--lowpower");
      cmd.options["lowpower"] = "true";
    } else if (a == L"--serverstart") {
      cmd.bServerStart = true;
    } else if (a == L"--nouserinteraction") {
      cmd.bNoUserInteraction = true;
    } else if (a == L"--autoexit") {
      cmd.bAutoExit = true;
    } else if (cmd.sDocument.empty()) {
      cmd.sDocument = a;
    }
  }
  auto it = cmd.options.find("lowpower");
  cmd.bLowPower = it != cmd.options.end() && it->second == "true";
  return cmd;
}

std::wstring tMaskDocumentName(const std::wstring& name) {
  // The split of the document-name parser: the credentials end at the first
  // "?" unless it is the first character, whatever they contain ("/", "|"
  // and "\\" included), so everything the parser takes as user and
  // password is masked.
  const size_t q = name.find(L'?');
  if (q == std::wstring::npos || q == 0) return name;
  return L"***?" + name.substr(q + 1);
}

std::wstring tMaskSecrets(const std::wstring& text) {
  // The connection string first: its password may hold "/", "@" and "?",
  // which the other two would misread.
  return tMaskDocumentName(tMaskCredentials(tMaskConnectionString(text)));
}

void tLogCommandLine(const std::vector<std::wstring>& argvAll) {
  for (size_t i = 0; i < argvAll.size(); ++i)
    kwLog(L"argv[%d]=%ls", static_cast<int>(i), tMaskSecrets(argvAll[i]).c_str());
}

bool tIsPluginInstallName(const std::wstring& name) {
  if (name.size() < 8) return false;
  std::wstring tail = name.substr(name.size() - 8);
  for (wchar_t& c : tail) c = static_cast<wchar_t>(std::towlower(c));
  return tail == L"nmplugin";
}

std::wstring tPluginInstallFileName(const std::wstring& path) {
  size_t slash = path.find_last_of(L"/\\");
  std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind(L'.');
  if (dot != std::wstring::npos && dot > 0) name.erase(dot);
  return name + L".zvplugin";
}

bool tSplitServerSetting(const std::wstring& setting, std::wstring& key, std::wstring& value) {
  size_t eq = setting.find(L'=');
  if (eq == std::wstring::npos || eq == 0) return false;
  key = setting.substr(0, eq);
  value = setting.substr(eq + 1);
  return true;
}
