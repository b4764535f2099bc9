#pragma once
// A value the page and the application hand each other, as a test reads it.

#include "NativeChannel.h"

#include <string>

namespace qvplatformtest {

inline std::string describe(const qvdesktop::NativeValue& value)
{
    if (const wxString* text = std::get_if<wxString>(&value))
        return "text:" + text->utf8_string();
    if (const bool* flag = std::get_if<bool>(&value))
        return *flag ? "bool:true" : "bool:false";
    if (const int32_t* number = std::get_if<int32_t>(&value))
        return "int:" + std::to_string(*number);
    return "none";
}

} // namespace qvplatformtest
