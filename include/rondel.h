// RONDEL, the service template library, as the SNMP translator calls it.
//
// "RONDEL.DLL" serves the service templates of the suite by service id from
// the text file "rondel.tpl" in the suite directory (a shipped default is in
// etc/). iInitSvcTemplate reads the file (0 ready; 1 no file, so no
// templates; -1 a file that does not parse, named with its line in the debug
// output), iGetServiceTemplate hands out a template's instructions and its
// OID base (both the same image: instructions first, the OIDs behind them,
// OID offsets counted from the image's start), iFreeSvcTemplate lets go of
// them. A template handed out is shared by every request of its service;
// callers must not write into it. Unknown services, a `which` other than 1
// and a library that is not ready answer -1.
//
// The file: one section per service, each line one instruction; blank lines
// and lines starting with '#' or ';' are comments.
//
//   [service 7]                       a service id, decimal or 0x hex, without bit 0x4000
//   header  request=get part=4 bindings=2
//   scalar  oid=1.3.6.1.2.1.1.5 type=text data=0 size=64
//   table   oid=1.3.6.1.2.1.2.2.1.10 type=counter data=64 size=4
//   index   type=integer data=0 size=4
//
// A line is a kind (header, scalar, table, previous, index, length, marker,
// walk, bound, endobjects, or a kind number) and words key=value: oid (a
// dotted OID of 16-bit sub-identifiers, stored behind the instructions; its
// offset goes into the OID offset word), key (the OID offset word itself,
// for packed-row fields), type, data, size, x1, x2; for header also request
// (get, getnext, set, walk, walkbounded, walkpacked, walkpackedbounded, trap
// or a number), part and bindings; for walk also row and packed. Field types
// are numbers or names (integer, octets, text, netaddr, mac, integer7,
// oid16, counter, gauge, ticks, unsigned, addrbody, opaqueout, opaque,
// counted, countedtext, oid16cap, oid32, counted20). Numbers are 0..65535.
// The end instruction is added behind the last line; the first line must be
// the header.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/le.h"
#include "platform/win/windef.h"

using SvcTemplateInitFn = int();
using SvcTemplateFreeFn = int();
// (which = 1, service id, instructions out, OID base out)
using GetSvcTemplateFn = int(int which, WORD service, le::Bytes* instrs, le::Bytes* oid_base);

namespace rondel {

inline constexpr const char* kModuleName = "RONDEL.DLL";
inline constexpr const char* kFileName = "rondel.tpl";

// Template images by service id.
using TemplateSet = std::map<WORD, std::vector<BYTE>>;

// Parses the text of a template file. False with "line N: what" in *error.
bool Parse(std::string_view text, TemplateSet* out, std::string* error);

}  // namespace rondel

namespace suite {

// "RONDEL.DLL" with iInitSvcTemplate, iFreeSvcTemplate, iGetServiceTemplate.
void RegisterRondelModule();

}  // namespace suite
