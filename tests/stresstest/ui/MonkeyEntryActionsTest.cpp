#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <wx/filename.h>

#include "StressUiTestSupport.h"
#include "app/Preferences.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/References.h"
#include "fendcore/render/Render.h"
#include "section/SectionDocs.h"
#include "section/ui/SampleInMainWindow.h"
#include "stresstest/Monkey.h"
#include "stresstest/StressTests.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/model/Users.h"
#include "support/UserAtWork.h"

namespace {

using stresstest::LogCapture;
using stresstest::RunningScope;

// A multiset keeps equal headwords apart, so the result has one element per entry even when two
// entries share a headword.
std::multiset<std::wstring> Headwords(const tcLanguage* section) {
  std::multiset<std::wstring> out;
  for (int i = 0; i < section->GetNumEntries(); ++i) out.insert(section->GetEntry(i)->GetLemmaSignL());
  return out;
}

// Sets the entry limit for the lifetime of the object. The destructor writes 200000 whatever the
// value was before, so an inner scope would not give an outer one its limit back.
struct MaxEntriesScope {
  explicit MaxEntriesScope(uint32_t v) { tOptions()->SetInt(L"/StressTest", L"MaxEntries", v); }
  ~MaxEntriesScope() { tOptions()->SetInt(L"/StressTest", L"MaxEntries", 200000); }
};

// The new-entry actions (Entry > New entry run with the drawn text, in the
// main window's document window) stop at MaxEntries, which is never below 2.
TEST(MonkeySectionActions, NewEntryLimit) {
  struct {
    uint32_t maxEntries;
    std::vector<std::wstring> words;
    bool grows;
  } const cases[] = {
      {0, {L"one"}, true},
      {1, {L"one"}, true},
      {0, {L"one", L"two"}, false},
      {2, {L"one", L"two"}, false},
      {3, {L"one", L"two"}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "MaxEntries " << c.maxEntries << ", entries " << c.words.size());
    stresstest::DictInMainWindow w(c.words);
    ASSERT_NE(nullptr, w.Section());
    RunningScope running(7);
    MaxEntriesScope limit(c.maxEntries);
    for (int complex = 0; complex < 2; ++complex) {
      const int before = w.Section()->GetNumEntries();
      tcMonkeySection s(w.frame->Documents().Document(), w.window);
      complex ? s.NewEntryComplex() : s.NewEntry();
      EXPECT_EQ(w.Section()->GetNumEntries() > before, c.grows) << (complex ? "NewEntryComplex" : "NewEntry");
      if (c.grows) break;  // the second action would meet the limit
    }
  }
}

// A new-entry action that draws several lines makes one entry per line:
// no entry's headword carries a line break.
TEST(MonkeySectionActions, NewEntryOneEntryPerLine) {
  stresstest::DictInMainWindow w({L"start"});
  ASSERT_NE(nullptr, w.Section());
  bool several = false;
  for (unsigned seed = 1; seed <= 300 && !several; ++seed) {
    RunningScope running(seed);
    const int before = w.Section()->GetNumEntries();
    tcMonkeySection s(w.frame->Documents().Document(), w.window);
    s.NewEntry();
    const int made = w.Section()->GetNumEntries() - before;
    ASSERT_GE(made, 1) << "seed " << seed;
    several = made >= 2;
  }
  ASSERT_TRUE(several) << "no seed of 300 drew a text of several lines";
  for (const std::wstring& h : Headwords(w.Section())) {
    EXPECT_FALSE(h.empty());
    EXPECT_EQ(h.find_first_of(L"\r\n"), std::wstring::npos) << tToUTF8(h);
  }
}

// The multiple delete deletes a sole entry once, however often it drew it,
// by Entry > Delete run on the entry (in a main window, whose commands it
// runs).
TEST(MonkeySectionActions, DeleteMultiSoleEntryOnce) {
  for (unsigned seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    stresstest::DictInMainWindow w({L"solo"});
    ASSERT_NE(nullptr, w.Section());
    RunningScope running(seed);
    LogCapture log;
    tcMonkeySection s(w.frame->Documents().Document(), w.window);
    s.DeleteMulti();
    EXPECT_EQ(w.Section()->GetNumEntries(), 0);
    EXPECT_EQ(log.Count(L"DeleteMulti:Calling EntryDelete:Done"), 1);
    EXPECT_EQ(log.Count(L"CEntryEditPart::EntryDelete("), 1) << "not deleted once by Entry > Delete";
    // No entries: nothing is drawn.
    LogCapture none;
    tcMonkeySection(w.frame->Documents().Document(), w.window).DeleteMulti();
    EXPECT_EQ(none.Count(L"DeleteMulti:Calling EntryDelete"), 0);
  }
}

// Over many draws each of the eighteen export flags takes both values; the
// other options keep their defaults.
TEST(MonkeyExportActions, RandomizedFlagsTakeBothValues) {
  // One scope spans all the runs, so they continue a single random sequence instead of starting
  // again from the same seed.
  RunningScope running(3);
  // Pointers to members let one loop read every flag by index. The number 18 is repeated in the
  // vector and both loops, so a flag added here needs all three changed.
  bool SExportOptions::*const flags[] = {
      &SExportOptions::bNoIdExport,       &SExportOptions::bUseFilter,
      &SExportOptions::bIncludeIncomplete, &SExportOptions::bNotes,
      &SExportOptions::bTimestamps,       &SExportOptions::bUsernames,
      &SExportOptions::bHyperlink,        &SExportOptions::bIncompleteMarker,
      &SExportOptions::bFrequency,        &SExportOptions::bExpandTildes,
      &SExportOptions::bEntities,         &SExportOptions::bNoTransforms,
      &SExportOptions::bShowAll,          &SExportOptions::bUnderlineLinks,
      &SExportOptions::bClickToSelect,    &SExportOptions::bPerAttributeClickToSelect,
      &SExportOptions::bShowFileNameForSounds, &SExportOptions::bIncludeTextNodes};
  std::vector<int> trues(18, 0);
  const int runs = 200;
  for (int r = 0; r < runs; ++r) {
    // Each run starts from fresh defaults, so the three options compared below would show a change
    // made by that very call.
    SExportOptions o;
    tStressRun().monkey.RandomizeExportOptions(o);
    for (size_t f = 0; f < 18; ++f) trues[f] += (o.*flags[f]) ? 1 : 0;
    EXPECT_EQ(o.bNoLuaTransforms, SExportOptions().bNoLuaTransforms);
    EXPECT_EQ(o.bOutputEntryID, SExportOptions().bOutputEntryID);
    EXPECT_EQ(o.bCSVFormulaGuard, SExportOptions().bCSVFormulaGuard);
  }
  for (size_t f = 0; f < 18; ++f) {
    EXPECT_GT(trues[f], 0) << "flag " << f;
    // A count equal to runs would mean the flag was never false, just as 0 above would mean it was
    // never true.
    EXPECT_LT(trues[f], runs) << "flag " << f;
  }
}

// The three text exports write their files into the export folder (each
// run replaces the last); without a folder they write nothing.
TEST(MonkeyExportActions, WriteIntoTheExportFolderOnly) {
  tsSampleInMainWindow s;
  ASSERT_NE(s.window, nullptr);
  RunningScope running(5);
  testsupport::TempDir out;
  const std::wstring saved = tStressRun().sStressTestExportFolder;
  tStressRun().sStressTestExportFolder = out.wpath();
  const char* names[] = {"MonkeyDelmeTestExport.txt", "MonkeyDelmeTestExportLemmaSigns.txt",
                         "MonkeyDelmeTestExportIndex.txt"};
  for (int round = 0; round < 2; ++round) {
    // The marker text is written again in both rounds, so an export that skips its file is caught
    // even if the round before had written it.
    for (const char* n : names) testsupport::WriteFile(out.file(n), "old");
    tStressRun().monkey.ExportText(s.window->GetDocument());
    tStressRun().monkey.ExportLemmaSigns(s.window->GetDocument());
    tStressRun().monkey.ExportIndex(s.window->GetDocument());
    for (const char* n : names) {
      const std::string text = testsupport::ReadFile(out.file(n));
      EXPECT_NE(text, "old") << n;
      EXPECT_FALSE(text.empty()) << n;
    }
  }
  // The headword files list the window's section.
  const tcLanguage* section = static_cast<const tcLanguage*>(s.window->GetSectionNode());
  ASSERT_GT(section->GetNumEntries(), 0);
  // Only names[1], the headword list, is searched, and the headword is converted to UTF-8 first to
  // match the bytes of the file.
  EXPECT_NE(testsupport::ReadFile(out.file(names[1])).find(tToUTF8(section->GetEntry(0)->GetLemmaSignL())),
            std::string::npos);

  // With an empty folder setting, a file name could end up relative to the working directory.
  // Moving into a fresh temporary directory makes such a stray file easy to detect.
  testsupport::TempDir cwd;
  const wxString oldCwd = wxGetCwd();
  wxSetWorkingDirectory(wxString(cwd.wpath()));
  tStressRun().sStressTestExportFolder.clear();
  LogCapture log;
  tStressRun().monkey.ExportText(s.window->GetDocument());
  tStressRun().monkey.ExportIndex(s.window->GetDocument());
  wxSetWorkingDirectory(oldCwd);
  tStressRun().sStressTestExportFolder = saved;
  for (const char* n : names) EXPECT_FALSE(wxFileName::FileExists(cwd.file(n))) << n;
  // The log covers the case the file checks cannot see: an export that finished but wrote
  // somewhere else.
  EXPECT_EQ(log.Count(L"DoExportDone"), 0);
}

// Cut headwords keep whole code points, at least ten of them, and are a
// start of the old headword; nothing becomes empty.
TEST(MonkeyEntryActions, TrimLongLemmaSignsKeepsCodePoints) {
  tsSampleInMainWindow s;
  ASSERT_NE(s.window, nullptr);
  tcLanguage* section = static_cast<tcLanguage*>(s.window->GetSectionNode());
  std::vector<std::wstring> old;
  for (int i = 0; i < section->GetNumEntries(); ++i) {
    std::wstring h = section->GetEntry(i)->GetLemmaSignL();
    // Where wchar_t has 32 bits, each of these characters is one element, so size() counts code
    // points. The suffix makes every headword at least 45 long.
    h += std::wstring(45, static_cast<wchar_t>(0x1F600));  // outside the basic plane
    section->GetEntry(i)->SetLemmaSign(h);
    old.push_back(h);
  }
  // Pointers are collected before trimming so that entries[i] stays paired with old[i], whatever
  // the cuts do to the order of the section.
  std::vector<tcEntry*> entries;
  for (int i = 0; i < section->GetNumEntries(); ++i) entries.push_back(section->GetEntry(i));
  // Several passes may cut the same headword again. The prefix check below still holds, because a
  // start of a start is also a start of the original.
  for (unsigned seed = 1; seed <= 6; ++seed) {
    RunningScope running(seed);
    tStressRun().monkey.TrimLongLemmaSigns();
  }
  int trimmed = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::wstring h = entries[i]->GetLemmaSignL();
    ASSERT_GE(h.size(), 10u);
    // Compares the first h.size() characters of the old headword with the new one; for a result of
    // 12 characters, the first 12 must match.
    EXPECT_EQ(old[i].compare(0, h.size(), h), 0) << i;
    if (h.size() < old[i].size()) {
      ++trimmed;
      // A cut headword has 10 to 39 characters, while an untouched one keeps its 45 or more.
      EXPECT_LE(h.size(), 39u);
      EXPECT_TRUE(entries[i]->HasChanged());
    }
  }
  EXPECT_GT(trimmed, 0);
}

