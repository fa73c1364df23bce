// The rendering traversal (docs/rendering.md) and the core exporters.
#include "fendcore/app/AppContext.h"
#include "fendcore/io/DocumentTrust.h"
#include "fendcore/io/IO.h"
#include "fendcore/render/Render.h"
#include "fendcore/base/UserText.h"
#include "fendcore/render/Headword.h"
#include "fendcore/render/TestExports.h"

#include <algorithm>

#include <cstdio>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <wx/filename.h>
#include <wx/stream.h>

#include "fendcore/app/ScriptContext.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StampTime.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/Bookkeeping.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/io/ExportXML.h"
#include "fendcore/log/Log.h"
#include "fendcore/io/IORegistry.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/Query.h"
#include "fendcore/model/References.h"
#include "fendcore/script/Lua.h"
#include "fendcore/sort/SortedEntry.h"
#include "fendcore/script/Trust.h"
#include "fendcore/styles/Numbering.h"
#include "fendcore/styles/Styles.h"
#include "fendcore/docstyles/StylesDoc.h"

// Walks a document's sections, entries, elements, attributes and text, and sends every piece with
// its style to an output generator that builds the result in memory. Init must come first, as it
// sets the document, styles, options and generator; Export then runs the whole walk, or
// WriteArticle a single entry, and Done hands the finished output to a file or stream.
// WriteElement and WriteContent call each other down the tree, with WriteAttribute and WriteText
// at the leaves. The free functions at the end set up this walk for one format or one entry,
// except the lemma sign and index lists, which read the entries directly.
bool SExportOptions::bShowMaskedEntries = false;

// Id 0 is valid without asking the registry, because tAllocExporter falls back to the built-in
// HTML exporter for it.
bool IsValidExporterID(int id) { return id == 0 || tcFormattedExporterRegistry::IsValidExporterID(id); }

tcExportFormatted::tcExportFormatted() = default;

tcExportFormatted::~tcExportFormatted() = default;

// The generator is borrowed and must outlive the export; only the default HTML one, made at the
// first call without a generator, belongs to the exporter and is used again by later calls. The
// stream may be null: then Done has nothing to write to and the caller reads the generator's
// output itself. The targets of an earlier Init are dropped.
bool tcExportFormatted::Init(tcDocument* doc, wxOutputStream* out, const SExportOptions& options,
                             tcOutputGenerator* gen) {
  if (!doc) return false;
  if (!gen) {
    if (!m_pDefaultGen) m_pDefaultGen.reset(new tcHTMLGenerator);
    gen = m_pDefaultGen.get();
  }
  m_pDoc = doc;
  // The trust subject belongs to the previous document, so it is dropped here and made again by
  // Modified when a style script first needs it.
  m_pTrust.reset();
  m_pStyles = doc->GetCurrentStyles();
  m_pOut = out;
  m_sOutPath.clear();
  m_sInFolder.clear();
  m_sInName.clear();
  m_Options = options;
  m_pGen = gen;
  // Runs last, when the document, styles, options and generator are all in place for it to use.
  InitFormattedExporter();
  return true;
}

// The path is stored only after the other Init has succeeded, since that one clears it. The file
// title is the name without folder and extension, "plov" for "out/plov.html", and serves Export as
// the last choice for a page title.
bool tcExportFormatted::Init(tcDocument* doc, const std::wstring& path, const SExportOptions& options,
                             tcOutputGenerator* gen) {
  if (path.empty()) return false;
  m_sFileTitle = wxFileName(path).GetName().ToStdWstring();
  // This is a virtual call: from a tcOwningExporter it goes through that class's stream Init, with
  // the generator already chosen. The stream is null because the path is the only target.
  if (!Init(doc, (wxOutputStream*)nullptr, options, gen)) return false;
  // The file is written whole by Done, so a file replaced stays as it was
  // until then and after a failed write.
  m_sOutPath = path;
  return true;
}

// A path goes before a stream, and with neither there is nothing to write and the result is true.
// The targets are cleared after success and failure alike, so another write needs another Init.
// The links left and the write error stay for the caller to read.
bool tcExportFormatted::Done() {
  bool ok = true;
  m_sLinksLeft.clear();
  m_sWriteError.clear();
  if (m_pGen && !m_sOutPath.empty()) {
    // A folder set by KeepInside selects the writer that takes the folder and the name inside it
    // apart; otherwise the full path is written atomically.
    ok = m_sInFolder.empty()
             ? tWriteFileAtomically(m_sOutPath, m_pGen->GetOutput(), m_sWriteError, -1, &m_sLinksLeft)
             : tWriteFileInFolder(m_sInFolder, m_sInName, m_pGen->GetOutput(), m_sWriteError, false, nullptr,
                                  &m_sLinksLeft);
    if (!ok) kwLog(L"EXPORT: %ls not written: %ls", m_sOutPath.c_str(), m_sWriteError.c_str());
  } else if (m_pOut && m_pGen) {
    const std::string& s = m_pGen->GetOutput();
    // Closing counts as part of the write, so a stream that fails only on Close still makes the
    // export fail. After a failed WriteAll, Close is not called here.
    ok = m_pOut->WriteAll(s.data(), s.size()) && m_pOut->Close();
  }
  m_pOut = nullptr;
  m_sOutPath.clear();
  m_sInFolder.clear();
  m_sInName.clear();
  return ok;
}

void tcExportFormatted::WriteLanguage(int section) { SetLanguage(section); }
void tcExportFormatted::SetLanguage(int section) { m_nSection = section; }

// Empty strings stop here, so style texts that are not set never reach the generator as empty text
// calls. Ready markup must go through the generator's WriteStr instead.
void tcExportFormatted::Outs(const std::wstring& s) {
  if (m_pGen && !s.empty()) m_pGen->Text(s);
}

