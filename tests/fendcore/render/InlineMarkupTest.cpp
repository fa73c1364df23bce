// The inline markup of document texts ("%n", "%b" …) rendered as what it
// stands for in every formatted output, and bookkeeping values kept out of
// them unless a style asks.
#include <gtest/gtest.h>

#include <ctime>
#include <memory>

#include "fendcore/base/StampTime.h"
#include "fendcore/base/Text.h"
#include "fendcore/render/InlineMarkup.h"
#include "fendcore/render/Render.h"
#include "RenderFixture.h"
#include "support/TestSupport.h"

namespace {

std::string Render(tcOutputGenerator& g, const std::wstring& text) {
  g.Text(text);
  return g.GetOutput();
}

TEST(InlineMarkup, EachOutputWritesWhatTheCodesStandFor) {
  struct Case {
    const wchar_t* text;
    const char* html;
    const char* plain;
    const char* rtf;
  } cases[] = {
      {L"a%nb", "a<br>b", "a\nb", "a\\line b"},
      {L"%bbold%b x", "<b>bold</b> x", "bold x", "{\\b bold} x"},
      {L"%iopen", "<i>open</i>", "open", "{\\i open}"},
      {L"100%% sure", "100% sure", "100% sure", "100% sure"},
      {L"%%n stays", "%n stays", "%n stays", "%n stays"},
      {L"50% off %x", "50% off %x", "50% off %x", "50% off %x"},
      {L"H%l2%lO x%r2%r", "H<sub>2</sub>O x<sup>2</sup>", "H2O x2", "H{\\sub 2}O x{\\super 2}"},
      // Overlapping toggles stay nested: closing bold inside italic reopens it.
      {L"%ba%ib%bc%i", "<b>a<i>b</i></b><i>c</i>", "abc", "{\\b a{\\i b}}{\\i c}"},
      {L"<&>%n\"", "&lt;&amp;&gt;<br>&quot;", "<&>\n\"", "<&>\\line \""},
      {L"trailing %", "trailing %", "trailing %", "trailing %"},
      // Not a code of the model: a placeholder of a software string stays as written.
      {L"\"%s\" <%d>", "&quot;%s&quot; &lt;%d&gt;", "\"%s\" <%d>", "\"%s\" <%d>"},
  };
  for (const Case& c : cases) {
    tcHTMLGenerator h;
    tcTextGenerator t;
    tcRTFGenerator r;
    EXPECT_EQ(Render(h, c.text), c.html) << tToUTF8(c.text);
    EXPECT_EQ(Render(t, c.text), c.plain) << tToUTF8(c.text);
    EXPECT_EQ(Render(r, c.text), c.rtf) << tToUTF8(c.text);
  }
}

// Style texts use the same markup: a "%n" between fields is a line break
// in the preview, never the two characters.
TEST(InlineMarkup, StyleTextsAndValuesInAnEntry) {
  tsRenderFixture f;
  f.set->FindAttributeStyle((int32_t)f.lemma->GetID(), (int32_t)f.hw->GetID())->sAfterO = L"%n";
  tcEntry* e = f.NewEntry(L"backup");
  f.AddSense(e, 0, L"A copy%nkept %bsafe%b");
  const std::string html = tEntryToHTML(&f.doc, e);
  EXPECT_EQ(html.find("%n"), std::string::npos) << html;
  EXPECT_EQ(html.find("%b"), std::string::npos) << html;
  EXPECT_NE(html.find("backup</span><br>"), std::string::npos) << html;
  EXPECT_NE(html.find("A copy<br>kept <b>safe</b>"), std::string::npos) << html;
  const std::wstring text = tEntryToFormattedText(&f.doc, e);
  EXPECT_EQ(text.find(L"%"), std::wstring::npos);
  EXPECT_NE(text.find(L"backup\n"), std::wstring::npos) << tToUTF8(text);
}

// The homonym number, the incomplete flag and the date stamps are the
// program's bookkeeping: they show only where a style set up for them
// places them, and a date shows as a date.
TEST(InlineMarkup, BookkeepingValuesOnlyWhereAStyleAsks) {
  tcDocument doc;
  doc.CreateDefaultPlovDTD();
  doc.CreateDoc(L"d");
  tcLanguage* sec = doc.GetDictionary()->AddLanguage(L"English");
  tcElement* lemma = doc.GetDTD()->GetElementByID(4);
  while (doc.GetNumStyleSets() > 0) doc.DeleteStyleSet(0);
  tcStyles* set = new tcStyles(L"Default");
  doc.AddStyleSet(set);
  doc.SetCurrentStyleSet(0);
  tCreateDefaultStyles(&doc, set);
  tcEntry* e = static_cast<tcEntry*>(doc.AllocateElement(lemma));
  e->SetLemmaSign(L"Afghanistan");
  e->SetHomNum(1);
  e->SetIncomplete(true);
  const tcAttribute* created = lemma->FindAttributeByDefType(ATTRDEF_DATECREATED);
  ASSERT_NE(created, nullptr);
  e->SetStoredValue(created->GetID(), L"1797261319");
  sec->InsertEntry(e);

  std::string html = tEntryToHTML(&doc, e);
  EXPECT_NE(html.find("Afghanistan"), std::string::npos);
  EXPECT_EQ(html.find("1797261319"), std::string::npos) << html;
  EXPECT_EQ(html.find("<span>1</span>"), std::string::npos) << html;

  // A style that asks for the date: shown, as a date.
  tcOrderItem* item = nullptr;
  tcElementOrderItems* order = set->GetOrder().GetOrderElement((int32_t)lemma->GetID());
  ASSERT_NE(order, nullptr);
  item = order->GetOrderItem(order->FindIndexAttribute((int32_t)created->GetID()));
  ASSERT_NE(item, nullptr);
  item->SetVisible(true);
  html = tEntryToHTML(&doc, e);
  EXPECT_EQ(html.find("1797261319"), std::string::npos) << html;
  EXPECT_NE(html.find(tToUTF8(tFormatStampTime(L"1797261319"))), std::string::npos) << html;
  std::time_t t = 1797261319;
  std::tm local{};
  localtime_r(&t, &local);
  char year[8];
  std::strftime(year, sizeof year, "%Y", &local);
  EXPECT_EQ(tToUTF8(tFormatStampTime(L"1797261319")).rfind(year, 0), 0u);
  EXPECT_EQ(tFormatStampTime(L"not a date"), L"not a date");
}

// The file exports write what the export options ask for, and the HTML
// page reads as a glossary: a heading and a style sheet.
TEST(InlineMarkup, FileExportsHonourTheOptionsAndTheHTMLIsAGlossary) {
  tsRenderFixture f;
  f.NewEntry(L"kept");
  f.NewEntry(L"draft")->SetIncomplete(true);
  SExportOptions o;
  o.bIncludeIncomplete = false;
  testsupport::TempDir dir;
  ASSERT_TRUE(Export_HTML(&f.doc, tFromUTF8(dir.file("a.html")), -1, o));
  ASSERT_TRUE(Export_Text(&f.doc, tFromUTF8(dir.file("a.txt")), -1, o));
  ASSERT_TRUE(Export_RTF(&f.doc, tFromUTF8(dir.file("a.rtf")), -1, o));
  for (const char* name : {"a.html", "a.txt", "a.rtf"}) {
    const std::string out = testsupport::ReadFile(dir.file(name));
    EXPECT_NE(out.find("kept"), std::string::npos) << name;
    EXPECT_EQ(out.find("draft"), std::string::npos) << name;
  }
  const std::string page = testsupport::ReadFile(dir.file("a.html"));
  EXPECT_NE(page.find("<style>"), std::string::npos);
  EXPECT_NE(page.find("<h1>Tiny &lt;dictionary&gt;</h1>"), std::string::npos);
  o.bIncludeIncomplete = true;
  ASSERT_TRUE(Export_HTML(&f.doc, tFromUTF8(dir.file("b.html")), -1, o));
  EXPECT_NE(testsupport::ReadFile(dir.file("b.html")).find("draft"), std::string::npos);
}

}  // namespace

