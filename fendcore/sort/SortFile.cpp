/*
 * Turns sort methods into bytes and back, for single-method files and for a document's list of
 * methods. Both formats share one record layout, kept by WriteMethod and ReadMethod, so a change
 * to either function affects both formats and must be matched in the other. Files pass through a
 * memory buffer in both directions, which lets the code check the whole content before it hands
 * out a method or replaces a file.
 */
#include "fendcore/loc/Localisation.h"
#include "fendcore/sort/SortFile.h"

#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>

#include <cstring>
#include <memory>

#include "fendcore/base/Guid.h"
#include "fendcore/base/Stream.h"
#include "fendcore/base/Text.h"
#include "fendcore/model/Document.h"
#include "fendcore/collate/Sort.h"

namespace {

const char kMagic[] = "ZVSORT1";
// Leaves out the array's terminating null, which is not part of the format.
const size_t kMagicLen = 7;

bool WriteMethod(wxOutputStream& out, const tcSortMethod& m) {
  const unsigned n = m.GetCfgSize();
  if (!Str_WriteString(out, tGUIDToString(m.GetID())) || !Str_WriteString(out, m.GetName()) ||
      !Str_WriteInt32(out, static_cast<int32_t>(n)))
    return false;
  if (n) out.Write(m.GetCfgData(), n);
  return out.IsOk();
}

// Reads GUID text, name, size and block into a new method.
std::unique_ptr<tcSortMethod> ReadMethod(wxInputStream& in) {
  std::wstring guidText, name;
  int32_t n = 0;
  tGUID guid;
  // The reads follow WriteMethod's order. A negative n is refused here because the cast to size_t
  // below would turn it into a huge length.
  if (!Str_ReadString(in, guidText) || !tStringToGUID(guidText, guid) || !Str_ReadString(in, name) ||
      !Str_ReadInt32(in, n) || n < 0)
    return nullptr;
  // Read in pieces, so that a corrupt size cannot make us allocate more
  // than the stream really holds.
  std::vector<unsigned char> block;
  size_t left = static_cast<size_t>(n);
  // For n = 150000 the pieces are 65536, 65536 and 18928 bytes; for n = 0 the loop is skipped and
  // the block stays empty.
  while (left > 0) {
    unsigned char piece[65536];
    const size_t want = left < sizeof(piece) ? left : sizeof(piece);
    in.Read(piece, want);
    if (in.LastRead() != want) return nullptr;
    block.insert(block.end(), piece, piece + want);
    left -= want;
  }
  std::unique_ptr<tcSortMethod> m(new tcSortMethod());
  m->Init(guid);
  m->InitUsingCfgData(block.empty() ? nullptr : block.data(), static_cast<unsigned>(block.size()));
  m->SetName(name);
  return m;
}

}  // namespace

tcSortMethod* tReadSortPluginFile(const std::wstring& path) {
  wxLogNull quiet;  // a missing file is reported by the result
  wxFFileInputStream file(wxString(path.c_str()), "rb");
  if (!file.IsOk()) return nullptr;
  // Read the whole file into memory so the reader knows how much is left.
  wxMemoryOutputStream mem;
  file.Read(mem);
  const size_t size = mem.GetLength();
  std::vector<char> bytes(size);
  if (size) mem.CopyTo(bytes.data(), size);
  if (size < kMagicLen || std::memcmp(bytes.data(), kMagic, kMagicLen) != 0) return nullptr;
  // The stream reads from bytes in place, so bytes must outlive it. Positions count from after the
  // magic: a 50-byte file must end at 43.
  wxMemoryInputStream in(bytes.data() + kMagicLen, size - kMagicLen);
  std::unique_ptr<tcSortMethod> m = ReadMethod(in);
  // Trailing bytes mean the file is not what it claims to be.
  if (!m || in.TellI() != static_cast<wxFileOffset>(size - kMagicLen)) return nullptr;
  return m.release();
}

tcSortMethod* tLoadSortPlugin(const std::wstring& path, tcDocument* doc, wxWindow*) {
  if (!doc) return nullptr;
  tcSortMethod* m = tReadSortPluginFile(path);
  if (m) doc->AddSortMethod(m);
  return m;
}

bool tSaveSortPlugin(const std::wstring& path, tcSortMethod* method, wxWindow*, std::wstring* notice,
                     std::wstring* why) {
  if (notice) notice->clear();
  if (!method) return false;
  // The record is built in memory first, so a failure to encode it never touches the file at path.
  wxMemoryOutputStream mem;
  mem.Write(kMagic, kMagicLen);
  std::wstring error;
  if (!WriteMethod(mem, *method))
    error = loc::Tr("SORT_FILE_NOT_ENCODED");
  else if (Str_WriteFileAtomically(path, mem, error, notice))
    return true;
  if (why) *why = error;
  return false;
}

bool tWriteSortMethodsToStream(wxOutputStream& out, const std::vector<tcSortMethod*>& methods) {
  // Null entries are skipped here and below alike, so the count matches the records: {A, null, B}
  // writes 2.
  int32_t count = 0;
  for (const tcSortMethod* m : methods)
    if (m) ++count;
  if (!Str_WriteInt32(out, count)) return false;
  for (const tcSortMethod* m : methods)
    if (m && !WriteMethod(out, *m)) return false;
  return true;
}

bool tReadSortMethodsFromStream(wxInputStream& in, std::vector<tcSortMethod*>& out) {
  int32_t count = 0;
  if (!Str_ReadInt32(in, count) || count < 0) return false;
  // Holds the methods until all are read; an early return frees them.
  std::vector<std::unique_ptr<tcSortMethod>> read;
  for (int32_t i = 0; i < count; ++i) {
    std::unique_ptr<tcSortMethod> m = ReadMethod(in);
    if (!m) return false;
    read.push_back(std::move(m));
  }
  for (auto& m : read) out.push_back(m.release());
  return true;
}
