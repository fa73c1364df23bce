#include "import/CSVLines.h"

#include <algorithm>

#include "common/Services.h"
#include "common/ElementCreation.h"
#include "common/Modify.h"
#include "common/Privileges.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/TextFile.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/io/IO.h"
#include "fendcore/io/SharedStorage.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/DTDEdit.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/References.h"
#include "fendcore/props/Properties.h"
#include "fendcore/styles/Styles.h"
#include "import/ImportUIHooks.h"
#include "common/Reporters.h"

// These names are the keys by which DeclareAdvancedOptions adds the options and
// ReadAdvancedOptions reads them back, each with an empty path.
const wchar_t* const kCSVOptRowNumberColumn = L"TreatRowNumberAsExtraFirstColumn";
const wchar_t* const kCSVOptRowNumberOffset = L"RowNumberAsExtraFirstColumnOffset";
const wchar_t* const kCSVOptRescueDiscarded = L"RescueDiscardedValues";
const wchar_t* const kCSVOptRescueIntoAttributes = L"RescueIntoAttributes";
const wchar_t* const kCSVOptOverflowListItems = L"OverflowUnknownListItems";
const wchar_t* const kCSVOptFirstRowFieldNames = L"UseFirstRowForAutoFieldNames";
// As the field of the first column it marks the ID column. It has no "::", so the code that
// resolves field paths passes over it.
const wchar_t* const kCSVEntryIDField = L"{Entry ID}";

namespace {

// The default texts agree with the fallback values in ReadAdvancedOptions. Change both together,
// or an option would read differently depending on whether it is declared.
void DeclareAdvancedOptions(tcProperties& p) {
  p.AddProperty(tTYPE_BOOL, L"", kCSVOptRowNumberColumn, L"OFF",
                L"[Optional][Advanced] Treat line/row number as special extra first column (so e.g. in Nomyra one "
                L"could use the line number as an entry import ID, if one e.g. wanted to match that line number on "
                L"future imports). OFF by default.");
  p.AddProperty(tTYPE_INTEGER, L"", kCSVOptRowNumberOffset, L"0",
                L"[Optional][Advanced] If treat line/row number as special extra first column, add this optional "
                L"offset as a 'base offset' to the line number. Must be used in conjunction with "
                L"TreatRowNumberAsExtraFirstColumn. 0 by default.");
  p.AddProperty(tTYPE_BOOL, L"", kCSVOptRescueDiscarded, L"ON",
                L"[Optional] Rescue discarded values after the final mapped column by creating a special CSVValue "
                L"element. ON by default.");
  p.AddProperty(tTYPE_BOOL, L"", kCSVOptRescueIntoAttributes, L"ON",
                L"If ON, rescue discarded values from unassigned columns into attributes on current element instead "
                L"of new child elements. ON by default.");
  p.AddProperty(tTYPE_BOOL, L"", kCSVOptOverflowListItems, L"ON",
                L"[Optional] For list attributes, if the value is not already in the list, place it in special "
                L"CSVValue element instead of the selected list attribute, to prevent populating a selection list "
                L"with 'bad' values. ON by default.");
  p.AddProperty(tTYPE_BOOL, L"", kCSVOptFirstRowFieldNames, L"ON",
                L"If ON, and if treating first row as header row, and rescuing discarded values from unassigned "
                L"columns, then try use first row values as automatic field names. ON by default.");
}

void CopyProperties(const tcProperties& from, tcProperties& to) {
  to.Clear();
  for (uint32_t i = 0; i < from.GetNumProperties(); ++i) {
    tcProperty p = from.GetProperty(i);
    const tcVar& v = p.GetVar();
    to.AddProperty(v.GetType(), v.GetPath(), v.GetName(), v.GetDefault(), v.GetDescription(), v.GetMetatype());
    // The value is set through a lookup by path and name, so the copy does not rely on both sets
    // numbering their properties alike.
    int j = to.FindPropertyIndex(v.GetPath(), v.GetName());
    if (j >= 0) to.SetPropertyValue((uint32_t)j, p.GetValue());
  }
}

using loc::Tr;

// "CSVValueColumn<n><ending>" with ".<header name>" when the header row
// named the column and the option asks for it.
std::wstring RescueName(const tsCSVRunState& state, const tsCSVImportSettings& s, int column1,
                        const wchar_t* ending) {
  // column1 counts from 1 and aColumnNames from 0. Column 3 with the ending "_" and the header
  // cell Color gives CSVValueColumn3_.Color; without a usable header name it is CSVValueColumn3_.
  std::wstring name = L"CSVValueColumn" + std::to_wstring(column1) + ending;
  size_t i = (size_t)(column1 - 1);
  if (s.bFirstRowAsFieldNames && i < state.aColumnNames.size() && !state.aColumnNames[i].empty())
    name += L"." + state.aColumnNames[i];
  return name;
}

// A generated element with an attribute of the same name, allowed under
// the entry element and every element that is not special. The element
// types it was made a child of before (the run remembers them) are passed
// over while the structure's list of types stands as it was then: a run
// only appends to it.
tcAttribute* MakeRescueElement(tcDocument* doc, tsCSVRunState& state, const std::wstring& name,
                               tcElement*& element) {
  tcDTD* dtd = doc->GetDTD();
  element = tEnsureElementExists(doc, name);
  if (!element) return nullptr;
  auto allow = [&](tcElement* parent) {
    if (parent && parent != element && !parent->HasChild(element))
      AddElementChild(doc, parent, element, CHILD_ZEROORMORE, 0);
  };
  allow(dtd->GetElementByID(4));
  tsCSVRunState::tsRescueParents& done = state.aRescueParents[element];
  const int from = done.types > 0 && done.types <= dtd->GetNumElements() && dtd->GetElement(done.types - 1) == done.last
                       ? done.types
                       : 0;
  for (int i = from; i < dtd->GetNumElements(); ++i) {
    tcElement* e = dtd->GetElement(i);
    if (e == element) continue;
    int c = e->GetClass();
    if (c == NODE_DICTIONARY || c == NODE_SECTION || c == NODE_REFERENCES) continue;
    allow(e);
  }
  done.types = dtd->GetNumElements();
  done.last = done.types > 0 ? dtd->GetElement(done.types - 1) : nullptr;
  return tCreateAttribute(doc, element, name);
}

std::wstring JoinRawFields(const std::vector<std::wstring>& fields) {
  std::wstring s;
  for (const auto& f : fields) s += f + L"|";
  return s;
}

}  // namespace

