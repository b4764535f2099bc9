/*
 * Shows that GoogleTest and wxWidgets build and run together.
 */
#include <gtest/gtest.h>
#include <wx/string.h>
TEST(Skeleton, Works) { EXPECT_EQ(wxString("a").Len(), 1u); }
