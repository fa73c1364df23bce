/*
 * Builds the flat list of rows that shows one document node with its attributes and text, and does
 * the arithmetic and text conversion for labelling, placing, scrolling and filling them.
 * AddTextCtrls walks the tree depth first and appends in reading order: heading, attributes, then
 * text or child rows, with boxes for absent children in between. Attributes that hold several list
 * values go to the columns instead. Grouping works on rows already appended, folding a row into
 * the one before it, so the order of appending decides what can share a row. What is typed into a
 * new box comes back through tF1AddBoxText, which changes the document and, for an attribute, the
 * box as well.
 */
#include "editing/F1Rows.h"
#include "fendcore/base/UserText.h"

#include <algorithm>
#include <map>
#include <set>

#include <wx/filename.h>

#include "common/Privileges.h"
#include "fendcore/base/AtomicFileWrite.h"
#include "fendcore/base/Files.h"
#include "fendcore/dtd/Bookkeeping.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/io/Reporter.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/log/Assert.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/Query.h"
#include "fendcore/styles/Numbering.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/docstyles/StylesDoc.h"
#include "import/InterchangeSave.h"

namespace {

// Looks at direct children only. A CDATA section does not count; AddTextCtrls tests for that case
// itself.
bool HasTextChild(const tcNode* node) {
  for (int i = 0; i < node->GetNumChildren(); ++i)
    if (node->GetChild(i)->IsClass(NODE_TEXTNODE)) return true;
  return false;
}

// Writes to first at the first match only, so with a result of 0 the caller's pointer keeps its
// old value and must be preset.
int NumChildrenOf(const tcNode* parent, const tcElement* element, tcNode** first) {
  int n = 0;
  for (int i = 0; i < parent->GetNumChildren(); ++i) {
    tcNode* c = parent->GetChild(i);
    if (c->GetElement() != element) continue;
    if (n++ == 0 && first) *first = c;
  }
  return n;
}

}  // namespace

// Right 2 is asked here for showing an attribute; AddAttribute asks for right 1 to decide whether
// it can be changed. Fixed attributes depend on their own options alone: neither the hidden set
// nor the show-hidden flag affects them.
bool tcF1Walker::IsVisible(const tcAttribute* attr) const {
  if (!attr) return false;
  const int def = attr->GetDefType();
  bool shown;
  if (def == ATTRDEF_FIXED) {
    if (attr->GetName() == L"xml:lang")
      shown = false;
    else if (attr->GetType() == ATTR_LUASCRIPT)
      shown = m_Config.options.bShowFixedScriptAttributes;
    else
      shown = m_Config.options.bShowFixedAttributes;
  } else if (def == ATTRDEF_AUTONUMBER || def == ATTRDEF_USERCREATED || def == ATTRDEF_USERCHANGED ||
             def == ATTRDEF_DATECREATED || def == ATTRDEF_DATECHANGED) {
    // These values are kept out even when hidden attributes are shown.
    shown = false;
  } else {
    // An attribute can be hidden in three ways, and bShowHidden overrides all three, but not a
    // missing right.
    const bool hidden = attr->HasFlag(ATTRFLAG_NOF1) || tIsKeptFileAttribute(attr) ||
                        m_Config.hidden.count(const_cast<tcAttribute*>(attr));
    shown = !hidden || m_Config.bShowHidden;
  }
  const uint32_t elem = attr->GetElement() ? attr->GetElement()->GetID() : 0;
  return shown && Right(elem, attr->GetID(), 2);
}

// Decides whether an element needs a heading, and is not the same test as IsVisible: a fixed
// attribute other than a script or xml:lang counts here whatever bShowFixedAttributes says.
int tcF1Walker::CountVisibleAttributes(const tcElement* element) const {
  int n = 0;
  for (int i = 0; element && i < element->GetNumAttributes(); ++i) {
    const tcAttribute* a = element->GetAttribute(i);
    const int def = a->GetDefType();
    if (def == ATTRDEF_AUTONUMBER || def == ATTRDEF_USERCREATED || def == ATTRDEF_USERCHANGED ||
        def == ATTRDEF_DATECREATED || def == ATTRDEF_DATECHANGED)
      continue;
    if (def == ATTRDEF_FIXED && (a->GetType() == ATTR_LUASCRIPT || a->GetName() == L"xml:lang")) continue;
    if (!Right(element->GetID(), a->GetID(), 2)) continue;
    const bool hidden =
        a->HasFlag(ATTRFLAG_NOF1) || tIsKeptFileAttribute(a) || m_Config.hidden.count(const_cast<tcAttribute*>(a));
    if (hidden && !m_Config.bShowHidden) continue;
    const int type = a->GetType();
    // Counts the types for which AddAttribute makes a row. A list attribute without a list has
    // none, and multi-value lists go to the columns.
    if (type == ATTR_CDATA || type == ATTR_NDATA || type == ATTR_LUASCRIPT || (type == ATTR_LIST && a->GetList())) ++n;
  }
  return n;
}

