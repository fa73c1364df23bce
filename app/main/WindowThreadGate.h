#pragma once
// The window's thread holds the document server's gate (network/ServedGate.h)
// except while its event loop waits for the next event: the toolkit's main
// loop waits in a poll of ours, which lets the waiting requests in around
// the poll it would have made (not around a poll that only looks, with no
// time to wait).

// Holds the gate on the calling thread (the window's) and puts the poll in
// place. Once; later calls do nothing.
void tInstallWindowThreadGate();
// Lets go of the gate and puts the toolkit's own poll back.
void tRemoveWindowThreadGate();
