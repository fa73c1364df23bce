#pragma once
// A small two-section document for the statistics tests.
//
// Section A: entry a1 with Term("alpha"; pos=noun, tags=noun+verb, num=7;
// a CDATA child and an Extra child that the structure does not allow),
// Term("beta"; pos=noun) and a References node with one reference; entry
// a2 with an empty Term and an error node (type 7).
// Section B: entry b1 with Term("gamma"; pos=verb), a Note and a
// References node with one reference.
#include <gtest/gtest.h>

#include "common/CommandRegistry.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/References.h"
#include "statistics/StatsPages.h"

struct tsStatsFixture {
  tcDocument doc;
  tcLanguage *secA = nullptr, *secB = nullptr;
  tcElement *term = nullptr, *note = nullptr, *extra = nullptr;
  tcAttribute *pos = nullptr, *tags = nullptr, *num = nullptr;
  uint32_t noun = 0, verb = 0, seven = 0;
  int refType = 0;
  tcEntry *a1 = nullptr, *a2 = nullptr, *b1 = nullptr;

  tsStatsFixture() {
    doc.CreateEmptyPlovDTD();
    doc.CreateDoc(L"stats");
    tcDTD* dtd = doc.GetDTD();
    tcElement* lemma = dtd->GetElementByID(4);
    term = dtd->AddElement(L"Term");
    term->SetAllowPCDATA(true);
    note = dtd->AddElement(L"Note");
    extra = dtd->AddElement(L"Extra");
    lemma->AddChildElement(term, CHILD_ZEROORMORE);
    lemma->AddChildElement(note, CHILD_ZEROORONE);
    tcAttrList* posList = dtd->AddAttrList(L"POS");
    noun = posList->AddListItem(L"noun");
    verb = posList->AddListItem(L"verb");
    tcAttrList* nums = dtd->AddAttrList(L"Numbers");
    seven = nums->AddListItem(L"7");
    nums->AddListItem(L"8");
    pos = term->AddAttribute(L"pos", ATTR_LIST);
    pos->SetList(posList);
    tags = term->AddAttribute(L"tags", ATTR_LISTN);
    tags->SetList(posList);
    num = term->AddAttribute(L"num", ATTR_NDATA);
    num->SetList(nums);
    if (dtd->GetNumCrossRefTypes() == 0) dtd->AddNewRefType(L"see");
    refType = dtd->GetCrossRefTypeByIndex(0)->GetID();

    secA = doc.GetDictionary()->AddLanguage(L"A");
    secB = doc.GetDictionary()->AddLanguage(L"B");
    a1 = Entry(secA, L"a1");
    a2 = Entry(secA, L"a2");
    b1 = Entry(secB, L"b1");

    tcNode* t1 = Term(a1, L"alpha");
    t1->SetAttributeListID(pos, noun);
    t1->SetAttributeListIDs(tags, {noun, verb});
    t1->SetAttributeI(num, 7);
    t1->AddChildLast(doc.AllocateCDataNode(L"c"));
    t1->AddChildLast(doc.AllocateElement(extra));
    Term(a1, L"beta")->SetAttributeListID(pos, noun);
    Refs(a1, b1);
    Term(a2, L"");
    a2->AddChildLast(doc.AllocateErrorNode(7, L"<bad"));
    Term(b1, L"gamma")->SetAttributeListID(pos, verb);
    b1->AddChildLast(doc.AllocateElement(note));
    Refs(b1, a1);
  }

  tcEntry* Entry(tcLanguage* s, const wchar_t* headword) {
    tcEntry* e = static_cast<tcEntry*>(doc.AllocateElementByID(4));
    e->SetLemmaSign(headword);
    s->InsertEntry(e);
    return e;
  }
  tcNode* Term(tcNode* parent, const wchar_t* text) {
    tcNode* t = doc.AllocateElement(term);
    parent->AddChildLast(t);
    if (*text) t->AddChildLast(doc.AllocateTextNodeWithValue(text));
    return t;
  }
  void Refs(tcNode* parent, tcEntry* target) {
    tcReferences* r = static_cast<tcReferences*>(doc.AllocateElementByID(6));
    parent->AddChildLast(r);
    r->AddRefEntry(target->GetID(), static_cast<uint32_t>(refType));
  }
};

#include "common/CommandRegistry.h"
#include "fendcore/base/Text.h"
#include "fendcore/model/Users.h"
#include "support/StandInCommands.h"

// The fixture's users, with user management on: "reader", who may see
// every field, and "limited", who may not see the Term fields hidden.
inline void tAddReaderAndLimited(tsStatsFixture& f, const std::vector<const tcAttribute*>& hidden) {
  tcUserManager* users = f.doc.GetUserManager();
  ASSERT_NE(nullptr, users);
  users->SetEnabled(true);
  for (const wchar_t* name : {L"reader", L"limited"}) {
    tcUser* u = users->AddUser(name, L"pw");
    ASSERT_NE(nullptr, u);
    u->SetAllPrivileges(true);
  }
  for (const tcAttribute* a : hidden) users->FindUserByName(L"limited")->SetAttrPrivileges(f.term->GetID(), a->GetID(), 0);
}

// The commands the statistics view's command bar links to, as the document
// window declares them (its page words under the catalogue keys it gives
// them, and the main window's word count): stand-ins that do nothing.
inline const tcCommandRegistry& tStatsBarCommands() {
  static tcCommandRegistry* registry = [] {
    tcCommandRegistry* r = new tcCommandRegistry;
    tDeclareStandInCommands(*r, {{"link.STATS", "PREVIEW_ELEMENTSTATISTICS", L"STATS"},
                                 {"link.STATS_EXTENDED", "PREVIEW_FULLSTATISTICS", L"STATS_EXTENDED"},
                                 {"link.STATS_CHILDPARENT", "STATISTICS_LINK_CHILDPARENT", L"STATS_CHILDPARENT"},
                                 {"link.STATS_FIELD_DISTRIBUTION", "STATISTICS_LINK_FIELD_DISTRIBUTION", L"STATS_FIELD_DISTRIBUTION"},
                                 {"link.STATS_LUA", "STATISTICS_LINK_LUA", L"STATS_LUA"},
                                 {"link.STATS_DOC_MEMORY_USAGE", "STATISTICS_LINK_MEMORY", L"STATS_DOC_MEMORY_USAGE"},
                                 {"link.STATS_ENTITIES", "STATISTICS_LINK_ENTITIES", L"STATS_ENTITIES"},
                                 {"link.STATS_DOC_FONTS", "STATISTICS_LINK_FONTS", L"STATS_DOC_FONTS"},
                                 {"link.STATS_SAVE", "STATISTICS_LINK_SAVE", L"STATS_SAVE"},
                                 {"tools.word_count", "MENU_TOOLS_WORDCOUNT"}});
    return r;
  }();
  return *registry;
}

// Clicks a link of the view's pages as the section window does: the page's
// word runs the command declared for it, on the view. asked counts the
// runs that got as far as asking for the view.
inline teCommandRun tStatsClick(tcStatisticsView* view, const std::wstring& link, int* asked = nullptr) {
  tcCommandRegistry registry;
  {
    tcCommandDeclarations d(registry, &registry);
    tDeclareStatsPageLinks(
        d, "section",
        [view, asked](const tsCommandContext&) {
          if (asked) ++*asked;
          return view;
        },
        nullptr);
  }
  return tRunPageLink(registry, link, nullptr, "section");
}
inline bool tStatsClicked(tcStatisticsView* view, const std::wstring& link) {
  return tStatsClick(view, link) == teCommandRun::Ran;
}
