/*
 * Formats a report into a 512-byte malloc block and passes it to notify, which takes ownership;
 * without notify the block is freed here.
 */
#include "codec/report.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

namespace tavo100 {

void report(NotifyFunction notify, const char* format, ...) {
  constexpr size_t kTextSize = 512;
  char* text = static_cast<char*>(malloc(kTextSize));
  // When the allocation fails, the report is dropped without notice.
  if (text == nullptr) return;
  va_list args;
  va_start(args, format);
  vsnprintf(text, kTextSize, format, args);
  va_end(args);
  if (notify != nullptr) {
    notify(text, 1);
  } else {
    free(text);
  }
}

}  // namespace tavo100
