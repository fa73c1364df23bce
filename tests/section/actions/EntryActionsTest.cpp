// Batch actions without a window: the scope grammar, the runner (hook
// order, cancelling, periodic saves), the exports and tag-set files, instant
// snapshots, the snapshot difference page, parser-match actions and the
// corpus tool's usage examples.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>

#include <functional>

#include <fstream>
#include <sstream>

#include "common/EntrySets.h"
#include "common/HtmlText.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/Progress.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/filter/Parser.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IO.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/misc/Snapshots.h"
#include "section/EntryActions.h"
#include "section/ParserActions.h"
#include "section/SectionCommands.h"
#include "section/SectionDocs.h"
#include "section/SectionToolbar.h"
#include "section/SnapshotCommands.h"
#include "section/UsageExamples.h"
#include "support/ServiceDoubles.h"
#include "support/TestReporter.h"
#include "support/TestSupport.h"

namespace {

// A window over a dictionary: tags, snapshots and entry sets of its own.
struct FakeWindow : tiActionWindow {
  sectiontest::Dict& d;
  tcTagSet tags;
  tcSnapshots snapshots;
  tcEntry* selected = nullptr;
  int previews = 0, redraws = 0;
  explicit FakeWindow(sectiontest::Dict& dict) : d(dict) {}
  tcDocument* GetDocument() const override { return d.doc.get(); }
  tcNode* GetActionSection() const override { return d.section; }
  tcEntry* GetSelectedEntry() const override { return selected; }
  void Tag(tcEntry* e) override { tags.Tag(e); }
  void Untag(tcEntry* e) override { tags.Untag(e); }
  const tcSnapshots* Snapshots() const override { return &snapshots; }
  void ClearSnapshotOfEntry(tcEntry* e) override { snapshots.ClearSnapshot(e->GetID()); }
  void GetEntryHTML(std::string& out, tcEntry* e, bool) override {
    out = "<div><b>" + tToUTF8(e->GetLemmaSignL()) + "</b> " + tToUTF8(e->GetAttributeSByName(L"Note")) + "</div>";
  }
  void CreateSnapshotOfEntry(tcEntry* e) override {
    std::string html;
    GetEntryHTML(html, e, true);
    snapshots.CreateSnapshot(e->GetID(), html, L"html", L"Original");
  }
  void RefreshPreview() override { ++previews; }
  void RequestListRedraw() override { ++redraws; }
  void RecreateLemmaTree() override {}
  void GetEntriesAll(std::vector<tcEntry*>& out) const override { tGetEntriesAll(d.section, out); }
  void GetEntriesFiltered(std::vector<tcEntry*>& out) const override { tGetEntriesAll(d.section, out); }
  void GetEntriesTagged(std::vector<tcEntry*>& out) const override { tGetEntriesTagged(d.section, tags, out); }
  void GetEntriesSelected(std::vector<tcEntry*>& out) const override {
    tGetEntriesSelected(d.section, selected, out);
  }
};

// Records the hook calls; changes every entry it visits.
struct RecordingAction : tcActionEntries {
  std::vector<std::string> calls;
  std::wstring GetActionName() override { return L"Rec"; }
  bool DoStuffPreAll(tcDocument*) override {
    calls.push_back("preall");
    return true;
  }
  void DoStuffPreEntry(tcDocument*, tcEntry* e) override { calls.push_back("pre:" + tToUTF8(e->GetLemmaSignL())); }
  void DoStuffToEntry(tcDocument*, tcEntry* e, unsigned pass) override {
    calls.push_back("do" + std::to_string(pass) + ":" + tToUTF8(e->GetLemmaSignL()));
    e->SetChanged(true, false);
  }
  void DoStuffPostEntry(tcDocument*, tcEntry* e) override { calls.push_back("post:" + tToUTF8(e->GetLemmaSignL())); }
  void DoStuffPostAll(tcDocument*) override { calls.push_back("postall"); }
  unsigned GetNumPasses() override { return 2; }
};

// An IO that keeps two changed entries in memory and counts its saves.
struct FakeIO : tcIO {
  int saves = 0;
  std::vector<int> changedAtSave;
  tcDocument* doc = nullptr;
  int GetMaximumEntriesAllowedInMemory() override { return 2; }
  int Save(std::vector<tcEntry*>& saved) override {
    ++saves;
    int n = 0;
    for (int i = 0; i < doc->GetSection(0)->GetNumEntries(); ++i)
      if (doc->GetSection(0)->GetEntry(i)->HasChanged()) {
        ++n;
        saved.push_back(doc->GetSection(0)->GetEntry(i));
        doc->GetSection(0)->GetEntry(i)->ClearEditedFlags();
      }
    changedAtSave.push_back(n);
    return 0;
  }
};

// Cancels at its nth update.
struct CancellingProgress : tcProgress {
  int updates = 0, cancelAt;
  explicit CancellingProgress(int n) : cancelAt(n) { SetUpdateInterval(0); }
  bool Update(int position, const std::wstring& message) override {
    if (++updates >= cancelAt) Cancel();
    tcProgress::Update(position, message);
    return !IsCancelled();
  }
};

std::string ReadFile(const std::wstring& path) {
  std::ifstream in(tToUTF8(path), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(EntryActions, ScopeGrammar) {
  struct Case {
    std::vector<std::wstring> params;
    std::wstring action;
    bool all;
    teActionScope scope;
  } cases[] = {
      {{}, L"", false, tScopeAll},
      {{L"Tag"}, L"Tag", false, tScopeAll},  // one parameter: action and scope word
      {{L"Tag", L"tagged"}, L"Tag", false, tScopeTagged},
      {{L"Tag", L"allsections:tagged"}, L"Tag", true, tScopeTagged},
      {{L"Tag", L"x:selected"}, L"Tag", false, tScopeSelected},
      {{L"Tag", L"filtered"}, L"Tag", false, tScopeFiltered},
      {{L"ExportInstaSnapshots", L"xml,text,html", L"allsections:all"}, L"ExportInstaSnapshots", true, tScopeAll},
      {{L"Tag", L"Selected"}, L"Tag", false, tScopeAll},  // words are case-sensitive
  };
  for (const Case& c : cases) {
    const tsActionCommand r = tParseActionCommand(c.params);
    SCOPED_TRACE(c.params.empty() ? std::string("()") : tToUTF8(c.params.back()));
    EXPECT_EQ(r.action, c.action);
    EXPECT_EQ(r.allSections, c.all);
    EXPECT_EQ(r.scope, c.scope);
  }
  EXPECT_EQ(tParseActionCommand({L"ExportInstaSnapshots", L"html", L"all"}).kinds, L"html");
}

TEST(EntryActions, RunnerHookOrderCancelAndSaves) {
  sectiontest::Dict d({L"a", L"b", L"c", L"d", L"e"});
  tApp()->SetNoUserInteraction(true);
  std::vector<tcEntry*> all;
  tGetEntriesAll(d.section, all);
  {
    RecordingAction a;
    tcProgress progress;
    tDoStuff_Generic(d.doc.get(), {all[0], nullptr, all[1]}, &a, nullptr, &progress, nullptr);
    EXPECT_EQ(a.calls, (std::vector<std::string>{"preall", "pre:a", "do0:a", "do1:a", "post:a", "pre:b", "do0:b",
                                                 "do1:b", "post:b", "postall"}));
  }
  for (tcEntry* e : all) e->ClearEditedFlags();
  {
    // Saves after every two newly changed entries, and once at the end.
    FakeIO io;
    io.doc = d.doc.get();
    RecordingAction a;
    tcProgress progress;
    tDoStuff_Generic(d.doc.get(), all, &a, nullptr, &progress, &io);
    EXPECT_EQ(io.changedAtSave, (std::vector<int>{2, 2, 1}));
  }
  for (tcEntry* e : all) e->ClearEditedFlags();
  {
    // Cancelled at the third update: two entries done and kept, the closing
    // hook and the final save still run.
    FakeIO io;
    io.doc = d.doc.get();
    RecordingAction a;
    CancellingProgress progress(3);
    tDoStuff_Generic(d.doc.get(), all, &a, nullptr, &progress, &io);
    EXPECT_EQ(a.calls.back(), "postall");
    EXPECT_EQ(std::count(a.calls.begin(), a.calls.end(), std::string("postall")), 1);
    EXPECT_EQ(io.changedAtSave, (std::vector<int>{2, 0}));
    EXPECT_TRUE(std::find(a.calls.begin(), a.calls.end(), "pre:c") == a.calls.end());
  }
  // Nothing runs for an empty list or without an action.
  RecordingAction none;
  tDoStuff_Generic(d.doc.get(), {}, &none, nullptr);
  EXPECT_TRUE(none.calls.empty());
  tApp()->SetNoUserInteraction(false);
}

TEST(EntryActions, ProgressTextShowsRateAfterOneSecond) {
  EXPECT_EQ(tActionProgressText(L"Tag", 5, 10, 999, L"ant"), L"Tag: 5/10 [ant]");
  EXPECT_EQ(tActionProgressText(L"Tag", 5, 10, 2000, L"ant"), L"Tag: 5/10 2.5/s [ant]");
}

TEST(EntryActions, ApplyWithoutParametersRunsNothing) {
  sectiontest::Dict d({L"a", L"b"});
  FakeWindow w(d);
  EXPECT_TRUE(tApplyActionToEntries({}, &w, {&w}));
  EXPECT_EQ(w.tags.GetNumTagged(), 0u);
  EXPECT_TRUE(tApplyActionToEntries({L"Tag", L"all"}, &w, {&w}));
  EXPECT_EQ(w.tags.GetNumTagged(), 2u);
  EXPECT_TRUE(tApplyActionToEntries({L"Untag", L"allsections:tagged"}, &w, {&w}));
  EXPECT_EQ(w.tags.GetNumTagged(), 0u);
  EXPECT_TRUE(tApplyActionToEntries({L"NoSuchAction", L"all"}, &w, {&w}));
}

// An action over a scope of no entries is told, not run, and the message
// names the action as the row the user chose reads, where it named the
// action's internal name ("There is no selected entry to apply
// 'ExportSnapshots' to."); a name of a script's own stays as given.
TEST(EntryActions, AnEmptyScopeIsToldNamingTheActionAsItsRowReads) {
  sectiontest::Dict d({L"a", L"b"});
  FakeWindow w(d);
  tcServiceDoubles services;
  const struct {
    std::vector<std::wstring> params;
    std::wstring named;
  } cases[] = {
      {{L"ExportSnapshots", L"selected"}, loc::Tr("ENTRYLIST_ACTION_EXPORT_SNAPSHOTS_TEXT")},
      {{L"ExportInstaSnapshots", L"text,html", L"tagged"},
       loc::Tr("ENTRYLIST_ACTION_CREATE_INSTANT_FULL_SNAPSHOT_BACKUP_TEXT_HTML")},
      {{L"ExportInstaSnapshots", L"xml,text,html", L"selected"},
       loc::Tr("ENTRYLIST_ACTION_CREATE_INSTANT_FULL_SNAPSHOT_BACKUP_TEXT_HTML_XM")},
      {{L"LuaEntry", L"allsections:tagged"}, loc::Tr("ENTRYLIST_ACTION_ADVANCED_RUN_ENTRY_LUA_SCRIPT_S_GCURRENTENTRY_SC")},
      {{L"NoSuchAction", L"selected"}, L"NoSuchAction"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(tToUTF8(c.params[0]));
    services.messages->shown.clear();
    EXPECT_TRUE(tApplyActionToEntries(c.params, &w, {&w}));
    ASSERT_EQ(services.messages->Texts().size(), 1u);
    EXPECT_NE(services.messages->Texts()[0].find(L"'" + c.named + L"'"), std::wstring::npos)
        << tToUTF8(services.messages->Texts()[0]);
  }
  EXPECT_EQ(w.tags.GetNumTagged(), 0u);
}

// Two entries, their window and a folder for the files written.
struct tsTwoEntries {
  testsupport::TempDir dir;
  sectiontest::Dict d{{L"alpha", L"beta"}};
  FakeWindow w{d};
  std::vector<tcEntry*> all;
  tsTwoEntries() { tGetEntriesAll(d.section, all); }
};

TEST(EntryActions, TextExportOneLinePerEntryAndTagsetReadBack) {
  tsTwoEntries two;
  testsupport::TempDir& dir = two.dir;
  sectiontest::Dict& d = two.d;
  FakeWindow& w = two.w;
  std::vector<tcEntry*>& all = two.all;
  const std::wstring path = dir.wpath() + L"/out.txt";
  tcEntryListActionExport e(&w, tcEntryListActionExport::kText, true);
  ASSERT_TRUE(e.Create(path));
  tcProgress progress;
  tDoStuff_Generic(d.doc.get(), all, &e, nullptr, &progress, nullptr);
  const std::string text = ReadFile(path);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);
  EXPECT_NE(text.find(std::to_string(all[0]->GetID()) + "\t"), std::string::npos);
  const std::set<uint32_t> ids = tReadTagsetFile(path);
  EXPECT_EQ(ids, (std::set<uint32_t>{all[0]->GetID(), all[1]->GetID()}));
}

// The text export asks for its file with a save chooser that lists text
// files, not only files named as the name it offers.
TEST(EntryActions, TextExportChoosesItsFileAmongTextFiles) {
  tsTwoEntries two;
  tcServiceDoubles services;
  const std::wstring path = two.dir.wpath() + L"/chosen.txt";
  services.files->answers.push_back(path);
  tcEntryListActionExport e(&two.w, tcEntryListActionExport::kText, true);
  ASSERT_TRUE(e.InitialConfigure(two.d.doc.get(), nullptr));
  ASSERT_EQ(services.files->kinds, std::vector<std::string>{"save"});
  EXPECT_EQ(services.files->names[0], L"Output.txt");
  EXPECT_EQ(services.files->wildcards[0], L"Text files (*.txt)|*.txt");
}

// A saved tag set of entries whose IDs stand past 2^31 reads back as those
// IDs (it was written signed, and read back as none).
TEST(EntryActions, ASavedTagSetOfIDsPast2To31ReadsBack) {
  tsTwoEntries two;
  testsupport::ForceNodeID(two.all[0], 3000000000u);
  testsupport::ForceNodeID(two.all[1], 4294967295u);
  const std::string file = two.dir.file("tags.txt");
  tcServiceDoubles services;
  tcActionEntriesSaveTagset save;
  save.m_sFileName = tFromUTF8(file);
  tcProgress progress;
  tDoStuff_Generic(two.d.doc.get(), two.all, &save, nullptr, &progress, nullptr);
  EXPECT_EQ(tReadTagsetFile(tFromUTF8(file)), (std::set<uint32_t>{3000000000u, 4294967295u}));
}

// The entry list export and the saved tag set replace the chosen file only
// once written whole: a write that fails (past the file-size limit) is told
// and leaves the file as it was. The file was cut when the action began.
// The failure is told where the document's IO tells: in the window that
// holds the document (its IO's owner's reporter), else the windows' boxes.
TEST(EntryActions, AFileWrittenByAnActionIsReplacedOnlyWhole) {
  tsTwoEntries two;
  sectiontest::Dict& d = two.d;
  FakeWindow& w = two.w;
  std::vector<tcEntry*>& all = two.all;
  const std::string file = two.dir.file("chosen.txt");
  tcServiceDoubles services;
  const struct {
    const char* what;
    std::function<tcActionEntries*()> make;
  } cases[] = {
      {"the entries", [&]() -> tcActionEntries* {
         auto* e = new tcEntryListActionExport(&w, tcEntryListActionExport::kText, true);
         e->Create(tFromUTF8(file));
         return e;
       }},
      {"the tag set", [&]() -> tcActionEntries* {
         auto* t = new tcActionEntriesSaveTagset;
         t->m_sFileName = tFromUTF8(file);
         return t;
       }},
  };
  // The window's IO that keeps the document in the second round.
  tcIO io;
  tcTestReporter window;
  io.SetOwnerReporter(&window);
  std::unique_ptr<tcCheckoutController> keeper;
  for (const bool kept : {false, true}) {
    if (kept) {
      io.AttachDoc(d.doc.get());
      keeper.reset(new tcCheckoutController(d.doc.get()));
      keeper->SetIO(&io);
    }
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (kept ? ", kept by a window's IO" : ", kept by none"));
      testsupport::WriteFile(file, "old");
      services.messages->shown.clear();
      const size_t windowBefore = window.Reports().size();
      std::unique_ptr<tcActionEntries> action(c.make());
      tcProgress progress;
      {
        testsupport::FileSizeLimit limit(2);
        ASSERT_TRUE(limit.ok());
        tDoStuff_Generic(d.doc.get(), all, action.get(), nullptr, &progress, nullptr);
      }
      EXPECT_EQ(testsupport::ReadFile(file), "old");
      std::vector<std::wstring> toWindow;
      for (size_t i = windowBefore; i < window.Reports().size(); ++i) toWindow.push_back(window.Reports()[i].text);
      const std::vector<std::wstring> boxes = services.messages->Texts();
      const std::vector<std::wstring>& told = kept ? toWindow : boxes;
      EXPECT_TRUE((kept ? boxes : toWindow).empty()) << "told in one place only";
      ASSERT_EQ(told.size(), 1u);
      EXPECT_NE(told[0].find(L"could not be saved to " + tFromUTF8(file)), std::wstring::npos);
      // Without the limit the file is replaced.
      std::unique_ptr<tcActionEntries> again(c.make());
      tDoStuff_Generic(d.doc.get(), all, again.get(), nullptr, &progress, nullptr);
      EXPECT_EQ(tReadTagsetFile(tFromUTF8(file)), (std::set<uint32_t>{all[0]->GetID(), all[1]->GetID()}));
    }
  }
  keeper.reset();
  io.DetachDoc();
}

// The exports of the listed entries write them as the user at work sees
// them: a field he may not see is in neither the text nor the XML (which
// stays well-formed), while his other fields are; a user who may see it,
// as one of a document without users, has it written.
TEST(EntryActions, TheEntryExportsLeaveOutAFieldTheUserMayNotSee) {
  tsTwoEntries two;
  sectiontest::Dict& d = two.d;
  tcAttribute* secret = d.lemma->AddAttribute(L"Secret", ATTR_CDATA, ATTRDEF_IMPLIED);
  tcAttribute* open = d.lemma->AddAttribute(L"Open", ATTR_CDATA, ATTRDEF_IMPLIED);
  ASSERT_TRUE(secret && open);
  two.all[0]->SetAttributeS(secret, L"hush-hush");
  two.all[0]->SetAttributeS(open, L"for-all");
  for (const auto who : testsupport::kFieldViewers) {
    testsupport::LogOnAsFieldViewer(*d.doc, who, d.lemma->GetID(), secret->GetID());
    const bool shown = who != testsupport::teFieldViewer::MayNotSeeIt;
    for (const int mode : {tcEntryListActionExport::kText, tcEntryListActionExport::kXML}) {
      SCOPED_TRACE(tToUTF8(testsupport::FieldViewerName(who)) + (mode == tcEntryListActionExport::kXML ? ", XML" : ", text"));
      const std::wstring path = two.dir.wpath() + L"/shown.out";
      tcEntryListActionExport e(&two.w, mode, false);
      ASSERT_TRUE(e.Create(path));
      tcProgress progress;
      tDoStuff_Generic(d.doc.get(), two.all, &e, nullptr, &progress, nullptr);
      const std::string out = ReadFile(path);
      EXPECT_EQ(out.find("hush-hush") != std::string::npos, shown) << out;
      EXPECT_NE(out.find("for-all"), std::string::npos) << out;
      if (mode == tcEntryListActionExport::kXML) {
        const std::string cmd = "xmllint --noout '" + tToUTF8(path) + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << out;
      }
    }
  }
  testsupport::LogOnAsFieldViewer(*d.doc, testsupport::teFieldViewer::NoUsers, 0, 0);
}

// A run of the entry list export, the saved tag set or an instant
// snapshot that the user cancels part way writes nothing: a file that was
// there keeps its bytes, a new one is not made, the snapshot's new folder
// goes again; the user is told what was not saved. The run let through
// writes them.
// A progress whose user cancels at its first report.
struct CancelAtFirstReport : tcProgress {
  bool Update(int position, const std::wstring& message) override {
    Cancel();
    return tcProgress::Update(position, message);
  }
};

TEST(EntryActions, ACancelledRunLeavesTheChosenFileAsItWas) {
  tsTwoEntries two;
  tcServiceDoubles services;
  tcScopedService<tiEntryActionWindows> noSettingsPage(std::make_shared<tiEntryActionWindows>());
  const std::string file = two.dir.file("chosen.txt");
  const struct {
    const char* what;
    std::function<tcActionEntries*()> make;
  } cases[] = {
      {"the entries",
       [&]() -> tcActionEntries* {
         auto* e = new tcEntryListActionExport(&two.w, tcEntryListActionExport::kText, true);
         e->Create(tFromUTF8(file));
         return e;
       }},
      {"the tag set",
       [&]() -> tcActionEntries* {
         auto* t = new tcActionEntriesSaveTagset;
         t->m_sFileName = tFromUTF8(file);
         return t;
       }},
  };
  for (const auto& c : cases)
    for (const bool there : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (there ? ", over a file" : ", a new file"));
      std::remove(file.c_str());
      if (there) testsupport::WriteFile(file, "old");
      services.messages->shown.clear();
      std::unique_ptr<tcActionEntries> action(c.make());
      CancelAtFirstReport progress;
      tDoStuff_Generic(two.d.doc.get(), two.all, action.get(), nullptr, &progress, nullptr);
      if (there)
        EXPECT_EQ("old", testsupport::ReadFile(file));
      else
        EXPECT_FALSE(tFileExists(tFromUTF8(file)));
      ASSERT_EQ(1u, services.messages->Texts().size());
      EXPECT_EQ(0u, services.messages->Texts()[0].find(L"Nothing was saved to " + tFromUTF8(file) + L": the run was cancelled"))
          << tToUTF8(services.messages->Texts()[0]);
      std::unique_ptr<tcActionEntries> again(c.make());
      tcProgress through;
      tDoStuff_Generic(two.d.doc.get(), two.all, again.get(), nullptr, &through, nullptr);
      EXPECT_EQ(2u, tReadTagsetFile(tFromUTF8(file)).size());
    }
  services.messages->textAnswer.reset(new std::wstring(L"cancelled"));
  services.messages->shown.clear();
  tcEntryListActionExportInsta insta(&two.w);
  insta.m_sBaseFolder = two.dir.wpath();
  ASSERT_TRUE(insta.InitialConfigure(two.d.doc.get(), nullptr));
  ASSERT_TRUE(tFolderExists(insta.m_sFolder));
  CancelAtFirstReport progress;
  tDoStuff_Generic(two.d.doc.get(), two.all, &insta, nullptr, &progress, nullptr);
  EXPECT_FALSE(tFolderExists(insta.m_sFolder)) << "its new folder goes";
  ASSERT_EQ(1u, services.messages->Texts().size());
  EXPECT_EQ(L"The snapshot was not saved: the run was cancelled before its last entry.", services.messages->Texts()[0]);
  // A file put into the new folder while the run went on is not the run's:
  // it stays, and so does the folder; only the run's description goes.
  services.messages->shown.clear();
  tcEntryListActionExportInsta second(&two.w);
  second.m_sBaseFolder = two.dir.wpath();
  ASSERT_TRUE(second.InitialConfigure(two.d.doc.get(), nullptr));
  const std::string theirs = tToUTF8(second.m_sFolder) + "/notes.txt";
  testsupport::WriteFile(theirs, "someone's notes");
  CancelAtFirstReport again;
  tDoStuff_Generic(two.d.doc.get(), two.all, &second, nullptr, &again, nullptr);
  EXPECT_EQ("someone's notes", testsupport::ReadFile(theirs));
  EXPECT_FALSE(tFileExists(second.m_sFolder + L"/HistoryMetadata.txt"));
  ASSERT_EQ(1u, services.messages->Texts().size());
  EXPECT_NE(std::wstring::npos, services.messages->Texts()[0].find(L"holds files the run did not write"))
      << tToUTF8(services.messages->Texts()[0]);
}

