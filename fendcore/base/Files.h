#pragma once
// File, folder and path helpers, the private temporary folder and MIME types.
// Paths are wide text; "/" separates folders.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// A file name with every character that Windows refuses in names (< > : " /
// \ | ? * and control characters) replaced by "_", cut to at most 255 bytes of
// UTF-8 without splitting a character. A name made of dots only ("." or
// "..") becomes underscores, so a name never leads out of its folder.
std::wstring tMakeValidFilenameW(const std::wstring& name);
std::wstring tMakeValidFilename(const std::wstring& name);

// Whether a path lies on a network file system (NFS, SMB/CIFS, AFS, Ceph,
// 9P, or a FUSE file system that reaches over the network such as sshfs).
// A path that does not exist yet is judged by its nearest existing parent;
// a path that cannot be examined counts as local. fileSystemType(path)
// gives the statfs f_type of an existing path (or -1 when it cannot be
// read); null asks the system.
typedef long (*tFileSystemTypeProbe)(const std::string& path);
bool tIsNetworkPath(const std::wstring& path, tFileSystemTypeProbe fileSystemType = nullptr);

// Creates a folder and its parents. True when it exists afterwards.
bool tEnsureFolderTreeExists(const std::wstring& path);
bool tMkdir(const std::wstring& path);

// Appends to out the full paths of the files in folder whose names match mask
// ("*" and "?" wildcards, letter case ignored; "" or "*" match all), sorted,
// and those of its subfolders too when recursive. An empty folder text gives
// no files (never the working folder). Returns the number added.
size_t tFindAllFilesW(std::vector<std::wstring>& out, const std::wstring& folder, const std::wstring& mask,
                      bool recursive = false);
size_t tFindAllFiles(std::vector<std::wstring>& out, const std::wstring& folder, const std::wstring& mask,
                     bool recursive = false);
// Wildcard test used by the above.
bool tMatchesFileMask(const std::wstring& name, const std::wstring& mask);
// True when path is folder itself or lies below it once symbolic links are
// resolved (in the parts of both that exist), so a link inside the folder
// that leads out of it does not count as inside.
bool tPathIsInsideFolder(const std::wstring& path, const std::wstring& folder);
// The first folder of name (relative to folder, parts split at "/") that
// is a symbolic link, or a "." or ".." part, as the path of folder and name
// up to it; empty when every folder part of name that exists is a folder
// itself. A file written at folder + "/" + name then stays under folder
// whatever the name's parts say: a link there is not gone through, even
// one that leads to another folder inside (where it leads may change
// before the write). The last part, the file itself, is not looked at.
std::wstring tLinkedFolderInName(const std::wstring& folder, const std::wstring& name);

bool tFileExists(const std::wstring& path);    // a regular file (or a link to one)
bool tFolderExists(const std::wstring& path);
// Whether path names a regular file (or a link to one) that opens for
// reading; when not, why holds the reason in the system's words ("Is a
// directory", "Permission denied", "No such file or directory").
bool tFileOpensForReading(const std::wstring& path, std::wstring& why);
int64_t tGetFileSizeW(const std::wstring& path);  // -1 when it can't be read
int64_t tGetFileSize(const std::wstring& path);
bool tRmFile(const std::wstring& path);
// stem + ext made a valid file name; the stem is cut (whole characters) so
// that the UTF-8 form of the result fits in 255 bytes.
std::wstring tFitFileName(const std::wstring& stem, const std::wstring& ext);
// Creates folder/name as a new empty file readable by its user alone, or,
// when that name is taken, the first free "<stem> (2)<ext>", "(3)", ...:
// an existing file is never reused (files named by the time they were made,
// two of one second or minute). The path, or empty when none could be
// created.
std::wstring tClaimNewFile(const std::wstring& folder, const std::wstring& name);
// Creates parent/name as a new folder, or when that name is taken (by a
// folder, a file or anything else) the first free "name (2)", "name (3)",
// ... (the name cut, never its number, to a file name's 255 bytes): each
// name is taken by the creation itself, so a folder another instance made
// meanwhile is never reused. The name created, or empty when none could be
// (parent missing or not writable).
std::wstring tClaimNewFolder(const std::wstring& parent, const std::wstring& name);
// Moves the file from into folder as name, or, when that name is taken, as
// the first free "<stem> (2)<ext>", "(3)", ... (as tClaimNewFile names
// them), replacing nothing: the file appears there whole, under its name,
// at once. The path, or empty when it could not be moved (from stays).
std::wstring tMoveToNewFile(const std::wstring& from, const std::wstring& folder, const std::wstring& name);
// The first of folder/name, "<stem> (2)<ext>", ... that take puts a file at
// (true), as those two do; take sets taken where the name was in use (the
// next one is tried), else the search ends there. Empty when none took.
std::wstring tPlaceUnderFreeName(const std::wstring& folder, const std::wstring& name,
                                 const std::function<bool(const std::wstring& path, bool& taken)>& take);
