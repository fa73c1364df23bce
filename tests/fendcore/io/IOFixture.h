/*
 * Builds one document in memory, entirely in its constructor, for tests to save, export and
 * compare. The steps depend on one another: element definitions, lists and reference types come
 * first, then the dictionary and its sections, then entries that use those definitions, and
 * references last among the nodes because they need the IDs of entries already made. The pointers
 * kept beside the document let a test ask for IDs and values instead of guessing them. Many
 * literals here are repeated in the tests' expected results, so changing one means changing both.
 */
#pragma once
// A dictionary document holding every kind of node, attribute value, list,
// label set, entity, cross-reference, block, special, sort method, style
// set, property and user, for the IO tests.
#include "fendcore/base/Guid.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/References.h"
#include "fendcore/model/Users.h"
#include "fendcore/props/Properties.h"
#include "fendcore/collate/Sort.h"
#include "fendcore/styles/Styles.h"

struct tsRichDoc {
  tcDocument doc;
  tcLanguage *en = nullptr, *fr = nullptr;
  tcEntry *bank1 = nullptr, *bank2 = nullptr, *river = nullptr;
  tcNode* sense1 = nullptr;
  tcReferences* refs = nullptr;
  tcAttribute *pos = nullptr, *register_ = nullptr, *domains = nullptr, *freq = nullptr, *fixed = nullptr,
              *script = nullptr;

