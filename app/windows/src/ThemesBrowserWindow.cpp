/*
 * Shows the theme browser: a bar with the filter, the zoom slider and three buttons, over a
 * scrolling grid the canvas paints itself. Neither window nor canvas keeps the themes; they read
 * the controller at each layout and paint, and send choices back to it. The controller asks for
 * reloads, scrolling and alerts through the view's methods. Work that applies a theme, opens the
 * import dialog or calls the page is put off with CallAfter until the current event is done.
 * Window and canvas each hold the controller's pointer, and both are cleared when it is destroyed.
 */
#include "ThemesBrowserWindow.h"

#include "Desktop.h"
#include "MyWebView.h"
#include "ProductNames.h"
#include "Sheet.h"
#include "WindowPlacement.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dcbuffer.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include <cmath>
#include <cstring>
#include <map>

namespace qvwindows {

namespace {

// The grid's background: black at nine tenths over the window.
const wxColour kBackground(26, 26, 26);
const wxColour kSelection(80, 80, 80);
const wxColour kTitle(255, 255, 255);
const wxColour kMissing(60, 60, 60);

// A sensible first size on a 1366 x 768 screen: three columns at the
// starting zoom.
const wxSize kInitialSize(880, 640);
const wxSize kMinimumSize(420, 360);

int rounded(double value)
{
    return static_cast<int>(std::lround(value));
}

wxRect toRect(const GridRect& r)
{
    return wxRect(rounded(r.x), rounded(r.y), rounded(r.width), rounded(r.height));
}

// The preview with its reflection; an invalid image when the file cannot be
// read (the cell is then drawn without one).
wxImage reflectedPreview(const wxString& path)
{
    // Looked up first, so the PNG handler is registered once however many previews are read.
    // wxImage owns it from then on.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    wxImage image;
    {
        // A broken preview is the theme's fault, not something to announce.
        wxLogNull quiet;
        // The log is silenced only inside this block, so messages from the rest of the function
        // still show.
        if (!wxFileExists(path) || !image.LoadFile(path, wxBITMAP_TYPE_ANY))
            return wxImage();
    }
    RgbaImage rgba;
    rgba.width = image.GetWidth();
    rgba.height = image.GetHeight();
    const auto pixels =
        static_cast<std::size_t>(rgba.width) * static_cast<std::size_t>(rgba.height);
    // wxImage keeps colour and alpha in separate arrays, three bytes and one byte a pixel, while
    // addReflection wants them together in four. A picture without alpha is taken as opaque.
    rgba.pixels.resize(pixels * 4);
    const unsigned char* rgb = image.GetData();
    const unsigned char* alpha = image.HasAlpha() ? image.GetAlpha() : nullptr;
    for (std::size_t i = 0; i < pixels; ++i) {
        rgba.pixels[i * 4] = rgb[i * 3];
        rgba.pixels[i * 4 + 1] = rgb[i * 3 + 1];
        rgba.pixels[i * 4 + 2] = rgb[i * 3 + 2];
        rgba.pixels[i * 4 + 3] = alpha ? alpha[i] : 255;
    }
    const RgbaImage reflected = addReflection(rgba, kThumbnailReflection);
    if (!reflected.valid())
        return wxImage();
    // The image is created without clearing because the loop below writes each pixel. InitAlpha
    // must come first, or GetAlpha would have no array to give.
    wxImage out(reflected.width, reflected.height, false);
    out.InitAlpha();
    unsigned char* outRgb = out.GetData();
    unsigned char* outAlpha = out.GetAlpha();
    const auto outPixels =
        static_cast<std::size_t>(reflected.width) * static_cast<std::size_t>(reflected.height);
    for (std::size_t i = 0; i < outPixels; ++i) {
        outRgb[i * 3] = reflected.pixels[i * 4];
        outRgb[i * 3 + 1] = reflected.pixels[i * 4 + 1];
        outRgb[i * 3 + 2] = reflected.pixels[i * 4 + 2];
        outAlpha[i] = reflected.pixels[i * 4 + 3];
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------------------
// The grid

class ThemesGridCanvas : public wxScrolled<wxWindow> {
public:
    // wxWANTS_CHARS lets the arrow keys and Return reach onKeyDown; without it the panel could
    // take them to move between its controls.
    ThemesGridCanvas(wxWindow* parent, ThemesBrowserControl* control)
        : wxScrolled<wxWindow>(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                               wxVSCROLL | wxWANTS_CHARS | wxBORDER_NONE),
          m_control(control)
    {
        // wxAutoBufferedPaintDC needs this style. It also stops the background being erased
        // separately before each paint, which would flicker.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        SetBackgroundColour(kBackground);
        // Scrolls vertically in steps of 12 pixels, and not at all sideways.
        SetScrollRate(0, 12);
        Bind(wxEVT_PAINT, &ThemesGridCanvas::onPaint, this);
        Bind(wxEVT_SIZE, &ThemesGridCanvas::onSize, this);
        Bind(wxEVT_LEFT_DOWN, &ThemesGridCanvas::onLeftDown, this);
        Bind(wxEVT_LEFT_DCLICK, &ThemesGridCanvas::onDoubleClick, this);
        Bind(wxEVT_KEY_DOWN, &ThemesGridCanvas::onKeyDown, this);
        // The selected cell's outline is lighter while the grid has the keyboard, so gaining or
        // losing the focus needs a repaint.
        Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
            event.Skip();
            Refresh();
        });
        Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
            event.Skip();
            Refresh();
        });
    }

