#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "fendcore/base/AtomicFileWrite.h"
#include "fendcore/base/Crc32.h"
#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "support/RenameHook.h"
#include "support/ScopedTranslation.h"
#include "support/TestSupport.h"

using testsupport::TempDir;
using testsupport::WriteFile;

namespace {
std::wstring Rep(const std::wstring& s, int n) {
  std::wstring r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}
// The limit for a file name counts UTF-8 bytes and not characters, so lengths are measured on the
// encoded text.
size_t Bytes(const std::wstring& s) { return tToUTF8(s).size(); }
}  // namespace

TEST(Files, ValidFilenamesAndByteCut) {
  struct Case { std::wstring in, out; };
  // Each forbidden or control character becomes one underscore. "." and ".." are replaced because
  // they name folders, while "...x" is an ordinary name and stays. In the last case the letter and
  // 85 characters need 1 + 255 = 256 bytes, so one whole character goes and 253 bytes remain.
  const Case cases[] = {
      {L"a<b>c:d\"e/f\\g|h?i*j", L"a_b_c_d_e_f_g_h_i_j"},
      {L"tab\there\nnew", L"tab_here_new"},
      {L"Report (2024-05-17 14h03).txt", L"Report (2024-05-17 14h03).txt"},
      {L"..", L"__"},
      {L".", L"_"},
      {L"...x", L"...x"},
      {L"", L""},
      {Rep(L"a", 300), Rep(L"a", 255)},
      {Rep(L"\u00e9", 200), Rep(L"\u00e9", 127)},       // 2 bytes each: 254
      {Rep(L"\u4e2d", 100), Rep(L"\u4e2d", 85)},        // 3 bytes each: 255
      {Rep(L"\U0001F600", 100), Rep(L"\U0001F600", 63)},  // 4 bytes each: 252
      {L"a" + Rep(L"\u4e2d", 85), L"a" + Rep(L"\u4e2d", 84)},  // never half a character
  };
  for (const auto& c : cases) {
    std::wstring got = tMakeValidFilenameW(c.in);
    EXPECT_EQ(got, c.out) << tToUTF8(c.in);
    EXPECT_LE(Bytes(got), 255u);
    EXPECT_EQ(tMakeValidFilename(c.in), got);
  }
}

// Names up to the 255 bytes a file name may have are written atomically,
// although the temporary beside them would be longer with the whole name;
// a name cut for it is never cut inside a character, and nothing stays
// behind in the folder.
TEST(Files, AtomicWriteTakesTheLongestNames) {
  // The names are 240, 241, 255, 254, 253 and 252 bytes long, close enough to the limit that a
  // suffix for the temporary file may not fit. The last three use characters of two, three and
  // four bytes, where a careless cut would split one.
  const std::wstring names[] = {
      Rep(L"a", 240), Rep(L"a", 241), Rep(L"a", 255), Rep(L"\u00e9", 127), L"a" + Rep(L"\u4e2d", 84),
      Rep(L"\U0001F600", 63),
  };
  for (const std::wstring& name : names) {
    SCOPED_TRACE(Bytes(name));
    TempDir dir;
    const std::wstring path = dir.wpath() + L"/" + name;
    std::wstring error;
    ASSERT_TRUE(tWriteFileAtomically(path, std::string("contents"), error)) << tToUTF8(error);
    EXPECT_EQ(testsupport::ReadFile(tToUTF8(path)), "contents");
    // The second write replaces an existing file, where the first one created it.
    ASSERT_TRUE(tWriteFileAtomically(path, std::string("again"), error)) << tToUTF8(error);
    EXPECT_EQ(testsupport::ReadFile(tToUTF8(path)), "again");
    // Every entry in the folder is counted, so a temporary file left behind would show up as a
    // second one.
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
      (void)e;
      ++files;
    }
    EXPECT_EQ(files, 1u);
  }
}