// The node must have an element. With the heading item values "a", "" and "b" and no number, an
// element Term gives "Term: a b"; a friendly name follows in parentheses. A number string stands
// directly before the values, with no space added here.
std::wstring tcF1Walker::HeadingText(const tcNode* node) const {
  tcElement* e = node->GetElement();
  std::wstring text = tGetAutoNumbersString(node, m_pDoc ? m_pDoc->GetCurrentStyles() : nullptr, false);
  auto items = m_Config.headingItems.find(e);
  if (items != m_Config.headingItems.end()) {
    std::wstring joined;
    for (const tcAttribute* a : items->second) {
      const std::wstring value = node->GetAttributeDeprecatedAsString(a);
      if (value.empty()) continue;
      if (!joined.empty()) joined += L' ';
      joined += value;
    }
    text += joined;
  }
  std::wstring heading = e->GetName() + L": " + text;
  const std::wstring friendly = m_Config.pFriendlyNames ? m_Config.pFriendlyNames->GetFriendlyName(e->GetID()) : L"";
  if (!friendly.empty()) heading += L" (" + friendly + L")";
  if (m_Config.options.bShowHeadingHierarchy) {
    const tcEntry* entry = tGetNodeEntry(node);
    // Each step puts a parent's name in front, so the outermost comes first, as in "A/B/C: text".
    // The entry itself is left out.
    for (const tcNode* up = node->GetParent(); up && up != entry && up->GetElement(); up = up->GetParent())
      heading = up->GetElement()->GetName() + L"/" + heading;
  }
  return heading;
}

bool tcF1Walker::AddRow(tsF1Row row) {
  if (rows.size() >= kF1MaxRows) return false;
  if (row.kind == teF1Row::Heading) {
    // Forgetting the last field keeps an attribute below a heading from being grouped with one
    // above it.
    m_nLastElem = 0;
    m_nLastAttr = 0;
  }
  rows.push_back(std::move(row));
  return true;
}

// Appends a message row when it returns true. AddTextCtrls then returns false through all its
// levels, so the message stays the last row. Without a clock the elapsed time counts as 0.
bool tcF1Walker::LimitHit() {
  const long elapsed = elapsedMs ? elapsedMs() : 0;
  if (elapsed > nMaxRebuildTime) {
    tsF1Row r;
    r.sText = L"Attr MaxRebuildTime hit " + std::to_wstring(nMaxRebuildTime) +
              L"milliseconds, if this is too low, increase in Attributes F1 Settings";
    AddRow(r);
    return true;
  }
  // The margin of two rows leaves room for the message: with rows 20 high, the walk stops once
  // they reach the maximum less 40. The test runs before each child, so the attributes of a single
  // element can still go past it.
  if (static_cast<long>(nRowHeight) * static_cast<long>(rows.size()) >= kF1MaxHeight - 2 * nRowHeight) {
    tsF1Row r;
    r.sText = L"Max Windows controlheight " + std::to_wstring(static_cast<int>(kF1MaxHeight));
    AddRow(r);
    return true;
  }
  return false;
}

