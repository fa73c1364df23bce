#pragma once
// One HDF5 cache file of a database document: datasets of bytes (1-byte
// opaque elements, one memory stream each) in the root and in the groups
// "Partial" and "Cached". Every call runs on the GUI thread.
//
// Failures are logged with the HDF5 error stack ("HDF5 Error: [class]
// [major] [minor]") and answered with false; nothing here ends the program.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class tcCacheFile {
 public:
  // Where a member lives.
  enum teGroup { ROOT, PARTIAL, CACHED };
  enum teOpen {
    OPEN_OK,
    OPEN_FAILED,  // missing, unreadable or not an HDF5 file with both groups
    OPEN_LOCKED,  // held by another open copy (another process or IO)
  };

  tcCacheFile() = default;
  ~tcCacheFile();
  tcCacheFile(const tcCacheFile&) = delete;
  tcCacheFile& operator=(const tcCacheFile&) = delete;

  // Opens an existing file for reading and writing, with its two groups.
  teOpen Open(const std::wstring& path);
  // Creates a new file (never over an existing one) with the two groups.
  // Freed space is tracked in the file and reused by later writes.
  bool Create(const std::wstring& path);
  // Closes the groups and the file (nothing when none is open).
  void Close();
  bool IsOpen() const { return m_hFile > 0; }
  const std::wstring& GetPath() const { return m_sPath; }

  bool Exists(teGroup group, const std::string& name);
  bool Read(teGroup group, const std::string& name, std::vector<uint8_t>& bytes);
  // Reads every member of a group in the order of their names taken as
  // numbers (names that are not decimal numbers last), handing each to
  // `take` with its name and bytes (valid during the call). The file is
  // flushed and read whole, and a member whose dataset has the plain form
  // this class writes is taken from its object header (checksum checked)
  // without opening it as a dataset; any other goes through the library,
  // opened by the address from the link walk. False when the group cannot
  // be walked, a member cannot be read (then memberFailed is set) or `take`
  // answers false.
  bool ReadEach(teGroup group, const std::function<bool(const std::string&, const std::vector<uint8_t>&)>& take,
                bool* memberFailed = nullptr);
  // Replaces a member of that name.
  bool Write(teGroup group, const std::string& name, const void* data, size_t size);
  // Removes a member; true when it is gone afterwards (also when it never
  // was there).
  bool Unlink(teGroup group, const std::string& name);
  // The member names of a group, in the file's order.
  bool List(teGroup group, std::vector<std::string>& names);
  bool Flush();
  // Bytes of the file on disk, and bytes held by the datasets in it.
  int64_t FileSize();
  int64_t LiveSize();

  // Whether another open copy holds the file (its lock is taken). The lock
  // is the program's own, taken on the file (flock) before the library
  // opens it and held until Close, whatever the library's own file locking
  // is set to.
  static bool IsLockedElsewhere(const std::wstring& path);

  enum teRemove {
    REMOVED,  // the name is gone (also when nothing was there)
    HELD,     // another open copy holds the file: it stays
    FAILED,   // a folder there, or the file could not be removed
  };
  // Removes a closed cache file unless another open copy holds it. The
  // file's lock is taken first and kept while its name goes, so no other
  // copy opens it in between; a link there goes as a link (what it leads
  // to stays).
  static teRemove Remove(const std::wstring& path);
  // Something a folder's removal left, and why.
  struct tsKept {
    enum teWhy { LINK, HELD, OTHER } why;
    std::wstring path;
  };
  // Removes a folder of cache files, walked without following a link:
  // each file below it as Remove does, then each folder left empty. A link
  // (the folder itself too), a file another open copy holds, a folder of
  // another file system or anything that is neither a file nor a folder
  // stays with the folders above it, and is added to kept. True when the
  // folder is gone (or never was there).
  static bool RemoveFolder(const std::wstring& folder, std::vector<tsKept>& kept);
  // Rewrites a closed file with its live members only and puts it in place
  // of the old one; false leaves the old file as it was.
  static bool Compact(const std::wstring& path);
  // Members read by the walks so far: from the file read whole, and
  // through the library.
  int64_t GetNumImageReads() const { return m_nImageReads; }
  int64_t GetNumLibraryReads() const { return m_nLibraryReads; }
  // Every later write of this file fails while set (a full disk, a
  // failing device).
  void SetFailWrites(bool fail) { m_bFailWrites = fail; }

 private:
  long long Handle(teGroup group) const;
  long long m_hFile = -1, m_hPartial = -1, m_hCached = -1;
  int m_nLockFd = -1;  // this program's lock on the open file
  std::wstring m_sPath;
  int64_t m_nImageReads = 0, m_nLibraryReads = 0;
  bool m_bFailWrites = false;
};

// Checks that the HDF5 library matches the headers this program was built
// with (without aborting, as the library's own check would) and starts it;
// false, logged, on a mismatch. Called before every file operation.
bool tHDF5Ready();
