#include "fendcore/app/Service.h"

#include <mutex>
#include <set>

#include "fendcore/log/Assert.h"
#include "fendcore/log/Log.h"

tiService::~tiService() = default;

namespace {

// Guards the service registry, which any thread may ask.
std::mutex g_mutex;

// A local static is built on first use, so the order in which source files are initialised does
// not matter.
std::vector<std::pair<std::string, std::shared_ptr<tiService>>>& Named() {
  static std::vector<std::pair<std::string, std::shared_ptr<tiService>>> named;
  return named;
}

// Marked during static initialisation, before any thread but the first runs.
std::set<std::string>& AskedFor() {
  static std::set<std::string> asked;
  return asked;
}

// Services reported as not installed since they were last installed.
std::set<std::string>& Reported() {
  static std::set<std::string> reported;
  return reported;
}

}  // namespace

void tInstallNamedService(const char* name, std::shared_ptr<tiService> service) {
  std::shared_ptr<tiService> previous;  // released outside the lock
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto& named = Named();
    for (auto it = named.begin(); it != named.end(); ++it)
      if (it->first == name) {
        previous = std::move(it->second);
        named.erase(it);
        break;
      }
    if (service) {
      named.emplace_back(name, service);
      Reported().erase(name);  // removed again later, it is reported anew
    }
  }
  if (service) kwLog(L"Service[%hs]:%hs", name, service->ImplementationName());
}

std::shared_ptr<tiService> tNamedService(const char* name) {
  std::lock_guard<std::mutex> lock(g_mutex);
  for (const auto& n : Named())
    if (n.first == name) return n.second;
  return nullptr;
}

void tReportMissingService(const char* name) {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!Reported().insert(name).second) return;
  }
  kwLog(L"Service not installed: %hs", name);
  tSoftAssert(false, __FILE__, __LINE__, name, L"Service not installed");
}

std::vector<std::pair<std::string, std::string>> tInstalledNamedServices() {
  std::vector<std::pair<std::string, std::string>> list;
  std::lock_guard<std::mutex> lock(g_mutex);
  for (const auto& n : Named()) list.emplace_back(n.first, n.second->ImplementationName());
  return list;
}

bool tMarkServiceAskedFor(const char* name) {
  std::lock_guard<std::mutex> lock(g_mutex);
  AskedFor().insert(name);
  return true;
}

std::vector<std::string> tServicesAskedFor() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return std::vector<std::string>(AskedFor().begin(), AskedFor().end());
}

std::vector<std::string> tReportServicesNotInstalled() {
  // Works on a copy, since tNamedService() takes the lock again for each name.
  const std::vector<std::string> asked = tServicesAskedFor();
  std::vector<std::string> missing;
  for (const std::string& name : asked)
    if (!tNamedService(name.c_str())) missing.push_back(name);
  kwLog(L"Services asked for: %d, not installed: %d", static_cast<int>(asked.size()),
        static_cast<int>(missing.size()));
  // A name reported earlier is not logged again here but is still in the returned list.
  for (const std::string& name : missing) tReportMissingService(name.c_str());
  return missing;
}
