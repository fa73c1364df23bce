#pragma once
// The field restriction list: a check list of the fields of a document's
// structure definition with two buttons that tick or untick them all. The
// list follows the structure: every structure event rebuilds it.
#include <vector>

#include <wx/panel.h>

#include "fendcore/events/Event.h"
#include "fendcore/misc/UIControlMap.h"
#include "search/FieldListRows.h"
#include "common/ui/ControlIds.h"

class wxCheckListBox;
class tcDocument;

// Offsets into the block of control ids of the field list (see FieldListControlIds()).
enum {
  ID_FIELDLIST_CHECKLIST,
  ID_FIELDLIST_ALL,
  ID_FIELDLIST_NONE,
  ID_FIELDLIST_COUNT
};
const CControlIds& FieldListControlIds();
inline int FieldListId(int offset) { return FieldListControlIds().Id(offset); }

class CFieldList : public wxPanel {
 public:
  CFieldList(tcDocument* doc, bool showAllText, bool showElements, wxWindow* parent, wxWindowID id,
             bool showElementText = false, const wxPoint& pos = wxDefaultPosition,
             const wxSize& size = wxDefaultSize);
  ~CFieldList() override;

  void RefreshFieldList();
  void FillInExcludesFromFieldListUI(std::vector<const tcAttribute*>& excluded, bool& allText,
                                     std::vector<const tcElement*>* excludedElements,
                                     std::vector<const tcElement*>* textElements = nullptr);
  void UncheckField(const tcElement* element, const tcAttribute* attribute);

  const std::vector<tsFieldListItem>& GetFields() const { return m_Fields; }
  wxCheckListBox* GetCheckList() const { return m_pCheckList; }
  // The panel's named controls: the check list as "checklist_fields".
  const tcUIControlMap& GetControlMap() const { return m_ControlMap; }

  // Fired (panel, 0) whenever ticks change.
  tcEvent m_EventSelectionChanged{"m_EventSelectionChanged"};

  void OnList(wxCommandEvent& evt);
  void OnAll(wxCommandEvent& evt);
  void OnNone(wxCommandEvent& evt);

 private:
  void TickAll(bool tick);
  static void OnDTDEvent(tcEvent* evt, void* owner, void* p1, void* p2);
  // The document is closing: the list forgets it (and its structure).
  static void OnDeleteDoc(tcEvent* evt, void* owner, void* p1, void* p2);

  std::vector<tsFieldListItem> m_Fields;
  tcUIControlMap m_ControlMap;
  tcDocument* m_pDocument = nullptr;
  wxCheckListBox* m_pCheckList = nullptr;
  bool m_bShowElements = false;
  bool m_bShowAllText = false;
  bool m_bShowElementText = false;
};
