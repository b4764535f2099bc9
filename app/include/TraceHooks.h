#pragma once
// What the trace log learns from the desktop once the toolkit runs: the
// display's size and colour depth for its start-up report, and a message box
// for what it must tell the user. The trace library itself stays free of the
// GUI library; these hooks are its only view of the screen.

namespace qvapp {

// Installs the hooks (TraceSystem::SetHooks). After the toolkit has started
// and before the trace log is opened (the project core opens it).
void installTraceHooks();

} // namespace qvapp
