#pragma once
// The native document file ("*.nomyra", "*.zvdict"), IO tag "zvdict".
//
// The file is a versioned container: the magic "ZVDICT2" and a 0x1A byte,
// an Int32 format version, then chunks (four-letter tag, Int64 length,
// payload), the last of which ("END ") holds the CRC-32 of every byte
// before it. Chunks: the head (ID counter), the structure definition, the
// style sets (with output orders and masks), the properties, the blocks,
// the sort methods, the users, and the tree (the dictionary root, its
// sections and their entries as node records). Unknown chunks are skipped.
//
// Saving writes the whole file to a temporary file in the same folder,
// flushes and syncs it and only then renames it over the old file. Loading
// reads the file part by part and makes the document from the bytes as they
// come, taking their checksum on the way: a truncated or damaged file gives a
// load error, the load fails and the document is left empty.
#include <cstdint>
#include <string>
#include <vector>

#include "fendcore/base/Guid.h"
#include "fendcore/io/IO.h"
#include "fendcore/io/DocumentLock.h"
#include "fendcore/io/NodeStream.h"

struct stat;
class wxInputStream;
class wxOutputStream;

// Registration data of the native file IO.
extern const tGUID kGuidHalvorFile;  // {3BF80A66-0B16-4A46-863F-57502EFE16F7}
constexpr int kHalvorFileFlags = 0x817;
#define HALVORFILE_TAG L"zvdict"
// "*.nomyra;*.zvdict"
extern const wchar_t* const kHalvorFileWildcard;

class tcEntry;

// The edited (changed and new) entries a save's walk of the tree met, each
// in the order of the tree.
struct tsEditedEntries {
  std::vector<const tcEntry*> changed, added;
  void Clear() {
    changed.clear();
    added.clear();
  }
  void Append(const tsEditedEntries& o) {
    changed.insert(changed.end(), o.changed.begin(), o.changed.end());
    added.insert(added.end(), o.added.begin(), o.added.end());
  }
};

class tcHalvorFile : public tcIO {
 public:
  tcHalvorFile();
  ~tcHalvorFile() override;

  // Records the path; the file need not exist (save-as and backups open a
  // new path). <0 for an empty path.
  int OpenDatasource(const std::wstring& datasource) override;
  // Loads the whole file into the attached document in two steps.
  int LoadDictionary(int& percent) override;
  // Writes the document to the data source. Appends the changed and new
  // entries to `saved`. 0 on success, -1 on failure (with a save error).
  int Save(std::vector<tcEntry*>& saved) override;
  // Writes to another path, which becomes the data source. Cancelled in
  // progress once the bytes are made, nothing is replaced and the data
  // source stays as it was (a cancelled save: IsSaveCancelled).
  int SaveAs(const std::wstring& name, tcProgress* progress = nullptr) override;
  // Writes a copy; the data source stays as it is. A file another program
  // has open (its lock) is not written over. The copy leaves out the
  // fields LeaveOutFields names.
  int ExportDictionary(const std::wstring& path, const SExportOptions& options,
                       tcProgress* progress = nullptr) override;
  // The fields (element ID, attribute ID) a copy written by ExportDictionary
  // holds no value of (empty: every field), nor the text of an error node
  // under an element with such a field (tErrorTextHiddenBy); the
  // document's own saves write every field whatever it says.
  void LeaveOutFields(tNodeFieldFilter leaveOut) { m_LeaveOut = std::move(leaveOut); }

  // Sharing a file with other programs. A loaded file is locked (see
  // DocumentLock.h); when another program holds the lock the document is
  // opened read-only: Save is refused (Save As works) until OpenAnyway.
  bool IsReadOnly() const { return m_bReadOnly; }
  // Who held the lock when the file was loaded (null when nobody did).
  const tsDocumentLockOwner* LockedBy() const { return m_LockHolder.sHost.empty() ? nullptr : &m_LockHolder; }
  // Takes the lock over and allows saving again.
  void OpenAnyway();
  // Save refuses to overwrite a file that changed on disk since it was
  // loaded or saved here (size, time and content compared); then
  // ChangedOnDisk is true until the next save, and AllowOverwriteOnce lets
  // the next Save replace it all the same.
  bool ChangedOnDisk() const { return m_bChangedOnDisk; }
  void AllowOverwriteOnce() { m_bOverwriteOnce = true; }
  // The check Save makes, for asking before saving. A file found only
  // touched (same bytes) counts as unchanged from then on.
  bool ChangedOnDiskSinceLoad();
  // The last save was refused because the file or its folder can't be
  // written, or the document was opened read-only: saving under another
  // name is the way out.
  bool NeedsAnotherName() const { return m_bNeedsAnotherName; }
  // The permissions of the files this IO writes; -1 (the default) keeps those
  // of the file replaced, and a new file gets 0666 less the umask.
  void SetFileMode(int mode) { m_nFileMode = mode; }

