// The text tools (rule files, XML regex replace, hexadecimal references,
// re-parse, bulk rename), attribute-to-text conversion and the cache reset.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include <wx/dir.h>
#include <wx/filename.h>

#include "ToolsFixture.h"
#include "fendcore/base/Files.h"
#include "fendcore/model/Users.h"
#include "support/TestReporter.h"
#include "support/TestSupport.h"
#include "tools/CacheReset.h"
#include "tools/ConvertAttribute.h"
#include "tools/CopyField.h"
#include "tools/TextNodeTools.h"
#include "tools/ToolCommon.h"

namespace {

class TextToolsTest : public ToolsFixture {};

TEST_F(TextToolsTest, RuleFileLines) {
  std::vector<tsXMLRegexRule> rules = tParseXMLRegexRules({L"# note", L"", L"abc_xyz", L"#!exit", L"def_uvw"});
  ASSERT_EQ(rules.size(), 1u);
  EXPECT_EQ(rules[0].pattern, L"abc");
  EXPECT_EQ(rules[0].replacement, L"xyz");
  rules = tParseXMLRegexRules({L"a_b_c", L"_empty pattern", L"nounderscore"});
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules[0].pattern, L"a");
  EXPECT_EQ(rules[0].replacement, L"b_c");
  EXPECT_EQ(rules[1].pattern, L"nounderscore");
}

TEST_F(TextToolsTest, RegexRulesRebuildTheEntryOnce) {
  tcEntry* e = EntryWithTEs(L"w", {L"cat", L"dog"});
  const uint32_t senseID = e->GetChild(0)->GetID();
  EXPECT_TRUE(tApplyXMLRegexRules(&doc, e, tParseXMLRegexRules({L"cat_kitten", L"dog_puppy"})));
  EXPECT_EQ(TEs(e), (std::vector<std::wstring>{L"kitten", L"puppy"}));
  EXPECT_EQ(e->GetChild(0)->GetID(), senseID);
  EXPECT_TRUE(e->HasChanged());

  tcEntry* same = EntryWithTEs(L"v", {L"x"});
  EXPECT_FALSE(tApplyXMLRegexRules(&doc, same, tParseXMLRegexRules({L"nothing here_y"})));
  EXPECT_FALSE(same->HasChanged());
}

TEST_F(TextToolsTest, EndlessRuleStopsAfterTwoHundredPasses) {
  tcEntry* e = EntryWithTEs(L"w", {L"a"});
  {
    tcToolWarnings warnings;
    tApplyXMLRegexRules(&doc, e, tParseXMLRegexRules({L"TE=\"a_TE=\"aa"}), &warnings);
    ASSERT_EQ(1u, warnings.Texts().size());
    EXPECT_EQ(L"Possible infinite replacement broken (TE=\"a=>TE=\"aa)", warnings.Texts()[0]);
    EXPECT_TRUE(Warnings().empty()) << "told when the run ends, not at once";
  }
  EXPECT_TRUE(WarnedAbout(L"Possible infinite replacement broken (TE=\"a=>TE=\"aa)")) << "told at the run's end";
  EXPECT_EQ(TEs(e)[0], std::wstring(201, L'a'));
}

