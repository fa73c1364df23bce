/*
 * Makes bulk edits: regex replacement over an entry's XML, expansion of hexadecimal references,
 * re-parsing of markup held in text nodes, and renaming of elements and attributes. The first
 * three treat a top entry as one unit: they look for something to change, ask tToolRequestModify,
 * note the headword, edit under tcToolEditLock and then call tToolEntryChanged with the old
 * headword. In the two tree walks, nodes outside the entries are edited directly and only mark the
 * document dirty. Reasons for leaving something alone go to tcToolWarnings where one is passed.
 */
#include "tools/TextNodeTools.h"

#include "common/ElementCreation.h"
#include "common/Modify.h"
#include "common/Privileges.h"
#include "common/Reporters.h"
#include "common/RequestLoad.h"
#include "common/Services.h"
#include "common/TextUtils.h"
#include "fendcore/app/Progress.h"
#include "fendcore/base/Regex.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/TextFile.h"
#include "fendcore/dtd/DTD.h"
#include "fendcore/io/CheckoutController.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/DTDEdit.h"
#include "fendcore/model/Document.h"
#include "fendcore/model/FieldRights.h"
#include "fendcore/model/Language.h"
#include "fendcore/model/Node.h"
#include "tools/ToolCommon.h"

namespace {

const int kMaxReplacePasses = 200;

// Picks the node at which the tree walks switch to entry handling. An entry for which
// tGetNodeEntry gives another node does not count.
bool IsTopEntry(const tcNode* node) { return node->IsKindOfClass(NODE_ENTRY) && tGetNodeEntry(node) == node; }

// ---- Hexadecimal references

// Expands the references in the node's own text attributes or text; with
// apply false only tells whether there are any. A field the user at work
// may not edit keeps its references: the look (apply false) tells the
// run's warnings (left) so.
bool ExpandOwn(tcNode* node, bool apply, tcToolWarnings* left = nullptr) {
  bool changed = false;
  if (node->IsElementNode()) {
    for (int i = 0; i < node->GetNumAttributes(); ++i) {
      const tcAttribute* a = node->GetAttrDesc(i);
      if (!a || a->GetType() != ATTR_CDATA) continue;
      std::wstring value = node->GetAttributeS(a);
      const std::wstring before = value;
      // The value is compared as well, so an expansion that ends in the same text counts as no
      // change and does not cause a request for the entry.
      if (!tStrExpandHexEntities(value) || value == before) continue;
      if (tFieldLockedForUser(node->GetDoc(), node->GetElement(), a)) {
        if (!apply) tToolMayChangeField(node, a, left);
        continue;
      }
      changed = true;
      if (apply) node->SetAttributeS(a, value);
    }
  } else if (node->IsClass(NODE_TEXTNODE)) {
    tcText* text = static_cast<tcText*>(node);
    std::wstring value = text->GetTextStr();
    const std::wstring before = value;
    if (tStrExpandHexEntities(value) && value != before) {
      changed = true;
      if (apply) text->SetText(value);
    }
  }
  return changed;
}

// The look (apply false) walks the whole tree, so that every field left
// as it is reaches the warnings.
bool ExpandTree(tcNode* node, bool apply, tcToolWarnings* left = nullptr) {
  bool changed = ExpandOwn(node, apply, left);
  // The recursive call stands to the left of ||. With changed first, one found reference would end
  // the visits to the children after it.
  for (int i = 0; i < node->GetNumChildren(); ++i) changed = ExpandTree(node->GetChild(i), apply, left) || changed;
  return changed;
}

// ---- Re-parse

bool HasMarkup(const std::wstring& text) { return text.find_first_of(L"<&") != std::wstring::npos; }

bool HasMarkupText(tcNode* node) {
  if (node->IsClass(NODE_TEXTNODE) && HasMarkup(static_cast<tcText*>(node)->GetTextStr())) return true;
  for (int i = 0; i < node->GetNumChildren(); ++i)
    if (HasMarkupText(node->GetChild(i))) return true;
  return false;
}

// Markup a tool would parse that makes a node where the tree has no place
// for its kind (an entry inside an entry): the node it is for is left as
// it is, and the run's warnings say why.
// Tells warnings (the log without) that the entry of node was left as it
// was, and why.
void WarnEntryLeft(const tcNode* node, const std::wstring& why, tcToolWarnings* warnings) {
  const tcEntry* entry = tGetNodeEntry(node);
  const std::wstring text = entry ? loc::TrFill("TOOL_ENTRY_LEFT_UNCHANGED", {tEntryNameForUser(entry), why}) : why;
  if (warnings)
    warnings->Add(text);
  else
    kwLogWarning(L"%ls", text.c_str());
}

// True means that the caller must leave the markup unparsed; the reason has then been told
// already.
bool MarkupHasNoPlace(tcDocument* doc, const tcNode* node, const std::wstring& markup, tcToolWarnings* warnings) {
  const std::wstring place = tMarkupPlacementRefusal(node, doc, markup);
  if (place.empty()) return false;
  WarnEntryLeft(node, place, warnings);
  return true;
}

// Parses the node's text children, then visits the children (the parsed
// ones too). False when the node left its parent meanwhile.
bool ParseOwnText(tcDocument* doc, tcNode* node, tcToolWarnings* warnings) {
  // The texts are gathered first because parsing changes the child list. An earlier parse may also
  // have removed a later text, so each pointer is looked up by address before it is used.
  std::vector<tcText*> texts;
  for (int i = 0; i < node->GetNumChildren(); ++i)
    if (node->GetChild(i)->IsClass(NODE_TEXTNODE)) texts.push_back(static_cast<tcText*>(node->GetChild(i)));
  tcNode* parent = node->GetParent();
  for (tcText* t : texts) {
    if (!node->FindDescendantByMemoryAddress(t)) continue;
    if (!HasMarkup(t->GetTextStr())) continue;  // plain text parses to itself
    const std::wstring text = t->GetTextStr();
    if (MarkupHasNoPlace(doc, t, text, warnings)) continue;
    if (!tToolMarkupKeepsLockedFields(doc, t, 0, text, warnings)) continue;
    // Text in a section (one whose type takes text) may be an entry's
    // markup: the entry goes beside its homonyms as the user's new entry.
    tParseMarkupOfUser(t, text, doc, 0, nullptr, tReporterOf(tDocumentIO(doc)));
    // The parse can take node out of its parent, and the caller must then not go on to its
    // children. The test goes through the parent kept from before the parse. A node without a
    // parent skips it.
    if (parent && parent->FindIndex(node) < 0) {
      const tcEntry* entry = tGetNodeEntry(parent);
      std::wstring lemma = entry ? entry->GetLemmaSignL() : std::wstring();
      if (lemma.size() > 200) lemma = lemma.substr(0, 200);
      const std::wstring text = loc::TrFill("TOOL_REPARSE_RECURSION_STOPPED", {lemma});
      if (warnings)
        warnings->Add(text);
      else
        kwLogWarning(L"%ls", text.c_str());
      return false;
    }
  }
  return true;
}

void ParseTree(tcDocument* doc, tcNode* node, tcToolWarnings* warnings) {
  if (!ParseOwnText(doc, node, warnings)) return;
  // The child count is read anew on each turn, so nodes made by the parse are visited as well and
  // markup in their texts is parsed in turn.
  for (int i = 0; i < node->GetNumChildren(); ++i) ParseTree(doc, node->GetChild(i), warnings);
}

}  // namespace

