#include "storage/HeaderLoader.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <exception>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <vector>

#include "fendcore/base/PackedText.h"
#include "fendcore/base/System.h"
#include "fendcore/base/Threads.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Language.h"
#include "fendcore/io/IO.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Headwords.h"
#include "fendcore/model/Query.h"
#include "storage/AttributeOrder.h"
#include "storage/CacheFailure.h"
#include "storage/LoadSteps.h"
#include "storage/LoadedEntries.h"
#include "storage/ODBCConnection.h"
#include "storage/ODBCRunner.h"
#include "storage/ODBCState.h"
#include "storage/ODBCTables.h"
#include "storage/odbc/Db.h"
#include "storage/odbc/DbTable.h"
#include "storage/OwnRows.h"
#include "storage/SQLiteTreeReader.h"
#include "storage/ServerTreeReader.h"
#include "storage/TableWriters.h"

// The sections and the entry headers not marked deleted, as read from a
// SQLite document's file; headwords' stored bytes one after the other.
struct tcHeaderLoader::tsFile {
  struct tsSection {
    int32_t id, options, sortIndex;
    std::wstring name, quicklinks;
  };
  struct tsHeader {
    uint32_t id;
    int32_t sectionID, number;
    size_t textAt, textBytes;
    // Well-formed UTF-8 without NUL: the packed form as it is.
    bool isPacked;
    // A headword longer than a field may be: its bytes, the text not kept.
    size_t tooLong;
  };
  std::vector<tsSection> sections;
  std::vector<tsHeader> headers;
  std::string texts;

  // The same statements the tables run through ODBC, in one state of the
  // file; false (nothing kept) where it can't be read.
  bool Read(tcSQLiteTreeReader& reader, const tcDbTable& sectionsTable, const tcDbTable& entries) {
    const size_t limit = tGetFieldByteLimit();
    const std::vector<std::wstring> statements = {
        sectionsTable.SelectSql("", "").ToStdWstring(),
        entries.SelectSql("", entries.Col("deleted") + "=0").ToStdWstring()};
    const bool read = reader.ReadInOneState(statements, [&](size_t i, const tcSQLiteTreeReader::tcCursor& c) {
      if (i == 0) {
        AddSection(c.Int(0), c.Bytes(1), c.Int(2), c.Bytes(3), c.Int(4), limit);
        return;
      }
      const std::string_view headword = c.Bytes(2);
      AddHeader(static_cast<uint32_t>(c.Int(0)), c.Int(1), c.Int(3), headword, headword.size() > limit ? headword.size() : 0);
    });
    if (!read) *this = tsFile();
    return read;
  }

  // The same through a server's own client library (tcServerTreeReader::
  // ReadHeaders, which leaves out a text longer than a field may be and
  // gives the headword's length); false (nothing kept) where it can't be
  // read, with why where it failed.
  bool Read(tcServerTreeReader& reader, const tcDbTable& sectionsTable, const tcDbTable& entries, std::string& why) {
    const size_t limit = tGetFieldByteLimit();
    const bool read = reader.ReadHeaders(sectionsTable, entries, [&](size_t i, const tcServerTreeReader::tsTextRow& r) {
      if (i == 0) {
        AddSection(static_cast<int32_t>(r.Int(0)), r.Bytes(1), static_cast<int32_t>(r.Int(2)), r.Bytes(3),
                   static_cast<int32_t>(r.Int(4)), limit);
        return;
      }
      const size_t bytes = static_cast<size_t>(r.Int(4));
      AddHeader(static_cast<uint32_t>(r.Int(0)), static_cast<int32_t>(r.Int(1)), static_cast<int32_t>(r.Int(3)),
                r.Bytes(2), r.IsNull(2) && bytes > limit ? bytes : 0);
    }, why);
    if (!read) *this = tsFile();
    return read;
  }

