#pragma once
// Still on the list: it holds the IO.
class tcODBC;
class tcODBCSave {
  tcODBC& m_IO;
};
