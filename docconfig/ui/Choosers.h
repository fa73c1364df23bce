#pragma once
// The two small choosers of the document configuration: a sort method (or
// sort plug-in) and a value list. Each changes nothing itself; the caller
// reads the answer after ShowModal.
#include <wx/dialog.h>

#include <cstdint>
#include <string>
#include "common/ui/ControlIds.h"

class tcDocument;
class wxListCtrl;
class wxListEvent;

// A sort plug-in of the registry (mode 2) or a sort method of the document
// (any other mode).
class CDlgSelectSortMethod : public wxDialog {
 public:
  // Offsets into the block of control ids (see Ids()).
  enum {
    ID_LIST,
    ID_COUNT
  };
  static const CControlIds& Ids();
  static int Id(int offset) { return Ids().Id(offset); }
  enum { MODE_PLUGINS = 2, MODE_METHODS = 1 };
  // preselect below 0 counts as 0; help null: the mode's own help text.
  CDlgSelectSortMethod(tcDocument* doc, wxWindow* parent, int mode, int preselect, const wchar_t* help);
  // The row last selected, -1 when none was.
  int GetChosen() const { return m_nChosen; }
  wxListCtrl* GetList() const { return m_pList; }
  void OnList(wxListEvent& event);

 private:
  int m_nChosen = -1;
  wxListCtrl* m_pList = nullptr;
};

// A value list of the document's structure, or a new one (ID 0).
class CDlgSelectList : public wxDialog {
 public:
  // Offsets into the block of control ids (see Ids()).
  enum {
    ID_LIST,
    ID_COUNT
  };
  static const CControlIds& Ids();
  static int Id(int offset) { return Ids().Id(offset); }
  CDlgSelectList(tcDocument* doc, wxWindow* parent);
  // The chosen list's ID; 0 asks for a new list.
  uint32_t GetListID() const { return m_nListID; }
  wxListCtrl* GetList() const { return m_pList; }
  void OnListSelected(wxListEvent& event);

 private:
  uint32_t m_nListID = 0;
  tcDocument* m_pDoc;
  wxListCtrl* m_pList = nullptr;
};

// The list chooser as the structure edits ask for it (docconfig/
// StructureEdit.h): runs CDlgSelectList modally without parent.
bool tChooseListInDialog(tcDocument* doc, uint32_t& listID);
