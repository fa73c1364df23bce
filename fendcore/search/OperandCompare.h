#pragma once
// Comparing two values of an entry: value 1 is a field (attribute) or a
// query result, value 2 a field, a query result or a given value. A query
// reads the entry as the user at work may see it (tQueryS).
#include <string>
#include <vector>

#include "fendcore/search/Search.h"

class tcNode;
class tcAttribute;

enum {
  OPCMP_EQUAL = 0,
  OPCMP_NOTEQUAL = 1,
  OPCMP_LESS = 2,
  OPCMP_LESSEQUAL = 3,
  OPCMP_GREATER = 4,
  OPCMP_GREATEREQUAL = 5,
  OPCMP_CONTAINS = 6,
  OPCMP_NOTCONTAINS = 7,
  OPCMP_CONTAINEDIN = 8,
  OPCMP_NOTCONTAINEDIN = 9,
  OPCMP_EMPTY = 10,
  OPCMP_NOTEMPTY = 11,
};

class tcOperandCompare {
 public:
  tcAttribute* m_pAttr1 = nullptr;
  std::wstring m_sExpr1;
  tcAttribute* m_pAttr2 = nullptr;
  std::wstring m_sValue;
  std::wstring m_sExpr2;
  int m_nOperator = OPCMP_EQUAL;
  // Checks the configuration after edits; false when it cannot be used
  // (no value 1, or an operator outside 0..11).
  bool CompileConfig();
  bool IsCompiled() const { return m_bCompiled; }
  // Whether the operator holds for the two texts. Texts that both read as
  // numbers compare as numbers, others by code point.
  bool Holds(const std::wstring& v1, const std::wstring& v2) const;

 private:
  bool m_bCompiled = false;
};

class tcOperandCompareQuery {
 public:
  explicit tcOperandCompareQuery(const tcOperandCompare& config) : m_Config(config) {}
  // One result per value 1 of the entry for which the comparison holds:
  // the node and attribute of value 1 and the range of the whole value.
  // With a field as value 1, an entry without it counts as one empty value
  // (so "is-empty" finds it, on the entry). True when there was a result.
  bool FindMatches(tcNode* entry, std::vector<tsSearchResult>& results);

 private:
  const tcOperandCompare& m_Config;
};