// Moves the file from to the path to only when nothing is there (a file,
// a folder or a link), checked by the move itself, so that a file made
// there meanwhile by another program is not replaced either. Across file
// systems the file is copied to a new file there and then removed. False
// when something is there or the move fails: from then stays as it was.
bool tMoveFileWithoutReplacing(const std::wstring& from, const std::wstring& to);

// Whether a process other than this one has one of the files (device and
// inode numbers) open, as its descriptors under proc show them (stat
// follows a descriptor's link to its file without opening it); writing:
// only descriptors open for writing count, as their flags in fdinfo say.
// Processes whose descriptors this user may not read are passed over.
bool tFilesOpenElsewhere(const std::vector<std::pair<uint64_t, uint64_t>>& files, bool writing,
                         const std::string& proc = "/proc");
// Whether another process of this user has the file at path open for
// writing (another program still writing it); false where none is seen.
bool tFileBeingWrittenElsewhere(const std::wstring& path, const std::string& proc = "/proc");
// Copies a file, replacing dst when it exists, as tCopyFileAtomically does
// (dst is the old file or the whole copy).
bool tCopyFile(const std::wstring& src, const std::wstring& dst);

// The file a symbolic link at path leads to, through links to links (a
// relative link read against its own folder), as a program that opens path
// reaches it; path itself when it is no link. The last part may not exist
// (a link that leads nowhere yet). After 40 links (a loop) the path reached.
std::wstring tResolveFileLinks(const std::wstring& path);

// Writes the bytes to path so that the file is either the old one or the
// complete new one: a file with an unpredictable name is created
// exclusively in the same folder, written, flushed to disk, renamed over
// the target, and the folder is flushed. A failure leaves the old file as
// it was and says why in error. A path through symbolic links writes the
// file they lead to, and the links stay. The file replaced keeps its owner
// and group where the process may give them (root, or a group of its
// user's). mode: the file's permissions; -1 keeps
// those of the file replaced (a new file: 0666 less the umask). A read-only
// file is refused, and so is a folder that can't take the temporary file
// (needsAnotherName is then set, when given: the caller offers Save As).
// What killed saves of this file left beside it goes first
// (tClearSaveLeftovers).
// A file replaced that has other names (hard links) is replaced at this
// name only: the others keep leading to the old contents. notice, when
// given, then gets the sentence that tells the user so
// (tHardLinksLeftNotice), and is empty otherwise; callers with a reporter
// pass it on as a warning.
bool tWriteFileAtomically(const std::wstring& path, const void* data, size_t size, std::wstring& error, int mode,
                          bool* needsAnotherName = nullptr, std::wstring* notice = nullptr);
bool tWriteFileAtomically(const std::wstring& path, const std::vector<uint8_t>& bytes, std::wstring& error,
                          bool* needsAnotherName = nullptr);
bool tWriteFileAtomically(const std::wstring& path, const std::string& bytes, std::wstring& error, int mode = -1,
                          std::wstring* notice = nullptr);
// The atomic write of a file that must not replace one: the whole file is
// put at path only where nothing is (a file, a folder or a link), checked by
// the rename itself (tMoveFileWithoutReplacing), so that a file made there
// meanwhile is kept as well; a new file's mode is 0666 less the umask. False
// with the reason in error when something is there (existed then set, when
// given) or the file can't be written: what is at path stays as it was.
bool tWriteNewFileAtomically(const std::wstring& path, const std::string& bytes, std::wstring& error,
                             bool* existed = nullptr);
// The atomic write of folder/name kept inside folder: name may hold folders
// ("a/b.xml"), which must be there; they are walked from folder one by one,
// each opened without following a symbolic link (a "." or ".." part is
// refused too), the temporary file is made in the last of them, never
// through a link, and renamed over name in that same folder, so that nothing
// is written outside folder even where a link is made at a part of the name
// after a caller looked. A link at name itself is replaced, the link and not
// what it leads to. newOnly: as tWriteNewFileAtomically (existed set when
// something is there). False with the reason in error (a link met is
// named); notice as tWriteFileAtomically's. folder itself is reached as
// the system reaches it.
bool tWriteFileInFolder(const std::wstring& folder, const std::wstring& name, const std::string& bytes,
                        std::wstring& error, bool newOnly = false, bool* existed = nullptr,
                        std::wstring* notice = nullptr);
