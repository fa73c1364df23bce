#include "storage/KeptCopies.h"

#include <algorithm>

#include "common/Reporters.h"
#include "fendcore/events/Events.h"
#include "fendcore/io/IO.h"
#include "fendcore/log/Log.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Language.h"
#include "fendcore/work/Locks.h"
#include "fendcore/model/Document.h"

tcKeptCopies::~tcKeptCopies() {
  if (m_aCopies.empty() && m_sNotKept.empty()) return;
  tcDocument* doc = m_IO.GetDoc();
  std::wstring names;
  std::vector<tcEntry*> added;
  {
    tcWriteLocker lock(doc->GetLock());
    for (tsCopy& c : m_aCopies) {
      const std::wstring name = PutIntoDocument(c, added);
      if (!name.empty())
        names += (names.empty() ? L"" : L", ") + name;
      else
        NotKept(c.name);
    }
  }
  // Announced as a new entry; the homonyms already there keep their
  // numbers (no renumbering: that would change the original).
  if (!added.empty()) doc->SetDirty();
  for (tcEntry* e : added) Evt_LemmaInserted.Trigger(nullptr, e);
  if (!names.empty())
    m_Warnings.Warn(loc::TrFill("KEPT_COPIES_MADE", {names}));
  // The user's version of these is gone with the entry's stored form read
  // again: he hears of it as of the copies made.
  if (!m_sNotKept.empty()) m_Warnings.Warn(loc::TrFill("KEPT_COPIES_NOT_MADE", {m_sNotKept}));
}

void tcKeptCopies::NotKept(const std::wstring& name) {
  m_sNotKept += (m_sNotKept.empty() ? L"" : L", ") + name;
}

std::wstring tcKeptCopies::PutIntoDocument(tsCopy& c, std::vector<tcEntry*>& added) {
  tcDocument* doc = m_IO.GetDoc();
  tcCloneContext ctx;
  ctx.pSourceDoc = doc;
  ctx.pTargetDoc = doc;
  tcNode* node = c.copy->CloneTree(ctx);
  if (!node || !node->IsKindOfClass(NODE_ENTRY)) {
    tDeleteNode(node);
    kwLog(L"The copy of the entry %ls could not be made", c.name.c_str());
    return std::wstring();
  }
  tcEntry* entry = static_cast<tcEntry*>(node);
  // The next homonym number of its headword (0 when the headword is no
  // other entry's): the entries already there keep theirs (the original is
  // someone else's now).
  int number = 0;
  const std::wstring lemma = entry->GetLemmaSignL();
  for (int i = c.section->LowerBound(lemma, 0); i < c.section->GetNumEntries(); ++i) {
    tcEntry* other = c.section->GetEntry(i);
    if (!other) continue;  // an error node between homonyms
    if (other->GetLemmaSignL() != lemma) break;
    number = std::max({number, 1, other->GetHomNum() + 1});
  }
  entry->SetHomNum(number);
  c.section->InsertEntry(entry);
  c.section->m_bRebuildRefCache = true;
  entry->SetNew(true);
  entry->SetChanged(true, true);
  added.push_back(entry);
  return c.name + (number ? L" (" + std::to_wstring(number) + L")" : L"");
}

void tcKeptCopies::Keep(tcEntry* entry, const std::wstring& name) {
  tcLanguage* section = entry->GetSection();
  tcCloneContext ctx;
  ctx.pSourceDoc = m_IO.GetDoc();
  tNodePtr<tcNode> copy(entry->CloneTree(ctx));
  if (!section || !copy) {
    kwLog(L"No copy could be taken of the entry %ls", name.c_str());
    NotKept(name);
    return;
  }
  m_aCopies.push_back({section, std::move(copy), name});
}
