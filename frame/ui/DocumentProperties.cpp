/*
 * Shows one document's properties in up to two notebook pages, which keep edits in different ways.
 * Typing on the general page only reaches m_Values, through OnText, and waits there for the
 * opener. A change on the advanced page reaches a listener that acts on the document or on the
 * user's local settings at once, so Cancel takes nothing back. The constructor builds both pages,
 * and m_pDoc and m_bMayChange must be set before it does.
 */
#include "frame/ui/DocumentProperties.h"

#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <map>

#include "app/Controller.h"
#include "common/ui/DialogHelpers.h"
#include "common/DialogCommands.h"
#include "common/CommandRegistry.h"
#include "common/DocumentHelpers.h"
#include "common/Privileges.h"
#include "common/Services.h"
#include "common/UsageLog.h"
#include "common/ui/ControlHelpers.h"
#include "common/ui/DialogSize.h"
#include "common/ui/PropertiesDialogs.h"
#include "common/ui/TextCtrl.h"
#include "fendcore/base/AppFolders.h"
#include "common/DatasourceSettings.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/DocumentTrust.h"
#include "fendcore/io/IO.h"
#include "fendcore/model/Users.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/props/Properties.h"
#include "frame/ExportImport.h"
#include "storage/ODBC.h"

namespace {
using loc::Tr;
// Key of the button in the control map and in the picture map; both must use the same one for the
// button to get its picture.
const wchar_t* const kAddLanguages = L"termbase/add_languages";
const char* const kAddLanguagesCommand = "termbase.add_languages";
std::wstring ReadOnlyNote() { return Tr("DOCUMENT_PROPERTIES_READ_ONLY"); }
}  // namespace

