#pragma once
// The commands part of a section window: the window's named command
// interfaces (the section's and the preview's), its coded commands, the
// preview commands, the section toolbar below the preview's formatting
// toolbar, the batch actions over its entries, the strip of HTML toolbars
// above the preview's entries (SectionCommandsPart.cpp) and the pop-up
// menus: the entry list's and the preview configuration menu
// (SectionMenus.cpp).
#include <map>
#include <string>
#include <vector>

#include "section/ui/SectionPart.h"

class wxMenu;
class wxNotebook;
class wxToolBar;
class wxWindow;
class tcEvtHandlerTest;
class tcInterface;
struct tsSectionMenuRow;
struct tsCommand;

class CSectionCommandsPart : public CSectionPart {
 public:
  explicit CSectionCommandsPart(CSection& host);
  ~CSectionCommandsPart() override;

  // Binds the entry list's context menu (once the window made the list).
  void BindEvents();

  // The section's named command interface (tcInterfaceSection) and the
  // preview's (tcInterfaceSectionPreview).
  tcInterface* GetSectionInterface() const { return m_pSectionInterface; }
  tcInterface* GetPreviewInterface() const { return m_pPreviewInterface; }

  // The clipboard gets the list's rows (first column, one a line) or the
  // selected entry's XML.
  void CopyEntryList();
  void CopyEntryXML();
  // The arrow before synonym references: 0 single, 1 double, 2 white.
  void SetReferenceArrow(int which);
  void ToggleSenseNumbers();
  // Shows the tree view (made when missing) and gives it the focus.
  void ShowTreeView();
  void FocusPreview();
  // The preview's command vocabulary (tcInterfaceSectionPreview); false
  // for a name it does not know.
  bool ICallMethod_Preview(const char* method, const std::vector<std::wstring>& params);
  // "COMMAND/layout/..." links: "toggle_columns_mode" only.
  bool GenericCommandExperimentDo_Layout(const std::wstring& command);
  bool ApplyActionToEntries(const std::vector<std::wstring>& params);

  // Preview commands.
  void Preview_TerminologySynonymsAsXRefs();
  void Preview_TerminologyToggleColumnsMode();
  void Preview_Print();
  void ToggleNotes();
  void ToggleSelectedEntryOnly();
  void ShowDocumentInfo();

  // The section toolbar below the preview's formatting toolbar (once).
  void CreateToolbar2(wxWindow* parent);
  void DelToolbar2();
  void UpdateToolbar2Status();
  // A tool's id (toolbar ids are negative), 0 for none.
  int GetToolbar2ToolID(const std::wstring& command) const {
    auto it = m_Toolbar2Controls.find(command);
    return it == m_Toolbar2Controls.end() ? 0 : it->second;
  }
  // The strip of HTML toolbars above the preview's entries.
  void AppendPreviewHeaderToolbar(std::string& page);

  // The pop-up menus (SectionMenus.cpp) and what they offer now.
  void OnEntryListRightClick();
  std::vector<tsSectionMenuRow> EntryListMenuRows();
  void Preview_ConfigMenu();
  std::vector<tsSectionMenuRow> PreviewConfigMenuRows();
  // The texts the entry list offers text commands for: the selected entry's
  // headword, then its field values; each with its language tag.
  void EntryTextCommandTexts(std::vector<std::wstring>& texts, std::vector<std::wstring>& languages) const;

 private:
  void RegisterCommands();
  static void DeclareCommands(tcCommandDeclarations& d);

  tcInterface* m_pSectionInterface = nullptr;
  tcInterface* m_pPreviewInterface = nullptr;
  wxToolBar* m_pToolbar2 = nullptr;
  std::map<std::wstring, int> m_Toolbar2Controls;  // tool ids by command name
};

// The commands of the window's pop-up menus (the entry list's and the
// preview configuration menu) and of its tree and attribute settings menus
// that are not the window's toolbar or quick-filter commands
// (SectionMenus.cpp).
void tDeclareSectionMenuCommands(tcCommandDeclarations& d);

// The attribute-pane settings menu of the window (its tcSectionWindowOps
// answer): the items of tPopulateAttributesMenuItems, bound on handler.
void tPopulateSectionAttributesMenu(wxMenu* menu, tcEvtHandlerTest* handler, CSection* window);

// The tab images F1 to F7 of the window's notebook; a missing file leaves
// its tab without one.
void tApplySectionTabImages(wxNotebook* notebook);
