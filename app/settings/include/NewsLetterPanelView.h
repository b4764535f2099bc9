#pragma once
// The wx views of NewsLetterControl: the Mailing Lists panel's log-in view
// (the API key, masked, and Go) and its lists view (the table of lists with a
// check box each, Change API Key, Match Fields and Refresh), both under the
// settings window's host area. A thin view: the controller decides.

#include "NewsLetterControl.h"

#include <wx/window.h>

namespace qvsettings {

struct NewsLetterPanels {
    wxWindow* logIn = nullptr;
    wxWindow* lists = nullptr;
};
NewsLetterPanels createNewsLetterPanels(wxWindow* parent, NewsLetterControl& control);

} // namespace qvsettings
