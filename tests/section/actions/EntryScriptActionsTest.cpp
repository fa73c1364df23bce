// Batch actions that run scripts: Lua files and typed Lua over entries, and
// multi-pass conversion of entries' XML by a folder of XSLT, regular
// expression and Lua scripts.
#include <gtest/gtest.h>

#include <algorithm>

#include "fendcore/app/AppContext.h"
#include "fendcore/app/ScriptContext.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/misc/ExternalTools.h"
#include "fendcore/props/Properties.h"
#include "fendcore/script/Lua.h"
#include "section/EntryScriptActions.h"
#include "section/SectionModel.h"
#include "support/ActionWindowDouble.h"
#include "support/ServiceDoubles.h"
#include "support/TestSupport.h"
#include "../SectionDocs.h"

namespace {

// Scope guard: the destructor also runs when an ASSERT leaves a test early, so later tests do not
// inherit the unattended mode. It sets the flag to false rather than to its earlier value, so of
// two nested guards the inner one would end the mode for both.
struct NoUser {
  NoUser() { tApp()->SetNoUserInteraction(true); }
  ~NoUser() { tApp()->SetNoUserInteraction(false); }
};

// Runs a chunk in the same Lua state the actions use, so globals carry over: a test sets a counter
// here, the scripts raise it, and a later call reads it back. On failure the result text is
// printed with the expectation.
std::wstring Eval(const std::wstring& script) {
  std::wstring result;
  EXPECT_EQ(0, tLuaExecuteScriptFromString(script, result, "main", 0)) << result;
  return result;
}

void Write(const std::string& path, const std::string& text) {
  ASSERT_TRUE(tEnsureFolderTreeExists(tFromUTF8(path.substr(0, path.rfind('/')))));
  testsupport::WriteFile(path, text);
}

// Takes a snapshot in section order. Entries added while a run goes over the returned vector are
// not in it, so a new call is needed to see them.
std::vector<tcEntry*> All(tcLanguage* section) {
  std::vector<tcEntry*> v;
  for (int i = 0; i < section->GetNumEntries(); ++i) v.push_back(section->GetEntry(i));
  return v;
}

// Copies everything except the German terms.
const char* const kDropGerman =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
    "<xsl:template match=\"@*|node()\"><xsl:copy><xsl:apply-templates select=\"@*|node()\"/></xsl:copy>"
    "</xsl:template><xsl:template match=\"de\"/></xsl:stylesheet>";

}  // namespace

TEST(EntryScriptActions, LuaRunsOncePerEntryWithTheEntrySet) {
  ASSERT_TRUE(tLuaInit());
  tcServiceDoubles services;
  NoUser unattended;
  sectiontest::Dict d({L"apple", L"bear", L"cat"});
  testsupport::TempDir dir;
  const std::string script = dir.path() + "/count.lua";
  testsupport::WriteFile(script, "function main() if gCurrentEntry == nil then error('no entry') end "
                                 "counted = (counted or 0) + 1 end");
  // Lua globals outlive a single run, so the counter is set to zero before its use; three entries
  // then make it 3.
  Eval(L"counted = 0");
  tcActionEntriesLua lua;
  lua.m_aScripts = {tFromUTF8(script)};
  ASSERT_TRUE(lua.InitialConfigure(d.doc.get(), nullptr));
  tDoStuff_Generic(d.doc.get(), All(d.section), &lua, nullptr, nullptr);
  EXPECT_EQ(L"3", Eval(L"return tostring(counted)"));
  EXPECT_EQ(3, lua.m_nRuns);
  EXPECT_TRUE(services.messages->shown.empty());
  EXPECT_EQ(nullptr, gCurrentEntry);  // the globals are put back

  // A script error stops the run at the first entry and is shown once.
  testsupport::WriteFile(script, "function main() error('boom') end");
  // The same path now holds other text, and this action gets it by its own run. It is not
  // configured first: the script list alone is enough for the run.
  tcActionEntriesLua failing;
  failing.m_aScripts = {tFromUTF8(script)};
  tDoStuff_Generic(d.doc.get(), All(d.section), &failing, nullptr, nullptr);
  // Counts completed runs only: the script was started for the first entry but failed, so the
  // number stays 0.
  EXPECT_EQ(0, failing.m_nRuns);
  ASSERT_EQ(1u, services.messages->shown.size());
  EXPECT_NE(std::wstring::npos, services.messages->shown[0].text.find(L"boom"));

  // Without a user nobody is asked for a file, and nothing runs.
  tcActionEntriesLua unasked;
  EXPECT_FALSE(unasked.InitialConfigure(d.doc.get(), nullptr));
  EXPECT_TRUE(services.files->titles.empty());
}

