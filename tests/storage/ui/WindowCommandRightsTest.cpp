// The commands of a section window and its entry tree on a shared termbase
// take the user's rights, run by name through the registry as menus,
// scripts and the stress tester run them: the sample termbase in a SQLite
// database, anna (every right) and bob, whose rights anna sets in a session
// of her own (read-only; the English terms read-only; the English notes
// hidden). Each row of the table names a command, the user and what he
// gets: the command runs and changes the concept, or is greyed (its rule
// says no, nothing runs), or runs and refuses (nothing changes, he is told,
// a script hears false). A snapshot and its differences never show a
// field the user may not see, not even one hidden after the snapshot was
// taken.
#include <gtest/gtest.h>

#include <algorithm>
#include <cwctype>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/stopwatch.h>

#include "app/main/WindowServices.h"
#include "common/CommandRegistry.h"
#include "common/DocumentHelpers.h"
#include "editing/NodeMoves.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/io/SharedStorage.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/misc/Snapshots.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Users.h"
#include "fendcore/dtd/DTD.h"
#include "section/EntryListCells.h"
#include "fendcore/io/CheckoutController.h"
#include "app/privileges/MixedToolsTBX.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/Users.h"
#include "fendcore/render/Render.h"
#include "frame/ui/FrameTestFixture.h"
#include "frame/AppServices.h"
#include "frame/MenuPlan.h"
#include "frame/ui/ToolPlugins.h"
#include "common/Privileges.h"
#include "section/EntryActions.h"
#include "section/ui/LemmaTree.h"
#include "section/ui/Section.h"
#include "section/ui/SectionControls.h"
#include "section/ui/SectionSnapshots.h"
#include "section/ui/TreePointer.h"
#include "storage/ui/PgWindowSuite.h"
#include "storage/ui/SampleDatabaseWindow.h"
#include "support/TestSupport.h"
#include "support/WxTestEnvironment.h"

