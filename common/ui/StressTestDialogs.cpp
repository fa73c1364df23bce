#include "common/ui/StressTestDialogs.h"

#include <wx/dialog.h>

#include "fendcore/app/StressTestState.h"

void* tAttachStressTester(const char* kind, wxDialog* dialog) {
  tsStressDialogHooks& hooks = tStressDialogHooks();
  return hooks.attach && dialog ? hooks.attach(kind, static_cast<void*>(dialog)) : nullptr;
}

void tDetachStressTester(void* tester) {
  tsStressDialogHooks& hooks = tStressDialogHooks();
  if (tester && hooks.detach) hooks.detach(tester);
}

int tShowModalUnderStressTest(wxDialog* dialog, const char* kind) {
  if (!dialog) return wxID_CANCEL;
  void* tester = tAttachStressTester(kind, dialog);
  const int result = dialog->ShowModal();
  tDetachStressTester(tester);
  return result;
}
