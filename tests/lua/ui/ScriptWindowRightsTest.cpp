// The section window's script methods that change what a termbase stores,
// one table of method by user: each is refused where the window's own
// command is refused for the same user, the refusal told through the
// script's error (a method that is a menu command answers false, its user
// told once, as the command tells him), and nothing of it reaches the
// store. The users are bob's, in a window on the sample termbase kept in a
// SQLite database: a reader, an editor without the right to edit the
// structure, a user who may see but not edit English/Note, a user whose
// entry anna's own session holds, and a user with every right in a client
// of a document server that does not say what kind of document it serves
// (its entries read only whoever works in it), and a guest of a server
// that asks for a logon only to change entries, who gave none (the server
// takes no change without a session: his entries are read only too). Every other method of the
// window's class is judged here, one by one, as changing nothing stored.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/Modify.h"
#include "common/Privileges.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Users.h"
#include "fendcore/script/Binding.h"
#include "fendcore/script/Lua.h"
#include "lua/LuaAPI.h"
#include "lua/ScriptRun.h"
#include "lua/ui/LuaWindows.h"
#include "network/ui/ServedWindowFixture.h"
#include "section/ui/Section.h"
#include "storage/LoadFixture.h"
#include "storage/ui/SampleDatabaseWindow.h"
#include "support/TestSupport.h"
#include "support/WxTestEnvironment.h"

