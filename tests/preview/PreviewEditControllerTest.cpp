#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Events.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/DTDEdit.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/Users.h"
#include "fendcore/render/Render.h"
#include "preview/PreviewEditController.h"

namespace {

// The page: scripts are recorded, queries answered from a table by script
// name, host functions kept so that tests can call them as the page would.
struct FakePage : tcPreviewEditPage {
  std::vector<std::string> scripts;  // names
  // A query without an entry here yields an empty string, so a test has to fill in only the
  // answers that its path depends on.
  std::map<std::string, std::wstring> answers;
  std::map<std::wstring, std::function<void(const std::vector<std::wstring>&)>> host;
  // The answer to RequestModify. With false the controller has to leave the document as it is and
  // report the edit as refused.
  bool allow = true;
  std::wstring clipHTML, clipText;
  // The row that PopupList reports as picked. It has to be set before a list value is activated;
  // -1 is no row at all.
  int chosen = -1;
  std::vector<std::wstring> listItems;
  std::vector<bool> listChecks;
  int menus = 0, deferred = 0;

  void RunScript(const std::wstring&, const char* name) override { scripts.push_back(name); }
  std::wstring RunScriptResult(const std::wstring&, const char* name) override {
    auto it = answers.find(name);
    return it == answers.end() ? std::wstring() : it->second;
  }
  bool RegisterHostFunction(const std::wstring& name,
                            std::function<void(const std::vector<std::wstring>&)> fn) override {
    host[name] = fn;
    return true;
  }
  bool RequestModify(tcEntry*) override { return allow; }
  std::vector<std::wstring> warnings;
  void Warn(const std::wstring& text) override { warnings.push_back(text); }
  bool ReadClipboard(std::wstring& html, std::wstring& text) override {
    html = clipHTML;
    text = clipText;
    return true;
  }
  int PopupList(const std::vector<std::wstring>& items, const std::vector<bool>& checks) override {
    listItems = items;
    listChecks = checks;
    return chosen;
  }
  void ElementMenu(tcEntry*, tcNode*) override { ++menus; }
  bool EditReferences(tcEntry*, tcNode*) override { return false; }
  void DeferPaste(int) override { ++deferred; }
  // The selection as the page would report it.
  void Select(const std::wstring& id, int caret, const std::wstring& selected, const std::wstring& before,
              const std::wstring& after) {
    answers["GetActiveNodeID"] = id;
    answers["GetActiveNodeCursorPosition"] = std::to_wstring(caret);
    answers["GetActiveNodeSelectionText"] = selected;
    answers["GetTextBeforeCursor"] = before;
    answers["GetTextAfterCursor"] = after;
  }
};

struct BridgeFixture : testing::Test {
  tcDocument doc;
  tcLanguage* section = nullptr;
  tcEntry* entry = nullptr;
  tcNode* te = nullptr;
  tcNode* notes = nullptr;
  FakePage page;
  // Declared after doc and page because it receives their addresses; members are destroyed in
  // reverse order, so the controller goes first.
  tcPreviewEditController bridge{&doc, &page};
  std::vector<tcEntry*> changedSignals;
  std::vector<bool> blockedDuringNotice;

