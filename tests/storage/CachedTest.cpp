// The database IO with a local cache, on a private PostgreSQL cluster: when
// the cache file is used and when it is rebuilt, that a cached open gives
// the document a database open gives, the entry members, the failure
// ending, the fallback folder and a file another copy holds.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <hdf5.h>
#include <wx/mstream.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "common/PreferenceStore.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/StressTestState.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Stream.h"
#include "fendcore/base/Text.h"
#include "fendcore/docstyles/DTDAndStyles.h"
#include "fendcore/events/Events.h"
#include "fendcore/io/SharedStorage.h"
#include "fendcore/log/Assert.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Language.h"
#include "fendcore/props/Properties.h"
#include "storage/EntryLoad.h"
#include "storage/LoadFixture.h"
#include "storage/PgServer.h"
#include "storage/StorageUI.h"
#include "storage/cache/Cached.h"
#include "support/LogCapture.h"
#include "support/ProgressWindowsDouble.h"
#include "support/ScopedTranslation.h"
#include "support/ServiceDoubles.h"
#include "support/StorageDoubles.h"
#include "support/StressTesterDouble.h"
#include "support/TestReporter.h"
#include "support/TestSupport.h"

using namespace dbtest;
using namespace testsupport;

namespace {

// One open of a document through an IO of type T.
template <class T>
struct Opened {
  tcDocument doc;
  T io;
  int opened = 0, loaded = -1;
  // With a reporter, the open reports to it.
  explicit Opened(const std::wstring& ds, const wchar_t* user = L"anna", const wchar_t* password = L"secret",
                  tiReporter* reporter = nullptr) {
    io.AttachDoc(&doc);
    const tcScopedReporter scope(reporter ? &io : nullptr, reporter);
    io.SetAuthCredentials(user, password);
    opened = io.OpenDatasource(ds);
    if (opened != 1) return;
    int step = 0;
    do loaded = io.LoadDictionary(step);
    while (loaded > 0);
  }
  // Logs off, as closing the document does.
  ~Opened() {
    if (tcUser* me = doc.GetUserManager()->GetCurrentUser()) tDatabaseIO(&io)->Users().SetLoggedInState(static_cast<int>(me->GetID()), 0);
    io.DetachDoc();
  }
  bool Ok() const { return opened == 1 && loaded == 0; }
  std::wstring Errors() const {
    std::wstring all;
    for (const std::wstring& e : io.GetLoadErrors()) all += e + L"\n";
    for (const std::wstring& e : io.GetSaveErrors()) all += e + L"\n";
    return all;
  }
  tcEntry* Entry(uint32_t id) {
    tcNode* n = doc.FindNodeInTree(id);
    return n && n->IsKindOfClass(NODE_ENTRY) ? static_cast<tcEntry*>(n) : nullptr;
  }
  bool LoadAll() {
    bool invalidated = false, cancelled = false;
    return io.LoadAll(nullptr, false, nullptr, invalidated, cancelled);
  }
};
using CachedOpen = Opened<tcCached>;
using PlainOpen = Opened<tcODBC>;

// Bob, through a database open of his own, saves entry 100 with its term
// "riverside".
void BobSavesRiverside(const std::wstring& ds) {
  PlainOpen bob(ds, L"bob", L"pw");
  ASSERT_TRUE(bob.Ok()) << bob.Errors();
  tcCheckout status;
  teChangedStatus changed = CHANGED_NONE;
  ASSERT_TRUE(bob.io.RequestCheckout(bob.Entry(100), status, changed)) << bob.Errors();
  bob.Entry(100)->GetChild(0)->SetAttributeSByID(3, L"riverside");
  bob.Entry(100)->SetChanged(true, false);
  std::vector<tcEntry*> saved;
  ASSERT_EQ(0, bob.io.Save(saved)) << bob.Errors();
}

// The log of one test in a file of its own.
struct LogFile {
  TempDir dir;
  LogFile() { kwLogInit(dir.wpath() + L"/Log64.txt"); }
  ~LogFile() { kwLogDone(); }
  bool Has(const std::string& text) const {
    return ReadFile(dir.file("Log64.txt")).find(text) != std::string::npos;
  }
  // Forgets what was logged so far.
  void Restart() { kwLogInit(dir.wpath() + L"/Log64.txt"); }
};

// A member of a closed cache file.
bool HasMember(const std::wstring& path, tcCacheFile::teGroup group, const std::string& name) {
  tcCacheFile f;
  return f.Open(path) == tcCacheFile::OPEN_OK && f.Exists(group, name);
}

// Writes bytes that read as no node stream into a member of the closed
// cache file at path (the member there before: must is set).
void DamageMember(const std::wstring& path, tcCacheFile::teGroup group, const std::string& name, bool must) {
  static const uint8_t garbage[] = {0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3};
  tcCacheFile f;
  ASSERT_EQ(tcCacheFile::OPEN_OK, f.Open(path));
  if (must) ASSERT_TRUE(f.Exists(group, name)) << name;
  ASSERT_TRUE(f.Write(group, name, garbage, sizeof garbage));
}

// The version the closed cache file at path says it is of.
void WriteCacheVersion(const std::wstring& path, float version) {
  tcCacheFile f;
  ASSERT_EQ(tcCacheFile::OPEN_OK, f.Open(path));
  wxMemoryOutputStream out;
  Str_WriteFloat(out, version);
  std::vector<uint8_t> bytes(out.GetLength());
  out.CopyTo(bytes.data(), bytes.size());
  ASSERT_TRUE(f.Write(tcCacheFile::ROOT, "CACHEVERSION", bytes.data(), bytes.size()));
}

// A save that changed the structure, by a cached open of ds whose file is
// complete: the reopened cache is used (its structure stamp is the
// database's) and has the new structure.
void ExpectOwnStructureSaveKeepsTheCache(const std::wstring& ds) {
  {
    CachedOpen d(ds);
    ASSERT_TRUE(d.Ok()) << d.Errors();
    EXPECT_EQ(0, d.io.GetCachePhase()) << "the first open filled the cache";
    d.doc.GetDTD()->AddEntity(L"reg", L"\u00ae");
    d.doc.m_cStructureChanged = 1;
    std::vector<tcEntry*> saved;
    ASSERT_EQ(0, d.io.Save(saved)) << d.Errors();
  }
  CachedOpen again(ds);
  ASSERT_TRUE(again.Ok()) << again.Errors();
  EXPECT_EQ(0, again.io.GetCachePhase()) << "the cache was rebuilt: its structure stamp was not the database's";
  EXPECT_TRUE(again.doc.GetDTD()->FindEntity(L"reg"));
}

class CachedIO : public PgTestSuite {
 protected:
  void SetUp() override {
    PgTestSuite::SetUp();
    if (IsSkipped()) return;
    tSetPreferenceStore(&m_store);
    m_storage->createAutoBackup = [this] { ++backups; };
    m_storage->exitApplication = [this] { ++exits; };
  }
  void TearDown() override {
    tSetPreferenceStore(nullptr);
  }
  // A database of the fixture (changed by planted, where given) and a
  // first cached open that fills the cache with every entry; returns the
  // cache file's path.
  std::wstring Prepared(const std::wstring& ds, float version = 3.1f, const std::function<void()>& planted = {}) {
    WriteFixture(ds, version);
    if (HasFatalFailure()) return std::wstring();
    if (planted) planted();
    // The fixture's entries carry a later stamp than its info row; a saved
    // database has them equal.
    const std::string p = tToUTF8(ds.substr(ds.find(L'|') + 1));
    EXPECT_EQ(0, server->Psql("UPDATE " + p + "entries SET modified = date_trunc('milliseconds', modified)"));
    EXPECT_EQ(0, server->Psql("UPDATE " + p + "info SET document_modified = (SELECT max(modified) FROM " + p +
                              "entries)"));
    CachedOpen first(ds);
    EXPECT_TRUE(first.Ok()) << tToUTF8(first.Errors());
    EXPECT_EQ(3, first.io.GetCachePhase()) << "a full load";
    EXPECT_TRUE(first.LoadAll());
    return first.io.GetCacheFilePath();
  }