// A value whose first letter reads right to left is set apart in its own
// right-to-left isolate in HTML (the preview, the HTML exports): a number
// or a Latin word at its end stays at its end instead of being drawn
// before it in a left-to-right line ("12 ...V"). A value that begins with
// a Latin letter or with none is written as it stands; the plain text has
// no such marks.
TEST(InlineMarkup, AValueThatReadsRightToLeftIsIsolatedInHTML) {
  const struct {
    const wchar_t* definition;
    const char* html;  // what the page holds for it
  } cases[] = {
      {L"\u05d4\u05ea\u05e7\u05df 12V", "<bdi dir=\"rtl\">\xD7\x94\xD7\xAA\xD7\xA7\xD7\x9F 12V</bdi>"},
      {L"12 \u0634\u0645\u0639\u0629", "<bdi dir=\"rtl\">12 \xD8\xB4\xD9\x85\xD8\xB9\xD8\xA9</bdi>"},
      {L"M14 \u0634\u0645\u0639\u0629", ">M14 \xD8\xB4\xD9\x85\xD8\xB9\xD8\xA9<"},
      {L"12-14", ">12-14<"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(tToUTF8(c.definition));
    tsRenderFixture f;
    tcEntry* e = f.NewEntry(L"plug");
    f.AddSense(e, 0, c.definition);
    const std::string html = tEntryToHTML(&f.doc, e);
    EXPECT_NE(html.find(c.html), std::string::npos) << html;
    EXPECT_EQ(html.find("<bdi dir=\"rtl\">plug"), std::string::npos) << "a Latin headword stays as it is";
    EXPECT_EQ(tEntryToFormattedText(&f.doc, e).find(L"bdi"), std::wstring::npos);
  }
}
