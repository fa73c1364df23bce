#include <gtest/gtest.h>

#include <memory>

#include "fendcore/base/Text.h"
#include "fendcore/render/Render.h"
#include "RenderFixture.h"
#include "support/TestSupport.h"

namespace {

const wchar_t* kHostile = L"<script>alert(\"x\")</script> & 'q'";

TEST(Rendering, GoldenHTMLEscapesEveryDocumentText) {
  tsRenderFixture f;
  tcEntry* e = f.NewEntry(kHostile);
  f.AddSense(e, f.noun, L"a<b>c");
  f.AddSense(e, f.verb, L"\"quoted\"");
  std::string html = tEntryToHTML(&f.doc, e);
  EXPECT_EQ(html,
            "<div class=\"entry\"><div><span style=\"color:#000080;color:red&quot;&gt;&lt;script&gt;alert(1)"
            "&lt;/script&gt;\"><span style=\"font-family:&#39;Evilstylescript&#39;;font-weight:bold;\">&lt;script"
            "&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; &#39;q&#39;</span> &lt;b&gt;&amp; <span><span>1)</span> "
            "<span style=\"font-style:italic;\">noun</span> <span>a&lt;b&gt;c</span></span>; <span><span>2)</span> "
            "<span style=\"font-style:italic;\">verb</span> <span>&quot;quoted&quot;</span></span></span></div>"
            "</div>\n");
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("<b>"), std::string::npos);
}

TEST(Rendering, WholeDocumentHTMLIsWellFormed) {
  tsRenderFixture f;
  tcEntry* e = f.NewEntry(kHostile);
  tcNode* s1 = f.AddSense(e, f.noun, L"x\x01y");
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
  testsupport::WriteFile(dir.file("body.xml"), page.substr(b, eb + 7 - b));
  EXPECT_EQ(testsupport::RunProgram({"/usr/bin/xmllint", "--noout", dir.file("body.xml")}, 30), 0);
  EXPECT_EQ(testsupport::RunProgram({"/usr/bin/xmllint", "--html", "--noout", path}, 30), 0);
}

TEST(Rendering, TextAndRTFGolden) {
  tsRenderFixture f;
  tcEntry* e = f.NewEntry(L"{brace} \\ caf\u00E9 \U0001D11E");
  tcNode* s1 = f.AddSense(e, f.noun, L"one");
  f.AddSense(s1, f.verb, L"sub a");
  f.AddSense(s1, 0, L"sub b\\par");
  // A lone top sense shows no number (two or more only); its sub-senses do.
  EXPECT_EQ(tEntryToFormattedText(&f.doc, e),
            L"{brace} \\ caf\u00E9 \U0001D11E <b>&  noun one a) verb sub a; b) sub b\\par");

  std::unique_ptr<tcExportFormatted> x(tAllocExporter(EXPORTER_RTF));
  ASSERT_NE(x, nullptr);
  ASSERT_TRUE(x->Init(&f.doc, (wxOutputStream*)nullptr, SExportOptions(), nullptr));
  ASSERT_TRUE(x->WriteArticle(e));
  std::string rtf = x->GetGenerator()->GetOutput();
  EXPECT_EQ(rtf,
            "\\par \\ql {{\\b \\{brace\\} \\\\ caf\\u233? \\u-10188?\\u-8930?} <b>& { {\\i noun} {one} "
            "{{a)} {\\i verb} {sub a}}; {{b)} {sub b\\\\par}}}}\\par\n");
  EXPECT_FALSE(IsValidExporterID(3));
  EXPECT_EQ(tAllocExporter(-1), nullptr);
}

}  // namespace
