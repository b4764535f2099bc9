/*
 * Holds the fields of a POST request by name, each with its value as bytes ready to send. Text is
 * trimmed and turned into UTF-8, while a std::string counts as binary and stays as given, so the
 * argument's type picks the treatment.
 */
#include "PostParameters.h"

CPostParameter::CPostParameter() = default;

CPostParameter::CPostParameter(const wxString& parameterName, const wxString& value)
    : name(parameterName)
{
    SetParameterValue(value);
}

CPostParameter::CPostParameter(const wxString& parameterName, const std::string& value)
    : name(parameterName)
{
    SetParameterValue(value);
}

void CPostParameter::SetParameterName(const wxString& parameterName)
{
    name = parameterName;
}

// Only trailing blanks go: " a " is stored as " a". The bytes are made from the trimmed text, so
// both agree.
void CPostParameter::SetParameterValue(const wxString& value)
{
    textValue = value;
    textValue.Trim(true);
    const wxScopedCharBuffer utf8 = textValue.utf8_str();
    bytes.assign(utf8.data(), utf8.length());
    binary = false;
}

void CPostParameter::SetParameterValue(const std::string& value)
{
    // Binary values (a whole JSON request, file data) are sent as given: a
    // trailing blank or line feed may be part of the data.
    bytes = value;
    binary = true;
}

void CPostParameter::SetParameterValue(const CPostParameter& other)
{
    textValue = other.textValue;
    bytes = other.bytes;
    binary = other.binary;
}

CPostParametersList::~CPostParametersList()
{
    Release();
}

// A name occurs once: adding it again replaces the value and its binary mark.
bool CPostParametersList::AddParameter(const CPostParameter& field)
{
    auto it = m_fields.find(field.name);
    if (it != m_fields.end())
        it->second.SetParameterValue(field);
    else
        m_fields.emplace(field.name, field);
    return true;
}

bool CPostParametersList::AddParameter(const wxString& parameterName, const std::string& value)
{
    return AddParameter(CPostParameter(parameterName, value));
}

void CPostParametersList::Release()
{
    m_fields.clear();
}

// The pointer belongs to the list and is invalid after Release.
const CPostParameter* CPostParametersList::Find(const wxString& parameterName) const
{
    auto it = m_fields.find(parameterName);
    return it == m_fields.end() ? nullptr : &it->second;
}
