#pragma once
// A dictionary for the entry tree's logic:
//   Lemma > Sense(Gloss, Note; text) > Example(text), Sense > Sense,
//   Lemma > References, Lemma > Group > Required (one required)
// with a current IO whose check-out controller answers as the test says.
#include "common/protocol/ProtocolFixture.h"
#include "support/SmallDocs.h"
#include "editing/NodeEdits.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/References.h"
#include "fendcore/model/Users.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/app/AppContext.h"

class TreeFixture : public testing::Test {
 protected:
  void SetUp() override {
    doc.CreateEmptyPlovDTD();
    tcDTD* dtd = doc.GetDTD();
    // Both lookups by ID rely on the empty DTD created just above; AddEntry builds each entry from
    // lemma.
    lemma = dtd->FindElementByID(4);
    refs = dtd->FindElementByID(6);
    sense = dtd->AddElement(L"Sense", NODE_SENSE, 5, ELEMENTFLAG_PCDATA);
    gloss = sense->AddAttribute(L"Gloss");
    note = sense->AddAttribute(L"Note");
    example = dtd->AddElement(L"Example", NODE_EXAMPLE, 0, ELEMENTFLAG_PCDATA);
    group = dtd->AddElement(L"Group");
    required = dtd->AddElement(L"Required");
    // Position 0 puts the sense ahead of the children the lemma already has, while group is
    // appended further down.
    lemma->AddChildElementAt(0, sense, CHILD_ZEROORMORE);
    sense->AddChildElement(example, CHILD_ZEROORMORE);
    sense->AddChildElement(sense, CHILD_ZEROORMORE);
    group->AddChildElement(required, CHILD_ONE);
    lemma->AddChildElement(group, CHILD_ZEROORMORE);
    // A failed ASSERT returns from SetUp with section and controller still null; GoogleTest then
    // skips the test body but still runs TearDown.
    ASSERT_TRUE(doc.CreateDoc(L"Test"));
    section = doc.GetDictionary()->AddLanguage(L"English");
    controller = tOpenAsCurrentTestDoc(doc, io, services);
  }
  void TearDown() override { tCloseCurrentTestDoc(controller, services); }

  tcEntry* AddEntry(const std::wstring& hw) { return testsupport::AddTestEntry(doc, section, lemma, hw); }
  tcNode* Add(tcNode* parent, tcElement* type, const std::wstring& text = L"") {
    return testsupport::AddTestNode(doc, parent, type, text);
  }
  std::vector<std::wstring> Asked() const {
    std::vector<std::wstring> out;
    for (const auto& a : services->messages->asked) out.push_back(a.text);
    return out;
  }

  // The document's users managed: "editor" with every right, "reader"
  // with none, "limited" with every right but the sense's note, which he
  // may only see; each with the password "pw", none logged on.
  tcUserManager* AddEditorReaderAndLimited() {
    tcUserManager* users = doc.GetUserManager();
    users->SetEnabled(true);
    tcUser* editor = users->AddUser(L"editor", L"pw");
    tcUser* reader = users->AddUser(L"reader", L"pw");
    tcUser* limited = users->AddUser(L"limited", L"pw");
    if (!editor || !reader || !limited) return nullptr;
    editor->SetAllPrivileges(true);
    reader->SetAllPrivileges(false);
    limited->SetAllPrivileges(true);
    limited->SetAttrPrivileges(sense->GetID(), note->GetID(), ATTRRIGHT_SHOW);
    return users;
  }

  std::unique_ptr<tcServiceDoubles> services;
  // The node commands run without windows.
  tcScopedService<tiEditingWindows> noWindows{std::make_shared<tiEditingWindows>()};
  tcDocument doc;
  tcIO io;
  // Setting its answer to false makes the commands under test see a refused modify request.
  tcRecordingController* controller = nullptr;
  tcElement *lemma = nullptr, *refs = nullptr, *sense = nullptr, *example = nullptr, *group = nullptr,
            *required = nullptr;
  tcAttribute *gloss = nullptr, *note = nullptr;
  tcLanguage* section = nullptr;
};
