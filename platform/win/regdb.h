// The class registration table: keys under HKEY_CLASSES_ROOT, and the
// classes that can be created by class id.
//
// A tree of keys, each with a name (matched without regard to case), a
// default text value and subkeys, held in memory for the life of the
// process. The modules built into the program fill it at start-up
// (RegisterOleClass writes the usual keys of a class: the ProgID key whose
// default value is the class's name, its CLSID subkey, and CLSID\{...} with
// its ProgID and MiscStatus), and each such class brings the function that
// makes its objects. Nothing is ever loaded from disk by a name: a class
// id that no built-in module registered cannot be created, whatever the
// keys say, and removing a class's CLSID key (RegDeleteKey, as a test does)
// makes it uncreatable too. Subkeys enumerate in name order (ignoring case).
// Results are the platform's error codes (ERROR_SUCCESS = 0). One thread.
#pragma once

#include <string>
#include <string_view>

#include "platform/win/oleidl.h"
#include "platform/win/windef.h"

using HKEY = Handle16<struct HkeyKind>;
inline constexpr HKEY HKEY_CLASSES_ROOT{1};

constexpr LONG ERROR_SUCCESS = 0;
constexpr LONG ERROR_BADDB = 1;
constexpr LONG ERROR_BADKEY = 2;  // no such key
constexpr LONG ERROR_CANTOPEN = 3;
constexpr LONG ERROR_CANTREAD = 4;
constexpr LONG ERROR_CANTWRITE = 5;
constexpr LONG ERROR_OUTOFMEMORY = 6;
constexpr LONG ERROR_INVALID_PARAMETER = 7;
constexpr LONG ERROR_ACCESS_DENIED = 8;  // the root cannot be deleted
constexpr LONG ERROR_MORE_DATA = 234;      // the buffer is too small
constexpr LONG ERROR_NO_MORE_ITEMS = 259;  // the enumeration is at its end

constexpr DWORD REG_SZ = 1;

// Opens subkey (a path with "\" between names; null or "" the key itself)
// of an open key. ERROR_BADKEY when there is no such key.
LONG RegOpenKey(HKEY key, const char* subkey, HKEY* out);
// The same, making the keys on the way when they are missing.
LONG RegCreateKey(HKEY key, const char* subkey, HKEY* out);
LONG RegCloseKey(HKEY key);
// The name of the index-th subkey (from 0) into name (at most size - 1
// characters and a NUL); ERROR_NO_MORE_ITEMS past the last, ERROR_MORE_DATA
// when the name does not fit (nothing copied).
LONG RegEnumKey(HKEY key, DWORD index, char* name, DWORD size);
// The default value of subkey (null: the key itself) into value; *size is
// the buffer's size in bytes and becomes the bytes of the value with its
// NUL. A key without a value reads as "". ERROR_MORE_DATA when it does not
// fit (nothing copied, *size the size needed); value null: only the size.
LONG RegQueryValue(HKEY key, const char* subkey, char* value, LONG* size);
// Sets the default value of subkey (made when missing). type must be REG_SZ.
LONG RegSetValue(HKEY key, const char* subkey, DWORD type, const char* value, DWORD size);
// Removes subkey and everything under it; open handles to it read nothing
// from then on.
LONG RegDeleteKey(HKEY key, const char* subkey);

// The class id in the ProgID's CLSID subkey; CO_E_CLASSSTRING when there is
// no such ProgID or its class id does not parse.
HRESULT CLSIDFromProgID(const char* prog_id, CLSID* out);
// The miscellaneous status of a class for an aspect: the decimal value of
// the key "MiscStatus\<aspect>" under "CLSID\{...}" when there, else that of
// "MiscStatus" itself, else 0.
// REGDB_E_CLASSNOTREG (and 0) when the class has no CLSID key.
HRESULT OleRegGetMiscStatus(REFCLSID clsid, DWORD aspect, DWORD* out);
// A new object of a registered built-in class, asked for interface iid.
// CO_E_NOTINITIALIZED before OleInitialize, REGDB_E_CLASSNOTREG for a class
// no built-in module registered (or whose CLSID key was removed),
// CLASS_E_NOAGGREGATION with an outer object.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** out);

namespace win {

// Makes a new object of a class and answers it as iid (the object's own
// QueryInterface result; the object goes when that fails).
using CreateObjectFn = HRESULT (*)(REFIID iid, void** out);

struct OleClassInfo {
  CLSID clsid;
  std::string prog_id;  // "Vendor.Thing.1"
  std::string name;     // the ProgID's and the CLSID key's default value
  DWORD misc_status = 0;
  CreateObjectFn create = nullptr;
};

// Writes the class's keys and keeps its create function. Registering a
// class id again replaces both.
void RegisterOleClass(const OleClassInfo& info);
// Removes the class's keys and its create function; false when unknown.
bool UnregisterOleClass(REFCLSID clsid);
// Empties the whole table (tests start from nothing).
void ClearRegistrationTable();
// Open key handles (tests check that none leak).
std::size_t OpenKeyCount();

}  // namespace win
