#pragma once
// Threading: GetSettings is called on one thread (the main thread in the
// application) and returns only when the account has been read, as every
// reader does; the reading itself runs on a thread of its own, and the caller
// keeps turning the `pump` it was given until that thread is done. The inner
// reader is used by that one thread at a time and must not touch the GUI.
//
// Reading a mailing-list account takes several requests, each bounded only by
// its own time-outs, and the Mailing Lists panel waits for all of them. Done
// on the main thread, the settings window would stop being drawn for as long
// as that takes; here the main thread only waits, so the pump (the
// application's: one pass of the toolkit's drawing and layout, with the
// user's clicks and keys held until the fetch is over) keeps the window
// alive.

#include "IMailingListReader.h"

#include <chrono>
#include <functional>

class BackgroundMailingListReader : public IMailingListReader {
public:
    using Pump = std::function<void()>;

    // Neither is copied: `inner` must outlive this reader. A null pump
    // waits without doing anything else.
    BackgroundMailingListReader(IMailingListReader& inner, Pump pump,
                                std::chrono::milliseconds interval = std::chrono::milliseconds(40));

    // False at once when called again from inside the pump while a reading
    // runs: one account at a time.
    bool GetSettings(const wxString& apiKey, MailChimpSettings& out) override;

private:
    IMailingListReader& m_inner;
    Pump m_pump;
    std::chrono::milliseconds m_interval;
    bool m_reading = false;
};