 private:
  // A text longer than a field may be reads as empty, as through the
  // driver.
  static std::wstring Text(std::string_view bytes, size_t limit) {
    if (bytes.size() > limit) return std::wstring();
    return tcSQLiteTreeReader::DecodeText(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  }
  void AddSection(int32_t id, std::string_view name, int32_t options, std::string_view quicklinks, int32_t sortIndex,
                  size_t limit) {
    sections.push_back({id, options, sortIndex, Text(name, limit), Text(quicklinks, limit)});
  }
  // tooLong: the headword's bytes where it is longer than a field may be
  // (its text not kept), else 0.
  void AddHeader(uint32_t id, int32_t sectionID, int32_t number, std::string_view headword, size_t tooLong) {
    if (tooLong) {
      headers.push_back({id, sectionID, number, 0, 0, false, tooLong});
      return;
    }
    headers.push_back({id, sectionID, number, texts.size(), headword.size(),
                       tcSQLiteTreeReader::IsPackedText(reinterpret_cast<const unsigned char*>(headword.data()),
                                                        headword.size()),
                       0});
    texts.append(headword);
  }
};

namespace {

// The headwords' sort keys of the headers read, made from the texts as read
// on threads of their own while the loading thread makes the entries, and
// on the loading thread too once its entries are in: making a key is a
// third of the headers' load, and the server has nothing to do meanwhile. Only headwords that go into their entries as read (the
// packed form as it is) of sections sorted by their language's collation
// get one here, as tcLanguage::AppendEntrySortKey would make it; any other
// entry's key is made as it joins its section (tcEntryKeys).
class tcHeaderKeys {
 public:
  // The sections' languages are read here, on the loading thread;
  // headwordIsList: the entries' headword attribute is a list (its shown
  // text is the item's, not the stored value).
  tcHeaderKeys(const tcHeaderLoader::tsFile& file, const std::map<int32_t, tcLanguage*>& sections,
               bool headwordIsList)
      : m_file(file) {
    if (headwordIsList) return;
    for (const auto& s : sections)
      if (!s.second->GetSectionSortMethod()) m_languages.emplace(s.first, tGetXMLLang(s.second));
    const size_t n = file.headers.size();
    m_helpers = n < kLeastHeaders ? 0 : std::clamp(tUsableProcessors() - 1, 1, 3);
    // A few parts for each thread that makes keys: the caller takes its
    // share once its entries are in, so that no processor waits for
    // another's last part.
    m_parts.resize(static_cast<size_t>(m_helpers ? (m_helpers + 1) * 4 : 0));
    for (size_t p = 0; p < m_parts.size(); ++p) {
      m_parts[p].from = n * p / m_parts.size();
      m_parts[p].to = n * (p + 1) / m_parts.size();
    }
  }

  // How many threads make keys beside the caller (none for a few headers).
  int Helpers() const { return m_helpers; }

  // Makes the keys of the parts no thread has taken yet, on any thread
  // (the helpers at once, the caller after its entries).
  void MakeTheRest() {
    for (size_t p; (p = m_next++) < m_parts.size();) Make(m_parts[p]);
  }

  // Whether header h's key is made here (it may still fail to be).
  bool Makes(size_t h) const { return !m_parts.empty() && KeyLanguage(m_file.headers[h]); }

  // Whether header h (of a section sorted by its collation) has its key
  // here: its bytes and whether its headword is empty.
  bool Key(size_t h, std::string_view& key, bool& empty) const {
    // The part whose range holds h: the last that starts at or before it.
    auto part = std::upper_bound(m_parts.begin(), m_parts.end(), h,
                                 [](size_t at, const tsPart& p) { return at < p.from; });
    if (part == m_parts.begin()) return false;
    const tsPart& p = *--part;
    if (h >= p.to || !p.made || !KeyLanguage(m_file.headers[h])) return false;
    const size_t k = h - p.from;
    const size_t from = k ? p.ends[k - 1] : 0;
    key = std::string_view(p.bytes).substr(from, p.ends[k] - from);
    empty = m_file.headers[h].textBytes == 0;
    return true;
  }

 private:
  static constexpr size_t kLeastHeaders = 4096;
  struct tsPart {
    size_t from = 0, to = 0;
    bool made = false;
    std::string bytes;
    std::vector<size_t> ends;
  };

  // The language whose collation makes the header's key here, or null
  // where its key is not made here: a headword too long to be read, one
  // not in the packed form, or one of a section with a sort method.
  const std::wstring* KeyLanguage(const tcHeaderLoader::tsFile::tsHeader& header) const {
    if (!header.isPacked || header.tooLong) return nullptr;
    auto language = m_languages.find(header.sectionID);
    return language == m_languages.end() ? nullptr : &language->second;
  }

