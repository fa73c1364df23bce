#include "preview/PreviewPage.h"

#include "common/CommandRegistry.h"

#include "common/DataImages.h"
#include "common/HtmlPages.h"
#include "common/Modify.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <set>

#include <wx/filename.h>
#include <wx/datetime.h>
#include <wx/stopwatch.h>

#include "common/DocumentHelpers.h"
#include "common/Privileges.h"
#include "common/EntryList.h"
#include "common/EntrySets.h"
#include "common/DuplicateIDs.h"
#include "common/PageHeader.h"
#include "common/RequestLoad.h"
#include "common/StyleLookups.h"
#include "common/TextUtils.h"
#include "common/ValuePatterns.h"
#include "fendcore/app/CoreSwitches.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/TextFile.h"
#include "fendcore/dtd/Bookkeeping.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/model/Checkout.h"
#include "fendcore/io/IO.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/misc/Snapshots.h"
#include "preview/PreviewToolbars.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/Query.h"
#include "fendcore/render/Render.h"
#include "fendcore/render/ResultsHTML.h"
#include "fendcore/sort/SortedEntry.h"
#include "fendcore/styles/Colours.h"
#include "fendcore/styles/Styles.h"
#include "common/ParserMatches.h"
#include "fendcore/docstyles/StylesDoc.h"
#include "preview/EntryErrors.h"
#include "export/EntryXMLView.h"
#include "fendcore/base/Files.h"
#include "preview/Format.h"
#include "preview/PreviewWidgets.h"
#include "preview/PreviewHighlights.h"
#include "fendcore/search/Highlight.h"
#include "statistics/StatisticsView.h"
#include "fendcore/app/AppContext.h"
#include "fendcore/io/SharedStorage.h"