// What the atomic write does to each kind of name it is given, and what a
// failure leaves: the file a name leads to is the old one or the whole new
// one, links stay links, the mode stays, a hard link's other names keep the
// old contents and the caller gets the sentence that tells the user, and
// nothing is left beside it but what was there.
TEST(Files, AtomicWriteWritesOnlyTheFileNamedAndKeepsItWholeOnFailure) {
  const std::string kOld = "old contents", kNew = "new contents, longer than the old ones";
  struct Case {
    const char* what;
    // Makes the files in dir; gives the name written and the file it leads to.
    std::function<void(const TempDir& dir, std::string& name, std::string& file)> make;
    bool fails;              // the write fails midway
    bool ok;                 // the write succeeds
    const wchar_t* error;    // a part of the error when it fails
    bool needsAnotherName;   // the caller is to offer Save As
    int otherNames;          // hard links left with the old contents
    mode_t mode;             // the file's mode afterwards (0: not checked)
    std::vector<std::string> names;  // the folder's names afterwards
  };
  auto plain = [&](mode_t mode) {
    return [&, mode](const TempDir& dir, std::string& name, std::string& file) {
      name = file = dir.file("doc.tbx");
      WriteFile(file, kOld);
      ASSERT_EQ(chmod(file.c_str(), mode), 0);
    };
  };
  // doc.tbx with the other names given (hard links).
  auto linked = [&](std::vector<std::string> others) {
    return [&, others](const TempDir& dir, std::string& name, std::string& file) {
      name = file = dir.file("doc.tbx");
      WriteFile(file, kOld);
      for (const std::string& other : others) ASSERT_EQ(link(file.c_str(), dir.file(other).c_str()), 0);
    };
  };
  const Case cases[] = {
      {"a file of the user's mode", plain(0640), false, true, L"", false, 0, 0640, {"doc.tbx"}},
      {"an executable file", plain(0755), false, true, L"", false, 0, 0755, {"doc.tbx"}},
      {"a new file",
       [](const TempDir& dir, std::string& name, std::string& file) { name = file = dir.file("new.tbx"); }, false, true,
       L"", false, 0, 0, {"new.tbx"}},
      {"a relative link",
       [&](const TempDir& dir, std::string& name, std::string& file) {
         ASSERT_EQ(mkdir(dir.file("real").c_str(), 0755), 0);
         file = dir.file("real/doc.tbx");
         WriteFile(file, kOld);
         ASSERT_EQ(chmod(file.c_str(), 0600), 0);
         name = dir.file("link.tbx");
         ASSERT_EQ(symlink("real/doc.tbx", name.c_str()), 0);
       },
       false, true, L"", false, 0, 0600, {"link.tbx", "real"}},
      {"a link to a link",
       [&](const TempDir& dir, std::string& name, std::string& file) {
         file = dir.file("doc.tbx");
         WriteFile(file, kOld);
         ASSERT_EQ(symlink(file.c_str(), dir.file("first.tbx").c_str()), 0);
         name = dir.file("second.tbx");
         ASSERT_EQ(symlink("first.tbx", name.c_str()), 0);
       },
       false, true, L"", false, 0, 0, {"doc.tbx", "first.tbx", "second.tbx"}},
      {"a file with another name", linked({"other.tbx"}), false, true, L"", false, 1, 0, {"doc.tbx", "other.tbx"}},
      {"a file with two other names", linked({"other.tbx", "third.tbx"}), false, true, L"", false, 2, 0,
       {"doc.tbx", "other.tbx", "third.tbx"}},
      {"a disk that fills midway", plain(0644), true, false, L"No space left on device", false, 0, 0644, {"doc.tbx"}},
      {"a disk that fills midway, a file with another name", linked({"other.tbx"}), true, false,
       L"No space left on device", false, 0, 0, {"doc.tbx", "other.tbx"}},
      {"a read-only file", plain(0444), false, false, L"read-only", true, 0, 0444, {"doc.tbx"}},
      {"a name too long",
       [](const TempDir& dir, std::string& name, std::string& file) { name = file = dir.file(std::string(256, 'n')); },
       false, false, L"too long", false, 0, 0, {}},
      {"a folder in the file's place",
       [](const TempDir& dir, std::string& name, std::string& file) {
         name = file = dir.file("doc.tbx");
         ASSERT_EQ(mkdir(file.c_str(), 0755), 0);
       },
       false, false, L"is a folder", true, 0, 0, {"doc.tbx"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::string name, file;
    ASSERT_NO_FATAL_FAILURE(c.make(dir, name, file));
    struct stat before {};
    const bool existed = lstat(name.c_str(), &before) == 0;
    const std::string old = existed && !S_ISDIR(before.st_mode) ? testsupport::ReadFile(file) : std::string();
    std::wstring error, notice = L"left from before";
    bool needsAnotherName = false;
    const bool ok = tWriteFileAtomicallyWith(
        tFromUTF8(name),
        [&](int fd) {
          if (!c.fails) return tWriteAllToFd(fd, kNew.data(), kNew.size());
          // Half the bytes, then the disk is full.
          tWriteAllToFd(fd, kNew.data(), kNew.size() / 2);
          errno = ENOSPC;
          return false;
        },
        error, -1, &needsAnotherName, &notice);
    EXPECT_EQ(ok, c.ok) << tToUTF8(error);
    EXPECT_EQ(needsAnotherName, c.needsAnotherName);
    if (!c.ok) EXPECT_NE(error.find(c.error), std::wstring::npos) << tToUTF8(error);
    struct stat after {};
    if (existed) {
      ASSERT_EQ(lstat(name.c_str(), &after), 0) << "the name went";
      EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT) << "the name changed its kind";
    }
    if (c.ok) {
      EXPECT_EQ(testsupport::ReadFile(file), kNew);
    } else if (existed && !S_ISDIR(before.st_mode)) {
      EXPECT_EQ(testsupport::ReadFile(file), old) << "the old file was not kept whole";
    }
    if (c.mode) {
      ASSERT_EQ(stat(file.c_str(), &after), 0);
      EXPECT_EQ(after.st_mode & 07777, c.mode);
    }
    // The other names of a hard-linked file keep what it held, and the
    // user is to be told how many.
    for (const std::string& n : c.names) {
      const std::string path = dir.file(n);
      if (path == name || path == file || !std::filesystem::is_regular_file(std::filesystem::symlink_status(path)))
        continue;
      EXPECT_EQ(testsupport::ReadFile(path), kOld) << n << " lost the contents it had";
    }
    if (c.otherNames) {
      EXPECT_EQ(notice, tHardLinksLeftNotice(tFromUTF8(name), c.otherNames));
      EXPECT_NE(notice.find(c.otherNames == 1 ? L"another name" : L"2 other names"), std::wstring::npos)
          << tToUTF8(notice);
    } else {
      EXPECT_EQ(notice, L"") << "a notice without other names";
    }
    EXPECT_EQ(testsupport::FolderNames(dir.path()), c.names) << "a temporary was left, or a file made";
    if (std::filesystem::is_directory(dir.file("real")))
      EXPECT_EQ(testsupport::FolderNames(dir.file("real")), (std::vector<std::string>{"doc.tbx"}));
  }
}

// A large file that is replaced is let go of on a thread of its own after
// the rename: the new contents are in place when the write returns, the
// old file's contents are whole to whoever still reads it, and its last
// descriptor is closed soon after (a leak would keep its disk space taken).
// The reasons an atomic write gives are shown to the user inside other
// messages: each comes from the catalogue, with the names filled in.
TEST(Files, AtomicWriteReasonsComeFromTheCatalogue) {
  const TempDir dir;
  testsupport::tcScopedTranslation german({
      {"FILE_NO_NAME_GIVEN", L"Kein Dateiname."},
      {"FILE_READ_ONLY", L"%ls ist schreibgesch\u00FCtzt."},
      {"FILE_NAME_IS_FOLDER", L"%ls ist ein Ordner."},
      {"FILE_THERE_ALREADY", L"%ls gibt es schon."},
      {"FILE_HARD_LINK_LEFT", L"%ls: ein anderer Name bleibt; nur %ls ist neu."},
      {"FILE_HARD_LINKS_LEFT", L"%ls: %ls andere Namen bleiben; nur %ls ist neu."},
  });
  const std::string readOnly = dir.file("read only.txt"), folder = dir.file("folder"), taken = dir.file("taken.txt");
  WriteFile(readOnly, "kept");
  ASSERT_EQ(chmod(readOnly.c_str(), 0444), 0);
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  WriteFile(taken, "kept");
  const struct {
    const char* what;
    std::string path;
    bool newOnly;
    std::wstring error;
  } cases[] = {
      {"no name", "", false, L"Kein Dateiname."},
      {"a read-only file", readOnly, false, tFromUTF8(readOnly) + L" ist schreibgesch\u00FCtzt."},
      {"a folder at the name", folder, false, tFromUTF8(folder) + L" ist ein Ordner."},
      {"a new file's name taken", taken, true, tFromUTF8(taken) + L" gibt es schon."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::wstring error;
    const bool ok = c.newOnly ? tWriteNewFileAtomically(tFromUTF8(c.path), std::string("new"), error)
                              : tWriteFileAtomically(tFromUTF8(c.path), std::string("new"), error);
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, c.error);
  }
  EXPECT_EQ(testsupport::ReadFile(readOnly), "kept");
  EXPECT_EQ(testsupport::ReadFile(taken), "kept");
  EXPECT_EQ(tHardLinksLeftNotice(L"/a b.txt", 1), L"/a b.txt: ein anderer Name bleibt; nur /a b.txt ist neu.");
  EXPECT_EQ(tHardLinksLeftNotice(L"/a b.txt", 3), L"/a b.txt: 3 andere Namen bleiben; nur /a b.txt ist neu.");
}

// A large file that is replaced is let go of on a thread of its own after
// the rename: the new contents are in place when the write returns, the
// old file's contents are whole to whoever still reads it, and its last
// descriptor is closed soon after (a leak would keep its disk space taken).
TEST(Files, AtomicWriteOverALargeFileLetsTheOldOneGo) {
  TempDir dir;
  const std::wstring path = dir.wpath() + L"/large.bin";
  // Each string is 9 MiB, and the different letters tell the old contents from the new.
  const std::string before(9u << 20, 'a'), after(9u << 20, 'b');
  WriteFile(tToUTF8(path), before);
  // Opened before the write, so this descriptor stays with the old file after the rename has given
  // its name to the new one.
  const int reader = open(tToUTF8(path).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  std::wstring error;
  ASSERT_TRUE(tWriteFileAtomically(path, after, error)) << tToUTF8(error);
  // The comparison is made inside EXPECT_TRUE, so a failure does not print megabytes of text.
  EXPECT_TRUE(testsupport::ReadFile(tToUTF8(path)) == after);
  std::string old(before.size(), 0);
  EXPECT_EQ(pread(reader, old.data(), old.size(), 0), (ssize_t)old.size());
  EXPECT_TRUE(old == before);
  // This descriptor also points at the replaced file. It has to be closed before the polling, or
  // held() could never reach 0.
  close(reader);
  // Open descriptors of the replaced file ("... (deleted)"), polled for at
  // most ten seconds.
  const std::string gone = tToUTF8(path) + " (deleted)";
  // Linux adds this suffix to the link target of a descriptor whose file has lost its name. A
  // descriptor may be closed between the listing and the reading of its link; the error code then
  // takes the failure, the path is empty and nothing is counted.
  auto held = [&] {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
      std::error_code ec;
      n += std::filesystem::read_symlink(e.path(), ec).string() == gone;
    }
    return n;
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (held() > 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(held(), 0) << "the replaced file was still held open after ten seconds";
}

// The syncs behind a file's writer: one when a step has been written since
// the last one began, none for less and none once finished; a failed one
// makes Finish fail with its reason (the kernel would report a failed
// write-back to that sync alone, not to the final one). A pipe, which
// cannot be synced, shows which syncs were made.
TEST(Files, SyncBehindSyncsTheStepsWrittenAndCarriesTheirFailure) {
  constexpr uint64_t kStep = 4096;
  struct Case {
    const char* what;
    std::vector<uint64_t> written;
    bool synced;
  };
  const Case cases[] = {
      {"nothing written", {}, false},
      {"less than a step", {1, kStep - 1}, false},
      {"a step at once", {kStep}, true},
      {"a step in pieces", {100, kStep / 2, kStep}, true},
      {"offsets going back are no more", {kStep - 1, 10, kStep - 1}, false},
      {"many steps", {kStep, 2 * kStep, 5 * kStep + 1, 9 * kStep}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    int err = 0;
    {
      tcSyncBehind behind(ends[1], kStep);
      for (uint64_t w : c.written) behind.Written(w);
      if (c.synced) {
        // The sync runs behind: its failure is awaited, for ten seconds at
        // most.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!behind.Failed(err) && std::chrono::steady_clock::now() < deadline)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(behind.Failed(err)) << "no sync was made within ten seconds";
      }
      EXPECT_EQ(behind.Finish(err), !c.synced);
      EXPECT_EQ(err, c.synced ? EINVAL : 0);
      // Once finished, a step more starts no sync.
      behind.Written(100 * kStep);
      EXPECT_EQ(behind.Finish(err), !c.synced);
    }
    close(ends[0]);
    close(ends[1]);
  }
  // A file is synced as it is written, and its bytes stay whole.
  TempDir dir;
  const std::string path = dir.path() + "/synced.bin";
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  std::string all;
  {
    tcSyncBehind behind(fd, kStep);
    for (int i = 0; i < 40; ++i) {
      const std::string piece(1000 + 37 * i, (char)('a' + i % 26));
      ASSERT_TRUE(tWriteAllToFd(fd, piece.data(), piece.size()));
      all += piece;
      behind.Written(all.size());
    }
    int err = 0;
    EXPECT_TRUE(behind.Finish(err)) << strerror(err);
  }
  close(fd);
  EXPECT_TRUE(testsupport::ReadFile(path) == all);
}

// The folders of a name beneath a folder are looked at themselves: the
// first that is a link (wherever it leads) or a "." or ".." part is named;
// parts not there yet, and the file itself, are not.
TEST(Files, ALinkedFolderInANameIsFound) {
  testsupport::TempDir dir;
  testsupport::TempDir outside;
  const std::wstring D = dir.wpath();
  ASSERT_EQ(::mkdir(dir.file("real").c_str(), 0700), 0);
  ASSERT_EQ(::symlink(outside.path().c_str(), dir.file("out").c_str()), 0);
  ASSERT_EQ(::symlink(dir.file("real").c_str(), dir.file("in").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", dir.file("real/gone").c_str()), 0);
  ASSERT_EQ(::symlink(outside.path().c_str(), dir.file("real/file.xml").c_str()), 0);
  const struct {
    const wchar_t* name;
    std::wstring found;
  } cases[] = {
      {L"plain.xml", L""},
      {L"real/a.xml", L""},
      {L"real/new/deeper/a.xml", L""},
      {L"real/file.xml", L""},  // the file's own name is the writer's to handle
      {L"out/a.xml", D + L"/out"},
      {L"out/new/a.xml", D + L"/out"},
      {L"in/a.xml", D + L"/in"},
      {L"real/gone/a.xml", D + L"/real/gone"},
      {L"real/../out/a.xml", D + L"/real/.."},
      {L"../a.xml", D + L"/.."},
      {L"real/./a.xml", D + L"/real/."},
  };
  for (const auto& c : cases) EXPECT_EQ(tLinkedFolderInName(D, c.name), c.found) << tToUTF8(c.name);
}

TEST(Files, PathPieces) {
  struct Ext { std::wstring path, ext; };
  // Only a dot in the last path component counts, and not one at its start: "a.b/c" and ".profile"
  // have no extension. The case of the letters is kept.
  const Ext exts[] = {{L"a/b.txt", L"txt"}, {L"a.b/c", L""}, {L"x.tar.gz", L"gz"}, {L".profile", L""},
                      {L"dir/.hidden", L""}, {L"name.", L""}, {L"A.ZVPLUGIN", L"ZVPLUGIN"}, {L"", L""}};
  for (const auto& e : exts) EXPECT_EQ(tFilenameGetExt(e.path), e.ext) << tToUTF8(e.path);

  struct Join { std::wstring a, b, out; };
  // Two non-empty pieces are joined by exactly one slash, so "/data/" and "/x" lose one. An empty
  // left side adds none, which keeps the result relative, and an empty right side still leaves the
  // slash, as in "a/".
  const Join joins[] = {{L"/data", L"AppConfig.txt", L"/data/AppConfig.txt"},
                        {L"/data/", L"x", L"/data/x"},
                        {L"/data/", L"/x", L"/data/x"},
                        {L"", L"x", L"x"},
                        {L"a", L"", L"a/"}};
  for (const auto& j : joins) {
    EXPECT_EQ(tPathCombine(j.a, j.b), j.out);
    // The appending form changes its first argument, so it gets a copy.
    std::wstring p = j.a;
    EXPECT_EQ(tStrPathAppendW(p, j.b), j.out);
  }
  std::wstring folder = L"/out";
  EXPECT_EQ(tStrPathAddBackslash(folder), L"/out/");
  // The first call has already changed folder itself, so this one must find the slash and add no
  // other.
  EXPECT_EQ(tStrPathAddBackslash(folder), L"/out/");
  std::wstring empty;
  EXPECT_EQ(tStrPathAddBackslash(empty), L"");  // never turns "" into the root
}

TEST(Files, FindFilesByMask) {
  TempDir dir;
  std::filesystem::create_directories(dir.file("sub"));
  // The name "zvplugin" has no dot, so the mask "*.zvplugin" must pass over it, while "a.ZVPLUGIN"
  // has to match despite its capitals.
  for (const char* f : {"a.ZVPLUGIN", "b.zvplugin", "c.txt", "zvplugin", "sub/d.zvplugin"}) {
    WriteFile(dir.file(f), "x");
  }
  std::filesystem::create_directories(dir.file("e.zvplugin"));  // a folder, not a file

  // Results are added behind what the vector already holds, and the return value counts only the
  // new ones: 2 found, 3 in the vector. The checks also rely on name order, which a plain
  // directory listing does not promise.
  std::vector<std::wstring> out{L"kept"};
  EXPECT_EQ(tFindAllFilesW(out, dir.wpath(), L"*.zvplugin"), 2u);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0], L"kept");
  EXPECT_EQ(out[1], dir.wpath() + L"/a.ZVPLUGIN");
  EXPECT_EQ(out[2], dir.wpath() + L"/b.zvplugin");

  out.clear();
  EXPECT_EQ(tFindAllFiles(out, dir.wpath(), L"*.zvplugin", true), 3u);
  EXPECT_EQ(out.back(), dir.wpath() + L"/sub/d.zvplugin");

  out.clear();
  // An empty mask accepts any name. That gives the four files at the top, without the folders and
  // without the file inside sub.
  EXPECT_EQ(tFindAllFilesW(out, dir.wpath(), L""), 4u);
  out.clear();
  EXPECT_EQ(tFindAllFilesW(out, L"", L"*"), 0u);  // never the working folder
  EXPECT_EQ(tFindAllFilesW(out, dir.wpath() + L"/missing", L"*"), 0u);

  struct Mask { const wchar_t* name; const wchar_t* mask; bool match; };
  // A mask has to cover the whole name, so "*.txt" fails on "x.txt.bak". A question mark needs
  // exactly one character, and case is ignored for accented letters too.
  const Mask masks[] = {{L"x.TXT", L"*.txt", true},   {L"x.txt.bak", L"*.txt", false}, {L"ab", L"a?", true},
                        {L"a", L"a?", false},          {L"abc", L"*b*", true},          {L"abc", L"*", true},
                        {L"\u00c9t\u00e9", L"\u00e9*", true}, {L"aXbXc", L"a*b*c", true},  {L"ac", L"a*b*c", false}};
  for (const auto& m : masks) EXPECT_EQ(tMatchesFileMask(m.name, m.mask), m.match) << m.name << " " << m.mask;
}

TEST(Files, RmDirRefusesRootAndHome) {
  TempDir home;
  std::filesystem::create_directories(home.file("docs/deep"));
  WriteFile(home.file("docs/deep/f.txt"), "x");
  // HOME points at a temporary folder, so a refusal that fails would not delete the real home.
  testsupport::ScopedEnv env("HOME", home.path());

  // "docs/.." is home again once the path is resolved, and the parent folder is refused because
  // removing it would take home along.
  const std::wstring refused[] = {L"", L"/", L"//", home.wpath(), home.wpath() + L"/",
                                  home.wpath() + L"/docs/..", tFromUTF8(std::filesystem::path(home.path()).parent_path().string())};
  for (const auto& p : refused) EXPECT_FALSE(tRmDir(p, true)) << tToUTF8(p);
  EXPECT_TRUE(std::filesystem::exists(home.file("docs/deep/f.txt")));

  EXPECT_FALSE(tRmDir(home.wpath() + L"/docs", false));  // not empty
  EXPECT_FALSE(tRmDir(home.wpath() + L"/docs/deep/f.txt", true));  // a file, not a folder
  EXPECT_TRUE(tRmDir(home.wpath() + L"/docs", true));
  EXPECT_FALSE(std::filesystem::exists(home.file("docs")));
}

TEST(Files, CopySizeAndRemove) {
  TempDir dir;
  WriteFile(dir.file("a"), "hello");
  WriteFile(dir.file("b"), "old content");
  EXPECT_TRUE(tCopyFile(dir.wpath() + L"/a", dir.wpath() + L"/b"));
  EXPECT_EQ(testsupport::ReadFile(dir.file("b")), "hello");
  EXPECT_FALSE(tCopyFile(dir.wpath() + L"/missing", dir.wpath() + L"/c"));
  // The reason of a copy that can't read its source names the source, not
  // the file it was to write; a folder is no file to copy.
  for (const std::string& from : {dir.file("missing"), dir.path()}) {
    std::wstring error;
    EXPECT_FALSE(tCopyFileAtomically(tFromUTF8(from), dir.wpath() + L"/c", error));
    EXPECT_EQ(0u, error.find(L"The file " + tFromUTF8(from) + L" ")) << tToUTF8(error);
    EXPECT_FALSE(tFileExists(dir.wpath() + L"/c"));
  }
  // A copy that fails (the disk full) leaves the file it would replace whole.
  WriteFile(dir.file("big"), std::string(4096, 'x'));
  {
    testsupport::FileSizeLimit limit(100);
    ASSERT_TRUE(limit.ok());
    EXPECT_FALSE(tCopyFile(dir.wpath() + L"/big", dir.wpath() + L"/b"));
  }
  EXPECT_EQ(testsupport::ReadFile(dir.file("b")), "hello");
  EXPECT_EQ(tGetFileSizeW(dir.wpath() + L"/a"), 5);
  EXPECT_EQ(tGetFileSizeW(dir.wpath() + L"/missing"), -1);
  EXPECT_TRUE(tFileExists(dir.wpath() + L"/a"));
  EXPECT_FALSE(tFileExists(dir.wpath()));
  EXPECT_TRUE(tFolderExists(dir.wpath()));
  EXPECT_TRUE(tEnsureFolderTreeExists(dir.wpath() + L"/x/y/z"));
  EXPECT_TRUE(tFolderExists(dir.wpath() + L"/x/y/z"));
  EXPECT_FALSE(tEnsureFolderTreeExists(L""));
  EXPECT_FALSE(tRmFile(dir.wpath() + L"/x"));  // folders are not files
  EXPECT_TRUE(tRmFile(dir.wpath() + L"/a"));
  EXPECT_FALSE(tFileExists(dir.wpath() + L"/a"));
}

// A move that never replaces: whatever is at the target (a file, a folder,
// a link, one that leads nowhere too) stays, and so does the file moved.
TEST(Files, AMoveWithoutReplacingLeavesWhatIsThere) {
  TempDir dir;
  const struct {
    const char* name;
    std::function<void(const std::string&)> make;  // what is at the target
    bool moved;
  } cases[] = {
      {"nothing", [](const std::string&) {}, true},
      {"a file", [](const std::string& p) { WriteFile(p, "theirs"); }, false},
      {"a folder", [](const std::string& p) { ASSERT_EQ(0, ::mkdir(p.c_str(), 0700)); }, false},
      {"a link to nowhere", [](const std::string& p) { ASSERT_EQ(0, ::symlink("missing", p.c_str())); }, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string from = dir.file("from" + std::to_string(n)), to = dir.file("to" + std::to_string(n));
    ++n;
    WriteFile(from, "mine");
    c.make(to);
    EXPECT_EQ(c.moved, tMoveFileWithoutReplacing(tFromUTF8(from), tFromUTF8(to)));
    if (c.moved) {
      EXPECT_FALSE(std::filesystem::exists(from));
      EXPECT_EQ("mine", testsupport::ReadFile(to));
    } else {
      EXPECT_EQ("mine", testsupport::ReadFile(from));
      std::error_code ec;
      const auto kind = std::filesystem::symlink_status(to, ec).type();
      EXPECT_NE(kind, std::filesystem::file_type::not_found);
      if (kind == std::filesystem::file_type::regular) EXPECT_EQ("theirs", testsupport::ReadFile(to));
    }
  }
  EXPECT_FALSE(tMoveFileWithoutReplacing(dir.wpath() + L"/missing", dir.wpath() + L"/elsewhere"));
  EXPECT_FALSE(tMoveFileWithoutReplacing(L"", dir.wpath() + L"/x"));
}

// The atomic write of a new file: whatever is at the path (a file, a
// folder, a link, one that leads nowhere too) stays as it was and is said
// to be there; nothing there, the whole file is made with the user's
// normal mode, and no temporary is left beside it.
TEST(Files, ANewFileWriteKeepsWhatIsThere) {
  TempDir dir;
  const struct {
    const char* name;
    std::function<void(const std::string&)> make;  // what is at the path
    bool written;
  } cases[] = {
      {"nothing", [](const std::string&) {}, true},
      {"a file", [](const std::string& p) { WriteFile(p, "theirs"); }, false},
      {"a folder", [](const std::string& p) { ASSERT_EQ(0, ::mkdir(p.c_str(), 0700)); }, false},
      {"a link to nowhere", [](const std::string& p) { ASSERT_EQ(0, ::symlink("missing", p.c_str())); }, false},
  };
  const mode_t mask = ::umask(022);
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string to = dir.file("to" + std::to_string(n++));
    c.make(to);
    std::wstring error;
    bool existed = !c.written;
    EXPECT_EQ(c.written, tWriteNewFileAtomically(tFromUTF8(to), "mine", error, &existed)) << tToUTF8(error);
    EXPECT_EQ(!c.written, existed);
    std::error_code ec;
    const auto kind = std::filesystem::symlink_status(to, ec).type();
    if (c.written) {
      EXPECT_EQ("mine", testsupport::ReadFile(to));
      struct stat st;
      ASSERT_EQ(0, ::stat(to.c_str(), &st));
      EXPECT_EQ(0644u, st.st_mode & 07777u);
    } else {
      EXPECT_NE(std::wstring::npos, error.find(L"there already")) << tToUTF8(error);
      if (kind == std::filesystem::file_type::regular) EXPECT_EQ("theirs", testsupport::ReadFile(to));
      if (kind == std::filesystem::file_type::symlink) EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
    }
  }
  ::umask(mask);
  size_t entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    entries += e.path().filename().string()[0] == '.';
  EXPECT_EQ(0u, entries) << "a temporary was left";
  std::wstring error;
  EXPECT_FALSE(tWriteNewFileAtomically(L"/nonexistent-folder/x", "mine", error));
  EXPECT_FALSE(error.empty());
}

// A write whose caller found the name free and may not replace a file
// (tcNewFileOnly) keeps a file another program made there while it wrote:
// the one write and the set's, each with the file made in the gap between
// the look and the rename. Without the scope the write replaces it; a set's
// new files placed before the one refused are taken away again, and the
// file it would have replaced keeps its contents.
TEST(Files, ANewFileOnlyWriteKeepsAFileMadeMeanwhile) {
  TempDir dir;
  for (const bool scoped : {true, false}) {
    SCOPED_TRACE(scoped ? "new file only" : "no scope");
    const std::string to = dir.file(scoped ? "scoped" : "plain");
    tcNewFileOnly fresh(scoped ? tFromUTF8(dir.path() + "/./" + (scoped ? "scoped" : "plain")) : L"");
    std::wstring error;
    const bool ok = tWriteFileAtomicallyWith(
        tFromUTF8(to),
        [&](int fd) {
          WriteFile(to, "theirs");  // another program, in the gap
          return tWriteAllToFd(fd, "mine", 4);
        },
        error);
    EXPECT_EQ(!scoped, ok) << tToUTF8(error);
    EXPECT_EQ(scoped, fresh.Refused());
    EXPECT_EQ(scoped ? "theirs" : "mine", testsupport::ReadFile(to));
    if (scoped) EXPECT_NE(std::wstring::npos, error.find(L"there already")) << tToUTF8(error);
  }
  EXPECT_EQ(nullptr, tcNewFileOnly::For(tFromUTF8(dir.file("scoped"))));
  // A scope marks the file however the path was spelt: through a link to a
  // folder and "..", the writer naming the file reached, and the other way
  // round.
  std::filesystem::create_directories(dir.file("deep/inner"));
  std::filesystem::create_directory_symlink("deep/inner", dir.file("hop"));
  const struct {
    std::string scope, written;
  } spellings[] = {{dir.file("hop/../a"), dir.file("deep/a")}, {dir.file("deep/b"), dir.file("hop/../b")},
                   {dir.file("hop/c"), dir.file("deep/inner/./c")}};
  for (const auto& s : spellings) {
    SCOPED_TRACE(s.scope + " written as " + s.written);
    tcNewFileOnly fresh(tFromUTF8(s.scope));
    ASSERT_EQ(&fresh, tcNewFileOnly::For(tFromUTF8(s.written)));
    std::wstring error;
    EXPECT_FALSE(tWriteFileAtomicallyWith(
        tFromUTF8(s.written),
        [&](int fd) {
          WriteFile(s.written, "theirs");
          return tWriteAllToFd(fd, "mine", 4);
        },
        error));
    EXPECT_TRUE(fresh.Refused());
    EXPECT_EQ("theirs", testsupport::ReadFile(s.written));
  }
  EXPECT_EQ(nullptr, tcNewFileOnly::For(tFromUTF8(dir.file("deep/a"))));

  // A set: one file replaced, two new ones, the second made meanwhile.
  const std::string old = dir.file("old.sql"), first = dir.file("first.sql"), second = dir.file("second.sql");
  WriteFile(old, "old run");
  tcNewFileOnly a(tFromUTF8(first)), b(tFromUTF8(second));
  tcAtomicFileSet set;
  std::wstring error;
  ASSERT_TRUE(set.Add(tFromUTF8(old), "new run", 7, error)) << tToUTF8(error);
  ASSERT_TRUE(set.Add(tFromUTF8(first), "mine", 4, error)) << tToUTF8(error);
  ASSERT_TRUE(set.Add(tFromUTF8(second), "mine", 4, error)) << tToUTF8(error);
  WriteFile(second, "theirs");
  EXPECT_FALSE(set.Commit(error));
  EXPECT_NE(std::wstring::npos, error.find(L"there already")) << tToUTF8(error);
  EXPECT_TRUE(b.Refused());
  EXPECT_EQ("old run", testsupport::ReadFile(old));
  EXPECT_FALSE(std::filesystem::exists(first));
  EXPECT_EQ("theirs", testsupport::ReadFile(second));
  // Added once the name is taken: refused at once.
  EXPECT_FALSE(set.Add(tFromUTF8(second), "mine", 4, error));
  size_t entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    entries += e.path().filename().string()[0] == '.';
  EXPECT_EQ(0u, entries) << "a temporary was left";
}

// A file written into a folder under a name that holds folders
// (tWriteFileInFolder, tcAtomicFileSet::AddInFolder) stays below that
// folder: a link at a folder of the name, wherever it leads, is not gone
// through, nor is a "." or ".." part, and the error names what was met; a
// link at the name itself is replaced, the link and not the file it leads
// to. Nothing is made outside, and no temporary is left.
TEST(Files, AWriteIntoAFolderFollowsNoLinkOnTheWay) {
  struct tsCase {
    const char* name;
    const char* refusedFor;  // the part of the message that names why, "" when written
  } const cases[] = {
      {"plain.xml", ""},
      {"real/deeper/a.xml", ""},
      {"linkedfile.xml", ""},
      {"out/a.xml", "/out is a symbolic link"},
      {"real/out/a.xml", "/real/out is a symbolic link"},
      {"in/a.xml", "/in is a symbolic link"},
      {"real/../a.xml", "leads out of the folder"},
      {"../a.xml", "leads out of the folder"},
  };
  for (const bool inSet : {false, true}) {
    for (const tsCase& c : cases) {
      SCOPED_TRACE(std::string(inSet ? "a set: " : "one file: ") + c.name);
      TempDir dir, outside;
      ASSERT_EQ(0, ::mkdir(dir.file("real").c_str(), 0700));
      ASSERT_EQ(0, ::mkdir(dir.file("real/deeper").c_str(), 0700));
      ASSERT_EQ(0, ::symlink(outside.path().c_str(), dir.file("out").c_str()));
      ASSERT_EQ(0, ::symlink(outside.path().c_str(), dir.file("real/out").c_str()));
      ASSERT_EQ(0, ::symlink(dir.file("real").c_str(), dir.file("in").c_str()));
      WriteFile(outside.file("theirs.xml"), "theirs");
      ASSERT_EQ(0, ::symlink(outside.file("theirs.xml").c_str(), dir.file("linkedfile.xml").c_str()));
      std::wstring error;
      bool ok;
      if (inSet) {
        tcAtomicFileSet set;
        ok = set.AddInFolder(dir.wpath(), tFromUTF8(c.name), "new", 3, error) && set.Commit(error);
      } else {
        ok = tWriteFileInFolder(dir.wpath(), tFromUTF8(c.name), "new", error);
      }
      const bool written = !*c.refusedFor;
      EXPECT_EQ(written, ok) << tToUTF8(error);
      if (written) {
        struct stat st;
        ASSERT_EQ(0, ::lstat(dir.file(c.name).c_str(), &st));
        EXPECT_TRUE(S_ISREG(st.st_mode)) << "a link at the name was written through";
        EXPECT_EQ("new", testsupport::ReadFile(dir.file(c.name)));
      } else {
        EXPECT_NE(std::string::npos, tToUTF8(error).find(c.refusedFor)) << tToUTF8(error);
        EXPECT_FALSE(std::filesystem::exists(dir.path() + "/real/a.xml"));
        EXPECT_FALSE(std::filesystem::exists(dir.path() + "/a.xml"));
      }
      EXPECT_EQ(testsupport::FolderNames(outside.path()), std::vector<std::string>{"theirs.xml"});
      EXPECT_EQ("theirs", testsupport::ReadFile(outside.file("theirs.xml")));
      for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path()))
        EXPECT_NE('.', e.path().filename().string()[0]) << "left: " << e.path();
    }
  }
}

// A link made at a folder of the name after the writer looked (through the
// seam the write calls before its walk), or at the folder after the set
// opened it (before its rename), does not take the file out of the folder:
// the walk refuses the first, naming the link, and the set puts the file in
// the folder it opened, wherever that has gone. Folders are made the same
// way (tMakeFoldersInFolder): none through a link made after the look.
TEST(Files, ALinkMadeAfterTheLookIsNotFollowed) {
  TempDir dir, outside;
  const std::string sub = dir.file("sub");
  ASSERT_EQ(0, ::mkdir(sub.c_str(), 0700));
  const auto linkOut = [&] {
    std::filesystem::remove_all(sub);
    ASSERT_EQ(0, ::symlink(outside.path().c_str(), sub.c_str()));
  };
  testsupport::AtScopeEnd unhook([] { tSetBeforeFolderWalk(nullptr); });
  ASSERT_TRUE(tLinkedFolderInName(dir.wpath(), L"sub/a.xml").empty());
  tSetBeforeFolderWalk(linkOut);
  std::wstring error;
  EXPECT_FALSE(tWriteFileInFolder(dir.wpath(), L"sub/a.xml", "new", error));
  EXPECT_NE(std::string::npos, tToUTF8(error).find(sub + " is a symbolic link")) << tToUTF8(error);
  tcAtomicFileSet set;
  EXPECT_FALSE(set.AddInFolder(dir.wpath(), L"sub/b.xml", "new", 3, error));
  EXPECT_NE(std::string::npos, tToUTF8(error).find(sub + " is a symbolic link")) << tToUTF8(error);
  EXPECT_FALSE(tMakeFoldersInFolder(dir.wpath(), L"sub/deeper", error));
  EXPECT_NE(std::string::npos, tToUTF8(error).find(sub + " is a symbolic link")) << tToUTF8(error);
  tSetBeforeFolderWalk(nullptr);
  EXPECT_TRUE(testsupport::FolderNames(outside.path()).empty()) << "written through the link made meanwhile";

  // The set holds the folder it opened: a link put in its place before the
  // commit's rename is not gone through.
  ASSERT_EQ(0, ::unlink(sub.c_str()));
  ASSERT_EQ(0, ::mkdir(sub.c_str(), 0700));
  tcAtomicFileSet held;
  ASSERT_TRUE(held.AddInFolder(dir.wpath(), L"sub/c.xml", "new", 3, error)) << tToUTF8(error);
  ASSERT_TRUE(held.Add(tFromUTF8(sub + "/d.xml"), "new", 3, error, tcAtomicFileSet::teLinks::Replace))
      << tToUTF8(error);
  bool moved = false;
  {
    testsupport::RenameHook meanwhile([&](const char*) {
      if (moved) return;
      moved = true;
      ASSERT_EQ(0, ::rename(sub.c_str(), dir.file("moved").c_str()));
      ASSERT_EQ(0, ::symlink(outside.path().c_str(), sub.c_str()));
    });
    EXPECT_TRUE(held.Commit(error)) << tToUTF8(error);
  }
  EXPECT_TRUE(moved);
  EXPECT_TRUE(testsupport::FolderNames(outside.path()).empty()) << "written through the link made meanwhile";
  EXPECT_EQ(testsupport::FolderNames(dir.file("moved")), (std::vector<std::string>{"c.xml", "d.xml"}));
}

// A file opened for reading below a folder (tOpenFileInFolder) by a name
// the walk refuses or can't follow fails with errno telling why, whatever
// errno held before; the folders of a name are made (tMakeFoldersInFolder)
// by the same walk, refused at the same parts with the reason named, and
// only those made are named as made.
TEST(Files, AWalkInsideAFolderTellsWhyItStopped) {
  TempDir dir, outside;
  ASSERT_EQ(0, ::mkdir(dir.file("real").c_str(), 0700));
  WriteFile(dir.file("real/a.txt"), "a");
  WriteFile(dir.file("file"), "a file");
  WriteFile(outside.file("theirs.txt"), "theirs");
  ASSERT_EQ(0, ::symlink(outside.path().c_str(), dir.file("out").c_str()));
  ASSERT_EQ(0, ::symlink(outside.file("theirs.txt").c_str(), dir.file("real/link.txt").c_str()));
  struct tsCase {
    const char* name;
    int err;                 // 0: opened
    const char* makeReason;  // what making the name's folders says, "" when they are there or made
  } const cases[] = {
      {"real/a.txt", 0, ""},
      {"./real/a.txt", EXDEV, "leads out of the folder"},
      {"real/./a.txt", EXDEV, "leads out of the folder"},
      {"real/../file", EXDEV, "leads out of the folder"},
      {"..", EXDEV, "leads out of the folder"},
      {"out/theirs.txt", ELOOP, "/out is a symbolic link"},
      {"real/link.txt", ELOOP, ""},
      {"missing/a.txt", ENOENT, ""},
      {"real/missing.txt", ENOENT, ""},
      {"file/a.txt", ENOTDIR, "/file could not be made: Not a directory"},
  };
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.name);
    errno = EBADF;  // what an earlier call left
    const int fd = tOpenFileInFolder(dir.wpath(), tFromUTF8(c.name), 0);
    const int err = errno;
    if (fd >= 0) ::close(fd);
    EXPECT_EQ(c.err == 0, fd >= 0);
    if (c.err) EXPECT_EQ(c.err, err) << std::strerror(err);
    const std::string name = c.name;
    const size_t slash = name.rfind('/');
    if (slash == std::string::npos) continue;
    std::wstring error;
    std::vector<std::wstring> made;
    const bool madeAll = tMakeFoldersInFolder(dir.wpath(), tFromUTF8(name.substr(0, slash)), error, &made);
    EXPECT_EQ(!*c.makeReason, madeAll) << tToUTF8(error);
    if (*c.makeReason) EXPECT_NE(std::string::npos, tToUTF8(error).find(c.makeReason)) << tToUTF8(error);
    const bool madeHere = name.rfind("missing/", 0) == 0;
    EXPECT_EQ(madeHere ? std::vector<std::wstring>{tFromUTF8(dir.file("missing"))} : std::vector<std::wstring>{},
              made);
    if (madeHere) EXPECT_TRUE(std::filesystem::is_directory(dir.file("missing")));
  }
  EXPECT_EQ(testsupport::FolderNames(outside.path()), std::vector<std::string>{"theirs.txt"});
  // Deeper folders made one by one, each named once, outermost first; a
  // second time none.
  std::wstring error;
  std::vector<std::wstring> made;
  ASSERT_TRUE(tMakeFoldersInFolder(dir.wpath() + L"/", L"real/b//c/", error, &made)) << tToUTF8(error);
  EXPECT_EQ(made, (std::vector<std::wstring>{tFromUTF8(dir.file("real/b")), tFromUTF8(dir.file("real/b/c"))}));
  made.clear();
  ASSERT_TRUE(tMakeFoldersInFolder(dir.wpath(), L"real/b/c", error, &made)) << tToUTF8(error);
  EXPECT_TRUE(made.empty());
  // The folder itself not there: named, with the system's reason.
  EXPECT_FALSE(tMakeFoldersInFolder(dir.wpath() + L"/nowhere", L"a", error));
  EXPECT_NE(std::string::npos, tToUTF8(error).find(dir.file("nowhere") + " could not be made: No such file"))
      << tToUTF8(error);
  errno = EBADF;
  EXPECT_EQ(-1, tOpenFileInFolder(dir.wpath() + L"/nowhere", L"a", 0));
  EXPECT_EQ(ENOENT, errno);
}