// The cut headwords hold to the field rights as the attributes pane does:
// an editor at work who may not edit the headword cuts none, and the same
// editor cuts them once it is his to edit.
TEST(MonkeyEntryActions, TrimLongLemmaSignsHoldsToTheHeadwordsRights) {
  const std::wstring tail(45, L'x');
  stresstest::DictInMainWindow s({L"alpha" + tail, L"beta" + tail, L"gamma" + tail, L"delta" + tail});
  ASSERT_NE(s.window, nullptr);
  tcDocument* doc = s.window->GetDocument();
  tcLanguage* section = s.Section();
  std::vector<std::wstring> old;
  for (int i = 0; i < section->GetNumEntries(); ++i) {
    section->GetEntry(i)->ClearEditedFlags();
    old.push_back(section->GetEntry(i)->GetLemmaSignL());
  }
  auto trimmed = [&] {
    int n = 0;
    for (int i = 0; i < section->GetNumEntries(); ++i) n += section->GetEntry(i)->GetLemmaSignL() != old[i];
    return n;
  };
  for (const bool locked : {true, false}) {
    SCOPED_TRACE(locked ? "the headword locked" : "the headword his to edit");
    // An editor of his own each time (the users stay in the document).
    tcUserAtWork editor(doc, locked ? L"eddie" : L"edna");
    ASSERT_TRUE(editor.LoggedOn());
    for (int p : tReaderEditorStructureEditor()[1].lacking) editor.Take(p);
    if (locked) editor.LockField(section->GetEntry(0)->GetElement()->GetID(), kHeadwordAttributeID);
    ASSERT_EQ(locked, tEntryFieldLockedForUser(section->GetEntry(0), kHeadwordAttributeID));
    for (unsigned seed = 1; seed <= 6; ++seed) {
      RunningScope running(seed);
      tStressRun().monkey.TrimLongLemmaSigns();
    }
    if (locked) {
      EXPECT_EQ(0, trimmed()) << "a locked headword was cut";
      for (int i = 0; i < section->GetNumEntries(); ++i) EXPECT_FALSE(section->GetEntry(i)->HasChanged()) << i;
    } else {
      EXPECT_GT(trimmed(), 0);
    }
  }
}

