#pragma once
// Command lists in "plov://COMMANDS_HEX/<hex>" links: items separated by ";",
// each item "verb,target,method[,argument...]". A field that begins with '"'
// runs to the next single '"' (a doubled one stands for one) and keeps the
// commas and semicolons inside it. The verb "call" (any case) calls with variant arguments,
// any other verb with text parameters. The target is the handle of a live
// command interface (tPointerToStringDec); a handle that names no live
// interface is refused and logged. GUI thread only.
#include <string>
#include <vector>

struct tsLinkCommand {
  bool m_bVariantCall = false;
  std::wstring m_sTarget;  // handle text, trimmed
  std::string m_sMethod;   // UTF-8
  std::vector<std::wstring> m_aArguments;
};

// The command list text of the hex form; false for text that is not an even
// number of hexadecimal digits. Stops at the first zero byte.
bool tDecodeCommandsHex(const std::wstring& hex, std::wstring& list);
// The items of a list, without those that are too short or have an empty
// target.
std::vector<tsLinkCommand> tParseCommandList(const std::wstring& list);
// Decodes and runs the list in order; a failing item does not stop the
// others. Returns the number of calls made.
int tDoCommandsHex(const std::wstring& hex);
// The link of a list: tPlovCommandsHexLink (common/TextUtils.h).
