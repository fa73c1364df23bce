#pragma once
// Named command interfaces: objects that menus, links, command lists and
// scripts call by method name, with text parameters (ICallMethod) or with
// variant arguments (ICallMethodNew). Method names are narrow texts compared
// exactly. The registry finds interfaces by name; it does not own them.
//
// Every interface is a live object (kind tLiveInterface) from construction
// to destruction, so links carry its handle, and a deleted interface also
// leaves the named registry.
#include <string>
#include <vector>

#include "fendcore/props/Variant.h"

class tcInterface {
 public:
  tcInterface();
  tcInterface(const tcInterface&);
  tcInterface& operator=(const tcInterface&) { return *this; }
  // Virtual members in this order: destructor, ICallMethod, ICallMethodNew,
  // ICallMethod0.
  virtual ~tcInterface();
  // True when the method is known and acted; false for an unknown method
  // and for one that was not given what it acts on (too few parameters, a
  // handle that names nothing live), which logs why (tInterfaceCallRefused).
  virtual bool ICallMethod(const char* method, const std::vector<std::wstring>& params);
  // An empty variant when the method is unknown.
  virtual tcVariant ICallMethodNew(const char* method, const std::vector<tcVariant>& args);
  // ICallMethod without parameters.
  virtual bool ICallMethod0(const char* method);

  tcVariant ICallMethodNew0(const char* method);
  tcVariant ICallMethodNew1(const char* method, const tcVariant& arg);
};

class tcInterfaceRegistry {
 public:
  // False for a null interface, an empty name, or a name that is taken by
  // another interface (registering the same pair again is true).
  static bool RegisterNamedInterface(const std::string& name, tcInterface* iface);
  // False when the name is not registered.
  static bool UnregisterNamedInterface(const std::string& name);
  // Removes every name bound to the interface (its destructor does this).
  static void UnregisterInterface(const tcInterface* iface);
  static tcInterface* FindNamedInterface(const std::string& name);
  // Calls the method on the named interface. False when no interface has
  // that name or the method is unknown.
  static bool ICallMethodInNamedInterface(const std::string& name, const char* method,
                                          const std::vector<std::wstring>& params);
  static bool ICallMethodInNamedInterface0(const std::string& name, const char* method);
  static int GetNumNamedInterfaces();
};

// A method of a named interface refusing a call, for its answer: logs
// "Interface <name>: <method> needs <n> arguments, <m> given: not run" (as
// the command registry words its refusal), or with the reason given
// ("Interface NodeCommand: Copy:GenerateXML: the handle names no live node:
// not run"), and answers false.
bool tInterfaceCallRefused(const char* iface, const char* method, size_t needed, size_t given);
bool tInterfaceCallRefused(const char* iface, const char* method, const wchar_t* why);

inline tcInterface* FindNamedInterface(const std::string& name) {
  return tcInterfaceRegistry::FindNamedInterface(name);
}
inline bool ICallMethodInNamedInterface(const std::string& name, const char* method,
                                        const std::vector<std::wstring>& params) {
  return tcInterfaceRegistry::ICallMethodInNamedInterface(name, method, params);
}
