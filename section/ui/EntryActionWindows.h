#pragma once
// The document window's implementation of the batch actions' windows
// service (section/EntryActions.h), installed by the composition root.
#include <memory>

class tiEntryActionWindows;

std::shared_ptr<tiEntryActionWindows> tSectionEntryActionWindows();