    // After this the canvas lays out no items and paints just its background. Handlers already
    // queued test the pointer again before using it.
    void detach() { m_control = nullptr; }

    ThemesGridLayout layout() const
    {
        // Asking for the count makes the controller rebuild its mapping, so the indexes of this
        // layout match the items fetched with it. The layout is computed anew on each call and is
        // not kept.
        const std::size_t count =
            m_control ? m_control->numberOfItemsInImageBrowser() : std::size_t{0};
        return ThemesGridLayout(GetClientSize().GetWidth(), count,
                                m_control ? m_control->zoom() : ThemesGridLayout::kDefaultZoom);
    }

    // The items may have changed: new pictures, new sizes.
    void reload()
    {
        // Pictures are read again from disk at the next paint, which is how a theme imported over
        // an old one gets its new preview. The zoom slider comes through here too.
        m_previews.clear();
        updateVirtualSize();
        Refresh();
    }

    // Scrolls just far enough to show the cell with a margin, and leaves the position alone if the
    // cell is already in view.
    void scrollTo(std::size_t shownIndex)
    {
        const ThemesGridLayout grid = layout();
        if (shownIndex >= grid.count())
            return;
        const wxRect cell = toRect(grid.cellFrame(shownIndex));
        int unitX = 0;
        int unitY = 0;
        GetScrollPixelsPerUnit(&unitX, &unitY);
        if (unitY <= 0)
            return;
        const int top = GetViewStart().y * unitY;
        const int height = GetClientSize().GetHeight();
        const int spacing = rounded(ThemesGridLayout::kSpacing);
        int target = top;
        // The top edge is tested first, so in a view too short for a whole cell the upper part
        // wins.
        if (cell.GetTop() - spacing < top)
            target = cell.GetTop() - spacing;
        else if (cell.GetBottom() + spacing > top + height)
            target = cell.GetBottom() + spacing - height;
        // Scroll takes whole units, so the pixel target is rounded down: 130 becomes 10 units,
        // which is pixel 120. The -1 leaves the horizontal position as it is.
        if (target != top)
            Scroll(-1, std::max(0, target / unitY));
        Refresh();
    }

    wxRect cellOnScreen(std::size_t shownIndex) const
    {
        const ThemesGridLayout grid = layout();
        if (shownIndex >= grid.count())
            return wxRect();
        wxRect cell = toRect(grid.cellFrame(shownIndex));
        // The layout's coordinates ignore scrolling, so they are first moved to the client area
        // and then to the screen.
        cell.SetPosition(ClientToScreen(CalcScrolledPosition(cell.GetPosition())));
        return cell;
    }

private:
    void updateVirtualSize()
    {
        const ThemesGridLayout grid = layout();
        // The virtual width equals the visible width, so the columns reflow when the window is
        // resized and only the height scrolls.
        SetVirtualSize(GetClientSize().GetWidth(), rounded(grid.contentHeight()));
    }

    const wxBitmap& preview(const wxString& path)
    {
        auto it = m_previews.find(path);
        // Pictures are read when their cell is first painted, not when the list is filled. An
        // unreadable file is remembered as an invalid bitmap, so it is not tried again at each
        // paint. The reference returned holds until reload() empties the map.
        if (it == m_previews.end()) {
            const wxImage image = reflectedPreview(path);
            it = m_previews.emplace(path, image.IsOk() ? wxBitmap(image) : wxBitmap()).first;
        }
        return it->second;
    }

