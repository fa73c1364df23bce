#include "common/ui/StressTestDialogs.h"

#include <wx/dialog.h>

#include "common/StressTester.h"

void* tAttachStressTester(const char* kind, wxDialog* dialog) {
  return dialog ? tService<tiStressTester>().AttachDialogTester(kind, dialog) : nullptr;
}

void tDetachStressTester(void* tester) {
  if (tester) tService<tiStressTester>().DetachDialogTester(tester);
}

int tShowModalUnderStressTest(wxDialog* dialog, const char* kind) {
  if (!dialog) return wxID_CANCEL;
  void* tester = tAttachStressTester(kind, dialog);
  const int result = dialog->ShowModal();
  tDetachStressTester(tester);
  return result;
}
