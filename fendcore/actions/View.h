#pragma once
// A view through which an entry-list action asks for its parameters: the
// action fills the values (defaults) and their labels, calls DoGetData and,
// on true, reads the values back.
#include <map>
#include <string>
#include <vector>

class tcView {
 public:
  virtual ~tcView() = default;
  // True when the user accepted; the base has no user and keeps the values.
  virtual bool DoGetData() { return true; }

  std::vector<std::wstring> m_Values;
  std::map<std::wstring, int> m_Names;  // field name -> value index
  std::map<int, std::wstring> m_Labels;
};
