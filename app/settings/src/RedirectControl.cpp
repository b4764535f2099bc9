/*
 * Decides what the redirect page shows and what is stored for it: a message, another address or a
 * custom page. loadSettings() copies the stored settings into the view, the radio buttons switch
 * between the three through showOption(), and apply() reads the view back and stores it. The view
 * and the manager may each be absent, and the public actions then do nothing. The view has to be
 * set before loadSettings(), since setting it does not fill it.
 */
#include "RedirectControl.h"

#include "ProjectManager.h"

namespace qvsettings {

namespace {

// A stored type the panel does not know shows, and is stored again, as the
// confirmation message.
std::int32_t knownType(std::int32_t type)
{
    if (type == RedirectSettings::GOTO_PAGE || type == RedirectSettings::CONFIRM_PAGE)
        return type;
    return RedirectSettings::INLINE_MESSAGE;
}

// Fills a gap for display: an empty stored text is replaced, any other is shown as it is, even if
// it is only spaces.
wxString orFallback(const wxString& text, const wxString& fallback)
{
    return text.empty() ? fallback : text;
}

} // namespace

// The panel may live on after its controller; detaching stops its buttons from calling a deleted
// object.
RedirectControl::~RedirectControl()
{
    if (m_view)
        m_view->detach();
}

// Only keeps the pointer, which is not owned. The panel passes null when it is destroyed.
void RedirectControl::setView(IRedirectPanelView* view)
{
    m_view = view;
}

void RedirectControl::setWebView(IEditorForm* page)
{
    m_page = page;
}

// Remembers both pointers even when there is no view yet, so that apply() and updateData() can use
// them later.
void RedirectControl::loadSettings(ProjectManager* manager, IPanelHost* host)
{
    m_manager = manager;
    m_host = host;
    if (!m_manager || !m_view)
        return;
    const RedirectSettings* redirect = m_manager->formSettingsAdapter()->getRedirectSettings();
    if (!redirect)
        return;

    // False leaves the field list and its Insert button as they are; only a change made by the
    // user sets them.
    showOption(knownType(redirect->type), false);
    m_view->setText(RedirectText::GotoPage,
                    orFallback(redirect->gotopage, getDefaultMessageText(DM_REDIRECT_ADDRESS)));
    // The fallback becomes ordinary text in the control, so a later apply() stores it: an empty
    // confirmpage comes back as "<body></body>".
    m_view->setText(RedirectText::CustomHtml, orFallback(redirect->confirmpage, "<body></body>"));
    m_view->setText(
        RedirectText::ConfirmMessage,
        orFallback(redirect->inline_message, m_manager->getLocalizedString(LS_INLINE_THANKS)));
}

// Makes exactly one of the three inputs usable. For CONFIRM_PAGE the address is disabled, the
// message is read-only, the HTML is editable and, if asked for, the field list is enabled. Callers
// check m_view first.
void RedirectControl::showOption(std::int32_t type, bool withFieldsPopUp)
{
    m_view->setOption(type);
    m_view->setGotoPageEnabled(type == RedirectSettings::GOTO_PAGE);
    m_view->setTextEditable(RedirectText::ConfirmMessage, type == RedirectSettings::INLINE_MESSAGE);
    m_view->setTextEditable(RedirectText::CustomHtml, type == RedirectSettings::CONFIRM_PAGE);
    if (withFieldsPopUp)
        m_view->setFieldsEnabled(type != RedirectSettings::GOTO_PAGE);
}

// Reloads everything whatever has changed, so texts in the panel that were not applied are
// overwritten.
void RedirectControl::followStoredSettings(const FormSettingsChange& /*change*/)
{
    loadSettings(m_manager, m_host);
}

// Collects all three texts, not only that of the chosen option, so switching options loses none of
// them. Without a view the caller gets a default-constructed object, not null.
std::unique_ptr<RedirectSettings> RedirectControl::dataFromInterface()
{
    auto redirect = std::make_unique<RedirectSettings>();
    if (!m_view)
        return redirect;
    redirect->type = knownType(m_view->option());
    redirect->gotopage = m_view->text(RedirectText::GotoPage);
    redirect->confirmpage = m_view->text(RedirectText::CustomHtml);
    redirect->inline_message = m_view->text(RedirectText::ConfirmMessage);
    return redirect;
}

void RedirectControl::apply()
{
    if (!m_manager || !m_view)
        return;
    std::unique_ptr<RedirectSettings> redirect = dataFromInterface();
    // The object is deleted when this method returns, so the pointer is good only for the length
    // of the call.
    m_manager->formSettingsAdapter()->setRedirectSettings(redirect.get());
}

std::vector<wxString> RedirectControl::fieldNames(const wxString& pageAnswer)
{
    return formFieldNames(pageAnswer);
}

void RedirectControl::updateData()
{
    if (!m_view)
        return;
    // Emptied first, so that without a page no names from an earlier one remain.
    m_view->setFieldNames({});
    if (!m_page)
        return;
    // Without a host, payments count as not active.
    const bool withPayments = m_host && m_host->isPaymentActive();
    m_view->setFieldNames(fieldNames(m_page->getElementsForm(withPayments)));
}

void RedirectControl::enableConfirmMessage()
{
    if (!m_view)
        return;
    // Forgets the text last typed in, which may be about to become read-only. The other two
    // options do the same.
    m_view->endEditing();
    showOption(RedirectSettings::INLINE_MESSAGE, true);
}

void RedirectControl::enableRedirectPage()
{
    if (!m_view)
        return;
    m_view->endEditing();
    showOption(RedirectSettings::GOTO_PAGE, true);
}

void RedirectControl::enableCustomConfirmPage()
{
    if (!m_view)
        return;
    m_view->endEditing();
    showOption(RedirectSettings::CONFIRM_PAGE, true);
}

// Mirrors the rule in showOption() for one text. It uses m_view unchecked, so the caller has to
// make sure there is one.
bool RedirectControl::editable(RedirectText which) const
{
    const std::int32_t type = knownType(m_view->option());
    switch (which) {
    case RedirectText::GotoPage:
        return type == RedirectSettings::GOTO_PAGE;
    case RedirectText::ConfirmMessage:
        return type == RedirectSettings::INLINE_MESSAGE;
    case RedirectText::CustomHtml:
        return type == RedirectSettings::CONFIRM_PAGE;
    case RedirectText::None:
        break;
    }
    return false;
}

void RedirectControl::insertFieldsFromCombo()
{
    if (!m_view)
        return;
    const RedirectText target = m_view->focusedText();
    const wxString name = m_view->chosenFieldName();
    // A read-only text takes nothing, whatever has the keyboard.
    if (target == RedirectText::None || name.empty() || !editable(target))
        return;
    // Replaces the selected text, if any: the field name email goes in as [email].
    m_view->replaceSelection(target, "[" + name + "]");
}

// Resets the text of the chosen option only and leaves the other two. Nothing is stored until
// apply().
void RedirectControl::restoreDefaultValue()
{
    if (!m_view || !m_manager)
        return;
    const FormSettingsAdapter* settings = m_manager->formSettingsAdapter();
    switch (knownType(m_view->option())) {
    case RedirectSettings::INLINE_MESSAGE:
        m_view->setText(RedirectText::ConfirmMessage,
                        settings->getDefaultCustomizeValue(DM_INLINE_MESSAGE));
        break;
    case RedirectSettings::GOTO_PAGE:
        m_view->setText(RedirectText::GotoPage,
                        settings->getDefaultCustomizeValue(DM_REDIRECT_ADDRESS));
        break;
    // Stands for CONFIRM_PAGE: knownType() gives only three values and the other two have cases
    // above.
    default:
        m_view->setText(RedirectText::CustomHtml,
                        settings->getDefaultCustomizeValue(DM_CONFIRMATION_PAGE));
        break;
    }
}

} // namespace qvsettings
