// Scripts against the real main window with the sample document: the main
// window and section window classes, menus, bitmaps, the HTML popup, idle
// rounds and messages; a script drives the window, the test then checks what
// the window shows.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "fendcore/loc/Localisation.h"
#include "section/ui/CorpusPart.h"

#include <wx/app.h>
#include <wx/menu.h>
#include <wx/notebook.h>

#include <algorithm>
#include <memory>
#include <string>

#include "app/ui/MessageBoxDialog.h"
#include "common/DocumentHelpers.h"
#include "common/FileTargets.h"
#include "common/Privileges.h"
#include "common/Modify.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/DocumentTrust.h"
#include "fendcore/io/IO.h"
#include "app/Options.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/ScriptContext.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/props/Properties.h"
#include "fendcore/script/Binding.h"
#include "fendcore/script/Lua.h"
#include "fendcore/script/Trust.h"
#include "frame/ui/AppBitmaps.h"
#include "frame/ui/LaunchWindows.h"
#include "frame/ui/RecentDocuments.h"
#include "common/CommandRegistry.h"
#include "lua/LuaAPI.h"
#include "lua/ScriptRun.h"
#include "lua/ui/LuaWindows.h"
#include "network/LinkedMode.h"
#include "fendcore/model/Users.h"
#include "import/TBXImporter.h"
#include "fendcore/log/Log.h"
#include "import/TMXXLIFFImporter.h"
#include "section/ui/LemmaTree.h"
#include "section/ui/Section.h"
#include "section/ui/SectionControls.h"
#include "section/ui/SectionInterface.h"
#include "storage/LoadFixture.h"
#include "storage/ui/SampleDatabaseWindow.h"
#include "support/ProgressWindowsDouble.h"
#include "support/TestReporter.h"
#include "support/TestSupport.h"
#include "support/UserAtWork.h"
#include "support/WxTestEnvironment.h"
#include "fendcore/io/HalvorFile.h"
#include "frame/ui/FrameTestFixture.h"
#include "frame/ExportImport.h"
#include "import/WatchFolders.h"


namespace {
const auto* const g_envScriptWindowsTest = ::testing::AddGlobalTestEnvironment(new WxTestEnvironment);

wxMenu* g_menu = nullptr;
int TestMenu(lua_State* L) {
  tlPushUserType(L, g_menu, "wxMenu");
  return 1;
}

class ScriptWindows : public FrameTestFixture {
 protected:
  void SetUp() override {
    FrameTestFixture::SetUp();
    static bool registered = [] {
      tAddLuaAPIExtension(tlRegisterWindowAPI);
      tInitLuaAPI();
      tlBeginModule(g_pLua, nullptr);
      tlBindFunction(g_pLua, "TestMenu", TestMenu);
      tlEndModule(g_pLua);
      return true;
    }();
    (void)registered;
    path = tToUTF8(sample);
  }
  void TearDown() override {
    Run(L"collectgarbage() collectgarbage()");
    tHTMLPopupClose();
    FrameTestFixture::TearDown();
  }
  static std::wstring Run(const std::wstring& script, int* rc = nullptr) { return scripttest::Run(script, rc); }
  static std::wstring Outcome(const std::wstring& script) { return scripttest::Outcome(script); }
  static void Expect(std::initializer_list<scripttest::tsCase> cases) { scripttest::Expect(cases); }
  CSection* Window() { return tlAsSection(frame->SectionWindows().GetSelectedSectionWindow()); }
  // A new SQLite database of the sample termbase in the folder, by its
  // connection string.
  static std::wstring SampleDatabaseIn(const testsupport::TempDir& dir, const wchar_t* file) {
    const std::wstring ds = L"Driver=SQLite3;Database=" + dir.wpath() + L"/" + file;
    WriteSampleDatabase(ds);
    return ds;
  }
  std::string path;
};

TEST_F(ScriptWindows, WithoutADocumentTheMainWindowHasNoSections) {
  Expect({
      {L"return tolua.type(tFrameWindow())", L"CFrameWindow"},
      {L"local f = tFrameWindow() return tostring(f:GetSelectedSectionWindow()) .. tostring(f:GetSelectedSection()) "
       L".. tostring(f:GetSelectedWindow()) .. tostring(f:TryCloseCurrentDocument()) "
       L".. tostring(f:TakeCareOfDirtyDocument())",
       L"nilnilniltruetrue"},
      {L"return tostring(tFrameWindow():GetSectionWindow(nil))", L"nil"},
      // No document: no windows made again, and the script is told so.
      {L"return tostring(tFrameWindow():OnSectionsChanged())", L"false"},
  });
}

TEST_F(ScriptWindows, SectionWindowReadsAndDrivesTheEntryList) {
  ASSERT_EQ(L"12", Run(L"tFrameWindow():OpenDocument('" + sample +
                       L"', true) w = tFrameWindow():GetSelectedSectionWindow() return w:GetNumLemmaListEntries()"));
  CSection* window = Window();
  ASSERT_NE(window, nullptr);
  Expect({
      {L"return w:GetWindowType()", L"0"},
      // Two names for one thing each.
      {L"local f = tFrameWindow() return tostring(w:GetLanguage() == w:GetDocSection()) .. "
       L"tostring(f:GetCurrentLanguage() == f:GetSelectedSection()) .. "
       L"tostring(f:GetLanguageWindow(f:GetSelectedSection()) == w) .. "
       L"tostring(f:GetSectionWindow(w:GetLemmaListEntry(3)) == w) .. tostring(w:GetDocument() == g_pDoc)",
       L"truetruetruetruetrue"},
      // Rows outside the list.
      {L"return tostring(w:GetLemmaListEntry(-1)) .. tostring(w:GetLemmaListEntry(w:GetNumLemmaListEntries())) .. "
       L"tostring(w:GetSortedEntry(-1)) .. '[' .. w:GetEntryVal(-1) .. w:GetEntryVal(12) .. ']'",
       L"nilnilnil[]"},
      {L"return tostring(w:GetCurrentFilter()) .. tostring(w:EntryDelete(nil, true)) .. tostring(w:IsTagged(nil))",
       L"nilfalsefalse"},
      // Selection: an entry by ID, then the next row.
      {L"local e = w:GetLemmaListEntry(2) w:SetSelectedEntry(e:GetID()) "
       L"return tostring(w:GetSelectedEntry() == e) .. tostring(w:GetSelectedLemma() == e) .. "
       L"tostring(w:GetEntryVal(2) == select(2, w:GetSortedEntry(2):GetVal('')))",
       L"truetruetrue"},
      {L"w:EntryNext() return tostring(w:GetSelectedEntry() == w:GetLemmaListEntry(3))", L"true"},
      // Tagging twice and untagging once leaves the entry untagged.
      {L"local e = w:GetLemmaListEntry(0) w:Tag(e) w:Tag(e) local n = w:GetNumTagged() w:Untag(e) "
       L"return n .. tostring(w:IsTagged(e)) .. w:GetNumTagged()",
       L"1false0"},
      {L"return w:DoSearch('', false) .. '|' .. select(2, w:AddExample('', 'src')) .. "
       L"tostring((w:AddExample('', 'src')))",
       L"|srcnil"},
      {L"return tostring(w:OnLinkClicked('file:///etc/passwd')) .. tostring(w:OnLinkClicked('#top'))", L"falsefalse"},
      {L"return w:GetQuickSearchText() == w:GetSearchText() and w:GetEntryHTML(nil) == ''", L"true"},
      {L"return tolua.type(w:GetFormat())", L"const SFormat"},
  });
  // The page goes to the preview byte for byte, and comes back unchanged.
  const std::string page = "<html><body><p>\xc3\xa9t\xc3\xa9 \xf0\x9f\x8c\xb4 \x01</p></body></html>";
  lua_pushlstring(g_pLua, page.data(), page.size());
  lua_setglobal(g_pLua, "page");
  EXPECT_EQ(L"true", Run(L"return w:DisplayHTML(page) == page"));
  EXPECT_EQ(page, window->Preview().GetPreviewPage());

  // The error checks report in the search page; the main window's is the
  // Database menu's command, and says that it ran.
  ASSERT_EQ(L"true", Run(L"w:DoErrorCheck() return tostring(tFrameWindow():ErrorCheck())"));
  EXPECT_EQ(2, window->GetNotebook()->GetSelection());

  // Tags from the script stay with the window; the selection too.
  Run(L"w:Tag(w:GetLemmaListEntry(5)) w:Tag(w:GetLemmaListEntry(7))");
  EXPECT_EQ(2u, window->Tags().GetNumTagged());
  EXPECT_TRUE(window->Tags().IsTagged(window->Model().List().RowEntry(5)));
  EXPECT_EQ(window->Model().List().RowEntry(3), window->Model().Selection().SelectedEntry());
}

// The text field of the type the corpus page puts usage examples in, the
// type held by the entries of that element (the sample has none: the
// document is given one); null, the test failing, where it is not made.
const tcAttribute* ExampleTextOf(tcDocument* doc, tcElement* entries, tcElement** type = nullptr) {
  tcElement* example = doc->GetDTD()->FindElementByID(9);
  if (!example) example = doc->GetDTD()->AddElement(L"Example", NODE_NODE, 9);
  const tcAttribute* text = example ? example->FindAttributeByID(1) : nullptr;
  if (example && !text) text = example->AddAttribute(L"Text", ATTR_CDATA, ATTRDEF_IMPLIED, 1);
  if (!text || !entries || !entries->AddChildElement(example)) {
    ADD_FAILURE() << "the entries hold no usage example type";
    return nullptr;
  }
  if (type) *type = example;
  return text;
}

// A usage example a script adds changes the selected entry: a reader of
// the document (who may not edit entries) is refused with the reason the
// window gives, and the entry keeps what it held.
TEST_F(ScriptWindows, AScriptsUsageExampleTakesTheRightToEditEntries) {
  ASSERT_EQ(L"12", Run(L"tFrameWindow():OpenDocument('" + sample +
                       L"', true) w = tFrameWindow():GetSelectedSectionWindow() return w:GetNumLemmaListEntries()"));
  CSection* window = Window();
  ASSERT_NE(window, nullptr);
  tcDocument* doc = window->GetDocument();
  tcUserAtWork reader(doc, tReaderEditorStructureEditor()[0]);
  ASSERT_TRUE(reader.LoggedOn());
  const std::wstring before = Run(L"local e = w:GetLemmaListEntry(0) w:SetSelectedEntry(e:GetID()) "
                                  L"return e:GetNumChildren()");
  const std::wstring r = Outcome(L"return w:AddExample('an example of use', 'src')");
  EXPECT_NE(std::wstring::npos, r.find(L"'AddExample' refused: " + tEntryEditsRefusedText(doc))) << tToUTF8(r);
  EXPECT_EQ(before, Run(L"return w:GetLemmaListEntry(0):GetNumChildren()"));
  EXPECT_FALSE(doc->GetSection(0)->GetEntry(0)->HasChanged());
}

// A usage example whose text is a field the user may not edit (an editor
// of entries, the field locked for him) is refused to a script, raised
// with what the window would tell in its box, and no box is shown beside
// it; the entry keeps what it held. The window's own add tells it in one
// box.
TEST_F(ScriptWindows, AScriptsUsageExampleIsRefusedALockedField) {
  ASSERT_EQ(L"12", Run(L"tFrameWindow():OpenDocument('" + sample +
                       L"', true) w = tFrameWindow():GetSelectedSectionWindow() return w:GetNumLemmaListEntries()"));
  CSection* window = Window();
  ASSERT_NE(window, nullptr);
  tcDocument* doc = window->GetDocument();
  tcElement* example = nullptr;
  const tcAttribute* text = ExampleTextOf(doc, doc->GetSection(0)->GetEntry(0)->GetElement(), &example);
  ASSERT_NE(text, nullptr);
  tcUserAtWork editor(doc, tReaderEditorStructureEditor()[1]);
  ASSERT_TRUE(editor.LoggedOn());
  editor.LockField(example->GetID(), text->GetID());
  const std::wstring before = Run(L"local e = w:GetLemmaListEntry(0) w:SetSelectedEntry(e:GetID()) "
                                  L"return e:GetNumChildren()");
  services->messages->shown.clear();
  const std::wstring r = Outcome(L"return w:AddExample('an example of use', 'src')");
  const std::wstring told = loc::TrFill("FIELD_EDIT_REFUSED", {loc::Tr("REFUSED_EXAMPLE_NOT_ADDED"),
                                                                example->GetName() + L"/" + text->GetName()});
  EXPECT_NE(std::wstring::npos, r.find(L"'AddExample' refused: " + told)) << tToUTF8(r);
  for (const auto& t : services->messages->Texts()) ADD_FAILURE() << "told beside the script: " << tToUTF8(t);
  EXPECT_EQ(before, Run(L"return w:GetLemmaListEntry(0):GetNumChildren()"));
  EXPECT_EQ(nullptr, window->Corpus().AddExample(L"an example of use", L"src"));
  const std::vector<std::wstring> shown = services->messages->Texts();
  ASSERT_EQ(1u, shown.size());
  EXPECT_NE(std::wstring::npos, shown[0].find(told)) << tToUTF8(shown[0]);
  EXPECT_EQ(before, Run(L"return w:GetLemmaListEntry(0):GetNumChildren()"));
  EXPECT_FALSE(doc->GetSection(0)->GetEntry(0)->HasChanged());
}

// A script walks the list with the steps, each answering whether it moved;
// a step past either end answers false and tells the user nothing.
// The windows of an open document hold its sections and entries: a script
// that would free its whole tree at once (the root's or the document's
// Destroy, a new root in its place) is refused with the reason, and the
// entry list still shows and steps through the twelve entries.
TEST_F(ScriptWindows, AnOpenDocumentKeepsItsTreeWhileItsWindowsShowIt) {
  ASSERT_EQ(L"12", Run(L"tFrameWindow():OpenDocument('" + sample +
                       L"', true) w = tFrameWindow():GetSelectedSectionWindow() return w:GetNumLemmaListEntries()"));
  for (const wchar_t* script :
       {L"g_pDoc:GetDictionary():Destroy()", L"g_pDoc:Destroy()", L"g_pDoc:DeleteDoc()",
        L"g_pDoc:SetDictionary(tcDictionary())", L"tApp():GetCurrentIO():SetDictionary(tcDictionary())"}) {
    SCOPED_TRACE(tToUTF8(script));
    const std::wstring r = Outcome(script);
    EXPECT_NE(std::wstring::npos,
              r.find(L"refused: a document open in the program keeps its tree (delete its entries instead)"))
        << tToUTF8(r);
    for (int i = 0; i < 20; ++i) wxTheApp->Yield(true);
    EXPECT_EQ(L"12", Run(L"return w:GetNumLemmaListEntries()"));
  }
  EXPECT_EQ(L"true", Run(L"local e = w:GetLemmaListEntry(11) w:SetSelectedEntry(e:GetID())"
                         L" return tostring(w:GetSelectedEntry() == e)"));
  EXPECT_EQ(L"true", Run(L"return tostring(tFrameWindow():TryCloseCurrentDocument())"));
}

// Two documents: the one open in the main window and one no window holds.
// A script's tApp():AppSetDoc of the window's document makes it the current
// one again through the window (shown and raised, handed out again, however
// the context was left); of the other it is refused with why, and nothing
// changes; a context the script made itself takes any.
TEST_F(ScriptWindows, AppSetDocBringsTheWindowOfItsDocumentForwardAndRefusesOneWithout) {
  ASSERT_TRUE(g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true));
  ASSERT_EQ(L"12", Run(L"tFrameWindow():OpenDocument('" + sample +
                       L"', true) return tFrameWindow():GetSelectedSectionWindow():GetNumLemmaListEntries()"));
  tcDocument* open = frame->Documents().Document();
  ASSERT_NE(open, nullptr);
  tcDocument other;
  other.CreateDefaultPlovDTD();
  other.CreateDoc(L"other");
  tlPushUserType(g_pLua, &other, "tcDocument");
  lua_setglobal(g_pLua, "other");
  tlPushUserType(g_pLua, open, "tcDocument");
  lua_setglobal(g_pLua, "open");

