// The themes browser's arithmetic: the grid for a width and a zoom, the
// frames of a cell's image, title and selection, hit testing and the keys,
// and the reflection under each thumbnail.

#include "Desktop.h"
#include "ThemesBrowserLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <mutex>
#include <vector>

using qvwindows::GridMove;
using qvwindows::GridRect;
using qvwindows::RgbaImage;
using qvwindows::ThemesGridLayout;

namespace {

void expectRect(const GridRect& expected, const GridRect& actual)
{
    EXPECT_DOUBLE_EQ(expected.x, actual.x);
    EXPECT_DOUBLE_EQ(expected.y, actual.y);
    EXPECT_DOUBLE_EQ(expected.width, actual.width);
    EXPECT_DOUBLE_EQ(expected.height, actual.height);
}

TEST(ThemesGridLayout, ColumnsRowsAndCellsFollowTheWidthAndTheZoom)
{
    struct Case {
        const char* name;
        double width;
        std::size_t count;
        double zoom;
        int columns;
        int rows;
        std::size_t probe; // a cell whose frame is checked
        GridRect frame;
        double contentHeight;
    };
    const Case cases[] = {
        {"the first size: three columns, centred",
         880,
         6,
         0.75,
         3,
         2,
         4,
         {320, 341, 240, 281},
         652},
        {"the first cell", 880, 6, 0.75, 3, 2, 0, {50, 30, 240, 281}, 652},
        {"narrower than a cell: one column from the left",
         300,
         3,
         1.0,
         1,
         3,
         2,
         {0, 840, 320, 375},
         1245},
        {"the smallest zoom on a wide screen", 1366, 13, 0.25, 12, 2, 12, {38, 154, 80, 94}, 278},
        {"no width at all", 0, 2, 0.75, 1, 2, 1, {0, 341, 240, 281}, 652},
        {"nothing to show", 880, 0, 0.75, 3, 0, 0, {50, 30, 240, 281}, 30},
        // Zooms outside the slider's range are taken at its ends.
        {"zoom above the range", 760, 3, 4.0, 2, 2, 1, {395, 30, 320, 375}, 840},
        {"zoom not a number", 300, 1, std::nan(""), 2, 1, 0, {55, 30, 80, 94}, 154},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ThemesGridLayout grid(c.width, c.count, c.zoom);
        EXPECT_EQ(c.columns, grid.columns());
        EXPECT_EQ(c.rows, grid.rows());
        expectRect(c.frame, grid.cellFrame(c.probe));
        EXPECT_DOUBLE_EQ(c.contentHeight, grid.contentHeight());
    }
}

TEST(ThemesGridLayout, ImagesFitTheirCellWithoutGrowingAndStandOnItsBottom)
{
    // Cell 0 at (50, 30), 240 x 281.
    const ThemesGridLayout grid(880, 6, 0.75);
    struct Case {
        const char* name;
        int width;
        int height;
        GridRect frame;
    };
    const Case cases[] = {
        {"a shipped preview with its reflection", 320, 375, {50, 30, 240, 281}},
        {"a small picture keeps its size", 100, 125, {120, 186, 100, 125}},
        {"a wide picture is scaled to the width", 480, 100, {50, 261, 240, 50}},
        {"a tall picture is scaled to the height", 100, 562, {145, 30, 50, 281}},
        {"no picture", 0, 0, {170, 311, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRect(c.frame, grid.imageFrame(0, c.width, c.height));
    }
    // The selection reaches two and a half pixels past the image.
    expectRect({117.5, 183.5, 105, 130}, grid.selectionFrame(0, 100, 125));
    // The title lies over the reflection, an eighth of the cell above its
    // bottom.
    expectRect({50, 311 - 281.0 / 8 - 18, 240, 18}, grid.titleFrame(0));
    expectRect({320, 341 + 281 - 281.0 / 8 - 18, 240, 18}, grid.titleFrame(4));
}

TEST(ThemesGridLayout, PointsFindTheirCell)
{
    // Three columns from x 50, cells 240 wide with 30 between; rows from y
    // 30, 281 high with 30 between.
    const ThemesGridLayout grid(880, 5, 0.75);
    struct Case {
        double x;
        double y;
        long index;
    };
    const Case cases[] = {
        {50, 30, 0},      {289.9, 310.9, 0}, {290, 100, -1}, {320, 100, 1},
        {600, 100, 2},    {49, 100, -1},     {100, 29, -1},  {100, 320, -1},
        {320, 341, 4},    {850, 100, -1},    {590, 341, -1}, // the sixth cell is not there
        {100, 10000, -1}, {-5, -5, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.index, grid.indexAt(c.x, c.y)) << c.x << "," << c.y;
    EXPECT_EQ(-1, ThemesGridLayout(880, 0, 0.75).indexAt(60, 40));
}

TEST(ThemesGridLayout, KeysMoveWithinTheGrid)
{
    // Three columns, seven cells: 0 1 2 / 3 4 5 / 6.
    const ThemesGridLayout grid(880, 7, 0.75);
    ASSERT_EQ(3, grid.columns());
    struct Case {
        long from;
        GridMove move;
        long to;
    };
    const Case cases[] = {
        {0, GridMove::Right, 1},
        {2, GridMove::Right, 3},
        {6, GridMove::Right, 6},
        {3, GridMove::Left, 2},
        {0, GridMove::Left, 0},
        {4, GridMove::Up, 1},
        {1, GridMove::Up, 1},
        {2, GridMove::Down, 5},
        {4, GridMove::Down, 6},
        {5, GridMove::Down, 6},
        {6, GridMove::Down, 6},
        {6, GridMove::Up, 3},
        {4, GridMove::First, 0},
        {1, GridMove::Last, 6},
        // Nothing selected yet: the keys start at the first cell, End at the last.
        {-1, GridMove::Down, 0},
        {-1, GridMove::Left, 0},
        {-1, GridMove::Last, 6},
        {99, GridMove::Right, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.to, grid.moved(c.from, c.move)) << c.from << " " << static_cast<int>(c.move);
    EXPECT_EQ(-1, ThemesGridLayout(880, 0, 0.75).moved(-1, GridMove::Right));
}

// ---------------------------------------------------------------------------
// Reflection

class LogLines {
public:
    LogLines()
    {
        m_old = qvdesktop::setSystemLogSink([this](const wxString& line) {
            std::lock_guard<std::mutex> lock(m_mutex);
            lines.push_back(line);
        });
    }
    ~LogLines() { qvdesktop::setSystemLogSink(m_old); }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;
    std::vector<wxString> lines;

private:
    std::mutex m_mutex;
    qvdesktop::LogSink m_old;
};

// Row r of the image is all (r * 10, 100 + r, 200 - r, alpha).
RgbaImage striped(int width, int height, std::uint8_t alpha = 255)
{
    RgbaImage image;
    image.width = width;
    image.height = height;
    for (int r = 0; r < height; ++r)
        for (int x = 0; x < width; ++x)
            image.pixels.insert(image.pixels.end(), {static_cast<std::uint8_t>(r * 10),
                                                     static_cast<std::uint8_t>(100 + r),
                                                     static_cast<std::uint8_t>(200 - r), alpha});
    return image;
}

std::vector<std::uint8_t> pixel(const RgbaImage& image, int x, int y)
{
    const auto at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                     static_cast<std::size_t>(x)) *
                    4;
    return {image.pixels[at], image.pixels[at + 1], image.pixels[at + 2], image.pixels[at + 3]};
}

TEST(ThemesReflection, AQuarterMakesA200By160Image200By200)
{
    const RgbaImage out = qvwindows::addReflection(striped(200, 160), 0.25);
    EXPECT_EQ(200, out.width);
    EXPECT_EQ(200, out.height);
    EXPECT_TRUE(out.valid());
}

TEST(ThemesReflection, TheLowerPartIsMirroredAndFades)
{
    const RgbaImage image = striped(2, 4);
    const RgbaImage out = qvwindows::addReflection(image, 0.5);
    ASSERT_EQ(6, out.height);
    // The image itself is untouched.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 2; ++x)
            EXPECT_EQ(pixel(image, x, y), pixel(out, x, y)) << x << "," << y;
    // Next to the image its last row, at 0.3 x 3/4 of its opacity; then the
    // row above it at 0.3 x 1/4.
    EXPECT_EQ((std::vector<std::uint8_t>{30, 103, 197, 57}), pixel(out, 0, 4));
    EXPECT_EQ((std::vector<std::uint8_t>{20, 102, 198, 19}), pixel(out, 1, 5));

    // A translucent picture's reflection is fainter still.
    const RgbaImage faint = qvwindows::addReflection(striped(1, 4, 200), 0.5);
    EXPECT_EQ(45, pixel(faint, 0, 4)[3]);

    // The whole height mirrored: the last row mirrors the first.
    const RgbaImage full = qvwindows::addReflection(image, 1.0);
    ASSERT_EQ(8, full.height);
    EXPECT_EQ(30, pixel(full, 0, 4)[0]);
    EXPECT_EQ(0, pixel(full, 0, 7)[0]);
    // The opacity only falls, from below 0.3 to nearly nothing.
    for (int y = 5; y < 8; ++y)
        EXPECT_LT(pixel(full, 0, y)[3], pixel(full, 0, y - 1)[3]) << y;
    EXPECT_LE(pixel(full, 0, 4)[3], 77);
}

TEST(ThemesReflection, FractionsOutsideTheRangeAreClampedAndLogged)
{
    struct Case {
        double fraction;
        int height; // of a 10-row image
        bool logged;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {0.25, 12, false}, {1.0, 20, false},         {0.333, 13, false}, {1e-9, 10, false},
        {0.0, 10, true},   {-1.0, 10, true},         {1.5, 20, true},    {inf, 20, true},
        {-inf, 10, true},  {std::nan(""), 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fraction);
        LogLines log;
        const RgbaImage out = qvwindows::addReflection(striped(3, 10), c.fraction);
        EXPECT_EQ(c.height, out.height);
        EXPECT_TRUE(out.valid());
        EXPECT_EQ(c.height, qvwindows::reflectedHeight(10, c.fraction));
        ASSERT_EQ(c.logged ? 2u : 0u, log.lines.size());
        if (c.logged) {
            EXPECT_TRUE(log.lines[0].StartsWith("Please use percentage between 0 and 1"))
                << log.lines[0];
        }
    }
}

TEST(ThemesReflection, ImagesThatAreNoImagesComeBackAsTheyAre)
{
    RgbaImage empty;
    EXPECT_FALSE(qvwindows::addReflection(empty, 0.25).valid());
    RgbaImage lying = striped(4, 4);
    lying.height = 5; // more rows than pixels
    const RgbaImage out = qvwindows::addReflection(lying, 0.25);
    EXPECT_EQ(5, out.height);
    EXPECT_EQ(lying.pixels.size(), out.pixels.size());
    // One row: the reflection of a quarter is cut to nothing.
    EXPECT_EQ(1, qvwindows::addReflection(striped(3, 1), 0.25).height);
    EXPECT_EQ(2, qvwindows::addReflection(striped(3, 1), 1.0).height);
}

} // namespace