// Returns false for a null node or when a limit stopped the walk, and the caller must then stop
// too. A node without an element that is neither text nor CDATA gives no row but lets the walk go
// on.
bool tcF1Walker::AddTextCtrls(tcNode* node) {
  if (!node) return false;
  if (node->IsClass(NODE_TEXTNODE)) {
    tsF1Row r;
    r.kind = teF1Row::XML;
    r.pNode = node;
    r.idElem = node->GetElementTypeID();
    // -1 marks a row that stands for this node itself. The XML rows of an element carry the index
    // of the first child they cover.
    r.nFirstChild = -1;
    r.bReadOnly = !bCanEditEntries;
    r.bPlainText = true;
    AddRow(r);
    return true;
  }
  if (node->IsClass(NODE_CDATA)) {
    tsF1Row r;
    r.kind = teF1Row::CDATA;
    r.pNode = node;
    r.bReadOnly = !bCanEditEntries;
    AddRow(r);
    return true;
  }
  tcElement* e = node->GetElement();
  if (!e) return true;
  const bool whole = m_Config.wholeContent.count(e) != 0;
  const bool text = e->AllowsPCDATA();
  const bool textChild = HasTextChild(node);
  // An element whose one attribute has its own name needs no heading, as the attribute's label
  // already says it.
  const bool sameName = e->GetNumAttributes() == 1 && e->GetAttribute(0)->GetName() == e->GetName();
  // A field holding one CDATA section holds text, as one with a text node.
  const bool onlyCDATA = text && node->GetNumChildren() == 1 && node->GetChild(0)->IsClass(NODE_CDATA);
  // A plain text field with no countable attributes goes without a heading because its row is
  // labelled with the element's name. The same field when empty does get one, as it has no text
  // row to name it.
  if (!sameName && (CountVisibleAttributes(e) > 0 || !text || !(textChild || onlyCDATA)) && !whole) {
    tsF1Row h;
    h.sText = HeadingText(node);
    AddRow(h);
  }
  for (int i = 0; i < e->GetNumAttributes(); ++i) AddAttribute(node, e->GetAttribute(i));

  auto xml = [&](int first, bool plain) {
    tsF1Row r;
    r.kind = teF1Row::XML;
    r.pNode = node;
    r.idElem = e->GetID();
    r.nFirstChild = first;
    r.bReadOnly = !bCanEditEntries;
    r.bPlainText = plain;
    AddRow(r);
  };
  // The whole content is edited as markup; a field of one text as text.
  if (whole) {
    xml(0, false);
    return true;
  }
  if (text && node->GetNumChildren() == 1 && node->GetChild(0)->IsClass(NODE_TEXTNODE)) {
    xml(0, true);
    return true;
  }
  // Mixed content: the text in front of the first inline element has rows
  // of its own, the XML row holds the rest from that element on; it comes
  // after them, as the text reads.
  const bool mixed = !onlyCDATA && text && textChild;
  // With children text, inline, text this becomes 1: the first text has its own row and the XML
  // row covers children 1 and 2. If no child is inline it stays at the child count, so all
  // children get rows and the XML row starts behind the last.
  int firstInline = node->GetNumChildren();
  if (mixed)
    for (int i = 0; i < node->GetNumChildren(); ++i)
      if (tIsInlineNode(node->GetChild(i))) {
        firstInline = i;
        break;
      }
  // Stays null when new boxes are switched off or the user may not edit, which turns off both
  // calls of AddNewBoxes below.
  const std::vector<tsNewBoxDef>* boxes = nullptr;
  if (m_Config.options.bShowNewBoxes && bCanEditEntries) {
    auto it = m_Config.newBoxes.find(e);
    if (it != m_Config.newBoxes.end() && !it->second.empty()) boxes = &it->second;
  }
  // Shared by all calls of AddNewBoxes for this element and only moves forward, so a definition is
  // dealt with at most once per parent.
  size_t cursor = 0;
  // Taken after the heading and attributes, so that grouping by element name looks at the content
  // rows alone.
  const size_t first = rows.size();
  for (int i = 0; i < node->GetNumChildren(); ++i) {
    if (LimitHit()) return false;
    tcNode* child = node->GetChild(i);
    // Leaves before the boxes for this child are added; those still due come after the XML row,
    // through the call with a null child.
    if (mixed && i == firstInline) break;
    if (boxes) AddNewBoxes(node, child, cursor, *boxes);
    if (!AddTextCtrls(child)) return false;
  }
  if (mixed) xml(firstInline, false);
  // A null child matches no definition, so all remaining ones are worked off here.
  if (boxes) AddNewBoxes(node, nullptr, cursor, *boxes);
  // A box to type the empty field's text into, for a user who may.
  if (node->GetNumChildren() == 0 && text && bCanEditEntries && m_Config.emptyText.count(e))
    AddNewTextBox(e->GetName() + L"[text]", node, nullptr);
  if (m_Config.options.bGroupFields) GroupFieldsIntoRows(first);
  return true;
}

// Adds at most one row or column, then joins the new row to the previous one if a field group of
// the configuration holds both attributes.
void tcF1Walker::AddAttribute(tcNode* node, tcAttribute* attr) {
  if (!IsVisible(attr)) return;
  // A TBX file's element without the id it may have had: nothing of it.
  if (m_pDoc && !node->HasAttribute(attr) && tIsTBXOptionalID(*m_pDoc, *attr)) return;
  tcElement* e = node->GetElement();
  const uint32_t elem = e ? e->GetID() : 0;
  const bool readOnly = !bCanEditEntries || attr->GetDefType() == ATTRDEF_FIXED || !Right(elem, attr->GetID(), 1);
  const int type = attr->GetType();
  if (type > ATTR_LUASCRIPT || type < 0) {
    tAssert("Section_Attributes", __LINE__, "0");
    return;
  }
  tsF1Row r;
  r.pNode = node;
  r.pAttribute = attr;
  r.idElem = elem;
  r.idAttr = attr->GetID();
  r.bReadOnly = readOnly;
  const int def = attr->GetDefType();
  // A browse button makes sense only for a file attribute the user can change.
  r.bBrowse = !readOnly && (def == ATTRDEF_SOUNDFILE || def == ATTRDEF_IMAGEFILE || def == ATTRDEF_VIDEOFILE);
  bool added = false;
  if (type == ATTR_CDATA || type == ATTR_NDATA || type == ATTR_LUASCRIPT) {
    r.kind = attr->GetList() ? teF1Row::Combo : teF1Row::Text;
    added = AddRow(r);
  } else if (type == ATTR_LIST && attr->GetList()) {
    r.kind = teF1Row::Choice;
    r.bBrowse = false;
    added = AddRow(r);
  } else if (attr->IsMultiList() && attr->GetList()) {
    // Attributes beyond kF2MaxColumns are left out without a message.
    if (columns.size() < kF2MaxColumns) columns.push_back({node, attr, readOnly});
  }
  // Take a group with attributes 1, 2 and 3. When 2 follows 1, their two rows become one group
  // row; when 3 follows 2, it joins that row. The size test makes sure there is a row to join.
  if (added && rows.size() > 1) {
    for (const tsF1FieldGroup& g : m_Config.fieldGroups) {
      if (g.idElem != m_nLastElem) continue;
      bool current = false, last = false;
      for (const auto& f : g.fields) {
        tSoftAssert(f.first == g.idElem, __FILE__, __LINE__, "iterFields->idElem == iter->idElem");
        current |= f.second == attr->GetID();
        last |= f.second == m_nLastAttr;
      }
      if (current && last) {
        GroupControlIntoRow(rows.size() - 1, g.name);
        break;
      }
    }
  }
  // A hidden attribute returns before this point, so two fields with a hidden one between them can
  // still be joined. An attribute that went to the columns does count as the last one.
  m_nLastElem = elem;
  m_nLastAttr = attr->GetID();
}