TEST(EntryActions, InstantSnapshotsMakeNewFoldersAndWellFormedXML) {
  testsupport::TempDir dir;
  tcServiceDoubles services;
  tcScopedService<tiEntryActionWindows> noSettingsPage(std::make_shared<tiEntryActionWindows>());
  sectiontest::Dict d({L"a & b", L"c"});
  FakeWindow w(d);
  std::vector<tcEntry*> all;
  tGetEntriesAll(d.section, all);
  std::vector<std::wstring> folders;
  for (int i = 0; i < 2; ++i) {  // the same label twice
    services.messages->textAnswer.reset(new std::wstring(L"run"));
    tcEntryListActionExportInsta insta(&w);
    insta.m_sBaseFolder = dir.wpath();
    insta.SetKinds(L"xml,text");
    ASSERT_TRUE(insta.InitialConfigure(d.doc.get(), nullptr));
    tcProgress progress;
    tDoStuff_Generic(d.doc.get(), all, &insta, nullptr, &progress, nullptr);
    folders.push_back(insta.m_sFolder);
  }
  // Two runs in one second make the same name; the second run's folder is
  // a new one beside it. Shown on a name made twice, so the clock's second
  // turning between the two runs can't decide it.
  EXPECT_NE(folders[0], folders[1]);
  EXPECT_EQ(tClaimNewFolder(dir.wpath(), L"same label"), L"same label");
  EXPECT_EQ(tClaimNewFolder(dir.wpath(), L"same label"), L"same label (2)");
  EXPECT_EQ(tClaimNewFolder(dir.wpath(), L"same label"), L"same label (3)");
  for (const std::wstring& f : folders) {
    EXPECT_TRUE(tFileExists(f + L"/HistoryMetadata.txt"));
    EXPECT_TRUE(tFileExists(f + L"/Snapshots.txt"));
    EXPECT_FALSE(tFileExists(f + L"/Snapshots.html"));
  }
  const std::string meta = ReadFile(folders[0] + L"/HistoryMetadata.txt");
  EXPECT_EQ(meta.find("Comments=\nCreatedBy="), 0u);
  const std::string cmd = "xmllint --noout '" + tToUTF8(folders[0]) + "/Snapshots.xml'";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << ReadFile(folders[0] + L"/Snapshots.xml");
  // A description the disk can't take is said, not passed over.
  services.messages->textAnswer.reset(new std::wstring(L"full"));
  services.messages->shown.clear();
  tcEntryListActionExportInsta full(&w);
  full.m_sBaseFolder = dir.wpath();
  {
    testsupport::FileSizeLimit limit(20);
    ASSERT_TRUE(limit.ok());
    ASSERT_TRUE(full.InitialConfigure(d.doc.get(), nullptr));
  }
  ASSERT_EQ(services.messages->Texts().size(), 1u);
  EXPECT_NE(services.messages->Texts()[0].find(L"could not be saved to " + full.m_sFolder + L"/HistoryMetadata.txt"),
            std::wstring::npos)
      << tToUTF8(services.messages->Texts()[0]);
  // No folder for the snapshot could be made (a file where its folder
  // goes): said, not passed over as a cancel, and the file stays.
  std::vector<std::string> inTheWays{"Snapshots"};
  const std::wstring docName = d.doc->GetDocumentRoot() ? d.doc->GetDocumentRoot()->GetAttributeSByID(1) : L"";
  if (!docName.empty()) inTheWays.push_back("Snapshots/" + tToUTF8(tMakeValidFilenameW(docName)));
  for (const std::string& inTheWay : inTheWays) {
    SCOPED_TRACE(inTheWay);
    testsupport::TempDir base;
    if (inTheWay.find('/') != std::string::npos) ASSERT_TRUE(tEnsureFolderTreeExists(base.wpath() + L"/Snapshots"));
    testsupport::WriteFile(base.file(inTheWay), "someone's file");
    services.messages->textAnswer.reset(new std::wstring(L"blocked"));
    services.messages->shown.clear();
    tcEntryListActionExportInsta blocked(&w);
    blocked.m_sBaseFolder = base.wpath();
    EXPECT_FALSE(blocked.InitialConfigure(d.doc.get(), nullptr));
    ASSERT_EQ(services.messages->Texts().size(), 1u);
    EXPECT_EQ(services.messages->Texts()[0].find(L"The snapshot was not saved: no new folder for it could be made in "),
              0u)
        << tToUTF8(services.messages->Texts()[0]);
    EXPECT_EQ(testsupport::ReadFile(base.file(inTheWay)), "someone's file");
  }
  // A cancelled label writes nothing.
  services.messages->textAnswer.reset();
  tcEntryListActionExportInsta cancelled(&w);
  cancelled.m_sBaseFolder = dir.wpath() + L"/none";
  EXPECT_FALSE(cancelled.InitialConfigure(d.doc.get(), nullptr));
  EXPECT_FALSE(tFolderExists(dir.wpath() + L"/none"));
}

