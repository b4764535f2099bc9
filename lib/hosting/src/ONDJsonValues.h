#pragma once
// Type-checked reads of reply and list members: a member of the wrong type
// reads like a missing one instead of throwing.

#include <json/json.h>
#include <wx/string.h>

#include <cstdint>

namespace ondjson {

// The member when the value is an object that has it, else null.
const Json::Value& member(const Json::Value& object, const char* name);
// A string member as text (UTF-8); empty when missing or not a string.
wxString text(const Json::Value& object, const char* name);
// A numeric member cut to 32 bits (sign-extended, as the protocol's ints
// are); false, with out untouched, when missing or not a number.
bool int32(const Json::Value& object, const char* name, int32_t& out);

} // namespace ondjson
