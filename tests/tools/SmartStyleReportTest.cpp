// The smart-style report: one row per distinct style result, escaping, and
// modifiers run only for a trusted document.
#include "ToolsFixture.h"
#include "fendcore/script/Lua.h"
#include "fendcore/io/DocumentTrust.h"
#include "fendcore/script/Trust.h"
#include "fendcore/styles/Styles.h"
#include "tools/SmartStyleReport.h"
#include "support/LogCapture.h"

namespace {

// The set is made with new and handed to the document; the fixture keeps the pointer only to reach
// its styles and deletes nothing itself.
class SmartStyleReportTest : public ToolsFixture {
 protected:
  void SetUp() override {
    ToolsFixture::SetUp();
    set = new tcStyles(L"Report");
    doc.AddStyleSet(set);
    tcStyleElement* s = new tcStyleElement(lemma->GetID());
    // This text needs escaping in HTML, and it makes the Lemma result differ from that of the TE
    // attribute style, which is left as created.
    s->sBeforeI = L"<b>&";
    set->AddStyle(s);
    set->AddStyle(new tcStyleAttribute(te->GetID(), teAttr->GetID()));
  }
  tcStyles* set = nullptr;
};

TEST_F(SmartStyleReportTest, OneRowPerDistinctResultEscaped) {
  EntryWithTEs(L"a", {L"x", L"y"});
  EntryWithTEs(L"b", {L"z"});
  // The two entries hold three TE values, but all three take the same style and share a row, so
  // Lemma and TE make two rows.
  tcSmartStyleRows rows;
  SmartStyle(doc.GetDictionary(), rows, set, nullptr);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ((*rows.begin())[0], L"Lemma");
  EXPECT_EQ((*rows.begin())[2], L"<b>&");
  EXPECT_EQ((*rows.rbegin())[1], L"TE");
  // The rows keep the raw text and the escaping is done when the HTML is built. The empty second
  // cell is the attribute name, which an element style lacks.
  const std::wstring html = tSmartStyleReportHTML(rows, false);
  EXPECT_NE(html.find(L"<tr><td>Lemma</td><td></td><td>&lt;b&gt;&amp;</td>"), std::wstring::npos) << html;
  EXPECT_EQ(html.find(L"not trusted"), std::wstring::npos);
  EXPECT_NE(tSmartStyleReportHTML(rows, true).find(L"not trusted"), std::wstring::npos);
}

TEST_F(SmartStyleReportTest, ModifiersRunOnlyWhenTrustedAndNeverChangeTheSet) {
  ASSERT_TRUE(tLuaInit());
  EntryWithTEs(L"a", {L"x"});
  // This modifier fails whenever it runs, so a [SmartStyle] line in the log shows whether it was
  // run.
  set->FindElementStyle(lemma->GetID())->SetLuaModifier(L"error('boom')");
  tcSmartStyleRows rows;
  tcLuaTrust::SetTrustAllDocuments(false);
  {
    tcLogCapture log;
    SmartStyle(doc.GetDictionary(), rows, set, nullptr);
    EXPECT_FALSE(log.Has(L"[SmartStyle]")) << "no modifier ran";
  }
  tcLuaTrust::SetTrustAllDocuments(true);
  {
    // The failed modifier is the log's; the report shows the style as it
    // stands.
    const tsTrustSubject subject = tDocumentTrustSubject(&doc);
    tcLogCapture log;
    SmartStyle(doc.GetDictionary(), rows, set, &subject);
    EXPECT_TRUE(log.Has(L"WARNING: [SmartStyle]Lemma::")) << log.Text();
  }
  tcLuaTrust::SetTrustAllDocuments(false);
  EXPECT_TRUE(Warnings().empty()) << "nothing for the user";
  EXPECT_EQ(set->FindElementStyle(lemma->GetID())->sBeforeI, L"<b>&");
  EXPECT_EQ(rows.size(), 2u);
}

}  // namespace
