#pragma once
// The CEDICT importer: a Chinese-English dictionary in the CEDICT text
// format (one entry a line: traditional, simplified, [numbered pinyin],
// /gloss/gloss/) becomes entries of the first section with the attributes
// Traditional, Simplified (the headword), Pinyin (tone marks) and PinyinNum,
// and one sense holding a translation equivalent per gloss. A termbase
// gets a concept per line instead: a Chinese term line (the simplified
// form as its term, with Traditional, Pinyin and PinyinNum) and an English
// term line per gloss.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "fendcore/io/IO.h"

class tcAttribute;
class tcElement;

class tcImporterCEDICT : public tcIO {
 public:
  tcImporterCEDICT();
  ~tcImporterCEDICT() override;

  int OpenDatasource(const std::wstring& path) override;
  std::wstring GetDatasource() const override;
  int LoadDictionary(int& progress) override;
  int LoadMerge(int& progress) override;

  // Handles one line of the file (for the parser and tests). False when the
  // line is not in the CEDICT form and was not taken whole: a line of one
  // form only is left out, and of a line of two forms without a pinyin
  // bracket or a gloss list what follows the forms.
  bool ParseLine(const std::wstring& line);

 private:
  bool OpenFile();
  void CloseFile();
  int ParseFile();
  // The termbase's Chinese and English term languages and the fields of the
  // Chinese one (created when missing); false, with a load error, when the
  // termbase lacks either language.
  bool PrepareTermbase();
  void AddTermbaseConcept(const std::wstring& traditional, const std::wstring& simplified,
                          const std::wstring& numbered, const std::vector<std::wstring>& glosses);

  std::wstring m_sPath;
  FILE* m_pIn = nullptr;
  int m_nEncoding = 0;
  std::map<std::wstring, tcAttribute*> m_Attributes;
  // Into a termbase: the language elements and their term attributes.
  tcElement* m_pChinese = nullptr;
  tcElement* m_pEnglish = nullptr;
  const tcAttribute* m_pChineseTerm = nullptr;
  const tcAttribute* m_pEnglishTerm = nullptr;
  bool m_bGlossesDropped = false;
};

// Numbered pinyin ("zhong1 guo2") with tone marks ("zhōng guó").
std::wstring tPinyinToneMarks(const std::wstring& numbered);

extern const wchar_t* const kGuidCEDICTImporter;  // {E1EADFF6-01B0-4B85-BAC3-26BA7CD6DE52}
tcIO* AllocateIO_CEDICTImporter();
bool SelectDataSource_CEDICT(const tcDocument* doc, tiReporter& reporter, wchar_t* buffer);

// A gloss that names the word's classifiers ("CL:個|个[ge4]"): a termbase
// keeps it as a note of the concept, not as a term.
bool tIsClassifierGloss(const std::wstring& gloss);