// With a null child the text goes into parent itself; otherwise typing creates a new child of that
// element. The box data is held by a shared pointer, so copying the row into a group leaves both
// copies with the same box.
void tcF1Walker::AddNewTextBox(const std::wstring& name, tcNode* parent, tcElement* child) {
  tsF1Row r;
  r.kind = teF1Row::XML;
  r.bNewBox = true;
  r.bPlainText = true;
  r.nFirstChild = -1;
  r.pBox = std::make_shared<tsOnTextChangeData>();
  r.pBox->name = name;
  r.pBox->pEntry = tGetNodeEntry(parent);
  r.pBox->pParent = parent;
  r.pBox->pChildElement = child;
  AddRow(r);
}

// Places each box where its element would stand among the children, provided the definitions
// follow the order of the children. With definitions A, B, C and children A and C, nothing happens
// at A; at C, definition A is passed and B gets its box, so it appears between the two.
void tcF1Walker::AddNewBoxes(tcNode* parent, const tcNode* child, size_t& cursor,
                             const std::vector<tsNewBoxDef>& list) {
  if ((child && !child->GetElement()) || cursor >= list.size()) return;
  // Stops at the definition that matches the child without passing it; the next call deals with
  // it. A child that matches none of the remaining definitions makes the loop run through them
  // all.
  while (cursor < list.size() && list[cursor].pElement &&
         (!child || list[cursor].pElement != child->GetElement())) {
    const tsNewBoxDef& def = list[cursor];
    tcNode* only = nullptr;
    // None present gives a new box, and a single empty one may get a box for its text. With two or
    // more, nothing is added.
    const int n = NumChildrenOf(parent, def.pElement, &only);
    if (n == 0) {
      if (def.pAttribute && def.pAttribute->GetList() && def.pAttribute->GetType() == ATTR_LIST) {
        tsF1Row r;
        r.kind = teF1Row::Choice;
        r.bNewBox = true;
        r.pNode = parent;
        r.pAttribute = def.pAttribute;
        r.idAttr = def.pAttribute->GetID();
        r.pBox = std::make_shared<tsOnTextChangeData>();
        r.pBox->name = def.pElement->GetName();
        r.pBox->pEntry = tGetNodeEntry(parent);
        r.pBox->pParent = parent;
        r.pBox->pChildElement = def.pElement;
        r.pBox->pAttribute = def.pAttribute;
        AddRow(r);
      } else if (tF1IsTextAttribute(def.pAttribute)) {
        // What is typed becomes the new element's value of that field, for
        // a user who may write it (whether the type takes text or not).
        if (def.pAttribute->GetDefType() != ATTRDEF_FIXED && Right(def.pElement->GetID(), def.pAttribute->GetID(), 1)) {
          AddNewTextBox(def.pElement->GetName() + L":" + def.pAttribute->GetName(), parent, def.pElement);
          rows.back().pBox->pAttribute = def.pAttribute;
        }
      } else if (def.pElement->AllowsPCDATA()) {
        // What is typed becomes the new element's text: none for a type
        // that takes no text (a term group of a TBX file).
        AddNewTextBox(def.pElement->GetName(), parent, def.pElement);
        rows.back().pBox->pAttribute = def.pAttribute;
      }
    } else if (n == 1 && only->GetNumChildren() == 0 && def.pElement->AllowsPCDATA() &&
               !tF1IsTextAttribute(def.pAttribute) && !m_Config.emptyText.count(def.pElement)) {
      // (A box of a field has it among the child's own rows.)
      // (An empty field of the empty-text set has its box among its own
      // rows already.)
      AddNewTextBox(def.pElement->GetName() + L"[text]", only, nullptr);
    }
    ++cursor;
  }
}

// Rows X, Y, Z joined at index 1 become G(X, Y), Z; joined at 1 again they become G(X, Y, Z). The
// label is used only when the group is created, as an existing group keeps its own.
void tcF1Walker::GroupControlIntoRow(size_t a, const std::wstring& label) {
  if (a == 0 || a >= rows.size()) return;
  tsF1Row& before = rows[a - 1];
  if (before.kind == teF1Row::Group) {
    before.members.push_back(rows[a]);
  } else {
    tsF1Row g;
    g.kind = teF1Row::Group;
    g.sText = label;
    g.idAttr = 0xFFFFFFFFu;
    // The earlier row must be copied into the group before the group is moved over it.
    g.members.push_back(before);
    g.members.push_back(rows[a]);
    before = std::move(g);
  }
  // Comes last, because the row is read above and erasing it shifts those behind it.
  rows.erase(rows.begin() + static_cast<long>(a));
}