void tcExportFormatted::BeginGroup(const tcElement*, const tcStyle* style) {
  if (style) Outs(style->sBeforeG);
}
void tcExportFormatted::InGroup(const tcElement*, const tcStyle* style) {
  if (style) Outs(style->sBetween);
}
void tcExportFormatted::EndGroup(const tcElement*, const tcStyle* style) {
  if (style) Outs(style->sAfterG);
}

void tcExportFormatted::StyleBegin(const tcStyle* style, int) {
  if (!style) return;
  Outs(style->sBeforeO);
  m_pGen->BeginStyle(*style);
  Outs(style->sBeforeI);
}

void tcExportFormatted::StyleEnd(const tcStyle* style) {
  if (!style) return;
  Outs(style->sAfterI);
  m_pGen->EndStyle(*style);
  Outs(style->sAfterO);
}

// The paragraph opens before the style's own texts, so that they fall inside it; EndElement closes
// in the reverse order and relies on being given the same style.
void tcExportFormatted::BeginElement(const tcNode*, const tcStyle* style) {
  if (style && style->bParagraph) m_pGen->ParagraphBegin(*style);
  StyleBegin(style, 0);
}

void tcExportFormatted::EndElement(const tcNode*, const tcStyle* style) {
  StyleEnd(style);
  if (style && style->bParagraph) m_pGen->ParagraphEnd();
}

void tcExportFormatted::BeginAttribute(const tcNode*, const tcAttribute*, const tcStyle* style) {
  StyleBegin(style, 0);
}
void tcExportFormatted::EndAttribute(const tcNode*, const tcAttribute*, const tcStyle* style) { StyleEnd(style); }

// Masked entries are let through by a static switch that holds for every export, incomplete ones
// by this export's own options.
bool tcExportFormatted::IncludeArticle(const tcEntry* entry) {
  if (!entry) return false;
  if (!SExportOptions::bShowMaskedEntries && tIsMasked(entry, m_pStyles)) return false;
  if (!m_Options.bIncludeIncomplete && entry->IsIncomplete()) return false;
  return true;
}

// False also means that the entry was filtered out, which Export does not treat as a failure. A
// filtered entry gets neither the texts before nor those after it.
bool tcExportFormatted::WriteArticle(const tcEntry* entry) {
  if (!m_pGen || !IncludeArticle(entry)) return false;
  WriteEntriesPre();
  bool ok = WriteEntry(entry);
  WriteEntriesPost();
  return ok;
}

bool tcExportFormatted::WriteEntrySorted(const tcEntry* entry, int, const tcNode*) { return WriteArticle(entry); }

bool tcExportFormatted::WriteEntry(const tcEntry* entry) {
  m_pGen->ArticleBegin(entry);
  WriteLemmaNode(entry);
  m_pGen->ArticleEnd();
  return true;
}

void tcExportFormatted::WriteLemmaNode(const tcNode* node) {
  const tcStyle* style = m_pStyles ? m_pStyles->FindElementStyle((int32_t)node->GetElementTypeID()) : nullptr;
  WriteElement(node, style, 0, 0);
}

// The element keeps its style's texts and formatting but shows an ellipsis for its content. The
// style comes as it was found, since WriteElement branches here before any style script has run.
void tcExportFormatted::WriteElementCollapsed(const tcNode* node, const tcStyle* style) {
  BeginElement(node, style);
  Outs(L"\u2026");
  EndElement(node, style);
}

// Returns either the style passed in or the address of scratch, so scratch must live as long as
// the caller uses the result. When the script does not succeed the original style is returned, and
// whatever the script had already changed in the copy is dropped.
const tcStyle* tcExportFormatted::Modified(const tcNode* node, const tcAttribute* a, const tcStyle* style,
                                           tcStyle& scratch) {
  if (!style || !style->HasLuaModifier() || m_Options.bNoLuaTransforms || !m_pDoc) return style;
  // The script sees a copy of the style in gCurrentStyle and may change it;
  // it runs only when the document is trusted (sandboxed then).
  scratch = *style;
  tcScriptContextScope scope(const_cast<tcNode*>(node), nullptr);
  gCurrentStyle = &scratch;
  gCurrentStyleAttribute = const_cast<tcAttribute*>(a);
  std::wstring result;
  // Made once and kept until the next Init, because the walk can come here for many elements and
  // attributes of the same document.
  if (!m_pTrust) m_pTrust = std::make_unique<tsTrustSubject>(tDocumentTrustSubject(m_pDoc));
  if (tLuaExecuteDocumentScript(*m_pTrust, style->GetLuaModifier(), result, nullptr, 1, "tcStyle",
                                &scratch) != 0)
    return style;
  return &scratch;
}

namespace {

// The look a highlight's type names ("hi" of TBX and TMX: type="bold",
// "italic", "superscript", "subscript"): the switch of its style that
// leaves it to be inherited follows the type (into scratch); a switch the
// user set in the style wins.
const tcStyle* TypedHighlight(const tcNode* node, const tcStyle* style, tcStyle& scratch) {
  const std::wstring& name = node->GetElementName();
  // Accepts "hi" itself and a name with any prefix, such as "tbx:hi", whose last three characters
  // are ":hi". The length is tested first because a shorter name would make the start position
  // wrap around.
  if (name != L"hi" && (name.size() < 3 || name.compare(name.size() - 3, 3, L":hi") != 0)) return style;
  const std::wstring type = node->GetAttributeSByName(L"type");
  // A pointer to the switch lets one test and one assignment below serve all four looks. It stays
  // null for any other type, and the style is then returned unchanged.
  int32_t tcStyle::*look = nullptr;
  if (type == L"bold")
    look = &tcStyle::nB;
  else if (type == L"italic" || type == L"italics")
    look = &tcStyle::nI;
  else if (type == L"superscript")
    look = &tcStyle::nSup;
  else if (type == L"subscript")
    look = &tcStyle::nSub;
  // An element without a style can still get its look, on a default style. For type "bold", a
  // style whose nB is inherited is copied with nB on, while a style with nB explicitly off keeps
  // it off.
  if (!look || (style && style->*look != STYLE_INHERIT)) return style;
  scratch = style ? *style : tcStyle();
  scratch.*look = STYLE_ON;
  return &scratch;
}

// A document of segments, whose inline codes stand in their places by
// their markers (tSegmentReadingRuns).
bool SegmentDocument(const tcDocument* doc) { return doc && (doc->DocumentTypeIs(L"TMX") || doc->DocumentTypeIs(L"XLIFF")); }

}  // namespace