// ---------------------------------------------------------------------------
// Settings

tsCSVImportSettings::tsCSVImportSettings() : pAdvanced(new tcProperties) { DeclareAdvancedOptions(*pAdvanced); }

// The property set has to exist before the assignment, which copies into it and does not create
// one.
tsCSVImportSettings::tsCSVImportSettings(const tsCSVImportSettings& o) : pAdvanced(new tcProperties) { *this = o; }

tsCSVImportSettings::~tsCSVImportSettings() = default;

tsCSVImportSettings& tsCSVImportSettings::operator=(const tsCSVImportSettings& o) {
  // CopyProperties clears its target first, so assigning an object to itself would lose the
  // options without this test.
  if (this == &o) return *this;
  bSkipEmptyValues = o.bSkipEmptyValues;
  bLeaveMarkup = o.bLeaveMarkup;
  bSplitIntoFields = o.bSplitIntoFields;
  sNotes = o.sNotes;
  bApplyToAll = o.bApplyToAll;
  bAlwaysCreateEntries = o.bAlwaysCreateEntries;
  bAlwaysCreateChildren = o.bAlwaysCreateChildren;
  bMarkIncomplete = o.bMarkIncomplete;
  aColumns = o.aColumns;
  bFirstRowIsHeader = o.bFirstRowIsHeader;
  nEncoding = o.nEncoding;
  bRescueDiscarded = o.bRescueDiscarded;
  bRescueIntoAttributes = o.bRescueIntoAttributes;
  bFirstRowAsFieldNames = o.bFirstRowAsFieldNames;
  bOverflowUnknownListItems = o.bOverflowUnknownListItems;
  // The contents are copied, not the pointer, so each settings object keeps options of its own.
  // The members above are listed by hand; a new one has to be added there or copies will miss it.
  CopyProperties(*o.pAdvanced, *pAdvanced);
  return *this;
}

// Two options go back to the caller and the other four overwrite members that the line code tests.
// Edits to the property set therefore take effect only once this has been called.
void tsCSVImportSettings::ReadAdvancedOptions(bool& rowNumberColumn, int& rowNumberOffset) {
  tcProperties& p = *pAdvanced;
  rowNumberColumn = p.GetBool(L"", kCSVOptRowNumberColumn, false);
  rowNumberOffset = (int)p.GetInt(L"", kCSVOptRowNumberOffset, 0);
  bRescueDiscarded = p.GetBool(L"", kCSVOptRescueDiscarded, true);
  bRescueIntoAttributes = p.GetBool(L"", kCSVOptRescueIntoAttributes, true);
  bOverflowUnknownListItems = p.GetBool(L"", kCSVOptOverflowListItems, true);
  bFirstRowAsFieldNames = p.GetBool(L"", kCSVOptFirstRowFieldNames, true);
}

// ---------------------------------------------------------------------------
// Field specifications

bool csvGEAA(const tcDTD* dtd, const std::wstring& spec, std::vector<tcElement*>& path, tcAttribute*& attribute) {
  // Resolves a text such as A::B::c. All names but the last must be elements and go into path; the
  // last is tried as an attribute of B, then as an element, which is appended to path while
  // attribute stays null. After a failure path may be partly filled, so only the result tells
  // whether it can be used.
  path.clear();
  attribute = nullptr;
  if (!dtd) return false;
  std::vector<std::wstring> names;
  tStrTok(spec, names, L"::");
  // With two names or more the loop below adds at least one element, which path.back() relies on.
  if (tSOFTASSERT(names.size() >= 2, L"csvGEAA")) return false;
  for (size_t i = 0; i + 1 < names.size(); ++i) {
    tcElement* e = dtd->FindElementByName(names[i]);
    if (!e) {
      kwLog(L"csvGEAA: no element %ls in %ls", names[i].c_str(), spec.c_str());
      return false;
    }
    path.push_back(e);
  }
  // An attribute wins over an element of the same name.
  if (tcAttribute* a = path.back()->FindAttributeByName(names.back())) {
    attribute = a;
    return true;
  }
  tcElement* e = dtd->FindElementByName(names.back());
  if (!e) {
    kwLog(L"csvGEAA: no element or attribute %ls in %ls", names.back().c_str(), spec.c_str());
    return false;
  }
  path.push_back(e);
  // A path ending in a cross-reference element names its targets; any other
  // element, its text.
  return true;
}