  static void OnModified(tcEvent*, void* owner, void*, void*) {
    auto* self = static_cast<BridgeFixture*>(owner);
    self->blockedDuringNotice.push_back(self->bridge.EditInProgress());
  }
  void SetUp() override {
    doc.CreateDefaultPlovDTD();
    doc.CreateDoc(L"Bridge");
    section = doc.GetDictionary()->AddLanguage(L"en");
    entry = static_cast<tcEntry*>(doc.AllocateElement(doc.GetDTD()->GetElementByID(4)));
    entry->SetLemmaSign(L"house");
    section->InsertEntry(entry);
    tcNode* sense = doc.AllocateElement(doc.GetDTD()->GetElementByID(5));
    entry->AddChildLast(sense);
    te = doc.AllocateElement(doc.GetDTD()->GetElementByID(8));
    te->SetStoredValue(1, L"Haus");
    sense->AddChildLast(te);
    notes = doc.AllocateElement(doc.GetDTD()->GetElementByID(14));
    entry->AddChildLast(notes);
    notes->AddChildLast(doc.AllocateTextNodeWithValue(L"Hello big world"));
    entry->ClearEditedFlags();
    doc.SetDirty(false);
    bridge.m_EntryChanged.Connect([this](tcEntry* e) { changedSignals.push_back(e); });
    Evt_NodeModified.AddHandler(this, &BridgeFixture::OnModified);
  }
  void TearDown() override { Evt_NodeModified.RemoveHandler(this); }
  std::wstring E() const { return std::to_wstring(entry->GetID()); }
  std::wstring ValueID(const tcNode* n, uint32_t attr) const {
    return L"a" + E() + L"-" + std::to_wstring(n->GetID()) + L"_" + std::to_wstring(attr);
  }
  std::wstring TextID(const tcNode* parent, int index) const {
    return L"t" + E() + L"-" + std::to_wstring(parent->GetID()) + L"_" + std::to_wstring(index);
  }
  std::wstring ElemID(const tcNode* n) const { return L"e" + E() + L"-" + std::to_wstring(n->GetID()); }
  std::wstring NotesXML() const { return notes->GenerateXMLChildren(false, false); }
  // The user manager switched on with two users who may edit entries:
  // "editor" with every field right and "limited", whose field rights the
  // test narrows (returned; null when a user could not be made).
  tcUser* EditorAndLimited() {
    tcUserManager* users = doc.GetUserManager();
    users->SetEnabled(true);
    tcUser* editor = users->AddUser(L"editor", L"pw");
    tcUser* limited = users->AddUser(L"limited", L"pw");
    if (!editor || !limited) return nullptr;
    editor->SetAllPrivileges(true);
    limited->SetAllPrivileges(true);
    return limited;
  }
};

TEST(PreviewIDs, TheFormsOfTheGeneratorAndNothingElse) {
  struct {
    const wchar_t* id;
    tePreviewIDKind kind;
    uint32_t entry, node, third;
  } const rows[] = {
      {L"a12-34_5", PREVIEWID_ATTRIBUTE, 12, 34, 5},
      {L"t12-34_0", PREVIEWID_TEXT, 12, 34, 0},
      {L"e12-40", PREVIEWID_ELEMENT, 12, 40, 0},
      {L"e12-40end", PREVIEWID_ELEMENTEND, 12, 40, 0},
      {L"el12-40", PREVIEWID_LABEL, 12, 40, 0},
      {L"ref12-40", PREVIEWID_REFERENCE, 12, 40, 0},
      {L"ri77", PREVIEWID_REDRAW, 0, 0, 0},
      {L"a12-34", PREVIEWID_INVALID, 0, 0, 0},
      {L"t12_3", PREVIEWID_INVALID, 0, 0, 0},
      {L"e12-40_1", PREVIEWID_INVALID, 0, 0, 0},
      {L"a12-34_5x", PREVIEWID_INVALID, 0, 0, 0},
      {L"a-34_5", PREVIEWID_INVALID, 0, 0, 0},
      {L"a12-+34_5", PREVIEWID_INVALID, 0, 0, 0},
      {L"a99999999999-1_1", PREVIEWID_INVALID, 0, 0, 0},
      {L"x12-34", PREVIEWID_INVALID, 0, 0, 0},
      {L"Xe12-40", PREVIEWID_INVALID, 0, 0, 0},
      {L"", PREVIEWID_INVALID, 0, 0, 0},
  };
  // The refused rows mark the limits of the syntax: values and texts need a third number ("a12-34"
  // fails), elements must not have one ("e12-40_1"), a sign or trailing characters are not
  // accepted ("+34", "5x"), and 99999999999 is more than the 4294967295 that a uint32_t can hold.
  for (const auto& r : rows) {
    const tsPreviewID p = tParsePreviewID(r.id);
    EXPECT_EQ(p.kind, r.kind) << tToUTF8(r.id);
    // For these two kinds only the kind is compared, so nothing is promised about the numbers, not
    // even the 77 of "ri77".
    if (r.kind == PREVIEWID_INVALID || r.kind == PREVIEWID_REDRAW) continue;
    EXPECT_EQ(p.entry, r.entry) << tToUTF8(r.id);
    EXPECT_EQ(p.node, r.node) << tToUTF8(r.id);
    EXPECT_EQ(p.third, r.third) << tToUTF8(r.id);
  }
}

TEST_F(BridgeFixture, TypingIntoAValueSetsTheAttributeAndSignalsOnce) {
  bridge.OnDOMCharacterDataModified(ValueID(te, 1), L"Gebäude & <Haus>");
  EXPECT_EQ(te->GetAttributeSByID(1), L"Gebäude & <Haus>");
  EXPECT_TRUE(entry->HasChanged());
  EXPECT_EQ(changedSignals, std::vector<tcEntry*>{entry});
  ASSERT_FALSE(blockedDuringNotice.empty());
  // The modification notice is sent while the edit still counts as in progress, and the mark is
  // gone once the call returns. A handler can therefore tell an edit typed into the page from
  // other changes.
  EXPECT_TRUE(blockedDuringNotice.front());
  EXPECT_FALSE(bridge.EditInProgress());
  // The entry is changed already: no second signal.
  bridge.OnDOMCharacterDataModified(ValueID(te, 1), L"Bau");
  EXPECT_EQ(te->GetAttributeSByID(1), L"Bau");
  EXPECT_EQ(changedSignals.size(), 1u);
}

TEST_F(BridgeFixture, TypingIntoTextStoresCharactersNotMarkup) {
  // The tags are typed characters here. If they were parsed, the i would become a child element
  // and the count below would no longer be 1.
  bridge.OnDOMCharacterDataModified(TextID(notes, 0), L"a < b & <i>c</i>");
  ASSERT_EQ(notes->GetNumChildren(), 1);
  EXPECT_EQ(static_cast<tcText*>(notes->GetChild(0))->GetTextW(), L"a < b & <i>c</i>");
  EXPECT_EQ(changedSignals.size(), 1u);
  // Emptying keeps an empty text node.
  bridge.OnDOMCharacterDataModified(TextID(notes, 0), L"");
  ASSERT_EQ(notes->GetNumChildren(), 1);
  EXPECT_EQ(static_cast<tcText*>(notes->GetChild(0))->GetTextW(), L"");
}

TEST_F(BridgeFixture, IdsThatNameNothingChangeNothing) {
  // Each id fails at another point: a redraw id, a node that is not in the entry, a child index
  // beyond the only text, a string that does not parse, and an attribute that the element lacks.
  for (const std::wstring& id : std::vector<std::wstring>{L"ri12", L"a" + E() + L"-99999_1", TextID(notes, 5), L"junk",
                                 L"a" + E() + L"-" + std::to_wstring(te->GetID()) + L"_77"}) {
    bridge.OnDOMCharacterDataModified(id, L"x");
    bridge.OnDOMNodeDeleted(id);
  }
  EXPECT_EQ(te->GetAttributeSByID(1), L"Haus");
  EXPECT_EQ(NotesXML(), L"Hello big world");
  EXPECT_FALSE(entry->HasChanged());
  EXPECT_TRUE(changedSignals.empty());
}

// An edit made in the page that the document does not take (its entry,
// node or text went meanwhile, by another user's change too, or the entry
// may not be changed; typed, pasted or deleted) tells the user through the page once, the log keeping the
// line, and the page draws the entry again where it is still there; ids
// that are not the document's tell nothing.
TEST_F(BridgeFixture, AnEditTheDocumentDidNotTakeIsToldTheUser) {
  std::vector<tcEntry*> redrawn;
  bridge.m_EditRefused.Connect([&](tcEntry* e) { redrawn.push_back(e); });
  const std::wstring shows = L" The preview shows the entry as it is.";
  const std::wstring goneNode = L"a" + E() + L"-99999_1";
  const std::wstring goneEntry = L"a99999-" + std::to_wstring(te->GetID()) + L"_1";
  struct tsCase {
    const char* name;
    std::function<void()> act;
    std::wstring told;
    bool redraws;
  } const cases[] = {
      {"typing into a node gone", [&] { bridge.OnDOMCharacterDataModified(goneNode, L"x"); },
       L"Error handling preview edit change, could not set value from ID." + shows, true},
      {"typing into an entry gone", [&] { bridge.OnDOMCharacterDataModified(goneEntry, L"x"); },
       L"Error handling preview edit, could not find entry on which edit occured.", false},
      {"deleting a node gone", [&] { bridge.OnDOMNodeDeleted(L"e" + E() + L"-99999"); },
       L"Error handling preview edit deletion, could not delete node from ID." + shows, true},
      {"deleting the entry itself", [&] { bridge.OnDOMNodeDeleted(ElemID(entry)); },
       L"Error handling preview edit deletion, could not delete node from ID." + shows, true},
      {"deleting a node of an entry gone",
       [&] { bridge.OnDOMNodeDeleted(L"e99999-" + std::to_wstring(te->GetID())); },
       L"Error handling preview edit deletion, could not find entry on which deletion occurred.", false},
      {"deleting a value of an entry gone", [&] { bridge.OnDOMNodeDeleted(goneEntry); },
       L"Error handling preview edit deletion, could not find entry on which deletion occurred.", false},
      {"deleting a value of a node gone", [&] { bridge.OnDOMNodeDeleted(goneNode); },
       L"Error handling preview edit deletion, could not set value from ID." + shows, true},
      {"deleting a text gone", [&] { bridge.OnDOMNodeDeleted(TextID(notes, 5)); },
       L"Error handling preview edit deletion, could not set value from ID." + shows, true},
      {"deleting a label, the page's own",
       [&] { bridge.OnDOMNodeDeleted(L"el" + E() + L"-" + std::to_wstring(notes->GetID())); }, L"", false},
      {"deleting an id of the page's own", [&] { bridge.OnDOMNodeDeleted(L"junk"); }, L"", false},
      {"pasting into a text gone",
       [&] {
         page.clipText = L"x";
         page.Select(TextID(notes, 5), 0, L"", L"", L"");
         bridge.OnDomPaste();
       },
       L"Error handling preview edit insertion/paste, could not set value from ID." + shows, true},
      {"an entry that may not be changed",
       [&] {
         page.allow = false;
         bridge.OnDOMCharacterDataModified(ValueID(te, 1), L"Bau");
         page.allow = true;
       },
       L"The entry could not be changed (it may be checked out by another user); the preview shows it as it was.",
       true},
      {"an id of the page's own", [&] { bridge.OnDOMCharacterDataModified(L"junk", L"x"); }, L"", false},
  };
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.name);
    page.warnings.clear();
    redrawn.clear();
    const size_t before = kwVisibleWarningCount();
    c.act();
    EXPECT_EQ(page.warnings, c.told.empty() ? std::vector<std::wstring>() : std::vector<std::wstring>{c.told});
    EXPECT_EQ(redrawn, c.redraws ? std::vector<tcEntry*>{entry} : std::vector<tcEntry*>());
    if (c.told.empty()) continue;
    // The log has the line without what the preview does about it.
    const std::wstring line = c.told.substr(0, c.told.rfind(shows));
    const std::vector<std::wstring> logged = kwVisibleWarnings(before);
    EXPECT_NE(std::find(logged.begin(), logged.end(), line), logged.end()) << tToUTF8(line);
  }
  EXPECT_EQ(te->GetAttributeSByID(1), L"Haus");
  EXPECT_EQ(NotesXML(), L"Hello big world");
  EXPECT_EQ(section->FindEntryByID(entry->GetID()), entry);
}

