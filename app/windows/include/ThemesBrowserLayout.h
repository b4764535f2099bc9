#pragma once
// The arithmetic of the themes browser, kept free of the GUI library so that
// it is tested without a display: where each thumbnail cell of the grid goes
// for a width and a zoom, where its title and its selection frame are, which
// cell a point or an arrow key reaches, and the mirrored reflection drawn
// under every thumbnail.
//
// Coordinates grow to the right and downwards, in pixels of the grid's
// scrolled content.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qvwindows {

struct GridRect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double right() const { return x + width; }
    double bottom() const { return y + height; }
    bool contains(double px, double py) const
    {
        return px >= x && px < right() && py >= y && py < bottom();
    }
};

// The arrow and jump keys of the grid.
enum class GridMove { Left, Right, Up, Down, First, Last };

class ThemesGridLayout {
public:
    // A shipped preview (320 x 300) with its reflection of a quarter: the
    // box a cell gives its image at zoom 1.
    static constexpr double kCellWidth = 320;
    static constexpr double kCellHeight = 375;
    // Between cells and around the grid, on both axes.
    static constexpr double kSpacing = 30;
    static constexpr double kTitleHeight = 18;
    // How far the selection frame reaches past the image on every side.
    static constexpr double kSelectionMargin = 2.5;
    static constexpr double kMinZoom = 0.25;
    static constexpr double kMaxZoom = 1.0;
    static constexpr double kDefaultZoom = 0.75;

    // `width` is the grid's visible width. A zoom outside [kMinZoom,
    // kMaxZoom] is taken at the nearest end.
    ThemesGridLayout(double width, std::size_t count, double zoom);

    static double clampZoom(double zoom);

    std::size_t count() const { return m_count; }
    double zoom() const { return m_zoom; }
    // At least one column, also when the width holds less than a cell.
    int columns() const { return m_columns; }
    int rows() const { return m_rows; }
    double cellWidth() const { return m_cellWidth; }
    double cellHeight() const { return m_cellHeight; }
    // The height the grid needs, spacing above and below included.
    double contentHeight() const;

    // The box of a cell; the grid is centred in the width.
    GridRect cellFrame(std::size_t index) const;
    // Where an image of its own size `imageWidth` x `imageHeight` is drawn in
    // its cell: scaled down to fit the cell, never up, centred across and
    // standing on the cell's bottom so the reflections line up.
    GridRect imageFrame(std::size_t index, int imageWidth, int imageHeight) const;
    // The title lies over the reflection: its bottom an eighth of the cell's
    // height above the cell's bottom.
    GridRect titleFrame(std::size_t index) const;
    // The image frame grown by kSelectionMargin on every side.
    GridRect selectionFrame(std::size_t index, int imageWidth, int imageHeight) const;

    // The cell under a point, or -1 (between cells, past the last one).
    long indexAt(double x, double y) const;
    // Where a key takes the selection from `from` (-1: none yet). Moves that
    // would leave the grid stay where they are; -1 when there is no cell.
    long moved(long from, GridMove move) const;

private:
    std::size_t m_count;
    double m_zoom;
    double m_cellWidth;
    double m_cellHeight;
    double m_left = 0;
    int m_columns = 1;
    int m_rows = 0;
};

// ---------------------------------------------------------------------------
// Reflection

// Non-premultiplied RGBA pixels, rows top to bottom, 4 bytes per pixel.
struct RgbaImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;

    bool valid() const
    {
        return width > 0 && height > 0 &&
               pixels.size() ==
                   static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    }
};

// The opacity of the reflection where it meets the image.
constexpr double kReflectionOpacity = 0.3;
// The fraction of the image's height that the browser mirrors.
constexpr double kThumbnailReflection = 0.25;

// A fraction in (0, 1] as it is; above 1 it is 1, and at or below 0 (or not a
// number) it is 0, which adds no reflection. Anything changed is written to
// the system log.
double clampedReflectionFraction(double fraction);

// The height of the image with its reflection: H x (1 + f), cut to a whole
// number, for the clamped fraction.
int reflectedHeight(int height, double fraction);

// The image with, below it, its lower part mirrored (f x H rows), fading from
// kReflectionOpacity next to the image to transparent. The image's own
// pixels are copied unchanged; the reflection keeps each mirrored pixel's
// colour and scales its alpha. An invalid image comes back as it is.
RgbaImage addReflection(const RgbaImage& image, double fraction);

} // namespace qvwindows