// Gives the index, from 0, of the first column that leads to attribute 1 directly on element 4,
// the element that NewEntry allocates. With -1, CSVMatchLine does not look entries up by headword.
int csvFindHeadwordColumn(const tcDTD* dtd, const tsCSVImportSettings& settings) {
  if (settings.bAlwaysCreateEntries) return -1;
  for (size_t i = 0; i < settings.aColumns.size(); ++i) {
    const std::wstring& spec = settings.aColumns[i].sField;
    if (spec.find(L"::") == std::wstring::npos) continue;
    std::vector<tcElement*> path;
    tcAttribute* a = nullptr;
    if (csvGEAA(dtd, spec, path, a) && a && a->GetID() == 1 && path.back()->GetID() == 4) return (int)i;
  }
  return -1;
}

// A typed backslash followed by t becomes a tab, and a doubled backslash a single one. Other
// separators, such as a semicolon, come back as typed.
std::wstring csvTranslateSeparator(const std::wstring& typed) {
  std::wstring s = typed;
  tStrReplace(s, L"\\t", L"\t");
  tStrReplace(s, L"\\\\", L"\\");
  return s;
}

// ---------------------------------------------------------------------------
// Notes

bool tSetNotes(tcEntry* entry, tcLanguage* section, const std::wstring& notes) {
  // The target is the section's first notes description if its element exists, else the element
  // called Notes. With an attribute the text goes there, otherwise it becomes the node's own text.
  // The result is false when the structure has no such element or the node cannot be made.
  if (!entry || !entry->GetDoc()) return false;
  tcDocument* doc = entry->GetDoc();
  tcDTD* dtd = doc->GetDTD();
  tcElement* element = nullptr;
  tcAttribute* attribute = nullptr;
  if (section && !section->m_aNotesDesc.empty()) {
    const tcAttributeDesc& d = section->m_aNotesDesc[0];
    element = dtd->GetElementByID(d.element_id);
    attribute = element ? element->FindAttributeByID(d.attr_id) : nullptr;
  }
  if (!element) {
    element = dtd->FindElementByName(L"Notes");
    if (!element) return false;
  }
  tcNode* target = entry;
  // If the notes element is the entry's own element, the entry itself takes the text. Otherwise
  // the first child of that type is reused, so a second call writes to the same node and adds
  // none.
  if (element != entry->GetElement()) {
    target = entry->GetNthChildOfElementType(element->GetID(), 0);
    if (!target) {
      // The entry element is made to allow the child before a node of that type is put into the
      // entry.
      if (!entry->GetElement()->HasChild(element)) AddElementChild(doc, entry->GetElement(), element, CHILD_ZEROORONE, 0);
      target = AllocateElementHelper(element, doc);
      if (!target) return false;
      entry->AddChildOrdered(target);
    }
  }
  if (attribute) return target->SetAttributeDisplayByString(attribute, notes, true, L",");
  tEnsureElementAllowsPCDATA(element);
  target->SetOwnText(notes);
  return true;
}

// ---------------------------------------------------------------------------
// Lines

