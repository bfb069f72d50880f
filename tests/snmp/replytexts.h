// The display texts of a reply block that VARHOP built, binding after
// binding (each row's objects in turn), for tests that compare what a walk
// or a get brought back. Header-only.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "include/varhop.h"
#include "platform/win/memory.h"
#include "snmp/xltrreq.h"

namespace xltrtest {

inline std::vector<std::string> ReplyTexts(HGLOBAL block) {
  std::vector<std::string> texts;
  win::GlobalLockGuard b(block);
  EXPECT_TRUE(b);
  if (!b) return texts;
  win::GlobalLockGuard d(HGLOBAL{le::rd16(b.data(), xltrreq::hVarDesc.offset)});
  WORD index = 0, len = 0;
  const BYTE* value = nullptr;
  BYTE type = 0;
  while (iNextVarBind(b.data(), d.data(), &index, &value, &type, &len, nullptr, nullptr) == VH_OK) {
    const BYTE* info = nullptr;
    if (iGetObjectInfo(d.data(), static_cast<WORD>((index - 1) % le::get(d.data(), vardesc::wObjectCount)), &info) !=
        VH_OK)
      break;
    texts.push_back(varhop::ValueText(info, type, len, value));
  }
  return texts;
}

}  // namespace xltrtest
