// The host's run operation. Builds the application from the builder and the context and runs
// the event loop on the calling thread; the loop ends the process (0 after the window "main"
// closed or after the files went to the program already running, 101 on a fatal error of the
// host). Returns only with the error that kept the application from being built.
#pragma once
#include <string>
#include <vector>

#include "context/host_context.h"
#include "framework/builder.h"

namespace quorvel {

struct RunOptions {
    bool automation = false;  // started by a WebDriver session: test seams are honoured
    std::vector<std::string> files;  // to open: the last one, in this program or the one running
};

std::string run_host(Builder builder, HostContext context, const RunOptions& options);

}  // namespace quorvel
