/*
 * Lets the user edit entries inside the rendered page and carries the edits over to the document.
 * Scripts put into the page by Start report typing, deletions, clicks, pastes and Enter to host
 * functions, passing element ids that are parsed back into entry, node and attribute or text
 * index. SetValFromID writes values and texts after Allowed has agreed; refused and lost edits end
 * in a warning and, where the entry is known, the m_EditRefused signal. Styling queues the
 * selected ranges and sends them one at a time through the paste path, whose pending members
 * survive between its two passes. The set of highlighted ids is shared by all controllers.
 */
#include "preview/PreviewEditController.h"

#include "common/Privileges.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/model/NodeXMLCheck.h"

#include <algorithm>
#include <cwchar>

#include "fendcore/base/Regex.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/events/Events.h"
#include "fendcore/log/Assert.h"
#include "fendcore/log/Debug.h"
#include "fendcore/log/Log.h"
#include "fendcore/misc/Converters.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/Node.h"
#include "fendcore/model/Query.h"
#include "fendcore/render/Render.h"

namespace {

using loc::Tr;
using loc::TrFill;

// A plain decimal that fits 32 bits; false for anything else.
bool ParseNumber(const std::wstring& s, uint32_t& out) {
  // Ten digits are enough for 4294967295 and keep the sum far inside 64 bits; the larger ten-digit
  // numbers are caught by the check after the loop. out is written only on success.
  if (s.empty() || s.size() > 10) return false;
  uint64_t v = 0;
  for (wchar_t c : s) {
    if (c < L'0' || c > L'9') return false;
    v = v * 10 + (c - L'0');
  }
  if (v > 0xFFFFFFFFull) return false;
  out = static_cast<uint32_t>(v);
  return true;
}

// compare shortens the range to the string's own length, so an id shorter than the prefix is
// simply unequal.
bool StartsWith(const std::wstring& s, const wchar_t* p) { return s.compare(0, std::wcslen(p), p) == 0; }

std::wstring EscScript(const std::wstring& s) { return tEscapeScriptString(s); }

// Mark scripts: X carries the marks of an element. A mark goes on the first
// of the ids that is in the page (an element the style set hides is not);
// taking a mark off takes it off wherever it is.
std::wstring MarkOn(const std::vector<std::wstring>& ids, const wchar_t* elemClass, const wchar_t* valueClass) {
  // Builds a list of id and class pairs and lets the script stop at the first id it finds. For
  // t5-12_0 and e5-12 the pairs are t5-12_0 with the value class and Xe5-12 with the element
  // class.
  std::wstring list;
  for (const std::wstring& id : ids) {
    if (!list.empty()) list += L",";
    // Label ids begin with "el" and so count as elements here, with the X in front and the element
    // class.
    const bool elem = StartsWith(id, L"e");
    list += L"['" + std::wstring(elem ? L"X" : L"") + EscScript(id) + L"','" + (elem ? elemClass : valueClass) + L"']";
  }
  return L"[" + list + L"].some(function(m){var e=document.getElementById(m[0]);if(!e)return false;"
         L"e.className+=' '+m[1];return true;});";
}
std::wstring MarkOff(const wchar_t* elemClass, const wchar_t* valueClass) {
  // The expression matches a class name as a whole word: taking off editfocusnode leaves
  // editfocusnodeelem in place, which is why both names get a pass of their own.
  std::wstring script;
  for (const wchar_t* c : {elemClass, valueClass})
    script += L"document.querySelectorAll('." + std::wstring(c) +
              L"').forEach(function(e){e.className=e.className.replace(/(?:^|\\s)" + c + L"(?!\\S)/g,'');});";
  return script;
}

// A style element put into the page head once (its id tells).
std::wstring InsertCSS(const wchar_t* id, const std::wstring& rules) {
  // The rules end up inside a script string in single quotes, so they must not contain a single
  // quote, a backslash or a line break.
  return L"(function(){if(document.getElementById('" + std::wstring(id) +
         L"'))return;var s=document.createElement('style');s.id='" + id + L"';s.textContent='" + rules +
         L"';(document.head||document.documentElement).appendChild(s);})();";
}

// The observers. Reports go to the host object's functions; an element
// with an id is looked up from the node concerned upwards.
// The content of a page node as document text: its text with the inline
// codes of the formatting the page shows ("%b" bold ...), "%" as "%%".
#define NOMYRA_CODES_JS \
    L"function nomyraCodes(n){var s='';for(var c=n.firstChild;c;c=c.nextSibling){"\
    L"if(c.nodeType==3){s+=c.data.replace(/%/g,'%%').replace(/\\u00a0/g,' ');}"\
    L"else if(c.nodeType==1){var t=c.tagName.toLowerCase();"\
    L"var k={b:'%b',strong:'%b',i:'%i',em:'%i',u:'%u',sup:'%r',sub:'%l',s:'%k',strike:'%k'}[t];"\
    L"if(t=='br')s+='%n';else if(k)s+=k+nomyraCodes(c)+k;else s+=nomyraCodes(c);}}return s;}"

// Attribute changes are not observed, so setting a mark's class causes no report. A removed
// subtree is reported by its ids, but the walk stops at an element id (e, not el), since deleting
// that node takes its content along. Typing into an empty element arrives as an added text node,
// hence the second path to OnDOMCharacterDataModified. The handlers hang on window so that
// kStopObservers can find them again. OnDomRightClick is tested before the call because Start does
// not register it.
const wchar_t* kObservers =
    L"(function(){" NOMYRA_CODES_JS
    L"function owner(n){while(n&&!(n.nodeType==1&&n.id))n=n.parentNode;return n;}"
    L"function deleted(n){var ids=[];(function walk(x){if(x.nodeType!=1)return;"
    L"if(x.id){ids.push(x.id);if(x.id.charAt(0)=='e'&&x.id.charAt(1)!='l')return;}"
    L"for(var c=x.firstChild;c;c=c.nextSibling)walk(c);})(n);"
    L"ids.forEach(function(i){wxWebKitHost.OnDOMNodeDeleted(i);});}"
    L"window.observer=new MutationObserver(function(records){records.forEach(function(r){"
    L"if(r.type=='characterData'){var e=owner(r.target);if(e)wxWebKitHost.OnDOMCharacterDataModified(e.id,nomyraCodes(e));}"
    // The program's own writing of an element's content (marked so by
    // tScriptForSetElementContent) is no edit.
    L"else if(r.type=='childList'){if(r.target.nodeType==1&&r.target.hasAttribute('data-nomyra-content'))return;"
    L"r.removedNodes.forEach(deleted);"
    L"var typed=false;r.addedNodes.forEach(function(a){if(a.nodeType==3)typed=true;});"
    L"if(typed){var e=owner(r.target);if(e)wxWebKitHost.OnDOMCharacterDataModified(e.id,nomyraCodes(e));}}"
    L"});});"
    L"window.observer.observe(document.body,{childList:true,subtree:true,characterData:true});"
    L"window.focushandler=function(ev){var e=owner(ev.target);if(e)wxWebKitHost.OnDomElementSelected(e.id);};"
    L"window.pastehandler=function(ev){ev.preventDefault();wxWebKitHost.OnDomPaste();};"
    L"window.enterhandler=function(ev){if(ev.keyCode==13){ev.preventDefault();var s=document.getSelection();"
    L"var e=owner(s?s.anchorNode:null);wxWebKitHost.OnDomNewline(e?e.id:'');}};"
    L"window.righthandler=function(ev){if(ev.button==2){var e=owner(ev.target);if(e){var c=0;"
    L"var s=document.getSelection();if(s&&s.rangeCount)c=s.getRangeAt(0).startOffset;"
    L"if(wxWebKitHost.OnDomRightClick)wxWebKitHost.OnDomRightClick(e.id,''+c);ev.preventDefault();}}};"
    L"window.cmhandler=function(ev){ev.preventDefault();};"
    L"document.addEventListener('click',window.focushandler,true);"
    L"document.addEventListener('paste',window.pastehandler,true);"
    L"document.addEventListener('keypress',window.enterhandler,true);"
    L"document.addEventListener('mouseup',window.righthandler,false);"
    L"document.addEventListener('contextmenu',window.cmhandler,false);"
    L"})();";

// removeEventListener needs the same function and the same capture flag as the registration, so
// the two scripts must be changed together. The guards let it run on a page where nothing was
// started.
const wchar_t* kStopObservers =
    L"(function(){if(window.observer){window.observer.disconnect();window.observer=null;}"
    L"if(window.focushandler)document.removeEventListener('click',window.focushandler,true);"
    L"if(window.pastehandler)document.removeEventListener('paste',window.pastehandler,true);"
    L"if(window.enterhandler)document.removeEventListener('keypress',window.enterhandler,true);"
    L"if(window.righthandler)document.removeEventListener('mouseup',window.righthandler,false);"
    L"if(window.cmhandler)document.removeEventListener('contextmenu',window.cmhandler,false);"
    L"window.focushandler=window.pastehandler=window.enterhandler=window.righthandler=window.cmhandler=null;"
    L"})();";

// The selected elements as "id:start-end" items, the common ancestor first.
const wchar_t* kSelectedRanges =
    L"function GetSelectionRanges(){var sel=window.getSelection();if(!sel||!sel.rangeCount)return '';"
    L"var r=sel.getRangeAt(0);var a=r.commonAncestorContainer;if(a.nodeType!=1)a=a.parentNode;var out=[];"
    L"function item(e){var s=(r.startContainer==e.firstChild)?r.startOffset:0;"
    L"var n=(r.endContainer==e.firstChild)?r.endOffset:e.textContent.length;out.push(e.id+':'+s+'-'+n);}"
    L"if(a.id)item(a);"
    L"var w=document.createTreeWalker(a,NodeFilter.SHOW_ELEMENT,{acceptNode:function(n){"
    L"return r.intersectsNode(n)?NodeFilter.FILTER_ACCEPT:NodeFilter.FILTER_SKIP;}});"
    L"var n;while((n=w.nextNode())){if(n.id)item(n);}return out.join(',');}";

// Removes an empty text node and the styling elements left empty above it.
void RemoveAndPrune(tcDocument* doc, tcNode* text, const std::wstring& element) {
  // The parent must be fetched before the text is deleted, and likewise each next parent in the
  // loop. The climb ends at the first element that still has a child or has another name, so the
  // styling's owner stays even when it is left empty.
  tcNode* parent = text->GetParent();
  doc->DeleteTree(text);
  while (parent && parent->GetNumChildren() == 0 && parent->GetElement() && parent->GetElementName() == element) {
    tcNode* up = parent->GetParent();
    doc->DeleteTree(parent);
    parent = up;
  }
}

}  // namespace

