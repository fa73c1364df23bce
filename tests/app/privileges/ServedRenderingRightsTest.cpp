// The document server's pages of entries as the program renders them (the
// composition root's services, not a test's stand-in): a user who may not
// see an entry's headword finds it in no page the server renders for him,
// neither the entry's own nor that of an entry referring to it (which names
// the target by its ID), also where the server's own window is at work as
// a user who sees it; a user who may see it finds it in both.
#include <string>

#include "app/main/ServerWiring.h"
#include "frame/ui/FrameWindow.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/References.h"
#include "fendcore/script/Trust.h"
#include "fendcore/styles/Styles.h"
#include "lua/LuaAPI.h"
#include "network/ServerFixture.h"

namespace {

class ServedRenderingRightsTest : public tcServerTest {
 protected:
  void SetUp() override {
    tcServerTest::SetUp();
    // The program's own services: its renderer and its rights.
    tInstallServerServices(tFrameWindowHolding);
  }
  void BuildDocument() override {
    tcServerTest::BuildDocument();
    tcEntry* quince = Entry(m_secA, L"Quincewort", 40);
    // The markup kept of what could not be read, under the entry whose
    // headword carl may not see: it may hold what that field hides.
    quince->AddChildLast(m_doc.AllocateErrorNode(PARSEERROR_BAD_TAG, L"<Lemma>kept secret</Lemma>"));
    tcElement* refsElement = m_doc.GetDTD()->AddElement(L"Xref", NODE_REFERENCES);
    m_entryElement->AddChildElement(refsElement, CHILD_ZEROORMORE);
    tcReferences* refs = static_cast<tcReferences*>(m_doc.AllocateElement(refsElement, true, false));
    refs->AddRefEntry(40, 0);
    m_doc.FindNodeInTree(12)->AddChildLast(refs);
    tcUser* carl = m_doc.GetUserManager()->AddUser(L"carl", L"pw");
    carl->SetAttrPrivileges(m_entryElement->GetID(), 1, 0);
    // The server's own window is at work as ann, who sees everything.
    m_doc.GetUserManager()->ForceLogon(m_ann->GetID());
  }
  // Each user's pages of the entry 40 and of the entry 12 referring to it.
  void CheckPages();
  // Whether carl's rights hide the error node's text.
  bool m_errorTextHidden = true;
  std::string Call(const std::string& session, const std::string& method, const std::string& params) {
    const tsHttpReply r = tHttp(m_port, "POST", "/jsonrpc/" + method + "/", params, {{"X-Nomyra-Session", session}});
    EXPECT_EQ(200, r.status) << method << ": " << r.body;
    return r.body;
  }
};

void ServedRenderingRightsTest::CheckPages() {
  const struct {
    const char* user;
    bool sees;
  } users[] = {{"ann", true}, {"carl", false}};
  for (const auto& u : users) {
    SCOPED_TRACE(u.user);
    const std::string session = Logon(u.user);
    ASSERT_FALSE(session.empty());
    for (const char* id : {"40", "12"}) {
      SCOPED_TRACE(id);
      const std::string page = Call(session, "searchbyid", std::string("{\"id\":\"") + id + "\"}");
      ASSERT_NE(std::string::npos, page.find("entryhtml")) << page;
      EXPECT_EQ(u.sees, page.find("Quincewort") != std::string::npos) << page;
      if (std::string(id) == "40")
        EXPECT_EQ(u.sees || !m_errorTextHidden, page.find("kept secret") != std::string::npos) << page;
    }
    // The reference names its target by its ID where he may not see it.
    const std::string referring = Call(session, "searchbyid", "{\"id\":\"12\"}");
    EXPECT_EQ(!u.sees, referring.find("(40)") != std::string::npos) << referring;
  }
}

TEST_F(ServedRenderingRightsTest, AHiddenHeadwordIsInNoPageRenderedForTheUser) { CheckPages(); }

// The same in a termbase, where carl may not see the terms: the concept's
// headword, kept as its first term, is hidden with it.
class ServedTermRenderingRightsTest : public ServedRenderingRightsTest {
 protected:
  ServedTermRenderingRightsTest() {
    m_termStructure = true;
    // He sees every field of the concept, and its markup holds no term.
    m_errorTextHidden = false;
  }
  void BuildDocument() override {
    ServedRenderingRightsTest::BuildDocument();
    const tcAttribute* text = AddTermsOfHeadwords({12, 40});
    tcUser* carl = m_doc.GetUserManager()->FindUserByName(L"carl");
    carl->SetAttrPrivileges(m_entryElement->GetID(), 1, ATTRRIGHT_SHOW | ATTRRIGHT_EDIT);
    carl->SetAttrPrivileges(text->GetOwnerElement()->GetID(), text->GetID(), 0);
  }
};

TEST_F(ServedTermRenderingRightsTest, AHiddenHeadwordIsInNoPageRenderedForTheUser) { CheckPages(); }

}  // namespace

namespace {

// A trusted document's style with a Lua modifier that shows a field: the
// served page is rendered without it. Run there, it ran on the request
// thread and read the field by the rights of the user at the server's
// window, so carl read the status hidden from him.
class ServedStyleScriptTest : public ServedRenderingRightsTest {
 protected:
  void SetUp() override {
    ServedRenderingRightsTest::SetUp();
    ASSERT_EQ(1, tInitLuaAPI());
    tcLuaTrust::SetTrustAllDocuments(true);
  }
  void TearDown() override {
    tcLuaTrust::SetTrustAllDocuments(false);
    ServedRenderingRightsTest::TearDown();
  }
  void BuildDocument() override {
    tcServerTest::BuildDocument();
    Entry(m_secA, L"Quincewort", 40)->SetAttributeS(m_status, L"secret-status");
    m_doc.GetUserManager()->AddUser(L"carl", L"pw")->SetAttrPrivileges(m_entryElement->GetID(), m_status->GetID(), 0);
    if (!m_doc.GetCurrentStyles()) {
      tcStyles* set = new tcStyles(L"Default");
      set->SetDTD(m_doc.GetDTD());
      m_doc.AddStyleSet(set);
      m_doc.SetCurrentStyleSet(0);
    }
    tcStyles* set = m_doc.GetCurrentStyles();
    tcStyleElement* style = set->FindElementStyle(static_cast<int32_t>(m_entryElement->GetID()));
    if (!style) {
      style = new tcStyleElement(static_cast<int32_t>(m_entryElement->GetID()));
      set->AddStyle(style);
    }
    style->SetLuaModifier(
        L"gCurrentStyle.sBeforeO = '[ran:' .. tostring(tGetAttributeAsStringByName(gCurrentNode, 'Status')) .. ']'");
    m_doc.GetUserManager()->ForceLogon(m_ann->GetID());
  }
};

TEST_F(ServedStyleScriptTest, AServedPageRunsNoStyleScript) {
  const struct {
    const char* user;
    bool seesStatus;
  } users[] = {{"ann", true}, {"carl", false}};
  for (const auto& u : users) {
    SCOPED_TRACE(u.user);
    const std::string session = Logon(u.user);
    ASSERT_FALSE(session.empty());
    const std::string page = Call(session, "searchbyid", "{\"id\":\"40\"}");
    ASSERT_NE(std::string::npos, page.find("Quincewort")) << page;
    EXPECT_EQ(u.seesStatus, page.find("secret-status") != std::string::npos) << page;
    EXPECT_EQ(std::string::npos, page.find("[ran:")) << "a style script ran on the request thread: " << page;
  }
}

}  // namespace
