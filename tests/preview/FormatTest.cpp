/*
 * Checks how a section's preview settings get their starting values, are loaded, saved and
 * repaired, and how the resulting format shapes plain text and export options. The usual path is
 * tInitSectionFormat for the starting values, then tLoadSectionSettingsFrom to lay a stored group
 * over them, with tSaveSectionSettingsTo as the way back. ConfigScope supplies a settings store
 * and Doc a document with default label sets. The choice of an index attribute, kept per document,
 * is tested here too.
 */
#include <gtest/gtest.h>

#include <memory>

#include "common/DocumentHelpers.h"
#include "fendcore/events/Events.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "fendcore/search/Search.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/settings/Config.h"
#include "preview/Format.h"
#include "support/TestContext.h"

namespace {

// Keep context declared before cfg: members are initialised in declaration order and cfg is
// obtained from context. The store is also the one tApp()->Settings() returns, so tests may write
// through one and read through the other.
struct ConfigScope {
  tcTestContext context;
  tcConfig& cfg = context.UseSettings();
};

// A default document with one section, "en", which the tests reach as GetSection(0).
struct Doc {
  tcDocument doc;
  Doc() {
    doc.CreateDefaultPlovDTD();
    doc.CreateDefaultLabelSets();
    doc.CreateDoc(L"D");
    doc.GetDictionary()->AddLanguage(L"en");
  }
  tcAttrList* POS() { return doc.GetDTD()->FindListByName(L"POS"); }
};

TEST(SectionFormat, NewDataSourceGetsTheDefaults) {
  ConfigScope c;
  Doc d;
  tsSectionSettings s;
  tInitSectionFormat(s.format);
  // Set against the default on purpose: the load has to turn it back to true, which shows that an
  // absent key gives the default and not the value already there.
  s.format.ExportOptions.bNotes = false;
  s.bShowHeadwordPreview = true;
  ASSERT_TRUE(tLoadSectionSettingsFrom(&c.cfg, L"/PerDatasource/new_doc/SectionID5", &d.doc, d.doc.GetSection(0), s));
  EXPECT_TRUE(s.format.bUsernames);
  EXPECT_TRUE(s.format.bEntities);
  EXPECT_TRUE(s.format.ExportOptions.bNotes);
  EXPECT_FALSE(s.format.bFrequency);
  EXPECT_FALSE(s.format.bTimestamps);
  EXPECT_TRUE(s.format.bIncompleteMarker);
  EXPECT_TRUE(s.format.bHyperlink);
  EXPECT_FALSE(s.format.bExpandTildes);
  EXPECT_EQ(s.nMaxPreviewEntries, 100);
  EXPECT_TRUE(s.bShowHeadwordPreview);  // keeps the member's value when absent
  EXPECT_FALSE(s.bSearchCaseSensitive);
  // The POS list has a label set: its value becomes 0.
  EXPECT_EQ(s.format.LabelSetMap.Get(static_cast<int32_t>(d.POS()->GetID())), 0);

  // The record's own defaults differ from the window's starting values.
  SFormat plain;
  EXPECT_FALSE(plain.bUsernames);
  EXPECT_TRUE(plain.bExpandTildes);
  EXPECT_FALSE(plain.bHyperlink);
}

// The settings are read from and written to the store handed in, whatever
// store the program holds; with none the defaults stay and nothing is read.
TEST(SectionFormat, TheSettingsAreTheStoreHandedIn) {
  ConfigScope c;
  Doc d;
  // A second store beside the one of ConfigScope, so that a write to the wrong one shows up.
  std::unique_ptr<tcConfig> own = tcConfig::CreateInMemory(std::wstring());
  const std::wstring group = L"/PerDatasource/own/SectionID1";
  tsSectionSettings s;
  tInitSectionFormat(s.format);
  s.format.bFrequency = true;
  ASSERT_TRUE(tSaveSectionSettingsTo(own.get(), group, d.doc.GetSection(0), s));
  EXPECT_TRUE(own->HasEntry(group + L"/FormatFrequency"));
  EXPECT_FALSE(c.cfg.HasEntry(group + L"/FormatFrequency")) << "written to the program's store";
  tsSectionSettings back;
  tInitSectionFormat(back.format);
  ASSERT_TRUE(tLoadSectionSettingsFrom(own.get(), group, &d.doc, d.doc.GetSection(0), back));
  EXPECT_TRUE(back.format.bFrequency);
  tsSectionSettings none;
  tInitSectionFormat(none.format);
  // Without a store the load reports false and the format keeps what tInitSectionFormat gave it.
  EXPECT_FALSE(tLoadSectionSettingsFrom(nullptr, group, &d.doc, d.doc.GetSection(0), none));
  EXPECT_FALSE(none.format.bFrequency);
  EXPECT_FALSE(tSaveSectionSettingsTo(nullptr, group, d.doc.GetSection(0), s));
}

TEST(SectionFormat, SavedValuesComeBackAndLimitsAreNeverWritten) {
  ConfigScope c;
  Doc d;
  const std::wstring group = L"/PerDatasource/x/SectionID3";
  tsSectionSettings s;
  tInitSectionFormat(s.format);
  s.bSearchRegEx = true;
  s.format.bFrequency = true;
  s.format.bUsernames = false;
  s.format.nReferenceLabelSet = 0;
  s.format.LabelSetMap.Set(static_cast<int32_t>(d.POS()->GetID()), -1);  // plain values chosen
  // Since the limit is not written, the 7 is lost on the way and the load below gives the default
  // of 100.
  s.nMaxPreviewEntries = 7;
  ASSERT_TRUE(tSaveSectionSettingsTo(&c.cfg, group, d.doc.GetSection(0), s));
  EXPECT_FALSE(tApp()->Settings()->HasEntry(group + L"/MaxPreviewEntries"));
  EXPECT_FALSE(tApp()->Settings()->HasEntry(group + L"/ShowHeadwordPreview"));

  tsSectionSettings back;
  tInitSectionFormat(back.format);
  ASSERT_TRUE(tLoadSectionSettingsFrom(&c.cfg, group, &d.doc, d.doc.GetSection(0), back));
  EXPECT_TRUE(back.bSearchRegEx);
  EXPECT_TRUE(back.format.bFrequency);
  EXPECT_FALSE(back.format.bUsernames);
  EXPECT_EQ(back.nMaxPreviewEntries, 100);
  // A group with nothing stored gives 0 for this list, so -1 can only come from the saved value.
  EXPECT_EQ(back.format.LabelSetMap.Get(static_cast<int32_t>(d.POS()->GetID())), -1);
  EXPECT_TRUE(back.format.LabelSetMap.IsSet(static_cast<int32_t>(d.POS()->GetID())));

  // Stored limits are honoured.
  tApp()->Settings()->Write(group + L"/MaxPreviewEntries", 3L);
  ASSERT_TRUE(tLoadSectionSettingsFrom(&c.cfg, group, &d.doc, d.doc.GetSection(0), back));
  EXPECT_EQ(back.nMaxPreviewEntries, 3);

  tsSearchContext ctx;
  tSearchFlagsToContext(back, ctx);
  EXPECT_TRUE(ctx.bRegEx);
}

TEST(SectionFormat, LabelSetAndReferenceRepairs) {
  Doc d;
  const tcDTD* dtd = d.doc.GetDTD();
  const int32_t pos = static_cast<int32_t>(d.POS()->GetID());
  tcLSMap m;
  // With one label set the only valid index is 0, so 4 is out of range and falls back to 0. The -1
  // tried next stands for plain values and is kept.
  m.Set(pos, 4);  // the list has one label set
  tCheckSelectedLabelSetValidity(dtd, m);
  EXPECT_EQ(m.Get(pos), 0);
  m.Set(pos, -1);
  tCheckSelectedLabelSetValidity(dtd, m);
  EXPECT_EQ(m.Get(pos), -1);

  // A list without label sets gets -1.
  tcAttrList* empty = d.doc.GetDTD()->AddAttrList(L"Empty");
  tCheckSelectedLabelSetValidity(dtd, m);
  EXPECT_TRUE(m.IsSet(static_cast<int32_t>(empty->GetID())));
  EXPECT_EQ(m.Get(static_cast<int32_t>(empty->GetID())), -1);

  ASSERT_EQ(dtd->GetNumRefLabelSets(), 1);
  EXPECT_EQ(tRepairReferenceLabelSet(dtd, 5, 0), 0);
  EXPECT_EQ(tRepairReferenceLabelSet(dtd, -2, 0), 0);
  // Here -1 is replaced as well, unlike in the label set map above, where it is a valid choice.
  EXPECT_EQ(tRepairReferenceLabelSet(dtd, -1, 0), 0);
}

TEST(SectionFormat, SortByChoices) {
  Doc d;
  const tcDTD* dtd = d.doc.GetDTD();
  std::vector<std::wstring> choices = tSortByChoices(dtd);
  ASSERT_FALSE(choices.empty());
  EXPECT_EQ(choices[0], L"- [clear sort-by]");
  // rfind with position 0 matches only at the start of the string, so a result of 0 would mean the
  // choice begins with that prefix.
  for (const auto& c : choices) EXPECT_NE(c.rfind(L"Dictionary::", 0), 0u) << "no root element";
  EXPECT_NE(std::find(choices.begin(), choices.end(), L"Lemma::LemmaSign"), choices.end());
  EXPECT_EQ(tSortByAttributeFromChoice(dtd, L"Lemma::LemmaSign"), dtd->FindElementByID(4)->FindAttributeByID(1));
  // The clearing choice and an unknown name both give null; a caller can't tell them apart by the
  // result.
  EXPECT_EQ(tSortByAttributeFromChoice(dtd, kClearSortByText), nullptr);
  EXPECT_EQ(tSortByAttributeFromChoice(dtd, L"Nope::X"), nullptr);
}

TEST(SectionFormat, OnlyTheNotesFlagIsCopiedByFillIn) {
  SFormat f;
  f.ExportOptions.bNotes = false;
  f.bTimestamps = true;
  SExportOptions o;
  FillInSettingsFromFormatSettings(o, f);
  EXPECT_FALSE(o.bNotes);
  // The format has timestamps on, so false here shows that the fill-in left the option alone;
  // tApplyFormatToOptions is the call that carries it over.
  EXPECT_FALSE(o.bTimestamps);
  tApplyFormatToOptions(o, f);
  EXPECT_TRUE(o.bTimestamps);
}

}  // namespace