// A file added to a set to replace the name itself (teLinks::Replace)
// replaces a symbolic link there, one leading nowhere or to a file outside
// the folder, and nothing is made or written where it leads; one added to
// be written through (the default) writes the file the link leads to. A
// rename that fails part way puts each link replaced before it back as the
// link it was.
TEST(Files, AFileSetReplacesALinkItselfWhenAskedTo) {
  using tLinks = tcAtomicFileSet::teLinks;
  for (const bool fails : {false, true}) {
    SCOPED_TRACE(fails ? "the third rename fails" : "all put in place");
    TempDir dir, outside;
    const std::string nowhere = dir.file("nowhere.xml"), out = dir.file("out.xml"), through = dir.file("through.xml");
    const std::string missing = outside.file("missing.xml"), theirs = outside.file("theirs.xml"),
                      followed = outside.file("followed.xml");
    WriteFile(theirs, "theirs");
    WriteFile(followed, "followed");
    ASSERT_EQ(0, ::symlink(missing.c_str(), nowhere.c_str()));
    ASSERT_EQ(0, ::symlink(theirs.c_str(), out.c_str()));
    ASSERT_EQ(0, ::symlink(followed.c_str(), through.c_str()));
    tcAtomicFileSet set;
    std::wstring error;
    ASSERT_TRUE(set.Add(tFromUTF8(nowhere), "new", 3, error, tLinks::Replace)) << tToUTF8(error);
    ASSERT_TRUE(set.Add(tFromUTF8(out), "new", 3, error, tLinks::Replace)) << tToUTF8(error);
    ASSERT_TRUE(set.Add(tFromUTF8(through), "new", 3, error)) << tToUTF8(error);
    bool ok;
    {
      testsupport::RenameHook failures(fails ? std::set<int>{3} : std::set<int>{}, EIO);
      ok = set.Commit(error);
    }
    EXPECT_EQ(!fails, ok) << tToUTF8(error);
    struct stat st;
    for (const std::string& link : {nowhere, out}) {
      ASSERT_EQ(0, ::lstat(link.c_str(), &st)) << link;
      EXPECT_EQ(fails, S_ISLNK(st.st_mode)) << link;
      if (!fails) EXPECT_EQ("new", testsupport::ReadFile(link)) << link;
    }
    if (fails) {
      EXPECT_EQ(std::filesystem::read_symlink(nowhere).string(), missing) << "not put back as the link it was";
      EXPECT_EQ(std::filesystem::read_symlink(out).string(), theirs) << "not put back as the link it was";
    }
    EXPECT_NE(0, ::lstat(missing.c_str(), &st)) << "a file was made where the link leads";
    EXPECT_EQ("theirs", testsupport::ReadFile(theirs));
    ASSERT_EQ(0, ::lstat(through.c_str(), &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link written through is still the link";
    EXPECT_EQ(fails ? "followed" : "new", testsupport::ReadFile(followed));
    for (const TempDir* d : {&dir, &outside})
      for (const auto& e : std::filesystem::directory_iterator(d->path()))
        EXPECT_NE('.', e.path().filename().string()[0]) << "left: " << e.path();
  }
}

// A set whose Nth rename fails (an I/O error, a full disk, another file
// system) is all old: the files replaced before it are the old files again,
// the same files (the other name of one with a hard link still shares it),
// the new ones placed before it are gone, the error names the file and the
// reason, and no temporary or kept name is left. A restore that fails too
// says where the old file is kept. Without a failure the set is all new.
TEST(Files, AFileSetIsAllOldWhenARenameFailsPartWay) {
  TempDir dir;
  const std::string fresh = dir.file("fresh.sql"), a = dir.file("a.sql"), made = dir.file("made.sql"),
                    linked = dir.file("linked.sql"), other = dir.file("other-name"), b = dir.file("b.sql");
  const std::vector<std::string> olds = {a, linked, b};
  const struct {
    std::set<int> fail;
    int err;
  } cases[] = {{{1}, EIO}, {{2}, ENOSPC}, {{3}, EXDEV}, {{4}, EROFS}, {{5}, EIO}, {{4, 5}, EIO}, {{}, 0}};
  for (const auto& c : cases) {
    const int first = c.fail.empty() ? 0 : *c.fail.begin();
    SCOPED_TRACE("rename " + std::to_string(first) + " fails, " + std::to_string(c.fail.size()) + " in all");
    for (const std::string& old : olds) WriteFile(old, "old " + old);
    std::filesystem::remove(other);
    ASSERT_EQ(0, ::link(linked.c_str(), other.c_str()));
    struct stat before;
    ASSERT_EQ(0, ::stat(linked.c_str(), &before));
    // In order: the new file only where nothing is (the first rename), then
    // a replaced, a new, a replaced with a second name and a replaced.
    // Someone's own file at the first name a copy that can't be put back
    // would get.
    if (c.fail.size() > 1) WriteFile(a + ".old", "someone's");
    tcNewFileOnly freshOnly(tFromUTF8(fresh));
    tcAtomicFileSet set;
    std::wstring error;
    for (const std::string& f : {fresh, a, made, linked, b})
      ASSERT_TRUE(set.Add(tFromUTF8(f), "new run", 7, error)) << tToUTF8(error);
    bool ok;
    int calls;
    {
      testsupport::RenameHook failures(c.fail, c.err);
      ok = set.Commit(error);
      calls = failures.Calls();
    }
    if (c.fail.empty()) {
      EXPECT_TRUE(ok) << tToUTF8(error);
      EXPECT_EQ(5, calls);
      for (const std::string& f : {fresh, a, made, linked, b}) EXPECT_EQ("new run", testsupport::ReadFile(f)) << f;
      EXPECT_EQ("old " + linked, testsupport::ReadFile(other));
    } else if (c.fail.size() == 1) {
      EXPECT_FALSE(ok);
      EXPECT_FALSE(std::filesystem::exists(fresh));
      EXPECT_FALSE(std::filesystem::exists(made));
      for (const std::string& old : olds) EXPECT_EQ("old " + old, testsupport::ReadFile(old)) << old;
      struct stat after;
      ASSERT_EQ(0, ::stat(linked.c_str(), &after));
      EXPECT_EQ(before.st_ino, after.st_ino) << "the file with a second name was not put back itself";
      EXPECT_EQ(2u, after.st_nlink);
      const std::string named = std::vector<std::string>{fresh, a, made, linked, b}[static_cast<size_t>(first - 1)];
      EXPECT_NE(std::wstring::npos, error.find(tFromUTF8(named))) << tToUTF8(error);
      EXPECT_NE(std::wstring::npos, error.find(tFromUTF8(strerror(c.err)))) << tToUTF8(error);
      if (first > 1) EXPECT_NE(std::wstring::npos, error.find(L"each is as it was")) << tToUTF8(error);
    } else {
      // The fourth rename fails (linked.sql) and the first restore, that of
      // a.sql (made.sql was new): a.sql is the new file, its old one is kept
      // under the name the error gives: a visible one beside it, the next
      // free one.
      EXPECT_FALSE(ok);
      EXPECT_EQ("new run", testsupport::ReadFile(a));
      EXPECT_EQ("old " + linked, testsupport::ReadFile(linked));
      EXPECT_FALSE(std::filesystem::exists(made));
      const std::string name = a + ".old 2";
      EXPECT_NE(std::wstring::npos, error.find(L"its earlier contents are kept as " + tFromUTF8(name) + L"."))
          << tToUTF8(error);
      EXPECT_EQ("old " + a, testsupport::ReadFile(name));
      EXPECT_EQ("someone's", testsupport::ReadFile(a + ".old"));
      std::filesystem::remove(name);
      std::filesystem::remove(a + ".old");
    }
    size_t hidden = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      hidden += e.path().filename().string()[0] == '.';
    EXPECT_EQ(0u, hidden) << "a temporary or a kept old file was left";
    for (const std::string& f : {fresh, made}) std::filesystem::remove(f);
  }
}

namespace {
// A set of a and b committed in a child process that has ended when this
// returns: b's rename fails, then a's put-back. told: the commit's error.
void FailedSetInAProcessOfItsOwn(const std::string& a, const std::string& b, std::string& told) {
  int pipeFds[2];
  ASSERT_EQ(0, pipe(pipeFds));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipeFds[0]);
    tcAtomicFileSet set;
    std::wstring error;
    bool ok = set.Add(tFromUTF8(a), "new", 3, error) && set.Add(tFromUTF8(b), "new", 3, error);
    if (ok) {
      // b's rename fails, then a's put-back.
      testsupport::RenameHook failures({2, 3}, EIO);
      ok = !set.Commit(error);
    }
    const std::string said = ok ? tToUTF8(error) : "unexpected: " + tToUTF8(error);
    ssize_t n = write(pipeFds[1], said.data(), said.size());
    _exit(n == static_cast<ssize_t>(said.size()) ? 0 : 1);
  }
  close(pipeFds[1]);
  char buf[4096];
  for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;) told.append(buf, static_cast<size_t>(n));
  close(pipeFds[0]);
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << told;
}
}  // namespace

