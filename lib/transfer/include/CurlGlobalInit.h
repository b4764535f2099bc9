#pragma once
// libcurl's global state is set up once per process, before the first
// handle of any part of the application is made.

void curlGlobalInitOnce();