// Scripts are excluded although AddAttribute gives them text rows, so a new box never writes to
// one. Null gives false, which callers rely on for boxes without an attribute.
bool tF1IsTextAttribute(const tcAttribute* attr) {
  if (!attr) return false;
  const int type = attr->GetType();
  return type == ATTR_CDATA || type == ATTR_NDATA;
}

bool tF1BoxWritesAttribute(const tsOnTextChangeData& box) { return tF1IsTextAttribute(box.pAttribute); }

// Returns the node that received the text, or null if nothing was written. All refusals are
// decided before a node is allocated, so they leave the document unchanged. The refusal text is
// set for a locked field and for an element that takes no text; other failures leave it as it was.
tcNode* tF1AddBoxText(tcDocument* doc, tsOnTextChangeData& box, const std::wstring& typed, std::wstring* refusal) {
  if (!doc || !box.pParent) return nullptr;
  if (tF1BoxWritesAttribute(box)) {
    const tcElement* element = box.pChildElement ? box.pChildElement : box.pParent->GetElement();
    if (!element) return nullptr;
    if (tFieldLockedForUser(doc, element, box.pAttribute)) {
      if (refusal)
        *refusal = tLockedFieldRefusalText(g_LocEngine.FindTranslation("REFUSED_NOTHING_CHANGED"), teFieldHolder::It,
                                           element->GetName() + L"/" + box.pAttribute->GetName());
      return nullptr;
    }
    tcNode* target = box.pParent;
    if (box.pChildElement) {
      target = doc->AllocateElement(box.pChildElement, true, false);
      box.pParent->AddChildOrdered(target);
      // The box goes on writing the field of the child it made.
      box.pParent = target;
      box.pChildElement = nullptr;
    } else if (!box.pEntry || !box.pEntry->FindDescendant(target)) {
      return nullptr;  // the child it made went meanwhile
    }
    target->SetAttributeS(box.pAttribute, tF1StoredText(target, box.pAttribute, typed));
    return target;
  }
  const tcElement* holder = box.pChildElement ? box.pChildElement : box.pParent->GetElement();
  if (!holder || !holder->AllowsPCDATA()) {
    if (refusal && holder)
      *refusal = tFormatCatalogText(g_LocEngine.FindTranslation("F1_BOX_TAKES_NO_TEXT"), {holder->GetName()});
    return nullptr;
  }
  // Here the box stays as it is, unlike in the attribute case: a second call with the same box
  // adds another text node, and with a child element set, another child.
  tcText* text = doc->AllocateTextNode();
  tcNode* target = box.pParent;
  if (box.pChildElement) {
    target = doc->AllocateElement(box.pChildElement, true, false);
    box.pParent->AddChildOrdered(target);
  }
  target->AddChildLast(text);
  // A box holds text: "&", "<" and ">" typed are text.
  text->SetText(tUserTextToMarkup(typed));
  return target;
}

// A new choice box has its parent as pNode, so bNewBox is tested first and the ID of the element
// to be created is returned. 0 means the row belongs to no element.
uint32_t tF1RowElementID(const tsF1Row& row) {
  if (row.pNode && !row.bNewBox) return row.pNode->GetElementTypeID();
  if (row.bNewBox && row.pBox) {
    if (row.pBox->pChildElement) return row.pBox->pChildElement->GetID();
    if (row.pBox->pParent) return row.pBox->pParent->GetElementTypeID();
  }
  return 0;
}

// With leading Name and followers Date and Place, the rows Name, Date, Place, Note become one
// group and Note. Followers must stand directly behind the leading row; the first row of another
// element ends the group. Writing the bound as r + 1 also keeps an empty list from underflowing.
void tcF1Walker::GroupFieldsIntoRows(size_t first) {
  const std::vector<tsF1RowGroup>& groups = tF1RowGroups();
  if (groups.empty() || !m_pDoc) return;
  const tcDTD* dtd = m_pDoc->GetDTD();
  auto nameOf = [dtd](uint32_t id) {
    const tcElement* e = id ? dtd->FindElementByID(id) : nullptr;
    return e ? e->GetName() : std::wstring();
  };
  for (size_t r = first; r + 1 < rows.size(); ++r) {
    if (rows[r].kind != teF1Row::XML) continue;
    const std::wstring leading = nameOf(tF1RowElementID(rows[r]));
    const tsF1RowGroup* group = nullptr;
    // There is no break, so when several groups have the same leading element the last one
    // applies.
    for (const tsF1RowGroup& g : groups)
      if (!leading.empty() && g.sLeading == leading) group = &g;
    if (!group) continue;
    while (r + 1 < rows.size()) {
      const std::wstring next = nameOf(tF1RowElementID(rows[r + 1]));
      if (next.empty() || std::find(group->followers.begin(), group->followers.end(), next) == group->followers.end())
        break;
      // Joining removes the row at r + 1, so the next candidate moves up to that index and r stays
      // put.
      GroupControlIntoRow(r + 1, group->sLabel);
    }
  }
}