    void onPaint(wxPaintEvent&)
    {
        wxAutoBufferedPaintDC dc(this);
        dc.SetBackground(wxBrush(kBackground));
        dc.Clear();
        if (!m_control)
            return;
        // Moves the origin by the scroll position, so the layout's unscrolled coordinates can be
        // used for drawing as they are. It comes after Clear and before the graphics context is
        // made from the same dc.
        DoPrepareDC(dc);
        std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
        if (!gc)
            return;
        gc->SetInterpolationQuality(wxINTERPOLATION_GOOD);

        const ThemesGridLayout grid = layout();
        int unitX = 0;
        int unitY = 0;
        GetScrollPixelsPerUnit(&unitX, &unitY);
        // The view start is in scroll units: 10 units of 12 pixels put the top of the visible part
        // at 120.
        const int top = GetViewStart().y * unitY;
        const wxRect visible(0, top, GetClientSize().GetWidth(), GetClientSize().GetHeight());
        const long selected = m_control->selectedIndex();
        wxFont font = GetFont();
        // The type grows with the square root of the zoom, more slowly than the cells: 12 points
        // at 0.75, 17 at 1.5, and never below 9.
        font.SetPointSize(std::max(9, rounded(12 * std::sqrt(grid.zoom() / 0.75))));

        for (std::size_t i = 0; i < grid.count(); ++i) {
            const wxRect cell = toRect(grid.cellFrame(i));
            // Skipping cells out of view also keeps their pictures from being loaded, so a long
            // list costs only what is scrolled past.
            if (!cell.Intersects(visible))
                continue;
            const ThemesBrowserItem* item = m_control->imageBrowserItemAtIndex(i);
            if (!item)
                continue;
            const wxBitmap& bitmap = preview(item->path);
            // A missing picture is given the cell's own size, so the selection and the empty frame
            // still have a place.
            const int width = bitmap.IsOk() ? bitmap.GetWidth() : rounded(grid.cellWidth());
            const int height = bitmap.IsOk() ? bitmap.GetHeight() : rounded(grid.cellHeight());
            if (static_cast<long>(i) == selected) {
                // The selection is drawn before the picture so that it shows as a border around
                // it.
                const GridRect frame = grid.selectionFrame(i, width, height);
                gc->SetPen(wxPen(HasFocus() ? wxColour(140, 140, 140) : kSelection, 2));
                gc->SetBrush(wxBrush(kSelection));
                gc->DrawRoundedRectangle(frame.x, frame.y, frame.width, frame.height, 6);
            }
            const GridRect image = grid.imageFrame(i, width, height);
            if (bitmap.IsOk()) {
                gc->DrawBitmap(bitmap, image.x, image.y, image.width, image.height);
            } else {
                // A preview that cannot be read: an empty frame in its place.
                gc->SetPen(wxPen(kMissing, 1));
                gc->SetBrush(*wxTRANSPARENT_BRUSH);
                gc->DrawRectangle(image.x, image.y, image.width, image.height * 0.8);
            }
            const wxRect title = toRect(grid.titleFrame(i));
            // The title is drawn through the dc after the picture, because its frame lies over the
            // picture's lower part.
            dc.SetFont(font);
            dc.SetTextForeground(kTitle);
            const wxString text =
                wxControl::Ellipsize(item->title, dc, wxELLIPSIZE_END, title.GetWidth());
            dc.DrawLabel(text, title, wxALIGN_CENTRE_HORIZONTAL | wxALIGN_CENTRE_VERTICAL);
        }
    }

    void onSize(wxSizeEvent& event)
    {
        // A new width can change the number of columns and with it the height, so the scroll range
        // is worked out again before the repaint.
        event.Skip();
        updateVirtualSize();
        Refresh();
    }

    long indexAt(const wxPoint& point) const
    {
        // Mouse positions are relative to the visible part, while the layout counts from the top
        // of the whole grid.
        const wxPoint unscrolled = CalcUnscrolledPosition(point);
        return layout().indexAt(unscrolled.x, unscrolled.y);
    }

