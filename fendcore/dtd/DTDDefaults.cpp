// Default structures, entities and lists, and XML name helpers.
#include <algorithm>
#include <cwctype>

#include "fendcore/dtd/DTD.h"

namespace {
// Builds the starting structure of a dictionary or termbase in a tcDTD and supplies small checks
// on XML names and language codes. Attr and Elem look things up by fixed ID before adding them,
// and those IDs let later steps find what earlier ones made. Skeleton clears the structure first,
// so the two empty builders come before anything that extends it. CreateDefaultPlovDTD follows
// that order: empty structure, word class list, then the remaining elements and their child
// relations. The name helpers at the end work on strings alone.
tcAttribute* Attr(tcElement* e, uint32_t id, const wchar_t* name, int type = ATTR_CDATA, int def = ATTRDEF_IMPLIED,
                  int flags = 0) {
  // An attribute already present keeps its name, type and default kind; the flags are still
  // switched on in addition to those it has.
  tcAttribute* a = e->FindAttributeByID(id);
  if (!a) a = e->AddAttribute(name, type, def, id);
  if (a) a->EnableFlags(flags);
  return a;
}

// For an element that already has this ID, the name, class and flags passed in are ignored,
// whereas Attr applies its flags either way.
tcElement* Elem(tcDTD* dtd, uint32_t id, const wchar_t* name, int cls, int flags = 0) {
  tcElement* e = dtd->GetElementByID(id);
  if (!e) e = dtd->AddElement(name, cls, id, flags);
  return e;
}

// Keeps automatically given IDs clear of the fixed ones. The counter only moves up: 15 becomes
// 100, 140 stays. 0 marks an exhausted counter and must not be revived.
void RaiseNextTypeID(tcDTD* dtd, uint32_t atLeast) {
  if (dtd->GetNextTypeID() != 0 && dtd->GetNextTypeID() < atLeast) dtd->SetNextTypeID(atLeast);
}

const int kStamp = ATTRFLAG_NOF1 | ATTRFLAG_NOCOMPARE | ATTRFLAG_NOCLONE;

// Root, section and entry elements (IDs 1, 2, 4) with the attributes both
// dictionaries and termbases use; the entry keeps attribute ID 7 free.
void Skeleton(tcDTD* dtd, const wchar_t* rootName, const wchar_t* secName, const wchar_t* entryName,
              tcElement*& root, tcElement*& sec, tcElement*& entry) {
  // Callers must add their own elements and lists after this call, not before it.
  dtd->Clear();
  root = Elem(dtd, 1, rootName, NODE_DICTIONARY, ELEMENTFLAG_NODELETE | ELEMENTFLAG_LOCKCHILDREN);
  Attr(root, 1, L"Name");
  Attr(root, 2, L"Description");
  Attr(root, 3, L"Creator");
  Attr(root, 4, L"Copyright");
  Attr(root, 5, L"URL", ATTR_CDATA, ATTRDEF_HYPERLINK);
  sec = Elem(dtd, 2, secName, NODE_SECTION, ELEMENTFLAG_NODELETE | ELEMENTFLAG_LOCKCHILDREN);
  Attr(sec, 1, L"Name");
  Attr(sec, 2, L"Options", ATTR_CDATA, ATTRDEF_IMPLIED, ATTRFLAG_NOF1);
  entry = Elem(dtd, 4, entryName, NODE_ENTRY, ELEMENTFLAG_NODELETE);
  Attr(entry, 6, L"HomonymNumber", ATTR_CDATA, ATTRDEF_IMPLIED, kStamp);
  Attr(entry, 8, L"Incomplete", ATTR_CDATA, ATTRDEF_IMPLIED, kStamp);
  Attr(entry, 9, L"ModifiedBy", ATTR_CDATA, ATTRDEF_USERCHANGED, kStamp);
  Attr(entry, 10, L"DateCreated", ATTR_CDATA, ATTRDEF_DATECREATED, kStamp);
  Attr(entry, 11, L"DateModified", ATTR_CDATA, ATTRDEF_DATECHANGED, kStamp);
  // A root needs at least one section, but a section may hold no entries.
  root->AddChildElement(sec, CHILD_ONEORMORE);
  sec->AddChildElement(entry, CHILD_ZEROORMORE);
}
}  // namespace