namespace {

// Who runs the command.
enum teWho { kAnna, kReadOnly, kTermReadOnly, kNoteHidden, kNoExport };
const char* const kWhoNames[] = {"anna (every right)", "bob (read-only)", "bob (English terms read-only)",
                                 "bob (English notes hidden)", "bob (no right to export)"};

// What he gets.
enum teGets {
  kChanged,  // it ran and changed the concept
  kRan,      // it ran and changed nothing of the concept
  kGreyed,   // its rule said no: nothing ran, nothing changed
  kRefused,  // it refused (its rule said no, or it ran and refused):
             // nothing changed, he was told why
};

// The concept, its children in order with their fields' values.
std::wstring Dump(const tcNode* n) {
  std::wstring out = n->GetElement() ? n->GetElementName() : L"#text";
  if (const tcElement* e = n->GetElement())
    for (int i = 0; i < e->GetNumAttributes(); ++i)
      if (n->HasAttribute(e->GetAttribute(i)))
        out += L" " + e->GetAttribute(i)->GetName() + L"=" + n->GetAttributeS(e->GetAttribute(i));
  out += L"(";
  for (const tcNode* c : n->GetChildren()) out += Dump(c) + L",";
  return out + L")";
}

tcNode* Child(tcEntry* e, const wchar_t* element) {
  for (tcNode* c : e->GetChildren())
    if (c->GetElement() && c->GetElementName() == element) return c;
  return nullptr;
}

class WindowCommandRights : public FrameTestFixture {
 public:  // the table's rows make ready through it
  // The database for the user, with his rights set by anna, open in the
  // window, showing the first concept whose English term has a note; its
  // English, German and French lines.
  // The data source of a new database of that name.
  virtual std::wstring DataSource(const std::wstring& name) {
    return L"Driver=SQLite3;Database=" + m_dir.wpath() + L"/" + name + L".sqlite";
  }
  CSection* Open(teWho who, const std::wstring& name) {
    const std::wstring ds = DataSource(name);
    m_ds = ds;
    WriteSampleDatabase(ds);
    if (::testing::Test::HasFatalFailure()) return nullptr;
    if (who == kReadOnly) SetRightsOf(ds, L"bob", {PRIV_ADDENTRIES, PRIV_EDITENTRIES, PRIV_DELETEENTRIES}, false);
    if (who == kTermReadOnly) SetFieldRightOf(ds, L"bob", L"English", L"Term", ATTRRIGHT_SHOW);
    if (who == kNoteHidden) SetFieldRightOf(ds, L"bob", L"English", L"Note", 0);
    if (who == kNoExport) SetRightsOf(ds, L"bob", {PRIV_EXPORT}, false);
    if (::testing::Test::HasFatalFailure()) return nullptr;
    CSection* w = OpenDatabaseWindow(frame, ds, who == kAnna ? L"anna:secret" : L"bob:pw");
    if (!w) return nullptr;
    EXPECT_TRUE(w->Tree().IsShown()) << "the tree shows";
    return ShowConceptWithNote(w) ? w : nullptr;
  }
  bool ShowConceptWithNote(CSection* w) {
    m_window = w;
    m_entry = nullptr;
    for (int row = 0; row < w->Model().List().NumRows() && !m_entry; ++row) {
      w->Model().Selection().SelectRow(row, true);
      tcEntry* e = w->Model().Selection().SelectedEntry();
      tcNode* english = e ? Child(e, L"English") : nullptr;
      // The note read as it is stored: bob's window holds it, hidden or not.
      if (english && !english->GetAttributeSByName(L"Note").empty() && Child(e, L"German") && Child(e, L"French"))
        m_entry = e;
    }
    EXPECT_TRUE(m_entry) << "no concept with an English note";
    if (!m_entry) return false;
    m_note = Child(m_entry, L"English")->GetAttributeSByName(L"Note");
    m_tree = tShownEntryTree(w);
    EXPECT_TRUE(m_tree);
    return m_tree != nullptr;
  }
  tcNode* Line(const wchar_t* element) { return Child(m_entry, element); }
  // The database of that name open for bob while he sees every field, on
  // the concept with an English note.
  CSection* OpenForBobSeeingAll(const std::wstring& name) {
    CSection* w = Open(kAnna, name);
    if (!w) return nullptr;
    w->GetDocument()->ClearDirty();
    EXPECT_TRUE(frame->Documents().TryCloseCurrentDocument());
    w = OpenDatabaseWindow(frame, m_ds, L"bob:pw");
    return w && ShowConceptWithNote(w) ? w : nullptr;
  }
  // anna hides the English notes from bob in her session, and his window's
  // poll brings it (false, with a failure, where it does not).
  bool HideTheNoteFromBob(CSection* w) {
    SetFieldRightOf(m_ds, L"bob", L"English", L"Note", 0);
    if (::testing::Test::HasFatalFailure()) return false;
    tiSharedStorage* shared = tSharedStorage(tApp()->GetCurrentIO());
    EXPECT_TRUE(shared && shared->IOUpdate()) << "the window's poll";
    const tcElement* english = Line(L"English")->GetElement();
    const bool hidden = uitest::PumpUntil(
        [&] { return tFieldHiddenFromUser(w->GetDocument(), english, english->FindAttributeByName(L"Note")); }, 5000);
    EXPECT_TRUE(hidden) << "the note hidden from bob after the poll";
    wxTheApp->ProcessIdle();
    return hidden;
  }
  // A synonym of the language's first term line, right after it, as the
  // concept holds it in memory (the row's cleaning removes it again).
  tcNode* AddSynonym(const wchar_t* language) {
    tcNode* first = Line(language);
    tcDocument* doc = m_entry->GetDoc();
    const tcElement* element = first->GetElement();
    tcNode* synonym = doc->AllocateElementByID(element->GetID());
    synonym->SetAttributeS(element->FindAttributeByName(L"Term"), L"synonym");
    m_entry->InsertChild(synonym, first->FindOurIndex() + 1);
    m_added.push_back(synonym);
    m_window->Tree().RecreateLemmaTree();
    m_tree = tShownEntryTree(m_window);
    m_tree->ThawNow();
    return synonym;
  }
  void RemoveAdded() {
    for (tcNode* n : m_added)
      if (n->GetParent()) {
        n->GetParent()->RemoveChild(n);
        m_entry->GetDoc()->DeleteTreeFromMem(n);
      }
    m_added.clear();
  }
  void Select(tcNode* n) {
    ASSERT_TRUE(m_tree->SelectNode(n));
    m_tree->ThawNow();
  }
  bool Told() const { return !services->messages->shown.empty(); }
  // The English note's longest word: what stands for the note in a copy,
  // whatever the copy escapes.
  std::wstring NotesLongestWord() const {
    std::wstring word, longest;
    for (const wchar_t ch : m_note + L" ") {
      if (iswalnum(ch)) {
        word += ch;
        continue;
      }
      if (word.size() > longest.size()) longest = word;
      word.clear();
    }
    return longest;
  }
  // Each command of the table by each user (below).
  void RunTheTable();

