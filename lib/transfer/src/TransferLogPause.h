#pragma once
// Pauses the trace log's output for a stretch of work and resumes it after.
//
// The trace log keeps one pause for the whole process and refuses a second,
// and the base library's pause belongs to the thread that made it. So the
// pauses of this library are taken one at a time (a second thread waits
// here until the first has resumed), each is resumed by the thread that made
// it, and a pause somebody else holds is left alone: then nothing is paused
// here and nothing is resumed either.

#include <mutex>

class TransferLogPause {
public:
    TransferLogPause();
    ~TransferLogPause();
    TransferLogPause(const TransferLogPause&) = delete;
    TransferLogPause& operator=(const TransferLogPause&) = delete;

private:
    std::unique_lock<std::mutex> m_turn;
    bool m_paused = false;
};
