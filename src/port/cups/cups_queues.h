#pragma once
// The CUPS queues a user can send a download to, as `ports` shows them.
#include <string>
#include <vector>

namespace tavelin {

struct CupsQueue {
    std::string name;     // what follows "cups:" in a target
    std::string info;     // the description the administrator gave, may be empty
    std::string state;    // "idle", "printing", "stopped" or "not accepting jobs"
    std::string reasons;  // CUPS's printer-state-reasons keywords, "paused" say; empty for none
    bool isDefault = false;
};

// The queues of the user's CUPS server (CUPS_SERVER, client.conf or the local one), by name.
// When the server cannot be reached, returns nothing and sets `error` to say so.
std::vector<CupsQueue> ListCupsQueues(std::string& error);

}  // namespace tavelin