CDlgDocumentProperties::CDlgDocumentProperties(tcDictionary* root, const wxString& title, wxWindow* parent)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition,
               wxSize((int)tCalcDialogWidth(0.65, 440, 4.0 / 3.0), (int)tCalcDialogHeight(0.65, 440)),
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
  tcDebugContext context("DlgDocumentProperties");
  m_Values = tLoadDocumentProperties(root);
  // Without a root there is no document: m_bMayChange stays false and the advanced page is not
  // built.
  m_pDoc = root ? tGetNodeDoc(root) : nullptr;
  // Changing the document's properties, its scripts above all, takes the
  // right to edit the structure and styles: without it the dialog shows
  // them and changes nothing (but the settings of a shared document that
  // are the user's own).
  m_bMayChange = m_pDoc && tCanEditDTD(m_pDoc);
  m_pNotebook = new wxNotebook(this, Id(ID_NOTEBOOK), wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
  tKeepTabPicturesBesideLabels(m_pNotebook);

  // When this page is skipped, the m_pText entries stay null, OnText is not bound and m_Values
  // keeps what was loaded.
  if (!tDocIsGenericXML(m_pDoc)) {
    wxPanel* general = new wxPanel(m_pNotebook, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    if (tIsTermDocument(m_pDoc)) {
      wxButton* add = new wxButton(general, wxID_ANY, Tr("TERMBASE_ADD_LANGUAGES_BUTTON"));
      // The command "termbase.add_languages", run through the registry and
      // greyed as its rule says (and for a termbase of an ODBC database,
      // to which it adds none).
      // It runs on the dialog, for the dialog's document, and the dialog it
      // opens stands over this one.
      {
        // The braces end this document scope right after the enabled test; a click happens later
        // and opens its own.
        tcCommandRegistry::tcDocumentScope of(tCommands(), m_pDoc);
        add->Enable(tcDialogCommands::EnabledOn(this, kAddLanguagesCommand) && !tIsODBCDocument(m_pDoc));
      }
      sizer->Add(add, 0, wxLEFT | wxRIGHT | wxTOP, 4);
      m_Controls.AddControl(kAddLanguages, add, add->GetId());
      add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        tcDebugInfo scope("CDlgDocumentProperties::OnAddLanguages");
        tcCommandRegistry::tcDocumentScope of(tCommands(), m_pDoc);
        tcDialogCommands::RunOn(this, kAddLanguagesCommand);
      });
      tApplyButtonImages(g_AppFolders.sDataPath + L"Images/Menu/", std::map<std::wstring, std::wstring>{{kAddLanguages, L"NewEntry.png"}},
                         m_Controls);
    }
    wxFlexGridSizer* grid = new wxFlexGridSizer(5, 2, 2, 2);
    grid->AddGrowableCol(1, 1);
    // Labels, values, control ids and the array in OnText share one order. Index 3, for example,
    // is the URL label, m_Values.url and Id(ID_NAME) + 3. Reordering one of them alone would store
    // text in the wrong field.
    const char* const labels[] = {"PROPERTIES_NAME", "PROPERTIES_DESCRIPTION", "PROPERTIES_COPYRIGHT",
                                  "PROPERTIES_URL", "PROPERTIES_SOUND_PATH"};
    const std::wstring* values[] = {&m_Values.name, &m_Values.description, &m_Values.copyright, &m_Values.url,
                                    &m_Values.soundPath};
    for (int i = 0; i < 5; ++i) {
      grid->Add(new wxStaticText(general, wxID_ANY, Tr(labels[i])), 0, wxALIGN_CENTER_VERTICAL | wxALL, 1);
      m_pText[i] = new CTextCtrl(general, Id(ID_NAME) + i, true, wxString(), tGUID(), wxDefaultPosition, wxDefaultSize,
                                 false, false, nullptr, 0);
      grid->Add(m_pText[i], 1, wxEXPAND | wxALL, 1);
    }
    sizer->Add(grid, 0, wxEXPAND | wxALL, 4);
    general->SetSizer(sizer);
    m_pNotebook->AddPage(general, Tr("OPTIONS_TAB_GENERAL"), true);
    // Text events travel up from the boxes to the dialog, so one binding over the id range, both
    // ends included, serves all five.
    Bind(wxEVT_TEXT, &CDlgDocumentProperties::OnText, this, Id(ID_NAME), Id(ID_SOUND_PATH));
    for (int i = 0; i < 5; ++i) {
      // wxTextCtrl's SetValue sends a text event itself, so filling a box can come back through
      // OnText, which writes the same text to the same field. The wxString is a copy, so that
      // write does not disturb the text being set.
      m_pText[i]->SetValue(wxString(*values[i]));
      m_pText[i]->SetEditable(m_bMayChange);
    }
    if (!m_bMayChange) {
      wxStaticText* note = new wxStaticText(general, wxID_ANY, ReadOnlyNote());
      // Wraps once, to the width the dialog has now: 800 wide gives lines of at most 760. Resizing
      // later does not wrap it again.
      note->Wrap(GetSize().x - 40);
      sizer->Add(note, 0, wxEXPAND | wxALL, 4);
    }
  }

  if (m_pDoc) {
    wxPanel* advanced = new wxPanel(m_pNotebook, wxID_ANY);
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    tcDocument* doc = m_pDoc;
    const tcIO* io = tDocumentIO(doc);
    const bool shared = tIsSharedIO(io);
    const std::wstring datasource = io ? io->GetDatasource() : std::wstring();
    // Four cases: shared or not, and changeable or not. A shared document the user may not change
    // gets the read-only note filled into a text about the user's own settings.
    std::wstring heading = Tr(shared ? "DOCUMENT_SETTINGS_SAVED_IN_DOCUMENT_BUT_OWN" : "DOCUMENT_SETTINGS_SAVED_IN_DOCUMENT");
    if (!m_bMayChange)
      heading = shared ? loc::TrFill("DOCUMENT_PROPERTIES_READ_ONLY_BUT_OWN", {ReadOnlyNote()}) : ReadOnlyNote();
    m_pAdvanced = new CPropertiesPanel(advanced, doc->GetProperties(), std::wstring(), wxDefaultSize, heading);
    // Asked for each setting, not once for the page, so one panel can mix editable and locked
    // settings.
    m_pAdvanced->SetEditable(
        [doc](const tcVar& var) { return tMayChangeDocumentProperty(doc, var.GetPath(), var.GetName()); });
    // Kept whatever ends the dialog, so the document is dirty at once.
    auto trusted = std::make_shared<tsTrustSubject>(tDocumentTrustSubject(doc));
    // The trust subject must be the one from before the change, so it is renewed after each: the
    // second change is judged against the state the first one left. The shared pointer lets the
    // listener, and any copy of it, update that one subject. The changed flag is set before the
    // branches, so it also covers a local setting, which leaves the document unmarked.
    m_pAdvanced->AddChangeListener([this, doc, shared, datasource, trusted](const tcVar& var) {
      m_bAdvancedChanged = true;
      if (shared && tIsLocalDocumentSetting(var.GetPath(), var.GetName())) {
        // The user's own setting: kept on this computer, not in the document.
        const int index = doc->GetProperties()->FindPropertyIndex(var.GetPath(), var.GetName());
        // Index 0 is a valid property. A negative one means it was not found: nothing is stored,
        // and the document still stays unmarked.
        if (index >= 0)
          tSetLocalDocumentSetting(datasource, var, doc->GetProperties()->GetPropertyValue(static_cast<uint32_t>(index)));
        return;
      }
      // A publishing password goes to the credential store, not into the
      // document.
      if (const int profile = tOnlineProfileOfPasswordProperty(var.GetPath(), var.GetName())) {
        // No return here, unlike for a local setting: a password change still marks the document
        // dirty and renews the trust subject.
        tStoreOnlineProfilePassword(doc->GetProperties(), tDocumentScriptSource(doc), profile,
                                    tReporterOf(tDocumentIO(doc)));
      }
      doc->m_bPropertiesChanged = true;
      doc->SetDirty();
      // The user's own change of a document they trust keeps it trusted.
      tKeepTrustAfterOwnChange(doc, *trusted);
      *trusted = tDocumentTrustSubject(doc);
    });
    sizer->Add(m_pAdvanced, 1, wxEXPAND | wxALL, 2);
    advanced->SetSizer(sizer);
    m_pNotebook->AddPage(advanced, Tr("PROPERTIES_TAB_ADVANCED"), false);
  }

  wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_pNotebook, 1, wxEXPAND);
  wxButton* ok = new wxButton(this, wxID_OK, Tr("DIALOG_OK"), wxDefaultPosition, wxSize(100, 25));
  ok->SetDefault();
  sizer->Add(tDialogButtonRow({ok, new wxButton(this, wxID_CANCEL, Tr("DIALOG_CANCEL"), wxDefaultPosition, wxSize(100, 25))}),
             0, wxEXPAND | wxALL, 5);
  SetSizer(sizer);
  Layout();
  Centre();
  // Keeps the title bar reachable when centring puts the dialog past the left or top edge: (-30,
  // 200) becomes (1, 200).
  const wxPoint at = GetPosition();
  if (at.x <= 0 || at.y <= 0) Move(std::max(at.x, 1), std::max(at.y, 1));
}

CDlgDocumentProperties::~CDlgDocumentProperties() = default;

void CDlgDocumentProperties::OnText(wxCommandEvent& e) {
  const int i = e.GetId() - Id(ID_NAME);
  // The id offset picks the field, so Id(ID_URL) gives 3. Ids outside the five boxes, and boxes
  // that were not built, are ignored.
  if (i < 0 || i >= 5 || !m_pText[i]) return;
  std::wstring* values[] = {&m_Values.name, &m_Values.description, &m_Values.copyright, &m_Values.url,
                            &m_Values.soundPath};
  *values[i] = m_pText[i]->GetValue().ToStdWstring();
}

// The id block is made on the first call and kept, so binding and OnText work with the same
// numbers in every instance of the dialog.
const CControlIds& CDlgDocumentProperties::Ids() {
  static const CControlIds ids(ID_COUNT);
  return ids;
}