namespace {
const auto* const g_envScriptWindowRights = ::testing::AddGlobalTestEnvironment(new WxTestEnvironment);

// The script's names for the parts a call works on: the window w, the
// first listed entry e that holds an English node n and its Note field a.
const wchar_t kParts[] =
    L"local w = tFrameWindow():GetSelectedSectionWindow() local d = w:GetDocument()"
    L" local el = d:GetDTD():FindElementByName('English') local a = el:FindAttributeByName('Note')"
    L" local e, n for i = 0, w:GetNumLemmaListEntries() - 1 do"
    L" local x = w:GetLemmaListEntry(i) local m = x:GetNthDescendantOfElementType(el:GetID(), 0)"
    L" if m and not e then e, n = x, m end end\n";

enum teUser { kReader, kNoStructure, kNoField, kHeld, kServedUnknown, kGuest, kUsers };
const char* const kUserNames[kUsers] = {"a reader", "an editor without the structure right",
                                        "a user who may not edit English/Note", "a user whose entry anna holds",
                                        "a client of a server that does not say what it serves",
                                        "a guest of a server that asks for a logon only to change entries"};

// What a cell of the table expects: the call goes (null), or is refused
// with that text in the script's error; a command answers false instead
// and tells its user that text once.
struct tsMethod {
  const char* name;    // as the window's class declares it
  const wchar_t* call;  // on the parts above
  bool command;         // a menu command of the window's (a refusal
                        // before it runs raises, as the other methods')
  const wchar_t* refused[kUsers];
};

// The sentences, filled in once the entry is known: %held% (anna holds
// it), %unknown% (the served document's kind unsaid), %id% (its ID).
std::vector<tsMethod> Methods() {
  const wchar_t* noEdit = L"your user account may not edit entries";
  return {
      {"EntryNew",
       L"w:EntryNew('scripted')",
       false,
       {L"'EntryNew' refused: your user account may not add entries to this document", nullptr, nullptr, nullptr,
        L"'EntryNew' refused: %unknown%", L"'EntryNew' refused: %guest%"}},
      {"EntryDelete",
       L"w:EntryDelete(e, true)",
       false,
       {L"'EntryDelete' refused: your user account may not delete entries of this document", nullptr, nullptr,
        L"'EntryDelete' refused: %held%", L"'EntryDelete' refused: %unknown%", L"'EntryDelete' refused: %guest%"}},
      {"EntryDuplicate",
       L"w:SetSelectedEntry(e:GetID()) if not w:EntryDuplicate() then return 'false' end",
       true,
       {L"\"Duplicate entry\" was not run.", nullptr,
        L"'EntryDuplicate' refused: The entry was not duplicated: it holds the field English/Note, which your user "
        L"account may not edit.",
        nullptr, L"\"Duplicate entry\" was not run.", L"\"Duplicate entry\" was not run."}},
      {"LemmaToggleIncomplete",
       L"w:SetSelectedEntry(e:GetID()) if not w:LemmaToggleIncomplete() then return 'false' end",
       true,
       {L"\"Toggle incomplete\" was not run.", nullptr, nullptr, L"'LemmaToggleIncomplete' refused: %held%",
        L"\"Toggle incomplete\" was not run.", L"\"Toggle incomplete\" was not run."}},
      {"DoEdit_SetAttributeI",
       L"w:DoEdit_SetAttributeI(e, n, a, 7)",
       false,
       {noEdit, nullptr, L"modification of the field English/Note refused: your user account may not edit it",
        L"modification of entry %id% refused: %held%", L"modification of entry %id% refused: %unknown%",
        L"modification of entry %id% refused: %guest%"}},
      {"OnAttributeEdited",
       L"w:OnAttributeEdited(e, n, a)",
       false,
       {noEdit, nullptr, L"modification of the field English/Note refused: your user account may not edit it",
        L"modification of entry %id% refused: %held%", L"modification of entry %id% refused: %unknown%",
        L"modification of entry %id% refused: %guest%"}},
  };
}

// The window's other methods that may look like changes, each with why it
// changes nothing a store keeps (readers, by their names or const, are
// left out), or where its rights are tested.
const std::map<std::string, const char*> kJudged = {
    {"RefreshWindow", "redraws"},
    {"CopySelectedArticleToClipboard", "copies to the clipboard"},
    {"LemmaRestore", "the command gives the entry back as the store holds it"},
    {"EntryWebSearch", "opens a browser"},
    {"EntryWebImageSearch", "opens a browser"},
    {"EntryFirst", "moves the selection"},
    {"EntryPrevious", "moves the selection"},
    {"EntryNext", "moves the selection"},
    {"EntryLast", "moves the selection"},
    {"SelectNextTagged", "moves the selection"},
    {"InvertTagged", "the tags are the window's"},
    {"ViewTagged", "the tags are the window's"},
    {"SetFocusToAttributesWindow", "moves the focus"},
    {"SetFocusToAttribute", "moves the focus"},
    {"SetFocusToQuickSearch", "moves the focus"},
    {"ClearQuickSearch", "the search field is the window's"},
    {"ShowStatistics", "counts"},
    {"ShowDefaultPreviewPage", "shows"},
    {"OnLinkClicked", "a page link runs its declared command, with that command's rule"},
    {"OnNodeAdded", "shows a node the script added (the addition took its rights)"},
    {"ToggleTreeView", "shows"},
    {"RefreshEverything", "lists"},
    {"RebuildAttributes", "shows"},
    {"RefreshControls", "shows"},
    {"RefreshPreview", "shows"},
    {"PreviewRefreshEntry", "shows"},
    {"RecreateLemmaTree", "shows"},
    {"RecreateBilingualRefs", "lists the other section's matches"},
    {"UpdateLemmaListOnEntryChange", "lists"},
    {"SetSelectedEntry", "selects"},
    {"SetSelectedNode", "selects"},
    {"SetNodeSelection", "selects"},
    {"ApplySearchFilter", "filters the list"},
    {"SwapLemmasInList", "orders the list"},
    {"DoErrorCheck", "reports"},
    {"AddAndApplyUserFilter", "filters the list"},
    {"ApplyFilter", "filters the list"},
    {"DoResetFilter", "filters the list"},
    {"ApplySpecialFilter", "filters the list"},
    {"UnapplyFilterIfAny", "filters the list"},
    {"SelectFilterCondition", "filters the list"},
    {"SetFilterModes", "filters the list"},
    {"EnsureEntryInLemmaList", "lists"},
    {"SelectNextFilterMatch", "selects"},
    {"DoEdit_SetMultiListItem",
     "the pane's edit of a list field, by DoEdit_SetAttributeI's route "
     "(ScriptWindows.AWindowsEditsTakeItsOwnEntriesAndTheFieldRights; the sample has no list field on English)"},
    {"DoEdit_SetSingleListItem", "as DoEdit_SetMultiListItem"},
    {"OnAttributeEdited_CheckIfTEEdited", "lists the other section's matches"},
    {"OnAttributeEdited_CheckIfLemmaSignEdited",
     "a dictionary's headword check (a termbase's concepts have no headword field): "
     "TheWindowsHeadwordCheckIsAChangeOfTheEntry"},
    {"UpdateSectionUIIfEntryChanged", "shows the entry again after a refused edit"},
    {"DisplayHTML", "shows"},
    {"SelectBySearchString", "selects"},
    {"DoSearch", "searches"},
    {"DoSearchTag", "tags, the window's"},
    {"Tag", "tags, the window's"},
    {"TagRangeToSelectedEntry", "tags, the window's"},
    {"Untag", "tags, the window's"},
    {"ClearAllTags", "tags, the window's"},
    {"FilterTagged", "filters the list"},
    {"DoBold", "formats the text being typed in a field: the field's edit takes the rights when it is put in"},
    {"DoItalics", "as DoBold"},
    {"DoUnderline", "as DoBold"},
    {"AddExample",
     "the corpus page's add: ScriptWindows.AScriptsUsageExampleTakesTheRightToEditEntries, "
     "AScriptsUsageExampleIsRefusedALockedField, AUsageExampleIsNotAddedToAnEntryAnotherSessionHolds "
     "(the sample has no example type: a window given one in memory changes its structure)"},
};

// The methods of the section window's class that are no readers.
std::set<std::string> DeclaredWindowMethods() {
  std::istringstream decl(testsupport::ReadFile(NOMYRA_SOURCE_DIR "/lua/ui/decl/section.decl"));
  std::set<std::string> out;
  bool inClass = false;
  for (std::string line; std::getline(decl, line);) {
    if (line.rfind("class ", 0) == 0) {
      inClass = line == "class CSection";
      continue;
    }
    if (!inClass || line.empty() || !std::isalpha(static_cast<unsigned char>(line[0])) || line == "complete")
      continue;
    const std::string head = line.substr(0, line.find('|'));
    const std::string name = head.substr(0, head.find(' '));
    bool reads = head.find(" const") != std::string::npos;
    for (const char* prefix : {"Get", "Is"}) reads = reads || name.rfind(prefix, 0) == 0;
    if (!reads) out.insert(name);
  }
  return out;
}

std::wstring Filled(std::wstring text, const std::map<std::wstring, std::wstring>& with) {
  for (const auto& [key, value] : with)
    for (size_t at = text.find(key); at != std::wstring::npos; at = text.find(key, at + value.size()))
      text.replace(at, key.size(), value);
  return text;
}

class ScriptWindowRights : public tcServedWindowTest {
 protected:
  void SetUp() override {
    tcServedWindowTest::SetUp();
    static bool registered = [] {
      tAddLuaAPIExtension(tlRegisterWindowAPI);
      tInitLuaAPI();
      return true;
    }();
    (void)registered;
  }
  void TearDown() override {
    scripttest::Run(L"collectgarbage() collectgarbage()");
    m_silent.reset();
    tcServedWindowTest::TearDown();
    m_checkouts.reset();
    m_servedIO.DetachDoc();
  }