tcPreviewEditPage::~tcPreviewEditPage() = default;

// Counts what the page shows of a text with inline codes: "a%bB%b%%" gives 3, for a, B and the
// percent sign. OnDomPaste needs this because the page's own text holds no codes. A single "%" at
// the very end counts as one character.
size_t tVisibleLength(const std::wstring& text) {
  size_t n = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'%' && i + 1 < text.size()) {
      // "%%" shows one character, "%n" a line break, the other codes none.
      if (text[i + 1] == L'%' || text[i + 1] == L'n') ++n;
      // Steps over the second character of the pair, so that in "%%b" the b is counted as a letter
      // and not read as part of a code.
      ++i;
      continue;
    }
    ++n;
  }
  return n;
}

// Reads "a5-12_3" as attribute 3 of node 12 in entry 5, and "e5-12end" as the end of element 12.
// Longer prefixes are tested before the single letters they begin with, or "el5-12" would be taken
// for an element. The kind is set last, so after a failure it keeps its default although the entry
// number may already be filled in; callers must look at the kind first.
tsPreviewID tParsePreviewID(const std::wstring& id) {
  tsPreviewID r;
  // Redraw ids are recognised by their prefix alone; entry and node keep their defaults.
  if (StartsWith(id, L"ri")) {
    r.kind = PREVIEWID_REDRAW;
    return r;
  }
  std::wstring rest;
  tePreviewIDKind kind;
  if (StartsWith(id, L"ref")) {
    kind = PREVIEWID_REFERENCE;
    rest = id.substr(3);
  } else if (StartsWith(id, L"el")) {
    kind = PREVIEWID_LABEL;
    rest = id.substr(2);
  } else if (StartsWith(id, L"a")) {
    kind = PREVIEWID_ATTRIBUTE;
    rest = id.substr(1);
  } else if (StartsWith(id, L"t")) {
    kind = PREVIEWID_TEXT;
    rest = id.substr(1);
  } else if (StartsWith(id, L"e")) {
    kind = PREVIEWID_ELEMENT;
    rest = id.substr(1);
    // Takes "5-12end" down to "5-12" before the numbers are read, since ParseNumber accepts
    // nothing but digits.
    if (rest.size() > 3 && rest.compare(rest.size() - 3, 3, L"end") == 0) {
      kind = PREVIEWID_ELEMENTEND;
      rest.erase(rest.size() - 3);
    }
  } else {
    return r;
  }
  const size_t dash = rest.find(L'-');
  if (dash == std::wstring::npos || !ParseNumber(rest.substr(0, dash), r.entry)) return r;
  const std::wstring tail = rest.substr(dash + 1);
  // Attribute and text ids need a third number after the underscore, and the other kinds must not
  // have one: "t5-12" and "e5-12_3" are both refused.
  const bool third = kind == PREVIEWID_ATTRIBUTE || kind == PREVIEWID_TEXT;
  const size_t us = tail.find(L'_');
  if (third) {
    if (us == std::wstring::npos || !ParseNumber(tail.substr(0, us), r.node) ||
        !ParseNumber(tail.substr(us + 1), r.third))
      return r;
  } else if (us != std::wstring::npos || !ParseNumber(tail, r.node)) {
    return r;
  }
  r.kind = kind;
  return r;
}

std::wstring tPreviewTextAsXML(const std::wstring& text) { return tEscapeXMLText(text, false); }

std::wstring tConvertClipboardHTML(const std::wstring& html) {
  std::wstring t = html;
  // The markers that clipboards put around the copied part.
  for (const wchar_t* marker : {L"<!--[^>]*-->", L"<meta[^>]*>", L"<head[^>]*>.*</head>", L"</?html[^>]*>",
                                L"</?body[^>]*>"})
    t = tRegReplaceW(t, marker, L"", false);
  struct tsStep {
    bool regex;
    const wchar_t* pattern;
    const wchar_t* replacement;
  };
  // The order matters. "%" is doubled first, so the codes inserted afterwards are not doubled, and
  // the border between two paragraphs becomes "%n" before the lone paragraph tags are dropped. The
  // inline patterns accept only content without tags and b runs before i: b inside i becomes
  // "%i%bx%b%i", whereas i inside b leaves the b tags standing.
  static const tsStep kSteps[] = {
      {false, L"%", L"%%"},
      {true, L"</p>[[:space:]]*<p[^>]*>", L"%n"},
      {true, L"<b[^>]*>([^<>]*)</b>", L"%b\\1%b"},
      {true, L"<i[^>]*>([^<>]*)</i>", L"%i\\1%i"},
      {true, L"<u[^>]*>([^<>]*)</u>", L"%u\\1%u"},
      {true, L"<sup>([^<>]*)</sup>", L"%r\\1%r"},
      {true, L"<sub[^>]*>([^<>]*)</sub>", L"%l\\1%l"},
      {false, L"<br>", L""},
      {false, L"<br/>", L""},
      {false, L"<br />", L""},
      {false, L"\r\n", L""},
      {false, L"\r", L""},
      {false, L"\n", L""},
      {true, L"<p[^>]*>", L""},
      {false, L"</p>", L""},
      {true, L"<div[^>]*>", L""},
      {false, L"</div>", L""},
      {true, L"<span[^>]*>", L""},
      {false, L"</span>", L""},
      {true, L"<o:p[^>]*>", L""},
      {false, L"</o:p>", L""},
  };
  for (const tsStep& s : kSteps) {
    if (s.regex)
      t = tRegReplaceW(t, s.pattern, s.replacement, false);
    else
      tStrReplaceW(t, s.pattern, s.replacement, true);
  }
  // A closing tag that is still there means formatting the steps could not translate. The empty
  // result makes OnDomPaste fall back to the plain text. The test comes before the character
  // references are resolved, so an escaped tag in the copied text is not mistaken for a real one.
  for (const wchar_t* end : {L"</span", L"</div", L"</table", L"</i", L"</b", L"</o"})
    if (t.find(end) != std::wstring::npos) return std::wstring();
  // Character references become the characters they stand for.
  return tUnescapeHTMLCharacters(nullptr, t.c_str());
}

// ---------------------------------------------------------------- bridge

