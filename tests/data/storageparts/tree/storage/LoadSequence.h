#pragma once
// A part that takes its collaborators.
class tcODBCTables;
class tcLoadSequence {
  tcODBCTables& m_Tables;
};