namespace {

using loc::Tr;

std::string Fmt(const char* fmt, ...) {
  char buf[2048];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}

std::string Esc8(const std::wstring& s) { return tToUTF8(tEscapeHTML(s)); }

bool IsRTL(const tcNode* windowNode) { return windowNode && (windowNode->GetAttributeIByID(2) & LANG_RTL) != 0; }

int SectionIndex(const tcNode* n) {
  int i = n ? n->FindOurIndex() : 0;
  return i < 0 ? 0 : i;
}

// A style sheet of the data folder as an inline style block; a missing
// file adds nothing (not even a link that can't load).
void InlineStylesheet(const std::wstring& path, std::vector<std::string>& head) {
  if (tFileExists(path)) tHTMLInlineStylesheet(path, head);
}

// The page's own controls carry this class: a printed page holds the
// entries alone, without the toolbars, the header's links and switches, the
// status markers or the real-time check's box.
const char* const kScreenOnly = "preview-controls";
const char* const kPrintStyle =
    "<style>@media print { .preview-controls, .waypoint-toolbar, td.EntryStatus { display: none !important; } }</style>";

const char* kNoticeStyle =
    "<p align=center style=\"font-size:1.2em;font-weight:bold;box-shadow:0.2em 0.2em 0.4em "
    "#808080;background-color:#ad8d6b;color:white;padding:3px;border:%s\">%s</p>";
const char* kWarningStyle =
    "<p align=center style=\"font-style:italic;font-size:0.9em;border:1px dotted "
    "white;background-color:#603030;color:white;padding:0.3em;margin:0.3em;\">%s</p>";
const char* kSegmentBox =
    "<div style=\"padding:0.2em; border:1px dotted grey;box-shadow:0.1em 0.1em 0.3em #808080;margin:0.5em 0.3em "
    "0.5em 0.3em;\">";

std::wstring Slashes(std::wstring s) {
  std::replace(s.begin(), s.end(), L'\\', L'/');
  return s;
}

void Notices(const tsPreviewContext& ctx, std::string& page) {
  if (tiSharedStorage* shared = ctx.multiUser ? tSharedStorage(ctx.io) : nullptr; shared && shared->CheckDocLock())
    page += Fmt(kNoticeStyle, "3px solid red", Esc8(Tr("PREVIEW_NOTICE_DATABASE_LOCK")).c_str());
  if (tApp()->Switches().bAdminNoUpdateTimestamps)
    page += Fmt(kNoticeStyle, "1px solid red", Esc8(Tr("PREVIEW_NOTICE_NO_UPDATE_TIMESTAMPS")).c_str());
  if (tsSuperuserSettings::EditEventsSuspended())
    page += Fmt(kNoticeStyle, "1px solid red", Esc8(Tr("PREVIEW_NOTICE_EDIT_EVENTS_SUSPENDED")).c_str());
  if (ctx.io && !ctx.backupsFolder.empty()) {
    const std::wstring ds = Slashes(ctx.io->GetDatasource());
    if (ds.rfind(Slashes(ctx.backupsFolder), 0) == 0)
      page += Fmt(kWarningStyle, Esc8(Tr("PREVIEW_WARNING_IN_BACKUPS_FOLDER")).c_str());
  }
  if (ctx.doc && ctx.doc->GetNumStyleSets() == 0)
    page += Fmt(kWarningStyle, Esc8(Tr("PREVIEW_WARNING_NO_STYLE_SET")).c_str());
}

void ServerStatus(const tsPreviewContext& ctx, std::string& page) {
  if (ctx.serverStatus.empty()) return;
  page += "<div><b>Server Status:</b><br>";
  for (const auto& kv : ctx.serverStatus) page += Esc8(kv.first) + ":" + Esc8(kv.second) + "<br>";
  page += "</div>";
}

// The stress tester's line: entries, time, data source and memory; and a
// warning when the working set passes 1600 MB.
void Diagnostics(const tsPreviewContext& ctx, std::string& page) {
  if (!ctx.stressTesting) return;
  page += "<div align=left style=\"font-family:verdana,tahoma,arial;font-size:0.8em;margin:0;background-color:"
          "black;color:white;padding:2px\">";
  const int entries = ctx.windowNode ? static_cast<int>(ctx.windowNode->GetNumChildren()) : 0;
  const wxDateTime now = wxDateTime::Now();
  page += Fmt("Entries=%d", entries) + " " + now.FormatISODate().ToStdString() + " " +
          now.FormatISOTime().ToStdString();
  if (ctx.io) {
    const std::wstring ds = ctx.io->GetDatasource();
    page += " Datasource=\"" + (ds.empty() ? std::string("-") : Esc8(ds)) + "\"";
  }
  tsProcessMemory mem;
  const bool haveMem = ctx.memoryInfo && ctx.memoryInfo(mem);
  const uint64_t mb = 1048576;
  if (haveMem)
    page += Fmt("<br>Mem: Working set: %d (peak %d) / Pagefile use: %d (peak %d) MB",
                static_cast<int>(mem.workingSet / mb), static_cast<int>(mem.peakWorkingSet / mb),
                static_cast<int>(mem.pagefileUsage / mb), static_cast<int>(mem.peakPagefileUsage / mb));
  page += "</div>";
  if (haveMem && mem.workingSet > 1677721600ull)
    page += "<div align=center style=\"margin:0;font-size:0.8em;border:1px dotted red;background-color:#800000;"
            "color:white;padding:4px\">[WARNING: Application memory usage high]<br>Working set size: " +
            tToUTF8(tCommafyIntC(mem.workingSet)) + "<br>Peak working set: " +
            tToUTF8(tCommafyIntC(mem.peakWorkingSet)) + "<br>Page file usage: " +
            tToUTF8(tCommafyIntC(mem.pagefileUsage)) + "<br>Peak page file usage: " +
            tToUTF8(tCommafyIntC(mem.peakPagefileUsage)) + "</div>";
}

// The lines of a unit, the find dialog's matches in them marked.
void SegmentLines(std::string& page, const std::vector<tsLineInfo>& lines) {
  page += kSegmentBox;
  std::wstring rows;
  tcResultsHTMLGenerator::GenerateLines(rows, -1, lines, &tFindHighlights());
  page += tToUTF8(rows);
  page += "</div>";
}

tsLineInfo Line(const std::wstring& text, const std::wstring& second) {
  tsLineInfo l;
  l.sText = text;
  l.sLang = second;
  return l;
}

// The node itself or its nearest ancestor of that element name (a row of a
// TMX or XLIFF document stands for a segment or source inside its unit).
tcNode* EnclosingNamed(tcNode* n, const wchar_t* name) {
  for (tcNode* p = n; p; p = p->GetParent())
    if (p->GetElement() && p->GetElementName() == name) return p;
  return nullptr;
}

bool IsXLIFFFile(const tcNode* n) { return n && n->GetElement() && n->GetElementName() == L"file"; }

// An XLIFF file's row: the file's name and attributes, then what its header
// says (the tools that made it, its notes).
void XLIFFFileHeading(const tcNode* file, std::string& page) {
  std::wstring name = file->GetAttributeSByName(L"original");
  page += "<p style=\"font-weight:bold;margin:0.5em 0.3em 0 0.3em\">" +
          Esc8(loc::TrFill("PREVIEW_XLIFF_FILE", {name.empty() ? Tr("PREVIEW_XLIFF_FILE_NO_NAME") : name})) + "</p>";
  std::vector<tsLineInfo> lines;
  // An attribute of a header element is named after its element unless its
  // name says so already ("tool-id" of "tool", "note-from" of "note").
  auto attributes = [&lines](const tcNode* n, const std::wstring& element) {
    const tcElement* e = n->GetElement();
    for (int k = 0; e && k < e->GetNumAttributes(); ++k) {
      tcAttribute* a = e->GetAttribute(k);
      if (!n->HasAttribute(a) || tIsXMLMachineryAttribute(a)) continue;
      const std::wstring& name = a->GetName();
      const bool named = element.empty() || name.compare(0, element.size(), element) == 0;
      lines.push_back(Line(n->GetAttributeDisplayAsString(a, L","), named ? name : element + L"-" + name));
    }
  };
  attributes(file, L"");
  for (const tcNode* c : file->GetChildren()) {
    if (!c->GetElement() || c->GetElementName() != L"header") continue;
    for (const tcNode* h : c->GetChildren()) {
      if (!h->GetElement()) continue;
      attributes(h, h->GetElementName());
      const tsLineInfo line = tSegmentLine(h, h->GetElementName());
      if (!line.sText.empty()) lines.push_back(line);
    }
  }
  SegmentLines(page, lines);
}

void XLIFFSegments(const tsPreviewContext& ctx, std::string& page) {
  auto unit = [&](tcNode* n) {
    // XLIFF 1.2's unit, or a segment of an XLIFF 2 unit, whose notes are
    // the unit's.
    tcNode* u = EnclosingNamed(n, L"trans-unit");
    if (!u) u = EnclosingNamed(n, L"segment");
    // A node of an XLIFF 2 unit beside its segments (a note) is shown with
    // the unit's first segment.
    if (tcNode* whole = u ? nullptr : EnclosingNamed(n, L"unit"))
      for (tcNode* c : whole->GetChildren())
        if (!u && c->GetElement() && c->GetElementName() == L"segment") u = c;
    if (!u) u = n;
    const std::vector<tsLineInfo> lines = tUnitLines(ctx.doc, u);
    SegmentLines(page, lines);
  };
  // A file's row shows the file, then the first units it holds.
  const bool fileRow = IsXLIFFFile(ctx.selectedNode);
  if (fileRow)
    XLIFFFileHeading(ctx.selectedNode, page);
  else
    unit(ctx.selectedNode);
  if (ctx.sw.previewSelectedOnly || !ctx.rows) return;
  int count = 1;
  for (int i = ctx.currentRow + 1; i < ctx.rows->GetNum() && count < 10; ++i) {
    tcNode* n = ctx.rows->GetSortedEntry(i);
    if (!n) continue;
    if (IsXLIFFFile(n) && fileRow) break;
    if (!IsXLIFFFile(n)) unit(n);
    ++count;
  }
}

void TMXUnit(const tsPreviewContext& ctx, std::string& page) {
  const tcDTD* dtd = ctx.doc->GetDTD();
  tcElement* tuv = dtd->FindElementByName(L"tuv");
  tcElement* seg = dtd->FindElementByName(L"seg");
  if (!tuv || !seg) {
    page += kSegmentBox;
    page += Esc8(Tr("PREVIEW_TMX_NO_TUV_OR_SEG")) + "</div>";
    return;
  }
  // The whole unit: every language's segment and the unit's notes.
  tcNode* unit = EnclosingNamed(ctx.selectedNode, L"tu");
  if (!unit) unit = ctx.selectedNode;
  const std::vector<tsLineInfo> lines = tUnitLines(ctx.doc, unit);
  SegmentLines(page, lines);
}

// The entry holds the node of the find dialog's current match.
bool ContainsFirstFindHighlight(const tcEntry* e) {
  if (!e || tFindHighlights().empty() || !tFindHighlights().front().pNode) return false;
  const tcNode* node = tFindHighlights().front().pNode;
  return node == e || e->FindDescendant(node) != nullptr;
}

// The highlights of an entry about to be written: its own, then (for any
// entry) the find dialog's matches; the exporter paints those of the
// entry it writes.
void CollectHighlights(const tsPreviewContext& ctx, tcEntry* e, std::vector<tsHighlight>& list) {
  list.clear();
  tAddPreviewHighlights(ctx, e, list);
  list.insert(list.end(), tFindHighlights().begin(), tFindHighlights().end());
}

// The opening of the notice that stands for an entry hidden by the style
// set's mask, linking to the entry (the caller closes the div).
std::string MaskedNotice(const tcEntry* e) {
  return Fmt("<div style=\"border:1px dotted #808080;\"><a style=\"color:#808080;font-size:0.9em;"
             "text-decoration:none;\" href=\"plov://L:%u/\"><b>",
             e->GetID()) +
         Esc8(tHeadwordLabelForUser(e)) + "</b> <i>" + Esc8(Tr("PREVIEW_MASKED_ENTRY")) + "</i></a>";
}

// The opening and closing of a widget's wrapper element; nothing without widgets.
std::string WrapOpen(const tsPreviewContext& ctx, const std::string& id) {
  return ctx.widgets ? tPreviewWidgetWrapper(id) : std::string();
}
const char* WrapClose(const tsPreviewContext& ctx) { return ctx.widgets ? "</div>" : ""; }

void StatusCell(const tsPreviewContext& ctx, tcOutputGenerator& out, const tcEntry* e, bool main,
                const std::string& statusID) {
  std::string markers;
  tGetEntryStatusHTML(ctx, markers, e, main);
  const int width = main && ctx.multiUser ? 23 : 8;
  std::string style;
  if (ctx.tags && ctx.tags->IsTagged(e)) style += "border-left:2px solid red;border-top:1px solid red;padding-left:1px;";
  if (ContainsFirstFindHighlight(e))
    style += "border-right:1px solid blue;border-bottom:1px solid blue;padding-right:1px;";
  style += "font-size:0.8em;min-width:" + std::to_string(width) + "px;";
  out.WriteStr(Fmt("<td width=%d class=\"EntryStatus\" align=middle style=\"%s\">", width, style.c_str()));
  out.WriteStr(WrapOpen(ctx, statusID));
  out.WriteStr(markers.empty() ? "&nbsp;" : markers);
  out.WriteStr(WrapClose(ctx));
  out.WriteStr("</td>");
}

void ChangeMarkerCell(const tsPreviewContext& ctx, tcOutputGenerator& out, const tcEntry* e, bool rtl,
                      const std::string& changeID) {
  out.WriteStr(rtl ? "<td width=8 align=right class=\"EntryStatus\">" : "<td width=8 class=\"EntryStatus\">");
  out.WriteStr(WrapOpen(ctx, changeID));
  out.WriteStr(tGetEntryChangeMarkerHTML(e));
  out.WriteStr(WrapClose(ctx));
  out.WriteStr("</td>");
}

std::string ColourF(const tcStyles* s) { return tToUTF8(tGetColourF(s)); }
std::string ColourB(const tcStyles* s) { return tToUTF8(tGetColourB(s)); }

}  // namespace