  // The keys of part p (nothing kept where one could not be made, memory
  // ran out: those entries' keys are made by the sort).
  void Make(tsPart& p) {
    try {
      p.ends.reserve(p.to - p.from);
      p.bytes.reserve((p.to - p.from) * 24);
      std::wstring text;
      for (size_t h = p.from; h < p.to; ++h) {
        const tcHeaderLoader::tsFile::tsHeader& header = m_file.headers[h];
        if (const std::wstring* language = KeyLanguage(header)) {
          text.clear();
          tUnpackTextAppend(text, m_file.texts.data() + header.textAt, header.textBytes);
          tHeadwordSortKeyBySection(nullptr, *language, text, p.bytes);
        }
        p.ends.push_back(p.bytes.size());
      }
      p.made = true;
    } catch (...) {
      p.made = false;
      std::string().swap(p.bytes);
      std::vector<size_t>().swap(p.ends);
    }
  }

  const tcHeaderLoader::tsFile& m_file;
  std::map<int32_t, std::wstring> m_languages;  // the sections sorted by their collation
  int m_helpers = 0;
  std::vector<tsPart> m_parts;
  std::atomic<size_t> m_next{0};  // the first part no thread has taken
};

// The sort keys of a section's entries: those made from the headers read
// (tcHeaderKeys), the others made as each joins the section, while its
// headword is still in the processor's cache, so that the sort once the
// headers are in reads no headword back from the entries (cold by then,
// 100,000 of them). The keys are the ones the sort would make
// (tcLanguage::AppendEntrySortKey); a section with a sort method makes
// none and sorts by its comparison as before.
class tcEntryKeys {
 public:
  explicit tcEntryKeys(const tcLanguage* section)
      : m_section(section), m_language(tGetXMLLang(section)), m_first(static_cast<size_t>(section->GetNumChildren())),
        m_keyed(!section->GetSectionSortMethod()) {}

  // The entry just appended to the section (inside its bulk insertion),
  // from header h of the headers read; its key is made by `made` where it
  // can be (madeThere).
  void Add(const tcEntry* entry, size_t header, bool madeThere) {
    if (!m_keyed) return;
    if (madeThere) {
      m_entries.push_back({entry, header});
      return;
    }
    bool empty = false;
    if (!m_section->AppendEntrySortKey(entry, m_language, m_keys, &empty)) {
      Drop();
      return;
    }
    m_entries.push_back({entry, kOwn});
    m_ends.push_back(m_keys.size());
    m_empty.push_back(empty ? 1 : 0);
  }

  // The section's one sort, with the keys where they stand for its
  // children (any other child's key is made by the sort).
  void Sort(tcLanguage* section, const tcHeaderKeys& made) {
    if (m_entries.empty()) return;
    // Where each entry's own key is (those made here).
    std::vector<uint32_t> own(m_entries.size(), 0);
    for (size_t k = 0, n = 0; k < m_entries.size(); ++k)
      if (m_entries[k].header == kOwn) own[k] = static_cast<uint32_t>(n++);
    tsKnownSortKeys known;
    known.language = m_language;
    known.key = [&](size_t index, const tcNode* child, std::string_view& key, bool& empty) {
      const size_t k = index - m_first;
      if (index < m_first || k >= m_entries.size() || m_entries[k].entry != child) return false;
      if (m_entries[k].header != kOwn) return made.Key(m_entries[k].header, key, empty);
      const size_t o = own[k];
      const size_t from = o ? m_ends[o - 1] : 0;
      key = std::string_view(m_keys).substr(from, m_ends[o] - from);
      empty = m_empty[o] != 0;
      return true;
    };
    section->ResortEntries(false, false, false, &known);
    Drop();
  }

 private:
  static constexpr size_t kOwn = static_cast<size_t>(-1);
  struct tsAdded {
    const tcEntry* entry;
    size_t header;  // kOwn: its key is in m_keys
  };
  void Drop() {
    m_keyed = false;
    std::vector<tsAdded>().swap(m_entries);
    std::string().swap(m_keys);
    std::vector<size_t>().swap(m_ends);
    std::vector<uint8_t>().swap(m_empty);
  }

