/*
 * Keeps the state the application shares: its name, the current document and IO, the protected
 * entries and the selected section. The document is only pointed to, while an IO may be borrowed
 * or owned. Background processing calls go straight to tcBackgroundProcessingLocker, so that state
 * is not held per context. tcPlovAppContext adds section slots, its own and those registered by
 * address, and also protects the entries selected in them. tApp() gives the one shared instance.
 */
#include "fendcore/app/AppContext.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "fendcore/base/AppFolders.h"
#include "fendcore/log/Log.h"
#include "fendcore/work/Locks.h"

namespace {
// The application's name, set once at start and read by any thread.
std::mutex g_nameMutex;
std::wstring g_sSetAppName;
}  // namespace

void tcApplication::SetAppName(const std::wstring& name) {
  std::lock_guard<std::mutex> guard(g_nameMutex);
  g_sSetAppName = name;
}

std::wstring tcApplication::GetAppName() {
  std::lock_guard<std::mutex> guard(g_nameMutex);
  // An empty name counts as not set and falls back to the folders' name. The copy is made while
  // the lock is held.
  return g_sSetAppName.empty() ? g_AppFolders.sAppName : g_sSetAppName;
}

tcAppContext::tcAppContext() : m_LastActivity(wxDateTime::Now()) {}

tcAppContext::~tcAppContext() {
  // m_pfnReleaseIO is set whenever m_pOwnIO is, since AppTakeIO takes no ownership without a
  // release function.
  if (m_pOwnIO) m_pfnReleaseIO(m_pOwnIO);
}

void tcAppContext::AppSetDoc(tcDocument* doc) {
  m_pDoc = doc;
}

void tcAppContext::AppSetIO(tcIO* io) {
  m_pIO = io;
  // Setting the IO that is already owned keeps the ownership. For another one, the member is
  // cleared before the release, so a call back into this object finds no pointer to the IO being
  // released.
  if (m_pOwnIO && m_pOwnIO != io) {
    tcIO* gone = m_pOwnIO;
    m_pOwnIO = nullptr;
    m_pfnReleaseIO(gone);
  }
}

void tcAppContext::AppTakeIO(tcIO* io, tReleaseIO release) {
  // Releases an owned IO that differs from the new one. With a null release function the new IO is
  // current but only borrowed.
  AppSetIO(io);
  if (!io || !release) return;
  m_pOwnIO = io;
  m_pfnReleaseIO = release;
}

// Only forgets the pointer; the document itself is not freed here.
void tcAppContext::AppDeleteDoc() {
  m_pDoc = nullptr;
}

void tcAppContext::AppForgetDoc(const tcDocument* doc) {
  if (doc && doc == m_pDoc) AppDeleteDoc();
}

bool tcAppContext::IsProtected(const tcNode* entry) const {
  return entry && std::find(m_aProtected.begin(), m_aProtected.end(), entry) != m_aProtected.end();
}

void tcAppContext::SetLastActivity() { m_LastActivity = wxDateTime::UNow(); }

// A stack: an entry pushed twice stays protected until both pushes are popped. PopProtected drops
// the latest push whatever its entry, so pairs must nest.
void tcAppContext::PushProtected(tcNode* entry) { m_aProtected.push_back(entry); }

void tcAppContext::PopProtected() {
  // pop_back on an empty vector is undefined, so an unmatched call is logged and ignored.
  if (m_aProtected.empty()) {
    kwLog(L"PopProtected without a protected entry");
    return;
  }
  m_aProtected.pop_back();
}

void tcAppContext::PreventBackgroundProcess() {
  tcBackgroundProcessingLocker::PreventBackgroundProcess();
}

void tcAppContext::AllowBackgroundProcess() {
  tcBackgroundProcessingLocker::AllowBackgroundProcess();
}

bool tcAppContext::CanBackgroundProcess() const {
  return tcBackgroundProcessingLocker::CanBackgroundProcess();
}

int tcAppContext::GetBackgroundPreventCount() const {
  return tcBackgroundProcessingLocker::GetPreventCount();
}

