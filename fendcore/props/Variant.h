#pragma once
// A value of one of a few kinds: text, bool, int, float, double or pointer.
// A pointer is meaningful in this process only: it has no text form, so it
// never ends up in a link or a file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

enum teVariantType {
  tVARIANT_EMPTY = 0,
  tVARIANT_STRING,
  tVARIANT_BOOL,
  tVARIANT_INT,
  tVARIANT_FLOAT,
  tVARIANT_DOUBLE,
  tVARIANT_POINTER,
};

class tcVariant {
 public:
  tcVariant() = default;
  tcVariant(const std::wstring& s) : m_v(s) {}
  tcVariant(const wchar_t* s) : m_v(std::wstring(s ? s : L"")) {}
  tcVariant(wchar_t* s) : tcVariant(static_cast<const wchar_t*>(s)) {}
  tcVariant(const char* utf8);  // text, decoded from UTF-8
  tcVariant(char* utf8) : tcVariant(static_cast<const char*>(utf8)) {}
  tcVariant(bool b) : m_v(b) {}
  tcVariant(int i) : m_v(i) {}
  tcVariant(float f) : m_v(f) {}
  tcVariant(double d) : m_v(d) {}
  tcVariant(std::nullptr_t) : m_v(static_cast<void*>(nullptr)) {}
  // Any other pointer, const or not, is held as a pointer (never as a bool).
  template <class T>
  tcVariant(T* p) : m_v(const_cast<void*>(static_cast<const void*>(p))) {}

  teVariantType GetType() const { return static_cast<teVariantType>(m_v.index()); }
  bool IsEmpty() const { return m_v.index() == 0; }
  bool IsNumber() const;

  // Typed getters convert where it makes sense: numbers and bools between
  // each other, texts read as numbers ("." as decimal point) or truth values
  // ("ON", "true", "1"...). A pointer reads as 0/false; empty as 0/false/"".
  std::wstring GetString() const;
  bool GetBool() const;
  int GetInt() const;
  float GetFloat() const;
  double GetDouble() const;
  // The pointer, or null when the variant holds no pointer.
  void* GetPointerSafe() const;
  // The value as a float: numbers and bools as such, text read as a number.
  float GetAsFloat() const { return GetFloat(); }

  bool operator==(const tcVariant& o) const { return m_v == o.m_v; }
  bool operator!=(const tcVariant& o) const { return !(*this == o); }

 private:
  std::variant<std::monostate, std::wstring, bool, int, float, double, void*> m_v;
};