// The old file a failed set could not put back, made by a process that has
// ended since, is still there under the name the user was told after the
// next process saves and opens the file.
TEST(Files, AnOldFileThatCouldNotBePutBackOutlivesItsProcess) {
  TempDir dir;
  const std::string a = dir.file("a.tbx"), b = dir.file("b.tbx");
  WriteFile(a, "old a");
  WriteFile(b, "old b");
  std::string told;
  ASSERT_NO_FATAL_FAILURE(FailedSetInAProcessOfItsOwn(a, b, told));
  const std::string kept = a + ".old";
  EXPECT_NE(std::string::npos, told.find("its earlier contents are kept as " + kept + ".")) << told;
  std::wstring error;
  ASSERT_TRUE(tWriteFileAtomically(tFromUTF8(a), std::string("later"), error)) << tToUTF8(error);
  tcAtomicFileSet later;
  ASSERT_TRUE(later.Add(tFromUTF8(a), "later again", 11, error)) << tToUTF8(error);
  ASSERT_TRUE(later.Commit(error)) << tToUTF8(error);
  EXPECT_EQ("old a", testsupport::ReadFile(kept)) << "the copy the user was told of was swept";
  EXPECT_EQ("later again", testsupport::ReadFile(a));
}

// The old file a failed set could not put back gets a visible name beside
// it however long the file's name and however many such names are taken,
// and keeps it once its process has ended and another saves the file: a
// name of 255 bytes (one of two-byte characters too, never cut inside
// one), and "<name>.old" .. "<name>.old 99" taken. A set where every such
// name is taken is refused before anything is replaced.
TEST(Files, AnOldFileThatCouldNotBePutBackGetsANameThatFits) {
  TempDir dir;
  const std::string longName(251, 'a');
  std::string wide;
  for (int i = 0; i < 127; ++i) wide += "\xc3\xa9";  // 254 bytes of é
  const struct {
    const char* what;
    std::string name;  // of the file not put back
    int taken;         // "<name>.old" .. "<name>.old <taken>" someone's
    std::string kept;  // the name its old contents get
  } cases[] = {
      {"a name of 255 bytes", longName + ".tbx", 0, longName + ".old"},
      {"a name of 255 bytes of two-byte characters", wide + "x", 0, wide.substr(0, 250) + ".old"},
      {"the first 99 names taken", "a.tbx", 99, "a.tbx.old 100"},
      {"a long name, the first 3 taken", longName + ".tbx", 3, longName.substr(0, 249) + ".old 4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_LE(c.name.size(), 255u);
    const std::string a = dir.file(c.name), b = dir.file("b.tbx");
    WriteFile(a, "old a");
    WriteFile(b, "old b");
    std::vector<std::string> theirs;
    for (int n = 1; n <= c.taken; ++n) {
      std::string stem = c.name;
      const std::string suffix = ".old" + (n > 1 ? " " + std::to_string(n) : std::string());
      if (stem.size() + suffix.size() > 255) stem.resize(255 - suffix.size());
      theirs.push_back(dir.file(stem + suffix));
      WriteFile(theirs.back(), "someone's");
    }
    // A process of its own, which has ended before the next save.
    std::string told;
    ASSERT_NO_FATAL_FAILURE(FailedSetInAProcessOfItsOwn(a, b, told));
    const std::string kept = dir.file(c.kept);
    ASSERT_LE(c.kept.size(), 255u);
    EXPECT_NE(std::string::npos, told.find("its earlier contents are kept as " + kept + ".")) << told;
    EXPECT_EQ(std::string::npos, told.find("hidden")) << told;
    std::wstring error;
    tcAtomicFileSet later;
    ASSERT_TRUE(later.Add(tFromUTF8(a), "later", 5, error)) << tToUTF8(error);
    ASSERT_TRUE(later.Commit(error)) << tToUTF8(error);
    EXPECT_EQ("old a", testsupport::ReadFile(kept)) << "the copy the user was told of was lost";
    EXPECT_EQ("later", testsupport::ReadFile(a));
    for (const std::string& t : theirs) EXPECT_EQ("someone's", testsupport::ReadFile(t)) << t;
    size_t hidden = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      hidden += e.path().filename().string()[0] == '.';
    EXPECT_EQ(0u, hidden) << "a temporary or a kept old file was left hidden";
    for (const auto& e : std::vector<std::filesystem::path>(std::filesystem::directory_iterator(dir.path()),
                                                            std::filesystem::directory_iterator()))
      std::filesystem::remove(e);
  }

  // Every name an old copy may get is taken: nothing is replaced, and the
  // user is told why and what to do; a free one lets the set go in.
  const std::string a = dir.file("full.tbx"), b = dir.file("b.tbx");
  WriteFile(a, "old a");
  WriteFile(b, "old b");
  for (int n = 1; n <= 999; ++n)
    WriteFile(a + ".old" + (n > 1 ? " " + std::to_string(n) : std::string()), "someone's");
  std::wstring error;
  {
    tcAtomicFileSet set;
    ASSERT_TRUE(set.Add(tFromUTF8(b), "new", 3, error)) << tToUTF8(error);
    ASSERT_TRUE(set.Add(tFromUTF8(a), "new", 3, error)) << tToUTF8(error);
    EXPECT_FALSE(set.Commit(error));
  }
  EXPECT_NE(std::wstring::npos, error.find(L"The file " + tFromUTF8(a) + L" was not replaced")) << tToUTF8(error);
  EXPECT_NE(std::wstring::npos, error.find(tFromUTF8(a + ".old 999") + L" are all taken")) << tToUTF8(error);
  EXPECT_EQ("old a", testsupport::ReadFile(a));
  EXPECT_EQ("old b", testsupport::ReadFile(b));
  size_t hidden = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    hidden += e.path().filename().string()[0] == '.';
  EXPECT_EQ(0u, hidden) << "a temporary was left";
  std::filesystem::remove(a + ".old 500");
  tcAtomicFileSet set;
  ASSERT_TRUE(set.Add(tFromUTF8(a), "new", 3, error)) << tToUTF8(error);
  ASSERT_TRUE(set.Add(tFromUTF8(b), "new", 3, error)) << tToUTF8(error);
  EXPECT_TRUE(set.Commit(error)) << tToUTF8(error);
  EXPECT_EQ("new", testsupport::ReadFile(a));
}

TEST(Files, PrivateTempFolderAndFiles) {
  std::wstring folder = tGetPrivateTempFolder();
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(folder.back(), L'/');
  EXPECT_EQ(tGetPrivateTempFolder(), folder);
  struct stat st;
  // lstat does not follow links, so this shows that the path itself is a folder and not a link to
  // one. The mode check below allows access to the owner alone.
  ASSERT_EQ(lstat(tToUTF8(folder).c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, geteuid());

  std::wstring a, b;
  ASSERT_TRUE(tCreateTempFile(L"zvReport", L".txt", a));
  ASSERT_TRUE(tCreateTempFile(L"zvReport", L".txt", b));
  EXPECT_NE(a, b);
  // With start position 0, rfind can match only at the very beginning, which makes it a prefix
  // test.
  EXPECT_EQ(a.rfind(folder + L"zvReport", 0), 0u);
  EXPECT_EQ(a.substr(a.size() - 4), L".txt");
  ASSERT_EQ(stat(tToUTF8(a).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::wstring hostile;
  ASSERT_TRUE(tCreateTempFile(L"../../escape", L"/x", hostile));
  EXPECT_EQ(hostile.rfind(folder, 0), 0u);
  // No slash may follow the folder part. Slashes in the prefix or suffix would otherwise place the
  // file in some other folder.
  EXPECT_EQ(hostile.find(L'/', folder.size()), std::wstring::npos);

  TempDir outside;
  WriteFile(outside.file("keep"), "x");
  {
    tcTempFileDeleter d1(a);
    // The deleter removes files in the private folder only, so this one outside must survive. Of
    // the two files inside, a is deleted at the end of the block, while b stays because Release
    // gives up the deletion.
    tcTempFileDeleter d2(outside.wpath() + L"/keep");
    tcTempFileDeleter d3(folder + L"../" + outside.wpath() + L"/keep");
    tcTempFileDeleter d4(b);
    d4.Release();
  }
  EXPECT_FALSE(tFileExists(a));
  EXPECT_TRUE(tFileExists(b));
  EXPECT_TRUE(tFileExists(outside.wpath() + L"/keep"));

  // Removed at shutdown; a later request makes a fresh one.
  tRemovePrivateTempFolder();
  EXPECT_FALSE(tFolderExists(folder));
  // The new folder has another name, so paths obtained before the removal are no longer usable.
  std::wstring again = tGetPrivateTempFolder();
  EXPECT_NE(again, folder);
  EXPECT_TRUE(tFolderExists(again));
  tRemovePrivateTempFolder();
}

TEST(Files, MIMETypes) {
  struct Case { const wchar_t* path; const wchar_t* mime; };
  // Case is ignored, and the dot in "dir.d" is not taken for the start of an extension. An unknown
  // extension and a missing one both give "application/unknown", so there is a type to use in
  // either case.
  const Case cases[] = {
      {L"a.html", L"text/html"},
      {L"a.HTM", L"text/html"},
      {L"a.doc", L"application/msword"},
      {L"a.rtf", L"application/rtf"},
      {L"a.docx", L"application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
      {L"a.xls", L"application/vnd.ms-excel"},
      {L"a.xlsx", L"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
      {L"a.ppt", L"application/vnd.ms-powerpoint"},
      {L"a.pptx", L"application/vnd.openxmlformats-officedocument.presentationml.presentation"},
      {L"a.xml", L"text/xml"},
      {L"a.ps", L"application/postscript"},
      {L"a.json", L"application/json"},
      {L"a.pdf", L"application/pdf"},
      {L"a.rss", L"application/rss+xml"},
      {L"a.xhtml", L"application/xhtml+xml"},
      {L"a.mobi", L"application/x-mobipocket-ebook"},
      {L"a.chm", L"application/x-chm"},
      {L"a.epub", L"application/epub+zip"},
      {L"a.fb2", L"application/x-fictionbook+xml"},
      {L"a.odt", L"application/vnd.oasis.opendocument.text"},
      {L"a.srt", L"application/x-subrip"},
      {L"a.tecrypt", L"application/x-sarvio-encrypted"},
      {L"dir.d/a.txt", L"text/plain"},
      {L"a.mp4", L"video/mp4"},
      {L"a.unknownext", L"application/unknown"},
      {L"noext", L"application/unknown"},
  };
  for (const auto& c : cases) EXPECT_EQ(tGetMIMEType(c.path), c.mime) << c.path;
  // This form takes the extension alone, without its dot.
  EXPECT_EQ(tGetMIMETypeFromExtension(L"PDF"), L"application/pdf");
  EXPECT_EQ(tGetDropboxPath(), L"");
}

namespace {

// A program that saves as the test says and stops in the middle: it tells
// the test through a pipe that it got there, then waits to be let go on (or
// killed). Bounded: the test gives up on it after 10 s.
class tcStoppedSaver {
 public:
  explicit tcStoppedSaver(const std::function<bool(const std::function<void()>& stop)>& save) {
    int ready[2], go[2];
    if (pipe(ready) != 0 || pipe(go) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
      close(ready[0]);
      close(go[1]);
      const auto stop = [&] {
        (void)!write(ready[1], "x", 1);
        char c;
        (void)!read(go[0], &c, 1);
      };
      _exit(save(stop) ? 0 : 1);
    }
    close(ready[1]);
    close(go[0]);
    m_ready = ready[0];
    m_go = go[1];
  }
  ~tcStoppedSaver() {
    if (m_pid > 0 && !m_done) Kill();
    if (m_ready >= 0) close(m_ready);
    if (m_go >= 0) close(m_go);
  }
  // Whether it stopped in the middle of its save within 10 s.
  bool Stopped() {
    pollfd p{m_ready, POLLIN, 0};
    char c;
    return m_pid > 0 && poll(&p, 1, 10000) == 1 && read(m_ready, &c, 1) == 1;
  }
  void Kill() {
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_done = true;
  }
  // Lets it finish its save: its exit code, -1 when it did not end in 10 s.
  int Finish() {
    // It may have ended already: no signal for a pipe nobody reads.
    void (*was)(int) = signal(SIGPIPE, SIG_IGN);
    (void)!write(m_go, "x", 1);
    signal(SIGPIPE, was);
    for (int i = 0; i < 1000; ++i) {
      int status = 0;
      if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_done = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      usleep(10000);
    }
    Kill();
    return -1;
  }
  pid_t Pid() const { return m_pid; }

 private:
  pid_t m_pid = -1;
  int m_ready = -1, m_go = -1;
  bool m_done = false;
};

// The hidden names in a folder.
std::vector<std::string> HiddenIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().filename().string()[0] == '.') names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

size_t CountStarting(const std::vector<std::string>& names, const std::string& start) {
  return static_cast<size_t>(std::count_if(names.begin(), names.end(),
                                           [&](const std::string& n) { return n.rfind(start, 0) == 0; }));
}

}  // namespace

// A save killed in the middle leaves the user's file as it was (or, for a
// set of files, each file old or new), and what it left beside it goes at
// the next save or open of that file: only that file's, never what another
// program still saving writes, never another file's.
TEST(Files, WhatAKilledSaveLeftGoesAtTheNextSaveOrOpenOfItsFile) {
  TempDir dir;
  const std::string doc = dir.file("doc.tbx"), other = dir.file("other.tbx");
  WriteFile(doc, "old doc");
  WriteFile(other, "old other");
  const auto saveStopped = [](const std::string& path, const std::string& text) {
    return [path, text](const std::function<void()>& stop) {
      std::wstring error;
      return tWriteFileAtomicallyWith(
          tFromUTF8(path),
          [&](int fd) {
            if (!tWriteAllToFd(fd, text.data(), text.size() / 2)) return false;
            stop();
            return tWriteAllToFd(fd, text.data() + text.size() / 2, text.size() - text.size() / 2);
          },
          error);
    };
  };
  // One still writing doc; two killed while writing doc and other.
  tcStoppedSaver running(saveStopped(doc, "the running save of doc"));
  ASSERT_TRUE(running.Stopped()) << "the running save did not reach its middle in 10 s";
  tcStoppedSaver killedDoc(saveStopped(doc, "killed save of doc")), killedOther(saveStopped(other, "killed other"));
  ASSERT_TRUE(killedDoc.Stopped()) << "the first save did not reach its middle in 10 s";
  ASSERT_TRUE(killedOther.Stopped()) << "the second save did not reach its middle in 10 s";
  killedDoc.Kill();
  killedOther.Kill();
  EXPECT_EQ(testsupport::ReadFile(doc), "old doc");
  EXPECT_EQ(testsupport::ReadFile(other), "old other");
  ASSERT_EQ(CountStarting(HiddenIn(dir.path()), ".doc.tbx.saving-"), 2u);
  ASSERT_EQ(CountStarting(HiddenIn(dir.path()), ".other.tbx.saving-"), 1u);

  std::wstring error;
  ASSERT_TRUE(tWriteFileAtomically(tFromUTF8(doc), std::string("saved here"), error)) << tToUTF8(error);
  EXPECT_EQ(testsupport::ReadFile(doc), "saved here");
  std::vector<std::string> left = HiddenIn(dir.path());
  ASSERT_EQ(CountStarting(left, ".doc.tbx.saving-"), 1u) << "the killed save's temporary stays, or the running one's went";
  EXPECT_NE(left[0].find("-" + std::to_string(running.Pid()) + "-"), std::string::npos) << left[0];
  EXPECT_EQ(CountStarting(left, ".other.tbx.saving-"), 1u) << "another file's leftover went";

  EXPECT_EQ(running.Finish(), 0) << "the running save failed";
  EXPECT_EQ(testsupport::ReadFile(doc), "the running save of doc");
  tClearSaveLeftovers(tFromUTF8(other));  // other opened
  EXPECT_EQ(testsupport::ReadFile(other), "old other");
  EXPECT_EQ(HiddenIn(dir.path()), std::vector<std::string>());
}

// A set of files killed between its renames: each file is its old or its new
// one, whole; the old one kept aside goes with the next save or open of its
// file. An old file kept aside whose file is missing (it went aside itself
// on a file system without second names) is put back.
TEST(Files, ASetKilledWhileGoingInLeavesEachFileWholeAndItsKeptFilesGoLater) {
  TempDir dir;
  const std::string a = dir.file("a.sql"), b = dir.file("b.sql");
  WriteFile(a, "old a");
  WriteFile(b, "old b");
  tcStoppedSaver killed([&](const std::function<void()>& stop) {
    tcAtomicFileSet set;
    std::wstring error;
    if (!set.Add(tFromUTF8(a), "new a", 5, error) || !set.Add(tFromUTF8(b), "new b", 5, error)) return false;
    int renames = 0;
    testsupport::RenameHook hook([&](const char*) {
      if (++renames == 2) stop();
    });
    return set.Commit(error);
  });
  ASSERT_TRUE(killed.Stopped()) << "the set did not reach its second rename in 10 s";
  killed.Kill();
  EXPECT_EQ(testsupport::ReadFile(a), "new a");
  EXPECT_EQ(testsupport::ReadFile(b), "old b");
  std::vector<std::string> left = HiddenIn(dir.path());
  ASSERT_EQ(CountStarting(left, ".a.sql.replaced-"), 1u);
  ASSERT_EQ(CountStarting(left, ".b.sql.replaced-"), 1u);
  ASSERT_EQ(CountStarting(left, ".b.sql.saving-"), 1u);
  tClearSaveLeftovers(tFromUTF8(a));  // a opened
  left = HiddenIn(dir.path());
  EXPECT_EQ(CountStarting(left, ".a.sql."), 0u);
  EXPECT_EQ(left.size(), 2u) << "b's leftovers go with b";
  EXPECT_EQ(testsupport::ReadFile(b), "old b");
  tcAtomicFileSet set;
  std::wstring error;
  ASSERT_TRUE(set.Add(tFromUTF8(b), "b again", 7, error) && set.Commit(error)) << tToUTF8(error);
  EXPECT_EQ(testsupport::ReadFile(b), "b again");
  EXPECT_EQ(HiddenIn(dir.path()), std::vector<std::string>());

  // Where the old file went aside itself and the kill came before the new
  // one's rename, the file is missing: its next open puts the old one back.
  // The name is made as such a save makes it, for a process that is gone.
  tcStoppedSaver gone([](const std::function<void()>&) { return true; });
  EXPECT_EQ(gone.Finish(), 0);
  char host[256] = {0};
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  char machine[9];
  snprintf(machine, sizeof machine, "%08x", static_cast<unsigned>(tCrc32(host, strlen(host))));
  const std::string aside = dir.file(".b.sql.replaced-" + std::string(machine) + "-" + std::to_string(gone.Pid()) + "-Qz9Kx1");
  ASSERT_EQ(::rename(b.c_str(), aside.c_str()), 0);
  tClearSaveLeftovers(tFromUTF8(b));
  EXPECT_EQ(testsupport::ReadFile(b), "b again");
  EXPECT_EQ(HiddenIn(dir.path()), std::vector<std::string>());
}

// Who has a file open, read from a process list made for the test: another
// process's descriptor counts, this process's does not; for writing, only
// a descriptor whose flags say written (write-only or read-write).
TEST(FilesOpenElsewhere, ReadsTheDescriptorsAndTheirFlags) {
  testsupport::TempDir dir;
  const std::string file = dir.file("incoming.xml");
  testsupport::WriteFile(file, "<x/>");
  const std::string self = std::to_string(::getpid());
  const std::string them = self == "4242" ? "4243" : "4242";
  const struct {
    const char* what;
    std::string pid;   // whose descriptor
    const char* flags;  // its fdinfo flags, null: no fdinfo
    bool open, written;
  } cases[] = {
      {"another process reading", them, "0100000", true, false},
      {"another process writing", them, "0100001", true, true},
      {"another process reading and writing, appending", them, "02102", true, true},
      {"another process, its flags hidden", them, nullptr, true, false},
      {"this process writing", self, "0100001", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string proc = dir.file("proc" + std::to_string(&c - cases));
    for (const std::string& sub : {std::string(), "/" + c.pid, "/" + c.pid + "/fd", "/" + c.pid + "/fdinfo"})
      ASSERT_EQ(0, ::mkdir((proc + sub).c_str(), 0700));
    ASSERT_EQ(0, ::symlink("/dev/null", (proc + "/" + c.pid + "/fd/0").c_str()));
    ASSERT_EQ(0, ::symlink(file.c_str(), (proc + "/" + c.pid + "/fd/9").c_str()));
    if (c.flags)
      testsupport::WriteFile(proc + "/" + c.pid + "/fdinfo/9", std::string("pos:\t0\nflags:\t") + c.flags + "\nmnt_id:\t1\n");
    struct stat st;
    ASSERT_EQ(0, ::stat(file.c_str(), &st));
    EXPECT_EQ(c.open, tFilesOpenElsewhere({{st.st_dev, st.st_ino}}, false, proc));
    EXPECT_EQ(c.written, tFileBeingWrittenElsewhere(tFromUTF8(file), proc));
  }
  // The real list: nobody else has the test's file.
  EXPECT_FALSE(tFileBeingWrittenElsewhere(tFromUTF8(file)));
}
