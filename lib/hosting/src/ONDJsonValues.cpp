/*
 * Looks up a named member and converts it. Both text and int32 start from member, whose shared
 * null fails their type tests, so neither needs a check of its own for a missing name.
 */
#include "ONDJsonValues.h"

#include <cmath>

namespace ondjson {

const Json::Value& member(const Json::Value& object, const char* name)
{
    // Static, because callers receive a reference that must outlive the call.
    static const Json::Value none;
    if (!object.isObject() || !object.isMember(name))
        return none;
    return object[name];
}

wxString text(const Json::Value& object, const char* name)
{
    const Json::Value& value = member(object, name);
    if (!value.isString())
        return wxString();
    return wxString::FromUTF8(value.asString());
}

bool int32(const Json::Value& object, const char* name, int32_t& out)
{
    const Json::Value& value = member(object, name);
    uint64_t bits = 0;
    if (value.isInt64())
        bits = static_cast<uint64_t>(value.asInt64());
    else if (value.isUInt64())
        bits = value.asUInt64();
    else if (value.isDouble() && std::isfinite(value.asDouble()) &&
             std::fabs(value.asDouble()) < 9.2e18)
        bits = static_cast<uint64_t>(static_cast<int64_t>(value.asDouble()));
    else
        return false;
    // Only the low 32 bits count: 4294967295 becomes -1 and 4294967301 becomes 5.
    out = static_cast<int32_t>(static_cast<uint32_t>(bits & 0xffffffffu));
    return true;
}

} // namespace ondjson
