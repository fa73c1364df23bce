/*
 * Checks the formatted XML export from single pieces of text up to whole documents. tXMLFTagNames
 * supplies the tag names and tcXMLFGenerator writes them in place of the % codes, escaping the
 * text around them. Section files are compared with expected text or parsed by xmllint.
 * Export_XMLF gets its paths from a file chooser double, and its result is 1 when done, 0 when
 * cancelled and -1 on failure.
 */
#include <gtest/gtest.h>

#include "common/Reporters.h"
#include "ExportFixture.h"
#include "common/PreferenceStore.h"
#include "export/ExportCommon.h"
#include "export/ExportXMLFormatted.h"
#include "fendcore/base/Text.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/props/Properties.h"
#include "support/TestSupport.h"

namespace {

// A fresh generator for each call keeps open tags and output of one case out of the next.
std::string Piece(const std::wstring& text, const std::vector<std::wstring>& tags = tXMLFTagNames(nullptr)) {
  tcXMLFGenerator g(tags);
  g.Text(text);
  return g.GetOutput();
}

// In %bx%iy%bz the second %b comes while Italic is open inside Bold: Italic is closed, then Bold,
// and Italic opens again for z.
TEST(FormattedXMLExport, TextIsEscapedAndCodesBecomeTags) {
  struct {
    std::wstring in;
    std::string out;
  } cases[] = {
      {L"a<b>&c 'q' \"d\"", "a&lt;b&gt;&amp;c &apos;q&apos; &quot;d&quot;"},
      {L"%iword", "<Italic>word</Italic>"},
      {L"%%iword", "%iword"},
      {L"x %bbold%b y", "x <Bold>bold</Bold> y"},
      {L"%Bopen", "<AlwaysBold>open</AlwaysBold>"},
      // Tags left open are closed innermost first; a crossing close keeps the nesting.
      {L"%u%r%l%k%I", "<Underline><Superscript><Subscript><Strikeout><AlwaysItalic></AlwaysItalic></Strikeout>"
                      "</Subscript></Superscript></Underline>"},
      {L"%bx%iy", "<Bold>x<Italic>y</Italic></Bold>"},
      {L"%bx%iy%bz", "<Bold>x<Italic>y</Italic></Bold><Italic>z</Italic>"},
      {L"%q%", "%q%"},
      {L"one%ntwo %%n", "one\ntwo %n"},
      // A reader would make a raw carriage return a line feed.
      {L"cr\rtab\tlf\n", "cr&#13;tab\tlf\n"},
      {L"100%", "100%"},
  };
  for (const auto& c : cases) EXPECT_EQ(Piece(c.in), c.out) << tToUTF8(c.in);
  // Open tags never carry over to the next piece.
  tcXMLFGenerator g(tXMLFTagNames(nullptr));
  // Italic is closed when this call ends, so the %i of the next call opens a new, empty one.
  g.Text(L"%ia");
  g.Text(L"b%i");
  EXPECT_EQ(g.GetOutput(), "<Italic>a</Italic>b<Italic></Italic>");
  // Every piece of a file parses as XML.
  testsupport::TempDir dir;
  // A piece has no root element of its own, which XML requires, so r wraps it.
  testsupport::WriteFile(dir.file("p.xml"), "<r>" + Piece(L"%bx%iy%uz%b & <%I") + "</r>");
  EXPECT_EQ(testsupport::RunProgram({"/usr/bin/xmllint", "--noout", dir.file("p.xml")}, 30), 0);
}

TEST(FormattedXMLExport, MarkupTagsGiveWayToElementNames) {
  tsTermbaseFixture f;
  f.doc.GetDTD()->AddElement(L"Bold");
  f.doc.GetDTD()->AddElement(L"Italic");
  f.doc.GetDTD()->AddElement(L"Italic1");
  // Has to follow the AddElement calls, whose names are then taken. With Italic and Italic1 both
  // in use, the next free number gives Italic2.
  std::vector<std::wstring> tags = tXMLFTagNames(&f.doc);
  EXPECT_EQ(tags[XMLF_BOLD], L"Bold1");
  EXPECT_EQ(tags[XMLF_ITALIC], L"Italic2");
  EXPECT_EQ(tags[XMLF_UNDERLINE], L"Underline");
  EXPECT_EQ(Piece(L"%bx", tags), "<Bold1>x</Bold1>");
}

TEST(FormattedXMLExport, SectionFileWithEntryIDs) {
  tsTermbaseFixture f;
  tcEntry* bank = f.Add(f.en, L"bank", L"noun", L"money & <more>", L"%iit%i");
  f.Add(f.en, L"bond");
  testsupport::TempDir dir;
  std::wstring path = tFromUTF8(dir.file("en.xml"));
  SExportOptions o;
  o.bIncludeIncomplete = true;
  ASSERT_TRUE(tExportXMLFSection(&f.doc, 0, path, o));
  // The parentheses belong to the definition and stand outside its element; bond has no
  // definition, so it gets neither them nor empty elements.
  EXPECT_EQ(testsupport::ReadFile(tToUTF8(path)),
            "<root>\n"
            "<Lemma><Lemma.LemmaSign>bank</Lemma.LemmaSign><Lemma.POS>noun</Lemma.POS> (<Lemma.Definition>"
            "money &amp; &lt;more&gt;</Lemma.Definition>)<Lemma.Note><Italic>it</Italic></Lemma.Note></Lemma>"
            "<Lemma><Lemma.LemmaSign>bond</Lemma.LemmaSign></Lemma></root>\n");

  tPreferenceStore()->SetString(L"/Exporters/XMLFormatted", L"ExportEntryID", L"eid");
  ASSERT_TRUE(tExportXMLFSection(&f.doc, 0, path, o));
  // The exporter reads this shared store itself, so the name is cleared again to keep the
  // attribute out of later exports.
  tPreferenceStore()->SetString(L"/Exporters/XMLFormatted", L"ExportEntryID", L"");
  std::string xml = testsupport::ReadFile(tToUTF8(path));
  EXPECT_NE(xml.find("<Lemma eid='" + std::to_string(bank->GetID()) + "'>"), std::string::npos) << xml;
  EXPECT_EQ(testsupport::RunProgram({"/usr/bin/xmllint", "--noout", tToUTF8(path)}, 30), 0);

  EXPECT_FALSE(tExportXMLFSection(&f.doc, 0, L"/nonexistent-folder/x.xml", o));
}

TEST(FormattedXMLExport, OneFilePerSectionWithEntries) {
  tsTermbaseFixture f(L"");
  f.Add(f.en, L"bank");
  f.doc.GetDictionary()->AddLanguage(L"Empty");
  tcLanguage* third = f.doc.GetDictionary()->AddLanguage(L"French");
  f.Add(third, L"banque");
  testsupport::TempDir dir;
  tcServiceDoubles services;
  tcQueuedFileChoosers& files = *services.files;
  files.answerWith = [&](const std::wstring&, const std::wstring&) {
    // The chooser has already recorded the suggested name when it asks for an answer, so the count
    // starts at 1. French is therefore suggested as 4.xml, after its section number, yet saved as
    // 2.xml, the second question.
    return tFromUTF8(dir.file(std::to_string(files.names.size()) + ".xml"));
  };
  SExportOptions o;
  EXPECT_EQ(Export_XMLF(&f.doc, o, nullptr, tMessagesReporter()), 1);
  const std::vector<std::wstring> names = files.names;
  // The empty section gets no file; without a document name the number names the file.
  EXPECT_EQ(names, (std::vector<std::wstring>{L"1.xml", L"4.xml"}));
  EXPECT_NE(testsupport::ReadFile(dir.file("1.xml")).find("bank"), std::string::npos);
  EXPECT_NE(testsupport::ReadFile(dir.file("2.xml")).find("banque"), std::string::npos);

  // A cancel stops before the next section; a file that cannot be made fails.
  files.answerWith = nullptr;
  EXPECT_EQ(Export_XMLF(&f.doc, o, nullptr, tMessagesReporter()), 0);
  files.answers = {L"/nonexistent-folder/x.xml"};
  EXPECT_EQ(Export_XMLF(&f.doc, o, nullptr, tMessagesReporter()), -1);

  tsTermbaseFixture empty;
  // Drops messages from the exports above, so that the count below covers the empty document
  // alone.
  services.messages->shown.clear();
  EXPECT_EQ(Export_XMLF(&empty.doc, o, nullptr, tMessagesReporter()), 1);  // nothing to do, and the user is told so
  ASSERT_EQ(services.messages->shown.size(), 1u);
  EXPECT_EQ(services.messages->shown[0].text, g_LocEngine.FindTranslation("MESSAGE_NOTHING_TO_DO"));
}

}  // namespace
