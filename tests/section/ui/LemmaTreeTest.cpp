// The entry tree on a real display: rows of the sample's entries, the
// right-click menu and its commands, keys, node tags and the tagged moves,
// deferred selection, and a user's way through the sample from the
// right-click to the saved file.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>

#include <algorithm>
#include <cstdlib>

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/timer.h>

#include <dlfcn.h>

#include "common/DocumentHelpers.h"
#include "common/FieldList.h"
#include "common/Privileges.h"
#include "fendcore/app/AppContext.h"
#include "editing/NodeEdits.h"
#include "editing/NodeMoves.h"
#include "editing/TreeLabels.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/NodeSet.h"
#include "fendcore/model/Users.h"
#include "fendcore/model/References.h"
#include "fendcore/registry/LiveObjects.h"
#include "section/EntryActions.h"
#include "section/SectionModel.h"
#include "support/FreedNodes.h"
#include "fendcore/app/CoreSwitches.h"
#include "section/ui/LemmaTree.h"
#include "section/ui/TreeMenuItems.h"
#include "section/ui/TreePointer.h"
#include "section/ui/TreeRowMenu.h"
#include "app/Options.h"
#include "app/DocController.h"
#include "editing/F1Config.h"
#include "support/ScopedTranslation.h"
#include "support/ServiceDoubles.h"
#include "support/WxTestEnvironment.h"
#include "app/ui/CommandMenus.h"
#include "common/CommandRegistry.h"
#include "SampleInMainWindow.h"

#include "DictWindow.h"
#include "import/ImportTestSupport.h"

namespace {

// Every label of the menu, submenus after their own item, depth-first.
void Labels(wxMenu* menu, std::vector<std::pair<int, std::wstring>>& out) {
  for (wxMenuItem* item : menu->GetMenuItems()) {
    if (item->IsSeparator()) continue;
    out.emplace_back(item->GetId(), item->GetItemLabelText().ToStdWstring());
    if (item->GetSubMenu()) Labels(item->GetSubMenu(), out);
  }
}

// The id of the first menu item whose label contains text; 0 for none.
int FindId(wxMenu* menu, const std::wstring& text) {
  std::vector<std::pair<int, std::wstring>> all;
  Labels(menu, all);
  for (const auto& l : all)
    if (l.second.find(text) != std::wstring::npos) return l.first;
  return 0;
}

// Right-clicks the node's row and chooses the item whose label contains text.
bool RightClickAndChoose(CLemmaTree* tree, tcNode* node, const std::wstring& text) {
  const wxTreeItemId item = tree->FindItemForNode(node);
  if (!item.IsOk()) return false;
  bool found = false;
  tree->RowMenu().SetChooser([&](wxMenu* menu) {
    const int id = FindId(menu, text);
    found = id != 0;
    return id;
  });
  wxTreeEvent event(wxEVT_TREE_ITEM_MENU, tree, item);
  tree->GetEventHandler()->ProcessEvent(event);
  tree->RowMenu().SetChooser(nullptr);
  return found;
}

class LemmaTreeTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(s.window, nullptr);
    if (!s.window->Tree().IsShown()) s.window->Tree().ToggleTreeView();
    // The tree as the display shows it: the tests click and key into it.
    tree = tShownEntryTree(s.window);
    ASSERT_NE(tree, nullptr);
    s.window->Model().Selection().SelectEntry(s.window->Model().List().RowEntry(0)->GetID(), true);
    tree->ThawNow();
  }
  tcEntry* Entry() const { return s.window->Model().Selection().SelectedEntry(); }
  std::wstring RowText(tcNode* node) const {
    const wxTreeItemId item = tree->FindItemForNode(node);
    return item.IsOk() ? tree->GetItemText(item).ToStdWstring() : L"<no row>";
  }
  // The document, once its concepts take text of their own.
  tcDocument* LetTheConceptTakeText(const tcEntry* e) const {
    tcDocument* doc = tApp()->GetCurrentDoc();
    doc->GetDTD()->FindElementByName(e->GetElementName())->SetAllowPCDATA(true);
    return doc;
  }
  // The command run by name on the node's row, selected first.
  teCommandRun RunOnRow(tcNode* node, const char* command) {
    if (!tree->SelectNode(node)) return teCommandRun::NotEnabled;
    tree->ThawNow();
    const teCommandRun ran = tCommands().Run(command);
    tree->ThawNow();
    return ran;
  }
  // The user at work becomes one who may only read the document.
  void LogOnAReader() {
    tcUserManager* users = tApp()->GetCurrentDoc()->GetUserManager();
    ASSERT_NE(users, nullptr);
    users->SetEnabled(true);
    tcUser* reader = users->FindUserByName(L"reader");
    if (!reader) reader = users->AddUser(L"reader", L"pw");
    ASSERT_NE(reader, nullptr);
    reader->SetAllPrivileges(false);
    ASSERT_TRUE(users->Logon(L"reader", L"pw"));
  }
  // The command of the id is offered on the row as enabled says: its item
  // in the row's menu, and the registry's rule on the tree's menu row.
  void ExpectOffered(const wxTreeItemId& row, int id, bool enabled) {
    wxMenu menu;
    tcEvtHandlerTest handler;
    ASSERT_TRUE(tree->RowMenu().Build(row, &menu, &handler));
    wxMenuItem* item = menu.FindItem(id);
    ASSERT_NE(item, nullptr) << "the row menu has the command";
    EXPECT_EQ(item->IsEnabled(), enabled) << "in the row's menu";
    const tsCommand* command = tCommands().Find(id);
    ASSERT_NE(command, nullptr);
    tcCommandRegistry::tcTargetScope onTree(tCommands(), tree);
    EXPECT_EQ(tCommands().Enabled(*command, id), enabled) << "in the registry";
  }
  tsSampleInMainWindow s;
  CLemmaTree* tree = nullptr;
};

// Node names of the node's children ("#text" for text).
std::vector<std::wstring> Children(const tcNode* n) {
  std::vector<std::wstring> out;
  for (const tcNode* c : n->GetChildren()) out.push_back(c->GetElement() ? c->GetElementName() : L"#text");
  return out;
}

// The entry actions rebuild the tree through the window's action interface
// (after parser actions, or an entry changed elsewhere): a node the model
// gained without an event gets its row.
TEST_F(LemmaTreeTest, TheActionsTreeRebuildReachesTheTree) {
  tcEntry* e = Entry();
  ASSERT_NE(e, nullptr);
  ASSERT_GT(e->GetNumChildren(), 0);
  tcNode* added = tApp()->GetCurrentDoc()->AllocateElement(e->GetChild(0)->GetElement());
  e->AddChildLast(added);
  tree->ThawNow();
  ASSERT_FALSE(tree->FindItemForNode(added).IsOk()) << "no row before the rebuild";
  s.window->Tree().RecreateLemmaTree();
  tree->ThawNow();
  EXPECT_TRUE(tree->FindItemForNode(added).IsOk()) << "the rebuilt tree shows the new node";
  e->RemoveChild(added);
  tApp()->GetCurrentDoc()->DeleteTreeFromMem(added);
  s.window->Tree().RecreateLemmaTree();
  tree->ThawNow();
}

TEST_F(LemmaTreeTest, ANewUserEditsTheSampleFromTheRightClickMenu) {
  tcEntry* e = Entry();
  ASSERT_NE(e, nullptr);
  const std::wstring headword = e->GetChild(0)->GetAttributeSByName(L"Term");
  tcServiceDoubles services;
  tApp()->SetNoUserInteraction(false);
  services.messages->dontShowAgainAnswer = wxYES;
  // The concept's menu offers its language elements: a second English term.
  ASSERT_TRUE(RightClickAndChoose(tree, e, L"Add: English"));
  ASSERT_EQ(Children(e), (std::vector<std::wstring>{L"English", L"English", L"German", L"French"}));
  tcNode* added = e->GetChild(1);
  tree->ThawNow();
  EXPECT_EQ(tree->GetSelection(), tree->FindItemForNode(added)) << "the new row is selected";
  // With text allowed in English terms (a change of the structure), the
  // new term's menu adds a text child.
  tApp()->GetCurrentDoc()->GetDTD()->FindElementByName(L"English")->SetAllowPCDATA(true);
  ASSERT_TRUE(RightClickAndChoose(tree, added, L"New [" + g_LocEngine.FindTranslation("TEXTNODE") + L"] child"));
  ASSERT_EQ(added->GetNumChildren(), 1);
  static_cast<tcText*>(added->GetChild(0))->SetText(L"a second term");
  tree->RefreshNodeItem(added);
  // German and French tagged, then moved after the first English term.
  ASSERT_TRUE(RightClickAndChoose(tree, e->GetChild(2), L"Tag node as entry-subtree-tag"));
  ASSERT_TRUE(RightClickAndChoose(tree, e->GetChild(3), L"Tag node as entry-subtree-tag"));
  EXPECT_EQ(RowText(e->GetChild(3)).substr(0, 6), L"[tag] ");
  ASSERT_TRUE(RightClickAndChoose(tree, e->GetChild(0), L"Paste tagged nodes (after) and clear tagged"));
  ASSERT_EQ(Children(e), (std::vector<std::wstring>{L"English", L"German", L"French", L"English"}));
  EXPECT_TRUE(tree->GetTagSet().Nodes().empty());
  EXPECT_EQ(RowText(e->GetChild(1)).find(L"[tag]"), std::wstring::npos);
  // French deleted with the Delete key (after the question); Shift+Delete
  // is left to the control.
  tcNode* french = e->GetChild(2);
  ASSERT_TRUE(tree->SelectNode(french));
  tree->ThawNow();
  wxKeyEvent key(wxEVT_CHAR);
  key.m_keyCode = WXK_DELETE;
  key.m_shiftDown = true;
  tree->GetEventHandler()->ProcessEvent(key);
  EXPECT_EQ(e->GetNumChildren(), 4);
  key.m_shiftDown = false;
  tree->GetEventHandler()->ProcessEvent(key);
  ASSERT_EQ(Children(e), (std::vector<std::wstring>{L"English", L"German", L"English"}));
  EXPECT_EQ(services.messages->asked.size(), 1u);
  EXPECT_FALSE(tree->FindItemForNode(french).IsOk());
  tree->ThawNow();
  s.window->Refreshes().DoIdleWork();
  wxYield();
  uitest::Screenshot(s.frame, "lemma_tree_story", 300);
  // Saved and opened again.
  tApp()->SetNoUserInteraction(true);
  ASSERT_TRUE(s.frame->Documents().Save());
  ASSERT_TRUE(s.frame->Documents().TryCloseCurrentDocument());
  s.frame->Documents().OpenDocument(s.dir.wpath() + L"/Sample.nomyra", true, true);
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  const tcLanguage* section = tApp()->GetCurrentDoc()->GetSection(0);
  const tcEntry* again = nullptr;
  for (int i = 0; i < section->GetNumEntries(); ++i)
    if (section->GetEntry(i)->GetChild(0)->GetAttributeSByName(L"Term") == headword) again = section->GetEntry(i);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Children(again), (std::vector<std::wstring>{L"English", L"German", L"English"}));
  EXPECT_EQ(again->GetChild(2)->GetText(), L"a second term");
}

