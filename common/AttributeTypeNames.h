#pragma once
// The localised name of an attribute data type (ATTR_CDATA .. ATTR_LUASCRIPT);
// "?" for any other number.
#include <string>

std::wstring tGetAttributeDataTypeName(int type);