namespace {

TEST(SectionFormat, TermbaseIndexByDefaultsAndIsDroppedWithItsDocument) {
  tcDocument doc;
  doc.CreateEmptyTermDTD();
  tcDTD* dtd = doc.GetDTD();
  tcElement* en = dtd->AddElement(L"en");
  tcAttribute* term = en->AddAttribute(L"Term");
  dtd->FindSpecial(SPECIAL_TERM_TERM, true)->Select(tcAttributeDesc(99999, 1));  // names nothing
  // The selection made before this one points to an element that does not exist, so the default
  // has to pass over it and settle on this attribute.
  dtd->FindSpecial(SPECIAL_TERM_TERM, true)->Select(tcAttributeDesc(en->GetID(), term->GetID()));
  EXPECT_EQ(tDefaultIndexBy(&doc), term);
  Doc dict;
  EXPECT_EQ(tDefaultIndexBy(&dict.doc), nullptr);

  tSetIndexByOfDocument(&doc, term);
  Evt_DeleteDoc.Trigger(nullptr, &dict.doc);  // another document: kept
  EXPECT_EQ(tIndexByOf(&doc), term);
  EXPECT_EQ(tIndexByOf(&dict.doc), nullptr) << "the index is the document's it was chosen for";
  // Triggering the event by hand runs its handlers while the document is still alive, so the index
  // can be queried afterwards.
  Evt_DeleteDoc.Trigger(nullptr, &doc);
  EXPECT_EQ(tIndexByOf(&doc), nullptr);
}

}  // namespace