// The right-click menu of a term line: its lookup texts start with the term
// (the termbase's own branch), and "Run tQuery expression" asks for the
// expression and shows what it gives for the node.
TEST_F(LemmaTreeTest, TermLineLookupTextsAndTheQueryPrompt) {
  tcEntry* e = Entry();
  ASSERT_NE(e, nullptr);
  tcNode* line = e->GetChild(1);  // the German term line
  const std::wstring term = line->GetAttributeSByName(L"Term");
  ASSERT_FALSE(term.empty());
  std::vector<std::wstring> lookups;
  const wxTreeItemId item = tree->FindItemForNode(line);
  ASSERT_TRUE(item.IsOk());
  tree->RowMenu().SetChooser([&](wxMenu* menu) {
    std::vector<std::pair<int, std::wstring>> all;
    Labels(menu, all);
    for (const auto& l : all)
      if (l.second.rfind(L"Search / AI / Text Commands for: ", 0) == 0) lookups.push_back(l.second);
    return 0;
  });
  wxTreeEvent event(wxEVT_TREE_ITEM_MENU, tree, item);
  tree->GetEventHandler()->ProcessEvent(event);
  tree->RowMenu().SetChooser(nullptr);
  // Each submenu shows its title again inside: one row per lookup text.
  lookups.erase(std::unique(lookups.begin(), lookups.end()), lookups.end());
  ASSERT_FALSE(lookups.empty());
  EXPECT_EQ(lookups[0], L"Search / AI / Text Commands for: \"" + term + L"\" [de]");
  for (size_t i = 1; i < lookups.size(); ++i)
    EXPECT_EQ(lookups[i].find(L"\"" + term + L"\""), std::wstring::npos) << "listed once";

  tcServiceDoubles services;
  tApp()->SetNoUserInteraction(false);
  std::wstring note, title;
  services.messages->formAnswer = [&](std::vector<tcTextInputField>& fields, const std::wstring& n,
                                      const std::wstring& t, const std::wstring&) {
    note = n;
    title = t;
    EXPECT_EQ(fields.size(), 1u);
    fields[0].m_sResult = L"@Term";
    return true;
  };
  ASSERT_TRUE(RightClickAndChoose(tree, line, L"Run tQuery expression"));
  EXPECT_EQ(title, L"Enter tQuery expression");
  EXPECT_NE(note.find(L"small subset of XPath"), std::wstring::npos);
  ASSERT_EQ(services.messages->shown.size(), 1u);
  EXPECT_EQ(services.messages->shown[0].text, L"tQuery returned:" + term);
  // Cancelled: nothing is shown.
  services.messages->formAnswer = nullptr;
  ASSERT_TRUE(RightClickAndChoose(tree, line, L"Run tQuery expression"));
  EXPECT_EQ(services.messages->shown.size(), 1u);
  {
    // The prompt and the result speak the interface language.
    testsupport::tcScopedTranslation german({{"TQUERY_PROMPT_TITLE", L"tQuery-Ausdruck eingeben"},
                                             {"TQUERY_PROMPT_TEXT", L"Ein tQuery-Ausdruck, etwa '@Attribute'"},
                                             {"TQUERY_RETURNED", L"tQuery ergab: %s"}});
    std::wstring label;
    services.messages->formAnswer = [&](std::vector<tcTextInputField>& fields, const std::wstring& n,
                                        const std::wstring& t, const std::wstring&) {
      note = n;
      title = t;
      label = fields.at(0).m_sLabel.ToStdWstring();
      fields[0].m_sResult = L"@Term";
      return true;
    };
    ASSERT_TRUE(RightClickAndChoose(tree, line, L"Run tQuery expression"));
    EXPECT_EQ(title, L"tQuery-Ausdruck eingeben");
    EXPECT_EQ(label, L"tQuery-Ausdruck eingeben");
    EXPECT_EQ(note, L"Ein tQuery-Ausdruck, etwa '@Attribute'");
    ASSERT_EQ(services.messages->shown.size(), 2u);
    EXPECT_EQ(services.messages->shown[1].text, L"tQuery ergab: " + term);
    services.messages->formAnswer = nullptr;
  }
  tApp()->SetNoUserInteraction(true);
}

// The document controller's node commands and the friendly names it keeps
// reach the entry tree and the attribute pane through the entry editor's
// service, as start-up installs it.
TEST_F(LemmaTreeTest, TheDocumentControllerReachesTheTreeOfTheWindowShowingTheNode) {
  tcServiceDoubles services;
  tcDocController* dc = tController()->GetDocController(tApp()->GetCurrentDoc());
  ASSERT_NE(dc, nullptr);
  // Unattended, a new ID is given without a question.
  tcNode* german = Entry()->GetChild(1);
  const uint32_t id = german->GetID();
  dc->DoNodeCommand(german, Node_AssignNewID);
  EXPECT_NE(german->GetID(), id);
  // A node of an entry no window shows is left alone.
  tcEntry* other = s.window->Model().List().RowEntry(1);
  ASSERT_NE(other, Entry());
  tcNode* term = other->GetChild(0);
  const uint32_t otherID = term->GetID();
  dc->DoNodeCommand(term, Node_AssignNewID);
  EXPECT_EQ(term->GetID(), otherID);

  tcDocDTDInfo* names = dc->GetDocInfo().GetDocDTDInfo();
  EXPECT_EQ(tService<tiEditingWindows>().FriendlyNames(tApp()->GetCurrentDoc()), names);
  tcF1Config config;
  config.InitF1Config(tApp()->GetCurrentDoc());
  EXPECT_EQ(config.pFriendlyNames, names);
}

// A key typed into the tree, with Ctrl held.
void CtrlKey(CLemmaTree* tree, int code) {
  wxKeyEvent key(wxEVT_CHAR);
  key.m_keyCode = code;
  key.m_controlDown = true;
  tree->GetEventHandler()->ProcessEvent(key);
}

TEST_F(LemmaTreeTest, CutPasteIntoAnotherEntryAndMoveWithKeys) {
  tcServiceDoubles services;
  tcEntry* first = Entry();
  tcNode* german = first->GetChild(1);
  ASSERT_EQ(german->GetElementName(), L"German");
  ASSERT_TRUE(tree->SelectNode(german));
  tree->ThawNow();
  CtrlKey(tree, 24);  // Ctrl+X
  tree->ThawNow();
  EXPECT_EQ(RowText(german).substr(0, 5), L"[8<] ") << "a cut row is marked and stays";
  // Another entry: its concept row takes the German term (Ctrl+V).
  s.window->Model().Selection().SelectEntry(s.window->Model().List().RowEntry(1)->GetID(), true);
  tree->ThawNow();
  tcEntry* second = Entry();
  ASSERT_NE(second, first);
  ASSERT_TRUE(tree->SelectNode(second));
  tree->ThawNow();
  CtrlKey(tree, 22);  // Ctrl+V
  tree->ThawNow();
  EXPECT_EQ(german->GetParent(), second);
  EXPECT_EQ(Children(first), (std::vector<std::wstring>{L"English", L"French"}));
  ASSERT_EQ(Children(second), (std::vector<std::wstring>{L"English", L"German", L"German", L"French"}));
  EXPECT_TRUE(first->HasChanged() && second->HasChanged());
  // Ctrl+Up moves it above the other German term; Ctrl+Up again is refused
  // (English must come first).
  const int at = german->FindOurIndex();
  ASSERT_TRUE(tree->SelectNode(german));
  tree->ThawNow();
  CtrlKey(tree, WXK_UP);
  EXPECT_EQ(german->FindOurIndex(), at == 2 ? 1 : at);
  CtrlKey(tree, WXK_UP);
  EXPECT_EQ(german->FindOurIndex(), 1);
  tree->ThawNow();
  EXPECT_EQ(tree->GetSelection(), tree->FindItemForNode(german)) << "the moved row stays selected";
  uitest::Screenshot(s.frame, "lemma_tree_paste", 300);
}

// Every command item of the menu (submenus walked, separators and the
// submenu entries left out) with its path of labels.
void MenuCommands(wxMenu* menu, const std::wstring& path, std::vector<std::pair<int, std::wstring>>& out) {
  for (wxMenuItem* item : menu->GetMenuItems()) {
    // Separators and the Cancel rows that close a menu run nothing.
    if (item->IsSeparator() || item->GetId() == wxID_CANCEL) continue;
    // The toolkit shows a menu's title as its first item, of no id.
    if (item->GetId() == wxID_NONE && !menu->GetTitle().empty() && item == menu->FindItemByPosition(0)) continue;
    const std::wstring here = path + L" > " + item->GetItemLabelText().ToStdWstring();
    if (item->GetSubMenu())
      MenuCommands(item->GetSubMenu(), here, out);
    else
      out.emplace_back(item->GetId(), here);
  }
}

// Every row of the tree below item, item first.
void Rows(CLemmaTree* tree, const wxTreeItemId& item, std::vector<wxTreeItemId>& out) {
  if (!item.IsOk()) return;
  out.push_back(item);
  wxTreeItemIdValue cookie;
  for (wxTreeItemId c = tree->GetFirstChild(item, cookie); c.IsOk(); c = tree->GetNextChild(item, cookie))
    Rows(tree, c, out);
}

// The node menu of every row of the sample's entry (the concept, its terms,
// a term's text): each item is a node command of the registry or a command
// item its menu handler runs; none is left to a raw id.
TEST_F(LemmaTreeTest, EveryNodeMenuItemIsARegisteredCommand) {
  tcEntry* e = Entry();
  ASSERT_NE(e, nullptr);
  // A text row too: the concept gets a text child beside its languages (a
  // node whose only child is a text shows that text in its own row).
  tcNode* term = e;
  ASSERT_GT(term->GetNumChildren(), 0);
  tApp()->GetCurrentDoc()->GetDTD()->FindElementByName(term->GetElementName())->SetAllowPCDATA(true);
  tcNode* text = tApp()->GetCurrentDoc()->AllocateTextNodeWithValue(L"a term's text");
  term->AddChildLast(text);
  s.window->Tree().RecreateLemmaTree();
  tree->ThawNow();
  std::vector<wxTreeItemId> rows;
  Rows(tree, tree->GetRootItem(), rows);
  ASSERT_TRUE(tree->FindItemForNode(text).IsOk()) << "the text row is shown";
  ASSERT_GE(rows.size(), 4u);
  const tcCommandRegistry& commands = tCommands();
  size_t registered = 0, items = 0;
  std::set<std::string> seen;
  for (const wxTreeItemId& row : rows) {
    wxMenu menu;
    tcEvtHandlerTest handler;
    ASSERT_TRUE(tree->RowMenu().Build(row, &menu, &handler)) << tree->GetItemText(row);
    std::vector<std::pair<int, std::wstring>> all;
    MenuCommands(&menu, tree->GetItemText(row).ToStdWstring(), all);
    const auto& named = handler.GetTables().GetCommands();
    for (const auto& item : all) {
      ++items;
      const tsCommand* command = commands.Find(item.first);
      if (command) {
        ++registered;
        seen.insert(command->name);
        EXPECT_EQ(command->owner, tNodeCommandsOwner()) << item.second << " runs " << command->name;
        EXPECT_EQ(command->name.rfind("tree.", 0), 0u) << item.second;
        continue;
      }
      // A command item that names a registered command (a text command
      // with its text).
      const auto byName = named.find(item.first);
      if (byName != named.end()) {
        EXPECT_NE(nullptr, commands.Find(byName->second)) << item.second << " names " << byName->second;
        seen.insert(byName->second);
        continue;
      }
      ADD_FAILURE() << item.second << " (id " << item.first << ") neither is nor names a registered command";
    }
  }
  EXPECT_GT(registered, rows.size()) << "each row offers node commands";
  EXPECT_GT(items, registered) << "and command items";
  // The tree's own items, the edit actions, the rug-style inserts and the
  // element submenu's filters and statistics among them.
  for (const char* name : {"tree.row.expand_all_children", "tree.tag.node", "tree.tag.paste_after_and_clear",
                           "tree.node.action", "tree.node.add_child_rug_insert", "tree.node.filter_similar",
                           "tree.parser.filter_matches", "tree.parser.reload_rules",
                           "tree.element.child_values_filtered", "tree.element.details_tagged"})
    EXPECT_TRUE(seen.count(name)) << name;
  term->RemoveChild(text);
  tApp()->GetCurrentDoc()->DeleteTreeFromMem(text);
  s.window->Tree().RecreateLemmaTree();
  tree->ThawNow();
}

