#pragma once
// Bulk rewrites of a document's text below the editing windows: regular-
// expression rules applied to the XML of entries, hexadecimal character
// references turned into characters, text nodes parsed again as XML, and
// the bulk rename of element types and attributes.
#include <memory>
#include <string>
#include <utility>
#include <vector>

class tcDocument;
class tcToolWarnings;
class tcNode;
class tcRegEx;

// One rule: the pattern compiled once, the replacement.
struct tsXMLRegexRule {
  std::wstring pattern;
  std::wstring replacement;
  std::shared_ptr<tcRegEx> re;
};
// The rules of a rule file's lines: reading stops at a line starting with
// "#!exit"; empty lines and lines starting with "#" are skipped; other lines
// are cut at their first "_" into pattern and replacement (a line whose
// pattern is empty is skipped).
std::vector<tsXMLRegexRule> tParseXMLRegexRules(const std::vector<std::wstring>& lines);
// Whether the rules may read the entry for the user at work: they run over
// all its XML, so not where it holds a value of a field he may not see (a
// backreference would copy it into one he sees, and a rule's match alone
// would tell something of it).
bool tXMLRegexRulesMayRead(const tcDocument* doc, const tcNode* entry);
// Reads the rule file; false when it cannot be opened.
bool tReadXMLRegexRules(const std::wstring& path, std::vector<tsXMLRegexRule>& rules);
// Applies the rules to the XML of the entry's children, each rule repeated
// while it matches (at most 200 passes, then a warning), and rebuilds the
// entry once from the result when it differs. The entry's modification is
// asked first; a refused entry is left alone (and warnings told why). True
// when the entry changed.
// A rule broken off after its passes is one of warnings (logged only without).
// An entry the rules may not read (tXMLRegexRulesMayRead) is left as it is,
// and warnings told so.
bool tApplyXMLRegexRules(tcDocument* doc, tcNode* entry, const std::vector<tsXMLRegexRule>& rules,
                         tcToolWarnings* warnings = nullptr);
// The Tools-menu entries: every entry of every section, or the current
// entry of the selected window.
void Tools_XMLRegexReplace(tcDocument* doc, bool currentEntryOnly);

// Replaces hexadecimal character references in every text attribute and
// text node below node. Returns the number of entries changed; entries whose
// modification is refused are left, and left (when given) told why.
int tHexEntityCollapseNode(tcDocument* doc, tcNode* node, tcToolWarnings* left = nullptr);
void tHexEntityCollapse(tcDocument* doc);

// Parses the text of the node's text nodes again as XML, then visits the
// children (new ones too).
// Text nodes a parse could not reach, and entries whose modification is
// refused, are one of warnings (logged only without).
void tParseTextNodes(tcDocument* doc, tcNode* node, tcToolWarnings* warnings = nullptr);
void tParseAllTextNodes(tcDocument* doc);
void Tool_ReparseTextNodes(tcDocument* doc);

// Asks for a rename table ("old=new" lines; attributes as
// "element/@old=new") and renames element types and attributes throughout
// the document, all or nothing.
void tToolBulkElemAndAttrRename(tcDocument* doc);
