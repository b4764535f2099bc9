#include "BackgroundMailingListReader.h"

#include <wx/scopeguard.h>

#include <future>
#include <utility>

BackgroundMailingListReader::BackgroundMailingListReader(IMailingListReader& inner, Pump pump,
                                                         std::chrono::milliseconds interval)
    : m_inner(inner), m_pump(std::move(pump)), m_interval(interval)
{
}

bool BackgroundMailingListReader::GetSettings(const wxString& apiKey, MailChimpSettings& out)
{
    if (m_reading)
        return false;
    m_reading = true;
    wxON_BLOCK_EXIT_SET(m_reading, false);
    // The reading thread works on copies of its own: nothing it touches is
    // reached from this thread (nor from the pump) before it has ended.
    const wxString key = apiKey;
    MailChimpSettings read = out;
    std::future<bool> done = std::async(
        std::launch::async, [this, &key, &read]() { return m_inner.GetSettings(key, read); });
    while (done.wait_for(m_interval) != std::future_status::ready) {
        if (m_pump)
            m_pump();
    }
    // What the reading threw is thrown here, as a reading on this thread
    // would have thrown it.
    const bool ok = done.get();
    out = std::move(read);
    return ok;
}
