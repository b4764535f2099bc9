#pragma once
// The Confirm Options panel's controls as a fake that holds what the
// controller shows, for the panel's tests and the settings window's.

#include "RedirectControl.h"

#include <map>
#include <vector>

namespace settingstest {

using qvsettings::RedirectText;

// The controls as a person leaves them. Each text has an insertion point and
// a selection, [from, to) in characters.
class FakeRedirectView : public qvsettings::IRedirectPanelView {
public:
    struct Text {
        wxString text;
        size_t from = 0;
        size_t to = 0;
    };

    void setOption(std::int32_t type) override { chosen = type; }
    std::int32_t option() const override { return chosen; }
    void setText(RedirectText which, const wxString& text) override
    {
        texts[which] = Text{text, text.length(), text.length()};
    }
    wxString text(RedirectText which) const override
    {
        const auto it = texts.find(which);
        return it == texts.end() ? wxString() : it->second.text;
    }
    void setGotoPageEnabled(bool enabled) override { gotoPageEnabled = enabled; }
    void setTextEditable(RedirectText which, bool editable) override
    {
        editables[which] = editable;
    }
    void setFieldsEnabled(bool enabled) override { fieldsEnabled = enabled; }
    void setFieldNames(const std::vector<wxString>& names) override
    {
        fieldNames = names;
        chosenName = names.empty() ? wxString() : names.front();
    }
    wxString chosenFieldName() const override { return chosenName; }
    RedirectText focusedText() const override { return focused; }
    void replaceSelection(RedirectText which, const wxString& inserted) override
    {
        Text& t = texts[which];
        t.text = t.text.Left(t.from) + inserted + t.text.Mid(t.to);
        t.from = t.to = t.from + inserted.length();
    }
    void endEditing() override { focused = RedirectText::None; }
    void detach() override { detached = true; }

    // The user puts the cursor (or a selection) into a text.
    void typingIn(RedirectText which, size_t from, size_t to)
    {
        focused = which;
        texts[which].from = from;
        texts[which].to = to;
    }

    std::int32_t chosen = -1;
    std::map<RedirectText, Text> texts;
    bool gotoPageEnabled = true;
    std::map<RedirectText, bool> editables;
    bool fieldsEnabled = true;
    std::vector<wxString> fieldNames;
    wxString chosenName;
    RedirectText focused = RedirectText::None;
    bool detached = false;
};

} // namespace settingstest