    // Choices are handed on after the event: applying a theme calls into the
    // editor page, which must not run inside a mouse or key handler.
    void onLeftDown(wxMouseEvent& event)
    {
        event.Skip();
        SetFocus();
        // The cell is found now, while the grid is as the user saw it, since it may scroll or
        // change before the queued call runs. A miss is passed on as -1, which clears the
        // selection.
        const long index = indexAt(event.GetPosition());
        CallAfter([this, index]() {
            if (m_control)
                m_control->imageBrowserSelectionDidChange(index);
        });
    }

    void onDoubleClick(wxMouseEvent& event)
    {
        // The first click of the pair has already queued a selection change, so this call comes
        // after it. If that theme is still being applied, the controller stores the double click
        // and acts on it afterwards.
        const long index = indexAt(event.GetPosition());
        if (index < 0)
            return;
        CallAfter([this, index]() {
            if (m_control)
                m_control->cellWasDoubleClickedAtIndex(index);
        });
    }

    void onKeyDown(wxKeyEvent& event)
    {
        // Without a controller the keys are passed on untouched, as are the keys the switch does
        // not know.
        if (!m_control) {
            event.Skip();
            return;
        }
        GridMove move;
        switch (event.GetKeyCode()) {
        case WXK_LEFT:
        case WXK_NUMPAD_LEFT:
            move = GridMove::Left;
            break;
        case WXK_RIGHT:
        case WXK_NUMPAD_RIGHT:
            move = GridMove::Right;
            break;
        case WXK_UP:
        case WXK_NUMPAD_UP:
            move = GridMove::Up;
            break;
        case WXK_DOWN:
        case WXK_NUMPAD_DOWN:
            move = GridMove::Down;
            break;
        case WXK_HOME:
            move = GridMove::First;
            break;
        case WXK_END:
            move = GridMove::Last;
            break;
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER: {
            // Return does what a double click does: it applies the highlighted theme and closes
            // the window. With nothing selected the index is -1, and the controller ignores it.
            const long index = m_control->selectedIndex();
            CallAfter([this, index]() {
                if (m_control)
                    m_control->cellWasDoubleClickedAtIndex(index);
            });
            return;
        }
        default:
            event.Skip();
            return;
        }
        // This runs directly, unlike the choices above, because it only moves the highlight. The
        // current layout goes along because the size of an up or down step depends on the number
        // of columns.
        m_control->moveSelection(layout(), move);
    }

    ThemesBrowserControl* m_control;
    // Bitmaps by preview path, with their reflection and at full size. Scaling to the zoom happens
    // when they are drawn.
    std::map<wxString, wxBitmap> m_previews;
};

// ---------------------------------------------------------------------------
// The window

