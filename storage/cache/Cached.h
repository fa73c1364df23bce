#pragma once
// tcCached: the database document IO with a local cache (the IO type
// "cached"). One HDF5 file per data source and table prefix keeps the
// document on the user's own disk: the root and sections, structure and
// styles, sort orders, blocks, the last known modification times and every
// entry as a node stream ("Cached" for entries fully in memory, "Partial"
// for the others). A valid cache opens the document from the file; the
// database then gives only this user's check-outs and what changed since.
// Every load, write and save step keeps the file current.
//
// Root members: OPENCACHE (present while a program has the file open),
// INCOMPLETECACHE (present until the first full load is complete),
// CACHEVERSION (Float 2.5), SOURCE (the masked data-source text, the prefix
// and the database's root node id), Timestamps, DTD, SortOrders,
// DICTIONARY, BLOCKS; groups Partial and Cached.
//
// The IO owns the database IO it keeps the file beside and hands it every
// call it does not make itself; the database IO works for this one (its
// problems, reporter and log-on are this IO's) and tells it, as the copy
// that follows it (tiODBCFollower), of every part read or written. The
// shared-storage features are the database IO's.
#include <set>
#include <string>

#include "fendcore/base/Files.h"
#include "storage/ODBC.h"
#include "storage/cache/CacheFile.h"

class wxMemoryOutputStream;

class tcCached : public tcIO, private tiODBCFollower {
 public:
  // fileSystemType tells network folders, where no cache file is made, from
  // local ones (null: the system's answer).
  explicit tcCached(tFileSystemTypeProbe fileSystemType = nullptr);
  ~tcCached() override;

  // The database IO the file follows.
  tcODBC& Database() { return m_Database; }
  const tcODBC& Database() const { return m_Database; }

  // tcIO: the load, the save, export and save as are this IO's own (they
  // keep the file), and so is the limit of entries in memory; the rest is
  // the database IO's.
  int OpenDatasource(const std::wstring& datasource) override;
  std::wstring GetDatasource() const override;
  bool CanRestore() override;
  tcEntry* Restore(tcEntry* entry) override;
  int GetMaximumEntriesAllowedInMemory() override;
  int LoadDictionary(int& step) override;
  int LoadDictionaryPartial(int& step) override;
  int Save(std::vector<tcEntry*>& saved) override;
  int ExportDictionary(const std::wstring& path, const SExportOptions& options,
                       tcProgress* progress = nullptr) override;
  int SaveAs(const std::wstring& name, tcProgress* progress = nullptr) override;
  void SetDoc(tcDocument* doc) override;
  void AttachDoc(tcDocument* doc) override;
  void DetachDoc() override;
  bool IsNodeLoaded(const tcNode* node) override;
  void GetCheckoutStatus(tcNode* node, tcCheckout& status) override;
  void ReadCheckoutStatus(tcNode* node, tcCheckout& status) override;
  bool RequestCheckout(tcNode* node, tcCheckout& status, teChangedStatus& changed) override;
  tiSharedStorage* SharedStorage() override;
  bool LoadEntry(tcNode* entry, bool& invalidated, bool checkUpToDate = true) override;
  bool LoadAll(tcLanguage* section, bool longStyle, tcNode* node, bool& invalidated, bool& cancelled) override;
  bool LoadEntries(const std::vector<tcNode*>& entries, bool longStyle, tcNode* node, bool& invalidated,
                   bool& cancelled, bool showProgress) override;
  teStoreAnswer FindEntriesHoldingElementType(uint32_t elementTypeID, std::vector<uint32_t>& entryIDs,
                                              bool checkUpToDate) override;

  // The datasets, rebuilt from memory; a failed write ends the program
  // (message, automatic backup, error log, exit) and the file is deleted
  // when this IO goes.
  bool RewriteBlocks();
  bool RewriteDTD();
  bool RewriteDictionary();
  bool RewriteSortOrders();
  bool RewriteTimestamps();

  // Where the cache files live: "<base>/ODBCCache64__/".
  const std::wstring& GetCacheFolder() const { return m_sCacheFolder; }
  const std::wstring& GetCacheFilePath() const { return m_sCacheFilePath; }
  bool IsCacheOpen() const { return m_File.IsOpen(); }
  bool IsDiscarding() const { return m_bDiscardCache; }
  // The file was held by another open copy: this open went without cache.
  bool IsWithoutCache() const { return m_bWithoutCache; }
  int GetCachePhase() const { return m_nCachePhase; }
  tcCacheFile& GetCacheFile() { return m_File; }