void CreateXMLPredefinedEntities(tcDTD* dtd) {
  if (!dtd) return;
  dtd->AddEntity(L"amp", L"&");
  dtd->AddEntity(L"lt", L"<");
  dtd->AddEntity(L"gt", L">");
  dtd->AddEntity(L"quot", L"\"");
  dtd->AddEntity(L"apos", L"'");
}

void CreateDefaultEntities(tcDTD* dtd) {
  if (!dtd) return;
  CreateXMLPredefinedEntities(dtd);
  static const struct {
    const wchar_t* name;
    const wchar_t* value;
  } kTypo[] = {
      {L"nbsp", L"\u00A0"},   {L"ndash", L"\u2013"},  {L"mdash", L"\u2014"}, {L"hellip", L"\u2026"},
      {L"lsquo", L"\u2018"},  {L"rsquo", L"\u2019"},  {L"ldquo", L"\u201C"}, {L"rdquo", L"\u201D"},
      {L"laquo", L"\u00AB"},  {L"raquo", L"\u00BB"},  {L"copy", L"\u00A9"},  {L"reg", L"\u00AE"},
      {L"trade", L"\u2122"},  {L"deg", L"\u00B0"},    {L"middot", L"\u00B7"}, {L"bull", L"\u2022"},
      {L"tilde", L"~"},
  };
  // An entity that already exists keeps its value, so a redefined nbsp survives.
  for (const auto& t : kTypo)
    if (!dtd->FindEntity(t.name)) dtd->AddEntity(t.name, t.value);
}

void CreateDefaultRefLabels(tcDTD* dtd) {
  if (!dtd) return;
  // A single existing type is enough to suppress all four defaults.
  if (dtd->GetNumCrossRefTypes() == 0) {
    dtd->AddRefType(1, L"see");
    dtd->AddRefType(2, L"compare");
    dtd->AddRefType(3, L"synonym");
    dtd->AddRefType(4, L"antonym");
  }
  if (dtd->GetNumRefLabelSets() == 0) {
    tcRefLabelSet* s = dtd->AddRefLabelSet(L"English");
    // Labels are taken from the types actually present, so custom types are covered too. In a
    // fresh structure, type 1 gets the label "see".
    for (int i = 0; i < dtd->GetNumCrossRefTypes(); ++i) {
      tcRefType* r = dtd->GetCrossRefTypeByIndex(i);
      s->SetLabel(r->GetID(), r->GetName());
    }
  }
}

void CreateEmptyPlovDTD(tcDTD* dtd) {
  if (!dtd) return;
  tcElement *dict, *sec, *lemma;
  Skeleton(dtd, L"Dictionary", L"Language", L"Lemma", dict, sec, lemma);
  Attr(sec, 3, L"xml:lang");
  Attr(sec, 4, L"QuickLinks", ATTR_CDATA, ATTRDEF_IMPLIED, ATTRFLAG_NOF1);
  Attr(lemma, 1, L"LemmaSign", ATTR_CDATA, ATTRDEF_REQUIRED);
  // LemmaSign was added last, after the five attributes from Skeleton, so indexes 0 and 5 trade
  // places and HomonymNumber ends up last. The IDs don't change.
  lemma->SwopAttributes(0, lemma->GetNumAttributes() - 1);  // the headword first
  tcElement* refs = Elem(dtd, 6, L"References", NODE_REFERENCES, ELEMENTFLAG_NOCHILD);
  lemma->AddChildElement(refs, CHILD_ZEROORMORE);
  RaiseNextTypeID(dtd, 100);
  CreateDefaultRefLabels(dtd);
}

void CreateDefaultPOSs(tcDTD* dtd) {
  // A list of this name is left untouched, whatever items it holds.
  if (!dtd || dtd->FindListByName(L"POS")) return;
  tcAttrList* l = dtd->AddAttrList(L"POS");
  if (!l) return;
  for (const wchar_t* t : {L"noun", L"verb", L"adjective", L"adverb", L"pronoun", L"preposition", L"conjunction",
                           L"interjection", L"numeral", L"article", L"particle"})
    l->AddListItem(t);
}

