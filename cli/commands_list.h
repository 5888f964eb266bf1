// Entry points of the commands; each lives in its own cmd_*.cpp.
#pragma once

namespace vantor::cli {
int runDownload(int argc, char** argv);
int runHdrgen(int argc, char** argv);
int runVoice(int argc, char** argv);
int runImage(int argc, char** argv);
int runCodec(int argc, char** argv);
int runInspect(int argc, char** argv);
int runBundle(int argc, char** argv);
int runDoctor(int argc, char** argv);
int runDevices(int argc, char** argv);
int runConsole(int argc, char** argv);
int runStationCommand(int argc, char** argv);
// The main panel (no command, or --simulate); lives in the panel program.
int runPanel(int argc, char** argv);
}  // namespace vantor::cli
