// What the main window checks and installs around an open document: markup
// keys (defaults, the outside dictionary's preset), duplicate node IDs
// before a save, and the missing-fonts warning.
#include <gtest/gtest.h>
#include "support/TestSupport.h"

#include "common/EditLogic.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/sort/AutoSort.h"
#include "fendcore/collate/Sort.h"
#include "fendcore/docstyles/StylesDoc.h"
#include "frame/DocumentReports.h"
#include "frame/DuplicateIds.h"
#include "frame/MarkupKeys.h"
#include "frame/SampleTermbase.h"
#include "frame/Termbase.h"

namespace {
// Checks the markup key tables, the preset for an outside dictionary, the repair of duplicate node
// IDs and the message about missing fonts. Key tables are global and stored by document pointer,
// with the null pointer for the defaults, so the key tests clear them before they start. The other
// tests work on a document of their own, built either as a one-language termbase or as the sample
// termbase, and compare its state before and after the call.
tsMarkupKey Key(int code, bool ctrl, bool shift = false) {
  tsMarkupKey k;
  k.nKeyCode = code;
  k.bCtrl = ctrl;
  k.bShift = shift;
  return k;
}

// Both strings start empty, so a key without markup comes back as an empty pair.
std::pair<std::wstring, std::wstring> Lookup(const tsMarkupKey& key, const tcDocument* doc) {
  std::wstring before, after;
  tFindMarkupKey(key, doc, before, after);
  return {before, after};
}

void BuildTermbase(tcDocument& doc, const std::wstring& title) {
  tsTermbaseProperties p;
  p.m_sName = title;
  p.m_aLanguages = {{L"English", L"en"}};
  tBuildNewTermbase(&doc, p, L"test");
}
}  // namespace

TEST(MarkupKeys, DefaultsReplaceWhateverWasStored) {
  tMarkupKeyTables().clear();
  // A leftover default for a key that the installed set lacks. It must be gone afterwards, so the
  // size is 6 and the lookup of 75 is empty.
  tMarkupKeyTables()[nullptr][Key(75, true)] = {L"<k>", L"</k>"};
  tInstallDefaultMarkupKeys();
  EXPECT_EQ(tMarkupKeyTables()[nullptr].size(), 6u);
  // Each markup is stored under two codes that lie 64 apart, such as 66 and 2, because Ctrl with a
  // letter can arrive as the letter or as its control character.
  const struct {
    int code;
    const wchar_t* markup;
  } cases[] = {{66, L"%b"}, {2, L"%b"}, {73, L"%i"}, {9, L"%i"}, {85, L"%u"}, {21, L"%u"}};
  for (const auto& c : cases) EXPECT_EQ(Lookup(Key(c.code, true), nullptr), std::make_pair(std::wstring(c.markup),
                                                                                        std::wstring(c.markup)));
  EXPECT_EQ(Lookup(Key(75, true), nullptr).first, L"");
  // The same code without Ctrl finds nothing, so the modifiers are part of the key.
  EXPECT_EQ(Lookup(Key(66, false), nullptr).first, L"");
}

TEST(MarkupKeys, OutsideDictionaryPresetByTitleOnly) {
  tMarkupKeyTables().clear();
  tInstallDefaultMarkupKeys();
  tcDocument other;
  BuildTermbase(other, L"Some other dictionary");
  EXPECT_FALSE(tApplyOutsideDictionaryPreset(&other));
  // count() is used because operator[] would itself create the table whose absence is checked.
  EXPECT_EQ(tMarkupKeyTables().count(&other), 0u);

  tcDocument doc;
  BuildTermbase(doc, tOutsideDictionaryTitles().front());
  // A new termbase has no Sense element. It is added with two attributes so that the preset has
  // something to sort by, and two comparisons are expected for it below.
  tcElement* sense = doc.GetDTD()->AddElement(L"Sense");
  sense->AddAttribute(L"Homonym");
  sense->AddAttribute(L"Order");
  doc.AddSortMethod(new tcSortMethod());
  // The sort configuration is asked for by section, so the section gets a sort method before the
  // preset is applied.
  doc.GetSection(0)->SetSortMethod(doc.GetSortMethod(0));
  EXPECT_TRUE(tIsOutsideDictionary(&doc));
  EXPECT_TRUE(tApplyOutsideDictionaryPreset(&doc));
  const tcNodeAutoSortConfig* config = tGetDocAutoSortManager(&doc)->GetAutoSortConfig(doc.GetSection(0));
  // Stops the test here on null, since the next lines go through the pointer.
  ASSERT_NE(config, nullptr);
  ASSERT_NE(config->GetElemNodeCmps(sense), nullptr);
  EXPECT_EQ(config->GetElemNodeCmps(sense)->size(), 2u);

  const struct {
    int code;
    bool shift;
    const wchar_t* before;
    const wchar_t* after;
  } cases[] = {{66, false, L"<b>", L"</b>"},   {73, false, L"<i>", L"</i>"},   {75, false, L"<scap>", L"</scap>"},
               {79, true, L"<sub>", L"</sub>"}, {82, true, L"<sup>", L"</sup>"}, {78, true, L"<n>", L"</n>"},
               {72, true, L"<hid>", L"</hid>"}};
  for (const auto& c : cases)
    EXPECT_EQ(Lookup(Key(c.code, true, c.shift), &doc), std::make_pair(std::wstring(c.before), std::wstring(c.after)));
  // Seven keys are the seven cases above; the six defaults stay in the null table and are not
  // copied in.
  EXPECT_EQ(tMarkupKeyTables()[&doc].size(), 7u);
  // A table the document has already is kept.
  tMarkupKeyTables()[&doc] = {{Key(66, true), {L"[b]", L"[/b]"}}};
  EXPECT_FALSE(tAddOutsideDictionaryMarkupKeys(&doc));
  EXPECT_EQ(Lookup(Key(66, true), &doc).first, L"[b]");
  tRemoveDocumentMarkupKeys(&doc);
  EXPECT_EQ(tMarkupKeyTables().count(&doc), 0u);
  // With its own table gone, the document falls back to the defaults, so 66 with Ctrl gives %b
  // again.
  EXPECT_EQ(Lookup(Key(66, true), &doc).first, L"%b");
  // The sort manager is looked up by document, so it is removed while doc still exists.
  tDeleteDocAutoSortManager(&doc);
}

