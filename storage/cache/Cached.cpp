// The cached database IO: construction and closing, the cache's upkeep in
// the load, write and save steps, the entry members and the failure endings.
// Loading through the cache is in CachedLoad.cpp.
#include "storage/cache/Cached.h"

#include <wx/log.h>
#include <wx/mstream.h>

#include <cstdio>

#include "common/PreferenceStore.h"
#include "common/Services.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/AppFolders.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Stream.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/NodeStream.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Language.h"
#include "fendcore/props/Properties.h"
#include "fendcore/docstyles/DTDAndStyles.h"
#include "storage/OwnRows.h"
#include "storage/StorageUI.h"
#include "common/Reporters.h"

namespace {

// 32 bits of FNV-1a over the UTF-8 text, as 8 hex digits.
std::wstring ShortHash(const std::wstring& text) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : tToUTF8(text)) {
    h ^= c;
    h *= 1099511628211ull;
  }
  wchar_t buffer[16];
  std::swprintf(buffer, 16, L"%08x", static_cast<unsigned>(h ^ (h >> 32)));
  return buffer;
}

// At most n characters of a file name, for names that carry a hash too.
std::wstring Cut(std::wstring text, size_t n) {
  if (text.size() > n) text.resize(n);
  return text;
}

std::string MemberName(const tcNode* node) { return std::to_string(node->GetID()); }

}  // namespace

// ---------------------------------------------------------------------------
// Construction and closing

tcCached::tcCached(tFileSystemTypeProbe fileSystemType) : m_pfnFileSystemType(fileSystemType) {
  tcDebugInfo scope("Cached::Cached");
  std::wstring base = tPreferenceStore()->GetString(L"/ODBC", L"CachePath", L"");
  if (base.empty()) base = tGetUserCacheFolder();
  m_sCacheFolder = tPathCombine(base, m_sCacheFolderName);
  tStrPathAddBackslash(m_sCacheFolder);
  {
    wxLogNull quiet;
    tEnsureFolderTreeExists(m_sCacheFolder);
  }
  // The cache holds every entry another user has not changed: an entry
  // load checks the database at most every 150 s, a check-out takes the
  // entry as it is, and other users' check-outs come from the status cache.
  m_Database.WorkFor(this);
  m_Database.Poll().SetStatusRefreshLimit(150000);
  m_Database.Checkouts().SetStatusCacheEnabled(true);
  m_Database.State().pFollower = this;
}

tcCached::~tcCached() {
  tcDebugInfo scope("~Cached");
  CloseCache();
}

// ---------------------------------------------------------------------------
// What the database IO does

int tcCached::OpenDatasource(const std::wstring& datasource) { return m_Database.OpenDatasource(datasource); }

std::wstring tcCached::GetDatasource() const { return m_Database.GetDatasource(); }

bool tcCached::CanRestore() { return m_Database.CanRestore(); }

tcEntry* tcCached::Restore(tcEntry* entry) { return m_Database.Restore(entry); }

void tcCached::SetDoc(tcDocument* doc) {
  tcIO::SetDoc(doc);
  m_Database.SetDoc(doc);
}

void tcCached::AttachDoc(tcDocument* doc) {
  tcIO::AttachDoc(doc);
  m_Database.AttachDoc(doc);
}

void tcCached::DetachDoc() {
  m_Database.DetachDoc();
  tcIO::DetachDoc();
}

bool tcCached::IsNodeLoaded(const tcNode* node) { return m_Database.IsNodeLoaded(node); }

void tcCached::GetCheckoutStatus(tcNode* node, tcCheckout& status) { m_Database.GetCheckoutStatus(node, status); }

void tcCached::ReadCheckoutStatus(tcNode* node, tcCheckout& status) { m_Database.ReadCheckoutStatus(node, status); }

bool tcCached::RequestCheckout(tcNode* node, tcCheckout& status, teChangedStatus& changed) {
  return m_Database.RequestCheckout(node, status, changed);
}

tiSharedStorage* tcCached::SharedStorage() { return m_Database.SharedStorage(); }

bool tcCached::LoadEntry(tcNode* entry, bool& invalidated, bool checkUpToDate) {
  return m_Database.LoadEntry(entry, invalidated, checkUpToDate);
}

bool tcCached::LoadAll(tcLanguage* section, bool longStyle, tcNode* node, bool& invalidated, bool& cancelled) {
  return m_Database.LoadAll(section, longStyle, node, invalidated, cancelled);
}

bool tcCached::LoadEntries(const std::vector<tcNode*>& entries, bool longStyle, tcNode* node, bool& invalidated,
                           bool& cancelled, bool showProgress) {
  return m_Database.LoadEntries(entries, longStyle, node, invalidated, cancelled, showProgress);
}