TEST_F(BridgeFixture, DeletingElementsAndValues) {
  tcNode* sense = te->GetParent();
  // Taken before the deletion, since sense must not be touched once it is freed. The same goes for
  // te, which lies below it.
  const uint32_t senseId = sense->GetID();
  const std::wstring id = ElemID(sense);
  bridge.OnDOMNodeDeleted(id + L"end");  // the end marker: ignored
  EXPECT_EQ(entry->FindDescendantByID(senseId), sense);
  bridge.OnDOMNodeDeleted(id);  // the node is freed
  EXPECT_EQ(entry->FindDescendantByID(senseId), nullptr);
  EXPECT_TRUE(entry->HasChanged());
  EXPECT_TRUE(doc.IsDirty());
  bridge.OnDOMNodeDeleted(id);  // gone already: only a warning
  // The entry itself stays, whatever the page reports.
  bridge.OnDOMNodeDeleted(ElemID(entry));
  EXPECT_EQ(section->FindEntryByID(entry->GetID()), entry);

  tcNode* te2 = doc.AllocateElement(doc.GetDTD()->GetElementByID(8));
  te2->SetStoredValue(1, L"Haus");
  notes->GetParent()->AddChildLast(te2);
  // Deleting a value only empties the attribute. The node stays in the tree, which is why te2 can
  // still be read afterwards.
  bridge.OnDOMNodeDeleted(ValueID(te2, 1));
  EXPECT_EQ(te2->GetAttributeSByID(1), L"");
}

