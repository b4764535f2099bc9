/*
 * Gives page script a fixed set of calls into the application. A table of names and argument
 * counts says what may be called, and one dispatcher takes a name with its texts, passes the call
 * to the handler and hands the result back as a variant. Two of the calls pack several texts into
 * one argument, which is unpacked here first. Table and dispatcher must agree: a name that needs
 * the handler is answered only if it has both a table entry and a branch.
 */
#include "MyWebViewDelegate.h"

#include "Desktop.h"

#include <json/json.h>
#include <wx/arrstr.h>
#include <wx/tokenzr.h>

#include <sstream>

namespace qvdesktop {

const char* const MyWebViewDelegate::kObjectName = "nativeApp";
const char* const MyWebViewDelegate::kPlatform = "linux";

const std::vector<NativeMethod>& MyWebViewDelegate::scriptMethods()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. A name ending in an underscore takes one argument, the others take none.
    static const std::vector<NativeMethod> methods = {
        {"pushUndo_", 1},
        {"projectName", 0},
        {"bringToFront", 0},
        {"displayAlert_", 1},
        {"canStoreInDataBase", 0},
        {"canEnablePayments", 0},
        {"canAttachToMail", 0},
        {"platform", 0},
        {"getPredefinedList_", 1},
        {"updateNameInSettings_", 1},
        {"getBackGroundImage_", 1},
        {"displayAlertEnablePayments", 0},
        {"getColorboxAutoTime", 0},
        {"getApplicationLanguage", 0},
        {"validateConditionalRule_", 1},
        {"getThemeType", 0},
        {"useColorbox", 0},
        {"obfuscate_", 1},
        {"getPaymentDisplay", 0},
        {"editCommand_", 1},
        {"restoreNameInSettings_", 1},
        {"updateOptionInSettings_", 1},
        {"keysPressed", 0},
    };
    return methods;
}

namespace {

// A bracketed name ("[email]") without its brackets; names too short to
// carry both brackets give the empty text.
wxString withoutBrackets(const wxString& name)
{
    return name.length() < 2 ? wxString() : name.Mid(1, name.length() - 2);
}

} // namespace

// Reads "old,new" as a rename and a lone name as a removal. "[email],[mail]" sends the bracketed
// names to the settings and "email" and "mail" to updateNameInNewsTmp; "[email]" alone sends an
// empty new name to the first and "-" to the second.
void MyWebViewDelegate::renameInSettings(const wxString& text)
{
    // Nothing names an element: there is nothing to rename or remove.
    if (text.empty()) {
        systemLog("updateNameInSettings: empty rename text ignored");
        return;
    }
    // The '\0' turns off wxSplit's escape character, so a backslash in a name stays an ordinary
    // character.
    const wxArrayString parts = wxSplit(text, ',', '\0');
    if (parts.size() == 2) {
        m_handler->updateNameInSettings(parts[0], parts[1]);
        m_handler->updateNameInNewsTmp(withoutBrackets(parts[0]), withoutBrackets(parts[1]));
        return;
    }
    // Any other number of parts: the first names an element that was removed.
    m_handler->updateNameInSettings(parts[0], wxString());
    m_handler->updateNameInNewsTmp(withoutBrackets(parts[0]), "-");
}

// Reads a JSON array of exactly three texts, such as ["[color]","red","blue"]: the element, its
// old option and the new one. Being JSON, it can carry an option that itself contains a comma.
void MyWebViewDelegate::optionInSettings(const wxString& text)
{
    Json::Value parts;
    Json::CharReaderBuilder builder;
    std::string errors;
    const std::string utf8 = text.utf8_string();
    std::istringstream in(utf8);
    const bool read = Json::parseFromStream(builder, in, &parts, &errors);
    // The order of these tests matters: indexing is meant for arrays, and an index past the end of
    // a non-const value would add a null item. isString() is needed because asString() would also
    // turn a number into a text.
    if (!read || !parts.isArray() || parts.size() != 3 || !parts[0].isString() ||
        !parts[1].isString() || !parts[2].isString()) {
        systemLog("updateOptionInSettings: a text that names no option ignored");
        return;
    }
    m_handler->updateOptionInSettings(wxString::FromUTF8(parts[0].asString()),
                                      wxString::FromUTF8(parts[1].asString()),
                                      wxString::FromUTF8(parts[2].asString()));
}

