// The download slots: one row per slot, in the fixed order the engine sends them, with
// everything that names the slot or varies by it. The engine's status and result lines, the
// records and events, a bundle's manifest, the command lines' options and the main panel's rows
// are all read from here, so a slot is named, renamed or added in this one place.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace vantor::download {

inline constexpr int kSlotCount = 4;
inline constexpr int kSlotFirmware = 0;  // "F/W"
inline constexpr int kSlotGpsDb = 1;     // "GPS DB"
inline constexpr int kSlotVoice = 2;     // "Voice"
inline constexpr int kSlotFont = 3;      // "Font"

// The slot's row on the main panel.
struct SlotRowTexts {
  const char* caption;        // beside the path: "F/W :"
  const char* browse;         // the Browse button: "F/W Browse"
  const char* browseTip;      // the Browse button's tip
  const char* filter;         // the Browse dialog's filter: a description, '|', the pattern, "||"
  const char* chosenSuffix;   // follows the path in the status line of a chosen file
  const char* folderKey;      // where the panel keeps the folder its Browse was last left in
};

struct SlotIdentity {
  // The slot's name in status and result lines, in the station's records and JSON events, and
  // its key in a bundle's manifest ("slot": "F/W"); stored files name it so: never changed.
  const char* label;
  // Its option in `vantor download`, `vantor station` and `vantor bundle create`.
  const char* option;
  SlotRowTexts row;
};

inline constexpr std::array<SlotIdentity, kSlotCount> kSlots = {{
    {"F/W", "--fw",
     {"F/W :", "F/W Browse", "Choose the firmware download file (or drop it on this row)",
      "HDR(Q8*Re.hdr) |Q8*Re.hdr||", " Selected F/W !!", "fwFolder"}},
    {"GPS DB", "--db",
     {"GPS DB :", "DB Browse", "Choose the GPS database download file (or drop it on this row)",
      "HDR(Db*Re.hdr) |Db*Re.hdr||", " Selected GSP DB!!", "dbFolder"}},
    {"Voice", "--voice",
     {"Voice : ", "Vo BROWSE", "Choose the voice data download file (or drop it on this row)",
      "HDR(Vo*Re.hdr) |Vo*Re.hdr||", " Selected Voice!!", "voiceFolder"}},
    {"Font", "--font",
     {"Font :", "Font Browse", "Choose the font download file (or drop it on this row)",
      "HDR(Font*Re.hdr) |Font*Re.hdr||", " Selected Font!!", "fontFolder"}},
}};

// The label of a slot ("F/W", "GPS DB", "Voice", "Font"); "?" for a number that is none.
const char* slotLabel(int slot);
// The slot a label names, or -1.
int slotOfLabel(const std::string& label);

// The slot options of `vantor download` for these files ("--fw", F, "--db", F, ...), an unused
// slot left out.
std::vector<std::string> slotArguments(const std::array<std::string, kSlotCount>& files);

// One field of every slot, in slot order, for a message that lists them:
// slotList(&SlotIdentity::option) is "--fw, --db, --voice, --font".
std::string slotList(const char* SlotIdentity::*field);

}  // namespace vantor::download