tcIO::teStoreAnswer tcCached::FindEntriesHoldingElementType(uint32_t elementTypeID, std::vector<uint32_t>& entryIDs,
                                                            bool checkUpToDate) {
  return m_Database.FindEntriesHoldingElementType(elementTypeID, entryIDs, checkUpToDate);
}

tcODBC* tDatabaseIO(tcIO* io) {
  if (auto* database = dynamic_cast<tcODBC*>(io)) return database;
  auto* cached = dynamic_cast<tcCached*>(io);
  return cached ? &cached->Database() : nullptr;
}

void tcCached::CloseCache() {
  bool compact = false;
  if (m_File.IsOpen()) {
    if (!m_bDiscardCache) {
      m_File.Unlink(tcCacheFile::ROOT, "OPENCACHE");
      m_File.Flush();
      // Rewritten members leave free space behind; a file that is mostly
      // free space is written again with its live members only.
      const int64_t size = m_File.FileSize(), live = m_File.LiveSize();
      compact = size > (1 << 20) && live >= 0 && size > 2 * live;
    }
    m_File.Close();
  }
  if (m_sCacheFilePath.empty() || m_bWithoutCache) return;
  if (m_bDiscardCache) {
    kwLog(L"Removing the cache file [%ls]", m_sCacheFilePath.c_str());
    // Unless another copy has opened it since this one closed it.
    if (tcCacheFile::Remove(m_sCacheFilePath) == tcCacheFile::HELD)
      kwLog(L"The cache file [%ls] is in use by another copy of the program: it stays", m_sCacheFilePath.c_str());
  } else if (compact) {
    kwLog(L"Compacting the cache file [%ls]", m_sCacheFilePath.c_str());
    tcCacheFile::Compact(m_sCacheFilePath);
  }
}

int tcCached::GetMaximumEntriesAllowedInMemory() {
  return 200 - (tApp() ? tApp()->GetNumProtected() : 0);
}

std::wstring tcCached::FolderNameFor(const std::wstring& datasourceName) {
  // A connection string may carry a password: it names nothing on disk.
  const std::wstring masked = tMaskConnectionString(datasourceName);
  return Cut(tMakeValidFilename(masked), 100) + L"-" + ShortHash(masked);
}

std::wstring tcCached::FileNameFor(const std::wstring& prefix) {
  return Cut(tMakeValidFilename(prefix.empty() ? std::wstring(L"_") : prefix), 100) + L"-" + ShortHash(prefix);
}

// ---------------------------------------------------------------------------
// Failure endings

void tcCached::WriteFailureEnding(int line) {
  FailureEnding(L"Writebinarystream", L"Cached.cpp", line, "CACHE_WRITE_FAILED_ENDING");
}

void tcCached::ReadFailureEnding(int line) {
  FailureEnding(L"Readbinarystream", L"CachedLoad.cpp", line, "CACHE_READ_FAILED_ENDING");
}

void tcCached::FailureEnding(const wchar_t* step, const wchar_t* source, int line, const char* messageKey) {
  m_bDiscardCache = true;
  kwLog(L"%ls failed [%ls] [%d], saving automatic backup and terminating.", step, source, line);
  // The program is ending: no further writes and no second message.
  m_File.Close();
  tEndAfterCacheFailure(this, messageKey, L"CachedIO");
}

// ---------------------------------------------------------------------------
// Datasets

bool tcCached::WriteStream(tcCacheFile::teGroup group, const std::string& name, const wxMemoryOutputStream& out) {
  const wxStreamBuffer* buffer = out.GetOutputStreamBuffer();
  const size_t size = static_cast<size_t>(out.GetLength());
  return m_File.Write(group, name, size ? buffer->GetBufferStart() : nullptr, size);
}

bool tcCached::WriteMarker(const char* name) {
  wxMemoryOutputStream out;
  return Str_WriteInt32(out, 1) && WriteStream(tcCacheFile::ROOT, name, out);
}

bool tcCached::WriteEntry(tcCacheFile::teGroup group, tcNode* node) {
  wxMemoryOutputStream out;
  return tWriteNodeWithOrders(out, node, true) && WriteStream(group, MemberName(node), out);
}

namespace {
// Builds a dataset; a dataset that cannot be built counts as a failed write.
template <class Build>
bool BuildAndWrite(tcCached* io, tcCacheFile& file, const char* name, Build build, bool& ok) {
  wxMemoryOutputStream out;
  ok = build(out) && file.Write(tcCacheFile::ROOT, name,
                                out.GetLength() ? out.GetOutputStreamBuffer()->GetBufferStart() : nullptr,
                                static_cast<size_t>(out.GetLength()));
  return ok;
}
}  // namespace

