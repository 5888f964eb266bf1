// vantor_man_pages: writes the manual pages of a program of ours from its own --help texts, at
// build time (it is not installed).
//
//   vantor_man_pages --out DIR --footer TEXT --date TEXT [--summary TEXT] [--commands]
//                    [--see-also PAGE(1)]... PROGRAM
//
// DIR/NAME.1.gz for PROGRAM (NAME: its file name). With --commands, also DIR/NAME-COMMAND.1.gz
// for each "  NAME COMMAND ..." line of its help, from `PROGRAM COMMAND --help`, and the
// overview's command lines say what each command does and where its page is.
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "packaging/help_texts.h"
#include "packaging/man_page.h"

namespace {

using vantor::packaging::commandLines;
using vantor::packaging::helpOf;
using vantor::packaging::ManPageSource;

// Compressed as packages keep manual pages (gzip -9, no name or time in the header), under a
// temporary name first.
void writePage(const std::string& dir, const std::string& name, const std::string& page) {
  const std::string path = dir + "/" + name + ".1.gz";
  const std::string temporary = path + ".tmp";
  gzFile out = gzopen(temporary.c_str(), "wb9");
  if (out == nullptr) throw std::runtime_error("cannot write " + temporary);
  const bool written = gzwrite(out, page.data(), static_cast<unsigned>(page.size())) == static_cast<int>(page.size());
  if (gzclose(out) != Z_OK || !written) {
    std::remove(temporary.c_str());
    throw std::runtime_error("cannot write " + temporary);
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) throw std::runtime_error("cannot write " + path);
}

int usage() {
  std::fprintf(stderr,
               "usage: vantor_man_pages --out DIR --footer TEXT --date TEXT [--summary TEXT] [--commands] "
               "[--see-also PAGE(1)]... PROGRAM\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir, program;
  ManPageSource overview;
  bool withCommands = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--out" && hasValue) dir = argv[++i];
    else if (arg == "--footer" && hasValue) overview.footer = argv[++i];
    else if (arg == "--date" && hasValue) overview.date = argv[++i];
    else if (arg == "--summary" && hasValue) overview.summary = argv[++i];
    else if (arg == "--see-also" && hasValue) overview.seeAlso.push_back(argv[++i]);
    else if (arg == "--commands") withCommands = true;
    else if (arg[0] != '-' && program.empty()) program = arg;
    else return usage();
  }
  if (dir.empty() || program.empty()) return usage();
  try {
    overview.name = program.substr(program.rfind('/') + 1);
    overview.program = overview.name;
    overview.help = helpOf({program, "--help"});
    if (withCommands) {
      std::vector<std::string> commandPages;
      for (const auto& [line, command] : commandLines(overview.help, overview.name)) {
        ManPageSource page;
        page.name = overview.name + "-" + command;
        page.program = overview.name + " " + command;
        page.footer = overview.footer;
        page.date = overview.date;
        page.help = helpOf({program, command, "--help"});
        page.seeAlso = {overview.name + "(1)"};
        writePage(dir, page.name, vantor::packaging::renderManPage(page));
        overview.lineNotes[line] =
            vantor::packaging::firstSentence(page.help) + "; see " + page.name + "(1).";
        commandPages.push_back(page.name + "(1)");
      }
      overview.seeAlso.insert(overview.seeAlso.begin(), commandPages.begin(), commandPages.end());
    }
    writePage(dir, overview.name, vantor::packaging::renderManPage(overview));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vantor_man_pages: %s\n", e.what());
    return 1;
  }
  return 0;
}