  const std::wstring noWindow = L"error: 'AppSetDoc' refused: no window holds that document";
  for (const wchar_t* script : {L"tApp():AppSetDoc(other)", L"tolua.cast(tApp(), 'tcPlovAppContext'):AppSetDoc(other)",
                                L"tApp():AppSetDoc(nil)"}) {
    SCOPED_TRACE(tToUTF8(script));
    const std::wstring r = Outcome(script);
    EXPECT_EQ(0u, r.find(L"error: 'AppSetDoc' refused: ")) << tToUTF8(r);
    if (std::wstring(script).find(L"other") != std::wstring::npos) EXPECT_EQ(0u, r.find(noWindow)) << tToUTF8(r);
    EXPECT_EQ(tApp()->GetCurrentDoc(), open);
    EXPECT_EQ(tScriptDocument(), open);
  }

  // The window hidden and the context left on the other document (as a
  // plug-in could leave it): the script's call of the window's document
  // shows the window and makes its document the current one again.
  frame->Hide();
  tApp()->AppSetDoc(&other);
  EXPECT_EQ(L"true", Run(L"tApp():AppSetDoc(open) return tostring(tApp():GetCurrentDoc() == open)"));
  EXPECT_TRUE(frame->IsShown());
  EXPECT_EQ(tApp()->GetCurrentDoc(), open);
  EXPECT_EQ(frame->Documents().Document(), open);

  // A script's own context is no window's: it takes any document, and the
  // program's stays.
  EXPECT_EQ(L"ok", Outcome(L"local c = tcAppContext() c:AppSetDoc(other) c:AppSetDoc(nil) return 'ok'"));
  EXPECT_EQ(tApp()->GetCurrentDoc(), open);
  Run(L"other = nil open = nil collectgarbage()");
  EXPECT_EQ(L"true", Run(L"return tostring(tFrameWindow():TryCloseCurrentDocument())"));
  g_LocEngine.Clear();
}

TEST_F(ScriptWindows, StepsPastTheListsEndsAnswerFalseQuietly) {
  ASSERT_EQ(L"12", Run(L"tFrameWindow():OpenDocument('" + sample +
                       L"', true) w = tFrameWindow():GetSelectedSectionWindow() return w:GetNumLemmaListEntries()"));
  services->messages->shown.clear();
  Expect({
      {L"local n = 0 w:EntryFirst() while w:EntryNext() do n = n + 1 end return n .. tostring(w:EntryNext()) .. "
       L"tostring(w:EntryLast()) .. tostring(w:GetSelectedEntry() == w:GetLemmaListEntry(11))",
       L"11falsefalsetrue"},
      {L"local n = 0 while w:EntryPrevious() do n = n + 1 end return n .. tostring(w:EntryPrevious()) .. "
       L"tostring(w:EntryFirst()) .. tostring(w:GetSelectedEntry() == w:GetLemmaListEntry(0))",
       L"11falsefalsetrue"},
  });
  const std::vector<std::wstring> shown = services->messages->Texts();
  EXPECT_TRUE(shown.empty()) << tToUTF8(shown.empty() ? std::wstring() : shown[0]);
}

// A window's methods that are commands of the windows (Entry > Duplicate,
// Entry > Toggle incomplete) run those commands on the window, with their
// rights, as the menu's items do: on a shared termbase (SQLite) where bob
// may add entries but not edit them, his script duplicates no entry and
// flips no flag, where anna's (every right) does both. bob is told why
// each time, as he is when his script runs a main window's command by name
// or through an interface's method; the call answers false. anna is told
// nothing, except where the command is not available to anybody now.
TEST_F(ScriptWindows, AWindowsCommandMethodsTakeTheUsersRights) {
  testsupport::TempDir dir;
  const std::wstring ds = L"Driver=SQLite3;Database=" + dir.wpath() + L"/rights.sqlite";
  WriteSampleDatabase(ds);
  ASSERT_FALSE(HasFatalFailure());
  SetRightsOf(ds, L"bob", {PRIV_EDITENTRIES}, false);
  ASSERT_FALSE(HasFatalFailure());
  const std::wstring mayNotEdit = L"Your user account may not edit entries of this document: \"";
  const struct {
    const wchar_t* logon;
    bool changes;
  } users[] = {{L"anna:secret", true}, {L"bob:pw", false}};
  const struct {
    // The call, on the selected window w.
    const wchar_t* call;
    // What the script reads before and after the call (null: nothing).
    const wchar_t* reads;
    // What bob is told, and anna (null: nothing).
    const wchar_t* bobTold;
    const wchar_t* annaTold;
  } methods[] = {
      // Nothing was changed yet to restore: a state, whoever runs it; bob
      // may not edit at all.
      {L"tDoCommand('edit.restore')", nullptr, L"\"Restore entry\" was not run.",
       L"\"Restore entry\" is not available now."},
      {L"w:EntryDuplicate()", L"w:GetNumLemmaListEntries()", L"\"Duplicate entry\" was not run.", nullptr},
      {L"w:LemmaToggleIncomplete()", L"tostring(w:GetSelectedEntry():IsIncomplete())",
       L"\"Toggle incomplete\" was not run.", nullptr},
      // The main window's command by name.
      {L"tDoCommand('entry.toggle_incomplete')", L"tostring(w:GetSelectedEntry():IsIncomplete())",
       L"\"Toggle incomplete\" was not run.", nullptr},
  };
  for (const auto& user : users) {
    SCOPED_TRACE(tToUTF8(user.logon));
    const bool bob = !user.changes;
    CSection* window = OpenDatabaseWindow(frame, ds, user.logon);
    ASSERT_NE(window, nullptr);
    for (const auto& m : methods) {
      SCOPED_TRACE(tToUTF8(m.call));
      window->Model().Selection().SelectRow(1, true);
      ASSERT_NE(window->Model().Selection().SelectedEntry(), nullptr);
      const std::wstring w = L"local w = tFrameWindow():GetSelectedSectionWindow() ";
      const std::wstring before = m.reads ? Run(w + L"return " + m.reads) : std::wstring();
      services->messages->shown.clear();
      const wchar_t* told = bob ? m.bobTold : m.annaTold;
      EXPECT_EQ(told ? L"false" : L"true", Run(w + L"return tostring(" + m.call + L")"));
      const std::vector<std::wstring> shown = services->messages->Texts();
      if (told) {
        ASSERT_EQ(1u, shown.size()) << "the refusal is told once";
        EXPECT_NE(std::wstring::npos, shown[0].find(told)) << tToUTF8(shown[0]);
        if (bob) EXPECT_EQ(0u, shown[0].find(mayNotEdit)) << tToUTF8(shown[0]);
      } else {
        EXPECT_TRUE(shown.empty()) << tToUTF8(shown.empty() ? std::wstring() : shown[0]);
      }
      if (!m.reads) continue;
      const std::wstring after = Run(w + L"return " + m.reads);
      if (user.changes)
        EXPECT_NE(before, after) << "the call did not change the concept";
      else
        EXPECT_EQ(before, after) << "the call changed the concept";
    }
    window->GetDocument()->ClearDirty();
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  }
}

// The section window's new entry and deletion hold to the rights of the
// Entry menu's New and Delete, on a database document, and so does a
// linked program's new entry: a reader (bob without the rights to add,
// edit and delete entries) is refused each with the rights sentence, and
// the section keeps its entries; an editor (bob with them, without the
// structure) and an administrator (anna) add the entries and delete one.
// A window's new entry and its deletion of an entry are Entry > New entry
// and Entry > Delete run on the window: where the command's rule refuses
// (a window on a dictionary without sections, which no entry goes into),
// the script's error says why instead of the method doing nothing; the
// delete takes the entry it names, whatever the window has selected.
TEST_F(ScriptWindows, ANewEntryAndADeletionAreTheEntryMenusCommandsOnTheWindow) {
  const std::wstring w = L"local w = tFrameWindow():GetSelectedSectionWindow() ";
  {
    tcDocument empty;
    empty.CreateDefaultPlovDTD();
    empty.CreateDoc(L"No sections yet");
    std::vector<uint8_t> bytes;
    std::wstring error;
    ASSERT_TRUE(tHalvorFileWrite(empty, bytes, error)) << tToUTF8(error);
    const std::string file = m_dir.file("Empty.nomyra");
    testsupport::WriteFile(file, std::string(bytes.begin(), bytes.end()));
    frame->Documents().OpenDocument(tFromUTF8(file), true, true);
    ASSERT_NE(nullptr, Window());
    ASSERT_FALSE(Window()->IsSectionNode());
    services->messages->shown.clear();
    const std::wstring added = Outcome(w + L"return w:EntryNew('scripted')");
    EXPECT_NE(std::wstring::npos, added.find(L"'EntryNew' refused: \"New entry\" is not available now."))
        << tToUTF8(added);
    EXPECT_EQ(0, frame->Documents().Document()->GetNumSections());
    EXPECT_EQ(0, frame->Documents().Document()->GetDictionary()->GetNumChildren());
    for (const auto& t : services->messages->Texts()) ADD_FAILURE() << "told besides the script's error: " << tToUTF8(t);
    frame->Documents().Document()->ClearDirty();
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  }
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(nullptr, Window());
  const std::wstring count = w + L"return tostring(w:GetLanguage():GetNumEntries())";
  const int entries = std::stoi(Run(count));
  ASSERT_GT(entries, 1);
  EXPECT_EQ(L"scripted", Outcome(w + L"return w:EntryNew('scripted')"));
  EXPECT_EQ(std::to_wstring(entries + 1), Run(count));
  // Nothing selected: the entry named is deleted all the same.
  Window()->Model().Selection().SelectEntry(0, false);
  ASSERT_EQ(nullptr, Window()->Model().Selection().SelectedEntry());
  EXPECT_EQ(L"true", Outcome(w + L"return tostring(w:EntryDelete(w:GetLemmaListEntry(0), true))"));
  EXPECT_EQ(std::to_wstring(entries), Run(count));
  for (const auto& t : services->messages->Texts()) ADD_FAILURE() << tToUTF8(t);
  frame->Documents().Document()->ClearDirty();
}

