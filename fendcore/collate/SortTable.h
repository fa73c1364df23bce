#pragma once
// A four-level sort table shared by table-driven sort plug-ins.
//
// Tables are added in the order primary, secondary, punctuation, case. Each
// table is a list of rows; a row has a key and forms (texts of one or more
// characters). A text is cut into tokens by taking, at each position, the
// longest form of any table that matches there (else one character). Then:
//  1. primary: the row of the token in the primary table; tokens found only
//     in the punctuation table are skipped on levels 1, 2 and 4; a token in
//     no table ranks after all rows, by code point;
//  2. secondary: the row of the token in the secondary table (row 0 is the
//     "+" row of unmarked letters; a token not listed counts as row 0);
//  3. punctuation: for every token, its punctuation row (0 for tokens that
//     are not punctuation), so the position of punctuation counts;
//  4. case: the row of the token in the case table (row 0 "+", then "L" and
//     "U", so lower case sorts first);
//  5. finally plain code point order, so only equal texts compare equal.
// On each level the first difference decides, then the shorter sequence
// sorts first.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class tcSortTable {
 public:
  struct SRow {
    std::wstring sKey;
    std::vector<std::wstring> aForms;
  };

  class SSortTable {
   public:
    SSortTable();
    void SetTableDescription(const std::wstring& description) { m_sDescription = description; }
    const std::wstring& GetTableDescription() const { return m_sDescription; }
    // Inserts a row at pos (0..GetNumRows(); larger values append).
    void InsertCharacter(int pos, const std::wstring& key, const std::vector<std::wstring>& forms);
    // Adds a form to an existing row; false when the row does not exist.
    bool AddCharacterForm(int row, const std::wstring& form);
    int GetNumRows() const { return static_cast<int>(m_aRows.size()); }
    const SRow& GetRow(int row) const { return m_aRows[row]; }

   private:
    std::wstring m_sDescription;
    std::vector<SRow> m_aRows;
  };

  enum { LEVEL_PRIMARY = 0, LEVEL_SECONDARY, LEVEL_PUNCTUATION, LEVEL_CASE, NUM_LEVELS };

  tcSortTable();
  ~tcSortTable();
  tcSortTable(const tcSortTable& o);
  tcSortTable& operator=(const tcSortTable& o);

  // Keeps a copy. Tables beyond the fourth are ignored (false).
  bool AddTable(const SSortTable& table);
  int GetNumTables() const { return static_cast<int>(m_aTables.size()); }
  const SSortTable& GetTable(int i) const { return m_aTables[i]; }
  void Clear();

  // Negative, 0 or positive. pLevel, when given, receives the level that
  // decided: 1 to 4 for the table levels, 5 for code points, 0 when equal.
  int Cmp(const std::wstring& a, const std::wstring& b, int* pLevel = nullptr) const;

 private:
  struct SWeights {
    int n[NUM_LEVELS] = {-1, -1, -1, -1};  // row per table, -1 when absent
  };
  struct SToken {
    int primary;      // rank on level 1, or -1 when skipped there
    int secondary;
    int punctuation;
    int caseRow;
  };
  void Rebuild();
  void Tokenise(const std::wstring& s, std::vector<SToken>& out) const;

  std::vector<SSortTable> m_aTables;
  // Weights of every single-character form, and of longer forms by their
  // first character (longest first).
  std::unordered_map<wchar_t, SWeights> m_mapSingle;
  std::unordered_map<wchar_t, std::vector<std::pair<std::wstring, SWeights>>> m_mapMulti;
};
