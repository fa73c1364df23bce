#pragma once
// The Entities page of the structure editor: the structure's entities with
// their values, edited in place, added, removed, loaded from and saved to
// an entities file. Typing stores at every key; the structure notice (which
// makes the windows drop their filters) goes once typing pauses, when the
// field is left and when the page goes.
#include <wx/panel.h>
#include <wx/timer.h>

#include <string>

#include "common/CommandRegistry.h"
#include "fendcore/misc/UIControlMap.h"
#include "common/ui/ControlIds.h"

class tcDocument;
class tcDTD;
class tcEntity;
class wxListCtrl;
class wxListEvent;
class wxTextCtrl;

// The page is what its buttons' commands act on ("entities.add",
// "entities.remove", "entities.load", "entities.save": its buttons run them
// through the registry, scripts and the stress tester name them); it is
// part of no document window.
class CEntities : public wxPanel, public tiCommandTarget {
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

  // What a button's command does (by the button's offset: ID_ADD ..
  // ID_SAVE); whether it may run now (its command's rule: a structure, for
  // Remove a selected entity, and but for Save, which writes a file, the
  // user's right to change the structure) and why not, for the user,
  // where the user's rights refuse it.
  void RunButton(int offset);
  bool ButtonEnabled(int offset) const;
  std::wstring ButtonRefusal(int offset) const;
  tiCommandTarget* OwningWindow() override { return nullptr; }

 private:
  void AddRow(int row);
  void Refill();
  void UpdateEnabledStates();
  tcEntity* Selected() const;
  // The selected entity's name and value in the fields, as stored.
  void ShowSelected();
  void EntityChanged();
  void OnTimer(wxTimerEvent&);
  void OnKillFocus(wxFocusEvent& e);
  void OnButton(wxCommandEvent& e);
  static void OnRightsEvent(class tcEvent* evt, void* owner, void* p1, void* p2);
  void Add();
  void Remove();
  void Load();
  void Save();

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