// wxWidgets labels take a single "&" as the mark of a shortcut key, so "R&D" must be passed as
// "R&&D".
std::wstring tF1EscapeLabel(const std::wstring& text) {
  std::wstring out;
  for (wchar_t c : text) {
    out += c;
    if (c == L'&') out += L'&';
  }
  return out;
}

std::wstring tF1AttributeLabel(const tcAttribute* attr, const std::wstring& friendlyName) {
  std::wstring label = attr ? attr->GetName() : std::wstring();
  if (!friendlyName.empty()) label += L" (" + friendlyName + L")";
  return tF1EscapeLabel(label);
}

// For a field Note, a new box is labelled "°Note#", a text node "Note->[text]#" and an only CDATA
// section "Note#". Escaping comes last so that names containing "&" are covered as well.
std::wstring tF1XMLLabel(const tsF1Row& row) {
  std::wstring label;
  if (row.bNewBox && row.pBox) {
    label = L"\u00b0" + row.pBox->name;
  } else if (row.pNode && (row.pNode->IsClass(NODE_TEXTNODE) || row.pNode->IsClass(NODE_CDATA))) {
    // A CDATA section is the text it holds; the field's only one is the
    // field's text, labelled as a field holding text is.
    const tcNode* parent = row.pNode->GetParent();
    label = parent && parent->GetElement() ? parent->GetElement()->GetName() : std::wstring();
    if (!row.pNode->IsClass(NODE_CDATA) || !parent || parent->GetNumChildren() != 1) label += L"->[text]";
  } else if (row.pNode && row.pNode->GetElement()) {
    label = row.pNode->GetElement()->GetName();
  }
  return tF1EscapeLabel(label + L"#");
}

// Returns whether the bar appeared or disappeared, not whether the position moved. Ten rows of 20
// in a height of 150 allow a position of at most 50, so 80 is pulled back to 50. Content exactly
// as high as the pane still shows the bar.
bool tF1UpdateScrollbar(tsF1Scroll& s, int rows, int rowHeight, int height, bool keepPosition) {
  const int content = rows * rowHeight;
  if (content < height) {
    if (!keepPosition) s.pos = 0;
    const bool changed = s.shown;
    s.shown = false;
    return changed;
  }
  const bool changed = !s.shown;
  s.shown = true;
  if (content - height < s.pos) s.pos = content - height;
  return changed;
}

// A page is the height less one row, so one row stays in view: at height 200 and row height 20,
// PageDown goes from 0 to 180. With 30 rows the limit is 400, so from 300 it stops at 400. A thumb
// position is passed on without limiting.
int tF1ScrollAfter(teScroll kind, int old, int rows, int rowHeight, int height, int thumb) {
  const int max = std::max(0, rows * rowHeight - height);
  switch (kind) {
    case teScroll::PageUp: return std::max(0, old + rowHeight - height);
    case teScroll::PageDown: return std::min(max, old + height - rowHeight);
    case teScroll::LineUp: return std::max(0, old - rowHeight);
    case teScroll::LineDown: return std::min(max, old + rowHeight);
    case teScroll::ThumbTrack: return thumb;
    default: return old;
  }
}

// A row already fully in view leaves the position alone. Otherwise its top goes to the middle: row
// 15 of 30, each 20 high in a height of 200, lies at 300 and gives position 200. Near the end the
// result is held to the largest position, here 400.
int tF1ScrollToRow(int i, int old, int rows, int rowHeight, int height) {
  const int y = i * rowHeight;
  if (old <= y && y + rowHeight <= old + height) return old;
  int pos = y - height / 2;
  if (pos < 0) pos = 1;
  return std::min(pos, std::max(0, rows * rowHeight - height));
}

// Keeps 129 free for the field and its button. With 90 configured, 300 available gives 90, 200
// gives 71, and 100 gives the minimum of 30. A configured width below 30 is used as it is.
int tF1LabelWidth(int available, int configured) {
  const int field = 60, button = 69, least = 30;
  return std::max(std::min(configured, least), std::min(configured, available - field - button));
}

// Gives each member an equal share, split into label, control and optional button. For 400
// available from x 0, label width 90 and two members without buttons, the share is 196: label 90,
// control 106, second member at 203. With a button it is label 65, control 66 and button 65.
std::vector<tsF1MemberPlace> tF1GroupPlaces(int available, int x, const std::vector<bool>& browse, int labelWidth) {
  std::vector<tsF1MemberPlace> out;
  const int n = static_cast<int>(browse.size());
  if (n == 0) return out;
  const int gaps = 7 * (n - 1) < available - x ? 7 * (n - 1) : 0;
  const int share = (available - x - gaps) / n;
  for (int i = 0; i < n; ++i) {
    tsF1MemberPlace p;
    const int t = std::min(browse[static_cast<size_t>(i)] ? share / 3 : share / 2, labelWidth);
    const int u = browse[static_cast<size_t>(i)] ? std::min((share - t) / 2, 69) : 0;
    p.labelX = x;
    p.labelW = t;
    p.controlX = x + t;
    p.controlW = share - u - t;
    p.buttonX = x + share - u;
    p.buttonW = u;
    out.push_back(p);
    x += share + 7;
  }
  return out;
}

