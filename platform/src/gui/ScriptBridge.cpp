#include "ScriptBridge.h"

#include "Desktop.h"
#include "FormSettingsAdapter.h"
#include "MyWebView.h"
#include "ProjectManager.h"
#include "QVUtils.h"

#include <json/json.h>
#include <wx/toplevel.h>
#include <wx/webview.h>

#include <algorithm>
#include <limits>

namespace qvdesktop {

namespace {

// A text on its way to the page: through its UTF-8 form, so that a text
// UTF-8 cannot carry is answered empty (and logged).
wxString ns(const wxString& text)
{
    return fromNative(toNative(text));
}

} // namespace

ScriptBridge::ScriptBridge(ProjectManager& manager, IEditorController& controller)
    : m_manager(manager), m_controller(controller)
{
}

void ScriptBridge::pushUndo(const wxString& state)
{
    m_manager.pushUndo(state);
    // The edited mark and the Undo item follow the step now: the key that
    // made it may be followed at once by the next.
    if (MyWebView* view = m_controller.getWebView())
        view->editStateChanged();
}

wxString ScriptBridge::projectName()
{
    return ns(m_manager.projectName(true));
}

void ScriptBridge::bringToFront()
{
    if (wxWindow* window = m_controller.getMainWindow()) {
        if (auto* frame = dynamic_cast<wxTopLevelWindow*>(window)) {
            if (frame->IsIconized())
                frame->Iconize(false);
        }
        window->Show();
        window->Raise();
    }
    // Keyboard focus only: nothing here may call the page, which waits.
    if (MyWebView* view = m_controller.getWebView())
        view->webView()->SetFocus();
}

void ScriptBridge::displayAlert(const wxString& message)
{
    m_controller.displayAlert(message);
}

bool ScriptBridge::canStoreInDataBase()
{
    return m_manager.formSettingsAdapter()->canStoreInDataBase();
}

bool ScriptBridge::canEnablePayments()
{
    return m_manager.formSettingsAdapter()->canEnablePayments();
}

bool ScriptBridge::canAttachToMail()
{
    return m_manager.formSettingsAdapter()->canAttachToMail();
}

void ScriptBridge::getPredefinedList(const wxString& elementId)
{
    m_controller.getPredefinedList(elementId);
}

void ScriptBridge::updateNameInSettings(const wxString& oldName, const wxString& newName)
{
    m_manager.updateNameInSettings(oldName, newName);
}

void ScriptBridge::restoreNameInSettings(const wxString& name)
{
    m_manager.restoreNameInSettings(name);
}

void ScriptBridge::updateOptionInSettings(const wxString& element, const wxString& oldOption,
                                          const wxString& newOption)
{
    m_manager.updateOptionInSettings(element, oldOption, newOption);
    if (element.empty() || oldOption.empty())
        return;
    // An open Match Fields sheet holds its conditions as texts: the one
    // naming the option follows there as a renamed element does.
    const bool gone = wxString(newOption).Strip(wxString::both).empty();
    m_controller.updateNameInNewsTmp(element + "=" + oldOption,
                                     gone ? m_manager.getLocalizedString(LS_NEVER)
                                          : element + "=" + newOption);
}

void ScriptBridge::updateNameInNewsTmp(const wxString& oldName, const wxString& newName)
{
    m_controller.updateNameInNewsTmp(oldName, newName);
}

void ScriptBridge::getBackGroundImage(const wxString& elementId)
{
    m_controller.getBackGroundImage(elementId);
}

void ScriptBridge::displayAlertEnablePayments()
{
    m_controller.showPaymentsAlert();
}

int32_t ScriptBridge::getColorboxAutoTime()
{
    return m_manager.getColorboxAutotime();
}

wxString ScriptBridge::getApplicationLanguage()
{
    return ns(m_manager.getApplicationLanguage());
}

wxString ScriptBridge::validateConditionalRule(const wxString& rule)
{
    return ns(m_manager.validateConditionalRule(rule));
}

wxString ScriptBridge::getThemeType()
{
    return ns(m_manager.getThemeType(m_manager.GetThemeName()));
}

bool ScriptBridge::useColorbox()
{
    return m_manager.useColorbox();
}

wxString ScriptBridge::obfuscate(const wxString& text)
{
    return ns(m_manager.obfuscateString(text));
}

wxString ScriptBridge::getPaymentDisplay()
{
    const FormSettingsAdapter* settings = m_manager.formSettingsAdapter();
    const PaymentSettings* payment = settings ? settings->getPaymentSettings() : nullptr;
    if (!payment || !payment->is_present)
        return wxString();
    // Written by the JSON writer, so a symbol of any characters stays one
    // text value; the page checks each value again.
    Json::Value out(Json::objectValue);
    out["currency"] = WxStrToStr(payment->shopcurrency.Strip(wxString::both));
    out["symbol"] = WxStrToStr(payment->currencysymbol.Strip(wxString::both));
    out["fixedprice"] = WxStrToStr(payment->fixedprice.Strip(wxString::both));
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    writer["emitUTF8"] = true;
    return ns(StrToWxStr(Json::writeString(writer, out)));
}

void ScriptBridge::editCommand(const wxString& command)
{
    if (MyWebView* view = m_controller.getWebView())
        view->takeEditKey(command);
}

int32_t ScriptBridge::keysPressed()
{
    const MyWebView* view = m_controller.getWebView();
    if (!view)
        return 0;
    return static_cast<int32_t>(
        std::min<unsigned long>(view->keysPressed(), std::numeric_limits<int32_t>::max()));
}

} // namespace qvdesktop
