#include "storage/StoredProperties.h"

#include <algorithm>
#include <unordered_map>

#include "common/DocumentHelpers.h"
#include "fendcore/io/DocumentTrust.h"
#include "fendcore/io/InterchangeForm.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Language.h"
#include "fendcore/io/IO.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/FieldRights.h"
#include "storage/ODBCConnection.h"
#include "storage/ODBCRunner.h"
#include "storage/ODBCTables.h"
#include "storage/TableWriters.h"

namespace {

// Compares the definition as well as the value, so a new default or description alone makes a
// property count as changed.
bool SameProperty(const tcProperty& a, const tcProperty& b) {
  const tcVar &x = a.GetVar(), &y = b.GetVar();
  return x.GetType() == y.GetType() && x.GetMetatype() == y.GetMetatype() && x.GetPath() == y.GetPath() &&
         x.GetName() == y.GetName() && x.GetDefault() == y.GetDefault() &&
         x.GetDescription() == y.GetDescription() && a.GetValue() == b.GetValue();
}

// The line break keeps path and name apart: path "ab" with name "c" and path "a" with name "bc"
// would otherwise share a key.
std::wstring KeyOf(const tcProperty& p) { return p.GetVar().GetPath() + L'\n' + p.GetVar().GetName(); }

typedef std::unordered_map<std::wstring, const tcProperty*> tByKey;

// The index points into the vector it is given, which must outlive it and not grow or shrink
// meanwhile. Of two properties with one key the first is kept.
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
  // With a base value of 1, ours still 1 and theirs 2, the result is 2; with ours 3 and theirs 2,
  // it is 3.
  const tByKey baseBy = IndexOf(base), theirsBy = IndexOf(theirs), oursBy = IndexOf(ours);
  std::vector<tcProperty> merged;
  merged.reserve(ours.size() + theirs.size());
  for (const tcProperty& p : ours) {
    auto b = baseBy.find(KeyOf(p));
    auto t = theirsBy.find(KeyOf(p));
    const bool unchangedHere = b != baseBy.end() && SameProperty(p, *b->second);
    // A property unchanged here that the table no longer holds is still kept: another user's
    // removal does not take it out of this document.
    merged.push_back(unchangedHere && t != theirsBy.end() ? *t->second : p);
  }
  for (const tcProperty& p : theirs) {
    const std::wstring key = KeyOf(p);
    if (oursBy.count(key)) continue;
    auto b = baseBy.find(key);
    // A property removed here comes back if someone else changed it since the base was noted;
    // their change outweighs the removal.
    if (b == baseBy.end() || !SameProperty(p, *b->second)) merged.push_back(p);
  }
  return merged;
}

bool IsLocal(const tcProperty& p) { return tIsLocalDocumentSetting(p.GetVar().GetPath(), p.GetVar().GetName()); }

std::wstring NameOf(const tcProperty& p) {
  std::wstring path = p.GetVar().GetPath();
  while (!path.empty() && path[0] == L'/') path.erase(0, 1);
  // A path of "/a/b" with the name "c" is shown as "a/b/c".
  return path.empty() ? p.GetVar().GetName() : path + L"/" + p.GetVar().GetName();
}

// The scripts of the sort methods, by trust item (the styles are not
// written at all by a save without the right).
std::vector<std::pair<std::wstring, std::wstring>> ScriptsOf(const tcDocument* doc) {
  std::vector<std::pair<std::wstring, std::wstring>> out;
  // Picks the items by the start of their name. Only name and digest are kept, enough to say that
  // a script changed but not to restore it.
  for (const tsTrustItem& item : tDocumentTrustItems(doc, true))
    if (item.name.rfind(L"Sort method ", 0) == 0) out.emplace_back(item.name, item.digest);
  return out;
}

}  // namespace

// The form in which properties are compared and saved. Both the noted state and the present one go
// through it, so a local setting or a newly typed password never shows up as a difference between
// them.
std::vector<tcProperty> tcStoredProperties::Of(const tcDocument* doc) {
  std::vector<tcProperty> stored;
  const tcProperties* props = doc ? doc->GetProperties() : nullptr;
  const uint32_t n = props ? props->GetNumProperties() : 0;
  stored.reserve(n);
  for (uint32_t i = 0; i < n; ++i) {
    tcProperty p = props->GetProperty(i);
    // What acts on the user's own computer is theirs, never the database's.
    if (IsLocal(p)) continue;
    // Every database user can read the table: a secret stays in the
    // credential store, never here (neither as a value nor a default).
    if (p.GetVar().GetMetatype() == tMETATYPE_PASSWORD) {
      // Clears the copy only; the document keeps its own value.
      p.GetVar().m_Default.clear();
      p.SetValue(std::wstring());
    }
    stored.push_back(std::move(p));
  }
  return stored;
}

void tcStoredProperties::NoteOpened() {
  // Only here and in Apply is the base of the property values set; NoteWrittenDefinitions leaves
  // it alone.
  m_aNoted = Of(m_IO.GetDoc());
  NoteWrittenDefinitions();
}