std::string tMakeHTMLFileURL(const std::wstring& path, int engine) {
  return tToUTF8(tMakeHTMLFileURLFor(path, engine));
}

std::string tNewPreviewElementID() {
  static int s_nCounter = 0;
  ++s_nCounter;
  const int id = s_nCounter;
  if (s_nCounter >= 10000) s_nCounter = 0;
  return "ri" + std::to_string(id);
}

void tCollectCollapsedSiblings(const tcEntry* entry, const tcNode* node, std::vector<tcNode*>& out) {
  if (!entry) return;
  for (const tcNode* n = node; n && n != entry; n = n->GetParent()) {
    const tcNode* parent = n->GetParent();
    if (!parent) break;
    for (tcNode* c : parent->GetChildren())
      if (c != n) out.push_back(c);
  }
}

std::vector<std::wstring>& tDuplicateIDRepairTitles() {
  static std::vector<std::wstring> titles;
  return titles;
}

int tDoEntryRealTimeDuplicateIDCheck(tcDocument* doc, tcEntry* entry, const char* context) {
  tcDebugContext scope("tDoEntryRealTimeDuplicateIDCheck");
  if (!doc || !entry) return 0;
  tASSERT(context != nullptr);
  const auto& titles = tDuplicateIDRepairTitles();
  const std::wstring name = doc->GetDictionary() ? doc->GetDictionary()->GetName() : std::wstring();
  if (std::find(titles.begin(), titles.end(), name) == titles.end()) return 0;
  std::set<tcNode*> dups;
  tFindDuplicateIDsWithinEntry(entry, dups);
  if (dups.empty()) return 0;
  std::vector<std::wstring> messages;
  int n = 0;
  for (tcNode* node : dups) {
    // The entry keeps its ID (lists, tags and recent entries name it).
    if (node == entry) continue;
    const uint32_t old = node->GetID();
    const uint32_t fresh = doc->AssignID();
    if (!fresh || !node->SetID(fresh)) continue;
    wchar_t buf[400];
    std::swprintf(buf, 400,
                  L"[%s]Auto-correcting duplicate ID %u -> %u within entry (please inform Quennell Support if this "
                  L"is happening, and what you were doing just before this happened)",
                  tFromUTF8(context ? context : "").c_str(), old, fresh);
    messages.push_back(buf);
    ++n;
  }
  if (n) {
    entry->SetChanged(true, false);
    doc->SetDirty();
    tSoftAssert(false, __FILE__, __LINE__, "nAutoRepairingDupIDInEntry!=0");
    for (const std::wstring& m : messages) kwLogVisibleWarning(L"%ls", m.c_str());
  }
  return n;
}

int tPreviewTimeBudget(int maxRefreshTime) {
  return (maxRefreshTime <= 0 || maxRefreshTime > 120000) ? 120000 : maxRefreshTime;
}

int tPreviewFollowingEntries(const tsPreviewContext& ctx, int styleSetsWritten) {
  if (ctx.sw.previewSelectedOnly) return 0;
  int E = 16;
  if (ctx.besideTools) {
    E = ctx.screenHeight / 18;
    if (ctx.sw.wideToolsWindow) E /= 2;
  }
  int N = std::min(ctx.maxPreviewEntries, E - styleSetsWritten);
  if (ctx.termbase) N = std::min(N, ctx.multiUser ? 7 : 10);
  return N;
}

void tGetEntryStatusHTML(const tsPreviewContext& ctx, std::string& t, const tcEntry* e, bool main) {
  t.clear();
  if (!e) return;
  if (e->IsIncomplete())
    t = "<a style=\"text-decoration:none\" href=\"#\" title=\"" + Esc8(Tr("PREVIEW_ENTRY_INCOMPLETE")) + "\">?</a>";
  // A picture of the data folder (or the icon theme's stand-in); "" when
  // there is none.
  auto picture = [&ctx](const wchar_t* file, int width, int height) {
    const std::wstring path = tDataImageFile(ctx.dataFolder, file);
    if (path.empty()) return std::string();
    return Fmt("<img src=\"%s\" border=0 width=%d height=%d>", tMakeHTMLFileURL(path, ctx.htmlEngine).c_str(), width,
               height);
  };
  if (ctx.io && main && ctx.multiUser) {
    // As the storage last heard it: every refresh draws the cell again, and
    // a served document's answer is a round trip to its server.
    tcCheckout status;
    if (tiSharedStorage* shared = tSharedStorage(ctx.io))
      shared->ShownCheckoutStatus(const_cast<tcEntry*>(e), status);
    else
      ctx.io->GetCheckoutStatus(const_cast<tcEntry*>(e), status);
    const wchar_t* icon = status.nStatus == CHECKOUT_MINE    ? L"Images/CheckedOutSelf.gif"
                          : status.nStatus == CHECKOUT_OTHER ? L"Images/CheckedOutOther.gif"
                                                             : L"Images/CheckedIn.gif";
    std::string held = picture(icon, 15, 14);
    // Someone else's: the picture says whose and since when, as the
    // storage heard it (a name, never the account's number).
    if (status.nStatus == CHECKOUT_OTHER && !held.empty()) {
      const std::wstring holder = status.sUser.empty() ? Tr("PREVIEW_CHECKED_OUT_BY_SOMEONE") : status.sUser;
      const std::wstring title =
          status.nTime > 0 ? loc::TrFill("PREVIEW_CHECKED_OUT_BY_SINCE", {holder, tCheckoutTimeText(status.nTime)})
                           : loc::TrFill("PREVIEW_CHECKED_OUT_BY", {holder});
      const std::string attribute = " title=\"" + Esc8(title) + "\" alt=\"" + Esc8(title) + "\"";
      held.insert(held.size() - 1, attribute);
    }
    t += held;
  }
  if (ctx.tags && ctx.tags->IsTagged(e)) {
    if (!t.empty()) t += "<br>";
    const std::string tag = picture(L"Images/Menu/Tag.png", 16, 16);
    t += tag.empty() ? "<span title=\"" + Esc8(Tr("PREVIEW_ENTRY_TAGGED")) + "\">&#x1F3F7;</span>" : tag;
  }
  if (ContainsFirstFindHighlight(e)) {
    if (!t.empty()) t += "<br>";
    const std::string found = picture(L"Images/Search.png", 16, 16);
    t += found.empty() ? "<span title=\"" + Esc8(Tr("PREVIEW_ENTRY_FOUND")) + "\">&#x1F50D;</span>" : found;
  }
  if (t.empty()) t = "&nbsp;";
}

