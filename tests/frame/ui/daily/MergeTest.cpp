// A new termbase in English (United States), German and Chinese takes the
// plant-engineering TBX, whose English language sets say "en": they go to
// the termbase's "en-US" language, the list shows their terms, and the
// user is told which language took them.
#include "DailyFixture.h"
#include "fendcore/app/AppContext.h"
#include "common/CommandIds.h"

namespace daily {
namespace {

class MergeTest : public DailyFixture {};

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

}  // namespace
}  // namespace daily