TEST(EntryActions, SnapshotDifferencesAndTagging) {
  sectiontest::Dict d({L"a", L"b"});
  FakeWindow w(d);
  std::vector<tcEntry*> all;
  tGetEntriesAll(d.section, all);
  for (tcEntry* e : all) w.CreateSnapshotOfEntry(e);
  all[1]->SetLemmaSign(L"bb");
  tcEntryListActionTagHaveDifferencesTxt tagDiffs(&w);
  tcProgress progress;
  tDoStuff_Generic(d.doc.get(), all, &tagDiffs, nullptr, &progress, nullptr);
  EXPECT_FALSE(w.tags.IsTagged(all[0]));
  EXPECT_TRUE(w.tags.IsTagged(all[1]));
  tcActionEntriesClearSnapshot clear(&w);
  tDoStuff_Generic(d.doc.get(), {all[0]}, &clear, nullptr, &progress, nullptr);
  EXPECT_FALSE(w.snapshots.HaveSnapshot(all[0]->GetID()));
  EXPECT_TRUE(w.snapshots.HaveSnapshot(all[1]->GetID()));
}

TEST(SnapshotDiff, IdenticalTextsAndSafeScript) {
  tsSnapshotDiffPage p = tBuildSnapshotDiffPage(L"/x", "<p>Same, text.</p>", "<p>Same text</p>", true);
  EXPECT_EQ(p.title, L"IDENTICAL");
  p = tBuildSnapshotDiffPage(L"/x", "<p>Same, text.</p>", "<p>Same text</p>", false);
  EXPECT_EQ(p.title, L"Differences");
  // Texts that would end the literal or the script stay inside it.
  const std::string nasty = "<p>it's a \\ back</p><p>line\xE2\x80\xA8sep &lt;/script&gt;<b>x</b></p>";
  p = tBuildSnapshotDiffPage(L"/x", nasty, nasty, false);
  EXPECT_EQ(p.title, L"IDENTICAL");
  const size_t lhs = p.page.find("mergely('lhs', '");
  ASSERT_NE(lhs, std::string::npos);
  const std::string literal = p.page.substr(lhs + 16, p.page.find("');", lhs) - lhs - 16);
  EXPECT_EQ(literal.find('\''), std::string::npos);
  EXPECT_EQ(literal.find("</"), std::string::npos);
  EXPECT_EQ(literal.find("\xE2\x80\xA8"), std::string::npos);
  EXPECT_NE(literal.find("\\u0027"), std::string::npos);
  EXPECT_EQ(std::count(p.page.begin(), p.page.end(), '<') - std::count(literal.begin(), literal.end(), '<'),
            std::count(p.page.begin(), p.page.end(), '<'));
}

