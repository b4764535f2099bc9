// Reading the members of a reply: the handlers' typed reads and the error
// list every reply may carry. Plain functions of the reply, kept apart from
// the handlers' work with the client so that they can be checked alone.

#include "ONDRespHandler.h"

#include <cmath>
#include <cstdlib>

std::string ONDRespHandler::WriteCompact(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value) + "\n";
}

std::string ONDRespHandler::MemberText(const Json::Value& object, const char* key)
{
    if (!object.isObject() || !object.isMember(key))
        return std::string();
    const Json::Value& value = object[key];
    if (value.isString())
        return value.asString();
    if (value.isIntegral() || value.isDouble() || value.isBool())
        return value.asString();
    return std::string();
}

int64_t ONDRespHandler::MemberInt(const Json::Value& object, const char* key)
{
    if (!object.isObject() || !object.isMember(key))
        return 0;
    const Json::Value& value = object[key];
    if (value.isInt64())
        return value.asInt64();
    if (value.isUInt64())
        return static_cast<int64_t>(value.asUInt64());
    if (value.isDouble()) {
        // A number past the 64-bit range has no value here: converting it
        // would be undefined, so it reads as a missing one.
        const double number = value.asDouble();
        return std::isfinite(number) && std::fabs(number) < 9.2e18 ? static_cast<int64_t>(number)
                                                                   : 0;
    }
    if (value.isBool())
        return value.asBool() ? 1 : 0;
    if (value.isString())
        return atoll(value.asCString());
    return 0;
}

bool ONDRespHandler::ReadErrors(const Json::Value& response, std::vector<SResponseError>& errors,
                                wxString& text)
{
    if (!response.isObject() || !response.isMember("errors") || !response["errors"].isArray())
        return false;
    std::string lines;
    for (const Json::Value& element : response["errors"]) {
        // An entry that is no object names no error (and reading a member
        // of it would throw).
        if (!element.isObject())
            continue;
        SResponseError error;
        const Json::Value& code = element["error_code"];
        if (code.isInt())
            error.code = code.asInt();
        else
            error.code = atoi(MemberText(element, "error_code").c_str());
        error.severity = static_cast<int32_t>(MemberInt(element, "error_severity"));
        error.description = MemberText(element, "error_description");
        error.descriptionLocale = MemberText(element, "error_description_locale");
        errors.push_back(error);
        lines += std::to_string(error.code) + " - " + error.description + "\n";
    }
    text = wxString::FromUTF8(lines.data(), lines.size());
    return true;
}
