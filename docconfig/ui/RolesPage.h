#pragma once
// The Special types page of the structure editor: per section and role, a
// check list of the fields (element types, attributes) that fill the role.
// The edits are those of docconfig/FieldRoles.h; a tick changes the
// structure at once, so the list is greyed without the right to change it
// and follows that right as it changes.
#include <wx/panel.h>

#include <vector>

#include "docconfig/FieldRoles.h"
#include "common/ui/ControlIds.h"

class tcDocument;
class tcEvent;
class wxCheckListBox;
class wxChoice;
class wxListCtrl;
class wxListEvent;

class CSpecial : public wxPanel {
 public:
  // Offsets into the block of control ids (see Ids()).
  enum {
    ID_SECTION,
    ID_ROLES,
    ID_FIELDS,
    ID_COUNT
  };
  static const CControlIds& Ids();
  static int Id(int offset) { return Ids().Id(offset); }
  explicit CSpecial(wxWindow* parent);
  ~CSpecial() override;
  void Init(tcDocument* doc);
  void RefreshFields();

  wxChoice* GetSectionChoice() const { return m_pSection; }
  wxListCtrl* GetRoles() const { return m_pRoles; }
  wxCheckListBox* GetFields() const { return m_pFields; }
  int GetRole() const;
  void OnSection(wxCommandEvent& e);
  void OnRole(wxListEvent& e);
  void OnFields(wxCommandEvent& e);

 private:
  static void OnDTDEvent(tcEvent* evt, void* owner, void* p1, void* p2);
  static void OnRightsEvent(tcEvent* evt, void* owner, void* p1, void* p2);

  tcDocument* m_pDoc = nullptr;
  std::vector<tsSpecialField> m_Candidates;
  wxChoice* m_pSection = nullptr;
  int m_nSection = -1;
  wxListCtrl* m_pRoles = nullptr;
  int m_nRole = -1;
  wxCheckListBox* m_pFields = nullptr;
  std::vector<int> m_CheckIndex;
};