TEST(SnapshotDiff, PauseRowsAndNeighbours) {
  int counter = 0;
  EXPECT_TRUE(tTogglePauseCounter(counter));
  EXPECT_FALSE(tTogglePauseCounter(counter));
  EXPECT_EQ(counter, 0);
  counter = 2;
  EXPECT_TRUE(tTogglePauseCounter(counter));  // 1: still paused
  auto has = [](int row) { return row == 1 || row == 3; };
  EXPECT_EQ(tFindRowWithSnapshot(5, 0, has), 1);
  EXPECT_EQ(tFindRowWithSnapshot(5, 2, has), 3);
  EXPECT_EQ(tFindRowWithSnapshot(5, 4, has), -1);  // no wrapping
  EXPECT_EQ(tNeighbourWindowIndex(2, 3, 1), 0);
  EXPECT_EQ(tNeighbourWindowIndex(0, 3, -1), 2);
  EXPECT_EQ(tNeighbourWindowIndex(1, 3, 1), 2);
}

TEST(HtmlText, ReaderText) {
  EXPECT_EQ(tHTMLStringToTextString(L"<p>a&nbsp;&amp;  b</p><script>x<y</script><br>c&#65;"), L"a & b\n\ncA");
  EXPECT_EQ(tHTMLStringToTextString(L"<div>x\n y</div>"), L"x y");
}