// A refused entry is left alone, and the run's warnings say which one and
// why: who holds it where another user has it checked out.
TEST_F(TextToolsTest, RefusedEntryIsLeftAloneAndTold) {
  struct tcHeldIO : tcIO {
    const tcNode* held = nullptr;
    void GetCheckoutStatus(tcNode* node, tcCheckout& status) override {
      status = tcCheckout();
      if (node == held) {
        status.nStatus = CHECKOUT_OTHER;
        status.sUser = L"anna";
      }
    }
  } heldIO;
  tcEntry* e = EntryWithTEs(L"w", {L"cat", L"&#x263A;"});
  tcEntry* held = EntryWithTEs(L"v", {L"cat"});
  heldIO.held = held;
  controller->refuse = {e, held};
  controller->SetIO(&heldIO);
  {
    tcToolWarnings left;
    EXPECT_FALSE(tApplyXMLRegexRules(&doc, e, tParseXMLRegexRules({L"cat_dog"}), &left));
    EXPECT_FALSE(tApplyXMLRegexRules(&doc, held, tParseXMLRegexRules({L"cat_dog"}), &left));
    EXPECT_EQ(tHexEntityCollapseNode(&doc, doc.GetDocumentRoot(), &left), 0);
    EXPECT_EQ(left.Texts(), (std::vector<std::wstring>{
                                L"\u201Cw\u201D was left unchanged: it could not be checked out.",
                                L"\u201Cv\u201D was left unchanged: it is checked out by anna.",
                                L"\u201Cw\u201D was left unchanged: it could not be checked out."}));
  }
  controller->SetIO(&io);
  EXPECT_EQ(TEs(e), (std::vector<std::wstring>{L"cat", L"&#x263A;"}));
  EXPECT_EQ(TEs(held), std::vector<std::wstring>{L"cat"});
  // Told once, when the run ends.
  ASSERT_EQ(services->messages->shown.size(), 1u);
  EXPECT_NE(services->messages->Texts()[0].find(L"checked out by anna"), std::wstring::npos);
}

// Attribute-to-text tells the entries it left in one warning.
TEST_F(TextToolsTest, ConvertAttributeTellsTheEntriesLeft) {
  tcEntry* e = EntryWithTEs(L"w", {L"cat"});
  tcEntry* free = EntryWithTEs(L"v", {L"dog"});
  controller->refuse = {e};
  tEnsureElementAllowsPCDATA(te);
  EXPECT_EQ(tConvertAttributeInEntries(&doc, {e, free}, te, teAttr), 1);
  EXPECT_EQ(TEs(e), std::vector<std::wstring>{L"cat"});
  ASSERT_EQ(services->messages->shown.size(), 1u);
  EXPECT_EQ(services->messages->Texts()[0], L"\u201Cw\u201D was left unchanged: it could not be checked out.");
}

TEST_F(TextToolsTest, HexReferencesInTextAttributesAndTextNodes) {
  tcEntry* e = EntryWithTEs(L"w", {L"&#x263A;", L"&#x263a; and &#x41;"});
  tcNode* notes = Add(e, doc.GetDTD()->FindElementByName(L"Notes"));
  notes->AddChildLast(doc.AllocateTextNodeWithValue(L"x&#x42;"));
  tcEntry* plain = EntryWithTEs(L"v", {L"plain"});
  EXPECT_EQ(tHexEntityCollapseNode(&doc, doc.GetDocumentRoot()), 1);
  EXPECT_EQ(TEs(e), (std::vector<std::wstring>{L"\u263A", L"\u263A and A"}));
  EXPECT_EQ(notes->GetText(), L"xB");
  EXPECT_TRUE(e->HasChanged());
  EXPECT_FALSE(plain->HasChanged());
}