// A node command run by its name (a script, a shortcut) acts on the
// selected row of the selected window's tree, with the needs of the
// registry: without a selected entry it does not run. The tree's own row
// commands run by name the same way.
TEST_F(LemmaTreeTest, ANodeCommandRunsByNameOnTheSelectedRow) {
  tcServiceDoubles services;
  tcEntry* e = Entry();
  ASSERT_NE(e, nullptr);
  // A text and a CDATA section at the end of the concept: siblings of one
  // kind, so the first may move down past the second (two texts would join).
  tcDocument* doc = tApp()->GetCurrentDoc();
  doc->GetDTD()->FindElementByName(e->GetElementName())->SetAllowPCDATA(true);
  tcNode* one = doc->AllocateTextNodeWithValue(L"one");
  tcNode* two = doc->AllocateTextNodeWithID(NODE_CDATA, 0, L"two");
  e->AddChildLast(one);
  e->AddChildLast(two);
  s.window->Tree().RecreateLemmaTree();
  tree->ThawNow();
  ASSERT_TRUE(tCanMoveNodeDown(one));
  const int index = one->FindOurIndex();
  ASSERT_TRUE(tree->SelectNode(one));
  tree->ThawNow();
  EXPECT_EQ(tCommands().Run("tree.node.move_down"), teCommandRun::Ran);
  tree->ThawNow();
  EXPECT_EQ(one->FindOurIndex(), index + 1) << "moved down";
  EXPECT_EQ(two->FindOurIndex(), index);
  EXPECT_EQ(tCommands().Run("tree.node.move_up"), teCommandRun::Ran);
  tree->ThawNow();
  EXPECT_EQ(one->FindOurIndex(), index) << "and back up";
  EXPECT_EQ(tCommands().Run("tree.node.no_such_command"), teCommandRun::Unknown);
  // The tree's own commands as well: the selected row's node is tagged,
  // then the tags are cleared.
  ASSERT_TRUE(tree->SelectNode(two));
  tree->ThawNow();
  EXPECT_EQ(tCommands().Run("tree.tag.node"), teCommandRun::Ran);
  EXPECT_EQ(tree->GetTagSet().Nodes(), std::vector<tcNode*>{two});
  EXPECT_EQ(tCommands().Run("tree.tag.clear"), teCommandRun::Ran);
  EXPECT_TRUE(tree->GetTagSet().Nodes().empty());
  // Nothing selected: the command needs an entry and does not run.
  s.window->Model().Selection().SelectEntry(0, true);
  EXPECT_EQ(tCommands().Run("tree.node.move_down"), teCommandRun::NotEnabled);
  EXPECT_EQ(one->FindOurIndex(), index);
  // The tree hidden: the entry is selected again, but no row can take it.
  s.window->Model().Selection().SelectEntry(e->GetID(), true);
  s.window->Tree().ToggleTreeView();
  ASSERT_FALSE(s.window->Tree().IsShown());
  EXPECT_EQ(tCommands().Run("tree.node.move_down"), teCommandRun::NotEnabled);
  s.window->Tree().ToggleTreeView();
  tree = tShownEntryTree(s.window);
  EXPECT_EQ(one->FindOurIndex(), index);
  for (tcNode* text : {one, two}) {
    e->RemoveChild(text);
    doc->DeleteTreeFromMem(text);
  }
}

// Deleting a CDATA row from between two texts of the concept leaves one
// text row, as a save and reopen read them: the first text, the same node
// the tree's tag set holds, with the text of the second; an error node
// elsewhere in the concept stays an error node.
TEST_F(LemmaTreeTest, ADeleteBetweenTwoTextsShowsTheOneTextASaveAndReopenGive) {
  tcServiceDoubles services;
  services.messages->dontShowAgainAnswer = wxYES;
  tcEntry* e = Entry();
  ASSERT_NE(e, nullptr);
  tcDocument* doc = LetTheConceptTakeText(e);
  tcNode* one = doc->AllocateTextNodeWithValue(L"one ");
  tcNode* cdata = doc->AllocateTextNodeWithID(NODE_CDATA, 0, L"two");
  tcNode* three = doc->AllocateTextNodeWithValue(L"three");
  tcNode* error = doc->AllocateTextNodeWithID(NODE_ERROR, 0, L"<u", PARSEERROR_BAD_TAG);
  const int elements = e->GetNumChildren();
  for (tcNode* n : {one, cdata, three, error}) e->AddChildLast(n);
  s.window->Tree().RecreateLemmaTree();
  tree->ThawNow();
  EXPECT_EQ(RunOnRow(one, "tree.tag.node"), teCommandRun::Ran);
  EXPECT_EQ(RunOnRow(cdata, "tree.node.delete"), teCommandRun::Ran);
  ASSERT_EQ(e->GetNumChildren(), elements + 2);
  EXPECT_EQ(e->GetChild(elements), one) << "the first text stays the node it was";
  EXPECT_EQ(e->GetChild(elements + 1), error);
  EXPECT_TRUE(error->IsClass(NODE_ERROR)) << "the error node is still one";
  EXPECT_EQ(static_cast<tcText*>(one)->GetTextW(), L"one three");
  EXPECT_NE(RowText(one).find(L"one three"), std::wstring::npos) << tToUTF8(RowText(one));
  EXPECT_EQ(tree->GetTagSet().Nodes(), std::vector<tcNode*>{one});
  // One row for each child but the error node, as the reopened entry has.
  const wxTreeItemId concept = tree->FindItemForNode(e);
  ASSERT_TRUE(concept.IsOk());
  EXPECT_EQ(static_cast<int>(tree->GetChildrenCount(concept, false)), elements + 1);
  std::wstring saved;
  for (const tcNode* n : e->GetChildren()) saved += n->GenerateXML(false, true, false);
  const std::wstring end = L"one three&lt;u";
  EXPECT_EQ(saved.rfind(end), saved.size() - end.size()) << "saved as " << tToUTF8(saved);
  uitest::Screenshot(s.frame, "lemma_tree_texts_joined", 300);
  EXPECT_EQ(tCommands().Run("tree.tag.clear"), teCommandRun::Ran);
  for (tcNode* n : {one, error}) {
    e->RemoveChild(n);
    doc->DeleteTreeFromMem(n);
  }
  s.window->Tree().RecreateLemmaTree();
  tree->ThawNow();
}

// A tagged text moved after another text of the concept joins it: the
// tree shows one row, of the text that stood there, and the tag of the text
// that went is gone with it. The text that went is overwritten as it is
// freed: a read of it after the move (the entries the moved nodes came
// from) fails here as in the sanitizer's build.
TEST_F(LemmaTreeTest, ATaggedTextMovedAfterAnotherJoinsIt) {
  const tsOverwriteFreedNodes overwritten;
  tcServiceDoubles services;
  tcEntry* e = Entry();
  ASSERT_NE(e, nullptr);
  tcDocument* doc = LetTheConceptTakeText(e);
  tcNode* two = doc->AllocateTextNodeWithValue(L" two");
  tcNode* one = doc->AllocateTextNodeWithValue(L"one");
  e->InsertChild(two, 1);
  e->AddChildLast(one);
  const int children = e->GetNumChildren();
  s.window->Tree().RecreateLemmaTree();
  tree->ThawNow();
  EXPECT_EQ(RunOnRow(two, "tree.tag.node"), teCommandRun::Ran);
  EXPECT_EQ(RunOnRow(one, "tree.tag.paste_after"), teCommandRun::Ran);
  ASSERT_EQ(e->GetNumChildren(), children - 1);
  EXPECT_EQ(e->GetLastChild(), one) << "the text that stood there stays the node it was";
  EXPECT_EQ(static_cast<tcText*>(one)->GetTextW(), L"one two");
  EXPECT_NE(RowText(one).find(L"one two"), std::wstring::npos) << tToUTF8(RowText(one));
  EXPECT_TRUE(tree->GetTagSet().Nodes().empty());
  const wxTreeItemId concept = tree->FindItemForNode(e);
  ASSERT_TRUE(concept.IsOk());
  EXPECT_EQ(static_cast<int>(tree->GetChildrenCount(concept, false)), children - 1);
  e->RemoveChild(one);
  doc->DeleteTreeFromMem(one);
  s.window->Tree().RecreateLemmaTree();
  tree->ThawNow();
}

// A tagged error node (it has no row: "Tag to here" or "Tag all siblings"
// tag it with the texts beside it) moved after a text of the concept is
// parsed again together with that text, as a save and reopen read them: the
// text of the row the command ran on goes, and the tree selects a node
// still in the entry, every row naming a node of the concept.
TEST_F(LemmaTreeTest, ATaggedErrorNodeMovedAfterATextTakesItsPlace) {
  tcServiceDoubles services;
  tcEntry* e = Entry();
  ASSERT_NE(e, nullptr);
  tcDocument* doc = LetTheConceptTakeText(e);
  tcNode* error = doc->AllocateTextNodeWithID(NODE_ERROR, 0, L"<u", PARSEERROR_BAD_TAG);
  tcNode* one = doc->AllocateTextNodeWithValue(L"one");
  e->InsertChild(error, 1);
  e->AddChildLast(one);
  const int children = e->GetNumChildren();
  s.window->Tree().RecreateLemmaTree();
  tree->ThawNow();
  EXPECT_FALSE(tree->FindItemForNode(error).IsOk()) << "an error node has no row of its own";
  tree->TagNode(error);
  tcNodeSet gone;
  gone.AddNode(one);
  EXPECT_EQ(RunOnRow(one, "tree.tag.paste_after"), teCommandRun::Ran);
  EXPECT_FALSE(gone.NodeInSet(one)) << "the text is parsed again with the error node";
  ASSERT_EQ(e->GetNumChildren(), children - 1);
  tcNode* last = e->GetLastChild();
  EXPECT_EQ(last->GenerateXML(false, true, false), L"one&lt;u");
  EXPECT_TRUE(tree->GetTagSet().Nodes().empty());
  const wxTreeItemId selected = tree->GetSelection();
  ASSERT_TRUE(selected.IsOk());
  EXPECT_EQ(tree->NodeOfItem(selected), e) << "the row's parent takes the selection";
  const std::vector<tcNode*> kids = e->GetChildren();
  const wxTreeItemId concept = tree->FindItemForNode(e);
  ASSERT_TRUE(concept.IsOk());
  EXPECT_EQ(static_cast<int>(tree->GetChildrenCount(concept, false)),
            std::count_if(kids.begin(), kids.end(), tTreeChildGetsRow));
  wxTreeItemIdValue cookie;
  for (wxTreeItemId row = tree->GetFirstChild(concept, cookie); row.IsOk(); row = tree->GetNextChild(concept, cookie))
    EXPECT_NE(std::find(kids.begin(), kids.end(), tree->NodeOfItem(row)), kids.end()) << "a row names a node gone";
  e->RemoveChild(last);
  doc->DeleteTreeFromMem(last);
  s.window->Tree().RecreateLemmaTree();
  tree->ThawNow();
}

// The tree's own row commands are enabled, in the row's menu and in the
// registry alike, where they change something on the row, and run through
// the registry: untagging a node not tagged, clearing or moving with
// nothing tagged, moving beside the section's entries, moving for a user
// who may not edit entries, expanding what shows all are greyed, chosen
// anyway nothing runs, and a script's call of them answers false.
TEST_F(LemmaTreeTest, TheRowCommandsAreEnabledWhereTheyActOnTheRow) {
  tcEntry* e = Entry();
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(Children(e), (std::vector<std::wstring>{L"English", L"German", L"French"}));
  tcNode* english = e->GetChild(0);
  tcNode* german = e->GetChild(1);
  tcNode* french = e->GetChild(2);
  tree->ExpandAll();
  tcUserManager* users = tApp()->GetCurrentDoc()->GetUserManager();
  ASSERT_NE(users, nullptr);
  // The states of the table: no tag; German tagged; German tagged, and a
  // user at work who may only read.
  enum teTags { kNone, kGerman, kGermanReader };
  const auto enter = [&](teTags tags) {
    users->Logoff();
    users->SetEnabled(false);
    tree->RunRowCommand(teTreeRowCommand::ClearNodeTags, wxTreeItemId());
    if (tags != kNone) tree->TagNode(german);
    if (tags == kGermanReader) LogOnAReader();
  };
  using C = teTreeRowCommand;
  const struct {
    teTags tags;
    tcNode* row;
    C command;
    bool enabled;
    const char* method;  // the tree interface's ("": none)
  } cases[] = {
      {kNone, english, C::TagNode, true, "TagNode"},
      {kNone, english, C::UntagNode, false, "UntagNode"},
      {kNone, english, C::ClearNodeTags, false, "ClearNodeTags"},
      {kNone, french, C::MoveTaggedAfter, false, "MoveTaggedAfter"},
      {kNone, french, C::MoveTaggedAsChildrenAndClear, false, ""},
      {kNone, english, C::TagAllChildren, false, "TagAllChildren"},  // a term line without rows below
      {kNone, german, C::TagAllSiblings, true, "TagAllSiblings"},
      {kNone, e, C::ExpandAllChildren, false, "ExpandAllChildren"},  // all shown
      {kNone, e, C::CollapseAllChildren, true, "CollapseAllChildren"},
      {kNone, english, C::CollapseAllChildren, false, "CollapseAllChildren"},
      {kGerman, german, C::TagNode, false, "TagNode"},
      {kGerman, german, C::UntagNode, true, "UntagNode"},
      {kGerman, english, C::ClearNodeTags, true, "ClearNodeTags"},
      {kGerman, english, C::TagToEndOfRow, true, "TagToEndOfRow"},
      {kGerman, german, C::TagToHere, true, "TagToHere"},
      {kGerman, french, C::MoveTaggedAfter, true, "MoveTaggedAfter"},
      {kGerman, french, C::MoveTaggedAfterAndClear, true, ""},
      {kGerman, german, C::MoveTaggedAfter, false, "MoveTaggedAfter"},       // onto itself
      {kGerman, german, C::MoveTaggedAsChildren, false, "MoveTaggedAsChildren"},  // into itself
      {kGerman, e, C::MoveTaggedAsChildren, true, "MoveTaggedAsChildren"},        // to the end of its entry
      {kGerman, e, C::MoveTaggedAfter, false, "MoveTaggedAfter"},            // beside the section's entries
      {kGermanReader, french, C::MoveTaggedAfter, false, "MoveTaggedAfter"},
      {kGermanReader, e, C::MoveTaggedAsChildrenAndClear, false, ""},
      {kGermanReader, english, C::TagNode, true, "TagNode"},  // tags are the tree's, not the entry's
      {kGermanReader, german, C::UntagNode, true, "UntagNode"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "tags " << c.tags << ", row " << tToUTF8(RowText(c.row)) << ", command "
                                    << static_cast<int>(c.command));
    ASSERT_NO_FATAL_FAILURE(enter(c.tags));
    const wxTreeItemId row = tree->FindItemForNode(c.row);
    ASSERT_TRUE(row.IsOk());
    const int id = tTreeRowCommandId(c.command);
    ASSERT_NO_FATAL_FAILURE(ExpectOffered(row, id, c.enabled));
    if (c.enabled) continue;
    // Chosen on the row all the same, and called by a script: nothing.
    const std::vector<std::wstring> before = s.window->Tree().ShownLabels();
    const std::vector<tcNode*> tagged = tree->GetTagSet().Nodes();
    EXPECT_FALSE(tree->RunNodeCommandOnRow(id, row));
    tree->RowMenu().SetRow(row);
    if (*c.method) EXPECT_FALSE(tree->ICallMethod0(c.method)) << "a script's call";
    EXPECT_EQ(Children(e), (std::vector<std::wstring>{L"English", L"German", L"French"}));
    EXPECT_EQ(tree->GetTagSet().Nodes(), tagged);
    EXPECT_EQ(s.window->Tree().ShownLabels(), before);
  }
  // Chosen where it acts, from the row's menu: German goes after French
  // and the tags are cleared.
  ASSERT_NO_FATAL_FAILURE(enter(kGerman));
  tree->RowMenu().SetRow(tree->FindItemForNode(french));
  EXPECT_FALSE(tree->ICallMethod0("UntagNode")) << "the menu row, French, is not tagged";
  ASSERT_TRUE(RightClickAndChoose(tree, french, L"Paste tagged nodes (after) and clear tagged"));
  EXPECT_EQ(Children(e), (std::vector<std::wstring>{L"English", L"French", L"German"}));
  EXPECT_TRUE(tree->GetTagSet().Nodes().empty());
  EXPECT_EQ(e->GetChild(2), german);
  users->SetEnabled(false);
}