struct ParserTree : sectiontest::Dict {
  tcElement *sense, *def, *sub;
  tcEntry* entry;
  tcFilterParser filter;
  ParserTree() : Dict({}) {
    tcDTD* dtd = doc->GetDTD();
    sense = dtd->AddElement(L"Sense", NODE_SENSE, 0, ELEMENTFLAG_PCDATA);
    def = dtd->AddElement(L"Definition", NODE_DEFINITION, 0, ELEMENTFLAG_PCDATA);
    sub = dtd->AddElement(L"Subentry", NODE_NODE, 0, ELEMENTFLAG_PCDATA);
    for (tcElement* e : {sense, def, sub}) lemma->AddChildElement(e, CHILD_ZEROORMORE);
    entry = Add(L"word");
  }
  tcNode* Child(tcElement* e) {
    tcNode* n = doc->AllocateElement(e);
    entry->AddChildLast(n);
    return n;
  }
  bool Load(const std::wstring& rules) {
    std::vector<std::wstring> errors, log;
    return tcParserRulesLoader().LoadRulesFromMultiLineString(rules, &filter, doc.get(), errors, log) &&
           filter.GetParser()->PrepParseGraph(errors);
  }
  std::wstring Names() {
    std::wstring s;
    for (tcNode* c : entry->GetChildren())
      s += (s.empty() ? L"" : L",") +
           (c->GetClassType() == NODE_TEXTNODE ? L"'" + static_cast<tcText*>(c)->GetTextW() + L"'"
                                               : c->GetElementName());
    return s;
  }
};

