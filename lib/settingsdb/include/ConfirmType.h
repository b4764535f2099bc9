#pragma once
// What a transfer job does about a target that may already exist. Shared by
// the transfer engine's job record and the settings store's confirmation
// records, which keep one value per entry as a 32-bit integer; the values are
// stored, so they never change.

enum ConfirmType : int {
    ConfirmNone = 0,  // run without looking at the target
    ConfirmCheck = 1, // check the target when the engine asks for it
    ConfirmAsk = 2,   // the target exists and the user must decide; never picked from the queue
    // 3 is not used
    ConfirmResume = 4, // continue from the target's present size
    ConfirmSkip = 5    // do not run: the job ends skipped
};
