#include <gtest/gtest.h>

#include "fendcore/model/Language.h"

#include <cwctype>
#include <memory>
#include <string>
#include <vector>
#include <wx/log.h>

#include "fendcore/base/Text.h"
#include "fendcore/model/References.h"
#include "fendcore/render/Render.h"
#include "RenderFixture.h"
#include "support/TestSupport.h"

namespace {

// Holds a tag, both kinds of quote and an ampersand, the characters that HTML escaping has to
// replace.
const wchar_t* kHostile = L"<script>alert(\"x\")</script> & 'q'";

TEST(Rendering, GoldenHTMLEscapesEveryDocumentText) {
  tsRenderFixture f;
  tcEntry* e = f.NewEntry(kHostile);
  f.AddSense(e, f.noun, L"a<b>c");
  f.AddSense(e, f.verb, L"\"quoted\"");
  std::string html = tEntryToHTML(&f.doc, e);
  // The outer span comes from the lemma style. The headword's after-text stands outside the
  // headword's own span, and the two senses are joined by the fixture's "; ".
  EXPECT_EQ(html,
            "<div class=\"entry\"><div><span style=\"color:#000080;color:red&quot;&gt;&lt;script&gt;alert(1)"
            "&lt;/script&gt;\"><span style=\"font-family:&#39;Evilstylescript&#39;;font-weight:bold;\">&lt;script"
            "&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; &#39;q&#39;</span> &lt;b&gt;&amp; <span><span>1)</span> "
            "<span style=\"font-style:italic;\">noun</span> <span>a&lt;b&gt;c</span></span>; <span><span>2)</span> "
            "<span style=\"font-style:italic;\">verb</span> <span>&quot;quoted&quot;</span></span></span></div>"
            "</div>\n");
  EXPECT_EQ(html.find("<script"), std::string::npos);
  // Bold is written as a font weight, so a raw b tag could only come from document or style text.
  EXPECT_EQ(html.find("<b>"), std::string::npos);
}

TEST(Rendering, WholeDocumentHTMLIsWellFormed) {
  tsRenderFixture f;
  tcEntry* e = f.NewEntry(kHostile);
  // The character 0x01 is not allowed in XML 1.0, so the strict parse below fails if it is passed
  // through.
  tcNode* s1 = f.AddSense(e, f.noun, L"x\x01y");
  // Text that looks like closing tags would unbalance the page if it were written raw.
  f.AddSense(s1, 0, L"</span></div>");
  f.AddSense(s1, f.verb, L"]]>");
  f.NewEntry(L"second \u05E9\u05DC\u05D5\u05DD");
  testsupport::TempDir dir;
  std::string path = dir.file("out.html");
  ASSERT_TRUE(Export_HTML(&f.doc, tFromUTF8(path)));
  std::string page = testsupport::ReadFile(path);
  EXPECT_NE(page.find("<title>Tiny &lt;dictionary&gt;</title>"), std::string::npos);
  EXPECT_EQ(page.find("<script"), std::string::npos);
  // Strict XML parse of the body (the page head's meta is not XML), then the HTML parser on the page.
  size_t b = page.find("<body>"), eb = page.find("</body>");
  ASSERT_NE(b, std::string::npos);
  // The 7 is the length of the closing body tag, so the cut includes it.
  testsupport::WriteFile(dir.file("body.xml"), page.substr(b, eb + 7 - b));
  // xmllint exits with 0 only when it could parse the input, and --noout keeps it from printing
  // the tree.
  EXPECT_EQ(testsupport::RunProgram({"/usr/bin/xmllint", "--noout", dir.file("body.xml")}, 30), 0);
  EXPECT_EQ(testsupport::RunProgram({"/usr/bin/xmllint", "--html", "--noout", path}, 30), 0);
}

// A page always has a title and heading: the document's name, else its
// dictionary's, else the file's.
TEST(Rendering, PageTitleFallsBackToTheDictionaryThenTheFileName) {
  tsRenderFixture f;
  f.NewEntry(L"word");
  testsupport::TempDir dir;
  // An empty document name makes the title fall back to the dictionary's name.
  f.doc.SetName(L"");
  ASSERT_NE(nullptr, f.doc.GetDictionary());
  f.doc.GetDictionary()->SetName(L"Glossary & more");
  ASSERT_TRUE(Export_HTML(&f.doc, tFromUTF8(dir.file("a.html"))));
  EXPECT_NE(testsupport::ReadFile(dir.file("a.html")).find("<h1>Glossary &amp; more</h1>"), std::string::npos);
  f.doc.GetDictionary()->SetName(L"");
  // With both names empty the heading comes from the file name, without folder and extension.
  ASSERT_TRUE(Export_HTML(&f.doc, tFromUTF8(dir.file("Legal terms.html"))));
  EXPECT_NE(testsupport::ReadFile(dir.file("Legal terms.html")).find("<h1>Legal terms</h1>"), std::string::npos);
}

TEST(Rendering, TextAndRTFGolden) {
  tsRenderFixture f;
  // Braces and the backslash are RTF syntax and must be escaped there, but stay as they are in
  // plain text. The last character lies beyond 16 bits.
  tcEntry* e = f.NewEntry(L"{brace} \\ caf\u00E9 \U0001D11E");
  // As this sense prints no number, the space before the sense and the space before its part of
  // speech meet, which gives two spaces ahead of "noun".
  tcNode* s1 = f.AddSense(e, f.noun, L"one");
  f.AddSense(s1, f.verb, L"sub a");
  // Unless the backslash is doubled, RTF would read this text as a paragraph command.
  f.AddSense(s1, 0, L"sub b\\par");
  // A lone top sense shows no number (two or more only); its sub-senses do.
  EXPECT_EQ(tEntryToFormattedText(&f.doc, e),
            L"{brace} \\ caf\u00E9 \U0001D11E <b>&  noun one a) verb sub a; b) sub b\\par");

  std::unique_ptr<tcExportFormatted> x(tAllocGeneratorExporter(new tcRTFGenerator));
  ASSERT_NE(x, nullptr);
  // With a null stream the output is collected in the generator and read from there.
  ASSERT_TRUE(x->Init(&f.doc, (wxOutputStream*)nullptr, SExportOptions(), nullptr));
  ASSERT_TRUE(x->WriteArticle(e));
  std::string rtf = x->GetGenerator()->GetOutput();
  // RTF writes characters as signed 16-bit numbers. U+1D11E becomes the surrogates D834 and DD1E,
  // that is 55348 - 65536 = -10188 and 56606 - 65536 = -8930.
  EXPECT_EQ(rtf,
            "\\par \\ql {{\\b \\{brace\\} \\\\ caf\\u233? \\u-10188?\\u-8930?} <b>& { {\\i noun} {one} "
            "{{a)} {\\i verb} {sub a}}; {{b)} {sub b\\\\par}}}}\\par\n");
  EXPECT_TRUE(IsValidExporterID(0));
  EXPECT_FALSE(IsValidExporterID(-1));
  EXPECT_EQ(tAllocExporter(-1), nullptr);
  std::unique_ptr<tcExportFormatted> d(tAllocCurrentSelectedExporter());
  ASSERT_NE(d, nullptr);
  ASSERT_TRUE(d->Init(&f.doc, (wxOutputStream*)nullptr, SExportOptions(), nullptr));
  ASSERT_TRUE(d->WriteArticle(e));
  // 19 is the length of the opening div tag being compared.
  EXPECT_EQ(d->GetGenerator()->GetOutput().compare(0, 19, "<div class=\"entry\">"), 0);
  // A plain exporter (as registered by the program) renders HTML by itself.
  tcExportFormatted plain;
  ASSERT_TRUE(plain.Init(&f.doc, (wxOutputStream*)nullptr, SExportOptions(), nullptr));
  ASSERT_TRUE(plain.WriteArticle(e));
  EXPECT_NE(plain.GetGenerator()->GetOutput().find("<span"), std::string::npos);
}

}  // namespace

