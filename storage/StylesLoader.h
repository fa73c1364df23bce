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
class tcODBC;

class tcStylesLoader {
 public:
  // allowReconnect false: a lost connection fails the styles at once.
  tcStylesLoader(tcODBC& io, bool allowReconnect);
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

  tcODBC& m_IO;
  tcDocument* m_pDoc;
  const bool m_bAllowReconnect;
  const bool m_bTextLayout;
};
