/*
 * Runs the sheet in which a message's code is edited, holding its layout, field list, name and
 * body so that they can be set with or without a view attached. Setters store a value and pass it
 * to the view if there is one; beginSheet shows the stored state again and keeps the caller's
 * handler. Confirming, cancelling and ordering out all pass through finish, which takes the sheet
 * down and hands the result code to the handler still held.
 */
#include "CustomizeMessagesControl.h"

#include "FormSettingsAdapter.h"

#include <wx/intl.h>

#include <utility>

namespace qvsettings {

CustomizeMessagesControl::~CustomizeMessagesControl()
{
    // The sheet's window may outlive this controller.
    if (m_view)
        m_view->detach();
}

void CustomizeMessagesControl::setView(ICustomizeMessagesView* view)
{
    m_view = view;
    if (m_view == nullptr) {
        // The sheet went with its window: nobody is left to answer.
        m_up = false;
        m_onEnd = nullptr;
        return;
    }
    m_view->arrange(m_layout);
    m_view->showFields(m_fields);
}

void CustomizeMessagesControl::showAsEmail(bool asEmail, bool withNote)
{
    m_layout.asEmail = asEmail;
    m_layout.withNote = withNote;
    if (asEmail) {
        m_layout.bodyLabel = _("Email Code:");
        m_layout.heading = _("Edit or paste your code below to customize this template.");
    } else {
        m_layout.bodyLabel = _("HTML Code:");
        m_layout.heading = _("Edit or paste your code below to customize this page.");
    }
    if (m_view)
        m_view->arrange(m_layout);
}

void CustomizeMessagesControl::setName(const wxString& name)
{
    m_name = name;
    m_typedName = name;
    if (m_view)
        m_view->showName(name);
}

void CustomizeMessagesControl::setBody(const wxString& body)
{
    m_body = body;
    if (m_view)
        m_view->showBody(body);
}

// While the sheet is up the view has the current text; afterwards the answer is the copy finish
// took, or the last setName if no view was attached.
wxString CustomizeMessagesControl::getName() const
{
    if (m_up && m_view)
        return m_view->typedName();
    return m_typedName;
}

void CustomizeMessagesControl::fillCombo(const std::vector<wxString>& names)
{
    m_fields = names;
    if (m_view)
        m_view->showFields(m_fields);
}

void CustomizeMessagesControl::beginSheet(EndHandler onEnd)
{
    // A second call while the sheet is up is ignored: its handler is dropped and the first one
    // stays in place.
    if (m_up)
        return;
    m_onEnd = std::move(onEnd);
    m_up = true;
    if (m_view) {
        // The sheet is made anew each time: it shows what this use set up.
        m_view->arrange(m_layout);
        m_view->showFields(m_fields);
        m_view->showName(m_name);
        m_view->showBody(m_body);
        m_view->beginSheet();
    }
}

bool CustomizeMessagesControl::isSheetUp() const
{
    return m_up;
}

void CustomizeMessagesControl::insertField()
{
    if (!m_up || m_view == nullptr || !m_view->codeHasFocus())
        return;
    const int chosen = m_view->chosenField();
    // With two fields, choice 1 inserts the second name in square brackets, while -1 or 2 inserts
    // nothing.
    if (chosen < 0 || static_cast<size_t>(chosen) >= m_fields.size())
        return;
    m_view->insertInCode("[" + m_fields[static_cast<size_t>(chosen)] + "]");
}

void CustomizeMessagesControl::endCustomizeWin()
{
    if (!m_up)
        return;
    // The body is read before finish, so the handler finds the edited text; cancelling skips this
    // step.
    if (m_view)
        m_body = m_view->typedBody();
    finish(SheetReturnDefault);
}

void CustomizeMessagesControl::cancelCustomizeWin()
{
    if (m_up)
        finish(SheetReturnAlternate);
}

void CustomizeMessagesControl::orderOut()
{
    if (!m_up)
        return;
    // Dropping the handler first makes finish take the sheet down without reporting to the caller.
    m_onEnd = nullptr;
    finish(SheetReturnAlternate);
}

void CustomizeMessagesControl::followRename(const FormSettingsChange& change)
{
    if (!m_up || !change.isRename())
        return;
    // Starts from the text as typed so far, so unsaved edits survive the rename.
    wxString body = m_view ? m_view->typedBody() : m_body;
    FormSettingsAdapter::renameInMessage(body, change.oldToken, change.newToken);
    setBody(body);
}

void CustomizeMessagesControl::finish(int returnCode)
{
    // Down first: ending the sheet on the screen reports back here.
    m_up = false;
    if (m_view) {
        // Read before the sheet ends, because getName answers from this copy once m_up is false,
        // also when the handler calls it.
        m_typedName = m_view->typedName();
        m_view->endSheet();
    }
    // Taken out first: the handler may begin the sheet again.
    EndHandler onEnd = std::move(m_onEnd);
    m_onEnd = nullptr;
    if (onEnd)
        onEnd(returnCode);
}

} // namespace qvsettings
