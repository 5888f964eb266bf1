/*
 * Answers lookups over kSlots: the label for a number, the number for a label, the command-line
 * options for a set of files, and one field of every slot as a list.
 */
#include "download/slot_table.h"

namespace vantor::download {

const char* slotLabel(int slot) {
  return slot >= 0 && slot < kSlotCount ? kSlots[static_cast<std::size_t>(slot)].label : "?";
}

int slotOfLabel(const std::string& label) {
  for (int slot = 0; slot < kSlotCount; ++slot) {
    if (label == kSlots[static_cast<std::size_t>(slot)].label) return slot;
  }
  // Matching is exact, so a label differing in case or spacing gives -1.
  return -1;
}

std::vector<std::string> slotArguments(const std::array<std::string, kSlotCount>& files) {
  std::vector<std::string> arguments;
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const std::string& file = files[static_cast<std::size_t>(slot)];
    if (!file.empty()) arguments.insert(arguments.end(), {kSlots[static_cast<std::size_t>(slot)].option, file});
  }
  return arguments;
}

std::string slotList(const char* SlotIdentity::*field) {
  std::string list;
  // A separator goes only between items.
  for (const SlotIdentity& slot : kSlots) list += (list.empty() ? "" : ", ") + std::string(slot.*field);
  return list;
}

}  // namespace vantor::download
