// A cache file whose creation fails after its empty file was made: the
// empty file goes, but a cache file another copy of the program put at that
// name in between, and holds, stays as it is.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <hdf5.h>

#include <cstdio>
#include <functional>
#include <string>
#include <utility>

#include "fendcore/base/Files.h"
#include "fendcore/base/Text.h"
#include "storage/cache/CacheFile.h"
#include "support/TestSupport.h"

namespace {

// Run (once) in place of the library's file creation, which then fails: what
// happens to the name between the empty file's making and its filling.
std::function<void(const std::string&)> g_InsteadOfCreating;

}  // namespace

// Every other creation in this program is the library's own.
extern "C" hid_t H5Fcreate(const char* name, unsigned flags, hid_t fcpl, hid_t fapl) {
  using tCreate = hid_t (*)(const char*, unsigned, hid_t, hid_t);
  static const tCreate real = reinterpret_cast<tCreate>(dlsym(RTLD_NEXT, "H5Fcreate"));
  if (g_InsteadOfCreating) {
    const std::function<void(const std::string&)> instead = std::move(g_InsteadOfCreating);
    g_InsteadOfCreating = nullptr;
    instead(name);
    return -1;
  }
  return real ? real(name, flags, fcpl, fapl) : -1;
}

namespace {

TEST(CacheFileCreate, AFailedCreationRemovesOnlyItsOwnEmptyFile) {
  testsupport::TempDir dir;
  const std::wstring path = dir.wpath() + L"/terms-12345678";
  const std::wstring theirs = dir.wpath() + L"/theirs-12345678";
  const int32_t one = 1;
  // Another copy of the program, which made its cache file under another
  // name and holds it open.
  tcCacheFile other;
  struct tsCase {
    const char* what;
    std::function<void(const std::string&)> meanwhile;
    bool theirsThere;  // the other copy's file stands at the name afterwards
  };
  const tsCase cases[] = {
      {"nobody came", [](const std::string&) {}, false},
      {"another copy put its file there and holds it",
       [&](const std::string& name) {
         ASSERT_TRUE(other.Create(theirs));
         ASSERT_TRUE(other.Write(tcCacheFile::ROOT, "THEIRS", &one, 4));
         ASSERT_TRUE(other.Flush());
         ASSERT_EQ(0, std::rename(tToUTF8(theirs).c_str(), name.c_str()));
       },
       true},
  };
  for (const tsCase& c : cases) {
    SCOPED_TRACE(c.what);
    bool replaced = false;
    g_InsteadOfCreating = [&](const std::string& name) {
      replaced = true;
      EXPECT_EQ(tToUTF8(path), name);
      c.meanwhile(name);
    };
    tcCacheFile mine;
    EXPECT_FALSE(mine.Create(path));
    ASSERT_TRUE(replaced) << "the library was not asked to create the file";
    EXPECT_EQ(c.theirsThere, tFileExists(path));
    if (c.theirsThere) {
      EXPECT_TRUE(tcCacheFile::IsLockedElsewhere(path));
      EXPECT_TRUE(other.Exists(tcCacheFile::ROOT, "THEIRS")) << "the other copy's file is whole";
      other.Close();
      tcCacheFile reader;
      ASSERT_EQ(tcCacheFile::OPEN_OK, reader.Open(path));
      EXPECT_TRUE(reader.Exists(tcCacheFile::ROOT, "THEIRS"));
      reader.Close();
      EXPECT_EQ(tcCacheFile::REMOVED, tcCacheFile::Remove(path));
    }
  }
  // With nothing in its way the creation is the library's.
  tcCacheFile made;
  EXPECT_TRUE(made.Create(path));
  EXPECT_TRUE(tFileExists(path));
}

}  // namespace
