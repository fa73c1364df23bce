#pragma once
// The Entities page of the structure editor: the structure's entities with
// their values, edited in place, added, removed, loaded from and saved to
// an entities file. Typing stores at every key; the structure notice (which
// makes the windows drop their filters) goes once typing pauses, when the
// field is left and when the page goes.
#include <wx/panel.h>
#include <wx/timer.h>

#include "fendcore/misc/UIControlMap.h"
#include "common/ui/ControlIds.h"

class tcDocument;
class tcDTD;
class tcEntity;
class wxListCtrl;
class wxListEvent;
class wxTextCtrl;

class CEntities : public wxPanel {
 public:
  // Offsets into the block of control ids (see Ids()).
  enum {
    ID_LIST,
    ID_NAME,
    ID_VALUE,
    ID_ADD,
    ID_REMOVE,
    ID_LOAD,
    ID_SAVE,
    ID_COUNT
  };
  static const CControlIds& Ids();
  static int Id(int offset) { return Ids().Id(offset); }
  explicit CEntities(wxWindow* parent);
  ~CEntities() override;
  void Init(tcDocument* doc);
  // Sends a structure notice that typing left pending.
  void FlushNotice();

  wxListCtrl* GetList() const { return m_pList; }
  int GetSelectedRow() const { return m_nSelected; }
  const tcUIControlMap& GetControlMap() const { return m_Controls; }

  void OnListEntities(wxListEvent& e);
  void OnTextEntity(wxCommandEvent&);
  void OnTextValue(wxCommandEvent&);
  void OnAdd(wxCommandEvent&);
  void OnRem(wxCommandEvent&);
  void OnLoad(wxCommandEvent&);
  void OnSave(wxCommandEvent&);

 private:
  void AddRow(int row);
  void Refill();
  void UpdateEnabledStates();
  tcEntity* Selected() const;
  void EntityChanged();
  void OnTimer(wxTimerEvent&);
  void OnKillFocus(wxFocusEvent& e);

  tcDocument* m_pDoc = nullptr;
  tcDTD* m_pDTD = nullptr;
  wxListCtrl* m_pList = nullptr;
  int m_nSelected = -1;
  wxTextCtrl* m_pName = nullptr;
  wxTextCtrl* m_pValue = nullptr;
  bool m_bUpdating = false;
  bool m_bPending = false;
  wxTimer m_Timer;
  tcUIControlMap m_Controls;
};