ThemesBrowserWindow::ThemesBrowserWindow(wxWindow* parent, ThemesBrowserControl& control,
                                         qvdesktop::MyWebView* webView, const wxString& title)
    : wxFrame(parent, wxID_ANY, title, wxDefaultPosition, kInitialSize,
              wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT),
      m_control(&control), m_webView(webView)
{
    // The controls are children of the panel, which is a child of the frame, so wxWidgets deletes
    // them with the window.
    auto* panel = new wxPanel(this);
    auto* bar = new wxBoxSizer(wxHORIZONTAL);

    bar->Add(new wxStaticText(panel, wxID_ANY, _("Show:")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
             6);
    // The position in this list is passed on as the filter index, so the order of the entries must
    // match the controller's Filter constants.
    m_filter = new wxChoice(panel, wxID_ANY);
    m_filter->Append(_("All Themes"));
    m_filter->Append(_("Responsive"));
    m_filter->Append(_("Standard"));
    m_filter->SetSelection(control.filterIndex());
    bar->Add(m_filter, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 16);

    bar->Add(new wxStaticText(panel, wxID_ANY, _("Size:")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
             6);
    // The slider holds whole numbers, so the zoom is kept in hundredths: 0.75 is shown as 75, and
    // the handler below divides by 100.0 to get it back.
    m_zoom = new wxSlider(
        panel, wxID_ANY, rounded(control.zoom() * 100), rounded(ThemesGridLayout::kMinZoom * 100),
        rounded(ThemesGridLayout::kMaxZoom * 100), wxDefaultPosition, wxSize(140, -1));
    m_zoom->SetToolTip(_("Thumbnail size"));
    bar->Add(m_zoom, 0, wxALIGN_CENTER_VERTICAL);
    bar->AddStretchSpacer();

    auto* import = new wxButton(panel, wxID_ANY, _("Import Theme..."));
    import->SetToolTip(_("Install a theme file (.qvt) and add it to the browser"));
    auto* resources = new wxButton(panel, wxID_ANY, _("Theme Pictures"));
    resources->SetToolTip(_("Open the folder of the pictures of the theme in use"));
    auto* reset = new wxButton(panel, wxID_ANY, _("Reset Styles"));
    reset->SetToolTip(_("Remove the styles given to the form's elements, keeping the theme"));
    bar->Add(import, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 6);
    bar->Add(resources, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 6);
    bar->Add(reset, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 6);
    m_import = import;
    m_resources = resources;
    m_reset = reset;

    m_canvas = new ThemesGridCanvas(panel, m_control);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(bar, 0, wxEXPAND | wxALL, 8);
    // The proportion of 1 gives the grid the height the bar does not need.
    column->Add(m_canvas, 1, wxEXPAND);
    panel->SetSizer(column);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(panel, 1, wxEXPAND);
    SetSizer(outer);
    SetMinSize(kMinimumSize);

    m_filter->Bind(wxEVT_CHOICE, [this](wxCommandEvent& event) {
        if (m_control)
            m_control->themesfilterChange(event.GetSelection());
    });
    m_zoom->Bind(wxEVT_SLIDER, [this](wxCommandEvent& event) {
        if (m_control)
            m_control->zoomSliderDidChange(event.GetInt() / 100.0);
    });
    import->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (m_control)
            m_control->importTheme();
});
resources->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    if (m_control)
        m_control->openThemeResourcesFolder();
});
reset->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    if (m_control)
        m_control->invokeResetFormStyles();
});
Bind(wxEVT_CHAR_HOOK, &ThemesBrowserWindow::onCharHook, this);
Bind(wxEVT_CLOSE_WINDOW, &ThemesBrowserWindow::onClose, this);
Bind(wxEVT_ACTIVATE, &ThemesBrowserWindow::onActivate, this);
} // namespace qvwindows

ThemesBrowserWindow::~ThemesBrowserWindow()
{
    // Tells the controller to drop its pointer and make a new window when next needed. If the
    // controller went first, controlDestroyed has cleared m_control and there is nobody to tell.
    if (m_control)
        m_control->viewDestroyed(this);
}

wxWindow* ThemesBrowserWindow::grid() const
{
    return m_canvas;
}

wxRect ThemesBrowserWindow::cellScreenRect(std::size_t shownIndex) const
{
    // An index outside the shown themes gives an empty rectangle.
    return m_canvas->cellOnScreen(shownIndex);
}

wxWindow* ThemesBrowserWindow::button(const wxString& which) const
{
    // Finds a button by a fixed, untranslated name, and gives null for a name it does not know.
    if (which == "import")
        return m_import;
    if (which == "resources")
        return m_resources;
    if (which == "reset")
        return m_reset;
    return nullptr;
}

void ThemesBrowserWindow::controlDestroyed()
{
    // Both copies of the pointer are cleared, the canvas's through detach. The window is also
    // hidden, since without its controller it would stand there empty and its buttons would do
    // nothing.
    m_control = nullptr;
    m_canvas->detach();
    Hide();
}

void ThemesBrowserWindow::reloadData()
{
    m_canvas->reload();
}

void ThemesBrowserWindow::selectionChanged()
{
    // A repaint is enough here: the list and the sizes are unchanged, so the cached pictures are
    // kept.
    m_canvas->Refresh();
}

void ThemesBrowserWindow::scrollToIndex(std::size_t shownIndex)
{
    m_canvas->scrollTo(shownIndex);
}

void ThemesBrowserWindow::setFilterIndex(int index)
{
    // SetSelection on a wxChoice sends no event, so putting the pop-up back does not run the
    // filter handler again.
    m_filter->SetSelection(index);
}