namespace {

// path and attribute may be used only when ok is true. It stays false for a column without "::" in
// its field, such as the ID column.
struct tsResolvedColumn {
  bool ok = false;
  std::vector<tcElement*> path;
  tcAttribute* attribute = nullptr;
};

// A problem of the run for the user: one of the importer's load problems;
// a run with no importer tells the windows' reporter.
void LineProblem(const tsCSVRunState& state, teReportSeverity severity, const std::wstring& text) {
  if (state.pIO) {
    state.pIO->AddLoadProblem(severity, text);
    return;
  }
  kwLogWarning(L"%ls", text.c_str());
  tReporterOf(nullptr).Message(severity, text,
                               Tr(severity == teReportSeverity::Error ? "MESSAGETITLE_ERROR" : "MESSAGETITLE_WARNING"));
}

// Columns resolved once per line (the structure can grow during a run); a
// column whose field the structure lacks is reported once.
std::vector<tsResolvedColumn> ResolveColumns(tsCSVRunState& state, const tcDTD* dtd, const tsCSVImportSettings& s) {
  std::vector<tsResolvedColumn> out(s.aColumns.size());
  state.aColumnReported.resize(s.aColumns.size());
  for (size_t i = 0; i < s.aColumns.size(); ++i) {
    if (s.aColumns[i].sField.find(L"::") == std::wstring::npos) continue;
    out[i].ok = csvGEAA(dtd, s.aColumns[i].sField, out[i].path, out[i].attribute);
    if (!out[i].ok && !state.aColumnReported[i]) {
      state.aColumnReported[i] = true;
      LineProblem(state, teReportSeverity::Warning,
                  loc::TrFill("IMPORTCSV_COLUMN_FIELD_MISSING", {std::to_wstring(i + 1), s.aColumns[i].sField}));
    }
  }
  return out;
}

// The class is checked before the cast, and a node of another class is deleted here because
// nothing else holds it. The result belongs to no section until InsertEntry is called.
tcEntry* NewEntry(tcDocument* doc) {
  tcNode* n = AllocateElementByIDHelper(4, doc);
  if (n && !n->IsKindOfClass(NODE_ENTRY)) {
    doc->DeleteTreeFromMem(n);
    return nullptr;
  }
  return static_cast<tcEntry*>(n);
}

// The line's cells as values: a cell written with the formula guard loses
// it; plain text takes the model's percent markup unless the file holds
// that markup already.
std::vector<std::wstring> CSVCellValues(const std::vector<std::wstring>& fields, const tsCSVImportSettings& s) {
  std::vector<std::wstring> values = fields;
  for (auto& c : values) {
    // The guard is looked for in the cell as read, before the markup conversion can alter its
    // text.
    c = tCSVUnguardFormula(c);
    if (!s.bLeaveMarkup) c = tTextToPercentMarkup(c);
  }
  return values;
}

// Word list: each line one headword.
void CSVWordListLine(const std::vector<std::wstring>& values, tcLanguage* section, const tsCSVImportSettings& s,
                     int& entries) {
  // Only the first value counts. In this mode csvSplitLine passes the whole line as a single
  // field, separators included.
  if (values.empty()) return;
  const std::wstring& headword = values[0];
  // Earlier lines are already in the section, so a headword repeated within the file is skipped as
  // well, unless every line is to make an entry.
  if (!s.bAlwaysCreateEntries && section->EntryExists(headword)) return;
  tcEntry* e = NewEntry(section->GetDoc());
  if (!e) return;
  e->SetLemmaSign(headword);
  e->SetChanged(true, true);
  e->SetNew(true);
  if (s.bMarkIncomplete) e->SetIncomplete(true);
  if (!s.sNotes.empty()) tSetNotes(e, section, s.sNotes);
  // The insert comes last, so the entry enters the section with its headword, marks and notes in
  // place.
  section->InsertEntry(e);
  ++entries;
}

// The entries a line goes to, each with whether the line makes it.
struct tsCSVLineEntries {
  // The two lists run in parallel: isNew[m] belongs to entries[m].
  std::vector<tcEntry*> entries;
  std::vector<bool> isNew;
};

// The entry named by the ID column, else those of the line's headword (none
// when every line makes an entry), else a new one. An entry matched by its
// ID is the line's entry, also when every line is to make a new entry.
// False when a new entry cannot be made.
bool CSVMatchLine(const std::vector<std::wstring>& fields, const std::vector<std::wstring>& values,
                  tcLanguage* section, const tsCSVImportSettings& s, bool idColumn, int headwordColumn,
                  tsCSVLineEntries& out) {
  bool matchedByID = false;
  if (idColumn && !fields.empty()) {
    // The ID is taken from the field as read, not from the converted value. An ID of 0 or one that
    // the section does not know is no error; the line is then matched by headword or makes an
    // entry.
    uint32_t id = (uint32_t)tStringToID(fields[0]);
    if (id != 0)
      if (tcEntry* e = section->FindEntryByID(id)) {
        out.entries.push_back(e);
        matchedByID = true;
      }
  }
  if (!matchedByID && !s.bAlwaysCreateEntries && headwordColumn >= 0 && headwordColumn < (int)values.size())
    section->FindEntries(values[headwordColumn], out.entries);
  out.isNew.assign(out.entries.size(), false);
  // Past this line the list is empty: either nothing matched, or every line makes an entry and no
  // headword was looked up. The result thus holds existing entries only, or exactly one new entry.
  if (matchedByID || (!s.bAlwaysCreateEntries && !out.entries.empty())) return true;
  tcEntry* e = NewEntry(section->GetDoc());
  if (!e) return false;
  // The headword starts empty and is filled in when the headword column is written, before
  // CSVFillEntry inserts the entry.
  e->SetLemmaSign(L"");
  e->SetNew(true);
  out.entries.push_back(e);
  out.isNew.push_back(true);
  return true;
}

// What one line writes into one of its entries.
struct tsCSVLineTarget {
  // Several members are references to the caller's objects, so a target is made for one entry and
  // must not outlive the csvProcessLine call.
  tsCSVRunState& state;
  int lineNumber;
  const std::vector<std::wstring>& fields;  // as read, for the problems told
  const std::vector<std::wstring>& values;
  const tsCSVImportSettings& s;
  tcDocument* doc;
  tcEntry* entry;
  bool fresh;  // the line makes the entry
};

// The node of the column's path below the entry: an existing child of each
// type is reused, a new one made when the column asks for new children or
// none is there. In an entry the line makes, a field met again (a second
// term, its notes) goes to a new node, not over the first one's value.
// When a child cannot be made, the node reached so far.
tcNode* CSVColumnNode(const tsCSVLineTarget& t, const tsResolvedColumn& col, int columnFlag) {
  // The walk starts at path[1], because path[0] stands for the entry itself.
  tcNode* node = t.entry;
  for (size_t k = 1; k < col.path.size(); ++k) {
    tcElement* e = col.path[k];
    int n = node->GetNumChildrenOfElementType(e->GetID());
    bool taken = false;
    // Only the last step can be taken; the nodes above it are shared. In a new entry, two columns
    // with the field A::B::x make two B nodes, since the second finds x already set. A following
    // A::B::y goes into the second B, because the last child of a type is the one reused.
    if (t.fresh && n > 0 && k + 1 == col.path.size()) {
      const tcNode* last = node->GetNthChildOfElementType(e->GetID(), n - 1);
      // Without an attribute in the path, a cross-reference node does not count as taken, so
      // further targets can gather in the same node.
      taken = col.attribute ? last->HasAttribute(col.attribute)
                            : (!last->GetText().empty() && !last->IsKindOfClass(NODE_REFERENCES));
    }
    if (columnFlag > 0 || t.s.bAlwaysCreateChildren || n == 0 || taken) {
      tcNode* child = AllocateElementHelper(e, t.doc);
      // The caller gets a node higher up than asked for. CSVWriteColumn notices this for
      // attributes by comparing elements.
      if (!child) break;
      node->AddChildOrdered(child);
      kwLog(L"createnewchild(%ls)", e->GetName().c_str());
      node = child;
    } else {
      node = node->GetNthChildOfElementType(e->GetID(), n - 1);
      kwLog(L"reuseexisting(%ls)", e->GetName().c_str());
    }
  }
  return node;
}

// A list value the list does not hold, kept in a generated element of the
// entry instead of reaching the list.
void CSVRescueListValue(const tsCSVLineTarget& t, size_t column, const tcAttribute* attribute,
                        const std::wstring& value) {
  const std::wstring rescue = RescueName(t.state, t.s, (int)column + 1, L"ListVal");
  LineProblem(t.state, teReportSeverity::Warning,
              loc::TrFill("IMPORTCSV_LIST_VALUE_KEPT", {std::to_wstring(t.lineNumber), std::to_wstring(column + 1), value,
                                                        attribute->GetName(), rescue}));
  tcElement* re = nullptr;
  tcAttribute* ra = MakeRescueElement(t.doc, t.state, rescue, re);
  if (!ra) return;
  tcNode* rn = t.doc->AllocateElement(re, true, false);
  rn->SetAttributeDisplayByString(ra, value, false, L",");
  t.entry->AddChildLast(rn);
}

// The column's value in the node's attribute (a value replaced is told).
void CSVWriteAttribute(const tsCSVLineTarget& t, size_t column, tcNode* node, const tsResolvedColumn& col,
                       const std::wstring& value) {
  tcAttrList* list = col.attribute->GetList();
  if (t.s.bOverflowUnknownListItems && !value.empty() && list && list->FindByText(value) < 0) {
    CSVRescueListValue(t, column, col.attribute, value);
    return;
  }
  std::wstring old = node->GetAttributeDisplayAsString(col.attribute);
  if (!old.empty() && old != value)
    LineProblem(t.state, teReportSeverity::Warning,
                loc::TrFill("IMPORTCSV_FIELD_VALUE_REPLACED",
                            {std::to_wstring(t.lineNumber), std::to_wstring(column + 1), old, node->GetElementName(),
                             col.attribute->GetName(), t.entry->GetLemmaSignL(), value, JoinRawFields(t.fields)}));
  // The field is trimmed already unless it was quoted (then its blanks are
  // data); list items are trimmed each.
  node->SetAttributeDeprecatedByString(col.attribute, value, col.attribute->IsList(), L",");
}

// The column's value where its path leads: a cross-reference target to
// resolve at the end, an attribute, or a node's text. False when the column
// writes nothing.
bool CSVWriteColumn(const tsCSVLineTarget& t, size_t column, const tsResolvedColumn& col,
                    tcCSVPendingRefs& pending) {
  // A line with fewer cells than assigned columns counts as having empty values at its end.
  std::wstring value = column < t.values.size() ? t.values[column] : std::wstring();
  // An empty value can go only into an attribute. Both tests come before CSVColumnNode, which may
  // add nodes to the entry, so a skipped value leaves no empty child behind.
  if (!(col.attribute || !value.empty())) return false;
  if (t.s.bSkipEmptyValues && value.empty()) return false;
  tcNode* node = CSVColumnNode(t, col, t.s.aColumns[column].nFlag);
  if (node->IsKindOfClass(NODE_REFERENCES)) {
    // The text is stored under its node and not looked up yet, because the entry it names may come
    // from a later line.
    if (!value.empty()) pending[static_cast<tcReferences*>(node)].push_back(value);
  } else if (col.attribute && node->GetElement() == col.attribute->GetElement()) {
    // Reached only when the node is of the attribute's own element. If the path was cut short by a
    // child that could not be made, the elements differ and the function returns false.
    CSVWriteAttribute(t, column, node, col, value);
  } else if (!col.attribute && node != t.entry && !value.empty()) {
    // Text is written only below the entry, never as the entry's own, and the element has to allow
    // text before it is set.
    tEnsureElementAllowsPCDATA(node->GetElement());
    node->SetOwnText(value);
  } else {
    return false;
  }
  return true;
}

// Values after the last assigned column: into attributes or elements of
// their own when rescued, else told as not imported.
void CSVRescueTrailingValues(const tsCSVLineTarget& t) {
  const tsCSVImportSettings& s = t.s;
  for (size_t c = s.aColumns.size(); c < t.values.size(); ++c) {
    int column1 = (int)c + 1;
    const std::wstring& value = t.values[c];
    if (s.bRescueDiscarded && s.bRescueIntoAttributes) {
      std::wstring name = RescueName(t.state, s, column1, L"_");
      tcAttribute* a = tCreateAttribute(t.doc, t.entry->GetElement(), name);
      if (!a) {
        LineProblem(t.state, teReportSeverity::Error,
                    loc::TrFill("IMPORTCSV_RESCUE_ATTRIBUTE_NOT_MADE",
                                {std::to_wstring(t.lineNumber), std::to_wstring(column1), name, value}));
        continue;
      }
      std::wstring old = t.entry->GetAttributeDisplayAsString(a);
      if (!old.empty())
        LineProblem(t.state, teReportSeverity::Warning,
                    loc::TrFill("IMPORTCSV_RESCUED_VALUE_REPLACED", {std::to_wstring(t.lineNumber),
                                                                      std::to_wstring(column1), old, name,
                                                                      t.entry->GetLemmaSignL(), value}));
      t.entry->SetAttributeDisplayByString(a, value, false, L",");
    } else if (s.bRescueDiscarded) {
      tcElement* re = nullptr;
      tcAttribute* ra = MakeRescueElement(t.doc, t.state, RescueName(t.state, s, column1, L""), re);
      if (ra && !value.empty()) {
        tcNode* rn = t.doc->AllocateElement(re, true, false);
        rn->SetAttributeDisplayByString(ra, value, false, L",");
        t.entry->AddChildLast(rn);
      }
    } else if (!value.empty()) {
      LineProblem(t.state, teReportSeverity::Warning,
                  loc::TrFill("IMPORTCSV_VALUE_NOT_IMPORTED", {std::to_wstring(t.lineNumber), std::to_wstring(column1),
                                                               value, t.entry->GetLemmaSignL()}));
    }
  }
}

// The line's columns, trailing values and notes written into one entry,
// which is then marked and kept in sort order: a new entry goes in with
// its final headword, an existing one moves when its headword changed.
void CSVFillEntry(const tsCSVLineTarget& t, const std::vector<tsResolvedColumn>& columns, size_t firstColumn,
                  tcLanguage* section, int& entries, tcCSVPendingRefs& pending) {
  const tsCSVImportSettings& s = t.s;
  tcEntry* entry = t.entry;
  // Kept from before the columns are written, to tell at the end whether an existing entry has to
  // move.
  std::wstring headwordBefore = entry->GetLemmaSignL();
  // A new entry counts as changed even if no column writes a value. For an existing one a written
  // column sets both flags, and notes set the mark on their own.
  bool touched = t.fresh, changed = t.fresh;
  for (size_t i = firstColumn; i < s.aColumns.size(); ++i)
    if (columns[i].ok && CSVWriteColumn(t, i, columns[i], pending)) touched = changed = true;
  CSVRescueTrailingValues(t);
  // Counts filled entries, not lines: a line applied to three matches adds 3.
  ++entries;
  if (s.sNotes.empty()) {
    if (changed) entry->SetChanged(true, true);
  } else {
    tSetNotes(entry, section, s.sNotes);
    touched = true;
    entry->SetChanged(true, true);
  }
  if (touched && s.bMarkIncomplete) entry->SetIncomplete(true);
  if (t.fresh) {
    section->InsertEntry(entry);
  } else if (entry->GetLemmaSignL() != headwordBefore) {
    std::vector<tcEntry*> affected;
    section->OnLemmaSignChanged(entry, affected, false);
  }
}

}  // namespace

