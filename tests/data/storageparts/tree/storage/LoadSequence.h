#pragma once
// Off the list: it takes its collaborators.
class tcODBCTables;
class tcLoadSequence {
  tcODBCTables& m_Tables;
};