// Makes the folders of rel (every part a folder, "a/b") below folder that
// are not there, walking them as tWriteFileInFolder does: none is made or
// gone through where a part is a symbolic link (or "." or ".."). Each
// folder made is added to made (its path), when given. False with the
// reason in error, naming the folder that could not be made or the link.
bool tMakeFoldersInFolder(const std::wstring& folder, const std::wstring& rel, std::wstring& error,
                          std::vector<std::wstring>* made = nullptr);
// Opens name (which may hold folders) below folder for reading, walking its
// folders as tWriteFileInFolder does and opening the last part with
// O_NOFOLLOW as well, with flags added (O_NONBLOCK, say): the descriptor,
// or -1 with errno telling what failed: ELOOP where a part (the name too)
// is a symbolic link, EXDEV where one is "." or "..", ENOENT where one is
// not there, ENOTDIR where a folder of the name is a file, and so on.
int tOpenFileInFolder(const std::wstring& folder, const std::wstring& name, int flags);
// Tests: hook, when set, runs each time a write kept inside a folder is
// about to walk the name's folders (after any look its caller made), so a
// test can put a link there as another program might meanwhile. Empty
// takes it off.
void tSetBeforeFolderWalk(std::function<void()> hook);
// While one lives, this thread's atomic writes to path (tWriteFileAtomically,
// tWriteFileAtomicallyWith, tcAtomicFileSet and those built on them) put the
// file there only where nothing is, as tWriteNewFileAtomically does: for a
// caller that found the name free and was not asked to replace a file, so a
// file made there between its look and the write is kept, and the write
// fails as for a name that is taken. Refused() tells whether a write found
// one. An empty path marks none. The path marks the file however a writer
// spells it: the folder the file system reaches (through links, "." and
// "..") and the name in it.
class tcNewFileOnly {
 public:
  explicit tcNewFileOnly(const std::wstring& path);
  ~tcNewFileOnly();
  tcNewFileOnly(const tcNewFileOnly&) = delete;
  tcNewFileOnly& operator=(const tcNewFileOnly&) = delete;
  bool Refused() const { return m_bRefused; }
  // The scope of this thread that marks path, null when none; its write
  // found the name taken (Refused).
  static tcNewFileOnly* For(const std::wstring& path);
  void SetRefused() { m_bRefused = true; }

 private:
  std::string m_sKey;
  bool m_bRefused = false;
};
// The name a save chooser answered, recorded for the atomic writes: with
// replaceConfirmed false (the user was not asked to replace a file there,
// since none was), every atomic write to path from then on (as in a
// tcNewFileOnly scope, on any thread) puts the file there only where nothing
// is, until one has made it, so a file another program makes there between
// the choice and the write is kept and the write fails, saying so. true
// takes the mark off: the user let the file there be replaced.
void tRecordSaveChoice(const std::wstring& path, bool replaceConfirmed);
// Whether path is marked so (tests).
bool tIsChosenAsNewFile(const std::wstring& path);
// Removes the hidden files beside path (through links) that a save of it
// left when its process was killed: the temporary of the atomic write and
// the old file a set kept aside. Only this user's, only those of path, and
// never one a process still running (this one or another of this machine)
// may be writing, told by the machine and process its name carries. An old
// file kept aside where path is missing is put back at path. Every atomic
// write does this for its file; an open of a file calls it too.
void tClearSaveLeftovers(const std::wstring& path);
// The name pattern of a temporary for path beside it, as the atomic write
// names its own (".<name>.saving-<machine>-<pid>-XXXXXX", for mkstemp), so
// that tClearSaveLeftovers takes it away once its process was killed.
std::wstring tSavingNameBeside(const std::wstring& path);
// What a save that replaced path tells of the otherNames hard links that
// still lead to the old contents.
std::wstring tHardLinksLeftNotice(const std::wstring& path, uint64_t otherNames);
// Copies the regular file src to dst through the atomic write above: dst is
// the old file or the whole copy, a link at dst leads to the file written,
// a read-only dst is refused. False with the reason in error.
bool tCopyFileAtomically(const std::wstring& src, const std::wstring& dst, std::wstring& error);
// Whether both files can be read and hold the same bytes.
bool tFilesHaveSameContent(const std::wstring& a, const std::wstring& b);
// Removes a folder (with its contents when recursive). Refuses "", the root
// folder, the home folder and any folder that contains the home folder.
bool tRmDir(const std::wstring& path, bool recursive = false);

