/*
 * Turns the outcome of an export or a publish into what a result window shows, and answers that
 * window's buttons. The show methods pack their arguments into a content struct and hand it to the
 * view; the copy and folder actions go the other way and read a control's text back through the
 * view by its ResultField. Two fields steer the pop-up window and its help: m_exportType picks the
 * texts, and m_popUpShownFor keeps the type the window was last filled for. The view and this
 * object point at each other, so the pair must be untied by detachView before either goes. Without
 * a view, the actions that need one do nothing.
 */
#include "ResultWindows.h"

#include "Desktop.h"
#include "LocalizationManager.h"
#include "ProjectManager.h"
#include "ProjectTypes.h"
#include "QVWebAddresses.h"

#include <wx/intl.h>

namespace qvwindows {

namespace {

// Pages of our web site, after its address.
const char* const kDashboardPath = "/zentra/dashboard/forms/";
const char* const kEmbedDomainPath = "/help/articles/1529/";
const char* const kAddFormToYourPagePath = "/help/articles/how-to-add-a-form-to-your-page/";
const char* const kApplicationHelpPath = "/help/articles/1116/";
const char* const kManualExportHelpPath = "/help/articles/915/";
const char* const kColorboxHelpPath = "/help/articles/961/";

} // namespace

// The view may be null: the help pages and the resource folders still open then, as they do not go
// through it.
ResultWindows::ResultWindows(ProjectManager& manager, IResultWindowsView* view)
    : m_manager(manager), m_view(view)
{
    if (m_view)
        m_view->setController(this);
}

ResultWindows::~ResultWindows()
{
    detachView();
}

// Unties both directions. The second call finds m_view null and does nothing, so the destructor
// may follow an explicit detach.
void ResultWindows::detachView()
{
    if (m_view)
        m_view->setController(nullptr);
    m_view = nullptr;
}

wxString ResultWindows::text(int code)
{
    // The cast checks nothing: the caller must pass a value of LocalizationStringsCodes.
    return m_manager.getLocalizedString(static_cast<LocalizationStringsCodes>(code));
}

wxString ResultWindows::siteAddress(const char* path)
{
    // Nothing is put between the two parts: the paths above bring their own leading slash, and a
    // new one must do the same.
    return wxString::FromUTF8(QVWeb::SiteAddress) + wxString::FromUTF8(path);
}

// ---------------------------------------------------------------------------
// The result windows

PopUpExportContent ResultWindows::popUpContent(int exportType, const wxString& headCode,
                                               const wxString& bodyCode, const wxString& folder)
{
    PopUpExportContent content;
    content.headCode = headCode;
    content.bodyCode = bodyCode;
    content.folder = folder;
    // The manual export puts the form itself into the page: no lightbox,
    // no link to one.
    const bool inPage = exportType == ExportManualInPage;
    content.title = inPage ? _("Manual Export") : _("Pop-up Export");
    content.bodyStep = inPage ? _("2. Paste this code where the form should appear:")
                              : _("2. Paste this code where the link to the form should appear:");
    // A form on the hosting service needs no upload by the user: its window
    // has one step less.
    const bool manual = exportType == ExportManual || inPage;
    // The step count picks the description. ExportAutomatedLightbox, for example, is not manual
    // but has three steps, so it gets the three-step text, the hosting link, the folder step and
    // kPopUpHeightFull. ExportPublishLightbox gets the two-step text, the hosting link, no folder
    // step and kPopUpHeightPublish.
    const bool threeSteps = manual || exportType == ExportAutomatedLightbox;
    if (inPage)
        content.description = _("Export successful! Now you're ready to add the form to the page "
                                "of your choice. Just follow these three simple steps.");
    else
        content.description =
            text(threeSteps ? LS_POPUP_EXPORT_THREE_STEPS : LS_POPUP_EXPORT_TWO_STEPS);
    // Both manual kinds, in the page or as a pop-up, go without the hosting link.
    content.hostingLinkShown = !manual;
    content.folderStepShown = exportType != ExportPublishLightbox;
    // The height follows from the same cases as the two flags above: a part added to or taken from
    // one kind of window needs its height looked at too.
    if (exportType == ExportPublishLightbox)
        content.height = kPopUpHeightPublish;
    else if (manual)
        content.height = kPopUpHeightManual;
    else
        content.height = kPopUpHeightFull;
    return content;
}

void ResultWindows::showColorboxExportWin(const wxString& headCode, const wxString& bodyCode,
                                          const wxString& folder)
{
    const PopUpExportContent content = popUpContent(m_exportType, headCode, bodyCode, folder);
    // Kept apart from m_exportType, which may change while the window is still up;
    // hideTransferResults needs the type the window was filled for.
    m_popUpShownFor = m_exportType;
    if (m_view)
        m_view->showPopUpExport(content);
}

// Takes down what an earlier publish left on screen: the hosting window with its help, and the
// pop-up window with its help if a publish filled it. After a manual or automated export the
// pop-up window stays.
void ResultWindows::hideTransferResults()
{
    hideResult(ResultKind::HostingPublish);
    hideZentraHelp();
    // The pop-up window tells of exports as well, which no publish replaces.
    if (m_popUpShownFor == ExportPublishLightbox) {
        hideResult(ResultKind::PopUpExport);
        hideColorboxHelp();
    }
}

void ResultWindows::showAutomatedExportSuccessWin(const wxString& headCode,
                                                  const wxString& bodyCode, const wxString& folder)
{
    // The braces fill the struct by member order. The arguments are all of one type, so swapping
    // two of them would still compile and put the code in the wrong control.
    if (m_view)
        m_view->showAutomatedExport({headCode, bodyCode, folder});
}

void ResultWindows::showZentraPublishWin(const wxString& embedCode, const wxString& address)
{
    if (m_view)
        m_view->showHostingPublish({embedCode, address});
}

void ResultWindows::showManualIFrameExportWin(const wxString& code, const wxString& folder)
{
    if (m_view)
        m_view->showIFrameExport({code, folder});
}

// Hides the hosting window alone; its help and the pop-up window stay, unlike in
// hideTransferResults.
void ResultWindows::hideZentraSuccessWindow()
{
    hideResult(ResultKind::HostingPublish);
}

void ResultWindows::hideResult(ResultKind window)
{
    if (m_view)
        m_view->hideResult(window);
}

// ---------------------------------------------------------------------------
// Copying: exactly what the control shows, which the user may have changed

void ResultWindows::copyField(ResultField field)
{
    if (m_view)
        m_view->putOnClipboard(m_view->fieldText(field));
}

void ResultWindows::copyHeadToClipboard()
{
    copyField(ResultField::HeadPublish);
}

void ResultWindows::copyHtmlToClipboard()
{
    copyField(ResultField::HtmlPublish);
}

void ResultWindows::copyZentraPublishEmbeddHeadCodeToClipboard()
{
    copyField(ResultField::HeadEmbeddPublish);
}

void ResultWindows::copyZentraPublishEmbeddBodyCodeToClipboard()
{
    copyField(ResultField::HtmlEmbeddPublish);
}

void ResultWindows::copyZentraPublishSucessCodeToClipboard()
{
    copyField(ResultField::HtmlZentraPublish);
}

void ResultWindows::copyZentraPublishSucessLinkToClipboard()
{
    copyField(ResultField::LinkZentraPublish);
}

void ResultWindows::copyIFrameHtmlToClipboard()
{
    copyField(ResultField::HtmlIFrameExport);
}

// ---------------------------------------------------------------------------
// Folders and addresses

void ResultWindows::openFolderOf(ResultField field)
{
    if (!m_view)
        return;
    // The folder as the window shows it: the same text the user reads.
    const std::string folder = qvdesktop::toNative(m_view->fieldText(field));
    // The same folder goes in twice, as there is no second one to name here;
    // openThemeResourcesFolder passes two different ones.
    qvdesktop::openFolder(folder, folder);
}

void ResultWindows::openFinder()
{
    openFolderOf(ResultField::DirPublish);
}

void ResultWindows::openAutomatedExportDirFinder()
{
    openFolderOf(ResultField::DirAutomatedExportDir);
}

void ResultWindows::openIFrameFinder()
{
    openFolderOf(ResultField::DirIFrameExportDir);
}

void ResultWindows::openResourcesFolder()
{
    const std::string folder = qvdesktop::toNative(m_manager.getResourceFolder());
    qvdesktop::openFolder(folder, folder);
}

void ResultWindows::openThemeResourcesFolder()
{
    // The theme's image folder comes first and the resource folder that openResourcesFolder opens
    // comes second; the order matters, as both are plain paths.
    qvdesktop::openFolder(qvdesktop::toNative(m_manager.getImagesForThemeFolder()),
                          qvdesktop::toNative(m_manager.getResourceFolder()));
}

void ResultWindows::launchZentraPublishSucessLink()
{
    // The address is the text the window holds, so no copy of it is kept here that could differ
    // from what the user sees.
    if (m_view)
        qvdesktop::openAddress(m_view->fieldText(ResultField::LinkZentraPublish));
}

void ResultWindows::openPage(const char* path)
{
    qvdesktop::openAddress(siteAddress(path));
}

void ResultWindows::openHelp()
{
    openPage(kApplicationHelpPath);
}

void ResultWindows::actionManualExportHelp()
{
    openPage(kManualExportHelpPath);
}

void ResultWindows::actionColorboxHelp()
{
    openPage(kColorboxHelpPath);
}

void ResultWindows::launchEmbedDomain()
{
    openPage(kEmbedDomainPath);
}

void ResultWindows::launchAddFormToYourPage()
{
    openPage(kAddFormToYourPagePath);
}

void ResultWindows::launchZentraDashBoard()
{
    openPage(kDashboardPath);
}

// ---------------------------------------------------------------------------
// Help windows

void ResultWindows::showHelpOver(HelpKind help, ResultKind over)
{
    // `over` names the result window the help is placed on; it does not decide which help text is
    // shown.
    if (m_view)
        m_view->showHelp(help, over);
}

void ResultWindows::hideHelp(HelpKind help)
{
    if (m_view)
        m_view->hideHelp(help);
}

void ResultWindows::showColorboxHelp()
{
    // One button of the pop-up window serves four help texts, chosen by the current m_exportType.
    // A type not listed here opens no help.
    switch (m_exportType) {
    case ExportManualInPage:
        showHelpOver(HelpKind::ManualInPage, ResultKind::PopUpExport);
        break;
    case ExportManual:
        showHelpOver(HelpKind::PopUpManual, ResultKind::PopUpExport);
        break;
    case ExportAutomatedLightbox:
        showHelpOver(HelpKind::PopUpAutomated, ResultKind::PopUpExport);
        break;
    case ExportPublishLightbox:
        showHelpOver(HelpKind::PopUpPublish, ResultKind::PopUpExport);
        break;
    default:
        break;
    }
}

// Hiding a help window that is not up changes nothing, so the four are hidden without asking which
// one was shown.
void ResultWindows::hideColorboxHelp()
{
    // Whichever is up: the kind may have changed since it was shown, by a
    // later pop-up export.
    hideHelp(HelpKind::ManualInPage);
    hideHelp(HelpKind::PopUpManual);
    hideHelp(HelpKind::PopUpAutomated);
    hideHelp(HelpKind::PopUpPublish);
}

void ResultWindows::showAutomatedExportHelp()
{
    showHelpOver(HelpKind::AutomatedExport, ResultKind::AutomatedExport);
}

void ResultWindows::hideAutomatedExportHelp()
{
    hideHelp(HelpKind::AutomatedExport);
}

void ResultWindows::showZentraHelp()
{
    showHelpOver(HelpKind::HostingPublish, ResultKind::HostingPublish);
}

void ResultWindows::hideZentraHelp()
{
    hideHelp(HelpKind::HostingPublish);
}

void ResultWindows::showManualIFrameExportHelp()
{
    showHelpOver(HelpKind::IFrameExport, ResultKind::IFrameExport);
}

void ResultWindows::hideManualIframeExportHelp()
{
    hideHelp(HelpKind::IFrameExport);
}

} // namespace qvwindows
