#include <gtest/gtest.h>
#include <wx/init.h>
#include <wx/log.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    wxInitializer init;
    if (!init.IsOk()) {
        fprintf(stderr, "could not initialise wxWidgets\n");
        return 1;
    }
    // Without a target of our own the base library would create one on demand,
    // which under a GUI build may pop up a dialog.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    return RUN_ALL_TESTS();
}