  // bob's window for the user: on the database, with his rights as the
  // user has them, or on a server that serves it without saying what.
  CSection* OpenFor(teUser user, const std::wstring& ds) {
    if (user == kServedUnknown || user == kGuest) {
      if (!m_silent) {
        EXPECT_TRUE(dbtest::OpenSession(m_servedIO, m_served, ds, L"anna", L"secret"));
        m_checkouts = std::make_unique<tcCheckoutControllerIO>(&m_served, &m_servedIO);
        Serve(&m_served);
        m_silent = tServerSilentOnItsKind(Port());
      }
      // A guest: the served document's user management off, so that the
      // server asks for a logon only to change entries, and none given
      // (the prompt declines).
      m_served.GetUserManager()->SetEnabled(user != kGuest);
      const std::wstring address = user == kGuest
                                       ? L"zvclient|http://127.0.0.1:" + std::to_wstring(Port()) + L"/jsonrpc/"
                                       : L"bob:pw?zvclient|" + tFromUTF8(m_silent->Base()) + L"/jsonrpc/";
      frame->Documents().OpenDocument(address, true, true);
      if (!uitest::PumpUntil([&] { return !frame->Documents().IsSetupPending(); }, 20000)) {
        ADD_FAILURE() << "the client window's setup did not end";
        return nullptr;
      }
      return dynamic_cast<CSection*>(frame->GetSectionWindowByIndex(0));
    }
    return OpenDatabaseWindow(frame, ds, L"bob:pw");
  }