// The extension of the last path component without the dot ("" when none;
// ".profile" has none).
std::wstring tFilenameGetExt(const std::wstring& path);
// Appends "/" unless the path is empty or already ends with one.
std::wstring& tStrPathAddBackslash(std::wstring& path);
std::wstring& tStrPathAddBackslashW(std::wstring& path);
// a and b joined by exactly one "/" (b alone when a is empty).
std::wstring tPathCombine(const std::wstring& a, const std::wstring& b);
std::wstring tPathCombineW(const std::wstring& a, const std::wstring& b);
std::wstring& tStrPathAppendW(std::wstring& path, const std::wstring& more);
std::wstring& tStrPathAppend(std::wstring& path, const std::wstring& more);

// The process's private temporary folder, ending with "/": created on first
// use below $TMPDIR (or /tmp) with a fresh unguessable name, mode 0700, owned
// by this user and process. "" when it can't be created.
std::wstring tGetPrivateTempFolder();
// Removes the private temporary folder and its contents; also done when the
// process exits normally.
void tRemovePrivateTempFolder();
// Creates a new, empty file with a unique name in the private temporary
// folder, exclusively (never an existing file), mode 0600. name =
// prefix + random part + ext (ext with its dot, or ""). False on failure.
bool tCreateTempFile(const std::wstring& prefix, const std::wstring& ext, std::wstring& path);
// Creates a new, empty file at the path that only its owner may read and
// write (mode 0600), exclusively: false when something is there already or
// it can't be made. For files a library then fills and that hold what
// others must not read (a copy of a shared document, password hashes).
bool tCreatePrivateFile(const std::wstring& path);

// Deletes a temporary file when the scope ends. Only files inside the private
// temporary folder are deleted; any other path is left alone.
class tcTempFileDeleter {
 public:
  explicit tcTempFileDeleter(const std::wstring& path) : m_sPath(path) {}
  ~tcTempFileDeleter();
  tcTempFileDeleter(const tcTempFileDeleter&) = delete;
  tcTempFileDeleter& operator=(const tcTempFileDeleter&) = delete;
  // Keep the file after all.
  void Release() { m_sPath.clear(); }

 private:
  std::wstring m_sPath;
};

// A turn at a file shared with other programs (this one's other instances
// too): an exclusive flock on the file at path, held until the object goes.
// The file is opened never through a link and never waiting on a pipe; only
// an ordinary file takes turns. create: a missing file is made, readable and
// writable by its user alone. Waits waitMs at most for the other holder,
// who holds it for a few calls. Fd() is -1 when the file could not be
// opened (errno says why); Held() is false then, and also when the wait ran
// out or the file system has no locks: the caller decides whether to go on.
struct stat;
class tcFileTurn {
 public:
  tcFileTurn(const std::string& path, bool create, int waitMs = 1000);
  ~tcFileTurn();
  tcFileTurn(const tcFileTurn&) = delete;
  tcFileTurn& operator=(const tcFileTurn&) = delete;
  int Fd() const { return m_nFd; }
  bool Held() const { return m_bHeld; }
  // The file is gone from its folder (its owner removed it meanwhile).
  bool Removed(struct stat& st) const;

 private:
  int m_nFd = -1;
  bool m_bHeld = false;
};

// There is no Dropbox integration: always "".
std::wstring tGetDropboxPath();

// The MIME type for a file extension (without the dot, any letter case), or
// "application/unknown".
std::wstring tGetMIMETypeFromExtension(const std::wstring& ext);
// The MIME type of a file name, by its extension.
std::wstring tGetMIMEType(const std::wstring& path);

// Packs one file into a new zip archive (replacing zipPath) as the single
// entry entryName, compressed at level 9 with UTF-8 names, stamped with the
// current time, written through the atomic write. False when the file can't
// be read or is empty, or the archive can't be written: a file at zipPath
// is then as it was. notice, when given: as tWriteFileAtomically's.
bool tZipOneFile(const std::wstring& source, const std::wstring& zipPath, const std::wstring& entryName,
                 std::wstring* notice = nullptr);
