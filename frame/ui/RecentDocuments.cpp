// The main window's list of recent documents.
#include "frame/ui/RecentDocuments.h"

#include "app/RecentDocuments.h"
#include "fendcore/base/ConnectionString.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/settings/Config.h"
#include "frame/DocumentName.h"
#include "frame/ui/FrameWindow.h"

CRecentDocuments::CRecentDocuments(CFrameWindow& host, const tcIORegistry& formats)
    : CFramePart(host), m_Formats(formats), m_pList(new tcMRU) {}

CRecentDocuments::~CRecentDocuments() = default;

void CRecentDocuments::Load() { m_pList->Load(tApp()->Settings()); }

void CRecentDocuments::Save() const { m_pList->Save(tApp()->Settings()); }

void CRecentDocuments::Add(const tGUID& type, const std::wstring& datasource) {
  if (datasource.empty()) return;
  // The settings never hold a secret: a data source that still carries a
  // password is not remembered.
  if (tMaskConnectionString(datasource) != datasource) return;
  // Files that are only ever imported into a document are not documents.
  if (m_Formats.GetIOFlags(type) & IOFLAG_MERGEONLY) return;
  AddEntry(tMRUEntry(m_Formats.GetIOTag(type), datasource));
}

void CRecentDocuments::Remove(const tGUID& type, const std::wstring& datasource) {
  if (datasource.empty()) return;
  RemoveEntry(tMRUEntry(m_Formats.GetIOTag(type), datasource));
}

void CRecentDocuments::AddEntry(const std::wstring& entry) {
  m_pList->AddFile(entry);
  Changed();
}

void CRecentDocuments::RemoveEntry(const std::wstring& entry) {
  m_pList->RemoveFile(entry);
  Changed();
}

int CRecentDocuments::Count() const { return m_pList->GetCount(); }

std::wstring CRecentDocuments::Entry(int index) const {
  return index >= 0 && index < Count() ? m_pList->GetFile(index) : std::wstring();
}

std::vector<std::wstring> CRecentDocuments::Entries() const { return m_pList->GetFiles(); }

void CRecentDocuments::Changed() {
  Host().Menus().UpdateRecentFilesMenu();
  Save();
}