  // The ID of the script's entry e (0: the parts are not all found).
  static uint32_t PartsEntryID() {
    if (scripttest::Run(std::wstring(kParts) + L"return (e and n and a) and 'found' or 'missing'") != L"found") return 0;
    return static_cast<uint32_t>(std::stoul(scripttest::Run(std::wstring(kParts) + L"return e:GetID()")));
  }
  // What the store holds of the entry and the section, as anna's own
  // session reads it.
  static std::wstring Stored(const std::wstring& ds, uint32_t id) {
    dbtest::tsUserSession reader(ds, L"anna", L"secret");
    tcEntry* e = reader.ok ? reader.Entry(id) : nullptr;
    bool gone = false;
    if (!e || !reader.io.LoadEntry(e, gone)) return std::wstring(L"(unread)");
    return std::to_wstring(reader.doc.GetSection(0)->GetNumEntries()) + L" " + e->GenerateXML(true, true, true);
  }
  // anna's session, holding the entry checked out.
  static std::unique_ptr<dbtest::tsUserSession> HeldByAnna(const std::wstring& ds, uint32_t id) {
    auto anna = std::make_unique<dbtest::tsUserSession>(ds, L"anna", L"secret");
    EXPECT_TRUE(anna->ok);
    tcCheckout status;
    teChangedStatus changed = CHANGED_NONE;
    EXPECT_TRUE(anna->ok && anna->io.RequestCheckout(anna->Entry(id), status, changed)) << "anna checks the entry out";
    return anna;
  }

  // After a refused call: bob's window as it was (windowKept), the entry
  // not marked changed, and a save (anna's hold then let go) leaves the
  // store as it was before.
  void ExpectKeptNothing(const std::wstring& ds, tcDocument* doc, uint32_t id, bool windowKept,
                         const std::wstring& before, std::unique_ptr<dbtest::tsUserSession>& anna) {
    EXPECT_TRUE(windowKept) << "the refused call changed bob's window";
    const tcEntry* e = tNodeCast<tcEntry>(doc->FindNodeInTree(id));
    EXPECT_TRUE(e && !e->HasChanged()) << "the refused call marked the entry changed";
    services->messages->shown.clear();
    scripttest::Run(L"tDoCommand('file.save')");
    anna.reset();
    EXPECT_EQ(before, Stored(ds, id)) << "the refused call reached the store";
  }