std::set<std::wstring>& tcPreviewEditController::HighlightedIDs() {
  // A function-local static: one set for the whole program, created on first use.
  static std::set<std::wstring> ids;
  return ids;
}

tcPreviewEditController::tcPreviewEditController(tcDocument* doc, tcPreviewEditPage* page) : m_pPage(page), m_pDoc(doc) {}

// A controller that is still started runs its stop script here, so the page is touched during
// destruction.
tcPreviewEditController::~tcPreviewEditController() { Stop(); }

void tcPreviewEditController::Start() {
  tcDebugContext scope("tcPreviewEditController::Start");
  // Restarting without this would leave the old observers in place beside the new ones, and an
  // edit would be reported twice.
  if (m_bStarted) Stop();
  if (!m_pPage) return;
  // Without m_bHighlightSelected these rules are missing: the marks' class names are still set on
  // the elements, but nothing here gives them a look.
  if (m_bHighlightSelected)
    m_pPage->RunScript(
        InsertCSS(L"nomyraFocusCSS",
                  L".softfocusnode2 {outline: 1px dotted #90CC99;background-color:#E3FFE3;} "
                  L".editfocusnode {outline: 1px dashed #FFBBA8;background-color:#fFeaea !important;} "
                  L".editfocusnodeelem, .editfocusnodeelem * {outline: 1px dashed #FFA0A0;background-color:#fFeaea "
                  L"!important;} "
                  L".softfocusnodeelem, .softfocusnodeelem * {outline: 1px dashed #B0F0B0;background-color:#EEFFEE;}"),
        "InsertFocusCSS");
  m_pPage->RunScript(InsertCSS(L"nomyraEditCSS",
                               L".editinpreviewelemmarker:hover {outline: 1px solid #8B78F9;cursor: pointer} "
                               L".editinpreviewelemmarker{} .editinpreviewelemmarkerend{display:none;}"),
                     "InsertEditInPreviewCSS");
  // Host functions: each checks its argument count.
  auto reg = [this](const wchar_t* name, size_t count, std::function<void(const std::vector<std::wstring>&)> fn) {
    // Captured by value in the lambda, so the text behind c_str() still exists when the page calls
    // the function later.
    const std::string scopeName = tToUTF8(name);
    m_pPage->RegisterHostFunction(name, [count, fn, scopeName](const std::vector<std::wstring>& args) {
      tcDebugContext scope(scopeName.c_str());
      // A call with the wrong number of arguments is dropped here; the lambdas below index their
      // arguments without a check of their own.
      if (tSoftAssert(args.size() == count, __FILE__, __LINE__, "0")) return;
      fn(args);
    });
  };
  reg(L"OnDOMCharacterDataModified", 2,
      [this](const std::vector<std::wstring>& a) { OnDOMCharacterDataModified(a[0], a[1]); });
  reg(L"OnDOMNodeDeleted", 1, [this](const std::vector<std::wstring>& a) { OnDOMNodeDeleted(a[0]); });
  reg(L"OnDomElementSelected", 1, [this](const std::vector<std::wstring>& a) { OnDomElementSelected(a[0]); });
  reg(L"OnDomPaste", 0, [this](const std::vector<std::wstring>&) { OnDomPaste(); });
  reg(L"OnDomNewline", 1, [this](const std::vector<std::wstring>& a) { OnDomNewline(a[0]); });
  // Comes last: the observers may report as soon as they run, and the host functions must be there
  // by then.
  m_pPage->RunScript(kObservers, "InsertEditInPreviewMutationObservers");
  m_bStarted = true;
}

void tcPreviewEditController::Stop() {
  // Done even when nothing was started. A remembered id would make SoftHighlightNode skip the same
  // node on the next page.
  m_sSoftFocusID.clear();
  if (!m_bStarted) return;
  if (m_pPage) m_pPage->RunScript(kStopObservers, "EditInPreviewStopMutationObservers");
  m_bStarted = false;
}

// ---------------------------------------------------------------- marks

std::vector<std::wstring> tcPreviewEditController::MarkTargets(const std::wstring& id) const {
  // Lists the id itself and then the elements above it, nearest first, up to but not including the
  // entry. For text 0 of node 20 inside node 12 that is t5-20_0, e5-20, e5-12. Reference and label
  // ids resolve to no entry here and stay alone in the list.
  std::vector<std::wstring> ids{id};
  tcEntry* entry = GetEntryFromID(id);
  const tcNode* node = entry ? GetNodeFromID(id, entry) : nullptr;
  for (const tcNode* n = node ? node->GetParent() : nullptr; n && n != entry; n = n->GetParent()) {
    const std::wstring up = GetIDOfNode(n);
    if (!up.empty()) ids.push_back(up);
  }
  return ids;
}

// Marks are painted only into a page written for editing: other pages (a
// page while editing in the preview is off, the segment view of a memory)
// carry no ids.
void tcPreviewEditController::HighlightNode(const std::wstring& id) {
  if (!m_bNoPreviewHighlights && m_pPage && m_bStarted)
    m_pPage->RunScript(MarkOn(MarkTargets(id), L"editfocusnodeelem", L"editfocusnode"), "EditInPreviewHighlightNode");
  // Recorded even when no script ran, so the set tells which ids were asked to be marked, not what
  // the page shows.
  auto& ids = HighlightedIDs();
  ids.insert(id);
  if (g_DebugSwitches.bShowDebugInfo) {
    std::wstring line = L"ADDHIGHLIGHT[" + id + L"]:HIGHLIGHTED(" + std::to_wstring(ids.size()) + L"){";
    for (const std::wstring& i : ids) line += L"(" + i + L")";
    kwLog(L"%ls}", line.c_str());
  }
}

// Takes the one id out of the set, but the script clears the editing mark in the whole page,
// because MarkOn may have put it on an element further up.
void tcPreviewEditController::RemoveHighlightFromNode(const std::wstring& id) {
  auto& ids = HighlightedIDs();
  ids.erase(id);
  if (g_DebugSwitches.bShowDebugInfo) {
    std::wstring line = L"REMOVEHIGHLIGHT[" + id + L"]:HIGHLIGHTED(" + std::to_wstring(ids.size()) + L"){";
    for (const std::wstring& i : ids) line += L"(" + i + L")";
    kwLog(L"%ls}", line.c_str());
  }
  if (m_pPage && m_bStarted)
    m_pPage->RunScript(MarkOff(L"editfocusnodeelem", L"editfocusnode"), "EditInPreviewRemoveHighlightFromNode");
}

void tcPreviewEditController::SoftHighlightNode(const std::wstring& id) {
  if (id == m_sSoftFocusID) return;
  if (!m_sSoftFocusID.empty() && m_pPage && m_bStarted)
    m_pPage->RunScript(MarkOff(L"softfocusnodeelem", L"softfocusnode2"), "EditInPreviewRemoveSoftHighlightFromNode");
  // Remembered also when no page is there to paint. An empty id therefore just takes the old mark
  // off and leaves none.
  m_sSoftFocusID = id;
  if (!id.empty() && m_pPage && m_bStarted)
    m_pPage->RunScript(MarkOn(MarkTargets(id), L"softfocusnodeelem", L"softfocusnode2"), "EditInPreviewHighlightNode");
}

// Produces the form that tParsePreviewID reads back. A text has no id of its own in it: it is
// named by its parent's ID and its child index, as in t5-12_0, so such an id holds only until a
// sibling in front is added or removed.
std::wstring tcPreviewEditController::GetIDOfNode(const tcNode* node) {
  if (!node) return std::wstring();
  const tcEntry* entry = tGetNodeEntry(node);
  if (!entry) return std::wstring();
  if (node->GetClassType() == NODE_TEXTNODE) {
    const tcNode* parent = node->GetParent();
    if (!parent) return std::wstring();
    return L"t" + std::to_wstring(entry->GetID()) + L"-" + std::to_wstring(parent->GetID()) + L"_" +
           std::to_wstring(node->FindOurIndex());
  }
  if (node->GetElement()) return L"e" + std::to_wstring(entry->GetID()) + L"-" + std::to_wstring(node->GetID());
  return std::wstring();
}

