#pragma once
// tcStylesLoader: the style sets of a database document read at the
// opening, table after table: the sets in id order ("Default styles" when
// there are none), their styles (the text form of the current layouts, or
// the 42 property columns of older ones), output orders, masks and
// numbering rules. A row naming a set, element, attribute or list that is
// not there is left out (masks and numbering rules with a load error); a
// numbering rule for an attribute without a style fails the styles. After
// a reconnect every set goes and the sets are read again.
#include <cstdint>
#include <functional>

#include <wx/string.h>

class tcDbTable;
class tcDocument;
class tcIO;
class tcODBCRunner;
class tcODBCTables;
class tcReadAhead;

class tcStylesLoader {
 public:
  // io: the IO whose document takes the sets (and sends their events) and
  // whose load problems take the rows left out; tables: the table objects
  // read; runner: the reconnect after a lost connection; readAhead: keeps
  // the sets of a read ahead, announced when it is taken in.
  // allowReconnect false: a lost connection fails the styles at once.
  tcStylesLoader(tcIO& io, tcODBCTables& tables, tcODBCRunner& runner, tcReadAhead& readAhead, bool allowReconnect);
  tcStylesLoader(const tcStylesLoader&) = delete;
  tcStylesLoader& operator=(const tcStylesLoader&) = delete;
  bool Load();

 private:
  enum teRead { READ_DONE, READ_AGAIN, READ_FAILED };
  // Reads one table row by row; row returns false to fail.
  teRead ReadAll(int table, const wxString& orderBy, bool (tcStylesLoader::*row)(const tcDbTable&));
  teRead Lost();
  bool StyleSet(const tcDbTable& t);
  bool Style(const tcDbTable& t);
  bool Order(const tcDbTable& t);
  bool Mask(const tcDbTable& t);
  bool Numbering(const tcDbTable& t);

  tcIO& m_IO;
  tcODBCTables& m_Tables;
  tcODBCRunner& m_Runner;
  tcReadAhead& m_ReadAhead;
  tcDocument* m_pDoc;
  const bool m_bAllowReconnect;
  const bool m_bTextLayout;
};
