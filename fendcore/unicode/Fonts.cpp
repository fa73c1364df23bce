#include "fendcore/unicode/Fonts.h"

#include <algorithm>
#include <map>
#include <cwctype>
#include <mutex>
#include <set>

#include "fendcore/base/Text.h"
#include "fendcore/base/Shell.h"

std::vector<std::wstring> g_FontFaces;

namespace {

std::mutex s_mutex;
std::unique_ptr<tcFontProvider> s_provider;
bool s_init = false;
std::map<std::wstring, bool> s_standIns;  // lower-case face -> answer, per provider

std::wstring Lower(const std::wstring& s) {
  std::wstring out;
  for (wchar_t c : s) out += static_cast<wchar_t>(std::towlower(c));
  return out;
}

class tcFontconfigProvider : public tcFontProvider {
 public:
  std::vector<std::wstring> ListFaces() override {
    std::vector<std::wstring> faces;
    std::string out;
    if (!tRunProcess({"fc-list", "--format", "%{family}\\n"}, out, 20000)) return faces;
    size_t start = 0;
    while (start < out.size()) {
      size_t end = out.find('\n', start);
      if (end == std::string::npos) end = out.size();
      // A font may list several family names separated by commas.
      std::string line = out.substr(start, end - start);
      size_t s = 0;
      while (s <= line.size()) {
        size_t c = line.find(',', s);
        if (c == std::string::npos) c = line.size();
        if (c > s) faces.push_back(tFromUTF8(line.substr(s, c - s)));
        s = c + 1;
      }
      start = end + 1;
    }
    return faces;
  }

  std::wstring Substitute(const std::wstring& face) override {
    std::string out;
    if (!tRunProcess({"fc-match", "--format", "%{family}", tToUTF8(face)}, out, 20000)) return L"";
    return tFromUTF8(out.substr(0, out.find(',')));
  }
};

void FillLocked() {
  if (!s_provider) s_provider.reset(new tcFontconfigProvider);
  std::vector<std::wstring> faces = s_provider->ListFaces();
  std::sort(faces.begin(), faces.end(), [](const std::wstring& a, const std::wstring& b) {
    std::wstring la = Lower(a), lb = Lower(b);
    return la != lb ? la < lb : a < b;
  });
  faces.erase(std::unique(faces.begin(), faces.end(),
                          [](const std::wstring& a, const std::wstring& b) { return Lower(a) == Lower(b); }),
              faces.end());
  g_FontFaces = faces;
  s_standIns.clear();
  s_init = true;
}

bool Installed(const std::wstring& face) {
  std::wstring want = Lower(face);
  return std::any_of(g_FontFaces.begin(), g_FontFaces.end(),
                     [&](const std::wstring& f) { return Lower(f) == want; });
}

}  // namespace

void tSetFontProvider(std::unique_ptr<tcFontProvider> provider) {
  std::lock_guard<std::mutex> lock(s_mutex);
  s_provider = std::move(provider);
  FillLocked();
}

bool kwFontInit() {
  std::lock_guard<std::mutex> lock(s_mutex);
  FillLocked();
  return true;
}

void kwFontDone() {
  std::lock_guard<std::mutex> lock(s_mutex);
  g_FontFaces.clear();
  s_standIns.clear();
  s_init = false;
}

bool kwFontExists(const std::wstring& face) {
  std::lock_guard<std::mutex> lock(s_mutex);
  if (face.empty()) return false;
  if (!s_init) FillLocked();
  if (Installed(face)) return true;
  std::wstring low = Lower(face);
  if (low != L"arial" && low != L"arial unicode ms") return false;
  auto known = s_standIns.find(low);
  if (known != s_standIns.end()) return known->second;
  // fontconfig answers every question with some font; only a family that is
  // itself installed and differs from the generic fallback counts.
  std::wstring sub = s_provider->Substitute(face);
  bool exists =
      !sub.empty() && Installed(sub) && Lower(sub) != Lower(s_provider->Substitute(L"Nomyra No Such Face"));
  s_standIns[low] = exists;
  return exists;
}
