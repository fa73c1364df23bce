// The command registry on its own: registering, finding by id, block and
// name, refusing a second owner of a name or id, ids allocated once per
// name, what each need requires, what running says, and the context a
// handler is handed.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/CommandInterface.h"
#include "common/CommandRegistry.h"
#include "common/Reporters.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/app/ScriptContext.h"
#include "fendcore/base/Text.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IO.h"
#include "fendcore/io/Reporter.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/model/Document.h"
#include "fendcore/registry/LiveObjects.h"
#include "support/ScopedTranslation.h"

namespace {

class tcRegistryAsserts : public tcAssertHandler {
 public:
  tcRegistryAsserts() : m_old(tcErrorHandlers::GetAssertHandler()) { tcErrorHandlers::RegisterAssertHandler(this); }
  ~tcRegistryAsserts() override { tcErrorHandlers::RegisterAssertHandler(m_old); }
  void HandleAssert(const char*, int, const char* expr, const wchar_t*) override { seen.push_back(expr); }
  std::vector<std::string> seen;

 private:
  tcAssertHandler* m_old;
};

// Declares one command in the registry's one form: its id, name, need and a
// handler that records the chosen id; more declares the rest of it. Its
// first id (0: refused).
int Declare(tcCommandRegistry& r, int id, const std::string& name, teCommandNeed need, std::vector<int>* ran,
            const void* owner = nullptr, const std::function<void(tcCommandDeclarations&)>& more = {}) {
  tcCommandDeclarations d(r, owner);
  d.Add(name, id).Needs(need);
  if (ran) d.Run([ran](const tsCommandContext&, int chosen) { ran->push_back(chosen); });
  if (more) more(d);
  return d.Done();
}

// A host's context, named to the registry: a reporter and switches of its
// own; a test changes what it names (the document, no reporter) as it goes.
struct tsHostContext {
  tsHostContext(tcCommandRegistry& r, const void* host) {
    named.reporter = &reporter;
    named.switches = &switches;
    r.SetContextSource(host, [this] { return named; });
  }
  tcUnattendedReporter reporter;
  tsCoreSwitches switches;
  tsCommandContext named;
};

// A reader's state in his window of a document: its entry selected, no
// rights, no privilege.
tsCommandState AReadersWindow() {
  tsCommandState state;
  state.document = true;
  state.sectionWindow = true;
  state.entry = true;
  state.rights = 0;
  state.hasPrivilege = [](int) { return false; };
  return state;
}

// A registry whose host is a reader's window: the state (a test changes it
// as it goes) and the host's context.
struct tsReaderHost {
  tsReaderHost() : context(r, &host) { r.SetStateSource(&host, [this] { return state; }); }
  tcCommandRegistry r;
  int host = 0;
  tsCommandState state = AReadersWindow();
  tsHostContext context;
};

}  // namespace

TEST(CommandRegistry, FindsCommandsByIdBlockAndName) {
  tcCommandRegistry r;
  std::vector<int> ran;
  EXPECT_EQ(100, Declare(r, 100, "edit.find", teCommandNeed::Nothing, &ran));
  EXPECT_EQ(300, Declare(r, 300, "file.recent", teCommandNeed::Nothing, &ran, nullptr,
                         [](tcCommandDeclarations& d) { d.Block(4); }));
  const struct {
    int id;
    const char* name;  // null: none
  } cases[] = {{100, "edit.find"}, {101, nullptr}, {299, nullptr}, {300, "file.recent"},
               {303, "file.recent"}, {304, nullptr}};
  for (const auto& c : cases) {
    const tsCommand* found = r.Find(c.id);
    if (!c.name) {
      EXPECT_EQ(nullptr, found) << c.id;
      continue;
    }
    ASSERT_NE(nullptr, found) << c.id;
    EXPECT_EQ(c.name, found->name);
    EXPECT_EQ(found, r.Find(std::string(c.name)));
  }
  EXPECT_EQ(nullptr, r.Find(std::string("edit.replace")));
  // The handler is told which id of the block was chosen.
  EXPECT_EQ(teCommandRun::Ran, r.Run(302, true));
  EXPECT_EQ(teCommandRun::Ran, r.Run("file.recent"));
  EXPECT_EQ((std::vector<int>{302, 300}), ran);
  ASSERT_EQ(2u, r.Commands().size());
  EXPECT_EQ("edit.find", r.Commands()[0]->name);
}

TEST(CommandRegistry, RefusesATakenNameOrIdAndAnEmptyName) {
  tcRegistryAsserts asserts;
  tcCommandRegistry r;
  ASSERT_EQ(200, Declare(r, 200, "a.block", teCommandNeed::Nothing, nullptr, nullptr,
                         [](tcCommandDeclarations& d) { d.Block(10); }));
  const struct {
    int id;
    const char* name;
  } refused[] = {{500, "a.block"}, {205, "other"}, {209, "other"}, {500, ""}};
  for (const auto& c : refused) {
    asserts.seen.clear();
    EXPECT_EQ(0, Declare(r, c.id, c.name, teCommandNeed::Nothing, nullptr)) << c.id << c.name;
    EXPECT_EQ(1u, asserts.seen.size()) << c.id << c.name;
  }
  EXPECT_EQ(1u, r.Commands().size());
  // The id after the block is free.
  EXPECT_EQ(210, Declare(r, 210, "other", teCommandNeed::Nothing, nullptr));
}

TEST(CommandRegistry, AllocatesIdsOncePerNameAndKeepsThemWhenTheOwnerGoes) {
  tcCommandRegistry r;
  int next = 7000;
  int calls = 0;
  r.SetIdAllocator([&](int count) {
    ++calls;
    const int first = next;
    next += count;
    return first;
  });
  int owner1 = 0, owner2 = 0;
  const auto tags = [&r, &owner1] {
    return Declare(r, 0, "edit.tags", teCommandNeed::Nothing, nullptr, &owner1,
                   [](tcCommandDeclarations& d) { d.Block(5); });
  };
  const int first = tags();
  const int single = Declare(r, 0, "edit.one", teCommandNeed::Nothing, nullptr, &owner1);
  EXPECT_EQ(7000, first);
  EXPECT_EQ(7005, single);
  const int other = Declare(r, 0, "view.other", teCommandNeed::Nothing, nullptr, &owner2);
  EXPECT_EQ(7006, other);

  // The first window goes and another registers the same commands: the
  // same ids, nothing allocated again, the second owner's command stays.
  r.RemoveOwner(&owner1);
  EXPECT_EQ(nullptr, r.Find(first));
  EXPECT_EQ(nullptr, r.Find(std::string("edit.one")));
  EXPECT_NE(nullptr, r.Find(other));
  EXPECT_EQ(first, tags());
  EXPECT_EQ(single, Declare(r, 0, "edit.one", teCommandNeed::Nothing, nullptr, &owner1));
  EXPECT_EQ(3, calls);
}

TEST(CommandRegistry, WithoutAnAllocatorIdsComeFromItsOwnRangeAndItSaysSo) {
  tcRegistryAsserts asserts;
  tcCommandRegistry r;
  const int a = Declare(r, 0, "a", teCommandNeed::Nothing, nullptr);
  const int bFirst =
      Declare(r, 0, "b", teCommandNeed::Nothing, nullptr, nullptr, [](tcCommandDeclarations& d) { d.Block(3); });
  EXPECT_EQ(tcCommandRegistry::kFallbackFirstId, a);
  EXPECT_EQ(a - 3, bFirst);
  EXPECT_EQ(2u, asserts.seen.size());
  EXPECT_EQ("b", r.Find(bFirst + 2)->name);
  EXPECT_EQ(nullptr, r.Find(bFirst + 3 - 4));
}

TEST(CommandRegistry, EachNeedAndPrivilegeGreysTheCommandUntilTheStateHasIt) {
  tcCommandRegistry r;
  std::vector<int> ran;
  int host = 0;
  tsCommandState state;
  r.SetStateSource(&host, [&state] { return state; });
  Declare(r, 1, "nothing", teCommandNeed::Nothing, &ran);
  Declare(r, 2, "document", teCommandNeed::Document, &ran);
  Declare(r, 3, "window", teCommandNeed::SectionWindow, &ran);
  Declare(r, 4, "entry", teCommandNeed::Entry, &ran);
  Declare(r, 5, "privileged", teCommandNeed::Document, &ran, nullptr,
          [](tcCommandDeclarations& d) { d.Privilege(100); });
  bool extra = false;
  Declare(r, 6, "checked", teCommandNeed::Nothing, &ran, nullptr, [&extra](tcCommandDeclarations& d) {
    d.When([&extra](const tsCommandState&) { return extra; });
  });

  const auto withPrivilege = [](int p) { return p == 100; };
  const auto withoutPrivilege = [](int) { return false; };
  const struct {
    bool document, window, entry, privilege100, extra;
    const char* enabled;  // one letter per command 1..6: y enabled, n greyed
  } cases[] = {
      {false, false, false, false, false, "ynnnnn"},
      {true, false, false, false, false, "yynnnn"},
      {true, false, false, true, false, "yynnyn"},
      {true, true, false, false, false, "yyynnn"},
      {true, true, true, true, true, "yyyyyy"},
      // A stale window or entry without a document is not enough.
      {false, true, true, true, false, "ynnnnn"},
      {false, false, false, false, true, "ynnnny"},
  };
  for (const auto& c : cases) {
    state.document = c.document;
    state.sectionWindow = c.window;
    state.entry = c.entry;
    state.hasPrivilege = c.privilege100 ? std::function<bool(int)>(withPrivilege) : withoutPrivilege;
    extra = c.extra;
    std::string got;
    for (int id = 1; id <= 6; ++id) got += r.Enabled(*r.Find(id)) ? 'y' : 'n';
    EXPECT_EQ(c.enabled, got) << c.document << c.window << c.entry << c.privilege100 << c.extra;
    // Running follows the same answer.
    for (int id = 1; id <= 6; ++id) {
      ran.clear();
      const teCommandRun result = r.Run(id, false);
      const bool on = c.enabled[id - 1] == 'y';
      EXPECT_EQ(on ? teCommandRun::Ran : teCommandRun::NotEnabled, result) << id;
      EXPECT_EQ(on ? 1u : 0u, ran.size()) << id;
    }
  }
  // Without a state source nothing that needs a document runs.
  r.RemoveOwner(&host);
  EXPECT_EQ(teCommandRun::NotEnabled, r.Run("document"));
  EXPECT_EQ(teCommandRun::Ran, r.Run("nothing"));
}

