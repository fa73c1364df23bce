#pragma once
// A small dictionary for the editing-helper tests:
//   Lemma(LemmaSign) > Sense(Gloss, Note) > text, Example > text
// with an IO that keeps the document, so that modification requests reach
// the document's check-out controller.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/DocumentHelpers.h"
#include "common/Modify.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IO.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "support/ServiceDoubles.h"
#include "support/SmallDocs.h"

// Records what reached it and answers as told.
class tcRecordingController : public tcCheckoutController {
 public:
  explicit tcRecordingController(tcDocument* doc) : tcCheckoutController(doc) {}
  using tcCheckoutController::RequestModify;
  bool RequestModify(tcNode* node, teChangedStatus& changed, int flag, void*, void*) override {
    ++calls;
    lastFlag = flag;
    lastNode = node;
    changed = answerStatus;
    return answer;
  }
  int calls = 0;
  int lastFlag = -1;
  tcNode* lastNode = nullptr;
  bool answer = true;
  teChangedStatus answerStatus = CHANGED_NONE;
};

// Makes doc, kept by io, the program's current document: a recording
// check-out controller that holds the IO (returned; it leaves the document
// when deleted), service doubles, automatic check-outs off.
inline tcRecordingController* tOpenAsCurrentTestDoc(tcDocument& doc, tcIO& io,
                                                    std::unique_ptr<tcServiceDoubles>& services) {
  io.AttachDoc(&doc);
  tApp()->AppSetDoc(&doc);
  tApp()->AppSetIO(&io);
  auto* controller = new tcRecordingController(&doc);
  controller->SetIO(&io);
  services.reset(new tcServiceDoubles);
  tApp()->Switches().bRequestModifyAutoCheckout = false;
  return controller;
}

// Puts back what tOpenAsCurrentTestDoc changed.
inline void tCloseCurrentTestDoc(tcRecordingController*& controller, std::unique_ptr<tcServiceDoubles>& services) {
  delete controller;  // leaves the document
  controller = nullptr;
  tApp()->AppSetIO(nullptr);
  tApp()->AppDeleteDoc();
  tApp()->SetNoUserInteraction(false);
  services.reset();
}

class ProtocolFixture : public testing::Test {
 protected:
  void SetUp() override {
    doc.CreateEmptyPlovDTD();
    tcDTD* dtd = doc.GetDTD();
    lemma = dtd->FindElementByID(4);
    sense = dtd->AddElement(L"Sense", NODE_SENSE, 0, ELEMENTFLAG_PCDATA);
    gloss = sense->AddAttribute(L"Gloss");
    note = sense->AddAttribute(L"Note");
    example = dtd->AddElement(L"Example", NODE_EXAMPLE, 0, ELEMENTFLAG_PCDATA);
    lemma->AddChildElement(sense, CHILD_ZEROORMORE);
    sense->AddChildElement(example, CHILD_ZEROORMORE);
    ASSERT_TRUE(doc.CreateDoc(L"Test"));
    section = doc.GetDictionary()->AddLanguage(L"English");
    ASSERT_NE(section, nullptr);
    controller = tOpenAsCurrentTestDoc(doc, io, services);
  }
  void TearDown() override { tCloseCurrentTestDoc(controller, services); }

  // The texts of the messages shown so far.
  std::vector<std::wstring> Messages() const { return services->messages->Texts(); }

  tcEntry* AddEntry(const std::wstring& hw) { return testsupport::AddTestEntry(doc, section, lemma, hw); }
  tcNode* Add(tcNode* parent, tcElement* type, const std::wstring& text = L"") {
    return testsupport::AddTestNode(doc, parent, type, text);
  }

  std::unique_ptr<tcServiceDoubles> services;
  // The document helpers run without windows.
  tcScopedService<tiDocumentWindows> noWindows{std::make_shared<tiDocumentWindows>()};
  tcDocument doc;
  tcIO io;
  tcRecordingController* controller = nullptr;
  tcElement* lemma = nullptr;
  tcElement* sense = nullptr;
  tcAttribute* gloss = nullptr;
  tcAttribute* note = nullptr;
  tcElement* example = nullptr;
  tcLanguage* section = nullptr;
};