TEST(EntryScriptActions, TypedLuaComesFromTheForm) {
  ASSERT_TRUE(tLuaInit());
  tcServiceDoubles services;
  NoUser unattended;
  sectiontest::Dict d({L"apple", L"bear"});
  // A form that answers with a script, and one left empty.
  struct Form : tcView {
    std::wstring answer;
    // Plays the user's part: it checks that the field labelled Script is at index 0, then puts the
    // answer into the value at the same index, where the action reads the script text.
    bool DoGetData() override {
      EXPECT_EQ(L"Script", m_Labels[0]);
      EXPECT_EQ(0, m_Names[L"Script"]);
      m_Values[0] = answer;
      return true;
    }
  };
  // Held as the derived type so that the answer can be set, then released into a pointer to the
  // base type. From there the action owns the form, and this pointer is null.
  std::unique_ptr<Form> form(new Form);
  form->answer = L"function main() typed = (typed or 0) + 1 end";
  tcActionEntriesLuaStr typed{std::unique_ptr<tcView>(form.release())};
  Eval(L"typed = 0");
  ASSERT_TRUE(typed.InitialConfigure(d.doc.get(), nullptr));
  tDoStuff_Generic(d.doc.get(), All(d.section), &typed, nullptr, nullptr);
  EXPECT_EQ(L"2", Eval(L"return tostring(typed)"));

  std::unique_ptr<Form> blank(new Form);
  // White space alone counts as no script: two spaces and a newline make the configuration fail,
  // just as it does when no script file is given.
  blank->answer = L"  \n";
  tcActionEntriesLuaStr empty{std::unique_ptr<tcView>(blank.release())};
  EXPECT_FALSE(empty.InitialConfigure(d.doc.get(), nullptr));
}

TEST(EntryScriptActions, ConversionPassesAndLabels) {
  struct tsCase {
    // Without pass folders, the scripts lying in the folder itself form one pass: a.xsl counts,
    // b.txt does not, giving {1}. With pass folders only those count: Pass001 holds two scripts
    // and Pass002 one, giving {2, 1}, while notes/c.lua and top.lua are left out. A folder named
    // Passes is no pass folder, so the third case finds nothing.
    std::vector<std::string> files;
    std::vector<size_t> passSizes;  // empty: no scripts
  } cases[] = {
      {{"a.xsl", "b.txt"}, {1}},
      {{"Pass002/b.lua", "Pass001/z.regex", "Pass001/a.xslt", "notes/c.lua", "top.lua"}, {2, 1}},
      {{"readme.txt", "Passes/x.lua"}, {}},
  };
  for (const tsCase& c : cases) {
    testsupport::TempDir dir;
    // The content is a mere dash because reading the passes goes by folder and file names; scripts
    // are not checked at this stage.
    for (const std::string& f : c.files) Write(dir.path() + "/" + f, "-");
    std::vector<std::vector<std::wstring>> passes;
    EXPECT_EQ(!c.passSizes.empty(), tcActionEntriesXSLTConv::ReadPasses(dir.wpath(), passes)) << c.files[0];
    // Must be an ASSERT: the loop below indexes the expected sizes by the number of passes found.
    ASSERT_EQ(c.passSizes.size(), passes.size()) << c.files[0];
    for (size_t i = 0; i < passes.size(); ++i) EXPECT_EQ(c.passSizes[i], passes[i].size());
    // Order comes from the names, not from creation: Pass002 was written before Pass001, and
    // z.regex before a.xslt, yet Pass001/a.xslt has to be first.
    if (passes.size() == 2) EXPECT_NE(std::wstring::npos, passes[0][0].find(L"Pass001/a.xslt"));
  }
  EXPECT_EQ(L"import,date=2026-12-15 10:00:00,entries=3", tConversionLabel(L"import", L"2026-12-15 10:00:00", 3));
}