  TempDir cacheDir, dataDir;
  ScopedEnv cacheEnv{"NOMYRA_USER_CACHE_DIR", cacheDir.path()};
  ScopedEnv dataEnv{"NOMYRA_USER_DATA_DIR", dataDir.path()};
  ScopedSettings settings;
  tcProperties m_store;
  tsScopedStorageWindows m_storage;
  int backups = 0, exits = 0;
};

// ---------------------------------------------------------------------------

TEST(CachedVersion, RuleOfCacheAndSchemaVersions) {
  struct {
    float cache, schema;
    bool valid;
  } cases[] = {
      {2.5f, 3.1f, true},  {2.5f, 2.5f, true},   {2.5f, 2.0f, true},  {2.5f, 2.9f, true},
      {2.5f, 3.0f, false}, {2.6f, 3.1f, false},  {2.6f, 2.5f, false}, {2.2f, 3.1f, false},
      {2.51f, 3.12f, true},
      // A file written before the error nodes' texts went into it, on any
      // schema.
      {2.4f, 3.1f, false}, {2.4f, 2.9f, false},  {2.2f, 2.0f, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.valid, tcCached::IsCacheVersionValid(c.cache, c.schema)) << c.cache << " / " << c.schema;
}

TEST(CachedNames, FileNamesAreValidAndNeverShared) {
  const std::wstring a = tcCached::FolderNameFor(L"Sales:DB"), b = tcCached::FolderNameFor(L"Sales/DB");
  EXPECT_EQ(std::wstring::npos, a.find_first_of(L":/\\"));
  EXPECT_EQ(std::wstring::npos, b.find_first_of(L":/\\"));
  EXPECT_NE(a, b) << "sources differing only in characters a file name cannot hold";
  // A password in a connection string names nothing on disk.
  EXPECT_EQ(std::wstring::npos, tcCached::FolderNameFor(L"Driver=X;UID=a;PWD=hunter2").find(L"hunter2"));
  EXPECT_NE(tcCached::FileNameFor(L"zv_"), tcCached::FileNameFor(L"ZV_"));
}

// One walk over a group gives every member with its bytes: small ones kept
// in their dataset's header, large ones in a block of their own, empty
// ones; by the number their names give, other names last; the caller can
// stop the walk.
TEST(CacheFileWalk, ReadEachGivesEveryMemberAndStopsWhenAsked) {
  TempDir dir;
  const std::wstring path = dir.wpath() + L"/walk.h5";
  std::map<std::string, std::vector<uint8_t>> written;
  {
    tcCacheFile f;
    ASSERT_TRUE(f.Create(path));
    for (int i = 0; i < 300; ++i) {
      std::vector<uint8_t> bytes(i == 7 ? 0 : i == 11 ? 70000 : 1 + i % 40);
      for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<uint8_t>(i * 31 + k);
      const std::string name = std::to_string(1000 + i);
      ASSERT_TRUE(f.Write(tcCacheFile::CACHED, name, bytes.data(), bytes.size()));
      written[name] = bytes;
    }
    ASSERT_TRUE(f.Write(tcCacheFile::PARTIAL, "other", "x", 1));
    ASSERT_TRUE(f.Write(tcCacheFile::CACHED, "note", "n", 1));
    written["note"] = {'n'};
  }
  tcCacheFile f;
  ASSERT_EQ(tcCacheFile::OPEN_OK, f.Open(path));
  std::map<std::string, std::vector<uint8_t>> read;
  std::vector<std::string> order;
  bool memberFailed = true;
  EXPECT_TRUE(f.ReadEach(
      tcCacheFile::CACHED,
      [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        EXPECT_TRUE(read.emplace(name, bytes).second) << name << " given twice";
        order.push_back(name);
        return true;
      },
      &memberFailed));
  EXPECT_FALSE(memberFailed);
  EXPECT_TRUE(read == written);
  ASSERT_EQ(301u, order.size());
  for (size_t i = 0; i < 300; ++i) EXPECT_EQ(std::to_string(1000 + i), order[i]) << "by number";
  EXPECT_EQ("note", order.back());
  EXPECT_EQ(301, f.GetNumImageReads()) << "every member taken from its header, none opened as a dataset";
  EXPECT_EQ(0, f.GetNumLibraryReads());
  int seen = 0;
  EXPECT_FALSE(f.ReadEach(tcCacheFile::CACHED, [&](const std::string&, const std::vector<uint8_t>&) {
    return ++seen < 5;
  }, &memberFailed));
  EXPECT_EQ(5, seen) << "the walk stops at the first false";
  EXPECT_FALSE(memberFailed);
  f.Close();
  EXPECT_FALSE(f.ReadEach(tcCacheFile::CACHED, [](const std::string&, const std::vector<uint8_t>&) { return true; }))
      << "no open file";
}

// Compacting rewrites the file with its live members and puts it in place
// through a new file of its own: a file another left at a name beside the
// cache is neither removed nor written, the result keeps the file private,
// and a copy the disk can't take (the file size limit) leaves the old file
// as it was, with nothing left beside it.
TEST(CacheFileCompact, ReplacesOnlyTheCacheAndAFailureKeepsIt) {
  TempDir dir;
  const std::wstring path = dir.wpath() + L"/compact.h5";
  std::vector<uint8_t> live;
  {
    tcCacheFile f;
    ASSERT_TRUE(f.Create(path));
    std::vector<uint8_t> big(200000);
    uint32_t x = 1;
    for (uint8_t& b : big) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);  // packs to no less
    live = big;
    for (int i = 0; i < 20; ++i)
      ASSERT_TRUE(f.Write(tcCacheFile::CACHED, std::to_string(i), big.data(), big.size()));
    for (int i = 0; i < 19; ++i) ASSERT_TRUE(f.Unlink(tcCacheFile::CACHED, std::to_string(i)));  // before the last
  }
  const std::vector<std::string> others = {"compact.h5.compact", "compact.h5.tmp"};
  for (const std::string& name : others) testsupport::WriteFile(dir.file(name), "someone else's");
  const auto listing = [&] {
    std::vector<std::wstring> files;
    tFindAllFilesW(files, dir.wpath(), L"*");
    return files;
  };
  const std::vector<std::wstring> before = listing();
  const std::string old = ReadFile(tToUTF8(path));
  ASSERT_GT(old.size(), 10u * 200000) << "the freed members' space is still in the file";
  {
    tcLogCapture log;
    testsupport::FileSizeLimit limit(100000);  // below the live member
    ASSERT_TRUE(limit.ok());
    EXPECT_FALSE(tcCacheFile::Compact(path));
    const std::string text = log.Text();
    const std::string said = "Compacting: the compacted file could not be written: ";
    const size_t at = text.find(said);
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_NE(text.substr(at + said.size(), text.find('\n', at) - at - said.size()).find("File too large"),
              std::string::npos)
        << "the log gives no reason: " << text;
  }
  EXPECT_EQ(old, ReadFile(tToUTF8(path))) << "the failed compaction changed the cache";
  EXPECT_EQ(before, listing()) << "a file was left or removed beside the cache";
  {
    // Every member is there as before: the cache lost nothing, only kept
    // its free space.
    tcCacheFile f;
    ASSERT_EQ(tcCacheFile::OPEN_OK, f.Open(path));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(f.Read(tcCacheFile::CACHED, "19", bytes));
    EXPECT_TRUE(live == bytes);
  }

  ASSERT_TRUE(tcCacheFile::Compact(path));
  EXPECT_LT(tGetFileSizeW(path), static_cast<int64_t>(old.size()) / 2);
  for (const std::string& name : others) EXPECT_EQ("someone else's", ReadFile(dir.file(name))) << name;
  EXPECT_EQ(before, listing());
  struct stat st;
  ASSERT_EQ(0, stat(tToUTF8(path).c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777);
  tcCacheFile f;
  ASSERT_EQ(tcCacheFile::OPEN_OK, f.Open(path));
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(f.Read(tcCacheFile::CACHED, "19", bytes));
  EXPECT_TRUE(live == bytes);
  EXPECT_FALSE(f.Exists(tcCacheFile::CACHED, "0"));
}

// The walk reads the file as the library sees it (a member rewritten on the
// open file comes new), and leaves a member it does not take for plain to
// the library: a damaged header fails the walk as the library's own read
// does, and so does a member of another element type.
TEST(CacheFileWalk, MembersNotPlainAreLeftToTheLibrary) {
  TempDir dir;
  const std::vector<uint8_t> marked(64, 'Q');
  struct Case {
    const char* what;
    std::function<void(const std::wstring& path)> prepare;
    bool walked;
    int64_t imageReads, libraryReads;
  } cases[] = {
      {"rewritten on the open file", nullptr, true, 2, 0},
      {"damaged header",
       [&](const std::wstring& path) {
         std::string bytes = ReadFile(tToUTF8(path));
         const size_t at = bytes.find(std::string(marked.begin(), marked.end()));
         ASSERT_NE(std::string::npos, at);
         bytes[at + 10] = 'R';
         std::ofstream(tToUTF8(path), std::ios::binary) << bytes;
       },
       false, 0, 1},
      {"32-bit elements",
       [&](const std::wstring& path) {
         const hid_t file = H5Fopen(tToUTF8(path).c_str(), H5F_ACC_RDWR, H5P_DEFAULT);
         ASSERT_GE(file, 0);
         const hsize_t dims[1] = {3};
         const int32_t values[3] = {1, 2, 3};
         const hid_t space = H5Screate_simple(1, dims, nullptr);
         const hid_t set = H5Dcreate2(file, "Cached/99", H5T_NATIVE_INT32, space, H5P_DEFAULT, H5P_DEFAULT,
                                      H5P_DEFAULT);
         EXPECT_GE(H5Dwrite(set, H5T_NATIVE_INT32, H5S_ALL, H5S_ALL, H5P_DEFAULT, values), 0);
         H5Dclose(set);
         H5Sclose(space);
         H5Fclose(file);
       },
       false, 2, 1},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::wstring path = dir.wpath() + L"/case" + std::to_wstring(++n) + L".h5";
    {
      tcCacheFile f;
      ASSERT_TRUE(f.Create(path));
      ASSERT_TRUE(f.Write(tcCacheFile::CACHED, "1", marked.data(), marked.size()));
      ASSERT_TRUE(f.Write(tcCacheFile::CACHED, "2", "ab", 2));
    }
    if (c.prepare) c.prepare(path);
    tcCacheFile f;
    ASSERT_EQ(tcCacheFile::OPEN_OK, f.Open(path));
    if (!c.prepare) ASSERT_TRUE(f.Write(tcCacheFile::CACHED, "2", "xyz", 3));
    std::map<std::string, std::vector<uint8_t>> read;
    bool memberFailed = false;
    EXPECT_EQ(c.walked, f.ReadEach(
                            tcCacheFile::CACHED,
                            [&](const std::string& name, const std::vector<uint8_t>& bytes) {
                              read[name] = bytes;
                              return true;
                            },
                            &memberFailed));
    EXPECT_EQ(!c.walked, memberFailed);
    EXPECT_EQ(c.imageReads, f.GetNumImageReads());
    EXPECT_EQ(c.libraryReads, f.GetNumLibraryReads());
    if (c.walked) EXPECT_EQ((std::vector<uint8_t>{'x', 'y', 'z'}), read["2"]);
  }
}

TEST(CachedIOValues, LimitsOfTheCachedIO) {
  TempDir dir;
  ScopedEnv env("NOMYRA_USER_CACHE_DIR", dir.path());
  tcCached cached;
  tcODBC plain;
  EXPECT_EQ(150000, cached.Database().Poll().GetStatusRefreshLimit());
  EXPECT_EQ(10000, plain.Poll().GetStatusRefreshLimit());
  EXPECT_TRUE(cached.Database().Checkouts().IsStatusCacheEnabled());
  EXPECT_EQ(dir.wpath() + L"/ODBCCache64__/", cached.GetCacheFolder());
  tcDocument doc;
  tcNode* a = doc.AllocateElementByID(4, false, true);
  tcNode* b = doc.AllocateElementByID(4, false, true);
  const int before = cached.GetMaximumEntriesAllowedInMemory();
  tApp()->PushProtected(a);
  tApp()->PushProtected(b);
  EXPECT_EQ(before - 2, cached.GetMaximumEntriesAllowedInMemory());
  tApp()->PopProtected();
  tApp()->PopProtected();
  EXPECT_EQ(200 - tApp()->GetNumProtected(), before);
  doc.DeleteTreeFromMem(a);
  doc.DeleteTreeFromMem(b);
}

// The database IO works for the cached IO that owns it: what it raises in a
// call the cached IO hands on (a prefix it refuses) is in the cached IO's
// list, once, and went to the reporter the caller gave the cached IO.
TEST(CachedIOValues, WhatTheDatabaseRaisesIsTheCachedIOs) {
  TempDir dir;
  ScopedEnv env("NOMYRA_USER_CACHE_DIR", dir.path());
  tcUnattendedReporter reporter;
  tcDocument doc;
  tcCached io;
  io.AttachDoc(&doc);
  io.SetReporter(&reporter);
  io.SetAuthCredentials(L"anna", L"secret");
  EXPECT_GT(0, io.OpenDatasource(L"NomyraTest|no such prefix!"));
  io.SetReporter(nullptr);
  io.DetachDoc();
  ASSERT_EQ(1u, io.GetLoadErrors().size());
  EXPECT_NE(std::wstring::npos, io.GetLoadErrors()[0].find(L"table prefix")) << io.GetLoadErrors()[0];
  const std::vector<tcUnattendedReporter::tsReport> reports = reporter.Reports();
  ASSERT_EQ(1u, reports.size());
  EXPECT_TRUE(reports[0].problem);
  EXPECT_EQ(io.GetLoadErrors()[0], reports[0].text);
}

// When the file serves and when it is rebuilt, by what the log says.
TEST_F(CachedIO, FileIsUsedOrRebuilt) {
  tcServiceDoubles doubles;
  LogFile log;
  const std::wstring ds = L"NomyraTest|ph_";
  const std::wstring path = Prepared(ds);
  EXPECT_TRUE(log.Has("No existing cache found"));

  struct tsCase {
    const char* name;
    std::function<void()> damage;
    const char* logged;  // null: the cache serves
  } cases[] = {
      {"clean", [] {}, nullptr},
      {"left open",
       [&] {
         tcCacheFile f;
         ASSERT_EQ(tcCacheFile::OPEN_OK, f.Open(path));
         const int32_t one = 1;
         ASSERT_TRUE(f.Write(tcCacheFile::ROOT, "OPENCACHE", &one, 4));
       },
       "Potentially corrupted cache found, removing it and generating a new one"},
      {"incomplete",
       [&] {
         tcCacheFile f;
         ASSERT_EQ(tcCacheFile::OPEN_OK, f.Open(path));
         const int32_t one = 1;
         ASSERT_TRUE(f.Write(tcCacheFile::ROOT, "INCOMPLETECACHE", &one, 4));
       },
       "Incomplete cache found, removing it and generating a new one"},
      {"newer version", [&] { WriteCacheVersion(path, 2.6f); },
       "Outdated cache version found, removing it and generating a new one"},
      {"structure changed", [&] { ASSERT_EQ(0, server->Psql("UPDATE ph_info SET dtd_modified = now()")); },
       "DTD has changed, so entire cache is invalidated, doing full load ..."},
      {"another database", [&] { ASSERT_EQ(0, server->Psql("UPDATE ph_document SET node_id = 2")); },
       "The cache file belongs to another database"},
      {"not a cache file", [&] { WriteFile(tToUTF8(path), "garbage"); }, "Opening cache file failed"},
  };
  for (tsCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.damage();
    log.Restart();
    {
      CachedOpen d(ds);
      ASSERT_TRUE(d.Ok()) << d.Errors();
      EXPECT_EQ(c.logged ? 3 : 0, d.io.GetCachePhase());
      if (c.logged) EXPECT_TRUE(log.Has(c.logged)) << ReadFile(log.dir.file("Log64.txt"));
      EXPECT_EQ(4u, d.doc.GetSection(0)->GetNumEntries() + d.doc.GetSection(1)->GetNumEntries());
      EXPECT_TRUE(d.LoadAll());
    }
    EXPECT_FALSE(HasMember(path, tcCacheFile::ROOT, "OPENCACHE")) << "a clean close clears the mark";
  }
}

// A cache file whose structure gives the section type another kind of node
// (a damaged file): the open makes no node of that kind (each was left
// aside, never freed and holding the section's ID, which a later read of
// the database then could not give its section), says which section, and
// the next open reads the database again.
TEST_F(CachedIO, AStructureWhoseSectionTypeMakesAnotherNodeIsRefusedCleanly) {
  tcServiceDoubles doubles;
  const std::wstring ds = L"NomyraTest|cs_";
  const std::wstring path = Prepared(ds);
  std::vector<uint32_t> sections;
  {
    PlainOpen plain(ds);
    ASSERT_TRUE(plain.Ok()) << plain.Errors();
    for (int i = 0; i < plain.doc.GetNumSections(); ++i) sections.push_back(plain.doc.GetSection(i)->GetID());
  }
  ASSERT_FALSE(sections.empty());
  {
    tcCacheFile f;
    ASSERT_EQ(tcCacheFile::OPEN_OK, f.Open(path));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(f.Read(tcCacheFile::ROOT, "DTD", bytes));
    tcDocument structure;
    wxMemoryInputStream in(bytes.data(), bytes.size());
    ASSERT_TRUE(Load_DTDAndStylesHeader(&structure, in) && Load_DTDAndStyles(in, &structure));
    structure.GetDTD()->GetElementByID(2)->SetClass(NODE_SENSE);
    wxMemoryOutputStream out;
    ASSERT_TRUE(Save_DTDAndStylesHeader(&structure, out) && Save_DTDAndStyles(out, &structure));
    std::vector<uint8_t> written(out.GetLength());
    out.CopyTo(written.data(), written.size());
    ASSERT_TRUE(f.Write(tcCacheFile::ROOT, "DTD", written.data(), written.size()));
  }
  {
    CachedOpen d(ds);
    ASSERT_EQ(1, d.opened) << d.Errors();
    EXPECT_FALSE(d.Ok());
    const std::wstring told = L"The section " + std::to_wstring(sections[0]) + L" in the local cache cannot be made.";
    EXPECT_NE(std::wstring::npos, d.Errors().find(told)) << d.Errors();
    for (uint32_t id : sections) EXPECT_EQ(nullptr, d.doc.FindNodeByID(id)) << id;
  }
  CachedOpen again(ds);
  ASSERT_TRUE(again.Ok()) << again.Errors();
  EXPECT_EQ(3, again.io.GetCachePhase()) << "the damaged cache was read again";
  EXPECT_EQ(sections.size(), static_cast<size_t>(again.doc.GetNumSections()));
}

// A stress run logs on as the stress tester's user and keeps a cache file of
// that user's own beside the one of a user's open.
TEST_F(CachedIO, AStressRunHasItsUsersOwnCache) {
  tcServiceDoubles doubles;
  const std::wstring ds = L"NomyraTest|ps_";
  const std::wstring path = Prepared(ds);
  tsScopedStressTester stress;
  stress.stress->logonUser = L"bob";
  stress.stress->logonPassword = L"pw";
  tSetStressTestRunning(true);
  {
    CachedOpen d(ds, L"anna", L"secret");  // the given user does not count
    EXPECT_TRUE(d.Ok()) << tToUTF8(d.Errors());
    ASSERT_NE(d.doc.GetUserManager()->GetCurrentUser(), nullptr);
    EXPECT_EQ(d.doc.GetUserManager()->GetCurrentUser()->GetName(), L"bob");
    EXPECT_NE(d.io.GetCacheFilePath(), path);
    EXPECT_EQ(3, d.io.GetCachePhase()) << "a cache of its own, filled by a full load";
  }
  tSetStressTestRunning(false);
  EXPECT_TRUE(tFileExists(path));
}

TEST_F(CachedIO, OldSchemaCacheServesAndA30SchemaRebuilds) {
  tcServiceDoubles doubles;
  // Schema 2.0: the one who may change the structure agrees to the upgrade.
  doubles.messages->answer = wxOK;
  LogFile log;
  for (float schema : {2.0f, 3.0f}) {
    SCOPED_TRACE(schema);
    const std::wstring ds = schema < 3.0f ? L"NomyraTest|s20_" : L"NomyraTest|s30_";
    Prepared(ds, schema);
    log.Restart();
    CachedOpen d(ds);
    ASSERT_TRUE(d.Ok()) << d.Errors();
    EXPECT_EQ(schema < 3.0f ? 0 : 3, d.io.GetCachePhase());
    EXPECT_EQ(schema >= 3.0f, log.Has("Outdated cache version found"));
    // The 2.0 upgrade's lock went back as the opening ended.
    EXPECT_FALSE(d.io.Database().CheckDocLock());
  }
}

// The document from the cache is the document from the database, and
// what another user saved in between arrives.
TEST_F(CachedIO, CachedOpenGivesTheDatabaseDocument) {
  tcServiceDoubles doubles;
  const std::wstring ds = L"NomyraTest|same_";
  const std::wstring path = Prepared(ds);
  // Bob changes 100 between the opens.
  ASSERT_NO_FATAL_FAILURE(BobSavesRiverside(ds));
  PlainOpen plain(ds);
  ASSERT_TRUE(plain.Ok()) << plain.Errors();
  ASSERT_TRUE(plain.LoadAll());
  CachedOpen cached(ds);
  ASSERT_TRUE(cached.Ok()) << cached.Errors();
  ASSERT_EQ(0, cached.io.GetCachePhase()) << "opened from the cache";
  EXPECT_TRUE(cached.io.Database().IsInLoadedSet(102)) << "entries come loaded from the file";
  EXPECT_GT(cached.io.GetCacheFile().GetNumImageReads(), 0);
  EXPECT_EQ(0, cached.io.GetCacheFile().GetNumLibraryReads()) << "no entry member opened as a dataset";
  EXPECT_TRUE(cached.io.IsNodeLoaded(cached.Entry(100))) << "changed by bob: read again as now stored";
  ASSERT_TRUE(cached.LoadAll());

  EXPECT_EQ(plain.doc.GetNumSortMethods(), cached.doc.GetNumSortMethods());
  EXPECT_EQ(plain.doc.GetNumStyleSets(), cached.doc.GetNumStyleSets());
  EXPECT_EQ(plain.doc.GetNumBlocks(), cached.doc.GetNumBlocks());
  EXPECT_EQ(plain.doc.GetDTD()->GetNumElements(), cached.doc.GetDTD()->GetNumElements());
  EXPECT_EQ(plain.doc.GetDTD()->GetNumCrossRefTypes(), cached.doc.GetDTD()->GetNumCrossRefTypes());
  ASSERT_EQ(plain.doc.GetNumSections(), cached.doc.GetNumSections());
  for (int i = 0; i < plain.doc.GetNumSections(); ++i) {
    tcLanguage *a = plain.doc.GetSection(i), *b = cached.doc.GetSection(i);
    EXPECT_EQ(a->GetName(), b->GetName());
    EXPECT_EQ(a->GetID(), b->GetID());
    ASSERT_EQ(a->GetNumEntries(), b->GetNumEntries());
    EXPECT_EQ(a->GetSectionSortMethod() != nullptr, b->GetSectionSortMethod() != nullptr);
    EXPECT_TRUE(a->m_aSenseDesc == b->m_aSenseDesc);
    for (int j = 0; j < a->GetNumEntries(); ++j) {
      SCOPED_TRACE(a->GetEntry(j)->GetID());
      EXPECT_EQ(a->GetEntry(j)->GetID(), b->GetEntry(j)->GetID()) << "same order";
      EXPECT_EQ(a->GetEntry(j)->GenerateXML(false), b->GetEntry(j)->GenerateXML(false));
    }
  }
  EXPECT_EQ(L"riverside", cached.Entry(100)->GetChild(0)->GetAttributeSByID(3));
  EXPECT_FALSE(cached.doc.IsDirty());
}

// Entries another user saved, read again by the poll of a cached open: the
// windows hear of each from the IO that keeps the document (the cached IO,
// not the database IO it owns), which tells them it is no change of this
// document's.
TEST_F(CachedIO, EntriesReadAgainAreAnnouncedByTheCachedIO) {
  tcServiceDoubles doubles;
  const std::wstring ds = L"NomyraTest|heard_";
  Prepared(ds);
  CachedOpen anna(ds);
  ASSERT_TRUE(anna.Ok()) << anna.Errors();
  ASSERT_EQ(0, anna.io.GetCachePhase()) << "opened from the cache";
  ASSERT_TRUE(anna.io.IsNodeLoaded(anna.Entry(100)));
  ASSERT_NO_FATAL_FAILURE(BobSavesRiverside(ds));
  struct tsHeard {
    std::vector<std::pair<const void*, uint32_t>> changed;
    static void On(tcEvent*, void* owner, void* sender, void* entry) {
      static_cast<tsHeard*>(owner)->changed.emplace_back(sender, static_cast<tcEntry*>(entry)->GetID());
    }
  } heard;
  Evt_EntryChanged.AddHandler(&heard, &tsHeard::On);
  tiSharedStorage* shared = tSharedStorage(&anna.io);
  ASSERT_TRUE(shared);
  const bool polled = shared->IOUpdate();
  Evt_EntryChanged.RemoveHandler(&heard);
  ASSERT_TRUE(polled) << anna.Errors();
  const tcIO* keeper = &anna.io;
  EXPECT_EQ((std::vector<std::pair<const void*, uint32_t>>{{keeper, 100}}), heard.changed);
  EXPECT_EQ(L"riverside", anna.Entry(100)->GetChild(0)->GetAttributeSByID(3)) << "read again as stored";
}

// A section's own values besides its name and options (its language, its
// scripts, its reference markers), saved through a cached open: the next
// opening from the cache file has them, as one through the database does.
TEST_F(CachedIO, ASectionsOwnValuesComeFromTheCache) {
  const std::wstring ds = L"NomyraTest|secv_";
  ASSERT_FALSE(Prepared(ds).empty());
  auto own = [](const tcLanguage* s) {
    std::wstring text = s->GetAttributeSByID(100) + L"|" + s->GetClickScript() + L"|" + s->GetSearchScript();
    for (const std::wstring& m : s->m_aRefMarkers) text += L"|" + m;
    return text;
  };
  {
    CachedOpen d(ds);
    ASSERT_TRUE(d.Ok()) << d.Errors();
    ASSERT_EQ(0, d.io.GetCachePhase()) << "the cache served the opening";
    tcLanguage* german = d.doc.GetSection(1);
    german->SetStoredValue(100, L"de-CH");
    german->SetClickScript(L"return 'clicked'");
    german->m_aRefMarkers = {L"vgl.", L""};
    d.doc.m_cDocumentChanged = 1;
    std::vector<tcEntry*> saved;
    ASSERT_EQ(0, d.io.Save(saved)) << d.Errors();
  }
  CachedOpen again(ds);
  ASSERT_TRUE(again.Ok()) << again.Errors();
  EXPECT_EQ(0, again.io.GetCachePhase()) << "the cache served the opening";
  EXPECT_EQ(L"de-CH|return 'clicked'||vgl.|", own(again.doc.GetSection(1)));
  EXPECT_EQ(L"||", own(again.doc.GetSection(0)));
  PlainOpen plain(ds, L"bob", L"pw");
  ASSERT_TRUE(plain.Ok()) << plain.Errors();
  EXPECT_EQ(own(plain.doc.GetSection(1)), own(again.doc.GetSection(1)));
  EXPECT_FALSE(again.doc.IsDirty());
}

// The entries come from both groups; a member of both is taken in its
// loaded form, and an entry member that does not decode fails the open
// and the file goes with the IO.
// A document without sort methods (what an import leaves: its sections
// sort by the installed comparison) opens through the database and through
// the cache as it is, with no assertion.
// The cache file keeps no document properties: a cached opening reads
// them from the database also when the file serves the rest, so a change
// saved through the cached IO is in the next opening, which stays
// unchanged.
TEST_F(CachedIO, PropertiesComeFromTheDatabaseWhenTheCacheServes) {
  const std::wstring ds = L"NomyraTest|cp_";
  ASSERT_FALSE(Prepared(ds).empty());
  {
    CachedOpen d(ds);
    ASSERT_TRUE(d.Ok()) << d.Errors();
    EXPECT_EQ(0, d.io.GetCachePhase()) << "the cache served the opening";
    d.doc.GetProperties()->SetString(L"Lua", L"OnSave", L"print('kept')");
    std::vector<tcEntry*> saved;
    ASSERT_EQ(0, d.io.Save(saved)) << d.Errors();
  }
  CachedOpen again(ds);
  ASSERT_TRUE(again.Ok()) << again.Errors();
  EXPECT_EQ(0, again.io.GetCachePhase()) << "the cache served the opening";
  EXPECT_EQ(L"print('kept')", again.doc.GetProperties()->GetValue(L"Lua", L"OnSave", L""));
  EXPECT_FALSE(again.doc.IsDirty());
}

TEST_F(CachedIO, DocumentWithoutSortMethodsOpensWithoutAssertion) {
  struct Recorder : tcAssertHandler {
    void HandleAssert(const char*, int, const char* expr, const wchar_t*) override { exprs.push_back(expr); }
    std::vector<std::string> exprs;
  } asserts;
  tcAssertHandler* old = tcErrorHandlers::GetAssertHandler();
  tcErrorHandlers::RegisterAssertHandler(&asserts);
  tcServiceDoubles doubles;
  // A slow open (a loaded machine, a sanitizer build) puts a progress window
  // up; the program has a maker of them, and so has this test.
  tcScopedProgressWindows progressWindows([]() -> tcProgressWindow* { return nullptr; });
  const std::wstring ds = L"NomyraTest|nosort_";
  WriteFixture(ds);
  EXPECT_EQ(0, server->Psql("DELETE FROM nosort_sortorders; UPDATE nosort_sections SET sortmethod_index = -1"));
  {
    PlainOpen plain(ds);
    EXPECT_TRUE(plain.Ok()) << tToUTF8(plain.Errors());
    EXPECT_EQ(0, plain.doc.GetNumSortMethods());
  }
  {
    CachedOpen filling(ds);
    EXPECT_TRUE(filling.Ok()) << tToUTF8(filling.Errors());
  }
  CachedOpen cached(ds);
  EXPECT_TRUE(cached.Ok()) << tToUTF8(cached.Errors());
  EXPECT_EQ(0, cached.io.GetCachePhase()) << "opened from the cache";
  ASSERT_EQ(2, cached.doc.GetNumSections());
  EXPECT_EQ(nullptr, cached.doc.GetSection(0)->GetSectionSortMethod());
  tcErrorHandlers::RegisterAssertHandler(old);
  EXPECT_TRUE(asserts.exprs.empty()) << asserts.exprs.front();
}

TEST_F(CachedIO, EntryMembersAreReadOnceAndDamageFailsTheOpen) {
  tcServiceDoubles doubles;
  const std::wstring ds = L"NomyraTest|walk_";
  const std::wstring path = Prepared(ds);
  ASSERT_TRUE(HasMember(path, tcCacheFile::CACHED, "102"));
  ASSERT_NO_FATAL_FAILURE(DamageMember(path, tcCacheFile::PARTIAL, "102", false));
  {
    CachedOpen d(ds);
    ASSERT_TRUE(d.Ok()) << d.Errors();
    EXPECT_EQ(0, d.io.GetCachePhase());
    ASSERT_TRUE(d.Entry(102));
    EXPECT_TRUE(d.io.Database().IsInLoadedSet(102));
    EXPECT_GT(d.Entry(102)->GetNumChildren(), 0);
  }
  ASSERT_NO_FATAL_FAILURE(DamageMember(path, tcCacheFile::CACHED, "102", false));
  {
    CachedOpen d(ds);
    EXPECT_FALSE(d.Ok());
    EXPECT_TRUE(d.io.IsDiscarding());
  }
  EXPECT_FALSE(tFileExists(path)) << "a cache that cannot be read is removed";
}

// A partial member that cannot be read ends the program as a failed write
// does, with its own message; the file goes with the IO.
TEST_F(CachedIO, UnreadablePartialMemberEndsTheProgram) {
  tcServiceDoubles doubles;
  const std::wstring ds = L"NomyraTest|readfail_";
  const std::wstring path = Prepared(ds);
  const uint8_t garbage[] = {0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3};
  {
    tcCacheFile f;
    ASSERT_EQ(tcCacheFile::OPEN_OK, f.Open(path));
    ASSERT_TRUE(f.Unlink(tcCacheFile::CACHED, "103"));
    ASSERT_TRUE(f.Write(tcCacheFile::PARTIAL, "103", garbage, sizeof garbage));
  }
  {
    const size_t before = doubles.messages->shown.size();
    CachedOpen d(ds);
    EXPECT_FALSE(d.Ok());
    EXPECT_TRUE(d.io.IsDiscarding());
    ASSERT_EQ(before + 1, doubles.messages->shown.size());
    EXPECT_EQ(L"An error occurred attempting to read from the cache file, a corrupted cache file can cause data "
              L"loss.\nThe program will now save an automatic backup of your work and close so that the corrupted "
              L"cache file can be removed.\nPlease contact support for further assistance.",
              doubles.messages->shown.back().text);
    EXPECT_EQ(1, backups);
    EXPECT_EQ(1, exits);
  }
  EXPECT_FALSE(tFileExists(path));
}

// Entry members: own check-outs, unloading, deleting.
TEST_F(CachedIO, EntryMembers) {
  tcServiceDoubles doubles;
  const std::wstring ds = L"NomyraTest|mem_";
  const std::wstring path = Prepared(ds);
  CachedOpen d(ds);
  ASSERT_TRUE(d.Ok()) << d.Errors();
  tcCacheFile& file = d.io.GetCacheFile();
  // Anna's check-out 200 is read fresh and kept in "Partial" only.
  EXPECT_TRUE(d.io.Database().HoldsCheckout(200));
  EXPECT_FALSE(d.io.Database().IsInLoadedSet(200));
  EXPECT_GT(d.Entry(200)->GetNumChildren(), 0) << "loaded from the database";
  EXPECT_TRUE(file.Exists(tcCacheFile::PARTIAL, "200"));
  EXPECT_FALSE(file.Exists(tcCacheFile::CACHED, "200"));
  EXPECT_TRUE(d.io.Database().MarkNodeAsLoaded(d.Entry(200)));
  EXPECT_FALSE(file.Exists(tcCacheFile::CACHED, "200")) << "an own check-out is never cached";

  // A node without parent only leaves "Cached".
  tcEntry* e = d.Entry(102);
  ASSERT_TRUE(file.Exists(tcCacheFile::CACHED, "102"));
  tcNode* parent = e->GetParent();
  const int index = parent->FindIndex(e);
  e->RemoveNode();
  EXPECT_TRUE(d.io.Database().MarkNodeAsNotLoaded(e));
  EXPECT_FALSE(file.Exists(tcCacheFile::CACHED, "102"));
  EXPECT_FALSE(file.Exists(tcCacheFile::PARTIAL, "102"));
  parent->InsertChild(e, index);
  EXPECT_TRUE(d.io.Database().MarkNodeAsNotLoaded(e));
  EXPECT_TRUE(file.Exists(tcCacheFile::PARTIAL, "102")) << "with a parent it stays as a header";

  // DeleteNode takes both members, also when only one is there.
  const int32_t one = 1;
  ASSERT_TRUE(file.Write(tcCacheFile::PARTIAL, "100", &one, 4));
  ASSERT_TRUE(file.Exists(tcCacheFile::CACHED, "100"));
  d.io.Database().DeleteNode(d.Entry(100));
  EXPECT_FALSE(file.Exists(tcCacheFile::CACHED, "100"));
  EXPECT_FALSE(file.Exists(tcCacheFile::PARTIAL, "100"));
  ASSERT_TRUE(file.Exists(tcCacheFile::PARTIAL, "102"));
  d.io.Database().DeleteNode(d.Entry(102));
  EXPECT_FALSE(file.Exists(tcCacheFile::PARTIAL, "102"));
  EXPECT_FALSE(d.Entry(102));
}

// A save's own deletions and header changes reach the file, so that the
// next open does not bring them back.
TEST_F(CachedIO, OwnSaveKeepsTheFileCurrent) {
  tcServiceDoubles doubles;
  const std::wstring ds = L"NomyraTest|own_";
  const std::wstring path = Prepared(ds);
  {
    CachedOpen d(ds);
    ASSERT_TRUE(d.Ok()) << d.Errors();
    tcCheckout status;
    teChangedStatus changed = CHANGED_NONE;
    ASSERT_TRUE(d.io.RequestCheckout(d.Entry(101), status, changed)) << d.Errors();
    tcEntry* gone = d.Entry(101);
    d.doc.DeleteTreeFromDoc(gone);
    d.doc.DeleteTreeFromMem(gone);
    d.doc.GetDTD()->AddEntity(L"reg", L"\u00ae");
    d.doc.m_cStructureChanged = 1;
    std::vector<tcEntry*> saved;
    ASSERT_EQ(0, d.io.Save(saved)) << d.Errors();
  }
  EXPECT_FALSE(HasMember(path, tcCacheFile::CACHED, "101"));
  EXPECT_FALSE(HasMember(path, tcCacheFile::PARTIAL, "101"));
  CachedOpen again(ds);
  ASSERT_TRUE(again.Ok()) << again.Errors();
  EXPECT_EQ(0, again.io.GetCachePhase()) << "the structure's new stamp went into the file";
  EXPECT_FALSE(again.Entry(101));
  EXPECT_TRUE(again.doc.GetDTD()->FindEntity(L"reg"));
}

// An error node keeps the markup of what could not be read as its text: an
// entry read from the file has it as the database has it. A file of the
// version before, whose entries lost it, is built again from the database
// on every schema, so that an entry read so, changed and saved keeps its
// error node's markup in the database.
TEST_F(CachedIO, AnErrorNodesTextComesBackFromTheFile) {
  tcServiceDoubles doubles;
  // The older schema: the one who may change the structure agrees to what
  // its open asks.
  doubles.messages->answer = wxOK;
  LogFile log;
  const std::wstring text = L"<b x=\"1> & \u00e9";
  auto errorText = [](tcEntry* e) {
    std::wstring found = L"(no error node)";
    if (e)
      e->ForAllNodes([&](tcNode* n) {
        if (!n->IsClass(NODE_ERROR)) return true;
        found = static_cast<tcErrorNode*>(n)->GetTextW();
        return false;
      });
    return found;
  };
  const std::string data = tToUTF8(tErrorRowData(PARSEERROR_BAD_TAG, text));
  ASSERT_EQ(std::string::npos, data.find('\''));
  for (const float schema : {3.1f, 2.5f}) {
    SCOPED_TRACE(schema);
    const std::string prefix = schema < 3.0f ? "errold_" : "errtext_";
    const std::wstring ds = L"NomyraTest|" + tFromUTF8(prefix);
    // Whether the database holds the error node's row with its markup.
    auto stored = [&] {
      return server->Psql("DO $$ BEGIN IF NOT EXISTS (SELECT 1 FROM " + prefix + "tree WHERE type_id = " +
                          std::to_string(NODE_ERROR) + " AND data = '" + data +
                          "') THEN RAISE EXCEPTION 'no error row with its markup'; END IF; END $$") == 0;
    };
    const std::wstring path = Prepared(ds, schema, [&] {
      EXPECT_EQ(0, server->Psql("UPDATE " + prefix + "tree SET data = '" + data + "' WHERE type_id = " +
                                std::to_string(NODE_ERROR)));
    });
    if (HasFailure()) return;
    ASSERT_TRUE(HasMember(path, tcCacheFile::CACHED, "102"));
    {
      CachedOpen d(ds);
      ASSERT_TRUE(d.Ok()) << d.Errors();
      ASSERT_EQ(0, d.io.GetCachePhase()) << "opened from the file";
      EXPECT_EQ(0, d.io.GetCacheFile().GetNumLibraryReads());
      EXPECT_EQ(text, errorText(d.Entry(102)));
      EXPECT_EQ(PARSEERROR_BAD_TAG,
                [&] {
                  int code = -1;
                  d.Entry(102)->ForAllNodes([&](tcNode* n) {
                    if (n->IsClass(NODE_ERROR)) code = static_cast<tcErrorNode*>(n)->GetErrorType();
                    return code < 0;
                  });
                  return code;
                }());
    }
    // The version before wrote the same file without the texts.
    ASSERT_NO_FATAL_FAILURE(WriteCacheVersion(path, 2.4f));
    log.Restart();
    {
      CachedOpen old(ds);
      ASSERT_TRUE(old.Ok()) << old.Errors();
      EXPECT_EQ(3, old.io.GetCachePhase()) << "a file of 2.4 served";
      EXPECT_TRUE(log.Has("Outdated cache version found"));
      ASSERT_TRUE(old.LoadAll());
      ASSERT_EQ(text, errorText(old.Entry(102)));
      // The entry read so is changed and saved.
      tcCheckout status;
      teChangedStatus changed = CHANGED_NONE;
      ASSERT_TRUE(old.io.RequestCheckout(old.Entry(102), status, changed)) << old.Errors();
      ASSERT_GT(old.Entry(102)->GetNumChildren(), 0);
      old.Entry(102)->GetChild(0)->SetAttributeSByID(3, L"changed");
      old.Entry(102)->SetChanged(true, false);
      std::vector<tcEntry*> saved;
      ASSERT_EQ(0, old.io.Save(saved)) << old.Errors();
    }
    EXPECT_TRUE(stored()) << "the save kept the error node's markup";
    CachedOpen again(ds);
    ASSERT_TRUE(again.Ok()) << again.Errors();
    EXPECT_EQ(0, again.io.GetCachePhase()) << "opened from the file";
    EXPECT_EQ(text, errorText(again.Entry(102)));
  }
}

// A deletion the save may not write (bob may not delete entries) leaves
// the entry in the file too: it is back in his window after the save, and
// at his next open from the file.
TEST_F(CachedIO, ARefusedDeletionStaysInTheFile) {
  tcServiceDoubles doubles;
  const std::wstring ds = L"NomyraTest|rdc_";
  Prepared(ds);
  if (HasFatalFailure()) return;
  std::wstring path;
  {
    CachedOpen bob(ds, L"bob", L"pw");
    ASSERT_TRUE(bob.Ok()) << bob.Errors();
    ASSERT_TRUE(bob.LoadAll());
    path = bob.io.GetCacheFilePath();
    tcEntry* gone = bob.Entry(101);
    ASSERT_TRUE(gone);
    bob.doc.DeleteTreeFromDoc(gone);
    bob.doc.DeleteTreeFromMem(gone);
    std::vector<tcEntry*> saved;
    ASSERT_EQ(0, bob.io.Save(saved)) << bob.Errors();
    EXPECT_TRUE(bob.Entry(101)) << "back in the window";
  }
  EXPECT_TRUE(HasMember(path, tcCacheFile::CACHED, "101") || HasMember(path, tcCacheFile::PARTIAL, "101"));
  CachedOpen again(ds, L"bob", L"pw");
  ASSERT_TRUE(again.Ok()) << again.Errors();
  EXPECT_EQ(0, again.io.GetCachePhase()) << "opened from the file";
  ASSERT_TRUE(again.Entry(101)) << "still in the database, so in the file";
  EXPECT_EQ(L"bank", again.Entry(101)->GetLemmaSignL());
}

// The same while the database's clock moves on at every reading (each
// read of the clock expression a few milliseconds after the one before):
// a stamp taken from a second reading would never match the row's.
TEST_F(CachedIO, OwnStructureSaveKeepsTheCacheWhileTheClockMoves) {
  tcServiceDoubles doubles;
  ASSERT_EQ(0, server->Psql("CREATE SEQUENCE public.clock_steps; "
                            "CREATE FUNCTION public.timeofday() RETURNS text LANGUAGE sql AS "
                            "$$ SELECT (clock_timestamp() + nextval('public.clock_steps') * interval '3 ms')::text $$; "
                            "ALTER ROLE nomyra SET search_path = public, pg_catalog;"));
  struct Undo {
    PgServer* pg;
    ~Undo() {
      pg->Psql("ALTER ROLE nomyra RESET search_path; DROP FUNCTION IF EXISTS public.timeofday(); "
               "DROP SEQUENCE IF EXISTS public.clock_steps;");
    }
  } undo{server};
  const std::wstring ds = L"NomyraTest|clk_";
  Prepared(ds);
  if (HasFatalFailure()) return;
  // The moving clock is the one the program's sessions see.
  ASSERT_EQ(0, server->Psql("SELECT 1 / (SELECT count(*)::int FROM pg_proc WHERE proname = 'timeofday' AND "
                            "pronamespace = 'public'::regnamespace)"));
  ExpectOwnStructureSaveKeepsTheCache(ds);
}

// A SQLite database, whose driver hands a written time back more precisely
// than a read of the row gives it.
// A SQLite document with the cached IO: the cache and data folders of its
// own, the settings and preferences in memory, the storage windows and the
// services as doubles.
class CachedSQLite : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveSQLite(dbDir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
    tSetPreferenceStore(&store);
  }
  void TearDown() override { tSetPreferenceStore(nullptr); }
  TempDir cacheDir, dataDir, dbDir;
  ScopedEnv cacheEnv{"NOMYRA_USER_CACHE_DIR", cacheDir.path()};
  ScopedEnv dataEnv{"NOMYRA_USER_DATA_DIR", dataDir.path()};
  ScopedSettings settings;
  tcProperties store;
  tsScopedStorageWindows storage;
  tcServiceDoubles doubles;
};

TEST_F(CachedSQLite, OwnStructureSaveKeepsTheCache) {
  const std::wstring ds = L"Driver=SQLite3;Database=" + dbDir.wpath() + L"/cached.sqlite|sq_";
  WriteFixture(ds);
  if (::testing::Test::HasFatalFailure()) return;
  {
    CachedOpen first(ds);
    ASSERT_TRUE(first.Ok()) << first.Errors();
    EXPECT_EQ(3, first.io.GetCachePhase()) << "a full load";
    EXPECT_TRUE(first.LoadAll());
  }
  ExpectOwnStructureSaveKeepsTheCache(ds);
}

// A save of the cached IO runs the database's save and then the cache's: the
// user sees one progress window for both, its bar moving forward through the
// entries written into the database to the end of the cache's part.
TEST_F(CachedSQLite, ASaveShowsOneBarThatMoves) {
  const std::wstring ds = L"Driver=SQLite3;Database=" + dbDir.wpath() + L"/bar.sqlite|br_";
  WriteFixture(ds);
  if (::testing::Test::HasFatalFailure()) return;
  CachedOpen d(ds);
  ASSERT_TRUE(d.Ok()) << d.Errors();
  for (uint32_t id : {100u, 101u}) {
    tcCheckout status;
    teChangedStatus changed = CHANGED_NONE;
    bool invalidated = false;
    ASSERT_TRUE(d.io.LoadEntry(d.Entry(id), invalidated)) << d.Errors();
    ASSERT_TRUE(d.io.RequestCheckout(d.Entry(id), status, changed)) << d.Errors();
    ASSERT_GT(d.Entry(id)->GetNumChildren(), 0);
    d.Entry(id)->GetChild(0)->SetAttributeSByID(3, L"changed");
    d.Entry(id)->SetChanged(true, false);
  }
  tcRecordingProgressWindows windows;
  const bool before = tApp()->GetNoUserInteraction();
  tApp()->SetNoUserInteraction(false);
  std::vector<tcEntry*> saved;
  const int result = d.io.Save(saved);
  tApp()->SetNoUserInteraction(before);
  ASSERT_EQ(0, result) << d.Errors();
  ASSERT_EQ(1u, windows.Calls().shown.size()) << "one window for the database's save and the cache's";
  EXPECT_EQ(0u, windows.Calls().shown[0].find(g_LocEngine.FindTranslation("DOC_SAVING") + L"|"));
  int last = 0;
  bool entries = false;
  for (const std::wstring& u : windows.Calls().updates) {
    const int position = std::stoi(u.substr(0, u.find(L'|')));
    EXPECT_GE(position, last) << "the bar went back at " << tToUTF8(u);
    last = position;
    entries = entries || u.find(L"|2/2 ") != std::wstring::npos;
  }
  EXPECT_TRUE(entries) << "the entries written moved the same bar";
  EXPECT_EQ(100, last) << "the bar reached its end";
  EXPECT_EQ(0, windows.Calls().open) << "the window went with the save";
  EXPECT_FALSE(d.Entry(100)->HasChanged());
}

// What a cached open shows of its steps and tells of its failures is the
// catalogue's: translated, the steps of the open that fills the cache and
// of the one the cache serves, a cache whose entry cannot be read, and the
// ending after a failed write of the cache (its box and caption) speak it.
TEST_F(CachedSQLite, ItsStepsAndFailuresSpeakTheCatalogue) {
  const std::pair<const char*, const wchar_t*> translations[] = {
      {"CACHE_STEP_CHECK", L"<Cache suchen>"},
      {"CACHE_STEP_FULL_LOAD", L"<Alles laden>"},
      {"CACHE_STEP_DATES", L"<Daten>"},
      {"CACHE_STEP_DTD", L"<Struktur>"},
      {"CACHE_STEP_SORT_ORDERS", L"<Sortierungen>"},
      {"CACHE_STEP_SECTIONS", L"<Abschnitte>"},
      {"CACHE_STEP_BLOCKS", L"<Bloecke>"},
      {"CACHE_STEP_ENTRIES", L"<Eintraege>"},
      {"CACHE_STEP_SORT", L"<Sortieren>"},
      {"CACHE_STEP_CHECKOUTS", L"<Auscheckungen>"},
      {"CACHE_STEP_UP_TO_DATE", L"<Abgleichen>"},
      {"CACHE_STEP_FINISHED", L"<Fertig>"},
      {"CACHE_FAILED_ENTRIES", L"<Eintraege unlesbar>"},
      {"CACHE_WRITE_FAILED_ENDING", L"<Cache kaputt>"},
      {"MESSAGETITLE_ERROR", L"<Fehler>"},
  };
  const testsupport::tcScopedTranslation localised(translations);
  // The translated steps a reporter was shown, in order.
  auto translated = [](const tcTestReporter& r) {
    std::vector<std::wstring> out;
    for (const std::wstring& t : r.statusTexts)
      if (!t.empty() && t[0] == L'<') out.push_back(t);
    return out;
  };
  const std::wstring ds = L"Driver=SQLite3;Database=" + dbDir.wpath() + L"/spoken.sqlite|sp_";
  WriteFixture(ds);
  if (::testing::Test::HasFatalFailure()) return;
  std::wstring path;
  {
    tcTestReporter reporter;
    CachedOpen first(ds, L"anna", L"secret", &reporter);
    ASSERT_TRUE(first.Ok()) << first.Errors();
    EXPECT_EQ(3, first.io.GetCachePhase()) << "a full load";
    EXPECT_EQ((std::vector<std::wstring>{L"<Cache suchen>", L"<Alles laden>"}), translated(reporter));
    EXPECT_TRUE(first.LoadAll());
    path = first.io.GetCacheFilePath();
  }
  {
    tcTestReporter reporter;
    CachedOpen served(ds, L"anna", L"secret", &reporter);
    ASSERT_TRUE(served.Ok()) << served.Errors();
    EXPECT_EQ((std::vector<std::wstring>{L"<Cache suchen>", L"<Daten>", L"<Struktur>", L"<Sortierungen>",
                                         L"<Abschnitte>", L"<Bloecke>", L"<Eintraege>", L"<Sortieren>",
                                         L"<Auscheckungen>", L"<Abgleichen>", L"<Fertig>"}),
              translated(reporter));
  }
  ASSERT_NO_FATAL_FAILURE(DamageMember(path, tcCacheFile::CACHED, "102", true));
  {
    CachedOpen damaged(ds);
    EXPECT_FALSE(damaged.Ok());
    EXPECT_EQ(std::vector<std::wstring>{L"<Eintraege unlesbar>"}, damaged.io.GetLoadErrors());
  }
  int exits = 0;
  storage->exitApplication = [&exits] { ++exits; };
  CachedOpen again(ds);
  ASSERT_TRUE(again.Ok()) << again.Errors();
  const size_t before = doubles.messages->shown.size();
  again.io.GetCacheFile().SetFailWrites(true);
  EXPECT_FALSE(again.io.RewriteDTD());
  again.io.GetCacheFile().SetFailWrites(false);
  ASSERT_EQ(before + 1, doubles.messages->shown.size());
  EXPECT_EQ(L"<Cache kaputt>", doubles.messages->shown.back().text);
  EXPECT_EQ(L"<Fehler>", doubles.messages->shown.back().caption);
  EXPECT_EQ(1, exits);
}

// A new SQLite database (it holds the users' password hashes) and the
// local cache file (a copy of the whole shared document) are their owner's
// alone, mode 0600, whatever the process's umask lets a new file be; so
// are the database's journal files, and a cache file an earlier version
// left readable by others becomes so at its next open.
TEST_F(CachedSQLite, TheDatabaseAndTheCacheFileAreTheOwnersAlone) {
  struct tsUmask {
    mode_t was = umask(022);
    ~tsUmask() { umask(was); }
  } mask;
  auto mode = [](const std::string& path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
  };
  const std::string file = dbDir.file("private.sqlite");
  const std::wstring ds = L"Driver=SQLite3;Database=" + tFromUTF8(file) + L"|pv_";
  WriteFixture(ds);
  if (::testing::Test::HasFatalFailure()) return;
  EXPECT_EQ(0600, mode(file)) << "the database file";
  std::wstring cache;
  {
    CachedOpen first(ds);
    ASSERT_TRUE(first.Ok()) << first.Errors();
    cache = first.io.GetCacheFilePath();
    EXPECT_EQ(0600, mode(tToUTF8(cache))) << "the cache file";
    ASSERT_TRUE(first.LoadAll());
    tcCheckout status;
    teChangedStatus changed = CHANGED_NONE;
    ASSERT_TRUE(first.io.RequestCheckout(first.doc.FindNodeInTree(102), status, changed));
    static_cast<tcEntry*>(first.doc.FindNodeInTree(102))->SetChanged(true, false);
    std::vector<tcEntry*> saved;
    ASSERT_EQ(0, first.io.Save(saved)) << first.Errors();
    for (const char* journal : {"-wal", "-shm"})
      if (mode(file + journal) >= 0) EXPECT_EQ(0600, mode(file + journal)) << journal;
  }
  ASSERT_EQ(0, chmod(tToUTF8(cache).c_str(), 0644));
  CachedOpen again(ds);
  ASSERT_TRUE(again.Ok()) << again.Errors();
  EXPECT_EQ(0, again.io.GetCachePhase()) << "the cache served";
  EXPECT_EQ(0600, mode(tToUTF8(cache)));
}

// A failed dataset write ends the program; the file goes with the IO.
TEST_F(CachedIO, FailedWriteEndsTheProgramAndRemovesTheFile) {
  tcServiceDoubles doubles;
  const std::wstring ds = L"NomyraTest|fail_";
  const std::wstring path = Prepared(ds);
  {
    CachedOpen d(ds);
    ASSERT_TRUE(d.Ok()) << d.Errors();
    const size_t before = doubles.messages->shown.size();
    d.io.GetCacheFile().SetFailWrites(true);
    EXPECT_FALSE(d.io.RewriteDTD());
    d.io.GetCacheFile().SetFailWrites(false);
    EXPECT_TRUE(d.io.IsDiscarding());
    ASSERT_EQ(before + 1, doubles.messages->shown.size());
    EXPECT_EQ(L"An error occurred attempting to write to the cache file, a corrupted cache file can cause data "
              L"loss.\nThe program will now save an automatic backup of your work and close so that the corrupted "
              L"cache file can be removed.\nPlease contact support for further assistance.",
              doubles.messages->shown.back().text);
    EXPECT_EQ(1, backups);
    EXPECT_EQ(1, exits);
    EXPECT_TRUE(tFileExists(path));
    EXPECT_TRUE(d.io.RewriteBlocks()) << "nothing more is written once the ending ran";
    EXPECT_EQ(before + 1, doubles.messages->shown.size());
  }
  EXPECT_FALSE(tFileExists(path));
  std::vector<std::wstring> logs;
  tFindAllFiles(logs, dataDir.wpath() + L"/ErrorLogs", L"*");
  EXPECT_EQ(1u, logs.size()) << "the error log is saved";
}

namespace {
std::string g_networkRoot;
long NetworkBelow(const std::string& path) {
  return path.compare(0, g_networkRoot.size(), g_networkRoot) == 0 ? 0x6969 : 0xEF53;
}
// The cache of a program that sees the network share below g_networkRoot.
struct tcCachedOnNetworkShare : tcCached {
  tcCachedOnNetworkShare() : tcCached(NetworkBelow) {}
};
}  // namespace

// A cache folder on a network share: the first fallback is used and
// remembered.
TEST_F(CachedIO, NetworkCacheFolderFallsBack) {
  tcServiceDoubles doubles;
  TempDir home;
  ScopedEnv h("HOME", home.path()), x("XDG_CONFIG_HOME", home.file("config"));
  g_networkRoot = cacheDir.path();
  const std::wstring ds = L"NomyraTest|net_";
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  Opened<tcCachedOnNetworkShare> d(ds);
  ASSERT_TRUE(d.Ok()) << d.Errors();
  const std::wstring root = home.wpath() + L"/PlovCache/";
  EXPECT_EQ(0u, d.io.GetCacheFilePath().find(root + L"ODBCCache64__/")) << d.io.GetCacheFilePath();
  EXPECT_TRUE(d.io.IsCacheOpen());
  EXPECT_EQ(root, m_store.GetString(L"/ODBC", L"CachePath", L""));
  tcCached next;
  EXPECT_EQ(root + L"ODBCCache64__/", next.GetCacheFolder()) << "the next open starts there";
}

// A second process that holds a file's lock, as another running copy's
// HDF5 library does while it has the file open, until it is let go or the
// holder goes (the pipe closes and the child is reaped, at most 10 s).
struct tsLockHolder {
  pid_t pid = -1;
  int ready = -1, release = -1;
  // Empty when the child holds the lock, else why not.
  std::string Take(const std::string& path) {
    // Close-on-exec: a program another thread starts meanwhile holds no
    // end of them (the child would never be let go).
    int r[2], l[2];
    if (pipe2(r, O_CLOEXEC) != 0 || pipe2(l, O_CLOEXEC) != 0) return "no pipe";
    pid = fork();
    if (pid < 0) return "no fork";
    if (pid == 0) {
      close(r[0]);
      close(l[1]);
      const int fd = open(path.c_str(), O_RDONLY);
      const char ok = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
      (void)!write(r[1], &ok, 1);
      char c;
      (void)!read(l[0], &c, 1);
      _exit(0);
    }
    close(r[1]);
    close(l[0]);
    ready = r[0];
    release = l[1];
    pollfd p{ready, POLLIN, 0};
    if (poll(&p, 1, 10000) != 1) return "the child did not answer within 10 s";
    char ok = 0;
    if (read(ready, &ok, 1) != 1 || ok != 'y') return "the child could not take the lock";
    return std::string();
  }
  void Release() {
    if (pid <= 0) return;
    close(release);
    close(ready);
    for (int i = 0; i < 100; ++i) {
      if (waitpid(pid, nullptr, WNOHANG) == pid) {
        pid = -1;
        return;
      }
      usleep(100000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
  ~tsLockHolder() { Release(); }
};

// A file another running copy holds is neither used nor removed.
TEST_F(CachedIO, FileHeldElsewhereIsLeftAlone) {
  tcServiceDoubles doubles;
  LogFile log;
  const std::wstring ds = L"NomyraTest|lock_";
  const std::wstring path = Prepared(ds);
  const std::string before = ReadFile(tToUTF8(path));
  tsLockHolder other;
  ASSERT_EQ("", other.Take(tToUTF8(path)));
  {
    CachedOpen d(ds);
    EXPECT_TRUE(d.Ok()) << d.Errors();
    EXPECT_TRUE(d.io.IsWithoutCache());
    EXPECT_FALSE(d.io.IsCacheOpen());
    EXPECT_TRUE(d.LoadAll());
  }
  EXPECT_TRUE(log.Has("is in use by another copy of the program"));
  EXPECT_EQ(before, ReadFile(tToUTF8(path))) << "the file is as it was";
}

// A file found wanting that another running copy opens before the rebuild
// removes it (the rebuild is a step of its own, after the progress shown)
// stays that copy's: the open runs beside it without the cache, and the
// next open, the other copy gone, rebuilds it.
TEST_F(CachedIO, ARebuildLeavesAFileAnotherCopyOpenedMeanwhile) {
  tcServiceDoubles doubles;
  LogFile log;
  const std::wstring ds = L"NomyraTest|relock_";
  const std::wstring path = Prepared(ds);
  {
    tcCacheFile f;
    ASSERT_EQ(tcCacheFile::OPEN_OK, f.Open(path));
    const int32_t one = 1;
    ASSERT_TRUE(f.Write(tcCacheFile::ROOT, "OPENCACHE", &one, 4));
  }
  // The file as the other copy finds it: this open's check has opened and
  // closed it already (the library's close of a file opened for writing
  // stamps its free-space record with the time, a second later under
  // load), and from then on the file is the other copy's.
  std::string before;
  tsLockHolder other;
  {
    tcDocument doc;
    tcCached io;
    io.AttachDoc(&doc);
    io.SetAuthCredentials(L"anna", L"secret");
    ASSERT_EQ(1, io.OpenDatasource(ds));
    int step = 0, loaded = 0, calls = 0;
    do {
      loaded = io.LoadDictionary(step);
      // The rebuild is next: the other copy opens the file now.
      if (loaded == 2 && io.GetCachePhase() == 2 && other.pid < 0) {
        ASSERT_EQ("", other.Take(tToUTF8(path)));
        before = ReadFile(tToUTF8(path));
      }
    } while (loaded > 0 && ++calls < 1000);
    EXPECT_EQ(0, loaded) << tToUTF8(io.GetLoadErrors().empty() ? std::wstring() : io.GetLoadErrors()[0]);
    EXPECT_GT(other.pid, 0) << "the open never came to the rebuild";
    EXPECT_TRUE(log.Has("Potentially corrupted cache found"));
    EXPECT_TRUE(io.IsWithoutCache());
    EXPECT_FALSE(io.IsCacheOpen());
    EXPECT_EQ(4u, doc.GetSection(0)->GetNumEntries() + doc.GetSection(1)->GetNumEntries());
    if (tcUser* me = doc.GetUserManager()->GetCurrentUser())
      tDatabaseIO(&io)->Users().SetLoggedInState(static_cast<int>(me->GetID()), 0);
    io.DetachDoc();
  }
  EXPECT_EQ(before, ReadFile(tToUTF8(path))) << "the other copy's file is as it was";
  other.Release();
  {
    CachedOpen d(ds);
    ASSERT_TRUE(d.Ok()) << d.Errors();
    EXPECT_EQ(3, d.io.GetCachePhase()) << "rebuilt once free";
    EXPECT_TRUE(d.io.IsCacheOpen());
    EXPECT_TRUE(d.LoadAll());
  }
  CachedOpen again(ds);
  ASSERT_TRUE(again.Ok()) << again.Errors();
  EXPECT_EQ(0, again.io.GetCachePhase()) << "the rebuilt file serves";
}

// A cache file open here is held for every other copy of the program,
// also where the environment turns the HDF5 library's own file locking off
// (HDF5_USE_FILE_LOCKING=FALSE): another process neither opens it, nor
// removes it, nor compacts it, until it is closed.
TEST(CacheFileLock, TheLockStandsWithTheLibrarysLockingOff) {
  ScopedEnv off("HDF5_USE_FILE_LOCKING", "FALSE");
  TempDir dir;
  const std::wstring path = dir.wpath() + L"/terms-12345678";
  tcCacheFile mine;
  ASSERT_TRUE(mine.Create(path));
  const int32_t one = 1;
  ASSERT_TRUE(mine.Write(tcCacheFile::ROOT, "OPENCACHE", &one, 4));
  ASSERT_TRUE(mine.Flush());
  EXPECT_TRUE(tcCacheFile::IsLockedElsewhere(path));
  // What another process finds: its own open, removal and compaction.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    tcCacheFile other;
    const bool refused = other.Open(path) == tcCacheFile::OPEN_LOCKED &&
                         tcCacheFile::Remove(path) == tcCacheFile::HELD && !tcCacheFile::Compact(path);
    _exit(refused ? 0 : 1);
  }
  int status = -1;
  for (int i = 0; i < 200 && waitpid(child, &status, WNOHANG) == 0; ++i) usleep(50000);
  if (waitpid(child, &status, WNOHANG) == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    FAIL() << "the other process did not end within 10 s";
  }
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process opened, removed or compacted it";
  EXPECT_TRUE(mine.Exists(tcCacheFile::ROOT, "OPENCACHE"));
  mine.Close();
  EXPECT_FALSE(tcCacheFile::IsLockedElsewhere(path));
  tcCacheFile again;
  EXPECT_EQ(tcCacheFile::OPEN_OK, again.Open(path));
}

// Removing a closed cache file: a file another process holds stays, a link
// goes as a link (what it leads to stays), a folder is not a cache file.
TEST(CacheFileRemove, HeldFilesStayAndLinksGoAsLinks) {
  TempDir dir;
  const std::string file = dir.file("a-12345678"), target = dir.file("elsewhere.txt"), link = dir.file("b-1");
  WriteFile(file, "cache");
  WriteFile(target, "the user's");
  ASSERT_EQ(0, symlink(target.c_str(), link.c_str()));
  ASSERT_EQ(0, mkdir(dir.file("c-2").c_str(), 0700));
  {
    tsLockHolder other;
    ASSERT_EQ("", other.Take(file));
    EXPECT_EQ(tcCacheFile::HELD, tcCacheFile::Remove(tFromUTF8(file)));
    EXPECT_EQ("cache", ReadFile(file));
  }
  EXPECT_EQ(tcCacheFile::REMOVED, tcCacheFile::Remove(tFromUTF8(file)));
  EXPECT_FALSE(tFileExists(tFromUTF8(file)));
  EXPECT_EQ(tcCacheFile::REMOVED, tcCacheFile::Remove(tFromUTF8(file))) << "nothing there";
  EXPECT_EQ(tcCacheFile::REMOVED, tcCacheFile::Remove(tFromUTF8(link)));
  struct stat st;
  EXPECT_NE(0, lstat(link.c_str(), &st));
  EXPECT_EQ("the user's", ReadFile(target));
  EXPECT_EQ(tcCacheFile::FAILED, tcCacheFile::Remove(tFromUTF8(dir.file("c-2"))));
  EXPECT_TRUE(tFolderExists(tFromUTF8(dir.file("c-2"))));
}

// The file as HDF5's own tools see it.
TEST_F(CachedIO, H5lsListsTheMembers) {
  if (RunProgram({"/bin/sh", "-c", "command -v h5ls >/dev/null"}, 10) != 0) NOMYRA_SKIP_WITHOUT("h5ls (hdf5-tools)");
  tcServiceDoubles doubles;
  const std::wstring path = Prepared(L"NomyraTest|ls_");
  const ProgramOutput out = RunProgramOutput({"/usr/bin/env", "h5ls", tToUTF8(path)}, 30);
  ASSERT_EQ(0, out.code) << out.err;
  for (const char* member : {"BLOCKS ", "CACHEVERSION ", "Cached ", "DICTIONARY ", "DTD ", "Partial ", "SOURCE ",
                             "SortOrders ", "Timestamps "})
    EXPECT_NE(std::string::npos, out.out.find(member)) << member << "\n" << out.out;
  EXPECT_EQ(std::string::npos, out.out.find("OPENCACHE"));
  EXPECT_EQ(std::string::npos, out.out.find("INCOMPLETECACHE"));
  const ProgramOutput cached = RunProgramOutput({"/usr/bin/env", "h5ls", tToUTF8(path) + "/Cached"}, 30);
  EXPECT_NE(std::string::npos, cached.out.find("100 "));
  EXPECT_EQ(std::string::npos, cached.out.find("200 ")) << "the own check-out";
}

}  // namespace