TEST_F(ScriptWindows, ANewEntryAndADeletionTakeTheRightsOfTheEntryMenu) {
  testsupport::TempDir dir;
  const std::wstring ds = SampleDatabaseIn(dir, L"entries.sqlite");
  ASSERT_FALSE(HasFatalFailure());
  const std::wstring w = L"local w = tFrameWindow():GetSelectedSectionWindow() ";
  const std::wstring count = w + L"return tostring(w:GetLanguage():GetNumEntries())";
  const std::shared_ptr<tiLinkedModeWindows> linked = tFrameLinkedModeWindows();
  const struct {
    const char* who;
    const wchar_t* logon;
    bool may;
  } users[] = {{"an administrator", L"anna:secret", true}, {"a reader", L"bob:pw", false}, {"an editor", L"bob:pw", true}};
  for (const auto& u : users) {
    SCOPED_TRACE(u.who);
    if (std::string(u.who) == "a reader")
      SetRightsOf(ds, L"bob", {PRIV_STRUCTURE, PRIV_ADDENTRIES, PRIV_EDITENTRIES, PRIV_DELETEENTRIES}, false);
    if (std::string(u.who) == "an editor")
      SetRightsOf(ds, L"bob", {PRIV_ADDENTRIES, PRIV_EDITENTRIES, PRIV_DELETEENTRIES}, true);
    ASSERT_FALSE(HasFatalFailure());
    CSection* window = OpenDatabaseWindow(frame, ds, u.logon);
    ASSERT_NE(window, nullptr);
    const int entries = std::stoi(Run(count));
    ASSERT_GT(entries, 1);
    services->messages->shown.clear();
    const std::wstring added = Outcome(w + L"w:EntryNew('scripted') return 'ran'");
    const std::wstring afterNew = Run(count);
    const std::wstring deleted = Outcome(w + L"return tostring(w:EntryDelete(w:GetLemmaListEntry(0), true))");
    for (const auto& t : services->messages->Texts()) ADD_FAILURE() << tToUTF8(t);
    if (u.may) {
      EXPECT_EQ(L"ran", added);
      EXPECT_EQ(std::to_wstring(entries + 1), afterNew);
      EXPECT_EQ(L"true", deleted);
      EXPECT_EQ(std::to_wstring(entries), Run(count));
    } else {
      EXPECT_NE(std::wstring::npos,
                added.find(L"'EntryNew' refused: your user account may not add entries to this document"))
          << tToUTF8(added);
      EXPECT_NE(std::wstring::npos,
                deleted.find(L"'EntryDelete' refused: your user account may not delete entries of this document"))
          << tToUTF8(deleted);
      EXPECT_EQ(std::to_wstring(entries), Run(count));
      EXPECT_FALSE(window->GetDocument()->IsDirty());
    }
    // A linked program's new entry ("LinkedModeNewEntry", handed to the
    // window) without the dialog, and for the reader with it: the reader is
    // told the refusal of Entry > New entry, once each time.
    for (const bool noDialog : {true, false}) {
      SCOPED_TRACE(noDialog ? "linked, without the dialog" : "linked, with the dialog");
      if (!noDialog && u.may) break;  // the dialog would wait for the user
      services->messages->shown.clear();
      const std::wstring before = Run(count);
      // What a message box shows is dropped to the log while the program
      // runs without the user: the refusal comes while it runs with him (as
      // the program does, not as the tests run it).
      struct tcNotingMessages : tcRecordingMessages {
        int quiet = 0;
        void Message(const std::wstring& text, const std::wstring& caption, int style, wxWindow* parent) override {
          quiet += tApp()->GetNoUserInteraction();
          tcRecordingMessages::Message(text, caption, style, parent);
        }
      };
      const auto noting = std::make_shared<tcNotingMessages>();
      {
        const tcScopedServices shown(tsServices{noting, services->progress, services->clipboard, services->html,
                                                services->files, services->windows});
        const bool unattended = tApp()->GetNoUserInteraction();
        tApp()->SetNoUserInteraction(false);
        linked->NewEntry(L"linked", noDialog);
        tApp()->SetNoUserInteraction(unattended);
      }
      EXPECT_EQ(0, noting->quiet) << "the refusal came while the program ran without the user";
      const std::vector<std::wstring> told = noting->Texts();
      if (u.may) {
        for (const auto& t : told) ADD_FAILURE() << tToUTF8(t);
        EXPECT_EQ(std::to_wstring(std::stoi(before) + 1), Run(count));
      } else {
        EXPECT_EQ((std::vector<std::wstring>{
                      L"Your user account may not add entries to this document: \"New entry\" was not run."}),
                  told);
        EXPECT_EQ(before, Run(count));
        EXPECT_FALSE(window->GetDocument()->IsDirty());
      }
    }
    window->GetDocument()->ClearDirty();
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  }
}

// The sample termbase written into a SQLite file of that name in the
// folder; its data source.
std::wstring SampleDatabaseIn(const testsupport::TempDir& dir, const wchar_t* name) {
  const std::wstring ds = L"Driver=SQLite3;Database=" + dir.wpath() + L"/" + name;
  WriteSampleDatabase(ds);
  return ds;
}