namespace {
// Takes the line's entries already there for the change: the right to edit
// entries as the database holds it (asked when the run meets the first
// one), then each entry's check-out without a question. Those another
// session holds are asked first (refused, the user told who holds them),
// so that a line refused changes nothing and checks none of its other
// entries out. False, with the refused ones noted, where any is refused.
bool CSVTakeLineEntries(tsCSVRunState& state, tcDocument* doc, const tsCSVLineEntries& matched, size_t count) {
  std::vector<tcEntry*> held, free;
  for (size_t m = 0; m < count; ++m) {
    if (matched.isNew[m]) continue;
    tcEntry* entry = matched.entries[m];
    (tEntryHeldBy(doc, tDocumentIO(doc), entry).empty() ? free : held).push_back(entry);
  }
  if (held.empty() && free.empty()) return true;
  if (state.nMayEdit < 0) {
    state.nMayEdit = tAsStored(doc, [&] { return tCanEditEntries(doc); }) ? 1 : 0;
    if (!state.nMayEdit)
      tReporterOf(state.pIO)
          .Message(teReportSeverity::Warning, Tr("PRIVILEGE_REFUSED_EDIT_ENTRIES"), Tr("MESSAGETITLE_WARNING"));
  }
  const auto refused = [&state](tcEntry* entry) {
    if (state.aRefusedEntries.insert(entry).second) state.aRefused.push_back(tEntryNameForUser(entry));
  };
  if (!state.nMayEdit) {
    for (const std::vector<tcEntry*>* list : {&held, &free})
      for (tcEntry* entry : *list) refused(entry);
    return false;
  }
  bool all = true;
  // The entries this line checked out (those held here before stay so).
  tiSharedStorage* shared = tSharedStorage(tDocumentIO(doc));
  std::vector<uint32_t> taken;
  const auto take = [&](const std::vector<tcEntry*>& entries) {
    for (tcEntry* entry : entries) {
      const bool heldHere = shared && shared->HoldsCheckout(entry->GetID());
      teChangedStatus changed = CHANGED_NONE;
      if (tRequestModifyByUser(entry, changed, nullptr, nullptr, 1)) {
        if (shared && !heldHere && shared->HoldsCheckout(entry->GetID())) taken.push_back(entry->GetID());
        continue;
      }
      all = false;
      refused(entry);
    }
  };
  take(held);
  if (all) take(free);
  // A line refused changes nothing: what it checked out is given back at
  // once, so that another session may take it.
  if (!all)
    for (uint32_t id : taken)
      if (!shared->ReleaseCheckout(id)) kwLogWarning(L"CSV merge: the check-out of entry %u could not be given back", id);
  return all;
}
}  // namespace