  std::wstring m_ds;
  CSection* m_window = nullptr;
  std::vector<tcNode*> m_added;
  tcEntry* m_entry = nullptr;
  CLemmaTree* m_tree = nullptr;
  std::wstring m_note;
};

struct tsRow {
  const char* command;
  // Makes ready what it acts on (selects the row, tags or cuts a node).
  std::function<void(WindowCommandRights&)> prepare;
  teGets gets[4];  // by teWho
  // What a refusal tells whoever runs it (null: his account, or the field).
  const wchar_t* why = nullptr;
};

void WindowCommandRights::RunTheTable() {
  using F = WindowCommandRights;
  const tsRow rows[] = {
      // A term line moved past a synonym of its language: the line of a
      // field the user may not edit stays where it is. A cut, paste or move
      // his rights refuse is greyed in the row's menu; run by name it tells
      // him why.
      {"tree.node.move_down",
       [](F& f) {
         f.AddSynonym(L"English");
         f.Select(f.Line(L"English"));
       },
       {kChanged, kRefused, kRefused, kRefused}},
      {"tree.node.move_up", [](F& f) { f.Select(f.AddSynonym(L"German")); }, {kChanged, kRefused, kChanged, kChanged}},
      // The first line goes no higher, whatever his rights: he is told so,
      // not that his account may not edit it.
      {"tree.node.move_up", [](F& f) { f.Select(f.m_entry->GetChild(0)); }, {kRefused, kRefused, kRefused, kRefused},
       L"The node was not moved: it is already the first."},
      {"tree.node.move_down", [](F& f) { f.Select(f.m_entry->GetChild(f.m_entry->GetNumChildren() - 1)); },
       {kRefused, kRefused, kRefused, kRefused}, L"The node was not moved: it is already the last."},
      // Cut marks the line for a move; paste moves the cut one.
      {"tree.node.cut", [](F& f) { f.Select(f.Line(L"English")); }, {kRan, kRefused, kRefused, kRefused}},
      {"tree.node.cut", [](F& f) { f.Select(f.Line(L"French")); }, {kRan, kRefused, kRan, kRan}},
      {"tree.node.paste_after",
       [](F& f) {
         tSetNodeClipboard(f.m_entry->GetDoc(), f.Line(L"English"), kNodeClipCut);
         f.Select(f.Line(L"French"));
       },
       {kChanged, kRefused, kRefused, kRefused}},
      {"tree.node.paste_after",
       [](F& f) {
         tSetNodeClipboard(f.m_entry->GetDoc(), f.Line(L"French"), kNodeClipCut);
         f.Select(f.Line(L"German"));
       },
       {kChanged, kRefused, kChanged, kChanged}},
      // Tagged lines moved after the selected one: greyed for bob
      // read-only, and run anyway he is told why.
      {"tree.tag.paste_after",
       [](F& f) {
         f.m_tree->TagNode(f.Line(L"English"));
         f.Select(f.Line(L"French"));
       },
       {kChanged, kRefused, kRefused, kRefused}},
      {"tree.tag.paste_as_children",
       [](F& f) {
         f.m_tree->TagNode(f.Line(L"German"));
         f.Select(f.Line(L"English"));
       },
       {kChanged, kRefused, kRefused, kRefused}},
      // Nothing tagged: greyed, and nothing to tell but to bob read-only,
      // who may not move anything.
      {"tree.tag.paste_after", [](F& f) { f.Select(f.Line(L"French")); }, {kGreyed, kRefused, kGreyed, kGreyed}},
      // A check-out holds the entry for its user's edits.
      {"section.checkout_entry", [](F&) {}, {kRan, kRefused, kRan, kRan}},
  };
  for (const teWho who : {kAnna, kReadOnly, kTermReadOnly, kNoteHidden}) {
    SCOPED_TRACE(kWhoNames[who]);
    CSection* w = Open(who, L"rights_" + std::to_wstring(who));
    ASSERT_TRUE(w);
    tcDocument* doc = w->GetDocument();
    for (const tsRow& row : rows) {
      SCOPED_TRACE(row.command);
      w->Model().Selection().SelectEntry(m_entry->GetID(), true);
      m_tree = tShownEntryTree(w);
      ASSERT_TRUE(m_tree);
      const std::wstring stored = Dump(m_entry);
      row.prepare(*this);
      if (HasFatalFailure()) return;
      const std::wstring before = Dump(m_entry);
      doc->ClearDirty();
      services->messages->shown.clear();
      const teCommandRun run = tCommands().Run(std::string(row.command));
      m_tree->ThawNow();
      wxTheApp->ProcessIdle();
      const teGets gets = row.gets[who];
      const teCommandRun expected =
          gets == kGreyed ? teCommandRun::NotEnabled : gets == kRefused ? teCommandRun::Refused : teCommandRun::Ran;
      EXPECT_EQ(static_cast<int>(expected), static_cast<int>(run));
      EXPECT_EQ(gets == kChanged, Dump(m_entry) != before) << tToUTF8(Dump(m_entry));
      EXPECT_EQ(gets == kChanged, doc->IsDirty());
      EXPECT_EQ(gets == kRefused, Told()) << (Told() ? tToUTF8(services->messages->shown[0].text) : "");
      // He is told why: his account, or the field it holds.
      const wchar_t* const kWhy[] = {L"", L"your user account may not edit entries.", L"English/Term", L"English/Note"};
      if (Told()) EXPECT_NE(std::wstring::npos, services->messages->shown[0].text.find(row.why ? row.why : kWhy[who]))
          << tToUTF8(services->messages->shown[0].text);
      // The window back as the next row expects it: the concept as it is
      // stored, nothing tagged or cut.
      m_tree = tShownEntryTree(w);
      m_tree->RunRowCommand(teTreeRowCommand::ClearNodeTags, wxTreeItemId());
      tSetNodeClipboard(doc, nullptr, 0);
      if (gets != kChanged) {
        RemoveAdded();
        w->Tree().RecreateLemmaTree();
        m_tree = tShownEntryTree(w);
        EXPECT_EQ(stored, Dump(m_entry)) << "as stored";
      } else {
        m_added.clear();
        // Opened again: the change was never saved.
        doc->ClearDirty();
        ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
        w = OpenDatabaseWindow(frame, m_ds, who == kAnna ? L"anna:secret" : L"bob:pw");
        ASSERT_TRUE(w && ShowConceptWithNote(w));
        EXPECT_EQ(stored, Dump(m_entry)) << "as stored";
        doc = w->GetDocument();
      }
    }
    doc->ClearDirty();
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  }
}

TEST_F(WindowCommandRights, EachCommandTakesTheUsersRights) { RunTheTable(); }

// The same on PostgreSQL: a private cluster shared by the suite's tests
// (tests/storage/PgServer.h), a database's tables of their own for each
// user's case.
class WindowCommandRightsOnPostgreSQL : public tPgWindowSuiteOf<WindowCommandRights> {
 protected:
  std::wstring DataSource(const std::wstring& name) override { return L"NomyraTest|" + name + L"_"; }
};

TEST_F(WindowCommandRightsOnPostgreSQL, EachCommandTakesTheUsersRights) { RunTheTable(); }

// The entry list's actions that move or rewrite the entries ("Move to
// other section", re-parsing, the regular expression replacement, ...) are
// greyed in its menu for bob read-only, as the Edit menu's edits are, and
// enabled for anna; the exports and tagging stay enabled for both. bob's
// run of one chosen anyway is refused with the reason and moves nothing.
// A termbase read from TBX and saved into a database by anna, opened in
// the window by anna and by bob, who may not see the terms: the entry
// list's rows show each concept's headword, kept as its first term, to
// anna alone, before the concept is read and after; bob's rows show none
// of them, nor does the tree of the concept he selects.
TEST_F(WindowCommandRights, ATBXTermbasesListShowsNoHeadwordKeptAsATermTheUserMayNotSee) {
  const std::wstring ds = DataSource(L"tbx_headwords");
  {
    tcDocument doc;
    ASSERT_NO_FATAL_FAILURE(privtest::ReadMixedToolsTBX(doc));
    ASSERT_NO_FATAL_FAILURE(privtest::AddAnnaAndBobWithoutTerms(doc));
    tcODBC out;
    out.AttachDoc(&doc);
    out.SetAuthCredentials(L"anna", L"secret");
    ASSERT_EQ(1, out.SaveAs(ds));
    out.DetachDoc();
  }
  const std::vector<std::wstring> headwords = {L"breakfast caf\u00e9", L"caf\u00e9 menu", L"lunch caf\u00e9"};
  for (const bool anna : {true, false}) {
    SCOPED_TRACE(anna ? "anna" : "bob");
    CSection* w = OpenDatabaseWindow(frame, ds, anna ? L"anna:secret" : L"bob:pw");
    ASSERT_TRUE(w);
    tcDocument* doc = w->GetDocument();
    tsEntryListCellContext cells;
    cells.doc = doc;
    cells.windowNode = doc->GetSection(0);
    cells.rows = &w->Model().List().Rows();
    cells.io = tDocumentIO(doc);
    cells.termbase = true;
    for (const bool read : {false, true}) {
      SCOPED_TRACE(read ? "read" : "listed");
      ASSERT_EQ((int)headwords.size(), w->Model().List().NumRows());
      if (read) w->Model().Selection().SelectRow(0, true);
      std::wstring rows;
      for (int i = 0; i < w->Model().List().NumRows(); ++i) rows += tEntryListCellText(cells, i, 0) + L"\n";
      for (const std::wstring& h : headwords) EXPECT_EQ(anna, rows.find(h) != std::wstring::npos) << tToUTF8(rows);
    }
    const tcEntry* selected = w->Model().Selection().SelectedEntry();
    ASSERT_TRUE(selected && selected->GetNumChildren() > 0) << "the first concept read";
    CLemmaTree* tree = tShownEntryTree(w);
    ASSERT_TRUE(tree);
    tree->ThawNow();
    const wxTreeItemId root = tree->FindItemForNode(const_cast<tcEntry*>(selected));
    ASSERT_TRUE(root.IsOk());
    const std::wstring label = tree->GetItemText(root).ToStdWstring();
    EXPECT_EQ(anna, label.find(headwords[0]) != std::wstring::npos) << tToUTF8(label);
    uitest::Screenshot(frame, anna ? "tbx-termbase-list-anna.png" : "tbx-termbase-list-bob.png", 800);
    doc->ClearDirty();
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  }
}

TEST_F(WindowCommandRights, TheEntryListGreysItsChangesOfTheEntriesForAReader) {
  for (const teWho who : {kAnna, kReadOnly}) {
    SCOPED_TRACE(kWhoNames[who]);
    CSection* w = Open(who, L"list_" + std::to_wstring(who));
    ASSERT_TRUE(w);
    EXPECT_EQ(who == kAnna, (tDocumentCommandRights(w->GetDocument()) & kRightEditEntries) != 0);
    int changes = 0, others = 0;
    for (const tsEntryListAction& a : EntryListActions(w)) {
      SCOPED_TRACE(a.label);
      // (A scope that holds no entry greys every action in it.)
      if (tActionChangesEntries(a.words[0])) {
        ++changes;
        EXPECT_EQ(who == kAnna && a.inScope, a.enabled) << "an action that changes the entries";
      } else if (tActionWritesEntriesOut(a.words[0]) || a.words[0] == L"Tag") {
        ++others;
        EXPECT_EQ(a.inScope, a.enabled) << "changes no entry";
      }
    }
    EXPECT_GE(changes, 20) << "five such actions in each scope's submenu";
    EXPECT_GE(others, 24);
    if (who == kReadOnly) {
      tcNode* section = m_entry->GetParent();
      services->messages->shown.clear();
      const teCommandRun run =
          tCommands().Run("section.change_entries", tsCommandArguments{L"MoveToSection", L"selected"}, true);
      EXPECT_EQ(static_cast<int>(teCommandRun::Refused), static_cast<int>(run));
      EXPECT_TRUE(Told()) << "refused without a word";
      EXPECT_EQ(section, m_entry->GetParent());
      EXPECT_FALSE(w->GetDocument()->IsDirty());
    }
    w->GetDocument()->ClearDirty();
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  }
}

// A line dropped onto another in the tree moves as the menus' moves do: for
// anna it goes, for bob read-only or with the English terms read-only the
// English line stays where it is and he is told.
TEST_F(WindowCommandRights, ALineDroppedInTheTreeTakesTheUsersRights) {
  const bool dragging = tInterfaceOptions().TreeViewDragAndDrop;
  tInterfaceOptions().TreeViewDragAndDrop = true;
  for (const auto& c : {std::make_pair(kAnna, kChanged), std::make_pair(kReadOnly, kRefused),
                        std::make_pair(kTermReadOnly, kRefused)}) {
    SCOPED_TRACE(kWhoNames[c.first]);
    CSection* w = Open(c.first, L"drop_" + std::to_wstring(c.first));
    ASSERT_TRUE(w);
    const std::wstring before = Dump(m_entry);
    services->messages->shown.clear();
    const bool dropped = m_tree->Pointer().DropNode(Line(L"English"), Line(L"French"));
    m_tree->ThawNow();
    EXPECT_EQ(c.second == kChanged, dropped);
    EXPECT_EQ(c.second == kChanged, Dump(m_entry) != before);
    EXPECT_EQ(c.second == kRefused, Told());
    w->GetDocument()->ClearDirty();
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  }
  tInterfaceOptions().TreeViewDragAndDrop = dragging;
}

// The snapshot of the concept and its differences to it (the menu's
// commands, the window's script methods) hold the English note for anna
// and not for bob, who may not see it; nor when anna hides it from him
// after his snapshot was taken: his window drops the snapshots it holds.
TEST_F(WindowCommandRights, ASnapshotAndItsDifferencesLeaveOutAFieldTheUserMayNotSee) {
  const auto diff = [&](CSection* w) {
    services->html->popups.clear();
    EXPECT_EQ(static_cast<int>(teCommandRun::Ran), static_cast<int>(tCommands().Run("section.create_snapshot")));
    EXPECT_EQ(static_cast<int>(teCommandRun::Ran), static_cast<int>(tCommands().Run("section.snapshots.diff_original")));
    return w->Snapshots().GetLastDiffPage();
  };
  for (const teWho who : {kAnna, kNoteHidden}) {
    SCOPED_TRACE(kWhoNames[who]);
    CSection* w = Open(who, L"snapshot_" + std::to_wstring(who));
    ASSERT_TRUE(w);
    ASSERT_FALSE(m_note.empty());
    const std::string page = diff(w);
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(who == kAnna, page.find(tToUTF8(m_note)) != std::string::npos);
    w->GetDocument()->ClearDirty();
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  }
  // bob sees the note when his snapshot is taken; anna then hides it.
  CSection* w = OpenForBobSeeingAll(L"snapshot_then_hidden");
  ASSERT_TRUE(w);
  ASSERT_NE(std::string::npos, diff(w).find(tToUTF8(m_note))) << "bob sees the note";
  ASSERT_TRUE(HideTheNoteFromBob(w));
  services->html->popups.clear();
  EXPECT_EQ(static_cast<int>(teCommandRun::Ran), static_cast<int>(tCommands().Run("section.snapshots.diff_original")));
  EXPECT_TRUE(services->html->popups.empty()) << "the old snapshot is gone";
  EXPECT_TRUE(w->Snapshots().GetLastDiffPage().empty());
  EXPECT_EQ(std::string::npos, diff(w).find(tToUTF8(m_note))) << "a new snapshot";
  w->GetDocument()->ClearDirty();
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
}

// A snapshot file shaped as an HTML export that anna, who sees the English
// notes, writes with the entries' IDs (a line of the concept's ID, a TAB and
// its page, the note in it), read by the window's command "Load HTML
// snapshots from file": for anna and for bob read-only, who sees every
// field, the concept's snapshot is the file's; for bob with the English
// notes hidden the command is greyed and, run anyway, tells him why, asks
// for no file and reads nothing. Snapshots bob read go once anna hides the
// note from him in her session.
TEST_F(WindowCommandRights, ASnapshotFileShowsNoFieldHiddenFromTheUser) {
  const auto load = [&]() {
    const std::wstring path = m_dir.wpath() + L"/anna-export.html";
    const std::wstring page = L"<div class=\"entry\"><span style=\"font-weight:bold\">" +
                              tEscapeHTML(tHeadwordShownToUser(m_entry)) + L"</span> <span style=\"font-style:italic\">" +
                              tEscapeHTML(m_note) + L"</span></div>";
    std::ofstream file(tToUTF8(path), std::ios::binary);
    file << "0\t<div>no entry</div>\n" << m_entry->GetID() << "\t" << tToUTF8(page) << "\n";
    file.close();
    services->files->answers.clear();
    services->files->kinds.clear();
    services->files->answers.push_back(path);
    services->messages->shown.clear();
    return tCommands().Run("section.load_snapshots");
  };
  const auto enabled = [] {
    const tsCommand* c = tCommands().Find(std::string("section.load_snapshots"));
    return c && tCommands().Enabled(*c);
  };
  const auto diff = [&](CSection* w) {
    services->html->popups.clear();
    EXPECT_EQ(static_cast<int>(teCommandRun::Ran), static_cast<int>(tCommands().Run("section.snapshots.diff_original")));
    return w->Snapshots().GetLastDiffPage();
  };
  const struct {
    teWho who;
    bool loads;
  } cases[] = {{kAnna, true}, {kReadOnly, true}, {kNoteHidden, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(kWhoNames[c.who]);
    CSection* w = Open(c.who, L"snapshot_file_" + std::to_wstring(c.who));
    ASSERT_TRUE(w);
    ASSERT_FALSE(m_note.empty());
    EXPECT_EQ(c.loads, enabled());
    const teCommandRun run = load();
    EXPECT_EQ(static_cast<int>(c.loads ? teCommandRun::Ran : teCommandRun::Refused), static_cast<int>(run));
    EXPECT_EQ(c.loads, !services->files->kinds.empty()) << "asked for the file";
    EXPECT_EQ(!c.loads, Told());
    if (Told())
      EXPECT_EQ(L"The snapshots were not loaded: the document holds fields your user account may not see, and a "
                L"snapshot file does not say which of its texts are theirs.",
                services->messages->shown[0].text);
    EXPECT_EQ(c.loads, w->Model().Marks().Snapshots().HaveSnapshot(m_entry->GetID()));
    EXPECT_EQ(c.loads, diff(w).find(tToUTF8(m_note)) != std::string::npos);
    w->GetDocument()->ClearDirty();
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  }
  // bob reads the file while he sees the note; anna then hides it.
  CSection* w = OpenForBobSeeingAll(L"snapshot_file_then_hidden");
  ASSERT_TRUE(w);
  ASSERT_EQ(static_cast<int>(teCommandRun::Ran), static_cast<int>(load()));
  ASSERT_NE(std::string::npos, diff(w).find(tToUTF8(m_note))) << "bob sees the note";
  ASSERT_TRUE(HideTheNoteFromBob(w));
  EXPECT_FALSE(w->Model().Marks().Snapshots().HaveSnapshot(m_entry->GetID())) << "the file's snapshot is gone";
  EXPECT_FALSE(enabled());
  EXPECT_EQ(static_cast<int>(teCommandRun::Refused), static_cast<int>(load()));
  EXPECT_FALSE(w->Model().Marks().Snapshots().HaveSnapshot(m_entry->GetID()));
  w->GetDocument()->ClearDirty();
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
}

}  // namespace

namespace {

// What the Edit menu's copies of the selected concept put on the clipboard
// holds the English note for anna and not for bob, who may not see it: the
// entry as text and as HTML leave it out, its XML (which would hold it
// whole) is refused and he is told.
// Each copy of the entry, its headword's and the copy of the entry list's
// rows take the right to export: for bob, who may not
// export, the rule greys it, and a run by name is refused with his
// clipboard left empty and the export's rights sentence told; anna copies.
TEST_F(WindowCommandRights, ACopyOfTheEntryTakesTheRightToExport) {
  const char* const copies[] = {"edit.copy_entry", "edit.copy_entry_html", "edit.copy_entry_xml",
                                "edit.copy_entry_list", "edit.copy_headword"};
  for (const teWho who : {kAnna, kNoExport}) {
    SCOPED_TRACE(kWhoNames[who]);
    CSection* w = Open(who, L"copy_export_" + std::to_wstring(who));
    ASSERT_TRUE(w);
    for (const char* c : copies) {
      SCOPED_TRACE(c);
      services->clipboard->text.clear();
      services->messages->shown.clear();
      const tsCommand* command = tCommands().Find(c);
      ASSERT_TRUE(command);
      EXPECT_EQ(who == kAnna, tCommands().Enabled(*command)) << "greyed without the right";
      const teCommandRun run = tCommands().RunAsProgram(c);
      if (who == kAnna) {
        EXPECT_EQ(static_cast<int>(teCommandRun::Ran), static_cast<int>(run));
        EXPECT_FALSE(services->clipboard->text.empty());
        continue;
      }
      EXPECT_NE(static_cast<int>(teCommandRun::Ran), static_cast<int>(run));
      EXPECT_TRUE(services->clipboard->text.empty()) << tToUTF8(services->clipboard->text);
      // The rights sentence of a refused export ("... may not export this
      // document"), as Export's own run by name tells it.
      std::wstring noRight = tPrivilegeRefusalText(PRIV_EXPORT);
      noRight.pop_back();
      bool told = false;
      for (const std::wstring& t : services->messages->Texts()) told = told || t.find(noRight) != std::wstring::npos;
      EXPECT_TRUE(told) << "bob is told he may not export";
    }
    w->GetDocument()->ClearDirty();
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  }
}

TEST_F(WindowCommandRights, ACopyOfTheEntryLeavesOutAFieldTheUserMayNotSee) {
  const struct {
    const char* command;
    bool refusedToBob;
  } copies[] = {{"edit.copy_entry", false}, {"edit.copy_entry_html", false}, {"edit.copy_entry_xml", true}};
  for (const teWho who : {kAnna, kNoteHidden}) {
    SCOPED_TRACE(kWhoNames[who]);
    CSection* w = Open(who, L"copy_" + std::to_wstring(who));
    ASSERT_TRUE(w);
    for (const auto& c : copies) {
      SCOPED_TRACE(c.command);
      services->clipboard->text.clear();
      services->messages->shown.clear();
      EXPECT_EQ(static_cast<int>(teCommandRun::Ran), static_cast<int>(tCommands().Run(std::string(c.command))));
      const std::wstring& copied = services->clipboard->text;
      const bool refused = who == kNoteHidden && c.refusedToBob;
      EXPECT_EQ(refused, copied.empty());
      EXPECT_EQ(refused, Told());
      const std::wstring longest = NotesLongestWord();
      ASSERT_GE(longest.size(), 4u) << tToUTF8(m_note);
      EXPECT_EQ(who == kAnna, copied.find(longest) != std::wstring::npos) << tToUTF8(copied);
    }
    w->GetDocument()->ClearDirty();
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  }
}

// Tools > Copy entry as JSON (structured), run by its English name as a
// script or the command line runs it: anna's copy holds the entry's English
// note; bob, who may not export, copies nothing and is told why; bob, who
// may not see the note, copies the entry without it.
TEST_F(WindowCommandRights, TheJSONCopyOfTheEntryKeepsToTheUsersRights) {
  tRegisterToolPlugins();
  for (const teWho who : {kAnna, kNoExport, kNoteHidden}) {
    SCOPED_TRACE(kWhoNames[who]);
    CSection* w = Open(who, L"json_copy_" + std::to_wstring(who));
    ASSERT_TRUE(w);
    services->clipboard->text.clear();
    services->messages->shown.clear();
    tRunToolPluginByName(L"Copy entry as JSON (structured)");
    const std::wstring copied = services->clipboard->text;
    ASSERT_FALSE(m_note.empty());
    EXPECT_EQ(who == kNoExport, copied.empty()) << tToUTF8(copied.substr(0, 200));
    EXPECT_EQ(who == kNoExport, Told());
    const std::wstring longest = NotesLongestWord();
    ASSERT_GE(longest.size(), 4u) << tToUTF8(m_note);
    EXPECT_EQ(who == kAnna, copied.find(longest) != std::wstring::npos) << tToUTF8(copied.substr(0, 400));
    if (who == kNoteHidden) EXPECT_NE(std::wstring::npos, copied.find(L"\"English\"")) << "the rest of the entry";
    w->GetDocument()->ClearDirty();
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  }
  tUnregisterToolPlugins();
}

}  // namespace

namespace {

// A refusal as the user sees it, in the program's message box, with its
// warning title, and the concept as it was: a tagged move by bob, his
// English terms read-only (the box names the field), and anna's move up of
// the concept's first line (the box says it is already the first), each
// run by name as a script runs it.
TEST_F(WindowCommandRights, ARefusalTellsTheUserInAMessageBox) {
  const struct {
    teWho who;
    const char* command;
    std::function<void(WindowCommandRights&)> prepare;
    const char* shot;
  } cases[] = {
      {kTermReadOnly, "tree.tag.paste_after",
       [](WindowCommandRights& f) {
         f.m_tree->TagNode(f.Line(L"English"));
         f.Select(f.Line(L"French"));
       },
       "tagged_move_refused.png"},
      {kAnna, "tree.node.move_up", [](WindowCommandRights& f) { f.Select(f.m_entry->GetChild(0)); },
       "move_up_of_the_first_refused.png"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    CSection* w = Open(c.who, std::wstring(L"refusal_box_") + std::to_wstring(c.who));
    ASSERT_TRUE(w);
    const std::wstring before = Dump(m_entry);
    c.prepare(*this);
    tcScopedServices real(WithRealMessageBoxes());
    tApp()->SetNoUserInteraction(false);
    uitest::ModalAnswers answers({[&](wxDialog* d) {
      EXPECT_TRUE(uitest::PumpUntil([d] { return d->IsShownOnScreen(); }, 5000)) << "the message box did not show";
      uitest::Screenshot(d, c.shot, 500);
      d->EndModal(wxID_OK);
    }});
    EXPECT_FALSE(tDoCommand(wxString(c.command).ToStdWstring())) << "a script hears false";
    tApp()->SetNoUserInteraction(true);
    ASSERT_EQ(1u, answers.titles.size());
    EXPECT_EQ(g_LocEngine.FindTranslation("MESSAGETITLE_WARNING"), answers.titles[0].ToStdWstring());
    EXPECT_EQ(before, Dump(m_entry));
    m_tree->RunRowCommand(teTreeRowCommand::ClearNodeTags, wxTreeItemId());
    w->GetDocument()->ClearDirty();
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  }
}

}  // namespace
