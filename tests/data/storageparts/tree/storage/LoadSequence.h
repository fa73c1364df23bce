#pragma once
// On the list, but it holds the IO no longer.
class tcODBCTables;
class tcLoadSequence {
  tcODBCTables& m_Tables;
};