// The monkey's cross-reference, text-node and attribute edits follow the
// editing protocol: the entry is marked changed and the document dirty.
TEST(MonkeyEntryActions, EditsMarkTheEntryChanged) {
  stresstest::DictInMainWindow s({L"alpha", L"beta", L"gamma", L"delta"});
  ASSERT_NE(s.window, nullptr);
  tcLanguage* section = s.Section();
  ASSERT_EQ(section->GetNumEntries(), 4);
  RunningScope running(11);
  for (int action = 0; action < 3; ++action) {
    SCOPED_TRACE(action);
    // Each action gets an entry of its own, so the nodes and flags left by one cannot satisfy the
    // checks of the next.
    tcEntry* e = section->GetEntry(action);
    s.window->Model().Selection().SelectEntry(e->GetID(), true);
    ASSERT_EQ(s.window->Model().Selection().SelectedEntry(), e);
    // Both flags are cleared after the selection and right before the action, so whatever is set
    // afterwards comes from the action.
    e->ClearEditedFlags();
    s.window->GetDocument()->ClearDirty();
    if (action == 0) {
      Test_AddRef(s.window->GetDocument(), true);
      std::vector<tcNode*> refs;
      e->FindDescendantsOfClassKind(NODE_REFERENCES, refs);
      EXPECT_EQ(refs.size(), 1u);
    } else if (action == 1) {
      std::vector<tcNode*> before, after;
      e->GetAllDescendants(before);
      tStressRun().monkey.Test_AddTextNode();
      e->GetAllDescendants(after);
      EXPECT_EQ(after.size(), before.size() + 1);
    } else {
      // A single draw need not change an attribute, so the action is repeated up to 20 times and
      // stops once the entry reports a change.
      for (int i = 0; i < 20 && !e->HasChanged(); ++i) tStressRun().monkey.DoSetAttr();
    }
    EXPECT_TRUE(e->HasChanged());
    EXPECT_TRUE(s.window->GetDocument()->IsDirty());
  }
}

