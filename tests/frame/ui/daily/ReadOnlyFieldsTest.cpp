// A TMX memory as a translator reads it: a segment with percent signs shows
// exactly what the file says in F1, F7 and the preview, and its fields,
// which the program does not edit, are read-only and say why once.
#include <wx/notebook.h>
#include <wx/stattext.h>

#include "DailyFixture.h"
#include "section/ui/SectionControls.h"
#include "editing/ui/AttrPanes.h"
#include "editing/ui/XMLEditor.h"
#include "section/ui/SectionAttributes.h"
#include "section/ui/SectionPreview.h"

namespace daily {
namespace {

const char* const kPercentTMX =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<tmx version=\"1.4\"><header creationtool=\"daily\" creationtoolversion=\"1\" segtype=\"sentence\" "
    "o-tmf=\"none\" adminlang=\"en\" srclang=\"en\" datatype=\"plaintext\"/>\n<body>\n"
    "<tu tuid=\"1\"><tuv xml:lang=\"en\"><seg>Red %d%%</seg></tuv><tuv xml:lang=\"de\"><seg>Rot %d%%</seg></tuv></tu>\n"
    "<tu tuid=\"2\"><tuv xml:lang=\"en\"><seg>Blue</seg></tuv><tuv xml:lang=\"de\"><seg>Blau</seg></tuv></tu>\n"
    "</body></tmx>\n";

class ReadOnlyFieldsTest : public DailyFixture {};

TEST_F(ReadOnlyFieldsTest, TMXSegmentsShowTheirPercentSignsAndAreReadOnly) {
  OpenFile(Write("percent.tmx", kPercentTMX));
  ASSERT_NE(Window(), nullptr);
  const long row = RowOf(L"Red");
  ASSERT_GE(row, 0) << Joined(Column());
  ClickRow(row);
  EXPECT_EQ(Column()[static_cast<size_t>(row)], L"Red %d%%");

  // F1: the segment's field shows the text as it is and takes no typing;
  // one line above the fields says why.
  CAttributes1* f1 = tShownAttributePane(Window());
  ASSERT_NE(f1, nullptr);
  std::vector<std::string> notes;
  int fields = 0, editable = 0;
  std::string texts;
  for (const tsAttrControl& r : f1->GetRows()) {
    if (r.pHeading && r.pHeading->GetLabel().StartsWith("Read only")) {
      notes.push_back(r.pHeading->GetLabel().utf8_string());
      // Read whole in the pane as it opens, not cut short with an ellipsis.
      EXPECT_LE(r.pHeading->GetTextExtent(r.pHeading->GetLabel()).x, r.pHeading->GetClientSize().x)
          << notes.back() << " in a pane of " << f1->GetClientSize().x << " px";
    }
    if (r.pXML) {
      ++fields;
      editable += !r.pXML->GetReadOnly();
      texts += r.pXML->GetWholeText() == L"Red %d%%" ? "" : tToUTF8(r.pXML->GetWholeText()) + "\n";
    }
  }
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("TMX"), std::string::npos) << notes[0];
  EXPECT_GE(fields, 1);
  EXPECT_EQ(editable, 0);
  EXPECT_EQ(texts, "");
  uitest::Screenshot(Window(), "daily-tmx-read-only-f1.png", 300);

  // F7: read-only, the text as the file has it, the reason on top.
  ZVXMLEditor* editor = tShownXMLEditor(Window());
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->GetReadOnly());
  EXPECT_NE(editor->GetWholeText().find(L"Red %d%%"), std::wstring::npos) << tToUTF8(editor->GetWholeText());
  EXPECT_EQ(editor->GetWholeText().find(L"%%%"), std::wstring::npos) << tToUTF8(editor->GetWholeText());
  EXPECT_EQ(editor->AnnotationGetText(0).rfind("Read only", 0), 0u);
  wxNotebook* book = Window()->GetNotebook();
  for (size_t i = 0; i < book->GetPageCount(); ++i)
    if (book->GetPage(i) == editor) book->SetSelection(i);
  editor->SetFocus();
  Settle();
  const std::wstring before = editor->GetWholeText();
  Type("typed");
  EXPECT_EQ(editor->GetWholeText(), before);
  uitest::Screenshot(Window(), "daily-tmx-read-only-f7.png", 300);

  // The preview: both segments as the file has them.
  Window()->Preview().Refresh();
  Settle();
  const std::string page = Window()->Preview().GetPreviewPage();
  EXPECT_NE(page.find("Red %d%%</div>"), std::string::npos) << page;
  EXPECT_NE(page.find("Rot %d%%</div>"), std::string::npos) << page;
  EXPECT_TRUE(log.boxes.empty()) << Told();
}

}  // namespace
}  // namespace daily
