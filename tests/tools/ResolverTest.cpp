// The cross-reference resolver: field lists, text and ID modes, types,
// homonyms, skips and splits, the plain-element target and a whole
// unattended run with its report.
#include <cstdio>
#include <fstream>
#include <sstream>

#include <wx/datetime.h>
#include <wx/dir.h>
#include <wx/filefn.h>

#include "ToolsFixture.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/DTDEdit.h"
#include "fendcore/model/References.h"
#include "fendcore/model/Users.h"
#include "support/TestSupport.h"
#include "tools/CrossRefResolver.h"

namespace {

class ResolverTest : public ToolsFixture {
 protected:
  void SetUp() override {
    ToolsFixture::SetUp();
    xr = AddElement(&doc, L"xr", NODE_NODE, 0, 0, false, nullptr);
    target = AddElementAttribute(&doc, xr, L"target", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, 0, 0, false, true);
    AddElementChild(&doc, sense, xr, CHILD_ZEROORMORE, 0);
    for (const wchar_t* name : {L"e", L"f", L"se1"}) {
      tcElement* el = AddElement(&doc, name, NODE_NODE, 0, 0, false, nullptr);
      AddElementAttribute(&doc, el, L"xrid", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, 0, 0, false, true);
    }
  }
  // The fourteen settings, in form order.
  std::vector<std::wstring> Values(std::initializer_list<std::pair<int, std::wstring>> set) {
    std::vector<std::wstring> v(14);
    v[0] = L"xr";
    v[1] = L"target";
    for (const auto& p : set) v[p.first] = p.second;
    return v;
  }
  // An entry holding one xr with the reference text.
  tcNode* Source(const std::wstring& hw, const std::wstring& text) {
    tcEntry* e = AddEntry(hw);
    tcNode* n = Add(Add(e, sense), xr);
    n->SetAttributeS(target, text);
    return n;
  }
  std::vector<tcEntry*> Targets(const tcNode* n, int child = 0) {
    std::vector<tcEntry*> out;
    const tcReferences* r = child < n->GetNumChildren() ? tNodeCast<const tcReferences>(n->GetChild(child)) : nullptr;
    for (int i = 0; r && i < r->GetNumRefEntries(); ++i) out.push_back(r->GetRefEntry(i));
    return out;
  }
  tsResolverCounts Run(const std::vector<std::wstring>& v) {
    tsResolverCounts c;
    EXPECT_TRUE(tResolveReferences(&doc, v, nullptr, c));
    return c;
  }