void csvProcessLine(tsCSVRunState& state, int lineNumber, const std::vector<std::wstring>& fields,
                    tcLanguage* section, const tsCSVImportSettings& s, int headwordColumn, int& entries,
                    tcCSVPendingRefs& pending) {
  if (!section || !section->GetDoc()) return;
  tcDocument* doc = section->GetDoc();
  ++state.nLines;
  const std::vector<std::wstring> values = CSVCellValues(fields, s);
  if (s.bFirstRowIsHeader && (state.nLines <= 1 || lineNumber <= 1) && state.aColumnNames.empty()) {
    state.aColumnNames = values;
    return;
  }
  if (!s.bSplitIntoFields) {
    CSVWordListLine(values, section, s, entries);
    return;
  }
  const bool idColumn = !s.aColumns.empty() && s.aColumns[0].sField == kCSVEntryIDField;
  tsCSVLineEntries matched;
  if (!CSVMatchLine(fields, values, section, s, idColumn, headwordColumn, matched)) return;
  const size_t count = s.bApplyToAll ? matched.entries.size() : std::min<size_t>(1, matched.entries.size());
  // All or nothing (a line that names entries there makes none).
  if (!CSVTakeLineEntries(state, doc, matched, count)) return;
  const std::vector<tsResolvedColumn> columns = ResolveColumns(state, doc->GetDTD(), s);
  for (size_t m = 0; m < count; ++m) {
    const tsCSVLineTarget target{state, lineNumber, fields, values, s, doc, matched.entries[m], matched.isNew[m]};
    CSVFillEntry(target, columns, idColumn ? 1 : 0, section, entries, pending);
  }
}