bool tcCached::RewriteTimestamps() {
  if (!m_File.IsOpen()) return true;
  bool ok;
  BuildAndWrite(this, m_File, "Timestamps", [this](wxOutputStream& out) {
    const tsODBCState::tsStamps& stamps = m_Database.State().stamps;
    return Str_WriteDateTime(out, stamps.document) && Str_WriteDateTime(out, stamps.users) &&
           Str_WriteDateTime(out, stamps.styles) && Str_WriteDateTime(out, stamps.plugins) &&
           Str_WriteDateTime(out, stamps.dtd);
  }, ok);
  if (!ok) WriteFailureEnding(__LINE__);
  return ok;
}

bool tcCached::RewriteDTD() {
  if (!m_File.IsOpen() || !m_pDoc) return true;
  bool ok;
  BuildAndWrite(this, m_File, "DTD", [this](wxOutputStream& out) {
    return Save_DTDAndStylesHeader(m_pDoc, out) && Save_DTDAndStyles(out, m_pDoc);
  }, ok);
  if (!ok) WriteFailureEnding(__LINE__);
  return ok;
}

bool tcCached::RewriteSortOrders() {
  if (!m_File.IsOpen() || !m_pDoc) return true;
  bool ok;
  BuildAndWrite(this, m_File, "SortOrders", [this](wxOutputStream& out) { return WriteSortOrdersToStream(m_pDoc, &out); },
                ok);
  if (!ok) WriteFailureEnding(__LINE__);
  return ok;
}

bool tcCached::RewriteBlocks() {
  if (!m_File.IsOpen() || !m_pDoc) return true;
  bool ok;
  BuildAndWrite(this, m_File, "BLOCKS", [this](wxOutputStream& out) {
    bool good = Str_WriteInt32(out, m_pDoc->GetNumBlocks());
    for (int i = 0; good && i < m_pDoc->GetNumBlocks(); ++i) {
      const tcBlock* b = m_pDoc->GetBlock(i);
      out.Write(b->guid.b, sizeof b->guid.b);
      good = out.LastWrite() == sizeof b->guid.b && Str_WriteInt32(out, b->number) && Str_WriteString(out, b->name) &&
             Str_WriteInt32(out, static_cast<int32_t>(b->GetSize()));
      if (good && b->GetSize()) {
        out.Write(b->GetData(), b->GetSize());
        good = out.LastWrite() == b->GetSize();
      }
    }
    return good;
  }, ok);
  if (!ok) WriteFailureEnding(__LINE__);
  return ok;
}

namespace {
bool WritePairs(wxOutputStream& out, const std::vector<tcAttributeDesc>& pairs) {
  bool ok = Str_WriteInt32(out, static_cast<int32_t>(pairs.size()));
  for (const tcAttributeDesc& d : pairs)
    ok = ok && Str_WriteInt32(out, static_cast<int32_t>(d.element_id)) &&
         Str_WriteInt32(out, static_cast<int32_t>(d.attr_id));
  return ok;
}
}  // namespace

bool tcCached::RewriteDictionary() {
  if (!m_File.IsOpen() || !m_pDoc || !m_pDoc->GetDictionary()) return true;
  bool ok;
  BuildAndWrite(this, m_File, "DICTIONARY", [this](wxOutputStream& out) {
    tcDictionary* root = m_pDoc->GetDictionary();
    bool good = Str_WriteInt32(out, static_cast<int32_t>(root->GetID()));
    for (const std::wstring& text : {root->GetName(), root->GetDescription(), root->GetCreator(), root->GetCopyright(),
                                     root->GetURL(), root->GetSoundPath()})
      good = good && Str_WriteString(out, text);
    good = good && TestCached_WriteNodeToStream(m_pDoc, out, root, false);
    good = good && Str_WriteInt32(out, m_pDoc->GetNumSections());
    for (int i = 0; good && i < m_pDoc->GetNumSections(); ++i) {
      tcLanguage* s = m_pDoc->GetSection(i);
      const int sort = s->GetSectionSortMethod() ? m_pDoc->GetSortMethodIndex(s->GetSectionSortMethod()) : -1;
      good = Str_WriteInt32(out, static_cast<int32_t>(s->GetID())) && Str_WriteInt32(out, s->GetOptions()) &&
             Str_WriteString(out, s->GetName()) && Str_WriteString(out, s->GetAlphabetQuicklinks()) &&
             Str_WriteInt32(out, sort) && WritePairs(out, s->m_aTEFields) && WritePairs(out, s->m_aSenseDesc) &&
             Str_WriteInt32(out, static_cast<int32_t>(s->m_FreqDesc.element_id)) &&
             Str_WriteInt32(out, static_cast<int32_t>(s->m_FreqDesc.attr_id)) &&
             WritePairs(out, s->m_aDisplayTermDesc) && WritePairs(out, s->m_aNotesDesc);
    }
    // What the database keeps of each section in tree rows (its other
    // attributes, its scripts), after all that earlier versions read.
    for (int i = 0; good && i < m_pDoc->GetNumSections(); ++i) {
      const std::vector<tsOwnRow> rows = tOwnRowsOf(m_pDoc->GetSection(i));
      good = Str_WriteInt32(out, static_cast<int32_t>(rows.size()));
      for (const tsOwnRow& row : rows) good = good && Str_WriteInt32(out, row.type) && Str_WriteString(out, row.data);
    }
    return good;
  }, ok);
  if (!ok) WriteFailureEnding(__LINE__);
  return ok;
}