namespace {

// One entry row of the preview: what it writes the entry with, and the ids
// of its three elements that the page's widgets redraw.
struct tsEntryRowWriter {
  const tsPreviewContext& ctx;
  tcOutputGenerator& out;
  tcEntry* e;
  tcExportFormatted* x;
  const tcSortedEntry* row;
  int rowIndex;
  std::string entryID, changeID, statusID;

  // The notice for an entry the set's mask hides, with the entry below it
  // when masked entries are shown.
  void MaskedEntry() const {
    out.WriteStr(MaskedNotice(e));
    if (SExportOptions::bShowMaskedEntries) x->WriteArticle(e);
    out.WriteStr("</div>");
  }
  // The row is one of a list indexed by a field: the entry is written for
  // the row's value (and whole as well when the value is a synonym shown as
  // a reference).
  bool IsIndexedRow() const { return row && row->GetValAttr() && row->GetValAttr() == ctx.indexBy; }
  void IndexedEntry() const {
    tcNode* vn = row->GetValNode();
    x->WriteEntrySorted(e, rowIndex, vn);
    if (tApp()->Switches().bTermSynonymsAsXRefs && vn && vn->GetElement() &&
        tGetFirstNodeOfTypeInTree(e, vn->GetElementTypeID()) != vn)
      x->WriteArticle(e);
  }
  // The entry in its widget wrapper, after the lead text.
  void Entry(bool masked, bool indexedFirst, const char* lead = "") const {
    out.WriteStr(WrapOpen(ctx, entryID));
    if (*lead) out.WriteStr(lead);
    if (indexedFirst && IsIndexedRow())
      IndexedEntry();
    else if (masked)
      MaskedEntry();
    else if (IsIndexedRow())
      IndexedEntry();
    else
      x->WriteArticle(e);
    out.WriteStr(WrapClose(ctx));
  }

  // Right to left: the entry's cell first, then the status and the change
  // marker.
  void RightToLeft(bool main, bool nested, bool masked, const char* dir) const {
    out.WriteStr(Fmt(nested ? "<td%s style=\"padding-right:20px\" class=\"Entry\">" : "<td%s class=\"Entry\">", dir));
    const bool indent = ctx.htmlEngine >= 1 && ctx.htmlEngine <= 3;
    Entry(masked, false, indent ? "<p style=\"margin-right:5pt;text-indent:-5pt\">" : "");
    out.WriteStr("</td>");
    StatusCell(ctx, out, e, main, statusID);
    ChangeMarkerCell(ctx, out, e, true, changeID);
    out.WriteStr("</tr>\r\n");
  }

  // The names of the style sets above their columns, from the set in use
  // round. The columns share the entry's width equally, whatever their
  // content: a short entry's column would otherwise leave the next one a
  // word a line.
  void StyleSetColumnsHead(const tcDocument* doc) const {
    const int n = doc->GetNumStyleSets(), c = doc->GetCurrentStyleSet();
    int shown = 0;
    for (int i = 0; i < n; ++i) shown += doc->GetStyleSet(i) != nullptr;
    out.WriteStr("<table border=1 cellpadding=1 cellspacing=0 width=\"100%\" style=\"table-layout:fixed;overflow-wrap:break-word;"
                 "box-shadow:0.1em 0.1em 0.3em #808080\"><colgroup>");
    for (int i = 0; i < shown; ++i) out.WriteStr(Fmt("<col width=\"%d%%\">", 100 / shown));
    out.WriteStr("</colgroup><tr>");
    for (int i = 0; i < n; ++i) {
      const tcStyles* s = doc->GetStyleSet((c + i) % n);
      if (!s) continue;
      out.WriteStr("<td style=\"font-size:0.8em\">" + Esc8(s->GetName()) + "</td>");
    }
    out.WriteStr("</tr><tr><td style=\"vertical-align:top;\">");
  }
  // The entry in each other style set, a column each; the set in use is
  // given back after.
  void OtherStyleSetColumns(tcDocument* doc) const {
    out.WriteStr("</td>");
    const int n = doc->GetNumStyleSets(), c = doc->GetCurrentStyleSet();
    for (int i = 1; i < n; ++i) {
      const int s = (c + i) % n;
      tcStyles* set = doc->GetStyleSet(s);
      if (tSoftAssert(set != nullptr, __FILE__, __LINE__, "pStylesToShow!=NULL")) continue;
      out.WriteStr("<td style=\"vertical-align:top;\">");
      doc->SetCurrentStyleSet(s);
      x->SetStyles(set);
      const std::string columnID = tNewPreviewElementID();
      if (ctx.widgets) ctx.widgets->AddEntryHTMLWidget(e, columnID, set);
      out.WriteStr(WrapOpen(ctx, columnID));
      if (tIsMasked(e, set))
        MaskedEntry();
      else
        x->WriteArticle(e);
      out.WriteStr(WrapClose(ctx));
      out.WriteStr("</td>");
    }
    doc->SetCurrentStyleSet(c);
    x->SetStyles(doc->GetCurrentStyles());
    out.WriteStr("</tr></table>");
  }
  // The selected entry's original snapshot below it, under the waypoint
  // toolbar.
  void OriginalSnapshot() const {
    std::string snap;
    ctx.snapshots->GetSnapshot(e->GetID(), snap);
    out.WriteStr("<div class=\"waypoint-main\">");
    std::string toolbar;
    tAppendWaypointToolbar(toolbar, ctx.commands, loc::Tr("PREVIEW_SNAPSHOT_ORIGINAL"), ctx.snapshotsMode, ctx.canRestore);
    out.WriteStr(toolbar);
    out.WriteStr(Fmt("<div class=\"waypoint-entry\" id=\"wp_entry-%u\">", e->GetID()));
    out.WriteStr(snap);
    out.WriteStr("</div></div>");
  }