  tcDocument m_served;
  tcODBC m_servedIO;
  std::unique_ptr<tcCheckoutControllerIO> m_checkouts;
  std::unique_ptr<tcLoopbackServer> m_silent;
};

TEST_F(ScriptWindowRights, EveryWindowMethodThatChangesAnEntryIsRefusedWhereTheWindowRefusesIt) {
  const std::vector<tsMethod> methods = Methods();
  // Every declared method is in the table or judged.
  for (const std::string& name : DeclaredWindowMethods()) {
    bool placed = kJudged.count(name) != 0;
    for (const tsMethod& m : methods) placed = placed || name == m.name;
    EXPECT_TRUE(placed) << "CSection:" << name << " is neither in the table nor judged";
  }
  for (const auto& [name, why] : kJudged)
    EXPECT_TRUE(DeclaredWindowMethods().count(name)) << name << " is judged but not declared (" << why << ")";

  testsupport::TempDir dir;
  if (!dbtest::HaveSQLite(dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  const std::wstring ds = L"Driver=SQLite3;Database=" + dir.wpath() + L"/rights.sqlite";
  WriteSampleDatabase(ds);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_NO_FATAL_FAILURE(SetRightsOf(ds, L"bob", {PRIV_STRUCTURE}, false));

  for (int u = 0; u < kUsers; ++u) {
    const teUser user = static_cast<teUser>(u);
    SCOPED_TRACE(kUserNames[u]);
    // bob's rights for this user (he lacks the structure right in all).
    if (user == kReader) SetRightsOf(ds, L"bob", {PRIV_ADDENTRIES, PRIV_EDITENTRIES, PRIV_DELETEENTRIES}, false);
    if (user == kNoStructure) SetRightsOf(ds, L"bob", {PRIV_ADDENTRIES, PRIV_EDITENTRIES, PRIV_DELETEENTRIES}, true);
    if (user == kNoField) SetFieldRightOf(ds, L"bob", L"English", L"Note", ATTRRIGHT_SHOW);
    if (user == kHeld) SetFieldRightOf(ds, L"bob", L"English", L"Note", ATTRRIGHT_SHOW | ATTRRIGHT_EDIT);
    ASSERT_FALSE(HasFatalFailure());
    for (const tsMethod& m : methods) {
      SCOPED_TRACE(m.name);
      CSection* window = OpenFor(user, ds);
      ASSERT_NE(window, nullptr);
      tcDocument* doc = window->GetDocument();
      const uint32_t id = PartsEntryID();
      ASSERT_NE(0u, id) << "the window lists no entry with an English node";
      const tcEntry* entry = tNodeCast<tcEntry>(doc->FindNodeInTree(id));
      ASSERT_NE(entry, nullptr);
      const std::wstring name = tEntryNameForUser(entry);
      const std::wstring before = Stored(ds, id);
      ASSERT_NE(L"(unread)", before);
      std::unique_ptr<dbtest::tsUserSession> anna;
      const std::map<std::wstring, std::wstring> fill = {{L"%id%", std::to_wstring(id)},
                                                         {L"%held%", L"\u201C" + name + L"\u201D is checked out by anna"},
                                                         {L"%unknown%", loc::Tr("CLIENT_SERVED_KIND_UNKNOWN")},
                                                         {L"%guest%", loc::Tr("CLIENT_GUEST_CHANGES_NO_ENTRY")}};
      if (user == kHeld) ASSERT_NO_FATAL_FAILURE(anna = HeldByAnna(ds, id));
      // What bob's window holds of the sections and the entry.
      const auto inWindow = [&] {
        std::wstring text;
        for (int i = 0; i < doc->GetNumSections(); ++i)
          text += std::to_wstring(doc->GetSection(i)->GetNumEntries()) + L";";
        const tcNode* e = doc->FindNodeInTree(id);
        return text + (e ? e->GenerateXML(true, true, true) : L"(gone)");
      };
      const std::wstring held = inWindow();
      services->messages->shown.clear();
      const std::wstring outcome = scripttest::Outcome(std::wstring(kParts) + m.call + L" return 'ran'");
      const std::vector<std::wstring> shown = services->messages->Texts();
      if (!m.refused[u]) {
        EXPECT_EQ(L"ran", outcome) << "refused: " << tToUTF8(outcome);
        for (const auto& t : shown) ADD_FAILURE() << "told: " << tToUTF8(t);
        EXPECT_TRUE(doc->IsDirty()) << "the call changed nothing";
      } else {
        const std::wstring told = Filled(m.refused[u], fill);
        if (m.command && told.rfind(L"'", 0) != 0) {
          EXPECT_EQ(L"false", outcome);
          ASSERT_EQ(1u, shown.size()) << "the refusal is told once";
          EXPECT_NE(std::wstring::npos, shown[0].find(told)) << tToUTF8(shown[0]);
        } else {
          EXPECT_EQ(0u, outcome.find(L"error: ")) << "not refused: " << tToUTF8(outcome);
          EXPECT_NE(std::wstring::npos, outcome.find(told)) << tToUTF8(outcome) << "\nnot: " << tToUTF8(told);
          for (const auto& t : shown) ADD_FAILURE() << "told beside the script's error: " << tToUTF8(t);
        }
        ExpectKeptNothing(ds, doc, id, held == inWindow(), before, anna);
      }
      anna.reset();
      doc->ClearDirty();
      ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
    }
  }
}

// The window's other menu commands that change an entry, for the users
// they refuse: each answers false, its user told once that his rights
// keep it from running, never true, and neither bob's window nor the
// store changes. The selected entry stands marked changed where the
// command asks for that (Restore entry), so nothing but the user keeps a
// command from running: the editor who may edit entries runs every one of
// them in the same place, which shows that a refusal seen for another
// user is his own. Restore entry gives the entry back as the store holds
// it, which changes nothing stored: it runs for the user whose entry anna
// holds too.
TEST_F(ScriptWindowRights, TheWindowsOtherEditingCommandsNeverAnswerTrueForARefusedUser) {
  testsupport::TempDir dir;
  if (!dbtest::HaveSQLite(dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  const std::wstring ds = L"Driver=SQLite3;Database=" + dir.wpath() + L"/commands.sqlite";
  WriteSampleDatabase(ds);
  ASSERT_FALSE(HasFatalFailure());
  const std::wstring noEdit = L"Your user account may not edit entries of this document: ";
  const struct {
    const char* method;
    bool changedFirst;  // the command runs for a changed entry only
    // The users it is called for: what each is told ("" where it runs).
    std::map<teUser, std::wstring> told;
  } cases[] = {
      {"LemmaRestore",
       true,
       {{kNoStructure, L""},
        {kReader, noEdit + L"\"Restore entry\" was not run."},
        {kHeld, L""},
        {kServedUnknown, noEdit + L"\"Restore entry\" was not run."}}},
      {"DoBold",
       false,
       {{kNoStructure, L""},
        {kReader, noEdit + L"\"Bold\" was not run."},
        {kServedUnknown, noEdit + L"\"Bold\" was not run."}}},
      {"DoItalics",
       false,
       {{kNoStructure, L""},
        {kReader, noEdit + L"\"Italic\" was not run."},
        {kServedUnknown, noEdit + L"\"Italic\" was not run."}}},
      {"DoUnderline",
       false,
       {{kNoStructure, L""},
        {kReader, noEdit + L"\"Underline\" was not run."},
        {kServedUnknown, noEdit + L"\"Underline\" was not run."}}},
  };
  for (teUser user : {kNoStructure, kReader, kHeld, kServedUnknown}) {
    SCOPED_TRACE(kUserNames[user]);
    ASSERT_NO_FATAL_FAILURE(
        SetRightsOf(ds, L"bob", {PRIV_ADDENTRIES, PRIV_EDITENTRIES, PRIV_DELETEENTRIES}, user != kReader));
    for (const auto& c : cases) {
      const auto told = c.told.find(user);
      if (told == c.told.end()) continue;
      const bool refused = !told->second.empty();
      SCOPED_TRACE(c.method);
      CSection* window = OpenFor(user, ds);
      ASSERT_NE(window, nullptr);
      tcDocument* doc = window->GetDocument();
      const uint32_t id = PartsEntryID();
      ASSERT_NE(0u, id) << "the window lists no entry with an English node";
      const std::wstring before = Stored(ds, id);
      ASSERT_NE(L"(unread)", before);
      std::unique_ptr<dbtest::tsUserSession> anna;
      if (user == kHeld) ASSERT_NO_FATAL_FAILURE(anna = HeldByAnna(ds, id));
      ASSERT_EQ(L"", scripttest::Outcome(std::wstring(kParts) + L"w:SetSelectedEntry(e:GetID())"));
      const auto entry = [&] { return tNodeCast<tcEntry>(doc->FindNodeInTree(id)); };
      ASSERT_NE(entry(), nullptr);
      if (c.changedFirst) entry()->SetChanged(true, false);
      const auto inWindow = [&] {
        const tcNode* e = doc->FindNodeInTree(id);
        return std::to_wstring(doc->GetSection(0)->GetNumEntries()) + L";" +
               (e ? e->GenerateXML(true, true, true) : L"(gone)");
      };
      const std::wstring held = inWindow();
      services->messages->shown.clear();
      const std::wstring outcome = scripttest::Outcome(std::wstring(kParts) + L"return tostring(w:" +
                                                       tFromUTF8(c.method) + L"())");
      const std::vector<std::wstring> shown = services->messages->Texts();
      if (refused) {
        EXPECT_EQ(L"false", outcome) << "a refused user's call answered " << tToUTF8(outcome);
        EXPECT_EQ(std::vector<std::wstring>{told->second}, shown) << "the user is told why, once";
      } else {
        EXPECT_EQ(L"true", outcome) << "the call did not run";
        for (const auto& t : shown) ADD_FAILURE() << "the user was told: " << tToUTF8(t);
      }
      // A refused Restore entry leaves the entry marked changed; one that
      // ran gave it back as stored.
      tcEntry* after = entry();
      ASSERT_NE(after, nullptr);
      EXPECT_EQ(c.changedFirst && refused, after->HasChanged()) << "the entry's changed mark after the call";
      after->ClearEditedFlags();
      ExpectKeptNothing(ds, doc, id, held == inWindow(), before, anna);
      anna.reset();
      doc->ClearDirty();
      ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
    }
  }
}

}  // namespace

namespace {

// The window's check of a dictionary entry's headword field, by which a
// script tells it that it edited the headword (the window renumbers the
// entry's homonyms, and the entry is saved): a change of the entry, asked
// for as any script's change of it. On the storage tests' dictionary
// (entry 100 "bank", a homonym of 101): bob, who may not edit entries, is
// refused, and so is he where anna's own session holds the entry; given
// the right and the entry free, it goes. A refused call leaves both
// homonyms as they were, unchanged.
TEST_F(ScriptWindowRights, TheWindowsHeadwordCheckIsAChangeOfTheEntry) {
  testsupport::TempDir dir;
  if (!dbtest::HaveSQLite(dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  const std::wstring ds = L"Driver=SQLite3;Database=" + dir.wpath() + L"/headwords.sqlite";
  ASSERT_NO_FATAL_FAILURE(dbtest::WriteFixture(ds));
  const wchar_t select[] = L"tFrameWindow():GetSelectedSectionWindow():SetSelectedEntry(100)";
  const wchar_t call[] =
      L"local w = tFrameWindow():GetSelectedSectionWindow() local e = w:GetSelectedEntry()"
      L" w:OnAttributeEdited_CheckIfLemmaSignEdited(e, e:GetElement():FindAttributeByID(1)) return 'ran'";
  const struct {
    const char* who;
    bool mayEdit;
    bool held;
    const wchar_t* refused;  // null: it goes
  } cases[] = {
      {"a user who may not edit entries", false, false,
       L"modification of entry 100 refused: your user account may not edit entries of this document"},
      {"a user whose entry anna holds", true, true, L"modification of entry 100 refused: \u201Cbank\u201D is checked out by anna"},
      {"a user who may edit entries", true, false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.who);
    ASSERT_NO_FATAL_FAILURE(SetRightsOf(ds, L"bob", {PRIV_EDITENTRIES}, c.mayEdit));
    std::unique_ptr<dbtest::tsUserSession> anna;
    if (c.held) {
      anna = std::make_unique<dbtest::tsUserSession>(ds, L"anna", L"secret");
      ASSERT_TRUE(anna->ok);
      tcCheckout status;
      teChangedStatus changed = CHANGED_NONE;
      ASSERT_TRUE(anna->io.RequestCheckout(anna->Entry(100), status, changed)) << "anna checks \"bank\" out";
    }
    CSection* window = OpenDatabaseWindow(frame, ds, L"bob:pw");
    ASSERT_NE(window, nullptr);
    tcDocument* doc = window->GetDocument();
    const auto homonyms = [&] {
      std::wstring text;
      for (uint32_t id : {100u, 101u}) {
        const tcEntry* e = tNodeCast<tcEntry>(doc->FindNodeInTree(id));
        text += e ? e->GenerateXML(true, true, true) + (e->HasChanged() ? L" changed\n" : L"\n") : L"(gone)\n";
      }
      return text;
    };
    // (selected, the entry is read whole)
    ASSERT_EQ(L"", scripttest::Outcome(select));
    ASSERT_NE(nullptr, window->Model().Selection().SelectedEntry());
    doc->ClearDirty();
    const std::wstring before = homonyms();
    services->messages->shown.clear();
    const std::wstring outcome = scripttest::Outcome(call);
    for (const auto& t : services->messages->Texts()) ADD_FAILURE() << "told: " << tToUTF8(t);
    if (!c.refused) {
      EXPECT_EQ(L"ran", outcome);
    } else {
      EXPECT_EQ(0u, outcome.find(L"error: ")) << "not refused: " << tToUTF8(outcome);
      EXPECT_NE(std::wstring::npos, outcome.find(c.refused)) << tToUTF8(outcome);
      EXPECT_EQ(before, homonyms()) << "the refused call changed the homonyms";
      EXPECT_FALSE(doc->IsDirty());
    }
    doc->ClearDirty();
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  }
}

}  // namespace