// The rows of a row's changes to its entry (the replacements, the edit
// actions, the rug-style inserts, a text's new parent and its join with
// the next text) are greyed themselves for a user who may only read, and
// so is every row of their submenus. For one who may edit they are not.
TEST_F(LemmaTreeTest, TheSubmenusOfChangesAreGreyedRowsForAReader) {
  tcEntry* e = Entry();
  ASSERT_NE(e, nullptr);
  // Two texts at the end of a concept that takes text: the first one's
  // row has "Insert parent" (its first child's type takes text too) and the
  // join with the next.
  tcDocument* doc = LetTheConceptTakeText(e);
  doc->GetDTD()->FindElementByName(e->GetChild(0)->GetElementName())->SetAllowPCDATA(true);
  tcNode* text = doc->AllocateTextNodeWithValue(L"one");
  e->AddChildLast(text);
  e->AddChildLast(doc->AllocateTextNodeWithValue(L"two"));
  s.window->Tree().RecreateLemmaTree();
  tree->ThawNow();
  tree->ExpandAll();
  tcUserManager* users = doc->GetUserManager();
  ASSERT_NE(users, nullptr);
  // The entry's row has the inserts, its first child's the others.
  const struct {
    tcNode* node;
    const char* key;
  } cases[] = {
      {e, "TREE_MENU_BETA_ADD_NEW_CHILD_RUG_STYLE_INSERT_UNDER_EXISTI"},
      {e->GetChild(0), "TREE_MENU_REPLACE_WITH_TRY_TO_KEEP_ATTRIBUTES_ADVANCED"},
      {e->GetChild(0), "TREE_MENU_EDIT_ACTIONS"},
      {text, "TREE_MENU_BETA_NEW_INSERT_PARENT"},
      {text, "TREE_MENU_BETA_AUTO_COMBINE_FOLLOWING_ADJACENT_TEXT_NODE"},
  };
  for (const bool reader : {false, true}) {
    SCOPED_TRACE(reader ? "reader" : "editor");
    users->Logoff();
    users->SetEnabled(false);
    if (reader) ASSERT_NO_FATAL_FAILURE(LogOnAReader());
    for (const auto& c : cases) {
      const wxTreeItemId row = tree->FindItemForNode(c.node);
      ASSERT_TRUE(row.IsOk());
      wxMenu menu;
      tcEvtHandlerTest handler;
      ASSERT_TRUE(tree->RowMenu().Build(row, &menu, &handler));
      wxMenuItem* item = menu.FindItem(FindId(&menu, tStripMenuCodes(g_LocEngine.FindTranslation(c.key))));
      ASSERT_NE(item, nullptr) << c.key;
      EXPECT_EQ(item->IsEnabled(), !reader) << c.key;
      for (wxMenuItem* inner : item->GetSubMenu() ? item->GetSubMenu()->GetMenuItems() : wxMenuItemList())
        if (!inner->IsSeparator() && inner->GetId() != wxID_CANCEL)
          EXPECT_EQ(inner->IsEnabled(), !reader) << c.key << " > " << inner->GetItemLabelText();
    }
  }
  users->Logoff();
  users->SetEnabled(false);
  for (tcNode* t : {text->GetNext(), text}) {
    e->RemoveChild(t);
    doc->DeleteTreeFromMem(t);
  }
  s.window->Tree().RecreateLemmaTree();
}

// A cross-reference row: its menu's "Edit cross-references" and a double
// click on it run the registered command on the row, which opens the
// editor for a user who may edit entries; for one who may only read, the
// item is greyed and the registry's rule says no, and the double click
// opens nothing.
TEST_F(LemmaTreeTest, ACrossReferenceRowIsEditedByWhoMayEditEntries) {
  tcEntry* e = Entry();
  ASSERT_NE(e, nullptr);
  tcDocument* doc = tApp()->GetCurrentDoc();
  tcElement* xref = doc->GetDTD()->AddElement(L"CrossReference", NODE_REFERENCES);
  ASSERT_NE(xref, nullptr);
  e->GetElement()->AddChildElement(xref, CHILD_ZEROORMORE);
  auto* refs = static_cast<tcReferences*>(doc->AllocateElement(xref));
  e->AddChildLast(refs);
  refs->AddRefEntry(s.window->Model().List().RowEntry(1), 0);
  s.window->Tree().RecreateLemmaTree();
  tree->ThawNow();
  const int id = tCommands().Find(std::string("tree.references.edit"))->id;
  tcUserManager* users = doc->GetUserManager();
  ASSERT_NE(users, nullptr);
  for (const bool reader : {false, true}) {
    SCOPED_TRACE(reader ? "a reader" : "a user who may edit");
    if (reader) ASSERT_NO_FATAL_FAILURE(LogOnAReader());
    const wxTreeItemId row = tree->FindItemForNode(refs);
    ASSERT_TRUE(row.IsOk());
    ASSERT_NO_FATAL_FAILURE(ExpectOffered(row, id, !reader));
    ASSERT_TRUE(tree->SelectItem(row));
    tree->ThawNow();
    uitest::ModalAnswers cancelled({});
    wxMouseEvent click(wxEVT_LEFT_DCLICK);
    tree->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(cancelled.titles.size(), reader ? 0u : 1u) << "the cross-reference editor";
  }
  users->Logoff();
  users->SetEnabled(false);
  e->RemoveChild(refs);
  doc->DeleteTreeFromMem(refs);
  s.window->Tree().RecreateLemmaTree();
  tree->ThawNow();
}

// The entry below a node as text: element names and texts, depth first.
std::wstring Dump(const tcNode* n) {
  std::wstring out = n->GetElement() ? n->GetElementName() : L"#text:" + static_cast<const tcText*>(n)->GetTextW();
  out += L"(";
  for (const tcNode* c : n->GetChildren()) out += Dump(c) + L",";
  return out + L")";
}

// Whether the row's menu has the id's item, enabled.
bool MenuOffers(CLemmaTree* tree, const wxTreeItemId& row, int id) {
  wxMenu menu;
  tcEvtHandlerTest handler;
  if (!tree->RowMenu().Build(row, &menu, &handler)) return false;
  const wxMenuItem* item = menu.FindItem(id);
  return item && item->IsEnabled();
}

// A row's node command is enabled in the registry exactly when the row's
// menu offers it, for an entry row, a field row and a text row, to an
// editor and to a user who may only read; a command the row refuses
// answers false to a script and changes nothing, and its key does nothing
// either.
TEST_F(LemmaTreeTest, TheRegistryEnablesARowsNodeCommandAsItsMenuOffersIt) {
  tcServiceDoubles services;
  tcEntry* e = Entry();
  ASSERT_NE(e, nullptr);
  ASSERT_GE(e->GetNumChildren(), 3);
  tcDocument* doc = tApp()->GetCurrentDoc();
  // A lone text under the first term (the term's row stands for it), and
  // two texts at the end of the concept, each a row of its own.
  tcNode* field = e->GetChild(0);
  doc->GetDTD()->FindElementByName(field->GetElementName())->SetAllowPCDATA(true);
  doc->GetDTD()->FindElementByName(e->GetElementName())->SetAllowPCDATA(true);
  tcNode* note = doc->AllocateTextNodeWithValue(L"a note");
  field->AddChildLast(note);
  tcNode* text = doc->AllocateTextNodeWithValue(L"one");
  tcNode* second = doc->AllocateTextNodeWithValue(L"two");
  e->AddChildLast(text);
  e->AddChildLast(second);
  s.window->Tree().RecreateLemmaTree();
  tree->ThawNow();
  // Something on the clipboard, so that pasting may be offered.
  tSetNodeClipboard(doc, e->GetChild(2), 0);
  const struct {
    const char* name;
    int id;
  } commands[] = {{"tree.node.delete", Node_Delete},
                  {"tree.node.delete_this_only", Node_DeleteThisOnly},
                  {"tree.node.cut", Node_Cut},
                  {"tree.node.copy", Node_Copy},
                  {"tree.node.paste", Node_Paste},
                  {"tree.node.paste_after", Node_PasteAfter},
                  {"tree.node.move_up", Node_MoveUp},
                  {"tree.node.move_down", Node_MoveDn},
                  {"tree.node.add_text", Node_AddText},
                  {"tree.node.edit_text", Node_AddOrEditTextDlg},
                  {"tree.node.insert_text_after", Node_InsertTextAfter},
                  {"tree.node.delete_text_child", Node_DeleteTextChild},
                  {"tree.node.make_subelement", Node_MakeSubElement},
                  {"tree.node.add_element", Node_AddElement}};
  const struct {
    const char* kind;
    tcNode* node;
  } rows[] = {{"entry row", e}, {"field row", field}, {"text row", text}};
  tcUserManager* users = doc->GetUserManager();
  std::set<std::string> offeredToEditor, offeredToReader;
  for (const bool reader : {false, true}) {
    if (reader) {
      users->SetEnabled(true);
      tcUser* user = users->AddUser(L"reader", L"pw");
      ASSERT_NE(user, nullptr);
      user->SetAllPrivileges(false);
      ASSERT_TRUE(users->Logon(L"reader", L"pw"));
    }
    for (const auto& r : rows) {
      const wxTreeItemId row = tree->FindItemForNode(r.node);
      ASSERT_TRUE(row.IsOk()) << r.kind;
      ASSERT_TRUE(tree->SelectItem(row));
      tree->ThawNow();
      for (const auto& c : commands) {
        const std::string where = std::string(c.name) + " on the " + r.kind + (reader ? " (read-only user)" : " (editor)");
        const tsCommand* command = tCommands().Find(std::string(c.name));
        ASSERT_NE(command, nullptr) << where;
        const bool offered = MenuOffers(tree, row, c.id);
        EXPECT_EQ(tCommands().Enabled(*command, c.id), offered) << where;
        (reader ? offeredToReader : offeredToEditor).insert(offered ? where.substr(0, where.find(" (")) : "");
        if (offered) continue;
        // Refused: the script hears false and nothing changes, nor through
        // the tree's own route.
        const std::wstring before = Dump(e);
        doc->SetDirty(false);
        EXPECT_FALSE(tDoCommand(tFromUTF8(c.name))) << where;
        EXPECT_FALSE(tree->RunNodeCommandOnRow(c.id, row)) << where;
        tree->ThawNow();
        EXPECT_EQ(Dump(e), before) << where;
        EXPECT_FALSE(doc->IsDirty()) << where;
        EXPECT_TRUE(services.messages->asked.empty()) << where;
      }
    }
    // The Delete key on the entry row does nothing, as its menu has no
    // delete item: the entry stays and nobody is asked.
    ASSERT_TRUE(tree->SelectNode(e));
    tree->ThawNow();
    const std::wstring before = Dump(e);
    wxKeyEvent key(wxEVT_CHAR);
    key.m_keyCode = WXK_DELETE;
    tree->GetEventHandler()->ProcessEvent(key);
    EXPECT_EQ(Dump(e), before);
    EXPECT_TRUE(services.messages->asked.empty());
  }
  // The table held both answers: the editor is offered edits on each kind
  // of row, the read-only user only what changes nothing.
  for (const char* offered : {"tree.node.delete on the field row", "tree.node.move_down on the field row",
                              "tree.node.delete_text_child on the field row", "tree.node.cut on the text row",
                              "tree.node.paste_after on the field row", "tree.node.copy on the field row",
                              "tree.node.move_down on the text row"})
    EXPECT_TRUE(offeredToEditor.count(offered)) << offered;
  EXPECT_TRUE(offeredToReader.count("tree.node.copy on the field row"));
  for (const char* refused : {"tree.node.delete on the field row", "tree.node.move_down on the field row",
                              "tree.node.cut on the text row", "tree.node.add_text on the field row"})
    EXPECT_FALSE(offeredToReader.count(refused)) << refused;
  EXPECT_FALSE(offeredToEditor.count("tree.node.delete on the entry row"));
  users->Logoff();
  users->SetEnabled(false);
  tSetNodeClipboard(doc, nullptr, 0);
  field->RemoveChild(note);
  doc->DeleteTreeFromMem(note);
  for (tcNode* t : {text, second}) {
    e->RemoveChild(t);
    doc->DeleteTreeFromMem(t);
  }
  s.window->Tree().RecreateLemmaTree();
  tree->ThawNow();
}

