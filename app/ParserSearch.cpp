/*
 * Runs rule-based searches over a document: it gets rule text from a form or a rules file, loads
 * it into parser filters and hands these to the section windows and the analyzer.
 * tFilterParserMatches settles the source of the rules, builds the filters and passes each through
 * LoadInto, which loads the rules, logs them and then prepares the parse graph. A filter must come
 * through all of LoadInto before the windows are offered it. tReloadParserAnalyzerRules repeats
 * that step for the filter the analyzer already holds. Log writes share one flag, so that a
 * lasting write failure is told once.
 */
#include "app/ParserSearch.h"

#include <atomic>
#include <cstdio>
#include <ctime>
#include <memory>

#include "app/AppProperties.h"
#include "app/SectionWindowOps.h"
#include "common/DocumentHelpers.h"
#include "common/Services.h"
#include "common/TextInput.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/base/TextFile.h"
#include "fendcore/events/Events.h"
#include "fendcore/filter/Parser.h"
#include "fendcore/loc/Localisation.h"
#include "fendcore/log/Log.h"
#include "fendcore/model/Document.h"


std::wstring tParserSearchHelpText() {
  // Each comma ends one line of the help. Literals that follow each other without a comma are
  // joined by the compiler, which is how long sentences are split here, so a comma forgotten
  // between two entries silently runs them together.
  static const wchar_t* const lines[] = {
      L"Enter script (see help for guidance on syntax).",
      L"This parser-based-search needs a rule named 'root' that is the starting point for its search matches. "
      L"Examples:",
      L"root=ElementName", L"or:", L"root=ChildRuleName", L"ChildRuleName=ElementName", L"",
      L"Comma indicates to match a sequences of elements or child rules, e.g.:", L"root=Sense,Example",
      L"'|' indicates 'OR', e.g.:", L"root=Sense,Example|Subentry",
      L"This will match either a Sense and Example in sequence, OR a Subentry node on its own.",
      L"'[]' denotions OPTIONAL match, e.g.:", L"\troot=Sense,[Example],Subentry",
      L"This will match either a Sense followed by a Subentry, or a Sense followed by an Example followed by a "
      L"Subentry.",
      L"",
      L"Blank lines will be ignored, and lines starting with # are treated as comments and also ignored.",
      L"Whitespace (eg space and tab characters) are treated as follows: Whitespace to the left of a # or to the "
      L"left of the first = sign are stripped/ignored, but from the first = sign, whitespace is preserved. [This "
      L"behaviour may change slightly in future.]",
      L"",
      L"Use 'textnode' to match any 'text' node, or 'textnode:' to match a textnode containing a given value, eg "
      L"Definition followed by fullstop:",
      L"root=Definition,textnode:.", L"",
      L"To match any text starting with a fullstop after a definition:", L"root=Definition,text-startswith:.",
      L"Sense followed by any 'text' node followed by a Subentry node:", L"root=Sense,textnode,Subentry",
      L"If the text you're searching for includes a fullstop, you must surround the rule with quotes \" as "
      L"follows:",
      L"root=Definition,\"textnode:,\"", L"",
      L"Example to wrap all Sense elements under new Subentry elements:", L"root=Sense",
      L"action:Sense=InsertParent,Subentry", L"",
      L"Example to find three Sense elements in a row:", L"root=Sense,Sense,Sense", L"",
      L"Example to find Sense or Subentry elements:", L"root=Sense|Subentry", L"",
      L"Searches by default are open-ended, meaning:", L"root=Sense,Subentry",
      L"will match Sense followed by Subentry followed by anything. If you want to specify the Subentry must have "
      L"no NEXT sibling (i.e. be the last child of its parent), use the special 'nil' rule:",
      L"root=Sense,Subentry,nil", L"",
      L"A list of optional actions can be declared to be performed on nodes in your document that match your "
      L"search. The actions will not immediately be performed; you first apply the parser-search as a special "
      L"filter, and then if there are matches, you may choose separately to run the actions.",
      L"Here is a simple example that deletes any Definition node that appears between a Sense and Subentry node:",
      L"root=Sense,Definition,Subentry", L"action:Definition=discard",
      L"The available actions include: ReplaceWith Discard PullRug InsertParent SetAttribute MoveToGrandparent "
      L"AddChildToPrev MoveUp MoveDown MergePrev InsertBefore InsertTextBefore InsertTextAfter ClipText Lua",
      L"Special rules include: text-final text-before text-endswith text-beforeendswith text-startswith "
      L"text-notcontains attr-matchstr attr-matchregex nil anynode anynodeexcept anyelem _hasparent hasparent",
      L"Please note the Tree View doesn't always update immediately to 'actions', so you have to manually "
      L"re-select selected entry to just refresh your Tree View to see the results of running actions on the "
      L"selected entry.",
      L"",
      L"Example to replace Sense elements with Subentry elements:", L"root=Sense",
      L"action:Sense=ReplaceWith,Subentry", L"",
      L"To match any text starting with a fullstop after a definition:", L"root=Definition,text-startswith:.", L"",
      L"Actions can in some cases be performed on just a small matching part of a text node, e.g. to delete "
      L"fullstops after a definition:",
      L"root=Definition,text-startswith:.", L"action:Definition=cliptext", L"",
      L"Advanced tricks: Recursive rules to match arbitrary-length sequences:", L"root=Sense,[MoreSenses]",
      L"MoreSenses=Sense,[MoreSenses]", L"",
      L"Some actions take parameters. Add the parameters as a comma-separated list after the action name. If a "
      L"parameter has a comma in it, surround the specific parameter with \" quotes. Examples:",
      L"root=TE", L"action:TE=SetAttribute,TE,\"hello, world\""};
  std::wstring out;
  // The count comes from the array's own size, so lines can be added or removed without touching
  // the loop. This works only while lines is a true array, not a pointer.
  const size_t n = sizeof(lines) / sizeof(lines[0]);
  for (size_t i = 0; i < n; ++i) {
    out += lines[i];
    // The break goes between lines and not after the last: three lines would get two breaks.
    if (i + 1 < n) out += L"\r\n";
  }
  return out;
}

