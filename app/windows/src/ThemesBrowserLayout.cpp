/*
 * Works out where the theme grid's cells, pictures and titles lie, and builds the mirrored strip
 * under a preview. A ThemesGridLayout is computed from the view's width, the item count and the
 * zoom, and then answers questions in unscrolled coordinates, so a change of any of the three
 * needs a new one. Hit testing and drawing share cellFrame, which keeps clicks in step with what
 * is shown. The reflection works on plain RGBA bytes.
 */
#include "ThemesBrowserLayout.h"

#include "Desktop.h"

#include <algorithm>
#include <cmath>

namespace qvwindows {

// The cell sizes are computed from m_zoom, not from the argument, so m_zoom must be declared ahead
// of them in the class.
ThemesGridLayout::ThemesGridLayout(double width, std::size_t count, double zoom)
    : m_count(count), m_zoom(clampZoom(zoom)), m_cellWidth(std::round(kCellWidth * m_zoom)),
      m_cellHeight(std::round(kCellHeight * m_zoom))
{
    // Each column is counted with the gap after it, and one more gap is taken off first, so a
    // margin remains on both sides. At least one column results, which also keeps the divisions by
    // the column count valid.
    const double usable = width - kSpacing;
    const double perColumn = m_cellWidth + kSpacing;
    m_columns = usable > 0 ? std::max(1, static_cast<int>(std::floor(usable / perColumn))) : 1;
    const auto columns = static_cast<std::size_t>(m_columns);
    // Rounds up without floating point: 7 items in 3 columns give (7 + 2) / 3 = 3 rows, and no
    // items give 2 / 3 = 0.
    m_rows = static_cast<int>((count + columns - 1) / columns);
    const double gridWidth = m_columns * m_cellWidth + (m_columns - 1) * kSpacing;
    // A grid wider than the view starts at its left edge and scrolls.
    m_left = std::max(0.0, std::floor((width - gridWidth) / 2));
}

double ThemesGridLayout::clampZoom(double zoom)
{
    // Written as a negation so that NaN, for which each comparison is false, also ends up at the
    // minimum.
    if (!(zoom >= kMinZoom))
        return kMinZoom;
    return std::min(zoom, kMaxZoom);
}

double ThemesGridLayout::contentHeight() const
{
    return kSpacing + m_rows * (m_cellHeight + kSpacing);
}

GridRect ThemesGridLayout::cellFrame(std::size_t index) const
{
    const auto columns = static_cast<std::size_t>(m_columns);
    const auto column = static_cast<double>(index % columns);
    const auto row = static_cast<double>(index / columns);
    GridRect frame;
    frame.x = m_left + column * (m_cellWidth + kSpacing);
    frame.y = kSpacing + row * (m_cellHeight + kSpacing);
    frame.width = m_cellWidth;
    frame.height = m_cellHeight;
    return frame;
}

GridRect ThemesGridLayout::imageFrame(std::size_t index, int imageWidth, int imageHeight) const
{
    const GridRect cell = cellFrame(index);
    if (imageWidth <= 0 || imageHeight <= 0)
        return GridRect{cell.x + cell.width / 2, cell.bottom(), 0, 0};
    // The 1.0 keeps small pictures from being enlarged. A 400 x 100 picture in a 200 x 150 cell
    // gets min(1, 0.5, 1.5) = 0.5 and is drawn at 200 x 50.
    const double scale =
        std::min({1.0, cell.width / imageWidth, cell.height / static_cast<double>(imageHeight)});
    GridRect frame;
    frame.width = std::round(imageWidth * scale);
    frame.height = std::round(imageHeight * scale);
    frame.x = cell.x + std::floor((cell.width - frame.width) / 2);
    // Pictures stand on the cell's bottom edge, so previews of different heights line up along a
    // row.
    frame.y = cell.bottom() - frame.height;
    return frame;
}

GridRect ThemesGridLayout::titleFrame(std::size_t index) const
{
    const GridRect cell = cellFrame(index);
    GridRect frame;
    frame.x = cell.x;
    frame.width = cell.width;
    frame.height = kTitleHeight;
    // The title sits an eighth of the cell's height above the bottom, and so lies over the lower
    // part of the picture.
    frame.y = cell.bottom() - cell.height / 8 - kTitleHeight;
    return frame;
}

GridRect ThemesGridLayout::selectionFrame(std::size_t index, int imageWidth, int imageHeight) const
{
    GridRect frame = imageFrame(index, imageWidth, imageHeight);
    frame.x -= kSelectionMargin;
    frame.y -= kSelectionMargin;
    frame.width += 2 * kSelectionMargin;
    frame.height += 2 * kSelectionMargin;
    return frame;
}

long ThemesGridLayout::indexAt(double x, double y) const
{
    if (m_count == 0 || x < m_left || y < kSpacing)
        return -1;
    const double perColumn = m_cellWidth + kSpacing;
    const double perRow = m_cellHeight + kSpacing;
    const auto column = static_cast<long>(std::floor((x - m_left) / perColumn));
    const auto row = static_cast<long>(std::floor((y - kSpacing) / perRow));
    // With 7 items in 3 columns the last row holds one cell. A point in its second column gives
    // index 2 * 3 + 1 = 7, which the count check below turns away.
    if (column >= m_columns || row >= m_rows)
        return -1;
    const long index = row * m_columns + column;
    if (index >= static_cast<long>(m_count))
        return -1;
    // The divisions count the gap after a cell as part of it, so the frame is tested to make a
    // click in a gap hit nothing.
    return cellFrame(static_cast<std::size_t>(index)).contains(x, y) ? index : -1;
}

long ThemesGridLayout::moved(long from, GridMove move) const
{
    const auto count = static_cast<long>(m_count);
    if (count == 0)
        return -1;
    // With nothing selected, a move starts at the first cell, or at the last one for Last.
    if (from < 0 || from >= count)
        return move == GridMove::Last ? count - 1 : 0;
    switch (move) {
    case GridMove::Left:
        return from > 0 ? from - 1 : from;
    case GridMove::Right:
        return from + 1 < count ? from + 1 : from;
    case GridMove::Up:
        // In the top row there is nowhere to go, so the index stays the same, which the caller
        // takes as no move.
        return from >= m_columns ? from - m_columns : from;
    case GridMove::Down:
        // From a full row into a shorter last one, the last cell.
        if (from / m_columns + 1 < m_rows)
            return std::min(from + m_columns, count - 1);
        // Already in the last row. With 7 items in 3 columns, Down from 5 gives min(8, 6) = 6, and
        // Down from 6 stays.
        return from;
    case GridMove::First:
        return 0;
    case GridMove::Last:
        return count - 1;
    }
    return from;
}

// ---------------------------------------------------------------------------
// Reflection

double clampedReflectionFraction(double fraction)
{
    if (fraction > 0 && fraction <= 1)
        return fraction;
    // Zero comes here as well and is logged, and NaN is taken as 0.
    const double clamped = fraction > 1 ? 1.0 : 0.0;
    // A caller's mistake, not the user's: the thumbnail is still drawn.
    qvdesktop::systemLog(wxString::Format("Please use percentage between 0 and 1 (%g taken as %g)",
                                          fraction, clamped));
    return clamped;
}

namespace {

int heightWith(int height, double clampedFraction)
{
    // Rounds down: a height of 10 with a fraction of 0.25 gives 12 rows. Callers pass a clamped
    // fraction, so the strip is never taller than the picture it mirrors.
    return static_cast<int>(std::floor(height * (1 + clampedFraction)));
}

} // namespace

int reflectedHeight(int height, double fraction)
{
    return heightWith(height, clampedReflectionFraction(fraction));
}

RgbaImage addReflection(const RgbaImage& image, double fraction)
{
    if (!image.valid())
        return image;
    const double f = clampedReflectionFraction(fraction);
    const int total = heightWith(image.height, f);
    const int strip = total - image.height;

    RgbaImage out;
    out.width = image.width;
    out.height = total;
    const auto rowBytes = static_cast<std::size_t>(image.width) * 4;
    // The assignment gives the buffer its full size first, so the copy of the picture's rows and
    // the writes into the strip stay inside it.
    out.pixels.assign(rowBytes * static_cast<std::size_t>(total), 0);
    std::copy(image.pixels.begin(), image.pixels.end(), out.pixels.begin());

    // The strip's row k mirrors the picture's row k counted up from the bottom. For a strip of 25
    // rows the factor runs from 1 - 0.5 / 25 = 0.98 down to 0.02, and scales the picture's own
    // alpha, so transparent parts stay transparent.
    for (int k = 0; k < strip; ++k) {
        // The gradient sampled at the row's centre: the opacity next to the
        // image, nothing at the strip's far edge.
        const double opacity = kReflectionOpacity * (1 - (k + 0.5) / strip);
        const auto source = static_cast<std::size_t>(image.height - 1 - k) * rowBytes;
        const auto target = static_cast<std::size_t>(image.height + k) * rowBytes;
        for (std::size_t x = 0; x < rowBytes; x += 4) {
            out.pixels[target + x] = image.pixels[source + x];
            out.pixels[target + x + 1] = image.pixels[source + x + 1];
            out.pixels[target + x + 2] = image.pixels[source + x + 2];
            out.pixels[target + x + 3] =
                static_cast<std::uint8_t>(std::lround(image.pixels[source + x + 3] * opacity));
        }
    }
    return out;
}

} // namespace qvwindows