// A user who may edit entries but not one field: the row of a node holding
// that field offers none of the commands that remove, move or change it
// (its menu, the registry, a script and the Delete key alike refuse them
// and nothing changes), the row of a node without it offers what it offers
// everyone, and an editor with all rights is offered what the document
// without users offers.
TEST_F(LemmaTreeTest, ARowHoldingAFieldTheUserMayNotEditRefusesTheCommandsThatChangeIt) {
  tcServiceDoubles services;
  tcEntry* e = Entry();
  ASSERT_NE(e, nullptr);
  tcDocument* doc = tApp()->GetCurrentDoc();
  // Two element rows below the entry; the first takes a typed field.
  std::vector<tcNode*> fields;
  for (tcNode* c : e->GetChildren())
    if (c->GetElement()) fields.push_back(c);
  ASSERT_GE(fields.size(), 2u);
  tcNode* locked = fields[0];
  tcNode* other = fields[1];
  const tcElement* element = locked->GetElement();
  const tcAttribute* attr = nullptr;
  for (int i = 0; !attr && i < element->GetNumAttributes(); ++i) {
    const tcAttribute* a = element->GetAttribute(i);
    if (a->GetType() == ATTR_CDATA && tFieldTakesRights(element, a)) attr = a;
  }
  ASSERT_NE(attr, nullptr) << "no typed field on " << tToUTF8(element->GetName());
  doc->GetDTD()->FindElementByName(locked->GetElementName())->SetAllowPCDATA(true);
  doc->GetDTD()->FindElementByName(e->GetElementName())->SetAllowPCDATA(true);
  locked->SetAttributeS(attr, L"kept as it is");
  // The other row holds no value of the field, nor anything below it.
  ASSERT_FALSE(other->GetElement() == element && other->HasAttribute(attr));
  ASSERT_EQ(other->GetNumChildren(), 0);
  tcNode* note = doc->AllocateTextNodeWithValue(L"a note");
  locked->AddChildLast(note);
  s.window->Tree().RecreateLemmaTree();
  tree->ThawNow();
  tSetNodeClipboard(doc, other, 0);
  const struct {
    const char* name;
    int id;
    bool changes;
  } commands[] = {{"tree.node.delete", Node_Delete, true},
                  {"tree.node.delete_this_only", Node_DeleteThisOnly, true},
                  {"tree.node.cut", Node_Cut, true},
                  {"tree.node.move_up", Node_MoveUp, true},
                  {"tree.node.move_down", Node_MoveDn, true},
                  {"tree.node.add_text", Node_AddText, true},
                  {"tree.node.edit_text", Node_AddOrEditTextDlg, true},
                  {"tree.node.insert_text_after", Node_InsertTextAfter, true},
                  {"tree.node.delete_text_child", Node_DeleteTextChild, true},
                  {"tree.node.copy", Node_Copy, false},
                  {"tree.node.paste_after", Node_PasteAfter, false}};
  const auto state = [&] { return Dump(e) + L"|" + locked->GetAttributeS(attr); };
  tcUserManager* users = doc->GetUserManager();
  // Per setting, per row, the commands offered.
  enum { kNoUsers, kAllRights, kFieldLocked };
  std::set<std::string> offered[3][2];
  for (const int setting : {kNoUsers, kAllRights, kFieldLocked}) {
    if (setting == kAllRights) {
      users->SetEnabled(true);
      tcUser* editor = users->AddUser(L"editor", L"pw");
      ASSERT_NE(editor, nullptr);
      editor->SetAllPrivileges(true);
      ASSERT_TRUE(users->Logon(L"editor", L"pw"));
    } else if (setting == kFieldLocked) {
      users->Logoff();
      tcUser* user = users->AddUser(L"limited", L"pw");
      ASSERT_NE(user, nullptr);
      user->SetAllPrivileges(true);
      user->SetAttrPrivileges(element->GetID(), attr->GetID(), ATTRRIGHT_SHOW);
      ASSERT_TRUE(users->Logon(L"limited", L"pw"));
      ASSERT_TRUE(tCanEditEntries(doc));
    }
    for (const int r : {0, 1}) {
      tcNode* node = r == 0 ? locked : other;
      const wxTreeItemId row = tree->FindItemForNode(node);
      ASSERT_TRUE(row.IsOk());
      ASSERT_TRUE(tree->SelectItem(row));
      tree->ThawNow();
      for (const auto& c : commands) {
        const std::string where = std::string(c.name) + (r == 0 ? " on the locked field's row" : " on another row") +
                                  " (setting " + std::to_string(setting) + ")";
        const tsCommand* command = tCommands().Find(std::string(c.name));
        ASSERT_NE(command, nullptr) << where;
        const bool menu = MenuOffers(tree, row, c.id);
        EXPECT_EQ(tCommands().Enabled(*command, c.id), menu) << where;
        if (menu) offered[setting][r].insert(c.name);
        if (setting != kFieldLocked || r != 0 || !c.changes) continue;
        EXPECT_FALSE(menu) << where;
        const std::wstring before = state();
        doc->SetDirty(false);
        EXPECT_FALSE(tDoCommand(tFromUTF8(c.name))) << where;
        EXPECT_FALSE(tree->RunNodeCommandOnRow(c.id, row)) << where;
        tree->ThawNow();
        EXPECT_EQ(state(), before) << where;
        EXPECT_FALSE(doc->IsDirty()) << where;
      }
    }
    if (setting == kFieldLocked) {
      // The Delete key on the locked field's row leaves it.
      ASSERT_TRUE(tree->SelectNode(locked));
      tree->ThawNow();
      const std::wstring before = state();
      wxKeyEvent key(wxEVT_CHAR);
      key.m_keyCode = WXK_DELETE;
      tree->GetEventHandler()->ProcessEvent(key);
      tree->ThawNow();
      EXPECT_EQ(state(), before);
      EXPECT_TRUE(services.messages->asked.empty());
    }
  }
  // Without users the rows offer the edits the table checks.
  for (const char* name : {"tree.node.delete", "tree.node.cut", "tree.node.add_text", "tree.node.delete_text_child"})
    EXPECT_TRUE(offered[kNoUsers][0].count(name)) << name;
  EXPECT_TRUE(offered[kNoUsers][1].count("tree.node.delete"));
  for (const int r : {0, 1}) EXPECT_EQ(offered[kAllRights][r], offered[kNoUsers][r]) << "row " << r;
  EXPECT_EQ(offered[kFieldLocked][1], offered[kNoUsers][1]);
  EXPECT_TRUE(offered[kFieldLocked][0].count("tree.node.copy"));
  EXPECT_TRUE(offered[kFieldLocked][0].count("tree.node.paste_after"));
  // A node holding the field below the row's node goes with it: the
  // other row's delete and cut are refused once one is there, what keeps
  // what is below it (a move) is not.
  tcNode* inner = doc->AllocateElementByID(element->GetID());
  ASSERT_NE(inner, nullptr);
  inner->SetAttributeS(attr, L"below");
  other->AddChildLast(inner);
  s.window->Tree().RecreateLemmaTree();
  tree->ThawNow();
  const wxTreeItemId otherRow = tree->FindItemForNode(other);
  ASSERT_TRUE(otherRow.IsOk());
  ASSERT_TRUE(tree->SelectItem(otherRow));
  tree->ThawNow();
  for (const int id : {Node_Delete, Node_Cut}) {
    EXPECT_FALSE(MenuOffers(tree, otherRow, id)) << id;
    const std::wstring before = state();
    EXPECT_FALSE(tree->RunNodeCommandOnRow(id, otherRow)) << id;
    tree->ThawNow();
    EXPECT_EQ(state(), before) << id;
  }
  EXPECT_FALSE(tDoCommand(L"tree.node.delete"));
  EXPECT_EQ(MenuOffers(tree, otherRow, Node_MoveUp), offered[kNoUsers][1].count("tree.node.move_up") == 1);
  other->RemoveChild(inner);
  doc->DeleteTreeFromMem(inner);
  users->Logoff();
  users->SetEnabled(false);
  tSetNodeClipboard(doc, nullptr, 0);
  locked->RemoveChild(note);
  doc->DeleteTreeFromMem(note);
  locked->RemoveAttribute(attr->GetID());
  s.window->Tree().RecreateLemmaTree();
  tree->ThawNow();
}

