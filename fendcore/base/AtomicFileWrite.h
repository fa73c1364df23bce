#pragma once
// The atomic file write of Files.h (tWriteFileAtomically) for a file that is
// written piece by piece instead of from bytes already in memory.
#include <cstddef>
#include <functional>
#include <string>

// Writes all n bytes to fd, again where a write was interrupted or short.
// False with errno set when a write fails (EIO for one that wrote nothing).
bool tWriteAllToFd(int fd, const void* data, size_t n);

// As tWriteFileAtomically, with the contents written by write to the
// temporary file open as fd (which it may also write at other offsets, as
// pwrite does). write returns false with errno set when a write fails; the
// save then fails and the old file stays as it was.
bool tWriteFileAtomicallyWith(const std::wstring& path, const std::function<bool(int fd)>& write,
                              std::wstring& error, int mode = -1, bool* needsAnotherName = nullptr);
