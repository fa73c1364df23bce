#pragma once
// Sort plug-ins, sort methods and the sort registry.
//
// A sort plug-in is registered under a GUID with a factory of tcSort objects.
// A document's sort method (tcSortMethod) names its plug-in by GUID, keeps
// its own copy of the plug-in's configuration block and holds the plug-in
// instance made from it; the document that takes the method in tells it
// (tcDocument::AddSortMethod), and the method tells its instance.
#include <mutex>
#include <string>
#include <vector>

#include "fendcore/base/Guid.h"

class tcDocument;
class wxInputStream;
class wxOutputStream;

// Compares two texts: negative, 0 or positive. The base compares code points.
class tcStrCmp {
 public:
  virtual ~tcStrCmp();
  virtual int Cmp(const std::wstring& a, const std::wstring& b);
};

class tcSort : public tcStrCmp {
 public:
  ~tcSort() override;
  int Cmp(const std::wstring& a, const std::wstring& b) override;
  // Sets the instance up from a configuration block (null and 0 for a new
  // method). 0 means ready; 1 means the instance did not know the block and
  // entries sorted by it should be sorted again.
  virtual int InitializeSort(void* pData, unsigned nSize);
  virtual bool CanConfigure();
  // May ask the user; true when the configuration changed.
  virtual bool ConfigureSortMethod();
  virtual void SaveCfgBlock(wxOutputStream& out);
  virtual bool ReadCfgBlock(wxInputStream& in);
  // The document whose texts the instance sorts (null: none), told by its
  // method. A plug-in whose order depends on the document reads it (the Lua
  // sort runs its script only when that document's source is trusted).
  virtual void SortFor(const tcDocument* doc);
  // The script the instance runs to compare ("" for none): what a document
  // that carries the method asks to be trusted for.
  virtual std::wstring GetScriptText() const { return std::wstring(); }
};

typedef tcSort* (*tSortPluginFactory)();

struct SSortPlugin {
  tGUID guid;
  std::wstring sName;
  std::wstring sDescription;
  tSortPluginFactory pFactory = nullptr;
};

class tcSortRegistry {
 public:
  // False when the GUID is null, the factory missing or the GUID taken.
  bool RegisterSortPlugin(const tGUID& guid, const std::wstring& name,
                          const std::wstring& description, tSortPluginFactory factory);
  bool UnregisterSortPlugin(const tGUID& guid);
  int GetNumSortPlugins() const;
  // The record at that index (registration order); an empty record outside.
  SSortPlugin GetSortPlugin(int index) const;
  bool FindSortPlugin(const tGUID& guid, SSortPlugin& out) const;
  // A new instance of the plug-in, or null when it is not registered.
  tcSort* CreateSort(const tGUID& guid) const;

 private:
  mutable std::mutex m_mutex;
  std::vector<SSortPlugin> m_aPlugins;
};

extern tcSortRegistry* g_pSortRegistry;

class tcSortMethod {
 public:
  tcSortMethod();
  ~tcSortMethod();
  tcSortMethod(const tcSortMethod&) = delete;
  tcSortMethod& operator=(const tcSortMethod&) = delete;

  // Chooses the plug-in and makes a fresh instance of it (none when the GUID
  // is not registered; the GUID and block are kept all the same, so an
  // unknown method survives a load and save unchanged).
  void Init(const tGUID& guid);
  // Copies the block and initialises the instance from it. True when the
  // method has an instance.
  bool InitUsingCfgData(const void* pData, unsigned nSize);
  // Stores the instance's current configuration as the method's block.
  void UpdateCfgData();
  // Replaces the block without touching the instance.
  void SetCfgData(const void* pData, unsigned nSize);
  const void* GetCfgData() const { return m_aCfg.empty() ? nullptr : m_aCfg.data(); }
  unsigned GetCfgSize() const { return static_cast<unsigned>(m_aCfg.size()); }

  // The document the method belongs to (null: none yet); its instance,
  // now and after each Init, sorts for it.
  void SetDocument(const tcDocument* doc);
  const tcDocument* GetDocument() const { return m_pDoc; }

  void SetName(const std::wstring& name) { m_sName = name; }
  void RenameSortMethod(const std::wstring& name) { m_sName = name; }
  const std::wstring& GetName() const { return m_sName; }
  const tGUID& GetID() const { return m_guid; }

  tcSort* GetSort() const { return m_pSort; }
  // Stores the object as the method's sort object; neither copies it nor
  // destroys the earlier one. The method destroys only the instance it made.
  void SetSort(tcSort* pSort) { m_pSort = pSort; }
  // True when the last initialisation asked for the entries to be re-sorted.
  bool NeedsResort() const { return m_bNeedsResort; }

  // Compares with the sort object, or by code point when there is none.
  int Cmp(const std::wstring& a, const std::wstring& b) const;

 private:
  tGUID m_guid;
  std::wstring m_sName;
  std::vector<unsigned char> m_aCfg;
  tcSort* m_pSort = nullptr;
  tcSort* m_pOwnSort = nullptr;
  const tcDocument* m_pDoc = nullptr;
  bool m_bNeedsResort = false;
};