// The row of a term line and a field of it the user may not see: its label
// does not show the value, the value is no text the text commands offer (to search, copy or make a new
// entry of), and the line's XML does not go to the clipboard (he is told);
// its children's XML, which holds no such field, does. A user who may see
// every field has the value offered and the XML copied.
TEST_F(LemmaTreeTest, ARowsTextCommandsAndItsXMLKeepAFieldTheUserMayNotSee) {
  tcServiceDoubles services;
  tcEntry* e = Entry();
  ASSERT_NE(e, nullptr);
  tcDocument* doc = tApp()->GetCurrentDoc();
  tcNode* line = e->GetChild(1);
  const tcElement* element = line->GetElement();
  ASSERT_NE(element, nullptr);
  const tcAttribute* attr = nullptr;
  for (int i = 0; !attr && i < element->GetNumAttributes(); ++i) {
    const tcAttribute* a = element->GetAttribute(i);
    // Not the term, nor the language the lookups name.
    if (a->GetType() == ATTR_CDATA && a->GetName() != L"Term" && a->GetName().find(L"lang") == std::wstring::npos &&
        tFieldTakesRights(element, a))
      attr = a;
  }
  ASSERT_NE(attr, nullptr) << "no typed field on " << tToUTF8(element->GetName());
  const std::wstring secret = L"only for the eyes of some";
  const std::wstring was = line->GetAttributeS(attr);
  line->SetAttributeS(attr, secret);
  tcNode* child = doc->AllocateTextNodeWithValue(L"a text of the line");
  const bool pcdata = element->AllowsPCDATA();
  const_cast<tcElement*>(element)->SetAllowPCDATA(true);
  line->AddChildLast(child);
  s.window->Tree().RecreateLemmaTree();
  tree->ThawNow();
  tcUserManager* users = doc->GetUserManager();
  users->SetEnabled(true);
  tcUser* seer = users->AddUser(L"sees all", L"pw");
  tcUser* blind = users->AddUser(L"may not see one field", L"pw");
  ASSERT_TRUE(seer && blind);
  seer->SetAllPrivileges(true);
  blind->SetAllPrivileges(true);
  blind->SetAttrPrivileges(element->GetID(), attr->GetID(), 0);
  const std::wstring handle = tTreeLiveHandle(line, tLiveNode);
  for (const bool restricted : {false, true}) {
    SCOPED_TRACE(restricted ? "may not see the field" : "sees every field");
    users->Logoff();
    ASSERT_TRUE(users->Logon(restricted ? L"may not see one field" : L"sees all", L"pw"));
    // The row's label as the tree shows it to him.
    s.window->Tree().RecreateLemmaTree();
    tree->ThawNow();
    EXPECT_EQ(RowText(line).find(secret) != std::wstring::npos, !restricted) << tToUTF8(RowText(line));
    if (restricted) {
      uitest::Screenshot(s.frame, "lemma_tree_hidden_field", 300);
      // The preview with the entry's XML view, as he sees it: a line that
      // says why there is no XML.
      tApp()->Switches().bPreviewShowXML = true;
      s.window->Model().Refresh(kViewPreview);
      uitest::Screenshot(s.frame, "preview_xml_view_hidden_field", 2500);
      tApp()->Switches().bPreviewShowXML = false;
      s.window->Model().Refresh(kViewPreview);
    }
    std::vector<std::wstring> lookups;
    tree->RowMenu().SetChooser([&](wxMenu* menu) {
      std::vector<std::pair<int, std::wstring>> all;
      Labels(menu, all);
      for (const auto& l : all)
        if (l.second.rfind(L"Search / AI / Text Commands for: ", 0) == 0) lookups.push_back(l.second);
      return 0;
    });
    wxTreeEvent event(wxEVT_TREE_ITEM_MENU, tree, tree->FindItemForNode(line));
    tree->GetEventHandler()->ProcessEvent(event);
    tree->RowMenu().SetChooser(nullptr);
    ASSERT_FALSE(lookups.empty());
    EXPECT_EQ(std::count_if(lookups.begin(), lookups.end(),
                            [&](const std::wstring& l) { return l.find(secret) != std::wstring::npos; }) > 0,
              !restricted)
        << tToUTF8(lookups.back());
    services.clipboard->text.clear();
    services.messages->shown.clear();
    tCommands().Run("node.copy_xml", {handle}, false);
    EXPECT_EQ(services.clipboard->text.find(secret) != std::wstring::npos, !restricted)
        << tToUTF8(services.clipboard->text);
    ASSERT_EQ(services.messages->shown.size(), restricted ? 1u : 0u);
    if (restricted) EXPECT_NE(services.messages->shown[0].text.find(L"not copied"), std::wstring::npos);
    services.clipboard->text.clear();
    tCommands().Run("node.copy_xml_children", {handle}, false);
    EXPECT_NE(services.clipboard->text.find(L"a text of the line"), std::wstring::npos);
  }
  users->Logoff();
  users->SetEnabled(false);
  line->RemoveChild(child);
  doc->DeleteTreeFromMem(child);
  const_cast<tcElement*>(element)->SetAllowPCDATA(pcdata);
  line->SetAttributeS(attr, was);
  s.window->Tree().RecreateLemmaTree();
  tree->ThawNow();
}

// The right-click menu of a dictionary entry's root row looks up its
// headword only for a user who may see it: one who may not finds no
// lookup of it.
TEST(LemmaTreeLookups, AnEntrysLookupsNameNoHeadwordTheUserMayNotSee) {
  DictWindow t({L"aardvark"}, true);
  tcServiceDoubles services;
  tcEntry* e = t.d.Find(L"aardvark");
  ASSERT_TRUE(e);
  CLemmaTree* tree = tShownEntryTree(t.w);
  ASSERT_TRUE(tree);
  for (const bool sees : {true, false}) {
    SCOPED_TRACE(sees ? "sees the headword" : "may not see it");
    std::vector<testsupport::tsFieldRight> rights;
    if (!sees) rights.push_back({4, 1, 0});
    testsupport::LogOnWithFieldRights(*t.d.doc, sees ? L"sees" : L"blind", rights);
    t.w->Model().Selection().SelectEntry(e->GetID(), true);
    t.w->Refreshes().DoIdleWork();
    const wxTreeItemId item = tree->FindItemForNode(e);
    ASSERT_TRUE(item.IsOk());
    std::vector<std::wstring> lookups;
    tree->RowMenu().SetChooser([&](wxMenu* menu) {
      std::vector<std::pair<int, std::wstring>> all;
      Labels(menu, all);
      for (const auto& l : all)
        if (l.second.find(L"aardvark") != std::wstring::npos) lookups.push_back(l.second);
      return 0;
    });
    wxTreeEvent event(wxEVT_TREE_ITEM_MENU, tree, item);
    tree->GetEventHandler()->ProcessEvent(event);
    tree->RowMenu().SetChooser(nullptr);
    EXPECT_EQ(sees, !lookups.empty()) << (lookups.empty() ? "" : tToUTF8(lookups[0]));
  }
  t.d.doc->GetUserManager()->Logoff();
  t.d.doc->GetUserManager()->SetEnabled(false);
}

// The entry tree's other routes to a node's fields, for a user who may edit
// entries but not one field: replacing a node that holds the field, merging
// it away, a rug-style insert into it, making it a sub-element, moving it
// by its tags or by drag and
// drop, pasting it (cut or copied before he logged on), and putting nodes
// into it by a drop, a tagged move or a paste change nothing (a drop, a
// tagged move and a paste say why, naming the field), and the row's menu does not offer
// the replacements and merges; an editor with all rights has each done.
TEST_F(LemmaTreeTest, TheTreesOtherRoutesKeepAFieldTheUserMayNotEdit) {
  tcServiceDoubles services;
  tcEntry* e = Entry();
  ASSERT_NE(e, nullptr);
  tcDocument* doc = tApp()->GetCurrentDoc();
  tcElement* element = e->GetChild(0)->GetElement();
  ASSERT_NE(element, nullptr);
  const tcAttribute* attr = nullptr;
  for (int i = 0; !attr && i < element->GetNumAttributes(); ++i) {
    const tcAttribute* a = element->GetAttribute(i);
    if (a->GetType() == ATTR_CDATA && tFieldTakesRights(element, a)) attr = a;
  }
  ASSERT_NE(attr, nullptr) << "no typed field on " << tToUTF8(element->GetName());
  const std::wstring field = element->GetName() + L"/" + attr->GetName();
  // Another element type of the concept's that takes a field of that name.
  const tcElement* other = nullptr;
  for (tcNode* c : e->GetChildren())
    if (c->GetElement() && c->GetElement() != element && c->GetElement()->FindAttributeByName(attr->GetName()))
      other = c->GetElement();
  ASSERT_NE(other, nullptr);
  const bool pcdata = element->AllowsPCDATA();
  element->SetAllowPCDATA(true);
  // The concept's own children, by ID: a drop of a text parses the entry
  // again, its nodes new but for their IDs.
  std::set<uint32_t> original;
  for (const tcNode* c : e->GetChildren()) original.insert(c->GetID());
  const bool superuser = tsSuperuserSettings::bAllowAddChildWithNoChildRelation;
  const bool dragging = tInterfaceOptions().TreeViewDragAndDrop;
  // The nodes of a case at the end of the concept: one without the field
  // holding two texts, then the one holding it with a text of its own.
  tcNode *plain = nullptr, *locked = nullptr, *text = nullptr;
  const auto make = [&] {
    plain = doc->AllocateElementByID(element->GetID());
    text = doc->AllocateTextNodeWithValue(L"one");
    plain->AddChildLast(text);
    plain->AddChildLast(doc->AllocateTextNodeWithValue(L"two"));
    locked = doc->AllocateElementByID(element->GetID());
    locked->SetAttributeS(attr, L"kept as it is");
    locked->AddChildLast(doc->AllocateTextNodeWithValue(L"inside"));
    e->AddChildLast(plain);
    e->AddChildLast(locked);
    s.window->Tree().RecreateLemmaTree();
    tree->ThawNow();
  };
  const auto clear = [&] {
    tree->RunRowCommand(teTreeRowCommand::ClearNodeTags, wxTreeItemId());
    tSetNodeClipboard(doc, nullptr, 0);
    tsSuperuserSettings::bAllowAddChildWithNoChildRelation = superuser;
    for (tcNode* c : std::vector<tcNode*>(e->GetChildren().begin(), e->GetChildren().end()))
      if (!original.count(c->GetID())) {
        e->RemoveChild(c);
        doc->DeleteTreeFromMem(c);
      }
    s.window->Tree().RecreateLemmaTree();
    tree->ThawNow();
  };
  const auto row = [&](tcNode* n) { return tree->FindItemForNode(n); };
  const auto handle = [](tcNode* n) { return tTreeLiveHandle(n, tLiveNode); };
  const auto tagged = [&](tcNode* n, tcNode* target, teTreeRowCommand command) {
    tree->TagNode(n);
    tree->RunRowCommand(command, row(target));
    tree->ThawNow();
  };
  const struct {
    const char* what;
    bool told;  // the user hears why
    std::function<void()> run;
  } routes[] = {
      {"replace with", true,
       [&] { tCommands().Run("tree.node.replace_with", {handle(locked), std::to_wstring(other->GetID())}, false); }},
      {"merge with next", true,
       [&] { tCommands().Run("tree.node.action", {handle(plain), L"tcNodeActionMergeNext"}, false); }},
      {"merge with previous", true,
       [&] { tCommands().Run("tree.node.action", {handle(locked), L"tcNodeActionMergePrev"}, false); }},
      {"rug-style insert into it", true,
       [&] { tCommands().Run("tree.node.add_child_rug_insert", {handle(locked), element->GetName()}, false); }},
      {"make sub-element", false,
       [&] {
         tsSuperuserSettings::bAllowAddChildWithNoChildRelation = true;
         tree->RunNodeCommandOnRow(Node_MakeSubElement, row(locked));
       }},
      {"tagged paste after", true, [&] { tagged(locked, e->GetChild(0), teTreeRowCommand::MoveTaggedAfter); }},
      {"tagged paste into it", true, [&] { tagged(text, locked, teTreeRowCommand::MoveTaggedAsChildren); }},
      {"dragged", true, [&] { tree->Pointer().DropNode(locked, plain); }},
      {"dropped into", true, [&] { tree->Pointer().DropNode(text, locked); }},
      {"copied before, pasted", true,
       [&] {
         tSetNodeClipboard(doc, locked, kNodeClipCopy);
         tree->RunNodeCommandOnRow(Node_PasteAfter, row(plain));
       }},
      {"cut before, pasted", true,
       [&] {
         tSetNodeClipboard(doc, locked, kNodeClipCut);
         tree->RunNodeCommandOnRow(Node_PasteAfter, row(e->GetChild(0)));
       }},
      {"pasted into", true,
       [&] {
         tSetNodeClipboard(doc, text, kNodeClipCopy);
         tree->RunNodeCommandOnRow(Node_Paste, row(locked));
       }},
  };
  tcUserManager* users = doc->GetUserManager();
  users->SetEnabled(true);
  tcUser* editor = users->AddUser(L"all rights", L"pw");
  tcUser* limited = users->AddUser(L"one field read-only", L"pw");
  ASSERT_TRUE(editor && limited);
  editor->SetAllPrivileges(true);
  limited->SetAllPrivileges(true);
  limited->SetAttrPrivileges(element->GetID(), attr->GetID(), ATTRRIGHT_SHOW);
  tInterfaceOptions().TreeViewDragAndDrop = true;
  for (const bool restricted : {false, true}) {
    users->Logoff();
    ASSERT_TRUE(users->Logon(restricted ? L"one field read-only" : L"all rights", L"pw"));
    ASSERT_TRUE(tCanEditEntries(doc));
    // The menu of the row holding the field offers its replacements and
    // merges only to the editor.
    make();
    wxMenu menu;
    tcEvtHandlerTest handler;
    ASSERT_TRUE(tree->RowMenu().Build(row(locked), &menu, &handler));
    EXPECT_EQ(FindId(&menu, L"Merge with previous") != 0, !restricted) << restricted;
    if (element->GetNumChildElements() > 0)
      EXPECT_EQ(FindId(&menu, L"rug-style insert") != 0, !restricted) << restricted;
    const wxMenuItem* replace = menu.FindItem(FindId(&menu, L"Replace with"));
    ASSERT_TRUE(replace && replace->GetSubMenu());
    std::vector<std::pair<int, std::wstring>> replacements;
    Labels(replace->GetSubMenu(), replacements);
    EXPECT_EQ(std::count_if(replacements.begin(), replacements.end(),
                            [&](const std::pair<int, std::wstring>& l) { return l.second == other->GetName(); }),
              restricted ? 0 : 1)
        << restricted;
    clear();
    for (const auto& r : routes) {
      const std::string where = std::string(r.what) + (restricted ? " (restricted)" : " (all rights)");
      make();
      const std::wstring before = Dump(e) + L"|" + locked->GetAttributeS(attr);
      doc->SetDirty(false);
      services.messages->shown.clear();
      r.run();
      tree->ThawNow();
      const bool alive = std::find(e->GetChildren().begin(), e->GetChildren().end(), locked) != e->GetChildren().end();
      const std::wstring after = Dump(e) + L"|" + (alive ? locked->GetAttributeS(attr) : L"");
      if (restricted) {
        EXPECT_EQ(after, before) << where;
        EXPECT_FALSE(doc->IsDirty()) << where;
        EXPECT_EQ(services.messages->shown.size(), r.told ? 1u : 0u) << where;
        if (r.told && !services.messages->shown.empty())
          EXPECT_NE(services.messages->shown[0].text.find(field), std::wstring::npos) << where;
      } else {
        EXPECT_NE(after, before) << where;
        EXPECT_TRUE(services.messages->shown.empty()) << where;
      }
      clear();
    }
  }
  users->Logoff();
  users->SetEnabled(false);
  tInterfaceOptions().TreeViewDragAndDrop = dragging;
  element->SetAllowPCDATA(pcdata);
}

