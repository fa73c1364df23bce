#include "fendcore/unicode/Fonts.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <set>

#include <fontconfig/fontconfig.h>

#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"

// The machine's font faces, read once.
std::vector<std::wstring> g_FontFaces;

namespace {

std::mutex s_fontsMutex;
std::unique_ptr<tcFontProvider> s_provider;
bool s_init = false;
std::map<std::wstring, bool> s_standIns;  // lower-case face -> answer, per provider
// The lower case of the face the provider gives for one it has not (its
// generic fallback), asked once per provider.
std::optional<std::wstring> s_fallback;

// The pattern fontconfig matches for the face ("" the default face), with
// the configuration's and the default substitutions made.
FcPattern* FacePattern(FcConfig* config, const std::wstring& face) {
  FcPattern* want = FcPatternCreate();
  const std::string utf8 = tToUTF8(face);
  if (!utf8.empty()) FcPatternAddString(want, FC_FAMILY, reinterpret_cast<const FcChar8*>(utf8.c_str()));
  FcConfigSubstitute(config, want, FcMatchPattern);
  FcDefaultSubstitute(want);
  return want;
}

// Asks the fontconfig library directly, through the process's default
// configuration (the one the toolkit's text rendering uses too, so it is
// loaded once per process, on the first question).
class tcFontconfigProvider : public tcFontProvider {
 public:

  std::vector<std::wstring> ListFaces() override {
    std::vector<std::wstring> faces;
    if (!Config()) return faces;
    // An empty pattern matches every font; the object set limits what comes back to the family
    // names.
    FcPattern* all = FcPatternCreate();
    FcObjectSet* family = FcObjectSetBuild(FC_FAMILY, nullptr);
    FcFontSet* set = FcFontList(m_pConfig, all, family);
    // A font may carry several family names.
    for (int i = 0; set && i < set->nfont; ++i) {
      FcChar8* name = nullptr;
      for (int k = 0; FcPatternGetString(set->fonts[i], FC_FAMILY, k, &name) == FcResultMatch; ++k)
        if (name && *name) faces.push_back(tFromUTF8(reinterpret_cast<const char*>(name)));
    }
    if (set) FcFontSetDestroy(set);
    FcObjectSetDestroy(family);
    FcPatternDestroy(all);
    return faces;
  }

  std::wstring Substitute(const std::wstring& face) override {
    if (!Config()) return L"";
    FcPattern* want = FacePattern(m_pConfig, face);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(m_pConfig, want, &result);
    std::wstring out;
    FcChar8* name = nullptr;
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch && name)
      out = tFromUTF8(reinterpret_cast<const char*>(name));
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(want);
    return out;
  }

 private:
  bool Config() {
    if (!m_bTried) {
      // Set before the attempt, so a failed FcInit is not repeated by this provider.
      m_bTried = true;
      m_bReady = FcInit() == FcTrue;
    }
    return m_bReady;
  }
  FcConfig* const m_pConfig = nullptr;  // the default configuration
  bool m_bTried = false;
  bool m_bReady = false;
};

void FillLocked() {
  if (!s_provider) s_provider.reset(new tcFontconfigProvider);
  std::vector<std::wstring> faces = s_provider->ListFaces();
  std::sort(faces.begin(), faces.end(), [](const std::wstring& a, const std::wstring& b) {
    std::wstring la = tMakeLower(a), lb = tMakeLower(b);
    return la != lb ? la < lb : a < b;
  });
  faces.erase(std::unique(faces.begin(), faces.end(),
                          [](const std::wstring& a, const std::wstring& b) { return tMakeLower(a) == tMakeLower(b); }),
              faces.end());
  g_FontFaces = faces;
  s_standIns.clear();
  s_fallback.reset();
  s_init = true;
}

// The faces are sorted by their lower case, each once (FillLocked): a face
// is found by a binary search, not by lowering every face (an import asks
// for every language it styles).
bool Installed(const std::wstring& face) {
  const std::wstring want = tMakeLower(face);
  const auto at = std::lower_bound(g_FontFaces.begin(), g_FontFaces.end(), want,
                                   [](const std::wstring& f, const std::wstring& w) { return tMakeLower(f) < w; });
  return at != g_FontFaces.end() && tMakeLower(*at) == want;
}

}  // namespace

void tSetFontProvider(std::unique_ptr<tcFontProvider> provider) {
  std::lock_guard<std::mutex> lock(s_fontsMutex);
  s_provider = std::move(provider);
  // A given provider answers at once; fontconfig is asked on first use.
  if (s_provider)
    FillLocked();
  else
    s_init = false;
}

