// The attribute pane's fields over a translation memory's or an XLIFF
// file's segments read as the saved file has them: every segment of files
// shaped as tools write them (TMX codes and highlights, XLIFF 1.2 codes,
// marks and a tool's extension attributes, a prefixed file, XLIFF 2 codes
// with their original data), its fields' texts joined, is the element's
// content in the file the document saves, none of the model's own names.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "editing/F1Config.h"
#include "editing/F1Rows.h"
#include "editing/XMLText.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/UserText.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/props/Properties.h"
#include "fendcore/sort/SortedEntry.h"
#include "import/TMXXLIFFImporter.h"
#include "support/TestSupport.h"
#include "support/TranslateToolkit.h"

namespace {

// The format's own (another vocabulary's element keeps its prefix).
bool IsSegment(const tcNode* n) {
  if (!n->GetElement()) return false;
  const std::wstring& name = n->GetElementName();
  return name == L"seg" || name == L"source" || name == L"target";
}

void Segments(tcNode* n, std::vector<tcNode*>& out) {
  if (IsSegment(n)) out.push_back(n);
  for (tcNode* c : n->GetChildren()) Segments(c, out);
}

// The contents of the elements of that qualified name in the file's text,
// in document order (an empty element's is empty).
std::vector<std::string> Contents(const std::string& xml, const std::string& qname) {
  std::vector<std::string> out;
  const std::string open = "<" + qname, close = "</" + qname + ">";
  for (size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1)) {
    const char after = xml[at + open.size()];
    if (after != ' ' && after != '>' && after != '/') continue;
    const size_t end = xml.find('>', at);
    if (xml[end - 1] == '/') {
      out.emplace_back();
      continue;
    }
    out.push_back(xml.substr(end + 1, xml.find(close, end) - end - 1));
  }
  return out;
}

// xml as the pane's one-line fields show it: without its comments, a line
// end as the line mark.
std::string AsShown(std::string xml) {
  for (size_t at; (at = xml.find("<!--")) != std::string::npos;) xml.erase(at, xml.find("-->", at) + 3 - at);
  const std::string mark = tToUTF8(std::wstring(1, kUserLineBreakMark));
  for (size_t at; (at = xml.find('\n')) != std::string::npos;) xml.replace(at, 1, mark);
  return xml;
}

class InterchangeFieldText : public ::testing::Test {
 protected:
  void SetUp() override { tApp()->SetNoUserInteraction(true); }
  void TearDown() override {
    if (io) io->DetachDoc();
    tApp()->SetNoUserInteraction(false);
  }
  void Open(const std::string& file) {
    const bool tmx = file.size() > 4 && file.compare(file.size() - 4, 4, ".tmx") == 0;
    io = tmx ? std::unique_ptr<tcIO>(new tcTMXImporter) : std::unique_ptr<tcIO>(new tcXLIFFImporter);
    doc = std::make_unique<tcDocument>();
    io->AttachDoc(doc.get());
    const std::string path = dir.file(file);
    testsupport::WriteFile(path, testsupport::ReadFile(std::string(NOMYRA_TESTDATA_DIR) + "/interchange/" + file));
    io->OpenDatasource(tFromUTF8(path));
    int counter = 0;
    ASSERT_EQ(0, io->LoadDictionary(counter));
  }
  std::string Saved() {
    const std::string path = dir.file("saved");
    EXPECT_EQ(0, io->SaveAs(tFromUTF8(path)));
    return testsupport::ReadFile(path);
  }
  // The texts of the pane's fields over the segment, as a read-only pane
  // shows them, in the order of the content they show, which is the order
  // of the rows (the text in front of the first inline element first).
  std::vector<std::wstring> Fields(tcNode* segment) {
    tcF1Config config;
    config.InitF1Config(doc.get());
    tcF1Walker w(config, doc.get());
    w.bCanEditEntries = false;
    w.AddTextCtrls(segment);
    std::map<int, std::wstring> byPlace;
    for (const tsF1Row& r : w.rows) {
      if (r.kind != teF1Row::XML || !r.pNode) continue;
      EXPECT_TRUE(r.bReadOnly);
      std::wstring text;
      EXPECT_TRUE(tInterchangeFieldText(doc.get(), r.pNode, r.nFirstChild, text));
      const int place = r.pNode == segment ? std::max(0, r.nFirstChild) : segment->FindIndex(r.pNode);
      EXPECT_EQ(0u, byPlace.count(place));
      EXPECT_TRUE(byPlace.empty() || place > byPlace.rbegin()->first) << "a row before the content it follows";
      byPlace[place] = text;
    }
    std::vector<std::wstring> out;
    for (const auto& f : byPlace) out.push_back(f.second);
    return out;
  }

