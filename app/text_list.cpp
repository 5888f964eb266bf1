/*
 * Joins names for a sentence, commas between and "and" before the last; none gives empty.
 */
#include "app/text_list.h"

namespace vantor::app {

std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += i + 1 == items.size() ? " and " : ", ";
    out += items[i];
  }
  return out;
}

}  // namespace vantor::app
