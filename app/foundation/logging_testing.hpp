#pragma once

// Test support for the process-wide diagnostic log. Not for application code.

#include <chrono>

namespace varnel::logging::testing {

// Stops the writer (writing what it holds) and forgets the log path, session identifier,
// dropped-event count and active filter, as if the process had just started. No other thread
// may emit while this runs.
void reset();

// Holds the writer before its next message, so that the queue fills up; resume lets it go on.
void pause_writer();
void resume_writer();

// Waits until the writer thread has ended (after shutdown()); false on timeout.
bool wait_for_writer_end(std::chrono::milliseconds timeout);

}  // namespace varnel::logging::testing
