#pragma once
// The many-language termbase as users bring it: code lists (countries,
// currencies, units, office names) translated into every language, as a
// TBX of the older form, each language section indented on lines of its
// own: over a hundred languages, most concepts with ten to twelve language
// sections and some with up to a hundred, a few with only two to nine; one
// short term each, in the language's script; a subject field on every
// concept. Without the benchmark library: the benchmarks time it
// (ShapedFiles.h), the window tests look at it.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <unicode/uchar.h>

#include "bench/WordPicker.h"
#include "fendcore/base/Text.h"

namespace bench {

namespace shaped {

// A script as the letters a word of it is made of: count code points from
// first; words of Han, kana and Hangul are shorter and take no spaces.
struct tsScript {
  uint32_t first;
  uint32_t count;
  bool ideographic;
};
const tsScript kLatin{0x61, 26, false}, kCyrillic{0x430, 32, false}, kGreek{0x3B1, 25, false},
    kArabic{0x627, 26, false}, kHebrew{0x5D0, 27, false}, kDevanagari{0x915, 37, false},
    kBengali{0x995, 35, false}, kThai{0xE01, 46, false}, kGeorgian{0x10D0, 33, false},
    kArmenian{0x561, 38, false}, kHan{0x4E00, 3000, true}, kKana{0x30A2, 80, true}, kHangul{0xAC00, 2000, true},
    kTamil{0xB95, 36, false}, kTelugu{0xC15, 36, false}, kKannada{0xC95, 36, false}, kMalayalam{0xD15, 36, false},
    kGujarati{0xA95, 36, false}, kGurmukhi{0xA15, 36, false}, kSinhala{0xD9A, 40, false}, kKhmer{0x1780, 33, false},
    kLao{0xE81, 30, false}, kMyanmar{0x1000, 32, false}, kEthiopic{0x1200, 150, false}, kTibetan{0xF40, 40, false};

struct tsCodeList {
  const char* code;
  const tsScript* script;
};
// 128 language codes as a code list's translations name them; the first
// 24 come with nearly every concept.
const tsCodeList kLanguages[] = {
    {"en", &kLatin},      {"de", &kLatin},      {"fr", &kLatin},      {"es", &kLatin},      {"it", &kLatin},
    {"pt", &kLatin},      {"nl", &kLatin},      {"sv", &kLatin},      {"da", &kLatin},      {"fi", &kLatin},
    {"pl", &kLatin},      {"cs", &kLatin},      {"sk", &kLatin},      {"sl", &kLatin},      {"hu", &kLatin},
    {"ro", &kLatin},      {"bg", &kCyrillic},   {"el", &kGreek},      {"et", &kLatin},      {"lv", &kLatin},
    {"lt", &kLatin},      {"hr", &kLatin},      {"ga", &kLatin},      {"mt", &kLatin},      {"ru", &kCyrillic},
    {"uk", &kCyrillic},   {"be", &kCyrillic},   {"sr", &kCyrillic},   {"mk", &kCyrillic},   {"kk", &kCyrillic},
    {"ky", &kCyrillic},   {"mn", &kCyrillic},   {"tg", &kCyrillic},   {"tt", &kCyrillic},   {"ba", &kCyrillic},
    {"ar", &kArabic},     {"fa", &kArabic},     {"ur", &kArabic},     {"ps", &kArabic},     {"ug", &kArabic},
    {"ckb", &kArabic},    {"sd", &kArabic},     {"he", &kHebrew},     {"yi", &kHebrew},     {"hi", &kDevanagari},
    {"mr", &kDevanagari}, {"ne", &kDevanagari}, {"sa", &kDevanagari}, {"bn", &kBengali},    {"as", &kBengali},
    {"th", &kThai},       {"ka", &kGeorgian},   {"hy", &kArmenian},   {"zh-CN", &kHan},     {"zh-TW", &kHan},
    {"ja", &kKana},       {"ko", &kHangul},     {"ta", &kTamil},      {"te", &kTelugu},     {"kn", &kKannada},
    {"ml", &kMalayalam},  {"gu", &kGujarati},   {"pa", &kGurmukhi},   {"si", &kSinhala},    {"km", &kKhmer},
    {"lo", &kLao},        {"my", &kMyanmar},    {"am", &kEthiopic},   {"ti", &kEthiopic},   {"bo", &kTibetan},
    {"tr", &kLatin},      {"az", &kLatin},      {"uz", &kLatin},      {"tk", &kLatin},      {"id", &kLatin},
    {"ms", &kLatin},      {"vi", &kLatin},      {"tl", &kLatin},      {"jv", &kLatin},      {"su", &kLatin},
    {"sw", &kLatin},      {"yo", &kLatin},      {"ig", &kLatin},      {"ha", &kLatin},      {"zu", &kLatin},
    {"xh", &kLatin},      {"af", &kLatin},      {"so", &kLatin},      {"rw", &kLatin},      {"mg", &kLatin},
    {"ny", &kLatin},      {"sn", &kLatin},      {"st", &kLatin},      {"tn", &kLatin},      {"wo", &kLatin},
    {"ca", &kLatin},      {"eu", &kLatin},      {"gl", &kLatin},      {"oc", &kLatin},      {"br", &kLatin},
    {"cy", &kLatin},      {"gd", &kLatin},      {"is", &kLatin},      {"fo", &kLatin},      {"nb", &kLatin},
    {"nn", &kLatin},      {"lb", &kLatin},      {"fy", &kLatin},      {"rm", &kLatin},      {"sq", &kLatin},
    {"bs", &kLatin},      {"eo", &kLatin},      {"la", &kLatin},      {"ku", &kLatin},      {"qu", &kLatin},
    {"ay", &kLatin},      {"gn", &kLatin},      {"ht", &kLatin},      {"mi", &kLatin},      {"sm", &kLatin},
    {"to", &kLatin},      {"haw", &kLatin},     {"pt-BR", &kLatin},   {"es-MX", &kLatin},   {"fr-CA", &kLatin},
    {"en-GB", &kLatin},   {"de-CH", &kLatin},   {"sr-Latn", &kLatin},
};
const int kLanguageCount = (int)(sizeof kLanguages / sizeof *kLanguages);
const int kCommonLanguages = 24;

// A short term of the script: one to four words of three to ten letters
// (two to six signs of an ideographic script).
inline std::string ShortTerm(tcWordPicker& pick, const tsScript& script) {
  std::string out;
  const int words = script.ideographic ? 1 : 1 + (int)(pick.Next(10) < 5 ? 0 : 1 + pick.Next(3));
  for (int w = 0; w < words; ++w) {
    if (w) out += ' ';
    const int letters = script.ideographic ? 2 + (int)pick.Next(5) : 3 + (int)pick.Next(8);
    std::wstring word;
    for (int l = 0; l < letters; ++l) {
      // A letter of the script: its block has holes (code points Unicode
      // leaves unassigned), which no text holds and no font draws.
      uint32_t c = script.first + pick.Next(script.count);
      while (!u_isdefined(static_cast<UChar32>(c))) c = script.first + pick.Next(script.count);
      if (l == 0 && w == 0 && script.first == 0x61) c -= 0x20;  // a capital
      word += (wchar_t)c;
    }
    out += tToUTF8(word);
  }
  return out;
}

}  // namespace shaped

namespace shaped {

// Writes the termbase of that many concepts to f; sections counts the
// language sections written (one term each).
inline void WriteManyLanguageTbx(FILE* f, int concepts, long long& sections) {
  fputs(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE martif SYSTEM \"TBXcoreStructV02.dtd\">\n"
      "<martif type=\"TBX\" xml:lang=\"en\">\n<martifHeader><fileDesc><sourceDesc><p>Code lists in every "
      "language of the publications office</p></sourceDesc></fileDesc></martifHeader>\n<text>\n<body>\n",
      f);
  const char* const subjects[] = {"countries", "currencies", "units of measure", "languages", "office names",
                                  "administrative regions", "document types", "legal forms"};
  tcWordPicker pick(13649);
  std::vector<char> used(shaped::kLanguageCount);
  std::vector<int> chosen;
  for (int i = 0; i < concepts; ++i) {
    const uint32_t kind = pick.Next(100);
    const int n = kind < 14 ? 2 + (int)pick.Next(8) : kind < 97 ? 10 + (int)pick.Next(3) : 13 + (int)pick.Next(88);
    std::fill(used.begin(), used.end(), 0);
    chosen.clear();
    // English and most of the common languages first, then any.
    chosen.push_back(0);
    used[0] = 1;
    const int common = std::min(n * 3 / 4, shaped::kCommonLanguages * 2 / 3);
    while ((int)chosen.size() < n) {
      const int l = (int)chosen.size() < common ? (int)pick.Next(shaped::kCommonLanguages)
                                                : (int)pick.Next(shaped::kLanguageCount);
      if (used[l]) continue;
      used[l] = 1;
      chosen.push_back(l);
    }
    std::sort(chosen.begin(), chosen.end());
    fprintf(f, "<termEntry id=\"cl-%d\"><descrip type=\"subjectField\">%s</descrip>\n", 700000 + i,
            subjects[pick.Next(8)]);
    for (int l : chosen) {
      const std::string term = shaped::ShortTerm(pick, *shaped::kLanguages[l].script);
      fprintf(f, "  <langSet xml:lang=\"%s\">\n    <tig><term>%s</term></tig>\n  </langSet>\n",
              shaped::kLanguages[l].code, term.c_str());
      ++sections;
    }
    fputs("</termEntry>\n", f);
  }
  fputs("</body>\n</text>\n</martif>\n", f);
}

}  // namespace shaped
}  // namespace bench
