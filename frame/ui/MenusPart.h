#pragma once
// The menus part of the main window: the menu bar with its nine menus, the
// IO items planned from the IO registry, the recent files and the Tools
// menu's plug-in items (with the commands that open by IO type, open a
// recent file and run a plug-in), relabelling after a change of the
// interface language, and the items' states (MenusPart.cpp). Reached as
// frame->Menus().
#include <wx/string.h>

#include <map>
#include <string>
#include <vector>

#include "common/CommandIds.h"
#include "frame/ui/FramePart.h"

class wxMenu;

class CMenusPart : public CFramePart {
 public:
  explicit CMenusPart(CFrameWindow& host) : CFramePart(host) {}

  // Registers the block commands and builds the menu bar.
  void Init();
  // Relabels the menus and items in the interface language now chosen.
  void UILangChanged();

  // ---- States
  // Every item's state for an open document (or none), then the entry items.
  void UpdateMenuStates(bool documentOpen);
  // The items that follow the selected section window and its entry, then
  // the registry's needs.
  void UpdateEntryMenuStates();
  // The items that follow the user's privileges.
  void UpdatePrivilegeMenuStates();
  // Edit > Restore as far as allowed and the document's IO can.
  void UpdateRestoreMenuItem(bool allowed);
  // Checks or unchecks a checkable item of the bar.
  void SetMenuCheck(int id, bool on);

  // ---- Recent files and plug-ins
  void UpdateRecentFilesMenu();
  void UpdateToolsPluginsMenu();

  // IO names that import only by merging into the open document.
  const std::map<std::wstring, bool>& GetImportMergeOnly() const { return m_mapImportMergeOnly; }
  wxMenu* GetFileMenu() const { return m_pFileMenu; }
  wxMenu* GetToolsMenu() const { return m_pToolsMenu; }
  wxMenu* GetRecentMenu() const { return m_pRecentMenu; }

 private:
  void RegisterCommands();
  void BuildFileMenu();
  void BuildViewMenu();
  void BuildEditMenu();
  void BuildOtherMenus();
  void RelabelMenuItem(wxMenu* menu, int id, const wxString& label, const wxString& help);
  void OnFileIO_Open(int id);
  void OnFileMRU(int id);
  void OnToolsPlugin(int id);

  wxMenu* m_pFileMenu = nullptr;
  wxMenu* m_pEditMenu = nullptr;
  wxMenu* m_pViewMenu = nullptr;
  wxMenu* m_pEntryMenu = nullptr;
  wxMenu* m_pDatabaseMenu = nullptr;
  wxMenu* m_pFormatMenu = nullptr;
  wxMenu* m_pToolsMenu = nullptr;
  wxMenu* m_pWindowMenu = nullptr;
  wxMenu* m_pHelpMenu = nullptr;
  wxMenu* m_pEngineMenu = nullptr;
  wxMenu* m_pRecentMenu = nullptr;
  wxMenu* m_pSaveACopyMenu = nullptr;
  wxMenu* m_pImportMenu = nullptr;
  wxMenu* m_pExportMenu = nullptr;
  wxMenu* m_pExportEntryMenu = nullptr;
  std::vector<int> m_aOpenIDs, m_aSaveAsIDs, m_aCopyAndExportIDs, m_aImportIDs, m_aExportEntryIDs;
  std::vector<int> m_aPluginIDs;
  std::map<std::wstring, bool> m_mapImportMergeOnly;
  int m_nRecentMaximum = frameid::kRecentMaximum;
};