TEST(ParserActions, DiscardStopsAfterOneRepetition) {
  ParserTree t;
  t.Child(t.sense);
  t.Child(t.def);
  t.Child(t.sub);
  ASSERT_TRUE(t.Load(L"root=Sense,Definition,Subentry\naction:Definition=discard"));
  EXPECT_EQ(tApplyParserActionsToEntry(&t.filter, t.doc.get(), t.entry), 1);
  EXPECT_EQ(t.Names(), L"Sense,Subentry");
  EXPECT_TRUE(t.entry->HasChanged());
}

TEST(ParserActions, TextWordsAndCase) {
  {
    ParserTree t;
    tcNode* text = t.doc->AllocateTextNodeWithValue(L"whole");
    t.entry->AddChildLast(text);
    tsMatch m;
    m.pNode = text;
    m.nStart = 0;
    m.nLength = 5;
    tApplyParserAction(t.doc.get(), t.entry, m, L"CLIPTEXT", {});
    EXPECT_EQ(t.entry->GetNumChildren(), 0);
  }
  {
    ParserTree t;
    tcNode* text = t.doc->AllocateTextNodeWithValue(L"a.b");
    t.entry->AddChildLast(text);
    tsMatch m;
    m.pNode = text;
    m.nStart = 1;
    m.nLength = 1;
    tApplyParserAction(t.doc.get(), t.entry, m, L"insertparent", {L"Sense", L"splittext"});
    EXPECT_EQ(t.Names(), L"'a',Sense,'b'");
    EXPECT_EQ(t.entry->GetChild(1)->GetNumChildren(), 1);
  }
  {
    ParserTree t;
    tsMatch m;
    m.pNode = t.entry;
    tApplyParserAction(t.doc.get(), t.entry, m, L"moveup", {});
    EXPECT_EQ(t.entry->GetParent(), t.section);
  }
}

