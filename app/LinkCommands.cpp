/*
 * Runs the command lists carried by links. The hex text is decoded to UTF-8 text, cut into items
 * and fields, and each item becomes a call on a live command interface, in list order. Items that
 * are malformed or name no live interface are skipped and the rest still run.
 */
#include "app/LinkCommands.h"

#include "fendcore/base/Hex.h"
#include "fendcore/base/StrUtil.h"
#include "fendcore/base/Text.h"
#include "fendcore/log/Log.h"
#include "fendcore/registry/Interface.h"
#include "fendcore/registry/LiveObjects.h"

bool tDecodeCommandsHex(const std::wstring& hex, std::wstring& list) {
  list.clear();
  std::vector<uint8_t> bytes;
  if (!tHexToBinHelper(hex, bytes)) return false;
  // A zero byte ends the text: the bytes 61 62 00 63 give "ab".
  size_t n = 0;
  while (n < bytes.size() && bytes[n] != 0) ++n;
  list = tFromUTF8(std::string(bytes.begin(), bytes.begin() + n));
  return true;
}

namespace {

// The items of a list: cut at ";" outside quoted fields, the quotes kept
// for the field split. A doubled quote inside a field toggles twice.
std::vector<std::wstring> SplitItems(const std::wstring& list) {
  std::vector<std::wstring> items;
  std::wstring item;
  bool quoted = false;
  for (wchar_t c : list) {
    if (c == L'"') quoted = !quoted;
    if (c == L';' && !quoted) {
      items.push_back(std::move(item));
      item.clear();
      continue;
    }
    item.push_back(c);
  }
  if (!list.empty()) items.push_back(std::move(item));
  return items;
}

}  // namespace

std::vector<tsLinkCommand> tParseCommandList(const std::wstring& list) {
  std::vector<tsLinkCommand> out;
  std::vector<std::wstring> items = SplitItems(list);
  for (std::wstring& item : items) {
    tStrTrim(item);
    std::vector<std::wstring> fields;
    if (tStrTokW(item, fields, L",", L'"') < 3) continue;
    tStrTrim(fields[0]);
    tStrTrim(fields[1]);
    if (fields[1].empty()) continue;
    tsLinkCommand cmd;
    cmd.m_bVariantCall = tStrToLower(fields[0]) == L"call";
    cmd.m_sTarget = fields[1];
    cmd.m_sMethod = tToUTF8(fields[2]);
    // Fields from the fourth on; with exactly three the list stays empty and the call is made
    // without arguments.
    cmd.m_aArguments.assign(fields.begin() + 3, fields.end());
    out.push_back(std::move(cmd));
  }
  return out;
}

int tDoCommandsHex(const std::wstring& hex) {
  std::wstring list;
  if (!tDecodeCommandsHex(hex, list)) {
    kwLog(L"Command link refused: not hexadecimal text");
    return 0;
  }
  int calls = 0;
  for (const tsLinkCommand& cmd : tParseCommandList(list)) {
    // Resolved just before each call, because an earlier item may have ended the interface this
    // one names.
    tcInterface* iface = static_cast<tcInterface*>(tcStringConv::StringDecToPointer(cmd.m_sTarget, tLiveInterface));
    if (!iface) {
      kwLog(L"Command link refused: %ls names no live command interface (method %hs)", cmd.m_sTarget.c_str(),
            cmd.m_sMethod.c_str());
      continue;
    }
    const char* method = cmd.m_sMethod.c_str();
    if (cmd.m_bVariantCall) {
      if (cmd.m_aArguments.empty()) {
        iface->ICallMethodNew0(method);
      } else {
        std::vector<tcVariant> args(cmd.m_aArguments.begin(), cmd.m_aArguments.end());
        iface->ICallMethodNew(method, args);
      }
    } else if (cmd.m_aArguments.empty()) {
      iface->ICallMethod0(method);
    } else {
      iface->ICallMethod(method, cmd.m_aArguments);
    }
    // Counts the call as made, whatever the method answered.
    ++calls;
  }
  return calls;
}

