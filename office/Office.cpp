/*
 * Connects the program to a running LibreOffice through a module loaded at run time, so the
 * program itself does not call UNO here. A request first makes sure the module is loaded and
 * started, then checks the office's pipe on disk, and only then asks the module for the Word or
 * spreadsheet object. Each stage that fails leaves its reason in the caller's text. The module's
 * state is shared by the whole process and is set up once.
 */
#include "office/Office.h"

#include <sys/stat.h>
#include <unistd.h>

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>

#include "fendcore/base/Text.h"
#include "fendcore/log/Log.h"
#include "office/OfficeBuild.h"

std::wstring tOfficePipeName() { return L"nomyra"; }

std::wstring tOfficeAcceptString(const std::wstring& pipe) {
  return L"pipe,name=" + pipe + L";urp;StarOffice.ComponentContext";
}

std::wstring tOfficeHowToStart(const std::wstring& pipe) {
  const std::wstring accept = tOfficeAcceptString(pipe);
  return L"LibreOffice does not answer on the pipe \"" + pipe +
         L"\". Start it so that it accepts this program (an office already open takes the "
         L"request too):\n    soffice --accept=\"" +
         accept +
         L"\"\nTo make every start of LibreOffice accept, set ooSetupConnectionURL to \"" + accept +
         L"\" in LibreOffice (Tools > Options > LibreOffice > Advanced > Open Expert Configuration, "
         L"search for ooSetupConnectionURL) and start it again.";
}

std::string tOfficePipePath(const std::wstring& pipe) {
  // LibreOffice's pipes live in /tmp (or /var/tmp when /tmp cannot be
  // used), named after the user's id and the pipe.
  const std::string name = "OSL_PIPE_" + std::to_string(static_cast<unsigned long>(getuid())) + "_" + tToUTF8(pipe);
  const std::string tmp = "/tmp/" + name;
  struct stat st;
  // /var/tmp is chosen only when /tmp is not writable and holds no such pipe either. For user id
  // 1000 and the pipe "nomyra" the usual result is /tmp/OSL_PIPE_1000_nomyra.
  if (access("/tmp", W_OK) != 0 && stat(tmp.c_str(), &st) != 0) return "/var/tmp/" + name;
  return tmp;
}