namespace {

TEST(Rendering, HighlightsLabelSetsHiddenStylesAndExclusions) {
  tsRenderFixture f;
  tcLabelSet* de = f.doc.GetDTD()->AddLabelSet(f.posList, L"German");
  // Only the noun gets a label. The verb is left without one to show the fallback to the item's
  // own text.
  de->SetLabel(f.noun, L"Substantiv <n>");
  tcEntry* e = f.NewEntry(L"abcdef");
  tcNode* s1 = f.AddSense(e, f.noun, L"first");
  tcNode* s2 = f.AddSense(e, f.verb, L"second");

  std::vector<tsHighlight> marks(2);
  // A mark is tied to one attribute of one node. Start 2 and length 3 in "abcdef" pick "cde", so
  // "ab" and "f" stay outside the span.
  marks[0].pNode = e;
  marks[0].pAttr = f.hw;
  marks[0].nStart = 2;
  marks[0].nLength = 3;
  for (tcBorder* b : {&marks[0].style.BorderT, &marks[0].style.BorderB, &marks[0].style.BorderL,
                      &marks[0].style.BorderR})
    *b = {2.0f, L"404090", BORDER_DOUBLE, 0.0f};
  marks[1].pNode = s2;
  marks[1].pAttr = f.def;
  // Counted from 0, position 4 of "second" leaves only "nd", whatever the length says.
  marks[1].nStart = 4;
  marks[1].nLength = 99;  // clipped to the text
  marks[1].style.sColourB = L"\"red";  // not a colour: left out
  // This text goes in front of the highlight span and not inside it, and it is escaped like any
  // other text.
  marks[1].style.sBeforeI = L"<[";
  marks[1].style.BorderB = {1.0f, L"FFFF00", BORDER_DOTTED, 0.0f};
  std::string html = tEntryToHTML(&f.doc, e, &marks);
  EXPECT_NE(html.find("ab<span class=\"highlight\" style=\"border-top:2px double #404090;border-bottom:2px double "
                      "#404090;border-left:2px double #404090;border-right:2px double #404090;\">cde</span>f"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("seco&lt;[<span class=\"highlight\" style=\"border-bottom:1px dotted #FFFF00;\">nd</span>"),
            std::string::npos)
      << html;
  // The length still says 99 but plays no part now.
  marks[1].nStart = -1;  // the whole value
  html = tEntryToHTML(&f.doc, e, &marks);
  EXPECT_NE(html.find("&lt;[<span class=\"highlight\" style=\"border-bottom:1px dotted #FFFF00;\">second</span>"),
            std::string::npos)
      << html;

  // Declared before the exporter that uses it, so it is destroyed after it.
  tcHTMLGenerator g;
  tcExportFormatted x;
  SExportOptions o;
  // Maps the list's ID to the index of a label set; 0 is the German one added above.
  o.LSMap.Set((int32_t)f.posList->GetID(), 0);
  // Leaves the definition out of the export, which is why "first" must be missing. The headword
  // goes missing by another route, its hidden style.
  o.apExclude.push_back(f.def);
  ASSERT_TRUE(x.Init(&f.doc, (wxOutputStream*)nullptr, o, &g));
  // Changed after Init, yet it still takes effect, as the style is looked at when the article is
  // written.
  f.set->FindAttributeStyle(4, (int32_t)f.hw->GetID())->SetHidden();
  x.WriteArticle(e);
  html = g.GetOutput();
  EXPECT_NE(html.find("Substantiv &lt;n&gt;"), std::string::npos) << html;
  EXPECT_NE(html.find(">verb<"), std::string::npos);  // no label: the item text
  EXPECT_EQ(html.find("abcdef"), std::string::npos);
  EXPECT_EQ(html.find("first"), std::string::npos);
  (void)s1;
}

TEST(Rendering, WithoutOutputOrderAttributesThenChildrenInDocumentOrder) {
  tsRenderFixture f;
  // Without an order the renderer falls back to the attributes first and then the children.
  f.set->GetOrder().Destroy();
  tcEntry* e = f.NewEntry(L"w");
  tcNode* s = f.AddSense(e, f.noun, L"d");
  tcText* t = f.doc.AllocateTextNodeWithValue(L"free <text>");
  s->AddChildLast(t);
  std::wstring text = tEntryToFormattedText(&f.doc, e);
  EXPECT_NE(text.find(L"w"), std::wstring::npos);
  EXPECT_LT(text.find(L"noun"), text.find(L"free <text>"));
  // The leading space comes from the definition style's before-text.
  EXPECT_LT(text.find(L" d"), text.find(L"free <text>"));
}

}  // namespace

namespace {

TEST(Rendering, ContentOverrideAndModifiersOfUntrustedDocuments) {
  tsRenderFixture f;
  tcEntry* e = f.NewEntry(L"plain");
  f.AddSense(e, f.noun, L"value");
  tcStyleAttribute* ds = f.set->FindAttributeStyle((int32_t)f.sense->GetID(), (int32_t)f.def->GetID());
  // The override takes the place of the stored value, so "value" must not appear, and it is
  // escaped like document text.
  ds->SetContentOverride(L"<override>");
  tcStyle* hs = f.set->FindAttributeStyle(4, (int32_t)f.hw->GetID());
  hs->SetLuaModifier(L"gCurrentStyle:SetHidden(true)");
  // The document is not trusted: the modifier does not run and the style stands.
  std::string html = tEntryToHTML(&f.doc, e);
  EXPECT_NE(html.find("plain"), std::string::npos);
  EXPECT_NE(html.find("&lt;override&gt;"), std::string::npos);
  EXPECT_EQ(html.find("value"), std::string::npos);
  // Looks at the style object too, because the modifier would change the style itself and not just
  // this output.
  EXPECT_FALSE(hs->IsHidden());
}

}  // namespace

namespace {

TEST(Escaping, EachOutputForm) {
  // The RTF column is narrow text because characters beyond ASCII are written there as numeric
  // codes.
  struct {
    const wchar_t* in;
    const wchar_t* html;
    const wchar_t* script;
    const char* rtf;
  } cases[] = {
      {L"a&b", L"a&amp;b", L"a\\u0026b", "a&b"},
      {L"<x y='1'>", L"&lt;x y=&#39;1&#39;&gt;", L"\\u003cx y=\\u00271\\u0027\\u003e", "<x y='1'>"},
      {L"\"q\"\\", L"&quot;q&quot;\\", L"\\u0022q\\u0022\\u005c", "\"q\"\\\\"},
      {L"{}", L"{}", L"{}", "\\{\\}"},
      {L"l1\nl2\tx", L"l1\nl2\tx", L"l1\\u000al2\\u0009x", "l1\\line l2\\tab x"},
      {L"bell\x07", L"bell\uFFFD", L"bell\\u0007", "bell"},
      {L"\u00E9\u2028", L"\u00E9\u2028", L"\u00E9\\u2028", "\\u233?\\u8232?"},
      {L"\U0001F600", L"\U0001F600", L"\U0001F600", "\\u-10179?\\u-8704?"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tEscapeHTML(c.in), c.html);
    EXPECT_EQ(tEscapeScriptString(c.in), c.script);
    EXPECT_EQ(tEscapeRTF(c.in), c.rtf);
  }
}

TEST(Rendering, RightToLeftSectionsAndLineExports) {
  tsRenderFixture f;
  f.sec->SetOptions(LANG_RTL);
  f.NewEntry(L"\u05E9\u05DC\u05D5\u05DD");
  // The headword list has one line for each entry, so the line break and the tab must turn into
  // spaces there.
  f.NewEntry(L"two\nlines\there");
  tcLanguage* ltr = f.doc.GetDictionary()->AddLanguage(L"Other");
  // Built by hand because NewEntry puts its entries into the first section.
  tcEntry* o = static_cast<tcEntry*>(f.doc.AllocateElement(f.lemma));
  o->SetLemmaSign(L"left");
  ltr->InsertEntry(o);
  testsupport::TempDir dir;
  ASSERT_TRUE(Export_HTML(&f.doc, tFromUTF8(dir.file("a.html"))));
  std::string page = testsupport::ReadFile(dir.file("a.html"));
  size_t rtl = page.find("<div class=\"section\" dir=\"rtl\">");
  size_t ltrPos = page.find("<div class=\"section\" dir=\"ltr\">");
  ASSERT_NE(rtl, std::string::npos);
  ASSERT_NE(ltrPos, std::string::npos);
  // The opening tag with the direction must come before the text it applies to.
  EXPECT_LT(rtl, page.find(tToUTF8(L"\u05E9\u05DC\u05D5\u05DD")));
  EXPECT_LT(ltrPos, page.find("left"));

  // The last argument picks a section by index. Section 1 is the left-to-right one, so no
  // right-to-left block may appear.
  ASSERT_TRUE(Export_HTML(&f.doc, tFromUTF8(dir.file("b.html")), 1));
  EXPECT_EQ(testsupport::ReadFile(dir.file("b.html")).find("dir=\"rtl\""), std::string::npos);

  ASSERT_TRUE(Export_LemmaSigns(&f.doc, tFromUTF8(dir.file("hw.txt")), 0));
  std::string hw = testsupport::ReadFile(dir.file("hw.txt"));
  EXPECT_NE(hw.find("two lines here\n"), std::string::npos);
  // Only section 0 was asked for, and "left" belongs to the other one.
  EXPECT_EQ(hw.find("left"), std::string::npos);
  ASSERT_TRUE(Export_Index(&f.doc, tFromUTF8(dir.file("ix.txt"))));
  std::string ix = testsupport::ReadFile(dir.file("ix.txt"));
  // An index line is the headword, a tab and the entry's ID.
  EXPECT_NE(ix.find("left\t" + std::to_string(o->GetID()) + "\n"), std::string::npos);
  ASSERT_TRUE(Export_Text(&f.doc, tFromUTF8(dir.file("t.txt"))));
  ASSERT_TRUE(Export_RTF(&f.doc, tFromUTF8(dir.file("r.rtf"))));
  std::string rtf = testsupport::ReadFile(dir.file("r.rtf"));
  EXPECT_EQ(rtf.compare(0, 6, "{\\rtf1"), 0);
  EXPECT_NE(rtf.find("\\rtlpar "), std::string::npos);
  // Silences wxWidgets log messages until the end of the test, as the export into a missing folder
  // is meant to fail.
  wxLogNull quiet;
  EXPECT_FALSE(Export_HTML(&f.doc, tFromUTF8(dir.file("no/such/folder/x.html"))));
}

}  // namespace

namespace {

// A cross-reference shows its targets in HTML, as entry links when
// hyperlinks are on; a target that is gone is left out; plain text
// outputs write nothing for the node.
TEST(Rendering, CrossReferencesAsEntryLinks) {
  tsRenderFixture f;
  tcElement* refsType = f.doc.GetDTD()->GetElementByID(6);
  ASSERT_NE(refsType, nullptr);
  // Must hold before the allocated node is cast to tcReferences below.
  ASSERT_EQ(refsType->GetClass(), NODE_REFERENCES);
  f.lemma->AddChildElement(refsType);
  // The fixture's order lists only the headword and the senses for a lemma, so the reference
  // element has to be added to it.
  f.set->GetOrder().AddElementOrderChild((int32_t)f.lemma->GetID(), 6);
  tcEntry* from = f.NewEntry(L"from");
  tcEntry* to = f.NewEntry(L"<to>");
  tcEntry* gone = f.NewEntry(L"gone");
  auto* refs = static_cast<tcReferences*>(f.doc.AllocateElement(refsType));
  from->AddChildLast(refs);
  refs->AddRefEntry(to, 0);
  // Targets can be given by ID as well. This one leads to no entry and must leave neither text nor
  // a spare comma between its neighbours.
  refs->AddRefEntry(gone->GetID() + 1000, 0);  // no such entry
  refs->AddRefEntry(gone, 0);

  // Each call uses a new generator and exporter, so the two outputs do not run together.
  auto html = [&](bool links) {
    tcHTMLGenerator g;
    tcExportFormatted x;
    SExportOptions o;
    o.bHyperlink = links;
    EXPECT_TRUE(x.Init(&f.doc, (wxOutputStream*)nullptr, o, &g));
    x.WriteArticle(from);
    return g.GetOutput();
  };
  const std::string linked = html(true);
  // The links carry the entry's ID, while the visible text is its escaped headword.
  const std::string link = "<a href=\"plov://L:" + std::to_string(to->GetID()) + "/\">&lt;to&gt;</a>, <a href=\"plov://L:" +
                           std::to_string(gone->GetID()) + "/\">gone</a>";
  EXPECT_NE(linked.find(link), std::string::npos) << linked;
  const std::string plain = html(false);
  // With hyperlinks off, the same targets appear in the same order as plain text.
  EXPECT_NE(plain.find("&lt;to&gt;, gone"), std::string::npos) << plain;
  EXPECT_EQ(plain.find("<a "), std::string::npos) << plain;
  EXPECT_EQ(tEntryToFormattedText(&f.doc, from).find(L"gone"), std::wstring::npos);
}

}  // namespace

namespace {

// An entry of language lines (a concept translated into n languages: a
// child type a language, several lines of some) under an entry order that
// names the languages in an order of its own: one twice, one hidden, some
// not at all (those come at the order's text place, in document order).
// Each language's style opens its group with a mark of its own. The lines
// come as the order places them, their groups marked by the style a look
// through the set finds for their type, whatever the number of languages,
// and again after the styles and the order change between renderings.
struct tsLanguageLines {
  tsRenderFixture f;
  std::vector<tcElement*> languages;
  tcAttribute* term = nullptr;
  tcEntry* entry = nullptr;