// Puts the length of the state into the log line, not its content: "pushUndo: editor state of 1200
// characters".
wxString editorStateLogLine(const wxString& what, const wxString& state)
{
    return wxString::Format("%s: editor state of %zu characters", what, state.length());
}

NativeCall MyWebViewDelegate::callNativeMethod(const wxString& name,
                                               const std::vector<wxString>& arguments,
                                               NativeValue& answer)
{
    // Drops what an earlier call may have left. A method without a result leaves monostate here,
    // which the caller can tell from an empty text.
    answer = std::monostate();
    // A missing argument reads as an empty text, so a short list is not indexed past its end.
    auto arg = [&arguments](size_t i) { return i < arguments.size() ? arguments[i] : wxString(); };

    // Answered ahead of the handler check, so the page can learn the platform while no handler is
    // set.
    if (name == "platform") {
        answer = wxString(kPlatform);
        return NativeCall::Answered;
    }
    // The table is checked before the handler, so an unlisted name is reported as unknown even
    // when no handler is set. The last else below catches a listed name that has no branch.
    bool known = false;
    for (const NativeMethod& m : scriptMethods())
        known = known || name == m.name;
    if (!known)
        return NativeCall::UnknownMethod;
    if (!m_handler)
        return NativeCall::Unavailable;
    Handler& h = *m_handler;

    if (name == "pushUndo_") {
        systemLog(editorStateLogLine("pushUndo", arg(0)));
        h.pushUndo(arg(0));
    } else if (name == "projectName") {
        answer = h.projectName();
    } else if (name == "bringToFront") {
        h.bringToFront();
    } else if (name == "displayAlert_") {
        h.displayAlert(arg(0));
    } else if (name == "canStoreInDataBase") {
        answer = h.canStoreInDataBase();
    } else if (name == "canEnablePayments") {
        answer = h.canEnablePayments();
    } else if (name == "canAttachToMail") {
        answer = h.canAttachToMail();
    } else if (name == "getPredefinedList_") {
        h.getPredefinedList(arg(0));
    } else if (name == "updateNameInSettings_") {
        renameInSettings(arg(0));
    } else if (name == "getBackGroundImage_") {
        h.getBackGroundImage(arg(0));
    } else if (name == "displayAlertEnablePayments") {
        h.displayAlertEnablePayments();
    } else if (name == "getColorboxAutoTime") {
        answer = h.getColorboxAutoTime();
    } else if (name == "getApplicationLanguage") {
        answer = h.getApplicationLanguage();
    } else if (name == "validateConditionalRule_") {
        answer = h.validateConditionalRule(arg(0));
    } else if (name == "getThemeType") {
        answer = h.getThemeType();
    } else if (name == "useColorbox") {
        answer = h.useColorbox();
    } else if (name == "obfuscate_") {
        answer = h.obfuscate(arg(0));
    } else if (name == "getPaymentDisplay") {
        answer = h.getPaymentDisplay();
    } else if (name == "editCommand_") {
        h.editCommand(arg(0));
    } else if (name == "restoreNameInSettings_") {
        h.restoreNameInSettings(arg(0));
    } else if (name == "updateOptionInSettings_") {
        optionInSettings(arg(0));
    } else if (name == "keysPressed") {
        answer = h.keysPressed();
    } else {
        return NativeCall::UnknownMethod;
    }
    return NativeCall::Answered;
}

} // namespace qvdesktop
