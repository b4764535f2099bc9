#include "ONDJsonParser.h"

bool ONDJsonParser::Parse(const std::string&)
{
    return false;
}
bool ONDJsonParser::DoParse(const std::string&)
{
    return false;
}
int ONDJsonParser::GetMsgId() const
{
    return -1;
}
bool ONDJsonParser::SetRoot(const char*)
{
    return false;
}
bool ONDJsonParser::SetRoot(const char*, const wxString&)
{
    return false;
}
Json::Value ONDJsonParser::GetRoot() const
{
    return *currentRoot;
}
bool ONDJsonParser::GetErrorMessages(std::string& out) const
{
    out.clear();
    return false;
}
