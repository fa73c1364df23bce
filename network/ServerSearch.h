#pragma once
// The document server's search: the "Search" and "searchbyid" methods, the
// JSON search routes ("/?j=<json>", "/search/<json>", "/search/?q=<json>")
// and the search page that answers every other target.
#include <cstddef>
#include <string>

#include "network/RpcEnvelope.h"

// The routes of the JSON search and the search page.
void tAddSearchRoutes(tcServer* server, tcServerMethodMap* table);

// What one search reply carries at most ("Search", the JSON search, the
// search page): so many entries, and no further entry once their HTML
// has reached so many bytes.
constexpr size_t kMaxSearchResults = 200;
constexpr size_t kMaxSearchHTMLBytes = 8u << 20;

#include <unordered_set>

#include "fendcore/search/NodeCondition.h"

class tcDocument;
class tcElement;

// Nodes of one element type.
class tcMaskConditionElement : public tcNodeCondition {
 public:
  explicit tcMaskConditionElement(tcElement* element);
  bool NodeMatches(tcNode* node) override;
  std::wstring GetCondName() override;  // "ELEM:<name>"

 private:
  tcElement* m_pElement;
};

// Entries and term lines whose "Status" is not exactly "Approved" (the
// entry element and the termbase's term elements that have a "Status").
class tcMaskConditionUnapproved : public tcNodeCondition {
 public:
  explicit tcMaskConditionUnapproved(tcDocument* doc);
  bool NodeMatches(tcNode* node) override;
  std::wstring GetCondName() override;

 private:
  std::unordered_set<tcElement*> m_Elements;
};