void CreateNounClassList(tcDTD* dtd) {
  if (!dtd || dtd->FindListByName(L"NounClass")) return;
  tcAttrList* l = dtd->AddAttrList(L"NounClass");
  if (!l) return;
  for (int i = 1; i <= 18; ++i) l->AddListItem(std::to_wstring(i));
}

void CreateDefaultLabelSets(tcDTD* dtd) {
  if (!dtd) return;
  for (int i = 0; i < dtd->GetNumLists(); ++i) {
    tcAttrList* l = dtd->GetList(i);
    // Makes repeated calls harmless, but items added to a list after its Default set was made get
    // no label here.
    if (l->FindLabelSet(L"Default")) continue;
    tcLabelSet* s = dtd->AddLabelSet(l, L"Default");
    if (!s) continue;
    // Labels are keyed by item ID, and each starts out as the item's own text.
    for (const tcListItem& it : l->GetItems()) s->SetLabel(it.nID, it.sText);
  }
}

void CreateDefaultPlovDTD(tcDTD* dtd) {
  if (!dtd) return;
  CreateEmptyPlovDTD(dtd);
  CreateDefaultPOSs(dtd);
  // Both elements were made by CreateEmptyPlovDTD under these IDs, so changing an ID there breaks
  // the lookup here.
  tcElement* lemma = dtd->GetElementByID(4);
  tcElement* refs = dtd->GetElementByID(6);
  tcElement* sense = Elem(dtd, 5, L"Sense", NODE_SENSE);
  Attr(sense, 1, L"Number", ATTR_CDATA, ATTRDEF_AUTONUMBER, ATTRFLAG_NOF1 | ATTRFLAG_NOCLONE);
  tcAttribute* pos = Attr(lemma, 12, L"POS", ATTR_LIST);
  // Depends on CreateDefaultPOSs having run above.
  if (pos) pos->SetList(dtd->FindListByName(L"POS"));
  tcElement* te = Elem(dtd, 8, L"TE", NODE_TE);
  Attr(te, 1, L"TE");
  tcElement* ex = Elem(dtd, 9, L"Example", NODE_EXAMPLE);
  Attr(ex, 1, L"Example");
  Attr(ex, 3, L"Source");
  tcElement* exTr = Elem(dtd, 13, L"ExampleTranslation", NODE_NODE);
  Attr(exTr, 1, L"ExampleTranslation");
  tcElement* def = Elem(dtd, 10, L"Definition", NODE_DEFINITION);
  Attr(def, 1, L"Definition");
  tcElement* sub = Elem(dtd, 7, L"Subentry", NODE_SUBENTRY);
  Attr(sub, 1, L"LemmaSign");
  tcElement* notes = Elem(dtd, 14, L"Notes", NODE_NODE, ELEMENTFLAG_PCDATA);
  // Inserted at index 0 so that senses precede the references attached earlier; subentries and
  // notes follow those.
  lemma->AddChildElementAt(0, sense, CHILD_ZEROORMORE);
  lemma->AddChildElement(sub, CHILD_ZEROORMORE);
  lemma->AddChildElement(notes, CHILD_ZEROORONE);
  sense->AddChildElement(def, CHILD_ZEROORONE);
  sense->AddChildElement(te, CHILD_ZEROORMORE);
  sense->AddChildElement(ex, CHILD_ZEROORMORE);
  sense->AddChildElement(refs, CHILD_ZEROORMORE);
  ex->AddChildElement(exTr, CHILD_ZEROORMORE);
  // The same sense element serves entries and subentries, so a change to its attributes or
  // children affects both.
  sub->AddChildElement(sense, CHILD_ZEROORMORE);
  // Pairs are element ID, then attribute ID: (4, 1) is LemmaSign on the entry. In the next line,
  // (5, 0) names the sense element itself, since 0 is no attribute's ID.
  dtd->FindSpecial(SPECIAL_LEX_LEMMASIGN, true)->Select(tcAttributeDesc(4, 1));
  dtd->FindSpecial(SPECIAL_REFTARGET, true)->Select(tcAttributeDesc(5, 0));
  RaiseNextTypeID(dtd, 100);
}

