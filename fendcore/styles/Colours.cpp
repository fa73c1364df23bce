// Colour texts and colour-scheme files.
#include "fendcore/styles/Colours.h"

#include <wx/ffile.h>
#include <wx/filename.h>

#include "fendcore/base/Text.h"
#include "fendcore/styles/Styles.h"

namespace {

const int32_t kEntryElementID = 4;

int HexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

template <class S>
bool ValidColour(const S& s) {
  if (s.size() != 6) return false;
  for (auto c : s)
    if (HexValue((wchar_t)(unsigned char)c) < 0 || (unsigned)c > 0x7f) return false;
  return true;
}

template <class S>
bool ReadColour(const S& s, uint8_t& r, uint8_t& g, uint8_t& b) {
  if (!ValidColour(s)) return false;
  auto byte = [&](int i) { return (uint8_t)(HexValue((wchar_t)s[i]) * 16 + HexValue((wchar_t)s[i + 1])); };
  r = byte(0);
  g = byte(2);
  b = byte(4);
  return true;
}

std::wstring Trim(const std::wstring& s) {
  size_t a = s.find_first_not_of(L" \t\r\n");
  if (a == std::wstring::npos) return std::wstring();
  size_t b = s.find_last_not_of(L" \t\r\n");
  return s.substr(a, b - a + 1);
}

}  // namespace

bool IsValidColourString(const std::wstring& s) { return ValidColour(s); }
bool IsValidColourString(const std::string& s) { return ValidColour(s); }

bool HexToColour(const std::wstring& s, uint8_t& r, uint8_t& g, uint8_t& b) { return ReadColour(s, r, g, b); }
bool HexToColour(const std::string& s, uint8_t& r, uint8_t& g, uint8_t& b) { return ReadColour(s, r, g, b); }

std::wstring tColourToHex(uint8_t r, uint8_t g, uint8_t b) {
  static const wchar_t digits[] = L"0123456789ABCDEF";
  std::wstring s;
  for (uint8_t v : {r, g, b}) {
    s += digits[v >> 4];
    s += digits[v & 15];
  }
  return s;
}

bool tIsColourDarkish(const std::wstring& s) {
  uint8_t r, g, b;
  if (!HexToColour(s, r, g, b)) return false;
  return 299 * r + 587 * g + 114 * b < 128000;
}

std::wstring tGetColourF(const tcStyles* styles) {
  const tcStyleElement* e = styles ? styles->FindElementStyle(kEntryElementID) : nullptr;
  return e && IsValidColourString(e->sColourF) ? e->sColourF : std::wstring(L"000000");
}

std::wstring tGetColourB(const tcStyles* styles) {
  const tcStyleElement* e = styles ? styles->FindElementStyle(kEntryElementID) : nullptr;
  return e && IsValidColourString(e->sColourB) ? e->sColourB : std::wstring(L"FFFFFF");
}

bool tReadColourFile(const std::wstring& path, tColourList& colours) {
  wxFFile f;
  if (!wxFileName::FileExists(path) || !f.Open(path, "rb")) return false;
  std::string bytes;
  char buf[4096];
  size_t n;
  while ((n = f.Read(buf, sizeof buf)) > 0) bytes.append(buf, n);
  if (f.Error()) return false;
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) bytes.erase(0, 3);
  std::wstring text = tFromUTF8(bytes);
  colours.clear();
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t eol = text.find(L'\n', pos);
    if (eol == std::wstring::npos) eol = text.size();
    std::wstring line = Trim(text.substr(pos, eol - pos));
    pos = eol + 1;
    if (line.empty() || line[0] == L'#') continue;
    size_t eq = line.rfind(L'=');
    if (eq == std::wstring::npos) continue;
    std::wstring name = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
    if (name.empty() || !IsValidColourString(value)) continue;
    colours.emplace_back(name, value);
  }
  return true;
}

bool tWriteColourFile(const std::wstring& path, const tColourList& colours) {
  std::string out;
  for (const auto& c : colours) {
    // A name cannot hold a line break; such entries and invalid colours are left out.
    if (c.first.empty() || c.first.find_first_of(L"\r\n") != std::wstring::npos || !IsValidColourString(c.second))
      continue;
    out += tToUTF8(c.first) + "=" + tToUTF8(c.second) + "\n";
  }
  wxFFile f;
  if (!f.Open(path, "wb")) return false;
  bool ok = f.Write(out.data(), out.size()) == out.size();
  return f.Close() && ok;
}