 private:
  // After a write: the document's changed and new entries, as the write
  // met them, are marked saved (and listed in saved when given).
  void MarkSaved(std::vector<tcEntry*>* saved);
  // Size, modification time and content hash of the file as last read or
  // written here.
  struct tsStamp {
    bool bKnown = false;
    int64_t nSize = 0;
    int64_t nMTimeNs = 0;
    uint64_t nHash = 0;
  };
  // fileCrc: the CRC-32 of the whole file's bytes.
  void Stamp(uint32_t fileCrc);
  // The same from the status of the file as read.
  void StampFrom(const struct stat& st, uint32_t fileCrc);
  // Writes the document to path. progress (may be null): asked once the
  // bytes are made, before they replace anything; cancelled there, the file
  // at path stays as it was and the save is cancelled (AddSaveCancelled).
  int WriteTo(const std::wstring& path, const tNodeFieldFilter* leaveOut = nullptr, tcProgress* progress = nullptr);
  // Takes the lock of the file about to be written at name into lock; false
  // with a save problem naming the holder when another program has it open.
  bool LockTarget(const std::wstring& name, tcDocumentLock& lock);

  int m_nStep = 0;
  void CloseFile();

  int m_nFd = -1;  // the file opened by the first step of a load, read by the second
  uint64_t m_nFileSize = 0;
  tcDocumentLock m_Lock;
  tsDocumentLockOwner m_LockHolder;  // empty unless another program held the lock at load
  bool m_bReadOnly = false;
  tsStamp m_Stamp;
  bool m_bChangedOnDisk = false;
  bool m_bOverwriteOnce = false;
  bool m_bNeedsAnotherName = false;
  int m_nFileMode = -1;
  tNodeFieldFilter m_LeaveOut;
  tsEditedEntries m_Edited;  // those the last write met
};

tcIO* tAllocateHalvorFile();

// The container as bytes and back (the file functions use these).
bool tHalvorFileWrite(const tcDocument& doc, std::vector<uint8_t>& out, std::wstring& error);
// The save the IO makes: the container written to path through the atomic
// file write (tWriteFileAtomically), a piece at a time, without the whole
// file in memory; the same bytes as tHalvorFileWrite.
// mode: the new file's permissions (-1: as tWriteFileAtomically keeps them).
// leaveOut (may be null): the fields whose values the file does not hold.
// notice (may be null): what the user is told of a file with other names
// (hard links), which keep the old contents (tWriteFileAtomically).
// progress (may be null): asked once the container is written, before it
// replaces anything; cancelled there, nothing is replaced and cancelled
// (may be null) is set.
bool tHalvorFileSave(const tcDocument& doc, const std::wstring& path, std::wstring& error,
                     bool* needsAnotherName = nullptr, uint32_t* fileCrc = nullptr, int mode = -1,
                     const tNodeFieldFilter* leaveOut = nullptr, std::wstring* notice = nullptr,
                     tcProgress* progress = nullptr, bool* cancelled = nullptr);
// Fills an empty document. False with a reason when the bytes are not a
// complete, undamaged file of a known version. notes (may be null): what
// the user is told of what the file holds that its structure does not
// define (cross-reference types, which are then defined).
bool tHalvorFileRead(const std::vector<uint8_t>& bytes, tcDocument& doc, std::wstring& error,
                     std::vector<std::wstring>* notes = nullptr);

// Whether path names an ordinary file that starts as a native document
// does (its magic), before anything is closed to open it. A file of the
// right kind that is damaged or of a newer version passes: its load says
// what is wrong. False with the reason in words otherwise.
bool tLooksLikeHalvorFile(const std::wstring& path, std::wstring& why);
