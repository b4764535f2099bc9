#pragma once
// The form fields of an HTTP POST job, kept by field name in ascending name
// order (the order in which the request body is built). A field made from
// text is sent as the UTF-8 form of the text without its trailing white
// space; a field made from bytes is sent exactly as given.

#include <wx/string.h>

#include <map>
#include <string>

class CPostParameter {
public:
    CPostParameter();
    CPostParameter(const wxString& name, const wxString& value);
    CPostParameter(const wxString& name, const std::string& value);
    CPostParameter(const CPostParameter& other) = default;
    CPostParameter& operator=(const CPostParameter& other) = default;

    void SetParameterName(const wxString& parameterName);
    // A text value: trailing white space removed, sent as UTF-8.
    void SetParameterValue(const wxString& value);
    // A binary value, kept byte for byte.
    void SetParameterValue(const std::string& value);
    // Takes the value of other; the name stays.
    void SetParameterValue(const CPostParameter& other);

    wxString name;
    wxString textValue; // empty for a binary field
    std::string bytes;  // what is sent
    bool binary = false;
};

class CPostParametersList {
public:
    typedef std::map<wxString, CPostParameter> Map;
    typedef Map::const_iterator const_iterator;

    CPostParametersList() = default;
    CPostParametersList(const CPostParametersList& other) = default;
    CPostParametersList& operator=(const CPostParametersList& other) = default;
    ~CPostParametersList();

    // Adds the field, or replaces the value of the field of that name.
    // Always true.
    bool AddParameter(const CPostParameter& field);
    // Adds a binary field.
    bool AddParameter(const wxString& name, const std::string& bytes);
    // Removes every field.
    void Release();

    // The field of that name, or null.
    const CPostParameter* Find(const wxString& name) const;
    size_t size() const { return m_fields.size(); }
    bool empty() const { return m_fields.empty(); }
    const_iterator begin() const { return m_fields.begin(); }
    const_iterator end() const { return m_fields.end(); }

private:
    Map m_fields;
};
