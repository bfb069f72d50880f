// LEXBANK, the enumeration texts ("LEXBANK.DLL"): the texts a program shows
// for the slots and ports of one type of device. A table is chosen by an
// 80-byte option-table descriptor (16-bit words, little-endian, zero after
// the last: a switch's sysObjectID; a hub's chassis type as SETKAV's hub
// job makes it, include/setkav.h) and a table id;
// etc/lexbank.ini (copied into the suite directory) holds one section per
// type and id, "[<oid>:<id>]", with the keys "Slot" and "Port": a text in
// which "%u" stands for the number. A loaded table is a tracked global
// block (layout below), freed with vFreeOptionTable. One thread only.
#pragma once

#include <cstddef>
#include <string>

#include "platform/win/le.h"
#include "platform/win/windef.h"

constexpr const char* kLexbankModule = "LEXBANK.DLL";
constexpr const char* kLexbankFile = "lexbank.ini";
constexpr std::size_t LB_DESCRIPTOR_SIZE = 80;

// Text classes of a table.
constexpr int LB_CLASS_PORT = 1;
constexpr int LB_CLASS_SLOT = 2;

// Entry 2: the table of the descriptor and id into *table; a null handle
// when the file has no section for them (or no memory).
void vLoadOptionTable(const BYTE* descriptor, WORD id, HGLOBAL* table);
// Entry 3: appends the text of `value` in the class (LB_CLASS_SLOT,
// LB_CLASS_PORT) of the table to the NUL-terminated text in `out`, with a
// blank before it when the text is not empty, cut to size - 1 characters
// and a NUL. `style` (2) and `reserved` (0) are the caller's. Nothing
// changes for a null table, an unknown class or a null buffer.
void vFormatOptionText(HGLOBAL table, int cls, int style, unsigned value, int reserved, int size, char* out);
// Entry 5: frees a table (a null handle is ignored).
void vFreeOptionTable(HGLOBAL table);

using LoadOptionTableFn = void(const BYTE*, WORD, HGLOBAL*);
using FreeOptionTableFn = void(HGLOBAL);
using FormatOptionTextFn = void(HGLOBAL, int, int, unsigned, int, int, char*);

namespace lexbank {

// A loaded table.
namespace table {
inline constexpr le::Field descriptor{0, LB_DESCRIPTOR_SIZE};
inline constexpr le::Field wId{80, 2};
inline constexpr le::Field szSlot{82, 60};
inline constexpr le::Field szPort{142, 60};
inline constexpr std::size_t kSize = 202;
static_assert(szPort.end() == kSize);
}  // namespace table

// The descriptor's OID as dotted text ("" when it holds none).
std::string DescriptorOid(const BYTE* descriptor);
// Writes an OID as a descriptor; false, with a descriptor that names no
// type, for one it cannot hold whole (a sub-identifier above 0xFFFF, a 0
// after the first two, more than 40 of them).
bool OidToDescriptor(const std::uint32_t* ids, std::size_t count, BYTE* descriptor);
// The text of a number of the class (its "%u" replaced); false for a null
// table or an unknown class.
bool OptionText(HGLOBAL table, int cls, unsigned value, std::string* out);

// Registers "LEXBANK.DLL" (suite::RegisterBuiltinModules calls this).
void RegisterLexbankModule();

}  // namespace lexbank