// A command its rules grey, run anyway by name or id (a script, a
// shortcut, the stress tester), is refused and tells the user why through
// the host's reporter where its refusal names a reason; with none (or an
// empty one) it is greyed in silence; enabled, it runs and nothing is told.
TEST(CommandRegistry, AGreyedCommandRunAnywayTellsWhyWhereItsRefusalSays) {
  tcCommandRegistry r;
  int host = 0;
  tsCommandState state;
  r.SetStateSource(&host, [&state] { return state; });
  tsHostContext context(r, &host);
  tcUnattendedReporter& reporter = context.reporter;
  std::vector<int> ran;
  bool allowed = false;
  std::wstring why;
  Declare(r, 1, "told", teCommandNeed::Nothing, &ran, nullptr, [&](tcCommandDeclarations& d) {
    d.When([&allowed](const tsCommandState&) { return allowed; }).RefusedWith([&why](const tsCommandState&, int id) {
      return id == 1 ? why : L"another id";
    });
  });
  Declare(r, 2, "silent", teCommandNeed::Nothing, &ran, nullptr,
          [&](tcCommandDeclarations& d) { d.When([&allowed](const tsCommandState&) { return allowed; }); });
  const struct {
    const char* name;
    bool allowed;
    const wchar_t* why;
    teCommandRun run;
    bool told;
  } cases[] = {
      {"told", false, L"The node was not moved: your user account may not edit entries.", teCommandRun::Refused, true},
      {"told", false, L"", teCommandRun::NotEnabled, false},
      {"told", true, L"never asked", teCommandRun::Ran, false},
      {"silent", false, L"", teCommandRun::NotEnabled, false},
      {"silent", true, L"", teCommandRun::Ran, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.allowed ? " allowed" : " greyed"));
    allowed = c.allowed;
    why = c.why;
    for (const bool byName : {true, false}) {
      ran.clear();
      const size_t before = reporter.Reports().size();
      const teCommandRun run = byName ? r.Run(std::string(c.name)) : r.Run(r.Find(std::string(c.name))->id, true);
      EXPECT_EQ(static_cast<int>(c.run), static_cast<int>(run));
      EXPECT_EQ(c.run == teCommandRun::Ran, !ran.empty());
      const std::vector<tcUnattendedReporter::tsReport> reports = reporter.Reports();
      ASSERT_EQ(before + (c.told ? 1u : 0u), reports.size());
      if (c.told) {
        EXPECT_EQ(c.why, reports.back().text);
        EXPECT_EQ(teReportSeverity::Warning, reports.back().severity);
      }
    }
  }
  // A host that names no reporter: the refusal is nobody's to hear, and
  // the command is greyed.
  allowed = false;
  why = L"refused";
  context.named.reporter = nullptr;
  EXPECT_EQ(static_cast<int>(teCommandRun::NotEnabled), static_cast<int>(r.Run(std::string("told"))));
}

// A reader's chosen run of a command his rights grey, whatever route chose
// it (the menu, a tool or key by id, a menu row with arguments, a popup's
// entry, a page's link, a posted tool or control), is refused and tells
// him the rights sentence with the label once, though the command declares
// no refusal of its own; a declared refusal still says its own. A command
// greyed by its rule or for want of its window stays silent on those
// routes (the control shows it greyed). A script's and the stress
// tester's runs tell nothing here: their own routes do (TellNotEnabled).
TEST(CommandRegistry, AChosenRunTheReadersRightsGreyTellsHimWhyOnEveryRoute) {
  tsReaderHost h;
  tcCommandRegistry& r = h.r;
  tsCommandState& state = h.state;
  tcUnattendedReporter& reporter = h.context.reporter;
  std::vector<int> ran;
  Declare(r, 1, "entry.duplicate", teCommandNeed::Entry, &ran, nullptr, [](tcCommandDeclarations& d) {
    d.Text(L"&Duplicate").Rights(kRightAddEntries | kRightEditEntries).Link("page", L"duplicate");
  });
  Declare(r, 2, "format.styles", teCommandNeed::Document, &ran, nullptr,
          [](tcCommandDeclarations& d) { d.Text(L"&Styles...").Privilege(100).Link("page", L"styles"); });
  Declare(r, 3, "file.import", teCommandNeed::Nothing, &ran, nullptr, [](tcCommandDeclarations& d) {
    d.Text(L"Import").When([](const tsCommandState& s) { return !s.document || (s.rights & kRightAddEntries); });
    d.Link("page", L"import");
  });
  Declare(r, 4, "edit.bold", teCommandNeed::Nothing, &ran, nullptr, [](tcCommandDeclarations& d) {
    d.Text(L"&Bold").When([](const tsCommandState&) { return false; }).Link("page", L"bold");
  });
  Declare(r, 5, "entry.next", teCommandNeed::Entry, &ran, nullptr, [](tcCommandDeclarations& d) {
    d.Text(L"Next").Rights(kRightEditEntries).Link("page", L"next");
  });
  Declare(r, 6, "tree.move", teCommandNeed::Nothing, &ran, nullptr, [](tcCommandDeclarations& d) {
    d.Text(L"Move").Rights(kRightEditEntries).Link("page", L"move");
    d.RefusedWith([](const tsCommandState&, int) { return std::wstring(L"The node was not moved."); });
  });
  const struct {
    const char* name;
    const wchar_t* word;
    bool entry;
    const wchar_t* told;  // null: nothing
  } commands[] = {
      {"entry.duplicate", L"duplicate", true,
       L"Your user account may not add entries to this document: \"Duplicate\" was not run."},
      {"format.styles", L"styles", true,
       L"Your user account may not edit the structure and styles of this document: \"Styles\" was not run."},
      {"file.import", L"import", true,
       L"Your user account may not add entries to this document: \"Import\" was not run."},
      {"edit.bold", L"bold", true, nullptr},
      // No entry chosen: no right would make it run.
      {"entry.next", L"next", false, nullptr},
      {"tree.move", L"move", true, L"The node was not moved."},
  };
  const struct {
    const char* route;
    bool chosen;
    std::function<teCommandRun(const std::string& name, const std::wstring& word)> run;
  } routes[] = {
      {"menu, tool or key", true, [&r](const std::string& name, const std::wstring&) { return r.Run(r.Find(name)->id, true); }},
      {"menu row", true, [&r](const std::string& name, const std::wstring&) { return r.Run(name, {}, true); }},
      {"popup entry", true, [&r](const std::string& name, const std::wstring&) { return r.RunOn(r.Find(name)->id, nullptr); }},
      {"page link", true, [&r](const std::string&, const std::wstring& word) { return r.RunLink("page", word, L""); }},
      {"posted tool", true,
       [&r](const std::string& name, const std::wstring&) {
         return r.Post(r.Find(name)->id, true) ? teCommandRun::Ran : teCommandRun::Unknown;
       }},
      {"posted control", true,
       [&r](const std::string& name, const std::wstring&) {
         return r.Post(name, {}, true, nullptr) ? teCommandRun::Ran : teCommandRun::Unknown;
       }},
      {"script", false, [&r](const std::string& name, const std::wstring&) { return r.Run(name); }},
      {"stress tester", false,
       [&r](const std::string& name, const std::wstring&) {
         return r.Post(name, false) ? teCommandRun::Ran : teCommandRun::Unknown;
       }},
  };
  for (const auto& route : routes)
    for (const auto& c : commands) {
      SCOPED_TRACE(std::string(route.route) + ": " + c.name);
      state.entry = c.entry;
      ran.clear();
      const size_t before = reporter.Reports().size();
      const teCommandRun run = route.run(c.name, c.word);
      EXPECT_TRUE(ran.empty()) << "the handler ran";
      const bool told = c.told && (route.chosen || std::string(c.name) == "tree.move");
      // Posted: it runs at once (no poster), and the post is all it answers.
      if (std::string(route.route).rfind("posted", 0) != 0 && route.route != std::string("stress tester"))
        EXPECT_EQ(static_cast<int>(told ? teCommandRun::Refused : teCommandRun::NotEnabled), static_cast<int>(run));
      const std::vector<tcUnattendedReporter::tsReport> reports = reporter.Reports();
      ASSERT_EQ(before + (told ? 1u : 0u), reports.size());
      if (told) {
        EXPECT_EQ(c.told, reports.back().text);
        EXPECT_EQ(teReportSeverity::Warning, reports.back().severity);
      }
    }
}