// The tests run from cheap to costly: text first, then the ways an element can be left out, then
// its style script, then the markers that replace it. Only after the last early return are things
// opened, so every Begin below meets its End. The depth limit bounds the recursion.
void tcExportFormatted::WriteElement(const tcNode* node, const tcStyle* style, int, int depth) {
  if (!node || depth > 256) return;
  if (node->IsClass(NODE_TEXTNODE) || node->IsClass(NODE_CDATA) || node->IsClass(NODE_ERROR)) {
    if (!m_Options.bIncludeTextNodes) return;
    // An error node can hold the text of a field, so it is checked against the fields hidden by
    // rights and does not show what the field itself would not.
    if (node->IsClass(NODE_ERROR) && tErrorTextHiddenAmong(node, m_Options.apHiddenByRights)) return;
    // Only real text nodes get an edit id; CDATA and error nodes are written without one and so
    // cannot be edited in a preview.
    const std::string id = node->IsClass(NODE_TEXTNODE) ? EditID('t', node, nullptr) : std::string();
    if (!id.empty()) m_pGen->EditValueBegin(id);
    WriteText(node, nullptr, static_cast<const tcText*>(node)->GetTextW());
    if (!id.empty()) m_pGen->EditValueEnd();
    return;
  }
  if (style && style->bHidden && !m_Options.bShowAll) return;
  // Depth 0 is the entry itself, which IncludeArticle has already judged; here only what lies
  // below it is tested.
  if (!SExportOptions::bShowMaskedEntries && depth > 0 && tIsMasked(node, m_pStyles)) return;
  for (const tcElement* e : m_Options.apExcludeElem)
    if (e == node->GetElement()) return;
  if (m_pCollapse)
    for (const tcNode* c : *m_pCollapse)
      if (c == node) return WriteElementCollapsed(node, style);
  tcStyle scratch, typed;
  style = Modified(node, nullptr, style, scratch);
  // Tested again because the script may have hidden the element by changing the copy. The test
  // before the script spares running it for a style that is hidden anyway, which also means that a
  // script cannot bring such an element back.
  if (style && style->bHidden && !m_Options.bShowAll) return;
  style = TypedHighlight(node, style, typed);
  // A segment's code shows by its marker, in place of the tool's code it
  // holds; shown all, the code shows as it is.
  tsSegmentRun code, codeEnd;
  const bool segment = !m_Options.bShowAll && SegmentDocument(m_pDoc);
  // The marker stands for the whole element: its style, attributes and children are not written.
  if (segment && tSegmentCodeMarker(node, code)) return m_pGen->CodeMarker(code.text, code.marker);
  // A TBX field's bpt and ept likewise (a page's edit may remove the code
  // with its marker); an output of the fields' data keeps the code's text.
  if (!m_Options.bShowAll && tTBXCodeMarker(node, code) && m_pGen->ShowsCodeMarkers() && tIsTermDocument(m_pDoc)) {
    const std::string editID = EditID('e', node, nullptr);
    if (!editID.empty()) m_pGen->EditElementBegin(editID, node->GetElementName());
    m_pGen->CodeMarker(code.text, code.marker);
    if (!editID.empty()) m_pGen->EditElementEnd(editID);
    return;
  }
  // A paired code has content of its own, so that is kept and framed by a marker on each side.
  // Both markers are written between BeginElement and EndElement and so take the element's style.
  const bool paired = segment && tSegmentPairedCodeEnds(node, code, codeEnd);
  bool refs = node->IsClass(NODE_REFERENCES);
  // A highlight of the whole element paints around it.
  const tsHighlight* h = FindNodeHighlight(node);
  // From outside to inside the nesting is highlight, edit element, style, code marker, content.
  // The end of the method closes them in exactly the reverse order, and a new wrapper has to be
  // added at the matching place on both sides.
  if (h) {
    Outs(h->style.sBeforeI);
    m_pGen->HighlightBegin(*h);
  }
  // The entry itself is not an element the page may remove.
  const std::string editID = node->IsClass(NODE_ENTRY) ? std::string() : EditID('e', node, nullptr);
  if (!editID.empty()) m_pGen->EditElementBegin(editID, node->GetElementName());
  BeginElement(node, style);
  if (paired) m_pGen->CodeMarker(code.text, code.marker);
  if (refs) WriteReferencesBegin(node);
  WriteContent(node, depth);
  if (refs) WriteReferencesEnd(node);
  if (paired) m_pGen->CodeMarker(codeEnd.text, codeEnd.marker);
  EndElement(node, style);
  if (!editID.empty()) m_pGen->EditElementEnd(editID);
  if (h) {
    m_pGen->HighlightEnd();
    Outs(h->style.sAfterI);
  }
}