namespace {

TEST(SectionFormat, PlainTextFollowsTheLabelSetChoice) {
  Doc d;
  tcDTD* dtd = d.doc.GetDTD();
  tcAttrList* pos = d.POS();
  tcLabelSet* labels = dtd->AddLabelSet(pos, L"Short");
  labels->SetLabel(pos->GetItemID(0), L"n.");
  tcElement* lemma = dtd->FindElementByID(4);
  tcEntry* e = static_cast<tcEntry*>(d.doc.AllocateElement(lemma));
  e->SetLemmaSign(L"house");
  e->SetAttributeListID(lemma->FindAttributeByName(L"POS"), pos->GetItemID(0));
  d.doc.GetSection(0)->InsertEntry(e);
  SFormat f;
  // The map has no entry for the list yet, and the text shows the item's own value, "noun".
  const std::wstring plain = tEntryAsText(&d.doc, e, f, 0);
  EXPECT_NE(plain.find(L"house"), std::wstring::npos);
  EXPECT_NE(plain.find(L"noun"), std::wstring::npos) << plain;
  // The new label set is the last one: the list had one and now has two, so the index is 2 - 1 =
  // 1.
  f.LabelSetMap.Set(static_cast<int32_t>(pos->GetID()), pos->GetNumLabelSets() - 1);
  const std::wstring labelled = tEntryAsText(&d.doc, e, f, 0);
  EXPECT_NE(labelled.find(L"n."), std::wstring::npos) << labelled;
  // The label takes the place of the value and is not printed beside it.
  EXPECT_EQ(labelled.find(L"noun"), std::wstring::npos) << labelled;
  EXPECT_TRUE(tEntryAsText(&d.doc, nullptr, f, 0).empty());
}

}  // namespace
