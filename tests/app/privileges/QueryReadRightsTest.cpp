// A query a window runs for the user reads the node as he may see it: the
// tree's "Run tQuery expression" prompt and a tree label's query item.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/QueryPrompt.h"
#include "common/TextInput.h"
#include "editing/TreeLabels.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "support/ServiceDoubles.h"
#include "support/SmallDocs.h"
#include "support/TestSupport.h"

namespace {

// A sense note the user may not see reads as no value to the prompt and to
// the label; who may see it (or a document without users) reads it.
TEST(QueryReadRights, TheTreesQueriesReadAFieldTheUserMayNotSeeAsNoValue) {
  tcServiceDoubles doubles;
  tcDocument doc;
  doc.CreateEmptyPlovDTD();
  tcDTD* dtd = doc.GetDTD();
  tcElement* lemma = dtd->FindElementByID(4);
  tcElement* sense = dtd->AddElement(L"Sense", NODE_SENSE, 0, ELEMENTFLAG_PCDATA);
  tcAttribute* note = sense->AddAttribute(L"Note");
  lemma->AddChildElement(sense, CHILD_ZEROORMORE);
  doc.CreateDoc(L"Query");
  tcLanguage* section = doc.GetDictionary()->AddLanguage(L"en");
  tcEntry* e = testsupport::AddTestEntry(doc, section, lemma, L"w");
  tcNode* s = testsupport::AddTestNode(doc, e, sense, L"text");
  s->SetAttributeS(note, L"topsecret");
  const bool unattended = tApp()->GetNoUserInteraction();
  tApp()->SetNoUserInteraction(false);
  std::wstring expression;
  doubles.messages->formAnswer = [&expression](std::vector<tcTextInputField>& fields, const std::wstring&,
                                               const std::wstring&, const std::wstring&) {
    fields[0].m_sResult = expression;
    return true;
  };
  // What the prompt tells, answered with the expression on the node.
  const auto prompt = [&](tcNode* node, const std::wstring& asked) {
    expression = asked;
    doubles.messages->shown.clear();
    tRunQueryPrompt(node);
    std::wstring told;
    for (const std::wstring& t : doubles.messages->Texts()) told += t;
    return told;
  };
  const struct {
    const char* what;
    std::function<std::wstring()> read;
  } roads[] = {
      {"the prompt on the entry", [&] { return prompt(e, L"Sense/@Note"); }},
      {"the prompt on the sense", [&] { return prompt(s, L"@Note"); }},
      {"a tree label's query item",
       [&] {
         std::wstring label;
         tcElemDisplayItemQuery(L"@Note", 0).GetText(s, label);
         return label;
       }},
  };
  for (const auto who : testsupport::kFieldViewers) {
    testsupport::LogOnAsFieldViewer(doc, who, sense->GetID(), note->GetID());
    const bool hidden = who == testsupport::teFieldViewer::MayNotSeeIt;
    for (const auto& r : roads) {
      SCOPED_TRACE(tToUTF8(testsupport::FieldViewerName(who)) + ", " + r.what);
      const std::wstring read = r.read();
      EXPECT_EQ(!hidden, read.find(L"topsecret") != std::wstring::npos) << tToUTF8(read);
    }
  }
  testsupport::LogOnAsFieldViewer(doc, testsupport::teFieldViewer::NoUsers, 0, 0);
  tApp()->SetNoUserInteraction(unattended);
}

}  // namespace