  explicit tsLanguageLines(int n) {
    tcDTD* d = f.doc.GetDTD();
    const int32_t L = (int32_t)f.lemma->GetID();
    tcElementOrderItems* order = f.set->GetOrder().GetOrderElement(L);
    for (int i = 0; i < n; ++i) {
      tcElement* e = d->AddElement(L"lang" + std::to_wstring(i));
      tcAttribute* t = e->AddAttribute(L"Term");
      f.lemma->AddChildElement(e);
      languages.push_back(e);
      tcStyleElement* s = new tcStyleElement((int32_t)e->GetID());
      s->sBeforeG = L"{" + std::to_wstring(i) + L"}";
      f.set->AddStyleOfNewTarget(s);
      tcStyleAttribute* ts = new tcStyleAttribute((int32_t)e->GetID(), (int32_t)t->GetID());
      ts->sBeforeO = L" ";
      f.set->AddStyleOfNewTarget(ts);
      f.set->GetOrder().AddElementOrderAttribute((int32_t)e->GetID(), (int32_t)t->GetID());
    }
    // The entry's order: every third language left out, the rest from the
    // last to the first, the first placed twice and the second hidden; the
    // text place after them.
    for (int i = n - 1; i >= 0; --i)
      if (i % 3 != 2) order->AddOrderItem(new tcOrderElement((int32_t)languages[i]->GetID(), i != 1));
    order->AddOrderItem(new tcOrderElement((int32_t)languages[0]->GetID()));
    order->AddOrderItem(new tcOrderPCDATA());
    entry = f.NewEntry(L"concept");
    // Lines in document order: each language once, every fifth twice more
    // at the end.
    for (int i = 0; i < n; ++i) Line(i, 0);
    for (int i = 0; i < n; i += 5) Line(i, 1), Line(i, 2);
  }
  void Line(int language, int k) {
    tcElement* e = languages[(size_t)language];
    tcNode* line = f.doc.AllocateElement(e);
    line->SetAttributeS(e->FindAttributeByName(L"Term"), L"t" + std::to_wstring(language) + L"." + std::to_wstring(k));
    entry->AddChildLast(line);
  }

