#pragma once
// Modal dialogs that a running stress test drives with a tester of its own
// (the structure dialog, the cross-reference editor): they hand themselves
// to the stress tester when they open and give the tester back when they
// close. Without a running stress test nothing happens.
class wxDialog;

// The tester the stress tester attached to the dialog, or null.
void* tAttachStressTester(const char* kind, wxDialog* dialog);
// Removes and deletes the tester when it is still the stress tester's
// current one; null does nothing.
void tDetachStressTester(void* tester);
// Runs the dialog modally with a tester of the kind attached for the time
// of the modal loop; the modal result.
int tShowModalUnderStressTest(wxDialog* dialog, const char* kind);