  // Left to right: the change marker, the status, then the entry's cell in
  // the set's colours (with the other sets' columns in the column view),
  // the parser analyzer's matches and the original snapshot of the
  // selected entry.
  void LeftToRight(bool main, bool nested, bool masked, const char* dir) const {
    tcDocument* doc = ctx.doc;
    const tcStyles* current = doc->GetCurrentStyles();
    ChangeMarkerCell(ctx, out, e, false, changeID);
    StatusCell(ctx, out, e, main, statusID);
    if (current)
      out.WriteStr(Fmt("<td%s class=\"Entry\" style=\"color:#%s;background-color:#%s;\">", dir,
                       ColourF(current).c_str(), ColourB(current).c_str()));
    else
      out.WriteStr(Fmt("<td%s class=\"Entry\">", dir));
    if (nested) out.WriteStr("<div style=\"padding-left: 10px; margin-left: 10px; border-left: 1px solid white\">");
    const bool columns = ctx.multipleStyleSetsColumnView;
    if (columns) StyleSetColumnsHead(doc);
    Entry(masked, true);
    if (columns) OtherStyleSetColumns(doc);
    if (nested) out.WriteStr("</div>");
    if (ctx.parserAnalyzer && e == ctx.selectedEntry) out.WriteStr(tParserMatchBoxHTML(ctx.parserAnalyzer, e));
    if (!nested && e == ctx.selectedEntry && ctx.showOriginalSnapshot && ctx.snapshots &&
        ctx.snapshots->HaveSnapshot(e->GetID()))
      OriginalSnapshot();
    out.WriteStr("</td></tr>\r\n");
  }
};

}  // namespace

void tOutputEntry(const tsPreviewContext& ctx, tcOutputGenerator& out, tcEntry* e, bool main,
                  tcExportFormatted* x, bool nested, const tcSortedEntry* row, int rowIndex) {
  if (!e || !x || !ctx.doc) return;
  const bool masked = tIsMasked(e, ctx.doc->GetCurrentStyles());
  const bool rtl = IsRTL(ctx.windowNode);
  const char* dir = rtl ? " DIR=\"RTL\"" : " DIR=\"LTR\"";
  const tsEntryRowWriter w{ctx, out, e, x, row, rowIndex, tNewPreviewElementID(), tNewPreviewElementID(),
                           tNewPreviewElementID()};
  if (ctx.widgets) ctx.widgets->AddEntryWidgets(e, w.entryID, w.changeID, w.statusID, ctx.doc->GetCurrentStyles());
  out.WriteStr("<tr>");
  if (rtl)
    w.RightToLeft(main, nested, masked, dir);
  else
    w.LeftToRight(main, nested, masked, dir);
}

void tOutputEntry2(const tsPreviewContext& ctx, tcOutputGenerator& out, tcExportFormatted* x,
                   const tcSortedEntry* row) {
  tcDebugContext scope("OutputEntry2");
  tcNode* node = row ? row->GetNode() : nullptr;
  if (!node || !x || !ctx.doc) return;
  const tcStyles* current = ctx.doc->GetCurrentStyles();
  out.WriteStr("<tr><td width=8>&nbsp;</td><td>&nbsp;</td>");
  if (current)
    out.WriteStr(Fmt("<td style=\"color:#%s;background-color:#%s;\">", ColourF(current).c_str(), ColourB(current).c_str()));
  else
    out.WriteStr("<td>");
  tcStyle style;
  style.SetColourB(L"FFFFFF");
  style.SetColourF(L"000000");
  tcStyleElement fallback;
  const tcStyleElement* found = current ? current->FindElementStyle(node->GetElementTypeID()) : nullptr;
  const tcStyle* elementStyle = found ? static_cast<const tcStyle*>(found) : &fallback;
  x->StyleBegin(&style, 0);
  x->BeginGroup(node->GetElement(), elementStyle);
  x->WriteElement(node, elementStyle, 0, 1);
  x->EndGroup(node->GetElement(), elementStyle);
  x->StyleEnd(&style);
  out.WriteStr("</td></tr>\r\n");
}

