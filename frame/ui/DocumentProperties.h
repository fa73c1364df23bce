#pragma once
// The document properties dialog: the document's name, description,
// copyright, URL and sound path on the General page (not for generic XML
// documents), the document's own settings on the advanced page, and for a
// termbase the command that adds languages. The opener writes the values
// back after OK (docconfig/DocumentProperties.h); a change on the advanced
// page goes into the document at once and marks it dirty.
#include "common/CommandRegistry.h"
#include <wx/dialog.h>

#include "common/ui/ControlIds.h"
#include "docconfig/DocumentProperties.h"
#include "fendcore/misc/UIControlMap.h"

class tcDictionary;
class tcDocument;
class CPropertiesPanel;
class wxNotebook;
class wxTextCtrl;

// The dialog is the target of its button's command ("termbase.add_languages",
// on the dialog's document): part of no document window.
class CDlgDocumentProperties : public wxDialog, public tiCommandTarget {
 public:
  // Offsets into the block of control ids (see Ids()); the five text boxes
  // are consecutive, name first.
  enum {
    ID_NAME,
    ID_DESCRIPTION,
    ID_COPYRIGHT,
    ID_URL,
    ID_SOUND_PATH,
    ID_NOTEBOOK,
    ID_COUNT
  };
  static const CControlIds& Ids();
  static int Id(int offset) { return Ids().Id(offset); }
  CDlgDocumentProperties(tcDictionary* root, const wxString& title, wxWindow* parent);
  ~CDlgDocumentProperties() override;

  const tsDocumentProperties& GetValues() const { return m_Values; }
  wxNotebook* GetNotebook() const { return m_pNotebook; }
  CPropertiesPanel* GetAdvanced() const { return m_pAdvanced; }
  const tcUIControlMap& GetControlMap() const { return m_Controls; }
  // Whether the user may change the document's properties (the right to
  // edit the structure and styles); without it the dialog is read-only.
  bool MayChange() const { return m_bMayChange; }
  // Whether a setting of the advanced page was changed (each change is
  // kept at once, whatever ends the dialog).
  bool AdvancedChanged() const { return m_bAdvancedChanged; }

  void OnText(wxCommandEvent& e);
  tiCommandTarget* OwningWindow() override { return nullptr; }

 private:
  tsDocumentProperties m_Values;
  tcDocument* m_pDoc = nullptr;
  bool m_bMayChange = false;
  bool m_bAdvancedChanged = false;
  wxNotebook* m_pNotebook = nullptr;
  wxTextCtrl* m_pText[5] = {};
  CPropertiesPanel* m_pAdvanced = nullptr;
  tcUIControlMap m_Controls;
};