void tcStoredProperties::NoteWrittenDefinitions() {
  m_aTold.clear();
  m_aNotedRecord = tDocumentRecordOf(m_IO.GetDoc());
  m_aNotedScripts = ScriptsOf(m_IO.GetDoc());
}

std::vector<std::wstring> tcStoredProperties::ChangedValues() const {
  std::vector<std::wstring> changed;
  const std::vector<tcProperty> now = Of(m_IO.GetDoc());
  const tByKey noted = IndexOf(m_aNoted), nowBy = IndexOf(now);
  for (const tcProperty& p : now) {
    // A password is never stored here nor set back (it lives in the
    // credential store): one an older program left in the table, read as
    // a plain value and declared a password since, is no change.
    if (p.GetVar().GetMetatype() == tMETATYPE_PASSWORD) continue;
    auto n = noted.find(KeyOf(p));
    const std::wstring& was = n != noted.end() ? n->second->GetValue() : p.GetVar().GetDefault();
    if (p.GetValue() != was) changed.push_back(NameOf(p));
  }
  for (const tcProperty& p : m_aNoted)
    if (!nowBy.count(KeyOf(p))) changed.push_back(NameOf(p));
  return changed;
}

void tcStoredProperties::SetBackValues() {
  tcDocument* doc = m_IO.GetDoc();
  tcProperties* props = doc ? doc->GetProperties() : nullptr;
  if (!props) return;
  const tByKey noted = IndexOf(m_aNoted);
  props->SetLoading(true);
  for (uint32_t i = 0; i < props->GetNumProperties(); ++i) {
    const tcProperty p = props->GetProperty(i);
    // The noted state holds no local settings and only blanked passwords, so setting these back
    // would wipe what the user has entered.
    if (IsLocal(p) || p.GetVar().GetMetatype() == tMETATYPE_PASSWORD) continue;
    auto n = noted.find(KeyOf(p));
    // A property added since the noting stays in the document but falls back to its default.
    props->SetPropertyValue(i, n != noted.end() ? n->second->GetValue() : p.GetVar().GetDefault());
  }
  // One the document lost comes back.
  for (const tcProperty& p : m_aNoted) {
    const tcVar& v = p.GetVar();
    if (props->AddProperty(v.GetType(), v.GetPath(), v.GetName(), v.GetDefault(), v.GetDescription(), v.GetMetatype()))
      props->SetPropertyValue(static_cast<uint32_t>(props->FindPropertyIndex(v.GetPath(), v.GetName())), p.GetValue());
  }
  props->SetLoading(false);
}

bool tcStoredProperties::RecordDiffers() const { return tDocumentRecordOf(m_IO.GetDoc()) != m_aNotedRecord; }

void tcStoredProperties::SetBackRecord() {
  tcDocument* doc = m_IO.GetDoc();
  tcDictionary* dic = doc ? doc->GetDictionary() : nullptr;
  const std::vector<std::wstring>& r = m_aNotedRecord;
  // The noted record is empty if there was no dictionary when it was taken; there is then nothing
  // to set back.
  if (!dic || r.size() < 6) return;
  dic->SetDatabaseName(r[0]);
  dic->SetDescription(r[1]);
  dic->SetCreator(r[2]);
  dic->SetCopyright(r[3]);
  dic->SetURL(r[4]);
  dic->SetSoundPath(r[5]);
  // The first section's id is at 6 with its fields at 7 to 11, the second's id at 12. The bound
  // lets only whole groups through.
  for (size_t k = 6; k + 5 < r.size(); k += 6) {
    for (int i = 0; i < doc->GetNumSections(); ++i) {
      tcLanguage* sec = doc->GetSection(i);
      // Sections are matched by id and not by position, so a changed order does no harm. A noted
      // section that is gone is skipped, and one added since is left as it is.
      if (std::to_wstring(sec->GetID()) != r[k]) continue;
      sec->SetName(r[k + 1]);
      sec->SetOptions(std::stoi(r[k + 2]));
      sec->SetAlphabetQuicklinks(r[k + 3]);
      sec->SetClickScript(r[k + 4]);
      sec->SetSearchScript(r[k + 5]);
    }
  }
}

// Returns the names not reported since the last NoteWrittenDefinitions and remembers them, so
// asking twice with the same names gives an empty list the second time.
std::vector<std::wstring> tcStoredProperties::NotToldYet(const std::vector<std::wstring>& names) {
  std::vector<std::wstring> fresh;
  for (const std::wstring& n : names)
    if (std::find(m_aTold.begin(), m_aTold.end(), n) == m_aTold.end()) {
      fresh.push_back(n);
      m_aTold.push_back(n);
    }
  return fresh;
}