TEST_F(BridgeFixture, ARefusedChangeLeavesTheDocumentAndAsksForARedraw) {
  page.allow = false;
  std::vector<tcEntry*> refused;
  // The page already shows the edit when the controller refuses it, so the signal names the entry
  // whose display no longer matches the document. It is sent once for each refused call, hence the
  // entry twice below.
  bridge.m_EditRefused.Connect([&](tcEntry* e) { refused.push_back(e); });
  bridge.OnDOMCharacterDataModified(ValueID(te, 1), L"Bau");
  bridge.OnDOMNodeDeleted(ElemID(te));
  EXPECT_EQ(te->GetAttributeSByID(1), L"Haus");
  EXPECT_NE(entry->FindDescendantByID(te->GetID()), nullptr);
  EXPECT_FALSE(entry->HasChanged());
  EXPECT_FALSE(doc.IsDirty());
  EXPECT_EQ(refused, (std::vector<tcEntry*>{entry, entry}));
}

// For a user who may edit entries but not the translation equivalent's
// field nor the part of speech, and may not see a field of the notes:
// typing into the value, deleting it, the node holding it or the node above
// that, pasting into it, choosing a list value of the locked list field and
// typing into the text of the notes leave the document as it was, tell the
// user which field stopped them and ask for a redraw; an editor with all
// rights has each made.
TEST_F(BridgeFixture, AFieldTheUserMayNotEditKeepsItsValueInThePreview) {
  tcElement* teElement = doc.GetDTD()->GetElementByID(8);
  tcAttribute* pos = doc.GetDTD()->GetElementByID(4)->FindAttributeByID(12);
  ASSERT_TRUE(pos && pos->GetList() && pos->GetList()->GetNumItems() > 2);
  entry->SetAttributeListID(pos, pos->GetList()->GetItemID(0));
  tcAttribute* status = doc.GetDTD()->GetElementByID(14)->AddAttribute(L"Status", ATTR_CDATA, ATTRDEF_IMPLIED);
  ASSERT_NE(status, nullptr);
  notes->SetStoredValue(status->GetID(), L"kept");
  std::vector<tcEntry*> refused;
  bridge.m_EditRefused.Connect([&](tcEntry* e) { refused.push_back(e); });
  tcUserManager* users = doc.GetUserManager();
  tcUser* limited = EditorAndLimited();
  ASSERT_NE(limited, nullptr);
  limited->SetAttrPrivileges(teElement->GetID(), 1, ATTRRIGHT_SHOW);
  limited->SetAttrPrivileges(4, pos->GetID(), ATTRRIGHT_SHOW);
  limited->SetAttrPrivileges(14, status->GetID(), 0);
  const auto state = [&] {
    return entry->GenerateXML(false, true, false) + L"|" + std::to_wstring(entry->GetAttributeListID(pos));
  };
  // In an order in which each still finds what it edits after the ones
  // before it were made.
  const auto name = [](const tcNode* n, const tcAttribute* a) { return n->GetElement()->GetName() + L"/" + a->GetName(); };
  const std::wstring teField = name(te, teElement->FindAttributeByID(1)), posField = name(entry, pos),
                     statusField = name(notes, status);
  const struct {
    const char* what;
    std::wstring field;  // the field the warning names
    std::function<void()> edit;
  } edits[] = {
      {"typed into the value", teField, [&] { bridge.OnDOMCharacterDataModified(ValueID(te, 1), L"Bau"); }},
      {"a text pasted into the value", teField,
       [&] {
         page.clipText = L"x";
         page.Select(ValueID(te, 1), 1, L"", L"B", L"au");
         bridge.OnDomPaste();
         page.clipText.clear();
       }},
      {"a list value chosen", posField,
       [&] {
         page.chosen = 2;
         bridge.OnDomElementSelected(ValueID(entry, 12));
       }},
      {"typed into the text of a node holding a hidden field", statusField,
       [&] { bridge.OnDOMCharacterDataModified(TextID(notes, 0), L"x"); }},
      {"the value deleted", teField, [&] { bridge.OnDOMNodeDeleted(ValueID(te, 1)); }},
      {"the node holding it deleted", teField, [&] { bridge.OnDOMNodeDeleted(ElemID(te)); }},
  };
  for (const bool restricted : {true, false}) {
    users->Logoff();
    ASSERT_TRUE(users->Logon(restricted ? L"limited" : L"editor", L"pw"));
    for (const auto& e : edits) {
      SCOPED_TRACE(std::string(e.what) + (restricted ? " (restricted)" : " (all rights)"));
      entry->ClearEditedFlags();
      doc.SetDirty(false);
      refused.clear();
      page.warnings.clear();
      const std::wstring before = state();
      e.edit();
      EXPECT_EQ(state() == before, restricted) << tToUTF8(state());
      EXPECT_EQ(doc.IsDirty(), !restricted);
      EXPECT_EQ(refused.size(), restricted ? 1u : 0u);
      // The user is told, the field named.
      ASSERT_EQ(page.warnings.size(), restricted ? 1u : 0u);
      if (restricted) EXPECT_NE(page.warnings[0].find(e.field), std::wstring::npos) << tToUTF8(page.warnings[0]);
    }
    // The node above the value goes with it, for the limited user not.
    if (restricted) {
      const std::wstring before = state();
      bridge.OnDOMNodeDeleted(ElemID(te->GetParent()));
      EXPECT_EQ(state(), before);
    }
  }
  users->Logoff();
  users->SetEnabled(false);
}