TEST(DuplicateIds, FirstOfEachGroupKeepsItsID) {
  tcDocument doc;
  tBuildSampleTermbase(&doc);
  tcLanguage* section = doc.GetSection(0);
  tcEntry* e1 = section->GetEntry(0);
  tcEntry* e2 = section->GetEntry(1);
  tcNode* a = e1->GetChild(0);
  tcNode* b = e2->GetChild(0);
  tcNode* c = e2->GetChild(1);
  EXPECT_TRUE(tFindDuplicateIDs(&doc).empty());
  // All three nodes end up with the ID of a, one group across two entries: a in e1, b and c in e2.
  const uint32_t shared = a->GetID();
  testsupport::ForceNodeID(b, shared);
  testsupport::ForceNodeID(c, shared);
  const std::vector<tcNode*> found = tFindDuplicateIDs(&doc);
  // The order matters, because the repair lets the first node of a group keep its ID.
  EXPECT_EQ(found, (std::vector<tcNode*>{a, b, c}));
  EXPECT_NE(tDuplicateIDsWarning(3).find(L"pre-save check: 3 [pairs*2]"), std::wstring::npos);

  // Cleared here so that the dirty flag checked below can only come from the repair.
  doc.ClearDirty();
  // The result counts changed nodes, not found ones: three share the ID, one keeps it, two get new
  // ones.
  EXPECT_EQ(tRepairDuplicateIDs(&doc, found), 2);
  EXPECT_EQ(a->GetID(), shared);
  // The lookup by ID has to agree with the nodes after the repair, for the kept ID as well as for
  // a new one.
  EXPECT_EQ(doc.FindNodeByID(shared), a);
  EXPECT_NE(b->GetID(), shared);
  EXPECT_NE(c->GetID(), shared);
  EXPECT_NE(b->GetID(), c->GetID());
  EXPECT_EQ(doc.FindNodeByID(b->GetID()), b);
  EXPECT_TRUE(e2->HasChanged());
  // Only e2 holds renumbered nodes, so e1 must not be marked as changed.
  EXPECT_FALSE(e1->HasChanged());
  EXPECT_TRUE(doc.IsDirty());
  EXPECT_TRUE(tFindDuplicateIDs(&doc).empty());
  EXPECT_TRUE(tFindDuplicateIDs(nullptr).empty());
}

TEST(MissingFonts, MessageNamesTheFontAndItsUses) {
  tcDocument doc;
  BuildTermbase(doc, L"Fonts");
  // A fresh termbase gives an empty message, so the text below comes from the style added next.
  EXPECT_EQ(tMissingFontsMessage(&doc), L"");
  const tcElement* english = doc.GetDTD()->FindElementByName(L"English");
  ASSERT_NE(english, nullptr);
  tsStyleValues v;
  v.sFont = L"No Such Font Nomyra";
  tAddStyleAttribute(&doc, english, english->FindAttributeByName(L"Term"), v);
  const std::wstring message = tMissingFontsMessage(&doc);
  // rfind with position 0 can only match at the start, so this tests how the message begins.
  EXPECT_EQ(message.rfind(L"The following fonts used in the document are not present:\n\nNo Such Font Nomyra\n", 0), 0u);
  EXPECT_NE(message.find(L"No Such Font Nomyra, Styleset:Default, "), std::wstring::npos);
  EXPECT_NE(message.find(L":English::Term\r\n"), std::wstring::npos);
}