TEST(EntryScriptActions, MultiPassConversionOfEntries) {
  if (tFindProgramOnPath(L"xsltproc").empty()) NOMYRA_SKIP_WITHOUT("xsltproc");
  ASSERT_TRUE(tLuaInit());
  tcServiceDoubles services;
  NoUser unattended;
  sectiontest::Termbase t;
  // The label is read back under this attribute name below, so the attribute is declared on the
  // entry element before the run.
  t.entry->AddAttribute(L"_ConvertedEntryMetadata");
  tcEntry* cat = t.Add({L"cat"}, {L"Katze"});
  tcEntry* dog = t.Add({L"dog"}, {L"Hund"});
  testsupport::TempDir dir;
  // Shows the format of a regex script: a comment line, an empty line, then pattern and
  // replacement separated by a tab. The pattern includes the attribute name and quotes, so it
  // matches only a whole term "cat".
  Write(dir.path() + "/Pass001/a.regex", "# cats become kittens\n\nTerm=\"cat\"\tTerm=\"kitten\"\n");
  Write(dir.path() + "/Pass002/1.xsl", kDropGerman);
  // gsub returns the new string and the number of replacements. Assigning to one local drops the
  // number, so main returns the XML alone.
  Write(dir.path() + "/Pass002/2.lua", "function main(xml) local s = xml:gsub('kitten', 'kitty') return s end");

  // Converted in place: neither the original nor the earlier passes kept.
  tcActionEntriesXSLTConv conv;
  conv.m_bKeepOriginal = conv.m_bKeepAllPasses = false;
  ASSERT_TRUE(tcActionEntriesXSLTConv::ReadPasses(dir.wpath(), conv.m_aPasses));
  conv.m_sLabel = L"run1";
  ASSERT_EQ(2u, conv.GetNumPasses());
  tDoStuff_Generic(t.doc.get(), {cat, dog}, &conv, nullptr, nullptr);
  EXPECT_TRUE(conv.m_sError.empty()) << conv.m_sError;
  EXPECT_TRUE(services.messages->shown.empty());
  // Traced for the first entry: pass 1 turns cat into kitten, the style sheet of pass 2 drops the
  // German term, leaving one child of two, and the Lua script of the same pass, run after it by
  // name, makes kitty. The dog entry matches neither replacement but loses its German term too.
  ASSERT_EQ(1u, cat->GetChildren().size());
  EXPECT_EQ(L"kitty", cat->GetChildren()[0]->GetAttributeS(t.enTerm));
  ASSERT_EQ(1u, dog->GetChildren().size());
  EXPECT_EQ(L"dog", dog->GetChildren()[0]->GetAttributeS(t.enTerm));
  EXPECT_EQ(L"run1", cat->GetAttributeSByName(L"_ConvertedEntryMetadata"));
  EXPECT_TRUE(cat->HasChanged());

  // A result that is not the entry's element, and a broken style sheet:
  // entries keep their content and the first error is shown once.
  struct tsBad {
    const char* file;
    const char* text;
    const wchar_t* error;
  } bad[] = {
      {"/bad1/x.lua", "function main(xml) return '<other/>' end", L"is not one <"},
      {"/bad2/x.xsl", "<xsl:stylesheet", L"x.xsl"},
  };
  for (const tsBad& b : bad) {
    // Messages pile up in the double, so they are cleared for the count below to cover this case
    // alone.
    services.messages->shown.clear();
    Write(dir.path() + b.file, b.text);
    // Takes the first five characters, "/bad1" or "/bad2", so folder names in the table must keep
    // that length. Reading from this subfolder keeps the good Pass001 and Pass002 beside it out of
    // the run.
    const std::string folder = std::string(b.file).substr(0, 5);
    tcActionEntriesXSLTConv failing;
    failing.m_bKeepOriginal = failing.m_bKeepAllPasses = false;
    ASSERT_TRUE(tcActionEntriesXSLTConv::ReadPasses(dir.wpath() + tFromUTF8(folder), failing.m_aPasses));
    const std::wstring before = cat->GenerateXMLChildren();
    tDoStuff_Generic(t.doc.get(), {cat, dog}, &failing, nullptr, nullptr);
    EXPECT_EQ(before, cat->GenerateXMLChildren()) << b.file;
    EXPECT_NE(std::wstring::npos, failing.m_sError.find(b.error)) << failing.m_sError;
    // Both entries fail, yet one message is expected.
    EXPECT_EQ(1u, services.messages->shown.size()) << b.file;
  }
}

