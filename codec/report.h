// Failure reports of the codec: a printf-style text of at most 511 characters in a heap block,
// handed to the host's notify function, which owns it and frees it with free(). Without a
// notify function the report is freed unshown.
#pragma once

namespace tavo100 {

// The host's notify function: receives the text and 1.
using NotifyFunction = void (*)(char* text, int param);

void report(NotifyFunction notify, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace tavo100