// A deletion of an entry another user holds, and what a closed session
// leaves: anna deletes an entry in her window and closes it without
// saving; bob's window then deletes it (nobody holds it any more). Once
// anna's other session has the next entry checked out, bob's script's
// deletion of it is refused with the sentence the window tells, naming
// anna, and the entry stays; when that session closes, unsaved, his
// deletion goes.
TEST_F(ScriptWindows, ADeletionOfAnEntryAnotherUserHoldsSaysWhoHoldsIt) {
  testsupport::TempDir dir;
  if (!dbtest::HaveSQLite(dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  const std::wstring ds = SampleDatabaseIn(dir, L"held.sqlite");
  ASSERT_FALSE(HasFatalFailure());
  const std::wstring w = L"local w = tFrameWindow():GetSelectedSectionWindow() ";
  const std::wstring count = w + L"return tostring(w:GetLanguage():GetNumEntries())";
  const std::wstring deleteFirst = w + L"return tostring(w:EntryDelete(w:GetLemmaListEntry(0), true))";
  CSection* window = OpenDatabaseWindow(frame, ds, L"anna:secret");
  ASSERT_NE(window, nullptr);
  const int entries = std::stoi(Run(count));
  ASSERT_GT(entries, 2);
  EXPECT_EQ(L"true", Outcome(deleteFirst));
  window->GetDocument()->ClearDirty();
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());

  window = OpenDatabaseWindow(frame, ds, L"bob:pw");
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(std::to_wstring(entries), Run(count)) << "anna's unsaved deletion was stored";
  services->messages->shown.clear();
  EXPECT_EQ(L"true", Outcome(deleteFirst)) << "the entry anna deleted unsaved is still held";
  {
    tcEntry* next = window->Model().List().RowEntry(0);
    ASSERT_NE(next, nullptr);
    dbtest::tsUserSession anna(ds, L"anna", L"secret");
    ASSERT_TRUE(anna.ok);
    tcCheckout status;
    teChangedStatus changed = CHANGED_NONE;
    ASSERT_TRUE(anna.io.RequestCheckout(anna.Entry(next->GetID()), status, changed));
    const std::wstring refused = Outcome(deleteFirst);
    EXPECT_EQ(0u, refused.find(L"error: ")) << tToUTF8(refused);
    EXPECT_NE(std::wstring::npos, refused.find(L"'EntryDelete' refused: \u201C" + tEntryNameForUser(next) +
                                               L"\u201D is checked out by anna since "))
        << tToUTF8(refused);
    EXPECT_NE(std::wstring::npos, refused.find(L"it can't be changed here until it is saved or given back"))
        << tToUTF8(refused);
    EXPECT_EQ(std::to_wstring(entries - 1), Run(count));
    EXPECT_EQ(next, window->Model().List().RowEntry(0));
  }
  EXPECT_EQ(L"true", Outcome(deleteFirst)) << "the entry anna's closed session held is still held";
  EXPECT_EQ(std::to_wstring(entries - 2), Run(count));
  for (const auto& t : services->messages->Texts()) ADD_FAILURE() << tToUTF8(t);
  window->GetDocument()->ClearDirty();
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
}

// A window on the database through the local cache reads other users'
// check-outs from statuses it refreshes once a minute: bob's read that
// nobody holds the first entry, then anna checked it out. His script's
// deletion of it is refused all the same, naming anna, and the entry stays.
TEST_F(ScriptWindows, ADeletionCountsACheckoutTakenSinceTheWindowLastLooked) {
  testsupport::TempDir dir;
  if (!dbtest::HaveSQLite(dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  const std::wstring ds = SampleDatabaseIn(dir, L"cached.sqlite");
  ASSERT_FALSE(HasFatalFailure());
  CSection* window = OpenDatabaseWindow(frame, ds, L"bob:pw", L"cached");
  ASSERT_NE(window, nullptr);
  const std::wstring w = L"local w = tFrameWindow():GetSelectedSectionWindow() ";
  const std::wstring count = w + L"return tostring(w:GetLanguage():GetNumEntries())";
  const std::wstring entries = Run(count);
  tcEntry* first = window->Model().List().RowEntry(0);
  ASSERT_NE(first, nullptr);
  tcCheckout status;
  tDocumentIO(window->GetDocument())->GetCheckoutStatus(first, status);
  ASSERT_EQ(CHECKOUT_NONE, status.nStatus);
  {
    dbtest::tsUserSession anna(ds, L"anna", L"secret");
    ASSERT_TRUE(anna.ok);
    teChangedStatus changed = CHANGED_NONE;
    ASSERT_TRUE(anna.io.RequestCheckout(anna.Entry(first->GetID()), status, changed));
    services->messages->shown.clear();
    const std::wstring refused = Outcome(w + L"return tostring(w:EntryDelete(w:GetLemmaListEntry(0), true))");
    EXPECT_NE(std::wstring::npos, refused.find(L"'EntryDelete' refused: \u201C" + tEntryNameForUser(first) +
                                               L"\u201D is checked out by anna since "))
        << tToUTF8(refused);
    EXPECT_EQ(entries, Run(count));
    EXPECT_EQ(first, window->Model().List().RowEntry(0));
  }
  window->GetDocument()->ClearDirty();
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
}

// A usage example goes into an entry another session holds neither from a
// script nor from the corpus window: bob's window on the shared database,
// anna's other session with the selected entry checked out. The script is
// refused with the sentence naming anna, and no box is shown beside it;
// the window's own add tells it in one box. Either way bob's entry keeps
// what it held and is not marked changed, bob checks nothing out, and
// anna's session, reading the entry from the store, finds no example.
TEST_F(ScriptWindows, AUsageExampleIsNotAddedToAnEntryAnotherSessionHolds) {
  testsupport::TempDir dir;
  if (!dbtest::HaveSQLite(dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  const std::wstring ds = SampleDatabaseIn(dir, L"example.sqlite");
  ASSERT_FALSE(HasFatalFailure());
  CSection* window = OpenDatabaseWindow(frame, ds, L"bob:pw");
  ASSERT_NE(window, nullptr);
  tcDocument* doc = window->GetDocument();
  const std::wstring w = L"local w = tFrameWindow():GetSelectedSectionWindow() ";
  ASSERT_EQ(L"true", Run(w + L"local e = w:GetLemmaListEntry(0) w:SetSelectedEntry(e:GetID()) "
                             L"return tostring(w:GetSelectedEntry() == e)"));
  tcEntry* entry = window->Model().Selection().SelectedEntry();
  ASSERT_NE(entry, nullptr);
  bool invalidated = false;
  ASSERT_TRUE(tDocumentIO(doc)->LoadEntry(entry, invalidated));
  ASSERT_NE(nullptr, ExampleTextOf(doc, entry->GetElement()));
  const uint32_t id = entry->GetID();
  const std::wstring before = entry->GenerateXML(true, true, true);
  // The entry as a session reads it from the store: its children's types.
  const auto stored = [&] {
    dbtest::tsUserSession reader(ds, L"anna", L"secret");
    tcEntry* e = reader.ok ? reader.Entry(id) : nullptr;
    bool gone = false;
    if (!e || !reader.io.LoadEntry(e, gone)) return std::wstring(L"(unread)");
    std::wstring types;
    for (int i = 0; i < e->GetNumChildren(); ++i) types += std::to_wstring(e->GetChild(i)->GetElementTypeID()) + L";";
    return types;
  };
  const std::wstring storedBefore = stored();
  ASSERT_NE(L"(unread)", storedBefore);
  {
    dbtest::tsUserSession anna(ds, L"anna", L"secret");
    ASSERT_TRUE(anna.ok);
    tcCheckout status;
    teChangedStatus changed = CHANGED_NONE;
    ASSERT_TRUE(anna.io.RequestCheckout(anna.Entry(id), status, changed));
    const std::wstring held = L"The example was not added: \u201C" + tEntryNameForUser(entry) + L"\u201D is checked out by anna";

    services->messages->shown.clear();
    const std::wstring r = Outcome(w + L"return w:AddExample('an example of use', 'src')");
    EXPECT_EQ(0u, r.find(L"error: ")) << tToUTF8(r);
    EXPECT_NE(std::wstring::npos, r.find(L"'AddExample' refused: " + held)) << tToUTF8(r);
    for (const auto& t : services->messages->Texts()) ADD_FAILURE() << "told beside the script: " << tToUTF8(t);
    EXPECT_EQ(before, entry->GenerateXML(true, true, true));

    EXPECT_EQ(nullptr, window->Corpus().AddExample(L"an example of use", L"src"));
    const std::vector<std::wstring> shown = services->messages->Texts();
    ASSERT_EQ(1u, shown.size());
    EXPECT_NE(std::wstring::npos, shown[0].find(held)) << tToUTF8(shown[0]);

    EXPECT_EQ(before, entry->GenerateXML(true, true, true));
    EXPECT_FALSE(entry->HasChanged());
    tDocumentIO(doc)->GetCheckoutStatus(entry, status);
    EXPECT_NE(CHECKOUT_MINE, status.nStatus) << "bob checked out the entry anna holds";
    EXPECT_EQ(storedBefore, stored()) << "the example reached the store";
  }
  EXPECT_EQ(storedBefore, stored());
  doc->ClearDirty();
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
}

// The section window's own edits (the attributes pane's, a delete, a
// selection) work on the window's document's entries and the nodes in
// them only, and the pane's edits of a field hold the field rights as the
// pane does: bob, who may see English/Note but not edit it, is refused
// the edit of a note and anna is not; an entry the script made, or a node
// of another entry, is refused to both, and nothing changes; nor does the
// window list or show an entry the script made.
TEST_F(ScriptWindows, AWindowsEditsTakeItsOwnEntriesAndTheFieldRights) {
  testsupport::TempDir dir;
  const std::wstring ds = L"Driver=SQLite3;Database=" + dir.wpath() + L"/fields.sqlite";
  WriteSampleDatabase(ds);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_NO_FATAL_FAILURE(SetFieldRightOf(ds, L"bob", L"English", L"Note", ATTRRIGHT_SHOW));
  // The first listed entry holding an English node, that node, its note
  // field and a node of another entry.
  const std::wstring find =
      L"local w = tFrameWindow():GetSelectedSectionWindow() local d = w:GetDocument()"
      L" local el = d:GetDTD():FindElementByName('English') local a = el:FindAttributeByName('Note')"
      L" local e, n, other for i = 0, w:GetNumLemmaListEntries() - 1 do"
      L" local x = w:GetLemmaListEntry(i) local m = x:GetNthDescendantOfElementType(el:GetID(), 0)"
      L" if m and not e then e, n = x, m elseif m and not other then other = m end end\n";
  const struct {
    const wchar_t* what;
    const wchar_t* call;
    const wchar_t* bob;   // what bob's script is told (empty: it runs)
    const wchar_t* anna;  // and anna's
  } calls[] = {
      {L"an edit of a field bob may not edit", L"w:DoEdit_SetAttributeI(e, n, a, 7)",
       L"modification of the field English/Note refused: your user account may not edit it", L""},
      {L"an edit of a node of another entry", L"w:DoEdit_SetAttributeI(e, other, a, 7)",
       L"'DoEdit_SetAttributeI' refused: the node is not in the entry",
       L"'DoEdit_SetAttributeI' refused: the node is not in the entry"},
      {L"an edit of a field of another type", L"w:DoEdit_SetAttributeI(e, n, e:GetElement():GetAttribute(0), 7)",
       L"'DoEdit_SetAttributeI' refused: the field is not one of the node's",
       L"'DoEdit_SetAttributeI' refused: the field is not one of the node's"},
      {L"an edit in an entry the script made", L"local x = tcEntry() w:DoEdit_SetAttributeI(x, x, a, 7)",
       L"'DoEdit_SetAttributeI' refused: the entry is not one of the window's document",
       L"'DoEdit_SetAttributeI' refused: the entry is not one of the window's document"},
      {L"a delete of an entry the script made", L"w:EntryDelete(tcEntry(), true)",
       L"'EntryDelete' refused: the entry is not one of the window's document",
       L"'EntryDelete' refused: the entry is not one of the window's document"},
      {L"a selection of a node the script made", L"w:SetSelectedNode(d:AllocateElementByID(e:GetElementTypeID()))",
       L"'SetSelectedNode' refused: the entry is not one of the window's document",
       L"'SetSelectedNode' refused: the entry is not one of the window's document"},
  };
  // What a window keeps of an entry it lists or shows (rows that would
  // outlive an entry the script made and lets go).
  const wchar_t* const kept[] = {L"EnsureEntryInLemmaList", L"UpdateLemmaListOnEntryChange", L"PreviewRefreshEntry",
                                 L"SwapLemmasInList", L"OnAttributeEdited"};
  for (const auto& user : {L"bob:pw", L"anna:secret"}) {
    SCOPED_TRACE(tToUTF8(user));
    const bool bob = std::wstring(user) == L"bob:pw";
    CSection* window = OpenDatabaseWindow(frame, ds, user);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(L"found", Run(find + L"return (e and n and other and a) and 'found' or 'missing'"));
    for (const auto& c : calls) {
      SCOPED_TRACE(tToUTF8(c.what));
      const std::wstring before = Run(find + L"return n:GetAttributeS(a) .. '|' .. w:GetNumLemmaListEntries()");
      const std::wstring outcome = Outcome(find + c.call);
      const std::wstring told = bob ? c.bob : c.anna;
      if (told.empty()) {
        EXPECT_EQ(std::wstring::npos, outcome.find(L"error: ")) << tToUTF8(outcome);
        EXPECT_EQ(L"7|", Run(find + L"return n:GetAttributeS(a) .. '|'")) << "the note was not edited";
      } else {
        EXPECT_NE(std::wstring::npos, outcome.find(told)) << tToUTF8(outcome);
        EXPECT_EQ(before, Run(find + L"return n:GetAttributeS(a) .. '|' .. w:GetNumLemmaListEntries()"));
      }
    }
    for (const wchar_t* method : kept) {
      SCOPED_TRACE(tToUTF8(method));
      const std::wstring name(method);
      const std::wstring args = name == L"SwapLemmasInList" ? L"(e, tcEntry())"
                                : name == L"OnAttributeEdited" ? L"(tcEntry(), nil, nil)"
                                                               : L"(tcEntry())";
      const std::wstring outcome = Outcome(find + L"w:" + name + args + L" collectgarbage() collectgarbage()");
      EXPECT_NE(std::wstring::npos, outcome.find(L"'" + name + L"' refused: the entry is not one of the window's document"))
          << tToUTF8(outcome);
      // The window's own entry still goes; told that the note was edited,
      // the window marks the entry changed, which bob may not make it.
      const std::wstring own = name == L"SwapLemmasInList" ? L"(e, e)" : name == L"OnAttributeEdited" ? L"(e, n, a)" : L"(e)";
      if (bob && name == L"OnAttributeEdited")
        EXPECT_EQ(L"error: modification of the field English/Note refused: your user account may not edit it",
                  Outcome(find + L"w:" + name + own + L" return 'ran'"));
      else
        EXPECT_EQ(L"ran", Outcome(find + L"w:" + name + own + L" return 'ran'"));
    }
    window->GetDocument()->ClearDirty();
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  }
}

// The interchange file (tests/data/interchange) imported and kept in a new
// database by anna ("secret"), with bob ("pw"), both with every right.
void StoreInterchangeFile(const std::string& file, const std::wstring& ds) {
  std::unique_ptr<tcXMLImporter> importer;
  if (file.size() > 4 && file.compare(file.size() - 4, 4, ".tbx") == 0)
    importer = std::make_unique<tcTBXImporter>();
  else if (file.size() > 4 && file.compare(file.size() - 4, 4, ".tmx") == 0)
    importer = std::make_unique<tcTMXImporter>();
  else
    importer = std::make_unique<tcXLIFFImporter>();
  tcDocument doc;
  importer->AttachDoc(&doc);
  ASSERT_GT(importer->OpenDatasource(tFromUTF8(std::string(NOMYRA_TESTDATA_DIR) + "/interchange/" + file)), 0);
  int counter = 0;
  ASSERT_EQ(0, importer->LoadDictionary(counter));
  importer->DetachDoc();
  tcUserManager* users = doc.GetUserManager();
  while (users->GetNumUsers() > 0) users->PurgeUser(users->GetUser(0)->GetID());
  ASSERT_TRUE(users->AddUser(L"anna", L"secret"));
  ASSERT_TRUE(users->AddUser(L"bob", L"pw"));
  tcODBC out;
  out.AttachDoc(&doc);
  out.SetAuthCredentials(L"anna", L"secret");
  ASSERT_EQ(1, out.ExportDictionary(ds, SExportOptions(), nullptr));
  out.DetachDoc();
}

// A check-out, a cut, a paste, a move and a move of tagged nodes that a
// script runs by name where they are greyed: in a TMX and an XLIFF kept in
// a database, read only whoever works in them, anna, who stored them, and
// bob, who may not edit entries, are each told once that the document is
// read only, as its refused save says it, and nothing of rights; in a
// termbase bob is told of his rights. The node commands act on the tree's
// second row of the first unit or entry (its one row where it shows its
// segment there), and run on a TMX and an XLIFF opened from their files
// too. The call
// answers false and nothing changes. A check-out refused tells the
// reporter its caller hands in too.
// A TMX or an XLIFF kept in a database lists its units in its window as
// its file does: the same rows with the same texts, in the same order
// (the units lie inside the document's entries, the whole <tmx> or each
// <file>, which a database document reads when they are wanted).
TEST_F(ScriptWindows, AStoredTranslationMemoryListsItsUnitsAsItsFileDoes) {
  testsupport::TempDir dir;
  if (!dbtest::HaveSQLite(dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  const auto rows = [this] {
    std::vector<std::wstring> texts;
    CSection* window = Window();
    if (!window) return texts;
    for (int i = 0; i < window->Model().List().NumRows(); ++i)
      texts.push_back(window->Model().List().Rows().GetRowValue(i));
    return texts;
  };
  int k = 0;
  for (const char* file : {"shape-attlist.tmx", "comments.tmx", "shape-attlist12.xlf", "codes21.xlf"}) {
    SCOPED_TRACE(file);
    frame->Documents().OpenDocument(tFromUTF8(std::string(NOMYRA_TESTDATA_DIR) + "/interchange/" + file), true, true);
    ASSERT_NE(Window(), nullptr);
    const std::vector<std::wstring> ofFile = rows();
    ASSERT_FALSE(ofFile.empty());
    Window()->GetDocument()->ClearDirty();
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
    const std::wstring ds = L"Driver=SQLite3;Database=" + dir.wpath() + L"/units" + std::to_wstring(k++) + L".sqlite";
    ASSERT_NO_FATAL_FAILURE(StoreInterchangeFile(file, ds));
    ASSERT_NE(OpenDatabaseWindow(frame, ds, L"bob:pw"), nullptr);
    EXPECT_EQ(ofFile, rows());
    Window()->GetDocument()->ClearDirty();
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  }
}

// The main window's statistics and error check are the Database menu's
// commands: in a termbase they run and answer true; in a translation
// memory, whose units have no entries to check, the error check is greyed
// in the menu and a script's is refused as the command is: false, the
// user told it is not available, the search page not shown.
TEST_F(ScriptWindows, TheMainWindowsChecksTakeTheDatabaseMenusRules) {
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(Window(), nullptr);
  Expect({{L"return tostring(tFrameWindow():ShowStatistics(true)) .. tostring(tFrameWindow():ShowStatistics(false))",
           L"truetrue"},
          {L"return tostring(tFrameWindow():ErrorCheck())", L"true"}});
  Window()->GetDocument()->ClearDirty();
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());

  frame->Documents().OpenDocument(tFromUTF8(std::string(NOMYRA_TESTDATA_DIR) + "/interchange/comments.tmx"), true, true);
  CSection* memory = Window();
  ASSERT_NE(memory, nullptr);
  const int page = memory->GetNotebook()->GetSelection();
  const size_t before = kwVisibleWarningCount();
  EXPECT_EQ(L"false", Run(L"return tostring(tFrameWindow():ErrorCheck())"));
  EXPECT_EQ(page, memory->GetNotebook()->GetSelection()) << "the check ran";
  const std::vector<std::wstring> told = kwVisibleWarnings(before);
  ASSERT_EQ(1u, told.size());
  EXPECT_NE(told[0].find(L"not available"), std::wstring::npos) << told[0];
  memory->GetDocument()->ClearDirty();
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
}

// A progress window whose user cancels at its first report.
struct CancellingProgress : tcProgressWindow {
  void Show(const std::wstring&, const std::wstring&, int, int) override {}
  bool Update(int, const std::wstring&) override { return false; }
};

// Edit > Restore entry asks before it gives the changed entry back as the
// store holds it: declined, the script's LemmaRestore and tDoCommand
// answer false and the entry keeps its change; agreed, they answer true
// and the entry is the stored one again. Without a user nothing is asked.
TEST_F(ScriptWindows, ARestoreTheUserDeclinesAnswersFalse) {
  testsupport::TempDir dir;
  if (!dbtest::HaveSQLite(dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  const std::wstring ds = L"Driver=SQLite3;Database=" + dir.wpath() + L"/restore.sqlite";
  WriteSampleDatabase(ds);
  ASSERT_FALSE(HasFatalFailure());
  CSection* window = OpenDatabaseWindow(frame, ds, L"anna:secret");
  ASSERT_NE(window, nullptr);
  tlPushUserType(g_pLua, window, "CSection");
  lua_setglobal(g_pLua, "w");
  const std::wstring question = loc::Tr("ENTRY_RESTORE_ARE_YOU_SURE");
  const struct {
    const wchar_t* call;
    int answer;            // wxYES, wxNO; 0: nobody there to ask
    const wchar_t* gives;  // what the call answers
  } cases[] = {
      {L"w:LemmaRestore()", wxNO, L"false"},
      {L"tDoCommand('edit.restore')", wxNO, L"false"},
      {L"w:LemmaRestore()", wxYES, L"true"},
      {L"tDoCommand('edit.restore')", wxYES, L"true"},
      {L"w:LemmaRestore()", 0, L"true"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(tToUTF8(c.call) + " answered " + std::to_string(c.answer));
    window->Model().Selection().SelectRow(1, true);
    tcEntry* entry = window->Model().Selection().SelectedEntry();
    ASSERT_NE(entry, nullptr);
    const uint32_t id = entry->GetID();
    const std::wstring stored = entry->GetLemmaSignL();
    entry->SetLemmaSign(stored + L" (changed)");
    entry->SetChanged(true, false);
    window->Model().Selection().SelectRow(1, true);
    services->messages->asked.clear();
    services->messages->shown.clear();
    services->messages->answer = c.answer;
    tApp()->SetNoUserInteraction(c.answer == 0);
    const std::wstring gave = Run(L"return tostring(" + std::wstring(c.call) + L")");
    tApp()->SetNoUserInteraction(true);
    EXPECT_EQ(c.gives, gave);
    ASSERT_EQ(c.answer == 0 ? 0u : 1u, services->messages->asked.size());
    if (c.answer) EXPECT_EQ(question, services->messages->asked[0].text);
    EXPECT_TRUE(services->messages->Texts().empty()) << tToUTF8(services->messages->Texts()[0]);
    tcEntry* now = window->GetDocument()->GetSection(0)->FindEntryByID(id);
    ASSERT_NE(now, nullptr);
    EXPECT_EQ(c.answer == wxNO ? stored + L" (changed)" : stored, now->GetLemmaSignL());
    if (c.answer == wxNO) {
      // Back as stored for the next case.
      now->SetLemmaSign(stored);
      now->SetChanged(false, false);
    }
  }
  window->GetDocument()->ClearDirty();
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
}


// The termbase of two sections on a SQLite file, opened in the window as
// anna: its entries are read as they are shown. Null when SQLite is not
// there (the test is skipped) or the window did not come.
CSection* OpenTwoSectionTermbase(CFrameWindow* frame, const testsupport::TempDir& dir) {
  const std::wstring ds = L"Driver=SQLite3;Database=" + dir.wpath() + L"/two.sqlite|zv_";
  if (!dbtest::HaveSQLite(dir.wpath())) return nullptr;
  {
    dbtest::ScopedSettings settings;
    dbtest::WriteFixture(ds);
  }
  if (::testing::Test::HasFatalFailure()) return nullptr;
  return OpenDatabaseWindow(frame, ds, L"anna:secret");
}

// A script's error check of one window loads the document's entries first,
// as Database > Error check does: a check of the entries as they stood
// unread would report them empty. The check reads every one of them and
// shows its report in the window's search page; a load the user cancels
// checks nothing and the script is told.
TEST_F(ScriptWindows, AWindowsErrorCheckReadsTheEntriesItChecks) {
  testsupport::TempDir dir;
  if (!dbtest::HaveSQLite(dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  CSection* window = OpenTwoSectionTermbase(frame, dir);
  ASSERT_NE(window, nullptr);
  tcDocument* doc = window->GetDocument();
  tcIO* io = tDocumentIO(doc);
  ASSERT_NE(io, nullptr);
  const auto unread = [&] {
    int n = 0;
    for (int s = 0; s < doc->GetNumSections(); ++s)
      for (int i = 0; i < doc->GetSection(s)->GetNumEntries(); ++i)
        if (!io->IsNodeLoaded(doc->GetSection(s)->GetEntry(i))) ++n;
    return n;
  };
  ASSERT_GT(unread(), 0) << "every entry was read at opening: nothing to show";
  tlPushUserType(g_pLua, window, "CSection");
  lua_setglobal(g_pLua, "w");

  // Cancelled in the progress window at its first report.
  const int unreadBefore = unread();
  const int page = window->GetNotebook()->GetSelection();
  tApp()->SetNoUserInteraction(false);
  std::wstring cancelled;
  {
    tcScopedProgressWindows cancelling([]() -> tcProgressWindow* { return new CancellingProgress; });
    cancelled = Outcome(L"w:DoErrorCheck()");
  }
  tApp()->SetNoUserInteraction(true);
  EXPECT_NE(std::wstring::npos,
            cancelled.find(L"'DoErrorCheck' not run: the document's entries could not all be loaded"))
      << tToUTF8(cancelled);
  EXPECT_EQ(page, window->GetNotebook()->GetSelection()) << "the check ran";
  EXPECT_LE(unread(), unreadBefore);

  EXPECT_EQ(L"", Outcome(L"w:DoErrorCheck()"));
  EXPECT_EQ(0, unread());
  EXPECT_EQ(2, window->GetNotebook()->GetSelection()) << "the report is not shown";
  frame->Raise();
  uitest::Screenshot(frame, "script_error_check.png");
  doc->ClearDirty();
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
}

// The main window's error check loads every entry first: a load the user
// cancels checks nothing and shows no report, and the script's ErrorCheck
// answers false; loaded, it and the statistics answer true.
TEST_F(ScriptWindows, TheMainWindowsErrorCheckAnswersFalseForACancelledLoad) {
  testsupport::TempDir dir;
  if (!dbtest::HaveSQLite(dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  CSection* window = OpenTwoSectionTermbase(frame, dir);
  ASSERT_NE(window, nullptr);
  const int page = window->GetNotebook()->GetSelection();
  tApp()->SetNoUserInteraction(false);
  {
    tcScopedProgressWindows cancelling([]() -> tcProgressWindow* { return new CancellingProgress; });
    EXPECT_EQ(L"false", Run(L"return tostring(tFrameWindow():ErrorCheck())"));
  }
  tApp()->SetNoUserInteraction(true);
  EXPECT_EQ(page, window->GetNotebook()->GetSelection()) << "the report was shown";
  Expect({{L"return tostring(tFrameWindow():ErrorCheck())", L"true"},
          {L"return tostring(tFrameWindow():ShowStatistics(true)) .. tostring(tFrameWindow():ShowStatistics(false))",
           L"truetrue"}});
  window->GetDocument()->ClearDirty();
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
}

// A window's ToggleTreeView shows or hides that window's tree alone; View >
// Show/hide tree ("view.tree") toggles every window's.
TEST_F(ScriptWindows, AWindowsTreeToggleIsItsOwn) {
  testsupport::TempDir dir;
  if (!dbtest::HaveSQLite(dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  ASSERT_NE(OpenTwoSectionTermbase(frame, dir), nullptr);
  CSection* first = tlAsSection(frame->GetSectionWindowByIndex(0));
  CSection* second = tlAsSection(frame->GetSectionWindowByIndex(1));
  ASSERT_TRUE(first && second) << "a window for each of the two sections";
  const bool firstShown = first->Tree().IsShown(), secondShown = second->Tree().IsShown();
  Run(L"local d = tFrameWindow():GetSelectedSectionWindow():GetDocument() "
      L"tFrameWindow():GetLanguageWindow(d:GetSection(0)):ToggleTreeView()");
  EXPECT_NE(firstShown, first->Tree().IsShown());
  EXPECT_EQ(secondShown, second->Tree().IsShown());
  EXPECT_EQ(L"true", Run(L"return tostring(tDoCommand('view.tree'))"));
  EXPECT_EQ(firstShown, first->Tree().IsShown());
  EXPECT_NE(secondShown, second->Tree().IsShown());
  first->GetDocument()->ClearDirty();
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
}

// A script's rebuild of the windows and of a window's tree is the command
// the menus run ("window.sections_changed", "section.rebuild_tree"), on
// the script's window: each answers that it ran, and the windows and the
// tree stand as they were.
TEST_F(ScriptWindows, TheRebuildMethodsRunTheirCommands) {
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(Window(), nullptr);
  const int rows = Window()->Model().List().NumRows();
  Expect({{L"return tostring(tFrameWindow():OnSectionsChanged())", L"true"},
          {L"return tostring(tFrameWindow():GetSelectedSectionWindow():RecreateLemmaTree())", L"true"}});
  EXPECT_EQ(std::to_wstring(rows), Run(L"return tostring(tFrameWindow():GetSelectedSectionWindow():GetNumLemmaListEntries())"));
  ASSERT_NE(Window(), nullptr);
  EXPECT_EQ(rows, Window()->Model().List().NumRows());
  Window()->GetDocument()->ClearDirty();
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
}

// The main window's commands that change what a shared termbase stores,
// run by name from bob's script in his window of a SQLite termbase where
// he lacks the rights they take: each answers false and tells him the
// right's reason once, his save writes nothing of it, and anna's session,
// opened beside his window afterwards, reads the store as it was.
TEST_F(ScriptWindows, ACommandThatChangesTheStoreTakesItsRight) {
  testsupport::TempDir dir;
  if (!dbtest::HaveSQLite(dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  const std::wstring ds = L"Driver=SQLite3;Database=" + dir.wpath() + L"/commands.sqlite";
  WriteSampleDatabase(ds);
  ASSERT_FALSE(HasFatalFailure());
  SetRightsOf(ds, L"bob", {PRIV_ADDENTRIES, PRIV_EDITENTRIES, PRIV_DELETEENTRIES, PRIV_STRUCTURE}, false);
  ASSERT_FALSE(HasFatalFailure());
  CSection* window = OpenDatabaseWindow(frame, ds, L"bob:pw");
  ASSERT_NE(window, nullptr);
  window->Model().Selection().SelectRow(1, true);
  const tcEntry* selected = window->Model().Selection().SelectedEntry();
  ASSERT_NE(selected, nullptr);
  const uint32_t id = selected->GetID();
  // What anna's session reads of the store: the first section's entries,
  // the selected one's headword and flag, and who holds the lock.
  const auto stored = [&] {
    dbtest::tsUserSession anna(ds, L"anna", L"secret");
    if (!anna.ok) return std::wstring(L"(not opened)");
    tcEntry* e = anna.Entry(id);
    bool invalidated = false;
    if (e) anna.io.LoadEntry(e, invalidated);
    e = anna.Entry(id);
    std::wstring prefix, error;
    auto db = dbtest::ConnectionOf(ds, prefix, error);
    tsDbValue lock;
    const bool read = db && db->ExecSql(L"SELECT database_lock_user_id FROM " + prefix + L"info") && db->GetNext() &&
                      db->GetData(0, DBCOL_INTEGER, lock);
    if (db) db->RollbackTrans();
    return std::to_wstring(anna.doc.GetSection(0)->GetNumEntries()) + L" entries, " +
           (e ? e->GetLemmaSignL() + (e->IsIncomplete() ? L" incomplete" : L" complete") : L"(gone)") +
           L", lock " + (read ? std::to_wstring(lock.i) : L"unread: " + error);
  };
  const std::wstring before = stored();
  const struct {
    const char* command;
    const wchar_t* told;  // in the one message bob is shown
  } commands[] = {
      {"entry.new", L"add entries"},
      {"entry.duplicate", L"add entries"},
      {"entry.delete", L"delete entries"},
      {"entry.toggle_incomplete", L"edit entries"},
      {"section.checkout_entry", L"edit entries"},
      {"database.lock", L"locking it takes the rights \"Edit structure and styles\""},
  };
  for (const auto& c : commands) {
    SCOPED_TRACE(c.command);
    window->Model().Selection().SelectRow(1, true);
    services->messages->shown.clear();
    EXPECT_EQ(L"false", Run(L"return tostring(tDoCommand('" + tFromUTF8(c.command) + L"'))"));
    const std::vector<std::wstring> shown = services->messages->Texts();
    ASSERT_EQ(1u, shown.size()) << "the refusal is told once";
    EXPECT_NE(std::wstring::npos, shown[0].find(c.told)) << tToUTF8(shown[0]);
    Run(L"tDoCommand('file.save')");
    EXPECT_EQ(before, stored()) << "the store changed";
  }
  window->GetDocument()->ClearDirty();
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
}

// The main window's Save from a script holds to the rule of File > Save: a
// reader who may change nothing of the shared termbase (bob, without any
// right to change it) is told that Save was not run and the call answers
// false, as tDoCommand('file.save') answers; anna's save goes.
TEST_F(ScriptWindows, TheMainWindowsSaveTakesTheRuleOfFileSave) {
  testsupport::TempDir dir;
  if (!dbtest::HaveSQLite(dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  const std::wstring ds = L"Driver=SQLite3;Database=" + dir.wpath() + L"/save.sqlite";
  WriteSampleDatabase(ds);
  ASSERT_FALSE(HasFatalFailure());
  SetRightsOf(ds, L"bob",
              {PRIV_ADDENTRIES, PRIV_EDITENTRIES, PRIV_DELETEENTRIES, PRIV_STRUCTURE, PRIV_USERMANAGEMENT}, false);
  ASSERT_FALSE(HasFatalFailure());
  for (const bool reader : {true, false}) {
    SCOPED_TRACE(reader ? "a reader" : "an administrator");
    CSection* window = OpenDatabaseWindow(frame, ds, reader ? L"bob:pw" : L"anna:secret");
    ASSERT_NE(window, nullptr);
    for (const wchar_t* call : {L"tFrameWindow():Save()", L"tDoCommand('file.save')"}) {
      SCOPED_TRACE(tToUTF8(call));
      services->messages->shown.clear();
      EXPECT_EQ(reader ? L"false" : L"true", Run(std::wstring(L"return tostring(") + call + L")"));
      const std::vector<std::wstring> shown = services->messages->Texts();
      if (reader) {
        ASSERT_EQ(1u, shown.size()) << "the refusal is told once";
        EXPECT_EQ(L"Your user account may change nothing of this document: \"Save\" was not run.", shown[0]);
      }
    }
    window->GetDocument()->ClearDirty();
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  }
}

// The main window's Save from a script is File > Save run through the
// registry for the script's main window: judged by the rights the store
// holds now, so that a user whose every right to change the termbase was
// taken from him after he logged on is told that Save was not run, as a
// reader is, and the call answers false.
TEST_F(ScriptWindows, TheMainWindowsSaveJudgesTheRightsTheStoreHoldsNow) {
  testsupport::TempDir dir;
  const std::wstring ds = SampleDatabaseIn(dir, L"taken.sqlite");
  ASSERT_FALSE(HasFatalFailure());
  const std::initializer_list<int> rights = {PRIV_ADDENTRIES, PRIV_EDITENTRIES, PRIV_DELETEENTRIES, PRIV_STRUCTURE,
                                             PRIV_USERMANAGEMENT};
  SetRightsOf(ds, L"bob", rights, true);
  ASSERT_FALSE(HasFatalFailure());
  CSection* window = OpenDatabaseWindow(frame, ds, L"bob:pw");
  ASSERT_NE(window, nullptr);
  SetRightsOf(ds, L"bob", rights, false);
  ASSERT_FALSE(HasFatalFailure());
  services->messages->shown.clear();
  EXPECT_EQ(L"false", Run(L"return tostring(tFrameWindow():Save())"));
  const std::vector<std::wstring> shown = services->messages->Texts();
  ASSERT_EQ(1u, shown.size()) << "the refusal is told once";
  EXPECT_EQ(L"Your user account may change nothing of this document: \"Save\" was not run.", shown[0]);
  window->GetDocument()->ClearDirty();
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
}

// While it lives, the named command (of its block, the id at place; -1:
// every id) is greyed as a rule of its own would grey it, and a run of it
// refused with why.
class tcGreyedCommand {
 public:
  tcGreyedCommand(const char* name, std::wstring why, int place = -1)
      : m_command(const_cast<tsCommand*>(tCommands().Find(std::string(name)))) {
    if (!m_command) {
      ADD_FAILURE() << "no command " << name;
      return;
    }
    m_enabledFor = m_command->enabledFor;
    m_refusal = m_command->refusal;
    const int id = place < 0 ? -1 : m_command->id + place;
    const auto greyed = [id](int i) { return id < 0 || i == id; };
    m_command->enabledFor = [greyed, before = m_enabledFor](const tsCommandState& s, int i) {
      return !greyed(i) && (!before || before(s, i));
    };
    m_command->refusal = [greyed, why, before = m_refusal](const tsCommandState& s, int i) {
      return greyed(i) ? why : before ? before(s, i) : std::wstring();
    };
  }
  ~tcGreyedCommand() {
    if (!m_command) return;
    m_command->enabledFor = m_enabledFor;
    m_command->refusal = m_refusal;
  }
  tcGreyedCommand(const tcGreyedCommand&) = delete;
  tcGreyedCommand& operator=(const tcGreyedCommand&) = delete;

 private:
  tsCommand* m_command;
  std::function<bool(const tsCommandState&, int)> m_enabledFor;
  std::function<std::wstring(const tsCommandState&, int)> m_refusal;
};

// The main window's opens and saves by an address, and its closing of the
// open dialogs, are the File menu's commands (and "window.close_dialogs")
// run for the window: each greyed (of a block, at the row the method
// stands for), the method does nothing, answers what a refused call
// answers, and the user hears the command's own sentence once. A row of
// the block other than the method's greyed leaves the method as it was.
TEST_F(ScriptWindows, TheOpensSavesAndDialogClosesOfTheMainWindowRunTheirCommands) {
  testsupport::TempDir dir;
  const std::wstring copy = dir.wpath() + L"/copy.nomyra", none = dir.wpath() + L"/none.nomyra";
  const std::wstring native = L"local t for i = 0, g_pIORegistry:GetNumIO() - 1 do local g = "
                              L"g_pIORegistry:GetIOType(i) if g_pIORegistry:GetIOTag(g) == 'zvdict' then t = g end end ";
  // The native format's row of File > Save as, and the sample's row of File > Recent.
  int nativeRow = -1;
  for (int i = 0; i < 128 && nativeRow < 0; ++i)
    if (Run(L"return g_pIORegistry:GetIOTag(g_pIORegistry:GetIOType(" + std::to_wstring(i) + L"))") == L"zvdict")
      nativeRow = i;
  ASSERT_GE(nativeRow, 0);
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(nullptr, frame->Documents().Document());
  const CRecentDocuments& recent = frame->Documents().Recent();
  ASSERT_GT(recent.Count(), 0);
  const std::wstring recentSample = recent.Entry(0);
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  const std::wstring why = L"Greyed by its rule.";
  struct tsCase {
    const char* command;
    int place;  // -1: every row
    bool document;  // run with the sample open
    std::wstring script;
    const wchar_t* answer;
  };
  const tsCase cases[] = {
      {"file.open", -1, false, L"tFrameWindow():OpenDocument('" + sample + L"', true, true) return 'ran'", L"ran"},
      {"file.recent", 0, false, L"return tFrameWindow():LoadMRUItem('" + recentSample + L"')", recentSample.c_str()},
      // An address no recent row names is opened as File > Open opens it.
      {"file.open", -1, false, L"return tFrameWindow():LoadMRUItem('" + none + L"')", none.c_str()},
      {"file.save_as", nativeRow, true, L"return tostring(tFrameWindow():DoSaveAs('" + copy + L"'))", L"false"},
      {"file.save_as", nativeRow, true, native + L"return tostring(tFrameWindow():SaveAs(t, '" + copy + L"'))",
       L"false"},
      {"file.save_as", nativeRow, true, L"return tostring(tFrameWindow():DoSaveAs())", L"false"},
      {"window.close_dialogs", -1, true, L"tFrameWindow():CloseOpenDialogs() return 'ran'", L"ran"},
  };
  for (const tsCase& c : cases) {
    SCOPED_TRACE(tToUTF8(c.script));
    if (c.document) frame->Documents().OpenDocument(sample, true, true);
    ASSERT_EQ(c.document, frame->Documents().Document() != nullptr);
    tcDocument* before = frame->Documents().Document();
    {
      const tcGreyedCommand greyed(c.command, why, c.place);
      services->messages->shown.clear();
      EXPECT_EQ(c.answer, Run(c.script));
      EXPECT_EQ(std::vector<std::wstring>{why}, services->messages->Texts()) << "told once, in the command's words";
    }
    EXPECT_EQ(before, frame->Documents().Document()) << "a document was opened or closed";
    EXPECT_FALSE(tFileExists(copy)) << "saved though greyed";
    if (frame->Documents().Document()) ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  }
  // Another row of the block greyed: the method goes as before.
  frame->Documents().OpenDocument(sample, true, true);
  {
    const tcGreyedCommand otherRow("file.save_as", why, nativeRow + 1);
    services->messages->shown.clear();
    EXPECT_EQ(L"true", Run(L"return tostring(tFrameWindow():DoSaveAs('" + copy + L"'))"));
    EXPECT_TRUE(tFileExists(copy));
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
    int sampleRow = -1;
    for (int i = 0; i < recent.Count(); ++i)
      if (recent.Entry(i) == recentSample) sampleRow = i;
    ASSERT_GE(sampleRow, 0);
    const tcGreyedCommand otherRecentRow("file.recent", why, sampleRow == 0 ? 1 : 0);
    EXPECT_EQ(recentSample, Run(L"return tFrameWindow():LoadMRUItem('" + recentSample + L"')"));
    EXPECT_NE(nullptr, frame->Documents().Document()) << "the recent file was not opened";
    EXPECT_TRUE(services->messages->Texts().empty()) << tToUTF8(services->messages->Texts()[0]);
  }
  if (frame->Documents().Document()) ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
}

// A watched file whose content waits for the document's save (the save
// after its merge failed on a read-only file) is let go exactly when a
// script's save stores that content: an io:Save or io:SaveAs by the IO that
// keeps the document lets it go at once, and the document opened again
// where it is kept holds its entry once.
TEST_F(ScriptWindows, AWatchedFileIsLetGoWhenAScriptsSaveStoresWhatItBrought) {
  testsupport::TempDir elsewhere;
  const std::wstring moved = elsewhere.wpath() + L"/moved.nomyra";
  const struct {
    const char* what;
    std::wstring script;
    std::wstring reopened;  // where the document is kept afterwards
  } cases[] = {
      {"io:Save", L"return tApp():GetCurrentIO():Save(vector_tcEntry__())", sample},
      {"io:SaveAs by the IO that keeps the document", L"return tApp():GetCurrentIO():SaveAs('" + moved + L"')", moved},
  };
  auto check = [](tcDocument* doc) {
    *tGetWatchFolderManagerClock() = 0;
    tWatchFolderStep(doc, 1000000);
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const tcWatchedSample watched(frame, sample);
    ASSERT_TRUE(watched.saved);
    const std::string headword = "arrival" + std::to_string(++n);
    auto arrivals = [&](const tcDocument* doc) {
      size_t found = 0;
      for (int s = 0; doc && s < doc->GetNumSections(); ++s)
        found += doc->GetSection(s)->FindEntries(tFromUTF8(headword)).size();
      return found;
    };
    const std::string file = watched.folder.file("incoming.xml");
    const std::string done = watched.folder.file("done/incoming.xml");
    tWriteDroppedEntry(file, headword);
    ASSERT_EQ(0, chmod(path.c_str(), 0444));
    check(watched.doc);
    ASSERT_EQ(1u, arrivals(watched.doc));
    ASSERT_TRUE(wxFileExists(wxString(tFromUTF8(file)))) << "went though its content was not saved";
    ASSERT_EQ(0, chmod(path.c_str(), 0644));
    EXPECT_EQ(L"0", Run(c.script));
    EXPECT_FALSE(wxFileExists(wxString(tFromUTF8(file)))) << "left in the folder though the script's save stored it";
    EXPECT_TRUE(wxFileExists(wxString(tFromUTF8(done))));
    watched.doc->ClearDirty();
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
    frame->Documents().OpenDocument(c.reopened, true, true);
    tcDocument* again = frame->Documents().Document();
    ASSERT_NE(nullptr, again);
    check(again);
    EXPECT_EQ(1u, arrivals(again)) << "merged a second time";
    EXPECT_TRUE(wxFileExists(wxString(tFromUTF8(done))));
    again->ClearDirty();
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  }
}

// A copy of the whole document takes the right to export, as an export
// does: bob, who lacks it, runs Save as and Create backup by name from his
// script, and calls the window's Save as into a file of his choice; each
// is refused, he is told (of a Save as in its own words), and no file is
// written. anna, who has the right, saves the same document as that file.
TEST_F(ScriptWindows, ACopyOfTheWholeDocumentTakesTheRightToExport) {
  testsupport::TempDir dir;
  if (!dbtest::HaveSQLite(dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  const std::wstring ds = L"Driver=SQLite3;Database=" + dir.wpath() + L"/copies.sqlite";
  WriteSampleDatabase(ds);
  ASSERT_FALSE(HasFatalFailure());
  SetRightsOf(ds, L"bob", {PRIV_EXPORT}, false);
  ASSERT_FALSE(HasFatalFailure());
  tInterfaceOptions().BackupFolder = dir.wpath() + L"/backups";
  const std::wstring copy = dir.wpath() + L"/copy.nomyra";
  ASSERT_NE(OpenDatabaseWindow(frame, ds, L"bob:pw"), nullptr);
  const struct {
    const char* command;
    std::wstring refusal;
  } commands[] = {{"file.save_as", tSaveAsNoPrivilegeMessage()},
                  {"file.backup", L"Your user account may not export this document."}};
  for (const auto& c : commands) {
    SCOPED_TRACE(c.command);
    services->messages->shown.clear();
    Run(L"tDoCommand('" + tFromUTF8(c.command) + L"')");
    EXPECT_EQ(std::vector<std::wstring>{c.refusal}, services->messages->Texts()) << "the refusal is told once";
  }
  services->messages->shown.clear();
  EXPECT_FALSE(frame->Documents().DoSaveAs(copy));
  EXPECT_EQ(std::vector<std::wstring>{tSaveAsNoPrivilegeMessage()}, services->messages->Texts());
  EXPECT_FALSE(tFileExists(copy));
  EXPECT_FALSE(tFolderExists(dir.wpath() + L"/backups")) << "a backup was written";
  Window()->GetDocument()->ClearDirty();
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  ASSERT_NE(OpenDatabaseWindow(frame, ds, L"anna:secret"), nullptr);
  EXPECT_TRUE(frame->Documents().DoSaveAs(copy));
  EXPECT_TRUE(tFileExists(copy));
  Window()->GetDocument()->ClearDirty();
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
}

// A script's own native-file IO handed the open document writes a whole
// copy of it with Save, as Save As does: of a shared database document,
// bob, who may not export, is refused both and told so each time (the
// Save As in its own words, the Save as the export it is), as the
// document's own IO's Save As into another database is refused him; no
// file or database is written. anna, who may export, gets both files; and
// a document of this computer's is copied by the same script as before.
TEST_F(ScriptWindows, AScriptsOwnIOCopiesASharedDocumentOnlyWithTheRightToExport) {
  testsupport::TempDir dir;
  if (!dbtest::HaveSQLite(dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  const std::wstring ds = L"Driver=SQLite3;Database=" + dir.wpath() + L"/shared.sqlite";
  WriteSampleDatabase(ds);
  ASSERT_FALSE(HasFatalFailure());
  SetRightsOf(ds, L"bob", {PRIV_EXPORT}, false);
  ASSERT_FALSE(HasFatalFailure());
  const std::wstring otherDb = dir.wpath() + L"/other.sqlite";
  // The script's IO opens saved, saves, then saves as savedAs.
  const auto copy = [&](const std::wstring& saved, const std::wstring& savedAs) {
    return L"local f for i = 0, g_pIORegistry:GetNumIO() - 1 do local t = g_pIORegistry:GetIOType(i) "
           L"if g_pIORegistry:GetIOTag(t) == 'zvdict' then f = g_pIORegistry:AllocateIO(t) end end "
           L"f:SetDoc(g_pDoc) local opened = f:OpenDatasource('" + saved + L"') "
           L"local r = opened .. ' ' .. f:Save(vector_tcEntry__()) .. ' ' .. f:SaveAs('" + savedAs + L"') "
           L"f:DetachDoc() return r";
  };
  std::wstring saved = dir.wpath() + L"/saved.nomyra", savedAs = dir.wpath() + L"/saved-as.nomyra";
  const std::wstring ownSaveAs = L"return tApp():GetCurrentIO():SaveAs('Driver=SQLite3;Database=" + otherDb + L"')";

  ASSERT_NE(OpenDatabaseWindow(frame, ds, L"bob:pw"), nullptr);
  services->messages->shown.clear();
  EXPECT_EQ(L"1 -1 -1", Run(copy(saved, savedAs)));
  EXPECT_EQ(L"-1", Run(ownSaveAs));
  EXPECT_EQ((std::vector<std::wstring>{tExportNoPrivilegeMessage(), tSaveAsNoPrivilegeMessage(),
                                       tSaveAsNoPrivilegeMessage()}),
            services->messages->Texts())
      << "each refusal is told";
  EXPECT_FALSE(tFileExists(saved));
  EXPECT_FALSE(tFileExists(savedAs));
  EXPECT_FALSE(tGetFileSize(otherDb) > 0) << "a database copy was written";
  // His own IO's save of the document it keeps is not a copy.
  EXPECT_EQ(L"0", Run(L"return tApp():GetCurrentIO():Save(vector_tcEntry__())"));
  Window()->GetDocument()->ClearDirty();
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());

  ASSERT_NE(OpenDatabaseWindow(frame, ds, L"anna:secret"), nullptr);
  services->messages->shown.clear();
  EXPECT_EQ(L"1 0 0", Run(copy(saved, savedAs)));
  EXPECT_TRUE(services->messages->Texts().empty());
  EXPECT_TRUE(tFileExists(saved));
  EXPECT_TRUE(tFileExists(savedAs));
  Window()->GetDocument()->ClearDirty();
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());

  // A document of this computer's is copied as before.
  saved = dir.wpath() + L"/local.nomyra";
  savedAs = dir.wpath() + L"/local-as.nomyra";
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(Window(), nullptr);
  EXPECT_EQ(L"1 0 0", Run(copy(saved, savedAs)));
  EXPECT_TRUE(tFileExists(saved));
  EXPECT_TRUE(tFileExists(savedAs));
}

TEST_F(ScriptWindows, AnEditRefusedInAReadOnlyDocumentSaysWhy) {
  testsupport::TempDir dir;
  if (!dbtest::HaveSQLite(dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  const std::wstring rights = L": your user account may not edit entries.";
  const wchar_t* const tmx = L"Read only: TMX texts are shown as they are. ";
  const wchar_t* const xliff = L"Read only: XLIFF texts are shown as they are. ";
  const struct {
    const char* file;
    const wchar_t* logon;     // null: the file itself, opened
    const wchar_t* readOnly;  // null: a termbase, bob is told of his rights
  } cases[] = {
      {"shape-attlist.tmx", L"anna:secret", tmx}, {"shape-attlist.tmx", L"bob:pw", tmx},
      {"shape-attlist12.xlf", L"anna:secret", xliff}, {"shape-attlist12.xlf", L"bob:pw", xliff},
      {"shape-attlist.tbx", L"bob:pw", nullptr},    {"shape-attlist.tmx", nullptr, tmx},
      {"shape-attlist12.xlf", nullptr, xliff},
  };
  const struct {
    const char* command;
    const wchar_t* what;
    bool onRow;                // acts on the tree's row
    const wchar_t* whatOfUnit;  // on an entry's own row (null: what)
  } commands[] = {
      {"section.checkout_entry", L"The entry was not checked out", false, nullptr},
      {"tree.node.cut", L"The node was not cut", true, nullptr},
      {"tree.node.paste", L"The node was not pasted", true, nullptr},
      {"tree.node.move_up", L"The node was not moved", true, L"The entry was not moved"},
      {"tree.tag.paste_after", L"The tagged nodes were not moved", true, nullptr},
  };
  int k = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " as " + (c.logon ? tToUTF8(c.logon) : std::string("its file")));
    if (c.logon) {
      const std::wstring ds = L"Driver=SQLite3;Database=" + dir.wpath() + L"/ro" + std::to_wstring(k++) + L".sqlite";
      ASSERT_NO_FATAL_FAILURE(StoreInterchangeFile(c.file, ds));
      ASSERT_NO_FATAL_FAILURE(SetRightsOf(ds, L"bob", {PRIV_EDITENTRIES}, false));
      ASSERT_NE(OpenDatabaseWindow(frame, ds, c.logon), nullptr);
    } else {
      frame->Documents().OpenDocument(tFromUTF8(std::string(NOMYRA_TESTDATA_DIR) + "/interchange/" + c.file), true, true);
    }
    CSection* window = Window();
    ASSERT_NE(window, nullptr);
    const bool rows = window->Model().List().NumRows() > 0;
    bool unitRow = false;  // the row is the unit's (an entry's) own
    if (rows) {
      if (!window->Tree().IsShown()) window->Tree().ToggleTreeView();
      window->Model().Selection().ShowRow(0);
      window->Model().Selection().SelectRow(0, true);
      CLemmaTree* tree = nullptr;
      ASSERT_TRUE(uitest::PumpUntil(
          [&] {
            tree = tShownEntryTree(window);
            if (tree) tree->ThawNow();
            return tree && tree->GetRootItem().IsOk();
          },
          10000))
          << "the tree did not show the first row's entry";
      tree->Expand(tree->GetRootItem());
      wxTreeItemIdValue cookie;
      const wxTreeItemId first = tree->GetFirstChild(tree->GetRootItem(), cookie);
      const wxTreeItemId second = first.IsOk() ? tree->GetNextSibling(first) : wxTreeItemId();
      const wxTreeItemId row = second.IsOk() ? second : first.IsOk() ? first : tree->GetRootItem();
      tree->SelectItem(row);
      const tcNode* node = tree->NodeOfItem(row);
      ASSERT_NE(nullptr, node);
      unitRow = node->IsClass(NODE_ENTRY);
    } else {
      EXPECT_TRUE(c.logon && c.readOnly) << "a window without rows";
    }
    const bool dirty = window->GetDocument()->IsDirty();
    for (const auto& m : commands) {
      if (m.onRow && !rows) continue;
      SCOPED_TRACE(m.command);
      const std::wstring what = unitRow && m.whatOfUnit ? m.whatOfUnit : m.what;
      const std::wstring told = c.readOnly ? c.readOnly + what + L"." : what + rights;
      services->messages->shown.clear();
      EXPECT_EQ(L"false", Run(L"return tostring(tDoCommand('" + tFromUTF8(m.command) + L"'))"));
      const std::vector<std::wstring> shown = services->messages->Texts();
      ASSERT_EQ(1u, shown.size()) << "the refusal is told once";
      EXPECT_EQ(told, shown[0]);
      EXPECT_EQ(dirty, window->GetDocument()->IsDirty()) << "refused, it changed the document";
    }
    // The check-out's own refusal, through the caller's reporter.
    tcTestReporter reporter;
    tSectionCheckoutSelectedEntry(*window, reporter);
    std::wstring reported;
    for (const auto& r : reporter.Reports()) reported += r.text;
    EXPECT_EQ(c.readOnly ? c.readOnly + std::wstring(L"The entry was not checked out.")
                         : L"The entry was not checked out" + rights,
              reported);
    window->GetDocument()->ClearDirty();
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  }
}

// The entry list's command for its actions that move or rewrite the
// entries, in a TMX and an XLIFF document, which are read only whoever
// works in them (kept in a database by anna, who may edit entries, and
// opened from their files), where it is greyed: run by a script by name or
// chosen from the entry list's menu anyway (run as the user's choice), it
// is refused as an edit in the Edit menu is, told once in the document's
// read-only sentence, the one the run itself refuses with
// (tApplyActionToEntries); the script's call answers false, nothing is
// asked and no entry changes.
TEST_F(ScriptWindows, AnActionThatChangesTheEntriesOfAReadOnlyDocumentIsRefusedWithTheReason) {
  testsupport::TempDir dir;
  if (!dbtest::HaveSQLite(dir.wpath())) NOMYRA_SKIP_WITHOUT("the SQLite ODBC driver (libsqliteodbc)");
  const struct {
    const char* file;
    bool stored;  // kept in a database (else opened from the file)
    const wchar_t* told;
  } cases[] = {
      {"shape-attlist.tmx", true, L"Read only: TMX texts are shown as they are. Nothing was changed."},
      {"shape-attlist12.xlf", true, L"Read only: XLIFF texts are shown as they are. Nothing was changed."},
      {"shape-attlist.tmx", false, L"Read only: TMX texts are shown as they are. Nothing was changed."},
      {"shape-attlist12.xlf", false, L"Read only: XLIFF texts are shown as they are. Nothing was changed."},
  };
  int k = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.stored ? " in a database" : " from its file"));
    if (c.stored) {
      const std::wstring ds = L"Driver=SQLite3;Database=" + dir.wpath() + L"/act" + std::to_wstring(k++) + L".sqlite";
      ASSERT_NO_FATAL_FAILURE(StoreInterchangeFile(c.file, ds));
      ASSERT_NE(OpenDatabaseWindow(frame, ds, L"anna:secret"), nullptr);
    } else {
      frame->Documents().OpenDocument(tFromUTF8(std::string(NOMYRA_TESTDATA_DIR) + "/interchange/" + c.file), true,
                                      true);
    }
    CSection* window = Window();
    ASSERT_NE(window, nullptr);
    tcDocument* doc = window->GetDocument();
    ASSERT_TRUE(doc && doc->GetDocumentRoot());
    // The first unit's row selected: the actions run on the entry it lies in.
    ASSERT_GT(window->Model().List().NumRows(), 0);
    window->Model().Selection().ShowRow(0);
    window->Model().Selection().SelectRow(0, true);
    const std::wstring before = doc->GetDocumentRoot()->GenerateXMLChildren(false, true);
    const bool dirty = doc->IsDirty();
    for (const wchar_t* action :
         {L"MoveToSection", L"ParserApplyActions", L"ReparseXML", L"XMLRegexReplace", L"XMLtoXMLMultipass"}) {
      for (const bool script : {true, false}) {
        SCOPED_TRACE(tToUTF8(action) + (script ? " by a script" : " from the entry list's menu"));
        services->messages->shown.clear();
        services->messages->asked.clear();
        if (script) {
          EXPECT_EQ(L"false", Run(L"return tostring(tDoCommand('section.change_entries', '" + std::wstring(action) +
                                  L"', 'selected'))"));
        } else {
          EXPECT_EQ(static_cast<int>(teCommandRun::Refused),
                    static_cast<int>(tCommands().Run("section.change_entries", tsCommandArguments{action, L"selected"}, true)));
        }
        EXPECT_EQ(std::vector<std::wstring>{c.told}, services->messages->Texts());
        EXPECT_TRUE(services->messages->asked.empty()) << "asked before the refusal";
        EXPECT_EQ(before, doc->GetDocumentRoot()->GenerateXMLChildren(false, true)) << "an entry changed";
        EXPECT_EQ(dirty, doc->IsDirty());
      }
    }
    doc->ClearDirty();
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  }
}

TEST_F(ScriptWindows, WindowValuesFailOnceTheWindowsAreMadeAgain) {
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(Window(), nullptr);
  Expect({
      {L"old = tFrameWindow():GetSelectedSectionWindow() tFrameWindow():OnSectionsChanged() "
       L"local new = tFrameWindow():GetSelectedSectionWindow() return tostring(new ~= nil and new ~= old)",
       L"true"},
      {L"return old:GetNumLemmaListEntries()",
       L"error: error in function 'GetNumLemmaListEntries'.\n     argument #1 is 'deleted CSection'; 'CSection' "
       L"expected.\n"},
      {L"return tFrameWindow():SetSelectedTabBySectionWindow(old)",
       L"error: error in function 'SetSelectedTabBySectionWindow'.\n     argument #2 is 'deleted CSection'; "
       L"'CSection' expected.\n"},
      {L"cur = tFrameWindow():GetSelectedSectionWindow() tFrameWindow():TryCloseCurrentDocument() "
       L"return cur:GetWindowType()",
       L"error: error in function 'GetWindowType'.\n     argument #1 is 'deleted CSection'; 'const CSection' "
       L"expected.\n"},
  });
}

TEST_F(ScriptWindows, MenusBitmapsPopupMessagesAndIdleRounds) {
  wxMenu menu;
  g_menu = &menu;
  Expect({
      {L"local l, h = AppendMenuItem(TestMenu(), 100, 'Open/mac/Open on Mac', 'help') return l .. '|' .. h",
       L"Open/mac/Open on Mac|help"},
      {L"local l, h = AppendCheckItem(TestMenu(), 101, 'Check', 'h2', '', '') return l .. h", L"Checkh2"},
      {L"return AppendMenuItem(TestMenu(), 102, 'Pic', tGetBitmap(0))", L"Pic"},
      {L"return AppendMenuItem(TestMenu(), 'x', 'Open', 'help')",
       L"error: error in function 'AppendMenuItem'.\n     argument #2 is 'string'; 'number' expected.\n"},
  });
  ASSERT_NE(menu.FindItem(100), nullptr);
  EXPECT_EQ("Open", menu.FindItem(100)->GetItemLabelText());
  EXPECT_EQ("help", menu.FindItem(100)->GetHelp());
  EXPECT_TRUE(menu.FindItem(101)->IsCheckable());
  g_menu = nullptr;

  // Bitmaps: the next number, whatever the file holds; 0 and numbers past
  // the list give the null bitmap.
  const int before = tGetNumBitmaps();
  EXPECT_EQ(std::to_wstring(before + 1) + L"a.png", Run(L"local n, f = tLoadBitmap('a.png') return math.floor(n) .. f"));
  EXPECT_EQ(L"wxBitmap wxBitmap", Run(L"return tolua.type(tGetBitmap(0)) .. ' ' .. tolua.type(tGetBitmap(9999))"));

  // The popup: 400 by 300 without a parent; a second call changes only the
  // title and the page.
  Run(L"tHTMLPopup(nil, 'T', '<p>one</p>')");
  tcPopup* popup = tGetHTMLPopup();
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(wxSize(400, 300), popup->GetSize());
  Run(L"tHTMLPopup(nil, 'Second', '<p>two</p>', 5, 5, 100, 100)");
  EXPECT_EQ(popup, tGetHTMLPopup());
  EXPECT_EQ(wxSize(400, 300), popup->GetSize());
  EXPECT_EQ("Second", popup->GetTitle());
  Run(L"tHTMLPopupClose()");
  EXPECT_EQ(nullptr, tGetHTMLPopup());

  // Messages without user interaction go to the log.
  Warnings().clear();
  Run(L"tMessageBox('x') tMessageBox('x', 'T', 512) tMessageBox('x', 'T', 516) tMessageBox('x', 'T', 768)");
  EXPECT_EQ((std::vector<std::wstring>{L"MSG:x", L"MSG:ERROR:x", L"MSG:ERROR:x", L"MSG:x"}), Warnings());

  // Idle rounds: 25 ms give three; a "negative" count gives none.
  int idles = 0;
  auto count = [&](wxIdleEvent& e) {
    ++idles;
    e.Skip();
  };
  frame->Bind(wxEVT_IDLE, count);
  Run(L"tFakeIdleProcessMessageLoop(0)");
  EXPECT_EQ(0, idles);
  Run(L"tFakeIdleProcessMessageLoop(-1)");
  EXPECT_EQ(0, idles);
  Run(L"tFakeIdleProcessMessageLoop(25)");
  EXPECT_GE(idles, 3);
  frame->Unbind(wxEVT_IDLE, count);
  EXPECT_EQ(L"true", Run(L"return tGetZoomLevelPercentage() == 100 and tGetZoomFactor() == 1"));
}

TEST_F(ScriptWindows, AScriptSearchesTagsAndShowsTheResults) {
  const std::wstring script =
      L"local f = tFrameWindow() f:OpenDocument('" + sample + L"', true)\n"
      L"local w = f:GetSelectedSectionWindow()\n"
      L"w:EntryFirst() w:Tag(w:GetSelectedEntry())\n"
      L"w:SelectBySearchString(w:GetEntryVal(4))\n"
      L"w:Tag(w:GetSelectedEntry())\n"
      L"w:DoSearch(w:GetEntryVal(4), false)\n"
      L"w:RefreshWindow()\n"
      L"return w:GetNumTagged()";
  ASSERT_EQ(L"2", Run(script));
  CSection* window = Window();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Model().List().RowEntry(4), window->Model().Selection().SelectedEntry());
  EXPECT_TRUE(window->Tags().IsTagged(window->Model().List().RowEntry(0)));
  EXPECT_FALSE(window->Search().GetResultsPage().empty());
  uitest::Screenshot(frame, "script-windows-search.png");
}

// A document script can't follow links as the user does (a link can run
// any menu command, or open an address in the browser), nor show pages of
// its own in the preview or a popup (their scripts would follow links):
// the calls are refused and change nothing; the user's scripts make them.
TEST_F(ScriptWindows, DocumentScriptsFollowNoLinksAndShowNoPages) {
  ASSERT_EQ(L"12", Run(L"tFrameWindow():OpenDocument('" + sample +
                       L"', true) return tFrameWindow():GetSelectedSectionWindow():GetNumLemmaListEntries()"));
  CSection* window = Window();
  ASSERT_NE(window, nullptr);
  const std::string page = window->Preview().GetPreviewPage();
  tcLuaTrust::SetTrustAllDocuments(true);
  const scripttest::tsRefused refused[] = {
      {L"return tFrameWindow():GetSelectedSectionWindow():OnLinkClicked('plov://FILTERED/')", "OnLinkClicked"},
      {L"return tFrameWindow():GetSelectedSectionWindow():DisplayHTML('<p>the document\\'s page</p>')", "DisplayHTML"},
      {L"tHTMLPopup(nil, 'T', '<p>the document\\'s popup</p>')", "tHTMLPopup"},
  };
  scripttest::ExpectRefusedInDocumentScripts(refused);
  EXPECT_EQ(window->Preview().GetPreviewPage(), page);
  EXPECT_EQ(tGetHTMLPopup(), nullptr);
  tcLuaTrust::SetTrustAllDocuments(false);
  EXPECT_EQ(L"true", Run(L"return tostring(tFrameWindow():GetSelectedSectionWindow():OnLinkClicked('#top') == false)"));
}

// A document script can't run the event loop or stop at a debugger break:
// either would hold the program (and run whatever the loop delivers) while
// the script's time limit can't reach it.
TEST_F(ScriptWindows, DocumentScriptsRunNoIdleRoundsNorBreaks) {
  tcLuaTrust::SetTrustAllDocuments(true);
  for (const wchar_t* script : {L"tFakeIdleProcessMessageLoop(10)", L"tLuaBreakpoint('here')"}) {
    SCOPED_TRACE(tToUTF8(script));
    std::wstring result;
    EXPECT_NE(0, tLuaExecuteDocumentScript(tSourceTrustSubject(L"/data/a.nomyra"), script, result, "main", 0));
    EXPECT_NE(std::wstring::npos, result.find(L"is not available to document scripts")) << tToUTF8(result);
  }
  tcLuaTrust::SetTrustAllDocuments(false);
  EXPECT_EQ(L"ran", Run(L"tFakeIdleProcessMessageLoop(1) return 'ran'"));
}


// A document's own scripts close no document and not the program: the
// opening script runs while the open is under way, the closing script
// while the close is, a click script for the window the click came to,
// and each would leave them working on a document gone (or save it, as a
// close asks to). The calls are refused: the document the opening script
// tried to close opens, its script's refusal shown, and a closing script
// that tries again closes it once. The user's scripts close it.
TEST_F(ScriptWindows, DocumentScriptsCloseNoDocumentNorTheProgram) {
  const scripttest::tsRefused refused[] = {
      {L"return tFrameWindow():TryCloseCurrentDocument()", "TryCloseCurrentDocument"},
      {L"return tFrameWindow():TakeCareOfDirtyDocument()", "TakeCareOfDirtyDocument"},
      {L"return tFrameWindow():CloseApplication()", "CloseApplication"},
  };
  tcLuaTrust::SetTrustAllDocuments(true);
  struct tcTrustBack {
    ~tcTrustBack() { tcLuaTrust::SetTrustAllDocuments(false); }
  } trustBack;
  scripttest::ExpectRefusedInDocumentScripts(refused);
  // The sample with an opening and a closing script that close it.
  frame->Documents().OpenDocument(sample, false, true);
  tcDocument* doc = tApp()->GetCurrentDoc();
  ASSERT_TRUE(doc);
  tcProperties* props = doc->GetProperties();
  for (const wchar_t* key : {L"OnDocumentOpen", L"OnDocumentClose"}) {
    props->AddProperty(tTYPE_STRING, L"Lua", key, L"", L"", tMETATYPE_LUASCRIPT);
    props->SetString(L"Lua", key, L"tFrameWindow():TryCloseCurrentDocument() return 'closed'");
  }
  doc->UpdatePropertiesBlock();
  doc->SetDirty(true);
  ASSERT_TRUE(frame->Documents().Save());
  ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  services->messages->shown.clear();
  tApp()->SetNoUserInteraction(false);
  frame->Documents().OpenDocument(sample, false, true);
  tApp()->SetNoUserInteraction(true);
  doc = tApp()->GetCurrentDoc();
  ASSERT_TRUE(doc) << "the opening script closed the document it opens";
  EXPECT_EQ(12, Window() ? Window()->Model().List().NumRows() : -1);
  std::wstring told;
  for (const auto& m : services->messages->shown) told += m.text + L"\n";
  EXPECT_NE(std::wstring::npos, told.find(L"'TryCloseCurrentDocument' is not available to document scripts"))
      << tToUTF8(told);
  EXPECT_TRUE(frame->Documents().TryCloseCurrentDocument());
  EXPECT_EQ(nullptr, tApp()->GetCurrentDoc());
  frame->Documents().OpenDocument(sample, false, true);
  ASSERT_TRUE(tApp()->GetCurrentDoc());
  EXPECT_EQ(L"true nil", Run(L"return tostring(tFrameWindow():TryCloseCurrentDocument()) .. ' ' .. tostring(tApp():GetCurrentDoc())"));
}

// A script's close and a script's load of another document settle the open
// one as File > Close does: the closing script runs once, only for a close
// that goes ahead (after the question, before the save the user's Yes asks
// for, so its change is saved with his), and a Cancel leaves the document
// open, unmarked and unsaved, for the next try to run it once.
TEST_F(ScriptWindows, AScriptsCloseAndLoadRunTheClosingScriptOnceWhenTheCloseGoesAhead) {
  tcLuaTrust::SetTrustAllDocuments(true);
  struct tcTrustBack {
    ~tcTrustBack() { tcLuaTrust::SetTrustAllDocuments(false); }
  } trustBack;
  auto marks = [] {
    tcDocument* d = tApp()->GetCurrentDoc();
    return d ? d->GetProperties()->GetString(L"Test", L"Closed", L"") : L"(none)";
  };
  const std::wstring other = m_dir.wpath() + L"/Other.nomyra";
  wxCopyFile(wxString(sample), wxString(other));
  const std::wstring question = loc::Tr("DOC_UNSAVED_CHANGES");
  const struct {
    const char* what;
    std::wstring script;
  } routes[] = {
      {"TryCloseCurrentDocument", L"tFrameWindow():TryCloseCurrentDocument()"},
      {"OpenDocument", L"tFrameWindow():OpenDocument('" + other + L"')"},
  };
  for (const auto& route : routes) {
    SCOPED_TRACE(route.what);
    frame->Documents().OpenDocument(sample, true, true);
    tcDocument* doc = tApp()->GetCurrentDoc();
    ASSERT_TRUE(doc);
    // The script adds a mark to a property of its own at each close.
    tcProperties* props = doc->GetProperties();
    props->AddProperty(tTYPE_STRING, L"Test", L"Closed", L"", L"", 0);
    props->AddProperty(tTYPE_STRING, L"Lua", L"OnDocumentClose", L"", L"", tMETATYPE_LUASCRIPT);
    props->SetString(L"Test", L"Closed", L"");
    props->SetString(L"Lua", L"OnDocumentClose",
                     L"local p = g_pDoc:GetProperties() p:SetString('Test', 'Closed', p:GetString('Test', 'Closed', '') .. '+')"
                     L" g_pDoc:UpdatePropertiesBlock() g_pDoc:SetDirty(true)");
    doc->UpdatePropertiesBlock();
    doc->SetDirty(true);
    ASSERT_TRUE(frame->Documents().Save());
    doc->SetDirty(true);  // a change of the user's
    auto asked = [&] {
      int n = 0;
      for (const auto& a : services->messages->asked) n += a.text == question;
      return n;
    };
    tApp()->SetNoUserInteraction(false);
    struct tcUnattendedBack {
      ~tcUnattendedBack() { tApp()->SetNoUserInteraction(true); }
    } unattendedBack;
    services->messages->asked.clear();
    services->messages->answers = {wxCANCEL};
    Run(route.script);
    ASSERT_EQ(doc, tApp()->GetCurrentDoc());
    EXPECT_EQ(1, asked());
    EXPECT_EQ(L"", marks()) << "the closing script ran for a close the user cancelled";
    EXPECT_TRUE(doc->IsDirty());
    services->messages->answers = {wxYES};
    Run(route.script);
    EXPECT_EQ(2, asked());
    // (The next document may take the same address.)
    EXPECT_TRUE(!tApp()->GetCurrentIO() || tApp()->GetCurrentIO()->GetDatasource() == other)
        << "the document stayed open";
    tApp()->SetNoUserInteraction(true);
    frame->Documents().OpenDocument(sample, true, true);
    ASSERT_TRUE(tApp()->GetCurrentDoc());
    EXPECT_EQ(L"+", marks()) << "the script's change was not saved, or it ran twice";
    tApp()->GetCurrentDoc()->GetProperties()->SetString(L"Lua", L"OnDocumentClose", L"");
    tApp()->GetCurrentDoc()->ClearDirty();
    EXPECT_TRUE(frame->Documents().TryCloseCurrentDocument());
  }
}


// A script that works on a document held for it (as a section window's or
// an interface's call holds the window's document) and closes it works on
// no document after the close: the next command it runs sees none and is
// refused as without a document, never handed the deleted one.
TEST_F(ScriptWindows, AScriptThatClosedItsDocumentRunsItsNextCommandOnNone) {
  const struct {
    const char* what;
    std::wstring close;
  } closes[] = {
      {"TryCloseCurrentDocument", L"tFrameWindow():TryCloseCurrentDocument()"},
      {"file.close", L"tDoCommand('file.close')"},
  };
  tcCommandRegistry& registry = tCommands();
  for (const auto& c : closes) {
    SCOPED_TRACE(c.what);
    frame->Documents().OpenDocument(sample, true, true);
    tcDocument* doc = tApp()->GetCurrentDoc();
    ASSERT_TRUE(doc);
    services->messages->shown.clear();
    tcCommandRegistry::tcDocumentScope held(registry, doc);
    EXPECT_EQ(L"true false", Run(c.close + L" return tostring(tApp():GetCurrentDoc() == nil) .. ' ' .. "
                                           L"tostring(tDoCommand('file.save'))"));
    EXPECT_EQ(nullptr, registry.Context().document);
    EXPECT_FALSE(registry.State().document);
    std::wstring told;
    for (const auto& m : services->messages->shown) told += m.text + L"\n";
    const tsCommand* save = registry.Find(std::string("file.save"));
    ASSERT_TRUE(save);
    EXPECT_NE(std::wstring::npos, told.find(registry.WhyNotEnabled(*save, save->id))) << tToUTF8(told);
  }
}

// A script's save as names a file, by the window's method or by the command
// itself (tDoCommand): a file there is replaced only when the script asks
// for that, else the call is refused with the same sentence, the file kept
// and the document left where it was; asked for, it is replaced.
TEST_F(ScriptWindows, AScriptsSaveAsKeepsAFileThereUnlessAskedToReplaceIt) {
  testsupport::TempDir dir;
  const std::wstring victim = dir.wpath() + L"/victim.txt";
  testsupport::WriteFile(tToUTF8(victim), "precious\n");
  frame->Documents().OpenDocument(sample, true, true);
  ASSERT_NE(nullptr, frame->Documents().Document());
  const std::wstring kept = tUnaskedReplaceRefusal(victim, false);
  ASSERT_FALSE(kept.empty());
  const std::wstring own = tOwnDatasource(frame->Documents().Document());
  struct {
    const wchar_t* script;
    std::wstring answer;
  } const roads[] = {
      {L"local ok, why = pcall(tFrameWindow().DoSaveAs, tFrameWindow(), V) return tostring(ok) .. ' ' .. why",
       L"false main:2: 'DoSaveAs' refused: " + kept},
      {L"return tostring(tDoCommand('file.save_as', V))", L"false"},
      {L"return tostring(tDoCommand('file.save_as', V, 'false'))", L"false"},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(tToUTF8(road.script));
    services->messages->shown.clear();
    const std::wstring script = L"local V = '" + victim + L"'\n" + road.script;
    EXPECT_EQ(road.answer, Run(script));
    EXPECT_TRUE(testsupport::ReadFile(tToUTF8(victim)) == "precious\n") << "a file there replaced unasked";
    EXPECT_EQ(own, tOwnDatasource(frame->Documents().Document()));
    if (road.answer == L"false") {
      const auto told = services->messages->Texts();
      EXPECT_NE(told.end(), std::find(told.begin(), told.end(), kept)) << "the refusal is not told";
    }
  }
  EXPECT_EQ(L"true", Run(L"return tostring(tDoCommand('file.save_as', '" + victim + L"', 'true'))"));
  EXPECT_TRUE(testsupport::ReadFile(tToUTF8(victim)) != "precious\n") << "the file asked for is not replaced";
  EXPECT_EQ(victim, tOwnDatasource(frame->Documents().Document()));
  // A free name is written by the command unasked.
  const std::wstring fresh = dir.wpath() + L"/fresh.nomyra";
  EXPECT_EQ(L"true", Run(L"return tostring(tDoCommand('file.save_as', '" + fresh + L"'))"));
  EXPECT_FALSE(testsupport::ReadFile(tToUTF8(fresh)).empty());
  if (frame->Documents().Document()) frame->Documents().TryCloseCurrentDocument();
}

}  // namespace

// A script's DoExportByIOName is File > Export's item of that format, run
// through the registry under its rule: a user without the right to export
// is refused it in the words the item's refusal tells, and nothing is
// written; with the right, the file is written where he chose.
TEST_F(ScriptWindows, AScriptsExportByNameIsFileExportsItemUnderItsRule) {
  testsupport::TempDir dir;
  const std::wstring ds = SampleDatabaseIn(dir, L"export.sqlite");
  ASSERT_FALSE(HasFatalFailure());
  const std::wstring name = L"Index (Entry List with sort-by if applied)";
  const std::wstring written = dir.wpath() + L"/index.txt";
  services->files->answerWith = [&written](const std::wstring&, const std::wstring&) { return written; };
  for (const bool mayExport : {false, true}) {
    SCOPED_TRACE(mayExport ? "with the right to export" : "without it");
    SetRightsOf(ds, L"bob", {PRIV_EXPORT}, mayExport);
    ASSERT_FALSE(HasFatalFailure());
    CSection* window = OpenDatabaseWindow(frame, ds, L"bob:pw");
    ASSERT_NE(window, nullptr);
    const int place = frame->ExportImport().ExportPlace(name);
    ASSERT_GE(place, 0);
    const tsCommand* exportItem = tCommands().Find(std::string("file.export"));
    ASSERT_NE(nullptr, exportItem);
    services->messages->shown.clear();
    Run(L"tFrameWindow():DoExportByIOName('" + name + L"')");
    const std::vector<std::wstring> shown = services->messages->Texts();
    EXPECT_EQ(mayExport, tFileExists(written));
    if (!mayExport) {
      ASSERT_EQ(1u, shown.size()) << "the refusal is told once";
      EXPECT_NE(std::wstring::npos, shown[0].find(L"\"" + tCommandLabel(*exportItem, exportItem->id + place) + L"\" was not run"))
          << tToUTF8(shown[0]);
    }
    if (tFileExists(written)) wxRemoveFile(wxString(written));
    window->GetDocument()->ClearDirty();
    ASSERT_TRUE(frame->Documents().TryCloseCurrentDocument());
  }
  services->files->answerWith = nullptr;
}