void tcPreviewEditController::SetFocusNode2(tcNode* node) {
  // The old mark goes first, so that moving to nothing, to the entry or to its references leaves
  // the page without a focus mark.
  if (!m_sFocusID.empty()) RemoveHighlightFromNode(m_sFocusID);
  m_sFocusID.clear();
  if (!node || node->GetClassType() == NODE_ENTRY || node->GetClassType() == NODE_REFERENCES) return;
  const std::wstring id = GetIDOfNode(node);
  if (id.empty()) return;
  m_sFocusID = id;
  HighlightNode(id);
  // Scrolls only when the element sticks out of the window. The rectangle is measured once, so an
  // element that sticks out at both ends gets both scrolls and ends up aligned at its top.
  if (m_pPage && m_bStarted)
    m_pPage->RunScript(L"var elem = document.getElementById('" + EscScript(id) +
                           L"'); if (elem) { var rect = elem.getBoundingClientRect(); if(rect.bottom > "
                           L"window.innerHeight) { elem.scrollIntoView(false);} if (rect.top < 0) { "
                           L"elem.scrollIntoView(); } }",
                       "EditInPreviewEnsureNodeVisible");
}

void tcPreviewEditController::SetSoftFocusNode1(tcNode* node) {
  // Null takes the soft mark off, while a node that has no id leaves the present mark where it is.
  if (!node) return SoftHighlightNode(std::wstring());
  const std::wstring id = GetIDOfNode(node);
  if (!id.empty()) SoftHighlightNode(id);
}

// ---------------------------------------------------------------- ids

tcEntry* tcPreviewEditController::GetEntryFromID(const std::wstring& id) const {
  const tsPreviewID p = tParsePreviewID(id);
  // References, labels and redraw ids give null, so OnDomElementSelected has to look up the entry
  // of a reference itself.
  if (p.kind != PREVIEWID_ATTRIBUTE && p.kind != PREVIEWID_TEXT && p.kind != PREVIEWID_ELEMENT &&
      p.kind != PREVIEWID_ELEMENTEND)
    return nullptr;
  if (!m_pDoc || !m_pDoc->GetDictionary()) return nullptr;
  tcNode* n = m_pDoc->GetDictionary()->FindDescendantByID(p.entry);
  // The ID could belong to a node of another class; the test guards the cast.
  return n && n->GetClassType() == NODE_ENTRY ? static_cast<tcEntry*>(n) : nullptr;
}

tcNode* tcPreviewEditController::GetNodeFromID(const std::wstring& id, tcEntry* entry) const {
  if (!entry) return nullptr;
  const tsPreviewID p = tParsePreviewID(id);
  switch (p.kind) {
    case PREVIEWID_REFERENCE:
    case PREVIEWID_ATTRIBUTE:
    case PREVIEWID_ELEMENT:
    case PREVIEWID_ELEMENTEND:
      return entry->FindDescendantByID(p.node);
    case PREVIEWID_TEXT: {
      tcNode* parent = entry->FindDescendantByID(p.node);
      if (!parent) {
        kwLogVisibleWarning(L"%ls", Tr("PREVIEW_EDIT_NO_NODE_FROM_ID").c_str());
        return nullptr;
      }
      // Returns whatever child stands at that index, null if there is none; a caller that needs a
      // text must check the class, as SetValFromID does.
      return parent->GetChild(static_cast<int>(p.third));
    }
    default:
      return nullptr;
  }
}

tcAttribute* tcPreviewEditController::GetAttributeFromID(const std::wstring& id, tcNode* node) const {
  const tsPreviewID p = tParsePreviewID(id);
  if (p.kind != PREVIEWID_ATTRIBUTE || !node || !node->GetElement()) return nullptr;
  // Searches the element's definition, so the attribute is found whether or not the node has a
  // value for it.
  return node->GetElement()->FindAttributeByID(p.third);
}

// ---------------------------------------------------------------- edits

bool tcPreviewEditController::Allowed(tcEntry* entry, const tcNode* node, const tcAttribute* attribute, bool whole) {
  // The gate in front of the writes: the user's rights first, then locked fields, then the entry
  // itself. Apart from a missing entry or page, a false result means the user was already warned
  // and m_EditRefused was sent, so callers must not report it a second time.
  if (!entry || !m_pPage) return false;
  // A reader is told that his rights refuse it, not that someone may hold
  // the entry.
  if (const std::wstring refused = tEntryEditRefusal(m_pDoc, Tr("REFUSED_PREVIEW_EDIT_NOT_MADE")); !refused.empty()) {
    kwLog(L"%ls", refused.c_str());
    m_pPage->Warn(refused);
    m_EditRefused.Emit(entry);
    return false;
  }
  std::wstring field;
  // With an attribute just that field is tested. Without one the node is searched for a locked
  // field, whose name comes back for the message.
  const bool locked = attribute ? tFieldLockedForUser(m_pDoc, node ? node->GetElement() : nullptr, attribute)
                                : tNodeHoldsLockedField(m_pDoc, node, whole, &field);
  if (locked)
    return RefusedForField(entry, attribute ? node->GetElement()->GetName() + L"/" + attribute->GetName() : field,
                           attribute ? std::nullopt : std::optional<teFieldHolder>(teFieldHolder::TheNode));
  // Asked last, so an edit that rights or a locked field forbid does not request the entry at all.
  if (m_pPage->RequestModify(entry)) return true;
  // The page shows the change the document did not take: the user is
  // told, and the entry is shown as it is again.
  const std::wstring refused = Tr("PREVIEW_EDIT_ENTRY_NOT_CHANGED");
  kwLogVisibleWarning(L"%ls", refused.c_str());
  m_pPage->Warn(refused);
  m_EditRefused.Emit(entry);
  return false;
}

bool tcPreviewEditController::RefusedForField(tcEntry* entry, const std::wstring& field,
                                              std::optional<teFieldHolder> holder) {
  // A holder selects the wording that tells what carries the locked field; without one the message
  // names the field alone. Returns false so that Allowed can pass the result straight on. The page
  // must exist, which Allowed has checked by then.
  const std::wstring what = g_LocEngine.FindTranslation("REFUSED_PREVIEW_EDIT_NOT_MADE");
  const std::wstring told = holder ? tLockedFieldRefusalText(what, *holder, field)
                                   : tFormatCatalogText(g_LocEngine.FindTranslation("FIELD_EDIT_REFUSED"), {what, field});
  kwLog(L"%ls", told.c_str());
  m_pPage->Warn(tFormatCatalogText(g_LocEngine.FindTranslation("PREVIEW_SHOWS_ENTRY_AS_IT_WAS"), {told}));
  m_EditRefused.Emit(entry);
  return false;
}

// For edits that found no place to go, as opposed to refused ones. If the entry still exists the
// warning says that it is shown as it is, and the signal goes out; otherwise the bare text is all
// that can be told.
void tcPreviewEditController::EditLost(const std::wstring& id, const std::wstring& text) {
  kwLogVisibleWarning(L"%ls", text.c_str());
  tcEntry* entry = GetEntryFromID(id);
  if (m_pPage) m_pPage->Warn(entry ? TrFill("PREVIEW_EDIT_SHOWS_ENTRY_AS_IT_IS", {text}) : text);
  if (entry) m_EditRefused.Emit(entry);
}

void tcPreviewEditController::MarkEntryChanged(tcEntry* entry) {
  if (!entry || !m_pDoc) return;
  m_pDoc->SetDirty();
  // Holds back Evt_AttributeModified while the change mark is set, so the mark itself is not
  // announced as an edit of an attribute.
  tcEventSuppressor quiet(Evt_AttributeModified);
  const bool was = entry->HasChanged();
  entry->SetChanged(true, true);
  // Sent on the step from unchanged to changed: typing ten letters into a fresh entry sends it
  // once, not ten times.
  if (!was) m_EntryChanged.Emit(entry);
}

