/*
 * Gives command interfaces their default behaviour and keeps the map from names to interfaces.
 * Construction enters an object among the live objects, while a name is bound by a separate
 * RegisterNamedInterface call; destruction undoes both. A call by name looks the interface up and
 * goes through its virtual methods, which do nothing here until a derived class overrides them.
 * One mutex guards the map.
 */
#include "fendcore/registry/Interface.h"

#include <map>
#include <mutex>

#include "fendcore/log/Log.h"
#include "fendcore/registry/LiveObjects.h"

// Registers the tcInterface pointer, so a handle resolved under tLiveInterface is cast back to
// tcInterface, not to a derived class.
tcInterface::tcInterface() { tcLiveObjects::Register(this, tLiveInterface); }

// A copy is an object of its own with its own handle; names bound to the source stay with the
// source.
tcInterface::tcInterface(const tcInterface&) { tcLiveObjects::Register(this, tLiveInterface); }

tcInterface::~tcInterface() {
  tcInterfaceRegistry::UnregisterInterface(this);
  // Drops just the interface kind; a registration of the same address under another kind stays.
  tcLiveObjects::Unregister(this, tLiveInterface);
}

bool tcInterface::ICallMethod(const char*, const std::vector<std::wstring>&) { return false; }

tcVariant tcInterface::ICallMethodNew(const char*, const std::vector<tcVariant>&) {
  return tcVariant();
}

// Goes through the virtual ICallMethod, so a derived class that overrides just that one also
// answers calls without parameters.
bool tcInterface::ICallMethod0(const char* method) {
  return ICallMethod(method, std::vector<std::wstring>());
}

tcVariant tcInterface::ICallMethodNew0(const char* method) {
  return ICallMethodNew(method, std::vector<tcVariant>());
}

tcVariant tcInterface::ICallMethodNew1(const char* method, const tcVariant& arg) {
  return ICallMethodNew(method, std::vector<tcVariant>{arg});
}

bool tInterfaceCallRefused(const char* iface, const char* method, size_t needed, size_t given) {
  kwLog(L"Interface %hs: %hs needs %d arguments, %d given: not run", iface ? iface : "", method ? method : "",
        static_cast<int>(needed), static_cast<int>(given));
  return false;
}

bool tInterfaceCallRefused(const char* iface, const char* method, const wchar_t* why) {
  kwLog(L"Interface %hs: %hs: %ls: not run", iface ? iface : "", method ? method : "", why ? why : L"");
  return false;
}

namespace {

struct tsNamedInterfaces {
  std::mutex mutex;
  std::map<std::string, tcInterface*> byName;
};

// Interfaces with static lifetime may unregister at exit, so the map and its mutex must still
// exist then.
tsNamedInterfaces& Named() {
  static tsNamedInterfaces* n = new tsNamedInterfaces;  // outlives static destructors
  return *n;
}

}  // namespace

bool tcInterfaceRegistry::RegisterNamedInterface(const std::string& name, tcInterface* iface) {
  if (!iface || name.empty())
    return false;
  tsNamedInterfaces& n = Named();
  {
    std::lock_guard<std::mutex> guard(n.mutex);
    auto it = n.byName.find(name);
    if (it == n.byName.end()) {
      n.byName.emplace(name, iface);
      return true;
    }
    if (it->second == iface)
      return true;
  }
  kwLog(L"RegisterNamedInterface: the name %s is taken", name.c_str());
  return false;
}

bool tcInterfaceRegistry::UnregisterNamedInterface(const std::string& name) {
  tsNamedInterfaces& n = Named();
  std::lock_guard<std::mutex> guard(n.mutex);
  return n.byName.erase(name) != 0;
}

// The map is keyed by name and one interface may hold several names, so the whole map is scanned.
void tcInterfaceRegistry::UnregisterInterface(const tcInterface* iface) {
  tsNamedInterfaces& n = Named();
  std::lock_guard<std::mutex> guard(n.mutex);
  for (auto it = n.byName.begin(); it != n.byName.end();)
    it = it->second == iface ? n.byName.erase(it) : std::next(it);
}

tcInterface* tcInterfaceRegistry::FindNamedInterface(const std::string& name) {
  tsNamedInterfaces& n = Named();
  std::lock_guard<std::mutex> guard(n.mutex);
  auto it = n.byName.find(name);
  return it == n.byName.end() ? nullptr : it->second;
}

bool tcInterfaceRegistry::ICallMethodInNamedInterface(const std::string& name, const char* method,
                                                      const std::vector<std::wstring>& params) {
  // The lookup releases its lock on return, so the method called may use the registry without
  // deadlock.
  tcInterface* iface = FindNamedInterface(name);
  return iface && method && iface->ICallMethod(method, params);
}

bool tcInterfaceRegistry::ICallMethodInNamedInterface0(const std::string& name,
                                                       const char* method) {
  tcInterface* iface = FindNamedInterface(name);
  return iface && method && iface->ICallMethod0(method);
}

// Counts names, so an interface bound to two names counts twice.
int tcInterfaceRegistry::GetNumNamedInterfaces() {
  tsNamedInterfaces& n = Named();
  std::lock_guard<std::mutex> guard(n.mutex);
  return int(n.byName.size());
}