// A command the node menu names with its node's handle runs the same by
// name with the arguments a script gives: the rug-style insert puts every
// child of the node under one new child of the element type named. A
// handle that names no live node, or too few arguments, do nothing.
TEST_F(LemmaTreeTest, AnArgumentNodeCommandRunsByNameWithItsHandle) {
  tcServiceDoubles services;
  tcEntry* e = Entry();
  ASSERT_NE(e, nullptr);
  tcNode* node = e;
  const int count = node->GetNumChildren();
  ASSERT_GT(count, 0);
  std::vector<tcNode*> before;
  for (int i = 0; i < count; ++i) before.push_back(node->GetChild(i));
  const std::wstring element = node->GetChild(0)->GetElementName();
  const std::wstring handle = tTreeLiveHandle(node, tLiveNode);
  struct Case {
    const char* what;
    tsCommandArguments arguments;
  };
  const Case nothing[] = {{"no live node", {L"4000000000", element}},
                          {"no arguments", {}},
                          {"the handle alone", {handle}},
                          {"no such element type", {handle, L"no-such-element"}}};
  for (const Case& c : nothing) {
    SCOPED_TRACE(c.what);
    tCommands().Run("tree.node.add_child_rug_insert", c.arguments, false);
    ASSERT_EQ(node->GetNumChildren(), count);
    EXPECT_EQ(node->GetChild(0), before[0]);
  }
  EXPECT_EQ(tCommands().Run("tree.node.add_child_rug_insert", {handle, element}, false), teCommandRun::Ran);
  ASSERT_EQ(node->GetNumChildren(), 1);
  tcNode* fresh = node->GetChild(0);
  EXPECT_EQ(fresh->GetElementName(), element);
  ASSERT_EQ(fresh->GetNumChildren(), count);
  for (int i = 0; i < count; ++i) EXPECT_EQ(fresh->GetChild(i), before[i]) << i;
}

// Drags the node's row and drops it on the target's row, as the control
// reports a drag.
void Drag(CLemmaTree* tree, tcNode* source, tcNode* target) {
  wxTreeEvent begin(wxEVT_TREE_BEGIN_DRAG, tree, tree->FindItemForNode(source));
  tree->GetEventHandler()->ProcessEvent(begin);
  wxTreeEvent end(wxEVT_TREE_END_DRAG, tree, tree->FindItemForNode(target));
  tree->GetEventHandler()->ProcessEvent(end);
}

TEST_F(LemmaTreeTest, DragAndDropBehindItsSwitch) {
  tcServiceDoubles services;
  tcEntry* e = Entry();
  ASSERT_TRUE(RightClickAndChoose(tree, e, L"Add: German"));
  ASSERT_EQ(Children(e), (std::vector<std::wstring>{L"English", L"German", L"German", L"French"}));
  tcNode* first = e->GetChild(1);
  tcNode* added = e->GetChild(2);
  tree->ThawNow();
  // Off by default: no drag starts.
  tInterfaceOptions().TreeViewDragAndDrop = false;
  Drag(tree, added, first);
  EXPECT_EQ(e->GetChild(2), added);
  tInterfaceOptions().TreeViewDragAndDrop = true;
  wxTreeEvent root(wxEVT_TREE_BEGIN_DRAG, tree, tree->GetRootItem());
  tree->GetEventHandler()->ProcessEvent(root);
  EXPECT_FALSE(tree->Pointer().IsDragging()) << "the entry's row can't be dragged";
  // On: the new German term dropped on the first goes before it.
  Drag(tree, added, first);
  EXPECT_EQ(e->GetChild(1), added);
  EXPECT_EQ(e->GetChild(2), first);
  tree->ThawNow();
  EXPECT_EQ(tree->GetSelection(), tree->FindItemForNode(added));
  // Switched off during the drag: a message, nothing moves; Esc drops a
  // pending drag.
  wxTreeEvent begin(wxEVT_TREE_BEGIN_DRAG, tree, tree->FindItemForNode(first));
  tree->GetEventHandler()->ProcessEvent(begin);
  tInterfaceOptions().TreeViewDragAndDrop = false;
  wxTreeEvent end(wxEVT_TREE_END_DRAG, tree, tree->FindItemForNode(added));
  tree->GetEventHandler()->ProcessEvent(end);
  EXPECT_EQ(e->GetChild(2), first);
  ASSERT_EQ(services.messages->dontShowAgainKeys.size(), 1u);
  EXPECT_EQ(services.messages->dontShowAgainKeys[0], L"/Warnings/TreeView/DontShowDragDropDisabledMessage");
  tInterfaceOptions().TreeViewDragAndDrop = true;
  tree->GetEventHandler()->ProcessEvent(begin);
  EXPECT_TRUE(tree->Pointer().IsDragging());
  wxKeyEvent esc(wxEVT_CHAR_HOOK);
  esc.m_keyCode = WXK_ESCAPE;
  s.window->Entries().HandleEscapeKey(esc);
  EXPECT_FALSE(tree->Pointer().IsDragging());
  tInterfaceOptions().TreeViewDragAndDrop = false;
}

TEST_F(LemmaTreeTest, RowsFactoryAndDeferredSelection) {
  tcEntry* e = Entry();
  tcLanguage* section = tGetNodeSection(e);
  // Editors by node kind; a translation-equivalent kind wins over the entry.
  std::unique_ptr<CEdit> edit(CEdit::Create(tApp()->GetCurrentDoc(), e));
  EXPECT_NE(dynamic_cast<CEditEntry*>(edit.get()), nullptr);
  EXPECT_EQ(edit->m_nDoubleClickCmd, -1);
  const std::vector<tcAttributeDesc> saved = section->m_aTEDesc;
  section->m_aTEDesc = {tcAttributeDesc(e->GetElementTypeID(), 1)};
  edit.reset(CEdit::Create(tApp()->GetCurrentDoc(), e));
  EXPECT_NE(dynamic_cast<CEditTE*>(edit.get()), nullptr);
  section->m_aTEDesc = saved;
  edit.reset(CEdit::Create(tApp()->GetCurrentDoc(), e->GetChild(0)));
  EXPECT_NE(dynamic_cast<CEditElement*>(edit.get()), nullptr);
  const tNodePtr<tcErrorNode> error(new tcErrorNode(1, L"<x"));
  EXPECT_EQ(CEdit::Create(tApp()->GetCurrentDoc(), error.get()), nullptr);
  EXPECT_EQ(CEdit::Create(tApp()->GetCurrentDoc(), nullptr), nullptr);
  // Ten changes in a row thaw the tree once, 30 ms after the last; a
  // selection made meanwhile takes effect then.
  tree->ThawNow();
  const int thaws = tree->GetThawCount();
  tcNode* german = e->GetChild(1);
  for (int i = 0; i < 10; ++i) {
    tree->RefreshNodeItem(e->GetChild(i % 3));
    if (i == 4) EXPECT_TRUE(tree->SelectNode(german));
  }
  EXPECT_TRUE(tree->IsFrozen());
  EXPECT_NE(tree->GetSelection(), tree->FindItemForNode(german)) << "selection waits for the thaw";
  wxStopWatch watch;
  while (tree->IsFrozen() && watch.Time() < 5000) {
    wxMilliSleep(5);
    wxYield();
  }
  ASSERT_FALSE(tree->IsFrozen()) << "the thaw timer did not fire within 5 s";
  EXPECT_EQ(tree->GetThawCount(), thaws + 1);
  EXPECT_EQ(tree->GetSelection(), tree->FindItemForNode(german));
  // Interface commands: without a menu row only the whole-tree ones act;
  // the row ones do nothing and answer false, as does an unknown name.
  tree->RowMenu().SetRow(wxTreeItemId());
  tree->CollapseAll();
  for (const char* m : {"ExpandAllChildren", "TagNode", "MoveTaggedAfter", "NoSuchCommand"})
    EXPECT_FALSE(tree->ICallMethod0(m)) << m;
  EXPECT_FALSE(tree->IsExpanded(tree->GetRootItem()));
  // Clearing the tags asks no row, but a tag to clear.
  EXPECT_FALSE(tree->ICallMethod0("ClearNodeTags"));
  tree->TagNode(german);
  EXPECT_TRUE(tree->ICallMethod0("ClearNodeTags"));
  EXPECT_TRUE(tree->GetTagSet().Nodes().empty());
  EXPECT_TRUE(tree->ICallMethod0("ExpandAll"));
  EXPECT_TRUE(tree->IsExpanded(tree->GetRootItem()));
}

// Where the open popup menu's window stands on the screen, and its size;
// false while it is not open.
bool OpenMenuRect(wxMenu* menu, wxRect& at) {
  using tGetWindow = void* (*)(void*);
  using tMapped = int (*)(void*);
  using tOrigin = int (*)(void*, int*, int*);
  using tExtent = int (*)(void*);
  static const auto window = reinterpret_cast<tGetWindow>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
  static const auto mapped = reinterpret_cast<tMapped>(dlsym(RTLD_DEFAULT, "gtk_widget_get_mapped"));
  static const auto origin = reinterpret_cast<tOrigin>(dlsym(RTLD_DEFAULT, "gdk_window_get_origin"));
  static const auto toplevel = reinterpret_cast<tGetWindow>(dlsym(RTLD_DEFAULT, "gdk_window_get_toplevel"));
  static const auto width = reinterpret_cast<tExtent>(dlsym(RTLD_DEFAULT, "gdk_window_get_width"));
  static const auto height = reinterpret_cast<tExtent>(dlsym(RTLD_DEFAULT, "gdk_window_get_height"));
  if (!window || !mapped || !origin || !toplevel || !width || !height || !menu || !menu->m_menu ||
      !mapped(menu->m_menu))
    return false;
  void* w = window(menu->m_menu);
  if (!w) return false;
  origin(w, &at.x, &at.y);
  void* popup = toplevel(w);
  at.width = width(popup ? popup : w);
  at.height = height(popup ? popup : w);
  return true;
}

// Along one axis, where a menu of the given extent asked to open at corner
// may stand on a screen of the given extent: at the corner when the room
// after it holds the menu, otherwise pushed back just enough to stay on
// the screen or flipped to end at the corner.
bool MenuStandsAt(int origin, int extent, int corner, int screen) {
  constexpr int slack = 8;
  if (origin < -slack || origin + extent > screen + slack) return false;
  if (std::abs(origin - corner) <= slack) return true;
  if (corner + extent <= screen) return false;
  return std::abs(origin - (screen - extent)) <= slack || std::abs(origin + extent - corner) <= slack;
}

