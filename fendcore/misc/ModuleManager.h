#pragma once
// Loads plug-in modules (shared objects) and keeps them loaded until
// unloaded. Loading is the whole protocol: a module sets itself up from its
// own load-time initialisation.
#include <memory>
#include <string>
#include <utility>
#include <vector>

class wxDynamicLibrary;

// A module the program keeps under a name (a window it opened, say).
// Deleting it disposes of what it holds.
class tcModule {
 public:
  virtual ~tcModule();
};

class tcModuleManager {
 public:
  tcModuleManager();
  ~tcModuleManager();  // unloads everything
  tcModuleManager(const tcModuleManager&) = delete;
  tcModuleManager& operator=(const tcModuleManager&) = delete;

  // Loads every file of folder whose name ends with extension (default
  // ".zvplugin"), in name order. A file that fails to load gives the log
  // line "Failed to load module: \"<path>\"" and is skipped. Returns how
  // many were loaded.
  int LoadModules(const std::wstring& folder, const std::wstring& extension = L".zvplugin");
  // Loads one library; logFailure false leaves reporting a failure to the
  // caller.
  bool LoadModule(const std::wstring& path, bool logFailure = true);
  // The files LoadModules would load, in name order.
  static std::vector<std::wstring> FindModuleFiles(const std::wstring& folder,
                                                   const std::wstring& extension = L".zvplugin");
  size_t GetNumModules() const { return m_modules.size(); }
  // The path each loaded module came from, in load order.
  std::vector<std::wstring> GetModulePaths() const;
  // Unloads every module, last loaded first, and disposes of the named ones.
  void CleanUp();

  // Named modules (owned). Adding under a name in use disposes of the
  // module that had it first.
  void AddNamedModule(const std::wstring& name, tcModule* module);
  tcModule* FindNamedModule(const std::wstring& name) const;
  // Takes the module out and deletes it; nothing when it is not held here.
  void DisposeModule(tcModule* module);
  size_t GetNumNamedModules() const { return m_named.size(); }

 private:
  std::vector<std::pair<std::wstring, std::unique_ptr<tcModule>>> m_named;
  struct tsModule;
  std::vector<std::unique_ptr<tsModule>> m_modules;
};
