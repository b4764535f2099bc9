#pragma once
// The sheets of PreferencesView: the four notices and the preferences'
// alert with the warning icon. Each notice ends only through the controller
// (its buttons) or, on Escape and on the window manager's close, as its
// Cancel; its end handler tells the controller, which ignores a notice it
// already ended.

#include "PreferencesView.h"
#include "Sheet.h"

#include <memory>

class wxButton;
class wxCheckBox;
class wxScrolledWindow;
class wxStaticText;

namespace qvwindows {

using PreferencesLink = std::shared_ptr<PreferencesView::Link>;

// A sheet that Escape and the window manager's close cancel (code 0).
class NoticeSheet : public qvdesktop::Sheet {
public:
    NoticeSheet(wxWindow* parent, const wxString& title);

protected:
    bool closeCode(int& returnCode) const override;
};

class PreviewNoticeSheet : public NoticeSheet {
public:
    PreviewNoticeSheet(wxWindow* parent, PreferencesLink link);
    void reset();

    wxCheckBox* box = nullptr;
    wxButton* previewButton = nullptr;
    wxButton* cancelButton = nullptr;
};

class ErrorsNoticeSheet : public NoticeSheet {
public:
    ErrorsNoticeSheet(wxWindow* parent, PreferencesLink link);
    // New texts, the Continue rule and the height rule.
    void setNotice(const ErrorsNotice& notice, bool firstLayout);

    wxStaticText* fixedLabel = nullptr;
    wxStaticText* headingLabel = nullptr;
    wxStaticText* messageLabel = nullptr;
    wxButton* settingsButton = nullptr;
    wxButton* cancelButton = nullptr;
    wxButton* continueButton = nullptr;

private:
    wxString m_fixedText;
    wxScrolledWindow* m_messageArea = nullptr;
};

class SaveNoticeSheet : public NoticeSheet {
public:
    SaveNoticeSheet(wxWindow* parent, PreferencesLink link);
    void setNotice(const SaveNotice& notice);

    wxStaticText* headingLabel = nullptr;
    wxStaticText* explanationLabel = nullptr;
    wxCheckBox* box = nullptr;
    wxButton* saveButton = nullptr;
    wxButton* cancelButton = nullptr;
};

class ResponsiveNoticeSheet : public NoticeSheet {
public:
    ResponsiveNoticeSheet(wxWindow* parent, PreferencesLink link);
    void reset();

    wxCheckBox* box = nullptr;
    wxButton* articleButton = nullptr;
    wxButton* closeButton = nullptr;
};

// An alert with the warning icon and one button; Escape and Enter close it.
class IconAlertSheet : public qvdesktop::Sheet {
public:
    IconAlertSheet(wxWindow* parent, const PreferencesAlert& alert);

    wxButton* button = nullptr;

protected:
    bool closeCode(int& returnCode) const override;
};

} // namespace qvwindows
