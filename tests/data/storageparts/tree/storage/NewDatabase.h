#pragma once
// A part that holds the IO again.
class tcODBC;
class tcNewDatabase {
  tcODBC& m_IO;
};