// Returns true when the matter is settled, whether the value was set or the user was told why not,
// and false when the caller still has to report the loss. The value is plain text with inline
// codes, or with markup set a piece of XML. An empty value clears the field.
bool tcPreviewEditController::SetValFromID(const std::wstring& id, const std::wstring& value, bool block, bool markup) {
  const tsPreviewID p = tParsePreviewID(id);
  if (p.kind != PREVIEWID_ATTRIBUTE && p.kind != PREVIEWID_TEXT) return false;
  tcEntry* entry = GetEntryFromID(id);
  if (!entry) {
    // Told here: the edit's handler takes true for a change done or refused.
    EditLost(id, Tr("PREVIEW_EDIT_NO_ENTRY"));
    return true;
  }
  if (p.kind == PREVIEWID_ATTRIBUTE) {
    tcNode* node = entry->FindDescendantByID(p.node);
    if (!node) {
      kwLogVisibleWarning(L"%ls", Tr("PREVIEW_EDIT_NO_NODE").c_str());
      return false;
    }
    tcAttribute* a = node->GetElement() ? node->GetElement()->FindAttributeByID(p.third) : nullptr;
    if (!a) {
      kwLogVisibleWarning(L"%ls", Tr("PREVIEW_EDIT_NO_ATTRIBUTE").c_str());
      return false;
    }
    if (!Allowed(entry, node, a)) return true;
    MarkEntryChanged(entry);
    // Typed edits and deletions pass block, pastes do not. The flag has to be up before the events
    // below fire and comes down after them.
    if (block) m_bEditInProgress = true;
    node->SetAttributeDisplayByString(a, value, true, L",");
    tNodeModified(m_pDoc, node, true, true);
    Evt_NodeModified.Trigger(node, node);
    m_bEditInProgress = false;
    return true;
  }
  tcNode* parent = entry->FindDescendantByID(p.node);
  if (!parent) {
    kwLogVisibleWarning(L"%ls", Tr("PREVIEW_EDIT_NO_PARENT_NODE").c_str());
    return false;
  }
  tcNode* child = parent->GetChild(static_cast<int>(p.third));
  // The index in the id may by now point past the last child or at an element, if the entry
  // changed since the page was written.
  if (!child || child->GetClassType() != NODE_TEXTNODE) return false;
  // The rights are checked on the parent, the element whose content the text is.
  if (!Allowed(entry, parent)) return true;
  if (markup) {
    // The styling step's own element may carry a field (its attribute)
    // that the user at work may not edit.
    std::wstring field;
    // Parses the value just to look at its nodes and keeps the first locked field found. This
    // stands before MarkEntryChanged, so a refused styling does not leave the entry marked as
    // changed.
    tCheckNodeXML(child, value, m_pDoc, nullptr, [&](const tcNode* parsed, uint32_t) {
      if (field.empty()) tNodeBringsLockedField(m_pDoc, parsed, &field, false);
    });
    if (!field.empty()) {
      RefusedForField(entry, field, teFieldHolder::TheStyling);
      return true;
    }
  }
  MarkEntryChanged(entry);
  if (block) m_bEditInProgress = true;
  tcText* text = static_cast<tcText*>(child);
  if (!value.empty()) {
    // Without markup the value is escaped first, so a typed "<" remains a character and cannot
    // open an element.
    text->ParseXML(markup ? value : tPreviewTextAsXML(value), m_pDoc, 0);
    // The parse may leave this node without any text of its own; it is then removed, and text must
    // not be used below.
    if (text->GetTextW().empty()) m_pDoc->DeleteTree(text);
  } else {
    // Clearing keeps the node as an empty text, so the child indexes do not move and the ids in
    // the page still fit.
    text->SetText(std::wstring());
  }
  // Reports the parent and not the text, which may have been deleted just above.
  tNodeModified(m_pDoc, parent, true, true);
  Evt_NodeModified.Trigger(parent, parent);
  m_bEditInProgress = false;
  return true;
}

void tcPreviewEditController::OnDOMCharacterDataModified(const std::wstring& id, const std::wstring& text) {
  tcDebugContext scope("tcPreviewEditController::OnDOMCharacterDataModified");
  // A redraw id names nothing in the document, so it is passed over without a warning.
  if (StartsWith(id, L"ri")) return;
  // Typing passes block as true and leaves markup at its default.
  if (!SetValFromID(id, TransformHTMLTextToPlovText(text), true)) {
    // An id of a value or a text whose edit was lost is told; other ids of
    // the page are not the document's.
    const tePreviewIDKind kind = tParsePreviewID(id).kind;
    if (kind == PREVIEWID_ATTRIBUTE || kind == PREVIEWID_TEXT)
      EditLost(id, Tr("PREVIEW_EDIT_CHANGE_NOT_SET"));
    else
      kwLogVisibleWarning(L"%ls", Tr("PREVIEW_EDIT_CHANGE_NOT_SET").c_str());
  }
}

void tcPreviewEditController::OnDOMNodeDeleted(const std::wstring& id) {
  tcDebugContext scope("tcPreviewEditController::OnDOMNodeDeleted");
  const tsPreviewID p = tParsePreviewID(id);
  if (p.kind == PREVIEWID_REDRAW || p.kind == PREVIEWID_ELEMENTEND) return;
  // A label is the page's own, as is an id of no form of the document's:
  // its deletion changes nothing. Any other deletion in an entry, node or
  // text that is gone (another user deleted it, or it was read again while
  // the page showed it) is lost, and told.
  const bool ofDocument = p.kind != PREVIEWID_INVALID && p.kind != PREVIEWID_LABEL;
  tcEntry* entry = GetEntryFromID(id);
  if (!entry) {
    if (ofDocument)
      EditLost(id, Tr("PREVIEW_EDIT_DELETION_NO_ENTRY"));
    return;
  }
  if (p.kind == PREVIEWID_ELEMENT) {
    tcNode* node = GetNodeFromID(id, entry);
    // The entry itself is never deleted from inside its own page.
    if (!node || node == entry) {
      EditLost(id, Tr("PREVIEW_EDIT_DELETION_NO_NODE"));
      return;
    }
    // whole is true because the deletion takes the node's content along.
    if (!Allowed(entry, node, nullptr, true)) return;
    // Fetched now, since the node can no longer be asked once its tree is deleted.
    tcNode* parent = node->GetParent();
    MarkEntryChanged(entry);
    m_bEditInProgress = true;
    // The node is announced while it still exists, its parent after the deletion. Moving the
    // deletion up would hand a deleted node to the receivers.
    tNodeModified(m_pDoc, node, true, true);
    Evt_NodeModified.Trigger(node, node);
    m_pDoc->DeleteTree(node);
    if (parent) Evt_NodeModified.Trigger(parent, parent);
    m_bEditInProgress = false;
    return;
  }
  // For an attribute or a text, losing its page element means an empty value: the node itself
  // stays in the document.
  if (!(GetNodeFromID(id, entry) && SetValFromID(id, std::wstring(), true)) && ofDocument)
    EditLost(id, Tr("PREVIEW_EDIT_DELETION_NOT_SET"));
}

void tcPreviewEditController::OnDomNewline(const std::wstring& id) {
  tcDebugContext scope("tcPreviewEditController::OnDomNewline");
  // Enter changes neither the page (its script cancels the key) nor the
  // document.
  (void)id;
}

// ---------------------------------------------------------------- queries

std::wstring tcPreviewEditController::Query(const wchar_t* function, const std::wstring& body, const char* name) {
  if (!m_pPage) return std::wstring();
  const std::wstring call = std::wstring(function);
  // The body defines the function and the call is added behind it. For engine 2 the call stands as
  // the last expression, for other engines it is returned, so a body must suit both forms.
  return m_pPage->RunScriptResult(body + (m_pPage->GetEngine() == 2 ? call + L";" : L"return " + call + L";"), name);
}

std::wstring tcPreviewEditController::GetActiveNode() {
  return Query(L"GetActiveNodeID()",
               L"function GetActiveNodeID(){var s=document.getSelection();if(!s||!s.anchorNode)return '';"
               L"var n=s.anchorNode;if(n.nodeType==3)n=n.parentNode;while(n&&!(n.nodeType==1&&n.id))n=n.parentNode;"
               L"return n?n.id:'';}",
               "GetActiveNodeID");
}

int tcPreviewEditController::GetActiveCaretPosition() {
  // The offset counts inside the node where the selection starts, so with a selection this is its
  // beginning. An answer that is no number gives 0.
  const std::wstring r = Query(L"GetActiveNodeCursorPosition()",
                               L"function GetActiveNodeCursorPosition(){var s=document.getSelection();"
                               L"if(!s||!s.rangeCount)return '0';return ''+s.getRangeAt(0).startOffset;}",
                               "GetActiveNodeCursorPosition");
  uint32_t n = 0;
  return ParseNumber(r, n) ? static_cast<int>(n) : 0;
}

std::wstring tcPreviewEditController::GetSelectedText() {
  // Works on a copy of the selected content, so formatting inside the selection comes back as
  // inline codes and a literal percent sign doubled.
  return Query(L"GetActiveNodeSelectionText()",
               NOMYRA_CODES_JS L"function GetActiveNodeSelectionText(){var s=document.getSelection();"
               L"if(!s||!s.rangeCount)return '';return nomyraCodes(s.getRangeAt(0).cloneContents());}",
               "GetActiveNodeSelectionText");
}