// Every action word on one small tree: what the entry holds afterwards, and
// whether the entry and the document are marked. The tree:
// Sense('one'), 'abcdef', Definition(Subentry('deep')), Sense.
TEST(ParserActions, EveryWordOnOneTree) {
  struct tsCase {
    const wchar_t* word;
    const char* target;  // s1, text, def, sub, deep, s2, entry
    int start, length;   // the match's range in a text node (-1: none)
    std::vector<std::wstring> p;
    const wchar_t* shape;  // "" when nothing changes
    bool changed;          // the entry is marked changed (else only the document may be dirty)
  };
  const std::wstring before = L"Sense('one'),'abcdef',Definition(Subentry('deep')),Sense";
  const tsCase cases[] = {
      {L"splittext", "text", 2, 2, {}, L"Sense('one'),'ab','cd','ef',Definition(Subentry('deep')),Sense", true},
      {L"splittext", "def", -1, 0, {}, L"", false},
      {L"cliptext", "text", 2, 2, {}, L"Sense('one'),'abef',Definition(Subentry('deep')),Sense", true},
      {L"prependtextchild", "s1", -1, 0, {L"x"}, L"Sense('xone'),'abcdef',Definition(Subentry('deep')),Sense", true},
      {L"appendtextchild", "s2", -1, 0, {L"x"}, L"Sense('one'),'abcdef',Definition(Subentry('deep')),Sense('x')", true},
      {L"appendtextchild", "s2", -1, 0, {}, L"", false},
      {L"inserttextafter", "text", -1, 0, {L"!"}, L"Sense('one'),'abcdef!',Definition(Subentry('deep')),Sense", true},
      {L"inserttextbefore", "def", -1, 0, {L"<"}, L"Sense('one'),'abcdef<',Definition(Subentry('deep')),Sense", true},
      {L"inserttextafter", "def", -1, 0, {L">"}, L"Sense('one'),'abcdef',Definition(Subentry('deep')),'>',Sense", true},
      {L"insertbefore", "def", -1, 0, {L"Sense"}, L"Sense('one'),'abcdef',Sense,Definition(Subentry('deep')),Sense", true},
      {L"insertafter", "s1", -1, 0, {L"Definition"}, L"Sense('one'),Definition,'abcdef',Definition(Subentry('deep')),Sense", true},
      {L"insertafter", "s1", -1, 0, {L"Nowhere"}, L"", false},
      {L"replacewith", "def", -1, 0, {L"Sense"}, L"Sense('one'),'abcdef',Sense(Subentry('deep')),Sense", true},
      {L"addchildtoprev", "text", -1, 0, {}, L"Sense('oneabcdef'),Definition(Subentry('deep')),Sense", true},
      {L"addchildtonext", "text", -1, 0, {}, L"Sense('one'),Definition(Subentry('deep'),'abcdef'),Sense", true},
      {L"addchildtoprev", "s1", -1, 0, {}, L"", false},
      {L"movetonext", "text", -1, 0, {L"0"}, L"Sense('one'),Definition('abcdef',Subentry('deep')),Sense", true},
      {L"movetonext", "text", -1, 0, {}, L"Sense('one'),Definition(Subentry('deep'),'abcdef'),Sense", true},
      {L"movetonext", "s1", -1, 0, {}, L"", false},
      {L"moveaftergrandparent", "deep", -1, 0, {}, L"Sense('one'),'abcdef',Definition(Subentry),'deep',Sense", true},
      {L"moveafterparent", "sub", -1, 0, {}, L"Sense('one'),'abcdef',Definition,Subentry('deep'),Sense", true},
      {L"movetograndparent", "deep", -1, 0, {}, L"Sense('one'),'abcdef',Definition(Subentry,'deep'),Sense", true},
      {L"mergeprev", "s2", -1, 0, {}, L"Sense('one'),'abcdef',Definition(Subentry('deep'))", true},
      {L"mergeprev", "def", -1, 0, {}, L"", false},
      {L"insertparent", "s1", -1, 0, {L"Definition"}, L"Definition(Sense('one')),'abcdef',Definition(Subentry('deep')),Sense", true},
      {L"insertparent", "text", 2, 2, {L"Sense"}, L"Sense('one'),Sense('cd'),Definition(Subentry('deep')),Sense", true},
      {L"insertparent", "s1", -1, 0, {L"Nowhere"}, L"", false},
      {L"insertchild", "def", -1, 0, {L"0", L"Sense"}, L"Sense('one'),'abcdef',Definition(Sense,Subentry('deep')),Sense", true},
      {L"insertchild", "def", -1, 0, {L"0", L"Nowhere"}, L"", false},
      {L"moveup", "def", -1, 0, {}, L"Sense('one'),Definition(Subentry('deep')),'abcdef',Sense", true},
      {L"movedown", "s1", -1, 0, {}, L"'abcdef',Sense('one'),Definition(Subentry('deep')),Sense", true},
      {L"movedown", "s2", -1, 0, {}, L"", false},
      {L"pullrug", "def", -1, 0, {}, L"Sense('one'),'abcdef',Subentry('deep'),Sense", true},
      {L"discard", "text", 2, 2, {}, L"Sense('one'),'abef',Definition(Subentry('deep')),Sense", true},
      {L"delete", "text", 0, 2, {}, L"Sense('one'),'cdef',Definition(Subentry('deep')),Sense", true},
      {L"discard", "def", -1, 0, {}, L"Sense('one'),'abcdef',Sense", true},
      {L"discard", "entry", -1, 0, {}, L"", false},
      {L"nosuchword", "s1", -1, 0, {}, L"", false},
  };
  std::function<std::wstring(const tcNode*)> shape = [&](const tcNode* n) {
    std::wstring out;
    for (const tcNode* c : n->GetChildren()) {
      if (!out.empty()) out += L",";
      if (c->GetClassType() == NODE_TEXTNODE) {
        out += L"'" + static_cast<const tcText*>(c)->GetTextW() + L"'";
        continue;
      }
      out += c->GetElementName();
      if (c->GetNumChildren() > 0) out += L"(" + shape(c) + L")";
    }
    return out;
  };
  for (const tsCase& c : cases) {
    SCOPED_TRACE(std::string(tToUTF8(c.word)) + " on " + c.target);
    ParserTree t;
    tcNode* s1 = t.Child(t.sense);
    s1->AddChildLast(t.doc->AllocateTextNodeWithValue(L"one"));
    tcNode* text = t.doc->AllocateTextNodeWithValue(L"abcdef");
    t.entry->AddChildLast(text);
    tcNode* def = t.Child(t.def);
    tcNode* sub = t.doc->AllocateElement(t.sub);
    def->AddChildLast(sub);
    tcNode* deep = t.doc->AllocateTextNodeWithValue(L"deep");
    sub->AddChildLast(deep);
    tcNode* s2 = t.Child(t.sense);
    ASSERT_EQ(shape(t.entry), before);
    const std::map<std::string, tcNode*> targets = {{"s1", s1},   {"text", text}, {"def", def},    {"sub", sub},
                                                    {"deep", deep}, {"s2", s2},     {"entry", t.entry}};
    t.entry->SetEditFlags(t.entry->GetEditFlags() & ~ENTRYFLAG_CHANGED);
    t.doc->ClearDirty();
    tsMatch m;
    m.pNode = targets.at(c.target);
    m.nStart = c.start;
    m.nLength = c.length;
    tApplyParserAction(t.doc.get(), t.entry, m, c.word, c.p);
    const std::wstring want = *c.shape ? std::wstring(c.shape) : before;
    EXPECT_EQ(tToUTF8(shape(t.entry)), tToUTF8(want));
    EXPECT_EQ(t.entry->HasChanged(), c.changed);
    if (c.changed) EXPECT_TRUE(t.doc->IsDirty());
  }

  // An attribute by its name; an element missing the attribute is left alone.
  ParserTree t;
  t.sense->AddAttribute(L"Tag");
  tcNode* s = t.Child(t.sense);
  tsMatch m;
  m.pNode = s;
  tApplyParserAction(t.doc.get(), t.entry, m, L"SetAttribute", {L"Tag", L"verb"});
  EXPECT_EQ(s->GetAttributeSByName(L"Tag"), L"verb");
  t.entry->SetEditFlags(t.entry->GetEditFlags() & ~ENTRYFLAG_CHANGED);
  tApplyParserAction(t.doc.get(), t.entry, m, L"setattribute", {L"Other", L"x"});
  EXPECT_FALSE(t.entry->HasChanged());
  // An element the structure lacks: nothing changes, but the document is
  // marked.
  t.doc->ClearDirty();
  tApplyParserAction(t.doc.get(), t.entry, m, L"insertchild", {L"0", L"Nowhere"});
  EXPECT_FALSE(t.entry->HasChanged());
  EXPECT_TRUE(t.doc->IsDirty());
}