  const tcLanguage* m_section;
  const std::wstring m_language;
  const size_t m_first;  // the section's children before its entries came
  bool m_keyed;
  std::vector<tsAdded> m_entries;  // in the order they were appended
  std::string m_keys;
  std::vector<size_t> m_ends;
  std::vector<uint8_t> m_empty;
};

}  // namespace

bool tcHeaderLoader::Load() {
  tcLog::LogStr("=== Load document root node");
  if (m_IO.GetDoc()->GetDictionary()) {
    m_IO.AddLoadProblem(teReportSeverity::Error, loc::Tr("DATABASE_ROOTS_TOO_MANY"));
    return false;
  }
  m_pRoot = ReadRoot();
  if (!m_pRoot) return false;
  m_pSectionElement = m_IO.GetDoc()->GetDTD()->GetElementByID(2);
  m_pEntryElement = m_IO.GetDoc()->GetDTD()->GetElementByID(4);
  bool stop = false;
  const bool read = ReadFromFile(stop) || (!stop && ReadThroughServerLibrary(stop));
  if (stop || (!read && !ReadThroughDriver())) return false;
  if (!m_Steps.SpecialTypes()) {
    m_IO.AddLoadProblem(teReportSeverity::Error, loc::Tr("DATABASE_SPECIAL_TYPES_FAILED"));
    return false;
  }
  return true;
}

tcDictionary* tcHeaderLoader::ReadRoot() {
  tcDocument* doc = m_IO.GetDoc();
  for (;;) {
    tcDbTable* t = m_Tables.At(tcODBCTables::T_DOCUMENT);
    if (!t->StartRead("", "")) {
      if (m_Runner.HandleReconnect(__FILE__, __LINE__) != RECONNECT_RECONNECTED) return nullptr;
      continue;
    }
    if (!t->GetRow()) {
      // An empty table holds no document, which says so; a row that could
      // not be read is told by the database's own reason with the load's
      // failure.
      const bool failed = t->ReadFailed();
      t->EndRead(true);
      if (!failed) m_IO.AddLoadProblem(teReportSeverity::Error, loc::Tr("DATABASE_DOCUMENT_TABLE_EMPTY"));
      return nullptr;
    }
    tcDictionary* dic =
        doc->AllocateOfClassWithID<tcDictionary>(doc->GetDTD()->GetElementByID(1), static_cast<uint32_t>(t->GetInt(0)));
    if (!dic) {
      tAssert("ODBC", __LINE__, "pDic");
      t->EndRead(true);
      m_IO.AddLoadProblem(teReportSeverity::Error, loc::Tr("DATABASE_NO_ROOT"));
      return nullptr;
    }
    dic->SetDatabaseName(t->GetString(1).ToStdWstring());
    dic->SetDescription(t->GetString(2).ToStdWstring());
    dic->SetCreator(t->GetString(3).ToStdWstring());
    dic->SetCopyright(t->GetString(4).ToStdWstring());
    dic->SetURL(t->GetString(5).ToStdWstring());
    dic->SetSoundPath(t->GetString(7).ToStdWstring());
    t->EndRead(true);
    doc->SetDictionary(dic);
    break;
  }
  if (!doc->GetDictionary()) m_IO.AddLoadProblem(teReportSeverity::Error, loc::Tr("DATABASE_NO_ROOT"));
  return doc->GetDictionary();
}

void tcHeaderLoader::AddSection(int32_t id, const std::wstring& name, int32_t options, const std::wstring& quicklinks,
                                int32_t sortIndex) {
  tcDocument* doc = m_IO.GetDoc();
  tcLanguage* section = doc->AllocateOfClassWithID<tcLanguage>(m_pSectionElement, static_cast<uint32_t>(id));
  if (!section) {
    m_IO.AddLoadProblem(teReportSeverity::Error, loc::TrFill("DATABASE_SECTION_NOT_MADE", {std::to_wstring(id)}));
    return;
  }
  section->SetOptions(options);
  section->SetName(name);
  section->SetAlphabetQuicklinks(quicklinks);
  const int sort = std::max(0, static_cast<int>(sortIndex));
  section->SetSortMethod(sort < doc->GetNumSortMethods() ? doc->GetSortMethod(sort) : nullptr);
  m_pRoot->AddChildOrdered(section);
  m_Sections[id] = section;
}

void tcHeaderLoader::RemoveInvalidSections() {
  for (int i = 0; i < m_pRoot->GetNumChildren();) {
    if (m_pRoot->GetChild(i)) {
      ++i;
      continue;
    }
    m_IO.AddLoadProblem(teReportSeverity::Error, loc::Tr("DATABASE_SECTION_INDEX_INVALID"));
    m_pRoot->RemoveChildByIndex(i);
  }
}

bool tcHeaderLoader::AddEntry(uint32_t id, int32_t sectionID, int number, size_t tooLong,
                              const std::function<void(tcEntry&)>& setHeadword, tcEntry** added) {
  if (added) *added = nullptr;
  if (tooLong) {
    // Kept with an empty headword, the entry would be saved so.
    m_IO.AddLoadProblem(teReportSeverity::Error,
                        loc::TrFill("DATABASE_ENTRY_HEADWORD_TOO_LONG",
                                    {std::to_wstring(id), std::to_wstring(static_cast<unsigned long long>(tooLong)),
                                     std::to_wstring(static_cast<unsigned long long>(tGetFieldByteLimit()))}));
    return true;
  }
  auto it = m_Sections.find(sectionID);
  if (it == m_Sections.end()) {
    // A row another account wrote may name any section: that entry stays
    // out, the others open.
    m_IO.AddLoadProblem(teReportSeverity::Error, loc::TrFill("DATABASE_ENTRY_SECTION_MISSING",
                                                             {std::to_wstring(id), std::to_wstring(static_cast<int>(sectionID))}));
    return true;
  }
  if (!m_pEntryElement) {
    m_IO.AddLoadProblem(teReportSeverity::Error, loc::Tr("DATABASE_NO_ENTRY_TYPE"));
    return false;
  }
  tcEntry* entry = m_IO.GetDoc()->AllocateOfClassWithID<tcEntry>(m_pEntryElement, id);
  if (!entry) {
    // A structure whose entry type makes another kind of node (a damaged
    // database) makes none of them: said once, the rest opens.
    if (m_pEntryElement->GetClassType() != NODE_ENTRY) {
      if (!m_bToldEntryType)
        m_IO.AddLoadProblem(teReportSeverity::Error, loc::Tr("DATABASE_ENTRY_TYPE_MAKES_NO_ENTRIES"));
      m_bToldEntryType = true;
    } else {
      m_IO.AddLoadProblem(teReportSeverity::Error, loc::TrFill("DATABASE_ENTRY_NOT_MADE", {std::to_wstring(id)}));
    }
    return true;
  }
  setHeadword(*entry);
  if (number != entry->GetHomNum()) entry->SetHomNum(number);
  it->second->InsertEntry(entry);
  if (added) *added = entry;
  if (!m_Loaded.MarkNotLoaded(entry)) {
    tTerminateOnCacheError(&m_IO, "MarkNodeAsNotLoaded", __LINE__);
    return false;
  }
  return true;
}

bool tcHeaderLoader::ReadFromFile(bool& stop) {
  // A SQLite document's sections and entry headers come straight from its
  // file where it can be read, both in one state of it.
  tsFile file;
  tcSQLiteTreeReader* reader = m_Connection.TreeFile();
  if (!reader || !reader->IsUsable() ||
      !file.Read(*reader, *m_Tables.At(tcODBCTables::T_SECTIONS), *m_Tables.At(tcODBCTables::T_ENTRIES)))
    return false;
  tcLog::LogStr("=== Load sections and entries from the database file");
  return AddRead(file, stop);
}

bool tcHeaderLoader::ReadThroughServerLibrary(bool& stop) {
  // A server's sections and entry headers come through its own client
  // library where it can (PostgreSQL), both in one state of it: psqlODBC
  // turns every value into text and back, which for the headers of
  // 100,000 entries takes about as long as the server's copy of the whole
  // tree.
  tsFile file;
  tcServerTreeReader* reader = m_Connection.ServerTree();
  std::string why;
  if (!reader || !reader->IsUsable() ||
      !file.Read(*reader, *m_Tables.At(tcODBCTables::T_SECTIONS), *m_Tables.At(tcODBCTables::T_ENTRIES),
                 why)) {
    if (!why.empty())
      kwLog(L"The sections and entry headers are read through the driver: %ls", tFromUTF8(why).c_str());
    return false;
  }
  tcLog::LogStr("=== Load sections and entries through the server's client library");
  return AddRead(file, stop);
}

bool tcHeaderLoader::AddRead(const tsFile& file, bool& stop) {
  ++m_State.nDirectHeaderReads;
  tcStopWatch watch;
  for (const tsFile::tsSection& s : file.sections) AddSection(s.id, s.name, s.options, s.quicklinks, s.sortIndex);
  RemoveInvalidSections();
  if (ReadOwnRows() < 0) {
    stop = true;
    return false;
  }
  {
    std::vector<std::unique_ptr<tcSectionBulkInsert>> bulk;
    std::map<const tcLanguage*, tcEntryKeys> keys;
    for (auto& s : m_Sections) {
      bulk.push_back(std::make_unique<tcSectionBulkInsert>(s.second));
      keys.emplace(s.second, tcEntryKeys(s.second));
    }
    // The node index covers the entries' ids at once (they come in the
    // order of their ids as texts): none goes into its map first to be
    // moved into its table later.
    uint32_t most = 0;
    for (const tsFile::tsHeader& h : file.headers) most = std::max(most, h.id);
    tcDocument* doc = m_IO.GetDoc();
    doc->ExpectNodes(static_cast<size_t>(most) / 2 + 1);
    struct tsExpectNoMore {
      tcDocument* doc;
      ~tsExpectNoMore() { doc->ExpectNodes(0); }
    } expectNoMore{doc};
    const tcAttribute* headword = m_pEntryElement ? m_pEntryElement->FindAttributeByID(1) : nullptr;
    tcHeaderKeys made(file, m_Sections, headword && headword->IsList());
    bool added = true;
    std::exception_ptr thrown;
    // The entries made here, the keys beside them (parts 1 on) and, once
    // the entries are in, here too.
    tRunParts(made.Helpers() + 1, [&](int part) {
      if (part > 0) {
        made.MakeTheRest();
        return;
      }
      try {
        for (size_t i = 0; added && i < file.headers.size(); ++i) {
          const tsFile::tsHeader& h = file.headers[i];
          tcEntry* entry = nullptr;
          added = AddEntry(h.id, h.sectionID, h.number, h.tooLong, [&](tcEntry& e) {
            const std::string_view packed(file.texts.data() + h.textAt, h.textBytes);
            if (h.isPacked)
              e.SetStoredPacked(1, packed);
            else
              e.SetStoredValue(1, tcSQLiteTreeReader::DecodeText(reinterpret_cast<const unsigned char*>(packed.data()),
                                                                 packed.size()));
          }, &entry);
          if (added && entry)
            keys.at(static_cast<const tcLanguage*>(entry->GetParent())).Add(entry, i, made.Makes(i));
        }
      } catch (...) {
        thrown = std::current_exception();
      }
      if (added && !thrown) made.MakeTheRest();
    });
    if (thrown) std::rethrow_exception(thrown);
    if (!added) {
      stop = true;
      return false;
    }
    // Each section sorted once by the keys made above, before its bulk
    // insertion ends (which then has nothing left to sort).
    for (auto& k : keys) k.second.Sort(const_cast<tcLanguage*>(k.first), made);
  }
  const long ms = watch.Time();
  kwLog(L"NumLemmas = %d", static_cast<int>(file.headers.size()));
  kwLog(L"<~%ls:%d,%d>", L"LoadEntries", static_cast<int>(ms), static_cast<int>(ms * 1000));
  return true;
}

bool tcHeaderLoader::ReadThroughDriver() {
  for (;;) {  // restart point of the sections and entries
    const int sections = ReadSections();
    if (sections < 0) return false;
    if (sections == 0) continue;
    const int own = ReadOwnRows();
    if (own < 0) return false;
    if (own == 0) {
      DropSections();
      continue;
    }
    const int headers = ReadEntryHeaders();
    if (headers < 0) return false;
    if (headers > 0) return true;
  }
}

int tcHeaderLoader::ReadSections() {
  tcLog::LogStr("=== Load sections");
  m_Sections.clear();
  tcDbTable* t = m_Tables.At(tcODBCTables::T_SECTIONS);
  if (!t->StartRead("", "")) return m_Runner.HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED ? 0 : -1;
  while (t->GetRow())
    AddSection(t->GetInt(0), t->GetString(1).ToStdWstring(), t->GetInt(2), t->GetString(3).ToStdWstring(),
               t->GetInt(4));
  if (t->ReadFailed()) return -1;
  RemoveInvalidSections();
  return 1;
}

void tcHeaderLoader::DropSections() {
  while (m_pRoot->GetNumChildren() > 0) {
    tcNode* child = m_pRoot->GetChild(0);
    m_pRoot->RemoveChildByIndex(0);
    m_IO.GetDoc()->DeleteTreeFromMem(child);
  }
  m_Sections.clear();
}

int tcHeaderLoader::ReadOwnRows() {
  // Before any entry joins its section: the section's language decides how
  // its entries sort.
  std::set<uint32_t> owners{m_pRoot->GetID()};
  for (const auto& s : m_Sections) owners.insert(s.second->GetID());
  tcDbTable* t = m_Tables.At(tcODBCTables::T_TREE);
  if (!t->StartRead("", tcTableWriters::OwnRowsOf(*t, owners)))
    return m_Runner.HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED ? 0 : -1;
  // A node's values by attribute id, whatever order the product read them
  // in, its order row (AttributeOrder.h) after them.
  struct tsRow {
    tcNode* node;
    int32_t id, type;
    std::wstring data;
  };
  std::vector<tsRow> rows;
  while (t->GetRow()) {
    const int32_t id = t->GetInt(0);
    if (t->GetString(1) != wxString::Format("%d", id)) continue;
    auto it = m_Sections.find(id);
    tcNode* node = nullptr;
    if (it != m_Sections.end())
      node = it->second;
    else if (static_cast<uint32_t>(id) == m_pRoot->GetID())
      node = m_pRoot;
    if (node) rows.push_back({node, id, t->GetInt(2), t->GetText(3)});
  }
  t->EndRead(true);
  const auto rank = [](int32_t type) { return type == kAttributeOrderType ? INT32_MAX : type; };
  std::stable_sort(rows.begin(), rows.end(), [&](const tsRow& a, const tsRow& b) {
    return a.id != b.id ? a.id < b.id : rank(a.type) < rank(b.type);
  });
  for (const tsRow& r : rows)
    if (!tApplyOwnRow(r.node, r.type, r.data))
      m_IO.AddLoadProblem(teReportSeverity::Warning,
                          loc::TrFill("DATABASE_NODE_ROW_LEFT_OUT", {std::to_wstring(static_cast<uint32_t>(r.id)), std::to_wstring(r.type)}));
  const tcDb* db = m_Connection.Main();
  if (db && db->IsConnectionLost())
    return m_Runner.HandleReconnect(__FILE__, __LINE__) == RECONNECT_RECONNECTED ? 0 : -1;
  return 1;
}

int tcHeaderLoader::ReadEntryHeaders() {
  tcStopWatch watch;
  kwLog(L"<%ls>", L"LoadEntries");
  tcLog::LogStr("=== Load Entries");
  tcLog::LogStr("EntriesTable_StartRead_Before");
  tcDbTable* t = m_Tables.At(tcODBCTables::T_ENTRIES);
  if (!t->StartRead("", t->Col("deleted") + "=?", {tsDbValue::Int(0)})) {
    if (m_Runner.HandleReconnect(__FILE__, __LINE__) != RECONNECT_RECONNECTED) return -1;
    DropSections();
    return 0;
  }
  tcLog::LogStr("EntriesTable_StartRead_After");
  int rows = 0;
  {
    // Every section fills in bulk and is sorted once when its scope ends.
    std::vector<std::unique_ptr<tcSectionBulkInsert>> bulk;
    for (auto& s : m_Sections) bulk.push_back(std::make_unique<tcSectionBulkInsert>(s.second));
    while (t->GetRow()) {
      ++rows;
      if (!AddEntry(static_cast<uint32_t>(t->GetInt(0)), t->GetInt(1), t->GetInt(3), t->TooLong(2),
                    [&](tcEntry& e) { e.SetStoredValue(1, t->GetString(2).ToStdWstring()); })) {
        t->EndRead(true);
        return -1;
      }
    }
    t->EndRead(true);
  }
  // Rows the database could not give: the list would lack entries (the
  // phase's failure tells the database's reason).
  if (t->ReadFailed()) return -1;
  const long ms = watch.Time();
  kwLog(L"NumLemmas = %d", rows);
  kwLog(L"<~%ls:%d,%d>", L"LoadEntries", static_cast<int>(ms), static_cast<int>(ms * 1000));
  return 1;
}