void CreateEmptyTermDTD(tcDTD* dtd) {
  if (!dtd) return;
  tcElement *db, *sec, *entry;
  Skeleton(dtd, L"Termbase", L"Section", L"Entry", db, sec, entry);
  // The true argument creates the special type if missing; no attribute is selected for it yet.
  dtd->FindSpecial(SPECIAL_TERM_LANGUAGE, true);
  dtd->FindSpecial(SPECIAL_TERM_TERM, true);
  RaiseNextTypeID(dtd, 100);
}

void SetupDefaultAutonumbering(tcDTD* dtd) {
  if (!dtd) return;
  tcElement* sense = dtd->FindElementByClass(NODE_SENSE);
  if (!sense) return;
  // Searched by default kind, so a numbering attribute is found under any name. An existing start
  // value is kept below.
  tcAttribute* a = sense->FindAttributeByDefType(ATTRDEF_AUTONUMBER);
  if (!a) a = sense->AddAttribute(L"Number", ATTR_CDATA, ATTRDEF_AUTONUMBER);
  if (a && a->GetDefault().empty()) a->SetDefault(L"1");
}

// ---------------------------------------------------------------- XML names

namespace {
// Follows the XML 1.0 name ranges; the gaps at D7 and F7 are the multiplication and division
// signs. Surrogates lie outside all ranges, so with a 16-bit wchar_t each half is refused.
bool IsNameStart(wchar_t c) {
  return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'_' || c == L':' ||
         (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
         (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
         (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
         (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}
bool IsNameChar(wchar_t c) {
  return IsNameStart(c) || c == L'-' || c == L'.' || (c >= L'0' && c <= L'9') || c == 0xB7 ||
         (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}
}  // namespace

bool tIsValidXMLName(const std::wstring& name) {
  if (name.empty() || !IsNameStart(name[0])) return false;
  for (wchar_t c : name)
    if (!IsNameChar(c)) return false;
  return true;
}

std::wstring tMakeValidXMLName(const std::wstring& text) {
  std::wstring out;
  // Replaces one for one, so "2nd sense" becomes "2nd_sense", then "_2nd_sense" because a digit
  // can't start a name. Empty text gives "_". Different texts may give the same name, as "a b" and
  // "a_b" do.
  for (wchar_t c : text) out += IsNameChar(c) ? c : L'_';
  if (out.empty() || !IsNameStart(out[0])) out.insert(out.begin(), L'_');
  return out;
}

// True means reserved. The prefix is compared without regard to case but the four exempt names
// exactly, so "xml:lang" is allowed while "XML:lang" is reserved.
bool tCheckReservedXMLName(const std::wstring& name) {
  if (name.size() < 3) return false;
  std::wstring p = name.substr(0, 3);
  for (auto& c : p) c = (wchar_t)std::towlower(c);
  if (p != L"xml") return false;
  return !(name == L"xml:lang" || name == L"xml:space" || name == L"xml:id" || name == L"xml:base");
}

bool tIsRightToLeftLanguage(const std::wstring& code) {
  std::wstring c;
  for (wchar_t ch : code) {
    // Only the part before the first separator counts, so "ar-EG" and "AR_eg" both become "ar". It
    // must then equal a table entry in full.
    if (ch == L'-' || ch == L'_') break;
    c += (wchar_t)std::towlower(ch);
  }
  static const wchar_t* kRTL[] = {L"ar", L"arc", L"ckb", L"dv", L"fa", L"he", L"iw", L"khw", L"ks",
                                  L"ku", L"ps", L"sd", L"syr", L"ug", L"ur", L"yi", L"ara", L"heb", L"per",
                                  L"fas", L"urd", L"yid", L"pus", L"snd", L"uig", L"div"};
  for (const wchar_t* r : kRTL)
    if (c == r) return true;
  return false;
}
