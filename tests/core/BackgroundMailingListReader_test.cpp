// The mailing-list reader that reads on a thread of its own while its caller
// keeps the window drawn: the reading is off the calling thread, the pump
// turns while it runs, and the caller gets what it read, its outcome and its
// exceptions, as from a reader on its own thread.

#include "BackgroundMailingListReader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace {

// A reader that holds its reading until released, and says where it ran.
class HeldReader : public IMailingListReader {
public:
    bool GetSettings(const wxString& apiKey, MailChimpSettings& out) override
    {
        ++calls;
        readOn = std::this_thread::get_id();
        while (!released)
            std::this_thread::yield();
        keySeen = apiKey;
        MailChimpList list;
        list.listid = "a1";
        list.name = "Customers";
        out.lists.push_back(list);
        if (throws)
            throw std::runtime_error("reader failed");
        return ok;
    }

    std::atomic<bool> released{false};
    std::atomic<int> calls{0};
    bool ok = true;
    bool throws = false;
    std::thread::id readOn;
    wxString keySeen;
};

constexpr std::chrono::milliseconds kInterval(1);

TEST(BackgroundMailingListReader, ReadsOffTheCallingThreadWhileThePumpTurnsAndHandsBackWhatItRead)
{
    struct Case {
        const char* name;
        bool ok;
    };
    for (const Case& c : {Case{"the account read", true}, Case{"the reading failed", false}}) {
        SCOPED_TRACE(c.name);
        HeldReader inner;
        inner.ok = c.ok;
        int pumped = 0;
        // The reading ends only once the pump has turned: the caller is
        // never stuck inside it.
        BackgroundMailingListReader reader(
            inner,
            [&]() {
                ++pumped;
                inner.released = true;
            },
            kInterval);

        MailChimpSettings out;
        out.apiKey = "key-us6";
        EXPECT_EQ(c.ok, reader.GetSettings("key-us6", out));

        EXPECT_GE(pumped, 1);
        EXPECT_EQ(1, inner.calls.load());
        EXPECT_NE(std::this_thread::get_id(), inner.readOn);
        EXPECT_EQ(wxString("key-us6"), inner.keySeen);
        // What was read before the outcome reaches the caller either way,
        // as the reader left it.
        EXPECT_EQ(wxString("key-us6"), out.apiKey);
        ASSERT_EQ(1u, out.lists.size());
        EXPECT_EQ(wxString("Customers"), out.lists[0].name);
    }
}

TEST(BackgroundMailingListReader, ASecondReadingAskedForFromThePumpIsRefusedAndTheFirstGoesOn)
{
    HeldReader inner;
    BackgroundMailingListReader* self = nullptr;
    int nested = 0;
    bool nestedResult = true;
    BackgroundMailingListReader reader(
        inner,
        [&]() {
            if (nested++ == 0) {
                MailChimpSettings other;
                nestedResult = self->GetSettings("other-us6", other);
            }
            inner.released = true;
        },
        kInterval);
    self = &reader;

    MailChimpSettings out;
    EXPECT_TRUE(reader.GetSettings("key-us6", out));
    EXPECT_FALSE(nestedResult);
    EXPECT_EQ(1, inner.calls.load());
    EXPECT_EQ(wxString("key-us6"), inner.keySeen);

    // Once it is over, the next reading is taken again.
    inner.released = true;
    MailChimpSettings again;
    EXPECT_TRUE(reader.GetSettings("key-us6", again));
    EXPECT_EQ(2, inner.calls.load());
}

TEST(BackgroundMailingListReader, WhatTheReadingThrowsReachesTheCallerAndTheReaderStaysUsable)
{
    HeldReader inner;
    inner.throws = true;
    inner.released = true;
    BackgroundMailingListReader reader(inner, nullptr, kInterval);
    MailChimpSettings out;
    EXPECT_THROW(reader.GetSettings("key-us6", out), std::runtime_error);

    inner.throws = false;
    EXPECT_TRUE(reader.GetSettings("key-us6", out));
    EXPECT_EQ(2, inner.calls.load());
}

} // namespace