bool tOfficePipeUsable(const std::string& path, std::wstring& why) {
  why.clear();
  struct stat st;
  // A missing pipe returns false with why left empty, which Reach takes as "office not running"
  // and answers with the starting instructions. lstat does not follow a symbolic link, so a link
  // fails the socket test below.
  if (lstat(path.c_str(), &st) != 0) return false;
  // Anybody may make a file in /tmp: a pipe that another user made, or
  // that others may write, could be theirs listening in the office's place.
  if (!S_ISSOCK(st.st_mode)) {
    why = L"The office's pipe " + tFromUTF8(path) + L" is not a socket: it is not used.";
    return false;
  }
  if (st.st_uid != getuid()) {
    why = L"The office's pipe " + tFromUTF8(path) + L" belongs to another user: it is not used.";
    return false;
  }
  // Mode 0755 passes; 0775 is refused for its group write bit.
  if (st.st_mode & (S_IWGRP | S_IWOTH)) {
    why = L"Other users may write the office's pipe " + tFromUTF8(path) + L": it is not used.";
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- the module

namespace {

struct tsModule {
  std::once_flag once;
  tiOfficeModule* module = nullptr;  // null until loaded and started
  std::wstring problem;
};

tsModule& Module() {
  static tsModule m;
  return m;
}

// The module beside the program (its folder, then the build's own), loaded
// for good: UNO's runtime in it stays until the process ends.
void LoadModule(tsModule& m) {
  if (!tOfficeBuiltWithUno()) {
    m.problem = L"This build of Nomyra has no LibreOffice integration: it was built without LibreOffice's UNO SDK "
                L"(Debian's package libreoffice-dev).";
    return;
  }
  std::vector<std::string> paths;
  char exe[4096];
  // readlink adds no terminating zero, so the string below is built from the returned length.
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    std::string dir(exe, static_cast<size_t>(n));
    dir = dir.substr(0, dir.rfind('/'));
    paths.push_back(dir + "/" NOMYRA_OFFICE_MODULE_FILE);
    paths.push_back(dir + "/../lib/nomyra/" NOMYRA_OFFICE_MODULE_FILE);
  }
  paths.push_back(NOMYRA_OFFICE_MODULE_BUILT);
  std::wstring tried;
  for (const std::string& path : paths) {
    // Unreadable paths are passed over without a note, so an empty "tried" at the end means that
    // no candidate was found.
    if (access(path.c_str(), R_OK) != 0) continue;
    // RTLD_NOW resolves the functions at once: a missing UNO library or symbol fails here, where
    // the next path can still be tried, and not in a later call.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      const char* why = dlerror();
      tried += L" " + tFromUTF8(path) + L": " + tFromUTF8(why ? why : "not loaded") + L".";
      continue;
    }
    auto entry = reinterpret_cast<tiOfficeModule* (*)()>(dlsym(library, NOMYRA_OFFICE_ENTRY_STRING));
    tiOfficeModule* module = entry ? entry() : nullptr;
    if (!module) {
      tried += L" " + tFromUTF8(path) + L": not the office module.";
      dlclose(library);
      continue;
    }
    // A module that loads but does not start ends the search. It stays loaded, while m.module
    // remains null and so marks the runtime as not ready.
    if (!module->Start(m.problem)) {
      kwLogError(L"Office: %ls", m.problem.c_str());
      return;
    }
    kwLog(L"Office: loaded %hs", path.c_str());
    m.module = module;
    return;
  }
  m.problem = L"LibreOffice's UNO runtime could not be loaded (install libreoffice-writer and libreoffice-calc)." +
              (tried.empty() ? std::wstring(L" The module " NOMYRA_OFFICE_MODULE_WFILE L" is not installed.") : tried);
  kwLogError(L"Office: %ls", m.problem.c_str());
}

// The pipe checked, then the module asked; why says what stands between.
template <class T>
std::unique_ptr<T> Reach(const std::wstring& pipe, std::wstring& why,
                         std::unique_ptr<T> (tiOfficeModule::*ask)(const std::wstring&, std::wstring&)) {
  if (!tOfficeRuntimeReady(why)) return nullptr;
  // Checked on every request, unlike the module, so an office started later is found without
  // restarting this program.
  if (!tOfficePipeUsable(tOfficePipePath(pipe), why)) {
    if (why.empty()) why = tOfficeHowToStart(pipe);
    return nullptr;
  }
  // The member pointer picks Word or Spreadsheet, letting both share these checks.
  std::unique_ptr<T> app = (Module().module->*ask)(pipe, why);
  if (!app && why.empty()) why = tOfficeHowToStart(pipe);
  if (app) why.clear();
  return app;
}

}  // namespace

bool tOfficeBuiltWithUno() { return NOMYRA_OFFICE_WITH_UNO != 0; }

bool tOfficeRuntimeReady(std::wstring& why) {
  tsModule& m = Module();
  // One attempt serves the whole process, and callers arriving meanwhile wait for it. A failure is
  // remembered too: later calls return the same problem text without trying again.
  std::call_once(m.once, [&] { LoadModule(m); });
  why = m.problem;
  return m.module != nullptr;
}

std::unique_ptr<tiWordApplication> tGetActiveWordApplication(const std::wstring& pipe, std::wstring& why) {
  return Reach<tiWordApplication>(pipe, why, &tiOfficeModule::Word);
}

std::unique_ptr<tiSpreadsheetApplication> tGetActiveSpreadsheet(const std::wstring& pipe, std::wstring& why) {
  return Reach<tiSpreadsheetApplication>(pipe, why, &tiOfficeModule::Spreadsheet);
}
