#pragma once
// The plug-in registry: records of GUID, name, description, kind and
// handler, kept in registration order. Kind 0 is a tool: the Tools menu and
// the "--tool" command line list those. Registering and unregistering fire
// Evt_PluginRegistered and Evt_PluginUnregistered (p1 the record), which
// callers suppress around bulk registration.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fendcore/base/Guid.h"

typedef void (*tPLUGIN_HANDLER)();

enum { PLUGINKIND_TOOL = 0 };

class tcPlugin {
 public:
  tcPlugin(const tGUID& guid, const std::wstring& name, const std::wstring& description, int kind,
           tPLUGIN_HANDLER handler)
      : m_GUID(guid), m_nKind(kind), m_pHandler(handler), m_sName(name), m_sDescription(description) {}

  const tGUID& GetGUID() const { return m_GUID; }
  const std::wstring& GetName() const { return m_sName; }
  const std::wstring& GetDescription() const { return m_sDescription; }
  int GetKind() const { return m_nKind; }
  tPLUGIN_HANDLER GetHandler() const { return m_pHandler; }

  const tGUID m_GUID;
  const int m_nKind;
  const tPLUGIN_HANDLER m_pHandler;

 private:
  friend class tcPluginRegistry;
  // Changed only by tcPluginRegistry::Relabel.
  std::wstring m_sName;
  std::wstring m_sDescription;
};

class tcPluginRegistry {
 public:
  tcPluginRegistry() = default;
  ~tcPluginRegistry();
  tcPluginRegistry(const tcPluginRegistry&) = delete;
  tcPluginRegistry& operator=(const tcPluginRegistry&) = delete;

  // False for a null GUID or a GUID that is registered already.
  bool Register(const tGUID& guid, const std::wstring& name, const std::wstring& description,
                tPLUGIN_HANDLER handler, int kind = PLUGINKIND_TOOL);
  bool RegisterToolPlugin(const tGUID& guid, const std::wstring& name,
                          const std::wstring& description, tPLUGIN_HANDLER handler) {
    return Register(guid, name, description, handler, PLUGINKIND_TOOL);
  }
  // Gives the record its name and description in the interface language
  // now chosen (a built-in tool's label); false when the GUID is not
  // registered. On the thread that shows the menus, which rebuilds them
  // after.
  bool Relabel(const tGUID& guid, const std::wstring& name, const std::wstring& description);
  // False when the GUID is not registered.
  bool Unregister(const tGUID& guid);
  bool UnregisterPlugin(const tGUID& guid) { return Unregister(guid); }

  int GetNumPlugins() const;
  // The record at index (registration order), or null. A record stays valid
  // until it is unregistered.
  const tcPlugin* GetPlugin(int index) const;
  const tcPlugin* FindPlugin(const tGUID& guid) const;

  // Runs the record's handler. Tool handlers take no data; data is passed
  // for kinds that may take it and is ignored here. False (nothing run) for
  // a record that is not registered here or has no handler.
  bool InvokePlugin(const tcPlugin* plugin, void* data = nullptr);

 private:
  mutable std::mutex m_mutex;
  std::vector<std::unique_ptr<tcPlugin>> m_plugins;
};

// The process's plug-in registry; it exists for the whole run.
extern tcPluginRegistry* g_pPluginRegistry;
