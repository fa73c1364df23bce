#pragma once
// What the terminology tools need of the main window and the document
// windows: the duplicate finder of a document controller, and the window
// implementations of the AI commands', the duplicate finder's and the word
// window's services (installed by the composition root).
#include <memory>

class tcDupFinder;
class tiAIWindows;
class tiDupFinderWindows;
class tiWordWindowLinks;

// A new duplicate finder (its dialog and filter), owned by the caller.
tcDupFinder* tFrameNewDupFinder();
std::shared_ptr<tiAIWindows> tFrameAIWindows();
std::shared_ptr<tiDupFinderWindows> tFrameDupFinderWindows();
std::shared_ptr<tiWordWindowLinks> tFrameWordWindowLinks();
