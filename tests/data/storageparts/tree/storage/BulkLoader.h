#pragma once
// Still on the list: it holds the IO.
class tcODBC;
class tcBulkLoader {
  tcODBC& m_IO;
};