namespace {

// Whether a failed write of the rule log was told and no write has
// succeeded since: the log is appended at every load of rules, and a disk
// that can't take it is said once, not at every search.
std::atomic<bool> g_bRuleLogFailureTold{false};

}  // namespace

// Appends one dated block holding the given lines and returns whether all of it reached the file.
// A failure is also told to the user here, so a caller may ignore the result.
bool tWriteParserRuleLog(const std::wstring& folder, const std::vector<std::wstring>& lines) {
  const std::wstring path = folder + L"/zvFilterScriptLog.txt";
  // Appended at its own name only: a link put there is not followed.
  bool notAFile = false;
  // notAFile is an output of the open and only picks which warning is shown below; a null f
  // already makes ok false.
  FILE* f = tCreateUTF8TextFile(path, true, &notAFile);
  bool ok = f != nullptr;
  if (f) {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    std::fprintf(f, "\n\n#=============================================================================\n#\n# PARSERLOG\n");
    // tm_year counts from 1900 and tm_mon from 0, so January, stored as 0, prints as 01.
    std::fprintf(f, "# DATE: %04d-%02d-%02d %02d:%02d:%02d\n", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                 t.tm_min, t.tm_sec);
    std::fprintf(f, "#\n#----------------------------------------------------------------------start\n");
    // The line is an argument and not the format, so a percent sign in a rule is written as it
    // stands.
    for (const std::wstring& l : lines) std::fprintf(f, "%s\n", tToUTF8(l).c_str());
    std::fprintf(f, "#----------------------------------------------------------------------end\n\n\n");
    // Output is buffered, so a full disk may show only at the flush; ferror also catches an
    // earlier write that failed.
    ok = std::fflush(f) == 0 && !std::ferror(f);
    // fclose stands on the left of the && so that it runs even when ok is already false; the other
    // way round, a failed write would leave the file open.
    ok = std::fclose(f) == 0 && ok;
  }
  if (ok) {
    // A success arms the warning again, so the next failure after it is told.
    g_bRuleLogFailureTold = false;
  } else if (!g_bRuleLogFailureTold.exchange(true)) {
    tTellWarning(loc::TrFill(notAFile ? "PARSER_RULE_LOG_NOT_A_FILE" : "PARSER_RULE_LOG_NOT_WRITTEN", {path}));
  }
  return ok;
}