// A row's menu as the right-click shows it: open on the screen just below
// its row (on a small screen moved only as far as it must to stay on it), taken as the user sees it, and closed again; when the rows are
// built anew the menu has no row left, and a row command chosen in the tree
// does nothing.
TEST_F(LemmaTreeTest, ARowsMenuOpensBelowItsRowAndForgetsItWhenTheRowsGo) {
  static const auto popdown = reinterpret_cast<void (*)(void*)>(dlsym(RTLD_DEFAULT, "gtk_menu_popdown"));
  ASSERT_NE(popdown, nullptr) << "the toolkit's menu calls are not in the program";
  tcEntry* e = Entry();
  ASSERT_NE(e, nullptr);
  tree->ExpandAll();
  tree->ThawNow();
  const wxTreeItemId row = tree->FindItemForNode(e->GetChild(0));
  ASSERT_TRUE(row.IsOk());
  wxRect rect;
  ASSERT_TRUE(tree->GetBoundingRect(row, rect, true));
  const wxPoint below(rect.x, rect.y + rect.height);
  s.frame->Raise();
  uitest::PumpUntil([] { return false; }, 300);

  // The menu the toolkit opened (its first, the top level), and where.
  wxMenu* opened = nullptr;
  const auto onOpen = [&](wxMenuEvent& event) {
    if (!opened && event.IsPopup()) opened = event.GetMenu();
    event.Skip();
  };
  tree->Bind(wxEVT_MENU_OPEN, onOpen);
  wxRect origin(-1, -1, 0, 0);
  bool shot = false;
  wxStopWatch watch;
  wxTimer poll;
  poll.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    if (opened && !shot && OpenMenuRect(opened, origin) && watch.Time() > 500) {
      const wxSize screen = wxGetDisplaySize();
      std::vector<unsigned char> rgb;
      if (testsupport::CaptureScreen(0, 0, screen.x, screen.y, rgb)) {
        wxImage image(screen.x, screen.y, false);
        std::copy(rgb.begin(), rgb.end(), image.GetData());
        const wxString folder = wxString(NOMYRA_BINARY_DIR) + "/screenshots";
        wxFileName::Mkdir(folder, 0777, wxPATH_MKDIR_FULL);
        image.SaveFile(folder + "/lemma_tree_row_menu_open.png", wxBITMAP_TYPE_PNG);
      }
      shot = true;
    }
    // Closed once taken, or after 10 s whatever came of it.
    if (shot || watch.Time() > 10000) {
      if (opened && opened->m_menu) popdown(opened->m_menu);
      poll.Stop();
    }
  });
  poll.Start(50);
  tree->RowMenu().Show(row, below);
  poll.Stop();
  tree->Unbind(wxEVT_MENU_OPEN, onOpen);
  ASSERT_TRUE(shot) << (opened ? "the menu did not stand on the screen within 10 s" : "no menu opened within 10 s");
  // It opens at its row's bottom left corner; the toolkit moves it only as
  // far as the screen needs to hold it whole.
  const wxPoint expected = tree->ClientToScreen(below);
  const wxSize screen = wxGetDisplaySize();
  EXPECT_TRUE(MenuStandsAt(origin.x, origin.width, expected.x, screen.x))
      << "the menu stands away from its row: x " << origin.x << ", " << origin.width << " wide, row at "
      << expected.x << ", screen " << screen.x;
  EXPECT_TRUE(MenuStandsAt(origin.y, origin.height, expected.y, screen.y))
      << "the menu stands away from its row: y " << origin.y << ", " << origin.height << " high, row at "
      << expected.y << ", screen " << screen.y;
  EXPECT_EQ(tree->RowMenu().Row(), row) << "the menu's row is the row right-clicked";

  // The rows built anew: the menu's row went with them.
  s.window->Tree().RecreateLemmaTree();
  tree->ThawNow();
  EXPECT_FALSE(tree->RowMenu().Row().IsOk());
  EXPECT_FALSE(tree->RowMenu().Offers(Node_Copy));
  EXPECT_FALSE(tree->RowMenu().RunRowCommand(teTreeRowCommand::TagNode));
  EXPECT_TRUE(tree->GetTagSet().Nodes().empty());
}

// A menu's rows as one line: labels, "|" for a separator, a submenu's rows
// in brackets after its label.
std::string Shape(const wxMenu* menu) {
  std::string out;
  for (const wxMenuItem* item : menu->GetMenuItems()) {
    if (!out.empty()) out += " ";
    out += item->IsSeparator() ? "|" : item->GetItemLabelText().utf8_string();
    if (item->GetSubMenu()) out += "[" + Shape(item->GetSubMenu()) + "]";
  }
  return out;
}

// A row menu fits the room it is given: the add items go first into their
// own "More..." (after them, made when there is none), then the menu's end
// into a "More..." of its own; every item stays, enabled as it was.
TEST(LemmaTreeMenuFit, TheAddItemsThenTheEndGoIntoMoreUntilTheMenuFits) {
  const std::string more = tToUTF8(g_LocEngine.FindTranslation("TREEVIEW_MENU_ADD_MORE"));
  // Rows: "a<j>" add item j, "m" the add items' own overflow (holding the
  // add item 9), "|" a separator, other names plain items.
  const auto make = [](const std::vector<std::string>& rows) {
    wxMenu* menu = new wxMenu;
    for (const std::string& r : rows) {
      if (r == "|") {
        menu->AppendSeparator();
      } else if (r == "m") {
        wxMenu* overflow = new wxMenu;
        overflow->Append(Node_AddElement + 9, "a9");
        menu->AppendSubMenu(overflow, "m");
      } else if (r == "cut" || r == "copy" || r == "paste" || r == "del") {
        const int id = r == "cut" ? Node_Cut : r == "copy" ? Node_Copy : r == "paste" ? Node_Paste : Node_Delete;
        menu->Append(id, wxString(r));
      } else if (r[0] == 'a') {
        menu->Append(Node_AddElement + std::stoi(r.substr(1)), wxString(r));
      } else {
        wxMenuItem* item = menu->Append(wxID_ANY, wxString(r));
        if (r == "off") item->Enable(false);
      }
    }
    return menu;
  };
  const struct {
    std::vector<std::string> rows;
    int room;  // rows of 10, separators of 2, the frame 5
    std::string shape;
  } cases[] = {
      {{"t", "a0", "a1", "|", "x", "y"}, 57, "t a0 a1 | x y"},
      {{"t", "a0", "a1", "|", "a2", "|", "x", "y"}, 59, "t a0 " + more + "[a1 | a2] | x y"},
      {{"t", "a0", "a1", "a2", "m", "|", "x"}, 47, "t a0 m[a1 a2 a9] | x"},
      {{"t", "a0", "|", "x", "off", "|", "y", "z"}, 57, "t " + more + "[a0] | x off " + more + "[y z]"},
      {{"x", "|", "y", "z", "w"}, 35, "x " + more + "[y z w]"},
      // The rows between the add items and the clipboard items go before
      // the clipboard items and Delete do, which stay in sight.
      {{"t", "a0", "|", "x", "y", "|", "cut", "copy", "paste", "del"}, 79,
       "t " + more + "[a0] | " + more + "[x y] | cut copy paste del"},
      {{"t", "a0", "|", "x", "|", "y", "|", "cut", "copy", "paste", "del", "|", "z"}, 91,
       "t " + more + "[a0] | " + more + "[x | y] | cut copy paste del | z"},
      // Without add items the rows after the first go; the end goes last,
      // and only when nothing else is left to go.
      {{"t", "u", "v", "|", "cut", "copy", "paste", "del", "|", "z"}, 79,
       "t " + more + "[u v] | cut copy paste del | z"},
      {{"t", "u", "v", "|", "cut", "copy", "paste", "del", "|", "z"}, 67,
       "t " + more + "[u v] | cut copy paste " + more + "[del | z]"},
  };
  for (const auto& c : cases) {
    std::unique_ptr<wxMenu> menu(make(c.rows));
    tFitMenuIntoHeight(menu.get(), c.room, 10, 2);
    EXPECT_EQ(Shape(menu.get()), c.shape) << "room " << c.room;
    const int off = menu->FindItem("off");
    if (off != wxNOT_FOUND) EXPECT_FALSE(menu->IsEnabled(off)) << "a greyed item stays greyed where it goes";
  }
}

// The sample entry's menu on a short screen: every item of the menu the
// full screen shows, and no higher than the screen.
TEST_F(LemmaTreeTest, TheRowMenuKeepsItsItemsOnAShortScreen) {
  const wxTreeItemId row = tree->FindItemForNode(Entry());
  ASSERT_TRUE(row.IsOk());
  const auto items = [&](int room) {
    wxMenu menu;
    tcEvtHandlerTest handler;
    EXPECT_TRUE(tree->RowMenu().Build(row, &menu, &handler));
    if (room) tFitMenuIntoHeight(&menu, room, 20, 6);
    int height = 10;
    for (const wxMenuItem* i : menu.GetMenuItems()) height += i->IsSeparator() ? 6 : 20;
    if (room) EXPECT_LE(height, room);
    std::vector<std::pair<int, std::wstring>> all;
    Labels(&menu, all);
    std::multiset<std::wstring> labels;
    for (const auto& l : all)
      if (l.second != g_LocEngine.FindTranslation("TREEVIEW_MENU_ADD_MORE")) labels.insert(l.second);
    return labels;
  };
  const auto whole = items(0);
  ASSERT_GT(whole.size(), 20u);
  for (int room : {600, 400, 250}) EXPECT_EQ(items(room), whole) << "room " << room;
}

// On the screens users have, the menus of the sample's concept and of its
// German term line keep Cut, Copy, Paste and Delete in the menu itself: the
// less used rows before them go into "More..." first. The menu counted as
// the toolkit draws it, rows and separators as high as the row menu counts
// them on this display.
TEST_F(LemmaTreeTest, TheRowMenuKeepsTheClipboardItemsAndDeleteInSightOnAShortScreen) {
  const int itemHeight = tMenuItemHeight(tree);
  const int separatorHeight = std::max(2, itemHeight / 3);
  const struct {
    tcNode* node;
    std::vector<int> kept;
  } rows[] = {{Entry(), {Node_Cut, Node_Copy, Node_Paste, Node_PasteAfter}},
              {Entry()->GetChild(1), {Node_Cut, Node_Copy, Node_Paste, Node_PasteAfter, Node_Delete}}};
  for (const auto& r : rows) {
    const wxTreeItemId row = tree->FindItemForNode(r.node);
    ASSERT_TRUE(row.IsOk());
    for (int screen : {600, 768, 1024}) {
      wxMenu menu;
      tcEvtHandlerTest handler;
      ASSERT_TRUE(tree->RowMenu().Build(row, &menu, &handler));
      // The room a pop-up menu has: the screen less a desktop's panel.
      const int room = screen - 40;
      tFitMenuIntoHeight(&menu, room, itemHeight, separatorHeight);
      int height = itemHeight / 2;
      for (const wxMenuItem* i : menu.GetMenuItems()) height += i->IsSeparator() ? separatorHeight : itemHeight;
      EXPECT_LE(height, room) << "screen " << screen;
      for (int id : r.kept)
        EXPECT_NE(menu.FindChildItem(id), nullptr)
            << "item " << id << " went into an overflow on a screen " << screen << " high, rows " << itemHeight;
    }
  }
}

}  // namespace

namespace {

// A text node's "Insert parent" items of the row's menu: the labels of the
// submenu's items.
std::vector<std::wstring> InsertParentItems(tcDocument* doc, tcNode* text) {
  std::unique_ptr<CEdit> edit(CEdit::Create(doc, text));
  wxMenu menu;
  tcEvtHandlerTest handler;
  edit->PrepareMenu(&menu, false, &handler);
  const std::wstring title = g_LocEngine.FindTranslation("TREE_MENU_BETA_NEW_INSERT_PARENT");
  std::vector<std::wstring> out;
  for (wxMenuItem* item : menu.GetMenuItems())
    if (item->GetSubMenu() && item->GetItemLabelText().ToStdWstring() == wxMenuItem::GetLabelText(title).ToStdWstring())
      for (wxMenuItem* parent : item->GetSubMenu()->GetMenuItems()) {
        const std::wstring label = parent->GetItemLabelText().ToStdWstring();
        // The submenu's heading repeats its title.
        if (!parent->IsSeparator() && label != item->GetItemLabelText().ToStdWstring()) out.push_back(label);
      }
  return out;
}

}  // namespace

// A TBX termbase's concept text from a native file of before: the row's
// "Insert parent" offers the concept's note, which takes text, and none of
// its term lines, whose term is their "Term" field; nor does it where the
// superuser setting offers every type.
TEST(LemmaTreeTBX, ATermLineIsNoParentOfferedForText) {
  tcServiceDoubles services;
  tsTBXTermbase t;
  ASSERT_TRUE(t.ok) << t.run.ErrorText();
  tcNode* stray = t.doc.AllocateTextNodeWithValue(L"typed here");
  t.Concept()->AddChildLast(stray);
  EXPECT_EQ(InsertParentItems(&t.doc, stray), std::vector<std::wstring>{L"note"});
  tsSuperuserSettings::bAllowAddChildWithNoChildRelation = true;
  const std::vector<std::wstring> any = InsertParentItems(&t.doc, stray);
  tsSuperuserSettings::bAllowAddChildWithNoChildRelation = false;
  EXPECT_NE(std::find(any.begin(), any.end(), L"note"), any.end());
  EXPECT_NE(std::find(any.begin(), any.end(), L"tig"), any.end()) << "a type without text, for the superuser";
  for (const wchar_t* line : {L"en", L"de"}) EXPECT_EQ(std::find(any.begin(), any.end(), line), any.end()) << line;
}
