// Placeholders until the download job and the clear command are merged.
#include "download_job.h"

namespace tavelin {

JobOutcome RunDownloadJob(JobFrontEnd&, int, std::string_view, const PortChoice&) {
    throw PortError("The download is not available in this build.");
}

void RunClearCommand(const PortChoice&, JobFrontEnd*) {
    throw PortError("The clear command is not available in this build.");
}

}  // namespace tavelin