  tsRichDoc() {
    // The default definitions must be there first: the elements and the POS attribute fetched
    // below are used without a null check.
    doc.CreateDefaultPlovDTD();
    doc.CreateDefaultEntities();
    tcDTD* d = doc.GetDTD();
    tcElement* lemma = d->GetElementByID(4);
    tcElement* sense = d->FindElementByName(L"Sense");
    pos = lemma->FindAttributeByName(L"POS");
    tcAttrList* regs = d->AddAttrList(L"Register");
    regs->AddListItem(L"formal");
    regs->AddListItem(L"slang");
    register_ = lemma->AddAttribute(L"Register", ATTR_LISTN);
    register_->SetList(regs);
    tcAttrList* doms = d->AddAttrList(L"Domain");
    doms->AddListItem(L"law");
    doms->AddListItem(L"finance");
    doms->AddListItem(L"geography");
    domains = sense->AddAttribute(L"Domain", ATTR_LISTNS);
    domains->SetList(doms);
    freq = lemma->AddAttribute(L"Frequency", ATTR_NDATA);
    fixed = lemma->AddAttribute(L"Source", ATTR_CDATA, ATTRDEF_FIXED);
    fixed->SetDefault(L"corpus");
    script = lemma->AddAttribute(L"OnShow", ATTR_LUASCRIPT);
    tcLabelSet* ls = d->AddLabelSet(doms, L"Français");
    ls->SetLabel(doms->GetItemID(0), L"droit");
    d->AddEntity(L"arrow", L"\u2192");
    // The number 7 ties together this type, its Deutsch label below and the references added to
    // bank1.
    d->AddRefType(7, L"see also");
    d->AddRefLabelSet(L"Deutsch")->SetLabel(7, L"siehe auch");
    // The pair is element ID, then attribute ID; (8, 1) is the TE attribute of the TE element.
    d->FindSpecial(SPECIAL_TE, true)->Select(tcAttributeDesc(8, 1));
    d->FindSpecial(SPECIAL_TERM_LANGUAGE, true)->Select(tcAttributeDesc(2, 3));

    doc.CreateDoc(L"rich");
    tcDictionary* dict = doc.GetDictionary();
    dict->SetName(L"Rich <&> \"dictionary\"");
    dict->SetCopyright(L"© 2026");
    dict->SetDocumentSoundPath(L"/sounds");
    en = dict->AddLanguage(L"English");
    fr = dict->AddLanguage(L"Français");

    tcSortMethod* m = new tcSortMethod;
    m->Init(tGUIDFromString(L"{16E5070A-A0DD-4D16-90E9-ADE5980CC1F7}"));
    // The zero in the middle and the 255 show that the bytes are kept by count: five must survive,
    // not just the three before the zero.
    const uint8_t cfg[] = {1, 2, 3, 0, 255};
    m->SetCfgData(cfg, sizeof cfg);
    m->SetName(L"Welsh");
    doc.AddSortMethod(m);
    tcSortMethod* empty = new tcSortMethod;
    empty->Init(tGUIDFromString(L"{9D93CFE2-D41D-4BEF-AED6-F2499EE3A7B3}"));
    empty->SetName(L"Empty");
    doc.AddSortMethod(empty);
    fr->SetSortMethod(m);
    fr->SetClickScript(L"print('click')");
    fr->m_aTEFields.push_back(tcAttributeDesc(8, 1));
    fr->m_FreqDesc = tcAttributeDesc(4, freq->GetID());
    fr->m_aRefMarkers.push_back(L"→");

    bank1 = NewEntry(en, L"bank");
    bank1->SetHomNum(1);
    bank1->SetAttributeListID(pos, pos->GetList()->GetItemID(0));
    // Item 1 goes in before item 0, so a writer that sorted the values would be noticed.
    bank1->AddAttributeListID(register_, regs->GetItemID(1));
    bank1->AddAttributeListID(register_, regs->GetItemID(0));
    bank1->SetAttributeI(freq, 42);
    bank1->SetAttributeS(script, L"return 'x'");
    sense1 = Add(bank1, sense);
    sense1->AddAttributeListID(domains, doms->GetItemID(2));
    sense1->AddAttributeListID(domains, doms->GetItemID(1));
    tcNode* te = Add(sense1, d->FindElementByName(L"TE"));
    te->SetAttributeSByID(1, L"rive \U0001F30A & <b>bord</b>");
    tcNode* ex = Add(sense1, d->FindElementByName(L"Example"));
    ex->AddChildLast(doc.AllocateTextNodeWithValue(L"on the \"bank\" of the river"));
    // Ends in ]], one character short of the mark that closes a CDATA section.
    ex->AddChildLast(doc.AllocateCDataNode(L"<raw & ]]"));
    ex->AddChildLast(doc.AllocateErrorNode(PARSEERROR_BAD_TAG, L"<broken"));
    bank2 = NewEntry(en, L"bank");
    bank2->SetHomNum(2);
    river = NewEntry(fr, L"rivière");
    tcNode* notes = Add(river, d->FindElementByName(L"Notes"));
    notes->AddChildLast(doc.AllocateTextNodeWithValue(L"line1\nline2\ttab"));
    // river and bank2 already exist here, as their IDs are needed; the cast relies on element 6
    // being allocated as tcReferences.
    refs = static_cast<tcReferences*>(Add(bank1, d->GetElementByID(6)));
    refs->AddRefEntry(river->GetID(), 7);
    refs->AddRefSense(bank2->GetID(), sense1->GetID(), 7);

    const tGUID blk = tGUIDFromString(L"{01234567-89AB-CDEF-0123-456789ABCDEF}");
    const uint8_t data[] = {0, 1, 2, 0xFE, 0xFF};
    // The two blocks share a GUID and differ by number, 0 and 1; the second has no bytes, given as
    // null with size 0.
    doc.SetBlock(blk, 0, L"corpus", data, sizeof data);
    doc.SetBlock(blk, 1, L"empty", nullptr, 0);

    doc.GetProperties()->SetString(L"Document", L"Type", L"Plov");
    doc.GetProperties()->SetInt(L"OnlinePublishing", L"NumProfiles", 2);

    tcUserManager* um = doc.GetUserManager();
    // Cheap hashes keep the tests quick; the form is the same.
    tcUser* anna = um->AddUserLoad(um->GetNextID(), L"anna", tHashPassword(L"pw1", 1000));
    anna->SetFullName(L"Anna Ö");
    anna->RemovePrivilege(PRIV_DELETEENTRIES);
    anna->SetAttrPrivileges(4, 1, ATTRRIGHT_SHOW);
    tcUser* ben = um->AddUserLoad(um->GetNextID(), L"ben", tHashPassword(L"pw2", 1000));
    // A purged user stays in the list marked deleted: the native file test still counts two users.
    um->PurgeUser(ben->GetID());
    um->SetEnabled(true);

    tcStyles* s1 = new tcStyles(L"Print");
    tcStyleElement* se = new tcStyleElement(4);
    se->nB = STYLE_ON;
    se->sBeforeI = L"[";
    s1->AddStyle(se);
    tcStyleAttribute* sa = new tcStyleAttribute(5, 1);
    // Exported as type 4, always 1, breadth 0, depth 1, in the order of these fields.
    sa->aAutoNumber.push_back(tcAutoNumber{AUTONUMBER_ROMANL, true, false, true});
    s1->AddStyle(sa);
    s1->GetOrder().AddElementOrderChild(4, 5, true);
    s1->GetOrder().AddElementOrderAttribute(4, 1, false);
    s1->GetOrder().AddElementOrderPCDATA(14, true);
    tcMask* mask = new tcMask(doms->GetID(), true);
    mask->AddItem(doms->GetItemID(0));
    s1->GetMasks().push_back(mask);
    doc.AddStyleSet(s1);
    doc.AddStyleSet(new tcStyles(L"Screen"));
    // Counts from 0, so 1 is Screen; both sets must have been added before.
    doc.SetCurrentStyleSet(1);
  }

  // Element 4 is allocated as a tcEntry, which the cast relies on. The headword is set before
  // InsertEntry, so the section receives the entry with it in place.
  tcEntry* NewEntry(tcLanguage* sec, const std::wstring& sign) {
    tcEntry* e = static_cast<tcEntry*>(doc.AllocateElementByID(4));
    e->SetLemmaSign(sign);
    sec->InsertEntry(e);
    return e;
  }
  tcNode* Add(tcNode* parent, tcElement* el) {
    tcNode* n = doc.AllocateElement(el);
    parent->AddChildLast(n);
    return n;
  }
};