namespace {

SExportOptions PreviewOptions(const tsPreviewContext& ctx) {
  SExportOptions o;
  if (ctx.format) {
    tApplyFormatToOptions(o, *ctx.format);
  }
  tLeaveOutHiddenFields(o, ctx.doc);
  o.bIncompleteMarker = false;
  o.bShowAll = ctx.sw.showAll;
  o.bUnderlineLinks = ctx.sw.underlineLinks;
  o.nHTMLProvider = ctx.htmlEngine;
  if (ctx.sw.highlightUndefinedTEs || ctx.sw.highlightUndefinedEx || ctx.sw.highlightDuplicates) {
    o.bNoTransforms = true;
    o.bExpandTildes = false;
  }
  if (!tFindHighlights().empty()) {
    o.bNoTransforms = true;
    o.bExpandTildes = false;
    o.bShowAll = ctx.sw.findShowAllFields || ctx.sw.showAll;
  }
  return o;
}

void ErrorBox(const tsPreviewContext& ctx, tcOutputGenerator& out, const std::vector<tcError>& errors) {
  const bool rtl = IsRTL(ctx.windowNode);
  out.WriteStr(std::string("<tr class=\"") + kScreenOnly + "\">");
  if (!rtl) out.WriteStr("<td width=8>&nbsp;</td><td width=8>&nbsp;</td>");
  out.WriteStr("<td style=\"margin:0;padding:0\"><div style=\"margin:2px 4px 4px 4px;padding:2px;border:1px solid "
               "#C04040;font-size:0.9em;color:#B01010;background-color:#FCFCFC;\">");
  // The setting flipped, the previews show it.
  const std::string hide = tCommandLink("settings.toggle", {L"/Preview", L"RealTimeErrorChecks"});
  out.WriteStr("<a href=\"" + hide + "\" title=\"" + Esc8(Tr("PREVIEW_HIDE_ERROR_CHECKS2")) + "\">" +
               Esc8(Tr("PREVIEW_HIDE_ERROR_CHECKS")) + "</a><br>");
  out.WriteStr("<font color=\"#B01010\">");
  bool first = true;
  for (const tcError& err : errors) {
    if (!first) out.WriteStr("<br>");
    first = false;
    out.WriteStr("&nbsp;&bull; ");
    if (err.pNode) {
      const tcEntry* owner = tGetNodeEntry(err.pNode);
      if (err.pAttribute)
        out.WriteStr(Fmt("<a href=\"plov://ATTR/%u.%u,%u/\" style=\"color:#B01010\">", owner ? owner->GetID() : 0u,
                         err.pNode->GetID(), err.pAttribute->GetID()));
      else
        out.WriteStr(Fmt("<a href=\"plov://ELEMENT:%u/\" style=\"color:#B01010\">", err.pNode->GetID()));
    }
    out.WriteStr(Esc8(err.sText));
    if (err.pNode) out.WriteStr("</a>");
    out.WriteStr("&nbsp;");
  }
  out.WriteStr("</font></div></td>");
  if (rtl) out.WriteStr("<td width=8>&nbsp;</td><td width=8>&nbsp;</td>");
  out.WriteStr("</tr>");
}

// The XML tree view (the entry's raw XML and its transforms) or the XML view
// (the coloured XML) of the selected entry, with the link that closes it.
void XMLViewBox(const tsPreviewContext& ctx, tcOutputGenerator& out, bool tree) {
  tcEntry* sel = ctx.selectedEntry;
  if (!sel) return;
  out.WriteStr("<tr><td>&nbsp;</td><td>&nbsp;</td><td>");
  out.WriteStr("<table cellpadding=0 cellspacing=0 border=0 style=\"padding:0;margin:0;\"><tr><td>");
  const std::string close = tCommandLink(tree ? "preview.xml_tree_view" : "preview.xml_view");
  out.WriteStr(std::string("<div style=\"font-size:0.9em;border:1px solid green;border-radius:0.4em; padding:0.3em; "
               "margin:0.3em; box-shadow:0.3em 0.3em #888888;\">XML: <span class=\"") + kScreenOnly + "\">[ <a href=\"" +
               close + "\">" + Esc8(Tr(tree ? "PREVIEW_CLOSE_XML_TREE_VIEW" : "PREVIEW_CLOSE_XML_VIEW")) +
               "</a> ]</span><br>");
  // The XML of an entry that holds a field the user at work may not see
  // would show its value: he is told why there is none, as the XML editor
  // tells him.
  if (tNodeHoldsHiddenField(ctx.doc, sel, true)) {
    out.WriteStr(Esc8(Tr("PREVIEW_XML_HOLDS_HIDDEN_FIELDS")));
    out.WriteStr("</div><br></td></tr></table></td></tr>");
    return;
  }
  const std::string id = tNewPreviewElementID();
  if (ctx.widgets) out.WriteStr(tPreviewWidgetWrapper(id));
  std::string xml;
  if (tree)
    tGenerateEntryXMLViewTree(ctx.doc, sel, xml);
  else
    tGenerateEntryXMLView(xml, sel);
  if (!xml.empty()) out.WriteStr(xml);
  if (ctx.widgets) {
    ctx.widgets->AddEntryXMLWidget(sel, id);
    out.WriteStr("</div>");
  }
  out.WriteStr("</div><br>");
  out.WriteStr("</td></tr></table>");
  out.WriteStr("</td></tr>");
}

// The selected entry's headword above the page, in the headword's font, as
// the user may see it.
void HeadwordHeading(const tsPreviewContext& ctx, std::string& page) {
  const tcEntry* sel = ctx.selectedEntry;
  const std::string face = GetStyleFont(ctx.doc->GetCurrentStyles(), 4, 1);
  page += Fmt("<b><font face=\"%s\" size=\"+%d\">", Esc8(tFromUTF8(face)).c_str(), 2) + Esc8(tHeadwordLabelForUser(sel));
  if (const int hom = tHomNumShownToUser(sel); hom > 0) page += Fmt("<sup><font size=\"-1\">[%d]</font></sup>", hom);
  page += "</font></b>\r\n";
}

// The row that names a style set above the entry written in it: the set in
// use at the top, each other set in a smaller font.
std::string StyleSetNameRow(const tcStyles* set, bool inUse) {
  return std::string("<tr><td>&nbsp;</td><td>&nbsp;</td><td style=\"") +
         (inUse ? "font-size: 1em; border-top: 1px solid #303030" : "font-size: 0.8em; border-top: 1px solid #303030;") +
         "\"><b>" + Esc8(set->GetName()) + ":</b></td></tr>";
}

// The start of a box row below the entry that holds other entries, in a
// frame of the colour.
std::string EntriesBoxStart(const char* colour) {
  return std::string("<tr><td>&nbsp;</td><td>&nbsp;</td><td>") +
         "<table cellpadding=0 cellspacing=0 border=0 style=\"border: 1px solid " + colour +
         "; padding: 4px; margin: 0px\"><tr><td>";
}
const char* const kEntriesBoxEnd = "</td></tr></table></td></tr>";

// The body of the selected entry's page, written through one exporter into
// one generator: the entry, its problems, the entry in the other style
// sets, the XML views, its fan-outs, the tagged entries and the entries
// that follow it in the list.
class tcEntryBodyWriter {
 public:
  tcEntryBodyWriter(const tsPreviewContext& ctx, tcHTMLGenerator& gen, tcExportFormatted* x)
      : m_ctx(ctx), m_gen(gen), m_x(x), m_doc(ctx.doc), m_sel(ctx.selectedEntry),
        m_selRow(ctx.rows ? ctx.rows->GetRow(ctx.currentRow) : nullptr),
        m_allSets(ctx.sw.previewAllStyleSets && ctx.doc->GetNumStyleSets() > 1) {}

  void Write(const wxStopWatch& watch) {
    m_gen.WriteStr(Fmt("<table border=%d cellspacing=0 cellpadding=0 style=\"margin:1px\" width=\"100%%\">\r\n",
                       g_DebugSwitches.bShowDebugInfo ? 1 : 0));
    if (m_allSets && m_doc->GetCurrentStyles()) m_gen.WriteStr(StyleSetNameRow(m_doc->GetCurrentStyles(), true));
    CollectHighlights(m_ctx, m_sel, m_highlights);
    if (!m_highlights.empty()) m_x->SetHighlights(&m_highlights);
    std::vector<tcError> errors = SelectedEntry();
    ErrorChecks(errors);
    const int setsWritten = m_allSets && !m_ctx.multipleStyleSetsColumnView ? OtherStyleSets() : 0;
    m_x->SetHighlights(nullptr);
    m_highlights.clear();
    XMLViews();
    Fanouts();
    TaggedEntries();
    FollowingEntries(setsWritten, watch);
    m_gen.WriteStr("</table>");
  }

 private:
  // The selected entry's row (a generic XML document's row of its node),
  // collapsed to the selected subtree when asked; the problems the
  // exporter met on the way.
  std::vector<tcError> SelectedEntry() {
    m_x->GetOptions().bClickToSelect = m_ctx.sw.editInPreview || m_ctx.sw.clickToSelect;
    std::vector<tcNode*> collapse;
    if (m_ctx.sw.previewSelectedSubtree && m_ctx.selectedNode) {
      tCollectCollapsedSiblings(m_sel, m_ctx.selectedNode, collapse);
      m_x->SetCollapse(&collapse);
    }
    std::vector<tcError> errors;
    m_x->SetErrorCatcher(&errors);
    if (tDocIsGenericXML(m_doc)) {
      if (m_selRow) tOutputEntry2(m_ctx, m_gen, m_x, m_selRow);
    } else {
      tOutputEntry(m_ctx, m_gen, m_sel, true, m_x, false, m_selRow, m_ctx.currentRow);
    }
    m_x->SetErrorCatcher(nullptr);
    m_x->SetCollapse(nullptr);
    m_x->GetOptions().bClickToSelect = m_ctx.sw.clickToSelect;
    m_gen.m_bEditInPreview = false;
    return errors;
  }

  // The real-time check's box of the entry's problems.
  void ErrorChecks(std::vector<tcError>& errors) {
    if (!m_ctx.realTimeErrorChecks) return;
    if (m_ctx.entryErrors)
      m_ctx.entryErrors(m_sel, errors);
    else
      GetEntryErrors(m_doc, m_sel, errors);
    if (!errors.empty()) ErrorBox(m_ctx, m_gen, errors);
  }