TEST(ParserActions, RepeatingRuleStopsAtTheSafetyCount) {
  ParserTree t;
  t.Child(t.sense);
  ASSERT_TRUE(t.Load(L"root=Sense\naction:Sense=appendtextchild,x"));
  EXPECT_EQ(tApplyParserActionsToEntry(&t.filter, t.doc.get(), t.entry), 1000);
}

TEST(UsageExamples, InterchangeAndPatterns) {
  const auto s = tParseSarvioInterchange(
      L"<Sarvio><sentence>x &amp;lt; y<source>Book</source></sentence><sentence></sentence>"
      L"<sentence>&amp;amp;lt;</sentence></Sarvio>");
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].example, L"x < y");
  EXPECT_EQ(s[1].example, L"&lt;");  // doubly escaped: one level stays
  EXPECT_EQ(s[0].source, L"Book");
  EXPECT_TRUE(tParseSarvioInterchange(L"<Other/>").empty());
  EXPECT_TRUE(tParseSarvioInterchange(L"<Sarvio><sentence>a</Sarvio>").empty());
  const tsExtractedExample e = tExtractExample(L"the dog = der Hund", L"^(.*)=", L"=(.*)$");
  EXPECT_EQ(e.example, L"the dog");
  EXPECT_EQ(e.translation, L"der Hund");
}

}  // namespace

namespace {
TEST(SectionToolbar, IconSizeTable) {
  struct {
    int preference, level;
    const wchar_t* folder;
  } cases[] = {{16, 2, L"16"}, {32, 0, L"32"}, {0, 1, L"32"}, {0, 2, L"48"}, {0, 0, L"16"}, {24, 1, L"32"}};
  for (const auto& c : cases) EXPECT_EQ(tSectionToolbarSizeFolder(c.preference, c.level), c.folder);
  EXPECT_EQ(tSectionTools().size(), 9u);
}
}  // namespace

TEST(SnapshotDiffText, LineEndsAndPunctuation) {
  // Line ends alone make no difference; a full stop does unless stripped.
  EXPECT_EQ(tSnapshotDiffText("<p>x</p>\r\n<p>y</p>", false), tSnapshotDiffText("<p>x</p>\n<p>y</p>", false));
  EXPECT_EQ(tSnapshotDiffText("<p>x</p>\r<p>y</p>", false), tSnapshotDiffText("<p>x</p>\n<p>y</p>", false));
  EXPECT_NE(tSnapshotDiffText("a b.", false), tSnapshotDiffText("a b", false));
  for (const char* punct : {"a, b.", "a: b;", "a b\xE2\x89\x88"})
    EXPECT_EQ(tSnapshotDiffText(punct, true), tSnapshotDiffText("a b", true)) << punct;
}