// Builds the id by which a page edit finds its way back to the model; empty means not editable. In
// entry 102, attribute 3 of node 7 is "a102-7_3", the first child of node 7, if text, is
// "t102-7_0", and node 7 itself is "e102-7". A text is named by its parent and its position, so
// its id holds only while the children keep their order.
std::string tcExportFormatted::EditID(char kind, const tcNode* node, const tcAttribute* a) const {
  if (!m_pGen || !m_pGen->EditsInPreview() || !node) return std::string();
  const tcEntry* entry = tGetNodeEntry(node);
  if (!entry) return std::string();
  const unsigned e = entry->GetID();
  // The longest id has three numbers of up to eleven characters with a letter and two separators,
  // well under 64.
  char buf[64];
  switch (kind) {
    case 'a':
      if (!a) return std::string();
      std::snprintf(buf, sizeof buf, "a%u-%u_%u", e, node->GetID(), a->GetID());
      return buf;
    case 't': {
      const tcNode* parent = node->GetParent();
      if (!parent) return std::string();
      std::snprintf(buf, sizeof buf, "t%u-%u_%d", e, parent->GetID(), node->FindOurIndex());
      return buf;
    }
    default:
      std::snprintf(buf, sizeof buf, "e%u-%u", e, node->GetID());
      return buf;
  }
}

// What a cross-reference shows of its target.
std::wstring tEntryHeadwordText(const tcDocument* doc, const tcEntry* entry, const std::vector<tcAttribute*>& excluded) {
  if (!entry) return std::wstring();
  // Hidden from the user at work, or left out of this output (the fields a
  // reader other than the user at work may not see).
  const auto hidden = [doc, &excluded](const tcElement* e, const tcAttribute* a) {
    return tFieldHiddenFromUser(doc, e, a) || std::find(excluded.begin(), excluded.end(), a) != excluded.end();
  };
  // Asked only when the output leaves out extra fields. Otherwise it stays false, and an entry
  // that gives no text ends at the label for the user instead of at the bracketed id.
  const bool headwordHidden = !excluded.empty() && tHeadwordHiddenBy(entry, hidden);
  std::wstring text = headwordHidden ? std::wstring() : tHeadwordShownToUser(entry);
  if (!text.empty()) return text;
  // Each term field of the DTD is tried in turn, but only on the first node of its element type in
  // the entry. The first value that is neither hidden nor empty wins. Without a document the list
  // is empty and the loop does nothing.
  for (const tcAttributeDesc& d : doc ? tFindSpecialAttributes(doc->GetDTD(), SPECIAL_TERM_TERM)
                                      : std::vector<tcAttributeDesc>()) {
    const tcNode* term = tGetFirstNodeOfTypeInTree(const_cast<tcEntry*>(entry), d.element_id);
    const tcAttribute* a = term && term->GetElement() ? term->GetElement()->FindAttributeByID(d.attr_id) : nullptr;
    if (a && !hidden(term->GetElement(), a) && !(text = term->GetAttributeDisplayAsString(a)).empty()) return text;
  }
  // A target whose name he may not see at all: its id.
  if (headwordHidden) return L"(" + std::to_wstring(entry->GetID()) + L")";
  return tHeadwordLabelForUser(entry);
}

// An HTML page shows the targets of a cross-reference node, each as an
// entry link ("plov://L:<entry ID>/") when hyperlinks are on; the other
// outputs write only what the node holds.
void tcExportFormatted::WriteReferencesBegin(const tcNode* node) {
  // The cast asks whether the output is HTML, and holds for classes derived from the HTML
  // generator too.
  if (!node || !node->IsClass(NODE_REFERENCES) || !dynamic_cast<tcHTMLGenerator*>(m_pGen)) return;
  const tcReferences* refs = static_cast<const tcReferences*>(node);
  bool first = true;
  for (int i = 0; i < refs->GetNumRefEntries(); ++i) {
    const tcEntry* target = refs->GetRefEntry(i);
    // Missing targets are passed over before the separator is written, which is why a flag and not
    // the index decides on it: a gap, A, a gap, B comes out as "A, B".
    if (!target) continue;
    if (!first) Outs(L", ");
    first = false;
    // The tag goes out raw through WriteStr, the headword through Outs as text. The address holds
    // only a number, so nothing in it needs escaping.
    if (m_Options.bHyperlink) m_pGen->WriteStr("<a href=\"plov://L:" + std::to_string(target->GetID()) + "/\">");
    Outs(tEntryHeadwordText(m_pDoc, target, m_Options.apHiddenFromReader));
    if (m_Options.bHyperlink) m_pGen->WriteStr("</a>");
  }
}
void tcExportFormatted::WriteReferencesEnd(const tcNode*) {}

void tcExportFormatted::WriteChildElementsOfType(const tcNode* node, uint32_t elementID) {
  std::vector<const tcNode*> kids;
  for (const tcNode* c : node->GetChildren())
    if (c->IsElementNode() && c->GetElementTypeID() == elementID) kids.push_back(c);
  WriteChildGroup(kids, elementID);
}

// The style's group texts go around all the children and its between text separates them: for
// three children that is before, first, between, second, between, third, after. No children means
// no group texts either. The children must share one element type, as the element and style are
// looked up once for them all.
void tcExportFormatted::WriteChildGroup(const std::vector<const tcNode*>& kids, uint32_t elementID) {
  if (kids.empty()) return;
  const tcElement* e = kids[0]->GetElement();
  const tcStyle* style = m_pStyles ? m_pStyles->FindElementStyle((int32_t)elementID) : nullptr;
  BeginGroup(e, style);
  for (size_t i = 0; i < kids.size(); ++i) {
    if (i) InGroup(e, style);
    WriteElement(kids[i], style, 0, kids[i]->GetDepth());
  }
  EndGroup(e, style);
}