std::wstring tcPreviewEditController::GetTextBeforeCaret(const std::wstring& id, int caret) {
  // The caret counts inside the element's first child, not across its whole content; an element
  // without children gives an empty text.
  return Query((L"GetTextBeforeCursor('" + EscScript(id) + L"'," + std::to_wstring(caret) + L")").c_str(),
               NOMYRA_CODES_JS L"function GetTextBeforeCursor(id,c){var e=document.getElementById(id);if(!e)return '';"
               L"var r=document.createRange();r.setStart(e,0);r.setEnd(e.firstChild||e,e.firstChild?c:0);"
               L"return nomyraCodes(r.cloneContents());}",
               "GetTextBeforeCursor");
}

std::wstring tcPreviewEditController::GetTextAfterCaret(const std::wstring& id, int caret) {
  // Runs from the caret to the end of the element, so a selection that starts at the caret is part
  // of the result and callers that want the rest must cut it off.
  return Query((L"GetTextAfterCursor('" + EscScript(id) + L"'," + std::to_wstring(caret) + L")").c_str(),
               NOMYRA_CODES_JS L"function GetTextAfterCursor(id,c){var e=document.getElementById(id);if(!e)return '';"
               L"var r=document.createRange();r.setStart(e.firstChild||e,e.firstChild?c:0);"
               L"r.setEnd(e,e.childNodes.length);return nomyraCodes(r.cloneContents());}",
               "GetTextAfterCursor");
}

// ---------------------------------------------------------------- selection

void tcPreviewEditController::OnDomElementSelected(const std::wstring& id) {
  tcDebugContext scope("tcPreviewEditController::OnDomElementSelected");
  // The mark of the previous click goes first, whatever was clicked now.
  if (!m_sFocusID.empty()) RemoveHighlightFromNode(m_sFocusID);
  const tsPreviewID p = tParsePreviewID(id);
  switch (p.kind) {
    case PREVIEWID_REDRAW:
      return;
    case PREVIEWID_REFERENCE: {
      m_sFocusID.clear();
      // GetEntryFromID refuses reference ids, so the entry is looked up here, with the same class
      // check before the cast.
      tcNode* en = m_pDoc && m_pDoc->GetDictionary() ? m_pDoc->GetDictionary()->FindDescendantByID(p.entry) : nullptr;
      tcEntry* entry = en && en->GetClassType() == NODE_ENTRY ? static_cast<tcEntry*>(en) : nullptr;
      tcNode* node = entry ? entry->FindDescendantByID(p.node) : nullptr;
      if (entry && node) {
        if (!Allowed(entry)) return;
        // A true result counts as a change, and only then is the entry marked and announced. After
        // the break, the lookup below finds no entry for a reference id and the method ends there.
        if (m_pPage->EditReferences(entry, node)) {
          tNodeModified(m_pDoc, node, true, true);
          MarkEntryChanged(entry);
          Evt_EntryChanged.Trigger(nullptr, entry);
        }
      }
      break;
    }
    case PREVIEWID_ATTRIBUTE:
    case PREVIEWID_TEXT:
      // Attributes and texts are the kinds that keep the focus id; a label is highlighted without
      // becoming the focus.
      m_sFocusID = id;
      HighlightNode(id);
      break;
    case PREVIEWID_LABEL:
      m_sFocusID.clear();
      HighlightNode(id);
      break;
    case PREVIEWID_ELEMENT: {
      m_sFocusID.clear();
      tcEntry* entry = GetEntryFromID(id);
      tcNode* node = GetNodeFromID(id, entry);
      if (entry && node && m_pPage) {
        HighlightNode(id);
        m_pPage->ElementMenu(entry, node);
        // Goes by the id and not by the node, so it does not matter if the menu removed the node
        // meanwhile.
        RemoveHighlightFromNode(id);
      }
      return;
    }
    // The end of an element has no mark, but it still resolves to its node below and is sent as a
    // selection.
    default:
      m_sFocusID.clear();
      break;
  }
  tcEntry* entry = GetEntryFromID(id);
  tcNode* node = GetNodeFromID(id, entry);
  if (!entry || !node) return;
  // Stays 0 when the click was on a text or an element's end, which tells the receivers that no
  // attribute is meant.
  uint32_t attrID = 0;
  if (tcAttribute* a = GetAttributeFromID(id, node)) {
    attrID = a->GetID();
    if (a->GetType() == ATTR_LIST || a->GetType() == ATTR_LISTN || a->GetType() == ATTR_LISTNS)
      ChooseListValue(id, entry, node, a);
  }
  // Raised while the receivers of the selection run and lowered afterwards; a list choice made
  // above has been completed by then.
  m_bEditInProgress = true;
  m_NodeSelected.Emit(entry, node, attrID);
  m_bEditInProgress = false;
}

void tcPreviewEditController::ChooseListValue(const std::wstring& id, tcEntry* entry, tcNode* node, tcAttribute* a) {
  {
    tcDebugContext scope("tcPreviewEditController::DocumentSelectNodeContents");
    // Widens the caret to the whole clicked node while the list is open; the script at the end
    // clears the selection again.
    m_pPage->RunScript(L"var sel=document.getSelection().focusNode;document.getSelection().removeAllRanges();"
                       L"selrange = document.createRange();selrange.selectNode(sel);document.getSelection()."
                       L"addRange(selrange);",
                       "EditInPreviewSelectNodeContents");
  }
  // The IDs set at present, one for a single-choice list and any number for the others, used to
  // tick the items in the popup.
  std::vector<uint32_t> current;
  if (a->GetType() == ATTR_LIST)
    current.push_back(node->GetAttributeListID(a));
  else
    current = node->GetAttributeListN(a);
  std::vector<std::wstring> items;
  std::vector<bool> checks;
  std::vector<uint32_t> itemIDs;
  // The three vectors grow together, so the popup's index also finds the item's ID. An attribute
  // without a list leaves them empty, and then no popup opens.
  if (tcAttrList* list = a->GetList())
    for (int i = 0; i < list->GetNumItems(); ++i) {
      items.push_back(list->GetItemText(i));
      itemIDs.push_back(list->GetItemID(i));
      checks.push_back(std::find(current.begin(), current.end(), list->GetItemID(i)) != current.end());
    }
  const int chosen = items.empty() ? -1 : m_pPage->PopupList(items, checks);
  // The rights are asked after the choice, so looking into the list and closing it does not
  // request the entry.
  if (chosen >= 0 && chosen < static_cast<int>(items.size()) && Allowed(entry, node, a)) {
    m_pDoc->SetDirty();
    tNodeModified(m_pDoc, node, true, true);
    Evt_NodeModified.Trigger(node, node);
    MarkEntryChanged(entry);
    // Lives to the end of this block, so the value set below does not fire Evt_AttributeModified.
    tcEventSuppressor quiet(Evt_AttributeModified);
    if (a->GetType() == ATTR_LIST)
      node->SetAttributeListID(a, itemIDs[chosen]);
    else
      node->ToggleAttributeListID(a, itemIDs[chosen]);
  }
  {
    tcDebugContext scope("tcPreviewEditController::ClearDocumentSelection");
    m_pPage->RunScript(L"document.getSelection().removeAllRanges();", "EditInPreviewClearDocumentSelection");
  }
  RemoveHighlightFromNode(id);
}

// ---------------------------------------------------------------- paste

