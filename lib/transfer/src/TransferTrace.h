#pragma once
// The transfer engine's trace lines: each names the thread that wrote it
// (the engine runs on worker threads) and where in the code it was written.

#include "TraceSystem.h"

#include <wx/thread.h>

#define TW_TRACE(level, message)                                                                   \
    TraceSystem::GetInstance()->LogMessage(static_cast<unsigned long>(wxThread::GetCurrentId()),   \
                                           __FILE__, __PRETTY_FUNCTION__, __LINE__, level,         \
                                           message)