  std::vector<tcNode*> AllSegments() {
    std::vector<tcNode*> segments;
    for (int s = 0; s < doc->GetNumSections(); ++s)
      for (int i = 0; i < doc->GetSection(s)->GetNumEntries(); ++i) Segments(doc->GetSection(s)->GetEntry(i), segments);
    return segments;
  }
  // Every segment's fields joined are its content in saved (the file's
  // prefix of the format's elements), none of the model's own names; and
  // one of them is field, where given.
  bool ExpectFieldsAsSaved(const std::string& saved, const std::string& prefix, const char* field) {
    const std::vector<tcNode*> segments = AllSegments();
    EXPECT_FALSE(segments.empty());
    std::map<std::wstring, size_t> seen;
    bool found = false;
    for (tcNode* segment : segments) {
      const std::wstring name = tLocalElementName(segment);
      const std::vector<std::string> inFile = Contents(saved, prefix + tToUTF8(name));
      const size_t n = seen[name]++;
      EXPECT_LT(n, inFile.size()) << tToUTF8(name);
      if (n >= inFile.size()) return false;
      std::wstring joined;
      for (const std::wstring& f : Fields(segment)) {
        joined += f;
        found = found || !field || f == tFromUTF8(field);
        for (const wchar_t* own : {L"id-attribute", L"nomyra-"})
          EXPECT_EQ(std::wstring::npos, f.find(own)) << tToUTF8(own) << " in " << tToUTF8(f);
      }
      EXPECT_EQ(AsShown(inFile[n]), tToUTF8(joined)) << tToUTF8(name) << " " << n;
    }
    return found;
  }

  testsupport::TempDir dir;
  std::unique_ptr<tcDocument> doc;
  std::unique_ptr<tcIO> io;
};

