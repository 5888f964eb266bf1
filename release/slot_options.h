// The slot options of the commands that take download files (vantor download, vantor station,
// vantor bundle create), made from the slot table at compile time: one option per slot, its
// name the slot's option and its help naming the slot's label ("--fw F  the F/W slot").
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>

#include "common/args.h"
#include "download/slot_table.h"

namespace vantor::release {

// A constant text joined from pieces at compile time.
struct JoinedText {
  char text[64] = {};
};

constexpr JoinedText joinedText(std::initializer_list<const char*> pieces) {
  JoinedText out;
  std::size_t n = 0;
  for (const char* piece : pieces) {
    for (; *piece != '\0'; ++piece) {
      if (n + 1 >= sizeof out.text) throw "a joined text is longer than its room";
      out.text[n++] = *piece;
    }
  }
  return out;
}

// Each slot's help line: `prefix` and "the F/W slot".
constexpr std::array<JoinedText, download::kSlotCount> slotHelp(const char* prefix) {
  std::array<JoinedText, download::kSlotCount> help{};
  for (std::size_t slot = 0; slot < help.size(); ++slot)
    help[slot] = joinedText({prefix, "the ", download::kSlots[slot].label, " slot"});
  return help;
}

inline constexpr std::array<JoinedText, download::kSlotCount> kSlotHelp = slotHelp("");
inline constexpr std::array<JoinedText, download::kSlotCount> kCreateSlotHelp = slotHelp("create: ");

// A command's options: the slot options ("--fw F" ...) with `help`, then `rest`.
template <std::size_t N>
constexpr std::array<common::CommandOption, download::kSlotCount + N> slotOptionsThen(
    const std::array<JoinedText, download::kSlotCount>& help, const common::CommandOption (&rest)[N]) {
  std::array<common::CommandOption, download::kSlotCount + N> options{};
  for (std::size_t slot = 0; slot < download::kSlotCount; ++slot)
    options[slot] = {download::kSlots[slot].option, "F", help[slot].text};
  for (std::size_t i = 0; i < N; ++i) options[download::kSlotCount + i] = rest[i];
  return options;
}

}  // namespace vantor::release