TEST_F(BridgeFixture, HostFunctionsCheckTheirArgumentCount) {
  // Registers the functions that the page calls by name. They receive their arguments as a list of
  // strings, so the count has to be checked before the values are used.
  bridge.Start();
  EXPECT_TRUE(bridge.IsStarted());
  for (const wchar_t* name :
       {L"OnDOMCharacterDataModified", L"OnDOMNodeDeleted", L"OnDomElementSelected", L"OnDomPaste", L"OnDomNewline"})
    EXPECT_TRUE(page.host.count(name)) << tToUTF8(name);
  EXPECT_EQ(page.host.count(L"OnDomRightClick"), 0u);
  page.host[L"OnDOMCharacterDataModified"]({ValueID(te, 1)});  // one argument short: dropped
  EXPECT_EQ(te->GetAttributeSByID(1), L"Haus");
  page.host[L"OnDOMCharacterDataModified"]({ValueID(te, 1), L"Bau"});
  EXPECT_EQ(te->GetAttributeSByID(1), L"Bau");
  // Stop on a stopped bridge runs no script but forgets the soft focus.
  bridge.Stop();
  bridge.SoftHighlightNode(TextID(notes, 0));
  // Counted after the highlight call, so that a script run by that call is not blamed on the
  // second Stop.
  const size_t before = page.scripts.size();
  bridge.Stop();
  EXPECT_EQ(page.scripts.size(), before);
  EXPECT_TRUE(bridge.GetSoftFocusID().empty());
}

TEST_F(BridgeFixture, FocusMarksFollowTheSelectedNode) {
  bridge.SetFocusNode2(te);
  EXPECT_EQ(bridge.GetFocusID(), ElemID(te));
  // The set is reached through the class and not through bridge, so an id left in it would outlast
  // this controller's focus. Moving the focus must take the old id out.
  EXPECT_TRUE(tcPreviewEditController::HighlightedIDs().count(ElemID(te)));
  bridge.SetFocusNode2(entry);  // an entry: the old mark goes, nothing new
  EXPECT_TRUE(bridge.GetFocusID().empty());
  EXPECT_FALSE(tcPreviewEditController::HighlightedIDs().count(ElemID(te)));
  bridge.SetSoftFocusNode1(notes->GetChild(0));
  EXPECT_EQ(bridge.GetSoftFocusID(), TextID(notes, 0));
  bridge.SetSoftFocusNode1(nullptr);
  EXPECT_TRUE(bridge.GetSoftFocusID().empty());
}

