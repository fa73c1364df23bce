// A new termbase in English (United States), German and Chinese takes the
// plant-engineering TBX, whose English language sets say "en": they go to
// the termbase's "en-US" language, the list shows their terms, and the
// user is told which language took them.
#include "DailyFixture.h"
#include "fendcore/app/AppContext.h"
#include "common/CommandIds.h"

namespace daily {
namespace {

class MergeTest : public DailyFixture {
 protected:
  // The TBX file at path imported into the open termbase through File >
  // Import, the row of the term clicked: the preview's page.
  std::string MergedPreview(const std::wstring& path, const wchar_t* term) {
    ImportTBX(path);
    const long row = RowOf(term);
    EXPECT_GE(row, 0) << Joined(Column());
    if (row < 0) return std::string();
    ClickRow(row);
    return Window()->Preview().GetPreviewPage();
  }
};

TEST_F(MergeTest, TBXLanguageMatchesTheTermbaseLanguageByPrimarySubtag) {
  NewTermbaseWithTBX(L"Plant", {{L"English", L"en-US"}, {L"German", L"de-DE"}, {L"Chinese", L"zh-CN"}}, "plant.tbx",
                     TermbaseTBX("en"));
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  ASSERT_EQ(tApp()->GetCurrentDoc()->GetSection(0)->GetNumEntries(), TermbaseConcepts());
  for (const wchar_t* code : {L"en", L"de", L"zh"})
    EXPECT_EQ(tApp()->GetCurrentDoc()->GetDTD()->FindElementByName(code), nullptr) << "a second language for " << tToUTF8(code);
  const std::vector<std::wstring> rows = Column(0);
  ASSERT_EQ(rows.size(), static_cast<size_t>(TermbaseConcepts()));
  int dashes = 0;
  for (const std::wstring& r : rows) dashes += r == L"-" || r.empty();
  EXPECT_EQ(dashes, 0) << Joined(rows);
  EXPECT_GE(RowOf(L"acoustic bearing"), 0) << Joined(rows);
  EXPECT_NE(Told().find("\"en\" was merged into the termbase's language \"English\" (en-US)"), std::string::npos)
      << Told();
  uitest::Screenshot(frame, "daily-merge-en-us.png");
}

// A supplier's TBX imported into an open termbase brings field types the
// termbase has not had (a concept's own definition, a term's source and term
// type, a transaction, a note, a cross-reference): clicked in the list, the
// merged concept's preview shows their texts, as the file opened alone does.
TEST_F(MergeTest, TBXMergedIntoATermbaseShowsTheFieldsItBrings) {
  OpenFile(Write("drains.tbx", testsupport::ReadFile(std::string(NOMYRA_TESTDATA_DIR) + "/interchange/edit-basic.tbx")));
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  const std::wstring path = Write(
      "supplier.tbx",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<martif type=\"TBX-Basic\" xml:lang=\"en-US\"><martifHeader><fileDesc>"
      "<sourceDesc><p>supplier</p></sourceDesc></fileDesc></martifHeader><text><body>\n"
      "<termEntry id=\"s1\"><descrip type=\"subjectField\">plumbing fittings</descrip><descrip type=\"definition\">A "
      "ring that seals a joint against leaks.</descrip><langSet xml:lang=\"en-US\"><tig><term>gasket</term>"
      "<termNote type=\"termType\">fullForm</termNote><admin type=\"source\">supplier catalogue 2026</admin>"
      "<note>Order by inner diameter only.</note><transacGrp><transac type=\"transactionType\">origination</transac>"
      "<date>2026-11-02</date></transacGrp></tig></langSet><langSet xml:lang=\"de-DE\"><tig><term>Dichtung</term>"
      "<xref target=\"https://example.org/d\">Datenblatt der Dichtung</xref></tig></langSet></termEntry>\n"
      "</body></text></martif>\n");
  const std::string page = MergedPreview(path, L"gasket");
  for (const char* text : {"plumbing fittings", "seals a joint", "fullForm", "supplier catalogue 2026",
                           "inner diameter only", "origination", "2026-11-02", "Datenblatt der Dichtung"})
    EXPECT_NE(page.find(text), std::string::npos) << text << " not in the preview:\n" << page;
  uitest::Screenshot(frame, "daily-merge-new-fields.png", 300);
  EXPECT_TRUE(log.boxes.empty()) << Told();
}

// A supplier's tig merged into a termbase of term sections holds field
// types the termbase has elsewhere (a part of speech, a context) and one it
// has on its concepts only (a source): the merged term's preview shows the
// part of speech right after the term, then the context, the source and the
// note, as the termbase's own terms show theirs.
TEST_F(MergeTest, TBXMergedTermGroupShowsItsFieldsWhereTheTermbasePutsThem) {
  OpenFile(Write("pumps.tbx", testsupport::ReadFile(std::string(NOMYRA_TESTDATA_DIR) + "/interchange/iso-basic.tbx")));
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  const std::wstring path = Write(
      "supplier.tbx",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<martif type=\"TBX-Basic\" xml:lang=\"en-US\"><martifHeader><fileDesc>"
      "<sourceDesc><p>supplier</p></sourceDesc></fileDesc></martifHeader><text><body>\n"
      "<termEntry id=\"s1\"><langSet xml:lang=\"en\"><tig><term>gasket</term><termNote "
      "type=\"partOfSpeech\">noun</termNote><descrip type=\"context\">Fit the gasket before the flange.</descrip><admin "
      "type=\"source\">supplier catalogue 2026</admin><note>Order by inner diameter only.</note></tig></langSet>"
      "</termEntry>\n</body></text></martif>\n");
  const std::string page = MergedPreview(path, L"gasket");
  size_t last = 0;
  for (const char* text :
       {"gasket", "noun", "Fit the gasket before the flange.", "supplier catalogue 2026", "inner diameter only"}) {
    const size_t at = page.find(text, last);
    EXPECT_NE(at, std::string::npos) << text << " not after the text before it in the preview:\n" << page;
    if (at != std::string::npos) last = at;
  }
  uitest::Screenshot(frame, "daily-merge-term-group-order.png", 300);
  EXPECT_TRUE(log.boxes.empty()) << Told();
}

}  // namespace
}  // namespace daily