// ---- XML regex replace

std::vector<tsXMLRegexRule> tParseXMLRegexRules(const std::vector<std::wstring>& lines) {
  std::vector<tsXMLRegexRule> rules;
  for (const std::wstring& line : lines) {
    // The exit test must come before the comment test, because "#!exit" starts with # and would be
    // skipped as a comment. Only the first six characters are compared, so text may follow.
    if (line.compare(0, 6, L"#!exit") == 0) break;
    if (line.empty() || line[0] == L'#') continue;
    tsXMLRegexRule rule;
    // The first underscore separates pattern and replacement: "a_b_c" replaces a by b_c. A pattern
    // therefore can't hold an underscore itself.
    rule.pattern = tStrBeforeFirst(line, L'_');
    rule.replacement = tStrAfterFirst(line, L'_');
    if (rule.pattern.empty()) continue;
    rule.re = std::make_shared<tcRegEx>(rule.pattern, true);
    rules.push_back(rule);
  }
  return rules;
}

bool tReadXMLRegexRules(const std::wstring& path, std::vector<tsXMLRegexRule>& rules) {
  std::vector<std::wstring> lines;
  if (!tReadTextFileLines(path, lines)) return false;
  rules = tParseXMLRegexRules(lines);
  return true;
}

// The answer is for the entire entry, since the rules read its XML in one piece and
// tApplyXMLRegexRules also logs that text when it changes.
bool tXMLRegexRulesMayRead(const tcDocument* doc, const tcNode* entry) {
  return !tNodeHoldsHiddenField(doc, entry, true);
}

