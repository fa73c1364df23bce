#pragma once
#include <string>

class CSectionPart {};
class tcEntry;
class tcEntryRows;
class wxListCtrl;

class CListPart : public CSectionPart {
 public:
  // Hands out its control.
  wxListCtrl* GetControl() const;
  // Hands out its rows.
  const tcEntryRows& Rows() const;
  // What it shows, by value or as a document object.
  int Count() const;
  std::wstring Text(int row) const;
  tcEntry* RowEntry(int row) const;
  const std::wstring& Title() const;

 private:
  wxListCtrl* Control() const;
};
