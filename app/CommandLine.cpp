#include "app/CommandLine.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <fstream>

#include "common/Services.h"
#include "fendcore/base/ConnectionString.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"

const wchar_t* const kDefaultStressTestAccessCode = L"70962";

namespace {

// The switches that take the next argument as their value.
bool TakesValue(const std::wstring& a) {
  return a == L"--stresstestconfig" || a == L"--stresstestenable" || a == L"--stressteststart" ||
         a == L"--runluascript" || a == L"--tool" || a == L"--serversetting" || a == L"--password-file";
}

// Where the password of a document name's credentials prefix lies (the
// document-name parser's split: up to the first "?" that is not the first
// character, the password after the first ":" in it); false without one.
template <class tString>
bool PasswordSpan(const tString& name, size_t& from, size_t& to) {
  const size_t q = name.find('?');
  if (q == tString::npos || q == 0) return false;
  const size_t colon = name.find(':');
  if (colon == tString::npos || colon > q) return false;
  from = colon;  // the ":" goes with it
  to = q;
  return true;
}

}  // namespace

bool tDropDocumentNamePassword(std::wstring& name) {
  size_t from, to;
  if (!PasswordSpan(name, from, to)) return false;
  std::fill(name.begin() + (std::ptrdiff_t)from, name.begin() + (std::ptrdiff_t)to, L'\0');
  name.erase(from, to - from);
  return true;
}

int tScrubCommandLinePasswords(int argc, char** argv) {
  int dropped = 0;
  bool value = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (value) {
      value = false;
      continue;
    }
    if (TakesValue(tFromUTF8(a))) {
      value = true;
      continue;
    }
    size_t from, to;
    if (!PasswordSpan(a, from, to)) continue;
    // The rest moves up over the password; the bytes freed at the end are
    // zeros, which the process list shows as spaces at most.
    char* p = argv[i];
    const size_t length = a.size();
    std::memmove(p + from, p + to, length - to);
    std::memset(p + length - (to - from), 0, to - from);
    ++dropped;
  }
  return dropped;
}

bool tReadPasswordFile(const std::wstring& path, std::wstring& password) {
  password.clear();
  std::ifstream in(tToUTF8(path), std::ios::binary);
  if (!in) return false;
  std::string line;
  std::getline(in, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  password = tFromUTF8(line);
  std::fill(line.begin(), line.end(), '\0');
  return true;
}

bool tCommandLinePassword(const tsCommandLine& cmd, bool scrubbed, std::wstring& password) {
  password.clear();
  if (scrubbed || cmd.bPasswordDropped)
    tTellWarning(loc::Tr("COMMANDLINE_PASSWORD_NOT_USED"));
  if (cmd.sPasswordFile.empty()) return false;
  if (tReadPasswordFile(cmd.sPasswordFile, password)) return true;
  tTellWarning(loc::TrFill("COMMANDLINE_PASSWORD_FILE_UNREADABLE", {cmd.sPasswordFile}));
  return false;
}

std::wstring tDocumentNameWithPassword(const std::wstring& name, const std::wstring& password) {
  const size_t q = name.find(L'?');
  if (q == std::wstring::npos || q == 0) return name;
  std::wstring user = name.substr(0, q);
  const size_t colon = user.find(L':');
  if (colon != std::wstring::npos) user.erase(colon);
  return user + L":" + password + name.substr(q);
}

tsCommandLine tParseCommandLine(const std::vector<std::wstring>& args, const std::wstring& accessCode) {
  tsCommandLine cmd;
  std::wstring pending;
  for (const std::wstring& a : args) {
    if (!pending.empty()) {
      if (pending == L"--runluascript") cmd.asLuaScripts.push_back(a);
      else if (pending == L"--password-file") cmd.sPasswordFile = a;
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
    if (TakesValue(a)) {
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
      cmd.bPasswordDropped = tDropDocumentNamePassword(cmd.sDocument);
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
