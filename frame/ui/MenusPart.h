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

#include "frame/MenuPlan.h"
#include "frame/ui/FramePart.h"

class wxMenu;
class tcIORegistry;

struct tsMenuRow;
struct tsCommandContext;
struct tsCommandState;

class CMenusPart : public CFramePart {
 public:
  CMenusPart(CFrameWindow& host, tcIORegistry& formats) : CFramePart(host), m_Formats(formats) {}

  // Declares the block commands and builds the menu bar from its layout:
  // each item its command's, with the command's label, help, image and
  // shortcut.
  void Init();
  // Relabels the menus and items in the interface language now chosen.
  void UILangChanged();

  // ---- States
  // Every item's enabled and check state from its command's rule, in the
  // state now; a submenu is enabled while one of its items is. Also run
  // whenever a menu opens and after each chosen command; the main toolbar
  // follows.
  void UpdateMenuStates();

  // ---- Recent files and plug-ins
  void UpdateRecentFilesMenu();
  void UpdateToolsPluginsMenu();

  // IO names that import only by merging into the open document.
  const std::map<std::wstring, bool>& GetImportMergeOnly() const { return m_mapImportMergeOnly; }
  wxMenu* GetToolsMenu() const { return m_pToolsMenu; }
  wxMenu* GetRecentMenu() const { return m_pRecentMenu; }

 private:
  // The formats the main window was handed.
  tcIORegistry& m_Formats;
  void RegisterCommands();
  tsIOMenuBlocks IOBlocks() const;
  void BuildMenu(wxMenu* menu, const tsMenuRow* rows, size_t count);
  void RelabelMenu(wxMenu* menu);
  bool ApplyStates(wxMenu* menu, const tsCommandState& state);
  void OnFileIO_Open(int index);
  void OnFileMRU(int index);
  void OnToolsPlugin(const tsCommandContext& context, int index);

  tsIOMenuPlan m_Plan;
  wxMenu* m_pToolsMenu = nullptr;
  wxMenu* m_pRecentMenu = nullptr;
  // Where the Tools menu's plug-in items start.
  int m_nPluginsAt = 0;
  // The rows the plug-ins make in the Tools menu itself (their items and
  // their groups' submenus).
  std::vector<int> m_aPluginIDs;
  std::map<std::wstring, bool> m_mapImportMergeOnly;
  // The catalogue keys of the layout's submenus' titles.
  std::map<const wxMenu*, const char*> m_SubmenuKeys;
  int m_nRecentMaximum = kRecentMaximum;
};
