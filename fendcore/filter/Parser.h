#pragma once
// The rule parser: grammar-like rules that match sequences of sibling nodes.
//
// Rule text, one rule per line: "name=body". Blank lines and lines starting
// with "#" are ignored; white space before the first "=" is dropped, after it
// kept. In a body "|" separates alternatives (it binds weaker than ","),
// "," separates the items of a sequence, "[...]" is an optional part, and
// "..." quotes an item (protecting "," "|" "[" "]" inside). Matching starts
// at a node and runs over it and its next siblings; it is open-ended unless
// the rule ends with "nil". Items:
//   <rule name>              the rule (a chain match)
//   <element name>, elem:<n> a node of that element type
//   textnode                 any text node; textnode:<v> one containing v
//   text-startswith:<v>      a text node starting with v (range: v)
//   text-endswith:<v>        a text node ending with v (range: v)
//   text-before:<v>          a text node containing v (range: the text before v)
//   text-beforeendswith:<v>  a text node ending with v (range: the text before v)
//   text-final               a text node that is the last sibling
//   text-notcontains:<v>     a text node without v
//   attr-matchstr:<a>=<v>    an element node whose attribute a reads v
//   attr-matchregex:<a>=<re> an element node whose attribute a matches re
//   anynode, anyelem, anynodeexcept:<element name>
//   nil                      no further sibling (matches nothing itself)
//   hasparent:<e>            the nodes' parent is of element e (takes no node)
//   _hasparent:<e>           an ancestor is of element e (takes no node)
// Lines "action:<rule pattern>=<word>,<param>,..." go to the action table
// (a parameter with a comma in it is quoted).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fendcore/filter/Filter.h"

class tcDocument;
class tcElement;

// One matched node (or, for a chain, the rule that matched a stretch).
struct tsMatch {
  tcNode* pNode = nullptr;
  std::wstring sRule;
  int nStart = -1;   // range inside a text node's text, -1 for the node
  int nLength = -1;
  bool bChain = false;
  bool IsChain() const { return bChain; }
};

struct tsParseMatchInfo {
  std::vector<std::vector<tsMatch>> m_Stack;
  // The matches of the last successful parse, in match order.
  const std::vector<tsMatch>& TopOfStack() const;
  void Clear() { m_Stack.clear(); }
};

struct tsParserAction {
  std::wstring sWord;
  std::vector<std::wstring> aParams;
};

class tcParser {
 public:
  tcParser();
  virtual void Reset();  // drops every rule and action
  virtual ~tcParser();

  void SetDocument(tcDocument* doc) { m_pDoc = doc; }
  // Adds a rule body (a second body for one name becomes an alternative).
  void AddRule(const std::wstring& name, const std::wstring& body);
  void AddAction(const std::wstring& pattern, const tsParserAction& action);
  const std::map<std::wstring, std::wstring>& GetRules() const { return m_Rules; }
  const std::map<std::wstring, std::vector<tsParserAction>>& GetActions() const { return m_Actions; }
  // Compiles the rules; false with the reasons when a body is malformed or
  // names neither a rule, a special rule nor an element type. A missing
  // "root" is added empty (and is an error).
  bool PrepParseGraph(std::vector<std::wstring>& errors);
  bool IsPrepared() const { return m_bPrepared; }
  // Matches the rule from node on (offset into the node's text, 0 for the
  // start). On success info's top of stack holds the matches.
  bool Parse(tcNode* node, int offset, const std::wstring& rule, tsParseMatchInfo& info);

  struct tcItem;
  struct tcAlt;

 private:
  tcDocument* m_pDoc = nullptr;
  std::map<std::wstring, std::wstring> m_Rules;
  std::map<std::wstring, std::vector<tsParserAction>> m_Actions;
  std::map<std::wstring, std::shared_ptr<tcAlt>> m_Graph;
  bool m_bPrepared = false;
};

// Passes entries with a node from which "root" matches; highlights name
// those nodes. "[Parser rules]"
class tcFilterParser : public tcFilter {
 public:
  tcFilterParser();
  ~tcFilterParser() override;
  bool Pass(tcNode* node, std::vector<tsHighlight>* highlights) override;
  std::wstring GetFilterString() override;
  tcParser* GetParser() { return &m_Parser; }
  // Called around (re)loading rules: forgets what was prepared.
  void IMPORTANTOnRulesLoaded();

 protected:
  // Nodes a parse starts from, and whether a node passes given the parse.
  virtual bool StartsAt(tcNode* node) { return true; }
  virtual bool Accepts(tcNode* node, bool matched) { return matched; }
  tcParser m_Parser;
};

// The same, starting only at nodes of one element type; with the failing
// flag it passes the nodes of that type from which "root" does not match.
// "[Parser rules:<element>]", "[Parser rules failing:<element>]"
class tcFilterParserNode : public tcFilterParser {
 public:
  tcFilterParserNode(tcElement* element, bool failing) : m_pElement(element), m_bFailing(failing) {}
  std::wstring GetFilterString() override;

 protected:
  bool StartsAt(tcNode* node) override;
  bool Accepts(tcNode* node, bool matched) override;

 private:
  tcElement* m_pElement;
  bool m_bFailing;
};

class tcParserRulesLoader {
 public:
  // Loads rule text into the filter's parser. False when the file cannot
  // be read or lines are malformed (each reason in errors); log receives
  // one line per rule and action read.
  bool LoadRules(const std::wstring& path, tcFilterParser* filter, tcDocument* doc, std::vector<std::wstring>& errors,
                 std::vector<std::wstring>& log);
  bool LoadRulesFromMultiLineString(const std::wstring& text, tcFilterParser* filter, tcDocument* doc,
                                    std::vector<std::wstring>& errors, std::vector<std::wstring>& log);
};
