// A made-up importer step that makes its own progress window.
#include "fendcore/app/Progress.h"

void ImportSteps() {
  tcProgressDialog progress;  // the fault this file holds
  progress.Init(L"Importing", L"", 100, 7);
}