void tcPreviewEditController::OnDomPaste() {
  tcDebugContext scope("tcPreviewEditController::OnDomPaste");
  // Serves a paste from the page, text left by DoApplyStyling, and the second pass after a
  // selection had to be removed. A target, caret or text held in the pending members wins over
  // what the page or the clipboard would give now.
  if (!m_pPage) return;
  std::wstring target = GetActiveNode();
  // Deleting the selection can move the cursor, so the second pass takes the target remembered by
  // the first and clears it at once, so that a later paste does not go to the old place.
  if (!m_sPendingPasteID.empty()) {
    target = m_sPendingPasteID;
    m_sPendingPasteID.clear();
  }
  int caret = GetActiveCaretPosition();
  if (!m_sPendingPasteCaret.empty()) {
    uint32_t n = 0;
    if (ParseNumber(m_sPendingPasteCaret, n)) caret = static_cast<int>(n);
    m_sPendingPasteCaret.clear();
  }
  const std::wstring selection = GetSelectedText();
  // Text waiting from the styling step goes first; the clipboard is read only when there is none.
  std::wstring text = m_sPendingInsertText;
  const bool markup = !text.empty() && m_bPendingMarkup;
  if (text.empty()) {
    std::wstring html, plain;
    if (m_pPage->ReadClipboard(html, plain)) {
      if (!html.empty()) text = tConvertClipboardHTML(html);
      // Plain text is the fallback when there is no HTML or its conversion gave up. Line breaks
      // are dropped without a space, so two lines "ab" and "cd" become "abcd".
      if (text.empty() && !plain.empty()) {
        text = plain;
        tStrReplaceW(text, L"\r\n", L"", true);
        tStrReplaceW(text, L"\r", L"", true);
        tStrReplaceW(text, L"\n", L"", true);
      }
    }
  }
  // Nothing to insert must still move the queue on, or the ranges waiting behind this one would be
  // left.
  if (text.empty()) return ApplyStylingToNextRange();
  // First pass over a selection: the page removes it, the observers report the shortened text as
  // an ordinary edit, and the insertion is put off. m_sPendingInsertText is kept for the second
  // pass, which finds no selection and goes on to insert.
  if (!selection.empty()) {
    m_sPendingPasteID = target;
    m_sPendingPasteCaret = std::to_wstring(caret);
    m_pPage->RunScript(L"document.getSelection().deleteFromDocument()", "EditInPreviewDeletDOMSelection");
    m_pPage->DeferPaste(500);
    return;
  }
  const std::wstring before = GetTextBeforeCaret(target, caret);
  const std::wstring after = GetTextAfterCaret(target, caret);
  bool ok;
  if (markup) {
    // The styling step's own tags go in as markup; the texts around them
    // as text.
    const size_t open = m_sOpeningTag.size(), close = m_sClosingTag.size();
    // DoApplyStyling wrapped the text in these very tags. With b tags around x the text has 8
    // characters; 3 are cut in front and 4 behind, which leaves x to be escaped by itself.
    const std::wstring inner = text.size() >= open + close ? text.substr(open, text.size() - open - close) : text;
    ok = SetValFromID(target,
                      tPreviewTextAsXML(before) + m_sOpeningTag + tPreviewTextAsXML(inner) + m_sClosingTag +
                          tPreviewTextAsXML(after),
                      false, true);
  } else {
    // block is false here, unlike for typing: this text was put together by the program and is not
    // yet in the page.
    ok = SetValFromID(target, before + text + after, false);
  }
  if (!ok) EditLost(target, Tr("PREVIEW_EDIT_PASTE_NOT_SET"));
  // The cursor is placed after a short delay, counted from the end: with "abXcd" in the page and
  // "cd" behind the insertion it lands at 5 - 2 = 3. The codes in after are not visible in the
  // page, hence tVisibleLength.
  m_pPage->RunScript(L"setTimeout(function(){var selnode=document.getElementById('" + EscScript(target) +
                         L"');if(!selnode||!selnode.childNodes[0])return;var range = document.createRange();var sel = "
                         L"window.getSelection();var index=selnode.textContent.length-" +
                         std::to_wstring(tVisibleLength(after)) +
                         L"; range.setStart(selnode.childNodes[0],index);range.collapse(true);sel.removeAllRanges();"
                         L"sel.addRange(range);},50);",
                     "EditInPreviewPositionCursorAfterPaste");
  // Cleared this late because the first pass over a selection returns early and the second still
  // needs the text and its markup flag.
  m_sPendingInsertText.clear();
  m_bPendingMarkup = false;
  ApplyStylingToNextRange();
}

// ---------------------------------------------------------------- styling

// The styling buttons: element, attribute and its value, inline code.
struct tsStyling {
  const char* scope;
  const wchar_t *element, *attrName, *attrValue, *code;
};
namespace {
const tsStyling kBold{"tcPreviewEditController::Bold", L"b", L"", L"", L"%b"};
const tsStyling kItalic{"tcPreviewEditController::Italic", L"i", L"", L"", L"%i"};
const tsStyling kUnderline{"tcPreviewEditController::Underline", L"u", L"", L"", L"%u"};
// The one styling that needs an attribute: the element hi is shared by several looks, so its rend
// value decides whether a text is already struck through.
const tsStyling kStrike{"tcPreviewEditController::StrikeThrough", L"hi", L"rend", L"strikethrough", L"%k"};
const tsStyling kSuper{"tcPreviewEditController::Superscript", L"sup", L"", L"", L"%r"};
const tsStyling kSub{"tcPreviewEditController::Subscript", L"sub", L"", L"", L"%l"};
}  // namespace

void tcPreviewEditController::Style(const tsStyling& s) {
  tcDebugContext scope(s.scope);
  ApplyStylingHelper(s.element, s.attrName, s.attrValue, s.code);
}
void tcPreviewEditController::Bold() { Style(kBold); }
void tcPreviewEditController::Italic() { Style(kItalic); }
void tcPreviewEditController::Underline() { Style(kUnderline); }
void tcPreviewEditController::StrikeThrough() { Style(kStrike); }
void tcPreviewEditController::Superscript() { Style(kSuper); }
void tcPreviewEditController::Subscript() { Style(kSub); }

void tcPreviewEditController::ApplyStylingHelper(const std::wstring& element, const std::wstring& attrName,
                                                const std::wstring& attrValue, const std::wstring& code) {
  tcDebugContext scope("tcPreviewEditController::ApplyStylingHelper");
  if (!m_pPage) return;
  // Styling edits the entry: for a user who may not edit entries the page
  // keeps its text (no selection is cut from it) and he is told why.
  const std::wstring refused = tEntryEditRefusal(m_pDoc, Tr("REFUSED_PREVIEW_EDIT_NOT_MADE"));
  if (!refused.empty()) {
    kwLog(L"%ls", refused.c_str());
    m_pPage->Warn(refused);
    return;
  }
  // The answer looks like "t5-12_0:0-4,t5-14_0:2-6": page id, start and end offset, with the
  // common ancestor in front when it has an id.
  const std::wstring ranges = Query(L"GetSelectionRanges()", kSelectedRanges, "EditInPreviewGetSelectionRanges");
  std::vector<std::wstring> items;
  size_t start = 0;
  // The answer is cut at its commas, and empty pieces are dropped. The loop leaves at the last
  // piece, where no further comma is found.
  while (start <= ranges.size() && !ranges.empty()) {
    const size_t comma = ranges.find(L',', start);
    const std::wstring item = ranges.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start);
    if (!item.empty()) items.push_back(item);
    if (comma == std::wstring::npos) break;
    start = comma + 1;
  }
  // Queued from the last to the first. Styling a range can add nodes behind it, which leaves the
  // child indexes in the ids of earlier ranges as they were.
  for (auto it = items.rbegin(); it != items.rend(); ++it) m_PendingRanges.push_back(*it);
  m_sStylingCode = code;
  // A structure that lacks the element gets no tags; the empty opening tag later makes
  // ApplyStylingToNextRange use the inline code instead.
  if (m_pDoc && m_pDoc->GetDTD()->FindElementByName(element)) {
    m_sOpeningTag = attrName.empty() ? L"<" + element + L">"
                                     : L"<" + element + L" " + attrName + L"=\"" + attrValue + L"\">";
    m_sClosingTag = L"</" + element + L">";
  } else {
    m_sOpeningTag.clear();
    m_sClosingTag.clear();
  }
  // Kept in members because the queue is worked off across several calls, with a deferred paste in
  // between.
  m_sElementName = element;
  m_sAttrName = attrName;
  m_sAttrValue = attrValue;
  ApplyStylingToNextRange();
}

