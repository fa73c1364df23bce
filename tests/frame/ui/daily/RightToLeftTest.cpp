// A new English, Arabic and Chinese termbase as its terminologist sees it:
// an Arabic term that holds Latin words and numbers reads right to left in
// the entry tree without its Latin letters reversed, and the Chinese term
// beside it shows as typed.
#include "DailyFixture.h"
#include "common/CommandIds.h"
#include "fendcore/app/AppContext.h"

namespace daily {
namespace {

// The Arabic for "the .NET Framework 4.0 (full)", "framework" in Chinese.
const char* const kArabic = "\xD8\xA5\xD8\xB7\xD8\xA7\xD8\xB1 .NET Framework 4.0 (full)";
const char* const kChinese = "\xE6\xA1\x86\xE6\x9E\xB6";

std::string TrilingualTBX() {
  return std::string(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<martif type=\"TBX\" xml:lang=\"en\"><text><body>\n"
             "<termEntry id=\"c1\"><langSet xml:lang=\"en\"><tig><term>.NET Framework</term></tig></langSet>"
             "<langSet xml:lang=\"ar\"><tig><term>") +
         kArabic + "</term></tig></langSet><langSet xml:lang=\"zh\"><tig><term>" + kChinese +
         "</term></tig></langSet></termEntry>\n</body></text></martif>\n";
}

class RightToLeftTest : public DailyFixture {};

TEST_F(RightToLeftTest, ArabicTermsReadRightToLeftWithoutMirroredLatin) {
  NewTermbaseWithTBX(L"Software", {{L"English", L"en"}, {L"Arabic", L"ar"}, {L"Chinese", L"zh"}}, "software.tbx",
                     TrilingualTBX());
  ASSERT_NE(tApp()->GetCurrentDoc(), nullptr);
  ASSERT_GE(RowOf(L".NET Framework"), 0) << Joined(Column());
  ClickRow(RowOf(L".NET Framework"));

  const std::string tree = Joined(TreeLabels());
  EXPECT_EQ(tree.find("\xE2\x80\xAE"), std::string::npos) << "no override (U+202E): " << tree;
  // The Arabic value, isolated (U+2067 ... U+2069), its Latin part in order.
  EXPECT_NE(tree.find("\xE2\x81\xA7" + std::string(kArabic) + "\xE2\x81\xA9"), std::string::npos) << tree;
  EXPECT_NE(tree.find(kChinese), std::string::npos) << tree;
  EXPECT_EQ(tree.find("\xE2\x81\xA7" + std::string(kChinese)), std::string::npos) << "Chinese is not right to left";
  uitest::Screenshot(frame, "daily-arabic-chinese-termbase.png");
  EXPECT_TRUE(log.boxes.empty()) << Told();
}

}  // namespace
}  // namespace daily