namespace {
// Where an output order of many items meets many children (a concept's
// language lines under the order of every language), the children by
// their element type and the types the order places, each made in one
// pass: an item then finds its children at once, not by a look through
// them all, and a child its place by a probe, not by a look through the
// items.
constexpr long long kGroupedChildren = 512;
// The lists keep document order, as the children are added in that order. The pointers are
// borrowed from the node and used only during one WriteContent call.
struct tsChildrenByType {
  std::unordered_map<uint32_t, std::vector<const tcNode*>> byType;
  std::unordered_set<int32_t> placed;
};
}  // namespace

// Without an output order everything the node has is offered for writing. With one, only what the
// order lists is written, in its sequence; a child element it does not place appears only if the
// order has a text item.
void tcExportFormatted::WriteContent(const tcNode* node, int depth) {
  const tcElement* e = node->GetElement();
  const tcElementOrderItems* order =
      m_pStyles ? m_pStyles->GetOrder().GetOrderElement((int32_t)node->GetElementTypeID()) : nullptr;
  if (!order) {
    // No output order: attributes in structure order, then the children in document order.
    // Bookkeeping values only where a style was set up for them.
    for (int i = 0; e && i < e->GetNumAttributes(); ++i) {
      const tcAttribute* a = e->GetAttribute(i);
      if (tIsBookkeepingAttribute(a) &&
          !(m_pStyles && m_pStyles->FindAttributeStyle((int32_t)e->GetID(), (int32_t)a->GetID())))
        continue;
      WriteAttribute(node, a);
    }
    for (const tcNode* c : node->GetChildren()) {
      const tcStyle* cs = m_pStyles ? m_pStyles->FindElementStyle((int32_t)c->GetElementTypeID()) : nullptr;
      WriteElement(c, c->IsElementNode() ? cs : nullptr, 0, depth + 1);
    }
    return;
  }
  std::unique_ptr<tsChildrenByType> grouped;
  // 16 items with 32 children make 512 and still take the direct way, 20 items with 30 children
  // make 600 and are grouped. The widening before the multiplication keeps large counts from
  // overflowing. Both ways must give the same output.
  if ((long long)order->GetNumOrderItems() * node->GetNumChildren() > kGroupedChildren) {
    grouped = std::make_unique<tsChildrenByType>();
    for (const tcNode* c : node->GetChildren())
      if (c->IsElementNode()) grouped->byType[c->GetElementTypeID()].push_back(c);
    // Invisible items count as placed too, so a child type that the order hides does not come back
    // among the unplaced children of the text item.
    for (int i = 0; i < order->GetNumOrderItems(); ++i) {
      const tcOrderItem* it = order->GetOrderItem(i);
      if (it->GetType() == ORDER_ELEMENT) grouped->placed.insert(static_cast<const tcOrderElement*>(it)->GetElementID());
    }
  }
  for (int i = 0; i < order->GetNumOrderItems(); ++i) {
    const tcOrderItem* it = order->GetOrderItem(i);
    // A hidden item is skipped whole, before its children are looked at, unless everything is to
    // be shown.
    if (!it->IsVisible() && !m_Options.bShowAll) continue;
    switch (it->GetType()) {
      case ORDER_ATTRIBUTE:
        if (e)
          WriteAttribute(node,
                         e->FindAttributeByID((uint32_t) static_cast<const tcOrderAttribute*>(it)->GetAttributeID()));
        break;
      case ORDER_ELEMENT: {
        const uint32_t type = (uint32_t) static_cast<const tcOrderElement*>(it)->GetElementID();
        if (!grouped) {
          WriteChildElementsOfType(node, type);
          break;
        }
        const auto kids = grouped->byType.find(type);
        if (kids != grouped->byType.end()) WriteChildGroup(kids->second, type);
        break;
      }
      case ORDER_PCDATA:
        // Text, and the child elements the order does not place, in document order.
        for (const tcNode* c : node->GetChildren()) {
          if (c->IsElementNode() && (grouped ? grouped->placed.count((int32_t)c->GetElementTypeID()) > 0
                                             : order->FindIndexElement((int32_t)c->GetElementTypeID()) >= 0))
            continue;
          const tcStyle* cs = m_pStyles ? m_pStyles->FindElementStyle((int32_t)c->GetElementTypeID()) : nullptr;
          WriteElement(c, c->IsElementNode() ? cs : nullptr, 0, depth + 1);
        }
        break;
    }
  }
}

std::wstring tcExportFormatted::AttributeText(const tcNode* node, const tcAttribute* a) const {
  const tcStyleAttribute* st =
      m_pStyles ? m_pStyles->FindAttributeStyle((int32_t)node->GetElementTypeID(), (int32_t)a->GetID()) : nullptr;
  // An automatic number is worked out from the styles only when the attribute's style defines one;
  // otherwise the stored value is returned further down.
  if (a->GetDefType() == ATTRDEF_AUTONUMBER && st && !st->aAutoNumber.empty())
    return tGetAutoNumbersString(node, m_pStyles, false);
  if (a->IsList() && a->GetList()) {
    const tcAttrList* l = a->GetList();
    // The export options can map a list to another label set, so the same stored ids may come out
    // with different wording.
    const tcLabelSet* ls = l->GetLabelSet(m_Options.LSMap.Get((int32_t)l->GetID()));
    std::wstring sep = st && !st->sBetween.empty() ? st->sBetween : std::wstring(L", ");
    std::wstring out;
    for (uint32_t id : node->GetAttributeListIDs(a)) {
      std::wstring t = ls ? ls->GetLabel(id) : std::wstring();
      // A missing or empty label falls back to the list item's own text. An id that gives neither
      // is skipped before the separator, so "noun", nothing, "verb" becomes "noun, verb".
      if (t.empty())
        for (const tcListItem& item : l->GetItems())
          if (item.nID == id) t = item.sText;
      if (t.empty()) continue;
      if (!out.empty()) out += sep;
      out += t;
    }
    return out;
  }
  if (a->GetDefType() == ATTRDEF_DATECREATED || a->GetDefType() == ATTRDEF_DATECHANGED)
    return tFormatStampTime(node->GetAttributeS(a));
  return node->GetAttributeS(a);
}