// Returns 0 when the number is to be shown as plain digits. The level is the count of directly
// enclosing parents of the same element; a different element ends the count. Nesting deeper than
// the style defines uses its last level: with three levels defined, level 4 takes index 2.
int tF1NumberingFormat(const tcNode* node, const tcAttribute* attr, const tcStyles* styles) {
  if (!node || !attr || !styles || attr->GetType() != ATTR_NDATA || !node->GetElement()) return 0;
  const tcStyleAttribute* s = styles->FindAttributeStyle(static_cast<int32_t>(node->GetElementTypeID()),
                                                         static_cast<int32_t>(attr->GetID()));
  if (!s || s->aAutoNumber.empty()) return 0;
  const tcEntry* entry = tGetNodeEntry(node);
  size_t level = 0;
  for (const tcNode* up = node->GetParent(); up && up != entry && up->GetElement() == node->GetElement();
       up = up->GetParent())
    ++level;
  level = std::min(level, s->aAutoNumber.size() - 1);
  return static_cast<int>(s->aAutoNumber[level].eStyle);
}

// Finds the number by formatting 1 to 199 and comparing, so the text must match the formatted form
// exactly. Anything else is read as digits, which lets a user type a plain number into a lettered
// field.
int tF1ValueFromText(const std::wstring& text, int format) {
  if (format != 0)
    for (int n = 1; n < 200; ++n)
      if (AutoNumberHelper_GetString(n, format) == text) return n;
  return tStringToInt(text);
}

std::wstring tF1StoredText(const tcNode* node, const tcAttribute* attr, const std::wstring& typed) {
  const std::optional<std::wstring> stored = node && attr ? node->GetAttributePStrValue(attr) : std::nullopt;
  // A field left as it was shown keeps its stored text, whatever its form;
  // one changed keeps what stands before and after the change as stored (a
  // line mark or carriage return the value holds as a character).
  if (stored) return tUserTextOverMarkup(*stored, typed, teUserText::EditLine);
  return tUserTextToMarkup(typed);
}

// The attribute's own flag wins over everything else. A null attr asks about the node's text, for
// which the inherited language alone decides. Attributes of types not listed here run left to
// right whatever the language.
bool tF1RightToLeft(const tcNode* node, const tcAttribute* attr) {
  if (!node) return false;
  if (attr) {
    if (attr->HasFlag(ATTRFLAG_RTL)) return true;
    if (attr->GetName() == L"xml:lang") return false;
    const int type = attr->GetType();
    if (type != ATTR_CDATA && type != ATTR_LIST && type != ATTR_LISTN && type != ATTR_LISTNS) return false;
    switch (attr->GetDefaultType()) {
      case ATTRDEF_VALUE:
      case ATTRDEF_REQUIRED:
      case ATTRDEF_IMPLIED:
      case ATTRDEF_FIXED: break;
      default: return false;
    }
  }
  return tIsRightToLeftLanguage(tGetInheritedXMLLang(node));
}

std::wstring tF1DisplayedValue(const tcNode* node, const tcAttribute* attr, bool letters, const tcStyles* styles,
                               bool readOnly) {
  if (!node || !attr) return std::wstring();
  const int type = attr->GetType();
  if (type == ATTR_CDATA || type == ATTR_LUASCRIPT) {
    const std::optional<std::wstring> v = node->GetAttributePStrValue(attr);
    if (!v) return std::wstring();
    // Text in the words the user types; a script stands as it is stored.
    if (type != ATTR_CDATA) return *v;
    // An editable value is shown in the same EditLine form that tF1StoredText compares the typed
    // text with, so the two must change together.
    return tMarkupToUserText(*v, readOnly ? teUserText::Line : teUserText::EditLine);
  }
  if (type == ATTR_NDATA) {
    const int value = node->GetAttributeIIntValue(attr);
    const int format = letters ? tF1NumberingFormat(node, attr, styles) : 0;
    if (format != 0) {
      // In a lettered field 0 is shown as empty. A number the formatter returns no text for falls
      // through to digits.
      if (value == 0) return std::wstring();
      const std::wstring text = AutoNumberHelper_GetString(value, format);
      if (!text.empty()) return text;
    }
    return std::to_wstring(value);
  }
  tSoftAssert(false, __FILE__, __LINE__, "0");
  return std::wstring();
}

// Choice index 0 stands for no value, so list items are shifted by one: with three items, index 1
// is item 0, index 3 is item 2, and 4 gives 0.
uint32_t tF1ChoiceValueID(const tcAttribute* attr, int index) {
  const tcAttrList* list = attr ? attr->GetList() : nullptr;
  if (!list || index <= 0 || index > list->GetNumItems()) return 0;
  return list->GetItemID(index - 1);
}

