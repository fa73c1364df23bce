#pragma once
// Batch actions that run scripts over entries: Lua script files, a Lua
// script typed into a form, and multi-pass conversion of each entry's XML
// by the scripts of a folder (XSLT style sheets, regular-expression
// replacements, Lua).
//
// The conversion folder is the setting /Custom/XSLT ScriptFolder (asked for
// when empty). Its subfolders named "Pass" followed by digits are the passes,
// in name order; without any, the folder itself is the one pass. In a pass
// the scripts run in file-name order on the entry's content, wrapped in an
// element named like the entry's element:
//   *.xsl, *.xslt  an XSLT 1.0 style sheet (xsltproc, no network, no
//                  file writes); its result's root element is unwrapped;
//   *.regex        UTF-8 lines "pattern<TAB>replacement"; empty lines and
//                  lines starting with "#" are skipped;
//   *.lua          function main(xml) returns the new XML (nothing or an
//                  empty text leaves it as it is).
// After each pass the result is taken when it parses without errors, and
// the next pass starts from the last result taken. The settings of
// /Custom/XSLT say where results go: KeepOriginal (on) keeps the entry as
// it was and puts the final pass's result into a new entry beside it (off:
// the final result replaces the entry's content); KeepAllPasses (on) keeps
// each earlier pass's result as a new entry too (off: only the final
// result is kept). With both off the entry is converted in place. A new
// entry is a copy of the entry (its fields, in its section) with the pass's
// content, new and changed.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fendcore/actions/NodeAction.h"
#include "fendcore/actions/View.h"
#include "section/EntryActions.h"

class tcLanguage;
class tcEntry;

// Runs Lua script files (function "main", no arguments) once per entry with
// gCurrentEntry and gCurrentNode set to the entry; or, for the entries of
// the node map, once per listed node of the entry with gCurrentNode set to
// that node (a node gone meanwhile is skipped). A script error stops the
// action on the remaining entries and is shown once at the end.
class tcActionEntriesLua : public tcActionEntries {
 public:
  std::wstring GetActionName() override { return L"Lua"; }
  // Asks for the script file unless scripts were given.
  bool InitialConfigure(tcDocument* doc, tcProperties* prefs) override;
  void DoStuffToEntry(tcDocument* doc, tcEntry* entry, unsigned pass) override;
  void DoStuffPostAll(tcDocument* doc) override;

  std::vector<std::wstring> m_aScripts;  // paths
  std::wstring m_sError;                 // the error that stopped the run
  int m_nRuns = 0;
  // The nodes (by ID) to run on, per entry; empty: each entry itself.
  std::map<const tcEntry*, std::vector<uint32_t>> m_EntryNodes;

 protected:
  // Runs one script on the entry; false with m_sError set on failure.
  virtual bool Run(tcEntry* entry, int index, const std::wstring& script);
};

// Runs a script file once for every entry that shown accepts, section by
// section in index order (a section no window shows is one whose entries are
// all not shown), with gCurrentEntry and gCurrentNode set to the entry. An
// entry that cannot be loaded is skipped; a failing run does not stop the
// others. Afterwards both globals are null (untouched for an empty path).
// Returns the number of runs that succeeded; error keeps the last failure.
int tLuaEntryRun(tcDocument* doc, const std::wstring& path,
                 const std::function<bool(const tcLanguage* section, const tcEntry* entry)>& shown,
                 std::wstring& error);

// The same with one script typed into a form ("Enter Lua script content").
class tcActionEntriesLuaStr : public tcActionEntriesLua {
 public:
  // view: the form (owned); null asks through the message service.
  explicit tcActionEntriesLuaStr(std::unique_ptr<tcView> view);
  std::wstring GetActionName() override { return L"LuaStr"; }
  bool InitialConfigure(tcDocument* doc, tcProperties* prefs) override;

  std::unique_ptr<tcView> m_pView;
  std::wstring m_sScript;

 protected:
  bool Run(tcEntry* entry, int index, const std::wstring& script) override;
};

// Multi-pass conversion of each entry by the scripts of the conversion
// folder (see the top of this file). With a descriptive label, the final
// result's "_ConvertedEntryMetadata" field (when its element has one) is
// set to it.
class tcActionEntriesXSLTConv : public tcActionEntriesReparseXML {
 public:
  std::wstring GetActionName() override { return L"XSLTConv"; }
  // Reads the folder and the KeepOriginal and KeepAllPasses settings.
  bool InitialConfigure(tcDocument* doc, tcProperties* prefs) override;
  void DoStuffPreEntry(tcDocument* doc, tcEntry* entry) override;
  void DoStuffToEntry(tcDocument* doc, tcEntry* entry, unsigned pass) override;
  void DoStuffPostAll(tcDocument* doc) override;
  unsigned GetNumPasses() override { return static_cast<unsigned>(m_aPasses.size()); }

  std::wstring m_sLabel;                              // descriptive label, empty for none
  std::wstring m_sFolder;                             // the conversion folder
  std::vector<std::vector<std::wstring>> m_aPasses;  // script paths per pass
  std::wstring m_sError;                              // the first script error
  bool m_bKeepOriginal = true;                        // the final result goes into a new entry
  bool m_bKeepAllPasses = true;                       // earlier passes' results are new entries too
  std::vector<tcEntry*> m_aMade;                      // the new entries, in the order made

  // The passes of a folder as described above; false when it holds no script.
  static bool ReadPasses(const std::wstring& folder, std::vector<std::vector<std::wstring>>& passes);
  // One pass over an entry's wrapped XML; false with error set when a script failed.
  static bool ConvertXML(const std::vector<std::wstring>& scripts, tcEntry* entry, std::wstring& xml,
                         std::wstring& error);

 private:
  tcEntry* m_pResult = nullptr;  // holds the last result taken for the entry being converted
  std::wstring m_sResult;        // that result's content when no entry holds it
};

// The descriptive label of a conversion run: the user's text, ",date=", the
// local date and time ("YYYY-MM-DD HH:MM:SS"), ",entries=" and the count.
std::wstring tConversionLabel(const std::wstring& text, const std::wstring& dateTime, size_t entries);