void ThemesBrowserWindow::placeOverParent()
{
    wxWindow* parent = GetParent();
    // With no visible parent there is nothing to centre on, and the window stays where the system
    // put it.
    if (!parent || !parent->IsShown())
        return;
    const wxRect p = parent->GetScreenRect();
    const wxRect w = GetScreenRect();
    const WindowFrame placed = centredOn(WindowFrame{p.x, p.y, p.width, p.height},
                                         WindowFrame{w.x, w.y, w.width, w.height});
    // Never above or left of the screen the parent is on.
    const int display = wxDisplay::GetFromWindow(parent);
    // When the parent's display cannot be told, the first one is used. The client area leaves out
    // the task bar.
    const wxRect area =
        wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
    // Only the left and top are limited, which keeps the start of the title bar within the area
    // when the window is larger than its parent.
    Move(std::max(placed.x, area.x), std::max(placed.y, area.y));
}

void ThemesBrowserWindow::showWindow()
{
    // Placed at the first showing only, so that later ones keep the position the user gave the
    // window.
    if (!m_placed) {
        m_placed = true;
        placeOverParent();
    }
    if (!IsShown())
        Show();
    if (IsIconized())
        Iconize(false);
    Raise();
    // Gives the grid the keyboard, so the arrow keys and Return work without a click first.
    m_canvas->SetFocus();
}

void ThemesBrowserWindow::hideWindow()
{
    Hide();
}

bool ThemesBrowserWindow::isWindowVisible()
{
    return IsShown();
}

void ThemesBrowserWindow::onCharHook(wxKeyEvent& event)
{
    // Escape closes the browser unless a sheet of its own has the key.
    if (event.GetKeyCode() == WXK_ESCAPE && qvdesktop::Sheet::sheetsUpOn(this) == 0) {
        Hide();
        return;
    }
    event.Skip();
}

void ThemesBrowserWindow::onActivate(wxActivateEvent& event)
{
    event.Skip();
    if (!event.GetActive())
        return;
    // Back from a notice or an alert over it, the window may have the
    // keyboard with no control holding it, and the toolkit then hands its
    // keys (Escape, the arrows) to nobody: the grid takes them again.
    CallAfter([this]() {
        // Both conditions are looked at only after the event, when the focus has settled. By then
        // the window may have lost the activation again, or one of its own controls may hold the
        // focus, and neither should be disturbed.
        wxWindow* focus = FindFocus();
        if (IsActive() && (focus == nullptr || wxGetTopLevelParent(focus) != this))
            m_canvas->SetFocus();
    });
}

void ThemesBrowserWindow::onClose(wxCloseEvent& event)
{
    // A close that cannot be refused goes on to the default handling, which destroys the frame. An
    // ordinary one only hides it, so scroll position, filter and cached pictures are still there
    // next time.
    if (!event.CanVeto()) {
        event.Skip();
        return;
    }
    // The browser is shown again as it was; it goes with the main window.
    event.Veto();
    Hide();
}

void ThemesBrowserWindow::showAlert(const ThemesAlert& alert, EndHandler onEnd)
{
    qvdesktop::AlertTexts texts;
    texts.message = alert.message;
    texts.informative = alert.informative;
    texts.defaultButton = alert.defaultButton;
    texts.otherButton = alert.otherButton;
    // The alert does not hand back an answer here: the button pressed goes to onEnd, which may be
    // empty when the caller has no use for it.
    m_alert = qvdesktop::AlertSheet::show(this, texts, std::move(onEnd));
}

void ThemesBrowserWindow::showImportPanel(PanelHandler onEnd)
{
    // Never inside the caller: the panel runs a loop of its own.
    CallAfter([this, onEnd]() {
        wxString path;
        bool ok = false;
        // When a responder is set, it supplies the path in place of the dialog.
        if (m_panelResponder) {
            ok = m_panelResponder(path);
        } else {
            wxFileDialog dialog(this, _("Import Theme"), wxString(), wxString(),
                                wxString(QVProduct::ShortName) + " themes (*.qvt)|*.qvt",
                                wxFD_OPEN | wxFD_FILE_MUST_EXIST);
            ok = dialog.ShowModal() == wxID_OK;
            path = dialog.GetPath();
        }
        // The controller may have been destroyed while the dialog was up. Its handler uses the
        // controller, so it is dropped in that case. A cancelled dialog is reported as false with
        // an empty path.
        if (onEnd && m_control)
            onEnd(ok && !path.empty(), ok ? path : wxString());
    });
}

void ThemesBrowserWindow::resetFormStyles()
{
    // Put off until the button's event is finished, and the web view is tested when the call runs,
    // not when it is queued.
    CallAfter([this]() {
        if (m_webView)
            m_webView->resetFormStyles();
    });
}

} // namespace qvwindows