void tcAppContext::RestoreBackgroundPreventCount(int count) {
  tcBackgroundProcessingLocker::RestorePreventCount(count);
}

bool tcAppContext::IsInRequestLoad() const { return tcBackgroundProcessingLocker::IsLoadAllRunning(); }

void tcAppContext::SetInRequestLoad(bool on) { tcBackgroundProcessingLocker::SetLoadAllRunning(on); }

void tcPlovAppContext::AppSetDoc(tcDocument* doc) {
  // Compared before the base replaces the current document. Setting the same document again keeps
  // the sections and the selection.
  if (doc != GetCurrentDoc()) {
    aSections.clear();
    nSelectedSection = -1;
  }
  tcAppContext::AppSetDoc(doc);
}

void tcPlovAppContext::AppDeleteDoc() {
  aSections.clear();
  nSelectedSection = -1;
  tcAppContext::AppDeleteDoc();
}

bool tcPlovAppContext::IsProtected(const tcNode* entry) const {
  if (!entry)
    return false;
  if (tcAppContext::IsProtected(entry))
    return true;
  for (const tcSection& s : aSections)
    if (s.pSelectedEntry == entry)
      return true;
  // The registered vectors are read through their addresses, so each must be taken out with
  // RemoveSectionSlots before it is destroyed.
  for (const std::vector<tcSection>* slots : m_aWindowSlots)
    for (const tcSection& s : *slots)
      if (s.pSelectedEntry == entry)
        return true;
  return false;
}

tcSection* tcPlovAppContext::GetSelectedSectionSlot() {
  // The index refers to the selected window's slots, or to aSections when none is set. With 3
  // slots, 0 to 2 give a slot, and -1 or 3 gives null. The result points into the vector and is
  // invalid once that reallocates.
  std::vector<tcSection>& slots = m_pSelectedSlots ? *m_pSelectedSlots : aSections;
  if (nSelectedSection < 0 || size_t(nSelectedSection) >= slots.size())
    return nullptr;
  return &slots[size_t(nSelectedSection)];
}

void tcPlovAppContext::AddSectionSlots(const std::vector<tcSection>* slots) {
  // Null and vectors already listed are ignored, so a single removal is enough.
  if (slots && std::find(m_aWindowSlots.begin(), m_aWindowSlots.end(), slots) == m_aWindowSlots.end())
    m_aWindowSlots.push_back(slots);
}

int tcPlovAppContext::SelectedSectionOf(const std::vector<tcSection>* slots) const {
  // nSelectedSection is valid only for the selected slots; other vectors have their index in
  // m_SelectedOf, or -1 if they have none there.
  if (slots == m_pSelectedSlots) return nSelectedSection;
  const auto it = m_SelectedOf.find(slots);
  return it == m_SelectedOf.end() ? -1 : it->second;
}

int tcPlovAppContext::SelectedSectionIn(const std::vector<tcSection>* slots) const {
  // Unlike SelectedSectionOf, this applies the current index to whatever slots are asked about
  // while no slots are selected. With index 2 and no selected slots, a vector without a stored
  // index gives 2 here and -1 there.
  if (!m_pSelectedSlots || m_pSelectedSlots == slots) return nSelectedSection;
  return SelectedSectionOf(slots);
}

void tcPlovAppContext::RemoveSectionSlots(const std::vector<tcSection>* slots) {
  m_aWindowSlots.erase(std::remove(m_aWindowSlots.begin(), m_aWindowSlots.end(), slots), m_aWindowSlots.end());
  m_SelectedOf.erase(slots);
  // The index belonged to the removed slots; kept, it would pick an unrelated section from
  // aSections, which GetSelectedSectionSlot now falls back to.
  if (m_pSelectedSlots == slots) {
    m_pSelectedSlots = nullptr;
    nSelectedSection = -1;
  }
}

tcPlovAppContext* tApp() {
  // Created on the first call. No destructor runs at exit, so code that runs late in shutdown can
  // still use it.
  static tcPlovAppContext* app = new tcPlovAppContext;  // lives to process end
  return app;
}