// Markup a rule or a re-parse would make into an entry inside an entry has
// no place there: the entry is left as it was, and the run's warnings say
// which and why.
TEST_F(TextToolsTest, MarkupOfAnEntryInsideAnEntryLeavesItUnchanged) {
  const std::wstring inner = L"<" + doc.GetDTD()->FindElementByID(4)->GetName() + L" LemmaSign=\"inner\"/>";
  const struct {
    const char* what;
    std::function<void(tcEntry*, tcToolWarnings&)> run;
  } cases[] = {
      {"a rule", [&](tcEntry* e, tcToolWarnings& left) {
         // The term's end tag gets an entry after it (and the term another text).
         const std::wstring end = L"></" + te->GetName() + L">";
         const std::wstring rule = L"\"cat\"" + end + L"_\"cow\"" + end + inner;
         EXPECT_FALSE(tApplyXMLRegexRules(&doc, e, tParseXMLRegexRules({rule}), &left));
       }},
      {"the re-parse", [&](tcEntry* e, tcToolWarnings& left) {
         tcNode* notes = Add(e, doc.GetDTD()->FindElementByName(L"Notes"));
         notes->AddChildLast(doc.AllocateTextNodeWithValue(L"see " + inner));
         tParseTextNodes(&doc, e, &left);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tcEntry* e = EntryWithTEs(L"w", {L"cat"});
    tcToolWarnings left;
    c.run(e, left);
    std::vector<tcNode*> below;
    e->GetAllDescendants(below);
    for (const tcNode* n : below) EXPECT_FALSE(n->IsKindOfClass(NODE_ENTRY)) << "no entry inside the entry";
    EXPECT_EQ(TEs(e), std::vector<std::wstring>{L"cat"});
    EXPECT_EQ(1u, left.Texts().size());
    if (!left.Texts().empty())
      EXPECT_EQ(0u, left.Texts()[0].find(L"\u201Cw\u201D was left unchanged: ")) << tToUTF8(left.Texts()[0]);
  }
}

// The rules run over an entry's whole XML, so an entry holding a value of
// a field the user may not see is not run through them: a backreference
// would copy the value into a field he sees, and a rule's match alone would
// tell something of it. It is left as it was, and the run says so; an entry
// without such a value is run as before, and who may see the field gets
// what he got before.
TEST_F(TextToolsTest, AnEntryHoldingAFieldTheUserMayNotSeeIsNotRunThroughTheRules) {
  tcAttribute* secret = sense->AddAttribute(L"Secret");
  const std::wstring left =
      L"\u201Cw\u201D was left unchanged: it holds fields your user account may not see, so the rules were not run "
      L"over it.";
  const struct {
    const char* what;
    const wchar_t* rule;
    const wchar_t* seen;     // the term after the run for one who may see the field
    const wchar_t* without;  // the term of an entry without the field's value, for anyone
  } cases[] = {
      {"a backreference", L"Secret=\"([a-z]*)\"(.*)TE=\"x\"_Secret=\"\\1\"\\2TE=\"\\1\"", L"hush", L"x"},
      {"a match of its value", L"Secret=\"hush\"(.*)TE=\"x\"_Secret=\"hush\"\\1TE=\"found\"", L"found", L"x"},
      {"a rule of the terms only", L"TE=\"x\"_TE=\"y\"", L"y", L"y"},
  };
  for (const auto who : testsupport::kFieldViewers) {
    const bool hidden = who == testsupport::teFieldViewer::MayNotSeeIt;
    for (const auto& c : cases) {
      SCOPED_TRACE(tToUTF8(testsupport::FieldViewerName(who)) + ", " + c.what);
      testsupport::LogOnAsFieldViewer(doc, testsupport::teFieldViewer::NoUsers, 0, 0);
      tcEntry* e = EntryWithTEs(L"w", {L"x"});
      e->GetChild(0)->SetAttributeS(secret, L"hush");
      tcEntry* without = EntryWithTEs(L"v", {L"x"});
      testsupport::LogOnAsFieldViewer(doc, who, sense->GetID(), secret->GetID());
      const std::vector<tsXMLRegexRule> rules = tParseXMLRegexRules({c.rule});
      tcToolWarnings told;
      EXPECT_EQ(!hidden, tApplyXMLRegexRules(&doc, e, rules, &told));
      tApplyXMLRegexRules(&doc, without, rules, &told);
      EXPECT_EQ(TEs(e), std::vector<std::wstring>{hidden ? L"x" : c.seen});
      EXPECT_EQ(e->GetChild(0)->GetAttributeS(secret), L"hush");
      EXPECT_EQ(TEs(without), std::vector<std::wstring>{c.without});
      EXPECT_EQ(told.Texts(), hidden ? std::vector<std::wstring>{left} : std::vector<std::wstring>{});
    }
  }
  testsupport::LogOnAsFieldViewer(doc, testsupport::teFieldViewer::NoUsers, 0, 0);
}

// The run over the document tells first how many entries it left for the
// fields they hold, then names them.
TEST_F(TextToolsTest, TheXMLRegexRunCountsTheEntriesItLeftForTheirHiddenFields) {
  tcAttribute* secret = sense->AddAttribute(L"Secret");
  std::vector<tcEntry*> held;
  for (const wchar_t* hw : {L"a", L"b"}) {
    held.push_back(EntryWithTEs(hw, {L"x"}));
    held.back()->GetChild(0)->SetAttributeS(secret, L"hush");
  }
  tcEntry* free = EntryWithTEs(L"c", {L"x"});
  const testsupport::TempDir dir;
  std::ofstream(dir.file("rules.txt")) << "TE=\"x\"_TE=\"y\"\n";
  testsupport::LogOnAsFieldViewer(doc, testsupport::teFieldViewer::MayNotSeeIt, sense->GetID(), secret->GetID());
  services->files->answers.push_back(tFromUTF8(dir.file("rules.txt")));
  Tools_XMLRegexReplace(&doc, false);
  testsupport::LogOnAsFieldViewer(doc, testsupport::teFieldViewer::NoUsers, 0, 0);
  for (const tcEntry* e : held) EXPECT_EQ(TEs(e), std::vector<std::wstring>{L"x"});
  EXPECT_EQ(TEs(free), std::vector<std::wstring>{L"y"});
  ASSERT_EQ(services->messages->shown.size(), 1u);
  const std::wstring why = L" was left unchanged: it holds fields your user account may not see, so the rules were "
                           L"not run over it.";
  EXPECT_EQ(services->messages->Texts()[0],
            L"2 entries were left unchanged: they hold fields your user account may not see, so the rules were not "
            L"run over them.\n\u201Ca\u201D" + why + L"\n\u201Cb\u201D" + why);
}

// A field the user may see but not edit is left as it was by every tool
// that writes fields, as the attributes pane leaves it, and the run's
// warnings name the entry and the field; with the right the same run
// changes it and says nothing.
TEST_F(TextToolsTest, ToolsLeaveAFieldTheUserMayNotEdit) {
  const std::wstring because = L"the change would alter the field TE/TE, which your user account may not edit.";
  const std::wstring fieldLeft = L"\u201Cw\u201D: the field TE/TE was left as it was, as your user account may not edit it.";
  const struct {
    const char* what;
    std::wstring value;  // the term's value before the run
    std::function<void(tcEntry*, tcToolWarnings&)> run;
    std::vector<std::wstring> edited;  // the terms after a run with the right
    std::wstring told;                 // the warning without it
  } cases[] = {
      {"a rule", L"cat",
       [&](tcEntry* e, tcToolWarnings& left) {
         tApplyXMLRegexRules(&doc, e, tParseXMLRegexRules({L"TE=\"cat\"_TE=\"dog\""}), &left);
       },
       {L"dog"}, L"\u201Cw\u201D was left unchanged: " + because},
      {"the re-parse of a text", L"cat",
       [&](tcEntry* e, tcToolWarnings& left) {
         tEnsureElementAllowsPCDATA(sense);
         e->GetChild(0)->AddChildLast(doc.AllocateTextNodeWithValue(L"<TE TE=\"dog\"/>"));
         tParseTextNodes(&doc, e, &left);
       },
       {L"cat", L"dog"}, L"\u201Cw\u201D was left unchanged: " + because},
      {"the hexadecimal references", L"&#x41;",
       [&](tcEntry*, tcToolWarnings& left) { tHexEntityCollapseNode(&doc, doc.GetDocumentRoot(), &left); }, {L"A"},
       fieldLeft},
      {"the field made text", L"cat",
       [&](tcEntry* e, tcToolWarnings&) {
         tEnsureElementAllowsPCDATA(te);
         tConvertAttributeInEntries(&doc, {e}, te, teAttr);
       },
       {L""}, fieldLeft},
      {"a copied field", L"",
       [&](tcEntry* e, tcToolWarnings& left) {
         tCopyField(&doc, e, e, te, teAttr, {L"@LemmaSign"}, L"", L"", L"", false, false, &left);
       },
       {L"w"}, fieldLeft},
  };
  for (const auto& c : cases) {
    for (const bool mayEdit : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (mayEdit ? ", an editor of the field" : ", a reader of the field"));
      for (tcEntry* old : section->FindEntries(L"w")) doc.DeleteTree(old);
      tcEntry* e = EntryWithTEs(L"w", {c.value});
      e->ClearEditedFlags();
      services->messages->shown.clear();
      testsupport::LogOnWithFieldRights(
          doc, mayEdit ? L"editor" : L"reader",
          mayEdit ? std::vector<testsupport::tsFieldRight>{}
                  : std::vector<testsupport::tsFieldRight>{{te->GetID(), teAttr->GetID(), ATTRRIGHT_SHOW}});
      std::vector<std::wstring> warnings;
      {
        tcToolWarnings left;
        c.run(e, left);
        warnings = left.Texts();
      }
      doc.GetUserManager()->Logoff();
      doc.GetUserManager()->SetEnabled(false);
      // Warnings a run raises itself reach the user when it ends.
      for (const auto& shown : services->messages->shown) warnings.push_back(shown.text);
      if (mayEdit) {
        EXPECT_EQ(TEs(e), c.edited);
        EXPECT_TRUE(warnings.empty()) << tToUTF8(warnings.front());
        continue;
      }
      EXPECT_EQ(TEs(e), std::vector<std::wstring>{c.value});
      EXPECT_FALSE(e->HasChanged() && TEs(e) != std::vector<std::wstring>{c.value});
      EXPECT_FALSE(warnings.empty());
      if (!warnings.empty()) EXPECT_NE(std::wstring::npos, warnings[0].find(c.told)) << tToUTF8(warnings[0]);
    }
  }
}

TEST_F(TextToolsTest, ReparseTurnsInlineTagsIntoNodes) {
  tcEntry* e = AddEntry(L"w");
  tcNode* notes = Add(e, doc.GetDTD()->FindElementByName(L"Notes"));
  notes->AddChildLast(doc.AllocateTextNodeWithValue(L"see <Notes>inner</Notes> here"));
  tParseAllTextNodes(&doc);
  ASSERT_EQ(notes->GetNumChildren(), 3);
  EXPECT_EQ(notes->GetChild(1)->GetElementName(), L"Notes");
  EXPECT_EQ(notes->GetChild(1)->GetText(), L"inner");
  EXPECT_TRUE(e->HasChanged());
}

TEST_F(TextToolsTest, BulkRenameAllOrNothing) {
  host.answerForm = [](tsToolForm& f) {
    f.fields[0].value = L"TE=Translation\nTE/@TE=Text";
    return true;
  };
  tToolBulkElemAndAttrRename(&doc);
  EXPECT_EQ(te->GetName(), L"Translation");
  EXPECT_EQ(teAttr->GetName(), L"Text");
  host.answerForm = [](tsToolForm& f) {
    f.fields[0].value = L"Translation=TE\nbad line";
    return true;
  };
  tToolBulkElemAndAttrRename(&doc);
  EXPECT_EQ(te->GetName(), L"Translation");
  EXPECT_EQ(services->messages->Texts().back().find(L"Nothing was renamed: "), 0u);
}

TEST_F(TextToolsTest, ConvertAttributeToText) {
  tcEntry* e = EntryWithTEs(L"w", {L"one", L""});
  tcNode* filled = e->GetChild(0)->GetChild(0);
  filled->AddChildLast(doc.AllocateTextNodeWithValue(L"old "));
  tcEntry* none = AddEntry(L"v");
  tConvertAttributeToPCDATA(&doc);
  EXPECT_TRUE(te->AllowsPCDATA());
  EXPECT_EQ(filled->GetText(), L"old one");
  EXPECT_EQ(TEs(e), (std::vector<std::wstring>{L"", L""}));
  EXPECT_EQ(e->GetChild(0)->GetChild(1)->GetNumChildren(), 0);
  EXPECT_TRUE(e->HasChanged());
  EXPECT_FALSE(none->HasChanged());

  store.SetString(L"/ConvertAttributeToPCData", L"Attribute", L"TE;Other");
  tConvertAttributeToPCDATA(&doc);
  EXPECT_EQ(services->messages->Texts().back(), L"Attribute not found, cannot proceed");
}

TEST_F(TextToolsTest, CacheResetRemovesOnlyCacheFolders) {
  testsupport::TempDir local, root;
  for (const char* name : {"_ODBCCache_", "ODBCCache64__", "Other"}) {
    wxFileName::Mkdir(wxString(local.file(name)), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    testsupport::WriteFile(local.file(name) + "/x.dat", "x");
  }
  const std::vector<std::wstring> folders = tCacheFolders(local.wpath(), root.wpath());
  ASSERT_EQ(folders.size(), 3u);
  EXPECT_EQ(folders[0], local.wpath() + L"/_ODBCCache_");
  EXPECT_EQ(folders[1], local.wpath() + L"/ODBCCache64__");
  EXPECT_EQ(folders[2], root.wpath() + L"/ODBCCache64__");
  EXPECT_EQ(tCacheFolders(local.wpath(), L"")[2], folders[1]);
  EXPECT_EQ(tCacheFolders(local.wpath(), L"/no/such/folder").size(), 2u);
  EXPECT_EQ(tResetCacheFolders(local.wpath(), L""), 2);
  EXPECT_FALSE(wxDir::Exists(wxString(local.file("_ODBCCache_"))));
  EXPECT_FALSE(wxDir::Exists(wxString(local.file("ODBCCache64__"))));
  EXPECT_TRUE(wxDir::Exists(wxString(local.file("Other"))));
  EXPECT_EQ(tResetCacheFolders(local.wpath(), root.wpath()), 0);

  // A cache file another copy has open (its lock on it) keeps its folder,
  // and the user is told; once it is closed the folder goes.
  const std::string held = local.file("ODBCCache64__") + "/source_12345678/terms_zv_.h5";
  wxFileName::Mkdir(wxString(local.file("ODBCCache64__/source_12345678")), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
  testsupport::WriteFile(held, "a cache");
  const int other = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(0, ::flock(other, LOCK_SH));
  EXPECT_EQ(tResetCacheFolders(local.wpath(), L""), 0);
  EXPECT_EQ("a cache", testsupport::ReadFile(held));
  EXPECT_EQ(services->messages->Texts().back(),
            L"The cache folder " + local.wpath() + L"/ODBCCache64__ was not removed: another copy of Nomyra has its "
            L"cache file " + tFromUTF8(held) + L" open. Close the database document there, then reset the cache again.");
  ::close(other);
  EXPECT_EQ(tResetCacheFolders(local.wpath(), L""), 1);
  EXPECT_FALSE(wxDir::Exists(wxString(local.file("ODBCCache64__"))));

  // Refused while a document is open; without one it runs unasked.
  tApp()->SetNoUserInteraction(false);
  Tools_ResetCaches(&doc);
  EXPECT_EQ(services->messages->Texts().back(), L"Please save your changes and close the document before proceeding.");
  EXPECT_TRUE(services->messages->asked.empty());
  // The run from the menu ends without a word, whether it removed caches
  // or found none.
  tApp()->SetNoUserInteraction(true);
  testsupport::ScopedEnv caches("NOMYRA_USER_CACHE_DIR", local.path());
  store.SetString(L"/ODBC", L"CachePath", L"");
  wxFileName::Mkdir(wxString(local.file("ODBCCache64__/source_12345678")), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
  testsupport::WriteFile(local.file("ODBCCache64__/source_12345678/terms_zv_.h5"), "a cache");
  const size_t told = services->messages->Texts().size();
  for (const char* run : {"caches there", "no cache left"}) {
    SCOPED_TRACE(run);
    Tools_ResetCaches(nullptr);
    EXPECT_FALSE(wxDir::Exists(wxString(local.file("ODBCCache64__"))));
    EXPECT_EQ(told, services->messages->Texts().size());
    EXPECT_TRUE(services->messages->asked.empty());
  }
}

// Reset cache removes the cache's own files only: it follows no link out
// of a cache folder, nor a cache folder that is a link, and what a link
// leads to survives whole; the link stays, and so does the folder that
// holds it, and the user is told.
TEST_F(TextToolsTest, CacheResetFollowsNoLink) {
  testsupport::TempDir local, mine;
  const std::string cache = local.file("ODBCCache64__");
  wxFileName::Mkdir(wxString(cache + "/source_12345678"), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
  wxFileName::Mkdir(wxString(mine.file("sub")), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
  testsupport::WriteFile(cache + "/source_12345678/terms_zv_.h5", "a cache");
  testsupport::WriteFile(cache + "/source_12345678/terms_zv_.h5.compacting", "half a cache");
  const std::vector<std::string> others = {mine.file("notes.txt"), mine.file("sub/draft.tbx"),
                                           mine.file("terms_zv_.h5")};
  for (const std::string& f : others) testsupport::WriteFile(f, "the user's " + f);
  // A source folder that is a link to the user's folder, a file link to
  // one of its files, in a folder of the cache's too.
  ASSERT_EQ(0, ::symlink(mine.path().c_str(), (cache + "/source_87654321").c_str()));
  ASSERT_EQ(0, ::symlink(others[0].c_str(), (cache + "/source_12345678/other_aa_.h5").c_str()));
  const size_t before = services->messages->Texts().size();
  EXPECT_EQ(tResetCacheFolders(local.wpath(), L""), 0);
  EXPECT_EQ(services->messages->Texts().size(), before + 1) << "told once, though the folder is tried twice";
  for (const std::string& f : others) EXPECT_EQ("the user's " + f, testsupport::ReadFile(f)) << f;
  EXPECT_FALSE(wxFileExists(wxString(cache + "/source_12345678/terms_zv_.h5")));
  EXPECT_FALSE(wxFileExists(wxString(cache + "/source_12345678/terms_zv_.h5.compacting")));
  struct stat st;
  EXPECT_EQ(0, ::lstat((cache + "/source_87654321").c_str(), &st)) << "the link stays";
  const std::wstring told = services->messages->Texts().back();
  EXPECT_EQ(0u, told.find(L"The cache files in " + local.wpath() + L"/ODBCCache64__ were removed, but not the "
                          L"folder: it holds the link ")) << tToUTF8(told);
  EXPECT_NE(std::wstring::npos, told.find(L", which was left in place with what it leads to."));

  // The cache folder itself a link to the user's folder: nothing there goes.
  testsupport::TempDir other;
  ASSERT_EQ(0, ::symlink(mine.path().c_str(), other.file("ODBCCache64__").c_str()));
  EXPECT_EQ(tResetCacheFolders(other.wpath(), L""), 0);
  for (const std::string& f : others) EXPECT_EQ("the user's " + f, testsupport::ReadFile(f)) << f;
  EXPECT_EQ(0, ::lstat(other.file("ODBCCache64__").c_str(), &st));
  EXPECT_EQ(services->messages->Texts().back(),
            L"The cache folder " + other.wpath() + L"/ODBCCache64__ was not removed: it is a link to another folder, "
            L"and nothing there is removed through it. Remove the link, or the cache files where it leads, yourself.");
}

// With two documents open, the tools tell and ask through the reporter of
// the document of the window they act on (its IO's), not the other one's
// nor the windows'.
TEST_F(TextToolsTest, ToolsReportToTheReporterOfTheSelectedWindowsDocument) {
  tcDocument other;
  other.CreateDefaultPlovDTD();
  ASSERT_TRUE(other.CreateDoc(L"Other"));
  tcIO otherIO;
  otherIO.AttachDoc(&other);
  auto otherController = std::make_unique<tcCheckoutController>(&other);
  otherController->SetIO(&otherIO);
  tcTestReporter toldHere, toldThere;
  io.SetReporter(&toldHere);
  otherIO.SetReporter(&toldThere);
  const struct {
    const char* what;
    tcDocument* shown;
    tcTestReporter* told;
    tcTestReporter* notTold;
  } cases[] = {
      {"this document's window", &doc, &toldHere, &toldThere},
      {"the other document's window", &other, &toldThere, &toldHere},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host.window.doc = c.shown;
    const size_t before = c.told->Reports().size(), notBefore = c.notTold->Reports().size();
    EXPECT_EQ(&tToolReporter(), c.told);
    tToolMessage(teReportSeverity::Warning, L"told");
    EXPECT_EQ(c.told->Texts(teReportSeverity::Warning).back(), L"told");
    EXPECT_EQ(c.told->Reports().size(), before + 1);
    EXPECT_EQ(c.notTold->Reports().size(), notBefore);
  }
  EXPECT_TRUE(services->messages->shown.empty());
  host.window.doc = nullptr;
  io.SetReporter(nullptr);
  otherIO.SetReporter(nullptr);
  otherController.reset();
  otherIO.DetachDoc();
}

}  // namespace
