// A manual page in roff (the man macros) made from a program's --help text, so that the page
// says what the program says and cannot drift from it.
//
// The help text is read as our programs write it: "usage: PROGRAM ..." first (further synopsis
// lines indented: another form starts with the program's name, any other line goes on with the
// form before it), then paragraphs of prose and indented items "  TERM  what it does", whose
// longer descriptions go on in deeper indented lines. The lines "Exit status:", "Environment:"
// and "Files:" open the sections EXIT STATUS, ENVIRONMENT and FILES, whose items follow them.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace vantor::packaging {

struct ManPageSource {
  std::string name;      // page name, e.g. "vantor-download"
  std::string program;   // how the synopsis names the program, e.g. "vantor download"
  std::string summary;   // the NAME line's text; empty: the help's first sentence
  std::string footer;    // e.g. "Vantor 0.1.0"
  std::string date;      // e.g. "17 Dec 2026"
  std::string help;      // the --help text
  // Indented lines without a description that get one, e.g. a command line of an overview
  // ("vantor download [--fw F] ...") with what the command does; keyed by the line's text.
  std::map<std::string, std::string> lineNotes;
  std::vector<std::string> seeAlso;  // "vantor(1)", ...
};

// The page; throws std::runtime_error when the help text does not start with "usage: ".
std::string renderManPage(const ManPageSource& source);

// The first sentence of the help's description (the first prose paragraph), up to a colon or
// semicolon, without remarks in parentheses and its full stop, and with a lower-case first
// letter unless the first word is an acronym: a page's NAME line.
std::string firstSentence(const std::string& help);

}  // namespace vantor::packaging