TEST_F(BridgeFixture, ActivatingAValueSelectsItsNodeAndAListValueIsChosen) {
  std::vector<uint32_t> selected;
  bridge.m_NodeSelected.Connect([&](tcEntry*, tcNode*, uint32_t attr) { selected.push_back(attr); });
  // The focus goes to the value's own "a" id, not to the "e" id of its element, and the signal
  // carries the attribute ID.
  bridge.OnDomElementSelected(ValueID(te, 1));
  EXPECT_EQ(selected, std::vector<uint32_t>{1});
  EXPECT_EQ(bridge.GetFocusID(), ValueID(te, 1));

  // The entry's part of speech, a single-choice list.
  tcAttribute* pos = doc.GetDTD()->GetElementByID(4)->FindAttributeByID(12);
  // The test picks row 2, so the list needs at least three items.
  ASSERT_TRUE(pos && pos->GetList() && pos->GetList()->GetNumItems() > 2);
  // Storing the first item makes row 0 the only checked one. As the list allows a single choice,
  // picking row 2 replaces that item and does not add to it.
  entry->SetAttributeListID(pos, pos->GetList()->GetItemID(0));
  page.chosen = 2;
  bridge.OnDomElementSelected(ValueID(entry, 12));
  ASSERT_EQ(page.listItems.size(), static_cast<size_t>(pos->GetList()->GetNumItems()));
  EXPECT_TRUE(page.listChecks[0]);
  EXPECT_FALSE(page.listChecks[2]);
  EXPECT_EQ(entry->GetAttributeListID(pos), pos->GetList()->GetItemID(2));
  EXPECT_TRUE(entry->HasChanged());
  EXPECT_EQ(selected.back(), 12u);

  // An element opens its menu and selects nothing.
  const size_t before = selected.size();
  bridge.OnDomElementSelected(ElemID(te));
  EXPECT_EQ(page.menus, 1);
  EXPECT_EQ(selected.size(), before);
}

// The ids the generator writes for editing name the nodes the bridge
// writes into.
TEST_F(BridgeFixture, TheGeneratorWritesIdsTheBridgeReads) {
  tcHTMLGenerator gen;
  // The last two arguments are true here and false for the plain generator below, and only with
  // true does the output carry ids.
  gen.InitGenerator(2, false, true, true);
  tcExportFormatted x;
  // No stream is given; the HTML is read back from the generator with GetOutput.
  ASSERT_TRUE(x.Init(&doc, (wxOutputStream*)nullptr, SExportOptions(), &gen));
  x.WriteArticle(entry);
  const std::string html = gen.GetOutput();
  EXPECT_NE(html.find("contenteditable=\"true\""), std::string::npos) << html;
  const std::string value = tToUTF8(ValueID(te, 1)), text = tToUTF8(TextID(notes, 0)),
                    elem = tToUTF8(ElemID(te->GetParent()));
  EXPECT_NE(html.find("<span id=\"" + value + "\">Haus</span>"), std::string::npos) << html;
  EXPECT_NE(html.find("<span id=\"" + text + "\">Hello big world</span>"), std::string::npos) << html;
  // The opening mark of an element carries an X before its id, a form that the id parser refuses,
  // while the end marker has the id itself followed by "end".
  EXPECT_NE(html.find("id=\"X" + elem + "\""), std::string::npos) << html;
  EXPECT_NE(html.find("id=\"" + elem + "end\""), std::string::npos) << html;
  EXPECT_EQ(html.find("id=\"" + tToUTF8(ElemID(entry)) + "\""), std::string::npos) << "the entry is no element to delete";
  // Closes the circle: the ids just found in the HTML lead back to the very nodes they were
  // written for.
  EXPECT_EQ(bridge.GetNodeFromID(ValueID(te, 1), bridge.GetEntryFromID(ValueID(te, 1))), te);
  EXPECT_EQ(bridge.GetNodeFromID(TextID(notes, 0), entry), notes->GetChild(0));
  // Without editing: no ids.
  tcHTMLGenerator plain;
  plain.InitGenerator(2, false, false, false);
  tcExportFormatted y;
  ASSERT_TRUE(y.Init(&doc, (wxOutputStream*)nullptr, SExportOptions(), &plain));
  y.WriteArticle(entry);
  EXPECT_EQ(plain.GetOutput().find("id=\""), std::string::npos);
}

TEST(PreviewPaste, VisibleLengthOfDocumentText) {
  EXPECT_EQ(tVisibleLength(L"plain"), 5u);
  // A style code has no width, so 8 characters shrink to 4. In the rows below, "%%" counts as one
  // character, "%n" as one, and a lone percent sign at the end as itself.
  EXPECT_EQ(tVisibleLength(L"%bbold%b"), 4u);
  EXPECT_EQ(tVisibleLength(L"50%%"), 3u);
  EXPECT_EQ(tVisibleLength(L"a%nb"), 3u);
  EXPECT_EQ(tVisibleLength(L"end%"), 4u);
}

TEST(PreviewPaste, ClipboardHTMLBecomesInlineCodes) {
  struct {
    const wchar_t* html;
    const wchar_t* text;
  } const rows[] = {
      {L"<b>bold</b> and x<sup>2</sup>", L"%bbold%b and x%r2%r"},
      {L"<p>one</p>\r\n<p class=\"x\">two</p>", L"one%ntwo"},
      {L"50%", L"50%%"},
      {L"<b>a <i>b</i></b>", L""},  // italic inside bold: dropped for the plain text
      {L"<i>a <b>b</b></i>", L"%ia %bb%b%i"},
      {L"<meta charset=\"utf-8\"><span style=\"x\">Tom &amp; Jerry</span>", L"Tom & Jerry"},
      {L"H<sub>2</sub>O<br>", L"H%l2%lO"},
  };
  // An opening and a closing tag give the same code, paragraphs are joined by "%n", a break at the
  // end is dropped and a percent sign is doubled. An empty result tells the caller to take the
  // plain text: italic inside bold ends that way, bold inside italic does not.
  for (const auto& r : rows) EXPECT_EQ(tConvertClipboardHTML(r.html), r.text) << tToUTF8(r.html);
}