// A run for a script that the command's needs, rights or rule refused is
// told to the user (TellNotEnabled): its own reason where it declares one;
// for want of a right or privilege the account lacks, the rights sentence
// with the label; for a missing window or a rule's no, that it is not
// available now. A label's mnemonic and dots are not part of the sentence.
// In a translation the sentences are its own, the label where it puts it.
TEST(CommandRegistry, ARefusedScriptRunTellsTheUserWhy) {
  tcCommandRegistry r;
  int host = 0;
  tsCommandState state;
  r.SetStateSource(&host, [&state] { return state; });
  tsHostContext context(r, &host);
  tcUnattendedReporter& reporter = context.reporter;
  bool allowed = false;
  Declare(r, 1, "entry.duplicate", teCommandNeed::Entry, nullptr, nullptr, [](tcCommandDeclarations& d) {
    d.Text(L"&Duplicate").Rights(kRightAddEntries | kRightEditEntries).Run([](const tsCommandContext&, int) {});
  });
  Declare(r, 2, "format.styles", teCommandNeed::Document, nullptr, nullptr, [](tcCommandDeclarations& d) {
    d.Text(L"&Styles...").Privilege(100).Run([](const tsCommandContext&, int) {});
  });
  Declare(r, 3, "edit.bold", teCommandNeed::Nothing, nullptr, nullptr, [&allowed](tcCommandDeclarations& d) {
    d.Text(L"&Bold").When([&allowed](const tsCommandState&) { return allowed; }).Run([](const tsCommandContext&, int) {});
  });
  Declare(r, 4, "tree.move", teCommandNeed::Nothing, nullptr, nullptr, [&allowed](tcCommandDeclarations& d) {
    d.Text(L"Move").When([&allowed](const tsCommandState&) { return allowed; });
    d.RefusedWith([](const tsCommandState&, int) { return std::wstring(); });
    d.Run([](const tsCommandContext&, int) {});
  });
  Declare(r, 5, "unlabelled", teCommandNeed::Nothing, nullptr, nullptr, [&allowed](tcCommandDeclarations& d) {
    d.When([&allowed](const tsCommandState&) { return allowed; }).Run([](const tsCommandContext&, int) {});
  });
  // Rules that ask for a right themselves: without a document anyone may
  // import; into one only a user who may add entries. A rule that a right
  // would not satisfy reads as its no.
  Declare(r, 8, "file.import", teCommandNeed::Nothing, nullptr, nullptr, [](tcCommandDeclarations& d) {
    d.Text(L"Import").When([](const tsCommandState& s) { return !s.document || (s.rights & kRightAddEntries); });
    d.Run([](const tsCommandContext&, int) {});
  });
  Declare(r, 9, "entry.paste", teCommandNeed::Nothing, nullptr, nullptr, [&allowed](tcCommandDeclarations& d) {
    d.Text(L"Paste").When([&allowed](const tsCommandState& s) { return allowed && (s.rights & kRightAddEntries); });
    d.Run([](const tsCommandContext&, int) {});
  });
  const auto noPrivilege = [](int) { return false; };
  const struct {
    const char* name;
    bool entry;
    unsigned rights;
    const wchar_t* told;
    const char* key = nullptr;  // a translation in force, if any
    const wchar_t* translation = nullptr;
  } cases[] = {
      {"entry.duplicate", true, kRightAddEntries,
       L"Your user account may not edit entries of this document: \"Duplicate\" was not run."},
      {"entry.duplicate", true, kRightEditEntries,
       L"Your user account may not add entries to this document: \"Duplicate\" was not run."},
      {"entry.duplicate", true, 0u,
       L"Your user account may not add entries to this document: \"Duplicate\" was not run."},
      // No entry chosen: no right would make it run.
      {"entry.duplicate", false, 0u, L"\"Duplicate\" is not available now."},
      {"format.styles", true, ~0u,
       L"Your user account may not edit the structure and styles of this document: \"Styles\" was not run."},
      {"edit.bold", true, ~0u, L"\"Bold\" is not available now."},
      // A declared refusal that names no reason now reads as the rule's no.
      {"tree.move", true, ~0u, L"\"Move\" is not available now."},
      {"unlabelled", true, ~0u, L"\"unlabelled\" is not available now."},
      {"file.import", true, kRightEditEntries | kRightExport,
       L"Your user account may not add entries to this document: \"Import\" was not run."},
      {"entry.paste", true, 0u, L"\"Paste\" is not available now."},
      {"edit.bold", true, ~0u, L"<\u201EBold\u201C geht gerade nicht>", "COMMAND_NOT_AVAILABLE_NOW",
       L"<\u201E%ls\u201C geht gerade nicht>"},
      {"entry.duplicate", true, 0u,
       L"<Your user account may not add entries to this document: \u201EDuplicate\u201C nicht ausgef\u00FChrt>",
       "COMMAND_NOT_RUN_FOR_WANT_OF_RIGHT", L"<%ls: \u201E%ls\u201C nicht ausgef\u00FChrt>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " rights " + std::to_string(c.rights));
    testsupport::tcScopedTranslation localised;
    if (c.key) localised.Set(c.key, c.translation);
    state.document = true;
    state.sectionWindow = true;
    state.entry = c.entry;
    state.rights = c.rights;
    state.hasPrivilege = noPrivilege;
    ASSERT_EQ(teCommandRun::NotEnabled, r.Run(std::string(c.name)));
    const size_t before = reporter.Reports().size();
    r.TellNotEnabled(c.name);
    const std::vector<tcUnattendedReporter::tsReport> reports = reporter.Reports();
    ASSERT_EQ(before + 1, reports.size());
    EXPECT_EQ(c.told, reports.back().text);
    EXPECT_EQ(teReportSeverity::Warning, reports.back().severity);
  }
  // An unknown name tells nothing.
  const size_t before = reporter.Reports().size();
  r.TellNotEnabled("no.such.command");
  EXPECT_EQ(before, reporter.Reports().size());
  // A step past the list's end: its rule's no is the script's answer and
  // tells nothing; without the window it acts on it is told, as is a right
  // it lacks.
  Declare(r, 6, "entry.next", teCommandNeed::SectionWindow, nullptr, nullptr, [&allowed](tcCommandDeclarations& d) {
    d.Text(L"Next").When([&allowed](const tsCommandState&) { return allowed; }).RuleNoIsAnAnswer();
    d.Run([](const tsCommandContext&, int) {});
  });
  Declare(r, 7, "entry.step_edit", teCommandNeed::SectionWindow, nullptr, nullptr, [&allowed](tcCommandDeclarations& d) {
    d.Text(L"Step").Rights(kRightEditEntries).When([&allowed](const tsCommandState&) { return allowed; });
    d.RuleNoIsAnAnswer().Run([](const tsCommandContext&, int) {});
  });
  const struct {
    const char* name;
    bool window;
    unsigned rights;
    const wchar_t* told;  // null: nothing
  } steps[] = {
      {"entry.next", true, ~0u, nullptr},
      {"entry.next", false, ~0u, L"\"Next\" is not available now."},
      {"entry.step_edit", true, ~0u, nullptr},
      {"entry.step_edit", true, 0u, L"Your user account may not edit entries of this document: \"Step\" was not run."},
  };
  for (const auto& c : steps) {
    SCOPED_TRACE(std::string(c.name) + (c.window ? " in its window" : " without a window"));
    state.sectionWindow = c.window;
    state.rights = c.rights;
    ASSERT_EQ(teCommandRun::NotEnabled, r.Run(std::string(c.name)));
    const size_t was = reporter.Reports().size();
    r.TellNotEnabled(c.name);
    const std::vector<tcUnattendedReporter::tsReport> reports = reporter.Reports();
    if (!c.told) {
      EXPECT_EQ(was, reports.size());
    } else {
      ASSERT_EQ(was + 1, reports.size());
      EXPECT_EQ(c.told, reports.back().text);
    }
  }
}

TEST(CommandRegistry, RunSaysUnknownAndNoHandlerAndAHandlerMayRemoveItsOwnCommands) {
  tcCommandRegistry r;
  int owner = 0;
  EXPECT_EQ(teCommandRun::Unknown, r.Run(42, true));
  EXPECT_EQ(teCommandRun::Unknown, r.Run("nowhere"));
  Declare(r, 42, "bound.elsewhere", teCommandNeed::Nothing, nullptr);
  EXPECT_EQ(teCommandRun::NoHandler, r.Run(42, true));

  // Closing the window from its own command removes the command that runs.
  int runs = 0;
  Declare(r, 43, "window.close", teCommandNeed::Nothing, nullptr, &owner, [&r, &owner, &runs](tcCommandDeclarations& d) {
    d.Run([&r, &owner, &runs](const tsCommandContext&, int) {
      r.RemoveOwner(&owner);
      ++runs;
    });
  });
  EXPECT_EQ(teCommandRun::Ran, r.Run(43, true));
  EXPECT_EQ(1, runs);
  EXPECT_EQ(nullptr, r.Find(43));
}

// A command that takes arguments gets the texts it was run with, all of
// them and in order, whichever way it runs; run by its id (a menu bar item,
// a tool) it gets none. A command whose needs are not met gets nothing, nor
// does one given fewer arguments than it needs.
TEST(CommandRegistry, ACommandThatTakesArgumentsGetsThemInOrder) {
  tcCommandRegistry r;
  std::vector<tsCommandArguments> got;
  const auto taking = [&got](size_t needed) {
    return [&got, needed](tcCommandDeclarations& d) {
      d.RunWith([&got](const tsCommandContext&, const tsCommandArguments& a) { got.push_back(a); }, {}, needed);
    };
  };
  Declare(r, 50, "text.site", teCommandNeed::Nothing, nullptr, nullptr, taking(0));
  Declare(r, 51, "text.gated", teCommandNeed::Document, nullptr, nullptr, taking(0));
  Declare(r, 52, "text.pair", teCommandNeed::Nothing, nullptr, nullptr, taking(2));
  const struct {
    const char* name;
    tsCommandArguments arguments;
    bool chosen;
    teCommandRun result;
  } cases[] = {
      {"text.site", {}, false, teCommandRun::Ran},
      {"text.site", {L"word"}, true, teCommandRun::Ran},
      {"text.site", {L"https://example.org/?q=a%20b", L"a b"}, false, teCommandRun::Ran},
      {"text.site", {L"", L"second", L"", L"fourth"}, true, teCommandRun::Ran},
      {"text.gated", {L"word"}, true, teCommandRun::NotEnabled},
      {"text.pair", {}, true, teCommandRun::TooFewArguments},
      {"text.pair", {L"address"}, false, teCommandRun::TooFewArguments},
      {"text.pair", {L"address", L""}, false, teCommandRun::Ran},
      {"text.pair", {L"address", L"word", L"more"}, true, teCommandRun::Ran},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    got.clear();
    // A menu row with these arguments is enabled exactly when the run
    // with them would run.
    EXPECT_EQ(c.result == teCommandRun::Ran, r.EnabledWith(*r.Find(c.name), c.arguments));
    EXPECT_EQ(c.result, r.Run(c.name, c.arguments, c.chosen));
    if (c.result == teCommandRun::Ran)
      EXPECT_EQ(std::vector<tsCommandArguments>{c.arguments}, got);
    else
      EXPECT_TRUE(got.empty());
  }
  got.clear();
  EXPECT_EQ(teCommandRun::Ran, r.Run(50, true));
  EXPECT_EQ(std::vector<tsCommandArguments>{tsCommandArguments()}, got);
  got.clear();
  EXPECT_EQ(teCommandRun::TooFewArguments, r.Run(52, true));
  EXPECT_EQ(teCommandRun::TooFewArguments, r.Run("text.pair"));
  EXPECT_TRUE(got.empty());
}

// Commands that several windows share are declared by the first of them:
// a set declared again while its owner has commands adds nothing and keeps
// the first handlers; once the owner's commands went, they come in again
// with the ids they had.
TEST(CommandRegistry, ASharedOwnersCommandsAreDeclaredOnce) {
  tcCommandRegistry r;
  r.SetIdAllocator([](int) {
    static int next = 700;
    return next++;
  });
  std::vector<std::string> ran;
  const char owner = 0;
  const auto declare = [&r, &ran, &owner](const char* who) {
    if (r.HasOwner(&owner)) return 0;
    tcCommandDeclarations d(r, &owner);
    d.Add("text.once").Usage("cmd,text.once");
    const std::string by = who;
    d.RunWith([&ran, by](const tsCommandContext&, const tsCommandArguments& a) { ran.push_back(by + " " + tToUTF8(a[0])); },
              {teArgumentKind::Text}, 1);
    return d.Done();
  };
  EXPECT_FALSE(r.HasOwner(&owner));
  const int id = declare("first");
  EXPECT_NE(0, id);
  EXPECT_TRUE(r.HasOwner(&owner));
  EXPECT_EQ(0, declare("second"));
  ASSERT_EQ(1u, r.Commands().size());
  const tsCommand* c = r.Find("text.once");
  EXPECT_EQ(id, c->id);
  EXPECT_EQ("cmd,text.once", c->usage);
  EXPECT_EQ(1u, c->argumentCount);
  EXPECT_EQ(teCommandRun::TooFewArguments, r.Run("text.once", {}, false));
  EXPECT_EQ(teCommandRun::Ran, r.Run("text.once", {L"word"}, false));
  EXPECT_EQ(std::vector<std::string>{"first word"}, ran);
  r.RemoveOwner(&owner);
  EXPECT_EQ(nullptr, r.Find("text.once"));
  EXPECT_FALSE(r.HasOwner(&owner));
  EXPECT_EQ(id, declare("third"));
}

// Rights on the document grey a command until the user holds every one it
// names, whatever else it holds; a block's rule decides for each id, and
// running an id follows the same answer.
TEST(CommandRegistry, RightsAndABlocksRuleDecideEachIdAsTheyGreyIt) {
  tcCommandRegistry r;
  int host = 0;
  tsCommandState state;
  state.document = true;
  r.SetStateSource(&host, [&state] { return state; });
  std::vector<int> ran;
  Declare(r, 10, "entry.new", teCommandNeed::Document, &ran, nullptr,
          [](tcCommandDeclarations& d) { d.Rights(kRightAddEntries); });
  Declare(r, 11, "entry.duplicate", teCommandNeed::Document, &ran, nullptr,
          [](tcCommandDeclarations& d) { d.Rights(kRightAddEntries | kRightEditEntries); });
  // Even ids of the block are its "save a copy" ones: they need no right.
  Declare(r, 20, "file.export", teCommandNeed::Document, &ran, nullptr, [](tcCommandDeclarations& d) {
    d.Block(4).WhenId([](const tsCommandState& s, int id) { return id % 2 == 0 || (s.rights & kRightExport); });
  });
  const struct {
    unsigned rights;
    const char* enabled;  // entry.new, entry.duplicate, ids 20..23
  } cases[] = {
      {0, "nnynyn"},
      {kRightAddEntries, "ynynyn"},
      {kRightEditEntries | kRightDeleteEntries, "nnynyn"},
      {kRightAddEntries | kRightEditEntries | kRightExport, "yyyyyy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rights);
    state.rights = c.rights;
    std::string got;
    for (int id : {10, 11, 20, 21, 22, 23}) got += r.Enabled(*r.Find(id), id) ? 'y' : 'n';
    EXPECT_EQ(c.enabled, got);
    std::string runs;
    for (int id : {10, 11, 20, 21, 22, 23}) {
      ran.clear();
      runs += r.Run(id, true) == teCommandRun::Ran && ran == std::vector<int>{id} ? 'y' : 'n';
    }
    EXPECT_EQ(c.enabled, runs);
  }
}

// A number argument takes a whole number and nothing else: anything else
// refuses the run before the handler or the usage line.
TEST(CommandRegistry, ANumberArgumentRefusesWhatIsNoWholeNumber) {
  tcCommandRegistry r;
  std::vector<tsCommandArguments> got;
  Declare(r, 60, "view.tree_font_size", teCommandNeed::Nothing, nullptr, nullptr, [&got](tcCommandDeclarations& d) {
    d.RunWith([&got](const tsCommandContext&, const tsCommandArguments& a) { got.push_back(a); },
              {teArgumentKind::Text, teArgumentKind::Number}, 2);
  });
  const struct {
    const wchar_t* number;
    bool runs;
  } cases[] = {{L"12", true},   {L" -3 ", true}, {L"+7", true}, {L"0", true},   {L"", false},
               {L"12a", false}, {L"1.5", false}, {L"-", false}, {L"1 2", false}, {L"x", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(tToUTF8(c.number));
    got.clear();
    EXPECT_EQ(c.runs, r.EnabledWith(*r.Find("view.tree_font_size"), {L"any text", c.number}));
    EXPECT_EQ(c.runs ? teCommandRun::Ran : teCommandRun::BadArgument,
              r.Run("view.tree_font_size", {L"any text", c.number}, true));
    EXPECT_EQ(c.runs ? 1u : 0u, got.size());
  }
}

// Each kind of argument is read from its text once, by the registry: a text
// not of its kind refuses the run before the handler, a handle must name a
// live object of its kind (an optional one may name none), and the handler
// reads the value as its kind.
TEST(CommandRegistry, EachArgumentKindTakesItsTextsAndRefusesOthers) {
  tcCommandRegistry r;
  tcDocument doc;
  // The registry only asks whether a handle names a live node: any object
  // registered as one stands for it.
  int nodeStandIn = 0;
  const std::wstring node = std::to_wstring(tcLiveObjects::Register(&nodeStandIn, tLiveNode));
  const std::wstring document = std::to_wstring(tcLiveObjects::Register(&doc, tLiveDocument));
  std::wstring read;
  using K = teArgumentKind;
  const auto reader = [&read](K kind) {
    return [&read, kind](const tsCommandContext&, const tsCommandArguments& a) {
      switch (kind) {
        case K::Text: read = a.Text(0); break;
        case K::Number: read = std::to_wstring(a.Number(0)); break;
        case K::Flag: read = a.Flag(0) ? L"yes" : L"no"; break;
        case K::Entry: read = std::to_wstring(a.Entry(0)); break;
        case K::Section: read = std::to_wstring(a.Section(0)); break;
        case K::Node: read = a.Node(0) ? L"node" : L"none"; break;
        case K::Document: read = a.Document(0) ? L"document" : L"none"; break;
      }
    };
  };
  const struct {
    const char* name;
    K kind;
  } commands[] = {{"k.text", K::Text},       {"k.number", K::Number}, {"k.flag", K::Flag},
                  {"k.entry", K::Entry},     {"k.section", K::Section}, {"k.node", K::Node},
                  {"k.document", K::Document}};
  {
    tcCommandDeclarations d(r, nullptr);
    for (const auto& c : commands) d.Add(c.name).RunWith(reader(c.kind), {c.kind}, 1);
    // An optional node: the second argument.
    d.Add("k.optional_node").RunWith(
        [&read](const tsCommandContext&, const tsCommandArguments& a) { read = a.Node(1) ? L"node" : L"none"; }, {K::Text, K::Node}, 1);
  }
  const struct {
    const char* name;
    std::wstring text;
    const wchar_t* read;  // null: refused
  } cases[] = {
      {"k.text", L"", L""},
      {"k.text", L"any 1 text", L"any 1 text"},
      {"k.number", L" -42 ", L"-42"},
      {"k.number", L"4.2", nullptr},
      {"k.number", L"123456789012345678901", nullptr},
      {"k.flag", L"TRUE", L"yes"},
      {"k.flag", L"off", L"no"},
      {"k.flag", L" 1 ", L"yes"},
      {"k.flag", L"maybe", nullptr},
      {"k.flag", L"2", nullptr},
      {"k.entry", L"17", L"17"},
      {"k.entry", L"0", nullptr},
      {"k.entry", L"-3", nullptr},
      {"k.entry", L"4294967296", nullptr},
      {"k.section", L"0", L"0"},
      {"k.section", L"2", L"2"},
      {"k.section", L"-1", nullptr},
      {"k.node", node, L"node"},
      {"k.node", L"0", nullptr},
      {"k.node", document, nullptr},  // a document is no node
      {"k.node", L"99999999999", nullptr},
      {"k.document", document, L"document"},
      {"k.document", node, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + tToUTF8(c.text));
    read = L"(not run)";
    EXPECT_EQ(c.read ? teCommandRun::Ran : teCommandRun::BadArgument, r.Run(c.name, {c.text}, false));
    EXPECT_EQ(c.read ? c.read : L"(not run)", read);
  }
  // An optional handle may name none; a given one must be live.
  for (const auto& c : {std::make_pair(std::wstring(), L"none"), std::make_pair(std::wstring(L"0"), L"none"),
                        std::make_pair(node, L"node"), std::make_pair(std::wstring(L"12345"), L"(not run)")}) {
    read = L"(not run)";
    r.Run("k.optional_node", {L"mode", c.first}, false);
    EXPECT_EQ(c.second, read) << tToUTF8(c.first);
  }
  read = L"(not run)";
  EXPECT_EQ(teCommandRun::Ran, r.Run("k.optional_node", {L"mode"}, false));
  EXPECT_EQ(L"none", read);
  // Once the node went, its handle names nothing and the run is refused.
  tcLiveObjects::Unregister(&nodeStandIn);
  EXPECT_EQ(teCommandRun::BadArgument, r.Run("k.node", {node}, false));
  tcLiveObjects::Unregister(&doc);
}

// A command that takes many arguments takes them as one record: each field
// one argument in order, of its member's kind; fewer than it needs, or a
// field of the wrong kind, refuse the run.
TEST(CommandRegistry, ARecordCommandGetsItsFieldsInOrder) {
  struct tsQuery {
    std::wstring text, server;
    int limit = 0;
    bool quiet = false;
  };
  tcCommandRegistry r;
  std::vector<tsQuery> got;
  {
    tcCommandDeclarations d(r, nullptr);
    d.Add("query.ask").RunWithRecord<tsQuery>(
        {tField("text", &tsQuery::text), tField("server", &tsQuery::server), tField("limit", &tsQuery::limit),
         tField("quiet", &tsQuery::quiet)},
        2, [&got](const tsCommandContext&, const tsQuery& q) { got.push_back(q); });
  }
  const tsCommand* c = r.Find("query.ask");
  ASSERT_NE(nullptr, c);
  EXPECT_EQ((std::vector<teArgumentKind>{teArgumentKind::Text, teArgumentKind::Text, teArgumentKind::Number,
                                         teArgumentKind::Flag}),
            c->argumentKinds);
  EXPECT_EQ(2u, c->argumentCount);
  EXPECT_EQ(teCommandRun::TooFewArguments, r.Run("query.ask", {L"word"}, false));
  EXPECT_EQ(teCommandRun::BadArgument, r.Run("query.ask", {L"word", L"local", L"ten"}, false));
  EXPECT_EQ(teCommandRun::BadArgument, r.Run("query.ask", {L"word", L"local", L"10", L"perhaps"}, false));
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(teCommandRun::Ran, r.Run("query.ask", {L"word", L"local"}, false));
  EXPECT_EQ(teCommandRun::Ran, r.Run("query.ask", {L"term", L"remote", L"10", L"yes"}, false));
  ASSERT_EQ(2u, got.size());
  EXPECT_EQ(L"word", got[0].text);
  EXPECT_EQ(L"local", got[0].server);
  EXPECT_EQ(0, got[0].limit);
  EXPECT_FALSE(got[0].quiet);
  EXPECT_EQ(L"remote", got[1].server);
  EXPECT_EQ(10, got[1].limit);
  EXPECT_TRUE(got[1].quiet);
}

// A posted command runs when the poster lets it, found again by its id: a
// command removed meanwhile does not run; without a poster it runs at once.
TEST(CommandRegistry, APostedCommandRunsLaterAndNotAfterItsOwnerWent) {
  tcCommandRegistry r;
  int owner = 0;
  std::vector<int> ran;
  Declare(r, 70, "window.next", teCommandNeed::Nothing, &ran, &owner);
  EXPECT_FALSE(r.Post("window.none", true));
  EXPECT_FALSE(r.Post(71, true));
  // Without a poster: at once.
  EXPECT_TRUE(r.Post("window.next", false));
  EXPECT_EQ(std::vector<int>{70}, ran);

  std::vector<std::function<void()>> queue;
  r.SetPoster([&queue](std::function<void()> later) { queue.push_back(std::move(later)); });
  ran.clear();
  EXPECT_TRUE(r.Post(70, true));
  EXPECT_TRUE(r.Post("window.next", false));
  EXPECT_TRUE(ran.empty());
  ASSERT_EQ(2u, queue.size());
  queue[0]();
  EXPECT_EQ(std::vector<int>{70}, ran);
  r.RemoveOwner(&owner);
  queue[1]();
  EXPECT_EQ(std::vector<int>{70}, ran);
}

// A command's texts: a catalogue key gives the label (without a shortcut an
// older catalogue wrote into it) and, unless help is given, the help of the
// key with "2"; fixed texts stand as written or pass through the catalogue;
// the menu shows the shortcut of the main window, not a document window's.
TEST(CommandRegistry, ALabelComesFromItsKeyOrTextAndTheMenuAddsTheShortcut) {
  testsupport::tcScopedTranslation localised({
      {"TEST_CMD_SAVE", L"&Save\tCtrl+S"},
      {"TEST_CMD_SAVE2", L"Save the document"},
      {"TEST_CMD_FIXED", L"Looked-up text"},
  });
  tsCommand save;
  save.labelKey = "TEST_CMD_SAVE";
  save.shortcut = L"Ctrl+S";
  tsCommand fixed;
  fixed.label = L"Copy entry &XML";
  fixed.help = L"Copy entry XML";
  tsCommand looked;
  looked.label = L"TEST_CMD_FIXED";
  looked.lookUp = true;
  looked.shortcut = L"Alt+Home";
  looked.shortcutScope = teShortcutScope::DocumentWindow;
  tsCommand made = save;
  made.makeLabel = [] { return std::wstring(L"[All sections] Tag all"); };
  made.help = L"Own help";
  const struct {
    const tsCommand* command;
    const wchar_t *label, *help, *menu;
  } cases[] = {
      {&save, L"&Save", L"Save the document", L"&Save\tCtrl+S"},
      {&fixed, L"Copy entry &XML", L"Copy entry XML", L"Copy entry &XML"},
      {&looked, L"Looked-up text", L"", L"Looked-up text"},
      {&made, L"[All sections] Tag all", L"Own help", L"[All sections] Tag all\tCtrl+S"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(tToUTF8(c.label));
    EXPECT_EQ(c.label, tCommandLabel(*c.command));
    EXPECT_EQ(c.help, tCommandHelp(*c.command));
    EXPECT_EQ(c.menu, tCommandMenuLabel(*c.command));
  }
}

// Declarations go into the registry one after another with their owner,
// the last when they end; a refused one does not stop the rest.
TEST(CommandRegistry, DeclarationsRegisterEachCommandWithItsOwner) {
  tcRegistryAsserts asserts;
  tcCommandRegistry r;
  int owner = 0;
  std::vector<int> ran;
  {
    tcCommandDeclarations d(r, &owner);
    d.Add("edit.find", 100).Label("MENU_EDIT_FIND").Icon(L"Search.png").Shortcut(L"Ctrl+F").Run([&ran](const tsCommandContext&, int id) {
      ran.push_back(id);
    });
    d.Add("edit.find", 101);  // a taken name: refused
    d.Add("view.status_bar", 102).Check([] { return true; }).Needs(teCommandNeed::Document).Rights(kRightExport);
    EXPECT_EQ(1u, r.Commands().size()) << "a command goes in when the next one starts";
  }
  ASSERT_EQ(2u, r.Commands().size());
  EXPECT_EQ(1u, asserts.seen.size());
  const tsCommand* find = r.Find("edit.find");
  ASSERT_NE(nullptr, find);
  EXPECT_EQ(100, find->id);
  EXPECT_EQ(&owner, find->owner);
  EXPECT_EQ(L"Search.png", find->icon);
  EXPECT_EQ(L"Ctrl+F", find->shortcut);
  const tsCommand* bar = r.Find(102);
  ASSERT_NE(nullptr, bar);
  EXPECT_EQ(teCommandKind::Check, bar->kind);
  EXPECT_TRUE(bar->checked());
  EXPECT_EQ(kRightExport, bar->rights);
  EXPECT_EQ(teCommandRun::Ran, r.Run(100, true));
  EXPECT_EQ(std::vector<int>{100}, ran);
  r.RemoveOwner(&owner);
  EXPECT_TRUE(r.Commands().empty());
}

// A stored number (a stored page's link, an old script's post) names the
// command stored as it, a block's numbers its ids in order, whatever ids the
// commands were given; a command given a number of its own keeps it as its
// stored one. A link names a command by its name.
TEST(CommandRegistry, AStoredNumberNamesItsCommandAndALinkItsName) {
  tcCommandRegistry r;
  r.SetIdAllocator([](int count) {
    static int next = -5000;
    next -= count;
    return next + 1;
  });
  std::vector<int> ran;
  const int restoreId = Declare(r, 0, "edit.restore", teCommandNeed::Nothing, &ran, nullptr,
                                [](tcCommandDeclarations& d) { d.Stored(26031); });
  const int recentId = Declare(r, 0, "file.recent", teCommandNeed::Nothing, &ran, nullptr,
                               [](tcCommandDeclarations& d) { d.Stored(26014).Block(16); });
  Declare(r, 26203, "window.next", teCommandNeed::Nothing, &ran);
  const struct {
    int number;
    int id;  // 0: none
  } cases[] = {{26031, restoreId}, {26030, 0}, {26032, 0}, {26014, recentId},
               {26029, recentId + 15}, {26203, 26203}, {0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(c.id, r.IdOfStored(c.number));
    EXPECT_EQ(c.id != 0, r.FindStored(c.number) != nullptr);
  }
  ran.clear();
  EXPECT_TRUE(r.PostStored(26029, true));
  EXPECT_FALSE(r.PostStored(26030, true));
  EXPECT_EQ(std::vector<int>{recentId + 15}, ran);

  const struct {
    const wchar_t* link;
    const char* name;  // null: no command link
  } links[] = {{L"plov://RUN_COMMAND/edit.restore", "edit.restore"},
               {L"plov://RUN_COMMAND/edit.restore/", "edit.restore"},
               {L"plov://RUN_COMMAND/", nullptr},
               {L"plov://UI_CMD:26031/", nullptr},
               {L"RUN_COMMAND/edit.restore", nullptr}};
  for (const auto& l : links) {
    SCOPED_TRACE(tToUTF8(l.link));
    std::string name;
    EXPECT_EQ(l.name != nullptr, tCommandOfLink(l.link, name));
    if (l.name) EXPECT_EQ(l.name, name);
  }
  std::string back;
  ASSERT_TRUE(tCommandOfLink(tFromUTF8(tCommandLink("view.full_screen")), back));
  EXPECT_EQ("view.full_screen", back);
}

// A page link's word and its argument as the page wrote it: one "/" closing a
// plain value is no part of it, every "/" of an address or a path is.
TEST(CommandRegistry, APageLinkGivesItsWordAndItsArgumentAsWritten) {
  const struct {
    const wchar_t* link;
    bool split;
    const wchar_t* word;
    const wchar_t* argument;
  } cases[] = {
      {L"plov://OPEN/", true, L"OPEN", L""},
      {L"plov://SP_TASKS", true, L"SP_TASKS", L""},
      {L"plov://FILTER_NODE_ID/12", true, L"FILTER_NODE_ID", L"12"},
      {L"plov://L:12/", true, L"L", L"12"},
      {L"plov://FILTER_CHILD_NUM:0,0,3,-2/", true, L"FILTER_CHILD_NUM", L"0,0,3,-2"},
      {L"plov://FILTER_LIST:3,0", true, L"FILTER_LIST", L"3,0"},
      {L"plov://OPTION/QuickSearch/ON", true, L"OPTION", L"QuickSearch/ON"},
      {L"plov://OPEN_RECENT/zvdict|/home/a/b.zvdict", true, L"OPEN_RECENT", L"zvdict|/home/a/b.zvdict"},
      {L"plov://OPEN_RECENT/zvdict|/home/a/dir/", true, L"OPEN_RECENT", L"zvdict|/home/a/dir/"},
      {L"plov://WORD//", true, L"WORD", L""},
      {L"plov://WORD/a//", true, L"WORD", L"a//"},
      {L"plov://openlink:https://www.fileformat.info/info/unicode/char/1f600/", true, L"openlink",
       L"https://www.fileformat.info/info/unicode/char/1f600/"},
      {L"plov://openlink:www.example.org/", true, L"openlink", L"www.example.org/"},
      {L"plov://openlink:https://a.example//", true, L"openlink", L"https://a.example//"},
      {L"plov://openlink:www.example.org/a?b=1", true, L"openlink", L"www.example.org/a?b=1"},
      {L"plov://openlink:www.example.org/a?b=1/", true, L"openlink", L"www.example.org/a?b=1/"},
      {L"plov://openlink:https://dl.example/get?a=1&b=2", true, L"openlink", L"https://dl.example/get?a=1&b=2"},
      {L"plov://tCopyUTF32CharToClipboard(65)", true, L"tCopyUTF32CharToClipboard", L"65"},
      {L"plov://tCopyUTF32CharToClipboard(65)/", true, L"tCopyUTF32CharToClipboard", L"65"},
      {L"plov://", false, L"", L""},
      {L"plov:///12", false, L"", L"12"},
      {L"https://www.example.org/", false, L"", L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(tToUTF8(c.link));
    std::wstring word, argument;
    EXPECT_EQ(c.split, tSplitPageLink(c.link, word, argument));
    if (!c.split) continue;
    EXPECT_EQ(c.word, word);
    EXPECT_EQ(c.argument, argument);
  }
}

// A handler is handed what the host names at the moment it runs: the open
// document and its IO, the reporter and the switches, through each way a
// command runs (by id, by name, with arguments, posted). With no document
// open it is handed none; a host that names no reporter runs no handler at
// all; without a host the context is
// the process's (no document, the windows' reporter, the program's
// switches). The target that chose a command (a window, a tree) and the
// document a script's call works on come with it.
TEST(CommandRegistry, AHandlerIsHandedTheContextItsHostNamesWhenItRuns) {
  tcRegistryAsserts asserts;
  tcCommandRegistry r;
  int host = 0;
  tcDocument first, second;
  tsHostContext context(r, &host);
  tcUnattendedReporter& reporter = context.reporter;
  tsCoreSwitches& switches = context.switches;
  tsCommandContext& named = context.named;

  std::vector<tsCommandContext> seen;
  std::vector<tsCommandArguments> arguments;
  {
    tcCommandDeclarations d(r, &host);
    d.Add("view.linked", 90).Run([&seen](const tsCommandContext& c, int) {
      seen.push_back(c);
      c.switches->bLinkedViewMode = !c.switches->bLinkedViewMode;
    });
    d.Add("text.lookup", 91).RunWith(
        [&seen, &arguments](const tsCommandContext& c, const tsCommandArguments& a) {
          seen.push_back(c);
          arguments.push_back(a);
        },
        {}, 1);
    d.Add("edit.plain", 92).Run([&seen](const tsCommandContext& c, int) { seen.push_back(c); });
  }

  const struct {
    tcDocument* document;
    const char* how;  // id, name, arguments
  } cases[] = {{&first, "id"}, {&second, "name"}, {nullptr, "id"}, {&first, "arguments"}, {nullptr, "arguments"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    named.document = c.document;
    seen.clear();
    const std::string how = c.how;
    const teCommandRun result = how == "id"     ? r.Run(90, true)
                                : how == "name" ? r.Run("view.linked")
                                                : r.Run("text.lookup", {L"word"}, false);
    EXPECT_EQ(teCommandRun::Ran, result);
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ(c.document, seen[0].document);
    EXPECT_EQ(&reporter, seen[0].reporter);
    EXPECT_EQ(&switches, seen[0].switches);
  }
  EXPECT_EQ((std::vector<tsCommandArguments>{{L"word"}, {L"word"}}), arguments);
  // The handler changed the switches the host named.
  EXPECT_TRUE(switches.bLinkedViewMode);

  // A posted command is handed the context of when it runs, not of when it
  // was posted.
  std::vector<std::function<void()>> queue;
  r.SetPoster([&queue](std::function<void()> later) { queue.push_back(std::move(later)); });
  named.document = &first;
  ASSERT_TRUE(r.Post("view.linked", true));
  named.document = &second;
  seen.clear();
  ASSERT_EQ(1u, queue.size());
  queue[0]();
  ASSERT_EQ(1u, seen.size());
  EXPECT_EQ(&second, seen[0].document);

  // A host that names no reporter: no handler runs, not even one that
  // reads nothing of its context, and the registry says so each time.
  named.reporter = nullptr;
  seen.clear();
  EXPECT_EQ(teCommandRun::NoContext, r.Run(90, true));
  EXPECT_EQ(teCommandRun::NoContext, r.Run(92, true));
  EXPECT_EQ(teCommandRun::NoContext, r.Run("text.lookup", {L"word"}, false));
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(3u, asserts.seen.size());
  named.reporter = &reporter;
  EXPECT_EQ(teCommandRun::Ran, r.Run(92, true));
  EXPECT_EQ(1u, seen.size());
  // No host at all, no window owns a document: the handlers run with none,
  // the windows' reporter and the program's switches.
  r.SetContextSource(&host, nullptr);
  EXPECT_FALSE(r.HasContextSource());
  seen.clear();
  EXPECT_EQ(teCommandRun::Ran, r.Run("text.lookup", {L"word"}, true));
  ASSERT_EQ(1u, seen.size());
  EXPECT_EQ(nullptr, seen[0].document);
  EXPECT_EQ(&tMessagesReporter(), seen[0].reporter);
  EXPECT_EQ(&tApp()->Switches(), seen[0].switches);

  // A target chose the command: the handler is handed it, inside the scope
  // and nested scopes alike; a script's interface call names its document.
  struct tsWindow : tiCommandTarget {} one, two;
  seen.clear();
  {
    tcCommandRegistry::tcTargetScope outer(r, &one);
    r.Run(90, true);
    {
      tcCommandRegistry::tcTargetScope inner(r, &two);
      tcCommandRegistry::tcDocumentScope script(r, &second);
      r.Run(90, true);
      EXPECT_EQ(&two, r.State().target);
    }
    r.Run(90, true);
  }
  r.Run(90, true);
  ASSERT_EQ(4u, seen.size());
  EXPECT_EQ(&one, seen[0].target);
  EXPECT_EQ(&two, seen[1].target);
  EXPECT_EQ(&second, seen[1].document);
  EXPECT_EQ(&one, seen[2].target);
  EXPECT_EQ(nullptr, seen[2].document);
  EXPECT_EQ(nullptr, seen[3].target);

  // The host's RemoveOwner takes its context source away with its commands.
  tcCommandRegistry other;
  other.SetContextSource(&host, [&named] { return named; });
  EXPECT_TRUE(other.HasContextSource());
  other.RemoveOwner(&host);
  EXPECT_FALSE(other.HasContextSource());
  EXPECT_EQ(nullptr, other.Context().document);
}

// Each of two hosts (two main windows) names its own context and state; a
// command declared once runs, and its check mark is asked, for the host its
// route names: the host scope
// of the window whose menu or key chose it, the host of the target that
// chose it, else the host set last. A scope of a host gone names none, and
// a command posted in a host's scope runs for that host, or not at all
// once it has gone.
TEST(CommandRegistry, EachHostRunsTheOneCommandWithItsOwnContextAndState) {
  tcRegistryAsserts asserts;
  tcCommandRegistry r;
  std::vector<std::function<void()>> posted;
  r.SetPoster([&posted](std::function<void()> later) { posted.push_back(std::move(later)); });
  // The commands' one owner and the two hosts.
  int owner = 0, first = 0, second = 0;
  tcDocument firstsDocument, secondsDocument;
  auto firstsContext = std::make_unique<tsHostContext>(r, &first);
  firstsContext->named.document = &firstsDocument;
  auto secondsContext = std::make_unique<tsHostContext>(r, &second);
  secondsContext->named.document = &secondsDocument;
  // The first host's window has an entry selected, the second's none.
  r.SetStateSource(&first, [] {
    tsCommandState s;
    s.document = s.sectionWindow = s.entry = true;
    return s;
  });
  r.SetStateSource(&second, [] {
    tsCommandState s;
    s.document = true;
    return s;
  });
  struct tsWindow : tiCommandTarget {} firstsWindow, othersWindow;
  r.SetTargetHost([&](tiCommandTarget* t) -> const void* { return t == &firstsWindow ? &first : nullptr; });
  std::vector<const void*> ranFor;
  std::vector<tcDocument*> ranOn;
  {
    tcCommandDeclarations d(r, &owner);
    d.Add("entry.next", 90).Needs(teCommandNeed::Entry).Run([&](const tsCommandContext& c, int) {
      ranFor.push_back(c.host);
      ranOn.push_back(c.document);
    });
    // A check mark of what the host's window shows, and one of the
    // process's own options.
    d.Add("view.marked", 91).Check([&](const tsCommandContext& c) {
      return c.host == &first && c.document == &firstsDocument;
    });
    d.Run([](const tsCommandContext&, int) {});
    d.Add("view.option", 92).Check([] { return true; }).Run([](const tsCommandContext&, int) {});
  }
  const tsCommand* next = r.Find("entry.next");
  ASSERT_NE(nullptr, next);
  const tsCommand* marked = r.Find("view.marked");
  const tsCommand* option = r.Find("view.option");
  ASSERT_TRUE(marked && option);
  EXPECT_FALSE(next->HasCheck());
  EXPECT_FALSE(r.Checked(*next));
  const struct {
    const char* route;
    const void* scope;          // the host scope opened (null: none)
    tiCommandTarget* chooser;   // the target that chose it (null: none)
    const void* host;           // the host it runs for (null: none)
    tcDocument* document;
    bool enabled;
  } cases[] = {
      {"no route named: the host set last", nullptr, nullptr, &second, &secondsDocument, false},
      {"the first host's menu", &first, nullptr, &first, &firstsDocument, true},
      {"the second host's menu", &second, nullptr, &second, &secondsDocument, false},
      {"a window of the first host, in the second's scope", &second, &firstsWindow, &first, &firstsDocument, true},
      {"a target of no host, in the first's scope", &first, &othersWindow, &first, &firstsDocument, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.route);
    std::unique_ptr<tcCommandRegistry::tcHostScope> scope(c.scope ? new tcCommandRegistry::tcHostScope(r, c.scope)
                                                                   : nullptr);
    tcCommandRegistry::tcTargetScope chosen(r, c.chooser);
    EXPECT_EQ(c.host, r.Host());
    EXPECT_EQ(c.host, r.State().host);
    EXPECT_EQ(c.host, r.Context().host);
    EXPECT_EQ(c.document, r.Context().document);
    EXPECT_EQ(c.enabled, r.Enabled(*next));
    // The check mark is the window's of the route, as the handler's run is.
    EXPECT_EQ(c.host == &first, r.Checked(*marked));
    EXPECT_TRUE(r.Checked(*option));
    ranFor.clear();
    ranOn.clear();
    EXPECT_EQ(c.enabled ? teCommandRun::Ran : teCommandRun::NotEnabled, r.Run(90, true));
    if (c.enabled) {
      ASSERT_EQ(1u, ranFor.size());
      EXPECT_EQ(c.host, ranFor[0]);
      EXPECT_EQ(c.document, ranOn[0]);
    }
  }
  // Posted from the first host's menu: it runs for the first, whichever
  // host is set last by then; a second post waits while the first host
  // goes, and then runs for nobody.
  {
    tcCommandRegistry::tcHostScope scope(r, &first);
    ASSERT_TRUE(r.Post(90, true));
    ASSERT_TRUE(r.Post(90, true));
  }
  ASSERT_EQ(2u, posted.size());
  ranFor.clear();
  posted[0]();
  ASSERT_EQ(1u, ranFor.size());
  EXPECT_EQ(&first, ranFor[0]);
  r.RemoveOwner(&first);
  firstsContext.reset();
  ranFor.clear();
  posted[1]();
  EXPECT_TRUE(ranFor.empty()) << "a command posted for a host gone ran";
  // A scope of the host gone names none (no document), never the other
  // host; without a scope the host left is the host.
  {
    tcCommandRegistry::tcHostScope scope(r, &first);
    EXPECT_EQ(nullptr, r.Host());
    EXPECT_EQ(nullptr, r.Context().document);
    EXPECT_FALSE(r.HasContextSource());
  }
  EXPECT_EQ(&second, r.Host());
  EXPECT_EQ(&secondsDocument, r.Context().document);
  EXPECT_FALSE(r.Checked(*marked)) << "a check mark read the window gone";
  // The command declared once stays while its owner does.
  EXPECT_EQ(next, r.Find("entry.next"));
  // A host made again at the address of one gone is another window: what
  // was posted for the one gone does not run for it.
  {
    tcCommandRegistry::tcHostScope scope(r, &second);
    ASSERT_TRUE(r.Post(90, true));
  }
  r.RemoveOwner(&second);
  secondsContext.reset();
  auto againContext = std::make_unique<tsHostContext>(r, &second);
  againContext->named.document = &firstsDocument;
  r.SetStateSource(&second, [] {
    tsCommandState s;
    s.document = s.sectionWindow = s.entry = true;
    return s;
  });
  ranFor.clear();
  posted.back()();
  EXPECT_TRUE(ranFor.empty()) << "a command posted for a window gone ran for one made at its address";
  EXPECT_TRUE(asserts.seen.empty());
}

// The scripts a command's handler runs work on the document of the main
// window the command runs for, not on the one the program handed its
// scripts last (another main window's, opened after): as the host holds it
// when a script asks (one the handler opened), none once the host went; a
// script's own call on its document keeps the script's. A document deleted
// is forgotten by every run that was handed it.
TEST(CommandRegistry, TheScriptsOfACommandWorkOnTheDocumentOfItsHost) {
  tcCommandRegistry r;
  int owner = 0, first = 0, second = 0;
  tcDocument firstsDocument, secondsDocument, opened, scripts;
  auto firstsContext = std::make_unique<tsHostContext>(r, &first);
  firstsContext->named.document = &firstsDocument;
  tsHostContext secondsContext(r, &second);
  secondsContext.named.document = &secondsDocument;
  // The program's scripts were handed the document opened last.
  tSetScriptsDocument(&scripts);
  std::vector<tcDocument*> seen;
  std::function<void()> during;
  {
    tcCommandDeclarations d(r, &owner);
    d.Add("tools.script", 90).Run([&](const tsCommandContext&, int) {
      seen.push_back(tScriptDocument());
      if (during) during();
      seen.push_back(tScriptDocument());
    });
  }
  const struct {
    const char* route;
    const void* scope;
    tcDocument* before;
  } cases[] = {
      {"the first window's menu", &first, &firstsDocument},
      {"the second window's menu", &second, &secondsDocument},
      {"no route named: the host set last", nullptr, &secondsDocument},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.route);
    std::unique_ptr<tcCommandRegistry::tcHostScope> scope(c.scope ? new tcCommandRegistry::tcHostScope(r, c.scope)
                                                                   : nullptr);
    seen.clear();
    ASSERT_EQ(teCommandRun::Ran, r.Run(90, true));
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ(c.before, seen[0]);
    EXPECT_EQ(c.before, seen[1]);
    EXPECT_EQ(&scripts, tScriptDocument()) << "the run's document outlived the run";
  }
  // The handler opens another document in its window: its scripts work on
  // that one from then on.
  {
    tcCommandRegistry::tcHostScope scope(r, &first);
    seen.clear();
    during = [&] { firstsContext->named.document = &opened; };
    ASSERT_EQ(teCommandRun::Ran, r.Run(90, true));
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ(&firstsDocument, seen[0]);
    EXPECT_EQ(&opened, seen[1]);
    // A window's pointer scope inside the run keeps its own document, and
    // forgets it once it is deleted.
    seen.clear();
    during = [&] {
      tcScriptDocumentScope window(&secondsDocument);
      EXPECT_EQ(&secondsDocument, tScriptDocument());
      tForgetScriptDocument(&secondsDocument);
      EXPECT_EQ(nullptr, tScriptDocument());
    };
    ASSERT_EQ(teCommandRun::Ran, r.Run(90, true));
    during = nullptr;
  }
  // A script's call on its document: the handler's scripts keep it.
  {
    tcCommandRegistry::tcHostScope scope(r, &first);
    tcCommandRegistry::tcDocumentScope script(r, &scripts);
    seen.clear();
    ASSERT_EQ(teCommandRun::Ran, r.Run(90, true));
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ(&scripts, seen[0]);
  }
  // The window goes while its command runs: its scripts work on none.
  {
    tcCommandRegistry::tcHostScope scope(r, &first);
    seen.clear();
    during = [&] { r.SetContextSource(&first, nullptr); };
    ASSERT_EQ(teCommandRun::Ran, r.Run(90, true));
    ASSERT_EQ(2u, seen.size());
    EXPECT_EQ(&opened, seen[0]);
    EXPECT_EQ(nullptr, seen[1]);
    during = nullptr;
  }
  // The program's own document, deleted, is no script's any longer.
  tForgetScriptDocument(&scripts);
  EXPECT_EQ(nullptr, tScriptDocument());
  tSetScriptsDocument(nullptr);
}

// A scope holds its document only while it lives: deleted, whoever
// deleted it (no document manager told the registry), the scope names no
// document, for the registry's context and state and for a command run in
// it, and a scope made on none names none.
TEST(CommandRegistry, AScopesDocumentDeletedByWhateverRoadIsNamedNoLonger) {
  tcCommandRegistry r;
  int host = 0;
  tsHostContext window(r, &host);
  tcDocument shown;
  window.named.document = &shown;
  std::vector<tcDocument*> handed;
  {
    tcCommandDeclarations d(r, &host);
    d.Add("edit.plain", 92).Run([&handed](const tsCommandContext& c, int) { handed.push_back(c.document); });
  }
  auto doc = std::make_unique<tcDocument>();
  tcCommandRegistry::tcDocumentScope held(r, doc.get());
  EXPECT_EQ(doc.get(), r.Context().document);
  EXPECT_TRUE(r.State().document);
  doc.reset();
  EXPECT_EQ(nullptr, r.Context().document) << "the scope named a deleted document";
  EXPECT_FALSE(r.State().document);
  EXPECT_EQ(teCommandRun::Ran, r.Run(92, true));
  ASSERT_EQ(1u, handed.size());
  EXPECT_EQ(nullptr, handed[0]);
  {
    tcCommandRegistry::tcDocumentScope none(r, nullptr);
    EXPECT_EQ(nullptr, r.Context().document);
    EXPECT_FALSE(r.State().document);
  }
  r.RemoveOwner(&host);
}

// A command that opens or closes documents (OpensOrClosesDocuments) works
// on its host's document as the host holds it when asked, by every road a
// script or a window takes to it: a script's interface call on its
// document, a script's run by name in a scope that names the window's
// document, a menu's choice. While it runs, after it replaced the
// document it was judged on (the old one deleted, told no registry) or
// closed it, the registry's context and state and the scripts it runs name
// the one it opened, or none; what the script runs after it finds no
// deleted document in the scope it ran in. A command not so declared keeps
// the script's document for what it runs.
TEST(CommandRegistry, ACommandThatOpensOrClosesDocumentsWorksOnItsHostsDocumentAsItGoes) {
  tcCommandRegistry& r = tCommands();
  int owner = 0, host = 0;
  auto shown = std::make_unique<tcDocument>();
  tsHostContext window(r, &host);
  window.named.document = shown.get();
  r.SetStateSource(&host, [&shown] {
    tsCommandState state;
    state.document = shown != nullptr;
    return state;
  });
  // What the run saw once the document was replaced or closed.
  struct tsSeen {
    tcDocument* context;
    bool state;
    tcDocument* scripts;
  };
  std::vector<tsSeen> seen;
  bool replace = true;
  const auto look = [&] { seen.push_back({r.Context().document, r.State().document, tScriptDocument()}); };
  {
    tcCommandDeclarations d(r, &owner);
    d.Add("test.replace_document").OpensOrClosesDocuments().Method("TestDocuments", "Replace");
    d.Run([&](const tsCommandContext&, int) {
      // As an open in the window deletes its document, and as a close.
      shown = replace ? std::make_unique<tcDocument>() : nullptr;
      window.named.document = shown.get();
      look();
    });
    d.Add("test.look").Method("TestDocuments", "Look").Run([&](const tsCommandContext&, int) { look(); });
  }
  tcCommandInterface iface("TestDocuments");
  const struct {
    const char* road;
    std::function<void()> run;
  } roads[] = {
      {"a script's interface call on its document",
       [&] {
         tcScriptDocumentScope script(shown.get());
         EXPECT_TRUE(iface.ICallMethod("Replace", {}));
       }},
      {"a script's run by name for the window's document",
       [&] {
         tcCommandRegistry::tcDocumentScope held(r, shown.get());
         EXPECT_EQ(teCommandRun::Ran, r.RunForScript("test.replace_document", tsCommandArguments()));
         EXPECT_EQ(nullptr, r.Context().document) << "the scope names the deleted document";
         EXPECT_FALSE(r.State().document);
       }},
      {"a menu's choice",
       [&] { EXPECT_EQ(teCommandRun::Ran, r.Run("test.replace_document", tsCommandArguments(), true)); }},
  };
  for (const bool opens : {true, false}) {
    for (const auto& road : roads) {
      SCOPED_TRACE(std::string(road.road) + (opens ? ", an open" : ", a close"));
      if (!shown) shown = std::make_unique<tcDocument>();
      window.named.document = shown.get();
      replace = opens;
      seen.clear();
      road.run();
      ASSERT_EQ(1u, seen.size());
      EXPECT_EQ(shown.get(), seen[0].context);
      EXPECT_EQ(opens, seen[0].state);
      EXPECT_EQ(shown.get(), seen[0].scripts) << "the scripts it runs";
    }
  }
  // Not so declared: a script's call keeps the script's document.
  tcDocument scripts;
  seen.clear();
  {
    tcScriptDocumentScope script(&scripts);
    EXPECT_TRUE(iface.ICallMethod("Look", {}));
  }
  ASSERT_EQ(1u, seen.size());
  EXPECT_EQ(&scripts, seen[0].context);
  EXPECT_EQ(&scripts, seen[0].scripts);
  r.RemoveOwner(&owner);
  r.SetStateSource(&host, nullptr);
  r.SetContextSource(&host, nullptr);
}

// What a command tells goes to the reporter of the document it works on:
// the host window's own for the window's document, and for a script's call
// on another document (a document scope) the reporter that document's IO
// tells, its owner's; a document no one gave a reporter, the windows'. Two
// documents with an IO each, one of them the window's.
TEST(CommandRegistry, ACommandOnAScriptsDocumentTellsThatDocumentsReporter) {
  tcCommandRegistry r;
  int host = 0;
  tsHostContext window(r, &host);
  struct tsKept {
    tcDocument doc;
    tcIO io;
    std::unique_ptr<tcCheckoutController> controller;
    explicit tsKept(tiReporter* owner) {
      io.AttachDoc(&doc);
      controller.reset(new tcCheckoutController(&doc));
      controller->SetIO(&io);
      io.SetOwnerReporter(owner);
    }
    ~tsKept() { controller.reset(); }
  };
  tcUnattendedReporter scriptWindow;
  tsKept windows(&window.reporter), scripts(&scriptWindow), nobodys(nullptr);
  window.named.document = &windows.doc;
  window.named.io = &windows.io;
  std::vector<tiReporter*> told;
  {
    tcCommandDeclarations d(r, &host);
    d.Add("edit.plain", 92).Run([&told](const tsCommandContext& c, int) { told.push_back(c.reporter); });
  }
  const struct {
    const char* what;
    tcDocument* scope;  // null: no script's scope
    tiReporter* expected;
  } cases[] = {{"the window's document", nullptr, &window.reporter},
               {"the window's document in a script's scope", &windows.doc, &window.reporter},
               {"a script's document its window holds", &scripts.doc, &scriptWindow},
               {"a document no one gave a reporter", &nobodys.doc, &tMessagesReporter()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    told.clear();
    std::unique_ptr<tcCommandRegistry::tcDocumentScope> scope;
    if (c.scope) scope.reset(new tcCommandRegistry::tcDocumentScope(r, c.scope));
    EXPECT_EQ(teCommandRun::Ran, r.Run(92, true));
    ASSERT_EQ(1u, told.size());
    EXPECT_EQ(c.expected, told[0]);
  }
  r.RemoveOwner(&host);
}

// A run the program makes by itself (a window's follow-up, what a document
// opens with from the settings), at once or posted, is nobody's choice: no
// usage line, and whatever its needs, rights or rule refuse is told through
// the host's reporter, as a script's route tells it; a refusal a command
// declares is told once. A name no command has runs and posts nothing.
TEST(CommandRegistry, TheProgramsOwnRunTellsEveryRefusal) {
  tsReaderHost h;
  tcCommandRegistry& r = h.r;
  tsCommandState& state = h.state;
  tcUnattendedReporter& reporter = h.context.reporter;
  bool allowed = false;
  std::vector<std::wstring> handed;
  Declare(r, 1, "window.expanded", teCommandNeed::Nothing, nullptr, nullptr, [&](tcCommandDeclarations& d) {
    d.Stored(26101).Text(L"&Expanded view").When([&allowed](const tsCommandState&) { return allowed; });
    d.Run([&handed](const tsCommandContext&, int) { handed.push_back(L"ran"); });
  });
  Declare(r, 2, "entry.duplicate", teCommandNeed::Entry, nullptr, nullptr, [&](tcCommandDeclarations& d) {
    d.Stored(26102).Text(L"&Duplicate").Rights(kRightAddEntries).Run([&handed](const tsCommandContext&, int) { handed.push_back(L"ran"); });
  });
  Declare(r, 3, "view.status_text", teCommandNeed::Nothing, nullptr, nullptr, [&](tcCommandDeclarations& d) {
    d.RunWith([&handed](const tsCommandContext&, const tsCommandArguments& a) { handed.push_back(a.Text(0)); },
              {teArgumentKind::Text}, 1);
  });
  Declare(r, 4, "tree.move", teCommandNeed::Nothing, nullptr, nullptr, [&](tcCommandDeclarations& d) {
    d.Stored(26104).Text(L"Move").When([&allowed](const tsCommandState&) { return allowed; });
    d.RefusedWith([](const tsCommandState&, int) { return std::wstring(L"The node was not moved."); });
    d.Run([&handed](const tsCommandContext&, int) { handed.push_back(L"ran"); });
  });
  const struct {
    const char* name;
    bool allowed;
    bool entry;
    tsCommandArguments arguments;
    teCommandRun run;
    // What a run for one acting as a user (the stress tester) answers: as
    // chosen, the account's rights refuse it themselves.
    teCommandRun asUser;
    const wchar_t* told;  // null: nothing
  } cases[] = {
      {"window.expanded", false, true, {}, teCommandRun::NotEnabled, teCommandRun::NotEnabled,
       L"\"Expanded view\" is not available now."},
      {"window.expanded", true, true, {}, teCommandRun::Ran, teCommandRun::Ran, nullptr},
      {"entry.duplicate", true, true, {}, teCommandRun::NotEnabled, teCommandRun::Refused,
       L"Your user account may not add entries to this document: \"Duplicate\" was not run."},
      {"entry.duplicate", true, false, {}, teCommandRun::NotEnabled, teCommandRun::NotEnabled,
       L"\"Duplicate\" is not available now."},
      {"view.status_text", true, true, {L"3 conditions"}, teCommandRun::Ran, teCommandRun::Ran, nullptr},
      {"tree.move", false, true, {}, teCommandRun::Refused, teCommandRun::Refused, L"The node was not moved."},
      {"no.such.command", true, true, {}, teCommandRun::Unknown, teCommandRun::Unknown, nullptr},
  };
  // By name at once, posted, and posted by its stored number (an old
  // script's PostUICommand: a command that takes arguments has none); and
  // as one acting as a user does, at once and posted (no arguments).
  for (const char* route : {"run", "posted", "stored", "user", "posted as user"})
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(route) + ": " + c.name + (c.allowed ? "" : ", its rule says no"));
      const std::string how = route;
      const bool asUser = how == "user" || how == "posted as user";
      if ((how == "stored" || asUser) && !c.arguments.empty()) continue;
      allowed = c.allowed;
      state.entry = c.entry;
      handed.clear();
      const size_t before = reporter.Reports().size();
      if (how == "stored") {
        const tsCommand* command = r.Find(std::string(c.name));
        EXPECT_EQ(c.run != teCommandRun::Unknown, r.PostStoredAsProgram(command ? command->stored : 26199));
      } else if (how == "posted") {
        // No poster: a posted command runs at once.
        EXPECT_EQ(c.run != teCommandRun::Unknown, r.PostAsProgram(c.name, c.arguments));
      } else if (how == "user") {
        EXPECT_EQ(static_cast<int>(c.asUser), static_cast<int>(r.RunAsUser(c.name)));
      } else if (how == "posted as user") {
        EXPECT_EQ(c.run != teCommandRun::Unknown, r.PostAsUser(c.name));
      } else {
        EXPECT_EQ(static_cast<int>(c.run), static_cast<int>(r.RunAsProgram(c.name, c.arguments)));
      }
      EXPECT_EQ(c.run == teCommandRun::Ran ? 1u : 0u, handed.size());
      if (c.run == teCommandRun::Ran && !c.arguments.empty()) EXPECT_EQ(c.arguments[0], handed.front());
      const std::vector<tcUnattendedReporter::tsReport> reports = reporter.Reports();
      ASSERT_EQ(before + (c.told ? 1u : 0u), reports.size());
      if (c.told) {
        EXPECT_EQ(c.told, reports.back().text);
        EXPECT_EQ(teReportSeverity::Warning, reports.back().severity);
      }
    }
  // A command posted as a user's that has gone by the time it runs runs
  // nothing and tells nothing.
  std::vector<std::function<void()>> waiting;
  r.SetPoster([&waiting](std::function<void()> later) { waiting.push_back(std::move(later)); });
  allowed = true;
  handed.clear();
  ASSERT_TRUE(r.PostAsUser("window.expanded"));
  r.RemoveOwner(nullptr);
  const size_t before = reporter.Reports().size();
  for (auto& later : waiting) later();
  EXPECT_TRUE(handed.empty());
  EXPECT_EQ(before, reporter.Reports().size());
}