namespace {
// XML's own attributes are no field's text: "xml:space", the namespace
// declarations, and an "xml:lang" that says again the language the node
// stands in already (a context in its language set's language).
bool IsXMLMachinery(const tcNode* node, const tcAttribute* a) {
  if (tIsXMLMachineryAttribute(a)) return true;
  if (a->GetName() != L"xml:lang") return false;
  // The language is compared with what the parent stands in: below a "de" parent, "de" is left out
  // and "fr" is shown. Where the parent has no language, or there is no parent, the attribute
  // stays.
  const tcNode* parent = node->GetParent();
  return parent && !tGetInheritedXMLLang(parent).empty() && tGetInheritedXMLLang(parent) == node->GetAttributeS(a);
}
}  // namespace

// Null is accepted because an output order may name an attribute that the element does not have.
// Showing all lifts the machinery test and the hidden style, but never the list of excluded
// attributes.
void tcExportFormatted::WriteAttribute(const tcNode* node, const tcAttribute* a) {
  if (!a || !node->HasAttribute(a)) return;
  if ((tIsKeptFileAttribute(a) || IsXMLMachinery(node, a)) && !m_Options.bShowAll) return;
  for (const tcAttribute* x : m_Options.apExclude)
    if (x == a) return;
  const tcStyle* style =
      m_pStyles ? m_pStyles->FindAttributeStyle((int32_t)node->GetElementTypeID(), (int32_t)a->GetID()) : nullptr;
  tcStyle scratch;
  style = Modified(node, a, style, scratch);
  if (style && style->bHidden && !m_Options.bShowAll) return;
  // A content override replaces the value only where the attribute is present, as nodes without it
  // have left above. It is read after the script has run, so a script can set it.
  std::wstring value = style && style->HasContentOverride() ? style->GetContentOverride() : AttributeText(node, a);
  // Leaving before the style begins keeps an empty value from putting its surrounding texts into
  // the output.
  if (value.empty()) return;
  BeginAttribute(node, a, style);
  // A value that a style rewrites is not the stored one: not editable.
  const std::string editID =
      style && style->HasContentOverride() ? std::string() : EditID('a', node, a);
  if (!editID.empty()) m_pGen->EditValueBegin(editID);
  WriteAttributeValue(node, a, value);
  if (!editID.empty()) m_pGen->EditValueEnd();
  EndAttribute(node, a, style);
}

void tcExportFormatted::WriteAttributeValue(const tcNode* node, const tcAttribute* a, const std::wstring& value) {
  WriteText(node, a, value);
}

// The direction is set around the whole value, highlights included. The attribute's flag decides
// first; without it the first letter of the text does.
void tcExportFormatted::WriteText(const tcNode* node, const tcAttribute* a, const std::wstring& s) {
  const bool rtl = m_pGen && !s.empty() && ((a && a->TestFlag(ATTRFLAG_RTL)) || tFirstLetterDirection(s) > 0);
  if (rtl) m_pGen->RightToLeftValueBegin();
  WriteTextPieces(node, a, s);
  if (rtl) m_pGen->RightToLeftValueEnd();
}

void tcExportFormatted::WriteTextPieces(const tcNode* node, const tcAttribute* a, const std::wstring& s) {
  if (!m_pHighlights) return Outs(s);
  // Every highlight of this text, as ranges; a negative start marks the
  // whole text, a negative length runs to the end. Ranges that overlap one
  // painted before them are left out.
  struct tsRange {
    size_t start, len;
    const tsHighlight* h;
  };
  std::vector<tsRange> ranges;
  for (const tsHighlight& x : *m_pHighlights) {
    if (x.pNode != node || x.pAttr != a) continue;
    // Start and length are cut to the text, so a highlight made for a longer text cannot reach
    // past its end: in ten characters, start 8 with length 5 becomes start 8 with length 2.
    const size_t start = x.nStart < 0 ? 0 : std::min((size_t)x.nStart, s.size());
    const size_t len = x.nStart < 0 || x.nLength < 0 ? s.size() - start : std::min((size_t)x.nLength, s.size() - start);
    ranges.push_back({start, len, &x});
  }
  if (ranges.empty()) return Outs(s);
  // The painting loop moves only forward and needs the starts in order. The sort is stable, so of
  // two highlights with the same start the one earlier in the list comes first.
  std::stable_sort(ranges.begin(), ranges.end(), [](const tsRange& l, const tsRange& r) { return l.start < r.start; });
  size_t pos = 0;
  bool first = true;
  for (const tsRange& r : ranges) {
    // With "abcdef" and highlights at 1 and 2, each two long, "a" is written plain, "bc" painted,
    // the second is left out since it starts before position 3, and "def" follows plain.
    if (!first && r.start < pos) continue;
    first = false;
    Outs(s.substr(pos, r.start - pos));
    Outs(r.h->style.sBeforeI);
    m_pGen->HighlightBegin(*r.h);
    Outs(s.substr(r.start, r.len));
    m_pGen->HighlightEnd();
    Outs(r.h->style.sAfterI);
    pos = r.start + r.len;
  }
  Outs(s.substr(pos));
}

// A highlight without an attribute can mean an element or a text node. Text nodes never come here,
// as WriteElement returns for them earlier; theirs are matched by WriteTextPieces.
const tsHighlight* tcExportFormatted::FindNodeHighlight(const tcNode* node) const {
  if (!m_pHighlights) return nullptr;
  for (const tsHighlight& x : *m_pHighlights)
    if (x.pNode == node && !x.pAttr) return &x;
  return nullptr;
}