void csvTellRefused(const tsCSVRunState& state) {
  if (state.aRefused.empty()) return;
  const std::wstring names = tEntryNamesListed(state.aRefused);
  const std::wstring text =
      state.aRefused.size() == 1
          ? loc::TrFill("IMPORTCSV_ENTRY_NOT_MODIFIED_ONE", {names})
          : loc::TrFill("IMPORTCSV_ENTRIES_NOT_MODIFIED", {std::to_wstring(state.aRefused.size()), names});
  kwLogWarning(L"%ls", text.c_str());
  tReporterOf(state.pIO).Message(teReportSeverity::Warning, text, Tr("MESSAGETITLE_WARNING"));
}

// A chosen value of 0 leaves the encoding to detection. The result is null when the file cannot be
// opened; otherwise the caller closes it, as csvPreviewRows does.
FILE* csvOpenFile(const std::wstring& path, int chosen, int& encoding) {
  if (chosen == 0) return tOpenTextFile(path, encoding, kwDEFAULT_ENCODING);
  // A chosen encoding needs no detection (which reads the whole file).
  FILE* f = path.empty() ? nullptr : std::fopen(tToUTF8(path).c_str(), "rb");
  if (f) {
    encoding = chosen;
    tResetTextFilePointer(f, encoding);
  }
  return f;
}

bool csvReadRecord(tcTextFileLineReader& lines, bool csvMode, wchar_t qualifier, std::wstring& record,
                   int& lineNumber, bool* unclosed) {
  if (unclosed) *unclosed = false;
  if (!lines.ReadLineIntoStr(record)) return false;
  ++lineNumber;
  // A field stays open while the qualifiers met so far are unpaired: each
  // line is counted once, as it is read (a qualifier left open on the first
  // line of a large file otherwise has the record counted again at every
  // line after it).
  bool open = csvMode && qualifier && std::count(record.begin(), record.end(), qualifier) % 2 != 0;
  std::wstring next;
  while (open) {
    if (!lines.ReadLineIntoStr(next)) {
      if (unclosed) *unclosed = true;
      break;
    }
    record += L'\n';
    record += next;
    ++lineNumber;
    if (std::count(next.begin(), next.end(), qualifier) % 2 != 0) open = false;
  }
  record.erase(std::remove(record.begin(), record.end(), L'\0'), record.end());
  return true;
}

