#pragma once
// On the list, but it holds the IO no longer.
class tcODBCTables;
class tcChangePoll {
  tcODBCTables& m_Tables;
};