  // The entry again in each other style set, from the one after the set in
  // use round to the one before it; the set in use is given back after.
  // The number of sets written.
  int OtherStyleSets() {
    int written = 0;
    const int n = m_doc->GetNumStyleSets(), c = m_doc->GetCurrentStyleSet();
    for (int i = 1; i < n; ++i) {
      tcStyles* set = m_doc->GetStyleSet((c + i) % n);
      if (tSoftAssert(set != nullptr, __FILE__, __LINE__, "pStylesToShow!=NULL")) continue;
      m_gen.WriteStr(StyleSetNameRow(set, false));
      m_doc->SetCurrentStyleSet((c + i) % n);
      m_x->SetStyles(set);
      tOutputEntry(m_ctx, m_gen, m_sel, false, m_x, false, m_selRow, m_ctx.currentRow);
      ++written;
    }
    m_gen.WriteStr("<tr><td>&nbsp;</td><td>&nbsp;</td><td style=\"border-top: 1px solid #303030\">&nbsp;</td></tr>");
    m_doc->SetCurrentStyleSet(c);
    m_x->SetStyles(m_doc->GetCurrentStyles());
    return written;
  }

  void XMLViews() {
    if (m_ctx.sw.xmlTreeView) {
      tcDebugContext box("prXMLTree");
      XMLViewBox(m_ctx, m_gen, true);
    }
    if (m_ctx.sw.xmlView) {
      tcDebugContext box("prXML");
      XMLViewBox(m_ctx, m_gen, false);
    }
  }

  // Fan-outs may be anywhere: every entry is loaded first. An entry
  // replaced by that load is no longer the one selected, and no fan-outs
  // are shown.
  void Fanouts() {
    if (!m_ctx.sw.fanouts) return;
    bool invalidated = false;
    const int loaded = tRequestLoadAll(m_doc, m_ctx.sectionNode ? static_cast<tcLanguage*>(m_ctx.windowNode) : nullptr,
                                       true, m_sel, &invalidated);
    if (invalidated) {
      tcDebugContext lost("NodeInvalidatedInFanoutsUpdate");
      if (m_ctx.selectedEntryInvalidated) m_ctx.selectedEntryInvalidated();
      return;
    }
    std::vector<tcEntry*> fanouts;
    if (loaded <= 0 || !FindFanouts(m_doc, m_ctx.io, m_sel, fanouts)) return;
    m_gen.WriteStr(EntriesBoxStart("blue"));
    for (tcEntry* f : fanouts) m_x->WriteArticle(f);
    m_gen.WriteStr(kEntriesBoxEnd);
  }

  // The section's tagged entries that load.
  void TaggedEntries() {
    if (!m_ctx.sw.showTagged || !m_ctx.tags || m_ctx.tags->GetNumTagged() <= 0) return;
    m_gen.WriteStr(EntriesBoxStart("red"));
    if (m_ctx.sectionNode) {
      const tcLanguage* section = static_cast<const tcLanguage*>(m_ctx.windowNode);
      for (uint32_t id : m_ctx.tags->GetIDs()) {
        tcEntry* e = section->FindEntryByID(id);
        if (!e) continue;
        bool invalidated = false;
        if (m_ctx.io && (!m_ctx.io->LoadEntry(e, invalidated, false) || invalidated)) continue;
        m_x->WriteArticle(e);
      }
    }
    m_gen.WriteStr(kEntriesBoxEnd);
  }

  // The entries of the rows after the selected one (from the first row
  // when it has none), each once, while the time budget lasts; a row
  // without an entry counts.
  void FollowingEntries(int setsWritten, const wxStopWatch& watch) {
    const int budget = tPreviewTimeBudget(m_ctx.maxRefreshTime);
    const int N = tPreviewFollowingEntries(m_ctx, setsWritten);
    if (N <= 0 || watch.Time() > budget || !m_ctx.rows) return;
    std::set<const tcEntry*> written{m_sel};
    const bool genericXML = tDocIsGenericXML(m_doc);
    int counted = 0;
    for (int i = m_ctx.currentRow < 0 ? 0 : m_ctx.currentRow + 1; i < m_ctx.rows->GetNum() && counted < N; ++i) {
      const tcSortedEntry* row = m_ctx.rows->GetRow(i);
      tcEntry* e = row->GetEntry();
      if (!e) {
        if (!genericXML) tSoftAssert(false, __FILE__, __LINE__, "pEntry");
        ++counted;
        continue;
      }
      if (written.count(e)) continue;
      if (counted == 0) m_gen.WriteStr("<tr><td colspan=3 style=\"font-size:10px\">&nbsp</td></tr>");
      ++counted;
      if (FollowingEntry(e, row, i)) written.insert(e);
      if (watch.Time() > budget) break;
    }
  }

  // One following entry's row under a spacer, with its own highlights; the
  // error row when it does not load. False when it did not load.
  bool FollowingEntry(tcEntry* e, const tcSortedEntry* row, int rowIndex) {
    if (!tRequestLoad(e)) {
      m_gen.WriteStr("<tr><td colspan=3><b><font color=\"#FF0000\">" + Esc8(Tr("PREVIEW_ENTRY_NOT_LOADED")) +
                     "</font></b></td></tr>");
      return false;
    }
    CollectHighlights(m_ctx, e, m_highlights);
    if (!m_highlights.empty()) m_x->SetHighlights(&m_highlights);
    m_gen.WriteStr("<tr><td colspan=3 style=\"border-bottom:1px dotted #808080;font-size:8px\">&nbsp</td></tr>");
    tOutputEntry(m_ctx, m_gen, e, true, m_x, false, row, rowIndex);
    m_x->SetHighlights(nullptr);
    m_highlights.clear();
    return true;
  }

  const tsPreviewContext& m_ctx;
  tcHTMLGenerator& m_gen;
  tcExportFormatted* m_x;
  tcDocument* m_doc;
  tcEntry* m_sel;
  const tcSortedEntry* m_selRow;
  const bool m_allSets;  // every style set is previewed, and there are several
  std::vector<tsHighlight> m_highlights;
};

void EntryBody(const tsPreviewContext& ctx, std::string& page, const wxStopWatch& watch) {
  if (ctx.showHeadwordPreview) HeadwordHeading(ctx, page);
  page += "<p>";
  SExportOptions options = PreviewOptions(ctx);
  tcHTMLGenerator gen;
  gen.InitGenerator(ctx.htmlEngine, ctx.showWhitespace, ctx.sw.editInPreview, ctx.editInPreviewShowEditTags);
  if (ctx.sw.editInPreview) options.bClickToSelect = true;
  tcExportFormatted* x = tAllocCurrentSelectedExporter();
  if (!x) return;
  x->Init(ctx.doc, (wxOutputStream*)nullptr, options, &gen);
  x->SetLanguage(SectionIndex(ctx.windowNode));
  tcEntryBodyWriter(ctx, gen, x).Write(watch);
  page += gen.GetOutput();
  x->Done();
  tDelExporter(x);
}

void DocumentInformation(const tsPreviewContext& ctx, std::string& page) {
  page += "<h3>" + Esc8(ctx.doc && ctx.doc->GetDictionary() ? ctx.doc->GetDictionary()->GetName() : std::wstring()) +
          "</h3>";
  if (!ctx.doc) return;
  // A TMX or XLIFF file is counted in translation units, as the status bar
  // counts it: its one section holds the file's top nodes, not its units.
  if (tDocIsTMX(ctx.doc) || tDocIsXLIFF(ctx.doc)) {
    page += "<p>" + Esc8(tEntryCountsText(ctx.doc)) + "</p>";
    return;
  }
  page += "<table>";
  for (int i = 0; i < ctx.doc->GetNumSections(); ++i) {
    const tcLanguage* s = ctx.doc->GetSection(i);
    page += "<tr><td>" + Esc8(s->GetName()) + "</td><td>" + std::to_string(s->GetNumEntries()) + "</td></tr>";
  }
  page += "</table>";
}

}  // namespace