// The monkey's edits hold to the field rights as the attributes pane and
// the tree's menu do: with every field locked for an editor at work, no
// field takes a value from him, no text goes into a sense holding one, and
// no cross-referenced sense holding one is deleted.
TEST(MonkeyEntryActions, EditsHoldToTheFieldRights) {
  stresstest::DictInMainWindow s({L"alpha", L"beta", L"gamma", L"delta"});
  ASSERT_NE(s.window, nullptr);
  tcDocument* doc = s.window->GetDocument();
  tcLanguage* section = s.Section();
  ASSERT_EQ(section->GetNumEntries(), 4);
  RunningScope running(13);
  // Cross-references to senses, made before anyone logs on.
  for (int i = 0; i < 4; ++i) {
    s.window->Model().Selection().SelectEntry(section->GetEntry(i)->GetID(), true);
    Test_AddRef(doc, true);
  }
  tcElement* sense = doc->GetDTD()->GetElementByID(5);
  ASSERT_NE(sense, nullptr);
  // A field of the senses a user types.
  const tcAttribute* field = sense->AddAttribute(L"Gloss", ATTR_CDATA, ATTRDEF_IMPLIED, 900);
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(tFieldTakesRights(sense, field));
  auto senses = [&] {
    std::vector<tcNode*> all;
    for (int i = 0; i < section->GetNumEntries(); ++i)
      section->GetEntry(i)->FindDescendantsOfElementType(sense->GetID(), all);
    return all;
  };
  for (tcNode* n : senses()) n->SetAttributeS(field, L"kept");
  const size_t sensesBefore = senses().size();
  ASSERT_GT(sensesBefore, 0u);

  tcUserAtWork editor(doc, tReaderEditorStructureEditor()[1]);
  ASSERT_TRUE(editor.LoggedOn());
  for (int e = 0; e < doc->GetDTD()->GetNumElements(); ++e) {
    const tcElement* element = doc->GetDTD()->GetElement(e);
    for (int a = 0; a < element->GetNumAttributes(); ++a)
      if (tFieldTakesRights(element, element->GetAttribute(a)))
        editor.LockField(element->GetID(), element->GetAttribute(a)->GetID());
  }
  ASSERT_TRUE(tFieldLockedForUser(doc, sense, field));
  for (int i = 0; i < section->GetNumEntries(); ++i) section->GetEntry(i)->ClearEditedFlags();
  doc->ClearDirty();
  for (int round = 0; round < 20; ++round) {
    s.window->Model().Selection().SelectEntry(section->GetEntry(round % 4)->GetID(), true);
    tStressRun().monkey.DoSetAttr();
    tStressRun().monkey.Test_AddTextNode();
    tStressRun().monkey.DeleteReferenced(doc, false);
  }
  const std::vector<tcNode*> after = senses();
  EXPECT_EQ(sensesBefore, after.size()) << "a sense holding a locked field was deleted";
  for (const tcNode* n : after) {
    EXPECT_EQ(L"kept", n->GetStoredValue(field->GetID()).value_or(L"")) << "a locked field took a value";
    for (const tcNode* c : n->GetChildren()) EXPECT_NE(NODE_TEXTNODE, c->GetClassType()) << "a text went into a sense";
  }
  EXPECT_EQ(Headwords(section), (std::multiset<std::wstring>{L"alpha", L"beta", L"gamma", L"delta"}));
}

}  // namespace
