#pragma once
// The commands part of a section window: the window's named command
// interface, its coded commands, the batch actions over its entries
// (SectionCommandsPart.cpp) and the entry list's pop-up menu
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

  // The section's named command interface (tcInterfaceSection).
  tcInterface* GetSectionInterface() const { return m_pSectionInterface; }

  // The clipboard gets the list's rows (first column, one a line) or the
  // selected entry's XML.
  void CopyEntryList();
  void CopyEntryXML();
  // Shows the tree view (made when missing) and gives it the focus.
  void ShowTreeView();
  bool ApplyActionToEntries(const std::vector<std::wstring>& params);

  // The pop-up menus (SectionMenus.cpp) and what they offer now.
  void OnEntryListRightClick();
  std::vector<tsSectionMenuRow> EntryListMenuRows();
  // The texts the entry list offers text commands for: the selected entry's
  // headword, then its field values; each with its language tag.
  void EntryTextCommandTexts(std::vector<std::wstring>& texts, std::vector<std::wstring>& languages) const;

 private:
  void RegisterCommands();
  static void DeclareCommands(tcCommandDeclarations& d);

  tcInterface* m_pSectionInterface = nullptr;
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
