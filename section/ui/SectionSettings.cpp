// The settings part of a section window.
#include "section/ui/SectionSettings.h"

#include <wx/choice.h>
#include <wx/notebook.h>
#include <wx/utils.h>

#include "common/CommandRegistry.h"
#include "common/RequestLoad.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "section/SectionModel.h"
#include "section/StructureEvents.h"

// Keeps a section window's settings in step between the model, which holds them, the user's
// settings store and the format pane, which shows them. The pane reads the format from the model
// and changes it through ChangeFormat; a SettingsChanged event from the model then leads to a save
// and, for a format change, to fresh check boxes. Sort-by choices go to the model's list instead
// and come back as SortByChanged. The pane is null until AddPage has run, so handlers test the
// pointer first.
CSettingsPart::CSettingsPart(CSection& host, std::function<void()> makeDeferredPages)
    : CSectionPart(host), m_MakeDeferredPages(std::move(makeDeferredPages)) {
  tcSectionModel& model = Model();
  // The settings are kept whenever they change.
  Follow(model.Settings().SettingsChanged, [this](bool format) {
    if (format && m_pFormatPane) m_pFormatPane->UpdateCheckBoxes();
    SavePerDatasourceSettings();
  });
  // The first section keeps the index-by choice of the data source; the
  // format pane shows it.
  Follow(model.List().SortByChanged, [this] {
    if (Model().SectionIndex() == 0) SavePerDatasourceSettings();
    if (m_pFormatPane) m_pFormatPane->ShowSortBy();
  });
  for (tcEvent* evt : tStructureEvents()) FollowEvents({evt});
}

// The event is mapped to the part of the pane that depends on it, so a change of label sets, for
// example, rebuilds just those and not the whole pane.
void CSettingsPart::OnDocumentEvent(tcEvent* evt, void*, void*) {
  if (!m_pFormatPane) return;
  switch (tFormatPaneUpdateAfter(evt)) {
    case teFormatPaneUpdate::None: break;
    case teFormatPaneUpdate::Everything: m_pFormatPane->Refresh(); break;
    case teFormatPaneUpdate::LabelSets: m_pFormatPane->Rebuild_FormatLabelSets(); break;
    case teFormatPaneUpdate::ReferenceLabels: m_pFormatPane->Rebuild_FormatLabelSetR(-2); break;
  }
}

// The window's document's settings are in the user's store.
void CSettingsPart::LoadPerDatasourceSettings() { Model().Settings().LoadSettings(tApp()->Settings()); }

void CSettingsPart::SavePerDatasourceSettings() { Model().Settings().SaveSettings(tApp()->Settings()); }

void CSettingsPart::AddPage(wxNotebook* notebook, size_t at) {
  if (m_pFormatPane) return;
  // The notebook is the pane's parent window and destroys it; this part keeps a plain pointer and
  // must not delete it.
  m_pFormatPane = new CFormat(this, notebook);
  notebook->InsertPage(at, m_pFormatPane, loc::TrPlatform("F4_FORMAT"), false);
  m_pFormatPane->Init();
}

const SFormat& CSettingsPart::FormatShown() const { return Model().Settings().Format(); }

tcDocument* CSettingsPart::GetFormatDocument() { return Model().Document(); }

void CSettingsPart::ChangeFormat(const std::function<void(SFormat&)>& change) { Model().Settings().ChangeFormat(change); }

void CSettingsPart::RunFormatCommand(const char* name) {
  tcSectionChoosingScope choosing(&Host());
  tCommands().Run(name, tsCommandArguments(), true);
}

const tcAttribute* CSettingsPart::GetFormatSortBy() { return Model().List().SortBy(true); }

void CSettingsPart::DoSortBy(const std::wstring& text) {
  wxBusyCursor busy;
  tcSectionModel& model = Model();
  // Sorting needs the whole section in memory, so a load result of zero or less leaves the old
  // order in place. Without a section the load is skipped and the choice is still set.
  if (model.Section() && tRequestLoadAll(model.Document(), model.Section(), true) <= 0) return;
  tcDocument* doc = model.Document();
  model.List().SetSortBy(doc ? tSortByAttributeFromChoice(doc->GetDTD(), text) : nullptr);
  model.List().Relist();
}

std::vector<std::wstring> CSettingsPart::SortByChoices() const {
  std::vector<std::wstring> out;
  // The choice control belongs to the F4 pane, which may not be made yet. If there is still no
  // control afterwards, the list comes back empty.
  m_MakeDeferredPages();
  wxChoice* choice = m_pFormatPane ? m_pFormatPane->GetSortByChoice() : nullptr;
  for (unsigned i = 0; choice && i < choice->GetCount(); ++i) out.push_back(choice->GetString(i).ToStdWstring());
  return out;
}
