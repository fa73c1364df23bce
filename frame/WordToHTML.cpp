#include "frame/WordToHTML.h"

#include "corpus/TextExtraction.h"
#include "fendcore/base/Files.h"
#include "fendcore/log/Log.h"
#include "tools/DevTests.h"

bool tWord2HTML(const std::wstring& root) {
  const std::wstring in = root + L"word2html/test.docx";
  const std::wstring out = root + L"word2html/test.html";
  if (!tFileExists(in)) {
    kwLogVisibleWarning(L"WORD2HTML: no test document at %ls", in.c_str());
    return false;
  }
  if (!tWordToText(in, out, 1)) {
    kwLogVisibleWarning(L"WORD2HTML: %ls could not be converted", in.c_str());
    return false;
  }
  return true;
}

void tTestWord2HTML() { tWord2HTML(tToolTestRoot()); }