TEST_F(InterchangeFieldText, ASegmentsFieldsReadAsTheSavedFileHasIt) {
  const struct {
    const char* file;
    const char* prefix;      // the file's prefix of the format's elements
    size_t segments;         // seg, source and target elements in the file
    const char* field;       // one field's text, exactly
    bool asRead = false;     // saved unchanged, the file is the one read, byte for byte
  } cases[] = {
      {"tools14b.tmx", "", 0,
       "<bpt i=\"1\" x=\"1\" type=\"link\">{\\field{\\*\\fldinst HYPERLINK \"<sub datatype=\"plaintext\" "
       "type=\"x-url\">https://example.org/terms</sub>\"}{\\fldrslt </bpt>the terms<ept i=\"1\">}}</ept> and "
       "<ph x=\"3\" type=\"image\" assoc=\"p\">{\\pict <sub type=\"x-alt\">Logo of the company</sub>}</ph>"
       "<it pos=\"begin\" x=\"4\" type=\"italic\">{\\i </it>more"},
      {"placeholders12.xlf", "", 4,
       "<bx id=\"1\" ctype=\"bold\"/>Start<ex id=\"1\"/> to begin.<x id=\"2\" ctype=\"lb\"/>It takes "
       "<ph id=\"3\" ctype=\"x-var\">{0}</ph> minutes."},
      {"prefixed-extensions12.xlf", "xlf:", 4,
       "<xlf:bx id=\"1\" ctype=\"bold\"/>Start<xlf:ex id=\"1\"/> the <xlf:mrk mtype=\"term\" okp:ref=\"t7\">wizard</xlf:mrk>"
       " &amp; wait &lt;5 s&gt;.<xlf:x id=\"2\" ctype=\"lb\"/>"},
      {"marks12.xlf", "", 0,
       "<mrk mtype=\"x-shortcut\" comment=\"keep\"><g id=\"1\" ctype=\"x-kbd\">Ctrl+Z</g></mrk>"},
      {"prefixed.xlf", "xlf:", 4, "<xlf:g id=\"1\">le monde</xlf:g>"},
      {"codes21.xlf", "", 0,
       "<sc id=\"4\" type=\"fmt\" dataRef=\"d1\"/>Bold start<sm id=\"m2\" type=\"comment\" value=\"check\"/> text"
       "<ec startRef=\"4\" dataRef=\"d2\"/><em startRef=\"m2\"/> <cp hex=\"0007\"/>&lt;&amp;&gt;"},
      // HTML escaped in the segments by catalogue converters, a
      // greater-than sign as it is in the second, by number in the third
      {"shape-escaped-markup-po.tmx", "", 12, "&lt;b&gt;Bold&lt;/b&gt; text &amp; more"},
      {"shape-escaped-markup-gt.tmx", "", 6, "&lt;b>Save&lt;/b> the file &amp; quit"},
      {"shape-escaped-markup-refs.tmx", "", 12, "&#60;b&#62;Bold&#60;/b&#62; text &#38; more"},
      {"shape-greater-than14.tmx", "", 0, nullptr},
      {"form-spelled.tmx", "", 0, nullptr},
      {"shape-single-quotes-ut.tmx", "", 0, nullptr},
      {"shape-cr-references14.tmx", "", 0, nullptr},
      {"shape-entities12.xlf", "", 0, nullptr},
      {"form-spelled12.xlf", "", 0, nullptr},
      // Two tools' units in one file: one tool's values in double quotes
      // and "&#xE9;", the other's in single quotes and "&#233;", the same
      // texts between the same codes in units of both; each unit's field
      // reads as the save writes that unit
      {"mixed-tools14.tmx", "", 10, "<ph x='1' type='x-var'>{0}</ph> opened", true},
      {"mixed-tools14.tmx", "", 10, "<ph x=\"1\" type=\"x-var\">{0}</ph> closed", true},
      {"mixed-tools14.tmx", "", 10, "<hi type='b'>caf&#233;</hi>", true},
      {"mixed-tools-prefixed12.xlf", "xlf:", 8,
       "<xlf:g id='1' ctype='bold'>caf&#233;</xlf:g> <xlf:x id='2' ctype='lb'/>now", true},
      {"mixed-tools-prefixed12.xlf", "xlf:", 8, "<xlf:mrk mtype=\"term\" okp:ref=\"t1\">caf&#xE9;</xlf:mrk>", true},
      // a unit of each tool in turn, "é" as often one way as the other
      // (so as it is in most of the file): each unit's text as its tool
      // wrote it
      {"mixed-tools-alternating14.tmx", "", 16, "Caf&#233;", true},
      {"mixed-tools-alternating14.tmx", "", 16, "Caf&#xE9;", true},
      // a text the file kept in its own spelling in one unit, said in
      // others between the same code before it and another after it:
      // those read as the file has them
      {"mixed-tools-one-neighbour14.tmx", "", 4, "<ph x=\"1\">{0}</ph>caf\xC3\xA9 <ph x=\"3\">{2}</ph> two", true},
      {"mixed-tools-one-neighbour14.tmx", "", 4, "<ph x=\"1\">{0}</ph>caf&#233; <ph x=\"2\">{1}</ph> one", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    Open(c.file);
    const std::string saved = Saved();
    if (c.asRead) EXPECT_EQ(testsupport::ReadFile(std::string(NOMYRA_TESTDATA_DIR) + "/interchange/" + c.file), saved);
    const std::vector<tcNode*> segments = AllSegments();
    if (c.segments) EXPECT_EQ(c.segments, segments.size());
    EXPECT_TRUE(ExpectFieldsAsSaved(saved, c.prefix, c.field)) << c.field;
  }
}

// Two tools' units, one of them edited or deleted: the file saved is the
// file read with that one change, every other unit, and every other text
// and tag of the edited one, spelt as the file spelt it (the same texts
// between the same codes in units of both tools keep each their own unit's
// spelling; the edited text is written as most of the file spells it), and
// every unit's fields read as the save writes it.
TEST_F(InterchangeFieldText, TwoToolsUnitsReadAsSavedAfterAnEdit) {
  const struct {
    const char* file;
    const char* prefix;
    int child;        // the text edited: the second unit's source's child (-1: the first unit deleted)
    const char* was;  // in the file read
    const char* now;  // in its place in the file saved
    int segment = 2;  // the segment edited: the second unit's source (3: its target)
  } cases[] = {
      // "&#xE9;" in most texts; the text before a code the file kept, that
      // the next unit says too (the "é" it keeps spelt as its unit has it),
      // and the one after it
      {"mixed-tools14.tmx", "", 0, "<seg>Caf&#233; <ph x='1' type='x-var'>{0}</ph> opened",
       "<seg>Th&#233; <ph x='1' type='x-var'>{0}</ph> opened"},
      {"mixed-tools14.tmx", "", 2, "{0}</ph> opened</seg>", "{0}</ph> th&#xE9;</seg>"},
      {"mixed-tools14.tmx", "", -1, nullptr, nullptr},
      // the unit's source and target say the same text between the same
      // codes, each spelt its own way: the one edited keeps its own
      {"mixed-tools-spellings14.tmx", "", 0, "<seg>Caf&#233; <ph x='1' type='x-var'>{0}</ph> opened",
       "<seg>Th&#233; <ph x='1' type='x-var'>{0}</ph> opened"},
      {"mixed-tools-spellings14.tmx", "", 0, "<seg>Caf&#x00E9; <ph x='1' type='x-var'>{0}</ph> ouvert",
       "<seg>Th&#x00E9; <ph x='1' type='x-var'>{0}</ph> ouvert", 3},
      // as many of each: the character as it is; the text before a code
      // the file kept, and the blank after it, between two the file kept
      {"mixed-tools-prefixed12.xlf", "xlf:", 0, ">Close the <", ">Th\xC3\xA9 <"},
      {"mixed-tools-prefixed12.xlf", "xlf:", 2, "</xlf:g> <xlf:x id='2' ctype='lb'/>now",
       "</xlf:g> th\xC3\xA9<xlf:x id='2' ctype='lb'/>now"},
      {"mixed-tools-prefixed12.xlf", "xlf:", -1, nullptr, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + (c.child < 0 ? ": the first unit deleted" : ": a unit's text changed"));
    Open(c.file);
    std::vector<tcNode*> segments = AllSegments();
    ASSERT_GE(segments.size(), 4u);
    if (c.child < 0) {
      tcNode* unit = segments[0];
      while (unit && tLocalElementName(unit) != L"tu" && tLocalElementName(unit) != L"trans-unit") unit = unit->GetParent();
      ASSERT_TRUE(unit);
      tNodeModified(doc.get(), unit->GetParent(), true, true);
      doc->DeleteTree(unit);
      doc->SetDirty();
    } else {
      // A segment of the second unit (the other tool's): a text no other unit
      // says.
      tcNode* text = segments[c.segment]->GetChild(c.child);
      ASSERT_TRUE(text->IsClass(NODE_TEXTNODE));
      static_cast<tcText*>(text)->SetText(c.child == 0 ? L"Th\u00E9 " : L" th\u00E9");
      tNodeModified(doc.get(), text, true, true);
      doc->SetDirty();
    }
    const std::string saved = Saved();
    EXPECT_TRUE(ExpectFieldsAsSaved(saved, c.prefix, nullptr));
    if (c.was) {
      std::string expected = testsupport::ReadFile(std::string(NOMYRA_TESTDATA_DIR) + "/interchange/" + c.file);
      const size_t at = expected.find(c.was);
      ASSERT_NE(std::string::npos, at);
      ASSERT_EQ(std::string::npos, expected.find(c.was, at + 1));
      expected.replace(at, std::strlen(c.was), c.now);
      EXPECT_EQ(expected, saved);
    }
  }
}

// Two tools' units, a text added or removed between the same codes of a
// segment (a replace that empties a text, a script that adds one): the
// counts of texts between those codes in the unit and in the file no longer
// agree. Every segment's fields still read as the save writes it, every
// other segment is saved as the file had it, an untouched text of the
// edited segment keeps its own spelling, and translate-toolkit reads the
// saved file with that one unit changed.
TEST_F(InterchangeFieldText, ATextAddedOrRemovedBetweenCodesReadsAsSaved) {
  const struct {
    const char* file;
    const char* prefix;
    const char* ttk;
    size_t segment;       // in AllSegments' order
    int inner;            // the edit inside that child of the segment (-1: in the segment)
    int child;            // the child removed, or where the text goes
    const wchar_t* added;  // null: the child is removed
    const char* keeps;    // the saved segment still holds it (null: not looked at)
  } cases[] = {
      // TMX: bpt/ept; the second and fourth units the other tool's
      {"mixed-tools-codes14.tmx", "", "tmx", 2, -1, 2, nullptr, "Close the <bpt i='1' type='bold'>"},
      {"mixed-tools-codes14.tmx", "", "tmx", 2, -1, 4, nullptr, "caf&#233;<ept i='1'>"},
      {"mixed-tools-codes14.tmx", "", "tmx", 2, -1, 0, nullptr, "caf&#233;"},
      {"mixed-tools-codes14.tmx", "", "tmx", 3, -1, 4, L" d\u00E9j\u00E0", "caf&#233;"},
      {"mixed-tools-codes14.tmx", "", "tmx", 6, -1, 4, L" caf\u00E9", "caf&#233;<ept"},
      {"mixed-tools-codes14.tmx", "", "tmx", 0, -1, 2, nullptr, nullptr},
      // TMX: ph and hi, a unit's source and target spelt each its own way
      {"mixed-tools-spellings14.tmx", "", "tmx", 2, -1, 2, nullptr, "Caf&#233; <ph x='1'"},
      {"mixed-tools-spellings14.tmx", "", "tmx", 3, -1, 2, nullptr, "Caf&#x00E9; <ph x='1'"},
      {"mixed-tools-spellings14.tmx", "", "tmx", 8, -1, 2, nullptr, "<hi type=\"b\">caf&#xE9;</hi>"},
      {"mixed-tools-spellings14.tmx", "", "tmx", 6, -1, 2, L" caf\u00E9", "<hi type='b'>caf&#233;</hi>"},
      // XLIFF 1.2 with a prefix: g, x, mrk
      {"mixed-tools-prefixed12.xlf", "xlf:", "xliff", 2, -1, 2, nullptr, "caf&#233;</xlf:g>"},
      {"mixed-tools-prefixed12.xlf", "xlf:", "xliff", 3, -1, 4, nullptr, "caf&#233;</xlf:g>"},
      {"mixed-tools-prefixed12.xlf", "xlf:", "xliff", 3, 1, 0, nullptr, "<xlf:x id='2' ctype='lb'/>"},
      {"mixed-tools-prefixed12.xlf", "xlf:", "xliff", 6, -1, 2, L" caf\u00E9", "caf&#233;</xlf:mrk>"},
      {"mixed-tools-prefixed12.xlf", "xlf:", "xliff", 0, -1, 2, nullptr, "<xlf:g id=\"1\" ctype=\"bold\">caf&#xE9;</xlf:g>"},
      // XLIFF 1.2: bpt/ept and ph
      {"mixed-tools-codes12.xlf", "", "xliff", 2, -1, 2, nullptr, " menu <ph id='2'>"},
      {"mixed-tools-codes12.xlf", "", "xliff", 2, -1, 4, nullptr, "caf&#233;<ept id='1'>"},
      {"mixed-tools-codes12.xlf", "", "xliff", 3, -1, 4, nullptr, "caf&#233;<ept id='1'>"},
      {"mixed-tools-codes12.xlf", "", "xliff", 6, -1, 4, L" caf\u00E9", "caf&#233;<ept"},
      {"mixed-tools-codes12.xlf", "", "xliff", 7, -1, 2, nullptr, "Quitter <bpt id='1'>"},
      {"mixed-tools-codes12.xlf", "", "xliff", 8, -1, 2, nullptr, nullptr},
      {"mixed-tools-codes12.xlf", "", "xliff", 9, -1, 2, L"caf\u00E9 ", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ": segment " + std::to_string(c.segment) + ", child " +
                 std::to_string(c.child) + (c.added ? " added" : " removed"));
    Open(c.file);
    const std::string original = testsupport::ReadFile(std::string(NOMYRA_TESTDATA_DIR) + "/interchange/" + c.file);
    std::vector<tcNode*> segments = AllSegments();
    ASSERT_LT(c.segment, segments.size());
    tcNode* holder = c.inner < 0 ? segments[c.segment] : segments[c.segment]->GetChild(c.inner);
    ASSERT_NE(nullptr, holder);
    if (c.added) {
      ASSERT_LE(c.child, holder->GetNumChildren());
      tcNode* text = doc->AllocateTextNodeWithValue(c.added);
      holder->InsertChild(text, c.child);
      tNodeModified(doc.get(), text, true, true);
    } else {
      ASSERT_LT(c.child, holder->GetNumChildren());
      tcNode* text = holder->GetChild(c.child);
      ASSERT_TRUE(text->IsClass(NODE_TEXTNODE));
      tNodeModified(doc.get(), holder, true, true);
      doc->DeleteTree(text);
    }
    doc->SetDirty();
    const std::string saved = Saved();
    EXPECT_TRUE(ExpectFieldsAsSaved(saved, c.prefix, nullptr));
    // The other segments as the file had them.
    const std::wstring name = tLocalElementName(segments[c.segment]);
    size_t nth = 0;
    for (size_t i = 0; i < c.segment; ++i) nth += tLocalElementName(segments[i]) == name;
    for (const char* other : {"seg", "source", "target"}) {
      const std::vector<std::string> was = Contents(original, c.prefix + std::string(other)),
                                     now = Contents(saved, c.prefix + std::string(other));
      ASSERT_EQ(was.size(), now.size()) << other;
      for (size_t i = 0; i < was.size(); ++i)
        if (!(tToUTF8(name) == other && i == nth)) EXPECT_EQ(was[i], now[i]) << other << " " << i;
        else if (c.keeps) EXPECT_NE(std::string::npos, now[i].find(c.keeps)) << now[i];
    }
    if (testsupport::HaveTranslateToolkit()) {
      const std::string savedPath = dir.file("saved");
      const std::string originalPath = dir.file(c.file);
      const std::vector<std::string> before = testsupport::TranslateToolkitUnitLines(c.ttk, originalPath),
                                     after = testsupport::TranslateToolkitUnitLines(c.ttk, savedPath);
      ASSERT_EQ(before.size(), after.size());
      size_t changed = 0;
      for (size_t i = 0; i < before.size(); ++i)
        if (before[i] != after[i]) {
          ++changed;
          if (c.added) EXPECT_NE(std::string::npos, after[i].find(tToUTF8(c.added))) << after[i];
        }
      EXPECT_EQ(1u, changed);
    }
  }
}

// The fields of a file two tools wrote read the spellings the document
// keeps as they are now: read once for the fields while they stay, read
// again once they change (a document its spellings were taken from, then
// given back).
TEST_F(InterchangeFieldText, FieldsReadTheSpellingsAsTheyAreNow) {
  Open("mixed-tools14.tmx");
  const std::vector<tcNode*> segments = AllSegments();
  ASSERT_GE(segments.size(), 4u);
  const auto joined = [&] {
    std::wstring all;
    for (tcNode* segment : segments)
      for (const std::wstring& f : Fields(segment)) all += f + L"|";
    return all;
  };
  const std::wstring spelt = joined();
  EXPECT_NE(std::wstring::npos, spelt.find(L"Caf&#233;")) << tToUTF8(spelt);
  EXPECT_EQ(spelt, joined());
  tcProperties* props = doc->GetProperties();
  const std::wstring kept = props->GetValue(L"/TMX", kInterchangeSpellingsProperty, L"");
  ASSERT_FALSE(kept.empty());
  props->SetKeptText(L"/TMX", kInterchangeSpellingsProperty, L"");
  const std::wstring plain = joined();
  EXPECT_EQ(std::wstring::npos, plain.find(L"Caf&#233;")) << tToUTF8(plain);
  EXPECT_NE(std::wstring::npos, plain.find(L"Caf&#xE9;")) << tToUTF8(plain);
  props->SetKeptText(L"/TMX", kInterchangeSpellingsProperty, std::wstring(kept));
  EXPECT_EQ(spelt, joined());
}

// A segment's line break reads as the line mark in the pane's one line;
// a node of a termbase is not read so.
TEST_F(InterchangeFieldText, ALineBreakReadsAsTheMarkAndOtherDocumentsAsBefore) {
  Open("placeholders12.xlf");
  std::vector<tcNode*> segments;
  Segments(doc->GetSection(0)->GetEntry(0), segments);
  ASSERT_FALSE(segments.empty());
  tcNode* source = segments[0];
  tcNode* text = source->GetChild(0);
  ASSERT_TRUE(text->IsClass(NODE_TEXTNODE));
  static_cast<tcText*>(text)->SetText(L"Press%nnow ");
  std::wstring shown;
  ASSERT_TRUE(tInterchangeFieldText(doc.get(), text, -1, shown));
  EXPECT_EQ(std::wstring(L"Press") + kUserLineBreakMark + L"now ", shown);

  tcDocument termbase;
  termbase.SetDocumentType(L"TBX");
  shown = L"untouched";
  EXPECT_FALSE(tInterchangeFieldText(&termbase, source, 0, shown));
  EXPECT_EQ(L"untouched", shown);
}

// A field of text only shows the file's text with its character
// references read as the user reads them, a line feed's as the line mark.
// The markup characters stay as the file writes them, by entity or by
// number; so does what would read otherwise: a reference to a carriage
// return or to the line mark (either would read as a line break), to a
// control character, an entity of the file's own, a CDATA section, what
// is no reference.
TEST(InterchangePlainFieldText, ReadsTheFilesCharacterReferences) {
  const std::wstring mark(1, kUserLineBreakMark);
  const struct {
    std::wstring file, shown;
  } cases[] = {
      {L"Dr&#xFC;cken Sie ", L"Dr\u00FCcken Sie "},
      {L"Caf&#233; &#x00E9;t&#xe9;", L"Caf\u00E9 \u00E9t\u00E9"},
      {L"R&amp;D &lt;b&gt; &#60;i&#62; &#38; &#xE9;", L"R&amp;D &lt;b&gt; &#60;i&#62; &#38; \u00E9"},
      {L"&#x1F600; smile", L"\U0001F600 smile"},
      {L"one&#10;two" + mark + L"three", L"one" + mark + L"two" + mark + L"three"},
      {L"tab&#9;stop", L"tab\tstop"},
      {L"no reference", L"no reference"},
      {L"", L""},
      {L"Press &#x21B5; now", L"Press &#x21B5; now"},
      {L"end&#xD;" + mark, L"end&#xD;" + mark},
      {L"bell&#x7;&#x85;", L"bell&#x7;&#x85;"},
      {L"&org; &#xE9;", L"&org; \u00E9"},
      {L"<![CDATA[a &#xE9; b]]>", L"<![CDATA[a &#xE9; b]]>"},
      {L"&#xZZ; as written &#xE9", L"&#xZZ; as written &#xE9"},
  };
  for (const auto& c : cases) EXPECT_EQ(tToUTF8(c.shown), tToUTF8(tInterchangePlainFieldText(c.file))) << tToUTF8(c.file);
}

}  // namespace