void tcPreviewEditController::ApplyStylingToNextRange() {
  // An empty queue ends the chain. The steps that find nothing to do call this method again, so
  // one unusable range does not stop the others.
  if (m_PendingRanges.empty() || !m_pPage) return;
  const std::wstring item = m_PendingRanges.front();
  m_PendingRanges.pop_front();
  if (StartsWith(item, L"ri")) return;
  // Searches from the end because the id has a dash of its own: "t5-12_0:3-7" gives id t5-12_0,
  // start 3 and end 7. An item whose last dash lies before the colon has no range and is skipped.
  const size_t colon = item.rfind(L':');
  const size_t dash = item.rfind(L'-');
  if (colon == std::wstring::npos || dash == std::wstring::npos || dash < colon) return ApplyStylingToNextRange();
  const std::wstring id = item.substr(0, colon);
  uint32_t from = 0, to = 0;
  if (!ParseNumber(item.substr(colon + 1, dash - colon - 1), from) || !ParseNumber(item.substr(dash + 1), to))
    return ApplyStylingToNextRange();
  // Makes the range the page's real selection, since the steps that follow ask the page for the
  // active node and the selected text. Both offsets count inside the element's first child.
  const std::wstring select = L"var sel = window.getSelection();var selnode=document.getElementById('" + EscScript(id) +
                              L"');var range = document.createRange();range.setStart(selnode.firstChild," +
                              std::to_wstring(from) + L");try{range.setEnd(selnode.firstChild," +
                              std::to_wstring(to) + L");}catch(error){alert(error);}sel.removeAllRanges();sel.addRange(range);";
  if (m_pPage->GetEngine() == 2)
    m_pPage->RunScript(select, "EditInPreviewApplyStylingHelper1");
  else
    m_pPage->RunScriptResult(select, "EditInPreviewApplyStylingHelper1");
  // An attribute value cannot hold elements, so it gets the inline code on both sides, as does a
  // text whose structure lacks the element: word becomes "%bword%b".
  if (StartsWith(id, L"a") || m_sOpeningTag.empty()) return DoApplyStyling(m_sStylingCode, m_sStylingCode);
  // This makes the buttons toggles: a selection already inside the styling loses it, and the tags
  // are applied only when there was none to remove.
  if (RemoveStylingAroundSelection(m_sElementName, m_sAttrName, m_sAttrValue)) return ApplyStylingToNextRange();
  DoApplyStyling(m_sOpeningTag, m_sClosingTag);
}

void tcPreviewEditController::DoApplyStyling(const std::wstring& prefix, const std::wstring& suffix) {
  tcDebugContext scope("tcPreviewEditController::DoApplyStyling");
  const std::wstring selected = GetSelectedText();
  // A range that shows no text is passed over, so no empty styling element is written.
  if (selected.empty()) return ApplyStylingToNextRange();
  m_sPendingInsertText = prefix + selected + suffix;
  // Tags count as markup, inline codes, which begin with a percent sign, do not. The flag decides
  // in OnDomPaste whether the tags are kept as XML.
  m_bPendingMarkup = !prefix.empty() && prefix == m_sOpeningTag && prefix[0] == L'<';
  // The text is still selected, so this first pass removes it and defers; the wrapped text goes in
  // on the pass after that.
  OnDomPaste();
}

bool tcPreviewEditController::RemoveStylingAroundSelection(const std::wstring& element, const std::wstring& attrName,
                                                          const std::wstring& attrValue) {
  // False means that no styling was found or nothing could be done, and the caller goes on to
  // apply it. True means that the matter is closed, also when the user was refused.
  const std::wstring target = GetActiveNode();
  if (target.empty()) return false;
  tcEntry* entry = GetEntryFromID(target);
  if (!entry || !m_pPage || !m_pPage->RequestModify(entry)) return false;
  tcNode* node = GetNodeFromID(target, entry);
  if (!node || node->GetClassType() != NODE_TEXTNODE) return false;
  tcNode* parent = node->GetParent();
  if (!parent || !parent->GetElement() || parent->GetElementName() != element) return false;
  const int caret = GetActiveCaretPosition();
  const std::wstring before = GetTextBeforeCaret(target, caret);
  const std::wstring selected = GetSelectedText();
  std::wstring after = GetTextAfterCaret(target, caret);
  // The text behind the caret still starts with the selection. For "abcdef" with "cd" selected,
  // before is "ab" and after shrinks from "cdef" to "ef".
  after.erase(0, std::min(after.size(), selected.size()));
  // Child indexes from the text upwards, without that of the element to be split. A text at 0 in
  // an inner element that is itself child 1 of the split one gives 0, 1; SplitStyling reads them
  // backwards to walk down.
  std::vector<int> path{node->FindOurIndex()};
  for (tcNode* s = parent; s && s->GetElement() && s->GetElementName() == element; s = s->GetParent()) {
    // Without an attribute name the nearest element of that name is the one. With one, elements
    // with another value are climbed over, so a struck-through text is found inside hi elements of
    // a different look.
    if (attrName.empty() || tQueryS(s, L"@" + attrName) == attrValue) {
      // The split changes the text of every node from the text's parent to
      // the styling element's owner.
      const tcNode* past = s->GetParent() ? s->GetParent()->GetParent() : nullptr;
      // Asked for all of these nodes before anything is changed, so a refusal on an upper one does
      // not leave a half-split text.
      for (tcNode* n = parent; n && n != past; n = n->GetParent())
        if (!Allowed(entry, n)) return true;
      SplitStyling(s, node, path, before, selected, after, element);
      return true;
    }
    path.push_back(s->FindOurIndex());
  }
  return false;
}

// Replaces one styling element by up to three pieces: "abcdef" in b with "cd" selected becomes
// "ab" in b, a bare "cd" and "ef" in b. The outer pieces are clones that are trimmed along path,
// and the original keeps the selection until it is dissolved. s is deleted at the end, so the
// caller must not use it afterwards.
void tcPreviewEditController::SplitStyling(tcNode* s, tcNode* text, const std::vector<int>& path,
                                          const std::wstring& before, const std::wstring& selected,
                                          const std::wstring& after, const std::wstring& element) {
  tcNode* owner = s->GetParent();
  if (!owner || !m_pDoc) return;
  // Taken now, because s is gone by the time the entry is marked as changed.
  tcEntry* entry = tGetNodeEntry(s);
  m_bEditInProgress = true;
  tcCloneContext ctx;
  ctx.pSourceDoc = ctx.pTargetDoc = m_pDoc;
  // The part before the selection, then the part after it.
  for (int side = 0; side < 2; ++side) {
    // Both clones are made while the original is untouched, so the same path leads to the matching
    // text in either of them.
    tcNode* clone = s->CloneTree(ctx);
    if (!clone) continue;
    // Read anew for each side: the first clone goes in front of s and pushes it one place on, so
    // the second must be placed by the new index.
    const int at = s->FindOurIndex();
    owner->InsertChild(clone, side == 0 ? at : at + 1);
    tcNode* cur = clone;
    for (auto it = path.rbegin(); it != path.rend() && cur; ++it) {
      // On the way down the first clone loses what follows the path and the second what precedes
      // it. In the first the index stays good, as only later children go; in the second the wanted
      // child has moved to 0.
      const int index = *it;
      if (side == 0) {
        while (cur->GetNumChildren() > index + 1) m_pDoc->DeleteTree(cur->GetChild(index + 1));
        cur = cur->GetChild(index);
      } else {
        for (int i = 0; i < index && cur->GetNumChildren() > 1; ++i) m_pDoc->DeleteTree(cur->GetChild(0));
        cur = cur->GetChild(0);
      }
    }
    if (!cur || cur->GetClassType() != NODE_TEXTNODE) continue;
    // A selection that reaches the start or the end of the text leaves nothing on that side. Its
    // text goes, and the styling elements emptied by that go with it, so no empty b stays behind.
    const std::wstring& rest = side == 0 ? before : after;
    if (!rest.empty())
      static_cast<tcText*>(cur)->SetText(rest);
    else
      RemoveAndPrune(m_pDoc, cur, element);
  }
  static_cast<tcText*>(text)->SetText(selected);
  // Only the selected text stays of the styling element: its siblings go,
  // and the element gives way to its content.
  for (tcNode* cur = text; cur;) {
    tcNode* parent = cur->GetParent();
    if (!parent) break;
    // Deletes the first child, or the second when the first is the one to keep, until that one is
    // alone.
    while (parent->GetNumChildren() > 1)
      m_pDoc->DeleteTree(parent->GetChild(parent->GetChild(0) == cur ? 1 : 0));
    if (parent == s) {
      tcNode* first = s->GetChild(0);
      // The remaining child is taken out before s is deleted; left inside, it would be deleted
      // along with it.
      s->RemoveChildByIndex(0);
      owner->ReplaceChild(s, first);
      m_pDoc->DeleteTree(s);
      break;
    }
    cur = parent;
    if (!cur->GetElement() || cur->GetElementName() != element) break;
  }
  MarkEntryChanged(entry);
  // Announced for the owner, since the styling element itself no longer exists and the pieces are
  // the owner's children now.
  tNodeModified(m_pDoc, owner, true, true);
  Evt_NodeModified.Trigger(owner, owner);
  m_bEditInProgress = false;
}
