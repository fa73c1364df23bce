#pragma once
// What the main window asks its user before a save writes over a file: a
// native file opened read-only, or changed on disk by another program
// since it was loaded here, is not simply overwritten; a document read from
// a file of another tool's format (TBX, TMX, XLIFF) is written back in that
// format once the user agreed for that file (asked at the first Save; a
// Save as into the format agrees), or saved as a native file instead, or
// not at all. Without user interaction nothing is asked: the native file's
// own save refuses to write over it, with the reason the save reports, and
// another tool's file the user has not agreed to for this document is not
// written, with the reason told to the save's reporter. A part of the document part's saving, which keeps the
// agreement.
#include <string>

#include "frame/ui/FramePart.h"

class tcDocument;
class tcHalvorFile;
class tcIO;
class tcIORegistry;
class tiReporter;

// Whether the native file may be written over, or the way out the user
// chose.
enum class teNativeSaveCheck { Proceed, SaveAs, Stop };
// How a document read from another tool's file is saved.
enum class teWriteBack { Format, NativeFile, Cancel };

class CSaveQuestions : public CFramePart {
 public:
  CSaveQuestions(CFrameWindow& host, const tcIORegistry& formats);

  teNativeSaveCheck CheckNativeFile(tcHalvorFile* native, const tcIO* io);
  // Format for any other IO, and for the file the user agreed to already.
  // With nobody to ask, Cancel for any other, and the reporter is told why
  // the document was not saved.
  teWriteBack AskWriteBack(const tcDocument* doc, const tcIO* io, tiReporter& reporter);
  // The file of the IO is written back in its format from now on.
  void AgreeWriteBack(const tcIO* io);
  // False when a shared document's save left in the window what it could
  // not store (refused by the user's rights, held by another session) and
  // the user does not let it go: asked, No the default; with nobody to
  // ask, the document stays open.
  bool MayDropWhatTheSaveLeft(const tcDocument* doc, tcIO* io);
  // The IO goes: what the user agreed for it goes with it (another IO
  // made later at its address agrees to nothing).
  void ForgetIO(const tcIO* io);

 private:
  const tcIORegistry& m_Formats;
  // The IO and file the user agreed to write back to.
  const tcIO* m_pWriteBackIO = nullptr;
  std::wstring m_sWriteBackSource;
};
