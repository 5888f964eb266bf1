// Ctrl-C (SIGINT) and SIGTERM as a request to stop: long commands (a download, the console, the
// station) end their work cleanly at the next safe point instead of being cut off.
#pragma once

namespace vantor::cli {

// From now on SIGINT and SIGTERM only set the request (a blocking read returns early).
void catchStopSignals();
bool stopSignalled();

}  // namespace vantor::cli