// A negative section means all of them, otherwise the index of one. This only fills the generator,
// and nothing reaches the file or stream until Done.
bool tcExportFormatted::Export(int section) {
  if (!m_pDoc || !m_pGen) return false;
  // The page's title: the document's, else its dictionary's name, else the
  // name of the file written.
  std::wstring title = m_pDoc->GetName();
  if (title.empty() && m_pDoc->GetDictionary()) title = m_pDoc->GetDictionary()->GetName();
  if (title.empty()) title = m_sFileTitle;
  // Right to left when every section written is; each says its own.
  bool allRightToLeft = m_pDoc->GetNumSections() > 0;
  // Only the sections being written count, and one that runs left to right is enough to make the
  // page so. A document without sections starts out as false.
  for (int s = 0; s < m_pDoc->GetNumSections(); ++s)
    if (section < 0 || s == section) allRightToLeft = allRightToLeft && tSectionIsRightToLeft(m_pDoc, m_pDoc->GetSection(s));
  m_pGen->Header(title, allRightToLeft);
  for (int s = 0; s < m_pDoc->GetNumSections(); ++s) {
    if (section >= 0 && s != section) continue;
    WriteLanguage(s);
    const tcLanguage* sec = m_pDoc->GetSection(s);
    m_pGen->SectionBegin(tSectionIsRightToLeft(m_pDoc, sec));
    for (int i = 0; i < sec->GetNumEntries(); ++i) WriteArticle(sec->GetEntry(i));
    m_pGen->SectionEnd();
  }
  m_pGen->Footer();
  return true;
}

// ---- exporters ----

namespace {

// Owns a generator for callers that pass none to Init; one passed in goes first. As the exporter
// holds its generator, the output can be read for as long as the exporter lives.
class tcOwningExporter : public tcExportFormatted {
 public:
  explicit tcOwningExporter(tcOutputGenerator* g) : m_pOwnGen(g) {}
  bool Init(tcDocument* doc, wxOutputStream* out, const SExportOptions& options, tcOutputGenerator* gen) override {
    return tcExportFormatted::Init(doc, out, options, gen ? gen : m_pOwnGen.get());
  }
  bool Init(tcDocument* doc, const std::wstring& path, const SExportOptions& options, tcOutputGenerator* gen) override {
    return tcExportFormatted::Init(doc, path, options, gen ? gen : m_pOwnGen.get());
  }
  std::unique_ptr<tcOutputGenerator> m_pOwnGen;
};

// exporter null: the plain one. folder, when given: path is name inside it,
// written by the folder walk. error, when given, gets why the file was not
// written (the write's reason), empty where it was.
bool ExportWith(tcOutputGenerator* gen, tcDocument* doc, const std::wstring& path, int section,
                const SExportOptions& options, std::wstring* linksLeft, tcExportFormatted* exporter = nullptr,
                const std::wstring* folder = nullptr, std::wstring* error = nullptr) {
  if (linksLeft) linksLeft->clear();
  if (error) error->clear();
  // Generator and exporter are taken over at once, so an early return frees both. The exporter is
  // declared second and therefore destroyed first, while the generator it points to still exists.
  std::unique_ptr<tcOutputGenerator> g(gen);
  std::unique_ptr<tcExportFormatted> x(exporter ? exporter : new tcExportFormatted);
  // Even with a folder the full path goes to Init, which takes the title from it and keeps it for
  // the log. KeepInside has to follow, because Init clears the folder and name.
  if (!x->Init(doc, folder ? tPathCombine(*folder, path) : path, options, g.get())) return false;
  if (folder) x->KeepInside(*folder, path);
  bool ok = x->Export(section);
  // Done stands first in the expression so that it runs whatever Export returned.
  ok = x->Done() && ok;
  if (linksLeft) *linksLeft = x->GetLinksLeft();
  if (error) *error = x->GetWriteError();
  return ok;
}

// Writes one line for each entry, with no use of the filters in IncludeArticle, so masked and
// incomplete entries are listed as well.
bool WriteLines(tcDocument* doc, const std::wstring& path, int section, bool withID, std::wstring* linksLeft,
                std::wstring* error) {
  if (linksLeft) linksLeft->clear();
  if (!doc) return false;
  std::string out;
  for (int s = 0; s < doc->GetNumSections(); ++s) {
    if (section >= 0 && s != section) continue;
    const tcLanguage* sec = doc->GetSection(s);
    for (int i = 0; i < sec->GetNumEntries(); ++i) {
      const tcEntry* e = sec->GetEntry(i);
      std::wstring sign = e->GetLemmaSignL();
      // Line breaks and tabs separate lines and columns in this output, so those inside a headword
      // become spaces: "ab", tab, "cd" with id 102 is written as "ab cd", tab, "102".
      for (wchar_t& c : sign)
        if (c == L'\n' || c == L'\r' || c == L'\t') c = L' ';
      out += tToUTF8(sign);
      if (withID) out += "\t" + std::to_string(e->GetID());
      out += "\n";
    }
  }
  std::wstring why;  // the caller reports a failure
  const bool ok = tWriteFileAtomically(path, out, why, -1, linksLeft);
  if (!ok && error) *error = why;
  return ok;
}

}  // namespace

// The exporter takes over the generator. The caller owns the exporter and gives it back through
// tDelExporter.
tcExportFormatted* tAllocGeneratorExporter(tcOutputGenerator* gen) { return gen ? new tcOwningExporter(gen) : nullptr; }

// The registry is asked first even for id 0, so an exporter registered under 0 takes the place of
// the built-in HTML one. Any other unknown id gives null.
tcExportFormatted* tAllocExporter(int id) {
  if (tcExportFormatted* x = tcFormattedExporterRegistry::AllocateFormattedExporter(id)) return x;
  return id == 0 ? tAllocGeneratorExporter(new tcHTMLGenerator) : nullptr;
}

