// What `vantor image` says about itself: vantor's table of commands holds it, and vantor-image,
// which runs the job, answers --help with it and reads its options by it too.
#pragma once

#include "cli/command.h"

namespace vantor::cli {

extern const CommandText kImageCommandText;

}  // namespace vantor::cli
