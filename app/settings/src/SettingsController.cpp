// The settings window's loading, its panels and toolbar, refreshing, key
// status and closing. Its sheets are in SettingsControllerSheets.cpp.

#include "SettingsController.h"

#include "LocalizationManager.h"
#include "ProjectManager.h"

#include <wx/intl.h>

#include <iterator>
#include <utility>

namespace qvsettings {

namespace {

// The order in which every panel hands its values back, and the order in which
// every panel loads again; the mailing-list panel comes before the form
// publishing panel there, so that the General panel is the last to load.
constexpr PanelSlot kApplyOrder[] = {
    PanelSlot::Email,        PanelSlot::Data,    PanelSlot::Redirect, PanelSlot::FormPublishing,
    PanelSlot::MailingLists, PanelSlot::Payment, PanelSlot::General,
};
constexpr PanelSlot kLoadOrder[] = {
    PanelSlot::Email,   PanelSlot::Data,           PanelSlot::Redirect, PanelSlot::MailingLists,
    PanelSlot::Payment, PanelSlot::FormPublishing, PanelSlot::General,
};

} // namespace

SettingsController::SettingsController(ProjectManager& manager, IEditorForm* page,
                                       ISettingsApplication& app, ViewFactory makeView,
                                       std::unique_ptr<ISettingsPanels> panels)
    : m_manager(manager), m_page(page), m_app(app), m_makeView(std::move(makeView)),
      m_panels(std::move(panels))
{
    if (!m_panels) {
        auto own = std::make_unique<SettingsPanelSet>();
        m_panelSet = own.get();
        m_panels = std::move(own);
    }
}

SettingsController::~SettingsController()
{
    if (m_view)
        m_view->controlDestroyed();
}

wxString SettingsController::text(int code)
{
    return m_manager.getLocalizedString(static_cast<LocalizationStringsCodes>(code));
}

// ---------------------------------------------------------------------------
// Loading

void SettingsController::showWindow()
{
    if (!m_loaded) {
        m_loaded = true;
        // The panels' views are made with the window, so they exist when the
        // panels first show their settings.
        m_view = m_makeView ? m_makeView(*this) : nullptr;
        windowDidLoad();
    }
    m_windowUp = true;
    if (m_view)
        m_view->showWindow();
}

void SettingsController::windowDidLoad()
{
    m_panels->setSettingsController(this);
    for (PanelSlot slot : kLoadOrder) {
        if (SettingsPanel* panel = m_panels->panel(slot))
            panel->loadSettings(&m_manager, this);
    }
    m_panels->setWebView(m_page);
    setGeneralToolBarItem();
    generalSettings();
}

void SettingsController::setGeneralToolBarItem()
{
    if (m_view)
        m_view->selectToolbarItem(PanelId::General);
    setTitle(LS_PANEL_GENERAL);
}

void SettingsController::viewDestroyed()
{
    // The window goes with the application; it is not made again.
    m_view = nullptr;
}

void SettingsController::hideSettingsWindow()
{
    applyAll();
    m_windowUp = false;
    if (m_view)
        m_view->orderOut();
    // A panel that loads again as it is put away may choose its own view;
    // the window opens again on the panel it was closed on.
    const wxString title = m_view ? m_view->title() : wxString();
    const std::optional<PanelId> shown = m_activeView;
    for (PanelSlot slot : kLoadOrder) {
        if (SettingsPanel* panel = m_panels->panel(slot))
            panel->windowClosed();
    }
    if (m_activeView != shown)
        showPanelTitled(title);
    resumeWaitingAction();
}

namespace {

// The exports and the publish that can wait for the window: the request that
// resumes each, and how the person knows it.
struct WaitingAction {
    int action;
    void (*request)(ProjectManager& manager);
    const char* what;
    const char* menu;
};
const WaitingAction kWaitingActions[] = {
    {AfterSaveManualExport, [](ProjectManager& manager) { manager.manualExport(); },
     "The export for your own server", "File > Export > Manual Server Setup..."},
    {AfterSaveManualIFrameExport, [](ProjectManager& manager) { manager.manualIFrameExport(); },
     "The iFrame export", "File > Export > iFrame Export..."},
    {AfterSaveAutomatedExport, [](ProjectManager& manager) { manager.automatedExport(); },
     "The automated export", "File > Export > Automated Export..."},
    {AfterSavePublish, [](ProjectManager& manager) { manager.zentrapublish(); },
     "The publish to Zentra", "File > Publish to Zentra..."},
};

const WaitingAction* waitingAction(int action)
{
    for (const WaitingAction& waiting : kWaitingActions) {
        if (waiting.action == action)
            return &waiting;
    }
    return nullptr;
}

} // namespace

void SettingsController::resumeWaitingAction()
{
    const WaitingAction* waiting = waitingAction(m_closeAction);
    resetFlagsAndAction();
    if (waiting == nullptr)
        return;
    // Still the command the person started from the notice: what it asks
    // next (the save panel, the notice again, the export's folder, the
    // publish window) is for this project.
    m_app.commandStep([this, waiting]() {
        // The request checks the save's outcome itself: a form still unsaved
        // gets its save question again; settings still wanting get the
        // notice again, telling what is wanting now.
        m_manager.saveProject(AfterSaveNothing);
        waiting->request(m_manager);
    });
}

void SettingsController::tellWaitingActionDropped(int action)
{
    const WaitingAction* waiting = waitingAction(action);
    if (waiting == nullptr)
        return;
    const wxString what = wxGetTranslation(waiting->what);
    const wxString menu = wxGetTranslation(waiting->menu);
    m_app.displayAlert(
        m_waitingProject.empty()
            ? wxString::Format(_("%s you asked for in the settings window was not done: the form "
                                 "it was for was replaced before the settings window was closed. "
                                 "Once the form is open with the settings you want, choose %s "
                                 "again."),
                               what, menu)
            : wxString::Format(_("%s you asked for in the settings window was not done: \"%s\", "
                                 "the project it was for, was closed or taken back to its saved "
                                 "state before the settings window was closed. Once that project "
                                 "is open with the settings you want, choose %s again."),
                               what, m_waitingProject, menu));
}

// ---------------------------------------------------------------------------
// Panels and the toolbar

void SettingsController::setTitle(int code)
{
    if (m_view)
        m_view->setTitle(text(code));
}

void SettingsController::attachView(std::optional<PanelId> view)
{
    m_activeView = view;
    if (m_view)
        m_view->attachPanel(view);
}

void SettingsController::showPanel(int title, PanelId view)
{
    setTitle(title);
    attachView(view);
}

wxString SettingsController::panelTitle(PanelId panel)
{
    switch (panel) {
    case PanelId::General:
        return text(LS_PANEL_GENERAL);
    case PanelId::NotificationEmail:
        return text(LS_PANEL_NOTIFICATION);
    case PanelId::ConfirmEmail:
        return text(LS_PANEL_CONFIRM);
    case PanelId::SavingData:
        return text(LS_PANEL_SAVING_DATA);
    case PanelId::ConfirmOptions:
        return text(LS_PANEL_CONFIRM_OPTIONS);
    case PanelId::FormPublishing:
    case PanelId::FormPublishingLoggedIn:
        return text(LS_PANEL_PUBLISHING);
    case PanelId::MailingLists:
    case PanelId::MailingListsLoggedIn:
        return text(LS_PANEL_MAILING_LISTS);
    case PanelId::Payment:
        return text(LS_PANEL_PAYMENT);
    }
    return wxString();
}

void SettingsController::generalSettings()
{
    showPanel(LS_PANEL_GENERAL, PanelId::General);
}

void SettingsController::emailSettings()
{
    showPanel(LS_PANEL_NOTIFICATION, PanelId::NotificationEmail);
}

void SettingsController::autoresponseSettings()
{
    showPanel(LS_PANEL_CONFIRM, PanelId::ConfirmEmail);
}

void SettingsController::dataSettings()
{
    showPanel(LS_PANEL_SAVING_DATA, PanelId::SavingData);
}

void SettingsController::redirectSettings()
{
    // The form's fields may have changed since the panel last read them.
    m_panels->updateRedirectData();
    showPanel(LS_PANEL_CONFIRM_OPTIONS, PanelId::ConfirmOptions);
}

void SettingsController::formPublishingSettings()
{
    reloadFormPublishingView();
}

void SettingsController::newsletterSettings()
{
    reloadNewsLetterView();
}

void SettingsController::paymentSettings()
{
    showPanel(LS_PANEL_PAYMENT, PanelId::Payment);
}

void SettingsController::toolbarAction(PanelId item)
{
    switch (item) {
    case PanelId::General:
        generalSettings();
        break;
    case PanelId::NotificationEmail:
        emailSettings();
        break;
    case PanelId::ConfirmEmail:
        autoresponseSettings();
        break;
    case PanelId::SavingData:
        dataSettings();
        break;
    case PanelId::ConfirmOptions:
        redirectSettings();
        break;
    case PanelId::FormPublishing:
    case PanelId::FormPublishingLoggedIn:
        formPublishingSettings();
        break;
    case PanelId::MailingLists:
    case PanelId::MailingListsLoggedIn:
        newsletterSettings();
        break;
    case PanelId::Payment:
        paymentSettings();
        break;
    }
}

void SettingsController::showNeighbourPanel(int step)
{
    // Both views of a panel are its one toolbar item.
    std::optional<PanelId> shown = m_activeView;
    if (shown == PanelId::FormPublishingLoggedIn)
        shown = PanelId::FormPublishing;
    else if (shown == PanelId::MailingListsLoggedIn)
        shown = PanelId::MailingLists;
    const int count = static_cast<int>(std::size(kToolbarOrder));
    int at = 0;
    for (int i = 0; i < count; ++i) {
        if (kToolbarOrder[i] == shown)
            at = i;
    }
    const PanelId next = kToolbarOrder[((at + step) % count + count) % count];
    toolbarAction(next);
    if (m_view)
        m_view->selectToolbarItem(next);
}

void SettingsController::showEmailNoticesPanel()
{
    emailSettings();
    if (m_view)
        m_view->selectToolbarItem(PanelId::NotificationEmail);
}

void SettingsController::showAutoresponsePanel()
{
    autoresponseSettings();
    if (m_view)
        m_view->selectToolbarItem(PanelId::ConfirmEmail);
}

void SettingsController::showPaymentsPanel()
{
    paymentSettings();
    if (m_view)
        m_view->selectToolbarItem(PanelId::Payment);
}

// The form publishing panel chooses its view when it loads; the window only
// shows the one chosen last.
void SettingsController::reloadFormPublishingView()
{
    setTitle(m_lastformPublishingView == PanelId::FormPublishingLoggedIn ? LS_PUBLISHING_LOGGED_IN
                                                                         : LS_PANEL_PUBLISHING);
    attachView(m_lastformPublishingView);
}

void SettingsController::showLoggedInPanel()
{
    m_lastformPublishingView = PanelId::FormPublishingLoggedIn;
    showPanel(LS_PUBLISHING_LOGGED_IN, PanelId::FormPublishingLoggedIn);
}

void SettingsController::showLoggInPanel()
{
    m_lastformPublishingView = PanelId::FormPublishing;
    reloadFormPublishingView();
}

void SettingsController::reloadNewsLetterView()
{
    if (m_lastNewsLetterView == PanelId::MailingListsLoggedIn) {
        showPanel(LS_PANEL_LIST_CONFIG, PanelId::MailingListsLoggedIn);
        return;
    }
    // The log-in view until the panel has signed in.
    m_lastNewsLetterView = PanelId::MailingLists;
    showPanel(LS_PANEL_MAILING_LISTS, PanelId::MailingLists);
}

void SettingsController::showNewsLetterLoggedInPanel()
{
    m_lastNewsLetterView = PanelId::MailingListsLoggedIn;
    showPanel(LS_LIST_CONFIG_TITLE, PanelId::MailingListsLoggedIn);
}

void SettingsController::showNewsLetterLoggInPanel()
{
    m_lastNewsLetterView = PanelId::MailingLists;
    reloadNewsLetterView();
}

// ---------------------------------------------------------------------------
// Opening for an export problem

void SettingsController::setFlagsAndAction(int flags, int action)
{
    m_iflags = flags;
    m_closeAction = action;
    m_waitingProject = m_manager.projectPath().AfterLast('/');
}

void SettingsController::resetFlagsAndAction()
{
    m_closeAction = 0;
    m_iflags = 0;
}

void SettingsController::updatedSelectedView()
{
    struct Route {
        int bits;
        void (SettingsController::*action)();
        PanelId item;
    };
    static const Route kRoutes[] = {
        {0x1, &SettingsController::formPublishingSettings, PanelId::FormPublishing},
        {0x2 | 0x40, &SettingsController::emailSettings, PanelId::NotificationEmail},
        {0x4, &SettingsController::autoresponseSettings, PanelId::ConfirmEmail},
        {0x8 | 0x10 | 0x20, &SettingsController::dataSettings, PanelId::SavingData},
        {FSCHECK_INVOICE_WITHOUT_EMAIL, &SettingsController::autoresponseSettings,
         PanelId::ConfirmEmail},
        {FSCHECK_PAYPAL_INCOMPLETE | FSCHECK_AUTHORIZENET_INCOMPLETE |
             FSCHECK_TWOCHECKOUT_INCOMPLETE | FSCHECK_NO_GATEWAY,
         &SettingsController::paymentSettings, PanelId::Payment},
        {FSCHECK_LIST_WITHOUT_KEY | FSCHECK_LIST_RULE_NOT_HOLDING,
         &SettingsController::newsletterSettings, PanelId::MailingLists},
    };
    for (const Route& route : kRoutes) {
        if ((m_iflags & route.bits) == 0)
            continue;
        (this->*route.action)();
        if (m_view)
            m_view->selectToolbarItem(route.item);
        return;
    }
}

// ---------------------------------------------------------------------------
// Refreshing

void SettingsController::applyAll()
{
    applyPanels(&SettingsPanel::apply);
}

void SettingsController::applyAllWhileEditing()
{
    applyPanels(&SettingsPanel::applyWhileEditing);
}

void SettingsController::applyPanels(void (SettingsPanel::*how)())
{
    // The panels show the project before the one being loaded; the load
    // refreshes them when it is done.
    if (m_manager.isLoadingProject())
        return;
    const ApplyingScope applying(m_applying);
    for (PanelSlot slot : kApplyOrder) {
        if (SettingsPanel* panel = m_panels->panel(slot))
            (panel->*how)();
    }
}

void SettingsController::takeShownValues()
{
    if (m_windowUp)
        applyAll();
}

namespace {

// The panels whose values may be left out, and where the person finds them
// again.
struct UnkeptHolder {
    PanelSlot slot;
    PanelId panel;
};
constexpr UnkeptHolder kUnkeptHolders[] = {
    {PanelSlot::MailingLists, PanelId::MailingLists},
    {PanelSlot::FormPublishing, PanelId::FormPublishing},
};

} // namespace

bool SettingsController::showsUnkeptValues()
{
    if (!m_windowUp || !m_view)
        return false;
    for (const UnkeptHolder& holder : kUnkeptHolders) {
        SettingsPanel* panel = m_panels->panel(holder.slot);
        if (panel && !panel->unkeptValues().empty())
            return true;
    }
    return false;
}

bool SettingsController::toldOfUnkeptValues(std::function<void(bool goOn)> answered)
{
    if (m_askingAboutUnkept)
        return false;
    if (!m_windowUp || !m_view)
        return true;
    for (const UnkeptHolder& holder : kUnkeptHolders) {
        SettingsPanel* panel = m_panels->panel(holder.slot);
        const UnkeptValues unkept = panel ? panel->unkeptValues() : UnkeptValues();
        if (unkept.empty())
            continue;
        toolbarAction(holder.panel);
        if (m_view)
            m_view->selectToolbarItem(holder.panel);
        SettingsAlert alert;
        alert.message = unkept.message;
        alert.informative = unkept.informative;
        // Return and Escape go back: only a click leaves it out.
        alert.defaultButton = text(LS_GO_BACK);
        alert.otherButton = text(LS_GO_ON_WITHOUT_IT);
        alert.icon = kAlertIcon;
        m_askingAboutUnkept = true;
        const PanelSlot slot = holder.slot;
        showWarning(alert, SheetParent::Window,
                    [this, slot, answered = std::move(answered)](int code) {
                        m_askingAboutUnkept = false;
                        const bool goOn = code == -1;
                        // What the window shows is what the project keeps, as
                        // when the window is put away: the next question (a
                        // user name after a key) is the next one's.
                        if (SettingsPanel* holding = goOn ? m_panels->panel(slot) : nullptr)
                            holding->restore();
                        if (answered)
                            answered(goOn);
                    });
        return false;
    }
    return true;
}

void SettingsController::restoreAll()
{
    for (PanelSlot slot : kLoadOrder) {
        if (SettingsPanel* panel = m_panels->panel(slot))
            panel->restore();
    }
}

void SettingsController::refresh()
{
    // The project was replaced (a new form, another opened, the saved one
    // taken back): an export that waited for this window to close was the
    // settings' of the project that went, and would export and rewrite the
    // one that came without a question. It is dropped, and the person who
    // asked for it told so. (Files handed over wait for it.)
    const int dropped = m_closeAction;
    resetFlagsAndAction();
    if (dropped != 0)
        tellWaitingActionDropped(dropped);
    if (!m_loaded)
        return;
    const wxString title = m_view ? m_view->title() : wxString();
    restoreAll();
    if (m_view)
        m_view->update();
    showPanelTitled(title);
}

void SettingsController::showPanelTitled(const wxString& title)
{
    // Loading may have switched the view (the form publishing and
    // mailing-list panels choose theirs); the panel the user was on comes
    // back. A form publishing title matches none of these: that view stays.
    struct Match {
        int code;
        void (SettingsController::*action)();
    };
    static const Match kMatches[] = {
        {LS_PANEL_NOTIFICATION, &SettingsController::emailSettings},
        {LS_PANEL_CONFIRM, &SettingsController::autoresponseSettings},
        {LS_PANEL_SAVING_DATA, &SettingsController::dataSettings},
        {LS_PANEL_CONFIRM_OPTIONS, &SettingsController::redirectSettings},
        {LS_PANEL_PAYMENT, &SettingsController::paymentSettings},
        {LS_PANEL_GENERAL, &SettingsController::generalSettings},
    };
    for (const Match& match : kMatches) {
        if (title == text(match.code))
            (this->*match.action)();
    }
    if (title == text(LS_PANEL_MAILING_LISTS) || title == text(LS_PANEL_LIST_CONFIG))
        newsletterSettings();
}

void SettingsController::formSettingsWillChange()
{
    // An apply under way hands the values back itself; a put-away window
    // handed them back as it closed.
    if (m_windowUp && m_applying == 0)
        applyAllWhileEditing();
}

void SettingsController::formSettingsChanged(const FormSettingsChange& change)
{
    // Before the first load the panels read the settings as they are then.
    if (!m_loaded)
        return;
    m_panels->followInSheets(change);
    for (PanelSlot slot : kLoadOrder) {
        if (SettingsPanel* panel = m_panels->panel(slot))
            panel->followStoredSettings(change);
    }
}

// ---------------------------------------------------------------------------
// Key status

void SettingsController::windowDidBecomeKey()
{
    m_manager.refreshEditor();
    m_panels->updateEmailData();
    m_panels->updateRedirectData();
}

void SettingsController::windowDidResignKey()
{
    // Key status comes and goes while the window stays open (the main
    // window clicked, a pop-up, a sheet, the window manager's choices): the
    // values are handed back as they are while editing, for the person may
    // come back to the field they left half-way, and only closing resumes a
    // waiting action. A closed window handed them back as it closed.
    if (m_windowUp)
        applyAllWhileEditing();
    m_app.setFocusFromSettings(true);
}

void SettingsController::valuesEdited()
{
    // A page call of an apply under way runs the event loop, where the
    // moment after an edit may come: that apply hands the values back.
    if (!m_windowUp || m_applying > 0)
        return;
    applyAllWhileEditing();
    m_app.settingsEdited();
}

// ---------------------------------------------------------------------------
// Closing

void SettingsController::apply()
{
    hideSettingsWindow();
}

SettingsController::CloseProblem SettingsController::closeProblem(int emailResult,
                                                                  int paymentResult)
{
    CloseProblem problem;
    if (emailResult != 0) {
        // An e-mail problem wins over any payment problem.
        struct EmailCase {
            int result;
            int informative;
            PanelId panel;
        };
        static const EmailCase kCases[] = {
            {1, LS_BAD_NOTIFY_TO, PanelId::NotificationEmail},
            {2, LS_BAD_NOTIFY_CC, PanelId::NotificationEmail},
            {3, LS_BAD_NOTIFY_BCC, PanelId::NotificationEmail},
            {4, LS_BAD_NOTIFY_FROM, PanelId::NotificationEmail},
            {5, LS_BAD_CONFIRM_FROM, PanelId::ConfirmEmail},
        };
        problem.message = text(LS_CHECK_EMAIL_SETTINGS);
        problem.panel = PanelId::NotificationEmail;
        for (const EmailCase& c : kCases) {
            if (c.result == emailResult) {
                problem.informative = text(c.informative);
                problem.panel = c.panel;
            }
        }
        return problem;
    }
    if ((paymentResult & 0x8) != 0) {
        problem.message = text(LS_CHECK_EMAIL_SETTINGS);
        problem.informative = text(LS_MISSING_INVOICE_EMAIL);
        problem.panel = PanelId::ConfirmEmail;
        return problem;
    }
    problem.message = text(LS_CHECK_PAYMENT_SETTINGS);
    problem.panel = PanelId::Payment;
    if ((paymentResult & 0x10) != 0) {
        problem.informative = text(LS_NO_GATEWAY_CONFIGURED);
        return problem;
    }
    // One bullet line per gateway whose details are missing, in gateway order.
    wxString list;
    const int gatewayBits[] = {0x1, 0x2, 0x4};
    for (int gateway = 0; gateway < 3; ++gateway) {
        if ((paymentResult & gatewayBits[gateway]) != 0)
            list += wxString::FromUTF8("\n\xE2\x80\xA2 ") +
                    m_manager.getPaymentGatewayData(gateway).name;
    }
    problem.informative = text(LS_MISSING_GATEWAY_INFO) + list + text(LS_ENTER_REQUIRED_INFO);
    return problem;
}

bool SettingsController::windowShouldClose()
{
    m_panels->verifyCsvName();
    m_panels->verifyApplyAfterValue();
    // Both are asked, whatever the first answers.
    const int emailResult = m_panels->verifyEmails();
    const int paymentResult = m_panels->verifyPayments();
    if (emailResult == 0 && paymentResult == 0) {
        apply();
        return true;
    }
    const CloseProblem problem = closeProblem(emailResult, paymentResult);
    switch (problem.panel) {
    case PanelId::ConfirmEmail:
        showAutoresponsePanel();
        break;
    case PanelId::Payment:
        showPaymentsPanel();
        break;
    default:
        showEmailNoticesPanel();
        break;
    }
    if (m_view) {
        SettingsAlert alert;
        alert.message = problem.message;
        alert.informative = problem.informative;
        alert.defaultButton = text(LS_OK);
        alert.icon = kAlertIcon;
        m_view->showAlert(alert, SheetParent::Window, ISettingsWindowView::EndHandler());
    }
    return false;
}

} // namespace qvsettings
