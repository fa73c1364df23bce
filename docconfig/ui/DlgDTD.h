#pragma once
// The structure editor: the document's element types in a list on the
// left, the configuration pages in a notebook on the right. The selected
// type is the current type of the pages. Each edit changes the document at
// once and announces itself; the dialog has no apply or cancel step. The
// styles dialog (MODE_STYLES), as it closes, keeps its changes only for a
// user who may still edit the styles (another session may have taken the
// right away): else it tells him so and puts the style sets back as they
// were when it opened.
#include <wx/dialog.h>

#include <map>
#include <memory>
#include <string>

#include "fendcore/docstyles/StylesDoc.h"
#include "fendcore/misc/UIControlMap.h"
#include "common/ui/ControlIds.h"

class tcDocument;
class tcDTD;
class tcElement;
class tcDocDTDInfo;
class tcStyleSetsAtOpening;
class wxPanel;
class wxSplitterWindow;
class CEntities;
class CLists;
class CSpecial;
class CStructure;
class CStyles;
class CMasks;
class COutputOrder;
class wxButton;
class wxBoxSizer;
class wxListCtrl;
class wxListEvent;
class wxNotebook;

class CDlgDTD : public wxDialog {
 public:
  // Offsets into the block of control ids (see Ids()).
  enum {
    ID_ELEMENT_ADD,
    ID_ELEMENT_RENAME,
    ID_ELEMENT_REMOVE,
    ID_ELEMENT_MOVEUP,
    ID_ELEMENT_MOVEDOWN,
    ID_ELEMENTS_SORT,
    ID_COPY,
    ID_COPY_FULL,
    ID_ELEMENT_LIST,
    ID_NOTEBOOK,
    ID_COUNT
  };
  static const CControlIds& Ids();
  static int Id(int offset) { return Ids().Id(offset); }
  enum { MODE_STRUCTURE = 0, MODE_STYLES = 1 };

  // names: the friendly element-type names of the document, or null.
  CDlgDTD(wxWindow* parent, tcDocument* doc, const wxSize& size, unsigned char mode, tcElement* preselect,
          const tcDocDTDInfo* names);
  ~CDlgDTD() override;

  void List_InsertElement(int row, tcElement* e);
  void OnElementSelectionChanged();
  // Selects, focuses and shows the row (the list's selection event then
  // makes it current); -1 clears the selection.
  void SelectElementRow(int row);
  // After a move: the moved type stays selected at its new row.
  void ElementMoved(int row);
  // Widens the list's columns to their texts (after rows were added), as
  // far as the pages beside it leave room.
  void FitElementListColumns();

  void OnListSelect(wxListEvent& event);
  void OnListDeselect(wxListEvent& event);
  void OnListElemRightClick(wxListEvent& event);
  // The element-type buttons (the structure mode's) as their commands'
  // rules say: the Structure page's commands, which they run.
  void UpdateElementButtons();

  tcDocument* GetDoc() const { return m_pDoc; }
  const tcDocDTDInfo* GetNames() const { return m_pNames; }
  wxListCtrl* GetElementList() const { return m_pElementList; }
  CStructure* GetStructure() const { return m_pStructure; }
  CLists* GetLists() const { return m_pLists; }
  CSpecial* GetSpecial() const { return m_pSpecial; }
  CEntities* GetEntities() const { return m_pEntities; }
  CStyles* GetStyles() const { return m_pStyles; }
  CMasks* GetMasks() const { return m_pMasks; }
  COutputOrder* GetOutputOrder() const { return m_pOutputOrder; }
  wxNotebook* GetNotebook() const { return m_pNotebook; }
  wxSplitterWindow* GetSplitter() const { return m_pSplitter; }
  // Whether the sash has its place (once the window is shown).
  bool SashPlaced() const { return m_bSashPlaced; }
  int GetSelectedRow() const { return m_nSelectedElement; }
  tcElement* GetSelectedElement() const { return m_pSelectedElement; }
  const tcUIControlMap& GetControlMap() const { return m_ControlMap; }

 private:
  // The dialog's parts: the element list with its buttons (the structure
  // mode's), the notebook's pages, the events, and the controls' names and
  // tips.
  wxBoxSizer* ElementColumn();
  void AddPages(tcDocument* doc);
  void BindEvents();
  void NameControls();
  void OnClose(wxCloseEvent& event);
  void OnDone(wxCommandEvent& event);
  void OnElementButton(wxCommandEvent& event);
  // As the styles dialog closes: whether its changes of the style sets
  // may stay (the user at work may still edit the styles); else he is told
  // why, and they are put back as the dialog goes.
  bool StylesMayStay();
  void Recolour();

  tcDocument* m_pDoc;
  tcDTD* m_pDTD;
  unsigned char m_nMode;
  CStructure* m_pStructure = nullptr;
  CLists* m_pLists = nullptr;
  CSpecial* m_pSpecial = nullptr;
  CEntities* m_pEntities = nullptr;
  CStyles* m_pStyles = nullptr;
  CMasks* m_pMasks = nullptr;
  COutputOrder* m_pOutputOrder = nullptr;
  wxListCtrl* m_pElementList = nullptr;
  wxNotebook* m_pNotebook = nullptr;
  int m_nSelectedElement = -1;
  tcElement* m_pSelectedElement = nullptr;
  wxButton* m_pAdd = nullptr;
  wxButton* m_pRename = nullptr;
  wxButton* m_pRemove = nullptr;
  wxButton* m_pMoveUp = nullptr;
  wxButton* m_pMoveDown = nullptr;
  wxButton* m_pSort = nullptr;
  const tcDocDTDInfo* m_pNames;
  // The pages point at the styles while the dialog is open: another
  // session's style sets wait until it has closed.
  tcStyleSetsInUse m_StyleSetsInUse;
  // The style sets as the styles dialog found them; put back as it goes
  // where its user lost the right to change them meanwhile.
  std::unique_ptr<tcStyleSetsAtOpening> m_pStylesAtOpening;
  bool m_bPutStylesBack = false;
  // The room the element list was fitted to, and whether the window has
  // taken its size (till then the list is fitted to the screen's room).
  int m_nListRoom = -1;
  bool m_bSized = false;
  // The list with its buttons on one side of the sash, the pages on the
  // other; neither narrower than this.
  static constexpr int kLeastElementPaneWidth = 160;
  wxSplitterWindow* m_pSplitter = nullptr;
  bool m_bSashPlaced = false;
  wxPanel* m_pElementPane = nullptr;
  void FitElementListTo(int room);
  // The room for the list's columns in its pane.
  int ElementListRoom() const;
  // The width of the list's pane that shows its columns whole.
  int ElementListNeed();
  int ElementListChrome() const;
  // The sash where the list and the pages share the window's width best.
  void PlaceSash();
  // The pages' least width, and a sash position kept to it.
  int PagesLeastWidth() const;
  int SashLimit(int at) const;
  std::map<std::wstring, std::wstring> m_ToolTips;
  tcUIControlMap m_ControlMap;
};
