#pragma once
// On the list, but it holds the IO no longer.
class tcODBCTables;
class tcNewDatabase {
  tcODBCTables& m_Tables;
};
