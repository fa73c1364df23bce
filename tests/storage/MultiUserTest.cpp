// Two users on one database document: check-outs, the change poll, the
// document lock, saving, restoring, the statistics; and a whole document
// exported into a new database and opened again. On a private PostgreSQL
// cluster and on a SQLite file.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <wx/mstream.h>

#include <algorithm>
#include <vector>
#include <utility>
#include <thread>
#include <deque>
#include <future>
#include <chrono>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "common/DocumentHelpers.h"
#include "common/Modify.h"
#include "common/Privileges.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/Progress.h"
#include "fendcore/base/System.h"
#include "fendcore/base/Guid.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/dtd/DTDStream.h"
#include "fendcore/model/DTDEdit.h"
#include "fendcore/io/HalvorFile.h"
#include "fendcore/io/IO.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Query.h"
#include "fendcore/model/References.h"
#include "fendcore/model/Users.h"
#include "fendcore/render/Render.h"
#include "fendcore/collate/Sort.h"
#include "fendcore/docstyles/StylesDoc.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/work/Locks.h"
#include "fendcore/io/SharedStorage.h"
#include "storage/EntryChanges.h"
#include "storage/LoadFixture.h"
#include "storage/MariaDbSuite.h"
#include "storage/PgServer.h"
#include "storage/SchemaVersion.h"
#include "storage/SQLiteTarget.h"
#include "storage/StorageUI.h"
#include "support/ScopedTranslation.h"
#include "support/ServiceDoubles.h"
#include "support/StorageDoubles.h"
#include "support/TestReporter.h"
#include "support/TestSupport.h"

using namespace dbtest;
using namespace testsupport;

namespace {

struct WarningCollector : tsCollectedWarnings {
  WarningCollector() {
    StartCollecting();
  }
  ~WarningCollector() { StopCollecting(); }
};

// Whether a message holding the text reached the user through the windows'
// reporter (the IO had none of its own), as a box shows it.
bool ToldUser(const tcServiceDoubles& doubles, const std::wstring& part) {
  for (const auto& shown : doubles.messages->shown)
    if (shown.text.find(part) != std::wstring::npos) return true;
  return false;
}

// One user with the document open: the IO opened and loaded (reporting to
// the reporter given, for the opening and after it).
struct User {
  tcDocument doc;
  tcODBC io;
  int opened = 0, loaded = -1;
  int64_t clock = 0;
  User(const std::wstring& ds, const wchar_t* name, const wchar_t* password, tiReporter* reporter = nullptr) {
    io.Poll().SetClock([this] { return clock; });
    io.AttachDoc(&doc);
    io.SetReporter(reporter);
    io.SetAuthCredentials(name, password);
    opened = io.OpenDatasource(ds);
    if (opened != 1) return;
    int step = 0;
    do loaded = io.LoadDictionary(step);
    while (loaded > 0);
  }
  ~User() { io.DetachDoc(); }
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
  bool Checkout(uint32_t id, tcCheckout& status) {
    teChangedStatus changed = CHANGED_NONE;
    return io.RequestCheckout(Entry(id), status, changed);
  }
  int Save() {
    std::vector<tcEntry*> saved;
    return io.Save(saved);
  }
  bool Poll() {
    bool invalidated = false;
    return io.CheckDocUpToDate(nullptr, invalidated);
  }
  // A save whose warnings (joined by lines) are returned; saved tells
  // whether it went through.
  std::wstring SaveTold(bool& saved) {
    tcTestReporter reporter;
    io.SetReporter(&reporter);
    saved = Save() == 0;
    io.SetReporter(nullptr);
    std::wstring told;
    for (const auto& r : reporter.Reports())
      if (!r.question && r.severity == teReportSeverity::Warning) told += r.text + L"\n";
    return told;
  }
  // A new entry of the first section with the headword, to be saved
  // (nullptr when none could be made).
  tcEntry* NewEntry(const wchar_t* headword) {
    auto* fresh = static_cast<tcEntry*>(doc.AllocateElementByID(4));
    if (!fresh) return nullptr;
    fresh->SetLemmaSign(headword);
    fresh->SetNew(true);
    fresh->SetChanged(true, false);
    doc.GetSection(0)->InsertEntry(fresh);
    return fresh;
  }
  // The note of the entry's first sense.
  void SetNote(uint32_t id, const wchar_t* note) {
    tcEntry* e = Entry(id);
    e->GetChild(0)->SetAttributeSByID(3, note);
    e->SetChanged(true, false);
  }
};

// A column of the one info row, read on a connection of its own.
wxDateTime InfoStamp(const std::wstring& ds) {
  TableWriter w(ds);
  tcDbTable* info = w.Start(L"info");
  wxDateTime t;
  if (info->StartRead("", "") && info->GetRow()) t = info->GetDateTime(0);
  info->EndRead(true);
  w.CommitAll();
  return t;
}

// One number a statement answers, on a connection of its own (-1: none).
int32_t QueryIntMultiUser(const std::wstring& ds, const std::wstring& sql) {
  std::wstring prefix, error;
  auto db = ConnectionOf(ds, prefix, error);
  tsDbValue v;
  if (!db || !db->ExecSql(sql) || !db->GetNext() || !db->GetData(0, DBCOL_INTEGER, v)) return -1;
  db->RollbackTrans();
  return v.i;
}

int CountRows(const std::wstring& ds, const wchar_t* table, const wxString& where = "") {
  TableWriter w(ds);
  tcDbTable* t = w.Start(table);
  int n = 0;
  if (t->StartRead("", where))
    while (t->GetRow()) ++n;
  t->EndRead(true);
  w.CommitAll();
  return n;
}

// The warnings' texts of a reporter (questions left out).
std::wstring WarningsOf(const tcTestReporter& reporter) {
  std::wstring told;
  for (const auto& r : reporter.Reports())
    if (!r.question && r.severity == teReportSeverity::Warning) told += r.text + L"\n";
  return told;
}

// Check-outs between two users, saving, the poll on the other side.
void CheckoutsSavesAndPolls(const std::wstring& ds) {
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  tcServiceDoubles doubles;
  WarningCollector warnings;
  User anna(ds, L"anna", L"secret");
  User bob(ds, L"bob", L"pw");
  ASSERT_TRUE(anna.Ok()) << anna.Errors();
  ASSERT_TRUE(bob.Ok()) << bob.Errors();

  // Statuses: held here, held by the other with holder and time, free.
  tcCheckout status;
  ASSERT_TRUE(anna.Checkout(100, status)) << anna.Errors();
  EXPECT_EQ(CHECKOUT_MINE, status.nStatus);
  EXPECT_EQ(L"anna", status.sUser);
  EXPECT_TRUE(anna.io.HoldsCheckout(100));
  EXPECT_EQ(3, anna.Entry(100)->GetNumChildren()) << "loaded while checked out";
  bob.io.GetCheckoutStatus(bob.Entry(100), status);
  EXPECT_EQ(CHECKOUT_OTHER, status.nStatus);
  EXPECT_EQ(L"anna", status.sUser);
  EXPECT_GT(status.nTime, 0);
  EXPECT_FALSE(bob.Checkout(100, status));
  EXPECT_EQ(CHECKOUT_OTHER, status.nStatus);
  EXPECT_EQ(L"anna", status.sUser);
  bob.io.GetCheckoutStatus(bob.Entry(102), status);
  EXPECT_EQ(CHECKOUT_NONE, status.nStatus);
  bob.io.GetCheckoutStatus(nullptr, status);
  EXPECT_EQ(CHECKOUT_FAILED, status.nStatus);
  // Asking again for one's own: granted without the database.
  ASSERT_TRUE(anna.Checkout(100, status));

  // Bob has 100 loaded; anna changes 100 and 102 and saves: the check-out
  // ends; bob's poll reads 100, which was in memory, again as now stored,
  // and reduces 102, which was not, to its header: the next load of it
  // reads the new content.
  bool invalidated = false;
  ASSERT_TRUE(bob.io.LoadEntry(bob.Entry(100), invalidated));
  EXPECT_FALSE(bob.io.IsNodeLoaded(bob.Entry(102)));
  anna.SetNote(100, L"riverside");
  ASSERT_TRUE(anna.Checkout(102, status)) << anna.Errors();
  anna.SetNote(102, L"orchard");
  ASSERT_EQ(0, anna.Save()) << anna.Errors();
  EXPECT_FALSE(anna.Entry(100)->HasChanged());
  EXPECT_EQ(0, anna.io.GetNumCheckouts());
  EXPECT_EQ(0, CountRows(ds, L"checkouts", "node_id = 100"));
  EXPECT_EQ(0, CountRows(ds, L"checkouts", "node_id = 200")) << "every check-out of the saver ends";
  ASSERT_TRUE(bob.Poll());
  EXPECT_TRUE(bob.io.IsNodeLoaded(bob.Entry(100))) << "read again: it was in memory";
  EXPECT_EQ(L"riverside", bob.Entry(100)->GetChild(0)->GetAttributeSByID(3));
  EXPECT_FALSE(bob.io.IsNodeLoaded(bob.Entry(102))) << "a header: it was not";
  EXPECT_EQ(0, bob.Entry(102)->GetNumChildren());
  ASSERT_TRUE(bob.io.LoadEntry(bob.Entry(102), invalidated));
  EXPECT_EQ(L"orchard", bob.Entry(102)->GetChild(0)->GetAttributeSByID(3));
  EXPECT_FALSE(bob.doc.IsDirty()) << "someone else's save changes nothing here";

  // A new entry of anna's arrives at bob's as a header in its section.
  tcEntry* fresh = anna.NewEntry(L"cherry");
  ASSERT_TRUE(fresh);
  const uint32_t freshID = fresh->GetID();
  EXPECT_GT(freshID, 5000u) << "from the range claimed from nextid";
  ASSERT_EQ(0, anna.Save()) << anna.Errors();
  EXPECT_FALSE(fresh->IsNew());
  ASSERT_TRUE(bob.Poll());
  tcEntry* arrived = bob.Entry(freshID);
  ASSERT_TRUE(arrived);
  EXPECT_EQ(L"cherry", arrived->GetLemmaSignL());
  EXPECT_EQ(bob.doc.GetSection(0), arrived->GetSection());

  // Anna deletes 101 while bob holds it; bob's 100 refers to 101.
  ASSERT_TRUE(bob.Checkout(101, status)) << bob.Errors();
  ASSERT_TRUE(anna.Checkout(102, status));
  for (uint32_t id : {101u, 102u}) {
    tcEntry* gone = anna.Entry(id);
    anna.doc.DeleteTreeFromDoc(gone);
    anna.doc.DeleteTreeFromMem(gone);
  }
  ASSERT_EQ(0, anna.Save()) << anna.Errors();
  EXPECT_EQ(1, CountRows(ds, L"entries", "node_id = 101 AND deleted = 1"));
  EXPECT_EQ(0, CountRows(ds, L"tree", "entry_id = '101'"));
  // Asking for an entry deleted meanwhile: refused, the entry still there
  // for the caller until the next poll.
  tcEntry* asked = bob.Entry(102);
  teChangedStatus was = CHANGED_NONE;
  EXPECT_FALSE(bob.io.RequestCheckout(asked, status, was));
  EXPECT_EQ(CHANGED_DELETED, was);
  EXPECT_FALSE(asked->GetParent());
  ASSERT_TRUE(bob.Poll());
  EXPECT_FALSE(bob.Entry(102));
  EXPECT_FALSE(bob.Entry(101));
  EXPECT_FALSE(bob.io.HoldsCheckout(101));
  EXPECT_TRUE(warnings.WarnedAbout(L"An entry you are busy working on has been deleted by someone else"));
  EXPECT_TRUE(warnings.WarnedAbout(L"[bank] [101]"));
  EXPECT_TRUE(ToldUser(doubles, L"An entry you are busy working on has been deleted by someone else. [bank] [101]"))
      << "told, not only logged";
  auto* refs = static_cast<tcReferences*>(bob.Entry(100)->GetChild(2));
  EXPECT_EQ(0, refs->GetNumRefEntries()) << "the reference to the deleted entry went";
  EXPECT_EQ(0, bob.doc.GetNumDeleted()) << "nothing for bob's next save";

  // A save without changes writes nothing, the info row's stamp neither.
  const wxDateTime before = InfoStamp(ds);
  ASSERT_EQ(0, bob.Save()) << bob.Errors();
  EXPECT_TRUE(InfoStamp(ds) == before);
  EXPECT_EQ(0, bob.io.GetNumCheckouts());
}

// Saving one changed entry writes that entry's rows, its check-outs and
// the info stamp, nothing else (the connection's statement log).
void SavesOnlyWhatChanged(const std::wstring& ds) {
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  tcServiceDoubles doubles;
  User anna(ds, L"anna", L"secret");
  ASSERT_TRUE(anna.Ok());
  tcCheckout status;
  ASSERT_TRUE(anna.Checkout(102, status));
  anna.SetNote(102, L"only this");
  TempDir dir;
  // A log already there is kept: this one takes the next free name.
  testsupport::WriteFile(dir.file("sql.txt"), "earlier log\n");
  anna.io.GetMainConnection()->SetSqlLogging(true, tFromUTF8(dir.file("sql.txt")), false);
  const std::wstring log = anna.io.GetMainConnection()->SqlLogFile();
  EXPECT_EQ(tFromUTF8(dir.file("sql (2).txt")), log);
  ASSERT_EQ(0, anna.Save()) << anna.Errors();
  anna.io.GetMainConnection()->SetSqlLogging(false, L"", false);
  EXPECT_EQ("earlier log\n", ReadFile(dir.file("sql.txt")));
  std::istringstream lines(ReadFile(tToUTF8(log)));
  std::string line;
  std::set<std::string> written;
  int treeDeletes = 0;
  while (std::getline(lines, line)) {
    for (const char* verb : {"INSERT INTO ", "UPDATE ", "DELETE FROM "}) {
      const size_t at = line.find(verb);
      if (at == std::string::npos) continue;
      const size_t from = at + strlen(verb);
      written.insert(line.substr(from, line.find_first_of(" (;", from) - from));
    }
    if (line.find("DELETE FROM so_tree") != std::string::npos) {
      ++treeDeletes;
      EXPECT_NE(std::string::npos, line.find("'102'")) << line;
    }
  }
  // SQLite's save lock is a delete that matches nothing.
  written.erase("so_info");
  EXPECT_EQ((std::set<std::string>{"so_checkouts", "so_entries", "so_tree"}), written);
  EXPECT_EQ(1, treeDeletes);
}

// A save that writes nothing (no change made, or only a check-out to end)
// leaves the info row's stamp, so that bob's poll meets no change; a save
// that writes an entry moves it, and bob's poll takes the entry in.
void ASaveThatWritesNothingLeavesTheStamp(const std::wstring& ds) {
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  tcServiceDoubles doubles;
  User anna(ds, L"anna", L"secret");
  User bob(ds, L"bob", L"pw");
  ASSERT_TRUE(anna.Ok() && bob.Ok()) << anna.Errors() << bob.Errors();
  ASSERT_TRUE(bob.Poll());
  const wxDateTime stored = InfoStamp(ds);
  const wxDateTime bobKnew = bob.io.Stamps().document;
  auto text = [](const wxDateTime& t) { return t.IsValid() ? t.Format("%Y-%m-%d %H:%M:%S.%l").ToStdString() : "-"; };
  tcCheckout status;
  const std::pair<const char*, std::function<void()>> unchanged[] = {
      {"no change", [] {}},
      {"a check-out only", [&] { ASSERT_TRUE(anna.Checkout(102, status)) << anna.Errors(); }},
  };
  for (const auto& [name, before] : unchanged) {
    SCOPED_TRACE(name);
    before();
    ASSERT_EQ(0, anna.Save()) << anna.Errors();
    EXPECT_EQ(0, CountRows(ds, L"checkouts")) << "the save ended the check-out";
    EXPECT_EQ(text(stored), text(InfoStamp(ds))) << "nothing was written";
    ASSERT_TRUE(bob.Poll());
    EXPECT_EQ(text(bobKnew), text(bob.io.Stamps().document)) << "bob met no change";
  }
  ASSERT_TRUE(anna.Checkout(102, status)) << anna.Errors();
  anna.SetNote(102, L"written");
  ASSERT_EQ(0, anna.Save()) << anna.Errors();
  const wxDateTime moved = InfoStamp(ds);
  ASSERT_TRUE(moved.IsValid());
  EXPECT_TRUE(moved.IsLaterThan(stored)) << text(stored) << " -> " << text(moved);
  EXPECT_EQ(text(moved), text(anna.io.Stamps().document)) << "anna's own save is no change for her";
  ASSERT_TRUE(bob.Poll());
  EXPECT_EQ(text(moved), text(bob.io.Stamps().document));
  bool invalidated = false;
  ASSERT_TRUE(bob.io.LoadEntry(bob.Entry(102), invalidated));
  EXPECT_EQ(L"written", bob.Entry(102)->GetChild(0)->GetAttributeSByID(3));
}

// A database of an older schema is saved in its own layouts and keeps its
// version; the definition groups written are those whose mark is set.
void OlderSchemaKeepsItsLayouts(const std::wstring& ds) {
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds, 3.0f));
  tcServiceDoubles doubles;
  {
    User anna(ds, L"anna", L"secret");
    ASSERT_TRUE(anna.Ok()) << anna.Errors();
    tcStyleElement* lemma = anna.doc.GetStyleSet(0)->FindElementStyle(4);
    ASSERT_TRUE(lemma);
    lemma->sFont = L"Serif";
    lemma->fSize = 14.5f;
    lemma->BorderB.sColour = L"00FF00";
    anna.doc.m_cStylesChanged = 1;
    anna.doc.GetSection(0)->SetName(L"Englisch");
    anna.doc.m_cDocumentChanged = 1;
    ASSERT_EQ(0, anna.Save()) << anna.Errors();
    EXPECT_EQ(0, anna.doc.m_cStylesChanged) << "cleared after the commit";
  }
  User again(ds, L"anna", L"secret");
  ASSERT_TRUE(again.Ok()) << again.Errors();
  EXPECT_NEAR(3.0f, again.io.Tables().Version(), 0.001f);
  tcStyleElement* lemma = again.doc.GetStyleSet(0)->FindElementStyle(4);
  ASSERT_TRUE(lemma);
  EXPECT_EQ(L"Serif", lemma->sFont);
  EXPECT_FLOAT_EQ(14.5f, lemma->fSize);
  EXPECT_EQ(L"00FF00", lemma->BorderB.sColour);
  EXPECT_EQ(1, lemma->nB);
  EXPECT_EQ(L"Englisch", again.doc.GetSection(0)->GetName());
  EXPECT_EQ(2, again.doc.GetNumStyleSets());
}

// Bob changed an entry that anna then saved: his changes stay, with the
// warning that hers could be lost. Anna saving it again and again tells
// him nothing more, a poll after each; another entry of his she saves over
// is told of by itself; once he has saved his change, or restored the
// entry as stored, the next one she saves over is told of again.
void ConflictingChange(const std::wstring& ds) {
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  tcServiceDoubles doubles;
  WarningCollector warnings;
  User anna(ds, L"anna", L"secret");
  User bob(ds, L"bob", L"pw");
  ASSERT_TRUE(anna.Ok() && bob.Ok());
  // How many warnings of this kind about the entry ("[apple] [102]") were
  // shown to bob; a call's warnings come in one message, a line each.
  auto told = [&](const std::wstring& entry) {
    int times = 0;
    const std::wstring kind = L"An entry you have modified has been modified by someone else";
    for (const auto& shown : doubles.messages->shown)
      for (const wxString& part : wxSplit(shown.text, '\n')) {
        const std::wstring line = part.ToStdWstring();
        if (line.find(kind) != std::wstring::npos && line.find(entry) != std::wstring::npos) ++times;
      }
    return times;
  };
  auto annaSaves = [&](uint32_t id, const std::wstring& note) {
    tcCheckout status;
    ASSERT_TRUE(anna.Poll());
    ASSERT_TRUE(anna.Checkout(id, status)) << anna.Errors();
    anna.SetNote(id, note.c_str());
    ASSERT_EQ(0, anna.Save()) << anna.Errors();
  };
  bool invalidated = false;
  ASSERT_TRUE(bob.io.LoadEntry(bob.Entry(102), invalidated));
  bob.SetNote(102, L"bob's");
  ASSERT_NO_FATAL_FAILURE(annaSaves(102, L"anna's"));
  ASSERT_TRUE(bob.Poll());
  EXPECT_EQ(L"bob's", bob.Entry(102)->GetChild(0)->GetAttributeSByID(3));
  EXPECT_TRUE(warnings.WarnedAbout(L"the other user's changes could be lost"));
  EXPECT_TRUE(ToldUser(doubles, L"the other user's changes could be lost")) << "told, not only logged";
  EXPECT_EQ(1, told(L"[apple] [102]"));

  for (int round = 1; round <= 3; ++round) {
    ASSERT_NO_FATAL_FAILURE(annaSaves(102, L"anna's " + std::to_wstring(round)));
    ASSERT_TRUE(bob.Poll());
  }
  EXPECT_EQ(1, told(L"[apple] [102]")) << "once per entry, not at every poll";
  EXPECT_EQ(L"bob's", bob.Entry(102)->GetChild(0)->GetAttributeSByID(3));
  EXPECT_TRUE(bob.Entry(102)->HasChanged());

  ASSERT_TRUE(bob.io.LoadEntry(bob.Entry(100), invalidated));
  bob.SetNote(100, L"bob's");
  ASSERT_NO_FATAL_FAILURE(annaSaves(100, L"anna's"));
  ASSERT_NO_FATAL_FAILURE(annaSaves(102, L"anna's 4"));
  ASSERT_TRUE(bob.Poll());
  EXPECT_EQ(1, told(L"[bank] [100]"));
  EXPECT_EQ(1, told(L"[apple] [102]"));

  // Bob's save stores his changes over hers; his next change of 102, which
  // she saves over, is told of again, and only once.
  ASSERT_EQ(0, bob.Save()) << bob.Errors();
  EXPECT_FALSE(bob.Entry(102)->HasChanged());
  bob.SetNote(102, L"bob's again");
  for (int round = 5; round <= 6; ++round) {
    ASSERT_NO_FATAL_FAILURE(annaSaves(102, L"anna's " + std::to_wstring(round)));
    ASSERT_TRUE(bob.Poll());
  }
  EXPECT_EQ(2, told(L"[apple] [102]"));
  EXPECT_EQ(1, told(L"[bank] [100]")) << "saved by bob, not changed again";
  EXPECT_EQ(L"bob's again", bob.Entry(102)->GetChild(0)->GetAttributeSByID(3));

  // Bob restores 102 as stored and changes it once more before his next
  // poll: her next save of it is told of again.
  ASSERT_EQ(bob.Entry(102), bob.io.Restore(bob.Entry(102)));
  EXPECT_EQ(L"anna's 6", bob.Entry(102)->GetChild(0)->GetAttributeSByID(3));
  bob.SetNote(102, L"bob's third");
  ASSERT_NO_FATAL_FAILURE(annaSaves(102, L"anna's 7"));
  ASSERT_TRUE(bob.Poll());
  EXPECT_EQ(3, told(L"[apple] [102]"));
}

// The paragraphs holding what told the reporter so far (a call's warnings
// come in one message, a blank line between them), in their order.
std::vector<std::wstring> ToldParagraphs(const tcTestReporter& reporter, const std::wstring& what) {
  std::vector<std::wstring> held;
  for (const auto& r : reporter.Reports())
    for (const wxString& part : wxSplit(r.question ? wxString() : wxString(r.text), '\n'))
      if (part.ToStdWstring().find(what) != std::wstring::npos) held.push_back(part.ToStdWstring());
  return held;
}

// Anna's session, which tells her through its own reporter, and bob's.
struct AnnaToldAndBob {
  tcServiceDoubles doubles;
  tcTestReporter reporter;
  User anna, bob;
  explicit AnnaToldAndBob(const std::wstring& ds) : anna(ds, L"anna", L"secret", &reporter), bob(ds, L"bob", L"pw") {}
  ~AnnaToldAndBob() { anna.io.SetReporter(nullptr); }
};

// Bob saved over entries anna holds checked out (their check-outs were
// given back without her, as a force logoff does): 102, which she has
// changed, and 101, which she only holds. Her poll tells her through her
// IO's reporter, once per entry, naming bob where he holds it still: her
// change to 102 is kept as a new entry, while of 101 nothing of hers is
// kept (no promise of a copy of changes she did not make); her change
// stays in her window. Her own saves tell her nothing of the kind, and the
// save shows 101 as bob stored it.
void AHeldEntrySavedOverIsTold(const std::wstring& ds) {
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  AnnaToldAndBob sessions(ds);
  User &anna = sessions.anna, &bob = sessions.bob;
  tcTestReporter& reporter = sessions.reporter;
  ASSERT_TRUE(anna.Ok() && bob.Ok()) << anna.Errors() << bob.Errors();
  auto told = [&] { return ToldParagraphs(reporter, L"An entry you had checked out was given back without you"); };
  auto change = [](User& u, uint32_t id, const wchar_t* note) {
    tcCheckout status;
    ASSERT_TRUE(u.Checkout(id, status)) << u.Errors();
    u.SetNote(id, note);
  };

  // Anna's own saves: of an entry she holds, then of it again while she
  // holds the others, and her polls after them.
  ASSERT_NO_FATAL_FAILURE(change(anna, 100, L"anna's first"));
  ASSERT_EQ(0, anna.Save()) << anna.Errors();
  ASSERT_TRUE(anna.Poll());
  ASSERT_NO_FATAL_FAILURE(change(anna, 100, L"anna's second"));
  ASSERT_NO_FATAL_FAILURE(change(anna, 102, L"anna's"));
  tcCheckout status;
  ASSERT_TRUE(anna.Checkout(101, status)) << anna.Errors();
  ASSERT_TRUE(anna.Poll());
  EXPECT_EQ(std::vector<std::wstring>(), told());

  // Taken from her, changed and saved by bob; he checks 101 out again.
  {
    TableWriter admin(ds);
    ASSERT_TRUE(admin.Start(L"checkouts")->Delete("node_id = 101 OR node_id = 102"));
    admin.CommitAll();
  }
  ASSERT_NO_FATAL_FAILURE(change(bob, 101, L"bob's"));
  ASSERT_NO_FATAL_FAILURE(change(bob, 102, L"bob's"));
  ASSERT_EQ(0, bob.Save()) << bob.Errors();
  ASSERT_NO_FATAL_FAILURE(change(bob, 101, L"bob's again"));
  ASSERT_TRUE(anna.Poll());
  const std::vector<std::wstring> first = told();
  const std::wstring kSaid = L"An entry you had checked out was given back without you (a forced log-off, an "
                             L"administrator's release or a lost connection) and changed by someone else: their "
                             L"change stands. Your changes to it are not stored over theirs: your save keeps them as a "
                             L"new entry beside it, for you to compare and keep what you need. ";
  const std::wstring kUnchanged = L"An entry you had checked out was given back without you (a forced log-off, an "
                                 L"administrator's release or a lost connection) and changed by someone else: their "
                                 L"change stands. You had not changed it here, so nothing of yours is kept: your next "
                                 L"save shows it as they stored it. ";
  const std::set<std::wstring> expected = {kUnchanged + L"[bank] [101] It is now checked out by bob.",
                                           kSaid + L"[apple] [102]"};
  EXPECT_EQ(expected, std::set<std::wstring>(first.begin(), first.end()));
  EXPECT_EQ(2u, first.size());
  EXPECT_EQ(L"anna's", anna.Entry(102)->GetChild(0)->GetAttributeSByID(3)) << "her change is kept";
  EXPECT_TRUE(anna.Entry(102)->HasChanged());

  // Saved over again: nothing more. Her entry still held and untouched
  // elsewhere (100) never was told of.
  ASSERT_EQ(0, bob.Save()) << bob.Errors();
  ASSERT_NO_FATAL_FAILURE(change(bob, 102, L"bob's again"));
  ASSERT_EQ(0, bob.Save()) << bob.Errors();
  ASSERT_TRUE(anna.Poll());
  EXPECT_EQ(first, told()) << "once per entry";
  EXPECT_TRUE(anna.io.HoldsCheckout(100));

  // Her save settles the check-outs that went (as it always did) and tells
  // nothing more of this kind.
  ASSERT_EQ(0, anna.Save()) << anna.Errors();
  EXPECT_EQ(first, told());
  EXPECT_FALSE(anna.io.HoldsCheckout(101));
  bool invalidated = false;
  ASSERT_TRUE(anna.io.LoadEntry(anna.Entry(101), invalidated));
  EXPECT_EQ(L"bob's again", anna.Entry(101)->GetChild(0)->GetAttributeSByID(3)) << "as bob stored it";
  anna.io.SetReporter(nullptr);
}

// Anna holds 100 (changed here) and 101 (only held). Bob's save writes
// both while the store gives them to nobody; then the store gives them to
// anna again, as a program that ignores check-outs leaves them (no save of
// ours writes an entry another session holds, whoever's it is). Her poll
// tells her once per entry that they were changed while she holds them:
// of 100 that her change is kept and the other's may be lost, of 101,
// which she did not change, that her window still shows it as it was.
void AHeldEntryChangedAroundItsCheckoutIsTold(const std::wstring& ds) {
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  AnnaToldAndBob sessions(ds);
  User &anna = sessions.anna, &bob = sessions.bob;
  tcTestReporter& reporter = sessions.reporter;
  ASSERT_TRUE(anna.Ok() && bob.Ok()) << anna.Errors() << bob.Errors();
  tcCheckout status;
  // A save of hers first: her poll then reads only what was saved after it.
  ASSERT_TRUE(anna.Checkout(102, status)) << anna.Errors();
  anna.SetNote(102, L"anna's");
  ASSERT_EQ(0, anna.Save()) << anna.Errors();
  for (uint32_t id : {100u, 101u}) ASSERT_TRUE(anna.Checkout(id, status)) << anna.Errors();
  anna.SetNote(100, L"anna's");
  auto held = [&](bool give) {
    TableWriter admin(ds);
    tcDbTable* checkouts = admin.Start(L"checkouts");
    if (give) {
      ASSERT_TRUE(checkouts->InsertRow("??n", int32_t(100), int32_t(1)));
      ASSERT_TRUE(checkouts->InsertRow("??n", int32_t(101), int32_t(1)));
    } else {
      ASSERT_TRUE(checkouts->Delete("node_id = 100 OR node_id = 101"));
    }
    admin.CommitAll();
  };
  ASSERT_NO_FATAL_FAILURE(held(false));
  bool invalidated = false;
  for (uint32_t id : {100u, 101u}) {
    ASSERT_TRUE(bob.io.LoadEntry(bob.Entry(id), invalidated));
    bob.SetNote(id, L"bob's");
  }
  ASSERT_EQ(0, bob.Save()) << bob.Errors();
  ASSERT_FALSE(bob.Entry(101)->HasChanged()) << "bob's save wrote it";
  ASSERT_NO_FATAL_FAILURE(held(true));
  auto told = [&] { return ToldParagraphs(reporter, L"An entry you have checked out has been modified"); };
  ASSERT_TRUE(anna.Poll());
  const std::vector<std::wstring> expected = {
      L"An entry you have checked out has been modified by someone else without checkout rights; the changes you "
      L"have made will be preserved but this means the other user's changes could be lost. Please contact an "
      L"administrator immediately. [bank] [100]",
      L"An entry you have checked out has been modified by someone else without checkout rights. You have not "
      L"changed it here: your window still shows it as it was before their change, and a change you make to it "
      L"would be stored over theirs. Please contact an administrator immediately. [bank] [101]"};
  EXPECT_EQ(expected, told());
  EXPECT_EQ(L"anna's", anna.Entry(100)->GetChild(0)->GetAttributeSByID(3)) << "her change stays";
  EXPECT_TRUE(anna.io.HoldsCheckout(101));
  ASSERT_TRUE(anna.Poll());
  EXPECT_EQ(expected, told()) << "once per entry";
  // She changes 101 now, and bob saves both around her check-outs again:
  // of 101 she hears again, now that a change of hers is at stake; of 100,
  // whose state is what she was told, not.
  anna.SetNote(101, L"anna's now");
  ASSERT_NO_FATAL_FAILURE(held(false));
  for (uint32_t id : {100u, 101u}) bob.SetNote(id, L"bob's again");
  ASSERT_EQ(0, bob.Save()) << bob.Errors();
  ASSERT_NO_FATAL_FAILURE(held(true));
  ASSERT_TRUE(anna.Poll());
  std::vector<std::wstring> again = expected;
  again.push_back(
      L"An entry you have checked out has been modified by someone else without checkout rights; the changes you "
      L"have made will be preserved but this means the other user's changes could be lost. Please contact an "
      L"administrator immediately. [bank] [101]");
  EXPECT_EQ(again, told());
  EXPECT_EQ(L"anna's now", anna.Entry(101)->GetChild(0)->GetAttributeSByID(3)) << "her change stays";
  ASSERT_TRUE(anna.Poll());
  EXPECT_EQ(again, told()) << "once for what she was told";
  anna.io.SetReporter(nullptr);
}

// A connection that passes everything on to another, telling of its
// first failed statement: that statement's caller waits (at most a
// minute) until the test lets it go on, so that what another session
// does meanwhile comes between its first attempt and the next.
class HeldAtFirstFailure : public tcDb {
 public:
  explicit HeldAtFirstFailure(tcDb& inner) : m_inner(inner) { m_nRetryPauseMs = inner.GetRetryPauseMs(); }
  std::future<std::wstring> FirstFailure() { return m_failed.get_future(); }
  void LetGoOn() { m_goOn.set_value(); }
  int Failures() const { return m_nFailures; }
  void CountAgain() { m_nFailures = 0; }

  teDbms Dbms() const override { return m_inner.Dbms(); }
  std::wstring DbmsName() const override { return m_inner.DbmsName(); }
  void ServerVersion(int v[3]) const override { m_inner.ServerVersion(v); }
  void DriverVersion(int v[3]) const override { m_inner.DriverVersion(v); }
  int GetTypeInfVarchar() const override { return m_inner.GetTypeInfVarchar(); }
  int GetTypeInfMemo() const override { return m_inner.GetTypeInfMemo(); }
  std::wstring TypeName(int kind) const override { return m_inner.TypeName(kind); }
  bool CanSelectForUpdate() const override { return m_inner.CanSelectForUpdate(); }
  std::unique_ptr<tcDbStatement> NewStatement() override {
    return std::make_unique<Statement>(*this, m_inner.NewStatement());
  }
  bool ExecSql(const std::wstring& sql) override { return Took(m_inner.ExecSql(sql)); }
  bool GetNext() override { return m_inner.GetNext(); }
  bool GetData(int column, int kind, tsDbValue& value) override { return m_inner.GetData(column, kind, value); }
  bool CommitTrans() override { return Took(m_inner.CommitTrans()); }
  bool RollbackTrans() override { return Took(m_inner.RollbackTrans()); }
  bool TableExists(const std::wstring& table) override { return m_inner.TableExists(table); }

 private:
  class Statement : public tcDbStatement {
   public:
    Statement(HeldAtFirstFailure& db, std::unique_ptr<tcDbStatement> inner) : m_db(db), m_inner(std::move(inner)) {}
    bool Execute(const std::wstring& sql, const std::vector<tsDbValue>& params) override {
      return m_db.Took(m_inner->Execute(sql, params));
    }
    bool ExecuteArray(const std::wstring& sql, const std::vector<std::vector<tsDbValue>>& rows) override {
      return m_db.Took(m_inner->ExecuteArray(sql, rows));
    }
    bool Fetch() override { return m_inner->Fetch(); }
    bool GetValue(int column, int kind, tsDbValue& value) override { return m_inner->GetValue(column, kind, value); }
    void Close() override { m_inner->Close(); }
    void Cancel() override { m_inner->Cancel(); }
    bool ReadFailed() const override { return m_inner->ReadFailed(); }

   private:
    HeldAtFirstFailure& m_db;
    std::unique_ptr<tcDbStatement> m_inner;
  };
  bool Took(bool ok) {
    SetLastError(m_inner.GetLastError());
    SetConnectionLost(m_inner.IsConnectionLost());
    if (ok) return true;
    if (++m_nFailures == 1 && !m_bTold) {
      m_bTold = true;
      m_failed.set_value(GetLastError());
      m_goOn.get_future().wait_for(std::chrono::minutes(1));
    }
    return false;
  }
  tcDb& m_inner;
  std::promise<std::wstring> m_failed;
  std::promise<void> m_goOn;
  std::atomic<int> m_nFailures{0};
  bool m_bTold = false;
};

// Bob reads a table of the prefix that the database does not have yet, as
// his session meets one another session is making at that moment (its
// export into the prefix makes the tables one after another). His first
// attempt fails for the missing table; anna's session then makes the
// table, and his read, tried again, goes on. A statement wrong in another
// way (a column the table lacks) is still tried once.
void AReadWaitsForATableAnotherSessionIsMaking(const std::wstring& ds) {
  std::wstring prefix, error;
  auto anna = ConnectionOf(ds, prefix, error);
  ASSERT_TRUE(anna) << wxString(error);
  auto bob = ConnectionOf(ds, prefix, error);
  ASSERT_TRUE(bob) << wxString(error);
  const std::wstring name = prefix + L"late";
  // Left by an earlier run of the test: gone first.
  if (anna->TableExists(name)) ASSERT_TRUE(anna->ExecSql(L"DROP TABLE " + name) && anna->CommitTrans());
  HeldAtFirstFailure held(*bob);
  std::future<std::wstring> failed = held.FirstFailure();
  tcDbTable late(name, 1, &held);
  late.AddColumn("a", DBCOL_INTEGER);
  std::future<bool> read = std::async(std::launch::async, [&late] { return late.StartRead("", ""); });
  ASSERT_EQ(std::future_status::ready, failed.wait_for(std::chrono::minutes(1))) << "bob's read never failed";
  const std::wstring why = failed.get();
  EXPECT_TRUE(why.rfind(L"42P01:", 0) == 0 || why.rfind(L"42S02:", 0) == 0) << wxString(why);
  const bool made = anna->ExecSql(L"CREATE TABLE " + name + L" (a integer)") && anna->CommitTrans();
  held.LetGoOn();
  ASSERT_EQ(std::future_status::ready, read.wait_for(std::chrono::minutes(1))) << "bob's read did not end";
  ASSERT_TRUE(made) << wxString(anna->GetLastError());
  EXPECT_TRUE(read.get()) << wxString(held.GetLastError());
  EXPECT_EQ(1, held.Failures()) << "read as soon as the table was there";
  late.EndRead(true);
  bob->RollbackTrans();
  tcDbTable wrong(name, 1, &held);
  wrong.AddColumn("nosuch", DBCOL_INTEGER);
  held.CountAgain();
  EXPECT_FALSE(wrong.StartRead("", ""));
  EXPECT_EQ(1, held.Failures()) << "a column the table lacks is tried once";
  bob->RollbackTrans();
  EXPECT_TRUE(anna->ExecSql(L"DROP TABLE " + name) && anna->CommitTrans());
}

// A database of the fixture at ds dated by another tool: the info row's
// document date and the entries' (SQL; null: as saved). taken is false
// where the database's date column does not take the form (MariaDB's a
// time zone).
void DatedAsAnotherTool(const std::wstring& ds, const wchar_t* info, const wchar_t* modified, bool& taken) {
  taken = false;
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  std::wstring prefix, error;
  auto db = ConnectionOf(ds, prefix, error);
  ASSERT_TRUE(db) << wxString(error);
  ASSERT_TRUE(db->ExecSql(L"UPDATE " + prefix + L"info SET document_modified = " + info))
      << wxString(db->GetLastError());
  if (modified && !db->ExecSql(L"UPDATE " + prefix + L"entries SET modified = " + modified)) {
    ASSERT_EQ(L'\'', modified[0]) << wxString(db->GetLastError());
    db->RollbackTrans();
    return;
  }
  ASSERT_TRUE(db->CommitTrans());
  taken = true;
}

// Anna holds 100 (changed here) and 101 and has 102 in memory; bob saves
// 102 alone.
void AnnaHoldsAndBobSaves(AnnaToldAndBob& sessions) {
  User &anna = sessions.anna, &bob = sessions.bob;
  ASSERT_TRUE(anna.Ok() && bob.Ok()) << anna.Errors() << bob.Errors();
  tcCheckout status;
  for (uint32_t id : {100u, 101u}) ASSERT_TRUE(anna.Checkout(id, status)) << anna.Errors();
  anna.SetNote(100, L"anna's");
  bool invalidated = false;
  ASSERT_TRUE(anna.io.LoadEntry(anna.Entry(102), invalidated)) << anna.Errors();
  ASSERT_TRUE(bob.io.LoadEntry(bob.Entry(102), invalidated)) << bob.Errors();
  bob.SetNote(102, L"bob's");
  ASSERT_EQ(0, bob.Save()) << bob.Errors();
}

// A load asked for a node inside an entry another session saved since
// (a script's request for a term of it, say) is the entry's load: the
// entry, in memory here, is taken as it is until the poll takes bob's
// save, which it then does. The load read the store's change for the
// node's ID, found the entry changed, let its nodes go with the node
// asked for, and went on with that freed node.
void ALoadOfANodeInsideAnEntryChangedElsewhereIsTheEntrysLoad(const std::wstring& ds) {
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  AnnaToldAndBob sessions(ds);
  User& anna = sessions.anna;
  ASSERT_NO_FATAL_FAILURE(AnnaHoldsAndBobSaves(sessions));
  ASSERT_GT(anna.Entry(102)->GetNumChildren(), 0);
  bool invalidated = false;
  EXPECT_TRUE(anna.io.LoadEntry(anna.Entry(102)->GetChild(0), invalidated, true)) << anna.Errors();
  EXPECT_FALSE(invalidated);
  ASSERT_GT(anna.Entry(102)->GetNumChildren(), 0);
  EXPECT_EQ(L"", anna.Entry(102)->GetChild(0)->GetAttributeSByID(3)) << "taken as it is in memory";
  ASSERT_TRUE(anna.Poll());
  EXPECT_EQ(L"bob's", anna.Entry(102)->GetChild(0)->GetAttributeSByID(3)) << "the poll did not take bob's save";
  EXPECT_EQ(L"anna's", anna.Entry(100)->GetChild(0)->GetAttributeSByID(3));
}

// A database whose info row has no document date (another tool's, an
// older version's), its entries dated as saves date them, in the forms
// other tools write, or not at all: anna holds 100 (changed here) and
// 101, and has 102 in memory; bob saves 102 alone. Her poll tells her
// nothing of the entries she holds, which nobody saved since she opened,
// and takes bob's 102. Entries dated later than now are told changed at
// each poll (they are later than any stamp), but bob's save still counts,
// the poll itself takes it, and it is dated by the server's time: a stamp
// taken from the future date would date every save after it, and hide from
// the poll every change another tool dates by the time.
void APollWithoutTheDocumentDateTakesOnlyLaterSaves(const std::wstring& base) {
  const struct {
    const char* what;
    const wchar_t* prefix;
    const wchar_t* modified;  // SQL for the entries' date; null: as saved
    bool future;
  } cases[] = {
      {"entries dated", L"nd_", nullptr, false},
      {"nothing dated", L"nn_", L"NULL", false},
      {"ISO with T", L"nt_", L"'2020-05-06T07:08:09'", false},
      {"microseconds", L"nu_", L"'2020-05-06 07:08:09.123456'", false},
      {"time zone", L"nz_", L"'2020-05-06T07:08:09+02:00'", false},
      {"UTC mark", L"nw_", L"'2020-05-06T07:08:09Z'", false},
      {"another form", L"no_", L"'06/05/2020 07:08'", false},
      {"in the future", L"nf_", L"'2999-01-01 00:00:00'", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::wstring ds = base + c.prefix;
    bool taken = false;
    ASSERT_NO_FATAL_FAILURE(DatedAsAnotherTool(ds, L"NULL", c.modified, taken));
    if (!taken) continue;
    AnnaToldAndBob sessions(ds);
    User& anna = sessions.anna;
    ASSERT_NO_FATAL_FAILURE(AnnaHoldsAndBobSaves(sessions));
    EXPECT_EQ(0, CountRows(ds, L"entries", "node_id = 102 AND modified > '2100-01-01 00:00:00.000'"))
        << "bob's save was dated in the future";
    ASSERT_TRUE(anna.Poll());
    if (!c.future) {
      EXPECT_EQ(std::vector<std::wstring>{}, ToldParagraphs(sessions.reporter, L"modified by someone else"));
      EXPECT_EQ(std::vector<std::wstring>{}, ToldParagraphs(sessions.reporter, L"changed by someone else"));
    }
    EXPECT_EQ(L"bob's", anna.Entry(102)->GetChild(0)->GetAttributeSByID(3)) << "the poll did not take bob's save";
    bool invalidated = false;
    ASSERT_TRUE(anna.io.LoadEntry(anna.Entry(102), invalidated)) << anna.Errors();
    EXPECT_EQ(L"bob's", anna.Entry(102)->GetChild(0)->GetAttributeSByID(3));
    EXPECT_EQ(L"anna's", anna.Entry(100)->GetChild(0)->GetAttributeSByID(3));
  }
}

// The poll compares the entries' dates with its stamp as dates, whatever
// form another tool wrote them in: the info row dated late on a day, the
// entries dated early that day in the forms other tools write ("T" for the
// space, a trailing "Z" or offset, a finer fraction), which SQLite would
// sort after the stamp as saves write it. Anna holds 100 (changed here)
// and 101 and has 102 in memory; bob saves 102. Her polls tell her nothing
// of the entries she holds and take bob's 102.
void APollComparesTheEntriesDatesAsDates(const std::wstring& base) {
  const struct {
    const char* what;
    const wchar_t* prefix;
    const wchar_t* modified;
  } cases[] = {
      {"as saves write it", L"ds_", L"'2026-12-28 01:00:00.000'"},
      {"T for the space", L"dt_", L"'2026-12-28T01:00:00'"},
      {"UTC mark", L"dz_", L"'2026-12-28T01:00:00Z'"},
      {"offset", L"do_", L"'2026-12-28 01:00:00+02:00'"},
      {"microseconds", L"du_", L"'2026-12-28 01:00:00.123456'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::wstring ds = base + c.prefix;
    bool taken = false;
    ASSERT_NO_FATAL_FAILURE(DatedAsAnotherTool(ds, L"'2026-12-28 23:00:00.000'", c.modified, taken));
    if (!taken) continue;
    AnnaToldAndBob sessions(ds);
    User& anna = sessions.anna;
    ASSERT_NO_FATAL_FAILURE(AnnaHoldsAndBobSaves(sessions));
    for (int poll = 0; poll < 2; ++poll) {
      SCOPED_TRACE(poll);
      ASSERT_TRUE(anna.Poll());
      EXPECT_EQ(std::vector<std::wstring>{}, ToldParagraphs(sessions.reporter, L"modified by someone else"));
      EXPECT_EQ(std::vector<std::wstring>{}, ToldParagraphs(sessions.reporter, L"changed by someone else"));
      EXPECT_TRUE(anna.Entry(100)->HasChanged());
    }
    EXPECT_EQ(L"bob's", anna.Entry(102)->GetChild(0)->GetAttributeSByID(3)) << "the poll did not take bob's save";
    EXPECT_EQ(L"anna's", anna.Entry(100)->GetChild(0)->GetAttributeSByID(3));
  }
}

// Bob changed an entry without holding it while anna holds it and works
// on it: bob's save leaves it out, names it with its holder and keeps his
// change; anna's check-out stays and her save stands. What bob holds or
// nobody holds is saved beside it.
void EntriesHeldByAnotherAreNotWritten(const std::wstring& ds) {
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  tcServiceDoubles doubles;
  WarningCollector warnings;
  User anna(ds, L"anna", L"secret");
  User bob(ds, L"bob", L"pw");
  ASSERT_TRUE(anna.Ok() && bob.Ok()) << anna.Errors() << bob.Errors();
  bool invalidated = false;
  ASSERT_TRUE(bob.io.LoadEntry(bob.Entry(102), invalidated));
  ASSERT_TRUE(bob.io.LoadEntry(bob.Entry(100), invalidated));
  tcCheckout status;
  ASSERT_TRUE(anna.Checkout(102, status)) << anna.Errors();
  ASSERT_TRUE(bob.Checkout(101, status)) << bob.Errors();
  anna.SetNote(102, L"anna's");
  bob.SetNote(102, L"bob's");
  bob.SetNote(101, L"bob's own");
  bob.SetNote(100, L"nobody's");
  ASSERT_EQ(0, bob.Save()) << bob.Errors();
  EXPECT_TRUE(warnings.WarnedAbout(L"your changes to them were not saved; they are kept in this window. [apple (anna)]"));
  EXPECT_TRUE(ToldUser(doubles, L"your changes to them were not saved; they are kept in this window. [apple (anna)]"))
      << "told, not only logged";
  EXPECT_TRUE(bob.Entry(102)->HasChanged()) << "bob's change is kept, unsaved";
  EXPECT_FALSE(bob.Entry(101)->HasChanged());
  EXPECT_FALSE(bob.Entry(100)->HasChanged());
  EXPECT_EQ(1, CountRows(ds, L"checkouts", "node_id = 102 AND user_id = 1")) << "anna still holds 102";
  ASSERT_EQ(0, anna.Save()) << anna.Errors();
  EXPECT_FALSE(anna.Entry(102)->HasChanged()) << "anna's save was not refused";
  User reader(ds, L"bob", L"pw");
  ASSERT_TRUE(reader.Ok());
  const std::pair<uint32_t, const wchar_t*> stored[] = {{102, L"anna's"}, {101, L"bob's own"}, {100, L"nobody's"}};
  for (const auto& [id, note] : stored) {
    ASSERT_TRUE(reader.io.LoadEntry(reader.Entry(id), invalidated));
    EXPECT_EQ(note, reader.Entry(id)->GetChild(0)->GetAttributeSByID(3)) << id;
  }
}

// Bob's check-out of 102 was given back without him (a forced log-off, an
// administrator's release) while he had changed the entry; anna checked it
// out, changed it and saved. Bob's save used to tell him his changes "will
// be preserved" and the other user's could be lost, while it stored
// nothing of his: anna's save stands. He is now told what happens: her
// change stands, his is not stored over it and is kept as a new entry in
// his window, which his next save stores beside hers.
void AChangeOfACheckoutGivenBackIsKeptBesideTheOthers(const std::wstring& ds) {
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  tcServiceDoubles doubles;
  WarningCollector warnings;
  User anna(ds, L"anna", L"secret");
  User bob(ds, L"bob", L"pw");
  ASSERT_TRUE(anna.Ok() && bob.Ok()) << anna.Errors() << bob.Errors();
  tcCheckout status;
  ASSERT_TRUE(bob.Checkout(102, status)) << bob.Errors();
  bob.SetNote(102, L"bob's");
  bob.Entry(102)->SetLemmaSign(L"bobs");
  {
    TableWriter admin(ds);
    ASSERT_TRUE(admin.Start(L"checkouts")->Delete("node_id = 102"));
    admin.CommitAll();
  }
  ASSERT_TRUE(anna.Checkout(102, status)) << anna.Errors();
  anna.SetNote(102, L"anna's");
  anna.Entry(102)->SetLemmaSign(L"annas");
  ASSERT_EQ(0, anna.Save()) << anna.Errors();
  bool saved = false;
  const std::wstring told = bob.SaveTold(saved);
  EXPECT_TRUE(saved) << bob.Errors();
  EXPECT_EQ(std::wstring::npos, told.find(L"will be preserved")) << tToUTF8(told);
  EXPECT_NE(std::wstring::npos, told.find(L"An entry you had checked out was given back without you (a forced "
                                          L"log-off, an administrator's release or a lost connection) and changed by "
                                          L"someone else: their change stands."))
      << tToUTF8(told);
  EXPECT_NE(std::wstring::npos, told.find(L"your changes to them were not saved. [bobs]")) << tToUTF8(told);
  EXPECT_NE(std::wstring::npos, told.find(L"kept as a new entry under the same headword")) << tToUTF8(told);
  // His window: the entry as anna stored it, his version a new entry
  // marked changed.
  EXPECT_EQ(L"annas", bob.Entry(102)->GetLemmaSignL());
  tcEntry* copy = nullptr;
  tcLanguage* section = bob.doc.GetSection(0);
  for (int i = 0; i < static_cast<int>(section->GetNumChildren()); ++i) {
    tcNode* n = section->GetChild(i);
    if (n && n->IsKindOfClass(NODE_ENTRY) && static_cast<tcEntry*>(n)->GetLemmaSignL() == L"bobs")
      copy = static_cast<tcEntry*>(n);
  }
  ASSERT_NE(nullptr, copy) << "bob's version is kept in his window";
  EXPECT_TRUE(copy->HasChanged());
  EXPECT_EQ(L"bob's", copy->GetChild(0)->GetAttributeSByID(3));
  ASSERT_EQ(0, bob.Save()) << bob.Errors();
  EXPECT_FALSE(copy->HasChanged());
  User reader(ds, L"bob", L"pw");
  ASSERT_TRUE(reader.Ok()) << reader.Errors();
  bool invalidated = false;
  ASSERT_TRUE(reader.io.LoadEntry(reader.Entry(102), invalidated));
  EXPECT_EQ(L"annas", reader.Entry(102)->GetLemmaSignL());
  EXPECT_EQ(L"anna's", reader.Entry(102)->GetChild(0)->GetAttributeSByID(3));
  ASSERT_NE(0u, copy->GetID());
  tcEntry* stored = reader.Entry(copy->GetID());
  ASSERT_NE(nullptr, stored) << "bob's version is stored beside anna's";
  ASSERT_TRUE(reader.io.LoadEntry(stored, invalidated));
  EXPECT_EQ(L"bobs", stored->GetLemmaSignL());
  EXPECT_EQ(L"bob's", stored->GetChild(0)->GetAttributeSByID(3));
}

// Restore gives back the stored state and keeps the check-out.
void Restore(const std::wstring& ds) {
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  tcServiceDoubles doubles;
  User anna(ds, L"anna", L"secret");
  ASSERT_TRUE(anna.Ok());
  tcCheckout status;
  ASSERT_TRUE(anna.Checkout(100, status));
  const std::wstring stored = anna.Entry(100)->GenerateXML(false);
  anna.SetNote(100, L"changed");
  anna.Entry(100)->SetLemmaSign(L"banks");
  EXPECT_FALSE(anna.io.Restore(nullptr));
  EXPECT_EQ(anna.Entry(100), anna.io.Restore(anna.Entry(100)));
  EXPECT_EQ(stored, anna.Entry(100)->GenerateXML(false));
  EXPECT_EQ(L"bank", anna.Entry(100)->GetLemmaSignL());
  EXPECT_FALSE(anna.Entry(100)->HasChanged());
  EXPECT_TRUE(anna.io.HoldsCheckout(100));
  EXPECT_FALSE(anna.io.IsInLoadedSet(100));
  EXPECT_TRUE(anna.io.OptimiseIndexes());
}

// The document lock: refused while bob is on and nobody can wait; the wait
// window's "Force logoff" gets it; bob's poll warns, at most every 20 s.
void DocumentLockMultiUser(const std::wstring& ds) {
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  tcServiceDoubles doubles;
  User anna(ds, L"anna", L"secret");
  User bob(ds, L"bob", L"pw");
  ASSERT_TRUE(anna.Ok() && bob.Ok());
  // Told who is still on, whether nobody can wait or no wait window can
  // be shown.
  for (const bool unattended : {true, false}) {
    SCOPED_TRACE(unattended ? "nobody to wait with" : "no wait window");
    tsScopedStorageWindows noWindow;
    doubles.messages->shown.clear();
    tApp()->SetNoUserInteraction(unattended);
    EXPECT_FALSE(anna.io.RequestDocLock());
    tApp()->SetNoUserInteraction(false);
    ASSERT_EQ(1u, doubles.messages->shown.size()) << "the lock given up was told to nobody";
    EXPECT_EQ(L"The document was not locked: these users are still logged on: bob. It can be locked once they have "
              L"logged off.",
              doubles.messages->shown[0].text);
    EXPECT_FALSE(anna.io.CheckDocLock());
    EXPECT_EQ(1, CountRows(ds, L"info", "database_lock_user_id = 0")) << "given back";
  }
  doubles.messages->shown.clear();

  // A window that presses "Force logoff" on its first pass.
  struct Window : tcDocLockWindow {
    tsForceLogoff force;
    std::vector<std::vector<std::wstring>> shown;
    int passes = 0;
    void SetNames(const std::vector<std::wstring>& n) override { shown.push_back(n); }
    bool IsClosed() const override { return passes > 20; }
    void Pause(int) override {
      if (passes++ == 0) force.run(shown.back());
    }
  };
  Window* window = nullptr;
  tsScopedStorageWindows storage;
  storage->docLockWindow = [&](tsForceLogoff f) {
    window = new Window;
    window->force = f;
    return window;
  };
  // Bob holds an entry: a logon forced off gives its check-outs back.
  tcCheckout held;
  ASSERT_TRUE(bob.Checkout(102, held));
  doubles.messages->answer = wxYES;
  const bool locked = anna.io.RequestDocLock();
  storage->docLockWindow = nullptr;
  ASSERT_TRUE(locked);
  EXPECT_TRUE(anna.io.CheckDocLock());
  ASSERT_EQ(1u, doubles.messages->asked.size()) << "the force-logoff question";
  EXPECT_EQ(1, CountRows(ds, L"users", "user_id = 2 AND loggedin = 0"));
  EXPECT_EQ(0, CountRows(ds, L"checkouts", "user_id = 2")) << "the stale logon's check-outs went with it";

  // Bob's polls go on, with the warning naming anna at most every 20 s.
  doubles.messages->shown.clear();
  ASSERT_TRUE(bob.Poll());
  ASSERT_EQ(1u, doubles.messages->shown.size());
  EXPECT_NE(std::wstring::npos, doubles.messages->shown[0].text.find(L"(by user: anna)"));
  bob.clock += 10000;
  ASSERT_TRUE(bob.Poll());
  EXPECT_EQ(1u, doubles.messages->shown.size());
  bob.clock += 11000;
  ASSERT_TRUE(bob.Poll());
  EXPECT_EQ(2u, doubles.messages->shown.size());

  // A third user opening while anna holds the lock and is logged on.
  {
    tcServiceDoubles quiet;
    User carl(ds, L"bob", L"pw");
    EXPECT_EQ(-1, carl.loaded);
    EXPECT_NE(std::wstring::npos, carl.Errors().find(L"Loading database info failed")) << carl.Errors();
  }
  ASSERT_TRUE(anna.io.RequestDocUnlock());
  EXPECT_FALSE(anna.io.CheckDocLock());
  EXPECT_EQ(1, CountRows(ds, L"info", "database_lock_user_id = 0"));
}

// The structure and styles are written only by a user with the right to
// change them ("Edit structure and styles"): bob, who lacks it, saves a new
// entity and a changed style with an entry's change; the entry is stored,
// the structure and styles are not (the tables and a third session show
// them as they were), bob is told, and his window keeps them changed. The
// same save by anna, who has the right, stores them.
void StructureIsSavedOnlyWithItsRight(const std::wstring& ds) {
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  tcServiceDoubles doubles;
  struct tsCase {
    const wchar_t *user, *password, *entity;
    bool stored;
  } const cases[] = {{L"bob", L"pw", L"bobs", false}, {L"anna", L"secret", L"annas", true}};
  for (const tsCase& c : cases) {
    SCOPED_TRACE(std::wstring(c.user));
    User u(ds, c.user, c.password);
    ASSERT_TRUE(u.Ok()) << u.Errors();
    tcCheckout status;
    ASSERT_TRUE(u.Checkout(102, status)) << u.Errors();
    u.SetNote(102, c.entity);
    u.doc.GetDTD()->AddEntity(c.entity, L"x");
    u.doc.m_cStructureChanged = 1;
    u.doc.GetStyleSet(0)->FindElementStyle(4)->sFont = c.entity;
    u.doc.m_cStylesChanged = 1;
    tcTestReporter reporter;
    u.io.SetReporter(&reporter);
    ASSERT_EQ(0, u.Save()) << u.Errors();
    u.io.SetReporter(nullptr);
    const bool told = WarningsOf(reporter).find(L"The changes to the structure and styles were not saved: your user "
                                                L"does not have the right \"Edit structure and styles\"") !=
                      std::wstring::npos;
    EXPECT_EQ(!c.stored, told) << wxString(WarningsOf(reporter));
    EXPECT_EQ(c.stored ? 0 : 1, u.doc.m_cStructureChanged + 0) << "kept marked in the window";
    EXPECT_EQ(c.stored ? 0 : 1, u.doc.m_cStylesChanged + 0);
    EXPECT_EQ(c.stored ? 1 : 0, CountRows(ds, L"entities", wxString::Format("entity = '%ls'", c.entity)));
    User reader(ds, L"bob", L"pw");
    ASSERT_TRUE(reader.Ok()) << reader.Errors();
    bool invalidated = false;
    ASSERT_TRUE(reader.io.LoadEntry(reader.Entry(102), invalidated));
    EXPECT_EQ(c.entity, reader.Entry(102)->GetChild(0)->GetAttributeSByID(3)) << "the entry is stored";
    EXPECT_EQ(c.stored, reader.doc.GetDTD()->FindEntity(c.entity) != nullptr);
    EXPECT_EQ(c.stored, reader.doc.GetStyleSet(0)->FindElementStyle(4)->sFont == c.entity);
  }
}

// An entry holding a field of a structure change the save does not write
// is not written either: its rows would name an element type or attribute
// the stored structure lacks, and every session reading it (this one's too,
// at its next opening) would lose those fields with a load error. bob, who
// may not edit the structure, takes in what an import brings (a new field
// under the entry, a new attribute of the senses) into two entries and
// changes a third's note: the third is stored; the other two stay changed
// in his window, and he is told; a reader finds them as they were. anna's
// same save stores all three, and a reader finds the new fields.
void EntriesOfARefusedStructureChangeAreNotWritten(const std::wstring& ds) {
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  ASSERT_NO_FATAL_FAILURE(SetLackingPrivileges(ds, 2, L"100"));  // bob
  tcServiceDoubles doubles;
  for (const tsAccount& c : kBobThenAnna) {
    SCOPED_TRACE(std::wstring(c.user));
    User u(ds, c.user, c.password);
    ASSERT_TRUE(u.Ok()) << u.Errors();
    tcCheckout status;
    for (uint32_t id : {100u, 101u, 102u}) ASSERT_TRUE(u.Checkout(id, status)) << u.Errors();
    const int childrenOf100 = u.Entry(100)->GetNumChildren();
    tcElement* usage = tEnsureElementExists(&u.doc, L"Usage");
    ASSERT_TRUE(usage);
    ASSERT_TRUE(AddElementChild(&u.doc, u.Entry(100)->GetElement(), usage, CHILD_ZEROORMORE, 0));
    tcAttribute* text = tCreateAttribute(&u.doc, usage, L"Text");
    tcNode* sense = u.Entry(101)->GetChild(0);
    tcAttribute* reg = tCreateAttribute(&u.doc, sense->GetElement(), L"Register");
    ASSERT_TRUE(text && reg);
    tcNode* node = u.doc.AllocateElementByID(usage->GetID());
    ASSERT_TRUE(node);
    u.Entry(100)->AddChildLast(node);
    node->SetAttributeS(text, L"formal");
    u.Entry(100)->SetChanged(true, false);
    sense->SetAttributeS(reg, L"slang");
    u.Entry(101)->SetChanged(true, false);
    u.SetNote(102, c.user);
    ASSERT_TRUE(u.doc.m_cStructureChanged);
    bool saved = false;
    const std::wstring warnings = u.SaveTold(saved);
    ASSERT_TRUE(saved) << u.Errors();
    const bool told = warnings.find(L"These entries hold fields of the changed structure, which was not saved: "
                                    L"they were not saved either; they are kept in this window.") !=
                      std::wstring::npos;
    EXPECT_EQ(!c.everyRight, told) << wxString(warnings);
    EXPECT_EQ(!c.everyRight, u.Entry(100)->HasChanged()) << "kept changed in the window";
    EXPECT_EQ(!c.everyRight, u.Entry(101)->HasChanged());
    EXPECT_FALSE(u.Entry(102)->HasChanged()) << "an entry of the stored structure is saved";

    User reader(ds, L"anna", L"secret");
    ASSERT_TRUE(reader.Ok()) << reader.Errors();
    bool invalidated = false;
    for (uint32_t id : {100u, 101u, 102u}) ASSERT_TRUE(reader.io.LoadEntry(reader.Entry(id), invalidated));
    EXPECT_TRUE(reader.io.GetLoadErrors().empty()) << wxString(reader.Errors());
    EXPECT_EQ(std::wstring(c.user), reader.Entry(102)->GetChild(0)->GetAttributeSByID(3));
    tcNode* stored = reader.Entry(100);
    EXPECT_EQ(childrenOf100 + (c.everyRight ? 1 : 0), stored->GetNumChildren());
    const tcAttribute* storedReg = reader.Entry(101)->GetChild(0)->GetElement()->FindAttributeByName(L"Register");
    EXPECT_EQ(c.everyRight, storedReg != nullptr);
    if (c.everyRight && storedReg) {
      EXPECT_EQ(L"slang", reader.Entry(101)->GetChild(0)->GetAttributeS(storedReg));
      EXPECT_EQ(L"formal", stored->GetChild(childrenOf100)->GetAttributeSByName(L"Text"));
    }
  }
}

// The document server's save of the entries a client stored writes no
// structure: an entry holding a field of the window's structure change,
// not saved yet, waits for the window's own save, which writes both (until
// then it stays changed in the window, and the window's user is told).
void ASaveOfSomeEntriesWaitsForTheirStructure(const std::wstring& ds) {
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  tcServiceDoubles doubles;
  User anna(ds, L"anna", L"secret");
  ASSERT_TRUE(anna.Ok()) << anna.Errors();
  tcCheckout status;
  for (uint32_t id : {100u, 102u}) ASSERT_TRUE(anna.Checkout(id, status)) << anna.Errors();
  const int childrenOf100 = anna.Entry(100)->GetNumChildren();
  tcElement* usage = tEnsureElementExists(&anna.doc, L"Usage");
  ASSERT_TRUE(usage);
  anna.doc.m_cStructureChanged = 1;  // as the importers mark it
  tcNode* node = anna.doc.AllocateElementByID(usage->GetID());
  ASSERT_TRUE(node);
  anna.Entry(100)->AddChildLast(node);
  anna.Entry(100)->SetChanged(true, false);
  anna.SetNote(102, L"stored alone");
  tcTestReporter reporter;
  anna.io.SetReporter(&reporter);
  std::vector<tcEntry*> saved;
  ASSERT_EQ(0, anna.io.SaveEntries({100, 102}, saved)) << anna.Errors();
  anna.io.SetReporter(nullptr);
  EXPECT_NE(std::wstring::npos, WarningsOf(reporter).find(L"These entries hold fields of the changed structure"))
      << wxString(WarningsOf(reporter));
  EXPECT_TRUE(anna.Entry(100)->HasChanged()) << "waits in the window";
  EXPECT_FALSE(anna.Entry(102)->HasChanged());
  bool invalidated = false;
  {
    User reader(ds, L"bob", L"pw");
    ASSERT_TRUE(reader.Ok()) << reader.Errors();
    for (uint32_t id : {100u, 102u}) ASSERT_TRUE(reader.io.LoadEntry(reader.Entry(id), invalidated));
    EXPECT_TRUE(reader.io.GetLoadErrors().empty()) << wxString(reader.Errors());
    EXPECT_EQ(childrenOf100, reader.Entry(100)->GetNumChildren());
    EXPECT_EQ(L"stored alone", reader.Entry(102)->GetChild(0)->GetAttributeSByID(3));
  }
  ASSERT_EQ(0, anna.Save()) << anna.Errors();
  User reader(ds, L"bob", L"pw");
  ASSERT_TRUE(reader.Ok()) << reader.Errors();
  ASSERT_TRUE(reader.io.LoadEntry(reader.Entry(100), invalidated));
  EXPECT_TRUE(reader.io.GetLoadErrors().empty()) << wxString(reader.Errors());
  EXPECT_EQ(childrenOf100 + 1, reader.Entry(100)->GetNumChildren()) << "stored with its structure";
}

// Entries are written only by a user whose account may add, change or
// delete them. bob, given no entry rights, changes an entry, adds one and
// deletes one around the window's refusals (as a tool that does not ask
// would): the save writes none of it, tells him, and keeps his change and
// his new entry in his window; a third session reads the entries as they
// were. anna, with every right, stores the same changes.
void EntriesAreSavedOnlyWithTheirRights(const std::wstring& ds) {
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  ASSERT_NO_FATAL_FAILURE(SetLackingPrivileges(ds, 2, L"100,300,301,302"));  // bob
  tcServiceDoubles doubles;
  struct tsCase {
    const wchar_t *user, *password, *note, *headword;
    bool stored;
  } const cases[] = {{L"bob", L"pw", L"bobs", L"bobs-new", false}, {L"anna", L"secret", L"annas", L"annas-new", true}};
  for (const tsCase& c : cases) {
    SCOPED_TRACE(std::wstring(c.user));
    User u(ds, c.user, c.password);
    ASSERT_TRUE(u.Ok()) << u.Errors();
    bool invalidated = false;
    ASSERT_TRUE(u.io.LoadEntry(u.Entry(102), invalidated)) << u.Errors();
    u.SetNote(102, c.note);
    tcEntry* fresh = u.NewEntry(c.headword);
    ASSERT_TRUE(fresh);
    tcEntry* gone = u.Entry(101);
    ASSERT_TRUE(gone);
    u.doc.DeleteTreeFromDoc(gone);
    u.doc.DeleteTreeFromMem(gone);
    bool saved = false;
    const std::wstring warnings = u.SaveTold(saved);
    ASSERT_TRUE(saved) << u.Errors();
    EXPECT_EQ(!c.stored, warnings.find(L"Your user account may not add or change these entries: they were not "
                                       L"saved; they are kept in this window. [") != std::wstring::npos)
        << wxString(warnings);
    EXPECT_EQ(!c.stored, warnings.find(L"Your user account may not delete entries: these entries were not "
                                       L"deleted from the database") != std::wstring::npos)
        << wxString(warnings);
    EXPECT_EQ(!c.stored, u.Entry(102)->HasChanged()) << "kept changed in the window";
    EXPECT_EQ(!c.stored, fresh->IsNew());
    EXPECT_EQ(c.stored ? 1 : 0, CountRows(ds, L"entries", "node_id = 101 AND deleted = 1"));
    User reader(ds, L"bob", L"pw");
    ASSERT_TRUE(reader.Ok()) << reader.Errors();
    ASSERT_TRUE(reader.io.LoadEntry(reader.Entry(102), invalidated));
    EXPECT_EQ(c.stored, reader.Entry(102)->GetChild(0)->GetAttributeSByID(3) == c.note);
    EXPECT_EQ(c.stored, reader.doc.GetSection(0)->EntryExists(c.headword));
    EXPECT_EQ(c.stored, reader.Entry(101) == nullptr);
  }
}

// Runs each of n cases for bob and then for anna, each run on a database
// of its own under a prefix of its own (source).
void ForBobThenAnna(const std::wstring& ds, size_t n,
                    const std::function<void(size_t, const tsAccount&, const std::wstring& source)>& run) {
  int prefix = 0;
  for (size_t i = 0; i < n; ++i) {
    for (const tsAccount& a : kBobThenAnna) {
      SCOPED_TRACE(std::wstring(a.user));
      run(i, a, ds + std::to_wstring(prefix++) + L"_");
    }
  }
}

// One change saved in a session of the account on a fresh copy of the
// fixture under source, bob with the field rights given: the entries in
// load read first, the change made and the entry it returns marked changed
// and saved. A refused change (told: what the warning names the entry by,
// "bank (Sense/Note)") leaves the entry out of the save with the warning,
// kept changed in the window; one not refused gets no such warning and
// is no longer marked changed, also one not in memory.
void SaveOneChange(const std::wstring& source, const wchar_t* rights, const tsAccount& a,
                   const std::vector<uint32_t>& load, const std::function<tcEntry*(User&)>& change,
                   const std::wstring& told) {
  const wchar_t* const kTold = L"These entries change a field your user account may not see or edit: they were not "
                               L"saved; they are kept in this window. [";
  ASSERT_NO_FATAL_FAILURE(WriteFixture(source));
  ASSERT_NO_FATAL_FAILURE(SetFieldRights(source, 2, rights));
  const bool refused = !told.empty();
  User u(source, a.user, a.password);
  ASSERT_TRUE(u.Ok()) << u.Errors();
  bool invalidated = false;
  for (uint32_t id : load) ASSERT_TRUE(u.io.LoadEntry(u.Entry(id), invalidated)) << u.Errors();
  tcEntry* changed = change(u);
  changed->SetChanged(true, false);
  bool saved = false;
  const std::wstring warnings = u.SaveTold(saved);
  ASSERT_TRUE(saved) << u.Errors();
  const size_t at = warnings.find(kTold);
  EXPECT_EQ(refused, at != std::wstring::npos) << wxString(warnings);
  if (refused && at != std::wstring::npos)
    EXPECT_NE(std::wstring::npos, warnings.find(told + L"]", at)) << wxString(warnings);
  EXPECT_EQ(refused, changed->HasChanged()) << (refused ? "kept changed in the window" : "saved, not marked changed");
}

// A field is written only by a user whose account may see and edit it,
// whatever changed it in his window (an import, a tool, an undo, made
// around the attribute pane's refusal): bob may see the senses' notes and
// the part of speech but not edit them. Each change below is made in his
// session and saved; one that would change what the database holds of
// such a field leaves its entry out, kept changed in his window with a
// warning naming the field, and a second session reads the entry as it
// was; his changes of other fields are stored, and so is every change of
// anna's, who has every right.
void FieldsAreSavedOnlyWithTheRightToEditThem(const std::wstring& ds) {
  tcServiceDoubles doubles;
  auto sense = [](User& u, uint32_t entry) { return u.Entry(entry)->GetChild(0); };
  auto newSense = [](User& u, const wchar_t* note) {
    tcNode* n = u.doc.AllocateElementByID(5);
    if (note) n->SetAttributeSByID(3, note);
    return n;
  };
  struct tsCase {
    const wchar_t* what;
    std::function<tcEntry*(User&)> change;  // the entry changed
    const wchar_t* field;                   // the field it would change; null: bob may
    std::function<bool(User&)> stored;      // whether the reader sees the change
  } const cases[] = {
      {L"a text beside a note",
       [](User& u) {
         static_cast<tcText*>(u.Entry(100)->GetChild(1)->GetChild(0))->SetText(L"a bank for money");
         return u.Entry(100);
       },
       nullptr,
       [](User& u) {
         return static_cast<tcText*>(u.Entry(100)->GetChild(1)->GetChild(0))->GetTextW() == L"a bank for money";
       }},
      {L"a note changed",
       [&](User& u) {
         sense(u, 100)->SetAttributeSByID(3, L"changed");
         return u.Entry(100);
       },
       L"Sense/Note", [&](User& u) { return sense(u, 100)->GetAttributeSByID(3) == L"changed"; }},
      // The field rights a save asks are the user's row as stored: a copy
      // of him without them (a tool that changes the users without asking)
      // changes nothing.
      {L"a note changed by a session that dropped its own field rights",
       [&](User& u) {
         u.doc.GetUserManager()->GetCurrentUser()->ClearAttrPrivileges();
         sense(u, 100)->SetAttributeSByID(3, L"changed");
         return u.Entry(100);
       },
       L"Sense/Note", [&](User& u) { return sense(u, 100)->GetAttributeSByID(3) == L"changed"; }},
      {L"a sense holding a note removed",
       [&](User& u) {
         u.doc.DeleteTreeFromMem(sense(u, 100));
         return u.Entry(100);
       },
       L"Sense/Note", [](User& u) { return u.Entry(100)->GetNumChildren() == 2; }},
      {L"a sense bringing a note",
       [&](User& u) {
         u.Entry(101)->AddChildLast(newSense(u, L"planted"));
         return u.Entry(101);
       },
       L"Sense/Note", [](User& u) { return u.Entry(101)->GetNumChildren() == 2; }},
      {L"a sense without one",
       [&](User& u) {
         u.Entry(101)->AddChildLast(newSense(u, nullptr));
         return u.Entry(101);
       },
       nullptr, [](User& u) { return u.Entry(101)->GetNumChildren() == 2; }},
      {L"a part of speech changed",
       [](User& u) {
         u.Entry(100)->SetAttributeS(u.doc.GetDTD()->FindAttribute(4, 7), L"verb");
         return u.Entry(100);
       },
       L"Lemma/POS", [](User& u) { return u.Entry(100)->GetAttributeSByID(7) == L"verb"; }},
      {L"a new entry bringing a note",
       [&](User& u) {
         tcEntry* e = u.NewEntry(L"cherry");
         e->AddChildLast(newSense(u, L"planted"));
         return e;
       },
       L"Sense/Note", [](User& u) { return u.doc.GetSection(0)->EntryExists(L"cherry"); }},
      {L"a new entry without one",
       [&](User& u) {
         tcEntry* e = u.NewEntry(L"cherry");
         e->AddChildLast(newSense(u, nullptr));
         return e;
       },
       nullptr, [](User& u) { return u.doc.GetSection(0)->EntryExists(L"cherry"); }},
  };
  ForBobThenAnna(ds, std::size(cases), [&](size_t i, const tsAccount& a, const std::wstring& source) {
    const tsCase& c = cases[i];
    SCOPED_TRACE(c.what);
    const bool refused = c.field && !a.everyRight;
    ASSERT_NO_FATAL_FAILURE(SaveOneChange(source, L"5:3:2;4:7:2", a, {100u, 101u}, c.change,
                                          refused ? std::wstring(L" (") + c.field + L")" : std::wstring()));
    User reader(source, L"anna", L"secret");
    ASSERT_TRUE(reader.Ok()) << reader.Errors();
    bool invalidated = false;
    for (uint32_t id : {100u, 101u}) ASSERT_TRUE(reader.io.LoadEntry(reader.Entry(id), invalidated));
    EXPECT_EQ(!refused, c.stored(reader));
    EXPECT_TRUE(reader.io.GetLoadErrors().empty()) << wxString(reader.Errors());
  });
}

// An entry's headword and homonym number stand in its header (the entries
// table), not in its rows, and are saved as its other fields: only by a
// user whose account may see and edit them. bob may see them but not edit
// them (in the last case not see the headword either); each change below
// is made in his session around the windows' refusal and saved. One that
// would change the stored header leaves its entry out, kept changed in his
// window with a warning naming the entry (by its id where he may not see
// its headword) and the field, and a second session reads the header as
// it was; an entry whose header is as stored is saved, also one not in
// memory, of which a save writes the number alone. anna's changes are all
// stored.
void HeadwordsAreSavedOnlyWithTheRightToEditThem(const std::wstring& ds) {
  tcServiceDoubles doubles;
  struct tsCase {
    const wchar_t* what;
    const wchar_t* rights;
    uint32_t entry;
    bool load;                               // its content read first
    std::function<void(tcEntry*)> change;
    const wchar_t* told;                     // "name (field)" in bob's warning; null: bob may
    std::function<bool(tcEntry*)> stored;    // whether the reader sees the change
  } const cases[] = {
      {L"a headword changed", L"4:1:2;4:6:2", 100, true, [](tcEntry* e) { e->SetLemmaSign(L"shore"); },
       L"shore (Lemma/LemmaSign)", [](tcEntry* e) { return e->GetLemmaSignL() == L"shore"; }},
      {L"a homonym number changed", L"4:1:2;4:6:2", 101, true, [](tcEntry* e) { e->SetHomNum(5); },
       L"bank (Lemma/HomNum)", [](tcEntry* e) { return e->GetHomNum() == 5; }},
      {L"a number dropped", L"4:1:2;4:6:2", 101, true, [](tcEntry* e) { e->SetHomNum(0); }, L"bank (Lemma/HomNum)",
       [](tcEntry* e) { return e->GetHomNum() == 0; }},
      {L"the number of an entry not in memory", L"4:1:2;4:6:2", 102, false, [](tcEntry* e) { e->SetHomNum(3); },
       L"apple (Lemma/HomNum)", [](tcEntry* e) { return e->GetHomNum() == 3; }},
      {L"an entry not in memory, its number as stored", L"4:1:2;4:6:2", 102, false, [](tcEntry*) {}, nullptr,
       [](tcEntry* e) { return e->GetHomNum() == 0; }},
      {L"another field, the header as stored", L"4:1:2;4:6:2", 100, true,
       [](tcEntry* e) { e->SetAttributeSByID(7, L"verb"); }, nullptr,
       [](tcEntry* e) { return e->GetAttributeSByID(7) == L"verb"; }},
      {L"a hidden headword changed", L"4:1:0", 100, true, [](tcEntry* e) { e->SetLemmaSign(L"shore"); },
       L"(100) (Lemma/LemmaSign)", [](tcEntry* e) { return e->GetLemmaSignL() == L"shore"; }},
  };
  ForBobThenAnna(ds, std::size(cases), [&](size_t i, const tsAccount& a, const std::wstring& source) {
    const tsCase& c = cases[i];
    SCOPED_TRACE(c.what);
    const bool refused = c.told && !a.everyRight;
    const auto change = [&c](User& u) {
      tcEntry* e = u.Entry(c.entry);
      c.change(e);
      return e;
    };
    ASSERT_NO_FATAL_FAILURE(SaveOneChange(source, c.rights, a,
                                          c.load ? std::vector<uint32_t>{c.entry} : std::vector<uint32_t>{}, change,
                                          refused ? c.told : L""));
    User reader(source, L"anna", L"secret");
    ASSERT_TRUE(reader.Ok()) << reader.Errors();
    bool invalidated = false;
    ASSERT_TRUE(reader.io.LoadEntry(reader.Entry(c.entry), invalidated));
    EXPECT_EQ(!refused, c.stored(reader.Entry(c.entry)));
  });
}

// The administrator's session gives bob the privileges or takes them and
// saves the users.
void SetBobsRights(User& admin, std::initializer_list<int> privileges, bool on) {
  tcUser* u = admin.doc.GetUserManager()->FindUserByName(L"bob");
  ASSERT_TRUE(u);
  for (int privilege : privileges)
    if (on)
      u->SetPrivilege(privilege);
    else
      u->RemovePrivilege(privilege);
  admin.doc.m_cUsersChanged = 1;
  ASSERT_EQ(0, admin.Save()) << admin.Errors();
}

// A user demoted while his session is open loses the rights at his next
// save, also when his session has not polled since: anna takes from bob
// the rights to edit the structure and the entries and saves; bob's save
// of a new entity and a changed entry, made with the rights he had, writes
// neither, and he is told of both.
void ADemotedUserSavesWithTheRightsHeHasNow(const std::wstring& ds) {
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  tcServiceDoubles doubles;
  // anna sets bob's rights, as an administrator does, in a session of her own.
  auto setBobsRights = [&](bool on) {
    User anna(ds, L"anna", L"secret");
    ASSERT_TRUE(anna.Ok()) << anna.Errors();
    SetBobsRights(anna, {PRIV_STRUCTURE, PRIV_EDITENTRIES}, on);
  };
  ASSERT_NO_FATAL_FAILURE(setBobsRights(true));
  User bob(ds, L"bob", L"pw");
  ASSERT_TRUE(bob.Ok()) << bob.Errors();
  ASSERT_TRUE(tUserHasPrivilege(PRIV_STRUCTURE, &bob.doc));
  ASSERT_TRUE(tCanEditEntries(&bob.doc));
  bool invalidated = false;
  ASSERT_TRUE(bob.io.LoadEntry(bob.Entry(102), invalidated)) << bob.Errors();
  ASSERT_NO_FATAL_FAILURE(setBobsRights(false));
  bob.SetNote(102, L"demoted");
  bob.doc.GetDTD()->AddEntity(L"demoted", L"x");
  bob.doc.m_cStructureChanged = 1;
  bool saved = false;
  const std::wstring warnings = bob.SaveTold(saved);
  ASSERT_TRUE(saved) << bob.Errors();
  for (const wchar_t* told : {L"The changes to the structure and styles were not saved",
                              L"Your user account may not add or change these entries"})
    EXPECT_NE(std::wstring::npos, warnings.find(told)) << wxString(warnings);
  EXPECT_EQ(0, CountRows(ds, L"entities", "entity = 'demoted'"));
  User reader(ds, L"anna", L"secret");
  ASSERT_TRUE(reader.Ok()) << reader.Errors();
  ASSERT_TRUE(reader.io.LoadEntry(reader.Entry(102), invalidated));
  EXPECT_NE(L"demoted", reader.Entry(102)->GetChild(0)->GetAttributeSByID(3));
}

// A deletion the save may not write leaves the entry in the database for
// everyone, and so in the window of the user who deleted it: after his save
// it is back there as stored, in its place among its homonyms, and the
// warning names it. bob deletes "bank 2" (101) without the right to
// delete entries: once around the window's refusal with the entry read,
// once checked out while he had the right, which anna then takes from him.
void ARefusedDeletionIsBackInTheWindow(const std::wstring& ds) {
  struct tsCase {
    const char* prefix;
    const char* what;
    bool hadTheRight;
  } const cases[] = {{"rd_", "without the right", false}, {"rt_", "the right taken meanwhile", true}};
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::wstring source = ds + std::wstring(c.prefix, c.prefix + strlen(c.prefix));
    ASSERT_NO_FATAL_FAILURE(WriteFixture(source));
    tcServiceDoubles doubles;
    User anna(source, L"anna", L"secret");
    ASSERT_TRUE(anna.Ok()) << anna.Errors();
    // anna sets bob's right to delete entries, as an administrator does.
    if (c.hadTheRight) ASSERT_NO_FATAL_FAILURE(SetBobsRights(anna, {PRIV_DELETEENTRIES}, true));
    User bob(source, L"bob", L"pw");
    ASSERT_TRUE(bob.Ok()) << bob.Errors();
    ASSERT_EQ(c.hadTheRight, tCanDeleteEntries(&bob.doc));
    bool invalidated = false;
    tcCheckout status;
    if (c.hadTheRight)
      ASSERT_TRUE(bob.Checkout(101, status)) << bob.Errors();
    else
      ASSERT_TRUE(bob.io.LoadEntry(bob.Entry(101), invalidated)) << bob.Errors();
    tcEntry* gone = bob.Entry(101);
    bob.doc.DeleteTreeFromDoc(gone);
    bob.doc.DeleteTreeFromMem(gone);
    if (c.hadTheRight) ASSERT_NO_FATAL_FAILURE(SetBobsRights(anna, {PRIV_DELETEENTRIES}, false));
    bool saved = false;
    const std::wstring told = bob.SaveTold(saved);
    ASSERT_TRUE(saved) << bob.Errors();
    EXPECT_NE(std::wstring::npos, told.find(L"Your user account may not delete entries: these entries were not "
                                            L"deleted from the database, where the others still have them; they "
                                            L"are back in this window as stored. [bank]"))
        << wxString(told);
    EXPECT_EQ(1, CountRows(source, L"entries", "node_id = 101 AND deleted = 0"));
    tcEntry* back = bob.Entry(101);
    ASSERT_TRUE(back) << "back in bob's window";
    tcLanguage* english = bob.doc.GetSection(0);
    EXPECT_EQ(english, back->GetParent());
    ASSERT_EQ(3, english->GetNumEntries());
    EXPECT_EQ(back, english->GetEntry(2)) << "after bank 1, where it was";
    EXPECT_EQ(L"bank", back->GetLemmaSignL());
    EXPECT_EQ(2, back->GetHomNum());
    EXPECT_EQ(1, english->GetEntry(1)->GetHomNum()) << "bank 1 keeps its number";
    EXPECT_FALSE(back->IsNew() || back->HasChanged()) << "as stored, nothing to save";
    EXPECT_EQ(0, bob.doc.GetNumDeleted());
    EXPECT_FALSE(bob.io.HoldsCheckout(101));
    EXPECT_EQ(0, CountRows(source, L"checkouts", "node_id = 101"));
    // Its content is read as stored when it is shown.
    ASSERT_TRUE(bob.io.LoadEntry(back, invalidated)) << bob.Errors();
    ASSERT_EQ(1, back->GetNumChildren());
    EXPECT_EQ(131u, back->GetChild(0)->GetID());
    // Nothing is left for the next save, which tells of no deletion.
    const std::wstring again = bob.SaveTold(saved);
    EXPECT_TRUE(saved) << bob.Errors();
    EXPECT_EQ(std::wstring::npos, again.find(L"may not delete")) << wxString(again);
    EXPECT_EQ(1, CountRows(source, L"entries", "node_id = 101 AND deleted = 0"));
    ASSERT_TRUE(anna.Poll());
    EXPECT_TRUE(anna.Entry(101)) << "the others still have it";
  }
}

// The users and their rights are written only by a user who may manage
// users: bob, given that right no more, gives anna's export right away (as
// the stress tester's users action does) with an entry's change; the entry
// is stored, the users are not, bob is told and his window keeps them
// marked. The same change by anna, who has the right, is stored.
void UsersAreSavedOnlyWithTheRightToManageThem(const std::wstring& ds) {
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  ASSERT_NO_FATAL_FAILURE(SetLackingPrivileges(ds, 2, L"100,200,302"));  // bob
  tcServiceDoubles doubles;
  // bob first, then anna: each takes anna's export right and notes 102.
  for (const bool mayManage : {false, true}) {
    const std::wstring note = mayManage ? L"by anna" : L"by bob";
    SCOPED_TRACE(note);
    User saver(ds, mayManage ? L"anna" : L"bob", mayManage ? L"secret" : L"pw");
    ASSERT_TRUE(saver.Ok()) << saver.Errors();
    bool invalidated = false, saved = false;
    ASSERT_TRUE(saver.io.LoadEntry(saver.Entry(102), invalidated)) << saver.Errors();
    saver.SetNote(102, note.c_str());
    saver.doc.GetUserManager()->FindUserByName(L"anna")->RemovePrivilege(PRIV_EXPORT);
    saver.doc.m_cUsersChanged = 1;
    const std::wstring warnings = saver.SaveTold(saved);
    ASSERT_TRUE(saved) << saver.Errors();
    EXPECT_EQ(!mayManage, warnings.find(L"Your changes to the users were not saved: changing them takes the right "
                                        L"\"Manage users and lock the document\"") != std::wstring::npos)
        << wxString(warnings);
    EXPECT_EQ(!mayManage, saver.doc.m_cUsersChanged != 0) << "kept marked in the window";
    User reader(ds, L"bob", L"pw");
    ASSERT_TRUE(reader.Ok()) << reader.Errors();
    ASSERT_TRUE(reader.io.LoadEntry(reader.Entry(102), invalidated));
    EXPECT_EQ(note, reader.Entry(102)->GetChild(0)->GetAttributeSByID(3)) << "the entry is stored";
    EXPECT_EQ(!mayManage, reader.doc.GetUserManager()->FindUserByName(L"anna")->HasPrivilege(PRIV_EXPORT));
  }
}

// Every change a session makes of what a shared termbase stores beside the
// scripts, by the route that stores it (a save, or the IO's own request):
// the users and their rights (a save, and the IO's call that writes them
// alone), the structure, the styles, the cross-reference types, the sort
// methods, the sections' record, the plug-in blocks, the document's
// properties, the document lock (which takes two rights), a forced log-off,
// a check-out, and the entries changed, added and deleted. bob, as a
// reader without any right, without just the route's right(s), demoted
// to that by another session after he opened, or with his row marked
// deleted since, is refused: nothing of it is stored (a session of anna's
// reads it as it was), and he is told through his reporter; anna, who has
// the rights, stores the same change, unwarned.
void EveryStoredChangeTakesItsRight(const std::wstring& base) {
  tcServiceDoubles doubles;
  const std::wstring kStructure = L"The changes to the structure and styles were not saved";
  const std::wstring kEntries = L"Your user account may not add or change these entries";
  const tGUID kBlock = tGUIDFromString(L"{6f1c2a4e-93b1-4c55-8d0e-1a2b3c4d5e6f}");
  auto mark = [](int n) { return L"mark" + std::to_wstring(n); };
  auto saved = [](User& u) { return u.Save() == 0; };
  struct tsRoute {
    const char* what;
    const wchar_t* right;  // the privileges the route takes that bob lacks
    std::wstring told;
    bool callRefused;      // the call itself answers false (a request)
    std::function<bool(User&, const std::wstring& ds, int n)> change;
    std::function<bool(User& reader, const std::wstring& ds, int n)> stored;
  };
  const tsRoute routes[] = {
      {"the users, saved", L"200", L"Your changes to the users were not saved", false,
       [&](User& u, const std::wstring&, int n) {
         u.doc.GetUserManager()->FindUserByName(L"anna")->SetNotes(mark(n));
         u.doc.m_cUsersChanged = 1;
         return saved(u);
       },
       [&](User& r, const std::wstring&, int n) {
         return r.doc.GetUserManager()->FindUserByName(L"anna")->GetNotes() == mark(n);
       }},
      {"the users, written alone", L"200", L"Your changes to the users were not saved", true,
       [&](User& u, const std::wstring&, int n) {
         u.doc.GetUserManager()->FindUserByName(L"anna")->SetNotes(mark(n));
         u.doc.m_cUsersChanged = 1;
         return u.io.SaveUsers();
       },
       [&](User& r, const std::wstring&, int n) {
         return r.doc.GetUserManager()->FindUserByName(L"anna")->GetNotes() == mark(n);
       }},
      {"the structure", L"100", kStructure, false,
       [&](User& u, const std::wstring&, int n) {
         u.doc.GetDTD()->AddEntity(mark(n), L"x");
         u.doc.m_cStructureChanged = 1;
         return saved(u);
       },
       [&](User& r, const std::wstring&, int n) { return r.doc.GetDTD()->FindEntity(mark(n)) != nullptr; }},
      {"the styles", L"100", kStructure, false,
       [&](User& u, const std::wstring&, int n) {
         u.doc.GetStyleSet(0)->FindElementStyle(4)->sFont = mark(n);
         u.doc.m_cStylesChanged = 1;
         return saved(u);
       },
       [&](User& r, const std::wstring&, int n) { return r.doc.GetStyleSet(0)->FindElementStyle(4)->sFont == mark(n); }},
      {"the cross-reference types", L"100", kStructure, false,
       [&](User& u, const std::wstring&, int n) {
         u.doc.GetDTD()->GetRefLabelSet(0)->SetLabel(3, mark(n));
         u.doc.m_cRefTypesChanged = 1;
         return saved(u);
       },
       [&](User& r, const std::wstring&, int n) { return r.doc.GetDTD()->GetRefLabelSet(0)->GetLabel(3) == mark(n); }},
      {"the sort methods", L"100", L"The changes to the document's sort methods were not saved", false,
       [&](User& u, const std::wstring&, int n) {
         u.doc.GetSortMethod(0)->SetName(mark(n));
         u.doc.m_bSortMethodsChanged = true;
         return saved(u);
       },
       [&](User& r, const std::wstring&, int n) { return r.doc.GetSortMethod(0)->GetName() == mark(n); }},
      {"the sections' record", L"100", L"Your changes to the document's properties and scripts were not saved",
       false,
       [&](User& u, const std::wstring&, int n) {
         u.doc.GetSection(0)->SetName(mark(n));
         u.doc.m_cDocumentChanged = 1;
         return saved(u);
       },
       [&](User& r, const std::wstring&, int n) { return r.doc.GetSection(0)->GetName() == mark(n); }},
      {"the plug-in blocks", L"100", L"The changes to the document's plug-in data", false,
       [&](User& u, const std::wstring&, int n) {
         const std::string data = tToUTF8(mark(n));
         u.doc.SetBlock(kBlock, 1, L"notes", data.data(), data.size());
         return saved(u);
       },
       [&](User& r, const std::wstring&, int n) {
         const tcBlock* b = r.doc.GetBlockByID(kBlock, 1);
         return b && std::string(b->data.begin(), b->data.end()) == tToUTF8(mark(n));
       }},
      {"the document's properties", L"100", L"Your changes to the document's properties and scripts were not saved",
       false,
       [&](User& u, const std::wstring&, int n) {
         u.doc.GetProperties()->SetDouble(L"Options", L"Zoom", 1.0 + n / 100.0);
         u.doc.UpdatePropertiesBlock();
         return saved(u);
       },
       [&](User& r, const std::wstring&, int n) {
         return std::abs(r.doc.GetProperties()->GetDouble(L"Options", L"Zoom", 0) - (1.0 + n / 100.0)) < 1e-9;
       }},
      {"the document lock, without the structure right", L"100", tDocLockRefused(), true,
       [&](User& u, const std::wstring&, int) { return u.io.RequestDocLock(); },
       [&](User&, const std::wstring& ds, int) { return CountRows(ds, L"info", "database_lock_user_id <> 0") == 1; }},
      {"the document lock, without the users right", L"200", tDocLockRefused(), true,
       [&](User& u, const std::wstring&, int) { return u.io.RequestDocLock(); },
       [&](User&, const std::wstring& ds, int) { return CountRows(ds, L"info", "database_lock_user_id <> 0") == 1; }},
      {"a forced log-off", L"200", L"Logging other users off needs the user-management privilege", false,
       [&](User& u, const std::wstring& ds, int) {
         // The other account marked as logged on, as a session of it that
         // ended without logging off leaves it.
         const std::wstring other = u.doc.GetUserManager()->GetCurrentUser()->GetName() == L"anna" ? L"bob" : L"anna";
         {
           TableWriter w(ds);
           EXPECT_TRUE(w.Start(L"users")->Update("iWs", L"loggedin", int32_t(7), L"name", other.c_str()));
           w.CommitAll();
         }
         u.io.Users().ForceLogoff({other});
         return true;
       },
       [&](User&, const std::wstring& ds, int) { return CountRows(ds, L"users", "loggedin >= 7") == 0; }},
      {"a check-out", L"301", L"was not checked out: your user account may not edit entries", true,
       [&](User& u, const std::wstring&, int) {
         tcCheckout status;
         return u.Checkout(102, status);
       },
       [&](User&, const std::wstring& ds, int) { return CountRows(ds, L"checkouts", "node_id = 102") == 1; }},
      {"an entry changed", L"301", kEntries, false,
       [&](User& u, const std::wstring&, int n) {
         bool invalidated = false;
         EXPECT_TRUE(u.io.LoadEntry(u.Entry(102), invalidated));
         u.SetNote(102, mark(n).c_str());
         return saved(u);
       },
       [&](User& r, const std::wstring&, int n) {
         bool invalidated = false;
         return r.io.LoadEntry(r.Entry(102), invalidated) && r.Entry(102)->GetChild(0)->GetAttributeSByID(3) == mark(n);
       }},
      {"an entry added", L"300", kEntries, false,
       [&](User& u, const std::wstring&, int n) { return u.NewEntry(mark(n).c_str()) && saved(u); },
       [&](User& r, const std::wstring&, int n) { return r.doc.GetSection(0)->EntryExists(mark(n)); }},
      {"an entry deleted", L"302", L"Your user account may not delete entries", false,
       [&](User& u, const std::wstring&, int) {
         tcEntry* gone = u.Entry(101);
         if (!gone) return false;
         u.doc.DeleteTreeFromDoc(gone);
         u.doc.DeleteTreeFromMem(gone);
         return saved(u);
       },
       [&](User&, const std::wstring& ds, int) { return CountRows(ds, L"entries", "node_id = 101 AND deleted = 1") == 1; }},
  };
  // What becomes of bob's row once his session is open: an administrator's
  // session takes the route's right(s) from him (and stamps the users, as
  // its save does), or another tool marks his row deleted, stamping
  // nothing: his session, with every right in memory, learns of neither
  // before it writes.
  enum teAfterOpen { KEPT, DEMOTED, DELETED };
  struct tsRun {
    const char* who;
    const wchar_t *user, *password;
    bool mayOnly;       // the route's right(s) are the ones bob lacks
    bool hasTheRight;
    teAfterOpen after;
  } const runs[] = {
      {"a reader without any right", L"bob", L"pw", false, false, KEPT},
      {"a user without the route's right", L"bob", L"pw", true, false, KEPT},
      {"a user demoted by another session since he opened", L"bob", L"pw", true, false, DEMOTED},
      {"a user marked deleted since he opened", L"bob", L"pw", false, false, DELETED},
      {"anna, with every right", L"anna", L"secret", false, true, KEPT},
  };
  int n = 0;
  for (const tsRoute& route : routes) {
    SCOPED_TRACE(route.what);
    for (const tsRun& run : runs) {
      SCOPED_TRACE(run.who);
      ++n;
      const std::wstring ds = base + std::to_wstring(n) + L"_";
      ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
      const wchar_t* lacking = run.mayOnly ? route.right : L"100,200,300,301,302,400";
      ASSERT_NO_FATAL_FAILURE(SetLackingPrivileges(ds, 2, run.after == KEPT ? lacking : L""));
      tcTestReporter reporter;
      User u(ds, run.user, run.password, &reporter);
      ASSERT_TRUE(u.Ok()) << u.Errors();
      if (run.after != KEPT) {
        ASSERT_TRUE(tUserHasPrivilege(PRIV_USERMANAGEMENT, &u.doc) && tCanEditEntries(&u.doc)) << "every right at first";
        TableWriter admin(ds);
        tcDbTable* users = admin.Start(L"users");
        if (run.after == DEMOTED) {
          ASSERT_TRUE(users->Update("sWi", L"permissions", lacking, L"user_id", int32_t(2)));
          ASSERT_TRUE(admin.Start(L"info")->Update("n", L"users_modified"));
        } else {
          ASSERT_TRUE(users->Update("iWi", L"deleted", int32_t(1), L"user_id", int32_t(2)));
        }
        admin.CommitAll();
      }
      const bool went = route.change(u, ds, n);
      EXPECT_EQ(run.hasTheRight || !route.callRefused, went) << u.Errors();
      u.io.SetReporter(nullptr);
      std::wstring told;
      for (const auto& r : reporter.Reports())
        if (!r.question) told += r.text + L"\n";
      EXPECT_EQ(!run.hasTheRight, told.find(route.told) != std::wstring::npos) << wxString(told);
      // Read while the session is still open: a lock or a check-out goes
      // back when it closes.
      User reader(ds, L"anna", L"secret");
      ASSERT_TRUE(reader.Ok()) << reader.Errors();
      EXPECT_EQ(run.hasTheRight, route.stored(reader, ds, n)) << "stored";
    }
  }
}

// The users another session changed, read on a thread that acts for
// another user than the window's (the document server's request for its
// client bob): the window's user is logged off and on again around the read,
// and the thread goes on acting for bob, judged by his rights, never by
// anna's; where the read removed bob it acts for nobody.
void AUsersReadOnAClientsThreadLeaveItActingForHim(const std::wstring& base) {
  for (const bool bobRemoved : {false, true}) {
    SCOPED_TRACE(bobRemoved ? "bob removed by the other session" : "anna's row changed");
    const std::wstring ds = base + (bobRemoved ? L"r_" : L"c_");
    ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
    User anna(ds, L"anna", L"secret");
    ASSERT_TRUE(anna.Ok()) << anna.Errors();
    tcUserManager& users = *anna.doc.GetUserManager();
    tcUser* bob = users.FindUserByName(L"bob");
    ASSERT_TRUE(bob && users.GetCurrentUser() && users.GetCurrentUser()->GetName() == L"anna");
    {
      TableWriter w(ds);
      if (bobRemoved)
        ASSERT_TRUE(w.Start(L"users")->Update("iWi", L"deleted", int32_t(1), L"user_id", int32_t(2)));
      else
        ASSERT_TRUE(w.Start(L"users")->Update("sWi", L"fullname", L"Anna A.", L"user_id", int32_t(1)));
      ASSERT_TRUE(w.Start(L"info")->Update("n", L"users_modified"));
      w.CommitAll();
    }
    bool polled = false;
    const tcUser* actingAfter = nullptr;
    bool mayEditAfter = true;
    std::wstring currentAfter;
    std::thread client([&] {
      tcActingUserScope acting(&users, bob, false);
      polled = anna.Poll();
      actingAfter = users.GetActingUser();
      mayEditAfter = users.UserAtWorkMay(PRIV_EDITENTRIES) && tUserHasPrivilege(PRIV_EDITENTRIES, &anna.doc);
      currentAfter = users.GetCurrentUser() ? users.GetCurrentUser()->GetName() : L"";
    });
    client.join();
    ASSERT_TRUE(polled) << anna.Errors();
    EXPECT_EQ(L"anna", currentAfter) << "the window's user is logged on again";
    if (!bobRemoved) {
      EXPECT_EQ(L"Anna A.", users.FindUserByName(L"anna")->GetFullName()) << "the users were read again";
      EXPECT_EQ(bob, actingAfter) << "the thread still acts for bob";
      EXPECT_TRUE(mayEditAfter) << "with his rights";
    } else {
      EXPECT_NE(users.GetCurrentUser(), actingAfter) << "never for the window's user";
      EXPECT_TRUE(!actingAfter || actingAfter->IsDeleted()) << "for nobody, or for bob as deleted";
      EXPECT_FALSE(mayEditAfter) << "with no right at all";
    }
    EXPECT_EQ(users.GetCurrentUser(), users.GetActingUser()) << "the window's thread acts for anna";
  }
}

// Another program (or a hand) wrote bob's password column directly: a
// well-formed hash of a new password, that hash cut short, a hash of a
// scheme not known here, nothing. Anna's session, polling, and a session
// opened afterwards take the row as it stands: only a well-formed hash
// logs bob on, with its password alone; every other text logs nobody on,
// whatever is given (the old password, the text itself, as a password or
// as the hash), and each session tells its user once, naming bob. Anna's
// save of the users writes the column back as it was.
void AStoredPasswordNotUsableLogsNobodyOn(const std::wstring& base) {
  const std::string fresh = tHashPassword(L"pw2", 1000);
  const struct {
    const char* what;
    std::string stored;
    bool usable;
  } cases[] = {
      {"well-formed", fresh, true},
      {"cut short", fresh.substr(0, fresh.size() - 9), false},
      {"of another scheme", "sha1$" + fresh.substr(fresh.find('$') + 1), false},
      {"empty", "", false},
  };
  const std::wstring kTold = L"The password of user bob in the database is not usable";
  auto toldTimes = [&](const tcTestReporter& reporter) {
    int n = 0;
    for (const auto& r : reporter.Reports())
      if (!r.question && r.text.find(kTold) != std::wstring::npos) ++n;
    return n;
  };
  auto writeBobsPassword = [](const std::wstring& ds, const std::string& stored) {
    TableWriter w(ds);
    ASSERT_TRUE(w.Start(L"users")->Update("sWi", L"pass", tFromUTF8(stored).c_str(), L"user_id", int32_t(2)));
    ASSERT_TRUE(w.Start(L"info")->Update("n", L"users_modified"));
    w.CommitAll();
  };
  auto storedPassword = [](const std::wstring& ds) {
    TableWriter w(ds);
    tcDbTable* t = w.Start(L"users");
    std::string pass = "<no row>";
    if (t->StartRead("", "user_id = 2") && t->GetRow()) pass = t->GetString(2).ToStdString(wxConvUTF8);
    t->EndRead(true);
    w.CommitAll();
    return pass;
  };
  // Whether anything given logs bob on in the session's user manager.
  auto anyLogsOn = [](tcUserManager& users, const std::string& stored) {
    std::vector<bool> on;
    for (const wchar_t* pw : {L"pw", L"", L"pw2"}) on.push_back(users.Authenticate(L"bob", pw) != nullptr);
    on.push_back(users.Authenticate(L"bob", tFromUTF8(stored)) != nullptr);
    return std::count(on.begin(), on.end(), true);
  };
  tcServiceDoubles doubles;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A database of the case's own.
    const std::wstring ds = base + std::to_wstring(&c - cases) + L"_";
    ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
    tcTestReporter annasReporter;
    User anna(ds, L"anna", L"secret", &annasReporter);
    ASSERT_TRUE(anna.Ok()) << anna.Errors();
    tcUserManager& users = *anna.doc.GetUserManager();
    ASSERT_TRUE(users.Authenticate(L"bob", L"pw"));
    ASSERT_NO_FATAL_FAILURE(writeBobsPassword(ds, c.stored));
    ASSERT_TRUE(anna.Poll());
    EXPECT_FALSE(users.Authenticate(L"bob", L"pw")) << "the old password goes with the row";
    EXPECT_EQ(c.usable, users.Authenticate(L"bob", L"pw2") != nullptr);
    EXPECT_EQ(c.usable ? 1 : 0, anyLogsOn(users, c.stored));
    if (!c.usable) EXPECT_FALSE(users.LogonHashed(L"bob", c.stored)) << "not even the text itself";
    ASSERT_TRUE(users.GetCurrentUser() && users.GetCurrentUser()->GetName() == L"anna") << "anna stays on";
    EXPECT_EQ(c.usable ? 0 : 1, toldTimes(annasReporter));
    // Another change of the users, bob's row as it was: not told again.
    {
      TableWriter w(ds);
      ASSERT_TRUE(w.Start(L"users")->Update("sWi", L"fullname", L"Anna A.", L"user_id", int32_t(1)));
      ASSERT_TRUE(w.Start(L"info")->Update("n", L"users_modified"));
      w.CommitAll();
    }
    ASSERT_TRUE(anna.Poll());
    EXPECT_EQ(L"Anna A.", users.FindUserByName(L"anna")->GetFullName()) << "the users were read again";
    EXPECT_EQ(c.usable ? 0 : 1, toldTimes(annasReporter)) << "once for the row's value";

    // The first load of another session: the same.
    {
      tcTestReporter reporter;
      User other(ds, L"anna", L"secret", &reporter);
      ASSERT_TRUE(other.Ok()) << other.Errors();
      EXPECT_EQ(c.usable ? 1 : 0, anyLogsOn(*other.doc.GetUserManager(), c.stored));
      EXPECT_TRUE(other.doc.GetUserManager()->FindUserByName(L"bob")) << "bob is still a user";
      EXPECT_EQ(c.usable ? 0 : 1, toldTimes(reporter));
    }
    {
      tcTestReporter reporter;
      User asBob(ds, L"bob", L"pw2", &reporter);
      EXPECT_EQ(c.usable, asBob.Ok()) << asBob.Errors();
    }

    // Anna's save of the users (bob's notes changed) writes bob's column
    // back as it stands.
    users.FindUserByName(L"bob")->SetNotes(L"checked");
    anna.doc.m_cUsersChanged = 1;
    ASSERT_EQ(0, anna.Save()) << anna.Errors();
    EXPECT_EQ(c.stored, storedPassword(ds));
    anna.io.SetReporter(nullptr);
  }
}

// The sort methods are written only by a user who may edit the structure,
// whatever the save marks: bob, who may not, renames a sort method with an
// entry's change, marking the sort methods changed, the sort orders (which
// write the sort methods and the sections' rows) too, or the sort orders
// alone; the entry is stored, the sort method is not, bob is told and his
// window keeps the marks. The same changes by anna, who has the right, are
// stored.
void SortMethodsAreSavedOnlyWithTheRight(const std::wstring& ds) {
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  ASSERT_NO_FATAL_FAILURE(SetLackingPrivileges(ds, 2, L"100"));  // bob
  tcServiceDoubles doubles;
  struct tsCase {
    const char* what;
    bool sortMethods, sortOrders;  // marked changed
  } const cases[] = {{"the sort methods marked", true, false},
                     {"the sort orders marked too", true, true},
                     {"the sort orders marked alone", false, true}};
  int n = 0;
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.what);
    ++n;
    for (const tsAccount& a : kBobThenAnna) {
      SCOPED_TRACE(std::wstring(a.user));
      const std::wstring name = L"sort of " + std::wstring(a.user) + L" " + std::to_wstring(n);
      User saver(ds, a.user, a.password);
      ASSERT_TRUE(saver.Ok()) << saver.Errors();
      bool invalidated = false, saved = false;
      ASSERT_TRUE(saver.io.LoadEntry(saver.Entry(102), invalidated)) << saver.Errors();
      saver.SetNote(102, name.c_str());
      ASSERT_GT(saver.doc.GetNumSortMethods(), 0);
      saver.doc.GetSortMethod(0)->SetName(name);
      saver.doc.m_bSortMethodsChanged = c.sortMethods;
      saver.doc.m_cSortOrdersChanged = c.sortOrders ? 1 : 0;
      const std::wstring warnings = saver.SaveTold(saved);
      ASSERT_TRUE(saved) << saver.Errors();
      EXPECT_EQ(!a.everyRight, warnings.find(L"The changes to the document's sort methods were not saved: your user "
                                             L"does not have the right \"Edit structure and styles\"") !=
                                   std::wstring::npos)
          << wxString(warnings);
      EXPECT_EQ(!a.everyRight && c.sortMethods, saver.doc.m_bSortMethodsChanged) << "kept marked in the window";
      EXPECT_EQ(!a.everyRight && c.sortOrders, saver.doc.m_cSortOrdersChanged != 0);
      EXPECT_EQ(a.everyRight, CountRows(ds, L"sortorders", wxString::Format("name = '%ls'", name.c_str())) > 0);
      User reader(ds, L"anna", L"secret");
      ASSERT_TRUE(reader.Ok()) << reader.Errors();
      ASSERT_TRUE(reader.io.LoadEntry(reader.Entry(102), invalidated));
      EXPECT_EQ(name, reader.Entry(102)->GetChild(0)->GetAttributeSByID(3)) << "the entry is stored";
      ASSERT_GT(reader.doc.GetNumSortMethods(), 0);
      EXPECT_EQ(a.everyRight, reader.doc.GetSortMethod(0)->GetName() == name) << reader.doc.GetSortMethod(0)->GetName();
    }
  }
}

// A second saver meets the first one's lock and fails without writing.
void BusySaver(const std::wstring& ds) {
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  tcServiceDoubles doubles;
  User anna(ds, L"anna", L"secret");
  ASSERT_TRUE(anna.Ok());
  tcCheckout status;
  ASSERT_TRUE(anna.Checkout(102, status));
  anna.SetNote(102, L"waiting");
  TableWriter other(ds);
  tcDbTable* info = other.Start(L"info");
  ASSERT_TRUE(info->LockTableForExclusiveWrite());
  EXPECT_EQ(-1, anna.Save());
  EXPECT_NE(std::wstring::npos, anna.Errors().find(L"Save lock is busy")) << anna.Errors();
  other.CommitAll();
  EXPECT_TRUE(anna.Entry(102)->HasChanged()) << "kept for the next save";
  EXPECT_EQ(2, anna.io.GetNumCheckouts()) << "both check-outs kept";
  anna.io.ClearSaveErrors();
  ASSERT_EQ(0, anna.Save()) << anna.Errors();
}

// One account in two sessions: the second session's check-out of an entry
// the first holds is refused, and so is the taking up of the first's
// check-outs at opening. A session that takes them over after all (its
// user says so) and saves after the first keeps the first save, with a
// visible warning.
// Another session's save of the styles, met by a session that shows the
// styles (the Styles dialog is open) or has unsaved changes of its own to
// them: the first takes them only once the dialog has closed, so no page
// points at a style set the poll freed; the second keeps its own, is told
// once, and its save stores them over the other session's.
void AnotherSessionsStylesSpareThisSessionsOwn(const std::wstring& ds) {
  WriteFixture(ds);
  tcServiceDoubles doubles;
  User mine(ds, L"anna", L"secret");
  ASSERT_TRUE(mine.Ok()) << mine.Errors();
  doubles.messages->answer = wxNO;  // the first session keeps its check-outs
  User other(ds, L"anna", L"secret");
  ASSERT_TRUE(other.Ok()) << other.Errors();
  auto font = [](User& u) {
    const tcStyleElement* lemma = u.doc.GetStyleSet(0) ? u.doc.GetStyleSet(0)->FindElementStyle(4) : nullptr;
    return lemma ? lemma->sFont : std::wstring(L"(no style)");
  };
  auto setFont = [](User& u, const wchar_t* f) {
    u.doc.GetStyleSet(0)->FindElementStyle(4)->sFont = f;
    u.doc.m_cStylesChanged = 1;
  };
  const std::wstring before = font(mine);
  setFont(other, L"Serif");
  ASSERT_EQ(0, other.Save()) << other.Errors();
  {
    tcStyleSetsInUse shown(&mine.doc);
    const tcStyleElement* held = mine.doc.GetStyleSet(0)->FindElementStyle(4);
    ASSERT_TRUE(mine.Poll()) << mine.Errors();
    EXPECT_EQ(held, mine.doc.GetStyleSet(0)->FindElementStyle(4)) << "a style the dialog shows was freed";
    EXPECT_EQ(before, font(mine));
  }
  ASSERT_TRUE(mine.Poll()) << mine.Errors();
  EXPECT_EQ(L"Serif", font(mine)) << "taken in once the dialog has closed";

  setFont(mine, L"Mono");
  setFont(other, L"Sans");
  ASSERT_EQ(0, other.Save()) << other.Errors();
  tcTestReporter reporter;
  mine.io.SetReporter(&reporter);
  ASSERT_TRUE(mine.Poll()) << mine.Errors();
  ASSERT_TRUE(mine.Poll()) << mine.Errors();
  mine.io.SetReporter(nullptr);
  EXPECT_EQ(L"Mono", font(mine)) << "this session's unsaved styles were dropped";
  EXPECT_EQ(1, mine.doc.m_cStylesChanged + 0);
  const std::wstring told = WarningsOf(reporter);
  const std::wstring sentence = L"Another session saved changes to the styles while you have unsaved changes";
  const size_t at = told.find(sentence);
  EXPECT_NE(std::wstring::npos, at) << told;
  if (at != std::wstring::npos) EXPECT_EQ(std::wstring::npos, told.find(sentence, at + 1)) << "told twice: " << told;
  bool saved = false;
  mine.SaveTold(saved);
  ASSERT_TRUE(saved) << mine.Errors();
  ASSERT_TRUE(other.Poll()) << other.Errors();
  EXPECT_EQ(L"Mono", font(other));
  User reader(ds, L"anna", L"secret");
  ASSERT_TRUE(reader.Ok()) << reader.Errors();
  EXPECT_EQ(L"Mono", font(reader));
}

// A session closed without saving gives its check-outs back, so no one
// else is locked out of the entries it held: anna checks entry 100 out,
// deletes it in her copy and closes without saving; bob then checks out
// both it and entry 200, which anna took up at the opening. While another
// session of her account is open the rows stay at her close (they name
// the account, and that session may have taken them over), and go with
// the last one; a row bob took meanwhile stays his.
void AClosedSessionGivesItsCheckoutsBack(const std::wstring& ds) {
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  tcServiceDoubles doubles;
  std::wstring prefix, error;
  ASSERT_TRUE(ConnectionOf(ds, prefix, error)) << wxString(error);
  auto rows = [&] { return QueryIntMultiUser(ds, L"SELECT COUNT(*) FROM " + prefix + L"checkouts"); };
  tcCheckout status;
  {
    User anna(ds, L"anna", L"secret");
    ASSERT_TRUE(anna.Ok()) << anna.Errors();
    ASSERT_TRUE(anna.io.HoldsCheckout(200));
    ASSERT_TRUE(anna.Checkout(100, status));
    tcEntry* deleted = anna.Entry(100);
    anna.doc.DeleteTreeFromDoc(deleted);
    anna.doc.DeleteTreeFromMem(deleted);
    EXPECT_EQ(2, rows());
  }
  EXPECT_EQ(0, rows()) << "the closed session left its check-outs in the store";
  {
    User bob(ds, L"bob", L"pw");
    ASSERT_TRUE(bob.Ok()) << bob.Errors();
    EXPECT_TRUE(bob.Checkout(100, status)) << "the entry anna deleted unsaved is still held";
    EXPECT_TRUE(bob.Checkout(200, status)) << "the entry anna took up at the opening is still held";
  }
  EXPECT_EQ(0, rows());

  // Two sessions of anna's account, the second taking the first's over.
  auto first = std::make_unique<User>(ds, L"anna", L"secret");
  ASSERT_TRUE(first->Ok()) << first->Errors();
  ASSERT_TRUE(first->Checkout(100, status));
  ASSERT_TRUE(first->Checkout(200, status));
  doubles.messages->answer = wxYES;
  auto second = std::make_unique<User>(ds, L"anna", L"secret");
  ASSERT_TRUE(second->Ok()) << second->Errors();
  ASSERT_TRUE(second->io.HoldsCheckout(100));
  first.reset();
  EXPECT_EQ(2, rows()) << "the first session's close took the second's check-outs";
  {
    User bob(ds, L"bob", L"pw");
    ASSERT_TRUE(bob.Ok()) << bob.Errors();
    EXPECT_FALSE(bob.Checkout(100, status));
    EXPECT_EQ(CHECKOUT_OTHER, status.nStatus);
  }
  second.reset();
  EXPECT_EQ(0, rows());
}

void OneAccountInTwoSessions(const std::wstring& ds) {
  WriteFixture(ds);
  tcServiceDoubles doubles;
  WarningCollector warnings;
  User first(ds, L"anna", L"secret");
  ASSERT_TRUE(first.Ok()) << first.Errors();
  EXPECT_TRUE(first.io.HoldsCheckout(200)) << "taken up: nobody else was logged on";
  // Its user is asked whether to take the first's check-outs over: no.
  doubles.messages->answer = wxNO;
  User second(ds, L"anna", L"secret");
  ASSERT_TRUE(second.Ok()) << second.Errors();
  EXPECT_FALSE(second.io.HoldsCheckout(200)) << "left to the first session";
  tcCheckout status;
  ASSERT_TRUE(first.Checkout(100, status));
  EXPECT_FALSE(second.Checkout(100, status));
  EXPECT_EQ(CHECKOUT_OTHER, status.nStatus);
  EXPECT_EQ(L"anna (in another session)", status.sUser);
  EXPECT_FALSE(second.Checkout(200, status));
  // The status names the other session too, read from the row and from
  // the status cache; so does the window's refusal of an edit.
  for (const bool cached : {false, true}) {
    SCOPED_TRACE(cached ? "from the status cache" : "from the row");
    second.io.Checkouts().SetStatusCacheEnabled(cached);
    if (cached) second.io.Checkouts().MarkStatusesDirty();
    second.io.GetCheckoutStatus(second.Entry(100), status);
    EXPECT_EQ(CHECKOUT_OTHER, status.nStatus);
    EXPECT_EQ(L"anna (in another session)", status.sUser);
  }
  second.io.Checkouts().SetStatusCacheEnabled(false);
  {
    tcCheckoutControllerIO controller(&second.doc, &second.io);
    controller.SetAutoCheckout(true);
    teChangedStatus changed = CHANGED_NONE;
    std::wstring holder;
    EXPECT_FALSE(tRequestModifyByUser(second.Entry(100), changed, nullptr, &holder));
    EXPECT_EQ(L"anna (in another session)", holder);
    EXPECT_TRUE(ToldUser(doubles, L"is checked out by anna (in another session) since "));
  }
  // In the catalogue's words, where the refusal and the status (from the
  // row and from the status cache) name the other session.
  {
    const testsupport::tcScopedTranslation localised("CHECKOUT_HOLDER_IN_ANOTHER_SESSION", L"%ls (andere Sitzung)");
    EXPECT_FALSE(second.Checkout(100, status));
    EXPECT_EQ(L"anna (andere Sitzung)", status.sUser);
    for (const bool cached : {false, true}) {
      SCOPED_TRACE(cached ? "from the status cache" : "from the row");
      second.io.Checkouts().SetStatusCacheEnabled(cached);
      if (cached) second.io.Checkouts().MarkStatusesDirty();
      second.io.GetCheckoutStatus(second.Entry(100), status);
      EXPECT_EQ(L"anna (andere Sitzung)", status.sUser);
    }
    second.io.Checkouts().SetStatusCacheEnabled(false);
  }
  // The first session's own check-out is still its own after a refusal.
  ASSERT_TRUE(first.Checkout(100, status));
  EXPECT_EQ(CHECKOUT_MINE, status.nStatus);

  // A third session whose user takes the check-outs over.
  doubles.messages->answer = wxYES;
  User third(ds, L"anna", L"secret");
  ASSERT_TRUE(third.Ok()) << third.Errors();
  EXPECT_TRUE(third.io.HoldsCheckout(200));
  EXPECT_TRUE(third.io.HoldsCheckout(100));
  first.SetNote(200, L"first");
  ASSERT_EQ(0, first.Save()) << first.Errors();
  third.SetNote(200, L"third");
  ASSERT_EQ(0, third.Save()) << third.Errors();
  EXPECT_TRUE(ToldUser(doubles, L"that session keeps them, and your changes to them were not saved. [Apfel]"))
      << "only the changed entry is named, to the user";
  EXPECT_EQ(L"first", third.Entry(200)->GetChild(0)->GetAttributeSByID(3)) << "read again as the first saved it";
  EXPECT_FALSE(third.Entry(200)->HasChanged());
  // The third session's version is kept as a new entry beside it.
  EXPECT_TRUE(ToldUser(doubles, L"kept as a new entry under the same headword, with the next homonym number where others have it: Apfel (1)"));
  User reader(ds, L"bob", L"pw");
  ASSERT_TRUE(reader.Ok());
  bool invalidated = false;
  ASSERT_TRUE(reader.io.LoadEntry(reader.Entry(200), invalidated));
  EXPECT_EQ(L"first", reader.Entry(200)->GetChild(0)->GetAttributeSByID(3));
}

// One account in three sessions, as the issue of a lost update had it:
// every open session counts in the account's logged-on mark, so the second
// session's end leaves the first one counted and the third is asked before
// it takes the first's check-outs. Its user says yes (the count stays: the
// first session runs), edits and saves; the first session's later save of
// that entry writes nothing over it, tells its user (through the reporter
// it has) and keeps its version as a new entry, which its next save stores.
void OneAccountInThreeSessions(const std::wstring& ds) {
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  tcServiceDoubles doubles;
  std::wstring prefix, error;
  ASSERT_TRUE(ConnectionOf(ds, prefix, error)) << wxString(error);
  auto sessions = [&] { return QueryIntMultiUser(ds, L"SELECT loggedin FROM " + prefix + L"users WHERE user_id = 1"); };
  auto first = std::make_unique<User>(ds, L"anna", L"secret");
  ASSERT_TRUE(first->Ok()) << first->Errors();
  EXPECT_EQ(1, sessions());
  EXPECT_TRUE(first->io.HoldsCheckout(200));
  EXPECT_FALSE(first->io.Users().IsAccountLoggedOnElsewhere());
  doubles.messages->answer = wxNO;
  {
    User second(ds, L"anna", L"secret");
    ASSERT_TRUE(second.Ok()) << second.Errors();
    EXPECT_EQ(2, sessions());
    EXPECT_TRUE(second.io.Users().IsAccountLoggedOnElsewhere());
    EXPECT_FALSE(second.io.HoldsCheckout(200)) << "left to the first session";
  }
  EXPECT_EQ(1, sessions()) << "the second session's end leaves the first one counted";

  const size_t asked = doubles.messages->asked.size();
  doubles.messages->answer = wxYES;
  auto third = std::make_unique<User>(ds, L"anna", L"secret");
  ASSERT_TRUE(third->Ok()) << third->Errors();
  ASSERT_EQ(asked + 1, doubles.messages->asked.size()) << "asked before the first session's check-outs are taken";
  EXPECT_NE(std::wstring::npos, doubles.messages->asked.back().text.find(L"Take them over here?"));
  EXPECT_TRUE(third->io.HoldsCheckout(200));
  EXPECT_EQ(2, sessions()) << "the first session still runs: a take-over moves check-outs, not the count";
  third->SetNote(200, L"third");
  ASSERT_EQ(0, third->Save()) << third->Errors();

  // The first session's save, with a reporter of its own (as a script's).
  tcTestReporter reporter;
  first->io.SetReporter(&reporter);
  first->SetNote(200, L"first");
  ASSERT_EQ(0, first->Save()) << first->Errors();
  first->io.SetReporter(nullptr);
  std::wstring told;
  for (const auto& r : reporter.Reports())
    if (!r.question && r.severity == teReportSeverity::Warning) told += r.text + L"\n";
  EXPECT_NE(std::wstring::npos, told.find(L"your changes to them were not saved. [Apfel]")) << wxString(told);
  EXPECT_NE(std::wstring::npos, told.find(L"kept as a new entry under the same headword, with the next homonym "
                                          L"number where others have it: Apfel (1)"))
      << wxString(told);
  EXPECT_FALSE(ToldUser(doubles, L"Apfel")) << "the IO's own reporter, not the windows'";
  EXPECT_EQ(L"third", first->Entry(200)->GetChild(0)->GetAttributeSByID(3)) << "read again as the third saved it";
  EXPECT_FALSE(first->Entry(200)->HasChanged());
  tcEntry* copy = nullptr;
  tcLanguage* german = first->Entry(200)->GetSection();
  for (int i = 0; i < german->GetNumEntries(); ++i)
    if (german->GetEntry(i) != first->Entry(200) && german->GetEntry(i)->GetLemmaSignL() == L"Apfel")
      copy = german->GetEntry(i);
  ASSERT_TRUE(copy) << "the first session's version is kept";
  EXPECT_TRUE(copy->IsNew());
  EXPECT_TRUE(copy->HasChanged());
  EXPECT_EQ(1, copy->GetHomNum());
  EXPECT_EQ(L"first", copy->GetChild(0)->GetAttributeSByID(3));
  const uint32_t copyID = copy->GetID();
  ASSERT_EQ(0, first->Save()) << first->Errors();

  third.reset();
  first.reset();
  EXPECT_EQ(0, sessions());
  User reader(ds, L"bob", L"pw");
  ASSERT_TRUE(reader.Ok()) << reader.Errors();
  bool invalidated = false;
  ASSERT_TRUE(reader.io.LoadEntry(reader.Entry(200), invalidated));
  EXPECT_EQ(L"third", reader.Entry(200)->GetChild(0)->GetAttributeSByID(3));
  ASSERT_TRUE(reader.Entry(copyID)) << "the kept copy is in the database";
  ASSERT_TRUE(reader.io.LoadEntry(reader.Entry(copyID), invalidated));
  EXPECT_EQ(L"first", reader.Entry(copyID)->GetChild(0)->GetAttributeSByID(3));
}

// The sessions of one account counted by their rows, whatever the order
// they open, take over and close in: anna's second session takes the
// first's check-outs over (its user says yes) while the first still runs;
// then one of the two closes (each order in turn) and a third session of
// anna opens: it is told the account is on elsewhere, asked about the
// check-outs with the other session named as still at work, and answering
// no takes nothing; the session that stayed saves its entry with no
// warning. Bob's session beside them counts for him alone. After all
// close, no row and no count is left.
void SessionsAreCountedInEveryOrder(const std::wstring& base) {
  for (const bool firstClosesFirst : {true, false}) {
    SCOPED_TRACE(firstClosesFirst ? "the first session closes first" : "the second session closes first");
    const std::wstring ds = base + (firstClosesFirst ? L"c1_" : L"c2_");
    ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
    tcServiceDoubles doubles;
    std::wstring prefix, error;
    ASSERT_TRUE(ConnectionOf(ds, prefix, error)) << wxString(error);
    auto counted = [&](int user) {
      return QueryIntMultiUser(ds, L"SELECT loggedin FROM " + prefix + L"users WHERE user_id = " + std::to_wstring(user));
    };
    auto rows = [&](int user) { return CountRows(ds, L"sessions", wxString::Format("user_id = %d", user)); };
    User bob(ds, L"bob", L"pw");
    ASSERT_TRUE(bob.Ok()) << bob.Errors();
    auto first = std::make_unique<User>(ds, L"anna", L"secret");
    ASSERT_TRUE(first->Ok()) << first->Errors();
    ASSERT_TRUE(first->io.HoldsCheckout(200));
    doubles.messages->answer = wxYES;
    auto second = std::make_unique<User>(ds, L"anna", L"secret");
    ASSERT_TRUE(second->Ok()) << second->Errors();
    EXPECT_TRUE(second->io.HoldsCheckout(200)) << "taken over";
    EXPECT_EQ(2, counted(1)) << "the first session runs on: still counted";
    EXPECT_EQ(2, rows(1));
    EXPECT_EQ(1, counted(2));
    EXPECT_EQ(1, rows(2));

    std::unique_ptr<User>& stays = firstClosesFirst ? second : first;
    (firstClosesFirst ? first : second).reset();
    EXPECT_EQ(1, counted(1));
    EXPECT_EQ(1, rows(1));

    const size_t asked = doubles.messages->asked.size();
    doubles.messages->answer = wxNO;
    {
      User third(ds, L"anna", L"secret");
      ASSERT_TRUE(third.Ok()) << third.Errors();
      EXPECT_TRUE(third.io.Users().IsAccountLoggedOnElsewhere()) << "the account is on in the session that stayed";
      ASSERT_EQ(asked + 1, doubles.messages->asked.size()) << "asked before anything is taken";
      EXPECT_NE(std::wstring::npos, doubles.messages->asked.back().text.find(L"in another session that is still at work"))
          << wxString(doubles.messages->asked.back().text);
      EXPECT_NE(std::wstring::npos, doubles.messages->asked.back().text.find(L"Take them over here?"));
      EXPECT_EQ(0, third.io.GetNumCheckouts()) << "takes nothing";
      EXPECT_EQ(2, counted(1));
      EXPECT_EQ(2, rows(1));
    }
    EXPECT_EQ(1, counted(1));
    // The session that stayed saves its entry as its own.
    tcTestReporter reporter;
    stays->io.SetReporter(&reporter);
    tcCheckout status;
    ASSERT_TRUE(stays->Checkout(200, status)) << stays->Errors();
    stays->SetNote(200, L"kept");
    ASSERT_EQ(0, stays->Save()) << stays->Errors();
    stays->io.SetReporter(nullptr);
    EXPECT_EQ(L"", WarningsOf(reporter));
    stays.reset();
    EXPECT_EQ(0, counted(1));
    EXPECT_EQ(0, rows(1));
    EXPECT_EQ(1, counted(2)) << "bob's own session";
  }
}

// A session that ended without logging off (its row stays, its mark old):
// the next session of the account is told so, and taking its check-outs
// over takes it off the count with its row. A session whose row went (an
// administrator forced the logon off) writes it again at its next poll and
// counts again. A database made before sessions had rows gets the table at
// the first log-on; a count there without a row (an older program's
// session) is told about and stays, whatever the answer.
void StaleSessionsAreKnownByTheirMarks(const std::wstring& ds) {
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  tcServiceDoubles doubles;
  std::wstring prefix, error;
  auto db = ConnectionOf(ds, prefix, error);
  ASSERT_TRUE(db) << wxString(error);
  auto counted = [&] { return QueryIntMultiUser(ds, L"SELECT loggedin FROM " + prefix + L"users WHERE user_id = 1"); };
  auto rows = [&] { return CountRows(ds, L"sessions", "user_id = 1"); };
  auto run = [&](const std::wstring& sql) {
    ASSERT_TRUE(db->ExecSql(sql)) << wxString(db->GetLastError());
    ASSERT_TRUE(db->CommitTrans());
  };
  // A session of anna's that stopped without logging off.
  {
    TableWriter w(ds);
    const tsDbTimestamp then = tcDbTable::DateTimeToTimestamp(wxDateTime(3, wxDateTime::Feb, 2001, 4, 5, 6));
    ASSERT_TRUE(w.Start(L"sessions")->InsertRow("?????", int32_t(77), int32_t(1), &then, &then, L"crashed-box"));
    w.CommitAll();
  }
  run(L"UPDATE " + prefix + L"users SET loggedin = 1 WHERE user_id = 1");
  doubles.messages->answer = wxYES;
  {
    User anna(ds, L"anna", L"secret");
    ASSERT_TRUE(anna.Ok()) << anna.Errors();
    ASSERT_FALSE(doubles.messages->asked.empty());
    EXPECT_NE(std::wstring::npos, doubles.messages->asked.back().text.find(L"The last session of this user ended "
                                                                           L"without logging off (crashed-box, last "
                                                                           L"at work at 2001-02-03 04:05)"))
        << wxString(doubles.messages->asked.back().text);
    EXPECT_TRUE(anna.io.HoldsCheckout(200)) << "taken over";
    EXPECT_EQ(1, counted()) << "the stale session is off the count, this one on it";
    EXPECT_EQ(1, rows());
    EXPECT_EQ(0, CountRows(ds, L"sessions", "session_id = 77"));

    // Forced off by an administrator while it runs: its next poll puts its
    // row and its count back.
    {
      tcODBC admin;
      tcDocument doc;
      ASSERT_TRUE(OpenSession(admin, doc, ds, L"bob", L"pw"));
      ASSERT_TRUE(admin.Users().ForceOff(1));
      admin.DetachDoc();
    }
    EXPECT_EQ(0, counted());
    EXPECT_EQ(0, rows());
    anna.clock += tcSessions::kRenewEveryMs + 1;
    ASSERT_TRUE(anna.Poll());
    EXPECT_EQ(1, counted());
    EXPECT_EQ(1, rows());
  }
  EXPECT_EQ(0, counted());
  EXPECT_EQ(0, rows());

  // A database of the program before: no sessions table, and a count an
  // older program left.
  run(L"DROP TABLE " + prefix + L"sessions");
  run(L"UPDATE " + prefix + L"users SET loggedin = 1 WHERE user_id = 1");
  {
    // The forced log-off gave anna's check-outs back: the older session
    // holds one again.
    TableWriter w(ds);
    ASSERT_TRUE(w.Start(L"checkouts")->InsertRow("??n", int32_t(200), int32_t(1)));
    w.CommitAll();
  }
  const size_t asked = doubles.messages->asked.size();
  {
    User anna(ds, L"anna", L"secret");
    ASSERT_TRUE(anna.Ok()) << anna.Errors();
    EXPECT_TRUE(anna.io.Users().IsAccountLoggedOnElsewhere());
    EXPECT_EQ(asked + 1, doubles.messages->asked.size()) << "asked about the other session's check-outs";
    EXPECT_EQ(2, counted()) << "the older program's session stays counted";
    EXPECT_EQ(1, rows()) << "the table was made, with this session's row";
  }
  EXPECT_EQ(1, counted());
  EXPECT_EQ(0, rows());
}

// Anna deletes an entry bob holds and has changed: the deletion stands,
// and bob's poll tells him (through his IO's reporter) and keeps his
// version as a new entry, which his next save stores.
void ADeletedEntryBeingEditedIsKept(const std::wstring& ds) {
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  tcServiceDoubles doubles;
  User anna(ds, L"anna", L"secret");
  User bob(ds, L"bob", L"pw");
  ASSERT_TRUE(anna.Ok() && bob.Ok()) << anna.Errors() << bob.Errors();
  tcCheckout status;
  ASSERT_TRUE(bob.Checkout(102, status)) << bob.Errors();
  bob.SetNote(102, L"bob's");
  tcEntry* gone = anna.Entry(102);
  anna.doc.DeleteTreeFromDoc(gone);
  anna.doc.DeleteTreeFromMem(gone);
  ASSERT_EQ(0, anna.Save()) << anna.Errors();
  tcTestReporter reporter;
  bob.io.SetReporter(&reporter);
  ASSERT_TRUE(bob.Poll());
  bob.io.SetReporter(nullptr);
  EXPECT_FALSE(bob.Entry(102)) << "the deletion stands";
  EXPECT_FALSE(bob.io.HoldsCheckout(102));
  std::wstring told;
  for (const auto& r : reporter.Reports())
    if (!r.question && r.severity == teReportSeverity::Warning) told += r.text + L"\n";
  EXPECT_NE(std::wstring::npos, told.find(L"has been deleted by someone else: your changes to it could not be "
                                          L"saved. [apple] [102]"))
      << wxString(told);
  EXPECT_NE(std::wstring::npos, told.find(L"kept as a new entry under the same headword, with the next homonym "
                                          L"number where others have it: apple."))
      << wxString(told);
  tcEntry* copy = nullptr;
  for (int i = 0; i < bob.doc.GetSection(0)->GetNumEntries(); ++i)
    if (bob.doc.GetSection(0)->GetEntry(i)->GetLemmaSignL() == L"apple") copy = bob.doc.GetSection(0)->GetEntry(i);
  ASSERT_TRUE(copy) << "bob's version is kept";
  EXPECT_TRUE(copy->IsNew());
  EXPECT_EQ(L"bob's", copy->GetChild(0)->GetAttributeSByID(3));
  ASSERT_EQ(0, bob.Save()) << bob.Errors();
  EXPECT_EQ(1, CountRows(ds, L"entries", "name = 'apple' AND deleted = 0")) << "stored as a new entry";
  EXPECT_EQ(1, CountRows(ds, L"entries", "node_id = 102 AND deleted = 1"));
}

// Anna's check-out of 102 was given back without her (a force logoff) and
// bob has checked 102 out since; anna's copy still takes it for hers and
// changes or deletes it. Her save writes the rest, neither writes nor
// deletes 102 (deleted, it is gone from her memory: only its id is read),
// and names it in the visible warning; bob keeps his check-out and his save
// stands and reaches anna's copy. failOnce(prefix), where given, makes
// anna's first save fail after it found 102 gone: the save after it leaves
// 102 alone too.
void GivenBackEntryStaysWithItsNewHolder(const std::wstring& ds,
                                         const std::function<void(const std::string&)>& failOnce = nullptr) {
  struct tsCase {
    const char* prefix;
    const char* what;
    std::function<void(User&)> change;
  } const cases[] = {
      {"gc_", "changed", [](User& u) { u.SetNote(102, L"anna's"); }},
      {"gd_", "deleted",
       [](User& u) {
         tcEntry* gone = u.Entry(102);
         u.doc.DeleteTreeFromDoc(gone);
         u.doc.DeleteTreeFromMem(gone);
       }},
  };
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::wstring source = ds + std::wstring(c.prefix, c.prefix + strlen(c.prefix));
    ASSERT_NO_FATAL_FAILURE(WriteFixture(source));
    tcServiceDoubles doubles;
    WarningCollector warnings;
    User anna(source, L"anna", L"secret");
    User bob(source, L"bob", L"pw");
    ASSERT_TRUE(anna.Ok() && bob.Ok()) << anna.Errors() << bob.Errors();
    tcCheckout status;
    ASSERT_TRUE(anna.Checkout(102, status));
    {
      TableWriter admin(source);
      ASSERT_TRUE(admin.Start(L"checkouts")->Delete("node_id = 102"));
      admin.CommitAll();
    }
    ASSERT_TRUE(bob.Checkout(102, status)) << bob.Errors();
    bob.SetNote(102, L"bob's");
    c.change(anna);
    tcEntry* fresh = anna.NewEntry(L"cherry");
    ASSERT_TRUE(fresh);
    if (failOnce) {
      failOnce(c.prefix);
      EXPECT_EQ(-1, anna.Save()) << "the first save fails";
      anna.io.ClearSaveErrors();
    }
    ASSERT_EQ(0, anna.Save()) << anna.Errors();
    EXPECT_TRUE(ToldUser(doubles, L"your changes to them were not saved. [apple]")) << "named to anna";
    // Its deletion was not written: it is in anna's window again as stored,
    // before bob's save changes it.
    if (tcEntry* back = anna.Entry(102))
      EXPECT_EQ(L"apple", back->GetLemmaSignL());
    else
      ADD_FAILURE() << "102 is not in anna's window after her save";
    EXPECT_EQ(1, CountRows(source, L"entries", "name = 'cherry'")) << "the rest of anna's save stands";
    EXPECT_EQ(1, CountRows(source, L"checkouts", "node_id = 102 AND user_id = 2")) << "still bob's";
    EXPECT_EQ(1, CountRows(source, L"entries", "node_id = 102 AND deleted = 0"));
    EXPECT_TRUE(bob.io.HoldsCheckout(102));
    ASSERT_EQ(0, bob.Save()) << bob.Errors();
    ASSERT_TRUE(anna.Poll());
    EXPECT_TRUE(anna.Entry(102)) << "back in anna's document";
    User reader(source, L"bob", L"pw");
    ASSERT_TRUE(reader.Ok());
    bool invalidated = false;
    ASSERT_TRUE(reader.Entry(102));
    ASSERT_TRUE(reader.io.LoadEntry(reader.Entry(102), invalidated));
    EXPECT_EQ(L"bob's", reader.Entry(102)->GetChild(0)->GetAttributeSByID(3));
  }
}

// Reference-label plurals are loaded, kept and written. A client whose
// copy predates another client's plural (it loaded the labels before) saves
// the labels again without wiping that plural. (The labels are the
// structure's: bob is given the right to edit it.)
void ReferenceLabelPlurals(const std::wstring& ds) {
  WriteFixture(ds);
  ASSERT_NO_FATAL_FAILURE(SetLackingPrivileges(ds, 2, L"302"));  // bob
  {
    TableWriter w(ds);
    ASSERT_TRUE(w.Start(L"reference_labels")->Update("SWII", L"plural", L"cfs.", L"labelset", int32_t(0), L"id",
                                                     int32_t(3)));
    w.CommitAll();
  }
  tcServiceDoubles doubles;
  User anna(ds, L"anna", L"secret");
  User bob(ds, L"bob", L"pw");
  ASSERT_TRUE(anna.Ok() && bob.Ok());
  EXPECT_EQ(L"cfs.", anna.doc.GetDTD()->GetRefLabelSet(0)->GetPlural(3)) << "loaded";
  EXPECT_EQ(L"", anna.doc.GetDTD()->GetRefLabelSet(1)->GetPlural(3));
  anna.doc.GetDTD()->GetRefLabelSet(1)->SetPlural(3, L"vgll.");
  anna.doc.m_cRefTypesChanged = 1;
  ASSERT_EQ(0, anna.Save()) << anna.Errors();
  // Bob's copy knows the English plural, not anna's German one.
  bob.doc.GetDTD()->GetRefLabelSet(0)->SetLabel(3, L"compare with");
  bob.doc.m_cRefTypesChanged = 1;
  ASSERT_EQ(0, bob.Save()) << bob.Errors();
  User cleo(ds, L"anna", L"secret");
  ASSERT_TRUE(cleo.Ok());
  const tcDTD* dtd = cleo.doc.GetDTD();
  EXPECT_EQ(L"compare with", dtd->GetRefLabelSet(0)->GetLabel(3));
  EXPECT_EQ(L"cfs.", dtd->GetRefLabelSet(0)->GetPlural(3)) << "kept by the client that loaded it";
  EXPECT_EQ(L"vgl.", dtd->GetRefLabelSet(1)->GetLabel(3));
  EXPECT_EQ(L"vgll.", dtd->GetRefLabelSet(1)->GetPlural(3)) << "not wiped by the client that never knew it";
}

// While a list is indexed by a field (every load reads all entries then),
// the entry its user checked out and types into is taken as it is: asking
// for it again reads nothing, so its nodes are the ones being edited and
// no other entry is read meanwhile. An entry not in memory is still read
// with the others.
void AnEntryBeingTypedIntoIsNotReadAgain(const std::wstring& ds) {
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  tcServiceDoubles doubles;
  User anna(ds, L"anna", L"secret");
  ASSERT_TRUE(anna.Ok()) << anna.Errors();
  tcCheckout status;
  ASSERT_TRUE(anna.Checkout(100, status)) << anna.Errors();
  tcNode* sense = anna.Entry(100)->GetChild(0);
  anna.SetNote(100, L"typed so f");
  struct tsIndexBy {
    tsIndexBy(const tcDocument* doc, tcAttribute* a) { tChangeIndexBy(doc, a); }
    ~tsIndexBy() { tChangeIndexBy(nullptr, nullptr); }
  } indexBy(&anna.doc, anna.doc.GetDTD()->FindAttribute(4, 7));
  bool invalidated = false;
  for (int key = 0; key < 3; ++key) {
    ASSERT_TRUE(anna.io.LoadEntry(anna.Entry(100), invalidated, false)) << anna.Errors();
    EXPECT_FALSE(invalidated);
  }
  EXPECT_EQ(sense, anna.Entry(100)->GetChild(0)) << "the nodes being edited stay";
  EXPECT_EQ(L"typed so f", sense->GetAttributeSByID(3));
  EXPECT_FALSE(anna.io.IsNodeLoaded(anna.Entry(102))) << "nothing else was read";
  // An entry not in memory is read (with all the others, the list being
  // indexed); the one being edited stays as it is.
  ASSERT_TRUE(anna.io.LoadEntry(anna.Entry(102), invalidated, false));
  EXPECT_TRUE(anna.io.IsNodeLoaded(anna.Entry(102)));
  EXPECT_EQ(sense, anna.Entry(100)->GetChild(0));
  EXPECT_EQ(L"typed so f", sense->GetAttributeSByID(3));
}

// A termbase whose concepts keep their first term as their headword (as
// the importers store it), one concept keeping a headword of its own, and
// users anna and bob; saved into the data source.
void ExportTermbase(const std::wstring& ds) {
  tcDocument doc;
  doc.CreateEmptyTermDTD();
  doc.CreateDoc(L"terms");
  tcLanguage* concepts = doc.GetDictionary()->AddLanguage(L"Concepts");
  tcDTD* dtd = doc.GetDTD();
  tcElement* english = dtd->AddElement(L"English");
  tcAttribute* term = english->AddAttribute(L"Term", ATTR_CDATA);
  dtd->GetElementByID(4)->AddChildElement(english, CHILD_ZEROORMORE);
  dtd->FindSpecial(SPECIAL_TERM_LANGUAGE, true)->Select(tcAttributeDesc(english->GetID(), 0));
  dtd->FindSpecial(SPECIAL_TERM_TERM, true)->Select(tcAttributeDesc(english->GetID(), term->GetID()));
  const struct {
    uint32_t id;
    const wchar_t *headword, *term;
  } rows[] = {{5000, L"3D model", L"3D model"}, {5001, L"layout", L"layout"}, {5002, L"Gitter", L"grid"},
              {5003, L"3D models", L"3D models"}};
  for (const auto& r : rows) {
    auto* e = static_cast<tcEntry*>(doc.AllocateElementWithID(dtd->GetElementByID(4), r.id));
    ASSERT_TRUE(e) << r.id;
    tcNode* lang = doc.AllocateElementWithID(english, r.id + 100);
    lang->SetAttributeS(term, r.term);
    e->AddChildLast(lang);
    e->SetLemmaSign(r.headword);
    concepts->InsertEntry(e);
  }
  tcUserManager* users = doc.GetUserManager();
  users->SetEnabled(true);
  ASSERT_TRUE(users->AddUser(L"anna", L"secret"));
  ASSERT_TRUE(users->AddUser(L"bob", L"pw"));
  tcODBC out;
  out.AttachDoc(&doc);
  ASSERT_EQ(1, out.ExportDictionary(ds, SExportOptions(), nullptr));
  out.DetachDoc();
}

// A term edited as the window edits it (the check-out the edit asks for,
// the term field set, the entry marked changed): the save stores the new
// term as the concept's headword ("name" in the entries table) where the
// headword was its first term and its user left it alone, numbered after
// the term's homonyms (the others keep theirs); a headword of its own or one
// the user changed stays. Another session's list reads the new names.
void AWindowEditOfATermRenamesTheStoredHeadword(const std::wstring& ds) {
  ASSERT_NO_FATAL_FAILURE(ExportTermbase(ds));
  tcServiceDoubles doubles;
  User anna(ds, L"anna", L"secret");
  ASSERT_TRUE(anna.Ok()) << anna.Errors();
  // The window's check-out controller: an edit checks the entry out.
  tcCheckoutControllerIO controller(&anna.doc, &anna.io);
  controller.SetAutoCheckout(true);
  struct tsCase {
    uint32_t id;
    const wchar_t* term;      // typed into the term field
    const wchar_t* headword;  // typed into the headword, or null
    const wchar_t* stored;    // the name afterwards
    int number;
  } const cases[] = {
      {5000, L"3D models", nullptr, L"3D models", 1},  // joins concept 5003's term
      {5001, L"page layout", L"Layout", L"Layout", 0},
      {5002, L"grids", nullptr, L"Gitter", 0},
  };
  for (const tsCase& c : cases) {
    tcEntry* e = anna.Entry(c.id);
    ASSERT_TRUE(e);
    teChangedStatus changed = CHANGED_NONE;
    ASSERT_TRUE(tRequestModifyHelper(&anna.doc, e, changed, 0, nullptr, nullptr)) << anna.Errors();
    ASSERT_TRUE(anna.io.HoldsCheckout(c.id));
    tcNode* lang = e->GetChild(0);
    lang->SetAttributeS(lang->GetElement()->FindAttributeByName(L"Term"), c.term);
    if (c.headword) e->SetLemmaSign(c.headword);
    e->SetChanged(true, true);
    tNodeModified(&anna.doc, lang, true, true);
  }
  ASSERT_EQ(0, anna.Save()) << anna.Errors();
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(c.stored, anna.Entry(c.id)->GetLemmaSignL());
    EXPECT_EQ(1, CountRows(ds, L"entries", wxString::Format("node_id = %u AND name = '%ls' AND number = %d", c.id,
                                                            c.stored, c.number)));
  }
  EXPECT_EQ(0, anna.Entry(5003)->GetHomNum()) << "the homonym already there keeps its number";
  User bob(ds, L"bob", L"pw");
  ASSERT_TRUE(bob.Ok()) << bob.Errors();
  EXPECT_EQ(L"3D models", bob.Entry(5000)->GetLemmaSignL()) << "the header another session lists";
}


// Two accounts in three sessions (anna twice, bob once), each working on
// the entries it holds, with the entries they share refused to the others
// and an edit bob made without holding the entry: whatever order they save
// in, every edit is in the database or still in its own window, and the
// session whose edit was not written is told so through its reporter.
void TwoAccountsInThreeSessions(const std::wstring& ds) {
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  tcServiceDoubles doubles;
  doubles.messages->answer = wxNO;  // anna's second session leaves the first its check-outs
  User anna1(ds, L"anna", L"secret");
  User anna2(ds, L"anna", L"secret");
  User bob(ds, L"bob", L"pw");
  ASSERT_TRUE(anna1.Ok() && anna2.Ok() && bob.Ok()) << anna1.Errors() << anna2.Errors() << bob.Errors();
  tcCheckout status;
  ASSERT_TRUE(anna1.Checkout(100, status));
  anna1.SetNote(100, L"anna's first session");
  EXPECT_FALSE(anna2.Checkout(100, status)) << "held by anna's other session";
  EXPECT_EQ(L"anna (in another session)", status.sUser);
  EXPECT_FALSE(bob.Checkout(100, status));
  EXPECT_EQ(L"anna", status.sUser);
  ASSERT_TRUE(anna2.Checkout(101, status));
  anna2.SetNote(101, L"anna's second session");
  EXPECT_FALSE(bob.Checkout(101, status));
  ASSERT_TRUE(bob.Checkout(102, status));
  bob.SetNote(102, L"bob's");
  // Bob changes 101 without holding it (a script that asked no one).
  bool invalidated = false;
  ASSERT_TRUE(bob.io.LoadEntry(bob.Entry(101), invalidated));
  bob.SetNote(101, L"bob's, unheld");

  tcTestReporter told;
  bob.io.SetReporter(&told);
  ASSERT_EQ(0, bob.Save()) << bob.Errors();
  bob.io.SetReporter(nullptr);
  EXPECT_NE(std::wstring::npos, WarningsOf(told).find(L"your changes to them were not saved; they are kept in this "
                                                      L"window. [bank (anna)]"))
      << wxString(WarningsOf(told));
  EXPECT_TRUE(bob.Entry(101)->HasChanged()) << "bob's unheld edit stays in his window";
  ASSERT_EQ(0, anna2.Save()) << anna2.Errors();
  ASSERT_EQ(0, anna1.Save()) << anna1.Errors();
  for (User* u : {&anna1, &anna2})
    EXPECT_EQ(0, u->io.GetNumCheckouts());

  User reader(ds, L"bob", L"pw");
  ASSERT_TRUE(reader.Ok()) << reader.Errors();
  const std::pair<uint32_t, const wchar_t*> stored[] = {
      {100, L"anna's first session"}, {101, L"anna's second session"}, {102, L"bob's"}};
  for (const auto& [id, note] : stored) {
    SCOPED_TRACE(id);
    ASSERT_TRUE(reader.io.LoadEntry(reader.Entry(id), invalidated));
    EXPECT_EQ(note, reader.Entry(id)->GetChild(0)->GetAttributeSByID(3));
  }
}

// The warnings of an opening and of a poll that found an entry this user
// was working on changed by another: the own check-out whose entry is gone
// (marked deleted by another program that left the check-out row), and a
// reference of a held entry taken out with the entry it named. Each is told
// through the IO's reporter, the log line kept.
void DeletionsMetByTheUserAreTold(const std::wstring& ds) {
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  tcServiceDoubles doubles;
  WarningCollector warnings;
  {
    // Anna's check-out of 200 stays; its entry is marked deleted.
    TableWriter other(ds);
    ASSERT_TRUE(other.Start(L"entries")->Update("IWI", L"deleted", int32_t(1), L"node_id", int32_t(200)));
    other.CommitAll();
  }
  tcTestReporter opening;
  {
    User first(ds, L"anna", L"secret", &opening);
    ASSERT_TRUE(first.Ok()) << first.Errors();
    first.io.SetReporter(nullptr);
  }
  EXPECT_NE(std::wstring::npos,
            WarningsOf(opening).find(L"An entry you have checked out has been deleted by someone else. [200]"))
      << wxString(WarningsOf(opening));
  EXPECT_TRUE(warnings.WarnedAbout(L"An entry you have checked out has been deleted by someone else. [200]"))
      << "the log line stays";

  // Bob holds 100, which refers to 101; anna deletes 101.
  User anna(ds, L"anna", L"secret");
  User bob(ds, L"bob", L"pw");
  ASSERT_TRUE(anna.Ok() && bob.Ok()) << anna.Errors() << bob.Errors();
  tcCheckout status;
  ASSERT_TRUE(bob.Checkout(100, status)) << bob.Errors();
  ASSERT_TRUE(anna.Checkout(101, status));
  tcEntry* gone = anna.Entry(101);
  anna.doc.DeleteTreeFromDoc(gone);
  anna.doc.DeleteTreeFromMem(gone);
  ASSERT_EQ(0, anna.Save()) << anna.Errors();
  tcTestReporter polled;
  bob.io.SetReporter(&polled);
  ASSERT_TRUE(bob.Poll());
  bob.io.SetReporter(nullptr);
  EXPECT_NE(std::wstring::npos, WarningsOf(polled).find(L"contains a reference to an entry another user has just "
                                                         L"deleted"))
      << wxString(WarningsOf(polled));
  EXPECT_NE(std::wstring::npos, WarningsOf(polled).find(L"[bank] -> [bank]")) << wxString(WarningsOf(polled));
  EXPECT_EQ(0, static_cast<tcReferences*>(bob.Entry(100)->GetChild(2))->GetNumRefEntries());
}

// New entries of another session that this one cannot show: bob's poll
// takes anna's new entries in, but one of them names a section bob's copy
// does not have (another session moved it there); it is left out, and bob
// is told once through his IO's reporter, the log keeping the line. The
// warning of many names the first ten.
void NewEntriesNotShownAreTold(const std::wstring& ds) {
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  tcServiceDoubles doubles;
  WarningCollector warnings;
  User anna(ds, L"anna", L"secret");
  User bob(ds, L"bob", L"pw");
  ASSERT_TRUE(anna.Ok() && bob.Ok()) << anna.Errors() << bob.Errors();
  tcEntry* kept = anna.NewEntry(L"kept");
  tcEntry* moved = anna.NewEntry(L"moved");
  ASSERT_TRUE(kept && moved);
  const uint32_t keptID = kept->GetID(), movedID = moved->GetID();
  ASSERT_EQ(0, anna.Save()) << anna.Errors();
  {
    TableWriter other(ds);
    ASSERT_TRUE(other.Start(L"entries")->Update("IWI", L"section_id", int32_t(99), L"node_id", int32_t(movedID)));
    other.CommitAll();
  }
  tcTestReporter polled;
  bob.io.SetReporter(&polled);
  ASSERT_TRUE(bob.Poll()) << bob.Errors();
  bob.io.SetReporter(nullptr);
  ASSERT_TRUE(bob.Entry(keptID)) << "the other new entry is taken in";
  EXPECT_EQ(L"kept", bob.Entry(keptID)->GetLemmaSignL());
  EXPECT_FALSE(bob.doc.FindNodeInTree(movedID));
  const std::wstring told = L"An entry another session added is not shown here. The entry " +
                            std::to_wstring(movedID) + L" names a section this document does not have (99).";
  EXPECT_EQ(told + L"\n", WarningsOf(polled));
  EXPECT_TRUE(warnings.WarnedAbout(told)) << "the log keeps the line";
  EXPECT_TRUE(doubles.messages->shown.empty()) << "told through the IO's reporter alone";
  // Polled again: nothing new, nothing told again.
  bob.io.SetReporter(&polled);
  ASSERT_TRUE(bob.Poll());
  bob.io.SetReporter(nullptr);
  EXPECT_EQ(told + L"\n", WarningsOf(polled));

  std::vector<std::wstring> many;
  for (int i = 1; i <= 12; ++i) many.push_back(L"The entry " + std::to_wstring(i) + L" could not be made.");
  const std::wstring text = tNotShownEntriesText(many);
  EXPECT_EQ(0u, text.rfind(L"12 entries another session added are not shown here.\nThe entry 1 could not be made.\n", 0))
      << wxString(text);
  EXPECT_NE(std::wstring::npos, text.find(L"\nThe entry 10 could not be made.\n... and 2 more")) << wxString(text);
  EXPECT_EQ(std::wstring::npos, text.find(L"The entry 11 ")) << wxString(text);
}

// Node IDs between two users: the range anna claimed is never handed out
// to bob, whether bob's copy reads the database's counter or claims ranges
// itself; the document's AssignID claims in the database too, as the
// document server's IDs are claimed (AssignIDToStore). Without open
// tables the counter is not read.
void NextIDs(const std::wstring& ds) {
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  tcServiceDoubles doubles;
  User anna(ds, L"anna", L"secret");
  User bob(ds, L"bob", L"pw");
  ASSERT_TRUE(anna.Ok()) << anna.Errors();
  ASSERT_TRUE(bob.Ok()) << bob.Errors();
  auto* a = dynamic_cast<tcODBCwassigner*>(anna.doc.GetIDAssigner());
  auto* b = dynamic_cast<tcODBCwassigner*>(bob.doc.GetIDAssigner());
  ASSERT_TRUE(a && b);
  const uint32_t first = a->AssignID();
  ASSERT_NE(0u, first);
  const uint32_t end = a->GetRangeEnd();
  ASSERT_GT(end, first);
  // The counter holds the end of anna's range: bob's next ID lies past it.
  const uint32_t next = b->RetrieveNextIDFromDatabase();
  EXPECT_EQ(end + 1, next);
  EXPECT_EQ(next, b->GetNextID());
  EXPECT_EQ(next, b->RetrieveNextIDFromDatabase()) << "reading claims nothing";
  // A look (the information page's, the server's answer of the next ID)
  // moves nothing and holds nothing open: anna's claim of a new range goes
  // through straight after bob's looks (on SQLite a read left open on his
  // connection would lock her claim out).
  EXPECT_EQ(next, b->NextIDInDatabase());
  EXPECT_EQ(next, b->GetNextID()) << "the look moved bob's next ID";
  a->RetrieveNextIDFromDatabase();  // anna's next AssignID claims a new range
  const uint32_t claimed = a->AssignID();
  EXPECT_EQ(next, claimed) << "anna's claim after bob's look";
  // Both go on, across the ends of their ranges: every ID once.
  std::set<uint32_t> seen{first, claimed};
  for (int i = 0; i < 250; ++i) {
    const uint32_t ids[] = {a->AssignID(), anna.doc.AssignID(), b->AssignID(), bob.doc.AssignID()};
    for (uint32_t id : ids) {
      ASSERT_NE(0u, id);
      EXPECT_TRUE(seen.insert(id).second) << "id " << id << " handed out twice";
    }
    EXPECT_GE(ids[2], next) << "bob's IDs lie past anna's first range";
  }
  EXPECT_GT(b->RetrieveNextIDFromDatabase(), *seen.rbegin());

  tcDocument closed;
  tcODBC io;
  io.AttachDoc(&closed);
  auto* none = dynamic_cast<tcODBCwassigner*>(closed.GetIDAssigner());
  ASSERT_TRUE(none);
  const uint32_t own = none->GetNextID();
  EXPECT_EQ(own, none->RetrieveNextIDFromDatabase());
  io.DetachDoc();
}

// A database whose counter nears the last ID a store hands out: ranges are
// claimed up to it and none past it (the IDs above are the local ones of
// every reader's session), and the user is told, once, that the IDs run
// out and that none could be had.
void NoRangePassesTheStoredIDs(const std::wstring& ds) {
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  tcServiceDoubles doubles;
  tcTestReporter told;
  User anna(ds, L"anna", L"secret", &told);
  ASSERT_TRUE(anna.Ok()) << anna.Errors();
  auto* a = dynamic_cast<tcODBCwassigner*>(anna.doc.GetIDAssigner());
  ASSERT_TRUE(a);
  ASSERT_TRUE(a->TakeOutsideID(tcIDAssigner::kLastOutsideID - 500)) << "the counter was not moved";
  ASSERT_GE(a->RetrieveNextIDFromDatabase(), tcIDAssigner::kLastOutsideID - 500);
  std::set<uint32_t> ids;
  for (int i = 0; i < 1000; ++i) {
    const uint32_t id = a->AssignID();
    if (!id) break;
    ASSERT_LE(id, tcIDAssigner::kLastOutsideID) << "a stored ID in the local range";
    EXPECT_TRUE(ids.insert(id).second) << "id " << id << " handed out twice";
  }
  EXPECT_FALSE(ids.empty()) << "no range claimed below the last ID";
  EXPECT_EQ(0u, a->AssignID());
  EXPECT_EQ(0u, anna.doc.AssignID());
  std::vector<std::wstring> texts;
  for (const auto& each : told.Reports()) texts.push_back(each.text);
  ASSERT_EQ(2u, texts.size()) << testing::PrintToString(texts);
  EXPECT_NE(std::wstring::npos, texts[0].find(L"about to overflow"));
  EXPECT_EQ(0u, texts[1].find(L"Error! Invalid node Id assigned")) << tToUTF8(texts[1]);
}

// A session whose user may neither add nor edit entries saves no node: the
// nodes it makes (a script's, a preview's, a filter's) take IDs that no
// stored node holds, unique in the session, and the counter every session
// claims its ranges from stays as it was, read before and after (as the
// document's AssignID, which a reader's tools may call, leaves it);
// nothing is told, and the session's next ID, which a copy of the
// document is written with, is where it was. Once the local range is used
// up, his nodes get no ID, and he is told so once. anna, who may, claims
// her ranges from the counter as before: each of her IDs once, none of
// bob's.
void AReadersNodesMoveNoStoredCounter(const std::wstring& ds) {
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  tcServiceDoubles doubles;
  {
    User admin(ds, L"anna", L"secret");
    ASSERT_TRUE(admin.Ok()) << admin.Errors();
    ASSERT_NO_FATAL_FAILURE(SetBobsRights(admin, {PRIV_ADDENTRIES, PRIV_EDITENTRIES}, false));
  }
  tcTestReporter told;
  User anna(ds, L"anna", L"secret");
  User bob(ds, L"bob", L"pw", &told);
  ASSERT_TRUE(anna.Ok()) << anna.Errors();
  ASSERT_TRUE(bob.Ok()) << bob.Errors();
  auto* a = dynamic_cast<tcODBCwassigner*>(anna.doc.GetIDAssigner());
  ASSERT_TRUE(a);
  const uint32_t counter = a->RetrieveNextIDFromDatabase();
  const uint32_t bobsNext = bob.doc.GetIDAssigner()->GetNextID();
  std::set<uint32_t> bobs;
  // Half of his nodes stay while the rest of the session goes on, holding
  // their IDs; they are let go with it.
  std::vector<std::unique_ptr<tcText, std::function<void(tcText*)>>> held;
  for (int i = 0; i < 1000; ++i) {
    tcText* t = bob.doc.AllocateTextNode();
    ASSERT_GT(t->GetID(), tcIDAssigner::kLastOutsideID) << "an ID a stored node may hold";
    EXPECT_TRUE(bobs.insert(t->GetID()).second) << "id " << t->GetID() << " handed out twice";
    EXPECT_EQ(t, bob.doc.FindNodeByID(t->GetID()));
    if (i % 2)
      bob.doc.DeleteTreeFromMem(t);
    else
      held.emplace_back(t, [&bob](tcText* n) { bob.doc.DeleteTreeFromMem(n); });
  }
  EXPECT_TRUE(bobs.insert(bob.doc.AssignID()).second);
  EXPECT_EQ(counter, a->RetrieveNextIDFromDatabase()) << "bob's nodes moved the stored counter";
  EXPECT_EQ(bobsNext, bob.doc.GetIDAssigner()->GetNextID());
  EXPECT_TRUE(told.Reports().empty()) << tToUTF8(told.Reports().front().text);
  bob.doc.GetIDAssigner()->LimitLocalIDs(2);
  for (int i = 0; i < 2; ++i) EXPECT_TRUE(bobs.insert(bob.doc.AssignID()).second);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(0u, bob.doc.AssignID()) << "an ID past the local range";
  ASSERT_EQ(1u, told.Reports().size()) << "told once that the IDs are used up";
  EXPECT_EQ(tcIDAssigner::LocalIDsUsedUpText(), told.Reports().front().text);
  EXPECT_EQ(counter, a->RetrieveNextIDFromDatabase()) << "the used-up range moved the stored counter";
  std::set<uint32_t> annas;
  for (int i = 0; i < 450; ++i) {
    const uint32_t id = a->AssignID();
    ASSERT_GE(id, counter);
    ASSERT_LE(id, tcIDAssigner::kLastOutsideID);
    EXPECT_TRUE(annas.insert(id).second) << "id " << id << " handed out twice";
  }
  EXPECT_GT(a->RetrieveNextIDFromDatabase(), *annas.rbegin()) << "anna's ranges are claimed from the counter";
}

// A reader's node holds a local ID; given the rights while his session is
// open (his poll takes in the users anna saved), bob puts it into an entry
// and saves: it is stored under an ID claimed from the counter, never the
// local one, and another session reads it.
void AReadersNodeIsStoredOnceHeMayEdit(const std::wstring& ds) {
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  tcServiceDoubles doubles;
  User anna(ds, L"anna", L"secret");
  ASSERT_TRUE(anna.Ok()) << anna.Errors();
  ASSERT_NO_FATAL_FAILURE(SetBobsRights(anna, {PRIV_ADDENTRIES, PRIV_EDITENTRIES}, false));
  User bob(ds, L"bob", L"pw");
  ASSERT_TRUE(bob.Ok()) << bob.Errors();
  tcNode* sense = bob.doc.AllocateElementByID(5);
  ASSERT_TRUE(sense);
  const uint32_t local = sense->GetID();
  ASSERT_GT(local, tcIDAssigner::kLastOutsideID) << "a reader's node took an ID a stored node may hold";
  ASSERT_NO_FATAL_FAILURE(SetBobsRights(anna, {PRIV_ADDENTRIES, PRIV_EDITENTRIES}, true));
  ASSERT_TRUE(bob.Poll());
  ASSERT_TRUE(tUserHasPrivilege(PRIV_EDITENTRIES, &bob.doc)) << "bob's session did not take in his rights";
  tcCheckout status;
  ASSERT_TRUE(bob.Checkout(102, status));
  bool invalidated = false;
  ASSERT_TRUE(bob.io.LoadEntry(bob.Entry(102), invalidated));
  sense->SetAttributeSByID(3, L"made as a reader");
  bob.Entry(102)->AddChildLast(sense);
  bob.Entry(102)->SetChanged(true, false);
  bool saved = false;
  EXPECT_EQ(L"", bob.SaveTold(saved));
  EXPECT_TRUE(saved) << bob.Errors();
  const uint32_t id = sense->GetID();
  EXPECT_NE(0u, id);
  EXPECT_LE(id, tcIDAssigner::kLastOutsideID) << "stored under its local ID";
  User carol(ds, L"anna", L"secret");
  ASSERT_TRUE(carol.Ok()) << carol.Errors();
  ASSERT_TRUE(carol.io.LoadEntry(carol.Entry(102), invalidated));
  const tcNode* read = carol.doc.FindNodeInTree(id);
  ASSERT_TRUE(read) << "not stored";
  EXPECT_EQ(carol.Entry(102), tGetNodeEntry(read));
  EXPECT_EQ(L"made as a reader", read->GetAttributeSByID(3));
}

// Whether bob's session may store nodes is his row's answer as it is now,
// not his session's copy: anna, in a session of her own, takes his rights
// to add and edit entries once his first range of IDs is used up; bob's
// next nodes (his session has not polled) take local IDs and the counter
// every session claims from stays where it was. Given them back, he claims
// from the counter again once the run of local IDs he was on is used up,
// still without a poll.
void IDsFollowTheStoredRightsOfAnotherSession(const std::wstring& ds) {
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  tcServiceDoubles doubles;
  User anna(ds, L"anna", L"secret");
  User bob(ds, L"bob", L"pw");
  ASSERT_TRUE(anna.Ok()) << anna.Errors();
  ASSERT_TRUE(bob.Ok()) << bob.Errors();
  auto* a = dynamic_cast<tcODBCwassigner*>(anna.doc.GetIDAssigner());
  auto* b = dynamic_cast<tcODBCwassigner*>(bob.doc.GetIDAssigner());
  ASSERT_TRUE(a && b);
  const uint32_t first = b->AssignID();
  ASSERT_NE(0u, first);
  ASSERT_LE(first, tcIDAssigner::kLastOutsideID);
  // The rest of his range.
  for (uint32_t id = first; id < b->GetRangeEnd();) id = b->AssignID();
  ASSERT_NO_FATAL_FAILURE(SetBobsRights(anna, {PRIV_ADDENTRIES, PRIV_EDITENTRIES}, false));
  ASSERT_TRUE(tUserHasPrivilege(PRIV_EDITENTRIES, &bob.doc)) << "bob's copy of his rights changed without a poll";
  const uint32_t counter = a->NextIDInDatabase();
  ASSERT_NE(0u, counter);
  for (int i = 0; i < 450; ++i)
    ASSERT_GT(b->AssignID(), tcIDAssigner::kLastOutsideID) << "id " << i << " claimed for a user who may store none";
  EXPECT_EQ(counter, a->NextIDInDatabase()) << "bob's nodes moved the stored counter";

  ASSERT_NO_FATAL_FAILURE(SetBobsRights(anna, {PRIV_ADDENTRIES, PRIV_EDITENTRIES}, true));
  ASSERT_TRUE(bob.doc.GetUserManager()->GetCurrentUser());
  bool claimed = false;
  for (int i = 0; i < 1000 && !claimed; ++i) claimed = b->AssignID() <= tcIDAssigner::kLastOutsideID;
  EXPECT_TRUE(claimed) << "bob, given the rights back, still takes local IDs";
  EXPECT_GT(a->NextIDInDatabase(), counter);
}

// Nodes of anna's made while the database's counter gave no ID (a sense in
// a new entry and one added to a stored entry, both without one): her save
// claims their IDs and stores them under those, where bob's session reads
// them. While the counter can give none (every ID handed out), her save
// keeps the entry holding one back, says so, and the database holds no row
// under the ID 0.
void NodesWithoutAnIDAreStoredUnderIDsOfTheirOwn(const std::wstring& ds) {
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  tcServiceDoubles doubles;
  User anna(ds, L"anna", L"secret");
  ASSERT_TRUE(anna.Ok()) << anna.Errors();
  // A sense without an ID, as a failed claim leaves it, with the note.
  auto senseWithoutID = [&anna](tcEntry* e, const wchar_t* note) {
    tcNode* sense = anna.doc.AllocateElementByID(5);
    if (!sense || !sense->SetID(0)) return false;
    sense->SetAttributeSByID(3, note);
    e->AddChildLast(sense);
    e->SetChanged(true, false);
    return true;
  };
  // The notes of the entry's senses as bob's session reads them stored,
  // each with whether its sense has an ID.
  auto stored = [&ds](uint32_t id) {
    User bob(ds, L"bob", L"pw");
    std::wstring out;
    tcEntry* e = bob.Ok() ? bob.Entry(id) : nullptr;
    bool invalidated = false;
    if (!e || !bob.io.LoadEntry(e, invalidated)) return std::wstring(L"(not read)");
    for (const tcNode* c : e->GetChildren())
      if (c->GetElementTypeID() == 5) out += c->GetAttributeSByID(3) + (c->GetID() ? L";" : L" (no ID);");
    return out;
  };
  tcCheckout status;
  ASSERT_TRUE(anna.Checkout(102, status));
  bool invalidated = false;
  ASSERT_TRUE(anna.io.LoadEntry(anna.Entry(102), invalidated));
  const std::wstring before = stored(102);
  ASSERT_TRUE(senseWithoutID(anna.Entry(102), L"added"));
  tcEntry* fresh = anna.NewEntry(L"fresh");
  ASSERT_TRUE(fresh);
  ASSERT_TRUE(senseWithoutID(fresh, L"new"));
  bool saved = false;
  EXPECT_EQ(L"", anna.SaveTold(saved));
  EXPECT_TRUE(saved) << anna.Errors();
  std::set<uint32_t> ids;
  for (tcEntry* e : {anna.Entry(102), fresh})
    for (const tcNode* c : e->GetChildren()) {
      EXPECT_NE(0u, c->GetID()) << "a node saved without an ID";
      EXPECT_TRUE(ids.insert(c->GetID()).second) << "two nodes saved under " << c->GetID();
    }
  EXPECT_EQ(before + L"added;", stored(102));
  EXPECT_EQ(L"new;", stored(fresh->GetID()));

  // Every ID handed out: none can be claimed.
  auto* a = dynamic_cast<tcODBCwassigner*>(anna.doc.GetIDAssigner());
  ASSERT_TRUE(a);
  ASSERT_TRUE(a->TakeOutsideID(tcIDAssigner::kLastOutsideID));
  a->RetrieveNextIDFromDatabase();
  ASSERT_TRUE(anna.Checkout(102, status));
  ASSERT_TRUE(senseWithoutID(anna.Entry(102), L"kept back"));
  const std::wstring told = anna.SaveTold(saved);
  EXPECT_NE(std::wstring::npos, told.find(L"These entries hold nodes the database gave no ID: they were not saved"))
      << tToUTF8(told);
  EXPECT_TRUE(anna.Entry(102)->HasChanged()) << "the entry kept back lost its mark";
  EXPECT_EQ(before + L"added;", stored(102)) << "the entry was written with a node without an ID";
}

// One save of anna's numbers the nodes she made without an ID while IDs
// of the same counter were handed out for a request (as the document
// server's io.AssignIDs hands them to a client, some of them on nodes of
// this save, the rest still the client's): a new entry of 450 senses
// without an ID (past two ranges of the counter) and a stored entry with
// two senses without one and one under a handed-out ID. Every node is
// stored under an ID of its own, none of them one handed out, and bob's
// session reads each sense back under it.
void NodesWithoutAnIDAreNumberedBesideIDsHandedOut(const std::wstring& ds) {
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  tcServiceDoubles doubles;
  User anna(ds, L"anna", L"secret");
  ASSERT_TRUE(anna.Ok()) << anna.Errors();
  tcIDAssigner* ids = anna.doc.GetIDAssigner();
  ASSERT_TRUE(ids);
  std::set<uint32_t> handedOut;
  auto request = [&](int n) {
    for (int i = 0; i < n; ++i) {
      const uint32_t id = ids->AssignIDToStore();
      ASSERT_NE(0u, id);
      ASSERT_TRUE(handedOut.insert(id).second) << "the request was handed " << id << " twice";
    }
  };
  ASSERT_NO_FATAL_FAILURE(request(150));
  auto sense = [&anna](tcEntry* e, uint32_t id, const std::wstring& note) {
    tcNode* s = anna.doc.AllocateElementByID(5);
    if (!s || !s->SetID(id)) return static_cast<tcNode*>(nullptr);
    s->SetAttributeSByID(3, note);
    e->AddChildLast(s);
    return s;
  };
  tcCheckout status;
  ASSERT_TRUE(anna.Checkout(102, status)) << anna.Errors();
  bool invalidated = false;
  ASSERT_TRUE(anna.io.LoadEntry(anna.Entry(102), invalidated));
  tcEntry* stored = anna.Entry(102);
  const uint32_t given = *handedOut.begin();
  std::vector<tcNode*> numbered;
  ASSERT_TRUE(sense(stored, given, L"handed out"));
  for (const wchar_t* note : {L"first", L"second"}) numbered.push_back(sense(stored, 0, note));
  stored->SetChanged(true, false);
  tcEntry* fresh = anna.NewEntry(L"numbered");
  ASSERT_TRUE(fresh);
  for (int i = 0; i < 450; ++i) numbered.push_back(sense(fresh, 0, L"n" + std::to_wstring(i)));
  for (const tcNode* n : numbered) ASSERT_NE(nullptr, n);
  // More of the same request after the nodes were made.
  ASSERT_NO_FATAL_FAILURE(request(30));
  bool saved = false;
  EXPECT_EQ(L"", anna.SaveTold(saved));
  ASSERT_TRUE(saved) << anna.Errors();
  std::set<uint32_t> seen;
  for (const tcNode* n : numbered) {
    ASSERT_NE(0u, n->GetID()) << "a node saved without an ID";
    EXPECT_TRUE(seen.insert(n->GetID()).second) << "two nodes under " << n->GetID();
    EXPECT_FALSE(handedOut.count(n->GetID())) << "a node numbered with the ID handed out " << n->GetID();
  }
  EXPECT_EQ(0u, anna.doc.GetNumElementsWithoutID());
  // The request's next IDs are none of the nodes' either.
  const size_t before = handedOut.size();
  ASSERT_NO_FATAL_FAILURE(request(250));
  for (auto it = std::next(handedOut.begin(), (long)before); it != handedOut.end(); ++it)
    EXPECT_FALSE(seen.count(*it)) << "handed out again: " << *it;
  // Stored: bob reads each sense under its ID.
  User bob(ds, L"bob", L"pw");
  ASSERT_TRUE(bob.Ok()) << bob.Errors();
  std::map<uint32_t, std::wstring> read;
  for (uint32_t id : {102u, fresh->GetID()}) {
    tcEntry* e = bob.Entry(id);
    ASSERT_TRUE(e && bob.io.LoadEntry(e, invalidated)) << id;
    for (const tcNode* c : e->GetChildren())
      if (c->GetElementTypeID() == 5) read[c->GetID()] = c->GetAttributeSByID(3);
  }
  EXPECT_EQ(L"handed out", read[given]);
  for (const tcNode* n : numbered) EXPECT_EQ(n->GetAttributeSByID(3), read[n->GetID()]) << n->GetID();
}

// Two threads claiming IDs of one session at once (the window's save
// numbering its nodes, a request of the document server asking for IDs):
// each ID is handed out once, and none of the ranges claimed is skipped.
void TwoThreadsClaimingIDsGetEachItsOwn(const std::wstring& ds) {
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  tcServiceDoubles doubles;
  User anna(ds, L"anna", L"secret"), bob(ds, L"bob", L"pw");
  ASSERT_TRUE(anna.Ok() && bob.Ok()) << anna.Errors() << bob.Errors();
  tcIDAssigner* ids = anna.doc.GetIDAssigner();
  ASSERT_TRUE(ids);
  constexpr int kEach = 700;  // past three of the counter's ranges each
  std::vector<uint32_t> got[2];
  auto claim = [&](int t) {
    for (int i = 0; i < kEach; ++i) got[t].push_back(ids->AssignIDToStore());
  };
  std::thread other(claim, 1);
  claim(0);
  other.join();
  std::vector<uint32_t> all(got[0]);
  all.insert(all.end(), got[1].begin(), got[1].end());
  ASSERT_EQ(0, std::count(all.begin(), all.end(), 0u)) << "a claim failed: " << anna.Errors();
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all.end(), std::adjacent_find(all.begin(), all.end())) << "an ID handed out twice";
  // The ranges follow each other on the counter: what was handed out runs
  // without a gap.
  EXPECT_EQ(all.back() - all.front() + 1, all.size()) << "IDs skipped between " << all.front() << " and " << all.back();
  EXPECT_GT(bob.doc.GetIDAssigner()->AssignIDToStore(), all.back()) << "the counter stands past every ID handed out";
}

// A section holds entries alone, but a node of another kind may stand in
// one (a tool or a plug-in that put it there): anna's save stores her new
// entry beside it, writes the stray node as no entry, and tells her which
// it left out; bob's session reads the section as stored.
void ANodeInASectionThatIsNoEntryIsLeftOutAndNamed(const std::wstring& ds) {
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  tcServiceDoubles doubles;
  User anna(ds, L"anna", L"secret");
  ASSERT_TRUE(anna.Ok()) << anna.Errors();
  // The section's children by headword ("?" for one that is no entry).
  auto entries = [](tcDocument& doc) {
    std::multiset<std::wstring> out;
    for (int i = 0; i < doc.GetNumSections(); ++i)
      for (const tcNode* c : doc.GetSection(i)->GetChildren()) {
        const tcEntry* e = tNodeCast<tcEntry>(c);
        out.insert(e ? e->GetLemmaSignL() : L"?");
      }
    return out;
  };
  std::multiset<std::wstring> stored;
  {
    User bob(ds, L"bob", L"pw");
    ASSERT_TRUE(bob.Ok()) << bob.Errors();
    stored = entries(bob.doc);
  }
  tcLanguage* section = anna.doc.GetSection(0);
  tcNode* sense = anna.doc.AllocateElementByID(5);
  ASSERT_TRUE(sense);
  section->AddChildLast(sense);
  section->AddChildLast(anna.doc.AllocateTextNodeAndTakeOwnership(L"stray"));
  ASSERT_TRUE(anna.NewEntry(L"fresh"));
  bool saved = false;
  const std::wstring told = anna.SaveTold(saved);
  EXPECT_TRUE(saved) << anna.Errors();
  EXPECT_NE(std::wstring::npos, told.find(L"These nodes stand in a section, where only entries belong: they were not "
                                          L"saved; they are kept in this window. [Sense (" +
                                          std::to_wstring(sense->GetID()) + L"), text]"))
      << tToUTF8(told);
  EXPECT_EQ(sense, section->GetChild(section->GetNumChildren() - 3)) << "the stray node left anna's window";
  User bob(ds, L"bob", L"pw");
  ASSERT_TRUE(bob.Ok()) << bob.Errors();
  EXPECT_TRUE(bob.doc.GetSection(0)->EntryExists(L"fresh")) << "the new entry beside it was not stored";
  stored.insert(L"fresh");
  EXPECT_EQ(stored, entries(bob.doc));
}

// Another thread reads anna's document by ID, under its read lock as the
// document server's readers do, while her save numbers thousands of new
// nodes: every lookup finds the node holding the ID, the ones stored before
// and the new ones alike, and the save stores each new node under an ID of
// its own. The IDs are claimed without the document's lock and set under
// its write lock (a thread sanitizer run reports the reader otherwise).
void ASaveNumbersNodesWhileAnotherThreadReadsByID(const std::wstring& ds) {
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  tcServiceDoubles doubles;
  User anna(ds, L"anna", L"secret");
  ASSERT_TRUE(anna.Ok()) << anna.Errors();
  std::vector<std::pair<uint32_t, const tcNode*>> known;
  std::vector<tcNode*> all;
  anna.doc.GetDocumentRoot()->GetAllDescendants(all);
  uint32_t highest = 0;
  for (const tcNode* n : all)
    if (n->GetID() && n->GetID() <= tcIDAssigner::kLastOutsideID) {
      known.emplace_back(n->GetID(), n);
      highest = std::max(highest, n->GetID());
    }
  tcEntry* fresh = anna.NewEntry(L"numbered");
  ASSERT_TRUE(fresh);
  std::vector<tcNode*> senses;
  for (int i = 0; i < 3000; ++i) {
    tcNode* sense = anna.doc.AllocateElementByID(5);
    ASSERT_TRUE(sense && sense->SetID(0));
    fresh->AddChildLast(sense);
    senses.push_back(sense);
  }
  ASSERT_GE(anna.doc.GetNumElementsWithoutID(), senses.size());
  std::atomic<bool> done{false};
  std::atomic<int> wrong{0}, rounds{0};
  std::promise<void> started;
  std::thread reader([&] {
    bool told = false;
    while (!done.load()) {
      {
        const tcReadLocker reading(anna.doc.GetLock());
        for (const auto& k : known)
          if (anna.doc.FindNodeByID(k.first) != k.second) ++wrong;
        // The IDs the save hands out lie above the stored ones.
        for (uint32_t id = highest + 1; id < highest + 20 * 3000; ++id)
          if (const tcNode* n = anna.doc.FindNodeByID(id); n && n->GetID() != id) ++wrong;
      }
      ++rounds;
      if (!told) started.set_value();
      told = true;
    }
  });
  const bool readerStarted = started.get_future().wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  bool saved = false;
  std::wstring told;
  if (readerStarted) told = anna.SaveTold(saved);
  const int roundsDuringSave = rounds.load();
  done = true;
  reader.join();
  ASSERT_TRUE(readerStarted) << "the reader thread did not finish a round of lookups within 30 seconds";
  EXPECT_EQ(L"", told);
  EXPECT_TRUE(saved) << anna.Errors();
  EXPECT_GT(roundsDuringSave, 0);
  EXPECT_EQ(0, wrong.load()) << "a lookup by ID found another node, or none where one was";
  std::set<uint32_t> ids;
  for (const tcNode* n : senses) {
    ASSERT_NE(0u, n->GetID()) << "a node saved without an ID";
    EXPECT_TRUE(ids.insert(n->GetID()).second) << "two nodes under " << n->GetID();
    EXPECT_EQ(anna.doc.FindNodeByID(n->GetID()), n);
  }
  EXPECT_EQ(0u, anna.doc.GetNumElementsWithoutID());
  // Stored under those IDs: another session reads them back.
  User bob(ds, L"bob", L"pw");
  ASSERT_TRUE(bob.Ok()) << bob.Errors();
  tcEntry* stored = bob.Entry(fresh->GetID());
  bool invalidated = false;
  ASSERT_TRUE(stored && bob.io.LoadEntry(stored, invalidated));
  std::set<uint32_t> storedIDs;
  for (const tcNode* c : stored->GetChildren())
    if (c->GetElementTypeID() == 5) storedIDs.insert(c->GetID());
  EXPECT_EQ(ids, storedIDs);
}

// The status cache holds up to 101 check-outs of others and is given up
// for good at 102.
void StatusCache(const std::wstring& ds) {
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  tcServiceDoubles doubles;
  User bob(ds, L"bob", L"pw");
  ASSERT_TRUE(bob.Ok());
  bob.io.Checkouts().SetStatusCacheEnabled(true);
  auto addRows = [&](int32_t from, int32_t to) {
    TableWriter w(ds);
    tcDbTable* t = w.Start(L"checkouts");
    for (int32_t id = from; id < to; ++id) ASSERT_TRUE(t->InsertRow("??n", id, int32_t(1)));
    w.CommitAll();
  };
  addRows(1000, 1100);  // with anna's 200: 101 rows
  ASSERT_TRUE(bob.io.Checkouts().UpdateStatuses());
  EXPECT_TRUE(bob.io.Checkouts().IsStatusCacheEnabled());
  EXPECT_EQ(101u, bob.io.Checkouts().GetStatusCacheSize());
  tcCheckout status;
  bob.io.GetCheckoutStatus(bob.Entry(200), status);
  EXPECT_EQ(CHECKOUT_OTHER, status.nStatus);
  EXPECT_EQ(L"anna", status.sUser);
  addRows(1100, 1101);
  ASSERT_TRUE(bob.io.Checkouts().UpdateStatuses());
  EXPECT_FALSE(bob.io.Checkouts().IsStatusCacheEnabled());
  EXPECT_EQ(0u, bob.io.Checkouts().GetStatusCacheSize());
  bob.io.GetCheckoutStatus(bob.Entry(200), status);
  EXPECT_EQ(CHECKOUT_OTHER, status.nStatus) << "read from the table";
}

// A check-out taken elsewhere since the last refresh of the status cache,
// and one given back since, count before an edit begins: bob's cache was
// refreshed before anna checked entry 100 out; what a script's deletion
// asks (who holds it) names anna and bob's edit is refused without the
// check-out question. Once anna gives it back, bob's edit goes at once,
// though his cache last said anna has it.
void ACheckoutTakenSinceTheLastRefreshCounts(const std::wstring& ds) {
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  tcServiceDoubles doubles;
  User anna(ds, L"anna", L"secret");
  User bob(ds, L"bob", L"pw");
  ASSERT_TRUE(anna.Ok() && bob.Ok()) << anna.Errors() << bob.Errors();
  bob.io.Checkouts().SetStatusCacheEnabled(true);
  ASSERT_TRUE(bob.io.Checkouts().UpdateStatuses());
  tcCheckout status;
  bob.io.GetCheckoutStatus(bob.Entry(100), status);
  ASSERT_EQ(CHECKOUT_NONE, status.nStatus);
  ASSERT_TRUE(anna.Checkout(100, status));
  tcCheckoutControllerIO controller(&bob.doc, &bob.io);
  EXPECT_EQ(0u, tEntryHeldByText(&bob.doc, bob.Entry(100)).find(L"\u201C" + tEntryNameForUser(bob.Entry(100)) +
                                                              L"\u201D is checked out by anna since "))
      << "a check-out taken since the cache's refresh was missed";
  doubles.messages->answer = wxYES;
  teChangedStatus changed = CHANGED_NONE;
  std::wstring holder;
  EXPECT_FALSE(tRequestModifyByUser(bob.Entry(100), changed, nullptr, &holder));
  EXPECT_EQ(L"anna", holder);
  EXPECT_TRUE(doubles.messages->asked.empty()) << "asked to check out an entry anna holds";
  EXPECT_EQ(1, CountRows(ds, L"checkouts", "node_id = 100 AND user_id = 1"));

  ASSERT_TRUE(anna.io.Checkouts().ReleaseAll());
  EXPECT_EQ(L"", tEntryHeldByText(&bob.doc, bob.Entry(100)));
  controller.SetAutoCheckout(true);
  EXPECT_TRUE(tRequestModifyByUser(bob.Entry(100), changed, nullptr, &holder)) << "refused by a stale status";
  EXPECT_TRUE(bob.io.HoldsCheckout(100));
}

// A session whose program was killed (it never closed) locks nobody out
// for good: anna's session runs in a second process, holding entry 100 and
// the fixture's 200. While that process runs, bob's opening leaves them to
// her; once it is killed, the next opening by anyone (bob's) gives them
// back, with her session's row and count. Rows another computer wrote are
// known by their marks alone; a row whose process number a younger
// process here took is of a session that ended; and an account counted
// beyond its rows (a session of an older program) keeps its check-outs.
void AKilledSessionsCheckoutsGoAtTheNextOpening(const std::wstring& ds) {
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  tcServiceDoubles doubles;
  std::wstring prefix, error;
  ASSERT_TRUE(ConnectionOf(ds, prefix, error)) << wxString(error);
  auto annaRows = [&] { return CountRows(ds, L"checkouts", "user_id = 1"); };
  auto annaSessions = [&] { return CountRows(ds, L"sessions", "user_id = 1"); };
  auto annaCounted = [&] { return QueryIntMultiUser(ds, L"SELECT loggedin FROM " + prefix + L"users WHERE user_id = 1"); };
  int ready[2];
  ASSERT_EQ(0, pipe(ready));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(ready[0]);
    char ok = 'n';
    {
      User anna(ds, L"anna", L"secret");
      tcCheckout status;
      if (anna.Ok() && anna.io.HoldsCheckout(200) && anna.Checkout(100, status)) ok = 'y';
      (void)!write(ready[1], &ok, 1);
      // Killed here, the document open.
      for (;;) pause();
    }
  }
  close(ready[1]);
  struct tsChild {
    pid_t pid;
    int ready;
    void Kill() {
      if (pid <= 0) return;
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      pid = 0;
    }
    ~tsChild() {
      Kill();
      close(ready);
    }
  } guard{child, ready[0]};
  pollfd p{ready[0], POLLIN, 0};
  ASSERT_EQ(1, poll(&p, 1, 30000)) << "anna's process did not open the document within 30 s";
  char ok = 0;
  ASSERT_EQ(1, read(ready[0], &ok, 1));
  ASSERT_EQ('y', ok) << "anna's process could not open the document and check entry 100 out";
  tcCheckout status;
  {
    User bob(ds, L"bob", L"pw");
    ASSERT_TRUE(bob.Ok()) << bob.Errors();
    EXPECT_FALSE(bob.Checkout(100, status)) << "a running session's check-out went";
    EXPECT_EQ(CHECKOUT_OTHER, status.nStatus);
    EXPECT_EQ(L"anna", status.sUser);
  }
  EXPECT_EQ(2, annaRows());
  guard.Kill();
  EXPECT_EQ(2, annaRows()) << "nobody opened the document since";
  EXPECT_EQ(1, annaSessions());
  EXPECT_EQ(1, annaCounted());
  {
    User bob(ds, L"bob", L"pw");
    ASSERT_TRUE(bob.Ok()) << bob.Errors();
    EXPECT_EQ(0, annaRows()) << "the killed session's check-outs stayed";
    EXPECT_EQ(0, annaSessions());
    EXPECT_EQ(0, annaCounted());
    EXPECT_TRUE(bob.Checkout(100, status));
    EXPECT_TRUE(bob.Checkout(200, status));
    ASSERT_TRUE(bob.io.Checkouts().ReleaseAll());
  }

  // Rows of anna's account written by hand: where each session ran, when
  // it started, how old its mark is, what the count says. A process here
  // that started just now has the number of a session that started two
  // hours ago: the system gave it that number after the session's process
  // had ended.
  const tsDbTimestamp old = tcDbTable::DateTimeToTimestamp(wxDateTime::Now() - wxTimeSpan::Hours(2));
  const tsDbTimestamp fresh = tcDbTable::DateTimeToTimestamp(wxDateTime::Now());
  const pid_t young = fork();
  ASSERT_GE(young, 0);
  if (young == 0)
    for (;;) pause();
  const tsChild youngGuard{young, -1};
  struct tsRow {
    const wchar_t* host;
    bool markOld, startedLongAgo;
  };
  struct tsCase {
    const char* what;
    std::vector<tsRow> sessions;
    int counted;
    bool released;
  };
  const std::wstring here = tFromUTF8(tHostName());
  const std::wstring goneHere = here + L" (process 999999999)";
  const std::wstring runsHere = here + L" (process " + std::to_wstring(static_cast<long>(getppid())) + L")";
  const std::wstring youngHere = here + L" (process " + std::to_wstring(static_cast<long>(young)) + L")";
  const std::vector<tsCase> cases = {
      {"another computer's session, its mark old", {{L"far-box (process 77)", true, true}}, 1, true},
      {"another computer's session at work lately", {{L"far-box (process 77)", false, true}}, 1, false},
      {"a session of a process gone here, its mark new", {{goneHere.c_str(), false, false}}, 1, true},
      {"a session of a process that runs here, its mark old", {{runsHere.c_str(), true, false}}, 1, false},
      {"a session whose number a younger process here took, its mark new", {{youngHere.c_str(), false, true}}, 1,
       true},
      {"a session of that younger process, its mark old", {{youngHere.c_str(), true, false}}, 1, false},
      {"one ended, one at work", {{L"far-box", true, true}, {L"near-box", false, false}}, 2, false},
      {"ended, but counted beyond its rows", {{L"far-box", true, true}}, 2, false},
  };
  int32_t id = 5000;
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.what);
    {
      TableWriter w(ds);
      tcDbTable* t = w.Start(L"sessions");
      for (const tsRow& r : c.sessions)
        ASSERT_TRUE(t->InsertRow("?????", ++id, int32_t(1), r.startedLongAgo ? &old : &fresh,
                                 r.markOld ? &old : &fresh, r.host));
      ASSERT_TRUE(w.Start(L"checkouts")->InsertRow("??n", int32_t(100), int32_t(1)));
      w.CommitAll();
    }
    std::wstring dummy;
    auto db = ConnectionOf(ds, dummy, error);
    ASSERT_TRUE(db && db->ExecSql(L"UPDATE " + prefix + L"users SET loggedin = " + std::to_wstring(c.counted) +
                                  L" WHERE user_id = 1") &&
                db->CommitTrans());
    {
      User bob(ds, L"bob", L"pw");
      ASSERT_TRUE(bob.Ok()) << bob.Errors();
      EXPECT_EQ(c.released ? 0 : 1, annaRows());
      EXPECT_EQ(c.released ? 0 : static_cast<int>(c.sessions.size()), annaSessions());
      EXPECT_EQ(c.released ? 0 : c.counted, annaCounted());
      EXPECT_EQ(c.released, bob.Checkout(100, status));
      ASSERT_TRUE(bob.io.Checkouts().ReleaseAll());
    }
    TableWriter w(ds);
    ASSERT_TRUE(w.Start(L"sessions")->Delete("session_id > 0"));
    ASSERT_TRUE(w.Start(L"checkouts")->Delete("node_id > 0"));
    w.CommitAll();
  }
}

// The fixture document with users, sort methods, blocks and styles, built
// in memory.
void BuildRichDocument(tcDocument& doc, bool withUsers) {
  BuildFixtureDocument(doc);
  doc.GetSection(0)->SetAlphabetQuicklinks(L"abc");
  if (withUsers) {
    tcUserManager* users = doc.GetUserManager();
    users->SetEnabled(true);
    ASSERT_TRUE(users->AddUser(L"anna", L"secret"));
    tcUser* bob = users->AddUser(L"bob", L"pw");
    bob->RemovePrivilege(PRIV_DELETEENTRIES);
  }
  for (const wchar_t* name : {L"Alpha", L"Beta"}) {
    auto* m = new tcSortMethod;
    m->Init(tGUIDFromString(kSortGUID));
    const std::string cfg = std::string(name == std::wstring(L"Alpha") ? "alpha" : "beta") + "-configuration";
    m->InitUsingCfgData(cfg.data(), static_cast<unsigned>(cfg.size()));
    m->SetName(name);
    doc.AddSortMethod(m);
  }
  doc.GetSection(0)->SetSortMethod(doc.GetSortMethod(0));
  doc.GetSection(1)->SetSortMethod(doc.GetSortMethod(1));
  const std::string big(5000, 'x');
  doc.SetBlock(tGUIDFromString(kBlockGUID), 0, L"Plugin", big.data(), big.size());
  doc.SetBlock(tGUIDFromString(kBlockGUID), 5, L"Other", "\x0a\x0b", 2);
  auto* screen = new tcStyles(L"Screen");
  auto* lemma = new tcStyleElement(4);
  lemma->nB = 1;
  lemma->sColourF = L"FF0000";
  screen->AddStyle(lemma);
  screen->GetOrder().AddElementOrderChild(4, 5, true);
  screen->GetOrder().AddElementOrderPCDATA(4, false);
  doc.AddStyleSet(screen);
  auto* print = new tcStyles(L"Print");
  auto* note = new tcStyleAttribute(5, 3);
  note->sBeforeO = L"[";
  tcAutoNumber level;
  level.eStyle = static_cast<teAutoNumberStyle>(2);
  level.bAlways = true;
  note->aAutoNumber.push_back(level);
  print->AddStyle(note);
  auto* mask = new tcMask(100, true);
  mask->aItems = {102};
  print->GetMasks().push_back(mask);
  doc.AddStyleSet(print);
  tcSpecialType* special = doc.GetDTD()->FindSpecial(5, true);
  special->aDesc.push_back(tcAttributeDesc(4, 1));
  doc.GetSection(0)->m_aNotesDesc.push_back(tcAttributeDesc(5, 3));
}

bool OpenNativeFile(tcDocument& doc, const std::wstring& path) {
  tcHalvorFile io;
  io.AttachDoc(&doc);
  if (io.OpenDatasource(path) < 0) return false;
  int step = 0, result;
  do result = io.LoadDictionary(step);
  while (result > 0);
  io.DetachDoc();
  return result == 0;
}

// The ids of an entry's elements in document order.
std::vector<uint32_t> ElementIDs(const tcNode* node) {
  std::vector<uint32_t> ids;
  std::function<void(const tcNode*)> walk = [&](const tcNode* n) {
    if (n->IsElementNode()) ids.push_back(n->GetID());
    for (int i = 0; i < n->GetNumChildren(); ++i) walk(n->GetChild(i));
  };
  walk(node);
  return ids;
}

// One node and everything below it as text, as a native file keeps it:
// class, element type, id (elements only: text nodes have none in a
// database), every attribute value by id, references, and for the root
// and the sections what they keep besides (sound path; sort method,
// scripts, special fields, reference markers).
std::wstring WholeTree(const tcNode* n, const tcDocument& doc, int depth = 0) {
  std::wostringstream out;
  out << std::wstring(static_cast<size_t>(depth) * 2, L' ') << n->GetClassType();
  if (n->IsElementNode()) {
    out << L" #" << n->GetID() << L" <" << n->GetElementTypeID() << L">";
    std::map<uint32_t, std::wstring> values;
    for (const tsAttrValue& v : n->GetAttributeValues()) values[v.id] = v.Value();
    for (const auto& [id, value] : values) out << L" " << id << L"=[" << value << L"]";
  } else {
    out << L" \"" << static_cast<const tcText*>(n)->GetTextW() << L"\"";
  }
  auto descs = [&](const std::vector<tcAttributeDesc>& v) {
    out << L" {";
    for (const tcAttributeDesc& d : v) out << d.element_id << L"/" << d.attr_id << L" ";
    out << L"}";
  };
  if (n->IsClass(NODE_REFERENCES))
    for (const tcRef& r : static_cast<const tcReferences*>(n)->GetRefs()) {
      out << L" ->" << r.idEntry << L":" << r.idRefType;
      for (uint32_t sense : r.aidSenses) out << L"." << sense;
    }
  if (n->IsClass(NODE_SECTION)) {
    const auto* s = static_cast<const tcLanguage*>(n);
    out << L" sort " << doc.GetSortMethodIndex(s->GetSectionSortMethod()) << L" click [" << s->GetClickScript()
        << L"] search [" << s->GetSearchScript() << L"]";
    for (const auto* v : {&s->m_aTEFields, &s->m_aSenseDesc, &s->m_aDisplayTermDesc, &s->m_aNotesDesc}) descs(*v);
    descs({s->m_FreqDesc});
    for (const std::wstring& m : s->m_aRefMarkers) out << L" marker [" << m << L"]";
  }
  if (n->IsClass(NODE_DICTIONARY)) out << L" sound [" << static_cast<const tcDictionary*>(n)->GetSoundPath() << L"]";
  out << L"\n";
  // Below the root and a section their own line is enough: the entries are
  // compared one by one.
  if (!n->IsClass(NODE_DICTIONARY) && !n->IsClass(NODE_SECTION))
    for (const tcNode* c : n->GetChildren()) out << WholeTree(c, doc, depth + 1);
  return out.str();
}

// The structure as a native file writes it (element types, attributes,
// lists, label sets, entities, special types, ...).
std::string StructureBytes(const tcDocument& doc) {
  wxMemoryOutputStream out;
  if (!tWriteDTD(out, *doc.GetDTD())) return "unwritable";
  std::string bytes(out.GetLength(), '\0');
  out.CopyTo(bytes.data(), bytes.size());
  return bytes;
}

// A termbase imported from TBX and saved in the native format, given what
// else a native file keeps of its root and sections (a script of each
// kind, reference markers, a value the structure does not declare), is
// saved into the data source as a new database and opened again with every
// entry loaded: the whole tree equals the native file's after its own round
// trip, node for node, the root and the sections included (the section's
// xml:lang, which decides its collation), and so does the structure, the
// term languages' special type that selects nothing among it. Then a
// session changes the section's language and scripts and saves: another
// session opens them so. fromFile: a SQLite database, whose tree table the
// load reads straight from the file.
void SavedDatabaseEqualsNativeFile(const std::wstring& ds, bool fromFile = false) {
  tcServiceDoubles doubles;
  const std::wstring native = tFromUTF8(std::string(NOMYRA_TESTDATA_DIR) + "/import/termbase.tbx.nomyra");
  tcDocument source, file;
  ASSERT_TRUE(OpenNativeFile(source, native));
  tcLanguage* english = source.GetSection(0);
  ASSERT_EQ(L"en", tGetXMLLang(english)) << "the fixture's section language";
  english->SetClickScript(L"return 'clicked'");
  english->SetSearchScript(L"return 'searched'");
  english->m_aRefMarkers = {L"\u2192", L"", L"see"};
  source.GetDictionary()->SetStoredValue(77, L"a value of the root");
  tcUserManager* users = source.GetUserManager();
  while (users->GetNumUsers() > 0) users->PurgeUser(users->GetUser(0)->GetID());
  ASSERT_TRUE(users->AddUser(L"anna", L"secret"));
  ASSERT_TRUE(users->AddUser(L"bob", L"pw"));
  {
    std::vector<uint8_t> bytes;
    std::wstring error;
    ASSERT_TRUE(tHalvorFileWrite(source, bytes, error)) << wxString(error);
    ASSERT_TRUE(tHalvorFileRead(bytes, file, error)) << wxString(error);
  }
  {
    tcODBC out;
    out.AttachDoc(&source);
    out.SetAuthCredentials(L"anna", L"secret");
    tcReportCounter progress;
    ASSERT_EQ(1, out.ExportDictionary(ds, SExportOptions(), &progress)) << (out.GetNumSaveErrors() ? wxString(out.GetSaveError(0)) : wxString());
    out.DetachDoc();
  }
  User anna(ds, L"anna", L"secret");
  ASSERT_TRUE(anna.Ok()) << anna.Errors();
  EXPECT_FALSE(anna.doc.IsDirty()) << "opened unchanged";
  bool invalidated = false, cancelled = false;
  ASSERT_TRUE(anna.io.LoadAll(nullptr, false, nullptr, invalidated, cancelled));
  EXPECT_EQ(fromFile ? 1 : 0, anna.io.GetDirectTreeReads());
  EXPECT_TRUE(anna.doc.GetDTD()->FindSpecial(SPECIAL_TERM_LANGUAGE)) << "a termbase still";
  EXPECT_TRUE(StructureBytes(file) == StructureBytes(anna.doc)) << "the whole structure";
  EXPECT_EQ(WholeTree(file.GetDictionary(), file), WholeTree(anna.doc.GetDictionary(), anna.doc));
  ASSERT_EQ(file.GetNumSections(), anna.doc.GetNumSections());
  int compared = 0;
  for (int i = 0; i < file.GetNumSections(); ++i) {
    const tcLanguage* a = file.GetSection(i);
    const tcLanguage* b = anna.doc.GetSection(i);
    SCOPED_TRACE(a->GetName());
    EXPECT_EQ(WholeTree(a, file), WholeTree(b, anna.doc));
    ASSERT_EQ(a->GetNumEntries(), b->GetNumEntries());
    for (int j = 0; j < a->GetNumEntries(); ++j) {
      const tcEntry* e = a->GetEntry(j);
      SCOPED_TRACE(e->GetID());
      EXPECT_EQ(e, a->GetEntry(a->FindLemmaIndex(e)));
      ASSERT_EQ(e->GetID(), b->GetEntry(j)->GetID()) << "in the same sorted place";
      EXPECT_EQ(WholeTree(e, file), WholeTree(b->GetEntry(j), anna.doc));
      ++compared;
    }
  }
  EXPECT_GT(compared, 5) << "the fixture's entries were compared";

  // A save of the section's own values; another session reads them.
  tcLanguage* section = anna.doc.GetSection(0);
  section->SetAttributeDisplayByString(tGetXMLLangAttr(section->GetElement()), L"en-GB");
  section->SetClickScript(L"");
  section->SetSearchScript(L"return 'again'");
  section->m_aRefMarkers = {L"cf."};
  anna.doc.m_cDocumentChanged = 1;
  ASSERT_EQ(0, anna.Save()) << anna.Errors();
  User bob(ds, L"bob", L"pw");
  ASSERT_TRUE(bob.Ok()) << bob.Errors();
  EXPECT_EQ(WholeTree(section, anna.doc), WholeTree(bob.doc.GetSection(0), bob.doc));
  EXPECT_EQ(L"en-GB", tGetXMLLang(bob.doc.GetSection(0)));
  EXPECT_EQ(WholeTree(anna.doc.GetDictionary(), anna.doc), WholeTree(bob.doc.GetDictionary(), bob.doc));
}

// Every section of a database document keeps the special fields it was
// saved with, each role in its order; a row of a role this program does not
// know is told with its section.
void SectionsKeepTheirOwnSpecialFields(const std::wstring& ds) {
  tcServiceDoubles doubles;
  tcDocument source;
  ASSERT_TRUE(OpenNativeFile(source, tFromUTF8(std::string(NOMYRA_TESTDATA_DIR) + "/import/languages.tbx.nomyra")));
  // Two sections more, without entries, beside the termbase's own.
  for (uint32_t id : {900001u, 900002u}) {
    ASSERT_FALSE(source.FindNodeInTree(id)) << "an id the fixture does not use";
    auto* section = static_cast<tcLanguage*>(source.AllocateElementWithID(source.GetDTD()->GetElementByID(2), id));
    ASSERT_TRUE(section);
    source.GetDictionary()->AddChildLast(section);
  }
  ASSERT_EQ(3, source.GetNumSections());
  const tcElement* entryType = source.GetDTD()->GetElementByID(4);
  ASSERT_TRUE(entryType && entryType->GetNumAttributes() >= 2) << "the fixture's entry attributes";
  const int n = entryType->GetNumAttributes();
  for (int i = 0; i < source.GetNumSections(); ++i) {
    tcLanguage* s = source.GetSection(i);
    const tcAttributeDesc own(4, entryType->GetAttribute(i % n)->GetID());
    const tcAttributeDesc other(4, entryType->GetAttribute((i + 1) % n)->GetID());
    s->m_aTEFields = {own, other};
    s->m_aNotesDesc = {other, own};
    s->m_aSenseDesc = i % 2 ? std::vector<tcAttributeDesc>{other} : std::vector<tcAttributeDesc>{};
    s->m_aDisplayTermDesc = i % 2 ? std::vector<tcAttributeDesc>{} : std::vector<tcAttributeDesc>{own};
    s->m_FreqDesc = i % 2 ? own : tcAttributeDesc();
  }
  tcUserManager* users = source.GetUserManager();
  while (users->GetNumUsers() > 0) users->PurgeUser(users->GetUser(0)->GetID());
  ASSERT_TRUE(users->AddUser(L"anna", L"secret"));
  {
    tcODBC out;
    out.AttachDoc(&source);
    out.SetAuthCredentials(L"anna", L"secret");
    ASSERT_EQ(1, out.ExportDictionary(ds, SExportOptions(), nullptr))
        << (out.GetNumSaveErrors() ? wxString(out.GetSaveError(0)) : wxString());
    out.DetachDoc();
  }
  const uint32_t foreign = source.GetSection(1)->GetID();
  {
    std::wstring prefix, error;
    auto db = ConnectionOf(ds, prefix, error);
    ASSERT_TRUE(db) << wxString(error);
    ASSERT_TRUE(db->ExecSql(L"INSERT INTO " + prefix + L"specialtypes (section_id,page,attr_id,element_id) VALUES (" +
                            std::to_wstring(foreign) + L",9,1,4)"));
    ASSERT_TRUE(db->CommitTrans());
  }
  User anna(ds, L"anna", L"secret");
  ASSERT_TRUE(anna.Ok()) << anna.Errors();
  ASSERT_EQ(source.GetNumSections(), anna.doc.GetNumSections());
  for (int i = 0; i < source.GetNumSections(); ++i) {
    const tcLanguage* a = source.GetSection(i);
    const tcLanguage* b = anna.doc.GetSection(i);
    SCOPED_TRACE(a->GetName());
    ASSERT_EQ(a->GetID(), b->GetID());
    EXPECT_TRUE(a->m_aTEFields == b->m_aTEFields);
    EXPECT_TRUE(a->m_aNotesDesc == b->m_aNotesDesc);
    EXPECT_TRUE(a->m_aSenseDesc == b->m_aSenseDesc);
    EXPECT_TRUE(a->m_aDisplayTermDesc == b->m_aDisplayTermDesc);
    EXPECT_TRUE(a->m_FreqDesc == b->m_FreqDesc);
  }
  EXPECT_NE(std::wstring::npos,
            anna.Errors().find(L"A special type of section " + std::to_wstring(foreign) + L" has an unknown role (9)."))
      << anna.Errors();
}

// The tree table of a database made before an entry's rows were kept
// together: rows in the order written and an index on the entry (and on
// the cross-references' data), made again from a new database's rows.
void RemakeTreeInTheLayoutBefore(const std::wstring& ds) {
  std::wstring prefix, error;
  auto db = ConnectionOf(ds, prefix, error);
  ASSERT_TRUE(db) << wxString(error);
  const std::wstring tree = prefix + L"tree", kept = prefix + L"tree_kept";
  const std::wstring columns = L"node_id,entry_id,type_id,data,sortorder";
  ASSERT_TRUE(db->ExecSql(L"ALTER TABLE " + tree + L" RENAME TO " + kept));
  tcDbTable before(tree, 5, db.get());
  before.AddColumn("node_id", DBCOL_INTEGER);
  before.AddColumn("entry_id", DBCOL_TEXT, DBKEY_INDEX);
  before.AddColumn("type_id", DBCOL_INTEGER);
  before.AddColumn("data", DBCOL_LONGTEXT, DBKEY_INDEX);
  before.AddColumn("sortorder", DBCOL_INTEGER);
  before.SetIndexCondition("data", "sortorder > 0");
  ASSERT_TRUE(before.CreateTable(false));
  ASSERT_TRUE(db->ExecSql(L"INSERT INTO " + tree + L" (" + columns + L") SELECT " + columns + L" FROM " + kept));
  ASSERT_TRUE(db->ExecSql(L"DROP TABLE " + kept));
  ASSERT_TRUE(before.CreateIndexes());
}

// A database whose tree was made before an entry's rows were kept together,
// and one made now: each opens whole, an entry changed and a new one are
// saved into it, another user reads back what the first has, and the
// database keeps its layout. clustered(ds): whether the tree table keeps an
// entry's rows together (the product's catalogue), -1 when unknown.
void TreeLayoutsOpenAndSave(const std::wstring& base, const std::function<int(const std::wstring&)>& clustered,
                            int clusteredNow) {
  struct tsCase {
    const wchar_t* prefix;
    bool remade;
    int layout;
  } const cases[] = {{L"lb_", true, 0}, {L"ln_", false, clusteredNow}};
  for (const tsCase& c : cases) {
    const std::wstring ds = base + c.prefix;
    SCOPED_TRACE(wxString(ds));
    ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
    if (c.remade) ASSERT_NO_FATAL_FAILURE(RemakeTreeInTheLayoutBefore(ds));
    ASSERT_EQ(c.layout, clustered(ds)) << "the layout under test";
    tcServiceDoubles doubles;
    std::wstring saved;
    uint32_t freshID = 0;
    {
      User anna(ds, L"anna", L"secret");
      ASSERT_TRUE(anna.Ok()) << anna.Errors();
      bool invalidated = false, cancelled = false;
      ASSERT_TRUE(anna.io.LoadAll(nullptr, false, nullptr, invalidated, cancelled));
      tcCheckout status;
      ASSERT_TRUE(anna.Checkout(102, status)) << anna.Errors();
      anna.SetNote(102, L"saved into the layout");
      tcEntry* fresh = anna.NewEntry(L"cherry");
      ASSERT_TRUE(fresh);
      freshID = fresh->GetID();
      ASSERT_EQ(0, anna.Save()) << anna.Errors();
      for (int i = 0; i < anna.doc.GetNumSections(); ++i)
        for (int j = 0; j < anna.doc.GetSection(i)->GetNumEntries(); ++j)
          saved += anna.doc.GetSection(i)->GetEntry(j)->GenerateXML(false);
    }
    User bob(ds, L"bob", L"pw");
    ASSERT_TRUE(bob.Ok()) << bob.Errors();
    bool invalidated = false, cancelled = false;
    ASSERT_TRUE(bob.io.LoadAll(nullptr, false, nullptr, invalidated, cancelled));
    EXPECT_EQ(L"saved into the layout", bob.Entry(102)->GetChild(0)->GetAttributeSByID(3));
    EXPECT_TRUE(bob.Entry(freshID));
    std::wstring read;
    for (int i = 0; i < bob.doc.GetNumSections(); ++i)
      for (int j = 0; j < bob.doc.GetSection(i)->GetNumEntries(); ++j)
        read += bob.doc.GetSection(i)->GetEntry(j)->GenerateXML(false);
    EXPECT_EQ(saved, read) << "every entry as the saver has it";
    EXPECT_EQ(c.layout, clustered(ds)) << "the save keeps the layout";
  }
}

// A save of many entries reports its progress a bounded number of times,
// not once per entry: in the program every report repaints the window.
void ProgressReportsDoNotGrowWithTheEntries(const std::wstring& ds) {
  tcServiceDoubles doubles;
  tcDocument doc;
  BuildStructure(doc.GetDTD());
  tcDTD* dtd = doc.GetDTD();
  auto* dic = static_cast<tcDictionary*>(doc.AllocateElementWithID(dtd->GetElementByID(1), 1));
  doc.SetDictionary(dic);
  auto* en = static_cast<tcLanguage*>(doc.AllocateElementWithID(dtd->GetElementByID(2), 10));
  dic->AddChildLast(en);
  const int n = 3000;
  {
    tcSectionBulkInsert bulk(en);
    for (int i = 0; i < n; ++i) {
      auto* e = static_cast<tcEntry*>(doc.AllocateElementWithID(dtd->GetElementByID(4), 1000 + i));
      e->SetStoredValue(1, L"w" + std::to_wstring(i));
      en->InsertEntry(e);
    }
  }
  tcODBC out;
  out.AttachDoc(&doc);
  out.SetAuthCredentials(L"anna", L"secret");
  tcReportCounter progress;
  ASSERT_EQ(1, out.ExportDictionary(ds, SExportOptions(), &progress));
  out.DetachDoc();
  EXPECT_GE(progress.reports, 5) << "the steps are reported";
  EXPECT_LE(progress.reports, 120) << "at most one report per percent, not one per entry";
  EXPECT_EQ(100, progress.GetPosition()) << "the save ends at 100";
}

// Export, then open: the same document.
void ExportThenOpen(const std::wstring& ds, const std::wstring& failing) {
  tcServiceDoubles doubles;
  tcDocument source;
  BuildRichDocument(source, true);
  {
    tcODBC out;
    out.AttachDoc(&source);
    SExportOptions options;
    ASSERT_EQ(1, out.ExportDictionary(ds, options, nullptr)) << out.GetNumSaveErrors();
    out.DetachDoc();
  }
  EXPECT_FALSE(dynamic_cast<tcODBCwassigner*>(source.GetIDAssigner())) << "the document keeps ids of its own";
  User anna(ds, L"anna", L"secret");
  ASSERT_TRUE(anna.Ok()) << anna.Errors();
  bool invalidated = false, cancelled = false;
  ASSERT_TRUE(anna.io.LoadAll(nullptr, false, nullptr, invalidated, cancelled));
  tcDocument& doc = anna.doc;
  for (uint32_t id : {100u, 101u, 102u, 200u}) {
    SCOPED_TRACE(id);
    tcNode* a = anna.Entry(id);
    tcNode* b = source.FindNodeInTree(id);
    ASSERT_TRUE(a && b);
    tsCompareContext ctx;
    ctx.bNodeIDs = true;
    EXPECT_TRUE(a->CompareTree(b, ctx));
    EXPECT_EQ(b->GenerateXML(false), a->GenerateXML(false));
  }
  auto* refs = static_cast<tcReferences*>(anna.Entry(100)->GetChild(2));
  ASSERT_EQ(1, refs->GetNumRefEntries());
  EXPECT_EQ((std::vector<uint32_t>{131}), refs->GetRef(0)->aidSenses);
  // Structure, styles, sort methods, blocks, special types, sections.
  EXPECT_EQ(source.GetDTD()->GetNumElements(), doc.GetDTD()->GetNumElements());
  EXPECT_EQ(L"Nomen", doc.GetDTD()->FindListByID(100)->GetLabelSet(0)->GetLabel(101));
  EXPECT_EQ(L"vgl.", doc.GetDTD()->GetRefLabelSet(1)->GetLabel(3));
  EXPECT_EQ(L"\u00a9", doc.GetDTD()->FindEntity(L"copy")->GetValue());
  ASSERT_EQ(2, doc.GetNumStyleSets());
  EXPECT_EQ(source.GetStyleSet(0)->FindElementStyle(4)->GetStyleAsCSVString(),
            doc.GetStyleSet(0)->FindElementStyle(4)->GetStyleAsCSVString());
  ASSERT_TRUE(doc.GetStyleSet(1)->FindAttributeStyle(5, 3));
  EXPECT_EQ(1u, doc.GetStyleSet(1)->FindAttributeStyle(5, 3)->aAutoNumber.size());
  ASSERT_EQ(1u, doc.GetStyleSet(1)->GetMasks().size());
  EXPECT_TRUE(doc.GetStyleSet(1)->GetMasks()[0]->IsIncluded());
  EXPECT_EQ(2, doc.GetStyleSet(0)->GetOrder().GetOrderElement(4)->GetNumOrderItems());
  ASSERT_EQ(2, doc.GetNumSortMethods());
  EXPECT_EQ(L"Beta", doc.GetSortMethod(1)->GetName());
  EXPECT_EQ("beta-configuration", std::string(static_cast<const char*>(doc.GetSortMethod(1)->GetCfgData()),
                                              doc.GetSortMethod(1)->GetCfgSize()));
  EXPECT_EQ(doc.GetSortMethod(1), doc.GetSection(1)->GetSectionSortMethod());
  const tcBlock* block = doc.GetBlockByID(tGUIDFromString(kBlockGUID), 0);
  ASSERT_TRUE(block);
  EXPECT_EQ(5000u, block->GetSize());
  EXPECT_EQ(2u, doc.GetBlockByID(tGUIDFromString(kBlockGUID), 5)->GetSize());
  EXPECT_EQ(1, doc.GetDTD()->FindSpecial(5)->GetNum());
  EXPECT_EQ(1u, doc.GetSection(0)->m_aNotesDesc.size());
  EXPECT_EQ(L"abc", doc.GetSection(0)->GetAlphabetQuicklinks());
  // Users: privileges kept, passwords only as hashes.
  tcUser* bob = doc.GetUserManager()->FindUserByName(L"bob");
  ASSERT_TRUE(bob);
  EXPECT_FALSE(bob->HasPrivilege(PRIV_DELETEENTRIES));
  EXPECT_TRUE(bob->HasPrivilege(PRIV_STRUCTURE));
  {
    TableWriter w(ds);
    tcDbTable* users = w.Start(L"users");
    ASSERT_TRUE(users->StartRead("", ""));
    while (users->GetRow()) {
      const std::wstring pass = users->GetString(2).ToStdWstring();
      EXPECT_EQ(0u, pass.find(L"pbkdf2-sha256$")) << pass;
      EXPECT_EQ(std::wstring::npos, pass.find(L"secret"));
    }
    users->EndRead(true);
    w.CommitAll();
  }
  // The new database's ids go on after the document's.
  EXPECT_GE(CountRows(ds, L"nextid", "nextnodeid > 200"), 1);

  // No users and nobody to name the first administrator: refused, and
  // nothing stays behind; named by the caller: it is the administrator.
  tcDocument bare;
  BuildRichDocument(bare, false);
  tApp()->SetNoUserInteraction(true);
  {
    tcODBC out;
    out.AttachDoc(&bare);
    EXPECT_EQ(-1, out.ExportDictionary(failing, SExportOptions(), nullptr));
    ASSERT_GE(out.GetNumSaveErrors(), 1);
    EXPECT_EQ(g_LocEngine.FindTranslation("ODBC_FIRST_ADMINISTRATOR_MISSING"), out.GetSaveError(0));
    out.SetAuthCredentials(L"root", L"toor");
    out.ClearSaveErrors();
    EXPECT_EQ(1, out.ExportDictionary(failing, SExportOptions(), nullptr)) << "the dropped tables are free again";
    out.DetachDoc();
  }
  tApp()->SetNoUserInteraction(false);
  User root(failing, L"root", L"toor");
  EXPECT_TRUE(root.Ok()) << root.Errors();
  EXPECT_EQ(1, root.doc.GetUserManager()->GetNumUsers());

  // A data source that holds a document already is refused.
  tcODBC again;
  again.AttachDoc(&source);
  EXPECT_EQ(-1, again.ExportDictionary(ds, SExportOptions(), nullptr));
  again.DetachDoc();
}

// The server ends every session of the document's account (a restart, a
// network failure) before a check-out and before the save: each finds the
// link broken, reconnects and goes on; the save is written once, its
// check-outs ended.
// A progress that runs an action once, when the export reports the step
// whose text starts so.
struct StepAction : tcProgress {
  std::wstring step;
  std::function<void()> action;
  bool done = false;
  std::vector<std::wstring> messages;  // every message, in order
  bool Update(int position, const std::wstring& message) override {
    messages.push_back(message);
    if (!done && message.compare(0, step.size(), step) == 0) {
      done = true;
      action();
    }
    return tcProgress::Update(position, message);
  }
};

// Which of a document's 27 tables are there under the data source's prefix
// (probed by reading them, on a connection of its own).
std::vector<std::wstring> TablesUnder(const std::wstring& ds) {
  static const wchar_t* const kNames[] = {
      L"document", L"blocks", L"sortorders", L"specialtypes", L"styles_masks", L"styles_autonumber", L"elements",
      L"attributes", L"relations", L"entities", L"lists", L"listitems", L"reference_types", L"reference_labelsets",
      L"reference_labels", L"stylesets", L"styles", L"styles_order", L"labelsets", L"labels", L"sections",
      L"entries", L"tree", L"nextid", L"users", L"info", L"checkouts"};
  std::vector<std::wstring> found;
  std::wstring prefix, error;
  auto db = ConnectionOf(ds, prefix, error);
  if (!db) {
    ADD_FAILURE() << "no connection: " << tToUTF8(error);
    return found;
  }
  for (const wchar_t* name : kNames) {
    if (db->ExecSql(L"SELECT COUNT(*) FROM " + prefix + name)) found.push_back(name);
    db->RollbackTrans();
  }
  return found;
}

std::string SaveErrorsOf(const tcIO& io) {
  std::string all;
  for (const std::wstring& e : io.GetSaveErrors()) all += tToUTF8(e) + "\n";
  return all;
}

// The property of path and name as a document holds it; null when none.
const tcProperty* FindProperty(const std::vector<tcProperty>& all, const std::wstring& path, const std::wstring& name) {
  for (const tcProperty& p : all)
    if (p.GetVar().GetPath() == path && p.GetVar().GetName() == name) return &p;
  return nullptr;
}

// Every property of expected is in doc as it is there: type, editing hint,
// default, description and value.
void ExpectProperties(const std::vector<tcProperty>& expected, const tcDocument& doc) {
  const std::vector<tcProperty> got = tcStoredProperties::Of(&doc);
  for (const tcProperty& e : expected) {
    const tcVar& v = e.GetVar();
    SCOPED_TRACE(tToUTF8(v.GetPath() + L"/" + v.GetName()));
    const tcProperty* g = FindProperty(got, v.GetPath(), v.GetName());
    ASSERT_TRUE(g) << "the property came back";
    EXPECT_EQ(v.GetType(), g->GetVar().GetType());
    EXPECT_EQ(v.GetMetatype(), g->GetVar().GetMetatype());
    EXPECT_EQ(v.GetDefault(), g->GetVar().GetDefault());
    EXPECT_EQ(v.GetDescription(), g->GetVar().GetDescription());
    EXPECT_TRUE(e.GetValue() == g->GetValue()) << "value of " << e.GetValue().size() << " characters, got "
                                                << g->GetValue().size();
  }
}

// The document's properties (its scripts, publishing profiles, exporters'
// groups and options) go into a new database with it and come back at the
// opening, unchanged and the document not dirty; a save stores a change,
// and keeps what another session stored meanwhile in another property; a
// publishing password is never stored; a database made before it kept
// properties opens as before and gets their table with the first save that
// has some to store.
void PropertiesAreKept(const std::wstring& ds) {
  tcServiceDoubles doubles;
  tcDocument source;
  BuildRichDocument(source, true);
  tcProperties* props = source.GetProperties();
  const std::wstring script = L"-- on save\nlocal s = 'it''s \"quoted\" \\ back'\nprint(s .. ' \U0001F600 \u00e9')\n";
  // Longer than one row of the table holds on any product.
  std::wstring longValue;
  for (int i = 0; longValue.size() < 300000; ++i) longValue += std::to_wstring(i) + L' ';
  props->AddProperty(tTYPE_STRING, L"Lua", L"OnSave", L"", L"Runs before a save", tMETATYPE_LUASCRIPT);
  props->SetString(L"Lua", L"OnSave", script);
  props->SetInt(L"OnlinePublishing", L"NumProfiles", 1);
  props->AddProperty(tTYPE_STRING, L"OnlinePublishing/1", L"PublishURL", L"", L"Address of the receiving script");
  props->SetString(L"OnlinePublishing/1", L"PublishURL", L"https://example.org/receive?x=1&y='2'");
  props->AddProperty(tTYPE_STRING, L"OnlinePublishing/1", L"PublishURLPassword", L"hunter2-default", L"Password",
                     tMETATYPE_PASSWORD);
  props->SetString(L"OnlinePublishing/1", L"PublishURLPassword", L"hunter2");
  props->SetBool(L"Export/CSV", L"Header", true);
  props->SetString(L"Export/XSLT", L"Template", longValue);
  props->SetDouble(L"Options", L"Zoom", 1.5);
  props->SetString(L"Options", L"Empty", L"");
  // Not the type the fixture's structure gives (which a database without
  // properties takes).
  source.SetDocumentType(L"Terminology");
  const std::vector<tcProperty> expected = tcStoredProperties::Of(&source);
  {
    const tcProperty* password = FindProperty(expected, L"OnlinePublishing/1", L"PublishURLPassword");
    ASSERT_TRUE(password);
    EXPECT_EQ(L"", password->GetValue());
    EXPECT_EQ(L"", password->GetVar().GetDefault());
  }
  {
    tcODBC out;
    out.AttachDoc(&source);
    ASSERT_EQ(1, out.ExportDictionary(ds, SExportOptions(), nullptr)) << SaveErrorsOf(out);
    out.DetachDoc();
  }
  EXPECT_EQ(0, CountRows(ds, L"properties", "value LIKE '%hunter2%' OR defvalue LIKE '%hunter2%'"));
  EXPECT_LT(static_cast<int>(expected.size()), CountRows(ds, L"properties")) << "the long value took rows of its own";
  {
    User anna(ds, L"anna", L"secret");
    ASSERT_TRUE(anna.Ok()) << anna.Errors();
    ExpectProperties(expected, anna.doc);
    EXPECT_FALSE(anna.doc.IsDirty()) << "the properties read are no change";
    EXPECT_EQ(L"Terminology", anna.doc.GetDocumentType());
  }
  {
    SCOPED_TRACE("two sessions change two properties");
    User anna(ds, L"anna", L"secret");
    User bob(ds, L"bob", L"pw");
    ASSERT_TRUE(anna.Ok() && bob.Ok()) << anna.Errors() << bob.Errors();
    anna.doc.GetProperties()->SetString(L"Lua", L"OnSave", L"print('anna')");
    anna.doc.UpdatePropertiesBlock();
    ASSERT_EQ(0, anna.Save()) << anna.Errors();
    EXPECT_FALSE(anna.doc.m_bPropertiesChanged);
    // Changed without the mark (as a script's edit leaves it): still saved.
    bob.doc.GetProperties()->SetDouble(L"Options", L"Zoom", 2.5);
    ASSERT_EQ(0, bob.Save()) << bob.Errors();
    EXPECT_EQ(L"print('anna')", bob.doc.GetProperties()->GetValue(L"Lua", L"OnSave", L""))
        << "the other session's change came in with the save";
  }
  {
    User carl(ds, L"anna", L"secret");
    ASSERT_TRUE(carl.Ok()) << carl.Errors();
    tcProperties* p = carl.doc.GetProperties();
    EXPECT_EQ(L"print('anna')", p->GetValue(L"Lua", L"OnSave", L""));
    EXPECT_EQ(2.5, p->GetDouble(L"Options", L"Zoom", 0));
    EXPECT_TRUE(longValue == p->GetValue(L"Export/XSLT", L"Template", L""));
  }
  {
    SCOPED_TRACE("a database made before it kept properties");
    std::wstring prefix, error;
    auto db = ConnectionOf(ds, prefix, error);
    ASSERT_TRUE(db) << tToUTF8(error);
    ASSERT_TRUE(db->ExecSql(L"DROP TABLE " + prefix + L"properties"));
    ASSERT_TRUE(db->CommitTrans());
  }
  {
    User anna(ds, L"anna", L"secret");
    ASSERT_TRUE(anna.Ok()) << anna.Errors();
    EXPECT_FALSE(anna.doc.GetProperties()->PropertyExists(L"Lua", L"OnSave"));
    EXPECT_FALSE(anna.doc.IsDirty());
    anna.doc.GetProperties()->SetString(L"Lua", L"OnSave", script);
    anna.doc.UpdatePropertiesBlock();
    ASSERT_EQ(0, anna.Save()) << anna.Errors();
    EXPECT_EQ(0u, anna.io.GetNumSaveErrors()) << anna.Errors();
  }
  User anna(ds, L"anna", L"secret");
  ASSERT_TRUE(anna.Ok()) << anna.Errors();
  EXPECT_EQ(script, anna.doc.GetProperties()->GetValue(L"Lua", L"OnSave", L""));
}

// A "save as new database" that fails half-way: none of the tables it
// made stays, whether its connection stays (a row refused) or was lost
// (cut, when given), and the error says in words what failed; tables a
// failed export could not drop (made here as such an export leaves them:
// all 27, empty) are dropped by the next export under the prefix, which
// then succeeds; a table that holds a row is never dropped.
// refuseEntries(prefix): from now on the prefix's entries table refuses
// rows with "refused by the test".
void AFailedExportLeavesNoTables(const std::wstring& base, const std::function<void(const std::wstring&)>& refuseEntries,
                                 const std::function<void()>& cut) {
  tcServiceDoubles doubles;
  tcDocument source;
  BuildRichDocument(source, true);
  const std::wstring ds = base + L"fe_";
  std::wstring prefix, name;
  tcODBCConnection::SplitDatasource(ds, name, prefix);
  auto exportWith = [&](StepAction* progress, std::string* errors) {
    tcODBC out;
    out.AttachDoc(&source);
    const int result = out.ExportDictionary(ds, SExportOptions(), progress);
    if (errors) *errors = SaveErrorsOf(out);
    out.DetachDoc();
    return result;
  };
  {
    SCOPED_TRACE("a row refused");
    StepAction progress;
    progress.step = L"Writing plugins";
    progress.action = [&] { refuseEntries(prefix); };
    std::string errors;
    EXPECT_EQ(-1, exportWith(&progress, &errors));
    EXPECT_TRUE(progress.done);
    EXPECT_NE(std::string::npos, errors.find("could not be written into the new database")) << errors;
    EXPECT_NE(std::string::npos, errors.find("refused by the test")) << errors;
    EXPECT_EQ(std::string::npos, errors.find("INSERT")) << errors;
    EXPECT_EQ(std::vector<std::wstring>{}, TablesUnder(ds));
  }
  if (cut) {
    SCOPED_TRACE("the connection lost");
    tApp()->SetNoUserInteraction(true);
    tSetUnattendedReconnectSeconds(0);
    StepAction progress;
    progress.step = L"Writing data";
    progress.action = cut;
    std::string errors;
    EXPECT_EQ(-1, exportWith(&progress, &errors));
    tApp()->SetNoUserInteraction(false);
    EXPECT_TRUE(progress.done);
    // Told what happened and what is where.
    EXPECT_NE(std::string::npos, errors.find(": the connection to the database was lost")) << errors;
    EXPECT_NE(std::string::npos,
              errors.find("Nothing was saved under the table prefix \"fe_\": the database rolled back what the save "
                          "had written, and the tables it had created were removed once the database could be "
                          "reached again."))
        << errors;
    EXPECT_EQ(std::string::npos, errors.find("INSERT")) << errors;
    EXPECT_EQ(std::vector<std::wstring>{}, TablesUnder(ds));
  }
  // The 27 tables, empty, as an export leaves them that could not drop
  // them.
  auto leaveTables = [](const std::wstring& under) {
    tcDocument empty;
    Creator leftovers;
    leftovers.AttachDoc(&empty);
    leftovers.Tables().SetVersion(kSchemaVersionCurrent);
    EXPECT_EQ(1, leftovers.Create(under));
    leftovers.DetachDoc();
  };
  leaveTables(ds);
  EXPECT_EQ(27u, TablesUnder(ds).size());
  {
    User nobody(ds, L"anna", L"secret");
    EXPECT_FALSE(nobody.Ok()) << "a prefix without a document opened";
  }
  std::string errors;
  ASSERT_EQ(1, exportWith(nullptr, &errors)) << errors;
  EXPECT_EQ(27u, TablesUnder(ds).size());
  {
    User anna(ds, L"anna", L"secret");
    EXPECT_TRUE(anna.Ok()) << anna.Errors();
    EXPECT_EQ(source.GetSection(0)->GetNumEntries(), anna.doc.GetSection(0)->GetNumEntries());
  }

  // An IO that saved under one prefix and is then refused another (a
  // document lives there) drops neither.
  {
    tcODBC out;
    out.AttachDoc(&source);
    ASSERT_EQ(1, out.ExportDictionary(base + L"fo_", SExportOptions(), nullptr)) << SaveErrorsOf(out);
    EXPECT_EQ(-1, out.ExportDictionary(ds, SExportOptions(), nullptr));
    out.DetachDoc();
  }
  EXPECT_EQ(27u, TablesUnder(base + L"fo_").size());
  EXPECT_EQ(27u, TablesUnder(ds).size());

  // A row in a table of a prefix whose document table is gone: that table
  // is someone's, and stays as it is.
  const std::wstring kept = base + L"fk_";
  leaveTables(kept);
  {
    std::wstring p, error;
    auto db = ConnectionOf(kept, p, error);
    ASSERT_TRUE(db) << tToUTF8(error);
    ASSERT_TRUE(db->ExecSql(L"INSERT INTO " + p + L"lists (list_id, name, sortorder) VALUES (7, 'kept list', 1)"));
    ASSERT_TRUE(db->CommitTrans());
  }
  {
    tcODBC out;
    out.AttachDoc(&source);
    EXPECT_EQ(-1, out.ExportDictionary(kept, SExportOptions(), nullptr));
    out.DetachDoc();
  }
  EXPECT_EQ(std::vector<std::wstring>{L"lists"}, TablesUnder(kept));
  std::wstring p, error;
  auto db = ConnectionOf(kept, p, error);
  ASSERT_TRUE(db) << tToUTF8(error);
  tsDbValue listName;
  ASSERT_TRUE(db->ExecSql(L"SELECT name FROM " + p + L"lists WHERE list_id = 7"));
  ASSERT_TRUE(db->GetNext() && db->GetData(0, DBCOL_TEXT, listName));
  EXPECT_EQ(L"kept list", listName.text);
  db->RollbackTrans();
}

// The server goes away while an export writes its rows, and comes back
// only after the export gave up: the tables it made stay (it could not
// drop them), the user is told that the next export under the prefix
// clears them, and it does: that export writes the document whole.
void AnExportWhoseServerWentAwaySaysTheNextOneClearsItsTables(const std::wstring& base,
                                                              const std::function<void()>& stop,
                                                              const std::function<bool()>& start) {
  tcServiceDoubles doubles;
  tcDocument source;
  BuildRichDocument(source, true);
  const std::wstring ds = base + L"fg_";
  std::string errors;
  {
    tApp()->SetNoUserInteraction(true);
    tSetUnattendedReconnectSeconds(0);
    StepAction progress;
    progress.step = L"Writing data";
    progress.action = stop;
    tcODBC out;
    out.AttachDoc(&source);
    EXPECT_EQ(-1, out.ExportDictionary(ds, SExportOptions(), &progress));
    errors = SaveErrorsOf(out);
    out.DetachDoc();
    tApp()->SetNoUserInteraction(false);
    EXPECT_TRUE(progress.done);
  }
  ASSERT_TRUE(start()) << "the server did not start again";
  EXPECT_NE(std::string::npos, errors.find("there is no connection to the database")) << errors;
  EXPECT_NE(std::string::npos, errors.find("The next save under the table prefix \"fg_\" removes them")) << errors;
  tcODBC again;
  again.AttachDoc(&source);
  ASSERT_EQ(1, again.ExportDictionary(ds, SExportOptions(), nullptr)) << SaveErrorsOf(again);
  again.DetachDoc();
  EXPECT_EQ(27u, TablesUnder(ds).size());
  User anna(ds, L"anna", L"secret");
  ASSERT_TRUE(anna.Ok()) << anna.Errors();
  EXPECT_EQ(source.GetSection(0)->GetNumEntries(), anna.doc.GetSection(0)->GetNumEntries());
}

void LostConnectionRestartsOnce(const std::wstring& ds, const std::function<void()>& cutBeforeCheckout,
                                const std::function<void()>& cutBeforeSave) {
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  tcServiceDoubles doubles;
  User anna(ds, L"anna", L"secret");
  ASSERT_TRUE(anna.Ok());
  tApp()->SetNoUserInteraction(true);
  cutBeforeCheckout();
  tcCheckout status;
  const bool checkedOut = anna.Checkout(102, status);
  anna.SetNote(102, L"after the break");
  cutBeforeSave();
  const int result = anna.Save();
  tApp()->SetNoUserInteraction(false);
  ASSERT_TRUE(checkedOut) << anna.Errors();
  ASSERT_EQ(0, result) << anna.Errors();
  User bob(ds, L"bob", L"pw");
  ASSERT_TRUE(bob.Ok());
  bool invalidated = false;
  ASSERT_TRUE(bob.io.LoadEntry(bob.Entry(102), invalidated));
  EXPECT_EQ(L"after the break", bob.Entry(102)->GetChild(0)->GetAttributeSByID(3));
  EXPECT_EQ(0, CountRows(ds, L"checkouts", "user_id = 1")) << "the check-outs taken again after the restart ended";
}

// Anna locked the document and her session ended without logging off (a
// crash): her logon mark, her lock and her check-out stay, and nobody else
// could open the document until she did. An administrator who confirms
// that her logon is stale opens it, which gives the lock and her
// check-out back and logs her off; without the privilege, answering no,
// or with nobody to answer, the opening fails and everything stays.
void StaleLockHolderIsForcedOff(const std::wstring& ds) {
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  tcServiceDoubles doubles;
  {
    User bob(ds, L"bob", L"pw");
    ASSERT_TRUE(bob.Ok()) << bob.Errors();
    tcUser* carl = bob.doc.GetUserManager()->AddUser(L"carl", L"pw3");
    ASSERT_TRUE(carl);
    carl->RemovePrivilege(PRIV_USERMANAGEMENT);
    bob.doc.m_cUsersChanged = 1;
    ASSERT_EQ(0, bob.Save()) << bob.Errors();
  }
  std::wstring prefix, error;
  std::unique_ptr<tcDb> db = ConnectionOf(ds, prefix, error);
  ASSERT_TRUE(db) << wxString(error);
  ASSERT_TRUE(db->ExecSql(L"UPDATE " + prefix + L"users SET loggedin = 1 WHERE user_id = 1"));
  ASSERT_TRUE(db->ExecSql(L"UPDATE " + prefix + L"info SET database_lock_user_id = 1"));
  ASSERT_TRUE(db->CommitTrans());
  ASSERT_EQ(1, CountRows(ds, L"checkouts", "user_id = 1"));
  struct {
    const char* name;
    const wchar_t *user, *password;
    bool someoneAnswers;
    int answer;
    bool opens;
  } const cases[] = {{"without the user-management privilege", L"carl", L"pw3", true, wxYES, false},
                     {"an administrator who answers no", L"bob", L"pw", true, wxNO, false},
                     {"an administrator with nobody to answer", L"bob", L"pw", false, wxYES, false},
                     {"an administrator who confirms", L"bob", L"pw", true, wxYES, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    doubles.messages->answer = c.answer;
    tApp()->SetNoUserInteraction(!c.someoneAnswers);
    bool opened = false;
    std::wstring errors;
    {
      User u(ds, c.user, c.password);
      opened = u.Ok();
      errors = u.Errors();
    }
    tApp()->SetNoUserInteraction(false);
    EXPECT_EQ(c.opens, opened) << errors;
    // The locked message, by its key where no catalogue is loaded.
    if (!c.opens)
      EXPECT_TRUE(errors.find(L"is locked by another user who is logged on") != std::wstring::npos ||
                  errors.find(L"ODBC_OPEN_FAILED_LOCKED") != std::wstring::npos)
          << errors;
    const std::wstring where = L" WHERE user_id = 1";
    EXPECT_EQ(c.opens ? 0 : 1, QueryIntMultiUser(ds, L"SELECT loggedin FROM " + prefix + L"users" + where));
    EXPECT_EQ(c.opens ? 0 : 1, QueryIntMultiUser(ds, L"SELECT database_lock_user_id FROM " + prefix + L"info"));
    EXPECT_EQ(c.opens ? 0 : 1, CountRows(ds, L"checkouts", "user_id = 1"));
  }

  // A take-over that can't give her check-outs back takes nothing: her
  // lock and her logon mark stay with them and the opening fails.
  ASSERT_TRUE(db->ExecSql(L"UPDATE " + prefix + L"users SET loggedin = 1 WHERE user_id = 1"));
  ASSERT_TRUE(db->ExecSql(L"UPDATE " + prefix + L"info SET database_lock_user_id = 1"));
  // (On SQLite: a trigger refuses the deletion.)
  if (ds.find(L"SQLite") == std::wstring::npos) return;
  ASSERT_TRUE(db->ExecSql(L"INSERT INTO " + prefix + L"checkouts (node_id, user_id, modified) VALUES (102, 1, '')"));
  ASSERT_TRUE(db->ExecSql(L"CREATE TRIGGER keep_checkouts BEFORE DELETE ON " + prefix +
                          L"checkouts BEGIN SELECT RAISE(ABORT, 'kept'); END"));
  ASSERT_TRUE(db->CommitTrans());
  doubles.messages->answer = wxYES;
  {
    User u(ds, L"bob", L"pw");
    EXPECT_FALSE(u.Ok());
  }
  EXPECT_EQ(1, QueryIntMultiUser(ds, L"SELECT loggedin FROM " + prefix + L"users WHERE user_id = 1"));
  EXPECT_EQ(1, QueryIntMultiUser(ds, L"SELECT database_lock_user_id FROM " + prefix + L"info"));
  EXPECT_EQ(1, CountRows(ds, L"checkouts", "user_id = 1"));
  ASSERT_TRUE(db->ExecSql(L"DROP TRIGGER keep_checkouts"));
  ASSERT_TRUE(db->CommitTrans());
}

// Forcing logons off takes the right to manage the users, also where a
// session's copy of the users has its management switched off (as a tool
// or a script may leave it): while the store holds the management on and
// judges the user by his stored row, as it does around the document lock,
// bob, who lacks the right, is not offered "Force logoff", and his
// forcing anna off is refused; anna, who has it, is offered it. Around the
// forced log-off no caller writes another account's logged-on mark.
void ForcingLogonsOffTakesTheRightWhateverTheCopySays(const std::wstring& ds) {
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  tcServiceDoubles doubles;
  User anna(ds, L"anna", L"secret");
  ASSERT_TRUE(anna.Ok()) << anna.Errors();
  ASSERT_NO_FATAL_FAILURE(SetBobsRights(anna, {PRIV_USERMANAGEMENT}, false));
  User bob(ds, L"bob", L"pw");
  ASSERT_TRUE(bob.Ok()) << bob.Errors();
  const std::wstring annaLoggedOn = L"user_id = 1 AND loggedin > 0";
  ASSERT_EQ(1, CountRows(ds, L"users", annaLoggedOn));
  struct {
    User& user;
    bool may;
  } const cases[] = {{bob, false}, {anna, true}};
  for (const auto& c : cases) {
    tcUserManager* users = c.user.doc.GetUserManager();
    SCOPED_TRACE(tToUTF8(users->GetCurrentUser()->GetName()));
    EXPECT_EQ(c.may, c.user.io.Users().MayForceLogoff()) << "management on";
    users->SetEnabled(false);
    {
      const tcStoredRightsAtWork stored(c.user.io.Users(), &c.user.doc);
      ASSERT_TRUE(users->ManagementHeldOn());
      EXPECT_EQ(c.may, c.user.io.Users().MayForceLogoff()) << "the copy's management switched off";
    }
    users->SetEnabled(true);
  }
  // Asked directly (with his copy's management switched off, which the
  // stored row overrules) or by name (the lock window's "Force logoff"),
  // bob is refused and told why once, in the catalogue's words, the
  // caption too.
  testsupport::tcScopedTranslation localised({
      {"ODBC_FORCE_LOGOFF_PRIVILEGE", L"<Kein Recht dazu>"},
      {"MESSAGETITLE_WARNING", L"<Warnung>"},
  });
  const struct {
    const char* road;
    std::function<void()> force;
  } roads[] = {
      {"directly",
       [&] {
         bob.doc.GetUserManager()->SetEnabled(false);
         EXPECT_FALSE(bob.io.Users().ForceOff(1));
         bob.doc.GetUserManager()->SetEnabled(true);
       }},
      {"by name", [&] { bob.io.Users().ForceLogoff({L"anna"}); }},
  };
  for (const auto& r : roads) {
    SCOPED_TRACE(r.road);
    const size_t before = doubles.messages->shown.size();
    r.force();
    ASSERT_EQ(before + 1, doubles.messages->shown.size());
    EXPECT_EQ(L"<Kein Recht dazu>", doubles.messages->shown.back().text);
    EXPECT_EQ(L"<Warnung>", doubles.messages->shown.back().caption);
    EXPECT_TRUE(doubles.messages->asked.empty()) << "asked to confirm what he may not do";
    EXPECT_EQ(1, CountRows(ds, L"users", annaLoggedOn)) << "bob forced anna off";
  }
  // Nor is another account's mark written through the users bookkeeping a
  // caller reaches (tcODBC::Users()): it refuses bob and anna alike and
  // stores nothing; the session's own count and mark are written as before.
  std::wstring prefix, error;
  ASSERT_TRUE(ConnectionOf(ds, prefix, error)) << wxString(error);
  auto count = [&](uint32_t id) {
    return QueryIntMultiUser(ds, L"SELECT loggedin FROM " + prefix + L"users WHERE user_id = " + std::to_wstring(id));
  };
  ASSERT_EQ(1, count(1));
  ASSERT_EQ(1, count(2));
  struct {
    User& user;
    uint32_t other;
  } const sessions[] = {{bob, 1}, {anna, 2}};
  for (const auto& s : sessions) {
    SCOPED_TRACE(tToUTF8(s.user.doc.GetUserManager()->GetCurrentUser()->GetName()));
    tcODBCUsers& users = s.user.io.Users();
    EXPECT_FALSE(users.SetLoggedInState(static_cast<int>(s.other), 0));
    EXPECT_FALSE(users.SetLoggedInState(static_cast<int>(s.other), 7));
    EXPECT_EQ(-1, users.ChangeLoggedOnCount(s.other, -1));
    EXPECT_EQ(-1, users.ChangeLoggedOnCount(s.other, 3));
    EXPECT_EQ(1, count(s.other)) << "the other account's mark as it was";
  }
  // The own account's, as a session counts itself in and out.
  EXPECT_EQ(2, bob.io.Users().ChangeLoggedOnCount(2, 1));
  EXPECT_EQ(1, bob.io.Users().ChangeLoggedOnCount(2, -1));
  EXPECT_TRUE(bob.io.Users().SetLoggedInState(2, 1));
  EXPECT_EQ(1, count(2));
  EXPECT_EQ(1, count(1));
  // Another's mark goes through the forced log-off, anna's right.
  EXPECT_TRUE(anna.io.Users().ForceOff(2));
  EXPECT_EQ(0, count(2));
}

// A lock taken over stays with its new holder: anna holds the document
// lock and her logon is forced off as stale by bob, an administrator, who
// then locks the document himself, while anna's session runs on. Her
// giving back the lock she no longer holds (before her next poll or
// after it) leaves bob's, and her poll tells her session it holds none.
void ALockTakenOverStaysWithItsNewHolder(const std::wstring& ds) {
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  ASSERT_NO_FATAL_FAILURE(SetLackingPrivileges(ds, 2, L""));  // bob may lock
  std::wstring prefix, error;
  ASSERT_TRUE(ConnectionOf(ds, prefix, error)) << wxString(error);
  const std::wstring holder = L"SELECT database_lock_user_id FROM " + prefix + L"info";
  for (const bool pollFirst : {false, true}) {
    SCOPED_TRACE(pollFirst ? "anna's session polled first" : "anna gives it back at once");
    tcServiceDoubles doubles;
    User anna(ds, L"anna", L"secret");
    ASSERT_TRUE(anna.Ok()) << anna.Errors();
    ASSERT_TRUE(anna.io.RequestDocLock());
    ASSERT_EQ(1, QueryIntMultiUser(ds, holder));
    doubles.messages->answer = wxYES;
    User bob(ds, L"bob", L"pw");
    ASSERT_TRUE(bob.Ok()) << "bob forces anna's logon off: " << bob.Errors();
    ASSERT_EQ(0, QueryIntMultiUser(ds, holder));
    ASSERT_TRUE(bob.io.RequestDocLock());
    ASSERT_EQ(2, QueryIntMultiUser(ds, holder));
    if (pollFirst) {
      ASSERT_TRUE(anna.Poll());
      EXPECT_FALSE(anna.io.CheckDocLock()) << "anna's session still thinks it holds the lock";
    }
    anna.io.RequestDocUnlock();
    EXPECT_FALSE(anna.io.CheckDocLock());
    EXPECT_EQ(2, QueryIntMultiUser(ds, holder)) << "anna's session gave back bob's lock";
    EXPECT_TRUE(bob.io.CheckDocLock());
    ASSERT_TRUE(bob.io.RequestDocUnlock());
    EXPECT_EQ(0, QueryIntMultiUser(ds, holder));
  }
}

// The document lock is the session's that took it, not its account's: anna
// locks the document in one session while she runs a second one, and a
// third opens meanwhile. The others' polls tell them the document is
// locked by anna and that they hold no lock; their giving it back leaves
// it, and their asking for it is refused. Given back by its holder, the
// second session may take it. A lock an ended session of the account left
// (nobody of the account is on) is taken up at the opening, as before.
void ALockIsTheSessionsThatTookIt(const std::wstring& ds) {
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  std::wstring prefix, error;
  std::unique_ptr<tcDb> db = ConnectionOf(ds, prefix, error);
  ASSERT_TRUE(db) << wxString(error);
  const std::wstring holder = L"SELECT database_lock_user_id FROM " + prefix + L"info";
  tcServiceDoubles doubles;
  tApp()->SetNoUserInteraction(true);
  {
    User first(ds, L"anna", L"secret");
    User second(ds, L"anna", L"secret");
    ASSERT_TRUE(first.Ok() && second.Ok()) << first.Errors() << second.Errors();
    ASSERT_TRUE(first.io.RequestDocLock());
    ASSERT_EQ(1, QueryIntMultiUser(ds, holder));
    User third(ds, L"anna", L"secret");
    ASSERT_TRUE(third.Ok()) << third.Errors();
    for (User* other : {&second, &third}) {
      doubles.messages->shown.clear();
      ASSERT_TRUE(other->Poll());
      EXPECT_FALSE(other->io.CheckDocLock()) << "another session of anna acts as the holder";
      ASSERT_EQ(1u, doubles.messages->shown.size());
      EXPECT_NE(std::wstring::npos, doubles.messages->shown[0].text.find(L"(by user: anna)"));
      EXPECT_TRUE(other->io.RequestDocUnlock()) << "it holds no lock to give back";
      EXPECT_EQ(1, QueryIntMultiUser(ds, holder)) << "another session of anna gave the lock back";
      EXPECT_FALSE(other->io.RequestDocLock());
      EXPECT_FALSE(other->io.CheckDocLock());
    }
    ASSERT_TRUE(first.Poll());
    EXPECT_TRUE(first.io.CheckDocLock());
    ASSERT_TRUE(first.io.RequestDocUnlock());
    EXPECT_EQ(0, QueryIntMultiUser(ds, holder));
    ASSERT_TRUE(second.io.RequestDocLock());
    EXPECT_TRUE(second.io.CheckDocLock());
    ASSERT_TRUE(first.Poll());
    EXPECT_FALSE(first.io.CheckDocLock());
    ASSERT_TRUE(second.io.RequestDocUnlock());
  }
  ASSERT_EQ(0, QueryIntMultiUser(ds, L"SELECT loggedin FROM " + prefix + L"users WHERE user_id = 1"));
  ASSERT_TRUE(db->ExecSql(L"UPDATE " + prefix + L"info SET database_lock_user_id = 1"));
  ASSERT_TRUE(db->CommitTrans());
  {
    User again(ds, L"anna", L"secret");
    ASSERT_TRUE(again.Ok()) << again.Errors();
    EXPECT_TRUE(again.io.CheckDocLock());
    ASSERT_TRUE(again.io.RequestDocUnlock());
    EXPECT_EQ(0, QueryIntMultiUser(ds, holder));
  }
  tApp()->SetNoUserInteraction(false);
}

// The document lock goes with the session that took it when its document
// closes unsaved, its structure changed too: bob, opening next, is not
// told the document is locked. A session of the
// account that did not take the lock leaves it as it closes.
void AClosedSessionGivesItsLockBack(const std::wstring& ds) {
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  std::wstring prefix, error;
  ASSERT_TRUE(ConnectionOf(ds, prefix, error)) << wxString(error);
  const std::wstring holder = L"SELECT database_lock_user_id FROM " + prefix + L"info";
  tcServiceDoubles doubles;
  tApp()->SetNoUserInteraction(true);
  {
    User anna(ds, L"anna", L"secret");
    ASSERT_TRUE(anna.Ok()) << anna.Errors();
    ASSERT_TRUE(anna.io.RequestDocLock());
    anna.doc.m_cStructureChanged = 1;
    {
      User again(ds, L"anna", L"secret");
      ASSERT_TRUE(again.Ok()) << again.Errors();
    }
    EXPECT_EQ(1, QueryIntMultiUser(ds, holder)) << "a session that did not take the lock gave it back";
    EXPECT_TRUE(anna.io.CheckDocLock());
  }
  EXPECT_EQ(0, QueryIntMultiUser(ds, holder)) << "the lock stayed after its session closed";
  {
    User bob(ds, L"bob", L"pw");
    ASSERT_TRUE(bob.Ok()) << bob.Errors();
    doubles.messages->shown.clear();
    ASSERT_TRUE(bob.Poll());
    for (const auto& shown : doubles.messages->shown) ADD_FAILURE() << wxString(shown.text);
  }
  EXPECT_EQ(0, QueryIntMultiUser(ds, holder));
  tApp()->SetNoUserInteraction(false);
}

// A session that closes while the database no longer takes its changes
// (lose: its connection dropped, or the store refusing the deletion of
// check-outs and the change of the lock) leaves its check-outs (the one
// taken now, the one the fixture keeps for her) and its lock in the store,
// and its user is told so, through the reporter her IO was handed, rather
// than left thinking them free: bob, opening afterwards, finds the entry
// held by anna, and the lock is hers. Each case on a document of its own
// (source: of a table prefix); mend: what lets bob open it afterwards
// (none: nothing to do).
void AFailedReleaseAtCloseIsTold(const std::function<std::wstring(const wchar_t*)>& source,
                                 const std::function<void(const std::wstring&)>& lose,
                                 const std::function<void(const std::wstring&)>& mend = nullptr) {
  tcServiceDoubles doubles;
  const wchar_t kHeld[] = L"The entries you had checked out (2) could not be given back as the document closed";
  struct {
    const char* what;
    const wchar_t* prefix;
    bool lock;
  } const cases[] = {{"the check-outs", L"fc_", false}, {"the document lock", L"fl_", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::wstring ds = source(c.prefix);
    ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
    std::wstring prefix, error;
    ASSERT_TRUE(ConnectionOf(ds, prefix, error)) << wxString(error);
    tcTestReporter told;  // outlives her IO, which reports to it as it goes
    tcCheckout status;
    {
      User anna(ds, L"anna", L"secret", &told);
      ASSERT_TRUE(anna.Ok()) << anna.Errors();
      ASSERT_TRUE(anna.Checkout(100, status)) << anna.Errors();
      if (c.lock) ASSERT_TRUE(anna.io.RequestDocLock()) << anna.Errors();
      ASSERT_EQ(L"", WarningsOf(told));
      ASSERT_NO_FATAL_FAILURE(lose(prefix));
    }
    const std::wstring warned = WarningsOf(told);
    EXPECT_NE(std::wstring::npos, warned.find(kHeld)) << wxString(warned);
    EXPECT_EQ(c.lock, warned.find(L"The document lock could not be given back as the document closed") !=
                          std::wstring::npos)
        << wxString(warned);
    EXPECT_EQ(2, CountRows(ds, L"checkouts", "user_id = 1")) << "told kept, but given back";
    EXPECT_EQ(c.lock ? 1 : 0, QueryIntMultiUser(ds, L"SELECT database_lock_user_id FROM " + prefix + L"info"));
    if (mend) ASSERT_NO_FATAL_FAILURE(mend(prefix));
    if (c.lock) continue;  // bob would find the document locked
    User bob(ds, L"bob", L"pw");
    ASSERT_TRUE(bob.Ok()) << bob.Errors();
    EXPECT_FALSE(bob.Checkout(100, status));
    EXPECT_EQ(CHECKOUT_OTHER, status.nStatus);
  }
}

// The server itself stops (every session ends; none is taken until it runs
// again) while anna has an entry checked out and changed. A save once the
// server runs again reconnects and saves once. With the server away and
// the reconnect given up: opening fails and returns; the save fails with
// the message that the database could not be reached (not a busy lock, not
// saved), the change and the check-out stay in memory, and the backup and
// the exit are asked for.
// What a reconnect given up asks of the program (the automatic backup, the
// end), in order.
struct EndingRecorder {
  EndingRecorder() {
    storage->createAutoBackup = [this] { asked.push_back("backup"); };
    storage->exitApplication = [this] { asked.push_back("exit"); };
  }
  tsScopedStorageWindows storage;
  std::vector<std::string> asked;
};

void ServerStopsAndStartsAgain(const std::wstring& ds, const std::function<void()>& stop,
                               const std::function<bool()>& start) {
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  tcServiceDoubles doubles;
  EndingRecorder ending;
  struct {
    const char* name;
    bool comesBack;
    uint32_t entry;
  } const cases[] = {{"the server comes back", true, 102}, {"the server stays away", false, 100}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ending.asked.clear();
    User anna(ds, L"anna", L"secret");
    ASSERT_TRUE(anna.Ok()) << anna.Errors();
    tcCheckout status;
    ASSERT_TRUE(anna.Checkout(c.entry, status)) << anna.Errors();
    anna.SetNote(c.entry, L"while away");
    stop();
    if (c.comesBack) ASSERT_TRUE(start()) << "the server did not start again";
    tApp()->SetNoUserInteraction(true);
    tSetUnattendedReconnectSeconds(c.comesBack ? 60 : 0);
    bool openedWithout = false;
    if (!c.comesBack) {
      User late(ds, L"bob", L"pw");
      openedWithout = late.opened == 1;
    }
    const int result = anna.Save();
    tSetUnattendedReconnectSeconds(300);
    tApp()->SetNoUserInteraction(false);
    const std::wstring errors = anna.Errors();
    if (!c.comesBack) ASSERT_TRUE(start()) << "the server did not start again";
    EXPECT_FALSE(openedWithout) << "opened without a server";
    EXPECT_EQ(c.comesBack ? 0 : -1, result) << errors;
    EXPECT_EQ(!c.comesBack, anna.Entry(c.entry)->HasChanged()) << "a failed save keeps the edit";
    EXPECT_EQ(L"while away", anna.Entry(c.entry)->GetChild(0)->GetAttributeSByID(3));
    EXPECT_EQ(!c.comesBack, anna.io.HoldsCheckout(c.entry));
    if (c.comesBack) {
      EXPECT_TRUE(ending.asked.empty());
      User bob(ds, L"bob", L"pw");
      ASSERT_TRUE(bob.Ok()) << bob.Errors();
      bool invalidated = false;
      ASSERT_TRUE(bob.io.LoadEntry(bob.Entry(c.entry), invalidated));
      EXPECT_EQ(L"while away", bob.Entry(c.entry)->GetChild(0)->GetAttributeSByID(3));
      EXPECT_EQ(0, CountRows(ds, L"checkouts", "node_id = 102"));
    } else {
      EXPECT_NE(std::wstring::npos, errors.find(L"The database could not be reached: nothing was saved")) << errors;
      EXPECT_EQ(std::wstring::npos, errors.find(L"Save lock is busy")) << errors;
      EXPECT_EQ((std::vector<std::string>{"backup", "exit"}), ending.asked);
    }
  }
}

// What bob's preview shows of an entry's check-out is read from the
// database once, and kept until his next change poll: anna's check-out
// shows there, her release at the poll after it; his own request is news
// at once, and his own check-out shows as his. The status call itself
// reads the database each time.
void ShownHoldsAreReadOncePerPoll(const std::wstring& ds) {
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  tcServiceDoubles doubles;
  User anna(ds, L"anna", L"secret"), bob(ds, L"bob", L"pw");
  ASSERT_TRUE(anna.Ok() && bob.Ok()) << anna.Errors() << bob.Errors();
  auto shown = [&]() {
    tcCheckout status;
    bob.io.ShownCheckoutStatus(bob.Entry(100), status);
    return status;
  };
  tcCheckout status;
  EXPECT_EQ(CHECKOUT_NONE, shown().nStatus);
  ASSERT_TRUE(anna.Checkout(100, status)) << anna.Errors();
  EXPECT_EQ(CHECKOUT_NONE, shown().nStatus) << "read again before bob's poll";
  bob.io.GetCheckoutStatus(bob.Entry(100), status);
  EXPECT_EQ(CHECKOUT_OTHER, status.nStatus) << "the status call reads the database";
  ASSERT_TRUE(bob.Poll());
  EXPECT_EQ(CHECKOUT_OTHER, shown().nStatus) << "bob's poll brought no news of anna's check-out";
  EXPECT_EQ(L"anna", shown().sUser);
  ASSERT_TRUE(anna.io.ReleaseAllCheckouts());
  EXPECT_EQ(CHECKOUT_OTHER, shown().nStatus);
  ASSERT_TRUE(bob.Poll());
  EXPECT_EQ(CHECKOUT_NONE, shown().nStatus);
  ASSERT_TRUE(anna.Checkout(100, status));
  EXPECT_FALSE(bob.Checkout(100, status));
  EXPECT_EQ(CHECKOUT_OTHER, shown().nStatus) << "his refused request is news at once";
  ASSERT_TRUE(anna.io.ReleaseAllCheckouts());
  ASSERT_TRUE(bob.Checkout(100, status)) << bob.Errors();
  EXPECT_EQ(CHECKOUT_MINE, shown().nStatus);
  ASSERT_TRUE(bob.io.ReleaseAllCheckouts());
}

class PostgreSQLMultiUser : public PgTestSuite {
 protected:
  // Ends every session of the test's account but this one (from
  // template1, which takes sessions while the document's database may not).
  void EndSessions() {
    ASSERT_EQ(0, server->Psql("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = 'nomyra' AND "
                              "pid <> pg_backend_pid()",
                              "template1"));
  }
  ScopedSettings settings;
};

TEST_F(PostgreSQLMultiUser, CheckoutsSavesAndPolls) { CheckoutsSavesAndPolls(L"NomyraTest|mu_"); }
TEST_F(PostgreSQLMultiUser, ShownHoldsAreReadOncePerPoll) { ShownHoldsAreReadOncePerPoll(L"NomyraTest|sh_"); }
TEST_F(PostgreSQLMultiUser, SavesOnlyWhatChanged) { SavesOnlyWhatChanged(L"NomyraTest|so_"); }
TEST_F(PostgreSQLMultiUser, ASaveThatWritesNothingLeavesTheStamp) {
  ASaveThatWritesNothingLeavesTheStamp(L"NomyraTest|wn_");
}
TEST_F(PostgreSQLMultiUser, OlderSchemaKeepsItsLayouts) { OlderSchemaKeepsItsLayouts(L"NomyraTest|os_"); }
TEST_F(PostgreSQLMultiUser, ConflictingChange) { ConflictingChange(L"NomyraTest|cc_"); }
TEST_F(PostgreSQLMultiUser, AHeldEntrySavedOverIsTold) { AHeldEntrySavedOverIsTold(L"NomyraTest|hs_"); }
TEST_F(PostgreSQLMultiUser, AReadWaitsForATableAnotherSessionIsMaking) {
  AReadWaitsForATableAnotherSessionIsMaking(L"NomyraTest|rw_");
}
TEST_F(PostgreSQLMultiUser, AHeldEntryChangedAroundItsCheckoutIsTold) {
  AHeldEntryChangedAroundItsCheckoutIsTold(L"NomyraTest|hsa_");
}
TEST_F(PostgreSQLMultiUser, APollWithoutTheDocumentDateTakesOnlyLaterSaves) {
  APollWithoutTheDocumentDateTakesOnlyLaterSaves(L"NomyraTest|pd");
}
TEST_F(PostgreSQLMultiUser, APollComparesTheEntriesDatesAsDates) {
  APollComparesTheEntriesDatesAsDates(L"NomyraTest|pq");
}
TEST_F(PostgreSQLMultiUser, EntriesHeldByAnotherAreNotWritten) { EntriesHeldByAnotherAreNotWritten(L"NomyraTest|he_"); }
TEST_F(PostgreSQLMultiUser, Restore) { Restore(L"NomyraTest|rs_"); }
TEST_F(PostgreSQLMultiUser, DocumentLock) { DocumentLockMultiUser(L"NomyraTest|dl_"); }
TEST_F(PostgreSQLMultiUser, StaleLockHolderIsForcedOff) { StaleLockHolderIsForcedOff(L"NomyraTest|sl_"); }
TEST_F(PostgreSQLMultiUser, ForcingLogonsOffTakesTheRightWhateverTheCopySays) {
  ForcingLogonsOffTakesTheRightWhateverTheCopySays(L"NomyraTest|fq_");
}
TEST_F(PostgreSQLMultiUser, ALockTakenOverStaysWithItsNewHolder) { ALockTakenOverStaysWithItsNewHolder(L"NomyraTest|lt_"); }
TEST_F(PostgreSQLMultiUser, ALockIsTheSessionsThatTookIt) { ALockIsTheSessionsThatTookIt(L"NomyraTest|ls_"); }
TEST_F(PostgreSQLMultiUser, BusySaver) { BusySaver(L"NomyraTest|bs_"); }
TEST_F(PostgreSQLMultiUser, StructureIsSavedOnlyWithItsRight) { StructureIsSavedOnlyWithItsRight(L"NomyraTest|sr_"); }
TEST_F(PostgreSQLMultiUser, ASaveOfSomeEntriesWaitsForTheirStructure) {
  ASaveOfSomeEntriesWaitsForTheirStructure(L"NomyraTest|rw_");
}
TEST_F(PostgreSQLMultiUser, EntriesOfARefusedStructureChangeAreNotWritten) {
  EntriesOfARefusedStructureChangeAreNotWritten(L"NomyraTest|rx_");
}
TEST_F(PostgreSQLMultiUser, UsersAreSavedOnlyWithTheRightToManageThem) {
  UsersAreSavedOnlyWithTheRightToManageThem(L"NomyraTest|um_");
}
TEST_F(PostgreSQLMultiUser, EveryStoredChangeTakesItsRight) { EveryStoredChangeTakesItsRight(L"NomyraTest|sr"); }
TEST_F(PostgreSQLMultiUser, AUsersReadOnAClientsThreadLeaveItActingForHim) {
  AUsersReadOnAClientsThreadLeaveItActingForHim(L"NomyraTest|ua_");
}
TEST_F(PostgreSQLMultiUser, AStoredPasswordNotUsableLogsNobodyOn) {
  AStoredPasswordNotUsableLogsNobodyOn(L"NomyraTest|pu_");
}
TEST_F(PostgreSQLMultiUser, SortMethodsAreSavedOnlyWithTheRight) {
  SortMethodsAreSavedOnlyWithTheRight(L"NomyraTest|sq_");
}
TEST_F(PostgreSQLMultiUser, EntriesAreSavedOnlyWithTheirRights) {
  EntriesAreSavedOnlyWithTheirRights(L"NomyraTest|er_");
}
TEST_F(PostgreSQLMultiUser, FieldsAreSavedOnlyWithTheRightToEditThem) {
  FieldsAreSavedOnlyWithTheRightToEditThem(L"NomyraTest|fe_");
}
TEST_F(PostgreSQLMultiUser, HeadwordsAreSavedOnlyWithTheRightToEditThem) {
  HeadwordsAreSavedOnlyWithTheRightToEditThem(L"NomyraTest|hw_");
}
TEST_F(PostgreSQLMultiUser, ADemotedUserSavesWithTheRightsHeHasNow) {
  ADemotedUserSavesWithTheRightsHeHasNow(L"NomyraTest|dm_");
}
TEST_F(PostgreSQLMultiUser, ARefusedDeletionIsBackInTheWindow) { ARefusedDeletionIsBackInTheWindow(L"NomyraTest|"); }
TEST_F(PostgreSQLMultiUser, OneAccountInTwoSessions) { OneAccountInTwoSessions(L"NomyraTest|oa_"); }
TEST_F(PostgreSQLMultiUser, AClosedSessionGivesItsCheckoutsBack) { AClosedSessionGivesItsCheckoutsBack(L"NomyraTest|cb_"); }
TEST_F(PostgreSQLMultiUser, OneAccountInThreeSessions) { OneAccountInThreeSessions(L"NomyraTest|o3_"); }
TEST_F(PostgreSQLMultiUser, SessionsAreCountedInEveryOrder) { SessionsAreCountedInEveryOrder(L"NomyraTest|"); }
TEST_F(PostgreSQLMultiUser, StaleSessionsAreKnownByTheirMarks) { StaleSessionsAreKnownByTheirMarks(L"NomyraTest|sm_"); }
TEST_F(PostgreSQLMultiUser, ADeletedEntryBeingEditedIsKept) { ADeletedEntryBeingEditedIsKept(L"NomyraTest|dk_"); }
TEST_F(PostgreSQLMultiUser, GivenBackEntryStaysWithItsNewHolder) { GivenBackEntryStaysWithItsNewHolder(L"NomyraTest|"); }
TEST_F(PostgreSQLMultiUser, GivenBackEntryStaysWithItsNewHolderAfterAFailedSave) {
  // The first new entry's row is refused once (the save rolls back).
  ASSERT_EQ(0, server->Psql("CREATE OR REPLACE FUNCTION nomyra_refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                            "IF nextval(TG_ARGV[0]::regclass) = 1 THEN RAISE EXCEPTION 'refused once'; END IF; "
                            "RETURN NEW; END $$"));
  GivenBackEntryStaysWithItsNewHolder(L"NomyraTest|f", [this](const std::string& prefix) {
    const std::string table = "f" + prefix;
    ASSERT_EQ(0, server->Psql("CREATE SEQUENCE " + table + "once; CREATE TRIGGER " + table + "refuse BEFORE INSERT ON " +
                              table + "entries FOR EACH ROW EXECUTE FUNCTION nomyra_refuse('" + table + "once')"));
  });
}
TEST_F(PostgreSQLMultiUser, ReferenceLabelPlurals) { ReferenceLabelPlurals(L"NomyraTest|rp_"); }
TEST_F(PostgreSQLMultiUser, AWindowEditOfATermRenamesTheStoredHeadword) {
  AWindowEditOfATermRenamesTheStoredHeadword(L"NomyraTest|hw_");
}
TEST_F(PostgreSQLMultiUser, TwoAccountsInThreeSessions) { TwoAccountsInThreeSessions(L"NomyraTest|ta_"); }
TEST_F(PostgreSQLMultiUser, DeletionsMetByTheUserAreTold) { DeletionsMetByTheUserAreTold(L"NomyraTest|dt_"); }
TEST_F(PostgreSQLMultiUser, NewEntriesNotShownAreTold) { NewEntriesNotShownAreTold(L"NomyraTest|nt_"); }
TEST_F(PostgreSQLMultiUser, AnEntryBeingTypedIntoIsNotReadAgain) { AnEntryBeingTypedIntoIsNotReadAgain(L"NomyraTest|ty_"); }
TEST_F(PostgreSQLMultiUser, StatusCache) { StatusCache(L"NomyraTest|sc_"); }
TEST_F(PostgreSQLMultiUser, AReadersNodeIsStoredOnceHeMayEdit) { AReadersNodeIsStoredOnceHeMayEdit(L"NomyraTest|rn_"); }
TEST_F(PostgreSQLMultiUser, AClosedSessionGivesItsLockBack) { AClosedSessionGivesItsLockBack(L"NomyraTest|gl_"); }
TEST_F(PostgreSQLMultiUser, AFailedReleaseAtCloseIsTold) {
  AFailedReleaseAtCloseIsTold([](const wchar_t* prefix) { return L"NomyraTest|" + std::wstring(prefix); },
                              [this](const std::wstring&) { EndSessions(); });
}
TEST_F(PostgreSQLMultiUser, AKilledSessionsCheckoutsGoAtTheNextOpening) {
  AKilledSessionsCheckoutsGoAtTheNextOpening(L"NomyraTest|ks_");
}
TEST_F(PostgreSQLMultiUser, ACheckoutTakenSinceTheLastRefreshCounts) {
  ACheckoutTakenSinceTheLastRefreshCounts(L"NomyraTest|ct_");
}
TEST_F(PostgreSQLMultiUser, NextIDs) { NextIDs(L"NomyraTest|ni_"); }
TEST_F(PostgreSQLMultiUser, NodesWithoutAnIDAreStoredUnderIDsOfTheirOwn) {
  NodesWithoutAnIDAreStoredUnderIDsOfTheirOwn(L"NomyraTest|nz_");
}
TEST_F(PostgreSQLMultiUser, NodesWithoutAnIDAreNumberedBesideIDsHandedOut) {
  NodesWithoutAnIDAreNumberedBesideIDsHandedOut(L"NomyraTest|nh_");
}
TEST_F(PostgreSQLMultiUser, TwoThreadsClaimingIDsGetEachItsOwn) { TwoThreadsClaimingIDsGetEachItsOwn(L"NomyraTest|tc_"); }
TEST_F(PostgreSQLMultiUser, NoRangePassesTheStoredIDs) { NoRangePassesTheStoredIDs(L"NomyraTest|nr_"); }
TEST_F(PostgreSQLMultiUser, AReadersNodesMoveNoStoredCounter) { AReadersNodesMoveNoStoredCounter(L"NomyraTest|rc_"); }
TEST_F(PostgreSQLMultiUser, IDsFollowTheStoredRightsOfAnotherSession) {
  IDsFollowTheStoredRightsOfAnotherSession(L"NomyraTest|ir_");
}
TEST_F(PostgreSQLMultiUser, ExportThenOpen) { ExportThenOpen(L"NomyraTest|ex_", L"NomyraTest|nu_"); }
TEST_F(PostgreSQLMultiUser, AFailedExportLeavesNoTables) {
  AFailedExportLeavesNoTables(
      L"NomyraTest|",
      [this](const std::wstring& prefix) {
        const std::string p = tToUTF8(prefix);
        ASSERT_EQ(0, server->Psql("CREATE OR REPLACE FUNCTION nomyra_refuse_all() RETURNS trigger LANGUAGE plpgsql AS $$ "
                                  "BEGIN RAISE EXCEPTION 'refused by the test'; END $$; CREATE TRIGGER " + p +
                                  "refuse BEFORE INSERT ON " + p + "entries FOR EACH ROW EXECUTE FUNCTION "
                                  "nomyra_refuse_all()"));
      },
      [this] { EndSessions(); });
}
TEST_F(PostgreSQLMultiUser, AnExportWhoseServerWentAwaySaysTheNextOneClearsItsTables) {
  AnExportWhoseServerWentAwaySaysTheNextOneClearsItsTables(L"NomyraTest|", [] { server->Stop(); },
                                                           [] { return server->Start(); });
}
TEST_F(PostgreSQLMultiUser, PropertiesAreKept) { PropertiesAreKept(L"NomyraTest|pk_"); }
TEST_F(PostgreSQLMultiUser, SavedDatabaseEqualsNativeFile) { SavedDatabaseEqualsNativeFile(L"NomyraTest|nf_"); }
TEST_F(PostgreSQLMultiUser, SectionsKeepTheirOwnSpecialFields) { SectionsKeepTheirOwnSpecialFields(L"NomyraTest|sf_"); }

TEST_F(PostgreSQLMultiUser, ServerStopsAndStartsAgain) {
  ServerStopsAndStartsAgain(L"NomyraTest|ss_", [] { server->Stop(); }, [] { return server->Start(); });
}
TEST_F(PostgreSQLMultiUser, LostConnectionBeforeSaveRestartsOnce) {
  LostConnectionRestartsOnce(L"NomyraTest|lc_", [] {}, [this] { EndSessions(); });
}
TEST_F(PostgreSQLMultiUser, LostConnectionBeforeCheckoutAndSaveRestartsOnce) {
  LostConnectionRestartsOnce(L"NomyraTest|lr_", [this] { EndSessions(); }, [this] { EndSessions(); });
}

// The server ends the sessions and takes no new ones: a check-out and a
// check-out status each give up the reconnect (the backup and the exit
// asked for) and fail plainly; the entry is not checked out.
TEST_F(PostgreSQLMultiUser, StepsFailPlainlyWhenTheServerStaysAway) {
  struct tsCase {
    const char* what;
    std::function<bool(User&)> failsPlainly;
  } const cases[] = {
      {"a check-out",
       [](User& u) {
         tcCheckout status;
         const bool granted = u.Checkout(102, status);
         return !granted && status.nStatus == CHECKOUT_FAILED && !u.io.HoldsCheckout(102);
       }},
      {"a check-out status",
       [](User& u) {
         tcCheckout status;
         u.io.GetCheckoutStatus(u.Entry(102), status);
         return status.nStatus == CHECKOUT_FAILED;
       }},
  };
  tcServiceDoubles doubles;
  int n = 0;
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::wstring ds = L"NomyraTest|away" + std::to_wstring(n++) + L"_";
    ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
    User anna(ds, L"anna", L"secret");
    ASSERT_TRUE(anna.Ok()) << anna.Errors();
    EndingRecorder ending;
    ASSERT_EQ(0, server->Psql("ALTER DATABASE postgres ALLOW_CONNECTIONS false", "template1"));
    EndSessions();
    tApp()->SetNoUserInteraction(true);
    tSetUnattendedReconnectSeconds(0);
    const bool plain = c.failsPlainly(anna);
    tSetUnattendedReconnectSeconds(300);
    tApp()->SetNoUserInteraction(false);
    ASSERT_EQ(0, server->Psql("ALTER DATABASE postgres ALLOW_CONNECTIONS true", "template1"));
    EXPECT_TRUE(plain);
    EXPECT_EQ((std::vector<std::string>{"backup", "exit"}), ending.asked);
  }
}

// A save whose connection the server cuts at one of its steps (a trigger
// that ends its own session once): the save reconnects, starts again and
// writes everything once. With the reconnect given up (the server refuses
// new sessions) the save fails after the backup and the exit request, the
// database and the edits stay as they were, and nothing of the cut
// connection is touched again (the address sanitizer build checks that).
TEST_F(PostgreSQLMultiUser, SaveCutAtEachStep) {
  ASSERT_EQ(0, server->Psql("CREATE EXTENSION IF NOT EXISTS dblink"));
  ASSERT_EQ(0, server->Psql(
                   "CREATE OR REPLACE FUNCTION nomyra_cut() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                   "IF nextval(TG_ARGV[0]::regclass) = 1 THEN "
                   "IF TG_ARGV[1] = 'refuse' THEN PERFORM dblink_exec('host=" + server->Socket() +
                   " port=5432 dbname=template1 user=nomyra', 'ALTER DATABASE postgres ALLOW_CONNECTIONS false'); "
                   "END IF; PERFORM pg_terminate_backend(pg_backend_pid()); END IF; "
                   "RETURN COALESCE(NEW, OLD); END $$"));
  struct tsCut {
    const char* step;
    const char* table;
    const char* trigger;  // what fires it
    bool giveUp;
  } const cuts[] = {
      {"the info stamp", "info", "BEFORE UPDATE ON %sinfo FOR EACH ROW", false},
      {"the users", "users", "BEFORE UPDATE ON %susers FOR EACH ROW", false},
      {"the users, given up", "users", "BEFORE UPDATE ON %susers FOR EACH ROW", true},
      {"the reference labels", "reference_labels", "BEFORE INSERT ON %sreference_labels FOR EACH ROW", false},
      {"a new entry", "entries", "BEFORE INSERT ON %sentries FOR EACH ROW", false},
      {"a new entry, given up", "entries", "BEFORE INSERT ON %sentries FOR EACH ROW", true},
      {"a deleted entry", "entries", "BEFORE UPDATE ON %sentries FOR EACH ROW WHEN (NEW.deleted = 1)", false},
      {"a changed entry's rows", "tree", "BEFORE INSERT ON %stree FOR EACH ROW", false},
      {"the check-outs", "checkouts", "BEFORE DELETE ON %scheckouts FOR EACH ROW", false},
      {"the commit", "tree", "AFTER INSERT ON %stree DEFERRABLE INITIALLY DEFERRED FOR EACH ROW", false},
      {"the commit, given up", "tree", "AFTER INSERT ON %stree DEFERRABLE INITIALLY DEFERRED FOR EACH ROW", true},
  };
  tcServiceDoubles doubles;
  int n = 0;
  for (const tsCut& cut : cuts) {
    SCOPED_TRACE(cut.step);
    const std::string prefix = "cut" + std::to_string(n++) + "_";
    const std::wstring ds = L"NomyraTest|" + std::wstring(prefix.begin(), prefix.end());
    WriteFixture(ds);
    User anna(ds, L"anna", L"secret");
    ASSERT_TRUE(anna.Ok()) << anna.Errors();
    // Every kind of write: a changed entry, a deleted one, a new one, the
    // users and the reference labels.
    tcCheckout status;
    ASSERT_TRUE(anna.Checkout(100, status));
    anna.SetNote(100, L"cut and saved");
    ASSERT_TRUE(anna.Checkout(102, status));
    tcEntry* gone = anna.Entry(102);
    anna.doc.DeleteTreeFromDoc(gone);
    anna.doc.DeleteTreeFromMem(gone);
    tcEntry* fresh = anna.NewEntry(L"cherry");
    ASSERT_TRUE(fresh);
    ASSERT_TRUE(anna.doc.GetUserManager()->AddUser(L"cleo", L"pw3"));
    anna.doc.m_cUsersChanged = 1;
    anna.doc.GetDTD()->GetRefLabelSet(0)->SetLabel(3, L"see also");
    anna.doc.m_cRefTypesChanged = 1;

    const std::string trigger = wxString::Format(cut.trigger, prefix).ToStdString();
    ASSERT_EQ(0, server->Psql("CREATE SEQUENCE " + prefix + "once"));
    ASSERT_EQ(0, server->Psql(std::string(strstr(cut.trigger, "DEFERRABLE") ? "CREATE CONSTRAINT TRIGGER "
                                                                             : "CREATE TRIGGER ") +
                              prefix + "cut " + trigger + " EXECUTE FUNCTION nomyra_cut('" + prefix + "once', '" +
                              (cut.giveUp ? "refuse" : "") + "')"));
    EndingRecorder ending;
    tApp()->SetNoUserInteraction(true);
    tSetUnattendedReconnectSeconds(0);
    const int result = anna.Save();
    tSetUnattendedReconnectSeconds(300);
    tApp()->SetNoUserInteraction(false);
    ASSERT_EQ(0, server->Psql("ALTER DATABASE postgres ALLOW_CONNECTIONS true", "template1"));
    EXPECT_EQ(1, QueryIntMultiUser(ds, L"SELECT CAST(is_called AS integer) FROM " + std::wstring(prefix.begin(), prefix.end()) +
                                  L"once"))
        << "the server cut the save";
    const std::wstring note = [&] {
      User bob(ds, L"bob", L"pw");
      bool invalidated = false;
      return bob.Ok() && bob.io.LoadEntry(bob.Entry(100), invalidated)
                 ? bob.Entry(100)->GetChild(0)->GetAttributeSByID(3)
                 : std::wstring(L"(not loaded)");
    }();
    if (!cut.giveUp) {
      ASSERT_EQ(0, result) << anna.Errors();
      EXPECT_TRUE(ending.asked.empty());
      EXPECT_EQ(L"cut and saved", note);
      EXPECT_EQ(1, CountRows(ds, L"entries", "name = 'cherry'")) << "written once";
      EXPECT_EQ(1, CountRows(ds, L"entries", "node_id = 102 AND deleted = 1"));
      EXPECT_EQ(3, CountRows(ds, L"users"));
      EXPECT_EQ(1, CountRows(ds, L"reference_labels", "name = 'see also'"));
      EXPECT_EQ(0, CountRows(ds, L"checkouts", "user_id = 1"));
      EXPECT_FALSE(anna.Entry(100)->HasChanged());
      EXPECT_EQ(0, anna.io.GetNumCheckouts());
    } else {
      EXPECT_EQ(-1, result);
      EXPECT_EQ((std::vector<std::string>{"backup", "exit"}), ending.asked);
      EXPECT_EQ(L"geography", note) << "nothing of the broken save was committed";
      EXPECT_EQ(0, CountRows(ds, L"entries", "name = 'cherry'"));
      EXPECT_EQ(0, CountRows(ds, L"entries", "node_id = 102 AND deleted = 1"));
      EXPECT_EQ(2, CountRows(ds, L"users"));
      EXPECT_EQ(3, CountRows(ds, L"checkouts", "user_id = 1"));
      EXPECT_TRUE(anna.Entry(100)->HasChanged()) << "the edits stay for the backup";
      EXPECT_TRUE(fresh->IsNew());
      EXPECT_EQ(3, anna.io.GetNumCheckouts());
    }
    ASSERT_EQ(0, server->Psql("DROP TRIGGER " + prefix + "cut ON " + prefix + cut.table));
  }
}

class SQLiteMultiUser : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveSQLite(dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  }
  std::wstring Source(const wchar_t* prefix) {
    return L"Driver=SQLite3;Database=" + dir.wpath() + L"/doc.sqlite|" + prefix;
  }
  TempDir dir;
  ScopedSettings settings;
};

// A SQLite file made by the SQLite library with the statements ("" for
// none); why not, or "".
std::string MakeSQLiteFile(const std::string& path, const std::string& sql) {
  sqlite3* db = nullptr;
  char* error = nullptr;
  std::string why;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK ||
      (!sql.empty() && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK))
    why = error ? error : sqlite3_errmsg(db);
  sqlite3_free(error);
  sqlite3_close(db);
  return why;
}

// Save As of the rich document (anna logging on, or the user of logOn)
// into a data source by a new IO whose reporter answers a yes/no question
// so (none: as nobody there) and a logon with those of logons in turn;
// headword: entry 102's, where given.
struct tsSaveAsInto {
  int result = 0;
  std::wstring errors;
  std::vector<std::wstring> asked;
};
tsSaveAsInto SaveRichDocumentAs(const std::wstring& ds, std::optional<bool> answer,
                                const wchar_t* headword = nullptr, tcProgress* progress = nullptr,
                                const std::pair<std::wstring, std::wstring>& logOn = {L"anna", L"secret"},
                                const std::deque<std::pair<std::wstring, std::wstring>>& logons = {}) {
  tsSaveAsInto outcome;
  tcDocument doc;
  BuildRichDocument(doc, true);
  if (headword) static_cast<tcEntry*>(doc.FindNodeInTree(102))->SetLemmaSign(headword);
  tcTestReporter reporter;
  reporter.yesNo = answer;
  reporter.logons = logons;
  tcODBC out;
  out.SetReporter(&reporter);
  out.AttachDoc(&doc);
  out.SetAuthCredentials(logOn.first, logOn.second);
  outcome.result = out.SaveAs(ds, progress);
  for (const std::wstring& e : out.GetSaveErrors()) outcome.errors += e + L"\n";
  for (const auto& r : reporter.Reports())
    if (r.question) outcome.asked.push_back(r.text);
  for (const auto& [kind, text] : reporter.answered) outcome.asked.push_back(text);
  out.DetachDoc();
  return outcome;
}

// A Save As (replace agreed) into a file one session has open: refused
// before anything is asked or written.
void ExpectSaveAsRefusedWhileInUse(const std::wstring& ds) {
  const tsSaveAsInto busy = SaveRichDocumentAs(ds, true, L"busy");
  EXPECT_EQ(-1, busy.result);
  EXPECT_TRUE(busy.asked.empty());
  EXPECT_NE(std::wstring::npos, busy.errors.find(L"that 1 session has open: it is not replaced while anyone works on it"))
      << busy.errors;
}

// Entry 102's headword in the document of the data source as anna opens
// it, or why it did not open.
std::wstring HeadwordOf102(const std::wstring& ds) {
  User reader(ds, L"anna", L"secret");
  tcEntry* e = reader.Ok() ? reader.Entry(102) : nullptr;
  return e ? e->GetLemmaSignL() : std::wstring(L"(not opened) ") + reader.Errors();
}

// Save As into a SQLite file that is not Nomyra's, named by a connection
// string or by a data source name (odbc.ini): refused before anything
// opens the file, which keeps every byte, with the file named and what it
// is said; an opening of a document from it is refused the same way.
TEST_F(SQLiteMultiUser, SaveAsIntoAFileOfAnotherProgramChangesNothing) {
  tcServiceDoubles doubles;
  struct tsCase {
    const char* name;
    std::string sql;  // the statements that make the file; "-": a text file
    const wchar_t* told;
  };
  const tsCase cases[] = {
      {"other tables", "CREATE TABLE notes(id INTEGER PRIMARY KEY, text TEXT); INSERT INTO notes VALUES(1, 'mine');",
       L"is a database of another program: it holds tables that Nomyra does not make (notes)"},
      {"empty tables of other names", "CREATE TABLE a(x); CREATE TABLE b(y); CREATE VIEW c AS SELECT x FROM a;",
       L"Nomyra does not make (a, b, c)"},
      {"tables named as Nomyra's, without its document", "CREATE TABLE zv_users(x); CREATE TABLE zv_info(y);",
       L"Nomyra does not make (zv_info, zv_users)"},
      {"a document table of another program", "CREATE TABLE zv_document(node_id, name);",
       L"Nomyra does not make (zv_document)"},
      {"Nomyra's document beside another program's tables", "",
       L"Nomyra does not make (notes)"},
      {"a file that is no database", "-", L"is not a database file"},
  };
  int n = 0;
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A name SQLite takes only with its characters escaped.
    const std::string file = dir.file("foreign " + std::to_string(++n) + " 100%20.db");
    if (c.sql == "-") {
      WriteFile(file, "Not a database, but the user's notes.\n");
    } else if (c.sql.empty()) {
      ASSERT_EQ(1, SaveRichDocumentAs(L"Driver=SQLite3;Database=" + tFromUTF8(file) + L"|ab_", std::nullopt).result);
      ASSERT_EQ("", MakeSQLiteFile(file, "CREATE TABLE notes(x); INSERT INTO notes VALUES('mine');"));
    } else {
      ASSERT_EQ("", MakeSQLiteFile(file, c.sql));
    }
    const std::string bytes = ReadFile(file);
    ASSERT_FALSE(bytes.empty());
    const std::string ini = dir.file("odbc" + std::to_string(n) + ".ini");
    WriteFile(ini, "[NomyraForeign" + std::to_string(n) + "]\nDriver=SQLite3\nDatabase=" + file + "\n");
    testsupport::ScopedEnv odbcIni("ODBCINI", ini);
    for (const std::wstring& ds : {L"Driver=SQLite3;Database=" + tFromUTF8(file) + L"|zv_",
                                   L"NomyraForeign" + std::to_wstring(n) + L"|zv_"}) {
      SCOPED_TRACE(tToUTF8(ds));
      const tsSaveAsInto saved = SaveRichDocumentAs(ds, true);
      EXPECT_EQ(-1, saved.result);
      EXPECT_NE(std::wstring::npos, saved.errors.find(L"The file " + tFromUTF8(file) + L" ")) << saved.errors;
      EXPECT_NE(std::wstring::npos, saved.errors.find(c.told)) << saved.errors;
      EXPECT_NE(std::wstring::npos, saved.errors.find(L"Nothing was saved there")) << saved.errors;
      EXPECT_TRUE(saved.asked.empty()) << "refused, not asked";
      // Nor is a document opened from it: a connection would change it.
      User opener(ds, L"anna", L"secret");
      EXPECT_EQ(-1, opener.opened);
      EXPECT_NE(std::wstring::npos, opener.Errors().find(std::wstring(c.told))) << opener.Errors();
      EXPECT_NE(std::wstring::npos, opener.Errors().find(L"Nothing was opened.")) << opener.Errors();
      EXPECT_TRUE(ReadFile(file) == bytes) << "the file keeps every byte";
      EXPECT_FALSE(std::filesystem::exists(file + "-wal")) << "nothing opened it";
    }
  }
}

// Opening a database document from a SQLite file that is not there or is
// an empty database is refused before anything connects to it: no file is
// made, and an empty one keeps every byte (a connection turns it to WAL
// mode). Another program's file: SaveAsIntoAFileOfAnotherProgramChangesNothing.
TEST_F(SQLiteMultiUser, OpeningAFileWithoutANomyraDocumentLeavesIt) {
  tcServiceDoubles doubles;
  const std::string missing = dir.file("missing.db"), empty = dir.file("empty.db");
  ASSERT_EQ("", MakeSQLiteFile(empty, ""));
  const std::string bytes = ReadFile(empty);
  const std::pair<std::string, const wchar_t*> cases[] = {{missing, L" is not there. Nothing was opened."},
                                                           {empty, L" holds no Nomyra document. Nothing was opened."}};
  for (const auto& [file, told] : cases) {
    SCOPED_TRACE(file);
    User opener(L"Driver=SQLite3;Database=" + tFromUTF8(file) + L"|zv_", L"anna", L"secret");
    EXPECT_EQ(-1, opener.opened);
    EXPECT_NE(std::wstring::npos, opener.Errors().find(L"The database file " + tFromUTF8(file) + told))
        << opener.Errors();
    EXPECT_FALSE(std::filesystem::exists(file + "-wal"));
  }
  EXPECT_FALSE(std::filesystem::exists(missing)) << "no file is made";
  EXPECT_TRUE(ReadFile(empty) == bytes) << "the empty database keeps every byte";
}

// Save As into a SQLite file that holds a Nomyra document under the prefix
// asks first: No (or nobody there to ask) writes nothing, and nothing is
// asked while a session has it open; Yes replaces that document and leaves
// the one under another prefix of the file. A new prefix in the file, or an
// empty database, is asked nothing.
TEST_F(SQLiteMultiUser, SaveAsOverANomyraDocumentAsksFirst) {
  tcServiceDoubles doubles;
  const std::string file = dir.file("ours.sqlite");
  const std::wstring here = L"Driver=SQLite3;Database=" + tFromUTF8(file) + L"|zv_";
  const std::wstring beside = L"Driver=SQLite3;Database=" + tFromUTF8(file) + L"|ab_";
  const tsSaveAsInto first = SaveRichDocumentAs(here, std::nullopt);
  ASSERT_EQ(1, first.result) << first.errors;
  EXPECT_TRUE(first.asked.empty()) << "a new file";
  const tsSaveAsInto other = SaveRichDocumentAs(beside, std::nullopt, L"other prefix");
  ASSERT_EQ(1, other.result) << other.errors;
  EXPECT_TRUE(other.asked.empty()) << "a prefix of its own beside the document";
  const std::string bytes = ReadFile(file);
  const auto headword = HeadwordOf102;
  for (std::optional<bool> answer : {std::optional<bool>(false), std::optional<bool>()}) {
    SCOPED_TRACE(answer ? "No" : "nobody to ask");
    const tsSaveAsInto refused = SaveRichDocumentAs(here, answer, L"refused");
    EXPECT_EQ(-1, refused.result);
    ASSERT_EQ(1u, refused.asked.size());
    EXPECT_NE(std::wstring::npos, refused.asked[0].find(L"The database file " + tFromUTF8(file) +
                                                        L" holds a Nomyra document under the table prefix \"zv_\" "
                                                        L"already. Do you want to replace it?"))
        << refused.asked[0];
    EXPECT_NE(std::wstring::npos, refused.errors.find(L"which is replaced only when you agree to it"))
        << refused.errors;
    EXPECT_TRUE(ReadFile(file) == bytes) << "the file keeps every byte";
  }
  {
    // Nor while a session has it open: nothing is asked, nothing replaced.
    User working(here, L"bob", L"pw");
    ASSERT_TRUE(working.Ok()) << working.Errors();
    ExpectSaveAsRefusedWhileInUse(here);
    // Two at work are told as two, the file and its prefix named.
    User another(here, L"anna", L"secret");
    ASSERT_TRUE(another.Ok()) << another.Errors();
    const tsSaveAsInto busy = SaveRichDocumentAs(here, true, L"busy");
    EXPECT_EQ(-1, busy.result);
    EXPECT_NE(std::wstring::npos,
              busy.errors.find(L"The database file " + tFromUTF8(file) +
                               L" holds a Nomyra document under the table prefix \"zv_\" that 2 sessions have open: "
                               L"it is not replaced while anyone works on it. Nothing was saved there."))
        << busy.errors;
  }
  EXPECT_EQ(L"apple", headword(here));
  const tsSaveAsInto replaced = SaveRichDocumentAs(here, true, L"replaced");
  ASSERT_EQ(1, replaced.result) << replaced.errors;
  EXPECT_EQ(1u, replaced.asked.size());
  EXPECT_EQ(L"replaced", headword(here));
  EXPECT_EQ(L"other prefix", headword(beside)) << "the other document stays";
  // An empty database takes a new one unasked.
  const std::string empty = dir.file("empty.sqlite");
  ASSERT_EQ("", MakeSQLiteFile(empty, ""));
  const tsSaveAsInto intoEmpty = SaveRichDocumentAs(L"Driver=SQLite3;Database=" + tFromUTF8(empty) + L"|zv_", false);
  EXPECT_EQ(1, intoEmpty.result) << intoEmpty.errors;
  EXPECT_TRUE(intoEmpty.asked.empty());
}

// Save As over a document of a SQLite file replaces it only for one of its
// own users who may manage its users and delete its entries, whoever the
// user is in the document saved: bob, who may not delete entries there,
// is refused and told why, as is anna where the document knows no anna or
// holds another password of hers and nobody is there to log on otherwise,
// before anything is asked or written; the file keeps every byte. Logging
// on there as one of its users with the rights replaces it.
TEST_F(SQLiteMultiUser, SaveAsReplacesADocumentOnlyForAUserWithTheRightsOverIt) {
  tcServiceDoubles doubles;
  // A file holding the rich document, its users then changed by the SQL.
  auto prepared = [&](const char* name, const wchar_t* sql) {
    const std::string file = dir.file(name);
    const std::wstring ds = L"Driver=SQLite3;Database=" + tFromUTF8(file) + L"|zv_";
    EXPECT_EQ(1, SaveRichDocumentAs(ds, std::nullopt).result);
    if (sql) {
      std::wstring prefix, error;
      auto db = ConnectionOf(ds, prefix, error);
      EXPECT_TRUE(db && db->ExecSql(sql) && db->CommitTrans()) << wxString(error);
    }
    return std::make_pair(file, ds);
  };
  const std::wstring noRight = L" and its user bob may not replace it: that takes the rights to manage its users and "
                               L"to delete its entries.";
  const std::wstring nobody = L" which only one of its users may replace, and no user of it logged on.";
  const struct {
    const char* what;
    const char* file;
    const wchar_t* sql;
    std::pair<std::wstring, std::wstring> logOn;
    const std::wstring& told;
  } refused[] = {
      {"bob, who may not delete its entries", "bob.sqlite", nullptr, {L"bob", L"pw"}, noRight},
      {"anna, whom it does not know", "unknown.sqlite", L"UPDATE zv_users SET name = 'anne' WHERE name = 'anna'",
       {L"anna", L"secret"}, nobody},
      {"anna, whose password it holds another", "password.sqlite",
       L"UPDATE zv_users SET pass = (SELECT pass FROM zv_users WHERE name = 'bob') WHERE name = 'anna'",
       {L"anna", L"secret"}, nobody},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    const auto [file, ds] = prepared(c.file, c.sql);
    const std::string bytes = ReadFile(file);
    const tsSaveAsInto into = SaveRichDocumentAs(ds, true, L"refused", nullptr, c.logOn);
    EXPECT_EQ(-1, into.result);
    EXPECT_NE(std::wstring::npos, into.errors.find(L"Nothing was saved: the database file " + tFromUTF8(file) +
                                                   L" holds a document under the table prefix \"zv_\" already," +
                                                   c.told))
        << wxString(into.errors);
    for (const std::wstring& asked : into.asked)
      EXPECT_EQ(std::wstring::npos, asked.find(L"Do you want to replace it?")) << "asked to replace what it may not";
    EXPECT_TRUE(ReadFile(file) == bytes) << "the file keeps every byte";
  }
  // Anna, whom it knows as anne, logs on there as anne (a wrong password
  // first).
  const auto [file, ds] = prepared("as-anne.sqlite", L"UPDATE zv_users SET name = 'anne' WHERE name = 'anna'");
  const tsSaveAsInto asAnne = SaveRichDocumentAs(ds, true, L"as anne", nullptr, {L"anna", L"secret"},
                                                 {{L"anne", L"wrong"}, {L"anne", L"secret"}});
  ASSERT_EQ(1, asAnne.result) << wxString(asAnne.errors);
  ASSERT_EQ(3u, asAnne.asked.size()) << "two logons, then the question";
  EXPECT_EQ(L"Log on to replace the document in " + tFromUTF8(file) + L" under the table prefix \"zv_\"",
            asAnne.asked[0]);
  EXPECT_NE(std::wstring::npos, asAnne.asked[2].find(L"Do you want to replace it?"));
  EXPECT_EQ(L"as anne", HeadwordOf102(ds));
  const tsSaveAsInto anna = SaveRichDocumentAs(ds, true, L"anna's");
  ASSERT_EQ(1, anna.result) << wxString(anna.errors);
  EXPECT_EQ(L"anna's", HeadwordOf102(ds));
}

// A new database's questions, refusals and steps, and the refusals of an
// opening, are the interface's texts: a translated catalogue speaks each,
// the file and the prefix in their places.
TEST_F(SQLiteMultiUser, ANewDatabaseSpeaksTheCatalogue) {
  tcServiceDoubles doubles;
  const std::pair<const char*, const wchar_t*> translations[] = {
      {"ODBC_PREFIX_INVALID", L"<Praefix ungueltig>"},
      {"NEWDATABASE_REPLACE_QUESTION", L"<Ersetzen? %ls|%ls>"},
      {"NEWDATABASE_REPLACE_DECLINED", L"<Nicht ersetzt: %ls|%ls>"},
      {"NEWDATABASE_NOTHING_SAVED_CHOOSE_NOMYRA_FILE", L"<Nichts; andere Datei>"},
      {"SQLITE_FILE_NOT_A_DATABASE", L"<Keine Datenbank: %ls>"},
      {"SQLITE_FILE_NOT_THERE", L"<Nicht da: %ls>"},
      {"SQLITE_NOTHING_OPENED", L"<Nichts geoeffnet>"},
      {"NEWDATABASE_STEP_USERS", L"<Benutzer>"},
      {"NEWDATABASE_STEP_DONE", L"<Fertig>"},
  };
  const testsupport::tcScopedTranslation localised(translations);
  const std::string ours = dir.file("ours.sqlite"), text = dir.file("notes.txt"), missing = dir.file("missing.db");
  WriteFile(text, "Not a database, but the user's notes.\n");
  const std::wstring here = L"Driver=SQLite3;Database=" + tFromUTF8(ours) + L"|zv_";
  // The steps of a save that succeeds.
  class tcSteps : public tcProgress {
   public:
    bool Update(int position, const std::wstring& message) override {
      said.push_back(message);
      return tcProgress::Update(position, message);
    }
    std::vector<std::wstring> said;
  } steps;
  ASSERT_EQ(1, SaveRichDocumentAs(here, std::nullopt, nullptr, &steps).result);
  EXPECT_NE(steps.said.end(), std::find(steps.said.begin(), steps.said.end(), L"<Benutzer>"));
  ASSERT_FALSE(steps.said.empty());
  EXPECT_EQ(L"<Fertig>", steps.said.back());
  EXPECT_EQ(steps.said.end(), std::find(steps.said.begin(), steps.said.end(), L"Writing users")) << "no English step";
  struct tsCase {
    const char* what;
    std::wstring ds;
    std::wstring asked;  // the question, or none
    std::wstring told;   // the save's errors
  };
  const std::wstring wours = tFromUTF8(ours), wtext = tFromUTF8(text);
  const tsCase cases[] = {
      {"a prefix of other characters", L"Driver=SQLite3;Database=" + wours + L"|zv-x_", L"", L"<Praefix ungueltig>\n"},
      {"a document under the prefix, replacing declined", here, L"<Ersetzen? " + wours + L"|zv_>",
       L"<Nicht ersetzt: " + wours + L"|zv_>\n"},
      {"a file that is no database", L"Driver=SQLite3;Database=" + wtext + L"|zv_", L"",
       L"<Keine Datenbank: " + wtext + L"> <Nichts; andere Datei>\n"},
  };
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.what);
    const tsSaveAsInto saved = SaveRichDocumentAs(c.ds, false);
    EXPECT_EQ(-1, saved.result);
    EXPECT_EQ(c.told, saved.errors);
    if (c.asked.empty())
      EXPECT_TRUE(saved.asked.empty());
    else
      EXPECT_EQ(std::vector<std::wstring>{c.asked}, saved.asked);
  }
  User opener(L"Driver=SQLite3;Database=" + tFromUTF8(missing) + L"|zv_", L"anna", L"secret");
  EXPECT_EQ(-1, opener.opened);
  EXPECT_NE(std::wstring::npos, opener.Errors().find(L"<Nicht da: " + tFromUTF8(missing) + L"> <Nichts geoeffnet>"))
      << opener.Errors();
}

// What the store refuses for want of a right reaches the user in the
// catalogue's words, the entries named in their place: bob, who lacks every
// right but to read, asks to check an entry out; then he changes the
// structure, the sort methods, the plug-in data and the users, changes an
// entry, makes one and deletes one, and saves.
TEST_F(SQLiteMultiUser, ASavesRefusalsSpeakTheCatalogue) {
  const std::wstring ds = Source(L"rc_");
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  ASSERT_NO_FATAL_FAILURE(SetLackingPrivileges(ds, 2, L"100,200,300,301,302"));  // bob
  tcServiceDoubles doubles;
  const std::pair<const char*, const wchar_t*> translations[] = {
      {"ODBCSAVE_STRUCTURE_REFUSED", L"<Struktur nicht gespeichert>"},
      {"ODBCSAVE_SORT_METHODS_REFUSED", L"<Sortierungen nicht gespeichert>"},
      {"ODBCSAVE_BLOCKS_REFUSED", L"<Plugin-Daten nicht gespeichert>"},
      {"ODBCSAVE_USERS_REFUSED", L"<Benutzer nicht gespeichert>"},
      {"ODBCSAVE_ENTRIES_REFUSED", L"<Eintraege nicht gespeichert: %ls>"},
      {"ODBCSAVE_DELETIONS_REFUSED", L"<Nicht geloescht: %ls>"},
      {"CHECKOUT_REFUSED_NO_RIGHT", L"<Nicht ausgecheckt: %ls>"},
  };
  const testsupport::tcScopedTranslation localised(translations);
  User bob(ds, L"bob", L"pw");
  ASSERT_TRUE(bob.Ok()) << bob.Errors();
  {
    // A check-out is refused in the store, in the catalogue's words.
    tcTestReporter reporter;
    bob.io.SetReporter(&reporter);
    tcCheckout status;
    EXPECT_FALSE(bob.Checkout(102, status));
    bob.io.SetReporter(nullptr);
    ASSERT_EQ(1u, reporter.Reports().size());
    EXPECT_EQ(L"<Nicht ausgecheckt: " + tEntryNameForUser(bob.Entry(102)) + L">", reporter.Reports()[0].text);
    EXPECT_EQ(0, CountRows(ds, L"checkouts", "node_id = 102"));
  }
  bool invalidated = false, saved = false;
  ASSERT_TRUE(bob.io.LoadEntry(bob.Entry(102), invalidated)) << bob.Errors();
  bob.SetNote(102, L"bobs");
  ASSERT_TRUE(bob.NewEntry(L"bobs-new"));
  tcEntry* gone = bob.Entry(101);
  ASSERT_TRUE(gone);
  const std::wstring goneName = gone->GetLemmaSignL();
  ASSERT_FALSE(goneName.empty());
  bob.doc.DeleteTreeFromDoc(gone);
  bob.doc.DeleteTreeFromMem(gone);
  bob.doc.m_cStructureChanged = bob.doc.m_cBlocksChanged = bob.doc.m_cUsersChanged = 1;
  bob.doc.m_bSortMethodsChanged = true;
  const std::wstring warnings = bob.SaveTold(saved);
  ASSERT_TRUE(saved) << bob.Errors();
  for (const wchar_t* told : {L"<Struktur nicht gespeichert>", L"<Sortierungen nicht gespeichert>",
                              L"<Plugin-Daten nicht gespeichert>", L"<Benutzer nicht gespeichert>"})
    EXPECT_NE(std::wstring::npos, warnings.find(told)) << told << "\n" << wxString(warnings);
  EXPECT_NE(std::wstring::npos, warnings.find(L"<Eintraege nicht gespeichert: ")) << wxString(warnings);
  EXPECT_NE(std::wstring::npos, warnings.find(L"bobs-new")) << "the entry kept named";
  const size_t deletions = warnings.find(L"<Nicht geloescht: ");
  ASSERT_NE(std::wstring::npos, deletions) << wxString(warnings);
  EXPECT_NE(std::wstring::npos, warnings.find(goneName, deletions)) << "the entry kept named: " << wxString(warnings);
  EXPECT_EQ(std::wstring::npos, warnings.find(L"were not saved")) << "no English: " << wxString(warnings);
  EXPECT_EQ(std::wstring::npos, warnings.find(L"Your user account")) << "no English: " << wxString(warnings);
}

// An entry whose row the database refuses fails the save, the failure in
// the catalogue's words with the entry named: a trigger refuses the new
// entry's row, and nothing of the save stays.
TEST_F(SQLiteMultiUser, ARefusedRowSpeaksTheCatalogue) {
  const std::wstring ds = Source(L"rr_");
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  tcServiceDoubles doubles;
  testsupport::tcScopedTranslation localised("ROW_ENTRY_INSERT_FAILED", L"<Eintrag nicht geschrieben: %ls>");
  std::wstring prefix, error;
  auto db = ConnectionOf(ds, prefix, error);
  ASSERT_TRUE(db) << wxString(error);
  ASSERT_TRUE(db->ExecSql(L"CREATE TRIGGER refuse_entries BEFORE INSERT ON " + prefix +
                          L"entries BEGIN SELECT RAISE(ABORT, 'refused'); END"));
  ASSERT_TRUE(db->CommitTrans());
  {
    User anna(ds, L"anna", L"secret");
    ASSERT_TRUE(anna.Ok()) << anna.Errors();
    ASSERT_TRUE(anna.NewEntry(L"refused-new"));
    EXPECT_NE(0, anna.Save());
    EXPECT_NE(std::wstring::npos, anna.Errors().find(L"<Eintrag nicht geschrieben: refused-new"))
        << wxString(anna.Errors());
    EXPECT_EQ(std::wstring::npos, anna.Errors().find(L"INSERT failed")) << "no English";
  }
  EXPECT_EQ(0, CountRows(ds, L"entries", "name = 'refused-new'"));
  ASSERT_TRUE(db->ExecSql(L"DROP TRIGGER refuse_entries"));
  ASSERT_TRUE(db->CommitTrans());
}

// Every table and index of the SQLite file (the SQLite library's own
// names left out) with its statement (without quotes), and every table's
// rows, sorted: two reads equal hold the same documents.
std::string SQLiteFileContents(const std::string& path) {
  sqlite3* db = nullptr;
  std::vector<std::string> lines, tables;
  auto each = [&](const std::string& sql, const std::function<void(sqlite3_stmt*)>& row) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
      lines.push_back("(failed: " + sql + ": " + sqlite3_errmsg(db) + ")");
      return;
    }
    while (sqlite3_step(st) == SQLITE_ROW) row(st);
    sqlite3_finalize(st);
  };
  auto text = [](sqlite3_stmt* st, int i) {
    const unsigned char* t = sqlite3_column_text(st, i);
    return t ? std::string(reinterpret_cast<const char*>(t)) : std::string("NULL");
  };
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return "(not opened)";
  each("SELECT type, name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite%' ORDER BY name", [&](sqlite3_stmt* st) {
    // A table renamed has its name quoted in its statement.
    std::string sql = text(st, 2);
    sql.erase(std::remove(sql.begin(), sql.end(), '"'), sql.end());
    lines.push_back(text(st, 0) + " " + text(st, 1) + ": " + sql);
    if (text(st, 0) == "table") tables.push_back(text(st, 1));
  });
  for (const std::string& table : tables) {
    std::vector<std::string> rows;
    each("SELECT * FROM \"" + table + "\"", [&](sqlite3_stmt* st) {
      std::string row = table + ":";
      for (int i = 0; i < sqlite3_column_count(st); ++i) row += " " + text(st, i);
      rows.push_back(row);
    });
    std::sort(rows.begin(), rows.end());
    lines.insert(lines.end(), rows.begin(), rows.end());
  }
  sqlite3_close(db);
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

// The lines of one contents not in the other ("-" before, "+" after).
std::string ContentsChanges(const std::string& before, const std::string& after) {
  auto lines = [](const std::string& text) {
    std::multiset<std::string> all;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) all.insert(line.substr(0, 200));
    return all;
  };
  const std::multiset<std::string> a = lines(before), b = lines(after);
  std::vector<std::string> gone, come;
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(gone));
  std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(come));
  std::string changes;
  for (const std::string& l : gone) changes += "- " + l + "\n";
  for (const std::string& l : come) changes += "+ " + l + "\n";
  return changes;
}

// What makes the table of the data source refuse its rows from then on,
// through a connection of its own (a trigger "zv_refuse").
std::function<void()> RefusingRowsOf(const std::wstring& ds, const std::wstring& table) {
  return [ds, table] {
    std::wstring p, error;
    auto db = ConnectionOf(ds, p, error);
    ASSERT_TRUE(db) << tToUTF8(error);
    ASSERT_TRUE(db->ExecSql(L"CREATE TRIGGER zv_refuse BEFORE INSERT ON " + table +
                            L" BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"));
    ASSERT_TRUE(db->CommitTrans());
  };
}

// A replacement of the document under the prefix that fails part way (the
// new document's rows refused) leaves the document it was to replace as it
// was, every table, index and row, and opens whole from another session;
// the user is told nothing was replaced. A replacement that succeeds leaves
// nothing of the old document behind, its indexes under their names.
TEST_F(SQLiteMultiUser, AFailedReplacementLeavesTheOldDocument) {
  tcServiceDoubles doubles;
  const std::string file = dir.file("replaced.sqlite");
  const std::wstring here = L"Driver=SQLite3;Database=" + tFromUTF8(file) + L"|zv_";
  const std::wstring beside = L"Driver=SQLite3;Database=" + tFromUTF8(file) + L"|ab_";
  ASSERT_EQ(1, SaveRichDocumentAs(here, std::nullopt).result);
  ASSERT_EQ(1, SaveRichDocumentAs(beside, std::nullopt, L"other prefix").result);
  const auto headword = HeadwordOf102;
  const std::string before = SQLiteFileContents(file);
  ASSERT_NE(std::string::npos, before.find("index idx_zv_")) << before;
  for (const wchar_t* refusing : {L"blocks", L"entries", L"tree"}) {
    SCOPED_TRACE(tToUTF8(refusing));
    // Once the new tables are there, one of them refuses its rows.
    StepAction progress;
    progress.step = L"Writing plugins";
    progress.action = RefusingRowsOf(here, L"zv_" + std::wstring(refusing));
    const tsSaveAsInto failed = SaveRichDocumentAs(here, true, L"not written", &progress);
    EXPECT_TRUE(progress.done);
    EXPECT_EQ(-1, failed.result);
    EXPECT_EQ(1u, failed.asked.size());
    EXPECT_NE(std::wstring::npos, failed.errors.find(L"Nothing was replaced: the document under the table prefix "
                                                     L"\"zv_\" in " + tFromUTF8(file) + L" is there as it was."))
        << failed.errors;
    EXPECT_EQ("", ContentsChanges(before, SQLiteFileContents(file)));
    EXPECT_EQ(L"apple", headword(here));
    EXPECT_EQ(L"other prefix", headword(beside));
  }
  const tsSaveAsInto replaced = SaveRichDocumentAs(here, true, L"replaced");
  ASSERT_EQ(1, replaced.result) << replaced.errors;
  EXPECT_EQ(L"", replaced.errors);
  EXPECT_EQ(L"replaced", headword(here));
  EXPECT_EQ(L"other prefix", headword(beside));
  const std::string after = SQLiteFileContents(file);
  EXPECT_EQ(std::string::npos, after.find("replaced1_")) << after;
  auto indexes = [](const std::string& contents) {
    std::vector<std::string> names;
    std::istringstream in(contents);
    for (std::string line; std::getline(in, line);)
      if (line.rfind("index ", 0) == 0) names.push_back(line.substr(0, line.find(':')));
    return names;
  };
  EXPECT_EQ(indexes(before), indexes(after));
}

// A failed replacement whose old document cannot be put back (another
// program made an index of its names meanwhile) tells the user that
// nothing was replaced and where the old document is kept whole: under
// "replaced1_", where it opens; the new document's tables are gone, and
// the document beside it stays.
TEST_F(SQLiteMultiUser, AnOldDocumentThatCannotBePutBackIsToldWhereItIs) {
  tcServiceDoubles doubles;
  const std::string file = dir.file("putback.sqlite");
  const std::wstring here = L"Driver=SQLite3;Database=" + tFromUTF8(file) + L"|zv_";
  const std::wstring beside = L"Driver=SQLite3;Database=" + tFromUTF8(file) + L"|ab_";
  const std::wstring aside = L"Driver=SQLite3;Database=" + tFromUTF8(file) + L"|replaced1_";
  ASSERT_EQ(1, SaveRichDocumentAs(here, std::nullopt).result);
  ASSERT_EQ(1, SaveRichDocumentAs(beside, std::nullopt, L"other prefix").result);
  const auto headword = HeadwordOf102;
  // An index of the old document's, by name.
  std::vector<std::string> indexes;
  {
    sqlite3* db = nullptr;
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr));
    ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'index' AND name LIKE "
                                                "'idx_zv_%' ORDER BY name", -1, &st, nullptr));
    while (sqlite3_step(st) == SQLITE_ROW) indexes.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
  }
  ASSERT_FALSE(indexes.empty());
  StepAction progress;
  progress.step = L"Writing plugins";
  progress.action = [&, refuse = RefusingRowsOf(here, L"zv_blocks")] {
    refuse();
    ASSERT_EQ("", MakeSQLiteFile(file, "CREATE INDEX " + indexes[0] + " ON ab_users(name)"));
  };
  const tsSaveAsInto failed = SaveRichDocumentAs(here, true, L"not written", &progress);
  EXPECT_TRUE(progress.done);
  EXPECT_EQ(-1, failed.result);
  EXPECT_NE(std::wstring::npos,
            failed.errors.find(L"Nothing was replaced, but the document that was under the table prefix \"zv_\" in " +
                               tFromUTF8(file) + L" could not be put back there ("))
      << failed.errors;
  EXPECT_NE(std::wstring::npos, failed.errors.find(tFromUTF8(indexes[0]))) << "why: " << failed.errors;
  EXPECT_NE(std::wstring::npos,
            failed.errors.find(L"it is kept whole under the table prefix \"replaced1_\", where it can be opened."))
      << failed.errors;
  EXPECT_EQ(std::vector<std::wstring>{}, TablesUnder(here)) << "the new document's tables are gone";
  ASSERT_EQ("", MakeSQLiteFile(file, "DROP INDEX " + indexes[0]));
  EXPECT_EQ(L"apple", headword(aside));
  EXPECT_EQ(L"other prefix", headword(beside));
}

// A progress that answers Cancel from the first report whose message
// starts with `at` ("" the first report of all) on, or `later` reports
// after it, and keeps every message reported.
struct CancelAt : tcProgress {
  std::wstring at;
  int later = 0;
  bool reached = false;
  std::vector<std::wstring> messages;
  bool Update(int position, const std::wstring& message) override {
    Seen(message);
    return tcProgress::Update(position, message);
  }
  bool Pulse(const std::wstring& message) override {
    Seen(message);
    return tcProgress::Pulse(message);
  }
  void Seen(const std::wstring& message) {
    messages.push_back(message);
    reached = reached || message.compare(0, at.size(), at) == 0;
    if (!IsCancelled() && reached && later-- <= 0) Cancel();
  }
};

// Cancel during Save As into a SQLite file, at the first report, between
// the steps, at the first entry, before the indexes and between them,
// stops the save there and fails it as cancelled: a new file is not left
// behind (nor its journals), an empty file of the user's is empty again, a
// document it was to replace is as it was, every table, index and row; the
// user is told it was cancelled (and that nothing was replaced), not that
// it failed.
TEST_F(SQLiteMultiUser, ACancelledSaveAsLeavesNothingWritten) {
  tcServiceDoubles doubles;
  const std::string file = dir.file("cancelled.sqlite");
  const std::wstring here = L"Driver=SQLite3;Database=" + tFromUTF8(file) + L"|zv_";
  const std::wstring beside = L"Driver=SQLite3;Database=" + tFromUTF8(file) + L"|ab_";
  const auto headword = HeadwordOf102;
  const std::wstring nothingReplaced =
      L"Nothing was replaced: the document under the table prefix \"zv_\" in " + tFromUTF8(file) + L" is there as it was.";
  const std::pair<const wchar_t*, int> cancels[] = {
      {L"", 0}, {L"Writing DTD", 0}, {L"Writing data [", 0}, {L"Creating indexes", 0},
      // The pulse before the second index, once the first one is built.
      {L"Creating indexes", 2}};
  for (const auto& [at, later] : cancels) {
    SCOPED_TRACE((tToUTF8(at).empty() ? std::string("the first report") : tToUTF8(at)) + " +" +
                 std::to_string(later));
    for (const char* into : {"a new file", "an empty file", "replacing a document"}) {
      SCOPED_TRACE(into);
      const bool replacing = std::string(into) == "replacing a document";
      for (const char* journal : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(file + journal);
      if (replacing) {
        ASSERT_EQ(1, SaveRichDocumentAs(here, std::nullopt).result);
        ASSERT_EQ(1, SaveRichDocumentAs(beside, std::nullopt, L"other prefix").result);
      } else if (std::string(into) == "an empty file") {
        WriteFile(file, "");
      }
      const std::string before = replacing ? SQLiteFileContents(file) : std::string();
      CancelAt progress;
      progress.at = at;
      progress.later = later;
      const tsSaveAsInto cancelled = SaveRichDocumentAs(here, true, L"not written", &progress);
      EXPECT_EQ(-1, cancelled.result);
      // Nothing is reported after the cancel.
      const auto first = std::find_if(progress.messages.begin(), progress.messages.end(),
                                      [&, prefix = at](const std::wstring& m) { return m.rfind(prefix, 0) == 0; });
      ASSERT_NE(progress.messages.end(), first);
      EXPECT_EQ(later + 1, progress.messages.end() - first) << tToUTF8(progress.messages.back());
      const std::wstring told = tSaveCancelledText() + L"\n" +
                                (replacing && *at ? nothingReplaced + L"\n" : std::wstring());
      EXPECT_EQ(told, cancelled.errors);
      if (replacing) {
        EXPECT_EQ("", ContentsChanges(before, SQLiteFileContents(file)));
        EXPECT_EQ(L"apple", headword(here));
        EXPECT_EQ(L"other prefix", headword(beside));
      } else if (std::string(into) == "an empty file") {
        EXPECT_TRUE(std::filesystem::exists(file));
        EXPECT_EQ("", ReadFile(file)) << "the empty file is empty again";
      } else {
        EXPECT_FALSE(std::filesystem::exists(file)) << "no file is left that was not written";
      }
      if (!replacing)
        for (const char* journal : {"-wal", "-shm", "-journal"})
          EXPECT_FALSE(std::filesystem::exists(file + journal)) << journal;
    }
  }
  // The same save without Cancel goes through.
  CancelAt never;
  never.at = L"(no such step)";
  const tsSaveAsInto saved = SaveRichDocumentAs(here, true, L"written", &never);
  EXPECT_EQ(1, saved.result) << tToUTF8(saved.errors);
  EXPECT_EQ(L"written", headword(here));
}

// A failed Save As into a new SQLite file (the new tables refuse their
// rows) leaves no file behind, nor its journals; the user is told why.
TEST_F(SQLiteMultiUser, AFailedSaveAsIntoANewFileLeavesNoFile) {
  tcServiceDoubles doubles;
  const std::string file = dir.file("failed.sqlite");
  const std::wstring here = L"Driver=SQLite3;Database=" + tFromUTF8(file) + L"|zv_";
  StepAction progress;
  progress.step = L"Writing plugins";
  progress.action = RefusingRowsOf(here, L"zv_blocks");
  const tsSaveAsInto failed = SaveRichDocumentAs(here, true, L"not written", &progress);
  EXPECT_TRUE(progress.done);
  EXPECT_EQ(-1, failed.result);
  EXPECT_NE(std::wstring::npos, failed.errors.find(L"Could not write the plugins table")) << failed.errors;
  for (const char* journal : {"", "-wal", "-shm", "-journal"})
    EXPECT_FALSE(std::filesystem::exists(file + journal)) << "left behind: " << file << journal;
  // The same Save As then makes it.
  const tsSaveAsInto saved = SaveRichDocumentAs(here, true, L"written");
  EXPECT_EQ(1, saved.result) << tToUTF8(saved.errors);
}

// A new database is made only where nothing of another database lies:
// not beside the journal files of a database in use (its file moved away
// while a program has it open), nor beside journals a database left, nor
// in an empty file another program has open. Each is refused and told;
// the journals keep every byte and the program its rows.
TEST_F(SQLiteMultiUser, ANewDatabaseTakesNoJournalsOfAnother) {
  tcServiceDoubles doubles;
  const std::string file = dir.file("taken.sqlite");
  const std::wstring here = L"Driver=SQLite3;Database=" + tFromUTF8(file) + L"|zv_";
  auto clear = [&] {
    for (const char* end : {"", "-wal", "-shm", "-journal"}) std::filesystem::remove(file + end);
    std::filesystem::remove(dir.file("moved.sqlite"));
  };
  struct {
    const char* name;
    std::function<std::unique_ptr<OtherProgramSession>()> setUp;
    const wchar_t* told;
  } cases[] = {
      {"a live database's journals beside a free name",
       [&] {
         // Changes committed into the log, not yet into the file.
         auto live = std::make_unique<OtherProgramSession>(
             file, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; CREATE TABLE kept(a); "
                   "INSERT INTO kept VALUES ('latest');");
         std::filesystem::rename(file, dir.file("moved.sqlite"));
         return live;
       },
       L" are open in another program: they belong to a database in use"},
      {"an empty file another program has open",
       [&] {
         WriteFile(file, "");
         return std::make_unique<OtherProgramSession>(file, "SELECT 1;");
       },
       L" is open in another program: a new database is not made in a file in use. Nothing was saved there"},
      {"journals a database left beside a free name",
       [&] {
         // Its log, as a program that ended without closing leaves it
         // where its file was moved away.
         WriteFile(file + "-wal", "a log of committed changes");
         return std::unique_ptr<OtherProgramSession>();
       },
       L"lie the journal files of a database ("},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clear();
    std::unique_ptr<OtherProgramSession> other = c.setUp();
    if (other) ASSERT_TRUE(other->ready) << "python3 with its sqlite3 module";
    const bool wasThere = std::filesystem::exists(file);
    const std::string log = std::filesystem::exists(file + "-wal") ? ReadFile(file + "-wal") : std::string();
    const tsSaveAsInto refused = SaveRichDocumentAs(here, true, L"not written");
    EXPECT_EQ(-1, refused.result);
    EXPECT_NE(std::wstring::npos, refused.errors.find(c.told)) << tToUTF8(refused.errors);
    EXPECT_NE(std::wstring::npos, refused.errors.find(L"Nothing was saved there; choose another name."))
        << tToUTF8(refused.errors);
    EXPECT_TRUE(refused.asked.empty());
    EXPECT_EQ(wasThere, std::filesystem::exists(file)) << "no file made";
    if (wasThere) EXPECT_EQ("", ReadFile(file));
    EXPECT_EQ(!log.empty(), std::filesystem::exists(file + "-wal"));
    if (!log.empty()) EXPECT_TRUE(log == ReadFile(file + "-wal")) << "the log keeps every byte";
  }
  clear();
  // With nothing beside it, the same name takes the new database.
  const tsSaveAsInto saved = SaveRichDocumentAs(here, true, L"written");
  EXPECT_EQ(1, saved.result) << tToUTF8(saved.errors);
  EXPECT_EQ(L"written", HeadwordOf102(here));
}

// A failed Save As into a file it made that another program opened
// meanwhile leaves the file, and its journals, to that program, and says
// so: removing them would pull them from under it.
TEST_F(SQLiteMultiUser, AFailedSaveLeavesAFileAnotherProgramOpened) {
  tcServiceDoubles doubles;
  const std::string file = dir.file("opened.sqlite");
  const std::wstring here = L"Driver=SQLite3;Database=" + tFromUTF8(file) + L"|zv_";
  std::unique_ptr<OtherProgramSession> other;
  StepAction progress;
  progress.step = L"Writing plugins";
  progress.action = [&] {
    RefusingRowsOf(here, L"zv_blocks")();
    other = std::make_unique<OtherProgramSession>(file, "SELECT 1;");
  };
  const tsSaveAsInto failed = SaveRichDocumentAs(here, true, L"not written", &progress);
  ASSERT_TRUE(progress.done);
  ASSERT_TRUE(other && other->ready) << "python3 with its sqlite3 module";
  EXPECT_EQ(-1, failed.result);
  EXPECT_NE(std::wstring::npos, failed.errors.find(L"Could not write the plugins table")) << tToUTF8(failed.errors);
  EXPECT_NE(std::wstring::npos,
            failed.errors.find(L"The database file " + tFromUTF8(file) +
                               L" that the failed save made is open in another program, so it is left as it is"))
      << tToUTF8(failed.errors);
  EXPECT_TRUE(std::filesystem::exists(file));
  other.reset();
}

// A long statement of a SQLite connection runs while its caller asks
// whether to go on, and a no interrupts it: it fails as stopped, leaves
// nothing of its own, and the connection works on; one let run is done.
TEST_F(SQLiteMultiUser, ANoInterruptsALongSQLiteStatement) {
  std::wstring error;
  auto db = ConnectTo(L"Driver=SQLite3;Database=" + dir.wpath() + L"/long.sqlite", error);
  ASSERT_TRUE(db) << tToUTF8(error);
  // Some seconds of SQLite's work, unless it is interrupted.
  const std::wstring counting =
      L"CREATE TABLE counted AS WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < "
      L"100000000) SELECT max(x) AS m FROM c";
  int asked = 0;
  std::wstring why;
  EXPECT_EQ(0, db->ExecWatchedSql(counting, [&] { return ++asked < 3; }, why));
  EXPECT_EQ(3, asked) << "asked until it said no, and no more";
  EXPECT_EQ(L"stopped by the user", why);
  EXPECT_FALSE(db->TableExists(L"counted"));
  why.clear();
  EXPECT_EQ(1, db->ExecWatchedSql(L"CREATE TABLE small AS SELECT 1 AS x", [] { return true; }, why)) << tToUTF8(why);
  EXPECT_EQ(1, SQLiteRowCount(dir.file("long.sqlite"), "small"));
  // A no before it begins runs nothing.
  EXPECT_EQ(0, db->ExecWatchedSql(L"CREATE TABLE never(x)", [] { return false; }, why));
  EXPECT_FALSE(db->TableExists(L"never"));
}

// An older program marks its user logged on and writes no row of the
// session: while it has the file open, Save As over the document there is
// refused as over any session's; once it has ended, the mark it left is
// no session, and the Save As asks as over a document nobody works on.
// Another program with the file open, without a mark, refuses nothing.
TEST_F(SQLiteMultiUser, SaveAsSeesTheSessionOfAnOlderProgram) {
  tcServiceDoubles doubles;
  const std::string file = dir.file("older.sqlite");
  const std::wstring here = L"Driver=SQLite3;Database=" + tFromUTF8(file) + L"|zv_";
  ASSERT_EQ(1, SaveRichDocumentAs(here, std::nullopt).result);
  {
    OtherProgramSession reader(file, "SELECT 1;");
    ASSERT_TRUE(reader.ready) << "python3 with its sqlite3 module";
    const tsSaveAsInto asked = SaveRichDocumentAs(here, false, L"not written");
    EXPECT_EQ(1u, asked.asked.size()) << "asked, not refused: " << tToUTF8(asked.errors);
  }
  {
    OtherProgramSession older(file, "UPDATE zv_users SET loggedin = 1 WHERE name = 'bob';");
    ASSERT_TRUE(older.ready) << "python3 with its sqlite3 module";
    ExpectSaveAsRefusedWhileInUse(here);
  }
  // Its mark stays behind it.
  EXPECT_EQ(1, CountRows(here, L"users", "name = 'bob' AND loggedin = 1"));
  const tsSaveAsInto replaced = SaveRichDocumentAs(here, true, L"replaced");
  EXPECT_EQ(1, replaced.result) << tToUTF8(replaced.errors);
  EXPECT_EQ(1u, replaced.asked.size());
}

// An older program's connection to a file in the rollback journal mode
// holds no lock while it is idle; its open descriptor still shows it.
TEST_F(SQLiteMultiUser, SaveAsSeesAnIdleOlderProgramWithoutWriteAheadLog) {
  tcServiceDoubles doubles;
  const std::string file = dir.file("journal.sqlite");
  const std::wstring here = L"Driver=SQLite3;Database=" + tFromUTF8(file) + L"|zv_";
  ASSERT_EQ(1, SaveRichDocumentAs(here, std::nullopt).result);
  {
    OtherProgramSession older(file,
                              "PRAGMA journal_mode=DELETE; UPDATE zv_users SET loggedin = 1 WHERE name = 'bob';");
    ASSERT_TRUE(older.ready) << "python3 with its sqlite3 module";
    ASSERT_FALSE(tFileExists(tFromUTF8(file + "-wal"))) << "the file left WAL mode";
    ExpectSaveAsRefusedWhileInUse(here);
  }
  const tsSaveAsInto replaced = SaveRichDocumentAs(here, true, L"replaced");
  EXPECT_EQ(1, replaced.result) << tToUTF8(replaced.errors);
}

// What shows another process on the file, read from a process list made
// for the test: its descriptors, its locks, or neither where the list of
// locks cannot be read.
TEST(SQLiteFileHeldElsewhere, ReadsDescriptorsAndLocks) {
  testsupport::TempDir dir;
  const std::string file = dir.file("held.sqlite");
  testsupport::WriteFile(file, "SQLite format 3");
  struct stat st;
  ASSERT_EQ(0, ::stat(file.c_str(), &st));
  char id[64];
  std::snprintf(id, sizeof id, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  const std::string self = std::to_string(::getpid());
  // Another process's number, never this one's.
  const std::string them = self == "4242" ? "4243" : "4242";
  struct Case {
    const char* what;
    bool descriptor;        // process them has the file open
    bool ownDescriptor;     // this process has it open
    const char* locks;      // the list of locks; null: not readable
    bool held;
  };
  const std::string other = "1: POSIX  ADVISORY  READ " + them + " " + id + " 128 128\n";
  const std::string own = "1: POSIX  ADVISORY  READ " + self + " " + id + " 128 128\n";
  const Case cases[] = {
      {"an idle connection: a descriptor, no lock", true, false, "", true},
      {"a descriptor, the locks not readable", true, false, nullptr, true},
      {"nothing to be seen, the locks not readable", false, false, nullptr, false},
      {"another user's lock, its descriptors hidden", false, false, other.c_str(), true},
      {"this process's own descriptor and lock", false, true, own.c_str(), false},
      {"nobody", false, false, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string proc = dir.file(std::string("proc") + std::to_string(&c - cases));
    ASSERT_EQ(0, ::mkdir(proc.c_str(), 0700));
    for (const auto& [pid, has] : {std::pair<std::string, bool>{them, c.descriptor}, {self, c.ownDescriptor}}) {
      ASSERT_EQ(0, ::mkdir((proc + "/" + pid).c_str(), 0700));
      ASSERT_EQ(0, ::mkdir((proc + "/" + pid + "/fd").c_str(), 0700));
      ASSERT_EQ(0, ::symlink("/dev/null", (proc + "/" + pid + "/fd/0").c_str()));
      if (has) ASSERT_EQ(0, ::symlink(file.c_str(), (proc + "/" + pid + "/fd/7").c_str()));
    }
    if (c.locks) testsupport::WriteFile(proc + "/locks", c.locks);
    EXPECT_EQ(c.held, tSQLiteFileHeldElsewhere(tFromUTF8(file), proc));
  }
}

// The entries another session added that could not be shown are told in
// the catalogue's words, the counts in their places.
TEST(NotShownEntries, SpeakTheCatalogue) {
  const std::pair<const char*, const wchar_t*> translations[] = {
      {"POLL_NEW_ENTRY_NOT_SHOWN", L"<Ein Eintrag fehlt.>"},
      {"POLL_NEW_ENTRIES_NOT_SHOWN", L"<%ls Eintraege fehlen.>"},
      {"POLL_AND_MORE", L"<und %ls weitere>"},
  };
  const testsupport::tcScopedTranslation localised(translations);
  std::vector<std::wstring> many;
  for (int i = 1; i <= 12; ++i) many.push_back(L"<" + std::to_wstring(i) + L">");
  const struct {
    const char* what;
    std::vector<std::wstring> reasons;
    std::wstring told;
  } cases[] = {
      {"one", {L"<1>"}, L"<Ein Eintrag fehlt.> <1>"},
      {"two", {L"<1>", L"<2>"}, L"<2 Eintraege fehlen.>\n<1>\n<2>"},
      {"more than are named", many,
       L"<12 Eintraege fehlen.>\n<1>\n<2>\n<3>\n<4>\n<5>\n<6>\n<7>\n<8>\n<9>\n<10>\n<und 2 weitere>"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.told, tNotShownEntriesText(c.reasons)) << c.what;
}

// Why a new database is not made there is the interface's text: a
// translated catalogue speaks each refusal, the file and its journals
// named, the caller's "nothing was done" after it.
TEST(SQLiteFreshFileRefusal, SpeaksTheCatalogue) {
  testsupport::TempDir dir;
  const std::string file = dir.file("fresh.sqlite");
  const std::wstring path = tFromUTF8(file);
  const std::string self = std::to_string(::getpid());
  const std::string them = self == "4242" ? "4243" : "4242";
  testsupport::tcScopedTranslation localised({
      {"NEWDATABASE_FILE_IN_USE", L"<Datei in Gebrauch: %ls>"},
      {"NEWDATABASE_JOURNALS_IN_USE", L"<Journale in Gebrauch: %ls|%ls>"},
      {"NEWDATABASE_JOURNALS_LEFT", L"<Journale liegen: %ls|%ls>"},
  });
  struct Case {
    const char* what;
    teSQLiteTarget kind;
    const char* side;     // a journal file beside it, or none
    const char* opened;   // what another process has open, or none
    std::wstring told;
  };
  const Case cases[] = {
      {"an empty file in use", teSQLiteTarget::Empty, nullptr, "", L"<Datei in Gebrauch: " + path + L"> Nichts."},
      {"a live database's log", teSQLiteTarget::New, "-wal", "-wal",
       L"<Journale in Gebrauch: " + path + L"|" + path + L"-wal> Nichts."},
      {"a log left behind", teSQLiteTarget::New, "-wal", nullptr,
       L"<Journale liegen: " + path + L"|" + path + L"-wal> Nichts."},
      {"nothing there", teSQLiteTarget::New, nullptr, nullptr, L""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const char* end : {"", "-wal"}) std::filesystem::remove(file + end);
    if (c.kind == teSQLiteTarget::Empty) testsupport::WriteFile(file, "");
    if (c.side) testsupport::WriteFile(file + c.side, "a log of committed changes");
    const std::string proc = dir.file(std::string("proc") + std::to_string(&c - cases));
    ASSERT_EQ(0, ::mkdir(proc.c_str(), 0700));
    ASSERT_EQ(0, ::mkdir((proc + "/" + them).c_str(), 0700));
    ASSERT_EQ(0, ::mkdir((proc + "/" + them + "/fd").c_str(), 0700));
    if (c.opened) ASSERT_EQ(0, ::symlink((file + c.opened).c_str(), (proc + "/" + them + "/fd/7").c_str()));
    testsupport::WriteFile(proc + "/locks", "");
    tsSQLiteTarget target;
    target.kind = c.kind;
    EXPECT_EQ(c.told, tFreshSQLiteFileRefusal(target, path, L" Nichts.", proc));
  }
}

// Every read of the user's row on the main connection (the rights a
// script or an export asks, a check-out, the document lock) takes the
// document's write lock, which the document server's request threads
// hold while they read the store on that same connection: while another
// thread holds it (as a request reading its client's row does), the read
// waits for it, and goes ahead once it is given back.
TEST_F(SQLiteMultiUser, AReadOfTheUsersRowWaitsForTheDocumentsWriteLock) {
  const std::wstring ds = Source(L"wl_");
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  tcServiceDoubles doubles;
  User anna(ds, L"anna", L"secret");
  ASSERT_TRUE(anna.Ok()) << anna.Errors();
  tcEntry* entry = anna.Entry(100);
  ASSERT_NE(nullptr, entry);
  const struct {
    const char* what;
    std::function<bool()> read;
  } roads[] = {
      {"the rights a script or an export asks",
       [&] {
         const std::unique_ptr<tiSharedStorage::tiRightsAsStored> stored = anna.io.RightsAsStored();
         return stored && !stored->Unread();
       }},
      {"a check-out",
       [&] {
         tcCheckout status;
         teChangedStatus changed = CHANGED_NONE;
         return anna.io.RequestCheckout(entry, status, changed);
       }},
      {"the document lock", [&] { return anna.io.RequestDocLock(); }},
  };
  tcReadWriteLock& lock = anna.doc.GetLock();
  for (const auto& road : roads) {
    SCOPED_TRACE(road.what);
    std::promise<void> held;
    std::atomic<bool> waitedFor{false};
    std::thread request([&] {
      const tcWriteLocker writing(lock);
      held.set_value();
      // Bounded: a read that does not take the lock waits for nobody.
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
      while (lock.GetNumWaitingWriters() == 0 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
      waitedFor = lock.GetNumWaitingWriters() > 0;
    });
    held.get_future().wait();
    const bool read = road.read();
    request.join();
    EXPECT_TRUE(waitedFor.load()) << "the row was read on the main connection while another thread held the document";
    EXPECT_TRUE(read) << tToUTF8(anna.Errors());
  }
  EXPECT_TRUE(anna.io.RequestDocUnlock());
  EXPECT_TRUE(anna.io.ReleaseAllCheckouts());
}

TEST_F(SQLiteMultiUser, CheckoutsSavesAndPolls) { CheckoutsSavesAndPolls(Source(L"mu_")); }
TEST_F(SQLiteMultiUser, ShownHoldsAreReadOncePerPoll) { ShownHoldsAreReadOncePerPoll(Source(L"sh_")); }
TEST_F(SQLiteMultiUser, AnotherSessionsStylesSpareThisSessionsOwn) {
  AnotherSessionsStylesSpareThisSessionsOwn(Source(L"as_"));
}
TEST_F(SQLiteMultiUser, SavesOnlyWhatChanged) { SavesOnlyWhatChanged(Source(L"so_")); }
TEST_F(SQLiteMultiUser, ASaveThatWritesNothingLeavesTheStamp) { ASaveThatWritesNothingLeavesTheStamp(Source(L"wn_")); }
TEST_F(SQLiteMultiUser, OlderSchemaKeepsItsLayouts) { OlderSchemaKeepsItsLayouts(Source(L"os_")); }
TEST_F(SQLiteMultiUser, ConflictingChange) { ConflictingChange(Source(L"cc_")); }
TEST_F(SQLiteMultiUser, AChangeOfACheckoutGivenBackIsKeptBesideTheOthers) {
  AChangeOfACheckoutGivenBackIsKeptBesideTheOthers(Source(L"gb_"));
}
TEST_F(SQLiteMultiUser, AHeldEntrySavedOverIsTold) { AHeldEntrySavedOverIsTold(Source(L"hs_")); }
TEST_F(SQLiteMultiUser, AHeldEntryChangedAroundItsCheckoutIsTold) {
  AHeldEntryChangedAroundItsCheckoutIsTold(Source(L"hsa_"));
}
TEST_F(SQLiteMultiUser, ALoadOfANodeInsideAnEntryChangedElsewhereIsTheEntrysLoad) {
  ALoadOfANodeInsideAnEntryChangedElsewhereIsTheEntrysLoad(Source(L"ln_"));
}
TEST_F(SQLiteMultiUser, APollWithoutTheDocumentDateTakesOnlyLaterSaves) {
  APollWithoutTheDocumentDateTakesOnlyLaterSaves(Source(L"pd"));
}
TEST_F(SQLiteMultiUser, APollComparesTheEntriesDatesAsDates) { APollComparesTheEntriesDatesAsDates(Source(L"pq")); }
// The poll's condition on the entries' dates is one SQLite picks the rows
// of through the index on modified, not by reading the whole table.
TEST_F(SQLiteMultiUser, APollsDateConditionUsesTheIndexOnModified) {
  const std::wstring ds = Source(L"qp_");
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  User anna(ds, L"anna", L"secret");
  ASSERT_TRUE(anna.Ok()) << anna.Errors();
  const wxString where = anna.io.Tables()
                             .At(tcODBCTables::T_ENTRIES)
                             ->LaterThanSql("modified", wxDateTime(28, wxDateTime::Dec, 2026, 23, 0, 0));
  sqlite3* db = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open_v2((dir.path() + "/doc.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr));
  const std::string sql = "EXPLAIN QUERY PLAN SELECT * FROM qp_entries WHERE " + where.ToStdString();
  sqlite3_stmt* st = nullptr;
  std::string plan;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK)
    while (sqlite3_step(st) == SQLITE_ROW) plan += std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 3))) + "\n";
  else
    plan = std::string("(not prepared) ") + sqlite3_errmsg(db);
  sqlite3_finalize(st);
  sqlite3_close(db);
  EXPECT_NE(std::string::npos, plan.find("SEARCH qp_entries USING INDEX idx_qp_entries_")) << plan << sql;
  EXPECT_NE(std::string::npos, plan.find("(modified>?)")) << plan << sql;
}
TEST_F(SQLiteMultiUser, EntriesHeldByAnotherAreNotWritten) { EntriesHeldByAnotherAreNotWritten(Source(L"he_")); }
TEST_F(SQLiteMultiUser, Restore) { Restore(Source(L"rs_")); }
TEST_F(SQLiteMultiUser, DocumentLock) { DocumentLockMultiUser(Source(L"dl_")); }
TEST_F(SQLiteMultiUser, StaleLockHolderIsForcedOff) { StaleLockHolderIsForcedOff(Source(L"sl_")); }
TEST_F(SQLiteMultiUser, ForcingLogonsOffTakesTheRightWhateverTheCopySays) {
  ForcingLogonsOffTakesTheRightWhateverTheCopySays(Source(L"fq_"));
}
TEST_F(SQLiteMultiUser, ALockTakenOverStaysWithItsNewHolder) { ALockTakenOverStaysWithItsNewHolder(Source(L"lt_")); }
TEST_F(SQLiteMultiUser, ALockIsTheSessionsThatTookIt) { ALockIsTheSessionsThatTookIt(Source(L"ls_")); }
TEST_F(SQLiteMultiUser, BusySaver) { BusySaver(Source(L"bs_")); }
TEST_F(SQLiteMultiUser, StructureIsSavedOnlyWithItsRight) { StructureIsSavedOnlyWithItsRight(Source(L"sr_")); }
TEST_F(SQLiteMultiUser, ASaveOfSomeEntriesWaitsForTheirStructure) {
  ASaveOfSomeEntriesWaitsForTheirStructure(Source(L"rw_"));
}
TEST_F(SQLiteMultiUser, EntriesOfARefusedStructureChangeAreNotWritten) {
  EntriesOfARefusedStructureChangeAreNotWritten(Source(L"rx_"));
}
TEST_F(SQLiteMultiUser, UsersAreSavedOnlyWithTheRightToManageThem) {
  UsersAreSavedOnlyWithTheRightToManageThem(Source(L"um_"));
}
TEST_F(SQLiteMultiUser, EveryStoredChangeTakesItsRight) { EveryStoredChangeTakesItsRight(Source(L"sr")); }
TEST_F(SQLiteMultiUser, AStoredPasswordNotUsableLogsNobodyOn) { AStoredPasswordNotUsableLogsNobodyOn(Source(L"pu_")); }
TEST_F(SQLiteMultiUser, AUsersReadOnAClientsThreadLeaveItActingForHim) {
  AUsersReadOnAClientsThreadLeaveItActingForHim(Source(L"ua_"));
}
TEST_F(SQLiteMultiUser, SortMethodsAreSavedOnlyWithTheRight) { SortMethodsAreSavedOnlyWithTheRight(Source(L"sq_")); }
TEST_F(SQLiteMultiUser, EntriesAreSavedOnlyWithTheirRights) { EntriesAreSavedOnlyWithTheirRights(Source(L"er_")); }
TEST_F(SQLiteMultiUser, FieldsAreSavedOnlyWithTheRightToEditThem) {
  FieldsAreSavedOnlyWithTheRightToEditThem(Source(L"fe_"));
}
TEST_F(SQLiteMultiUser, HeadwordsAreSavedOnlyWithTheRightToEditThem) {
  HeadwordsAreSavedOnlyWithTheRightToEditThem(Source(L"hw_"));
}
TEST_F(SQLiteMultiUser, ADemotedUserSavesWithTheRightsHeHasNow) { ADemotedUserSavesWithTheRightsHeHasNow(Source(L"dm_")); }
TEST_F(SQLiteMultiUser, ARefusedDeletionIsBackInTheWindow) { ARefusedDeletionIsBackInTheWindow(Source(L"")); }
TEST_F(SQLiteMultiUser, OneAccountInTwoSessions) { OneAccountInTwoSessions(Source(L"oa_")); }
TEST_F(SQLiteMultiUser, AClosedSessionGivesItsCheckoutsBack) { AClosedSessionGivesItsCheckoutsBack(Source(L"cb_")); }
TEST_F(SQLiteMultiUser, OneAccountInThreeSessions) { OneAccountInThreeSessions(Source(L"o3_")); }
TEST_F(SQLiteMultiUser, SessionsAreCountedInEveryOrder) { SessionsAreCountedInEveryOrder(Source(L"")); }
TEST_F(SQLiteMultiUser, StaleSessionsAreKnownByTheirMarks) { StaleSessionsAreKnownByTheirMarks(Source(L"sm_")); }
TEST_F(SQLiteMultiUser, ADeletedEntryBeingEditedIsKept) { ADeletedEntryBeingEditedIsKept(Source(L"dk_")); }
TEST_F(SQLiteMultiUser, GivenBackEntryStaysWithItsNewHolder) { GivenBackEntryStaysWithItsNewHolder(Source(L"")); }
TEST_F(SQLiteMultiUser, ReferenceLabelPlurals) { ReferenceLabelPlurals(Source(L"rp_")); }
TEST_F(SQLiteMultiUser, AWindowEditOfATermRenamesTheStoredHeadword) {
  AWindowEditOfATermRenamesTheStoredHeadword(Source(L"hw_"));
}
TEST_F(SQLiteMultiUser, TwoAccountsInThreeSessions) { TwoAccountsInThreeSessions(Source(L"ta_")); }
TEST_F(SQLiteMultiUser, DeletionsMetByTheUserAreTold) { DeletionsMetByTheUserAreTold(Source(L"dt_")); }
TEST_F(SQLiteMultiUser, NewEntriesNotShownAreTold) { NewEntriesNotShownAreTold(Source(L"nt_")); }
TEST_F(SQLiteMultiUser, AnEntryBeingTypedIntoIsNotReadAgain) { AnEntryBeingTypedIntoIsNotReadAgain(Source(L"ty_")); }
TEST_F(SQLiteMultiUser, StatusCache) { StatusCache(Source(L"sc_")); }
TEST_F(SQLiteMultiUser, AReadersNodeIsStoredOnceHeMayEdit) { AReadersNodeIsStoredOnceHeMayEdit(Source(L"rn_")); }
TEST_F(SQLiteMultiUser, AClosedSessionGivesItsLockBack) { AClosedSessionGivesItsLockBack(Source(L"gl_")); }
// One statement on a connection of its own to the database, committed.
void ExecCommitted(const std::wstring& ds, const std::wstring& sql) {
  std::wstring prefix, error;
  auto db = ConnectionOf(ds, prefix, error);
  ASSERT_TRUE(db) << wxString(error);
  ASSERT_TRUE(db->ExecSql(sql)) << wxString(db->GetLastError());
  ASSERT_TRUE(db->CommitTrans());
}

// An entry held checked out that could not be read again (its rows refused
// while it was emptied for the read) is not taken as in memory: its next
// load reads it from the database, while it is still held. Before, a held
// entry counted as loaded whatever it held, and a client of the document
// server holding it was served it empty until his check-out ended.
TEST_F(SQLiteMultiUser, AHeldEntryNotReadAgainIsReadAtItsNextLoad) {
  const std::wstring ds = Source(L"hr_");
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  tcServiceDoubles doubles;
  WarningCollector warnings;
  User anna(ds, L"anna", L"secret");
  ASSERT_TRUE(anna.Ok()) << anna.Errors();
  tcCheckout status;
  ASSERT_TRUE(anna.Checkout(100, status)) << anna.Errors();
  tcEntry* entry = anna.Entry(100);
  ASSERT_EQ(3, entry->GetNumChildren());
  std::wstring stored;
  ASSERT_TRUE(tWriteNodeToHex(entry, true, stored));
  auto run = [&](const std::wstring& sql) { ExecCommitted(ds, sql); };
  ASSERT_NO_FATAL_FAILURE(run(L"ALTER TABLE hr_tree RENAME TO hr_tree_away"));
  EXPECT_EQ(entry, anna.io.Restore(entry));
  EXPECT_EQ(0, entry->GetNumChildren()) << "read although its rows were refused";
  EXPECT_TRUE(anna.io.HoldsCheckout(100));
  EXPECT_FALSE(anna.io.IsNodeLoaded(entry)) << "an emptied entry taken as in memory";
  ASSERT_NO_FATAL_FAILURE(run(L"ALTER TABLE hr_tree_away RENAME TO hr_tree"));
  bool invalidated = false;
  ASSERT_TRUE(anna.io.LoadEntry(entry, invalidated)) << anna.Errors();
  std::wstring read;
  ASSERT_TRUE(tWriteNodeToHex(entry, true, read));
  EXPECT_EQ(stored, read) << "the held entry was not read from the database";
  EXPECT_TRUE(anna.io.HoldsCheckout(100));
  EXPECT_TRUE(anna.io.IsNodeLoaded(entry));
}

TEST_F(SQLiteMultiUser, AFailedReleaseAtCloseIsTold) {
  // The file's connection cannot be dropped from outside: triggers refuse
  // the deletion of check-outs and every change of the info row instead.
  const std::wstring ds = Source(L"");
  auto run = [&](const std::wstring& sql) { ExecCommitted(ds, sql); };
  AFailedReleaseAtCloseIsTold(
      [&](const wchar_t* prefix) { return Source(prefix); },
      [&](const std::wstring& p) {
        ASSERT_NO_FATAL_FAILURE(run(L"CREATE TRIGGER keep_checkouts BEFORE DELETE ON " + p +
                                    L"checkouts BEGIN SELECT RAISE(ABORT, 'kept'); END"));
        ASSERT_NO_FATAL_FAILURE(
            run(L"CREATE TRIGGER keep_lock BEFORE UPDATE ON " + p + L"info BEGIN SELECT RAISE(ABORT, 'kept'); END"));
      },
      [&](const std::wstring&) {
        ASSERT_NO_FATAL_FAILURE(run(L"DROP TRIGGER keep_checkouts"));
        ASSERT_NO_FATAL_FAILURE(run(L"DROP TRIGGER keep_lock"));
      });
}
TEST_F(SQLiteMultiUser, AKilledSessionsCheckoutsGoAtTheNextOpening) {
  AKilledSessionsCheckoutsGoAtTheNextOpening(Source(L"ks_"));
}
TEST_F(SQLiteMultiUser, ACheckoutTakenSinceTheLastRefreshCounts) {
  ACheckoutTakenSinceTheLastRefreshCounts(Source(L"ct_"));
}
TEST_F(SQLiteMultiUser, NextIDs) { NextIDs(Source(L"ni_")); }
TEST_F(SQLiteMultiUser, NodesWithoutAnIDAreStoredUnderIDsOfTheirOwn) {
  NodesWithoutAnIDAreStoredUnderIDsOfTheirOwn(Source(L"nz_"));
}
TEST_F(SQLiteMultiUser, NodesWithoutAnIDAreNumberedBesideIDsHandedOut) {
  NodesWithoutAnIDAreNumberedBesideIDsHandedOut(Source(L"nh_"));
}
TEST_F(SQLiteMultiUser, TwoThreadsClaimingIDsGetEachItsOwn) { TwoThreadsClaimingIDsGetEachItsOwn(Source(L"tc_")); }

TEST_F(SQLiteMultiUser, ANodeInASectionThatIsNoEntryIsLeftOutAndNamed) {
  ANodeInASectionThatIsNoEntryIsLeftOutAndNamed(Source(L"ne_"));
}
TEST_F(SQLiteMultiUser, ASaveNumbersNodesWhileAnotherThreadReadsByID) {
  ASaveNumbersNodesWhileAnotherThreadReadsByID(Source(L"nl_"));
}
TEST_F(SQLiteMultiUser, NoRangePassesTheStoredIDs) { NoRangePassesTheStoredIDs(Source(L"nr_")); }
TEST_F(SQLiteMultiUser, AReadersNodesMoveNoStoredCounter) { AReadersNodesMoveNoStoredCounter(Source(L"rc_")); }
TEST_F(SQLiteMultiUser, IDsFollowTheStoredRightsOfAnotherSession) {
  IDsFollowTheStoredRightsOfAnotherSession(Source(L"ir_"));
}
TEST_F(SQLiteMultiUser, ExportThenOpen) { ExportThenOpen(Source(L"ex_"), Source(L"nu_")); }
// From now on the entries table of the prefix in the SQLite file of ds
// refuses rows with "refused by the test".
void RefuseSQLiteEntries(const std::wstring& ds, const std::wstring& prefix) {
  std::wstring p, error;
  auto db = ConnectionOf(ds, p, error);
  ASSERT_TRUE(db) << tToUTF8(error);
  ASSERT_TRUE(db->ExecSql(L"CREATE TRIGGER " + prefix + L"refuse BEFORE INSERT ON " + prefix +
                          L"entries BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"));
  ASSERT_TRUE(db->CommitTrans());
}
TEST_F(SQLiteMultiUser, AFailedExportLeavesNoTables) {
  AFailedExportLeavesNoTables(Source(L""), [this](const std::wstring& prefix) { RefuseSQLiteEntries(Source(L""), prefix); },
                              nullptr);
}
// What a save into a new database shows of the entries it writes, and
// tells of the entries the database refused, is the catalogue's: the
// counts, the database's reason in their places.
TEST_F(SQLiteMultiUser, AnExportsProgressAndRefusalSpeakTheCatalogue) {
  const std::pair<const char*, const wchar_t*> translations[] = {
      {"NEWDB_WRITING_DATA", L"<Daten %d von %d>"},
      {"NEWDB_ENTRIES_NOT_WRITTEN", L"<Eintraege nicht geschrieben>"},
      {"NEWDB_WRITE_ANSWERED", L"<%ls; Antwort: %ls>"},
  };
  const testsupport::tcScopedTranslation localised(translations);
  tcServiceDoubles doubles;
  tcDocument source;
  BuildRichDocument(source, true);
  const std::wstring ds = Source(L"fc_");
  StepAction progress;
  progress.step = L"Writing plugins";
  progress.action = [&] { RefuseSQLiteEntries(ds, L"fc_"); };
  tcODBC out;
  out.AttachDoc(&source);
  EXPECT_EQ(-1, out.ExportDictionary(ds, SExportOptions(), &progress));
  const std::string errors = SaveErrorsOf(out);
  out.DetachDoc();
  EXPECT_TRUE(progress.done);
  int total = 0;
  for (int i = 0; i < source.GetNumSections(); ++i) total += source.GetSection(i)->GetNumEntries();
  const std::wstring entries = std::to_wstring(total);
  EXPECT_NE(progress.messages.end(),
            std::find(progress.messages.begin(), progress.messages.end(), L"<Daten 1 von " + entries + L">"));
  EXPECT_EQ(0u, errors.find("<<Eintraege nicht geschrieben>; Antwort: ")) << errors;
  EXPECT_NE(std::string::npos, errors.find("refused by the test")) << errors;
}
TEST_F(SQLiteMultiUser, PropertiesAreKept) { PropertiesAreKept(Source(L"pk_")); }
TEST_F(SQLiteMultiUser, SavedDatabaseEqualsNativeFile) { SavedDatabaseEqualsNativeFile(Source(L"nf_"), true); }
TEST_F(SQLiteMultiUser, SectionsKeepTheirOwnSpecialFields) { SectionsKeepTheirOwnSpecialFields(Source(L"sf_")); }
TEST_F(SQLiteMultiUser, ProgressReportsDoNotGrowWithTheEntries) { ProgressReportsDoNotGrowWithTheEntries(Source(L"pr_")); }
TEST_F(SQLiteMultiUser, TreeLayoutsOpenAndSave) {
  // A table WITHOUT ROWID keeps its rows in its key's order; the other
  // layout has the entry's index.
  auto clustered = [](const std::wstring& ds) {
    std::wstring name, prefix;
    tcODBCConnection::SplitDatasource(ds, name, prefix);
    const int withoutRowid = QueryIntMultiUser(ds, L"SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = '" +
                                                       prefix + L"tree' AND sql LIKE '%WITHOUT ROWID%'");
    const int indexes =
        QueryIntMultiUser(ds, L"SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND tbl_name = '" + prefix + L"tree'");
    if (withoutRowid == 1 && indexes == 1) return 1;
    if (withoutRowid == 0 && indexes == 2) return 0;
    return -1;
  };
  TreeLayoutsOpenAndSave(Source(L""), clustered, 1);
}

// A save into a SQLite file that is no longer at the document's path:
// SQLite commits into the file it has open, deleted or moved away, and the
// rows would be in no file the document opens from. The save fails naming
// the file, and so does the next; the edits and the check-outs stay. With
// the file back in its place the next save writes them.
TEST_F(SQLiteMultiUser, SaveIntoAFileNoLongerAtItsPathFails) {
  using tAction = std::function<void(const std::string& folder)>;
  struct tsCase {
    const char* what;
    tAction away, back;  // back: none where the file does not come back
  } const cases[] = {
      {"the file deleted", [](const std::string& f) { std::filesystem::remove(f + "/doc.sqlite"); }, nullptr},
      {"its folder removed", [](const std::string& f) { std::filesystem::remove_all(f); }, nullptr},
      {"the file moved away and back",
       [](const std::string& f) { std::filesystem::rename(f + "/doc.sqlite", f + "/moved.sqlite"); },
       [](const std::string& f) { std::filesystem::rename(f + "/moved.sqlite", f + "/doc.sqlite"); }},
  };
  tcServiceDoubles doubles;
  int n = 0;
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = dir.file("gone" + std::to_string(n++));
    std::filesystem::create_directories(folder);
    const std::wstring ds = L"Driver=SQLite3;Database=" + tFromUTF8(folder) + L"/doc.sqlite|fg_";
    ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
    User anna(ds, L"anna", L"secret");
    ASSERT_TRUE(anna.Ok()) << anna.Errors();
    tcCheckout status;
    ASSERT_TRUE(anna.Checkout(102, status)) << anna.Errors();
    anna.SetNote(102, L"not to be lost");
    c.away(folder);
    for (int attempt = 0; attempt < 2; ++attempt) {
      EXPECT_EQ(-1, anna.Save()) << "attempt " << attempt;
      EXPECT_NE(std::wstring::npos, anna.Errors().find(L"doc.sqlite is no longer there")) << anna.Errors();
      anna.io.ClearSaveErrors();
    }
    EXPECT_TRUE(anna.Entry(102)->HasChanged()) << "kept for a save that can keep it";
    EXPECT_EQ(L"not to be lost", anna.Entry(102)->GetChild(0)->GetAttributeSByID(3));
    EXPECT_TRUE(anna.io.HoldsCheckout(102));
    EXPECT_TRUE(anna.io.HoldsCheckout(200));
    // What a save under another name loads first still comes from the
    // file the connections hold.
    bool invalidated = false, cancelled = false;
    EXPECT_TRUE(anna.io.LoadAll(nullptr, false, nullptr, invalidated, cancelled)) << anna.Errors();
    EXPECT_EQ(3, anna.Entry(100)->GetNumChildren());
    EXPECT_EQ(L"not to be lost", anna.Entry(102)->GetChild(0)->GetAttributeSByID(3));
    if (!c.back) continue;
    c.back(folder);
    ASSERT_EQ(0, anna.Save()) << anna.Errors();
    User bob(ds, L"bob", L"pw");
    ASSERT_TRUE(bob.Ok()) << bob.Errors();
    ASSERT_TRUE(bob.io.LoadEntry(bob.Entry(102), invalidated));
    EXPECT_EQ(L"not to be lost", bob.Entry(102)->GetChild(0)->GetAttributeSByID(3));
  }
}

class MariaDbMultiUser : public MariaDbTestSuite {
 protected:
  ScopedSettings settings;
};

TEST_F(MariaDbMultiUser, ServerStopsAndStartsAgain) {
  ServerStopsAndStartsAgain(Source(L"ss_"), [] { server->Stop(60); }, [] { return server->Start(); });
}
// The server stops answering (its process stopped, its connections still
// open) while anna saves a changed entry she holds: the save ends within
// the time allowed, with the message that the database could not be
// reached; the change and the check-out stay in memory, the backup and the
// exit are asked for, and nothing of the save reached the database.
// Without a bound the save, and its reconnect to the server, wait for as
// long as the server stays stopped.
TEST_F(MariaDbMultiUser, ASaveToAServerThatStopsAnsweringEnds) {
  const std::wstring ds = Source(L"sa_");
  ASSERT_NO_FATAL_FAILURE(WriteFixture(ds));
  tcServiceDoubles doubles;
  EndingRecorder ending;
  const int allowed = tGetDatabaseAnswerSeconds();
  tSetDatabaseAnswerSeconds(2);
  {
    User anna(ds, L"anna", L"secret");
    ASSERT_TRUE(anna.Ok()) << anna.Errors();
    tcCheckout status;
    ASSERT_TRUE(anna.Checkout(100, status)) << anna.Errors();
    anna.SetNote(100, L"while silent");
    ASSERT_TRUE(server->Pause());
    tApp()->SetNoUserInteraction(true);
    tSetUnattendedReconnectSeconds(0);
    int result = 0;
    bool letGo = false;
    {
      ActAfter bound(120, [] { server->Resume(); });
      result = anna.Save();
      letGo = bound.Fired();
    }
    ASSERT_TRUE(server->Resume());
    tSetUnattendedReconnectSeconds(300);
    tApp()->SetNoUserInteraction(false);
    EXPECT_FALSE(letGo) << "the save waited for the stopped server until the test let the server go on";
    const std::wstring errors = anna.Errors();
    EXPECT_EQ(-1, result) << errors;
    EXPECT_NE(std::wstring::npos, errors.find(L"The database could not be reached: nothing was saved")) << errors;
    EXPECT_TRUE(anna.Entry(100)->HasChanged()) << "a failed save keeps the edit";
    EXPECT_EQ(L"while silent", anna.Entry(100)->GetChild(0)->GetAttributeSByID(3));
    EXPECT_TRUE(anna.io.HoldsCheckout(100));
    EXPECT_EQ((std::vector<std::string>{"backup", "exit"}), ending.asked);
    {
      User bob(ds, L"bob", L"pw");
      ASSERT_TRUE(bob.Ok()) << bob.Errors();
      bool invalidated = false;
      ASSERT_TRUE(bob.io.LoadEntry(bob.Entry(100), invalidated));
      EXPECT_EQ(L"geography", bob.Entry(100)->GetChild(0)->GetAttributeSByID(3));
    }
  }
  tSetDatabaseAnswerSeconds(allowed);
}
TEST_F(MariaDbMultiUser, TreeLayoutsOpenAndSave) {
  // InnoDB keeps a table in its primary key's order; the other layout has
  // the entry's index.
  auto clustered = [](const std::wstring& ds) {
    std::wstring name, prefix;
    tcODBCConnection::SplitDatasource(ds, name, prefix);
    const std::wstring of = L"SELECT COUNT(*) FROM information_schema.statistics WHERE table_schema = DATABASE() "
                            L"AND table_name = '" + prefix + L"tree' AND ";
    const int primary = QueryIntMultiUser(ds, of + L"index_name = 'PRIMARY'");
    const int entryIndex = QueryIntMultiUser(ds, of + L"index_name <> 'PRIMARY' AND column_name = 'entry_id'");
    if (primary == 4 && entryIndex == 0) return 1;
    if (primary == 0 && entryIndex == 1) return 0;
    return -1;
  };
  TreeLayoutsOpenAndSave(Source(L""), clustered, 1);
}
TEST_F(MariaDbMultiUser, CheckoutsSavesAndPolls) { CheckoutsSavesAndPolls(Source(L"mu_")); }
TEST_F(MariaDbMultiUser, SavesOnlyWhatChanged) { SavesOnlyWhatChanged(Source(L"so_")); }
TEST_F(MariaDbMultiUser, ASaveThatWritesNothingLeavesTheStamp) { ASaveThatWritesNothingLeavesTheStamp(Source(L"wn_")); }
TEST_F(MariaDbMultiUser, ConflictingChange) { ConflictingChange(Source(L"cc_")); }
TEST_F(MariaDbMultiUser, AHeldEntrySavedOverIsTold) { AHeldEntrySavedOverIsTold(Source(L"hs_")); }
TEST_F(MariaDbMultiUser, AReadWaitsForATableAnotherSessionIsMaking) {
  AReadWaitsForATableAnotherSessionIsMaking(Source(L"rw_"));
}
TEST_F(MariaDbMultiUser, AHeldEntryChangedAroundItsCheckoutIsTold) {
  AHeldEntryChangedAroundItsCheckoutIsTold(Source(L"hsa_"));
}
TEST_F(MariaDbMultiUser, APollWithoutTheDocumentDateTakesOnlyLaterSaves) {
  APollWithoutTheDocumentDateTakesOnlyLaterSaves(Source(L"pd"));
}
TEST_F(MariaDbMultiUser, APollComparesTheEntriesDatesAsDates) { APollComparesTheEntriesDatesAsDates(Source(L"pq")); }
TEST_F(MariaDbMultiUser, EntriesHeldByAnotherAreNotWritten) { EntriesHeldByAnotherAreNotWritten(Source(L"he_")); }
TEST_F(MariaDbMultiUser, Restore) { Restore(Source(L"rs_")); }
TEST_F(MariaDbMultiUser, DocumentLock) { DocumentLockMultiUser(Source(L"dl_")); }
TEST_F(MariaDbMultiUser, StaleLockHolderIsForcedOff) { StaleLockHolderIsForcedOff(Source(L"sl_")); }
TEST_F(MariaDbMultiUser, ForcingLogonsOffTakesTheRightWhateverTheCopySays) {
  ForcingLogonsOffTakesTheRightWhateverTheCopySays(Source(L"fq_"));
}
TEST_F(MariaDbMultiUser, ALockTakenOverStaysWithItsNewHolder) { ALockTakenOverStaysWithItsNewHolder(Source(L"lt_")); }
TEST_F(MariaDbMultiUser, ALockIsTheSessionsThatTookIt) { ALockIsTheSessionsThatTookIt(Source(L"ls_")); }
TEST_F(MariaDbMultiUser, BusySaver) { BusySaver(Source(L"bs_")); }
TEST_F(MariaDbMultiUser, StructureIsSavedOnlyWithItsRight) { StructureIsSavedOnlyWithItsRight(Source(L"sr_")); }
TEST_F(MariaDbMultiUser, ASaveOfSomeEntriesWaitsForTheirStructure) {
  ASaveOfSomeEntriesWaitsForTheirStructure(Source(L"rw_"));
}
TEST_F(MariaDbMultiUser, EntriesOfARefusedStructureChangeAreNotWritten) {
  EntriesOfARefusedStructureChangeAreNotWritten(Source(L"rx_"));
}
TEST_F(MariaDbMultiUser, UsersAreSavedOnlyWithTheRightToManageThem) {
  UsersAreSavedOnlyWithTheRightToManageThem(Source(L"um_"));
}
TEST_F(MariaDbMultiUser, EveryStoredChangeTakesItsRight) { EveryStoredChangeTakesItsRight(Source(L"sr")); }
TEST_F(MariaDbMultiUser, SortMethodsAreSavedOnlyWithTheRight) { SortMethodsAreSavedOnlyWithTheRight(Source(L"sq_")); }
TEST_F(MariaDbMultiUser, EntriesAreSavedOnlyWithTheirRights) { EntriesAreSavedOnlyWithTheirRights(Source(L"er_")); }
TEST_F(MariaDbMultiUser, FieldsAreSavedOnlyWithTheRightToEditThem) {
  FieldsAreSavedOnlyWithTheRightToEditThem(Source(L"fe_"));
}
TEST_F(MariaDbMultiUser, HeadwordsAreSavedOnlyWithTheRightToEditThem) {
  HeadwordsAreSavedOnlyWithTheRightToEditThem(Source(L"hw_"));
}
TEST_F(MariaDbMultiUser, ADemotedUserSavesWithTheRightsHeHasNow) { ADemotedUserSavesWithTheRightsHeHasNow(Source(L"dm_")); }
TEST_F(MariaDbMultiUser, ARefusedDeletionIsBackInTheWindow) { ARefusedDeletionIsBackInTheWindow(Source(L"")); }
TEST_F(MariaDbMultiUser, OneAccountInTwoSessions) { OneAccountInTwoSessions(Source(L"oa_")); }
TEST_F(MariaDbMultiUser, AClosedSessionGivesItsCheckoutsBack) { AClosedSessionGivesItsCheckoutsBack(Source(L"cb_")); }
TEST_F(MariaDbMultiUser, OneAccountInThreeSessions) { OneAccountInThreeSessions(Source(L"o3_")); }
TEST_F(MariaDbMultiUser, SessionsAreCountedInEveryOrder) { SessionsAreCountedInEveryOrder(Source(L"")); }
TEST_F(MariaDbMultiUser, StaleSessionsAreKnownByTheirMarks) { StaleSessionsAreKnownByTheirMarks(Source(L"sm_")); }
TEST_F(MariaDbMultiUser, ADeletedEntryBeingEditedIsKept) { ADeletedEntryBeingEditedIsKept(Source(L"dk_")); }
TEST_F(MariaDbMultiUser, GivenBackEntryStaysWithItsNewHolder) { GivenBackEntryStaysWithItsNewHolder(Source(L"")); }
TEST_F(MariaDbMultiUser, ReferenceLabelPlurals) { ReferenceLabelPlurals(Source(L"rp_")); }
TEST_F(MariaDbMultiUser, AWindowEditOfATermRenamesTheStoredHeadword) {
  AWindowEditOfATermRenamesTheStoredHeadword(Source(L"hw_"));
}
TEST_F(MariaDbMultiUser, TwoAccountsInThreeSessions) { TwoAccountsInThreeSessions(Source(L"ta_")); }
TEST_F(MariaDbMultiUser, DeletionsMetByTheUserAreTold) { DeletionsMetByTheUserAreTold(Source(L"dt_")); }
TEST_F(MariaDbMultiUser, NewEntriesNotShownAreTold) { NewEntriesNotShownAreTold(Source(L"nt_")); }
TEST_F(MariaDbMultiUser, AnEntryBeingTypedIntoIsNotReadAgain) { AnEntryBeingTypedIntoIsNotReadAgain(Source(L"ty_")); }
TEST_F(MariaDbMultiUser, StatusCache) { StatusCache(Source(L"sc_")); }
TEST_F(MariaDbMultiUser, AReadersNodeIsStoredOnceHeMayEdit) { AReadersNodeIsStoredOnceHeMayEdit(Source(L"rn_")); }
TEST_F(MariaDbMultiUser, AClosedSessionGivesItsLockBack) { AClosedSessionGivesItsLockBack(Source(L"gl_")); }
TEST_F(MariaDbMultiUser, AFailedReleaseAtCloseIsTold) {
  AFailedReleaseAtCloseIsTold([](const wchar_t* prefix) { return Source(prefix); },
                              [](const std::wstring&) { KillOtherSessions(); });
}
TEST_F(MariaDbMultiUser, AKilledSessionsCheckoutsGoAtTheNextOpening) {
  AKilledSessionsCheckoutsGoAtTheNextOpening(Source(L"ks_"));
}
TEST_F(MariaDbMultiUser, ACheckoutTakenSinceTheLastRefreshCounts) {
  ACheckoutTakenSinceTheLastRefreshCounts(Source(L"ct_"));
}
TEST_F(MariaDbMultiUser, NextIDs) { NextIDs(Source(L"ni_")); }
TEST_F(MariaDbMultiUser, NodesWithoutAnIDAreStoredUnderIDsOfTheirOwn) {
  NodesWithoutAnIDAreStoredUnderIDsOfTheirOwn(Source(L"nz_"));
}
TEST_F(MariaDbMultiUser, NodesWithoutAnIDAreNumberedBesideIDsHandedOut) {
  NodesWithoutAnIDAreNumberedBesideIDsHandedOut(Source(L"nh_"));
}
TEST_F(MariaDbMultiUser, TwoThreadsClaimingIDsGetEachItsOwn) { TwoThreadsClaimingIDsGetEachItsOwn(Source(L"tc_")); }
TEST_F(MariaDbMultiUser, NoRangePassesTheStoredIDs) { NoRangePassesTheStoredIDs(Source(L"nr_")); }
TEST_F(MariaDbMultiUser, AReadersNodesMoveNoStoredCounter) { AReadersNodesMoveNoStoredCounter(Source(L"rc_")); }
TEST_F(MariaDbMultiUser, IDsFollowTheStoredRightsOfAnotherSession) {
  IDsFollowTheStoredRightsOfAnotherSession(Source(L"ir_"));
}
TEST_F(MariaDbMultiUser, ExportThenOpen) { ExportThenOpen(Source(L"ex_"), Source(L"nu_")); }
TEST_F(MariaDbMultiUser, AFailedExportLeavesNoTables) {
  AFailedExportLeavesNoTables(
      Source(L""),
      [](const std::wstring& prefix) {
        const testsupport::ProgramOutput out =
            server->Client("CREATE TRIGGER " + tToUTF8(prefix) + "refuse BEFORE INSERT ON " + tToUTF8(prefix) +
                           "entries FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused by the test'");
        ASSERT_EQ(0, out.code) << out.out << out.err;
      },
      [] { KillOtherSessions(); });
}
TEST_F(MariaDbMultiUser, AnExportWhoseServerWentAwaySaysTheNextOneClearsItsTables) {
  AnExportWhoseServerWentAwaySaysTheNextOneClearsItsTables(Source(L""), [] { server->Stop(60); },
                                                           [] { return server->Start(); });
}
TEST_F(MariaDbMultiUser, PropertiesAreKept) { PropertiesAreKept(Source(L"pk_")); }
TEST_F(MariaDbMultiUser, SavedDatabaseEqualsNativeFile) { SavedDatabaseEqualsNativeFile(Source(L"nf_")); }
TEST_F(MariaDbMultiUser, SectionsKeepTheirOwnSpecialFields) { SectionsKeepTheirOwnSpecialFields(Source(L"sf_")); }
TEST_F(MariaDbMultiUser, LostConnectionBeforeCheckoutAndSaveRestartsOnce) {
  LostConnectionRestartsOnce(Source(L"lc_"), KillOtherSessions, KillOtherSessions);
}

}  // namespace