TEST_F(BridgeFixture, PasteWritesAtTheCaretAndOverASelectionInTwoSteps) {
  const std::wstring id = TextID(notes, 0);
  page.clipHTML = L"<b>bold</b> 5%";
  // Caret 6 is the length of "Hello ". The new text is what stands before the caret, the converted
  // clipboard and what follows: the 5% arrives as "5%%", directly before "big world".
  page.Select(id, 6, L"", L"Hello ", L"big world");
  bridge.OnDomPaste();
  EXPECT_EQ(NotesXML(), L"Hello %bbold%b 5%%big world");

  // Over a selection: the page deletes it, the paste comes back later.
  page.clipHTML.clear();
  page.clipText = L"tiny\r\n";
  page.Select(id, 6, L"%bbold%b 5%%big", L"Hello ", L"%bbold%b 5%%big world");
  bridge.OnDomPaste();
  EXPECT_EQ(page.deferred, 1);
  EXPECT_EQ(NotesXML(), L"Hello %bbold%b 5%%big world");
  // After its deletion the page names no active node, so the controller must still know the node
  // from the first call. It then joins "Hello ", "tiny" and " world". Until this second call the
  // document keeps its old text.
  page.Select(L"", 0, L"", L"Hello ", L" world");
  bridge.OnDomPaste();
  EXPECT_EQ(NotesXML(), L"Hello tiny world");
}

TEST_F(BridgeFixture, StylingInAValueUsesInlineCodes) {
  const std::wstring id = ValueID(te, 1);
  // A range is an id, a start and an end that is not included: 1-3 of "Haus" is "au".
  page.answers["EditInPreviewGetSelectionRanges"] = id + L":1-3";
  page.Select(id, 1, L"au", L"H", L"aus");
  bridge.Bold();
  EXPECT_EQ(page.deferred, 1);
  page.Select(L"", 0, L"", L"H", L"s");
  bridge.OnDomPaste();
  EXPECT_EQ(te->GetAttributeSByID(1), L"H%bau%bs");
}

TEST_F(BridgeFixture, BoldWrapsTextInItsElementAndBoldAgainTakesItOut) {
  // Bold can wrap text in an element here because the DTD has one named b and the notes may
  // contain it. Without a fitting element the inline code is used, as strike-through shows at the
  // end.
  tcElement* b = AddElement(&doc, L"b", NODE_NODE, 0, ELEMENTFLAG_PCDATA, false, nullptr);
  ASSERT_TRUE(b);
  AddElementChild(&doc, doc.GetDTD()->GetElementByID(14), b, CHILD_ZEROORMORE, 0);
  const std::wstring id = TextID(notes, 0);
  page.answers["EditInPreviewGetSelectionRanges"] = id + L":6-9";
  page.Select(id, 6, L"big", L"Hello ", L"big world");
  bridge.Bold();
  EXPECT_EQ(bridge.GetOpeningTag(), L"<b>");
  // Second step of the styling, run by hand as the fake page only counts deferrals. It leaves
  // three children: the text before, the b element and the text after.
  page.Select(L"", 0, L"", L"Hello ", L" world");
  bridge.OnDomPaste();
  EXPECT_EQ(NotesXML(), L"Hello <b>big</b> world");
  ASSERT_EQ(notes->GetNumChildren(), 3);

  // Bold again on the same text: the split leaves it plain.
  const tcNode* bold = notes->GetChild(1);
  // The ids must be built anew: the text now lies below the b element, and TextID(notes, 0) names
  // only "Hello ".
  const std::wstring inner = TextID(bold, 0);
  page.answers["EditInPreviewGetSelectionRanges"] = inner + L":0-3";
  page.Select(inner, 0, L"big", L"", L"big");
  // Taking bold away needs no deferred step, so the result is there at once. The b element has
  // left the notes by then, and the pointer bold must not be used again.
  bridge.Bold();
  EXPECT_EQ(NotesXML(), L"Hello big world");
  EXPECT_EQ(bridge.GetNumPendingRanges(), 0u);

  // Strike-through: no "hi" element, so the inline code, even after bold.
  page.answers["EditInPreviewGetSelectionRanges"] = TextID(notes, 0) + L":0-5";
  page.Select(TextID(notes, 0), 0, L"Hello", L"", L"Hello ");
  bridge.StrikeThrough();
  // The tag set by the earlier Bold has to be cleared, or the struck text would be wrapped in b as
  // well.
  EXPECT_TRUE(bridge.GetOpeningTag().empty());
  EXPECT_EQ(bridge.GetStylingCode(), L"%k");
}

