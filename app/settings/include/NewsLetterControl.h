#pragma once
// The Mailing Lists panel of the form settings window: the MailChimp API key
// and Go (the log-in view), then the account's lists in a table with a check
// box per list saying whether the form subscribes its visitors to it, with
// Refresh (the lists view). Double-clicking a list, or Match Fields, opens
// the field-matching sheet for it.
//
// Main thread only. Fetching the lists makes the main thread wait for the
// mailing-list reader, whose time-outs bound the wait; the application's
// reader reads on a thread of its own meanwhile, so the windows keep being
// drawn while the user's clicks and keys wait; they are dropped when the
// read is over. The panel shows that it is working (busy titles, disabled
// buttons, the busy cursor) before the call and puts everything back after
// it, whatever the outcome. The key the project keeps changes only by a
// read that worked, or by a field left empty when the edit is over (the
// window put away, the project saved, ended or replaced): a key typed is
// tried first, and one the service refuses, or that was never tried, is not
// stored; a field emptied on the way to another key parts nothing.

#include "FieldsMatchingWindowControl.h"
#include "FormSettings.h"
#include "SettingsPanel.h"

#include <memory>
#include <vector>

namespace qvsettings {

class SettingsController;

// The check-box column of the lists table; any other column shows the name.
inline constexpr const char* kEditedColumn = "edited";

// The controls of both views. The table's rows are the controller's lists:
// reloadTable shows them again.
class INewsLetterPanelView {
public:
    virtual ~INewsLetterPanelView() = default;
    // The controller is going away: the controls stop reporting to it.
    virtual void detach() {}
    virtual void setApiKey(const wxString& key) = 0;
    // What the empty key field shows in grey where the project keeps a key
    // this installation cannot show (empty: nothing).
    virtual void setApiKeyHint(const wxString& hint) = 0;
    virtual wxString apiKey() const = 0;
    virtual void setGoButton(const wxString& title, bool enabled) = 0;
    virtual void setRefreshButton(const wxString& title, bool enabled) = 0;
    virtual void reloadTable() = 0;
    // The selected row, or -1.
    virtual int selectedRow() const = 0;
    virtual void deselectAll() = 0;
    // While a fetch runs: the busy cursor and the rest of the panel held
    // still, drawn as it is now before the caller blocks.
    virtual void showWorking(bool working) = 0;
};

class NewsLetterControl : public SettingsPanel {
public:
    // Where MailChimp signs up new accounts, and the query keys we send.
    static constexpr const char* kSignUpAddress = "https://login.mailchimp.com/signup/";
    static constexpr const char* kPartnerCode = "quorvel";

    NewsLetterControl() = default;
    ~NewsLetterControl() override;
    NewsLetterControl(const NewsLetterControl&) = delete;
    NewsLetterControl& operator=(const NewsLetterControl&) = delete;

    // The view is not owned; null detaches it.
    void setView(INewsLetterPanelView* view);
    void setSettingsController(SettingsController* controller);
    FieldsMatchingWindowControl* fieldsMatchingWindowControl() const
    {
        return m_fieldsMatchingWindowControl;
    }
    void setFieldsMatchingWindowControl(FieldsMatchingWindowControl* control)
    {
        m_fieldsMatchingWindowControl = control;
    }

    // --- the panel protocol --------------------------------------------------
    void loadSettings(ProjectManager* manager, IPanelHost* host) override;
    void apply() override;
    void applyWhileEditing() override;
    // A key typed and never tried is not kept, and the person is told so.
    void windowClosed() override;
    // A key typed and never tried, while it is in the field.
    UnkeptValues unkeptValues() override;
    // The values as the end of the edit takes them: an empty field parts
    // the form from its account.
    std::unique_ptr<MailChimpSettings> dataFromInterface();

    // --- fetching ----------------------------------------------------------------
    void reloadMailChimpData();
    // Go and Refresh.
    void newsLetterSendApiKey();
    // Return in the key field: fetches only while Go is enabled.
    void sendGoOnApiKeyEnter();
    void applyNewsLetterAccountSuccess();
    void enableGoButton();
    // Every edit of the key.
    void controlTextDidChange();
    // Back to the log-in view, to change the key.
    void newsLetterSettingsChange();
    bool goEnabled() const { return m_goEnabled; }

    // --- the lists table -----------------------------------------------------
    std::size_t numberOfRows() const { return m_newsLetterListNames.size(); }
    // The row's state ("1" or "0") for the column "edited", its name for any
    // other column; empty outside the rows.
    wxString objectValue(const wxString& column, std::size_t row) const;
    // The check box of a row was clicked: its state toggles.
    void setObjectValue(const wxString& column, std::size_t row);
    void doubleClickedTable();
    const std::vector<wxString>& listNames() const { return m_newsLetterListNames; }
    const std::vector<wxString>& listIds() const { return m_newsLetterListIds; }
    const std::vector<wxString>& listStates() const { return m_newsLetterState; }

    // --- field matching ------------------------------------------------------
    void newsLetterOpenFieldsMatchingWindow();
    void openFieldsMatchingWindow();
    void updateNewsLetterTmpElement(const wxString& oldName, const wxString& newName);

    // --- links ---------------------------------------------------------------
    void launchMailChimpAccount();
    void showNewsLetterHelp();
    static wxString signUpAddress();

private:
    std::unique_ptr<MailChimpSettings> takenValues(bool editOver);
    // The key the field shows when it is one the person typed and never
    // tried (neither the kept one nor the one last read); else empty.
    wxString untriedKey() const;
    void clearLists();
    void showLoggInPanel();
    void showLoggedInPanel();
    bool fieldMatchingUp() const;
    wxString text(int code) const;

    SettingsController* m_settingsController = nullptr;
    INewsLetterPanelView* m_view = nullptr;
    FieldsMatchingWindowControl* m_fieldsMatchingWindowControl = nullptr;
    std::vector<wxString> m_newsLetterListNames;
    std::vector<wxString> m_newsLetterListIds;
    std::vector<wxString> m_newsLetterState;
    bool m_goEnabled = false;
    bool m_fetching = false;
    // The key of the last read since the panel loaded, whatever its answer:
    // the person has heard what became of it.
    wxString m_triedKey;
};

} // namespace qvsettings