  tcElement* xr = nullptr;
  tcAttribute* target = nullptr;
};

TEST_F(ResolverTest, FieldListsNameAttributesOnceAndElementContent) {
  std::vector<tsToolFieldRef> f;
  tGetFieldListFromStr(&doc, f, L"e/xrid;f/xrid;e/xrid;se1/;se1/;se1;nope/xrid;e/nope;a/b/c");
  tcDTD* dtd = doc.GetDTD();
  ASSERT_EQ(f.size(), 4u);
  EXPECT_EQ(f[0].element, dtd->FindElementByName(L"e"));
  EXPECT_EQ(f[1].element, dtd->FindElementByName(L"f"));
  // "se1/" is the element's content, kept each time it is named; "se1" is nothing.
  EXPECT_EQ(f[2].element, dtd->FindElementByName(L"se1"));
  EXPECT_EQ(f[2].attribute, nullptr);
  EXPECT_EQ(f[3].element, f[2].element);
}

TEST_F(ResolverTest, HeadwordModeHomonymsTypesAndCounts) {
  tcEntry* cat1 = AddEntry(L"cat");
  tcEntry* cat2 = AddEntry(L"cat");
  section->FixHomonymNumbers(false);
  tcNode* plain = Source(L"a", L"cat");
  tcNode* second = Source(L"b", L"zz:cat 2");
  tcNode* missing = Source(L"c", L"zz:mouse");
  tcNode* skipped = Source(L"d", L"zz:cat SKIP");
  tcNode* empty = Source(L"e", L"");
  tcNode* noRef = Source(L"f", L"zz:");

  // Ref empty: the whole text names every homonym.
  tsResolverCounts c = Run(Values({}));
  EXPECT_EQ(Targets(plain), (std::vector<tcEntry*>{cat1, cat2}));
  EXPECT_EQ(tResolverSummary(c), L"Added: 1; Unmatched: 4; Empty: 1; Skipped: 0; RefSenses: 0");
  EXPECT_TRUE(tGetNodeEntry(plain)->HasChanged());
  EXPECT_TRUE(doc.IsDirty());

  // Groups of the patterns, a homonym filter, a new reference type, the skip.
  ASSERT_EQ(doc.GetDTD()->FindCrossRefTypeByName(L"zz"), nullptr);
  c = Run(Values({{2, L"^(\\w+):"}, {3, L":(\\w+)"}, {4, L"\\d+"}, {9, L"SKIP"}}));
  EXPECT_EQ(Targets(second), std::vector<tcEntry*>{cat2});
  tcRefType* zz = doc.GetDTD()->FindCrossRefTypeByName(L"zz");
  ASSERT_NE(zz, nullptr);
  EXPECT_EQ(static_cast<const tcReferences*>(second->GetChild(0))->GetRefType(0), static_cast<uint32_t>(zz->GetID()));
  EXPECT_EQ(missing->GetNumChildren(), 0);
  EXPECT_EQ(skipped->GetNumChildren(), 0);
  EXPECT_EQ(noRef->GetNumChildren(), 0);
  EXPECT_EQ(empty->GetNumChildren(), 0);
  // "cat" and "zz:" give no reference: empty, like the empty text.
  EXPECT_EQ(tResolverSummary(c), L"Added: 1; Unmatched: 1; Empty: 3; Skipped: 1; RefSenses: 0");
}

TEST_F(ResolverTest, HomonymWithoutMatchStillAddsAnEmptyReferenceNode) {
  AddEntry(L"cat");
  tcNode* n = Source(L"a", L"cat 2");
  const tsResolverCounts c = Run(Values({{3, L"[a-z]+"}, {4, L"\\d"}}));
  EXPECT_EQ(c.added, 1);
  ASSERT_EQ(n->GetNumChildren(), 1);
  EXPECT_TRUE(Targets(n).empty());
}

TEST_F(ResolverTest, EverySplitPieceKeepsItsNode) {
  tcEntry* cat = AddEntry(L"cat");
  tcEntry* dog = AddEntry(L"dog");
  tcNode* n = Source(L"a", L"cat, dog, emu");
  Add(n, te);  // existing content goes, once
  const tsResolverCounts c = Run(Values({{13, L","}}));
  EXPECT_EQ(c.added, 2);
  EXPECT_EQ(c.unmatched, 1);
  ASSERT_EQ(n->GetNumChildren(), 2);
  EXPECT_EQ(Targets(n, 0), std::vector<tcEntry*>{cat});
  EXPECT_EQ(Targets(n, 1), std::vector<tcEntry*>{dog});
}

TEST_F(ResolverTest, IdModeTriesDestinationFieldsInOrder) {
  tcDTD* dtd = doc.GetDTD();
  tcElement* e = dtd->FindElementByName(L"e");
  tcElement* f = dtd->FindElementByName(L"f");
  tcElement* se1 = dtd->FindElementByName(L"se1");
  // The f entry comes first in the document; e still wins.
  tcEntry* byF = AddEntry(L"alpha");
  Add(byF, f)->SetAttributeS(f->FindAttributeByName(L"xrid"), L"X1");
  tcEntry* byE = AddEntry(L"beta");
  Add(byE, e)->SetAttributeS(e->FindAttributeByName(L"xrid"), L"X1");
  tcEntry* bySe = AddEntry(L"gamma");
  tcNode* content = Add(bySe, se1);
  tcNode* text = doc.AllocateTextNodeWithValue(L"S9");
  content->AddChildLast(text);
  tcNode* a = Source(L"zeta", L"X1");
  tcNode* b = Source(L"zeta", L"S9");
  tcNode* c = Source(L"zeta", L"nothing");
  const tsResolverCounts counts = Run(Values({{0, L""}, {10, L"xr/target"}, {11, L"e/xrid;f/xrid;se1/"}}));
  EXPECT_EQ(Targets(a), std::vector<tcEntry*>{byE});
  EXPECT_EQ(Targets(b), std::vector<tcEntry*>{bySe});
  EXPECT_EQ(c->GetNumChildren(), 0);
  EXPECT_EQ(tResolverSummary(counts), L"Added: 2; Unmatched: 1; Empty: 0; Skipped: 0; RefSenses: 0");
}

TEST_F(ResolverTest, PlainElementTargetCarriesTheParts) {
  tcElement* made = AddElement(&doc, L"link", NODE_NODE, 0, 0, false, nullptr);
  tcAttribute* kind = AddElementAttribute(&doc, made, L"kind", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, 0, 0, false, true);
  tcAttribute* word = AddElementAttribute(&doc, made, L"word", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, 0, 0, false, true);
  AddElementChild(&doc, xr, made, CHILD_ZEROORMORE, 0);
  tcNode* n = Source(L"a", L"zz:cat");
  const tsResolverCounts c =
      Run(Values({{2, L"^(\\w+):"}, {3, L":(\\w+)"}, {5, L"link"}, {6, L"kind"}, {7, L"word"}, {8, L"nothing"}}));
  EXPECT_EQ(c.added, 1);
  ASSERT_EQ(n->GetNumChildren(), 1);
  EXPECT_EQ(n->GetChild(0)->GetAttributeS(kind), L"zz");
  EXPECT_EQ(n->GetChild(0)->GetAttributeS(word), L"cat");
  // The change is announced like a reference's.
  EXPECT_TRUE(tGetNodeEntry(n)->HasChanged());
}

// The element the run makes gets its fields filled: a user who may only see
// one of them gets no run at all, and is told which field; a field whose
// part has no pattern is never filled and refuses nothing.
TEST_F(ResolverTest, AFieldTheUserMayNotEditRefusesTheRun) {
  tcElement* made = AddElement(&doc, L"link", NODE_NODE, 0, 0, false, nullptr);
  tcAttribute* kind = AddElementAttribute(&doc, made, L"kind", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, 0, 0, false, true);
  tcAttribute* word = AddElementAttribute(&doc, made, L"word", ATTR_CDATA, ATTRDEF_IMPLIED, nullptr, 0, 0, false, true);
  AddElementChild(&doc, xr, made, CHILD_ZEROORMORE, 0);
  const struct {
    const char* what;
    const tcAttribute* locked;  // seen only; nullptr: every field editable
    bool withType;              // a pattern for the type part
    bool runs;
  } cases[] = {
      {"every field editable", nullptr, true, true},
      {"the reference field locked", word, true, false},
      {"the type field locked", kind, true, false},
      {"the type field locked, no type pattern", kind, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    tcNode* n = Source(L"a", L"zz:cat");
    tcEntry* e = tGetNodeEntry(n);
    e->ClearEditedFlags();
    services->messages->shown.clear();
    testsupport::LogOnWithFieldRights(
        doc, c.locked ? L"reader" : L"editor",
        c.locked ? std::vector<testsupport::tsFieldRight>{{made->GetID(), c.locked->GetID(), ATTRRIGHT_SHOW}}
                 : std::vector<testsupport::tsFieldRight>{});
    tsResolverCounts counts;
    const bool ran = tResolveReferences(
        &doc, Values({{2, c.withType ? L"^(\\w+):" : L""}, {3, L":(\\w+)"}, {5, L"link"}, {6, L"kind"}, {7, L"word"}}),
        nullptr, counts);
    doc.GetUserManager()->Logoff();
    doc.GetUserManager()->SetEnabled(false);
    EXPECT_EQ(ran, c.runs);
    if (c.runs) {
      ASSERT_EQ(n->GetNumChildren(), 1);
      EXPECT_EQ(n->GetChild(0)->GetAttributeS(word), L"cat");
      EXPECT_EQ(n->GetChild(0)->GetAttributeS(kind), c.withType ? L"zz" : L"");
      EXPECT_TRUE(services->messages->shown.empty());
    } else {
      EXPECT_EQ(n->GetNumChildren(), 0);
      EXPECT_EQ(n->GetAttributeS(target), L"zz:cat");
      EXPECT_FALSE(e->HasChanged());
      ASSERT_EQ(services->messages->shown.size(), 1u);
      EXPECT_NE(services->messages->Texts()[0].find(L"link/" + c.locked->GetName()), std::wstring::npos)
          << tToUTF8(services->messages->Texts()[0]);
    }
    doc.DeleteTree(e);
  }
}

// A field the user may not see reads as no text to the resolver: a source
// field of that kind resolves nothing, a destination field of that kind is
// no match, and an entry whose headword he may not see is not found by it.
// Who may see the field resolves as before.
TEST_F(ResolverTest, AFieldTheUserMayNotSeeIsNoText) {
  tcElement* e = doc.GetDTD()->FindElementByName(L"e");
  tcAttribute* xrid = e->FindAttributeByName(L"xrid");
  const struct {
    const char* what;
    const tcElement* element;
    const tcAttribute* hidden;
    std::vector<std::wstring> values;  // the settings changed from Values({})
  } cases[] = {
      {"the source field", xr, target, {}},
      {"the destination field", e, xrid, {L"", L"xr/target", L"e/xrid"}},
      {"the target's headword", lemma, lemmaSign, {}},
  };
  for (const auto who : testsupport::kFieldViewers) {
    const bool hidden = who == testsupport::teFieldViewer::MayNotSeeIt;
    for (const auto& c : cases) {
      SCOPED_TRACE(tToUTF8(testsupport::FieldViewerName(who)) + ", " + c.what);
      testsupport::LogOnAsFieldViewer(doc, testsupport::teFieldViewer::NoUsers, 0, 0);
      tcEntry* cat = AddEntry(L"cat");
      Add(cat, e)->SetAttributeS(xrid, L"cat");
      tcNode* n = Source(L"a", L"cat");
      testsupport::LogOnAsFieldViewer(doc, who, c.element->GetID(), c.hidden->GetID());
      const bool byID = !c.values.empty();
      const tsResolverCounts counts =
          Run(byID ? Values({{0, c.values[0]}, {10, c.values[1]}, {11, c.values[2]}}) : Values({}));
      testsupport::LogOnAsFieldViewer(doc, testsupport::teFieldViewer::NoUsers, 0, 0);
      EXPECT_EQ(Targets(n), hidden ? std::vector<tcEntry*>{} : std::vector<tcEntry*>{cat});
      EXPECT_EQ(counts.added, hidden ? 0 : 1);
      doc.DeleteTree(tGetNodeEntry(n));
      doc.DeleteTree(cat);
    }
  }
}

TEST_F(ResolverTest, RefusedEntryIsLeftAlone) {
  AddEntry(L"cat");
  tcNode* n = Source(L"a", L"cat");
  controller->refuse.insert(tGetNodeEntry(n));
  Run(Values({}));
  EXPECT_EQ(n->GetNumChildren(), 0);
  EXPECT_FALSE(tGetNodeEntry(n)->HasChanged());
  // The user is told, not only the report.
  ASSERT_EQ(services->messages->shown.size(), 1u);
  EXPECT_NE(services->messages->Texts()[0].find(L"was left unchanged"), std::wstring::npos);
}

wxDateTime TestClock() { return wxDateTime(1, wxDateTime::May, 2024, 13, 45, 10); }

// Two runs within one second (the finest part of a report's name) each
// leave their report: the second does not replace the first.
TEST_F(ResolverTest, ARunOfTheSameSecondReplacesNoEarlierReport) {
  testsupport::TempDir dir;
  host.documentsFolder = dir.wpath();
  tSetToolClock(&TestClock);
  AddEntry(L"cat");
  Source(L"a", L"cat");
  store.SetString(L"/ReferenceResolver", L"Attribute", L"target");
  store.SetString(L"/ReferenceResolver", L"Element", L"xr");
  const std::string first = tToUTF8(dir.wpath() + L"/ResolveReferences 2024-05-01 13-45-10.txt");
  Tools_CrossReferenceResolver(&doc);
  const std::string report = testsupport::ReadFile(first);
  ASSERT_NE(report.find("=> ADDED"), std::string::npos) << report;
  Source(L"d", L"dog");  // the second run reports one more
  Tools_CrossReferenceResolver(&doc);
  tSetToolClock(nullptr);
  EXPECT_EQ(report, testsupport::ReadFile(first));
  EXPECT_NE(testsupport::ReadFile(tToUTF8(dir.wpath() + L"/ResolveReferences 2024-05-01 13-45-10 (2).txt"))
                .find("lemmasign=d,"),
            std::string::npos);
}

TEST_F(ResolverTest, UnattendedRunWritesReportAndLogsSummary) {
  testsupport::TempDir dir;
  host.documentsFolder = dir.wpath() + L"/Docs";
  tSetToolClock(&TestClock);
  AddEntry(L"cat");
  Source(L"a", L"cat");
  Source(L"b", L"");
  store.SetString(L"/ReferenceResolver", L"Attribute", L"target");
  store.SetString(L"/ReferenceResolver", L"Element", L"xr");
  Tools_CrossReferenceResolver(&doc);
  tSetToolClock(nullptr);
  std::ifstream in(tToUTF8(host.documentsFolder + L"/ResolveReferences 2024-05-01 13-45-10.txt"));
  ASSERT_TRUE(in.good());
  std::stringstream text;
  text << in.rdbuf();
  const std::string report = text.str();
  EXPECT_EQ(report.rfind("SETTINGS USED\n[0]xr\n[1]target\n", 0), 0u) << report;
  EXPECT_NE(report.find(std::string(62, '-') + "\n"), std::string::npos);
  EXPECT_NE(report.find("lemmasign=a,src=cat,split=cat,type=,ref=cat,hom= => ADDED\n"), std::string::npos) << report;
  EXPECT_NE(report.find("\nEMPTY\n"), std::string::npos);
  EXPECT_NE(report.find("\nAdded: 1; Unmatched: 0; Empty: 1; Skipped: 0; RefSenses: 0\n"), std::string::npos);
  // The summary is the run's one message (unattended: logged as such).
  ASSERT_EQ(Warnings().size(), 1u);
  EXPECT_EQ(Warnings()[0].find(L"MSG:INFO:Added: 1; Unmatched: 0; Empty: 1"), 0u) << tToUTF8(Warnings()[0]);
}

// A report the disk can't take whole is said to the user beside the
// summary, with the reason, and not opened: the run's changes stand. No cut
// report is left on disk, and the report of an earlier run of the same
// second stays whole.
TEST_F(ResolverTest, AReportNotWrittenWholeIsSaid) {
  testsupport::TempDir dir;
  tSetToolClock(&TestClock);
  AddEntry(L"cat");
  tcNode* n = Source(L"a", L"cat");
  store.SetString(L"/ReferenceResolver", L"Attribute", L"target");
  store.SetString(L"/ReferenceResolver", L"Element", L"xr");
  host.documentsFolder = dir.wpath();
  const std::wstring earlier = dir.wpath() + L"/ResolveReferences 2024-05-01 13-45-10.txt";
  const std::string earlierText = "SETTINGS USED\nthe earlier run's report, whole\n";
  testsupport::WriteFile(tToUTF8(earlier), earlierText);
  {
    testsupport::FileSizeLimit limit(40);
    ASSERT_TRUE(limit.ok());
    Tools_CrossReferenceResolver(&doc);
  }
  tSetToolClock(nullptr);
  EXPECT_EQ(n->GetNumChildren(), 1);
  EXPECT_EQ(testsupport::ReadFile(tToUTF8(earlier)), earlierText);
  wxArrayString files;
  wxDir::GetAllFiles(wxString(dir.wpath()), &files, "*", wxDIR_FILES | wxDIR_HIDDEN);
  EXPECT_EQ(files.size(), 1u) << "a cut report or its temporary was left: " << files.Last().utf8_string();
  auto said = [&](const std::wstring& text) {
    for (const std::wstring& w : Warnings())
      if (w.find(text) != std::wstring::npos) return true;
    return false;
  };
  const std::wstring notMade = loc::TrFill("TOOL_REPORT_NOT_MADE", {L"ResolveReferences 2024-05-01 13-45-10.txt", dir.wpath()});
  EXPECT_TRUE(said(L"MSG:WARNING:" + notMade + L"\n\n")) << testing::PrintToString(Warnings());
  EXPECT_TRUE(said(L"Added: 1;"));
}

TEST_F(ResolverTest, NoSourceFieldChangesNothing) {
  store.SetString(L"/ReferenceResolver", L"Element", L"missing");
  Tools_CrossReferenceResolver(&doc);
  ASSERT_EQ(Warnings().size(), 1u);
  EXPECT_NE(Warnings()[0].find(L"No source element"), std::wstring::npos);
}

}  // namespace
