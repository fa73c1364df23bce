// A window of the folder: it may show a progress window.
#include "fendcore/app/Progress.h"

void ShowWindow() {
  tcProgressDialog progress;
}
