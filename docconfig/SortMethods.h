#pragma once
// The program's own sort plug-ins: Welsh digraphs and Lua scripts.
//
// Welsh treats ch, dd, ff, ng, ll, ph, rh and th as letters of their own,
// placed after c, d, f, g, l, p, r and t. Each digraph is folded into one
// private-use code point (U+100002 upwards) and the folded texts are compared
// with a four-level sort table.
//
// The Lua sort's order comes from a script the user writes: its function
// main(a, b) returns a negative number, 0 or a positive one. The script
// travels with documents and sort-method files, so it runs only when the
// document is trusted (fendcore/script/Trust.h); it then runs in a state of
// its own without io, os, package, require, load, loadfile or dofile, with an
// instruction limit per comparison. A comparison that cannot run yields 0.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "fendcore/collate/Sort.h"
#include "fendcore/collate/SortTable.h"

class tcWelshSort : public tcSort {
 public:
  tcWelshSort();
  ~tcWelshSort() override;
  int Cmp(const std::wstring& a, const std::wstring& b) override;
  int InitializeSort(void* pData, unsigned nSize) override;

  // The text with every digraph replaced by its placeholder, left to right
  // and without overlap (case-sensitive: "CH" stays two letters).
  std::wstring Fold(const std::wstring& s) const;
  // The placeholder of a digraph spelling ("Ch", "ch" ...), 0 when unknown.
  wchar_t GetPlaceholder(const std::wstring& digraph) const;
  const tcSortTable& GetSortTable() const { return m_table; }

 private:
  wchar_t NextPrivateChar();

  tcSortTable m_table;
  int32_t m_lPrivatechar = 0x100001;
  std::map<std::wstring, wchar_t> m_mapDigraphs;
  // Placeholder by first and second character, for the one-pass fold.
  std::map<std::pair<wchar_t, wchar_t>, wchar_t> m_mapPairs;
};

class tcSortLua : public tcSort {
 public:
  tcSortLua();
  ~tcSortLua() override;
  int Cmp(const std::wstring& a, const std::wstring& b) override;
  int InitializeSort(void* pData, unsigned nSize) override;
  bool CanConfigure() override { return true; }
  bool ConfigureSortMethod() override;
  void SaveCfgBlock(wxOutputStream& out) override;
  bool ReadCfgBlock(wxInputStream& in) override;

  const std::wstring& GetScript() const { return m_sScript; }
  std::wstring GetScriptText() const override { return m_sScript; }
  void SetScript(const std::wstring& script);
  // The data source whose trust decides whether the script runs. Without
  // one, that of the document the instance sorts for (SortFor): the data
  // source of the IO that keeps it.
  void SetScriptSource(const std::wstring& source);
  void SortFor(const tcDocument* doc) override;

  // Instructions one comparison may run (the script's top level included).
  static void SetInstructionLimit(unsigned long n);

 private:
  struct SState;
  bool Prepare();

  std::wstring m_sScript;
  std::wstring m_sSource;
  const tcDocument* m_pDoc = nullptr;
  std::unique_ptr<SState> m_pState;
  std::mutex m_mutex;  // held by each comparison (the state's one user)
};

tcSort* tCreateWelshSort();
tcSort* tCreateSortLua();

void tRegisterSortPluginWelsh(tcSortRegistry* registry);
void tUnregisterSortPluginWelsh(tcSortRegistry* registry);
void tRegisterSortPluginLua(tcSortRegistry* registry);
void tUnregisterSortPluginLua(tcSortRegistry* registry);