bool tApplyXMLRegexRules(tcDocument* doc, tcNode* entry, const std::vector<tsXMLRegexRule>& rules,
                         tcToolWarnings* warnings) {
  if (!tXMLRegexRulesMayRead(doc, entry)) {
    WarnEntryLeft(entry, loc::Tr("TOOL_ENTRY_HOLDS_HIDDEN_FIELDS"), warnings);
    return false;
  }
  const std::wstring before = entry->GenerateXMLChildren(true, false);
  std::wstring text = before;
  // The rules run in list order on the same text, so a later rule sees what the earlier ones
  // produced.
  for (const tsXMLRegexRule& rule : rules) {
    if (!rule.re || !tRegContains(text, *rule.re)) continue;
    int passes = 0;
    // Repeats until the pattern no longer matches, which also catches matches that a replacement
    // creates. A rule that turns a into aa matches again after every pass, so it stops after 200
    // passes with a warning. The break leaves only this loop: the text reached so far is kept and
    // the next rule follows.
    do {
      text = tRegReplaceW(text, *rule.re, rule.replacement);
      if (++passes == kMaxReplacePasses) {
        const std::wstring broken =
            loc::Tr("REPLACE_INFINITE_BROKEN") + L" (" + rule.pattern + L"=>" + rule.replacement + L")";
        if (warnings)
          warnings->Add(broken);
        else
          kwLogWarning(L"%ls", broken.c_str());
        break;
      }
    } while (tRegContains(text, *rule.re));
  }
  // The entry is requested last, once the new text is known to differ and has passed the checks on
  // placement and locked fields.
  if (text == before) return false;
  if (MarkupHasNoPlace(doc, entry, text, warnings)) return false;
  if (!tToolMarkupKeepsLockedFields(doc, entry, 0, text, warnings)) return false;
  if (!tToolRequestModify(entry, warnings)) return false;
  // Taken before the parse replaces the content, since tToolEntryChanged is given the headword
  // from before the change.
  const tsConceptHeadword headword = tConceptHeadwordOf(tGetNodeEntry(entry));
  kwLog(L"BEFORE : %ls", before.c_str());
  kwLog(L"AFTER  : %ls", text.c_str());
  {
    tcToolEditLock lock(doc);
    entry->ParseXML(text, doc, 0, nullptr);
  }
  tToolEntryChanged(doc, entry, headword);
  return true;
}

void Tools_XMLRegexReplace(tcDocument* doc, bool currentEntryOnly) {
  tcLog::LogStr("Tools_XMLRegexReplace");
  if (!doc) return;
  tcNode* current = nullptr;
  if (currentEntryOnly) {
    current = tToolHost().SelectedWindow(doc).currentEntry;
    if (!current) return;
  }
  const std::wstring path =
      tFileChoosers().OpenFile(L"", L"", L"",
                               loc::Tr("FILETYPE_TEXT") + L" (*.txt)|*.txt|" + loc::Tr("FILETYPE_ALL") + L" (*.*)|*.*",
                               nullptr);
  std::vector<tsXMLRegexRule> rules;
  if (path.empty() || !tReadXMLRegexRules(path, rules)) return;
  // Locals are destroyed in reverse order, so the progress declared further down is gone before
  // the warnings are.
  tcToolWarnings warnings;
  if (current) {
    tApplyXMLRegexRules(doc, current, rules, &warnings);
    return;
  }
  int total = 0;
  for (int s = 0; s < doc->GetNumSections(); ++s) total += doc->GetSection(s)->GetNumEntries();
  if (total == 0) return;
  const std::unique_ptr<tcProgress> progress =
      tToolReporter().StartProgress(L"Replace", tStrFormat(L"0/%d", total), total, 239);
  int done = 0;
  // The entries left for the fields they hold are counted before the
  // warnings that name them, however many those are.
  int unread = 0;
  // As a lambda, a cancelled progress can leave both loops with one return and still reach the
  // summary of unread entries below.
  const auto run = [&] {
    for (int s = 0; s < doc->GetNumSections(); ++s) {
      for (tcEntry* entry : tCollectToolEntries(doc, {doc->GetSection(s)}, false)) {
        if (!tXMLRegexRulesMayRead(doc, entry)) ++unread;
        tApplyXMLRegexRules(doc, entry, rules, &warnings);
        ++done;
        if (progress->ShouldUpdate() && !progress->Update(done, tStrFormat(L"%d/%d", done, total))) return;
      }
    }
  };
  run();
  if (unread > 0) warnings.AddFirst(loc::TrFill("TOOL_ENTRIES_HOLD_HIDDEN_FIELDS", {std::to_wstring(unread)}));
}

// ---- Hexadecimal references