bool tcCached::RewriteSource(uint32_t rootID) {
  if (!m_File.IsOpen()) return true;
  bool ok;
  BuildAndWrite(this, m_File, "SOURCE", [&](wxOutputStream& out) {
    const tcODBCConnection& connection = m_Database.Connection();
    return Str_WriteString(out, tMaskConnectionString(connection.Name())) && Str_WriteString(out, connection.Prefix()) &&
           Str_WriteInt32(out, static_cast<int32_t>(rootID));
  }, ok);
  if (!ok) WriteFailureEnding(__LINE__);
  return ok;
}

void tcCached::Rewrite(int which) {
  if (m_bInSave) {
    m_nPending |= which;
    return;
  }
  if ((which & PENDING_DTD) && !RewriteDTD()) return;
  if ((which & PENDING_BLOCKS) && !RewriteBlocks()) return;
  if ((which & PENDING_DICTIONARY) && !RewriteDictionary()) return;
  if (which & PENDING_SORTORDERS) RewriteSortOrders();
}

// ---------------------------------------------------------------------------
// What the file follows

bool tcCached::Read(teRead part, bool ok) {
  if (!ok) return false;
  switch (part) {
    case READ_SORTORDERS: return RewriteSortOrders();
    case READ_BLOCKS: return RewriteBlocks();
    case READ_STRUCTURE:
    case READ_CROSSREFS:
    case READ_STYLES: return RewriteDTD();
    case READ_DOCUMENT:
      // The special types came with the document: the structure dataset too.
      return RewriteDictionary() && RewriteDTD() &&
             RewriteSource(m_pDoc->GetDictionary() ? m_pDoc->GetDictionary()->GetID() : 0);
  }
  return ok;
}

bool tcCached::Wrote(teWrite part, bool ok) {
  switch (part) {
    case WRITE_SORTORDERS: return RewriteAfter(ok, PENDING_SORTORDERS);
    case WRITE_STYLES: return RewriteAfter(ok, PENDING_DTD | PENDING_BLOCKS);
    case WRITE_DOCUMENT: return RewriteAfter(ok, PENDING_DICTIONARY);
    case WRITE_BLOCKS: return RewriteAfter(ok, PENDING_BLOCKS);
    case WRITE_USERS:
    case WRITE_REFTYPES: return RewriteAfter(ok, PENDING_DTD);
    case WRITE_STRUCTURE: return ok && StructureWritten();
  }
  return ok;
}

bool tcCached::StructureWritten() {
  // The file keeps the structure's stamp as an open will read it from the
  // info row: a driver may hand the time it wrote back more precisely than
  // a read of the row gives it (SQLite's gives no milliseconds), and the
  // open compares exactly. Read inside the save, whose lock keeps the row
  // this save's own.
  tcDbTable* info = m_Database.Tables().Info();
  if (m_File.IsOpen() && info && info->StartRead("", "")) {
    if (info->GetRow()) {
      const wxDateTime stored = info->GetDateTime(4);
      if (stored.IsValid()) m_Database.State().pendingDTD = stored;
    }
    info->EndRead(true);
  }
  Rewrite(PENDING_DTD);
  return true;
}