  // The marks and terms as the order places them, found by looking through.
  std::vector<std::wstring> Expected() const {
    const tcElementOrderItems* order = nullptr;
    const tcOrder& o = f.set->GetOrder();
    for (int i = 0; i < o.GetNumElements() && !order; ++i)
      if (o.GetOrderElementByIndex(i)->GetElementID() == (int32_t)f.lemma->GetID()) order = o.GetOrderElementByIndex(i);
    std::vector<std::wstring> out;
    auto mark = [&](uint32_t type) -> std::wstring {
      for (int i = 0; i < f.set->GetNumStyles(); ++i) {
        const tcStyle* s = f.set->GetStyle(i);
        if (s->GetType() == STYLE_ELEMENT && static_cast<const tcStyleElement*>(s)->GetElementID() == (int32_t)type)
          return s->sBeforeG;
      }
      return L"";
    };
    auto lines = [&](uint32_t type, std::vector<std::wstring>& to) {
      for (const tcNode* c : entry->GetChildren())
        if (c->GetElementTypeID() == type) to.push_back(c->GetAttributeS(c->GetElement()->FindAttributeByName(L"Term")));
    };
    for (int i = 0; order && i < order->GetNumOrderItems(); ++i) {
      const tcOrderItem* it = order->GetOrderItem(i);
      if (!it->IsVisible()) continue;
      if (it->GetType() == ORDER_ELEMENT) {
        const uint32_t type = (uint32_t) static_cast<const tcOrderElement*>(it)->GetElementID();
        std::vector<std::wstring> group;
        lines(type, group);
        if (group.empty()) continue;
        if (!mark(type).empty()) out.push_back(mark(type));
        out.insert(out.end(), group.begin(), group.end());
      } else if (it->GetType() == ORDER_PCDATA) {
        for (const tcNode* c : entry->GetChildren()) {
          // Each line alone, not as a group.
          if (order->FindIndexElement((int32_t)c->GetElementTypeID()) >= 0) continue;
          out.push_back(c->GetAttributeS(c->GetElement()->FindAttributeByName(L"Term")));
        }
      }
    }
    return out;
  }