int tHexEntityCollapseNode(tcDocument* doc, tcNode* node, tcToolWarnings* left) {
  if (!node) return 0;
  if (IsTopEntry(node)) {
    // The first walk changes nothing: it finds out whether there is work and records the fields
    // left as they are. Without work the entry is not requested. The second walk gets no warnings
    // object, so a field is not told twice.
    if (!ExpandTree(node, false, left) || !tToolRequestModify(node, left)) return 0;
    const tsConceptHeadword before = tConceptHeadwordOf(tGetNodeEntry(node));
    {
      tcToolEditLock lock(doc);
      ExpandTree(node, true);
    }
    tToolEntryChanged(doc, node, before);
    return 1;
  }
  // The lock covers this node alone and is released before the children are visited, as the calls
  // for them take their own.
  bool own;
  {
    tcToolEditLock lock(doc);
    own = ExpandOwn(node, true);
  }
  if (own) doc->SetDirty();
  int changed = 0;
  // Only changed entries are counted. An attribute expanded outside an entry marks the document
  // dirty but adds 0, so with two changed entries below it the result is 2.
  for (int i = 0; i < node->GetNumChildren(); ++i) changed += tHexEntityCollapseNode(doc, node->GetChild(i), left);
  return changed;
}

void tHexEntityCollapse(tcDocument* doc) {
  tcLog::LogStr("tHexEntityCollapse");
  if (!doc) return;
  if (!tToolConfirm(tToolTr("GENERIC_CONFIRM_DANGEROUS") + L" [Not ODBC-ready]", "MESSAGETITLE_WARNING")) return;
  tcToolWarnings left;
  tHexEntityCollapseNode(doc, doc->GetDocumentRoot(), &left);
}

// ---- Re-parse

void tParseTextNodes(tcDocument* doc, tcNode* node, tcToolWarnings* warnings) {
  if (!node) return;
  if (IsTopEntry(node)) {
    // An entry without < or & in its texts is left without a modify request, since there is
    // nothing to parse.
    if (!HasMarkupText(node) || !tToolRequestModify(node, warnings)) return;
    const tsConceptHeadword before = tConceptHeadwordOf(tGetNodeEntry(node));
    {
      tcToolEditLock lock(doc);
      ParseTree(doc, node, warnings);
    }
    tToolEntryChanged(doc, node, before);
    return;
  }
  bool parsed = false;
  {
    tcToolEditLock lock(doc);
    // The scan stops at the first text with markup; ParseOwnText tests each text again for itself.
    for (int i = 0; i < node->GetNumChildren() && !parsed; ++i)
      parsed = node->GetChild(i)->IsClass(NODE_TEXTNODE) && HasMarkup(static_cast<tcText*>(node->GetChild(i))->GetTextStr());
    if (parsed && !ParseOwnText(doc, node, warnings)) return;
  }
  if (parsed) doc->SetDirty();
  for (int i = 0; i < node->GetNumChildren(); ++i) tParseTextNodes(doc, node->GetChild(i), warnings);
}

void tParseAllTextNodes(tcDocument* doc) {
  // No warnings object is passed, so what is left unparsed is told in the log. No question is
  // asked and no load is requested first.
  if (doc) tParseTextNodes(doc, doc->GetDocumentRoot());
}

void Tool_ReparseTextNodes(tcDocument* doc) {
  tcLog::LogStr("Tool_ReparseTextNodes");
  if (!doc) return;
  if (!tToolConfirm(tToolTr("GENERIC_CONFIRM_DANGEROUS") + L"\r\n\r\n" + loc::Tr("TOOL_REPARSE_CONFIRM"),
                    "MESSAGETITLE_WARNING"))
    return;
  // Only the result 1 goes on to the parse; other results end the tool with the document
  // unchanged.
  if (tRequestLoadAll(doc, nullptr, true) != 1) return;
  tcToolWarnings warnings;
  tParseTextNodes(doc, doc->GetDocumentRoot(), &warnings);
}

// ---- Bulk rename

void tToolBulkElemAndAttrRename(tcDocument* doc) {
  tcLog::LogStr("tBulkElemAndAttrRename");
  if (!doc) return;
  tsToolForm form;
  form.title = loc::Tr("TOOL_RENAME_TITLE");
  form.prompt = loc::Tr("TOOL_RENAME_PROMPT");
  form.fields.push_back({loc::Tr("TOOL_RENAME_LABEL"), L"", false, true});
  if (!tToolHost().AskForm(form)) return;
  const std::wstring table = form.fields[0].value;
  if (table.empty()) return;
  if (tRequestLoadAll(doc, nullptr, true) <= 0) return;
  std::wstring error;
  bool renamed;
  {
    // The lock ends with this block, before the message or the preview refresh.
    tcToolEditLock lock(doc);
    renamed = tBulkElemAndAttrRename(doc, table, &error);
  }
  if (!renamed) {
    tToolMessage(teReportSeverity::Warning, loc::TrFill("TOOL_NOTHING_RENAMED", {error}), "MESSAGETITLE_WARNING");
    return;
  }
  doc->SetDirty();
  tToolHost().RefreshAllPreviews();
}
