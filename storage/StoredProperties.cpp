#include "storage/StoredProperties.h"

#include <unordered_map>

#include "fendcore/log/Log.h"
#include "storage/ODBC.h"

namespace {

bool SameProperty(const tcProperty& a, const tcProperty& b) {
  const tcVar &x = a.GetVar(), &y = b.GetVar();
  return x.GetType() == y.GetType() && x.GetMetatype() == y.GetMetatype() && x.GetPath() == y.GetPath() &&
         x.GetName() == y.GetName() && x.GetDefault() == y.GetDefault() &&
         x.GetDescription() == y.GetDescription() && a.GetValue() == b.GetValue();
}

std::wstring KeyOf(const tcProperty& p) { return p.GetVar().GetPath() + L'\n' + p.GetVar().GetName(); }

typedef std::unordered_map<std::wstring, const tcProperty*> tByKey;

tByKey IndexOf(const std::vector<tcProperty>& properties) {
  tByKey index;
  for (const tcProperty& p : properties) index.emplace(KeyOf(p), &p);
  return index;
}

// ours: the document's; base: what the table held when this IO last read
// or wrote it; theirs: what it holds now. A property changed here (or new
// here) is ours; one left as it was takes the table's; one the table got
// from someone else is added; one this document no longer has but the
// table still holds as it was is left out.
std::vector<tcProperty> Merge(const std::vector<tcProperty>& ours, const std::vector<tcProperty>& base,
                              const std::vector<tcProperty>& theirs) {
  const tByKey baseBy = IndexOf(base), theirsBy = IndexOf(theirs), oursBy = IndexOf(ours);
  std::vector<tcProperty> merged;
  merged.reserve(ours.size() + theirs.size());
  for (const tcProperty& p : ours) {
    auto b = baseBy.find(KeyOf(p));
    auto t = theirsBy.find(KeyOf(p));
    const bool unchangedHere = b != baseBy.end() && SameProperty(p, *b->second);
    merged.push_back(unchangedHere && t != theirsBy.end() ? *t->second : p);
  }
  for (const tcProperty& p : theirs) {
    const std::wstring key = KeyOf(p);
    if (oursBy.count(key)) continue;
    auto b = baseBy.find(key);
    if (b == baseBy.end() || !SameProperty(p, *b->second)) merged.push_back(p);
  }
  return merged;
}

}  // namespace

std::vector<tcProperty> tcStoredProperties::Of(const tcDocument* doc) {
  std::vector<tcProperty> stored;
  const tcProperties* props = doc ? doc->GetProperties() : nullptr;
  const uint32_t n = props ? props->GetNumProperties() : 0;
  stored.reserve(n);
  for (uint32_t i = 0; i < n; ++i) {
    tcProperty p = props->GetProperty(i);
    // Every database user can read the table: a secret stays in the
    // credential store, never here (neither as a value nor a default).
    if (p.GetVar().GetMetatype() == tMETATYPE_PASSWORD) {
      p.GetVar().m_Default.clear();
      p.SetValue(std::wstring());
    }
    stored.push_back(std::move(p));
  }
  return stored;
}

void tcStoredProperties::NoteOpened() { m_aNoted = Of(m_IO.GetDoc()); }

bool tcStoredProperties::Differ() const {
  const std::vector<tcProperty> now = Of(m_IO.GetDoc());
  if (now.size() != m_aNoted.size()) return true;
  for (size_t i = 0; i < now.size(); ++i)
    if (!SameProperty(now[i], m_aNoted[i])) return true;
  return false;
}

bool tcStoredProperties::Read(std::vector<tcProperty>& out) {
  out.clear();
  tcDbTable* t = m_IO.Tables().Properties();
  if (!t || !t->StartRead(t->Col("sortorder"), "")) return false;
  while (t->GetRow()) {
    // Rows after a property's first carry the rest of its value.
    if (t->GetInt(1) > 0 && !out.empty()) {
      out.back().m_Value += t->GetText(8);
      continue;
    }
    out.emplace_back(tcVar(t->GetInt(4), t->GetText(2), t->GetText(3), t->GetText(6), t->GetText(7), t->GetInt(5)),
                     t->GetText(8));
  }
  t->EndRead(true);
  return !m_IO.GetMainConnection()->IsConnectionLost();
}

void tcStoredProperties::Apply(const std::vector<tcProperty>& stored) {
  tcDocument* doc = m_IO.GetDoc();
  tcProperties* props = doc ? doc->GetProperties() : nullptr;
  if (!props) return;
  props->SetLoading(true);
  for (const tcProperty& p : stored) {
    const tcVar& v = p.GetVar();
    props->AddProperty(v.GetType(), v.GetPath(), v.GetName(), v.GetDefault(), v.GetDescription(), v.GetMetatype());
    const int index = props->FindPropertyIndex(v.GetPath(), v.GetName());
    if (index >= 0 && v.GetMetatype() != tMETATYPE_PASSWORD)
      props->SetPropertyValue(static_cast<uint32_t>(index), p.GetValue());
  }
  props->SetLoading(false);
  m_aNoted = stored;
}

bool tcStoredProperties::Load() {
  m_aNoted.clear();
  std::vector<tcProperty> read;
  for (;;) {
    // A database made before it kept properties: none stored.
    const tcDbTable* t = m_IO.Tables().Properties();
    if (!t || !t->IsOpen()) return true;
    if (Read(read)) break;
    if (m_IO.Runner().HandleReconnect(__FILE__, __LINE__) != RECONNECT_RECONNECTED) return false;
  }
  kwLog(L"Read %d document properties", static_cast<int>(read.size()));
  Apply(read);
  return true;
}

bool tcStoredProperties::Save(std::vector<tcProperty>& pending) {
  std::vector<tcProperty> theirs;
  if (!Read(theirs)) return false;
  pending = Merge(Of(m_IO.GetDoc()), m_aNoted, theirs);
  return m_IO.Writers().SaveProperties(pending);
}

bool tcStoredProperties::EnsureTable() {
  tcDb* db = m_IO.GetMainConnection();
  tcDbTable* t = m_IO.Tables().Properties();
  if (!db || !t) return false;
  if (t->IsOpen() || t->Open(true)) return true;
  if (db->IsConnectionLost() || m_bTableRefused) return false;
  // Nothing of a save is open yet: on MariaDB a new table commits the
  // connection's transaction.
  m_IO.Connection().EndReadTransaction();
  if (t->CreateTable(true)) return true;
  kwLog(L"The properties table could not be created: %ls", db->GetLastError().c_str());
  m_bTableRefused = !db->IsConnectionLost();
  if (!db->IsConnectionLost()) db->RollbackTrans();
  return false;
}
