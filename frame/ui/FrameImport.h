#pragma once
// Imports that go into a termbase.
class CFrameWindow;

// Before an import that needs a termbase when none is open: says so and,
// when the user agrees, makes a new termbase. True when one is open then.
bool tNewTermbaseForImport(CFrameWindow* frame);