// Strike-through as an element whose attribute (its "rend") a user may
// only read: his styling step would give the new element a value of it, so
// the text stays as it was and he is told, the field named; an editor with
// all rights has the text styled.
TEST_F(BridgeFixture, StylingThatWouldSetAFieldTheUserMayNotEditIsRefused) {
  tcElement* hi = AddElement(&doc, L"hi", NODE_NODE, 0, ELEMENTFLAG_PCDATA, false, nullptr);
  ASSERT_TRUE(hi);
  tcAttribute* rend = hi->AddAttribute(L"rend", ATTR_CDATA, ATTRDEF_IMPLIED);
  ASSERT_TRUE(rend);
  AddElementChild(&doc, doc.GetDTD()->GetElementByID(14), hi, CHILD_ZEROORMORE, 0);
  tcUserManager* users = doc.GetUserManager();
  tcUser* limited = EditorAndLimited();
  ASSERT_NE(limited, nullptr);
  limited->SetAttrPrivileges(hi->GetID(), rend->GetID(), ATTRRIGHT_SHOW);
  const std::wstring id = TextID(notes, 0);
  for (const bool restricted : {true, false}) {
    SCOPED_TRACE(restricted ? "restricted" : "all rights");
    users->Logoff();
    ASSERT_TRUE(users->Logon(restricted ? L"limited" : L"editor", L"pw"));
    page.warnings.clear();
    page.answers["EditInPreviewGetSelectionRanges"] = id + L":6-9";
    page.Select(id, 6, L"big", L"Hello ", L"big world");
    bridge.StrikeThrough();
    EXPECT_EQ(bridge.GetOpeningTag(), L"<hi rend=\"strikethrough\">");
    page.Select(L"", 0, L"", L"Hello ", L" world");
    bridge.OnDomPaste();
    if (restricted) {
      EXPECT_EQ(NotesXML(), L"Hello big world");
      ASSERT_EQ(page.warnings.size(), 1u);
      EXPECT_NE(page.warnings[0].find(L"hi/rend"), std::wstring::npos) << tToUTF8(page.warnings[0]);
    } else {
      EXPECT_EQ(NotesXML(), L"Hello <hi rend=\"strikethrough\">big</hi> world");
      EXPECT_TRUE(page.warnings.empty());
    }
  }
  users->Logoff();
  users->SetEnabled(false);
}

// A reader who chooses bold, italics or underline in the page (a key the
// page passes on, a script) has no text of the page cut to be pasted back
// styled, nothing of the entry changed, and is told that his account may
// not edit entries, not that someone may hold the entry; so is his typing.
TEST_F(BridgeFixture, AReadersStylingChangesNothingAndTellsHimWhy) {
  tcUserManager* users = doc.GetUserManager();
  users->SetEnabled(true);
  tcUser* reader = users->AddUser(L"reader", L"pw");
  ASSERT_NE(reader, nullptr);
  reader->SetAllPrivileges(false);
  ASSERT_TRUE(users->Logon(L"reader", L"pw"));
  const std::wstring text = TextID(notes, 0), value = ValueID(te, 1);
  const std::wstring told = L"The preview's edit was not made: your user account may not edit entries.";
  for (void (tcPreviewEditController::*style)() :
       {&tcPreviewEditController::Bold, &tcPreviewEditController::Italic, &tcPreviewEditController::Underline}) {
    for (const std::wstring& id : {text, value}) {
      SCOPED_TRACE(tToUTF8(id));
      page.scripts.clear();
      page.warnings.clear();
      page.answers["EditInPreviewGetSelectionRanges"] = id + L":1-3";
      page.Select(id, 1, L"el", L"H", L"ello");
      (bridge.*style)();
      EXPECT_TRUE(page.scripts.empty()) << page.scripts.front() << " ran on the page";
      EXPECT_EQ(page.deferred, 0) << "the selection was cut to be pasted back";
      EXPECT_EQ(bridge.GetNumPendingRanges(), 0u);
      ASSERT_EQ(page.warnings.size(), 1u);
      EXPECT_EQ(page.warnings[0], told);
    }
  }
  page.warnings.clear();
  EXPECT_TRUE(bridge.SetValFromID(text, L"typed", false));
  ASSERT_EQ(page.warnings.size(), 1u);
  EXPECT_EQ(page.warnings[0], told);
  EXPECT_EQ(NotesXML(), L"Hello big world");
  EXPECT_EQ(te->GetAttributeSByID(1), L"Haus");
  EXPECT_FALSE(entry->HasChanged());
  EXPECT_FALSE(doc.IsDirty());
  users->Logoff();
  users->SetEnabled(false);
}

TEST_F(BridgeFixture, RangesAreStyledLastFirstAndStopAtRedrawIds) {
  // Ranges are separated by commas and handled from the last to the first, so codes inserted for a
  // later range cannot shift the offsets of an earlier one.
  page.answers["EditInPreviewGetSelectionRanges"] = L"ri3:0-1," + ValueID(te, 1) + L":0-1";
  page.Select(ValueID(te, 1), 0, L"", L"", L"");  // nothing selected: the range is skipped
  bridge.Italic();
  // The value's range came first (styled from the end); "ri" stops the chain.
  EXPECT_EQ(bridge.GetNumPendingRanges(), 0u);
  EXPECT_EQ(te->GetAttributeSByID(1), L"Haus");
}

}  // namespace
