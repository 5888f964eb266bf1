// The inspection as text lines for a terminal.
#pragma once

#include <string>
#include <vector>

#include "inspect/inspection.h"

namespace vantor::inspect {

// `tableName`: the C source table the entries were read with ("" when none was found).
std::vector<std::string> reportLines(const Inspection& inspection, const std::string& tableName,
                                     const std::vector<std::string>& tableErrors);

}  // namespace vantor::inspect