// The inverse of tF1ChoiceValueID. An unset value, or an ID the list does not hold, selects index
// 0.
int tF1ChoiceIndex(const tcNode* node, const tcAttribute* attr) {
  const tcAttrList* list = attr ? attr->GetList() : nullptr;
  if (!node || !list) return 0;
  const uint32_t id = node->GetAttributeListID(attr);
  const int index = id ? list->GetIndexFromID(id) : -1;
  return index < 0 ? 0 : index + 1;
}

// Gives "Entry:type", or "Entry[3]:type" when the element has an automatic number, taken from its
// first such attribute. In a term document the node's term values follow in brackets.
std::wstring tF2Caption(const tcDocument* doc, const tcNode* node, const tcAttribute* attr) {
  const tcElement* e = node ? node->GetElement() : nullptr;
  if (!e || !attr) return std::wstring();
  const tcAttribute* number = nullptr;
  for (int i = 0; i < e->GetNumAttributes() && !number; ++i)
    if (e->GetAttribute(i)->GetDefType() == ATTRDEF_AUTONUMBER) number = e->GetAttribute(i);
  std::wstring caption = number ? e->GetName() + L"[" + std::to_wstring(node->GetAttributeI(number)) + L"]:" + attr->GetName()
                                : e->GetName() + L":" + attr->GetName();
  if (doc && tIsTermDocument(doc)) {
    for (const tcAttributeDesc& d : tFindSpecialAttributes(doc->GetDTD(), SPECIAL_TERM_TERM)) {
      if (d.element_id != e->GetID()) continue;
      const tcAttribute* term = e->FindAttributeByID(d.attr_id);
      std::wstring value = term ? node->GetAttributeDeprecatedAsString(term, L",") : std::wstring();
      if (value.empty()) continue;
      // No-break spaces keep a term of several words from being wrapped in the caption.
      std::replace(value.begin(), value.end(), L' ', L'\u00a0');
      caption += L"\u00a0\u200d[\u200d" + value + L"\u200d]";
    }
  }
  return caption;
}

// A pane 700 wide gives 100 when wide is set; otherwise 233 is cut to 160. At 200 wide, both are
// raised to 80.
int tF2ColumnWidthOnSize(int paneWidth, bool wide) {
  const int n = wide ? 7 : 3;
  return std::max(80, std::min(160, paneWidth / n));
}

// Widens columns to fill the pane but does not shrink them: at width 100 in a pane of 500, two
// columns become 250 each, while six stay at 100 and run past the edge.
int tF2LayoutColumnWidth(int columnWidth, int paneWidth, int columns) {
  if (columns <= 0) return columnWidth;
  const int w = std::max(10, paneWidth);
  return columnWidth < w / columns ? w / columns : columnWidth;
}

std::wstring tBareFileName(const std::wstring& path) {
  return wxFileName(wxString(path)).GetFullName().ToStdWstring();
}

// Returns false only when the user declines to replace a different file of the same name.
// Declining the copy, or a copy that fails and is reported, returns true, so true does not mean
// the file is in the folder.
bool tOfferMediaFileCopy(const std::wstring& file, const std::wstring& folder, tiReporter& reporter) {
  if (folder.empty()) return true;
  const std::wstring name = tBareFileName(file);
  const std::wstring target = tPathCombine(folder, name);
  // The file already lies in the target folder, so there is nothing to copy or ask.
  if (wxFileName(wxString(file)).GetPath() == wxFileName(wxString(target)).GetPath()) return true;
  const std::wstring caption = g_LocEngine.FindTranslation("ATTRIBUTES_FILE_BROWSE");
  if (!reporter.Ask(tFormatCatalogText(g_LocEngine.FindTranslation("ATTRIBUTES_COPY_MEDIA"), {folder}), caption,
                    false))
    return true;
  // A folder of that name also counts as taken.
  const bool there = tFileExists(target) || tFolderExists(target);
  if (there) {
    // An identical file is already there, so the user is not asked about replacing it.
    if (tFilesHaveSameContent(file, target)) return true;
    if (!reporter.Ask(loc::TrFill("F1_MEDIA_REPLACE_QUESTION", {name}), caption, false))
      return false;
  }
  std::wstring error, notice;
  // Where the name was free nobody agreed to replace a file: one another
  // program makes there meanwhile is kept.
  tcNewFileOnly fresh(there ? std::wstring() : target);
  if (!tCopyFileAtomically(file, target, error, &notice)) {
    if (fresh.Refused())
      error = loc::Tr("F1_MEDIA_MADE_MEANWHILE");
    reporter.Message(teReportSeverity::Error, loc::TrFill("F1_FILE_NOT_COPIED", {target, error}),
                     g_LocEngine.FindTranslation("MESSAGETITLE_ERROR"));
  }
  // A media file replaced that had other names: those keep the old one.
  tTellHardLinksLeft(reporter, notice);
  return true;
}