bool tCreatePreviewHtml(const tsPreviewContext& ctx, bool statistics, bool extended, std::string& page) {
  tcDebugContext scope("CreatePreviewHtml");
  if (ctx.widgets) ctx.widgets->ClearAllObjects();
  wxStopWatch watch;
  page.clear();
  if (page.capacity() < 65536) page.reserve(65536);

  // What a document carries (a style's own CSS) can name resources; the
  // page loads only the program's own files and data addresses, never an
  // address on the network, and submits and embeds nothing.
  std::vector<std::string> head = {
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "script-src file: 'unsafe-inline' 'unsafe-eval'; style-src file: 'unsafe-inline'; img-src file: data:; "
      "font-src file: data:; media-src file: data:; base-uri 'none'; form-action 'none'\">"};
  InlineStylesheet(ctx.dataFolder + L"Preview/Preview.css", head);
  InlineStylesheet(ctx.dataFolder + L"Preview/snapshots.css", head);
  head.push_back(kPrintStyle);
  std::string extra;
  const bool statsPage = statistics || !ctx.selectedEntry;
  if (statsPage) {
    tHTMLInlineStylesheet(ctx.dataFolder + L"Preview/stats.css", head);
    extra = tGetStatsLinkStyleCSS(ctx.doc);
  }
  tHTMLPageHeader(page, nullptr, false, "style=\"font-family:Arial;margin:0.1em;padding:0.1em;font-size:1em\"",
                            nullptr, nullptr, extra.empty() ? nullptr : extra.c_str(), &head,
                            ctx.doc ? ctx.doc->GetCurrentStyles() : nullptr);
  ServerStatus(ctx, page);
  Diagnostics(ctx, page);
  if (ctx.headerToolbar) {
    page += std::string("<div class=\"") + kScreenOnly + "\">";
    ctx.headerToolbar(page);
    page += "</div>";
  }
  Notices(ctx, page);
  tDoEntryRealTimeDuplicateIDCheck(ctx.doc, ctx.selectedEntry, "FullPreviewRefresh");

  auto statsBody = [&]() {
    DocumentInformation(ctx, page);
    if (ctx.statisticsBody) ctx.statisticsBody(page, statistics, extended);
  };
  if (ctx.doc && tDocIsXLIFF(ctx.doc) && !statistics && ctx.selectedNode) {
    XLIFFSegments(ctx, page);
  } else if (ctx.doc && tDocIsTMX(ctx.doc) && !statistics && ctx.selectedNode) {
    TMXUnit(ctx, page);
  } else if (statistics) {
    statsBody();
  } else if (ctx.doc && tDocIsGenericXML(ctx.doc) && !ctx.sectionNode && ctx.selectedNode) {
    // Document text is escaped like every other text of the page.
    page += kSegmentBox;
    page += Esc8(ctx.selectedNode->GenerateXML(true, true, true));
    page += "</div>";
  } else if (ctx.selectedEntry && ctx.doc) {
    EntryBody(ctx, page, watch);
  } else {
    statsBody();
  }
  page += "</body></html>";
  return true;
}

void tPreviewGenerateEntry(const tsPreviewContext& ctx, std::string& out, tcEntry* e) {
  tcDebugContext scope("CSection::Preview_GenerateEntry");
  if (!e || !ctx.doc) return;
  tcDocument* doc = ctx.doc;
  const bool masked = tIsMasked(e, doc->GetCurrentStyles());
  if (masked) {
    out += MaskedNotice(e);
    if (!SExportOptions::bShowMaskedEntries) {
      out += "</div>";
      return;
    }
  }
  SExportOptions options = PreviewOptions(ctx);
  const bool edit = ctx.sw.editInPreview && e == ctx.selectedEntry;
  tcHTMLGenerator gen;
  gen.InitGenerator(ctx.htmlEngine, ctx.showWhitespace, edit, ctx.editInPreviewShowEditTags);
  if (edit) options.bClickToSelect = true;
  // The page's own exporter, so that a redrawn entry looks as the page drew it.
  tcExportFormatted* x = tAllocCurrentSelectedExporter();
  if (x) {
    x->Init(doc, (wxOutputStream*)nullptr, options, &gen);
    x->SetLanguage(SectionIndex(ctx.windowNode));
    x->GetOptions().bClickToSelect = edit || ctx.sw.clickToSelect;
    std::vector<tcNode*> collapse;
    if (e == ctx.selectedEntry && ctx.sw.previewSelectedSubtree && ctx.selectedNode) {
      tCollectCollapsedSiblings(e, ctx.selectedNode, collapse);
      x->SetCollapse(&collapse);
    }
    std::vector<tsHighlight> highlights;
    CollectHighlights(ctx, e, highlights);
    if (!highlights.empty()) x->SetHighlights(&highlights);
    x->WriteArticle(e);
    x->SetHighlights(nullptr);
    x->SetCollapse(nullptr);
    x->Done();
    tDelExporter(x);
    out += gen.GetOutput();
  }
  if (masked) out += "</div>";
}

void tGetEntryHTML(const tsPreviewContext& pageCtx, std::string& out, tcEntry* e, bool bare) {
  // An entry outside the page: no page widgets for it.
  tsPreviewContext ctx = pageCtx;
  ctx.widgets = nullptr;
  out.clear();
  if (!e || !ctx.doc) return;
  SExportOptions o;
  if (ctx.format) {
    tApplyFormatToOptions(o, *ctx.format);
    o.bUsernames = SExportOptions().bUsernames;
  }
  tLeaveOutHiddenFields(o, ctx.doc);
  o.bNotes = false;
  o.bEntities = true;
  o.bIncompleteMarker = false;
  o.bUnderlineLinks = false;
  o.nHTMLProvider = ctx.htmlEngine;
  tcHTMLGenerator gen;
  gen.InitGenerator(ctx.htmlEngine, false, bare ? false : ctx.sw.editInPreview, false);
  if (bare) o.bHyperlink = false;
  tcExportFormatted* x = tAllocExporter(0);
  if (!x) return;
  x->Init(ctx.doc, (wxOutputStream*)nullptr, o, &gen);
  x->SetLanguage(SectionIndex(ctx.windowNode));
  if (bare) {
    x->WriteArticle(e);
    out = gen.GetOutput();
    while (!out.empty() && (out.front() == '\n' || out.front() == '\r')) out.erase(0, 1);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  } else {
    tOutputEntry(ctx, gen, e, false, x, false, nullptr, -1);
    out = gen.GetOutput();
  }
  x->Done();
  tDelExporter(x);
}