  // The cache's folder and file names of a data source: the names made
  // valid, with a short hash of the exact texts so that two sources never
  // share a file.
  static std::wstring FolderNameFor(const std::wstring& datasourceName);
  static std::wstring FileNameFor(const std::wstring& prefix);
  // The version rule: whether a cache of that version serves a database of
  // that schema.
  static bool IsCacheVersionValid(float cacheVersion, float schemaVersion);

  // 2.5: an entry's error nodes keep their texts (fendcore/io/NodeStream.h);
  // a file of 2.4 lost them, and is built again from the database.
  static constexpr float kCacheVersion = 2.5f;
  // The first version whose files keep the error nodes' texts: an older
  // file serves no schema.
  static constexpr float kErrorTextsCacheVersion = 2.5f;

 private:
  // The file follows every part the database IO reads or writes (so no
  // part is read ahead of the log-on), every entry marked loaded ("Cached"
  // for loaded ones that are not this user's check-outs, "Partial" for the
  // rest) or deleted, and the stamps.
  bool Read(teRead part, bool ok) override;
  bool Wrote(teWrite part, bool ok) override;
  bool Marked(tcNode* node, bool loaded, bool ok) override;
  void Deleting(tcNode* node) override;
  void StampsChanged() override;
  // A structure written: its stamp as the info row holds it, and the
  // dataset rewritten after the commit.
  bool StructureWritten();
  // Closes the file; deletes it when discarding; otherwise clears the open
  // mark and rewrites a file that is more than half free space.
  void CloseCache();
  bool RecreateCacheFile();
  bool WriteStream(tcCacheFile::teGroup group, const std::string& name, const wxMemoryOutputStream& out);
  bool WriteMarker(const char* name);
  bool WriteEntry(tcCacheFile::teGroup group, tcNode* node);
  bool RewriteSource(uint32_t rootID);
  // Ends the program after a failed cache write or read.
  void WriteFailureEnding(int line);
  void ReadFailureEnding(int line);
  // Both endings: the log line names the step and the source; the message
  // is the catalogue's text of that key.
  void FailureEnding(const wchar_t* step, const wchar_t* source, int line, const char* messageKey);
  // Phase steps of LoadDictionaryPartial: the next phase (2; -1 when the
  // reporter cancelled), a failed read of the file (which goes when the IO
  // does), a failed database step (the file stays), and the phases.
  int NextCachePhase(int phase, int number, const std::wstring& text, int& step);
  int FailCacheRead(const std::wstring& error);
  int FailDatabaseStep(const std::wstring& error);
  int PhaseNames(int& step);
  int PhaseCheckFile(int& step);
  int PhaseFullLoad(int& step);
  int PhaseCheckDatabase(int& step);
  // The datasets of a valid file, one per phase.
  int PhaseFromFile(int& step);
  bool ReadNodesTimed();
  bool SortEntries();
  int PhaseUpgrade(int& step);
  bool ReadTimestamps();
  bool ReadDTDDataset();
  bool ReadSortOrdersDataset();
  bool ReadDictionaryDataset();
  bool ReadBlocksDataset();
  bool ReadNodesFromFiles();
  // Whether a member name is that of an entry read in its loaded form.
  bool IsLoadedMember(const std::string& name) const;
  // Dataset rewrites a save asks for; they follow its commit.
  enum { PENDING_DTD = 1, PENDING_BLOCKS = 2, PENDING_DICTIONARY = 4, PENDING_SORTORDERS = 8 };
  void Rewrite(int which);
  // ok after a database step succeeded: which is rewritten; ok is returned.
  bool RewriteAfter(bool ok, int which) {
    if (ok) Rewrite(which);
    return ok;
  }

  std::wstring m_sCacheFolder;
  std::wstring m_sCacheFilePath;
  std::wstring m_sCacheFileName;
  std::wstring m_sCacheFolderName = L"ODBCCache64__";
  int m_nCachePhase = 0;
  tFileSystemTypeProbe m_pfnFileSystemType = nullptr;
  tcCacheFile m_File;
  bool m_bDiscardCache = false;
  bool m_bWithoutCache = false;
  bool m_bInSave = false;
  int m_nPending = 0;
  // Made last and gone first: to its end it tells this IO, whole.
  tcODBC m_Database;
};

// The data-source prompt of the "cached" type, through the asking window's
// reporter: fills buffer with "name|prefix".
bool tSelectDatasource_Cached(const tcDocument* doc, tiReporter& reporter, wchar_t* buffer);
tcIO* tAllocateCached();