namespace {

// The rules form: one multi-line field holding rules, under the help text.
bool AskRules(std::wstring& rules) {
  std::vector<tcTextInputField> fields;
  fields.emplace_back(L"", rules.c_str(), false, true);
  if (!tMessages().AskForm(fields, tParserSearchHelpText(), L"Enter script (see help for guidance on syntax)",
                           std::wstring()))
    return false;
  // Reached only when the form was accepted; a cancelled form leaves the caller's text unchanged.
  rules = fields[0].m_sResult.ToStdWstring();
  return true;
}

// The result is dropped on purpose: a log that can't be written doesn't stop the search.
void RuleLog(const std::vector<std::wstring>& lines) {
  tWriteParserRuleLog(tGetDefaultAppDocumentsFolder(), lines);
}

// The errors told in the message that rules failed: the first ones, and how
// many more the log has.
constexpr size_t kRuleErrorsShown = 10;

// The sentence, and below it the errors themselves: the log has them all, the
// message the first kRuleErrorsShown and a count of the rest.
void TellRuleErrors(const std::wstring& sentence, const std::vector<std::wstring>& errors) {
  std::wstring text = sentence;
  // Every error brings its own leading break, so this extra one makes a blank line under the
  // sentence.
  if (!errors.empty()) text += L"\n";
  for (size_t i = 0; i < errors.size() && i < kRuleErrorsShown; ++i) text += L"\n" + errors[i];
  // With 13 errors, ten are listed and the last line counts 3. The test also keeps the unsigned
  // subtraction from wrapping round when there are fewer than ten.
  if (errors.size() > kRuleErrorsShown)
    text += L"\n" + loc::TrFill("PARSE_RULES_ERRORS_MORE", {std::to_wstring(errors.size() - kRuleErrorsShown)});
  tMessageBox(text);
}

// Loads the rules into the filter's parser and prepares it; prepPrefix
// names the warnings of the preparation step.
bool LoadInto(tcFilterParser* filter, tcDocument* doc, const std::wstring& text, const std::wstring& path,
              const wchar_t* prepPrefix) {
  tcParserRulesLoader loader;
  std::vector<std::wstring> errors, log;
  // Non-empty text wins and path is then not read; path counts only when text is empty.
  const bool ok = text.empty() ? loader.LoadRules(path, filter, doc, errors, log)
                               : loader.LoadRulesFromMultiLineString(text, filter, doc, errors, log);
  // The loader can succeed and still report errors. They are told in both cases, but only a false
  // result stops the work.
  if (!ok || !errors.empty()) {
    for (const std::wstring& e : errors) kwLogVisibleWarning(L"PARSE-RULES-LOAD-ERROR:%ls", e.c_str());
    TellRuleErrors(loc::Tr("PARSE_RULES_NOT_LOADED"), errors);
  }
  if (!ok) return false;
  RuleLog(log);
  std::vector<std::wstring> prep;
  const bool prepared = filter->GetParser()->PrepParseGraph(prep);
  // The prefix becomes part of a format string, so it must hold no percent sign; the message
  // itself goes in through %ls.
  const std::wstring fmt = std::wstring(prepPrefix) + L"%ls";
  for (const std::wstring& e : prep) kwLogVisibleWarning(fmt.c_str(), e.c_str());
  if (!prepared) {
    TellRuleErrors(loc::Tr("PARSE_RULES_NOT_PREPARED"), prep);
    return false;
  }
  return true;
}

// Returns a new object the caller must own. The flag is true for nodes of the type that fail to
// match and false for those that match; any other mode gives the plain filter, which ignores node.
// Without a node the element passed is null.
tcFilterParser* MakeFilter(const std::wstring& mode, tcNode* node) {
  tcElement* e = node ? node->GetElement() : nullptr;
  if (mode == L"FindAllOfTypeFailingToMatch") return new tcFilterParserNode(e, true);
  if (mode == L"FindAllMatchingOfType") return new tcFilterParserNode(e, false);
  return new tcFilterParser;
}

}  // namespace

void tFilterParserMatches(tcParserAnalyzer& analyzer, const std::wstring& mode, tcDocument* doc, tcNode* node,
                          const std::wstring& source, const tsCommandContext& asking) {
  if (!doc) return;
  std::wstring text, path;
  if (source == L"UseDialog") {
    // The form opens with a rule for the node's own type: for an element named Sense,
    // "root=elem:Sense". Without a node or element it opens empty.
    text = node && node->GetElement() ? L"root=elem:" + node->GetElement()->GetName() : std::wstring();
    if (!AskRules(text) || text.empty()) return;
  } else if (!source.empty() && source != L"NoFilterAnalyzerOnly") {
    path = source;
  }
  // Reached with both empty when source is empty or "NoFilterAnalyzerOnly"; the user then picks a
  // file, and cancelling ends the search before the analyzer is touched.
  if (text.empty() && path.empty()) {
    path = tFileChoosers().OpenFile(std::wstring(), std::wstring(), std::wstring(), L"*.txt|*.txt", nullptr);
    if (path.empty() || !tFileExists(path)) return;
  }
  const bool analyzerOnly = source == L"NoFilterAnalyzerOnly";
  // The windows and the analyzer each own their filter, so two are made and loaded from the same
  // rules. For the analyzer alone this one stays null and the steps using it are skipped.
  std::unique_ptr<tcFilterParser> filter(analyzerOnly ? nullptr : MakeFilter(mode, node));
  // Set comes before the loads, so the analyzer has the new filter and path even if loading fails.
  // Rules typed in the form give it an empty path.
  analyzer.Set(std::unique_ptr<tcFilterParser>(MakeFilter(mode, node)), path);
  if (filter && !LoadInto(filter.get(), doc, text, path, L"PARSE-RULES-PREP-ERROR:")) return;
  if (!LoadInto(analyzer.Get(), doc, text, path, L"PARSE-RULES-ERROR:")) return;
  // Ownership passes to the windows only when TakeFilter returns true; release then prevents a
  // second delete. On false the unique_ptr deletes the filter.
  if (filter && tService<tiSectionWindows>().TakeFilter(filter.get(), node, asking)) filter.release();
}

void tReloadParserAnalyzerRules(tcParserAnalyzer& analyzer, tcDocument* doc) {
  tcFilterParser* filter = analyzer.Get();
  // Only rules that came from a file can be read again, so an empty path means nothing to do.
  if (analyzer.GetRulesFile().empty() || !filter) return;
  filter->GetParser()->Reset();
  // Called here as well as after the load, so the filter is told of the reset even when loading
  // then fails.
  filter->IMPORTANTOnRulesLoaded();
  if (LoadInto(filter, doc, std::wstring(), analyzer.GetRulesFile(), L"PARSE-RULES-ERROR:"))
    filter->IMPORTANTOnRulesLoaded();
}
