#pragma once
// Still on the list: it holds the IO.
class tcODBC;
class tcNewDatabase {
  tcODBC& m_IO;
};
