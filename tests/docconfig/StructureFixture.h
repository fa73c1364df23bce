/*
 * Gives tests a small live document and keeps a record of what the code under test announces.
 * SetUp builds the structure first, then the style sets, then makes the document the application's
 * own and puts the service doubles in place. The event handlers come last, so the building itself
 * leaves nothing in the record. From then on Record adds the name of each incoming event to a list
 * that Count and the tests read. TearDown takes back what is shared by the whole process. A
 * derived fixture calls both from its own versions.
 */
#pragma once
// A dictionary (Dictionary > Language > Lemma) with a few user element
// types, two style sets with output orders, English texts, test doubles of
// the services and a hook that records the structure events.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "docconfig/StructureEdit.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Events.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/docstyles/StylesDoc.h"
#include "support/ServiceDoubles.h"
#include "support/SmallDocs.h"

class StructureFixture : public testing::Test, public tsCollectedWarnings {
 protected:
  void SetUp() override {
    g_LocEngine.LoadLocStrings(tFromUTF8(NOMYRA_SOURCE_DIR "/Data/Nomyra/Languages/English.lang"), true, true);
    doc.CreateEmptyPlovDTD();
    ASSERT_TRUE(doc.CreateDoc(L"Test"));
    section = doc.GetDictionary()->AddLanguage(L"English");
    dtd = doc.GetDTD();
    // Lemma and LemmaSign are looked up, not added: they come with the new document. Sense and
    // Note are added here.
    lemma = dtd->FindElementByName(L"Lemma");
    lemmaSign = lemma->FindAttributeByName(L"LemmaSign");
    sense = dtd->AddElement(L"Sense", NODE_SENSE);
    note = dtd->AddElement(L"Note", NODE_NODE, 0, ELEMENTFLAG_PCDATA);
    lemma->AddChildElement(sense, CHILD_ZEROORMORE);
    sense->AddChildElement(note, CHILD_ZEROORMORE);
    // Done after the elements are in place, so that the default styles and output orders cover
    // Sense and Note too.
    for (const wchar_t* name : {L"Default", L"Print"}) {
      tcStyles* set = new tcStyles(name);
      doc.AddStyleSet(set);
      tCreateDefaultStyles(&doc, set);
    }
    tApp()->AppSetDoc(&doc);
    edit.doc = &doc;
    edit.sender = this;
    services.reset(new tcServiceDoubles);
    StartCollecting();
    for (tcEvent* e : {&Evt_ElementRenamed, &Evt_ElementDeleted, &Evt_ElementsReordered, &Evt_ElementAdded,
                       &Evt_ElementChildRelationsChanged, &Evt_ElementChildRemoved, &Evt_ElementChildOrderChanged,
                       &Evt_ElementAttributesChanged, &Evt_ElementAttributeDeleted, &Evt_ElementAttributeRenamed,
                       &Evt_ElementAttributeIDChanged, &Evt_DTDStructureHasChanged})
      e->AddHandler(this, &Record);
  }
  void TearDown() override {
    // Goes through all named events and not just the ones from SetUp, which also removes the
    // handlers a derived fixture has added.
    for (const tsNamedEvent& n : tGetNamedEvents()) n.event->RemoveHandler(this);
    StopCollecting();
    tApp()->AppSetDoc(nullptr);
    tApp()->SetNoUserInteraction(false);
    services.reset();
  }

  // The owner is the fixture's address passed as a plain pointer, so a derived fixture must have
  // this class as its first base for the cast to fit. An event without a name adds nothing to the
  // list but still sets lastP2.
  static void Record(tcEvent* evt, void* owner, void* p1, void* p2) {
    StructureFixture* f = static_cast<StructureFixture*>(owner);
    for (const tsNamedEvent& n : tGetNamedEvents())
      if (n.event == evt) f->events.push_back(n.name);
    f->lastP2 = p2;
  }
  int Count(const std::string& name) const { return (int)std::count(events.begin(), events.end(), name); }

  tcRecordingMessages& Messages() { return *services->messages; }
  void Answer(const std::wstring& text) { Messages().textAnswer.reset(new std::wstring(text)); }

  tcEntry* AddEntry(const std::wstring& hw) {
    tcEntry* e = testsupport::AddTestEntry(doc, section, lemma, hw);
    e->ClearEditedFlags();
    return e;
  }
  tcNode* Add(tcNode* parent, tcElement* type) { return testsupport::AddTestNode(doc, parent, type); }
  tcText* AddText(tcNode* parent, const std::wstring& text) {
    tcText* t = doc.AllocateTextNodeWithValue(text);
    parent->AddChildLast(t);
    return t;
  }
  std::vector<std::wstring> Names() const {
    std::vector<std::wstring> names;
    for (int i = 0; i < dtd->GetNumElements(); ++i) names.push_back(dtd->GetElement(i)->GetName());
    return names;
  }
  // The child item IDs of e's order in style set s.
  std::vector<int32_t> OrderChildren(const tcElement* e, int s = 0) {
    std::vector<int32_t> ids;
    tcElementOrderItems* items = doc.GetStyleSet(s)->GetOrder().GetOrderElement((int32_t)e->GetID());
    // An element without an order gives an empty list. The type is checked before the cast because
    // text items stand in the same order.
    for (int i = 0; items && i < items->GetNumOrderItems(); ++i)
      if (items->GetOrderItem(i)->GetType() == ORDER_ELEMENT)
        ids.push_back(static_cast<tcOrderElement*>(items->GetOrderItem(i))->GetElementID());
    return ids;
  }

  tcDocument doc;
  tcDTD* dtd = nullptr;
  tcLanguage* section = nullptr;
  tcElement *lemma = nullptr, *sense = nullptr, *note = nullptr;
  tcAttribute* lemmaSign = nullptr;
  tsStructureEdit edit;
  std::unique_ptr<tcServiceDoubles> services;
  std::vector<std::string> events;
  void* lastP2 = nullptr;
};
