/*
 * Checks the helpers that join documents to the rest of the program: telling a document's kind,
 * choosing the attribute to index by, running commands by name, escaping menu text and turning an
 * entry into plain text. Tests that need a command registry or document windows put their own in
 * place with tcScopedService. The entry test builds its content with the protocol fixture.
 */
#include "ProtocolFixture.h"
#include "common/CommandRegistry.h"
#include "fendcore/events/Events.h"

namespace {

// TMX and XLIFF count as generic XML too, so code that treats them apart must ask for them first.
// One document is relabelled for each row, so the answers must follow its present type.
TEST(DocumentHelpers, DocumentKinds) {
  EXPECT_FALSE(tDocIsGenericXML(nullptr));
  EXPECT_FALSE(tDocIsTMX(nullptr));
  tcDocument d;
  struct Case {
    const wchar_t* type;
    bool tmx, xliff, xml;
  } cases[] = {{L"TMX", true, false, true}, {L"XLIFF", false, true, true}, {L"XML", false, false, true},
               {L"Plov", false, false, false}, {L"Terminology", false, false, false}};
  for (const Case& c : cases) {
    d.SetDocumentType(c.type);
    EXPECT_EQ(tDocIsTMX(&d), c.tmx) << c.type;
    EXPECT_EQ(tDocIsXLIFF(&d), c.xliff) << c.type;
    EXPECT_EQ(tDocIsGenericXML(&d), c.xml) << c.type;
  }
}

// Counts the events; its address also serves as the key under which the handler is added and
// removed.
int g_nIndexEvents = 0;
void OnIndexBy(tcEvent*, void*, void*, void*) { ++g_nIndexEvents; }

TEST(DocumentHelpers, ChangeIndexByFiresOnlyOnChange) {
  tcElement e(nullptr, 1, L"E");
  tcAttribute* a = e.AddAttribute(L"A");
  Evt_ChangeIndexBy.AddHandler(&g_nIndexEvents, OnIndexBy);
  g_nIndexEvents = 0;
  tcDocument shown, other;
  tChangeIndexBy(&shown, a);
  // Choosing the same attribute again must raise no event, so the count stays at 1.
  tChangeIndexBy(&shown, a);
  EXPECT_EQ(g_nIndexEvents, 1);
  // The choice is the shown document's: logic working on another document,
  // or on none, sees no index.
  EXPECT_EQ(tIndexByOf(&shown), a);
  EXPECT_EQ(tIndexByOf(&other), nullptr);
  EXPECT_EQ(tIndexByOf(nullptr), nullptr);
  // A null attribute clears the choice, which is a change and raises the second event. The shown
  // document then has no index either, although it was not named in this call: there is one
  // choice, not one per document.
  tChangeIndexBy(nullptr, nullptr);
  EXPECT_EQ(tIndexByOf(&shown), nullptr);
  EXPECT_EQ(g_nIndexEvents, 2);
  // The event outlives this test, so a handler left in place would go on counting in later ones.
  Evt_ChangeIndexBy.RemoveHandler(&g_nIndexEvents);
}

// The preview script goes to the main window; without windows it fails.
// The entry export is a command of the main window's: without one it is
// no command.
TEST(DocumentHelpers, CommandsReachTheDocumentWindows) {
  tcScopedService<tcCommandRegistry> commands(std::make_shared<tcCommandRegistry>());
  {
    tcScopedService<tiDocumentWindows> none(std::make_shared<tiDocumentWindows>());
    EXPECT_FALSE(tDoCommand(L"export_entry.treexml"));
    EXPECT_EQ(tExecJavascript(tScriptWindow(), L"1+1"), L"");
  }
  struct tcWindows : tiDocumentWindows {
    const char* ImplementationName() const override { return "test"; }
    // Hands the script back in the result, so the check below sees which script arrived and not
    // merely that one ran.
    bool ExecJavascript(const tsScriptWindow&, const std::wstring& script, std::wstring& result) override {
      result = L"ran " + script;
      return true;
    }
  };
  tcScopedService<tiDocumentWindows> scope(std::make_shared<tcWindows>());
  // Windows alone do not make the export a command: the registry put in place above is still
  // empty.
  EXPECT_FALSE(tDoCommand(L"export_entry.treexml"));
  EXPECT_EQ(tExecJavascript(tScriptWindow(), L"1+1"), L"ran 1+1");
}

// Any other name is a command of the registry: it runs when it is there and
// its needs are met, and says false otherwise.
TEST(DocumentHelpers, CommandsRunByNameFromTheRegistry) {
  auto registry = std::make_shared<tcCommandRegistry>();
  tcScopedService<tcCommandRegistry> scope(registry);
  int host = 0;
  bool document = false;
  // The state is built anew on each call and reads the captured flag, so setting document in the
  // loop is enough to meet or break the command's need.
  registry->SetStateSource(&host, [&document] {
    tsCommandState state;
    state.document = document;
    return state;
  });
  std::vector<int> ran;
  {
    tcCommandDeclarations d(*registry, nullptr);
    d.Add("file.save", 900).Needs(teCommandNeed::Document).Run([&ran](const tsCommandContext&, int id) { ran.push_back(id); });
  }
  const struct {
    const wchar_t* name;
    bool document;
    bool result;
  } cases[] = {{L"file.save", true, true}, {L"file.save", false, false}, {L"file.sav", true, false},
               {L"", true, false}, {L"FILE.SAVE", true, false}};
  for (const auto& c : cases) {
    document = c.document;
    ran.clear();
    EXPECT_EQ(c.result, tDoCommand(c.name)) << c.name << c.document;
    // Comparing the whole list catches a command that ran twice or got another id than its
    // declared 900. Names must match in full and in case.
    EXPECT_EQ(c.result ? std::vector<int>{900} : std::vector<int>{}, ran) << c.name << c.document;
  }
}

// Menus take a single "&" as the mark of a shortcut letter, so each one is doubled to be shown.
// Text that is already escaped is doubled again, as "&&" shows, so escape only once.
TEST(DocumentHelpers, EscapeMenuString) {
  const std::pair<std::wstring, std::wstring> cases[] = {
      {L"a&b", L"a&&b"}, {L"&&", L"&&&&"}, {L"", L""}, {L"plain", L"plain"}, {L"&x&", L"&&x&&"}};
  for (const auto& c : cases) EXPECT_EQ(EscapeMenuString(c.first), c.second) << c.first;
}

class EntryTextTest : public ProtocolFixture {};

TEST_F(EntryTextTest, PlainTextOfAnEntry) {
  tcEntry* e = AddEntry(L"house");
  Add(e, sense, L"a building");
  const std::wstring text = tEntryToFormattedText(section, e, nullptr, true);
  EXPECT_NE(text.find(L"house"), std::wstring::npos);
  EXPECT_NE(text.find(L"a building"), std::wstring::npos);
  EXPECT_EQ(text.find(L"<"), std::wstring::npos);  // no markup
  // A child of the entry is no entry itself and gives empty text, just as null does.
  EXPECT_EQ(tEntryToFormattedText(section, e->GetChild(0), nullptr, true), L"");
  EXPECT_EQ(tEntryToFormattedText(section, nullptr, nullptr, true), L"");
}

}  // namespace