  // The marks ({n}) and terms (tn.k) of the entry's text, in their order.
  std::vector<std::wstring> Rendered() {
    const std::wstring text = tEntryToFormattedText(&f.doc, entry);
    std::vector<std::wstring> out;
    for (size_t i = 0; i < text.size();) {
      size_t end = i;
      if (text[i] == L'{') {
        end = text.find(L'}', i) + 1;
      } else if (text[i] == L't' && i + 1 < text.size() && iswdigit(text[i + 1])) {
        end = i + 1;
        while (end < text.size() && (iswdigit(text[end]) || text[end] == L'.')) ++end;
      }
      if (end == i) {
        ++i;
        continue;
      }
      out.push_back(text.substr(i, end - i));
      i = end;
    }
    return out;
  }
};

TEST(Rendering, LanguageLinesComeAsTheOrderPlacesThemAtAnyNumberOfLanguages) {
  for (int n : {4, 40, 160}) {
    SCOPED_TRACE("languages: " + std::to_string(n));
    tsLanguageLines c(n);
    const std::vector<std::wstring> expected = c.Expected();
    ASSERT_GT(expected.size(), (size_t)n);
    EXPECT_EQ(c.Rendered(), expected);
    // A language's style moved to another language: that one's lines take
    // the mark of the style a look through finds first.
    tcStyles* set = c.f.set;
    set->FindElementStyle((int32_t)c.languages[3]->GetID())->SetElementID((int32_t)c.languages[0]->GetID());
    set->FindElementStyle((int32_t)c.languages[(size_t)n - 2]->GetID())->SetElementID((int32_t)c.languages[0]->GetID());
    EXPECT_EQ(c.Rendered(), c.Expected()) << "after the styles moved";
    // Two items of the entry's order swopped, an order's type changed
    // through the order, another language's style dropped.
    tcElementOrderItems* order = set->GetOrder().GetOrderElement((int32_t)c.f.lemma->GetID());
    order->SwopItems(2, order->GetNumOrderItems() - 2);
    set->GetOrder().GetOrderElement((int32_t)c.languages[1]->GetID())->SetElementID(9999);
    set->RemoveElementCompletely((int32_t)c.languages[2]->GetID());
    EXPECT_EQ(c.Rendered(), c.Expected()) << "after the order changed";
    // A copy of the set made the current one renders the same.
    c.f.doc.AddStyleSet(set->Clone(L"Copy"));
    c.f.doc.SetCurrentStyleSet(1);
    c.f.set = c.f.doc.GetCurrentStyles();
    EXPECT_EQ(c.Rendered(), c.Expected()) << "in a copy of the set";
  }
}

}  // namespace
