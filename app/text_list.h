// Things named in a panel's sentence: "a", "a and b", "a, b and c".
#pragma once

#include <string>
#include <vector>

namespace vantor::app {

std::string joined(const std::vector<std::string>& items);

}  // namespace vantor::app