// Reads and cuts records with the same helpers as the import, so the fields fall in the same
// places. Header handling, the formula guard and markup conversion play no part here.
std::vector<std::vector<std::wstring>> csvPreviewRows(const std::wstring& path, int chosen, bool csvMode,
                                                      const std::wstring& typedSeparator,
                                                      const std::wstring& qualifierText, size_t maxRows) {
  std::vector<std::vector<std::wstring>> rows;
  int encoding = 0;
  FILE* f = csvOpenFile(path, chosen, encoding);
  if (!f) return rows;
  tcTextFileLineReader lines(f, encoding, kwDEFAULT_ENCODING);
  const std::wstring separator = csvTranslateSeparator(typedSeparator);
  // Only the first character typed counts. 0 means no qualifier, and csvReadRecord then joins no
  // lines.
  const wchar_t qualifier = qualifierText.empty() ? 0 : qualifierText[0];
  std::wstring record;
  int lineNumber = 0;
  // The row count is tested first, so nothing more is read once there are enough rows. Empty
  // records are skipped and do not count towards maxRows.
  while (rows.size() < maxRows && csvReadRecord(lines, csvMode, qualifier, record, lineNumber)) {
    if (record.empty()) continue;
    std::vector<std::wstring> fields;
    if (csvMode && !separator.empty()) {
      std::vector<bool> quoted;
      tStrTok(record, fields, separator, qualifier, quoted);
      for (size_t i = 0; i < fields.size(); ++i)
        if (!quoted[i]) tStrTrim(fields[i]);  // blanks inside the qualifiers are data
    } else {
      fields.push_back(record);
    }
    rows.push_back(std::move(fields));
  }
  tCloseTextFile(f);
  return rows;
}

void csvSplitLine(tsCSVRunState& state, int lineNumber, const std::wstring& line, tcLanguage* section,
                  const tsCSVImportSettings& s, const std::wstring& separator, wchar_t qualifier,
                  int headwordColumn, int& entries, tcCSVPendingRefs& pending) {
  if (line.empty()) {
    // csvProcessLine counts the lines it is given; an empty one never gets there and is counted
    // here.
    ++state.nLines;
    return;
  }
  std::vector<std::wstring> fields;
  if (s.bSplitIntoFields) {
    std::vector<bool> quoted;
    tStrTok(line, fields, separator, qualifier, quoted);
    // quoted runs parallel to fields and tells which of them stood in qualifiers.
    for (size_t i = 0; i < fields.size(); ++i)
      if (!quoted[i]) tStrTrim(fields[i]);  // blanks inside the qualifiers are data
    // The values of those fields are reported one by one as they are met.
    if (fields.size() > s.aColumns.size() && !s.bRescueDiscarded)
      kwLog(L"CSV line %d: fields after column %d", lineNumber, (int)s.aColumns.size());
  } else {
    fields.push_back(line);
  }
  if (!fields.empty()) csvProcessLine(state, lineNumber, fields, section, s, headwordColumn, entries, pending);
}

// ---------------------------------------------------------------------------
// Cross-references

int csvResolveCrossReferences(tcLanguage* section, tcCSVPendingRefs& pending) {
  // Links each collected text to an entry of the section, and returns how many texts found none.
  // Those are kept on their node in an attribute called Error.
  if (!section || !section->GetDoc()) return 0;
  tcDocument* doc = section->GetDoc();
  int unresolved = 0;
  for (auto& item : pending) {
    tcReferences* node = item.first;
    tcEntry* owner = tGetNodeEntry(node);
    for (const std::wstring& text : item.second) {
      kwLog(L"%ls ---> %ls", owner ? owner->GetLemmaSignL().c_str() : L"", text.c_str());
      std::wstring rest = text, type;
      bool done = false;
      // The whole text is tried as a headword first; after each failure its first word moves over
      // to the type. If only house exists, "see also house" fails, then "also house", then house
      // is found with the type "see also". A headword with blanks in it is thus found before its
      // words are taken for a type.
      for (;;) {
        std::vector<tcEntry*> found = section->FindEntries(rest);
        if (!found.empty()) {
          std::wstring t = type;
          // The moved words bring their blank along, so "see also " is trimmed before the type is
          // looked up. A type that the structure lacks is created.
          tStrTrim(t);
          tcRefType* rt = nullptr;
          if (!t.empty()) {
            rt = doc->GetDTD()->FindCrossRefTypeByName(t);
            if (!rt) rt = tCreateCrossRefType(doc, t);
          }
          // When several entries share the headword, the first one found is linked. Without a type
          // word the type ID passed is 0.
          node->AddRefEntry(found[0], rt ? (uint32_t)rt->GetID() : 0u);
          done = true;
          break;
        }
        size_t sp = rest.find(L' ');
        // No blank is left, so the last word has been tried as well and the text stays unresolved.
        if (sp == std::wstring::npos) break;
        type += rest.substr(0, sp + 1);
        rest = rest.substr(sp + 1);
      }
      if (done) continue;
      ++unresolved;
      tcAttribute* err = tCreateAttribute(doc, node->GetElement(), L"Error");
      if (!err) continue;
      // The colour is set in each style set of the document, so that it does not depend on which
      // one is in use.
      for (int i = 0; i < doc->GetNumStyleSets(); ++i)
        tImportAttributeStyle(doc->GetStyleSet(i), node->GetElement(), err)->SetColourF(L"FF0000");
      std::wstring old = node->GetAttributeDisplayAsString(err);
      // Several failures on one node are joined with commas: after x, a failing y gives x,y.
      node->SetAttributeDisplayByString(err, old.empty() ? text : old + L"," + text, false, L",");
    }
  }
  return unresolved;
}
