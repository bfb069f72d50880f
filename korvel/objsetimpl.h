// What the two halves of the object-set module share: string loading, the
// selection of a definition section, and the item look-up. Internal to
// objset.cpp and objsetdec.cpp; the program calls objset.h.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/windef.h"

namespace objset {

// The string of `id` from the program's string table; nullopt when missing
// or empty.
std::optional<std::string> LoadText(UINT id);

// How a key "type:version" of a set section matches an agent: kSet takes
// "*" for either part; kKey (the keys read through bGetSetKey) only for the
// version.
enum class KeyRule { kSet, kKey };

// The definition section that the first matching key of `setSection` names
// (its value, at most 79 characters); empty when no key matches.
std::string SelectDefinition(const std::string& path, const std::string& setSection, std::string_view type,
                             std::string_view version, KeyRule rule);

// The object name of the first item labelled `label`; nullopt when none or
// the set does not lock.
std::optional<std::string> ItemObject(HGLOBAL set, std::string_view label);

}  // namespace objset