std::vector<std::wstring> tcStoredProperties::ChangedScripts() const {
  std::vector<std::wstring> changed;
  // An edited script differs in its digest and a new one in its name, so the first loop finds
  // both. The second compares names only, which adds the removed ones without naming an edited one
  // twice.
  const auto now = ScriptsOf(m_IO.GetDoc());
  for (const auto& item : now)
    if (std::find(m_aNotedScripts.begin(), m_aNotedScripts.end(), item) == m_aNotedScripts.end())
      changed.push_back(item.first);
  for (const auto& item : m_aNotedScripts)
    if (std::none_of(now.begin(), now.end(), [&](const auto& n) { return n.first == item.first; }))
      changed.push_back(item.first);
  return changed;
}

bool tcStoredProperties::Differ() const {
  const std::vector<tcProperty> now = Of(m_IO.GetDoc());
  if (now.size() != m_aNoted.size()) return true;
  // Compared place by place, so a mere change of order counts as a difference as well.
  for (size_t i = 0; i < now.size(); ++i)
    if (!SameProperty(now[i], m_aNoted[i])) return true;
  return false;
}

bool tcStoredProperties::Read(std::vector<tcProperty>& out) {
  out.clear();
  tcDbTable* t = m_Tables.Properties();
  // The order matters: a long value is spread over several rows, and each further piece is
  // appended to the property read last.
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
  // A lost connection ends the loop like the last row does; the list may then be cut short and
  // must not be used.
  return !m_Connection.Main()->IsConnectionLost();
}

std::vector<std::wstring> tcStoredProperties::Apply(const std::vector<tcProperty>& all) {
  std::vector<std::wstring> leftOut;
  std::vector<tcProperty> stored;
  stored.reserve(all.size());
  tcDocument* doc = m_IO.GetDoc();
  // The file's own spellings of its texts hold the fields' values as the
  // file wrote them: a user who may not see every field does not get them.
  // Not noted either, so his save leaves the table's row as it stands.
  const bool spellings = !doc || tFieldsHiddenFromUser(doc).empty();
  for (const tcProperty& p : all) {
    if (IsLocal(p))
      leftOut.push_back(NameOf(p));
    else if (spellings || !tIsKeptSpellingsProperty(p.GetVar().GetPath(), p.GetVar().GetName()))
      stored.push_back(p);
  }
  tcProperties* props = doc ? doc->GetProperties() : nullptr;
  if (!props) return leftOut;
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
  return leftOut;
}

bool tcStoredProperties::Load() {
  m_aNoted.clear();
  std::vector<tcProperty> read;
  for (;;) {
    // A database made before it kept properties: none stored.
    const tcDbTable* t = m_Tables.Properties();
    if (!t || !t->IsOpen()) return true;
    if (Read(read)) break;
    if (m_Runner.HandleReconnect(__FILE__, __LINE__) != RECONNECT_RECONNECTED) return false;
  }
  kwLog(L"Read %d document properties", static_cast<int>(read.size()));
  const std::vector<std::wstring> leftOut = Apply(read);
  if (!leftOut.empty()) {
    std::wstring names;
    for (const std::wstring& n : leftOut) names += (names.empty() ? L"" : L", ") + n;
    kwLog(L"Local settings in the properties table left out: %ls", names.c_str());
    m_IO.AddLoadProblem(teReportSeverity::Warning, loc::TrFill("PROPERTIES_LOCAL_SETTINGS_LEFT_OUT", {names}));
  }
  return true;
}

// Merges and writes, leaving the result in pending for the caller. The noted base is not moved, so
// a save that has to be repeated merges from the same base again.
bool tcStoredProperties::Save(std::vector<tcProperty>& pending) {
  std::vector<tcProperty> theirs;
  // The table is read again for each save, since others may have written to it after the load.
  // Without their rows the merge would take their changes for absent, so a failed read stops the
  // save.
  if (!Read(theirs)) return false;
  pending = Merge(Of(m_IO.GetDoc()), m_aNoted, theirs);
  // Rows of the user's local settings someone put into the table go.
  pending.erase(std::remove_if(pending.begin(), pending.end(), IsLocal), pending.end());
  return m_Writers.SaveProperties(pending);
}

bool tcStoredProperties::EnsureTable() {
  tcDb* db = m_Connection.Main();
  tcDbTable* t = m_Tables.Properties();
  if (!db || !t) return false;
  if (t->IsOpen() || t->Open(true)) return true;
  // The refusal is looked at only after the opening was tried, so a table someone else has made
  // meanwhile is still found.
  if (db->IsConnectionLost() || m_bTableRefused) return false;
  // Nothing of a save is open yet: on MariaDB a new table commits the
  // connection's transaction.
  m_Connection.EndReadTransaction();
  if (t->CreateTable(true)) return true;
  kwLog(L"The properties table could not be created: %ls", db->GetLastError().c_str());
  // Only a refusal by a server that still answers is remembered, which spares later saves a
  // hopeless attempt. A lost connection says nothing about the right to create tables.
  m_bTableRefused = !db->IsConnectionLost();
  if (!db->IsConnectionLost()) db->RollbackTrans();
  return false;
}
