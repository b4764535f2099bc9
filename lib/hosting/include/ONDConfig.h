#pragma once
// The hosting client's configuration, copied into the client by
// Ondo::Config. A plain value.

#include <string>

struct ONDConfig {
    // Reply handlers give their results as JSON text instead of
    // tab-separated lines.
    bool jsonResults = false;
    // The server id written into every job the client queues.
    int serverId = -1;
    // When false, get-file requests and file uploads carry the client mark
    // (0x800) and stay in the engine after their reply was handled.
    bool cleanUpFileJobs = true;
    // Progress reports carry the sync's request id instead of the job's text.
    bool progressWithUserData = true;
    // A JSON object whose members are added to the requests.
    std::string jsonSupplement;
};
