#pragma once
// The C++ types behind the value types scripts hold without a class table
// (tGUID is the core's own).
#include <cstdint>

typedef int64_t tINT64;
typedef uint64_t kwUINT64;
typedef uint32_t tUTF32CHAR;