// A setting that names no known exporter falls back to id 0, so the result is never null.
tcExportFormatted* tAllocCurrentSelectedExporter() {
  tcExportFormatted* x = tAllocExporter(tApp()->Switches().nFormattedExporter);
  return x ? x : tAllocExporter(0);
}

void tDelExporter(tcExportFormatted* e) { delete e; }

// Neither stream nor path is set, so Done is not needed and the text is read straight from the
// generator. An entry that the default options filter out gives an empty string.
std::wstring tEntryToFormattedText(tcDocument* doc, const tcEntry* entry) {
  tcTextGenerator g;
  tcExportFormatted x;
  if (!x.Init(doc, (wxOutputStream*)nullptr, SExportOptions(), &g)) return std::wstring();
  x.WriteArticle(entry);
  std::wstring s = tFromUTF8(g.GetOutput());
  while (!s.empty() && (s.back() == L'\n' || s.back() == L' ')) s.pop_back();
  return s;
}

// The highlights are only borrowed for the call, and null means none.
std::string tEntryToHTML(tcDocument* doc, const tcEntry* entry, std::vector<tsHighlight>* highlights) {
  tcHTMLGenerator g;
  tcExportFormatted x;
  if (!x.Init(doc, (wxOutputStream*)nullptr, SExportOptions(), &g)) return std::string();
  x.SetHighlights(highlights);
  x.WriteArticle(entry);
  return g.GetOutput();
}

// The selected exporter decides the layout, but it is given the new HTML generator, which goes
// before any generator the exporter owns.
bool Export_HTML(tcDocument* doc, const std::wstring& path, int section, const SExportOptions& options,
                 std::wstring* linksLeft) {
  // A web page has the layout the previews have (columns, termbase).
  return ExportWith(new tcHTMLGenerator, doc, path, section, options, linksLeft, tAllocCurrentSelectedExporter());
}
bool Export_RTF(tcDocument* doc, const std::wstring& path, int section, const SExportOptions& options,
                std::wstring* linksLeft) {
  return ExportWith(new tcRTFGenerator, doc, path, section, options, linksLeft);
}
bool Export_Text(tcDocument* doc, const std::wstring& path, int section, const SExportOptions& options,
                 std::wstring* linksLeft) {
  return ExportWith(new tcTextGenerator, doc, path, section, options, linksLeft);
}
// The name is relative to the folder and the two are kept apart down to the write, unlike in
// Export_HTML, which takes one full path.
bool Export_HTMLInFolder(tcDocument* doc, const std::wstring& folder, const std::wstring& name, int section,
                         const SExportOptions& options, std::wstring* linksLeft, std::wstring* error) {
  return ExportWith(new tcHTMLGenerator, doc, name, section, options, linksLeft, tAllocCurrentSelectedExporter(),
                    &folder, error);
}
bool Export_TextInFolder(tcDocument* doc, const std::wstring& folder, const std::wstring& name, int section,
                         const SExportOptions& options, std::wstring* linksLeft, std::wstring* error) {
  return ExportWith(new tcTextGenerator, doc, name, section, options, linksLeft, nullptr, &folder, error);
}
namespace {
// The section's index in doc (-1 for every section), or -2 when it is not
// one of doc's sections.
int TestSectionIndex(tcDocument* doc, tcLanguage* section) {
  if (!section) return -1;
  for (int i = 0; i < doc->GetNumSections(); ++i)
    if (doc->GetSection(i) == section) return i;
  return -2;
}
}  // namespace

int Test_ExportXML(tcDocument* doc, const std::wstring& path) {
  if (!doc) return -1;
  std::wstring error;
  if (tExportOwnXML(*doc, path, error)) return 0;
  kwLog(L"Test_ExportXML: %ls", error.c_str());
  return -1;
}
int Test_ExportHTML(tcDocument* doc, tcLanguage* section, const std::wstring& path) {
  // A null document gets the same -2 as a section from elsewhere, so the one test below covers
  // both and Export_HTML is not called.
  const int index = doc ? TestSectionIndex(doc, section) : -2;
  return index >= -1 && Export_HTML(doc, path, index) ? 0 : -1;
}
int Test_ExportRTF(tcDocument* doc, tcLanguage* section, const std::wstring& path) {
  const int index = doc ? TestSectionIndex(doc, section) : -2;
  return index >= -1 && Export_RTF(doc, path, index) ? 0 : -1;
}

bool Export_LemmaSigns(tcDocument* doc, const std::wstring& path, int section, std::wstring* linksLeft,
                       std::wstring* error) {
  return WriteLines(doc, path, section, false, linksLeft, error);
}
bool Export_Index(tcDocument* doc, const std::wstring& path, int section, std::wstring* linksLeft,
                  std::wstring* error) {
  return WriteLines(doc, path, section, true, linksLeft, error);
}

// Must run before Init, which takes its own copy of the options. The first list leaves the fields
// out of WriteAttribute, the second hides error nodes that hold their text. Each list is searched
// before adding, so a field the caller had already excluded still gets into the second, and a
// repeated call adds nothing.
void tLeaveOutHiddenFields(SExportOptions& options, const tcDocument* doc) {
  for (const tcAttribute* a : tFieldsHiddenFromUser(doc)) {
    if (std::find(options.apExclude.begin(), options.apExclude.end(), a) == options.apExclude.end())
      options.apExclude.push_back(const_cast<tcAttribute*>(a));
    if (std::find(options.apHiddenByRights.begin(), options.apHiddenByRights.end(), a) == options.apHiddenByRights.end())
      options.apHiddenByRights.push_back(a);
  }
}
