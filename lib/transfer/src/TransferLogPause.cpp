/*
 * Lets one thread at a time switch log output off; m_turn unlocks after the destructor's body, so
 * output resumes before the next turn.
 */
#include "TransferLogPause.h"

#include "TraceSystem.h"

namespace {

std::mutex& pauseTurn()
{
    static std::mutex turn;
    return turn;
}

} // namespace

TransferLogPause::TransferLogPause() : m_turn(pauseTurn())
{
    m_paused = TraceSystem::GetInstance()->EnableLogOutput(false) == TraceSystem::TS_OK;
}

TransferLogPause::~TransferLogPause()
{
    if (m_paused)
        TraceSystem::GetInstance()->EnableLogOutput(true);
}
