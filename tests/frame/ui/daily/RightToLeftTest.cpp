// A new English, Arabic and Chinese termbase as its terminologist sees it:
// an Arabic term that holds Latin words and numbers reads right to left in
// the entry tree without its Latin letters reversed, and the Chinese term
// beside it shows as typed; in the attribute pane every Arabic field, the
// term as the definition, reads right to left from the right edge.
#include <wx/stattext.h>

#include "DailyFixture.h"
#include "common/CommandIds.h"
#include "common/ui/TextCtrl.h"
#include "editing/ui/AttrPanes.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/events/Events.h"

namespace daily {
namespace {

// The Arabic for "the .NET Framework 4.0 (full)", "framework" in Chinese.
const char* const kArabic = "\xD8\xA5\xD8\xB7\xD8\xA7\xD8\xB1 .NET Framework 4.0 (full)";
const char* const kChinese = "\xE6\xA1\x86\xE6\x9E\xB6";
// "A software platform" in Arabic.
const char* const kArabicDefinition =
    "\xD9\x85\xD9\x86\xD8\xB5\xD8\xA9 \xD8\xA8\xD8\xB1\xD9\x85\xD8\xAC\xD9\x8A\xD8\xA9";

// The columns of a field's inner box (its frame left out) where its text is
// drawn, as the screen shows them: the first and the last; -1 when none.
struct tsInk {
  int first = -1, last = -1, width = 0;
};
tsInk InkOf(wxWindow* field) {
  tsInk ink;
  // Placed by its parent (a right-to-left window's own screen rectangle is
  // mirrored).
  const wxRect r(field->GetParent()->ClientToScreen(field->GetPosition()), field->GetSize());
  std::vector<unsigned char> rgb;
  if (!testsupport::CaptureScreen(r.x, r.y, r.width, r.height, rgb)) return ink;
  const int inset = 4;
  ink.width = r.width;
  for (int x = inset; x < r.width - inset; ++x)
    for (int y = inset; y < r.height - inset; ++y) {
      const unsigned char* p = &rgb[(static_cast<size_t>(y) * r.width + x) * 3];
      if (p[0] + p[1] + p[2] < 3 * 110) {
        if (ink.first < 0) ink.first = x;
        ink.last = x;
        break;
      }
    }
  return ink;
}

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

// F1: each language's fields are directed as their language reads, and a
// right-to-left value is drawn from the right edge of its field, whether
// its field is marked right to left (the Arabic term) or belongs to an
// Arabic language section (its definition); left-to-right values from the
// left edge.
TEST_F(RightToLeftTest, ArabicFieldsInTheAttributePaneStartAtTheRight) {
  NewTermbaseWithTBX(L"Software", {{L"English", L"en"}, {L"Arabic", L"ar"}, {L"Chinese", L"zh"}}, "software.tbx",
                     TrilingualTBX());
  ASSERT_GE(RowOf(L".NET Framework"), 0) << Joined(Column());
  // The definitions, as the terminologist typed them.
  tcEntry* concept = tApp()->GetCurrentDoc()->GetSection(0)->GetEntry(0);
  ASSERT_NE(concept, nullptr);
  for (tcNode* language : concept->GetChildren()) {
    const std::wstring name = language->GetElement() ? language->GetElementName() : std::wstring();
    tcAttribute* definition = language->GetElement() ? language->GetElement()->FindAttributeByName(L"Definition") : nullptr;
    if (!definition) continue;
    if (name == L"English") language->SetAttributeS(definition, L"A software platform");
    if (name == L"Arabic") language->SetAttributeS(definition, tFromUTF8(kArabicDefinition));
  }
  Evt_EntryChanged.Trigger(nullptr, concept);
  ClickRow(RowOf(L".NET Framework"));
  Settle();
  uitest::Screenshot(frame, "daily-arabic-f1.png");

  CAttributes1* f1 = tShownAttributePane(Window());
  ASSERT_NE(f1, nullptr);
  const struct {
    const char* language;
    const char* field;
    std::string value;
    bool rightToLeft;
  } cases[] = {
      {"English", "Term", ".NET Framework", false},
      {"English", "Definition", "A software platform", false},
      {"Arabic", "Term", kArabic, true},
      {"Arabic", "Definition", kArabicDefinition, true},
      {"Chinese", "Term", kChinese, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + c.field);
    CTextCtrl* field = nullptr;
    for (const tsAttrControl& r : f1->GetRows())
      if (r.pText && r.pLabel && r.pNode && tToUTF8(r.pNode->GetElementName()) == c.language &&
          r.pLabel->GetLabel() == c.field)
        field = r.pText;
    ASSERT_NE(field, nullptr) << "no such field in F1";
    EXPECT_EQ(field->GetValue().utf8_string(), c.value);
    EXPECT_EQ(field->GetLayoutDirection(), c.rightToLeft ? wxLayout_RightToLeft : wxLayout_LeftToRight);
    const tsInk ink = InkOf(field);
    ASSERT_GE(ink.first, 0) << "no text drawn in the field";
    const int leftGap = ink.first, rightGap = ink.width - 1 - ink.last;
    if (c.rightToLeft)
      EXPECT_LT(rightGap, leftGap) << "drawn from the left: " << leftGap << " px free at the left, " << rightGap
                                   << " at the right";
    else
      EXPECT_LT(leftGap, rightGap) << "drawn from the right: " << leftGap << " px free at the left, " << rightGap
                                   << " at the right";
  }
  EXPECT_TRUE(log.boxes.empty()) << Told();
}

}  // namespace
}  // namespace daily