bool kwFontInit() {
  std::lock_guard<std::mutex> lock(s_fontsMutex);
  s_init = false;  // read again on the next question
  return true;
}

void kwFontDone() {
  std::lock_guard<std::mutex> lock(s_fontsMutex);
  g_FontFaces.clear();
  s_standIns.clear();
  s_fallback.reset();
  s_init = false;
}

const std::vector<std::wstring>& tGetFontFaces() {
  std::lock_guard<std::mutex> lock(s_fontsMutex);
  if (!s_init) FillLocked();
  return g_FontFaces;
}

bool kwFontExists(const std::wstring& face) {
  std::lock_guard<std::mutex> lock(s_fontsMutex);
  if (face.empty()) return false;
  if (!s_init) FillLocked();
  if (Installed(face)) return true;
  std::wstring low = tMakeLower(face);
  if (low != L"arial" && low != L"arial unicode ms") return false;
  auto known = s_standIns.find(low);
  if (known != s_standIns.end()) return known->second;
  // fontconfig answers every question with some font; only a family that is
  // itself installed and differs from the generic fallback counts.
  std::wstring sub = s_provider->Substitute(face);
  bool exists = !sub.empty() && Installed(sub);
  if (exists && !s_fallback) s_fallback = tMakeLower(s_provider->Substitute(L"Nomyra No Such Face"));
  exists = exists && tMakeLower(sub) != *s_fallback;
  s_standIns[low] = exists;
  return exists;
}

bool kwFontCoversChars(const std::wstring& face, const std::vector<uint32_t>& chars) {
  if (FcInit() != FcTrue) return false;
  FcPattern* want = FacePattern(nullptr, face);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, want, &result);
  FcCharSet* set = nullptr;
  bool all = match && FcPatternGetCharSet(match, FC_CHARSET, 0, &set) == FcResultMatch && set;
  for (size_t i = 0; all && i < chars.size(); ++i) all = FcCharSetHasChar(set, chars[i]) == FcTrue;
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(want);
  return all;
}

bool kwAnyFontCoversChar(uint32_t ch) {
  static std::mutex mutex;
  static std::map<uint32_t, bool> answers;
  // A mutex of its own, as this cache is separate from the face list and is not cleared by
  // kwFontInit or kwFontDone.
  std::lock_guard<std::mutex> lock(mutex);
  auto known = answers.find(ch);
  if (known != answers.end()) return known->second;
  bool any = false;
  if (FcInit() == FcTrue) {
    FcPattern* want = FcPatternCreate();
    FcCharSet* set = FcCharSetCreate();
    FcCharSetAddChar(set, ch);
    // With this one-character set in the pattern, the listing returns just the fonts that contain
    // ch, so a single hit is enough.
    FcPatternAddCharSet(want, FC_CHARSET, set);
    FcObjectSet* family = FcObjectSetBuild(FC_FAMILY, nullptr);
    if (FcFontSet* fonts = FcFontList(nullptr, want, family)) {
      any = fonts->nfont > 0;
      FcFontSetDestroy(fonts);
    }
    FcObjectSetDestroy(family);
    FcCharSetDestroy(set);
    FcPatternDestroy(want);
  }
  answers.emplace(ch, any);
  return any;
}

std::wstring kwFaceDrawingChar(const std::wstring& face, uint32_t ch) {
  // The fonts fontconfig offers for the face, best first: the toolkit's
  // text rendering takes the first of them that has the glyph.
  static std::mutex mutex;
  static std::map<std::wstring, FcFontSet*> orders;
  std::lock_guard<std::mutex> lock(mutex);
  auto known = orders.find(face);
  if (known == orders.end()) {
    FcFontSet* order = nullptr;
    if (FcInit() == FcTrue) {
      FcPattern* want = FacePattern(nullptr, face);
      FcResult result = FcResultNoMatch;
      order = FcFontSort(nullptr, want, FcTrue, nullptr, &result);
      FcPatternDestroy(want);
    }
    known = orders.emplace(face, order).first;
  }
  FcFontSet* order = known->second;
  for (int i = 0; order && i < order->nfont; ++i) {
    FcCharSet* set = nullptr;
    if (FcPatternGetCharSet(order->fonts[i], FC_CHARSET, 0, &set) != FcResultMatch || !set) continue;
    if (FcCharSetHasChar(set, ch) != FcTrue) continue;
    FcChar8* name = nullptr;
    if (FcPatternGetString(order->fonts[i], FC_FAMILY, 0, &name) != FcResultMatch || !name) continue;
    return tFromUTF8(reinterpret_cast<const char*>(name));
  }
  return std::wstring();
}