int tcCached::Save(std::vector<tcEntry*>& saved) {
  if (!m_File.IsOpen() || !m_pDoc) return m_Database.Save(saved);
  // What the save writes without marking it loaded: changed entries whose
  // content is not in memory (their header changed) and deleted ones.
  std::vector<tcEntry*> headers;
  for (int i = 0; i < m_pDoc->GetNumSections(); ++i) {
    tcLanguage* s = m_pDoc->GetSection(i);
    for (int j = 0; j < s->GetNumEntries(); ++j) {
      tcEntry* e = s->GetEntry(j);
      if (!e->IsNew() && e->HasChanged() && !IsNodeLoaded(e)) headers.push_back(e);
    }
  }
  std::vector<uint32_t> deleted;
  for (const tsDeletedNode& d : m_pDoc->GetDeleted()) deleted.push_back(d.id);
  // One bar for the whole save: the database's save moves most of it, the
  // cache's datasets and entries the rest.
  tiReporter& outer = tReporterOf(this);
  tcStepsProgress steps(outer, g_LocEngine.FindTranslation("DOC_SAVING"), std::wstring(72, L' '), 100, 231);
  tcJoinedReporter reporter(outer, outer, steps);
  const tcScopedReporter scope(this, &reporter);
  // The datasets of the steps follow the commit: a save rolled back leaves
  // the file as the database is.
  steps.Step(90);
  m_bInSave = true;
  m_nPending = 0;
  const int result = m_Database.Save(saved);
  m_bInSave = false;
  const int pending = m_nPending;
  m_nPending = 0;
  if (result < 0 || !m_File.IsOpen()) return result;
  steps.Step(10);
  Rewrite(pending);
  const size_t items = headers.size() + deleted.size();
  size_t done = 0;
  auto moved = [&] {
    ++done;
    if (steps.Whole().ShouldUpdate()) steps.Progress(static_cast<int>(100 * done / items), std::wstring());
  };
  for (tcEntry* e : headers) {
    if (m_File.IsOpen() && e->GetParent() && !IsNodeLoaded(e) && !WriteEntry(tcCacheFile::PARTIAL, e)) {
      WriteFailureEnding(__LINE__);
      return result;
    }
    moved();
  }
  for (uint32_t id : deleted) {
    if (!m_File.IsOpen()) break;
    // A deletion the save did not write (refused, or its check-out gone)
    // left the entry in the database: it is back in the document, and its
    // member stays.
    if (m_pDoc->FindNodeInTree(id)) {
      moved();
      continue;
    }
    m_File.Unlink(tcCacheFile::CACHED, std::to_string(id));
    m_File.Unlink(tcCacheFile::PARTIAL, std::to_string(id));
    moved();
  }
  steps.Progress(100, std::wstring());
  return result;
}

int tcCached::ExportDictionary(const std::wstring& path, const SExportOptions& options, tcProgress* progress) {
  // From here on this IO works on another database: the cache of this one
  // is closed as it stands and no longer kept.
  CloseCache();
  m_sCacheFilePath.clear();
  return m_Database.ExportDictionary(path, options, progress);
}

int tcCached::SaveAs(const std::wstring& name, tcProgress* progress) {
  CloseCache();
  m_sCacheFilePath.clear();
  return m_Database.SaveAs(name, progress);
}

// ---------------------------------------------------------------------------
// Entries

bool tcCached::Marked(tcNode* node, bool loaded, bool ok) {
  if (!ok) {
    m_bDiscardCache = true;
    return false;
  }
  if (!m_File.IsOpen() || !node || !node->IsKindOfClass(NODE_ENTRY)) return true;
  if (loaded) {
    // This user's check-outs are read fresh at every open.
    if (m_Database.HoldsCheckout(node->GetID())) return true;
    if (!m_File.Unlink(tcCacheFile::PARTIAL, MemberName(node)) || !WriteEntry(tcCacheFile::CACHED, node)) {
      m_bDiscardCache = true;
      return false;
    }
    return true;
  }
  if (!m_File.Unlink(tcCacheFile::CACHED, MemberName(node))) {
    m_bDiscardCache = true;
    return false;
  }
  if (node->GetParent() && !WriteEntry(tcCacheFile::PARTIAL, node)) {
    m_bDiscardCache = true;
    return false;
  }
  return true;
}

void tcCached::Deleting(tcNode* node) {
  if (node && m_File.IsOpen()) {
    m_File.Unlink(tcCacheFile::CACHED, MemberName(node));
    m_File.Unlink(tcCacheFile::PARTIAL, MemberName(node));
  }
}

void tcCached::StampsChanged() { RewriteTimestamps(); }

// ---------------------------------------------------------------------------
// The IO type

tcIO* tAllocateCached() { return new (std::nothrow) tcCached; }

bool tSelectDatasource_Cached(const tcDocument*, tiReporter& reporter, wchar_t* buffer) {
  tcDebugInfo scope("tSelectDatasource_Cached");
  return tAskForDatasource(buffer, false, reporter);
}