// The settings KeepOriginal and KeepAllPasses: which results become new
// entries beside the original and which replace it. Two passes turn "cat"
// into "kitten", then "kitten" into "kitty".
TEST(EntryScriptActions, ConversionKeepsTheOriginalAndThePassesAsSet) {
  ASSERT_TRUE(tLuaInit());
  tcServiceDoubles services;
  NoUser unattended;
  testsupport::TempDir dir;
  Write(dir.path() + "/Pass001/a.regex", "Term=\"cat\"\tTerm=\"kitten\"\n");
  Write(dir.path() + "/Pass002/b.lua", "function main(xml) local s = xml:gsub('kitten', 'kitty') return s end");
  tcProperties prefs;
  // The three settings are created with their types up front; the loop then only changes the
  // values of the two switches.
  prefs.AddProperty(tTYPE_STRING, L"/Custom/XSLT", L"ScriptFolder", dir.wpath(), L"");
  prefs.AddProperty(tTYPE_BOOL, L"/Custom/XSLT", L"KeepOriginal", L"ON", L"");
  prefs.AddProperty(tTYPE_BOOL, L"/Custom/XSLT", L"KeepAllPasses", L"ON", L"");
  const struct {
    bool keepOriginal, keepAllPasses;
    // With both switches on, cat stays and kitten and kitty are added. With only the passes kept,
    // kitten becomes a new entry while the final kitty replaces the original's content, so the
    // section holds two entries, not three.
    std::vector<std::wstring> terms;  // of the section's entries, sorted
    std::wstring original;            // the original entry's term afterwards
  } cases[] = {
      {true, true, {L"cat", L"kitten", L"kitty"}, L"cat"},
      {true, false, {L"cat", L"kitty"}, L"cat"},
      {false, true, {L"kitten", L"kitty"}, L"kitty"},
      {false, false, {L"kitty"}, L"kitty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.keepOriginal) + std::to_string(c.keepAllPasses));
    sectiontest::Termbase t;
    t.entry->AddAttribute(L"_ConvertedEntryMetadata");
    tcEntry* cat = t.Add({L"cat"}, {L"Katze"});
    prefs.SetBool(L"/Custom/XSLT", L"KeepOriginal", c.keepOriginal);
    prefs.SetBool(L"/Custom/XSLT", L"KeepAllPasses", c.keepAllPasses);
    tcActionEntriesXSLTConv conv;
    // Here folder and switches come from the settings, unlike the tests that fill the action's
    // members directly.
    ASSERT_TRUE(conv.InitialConfigure(t.doc.get(), &prefs));
    conv.m_sLabel = L"run";
    tDoStuff_Generic(t.doc.get(), {cat}, &conv, nullptr, nullptr);
    EXPECT_TRUE(conv.m_sError.empty()) << conv.m_sError;
    std::vector<std::wstring> terms;
    tcEntry* labelled = nullptr;
    for (tcEntry* e : All(t.section)) {
      ASSERT_EQ(2u, e->GetChildren().size()) << "every result keeps the German term";
      terms.push_back(e->GetChildren()[0]->GetAttributeS(t.enTerm));
      // If several entries carried a label, the last in section order would be kept; the check
      // after the loop wants it to be the final result.
      if (!e->GetAttributeSByName(L"_ConvertedEntryMetadata").empty()) labelled = e;
    }
    std::sort(terms.begin(), terms.end());
    EXPECT_EQ(c.terms, terms);
    EXPECT_EQ(c.original, cat->GetChildren()[0]->GetAttributeS(t.enTerm));
    // The original entry remains in the section in each case, changed or not, so the new entries
    // are one fewer than the terms: two for the first case, none for the last.
    EXPECT_EQ(c.terms.size() - 1, conv.m_aMade.size());
    for (tcEntry* made : conv.m_aMade) EXPECT_TRUE(made->IsNew() && made->HasChanged() && !made->IsIncomplete());
    // The final result carries the label.
    ASSERT_NE(nullptr, labelled);
    EXPECT_EQ(L"kitty", labelled->GetChildren()[0]->GetAttributeS(t.enTerm));
  }
}

// A conversion changes entries the window shows: the document is marked
// changed, the list shows the new terms and the entries a conversion adds,
// and the views showing the selected entry are told to show it anew. A run
// over many entries lists the section anew at once instead of entry by
// entry.
TEST(EntryScriptActions, ConvertedEntriesAreShownAndTheDocumentMarkedChanged) {
  ASSERT_TRUE(tLuaInit());
  tcServiceDoubles services;
  NoUser unattended;
  testsupport::TempDir dir;
  // The second group takes optional digits, so that numbered terms match as well: cat0 becomes
  // "big cat0" in pass 1 and "small cat0" in pass 2.
  Write(dir.path() + "/Pass001/a.regex", "Term=\"(cat|dog)(\\d*)\"\tTerm=\"big \\1\\2\"\n");
  Write(dir.path() + "/Pass002/b.lua", "function main(xml) local s = xml:gsub('big ', 'small ') return s end");
  const struct {
    const char* what;
    // The cases convert 2 and 302 entries. They pin down that the small run updates row by row and
    // the large one rebuilds, not the number at which this changes.
    int extra;  // further entries converted with the two
    bool keepOriginal;
    std::vector<std::string> rows;  // the first rows, as listed
  } cases[] = {
      {"in place", 0, false, {"small cat", "small dog"}},
      {"beside the originals", 0, true, {"cat", "dog", "small cat", "small dog"}},
      {"in place, many", 300, false, {"small cat", "small cat0", "small cat1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sectiontest::Termbase t;
    tcEntry* cat = t.Add({L"cat"}, {L"Katze"});
    tcEntry* dog = t.Add({L"dog"}, {L"Hund"});
    std::vector<tcEntry*> scope = {cat, dog};
    for (int i = 0; i < c.extra; ++i) scope.push_back(t.Add({L"cat" + std::to_wstring(i)}, {}));
    tcSectionModel m(t.doc.get(), t.section);
    m.List().SetSortBy(t.enTerm);
    m.List().RebuildRows();
    m.FollowDocument();
    m.Selection().SelectEntry(cat->GetID(), false);
    std::vector<tcEntry*> told;
    m.EntryChanged.Connect([&](tcEntry* e) { told.push_back(e); });
    int rebuilt = 0;
    // Connected after the initial RebuildRows above, so the counter sees only rebuilds caused by
    // the conversion.
    m.List().RowsRebuilt.Connect([&] { ++rebuilt; });
    // Adding the entries may have marked the document already; clearing the mark here makes the
    // later check speak for the conversion alone.
    t.doc->SetDirty(false);

    tcActionEntriesXSLTConv conv;
    conv.m_bKeepOriginal = c.keepOriginal;
    conv.m_bKeepAllPasses = false;
    ASSERT_TRUE(tcActionEntriesXSLTConv::ReadPasses(dir.wpath(), conv.m_aPasses));
    tDoStuff_Generic(t.doc.get(), scope, &conv, cat, nullptr);
    // The list, the notifications and the selection are checked only after the idle work has run.
    m.DoIdleWork();
    ASSERT_TRUE(conv.m_sError.empty()) << conv.m_sError;
    EXPECT_TRUE(t.doc->IsDirty());
    std::vector<std::string> rows;
    for (int i = 0; i < m.List().NumRows() && rows.size() < c.rows.size(); ++i) rows.push_back(tToUTF8(m.List().Rows().GetRowValue(i)));
    EXPECT_EQ(rows, c.rows);
    // Covers the rows beyond those compared by text: 2 + 2 when the originals are kept, 302 + 0
    // for the large run.
    EXPECT_EQ(m.List().NumRows(), static_cast<int>(scope.size() + conv.m_aMade.size()));
    if (c.extra == 0) {
      // Told entry by entry: the selected entry's views show it anew.
      if (!c.keepOriginal) EXPECT_NE(std::find(told.begin(), told.end(), cat), told.end());
      EXPECT_EQ(rebuilt, 0);
    } else {
      EXPECT_EQ(rebuilt, 1);
      EXPECT_EQ(m.Selection().SelectedEntry(), cat) << "the selected entry is selected again";
    }
    m.StopFollowing();
  }
}

// The folder the user chose for a conversion is the conversion folder from
// then on: the next run takes it without asking.
TEST(EntryScriptActions, TheChosenConversionFolderIsRemembered) {
  tcServiceDoubles services;
  sectiontest::Dict d({L"apple"});
  testsupport::TempDir dir;
  Write(dir.path() + "/a.lua", "function main(xml) return xml end");
  tcProperties prefs;
  prefs.AddProperty(tTYPE_STRING, L"/Custom/XSLT", L"ScriptFolder", L"", L"");
  // One folder is queued as the answer, and no unattended mode is set, because the first run has
  // to ask.
  services.files->answers = {dir.wpath()};
  services.messages->answer = wxYES;
  tcActionEntriesXSLTConv first;
  ASSERT_TRUE(first.InitialConfigure(d.doc.get(), &prefs));
  ASSERT_EQ(services.files->titles.size(), 1u);
  EXPECT_EQ(prefs.GetValue(L"/Custom/XSLT", L"ScriptFolder", L""), dir.wpath());
  tcActionEntriesXSLTConv second;
  ASSERT_TRUE(second.InitialConfigure(d.doc.get(), &prefs));
  // The count of file dialogs is still 1 after the second configuration, so its folder came from
  // the settings the first one wrote.
  EXPECT_EQ(services.files->titles.size(), 1u) << "asked for the folder again";
  EXPECT_EQ(second.m_sFolder, dir.wpath());
}

TEST(EntryScriptActions, ConversionCommandAsksForItsLabel) {
  tcServiceDoubles services;
  sectiontest::Dict d({L"apple"});
  // Supplies just what the command needs from a window: document, section and entries. Filtered
  // and unfiltered lists are the same here.
  struct Window : tsQuietActionWindow {
    sectiontest::Dict& d;
    explicit Window(sectiontest::Dict& dict) : d(dict) {}
    tcDocument* GetDocument() const override { return d.doc.get(); }
    tcNode* GetActionSection() const override { return d.section; }
    void GetEntriesAll(std::vector<tcEntry*>& out) const override { out = All(d.section); }
    void GetEntriesFiltered(std::vector<tcEntry*>& out) const override { out = All(d.section); }
  } w(d);
  // Cancelling the label stops the command before anything else is asked.
  EXPECT_FALSE(tApplyActionToEntries({L"XMLtoXMLMultipass", L"all"}, &w, {&w}));
  // No text answer has been set in the double yet, which acts as a cancelled prompt.
  ASSERT_EQ(1u, services.messages->asked.size());
  EXPECT_EQ(0u, services.messages->asked[0].text.find(L"Enter optional internal-use descriptive label"));
  EXPECT_TRUE(services.files->titles.empty());
  // A label, then a cancelled folder choice: the command goes on, nothing runs.
  services.messages->textAnswer.reset(new std::wstring(L"mine"));
  EXPECT_TRUE(tApplyActionToEntries({L"XMLtoXMLMultipass", L"all"}, &w, {&w}));
  // Dialog titles are recorded even when no answer is queued, so the cancelled folder choice still
  // counts as one.
  EXPECT_EQ(1u, services.files->titles.size());
}

TEST(EntryScriptActions, LuaEntryRunVisitsShownEntriesAndClearsTheGlobals) {
  ASSERT_TRUE(tLuaInit());
  tcServiceDoubles services;
  NoUser unattended;
  sectiontest::Dict d({L"apple", L"bear", L"cat"});
  testsupport::TempDir dir;
  const std::string script = dir.path() + "/seen.lua";
  // Fails on its first call only: the other entries still run.
  testsupport::WriteFile(script, "function main() if gCurrentEntry == nil then error('no entry') end "
                                 "seen = seen + 1 if seen == 1 then error('no bears') end end");
  // Needed before the run: the script adds to seen without a default, and arithmetic on nil would
  // be an error.
  Eval(L"seen = 0");
  std::wstring error;
  // Empty path: nothing runs, the globals stay.
  tcEntry* marker = d.section->GetEntry(0);
  // A non-null marker makes both outcomes visible: it must survive the call with an empty path and
  // be gone after the real run.
  gCurrentEntry = marker;
  EXPECT_EQ(0, tLuaEntryRun(d.doc.get(), L"", [](const tcLanguage*, const tcEntry*) { return true; }, error));
  EXPECT_EQ(marker, gCurrentEntry);
  const int runs = tLuaEntryRun(
      d.doc.get(), tFromUTF8(script),
      [](const tcLanguage*, const tcEntry* e) { return e->GetLemmaSignL() != L"apple"; }, error);
  // apple is filtered out. bear raises seen to 1 and fails, cat raises it to 2 and succeeds: one
  // completed run, two calls. Unlike the batch action above, an error does not end the run here.
  EXPECT_EQ(1, runs);
  EXPECT_EQ(L"2", Eval(L"return tostring(seen)"));
  EXPECT_NE(std::wstring::npos, error.find(L"no bears"));
  // The global held the marker before the run, so null shows that it is cleared at the end, not
  // set back to its earlier value.
  EXPECT_EQ(nullptr, gCurrentEntry);
  EXPECT_EQ(nullptr, gCurrentNode);
  // The error reaches the caller through the string argument alone; showing it is left to the
  // caller.
  EXPECT_TRUE(services.messages->shown.empty());
}
