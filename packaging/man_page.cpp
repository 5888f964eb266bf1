#include "packaging/man_page.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>
#include <stdexcept>

namespace vantor::packaging {
namespace {

struct Line {
  std::size_t indent = 0;
  std::string text;  // without the indentation; empty for a blank line
};

std::vector<Line> splitLines(const std::string& help) {
  std::vector<Line> lines;
  std::istringstream in(help);
  for (std::string raw; std::getline(in, raw);) {
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    while (!raw.empty() && raw.back() == ' ') raw.pop_back();
    const std::size_t indent = raw.find_first_not_of(' ');
    lines.push_back(indent == std::string::npos ? Line{} : Line{indent, raw.substr(indent)});
  }
  return lines;
}

// The synopsis: the "usage: " line and the indented lines after it, each form of the command
// starting with the program's name and any other line going on with the form before it.
// `end` receives the index of the first line after them.
std::vector<std::string> synopsisForms(const std::vector<Line>& lines, const std::string& program, std::size_t& end) {
  if (lines.empty() || lines[0].indent != 0 || lines[0].text.rfind("usage: ", 0) != 0) {
    throw std::runtime_error("the help text does not start with \"usage: \"");
  }
  const std::string base = program.substr(0, program.find(' '));
  std::vector<std::string> forms = {lines[0].text.substr(7)};
  std::size_t i = 1;
  for (; i < lines.size() && lines[i].indent > 0; ++i) {
    if (lines[i].text.rfind(base + " ", 0) == 0) {
      forms.push_back(lines[i].text);
    } else {
      forms.back() += " " + lines[i].text;
    }
  }
  end = i;
  return forms;
}

// A line that opens a section of its own: "Exit status:", "Environment:", "Files:".
std::string sectionOf(const Line& line) {
  if (line.indent != 0) return {};
  for (const char* name : {"Exit status", "Environment", "Files"}) {
    if (line.text == std::string(name) + ":") return name;
  }
  return {};
}

// Roff text: a backslash printed as such, every '-' of a word that starts with one (an option,
// "[--keep-temp]") as a minus sign, which is typed as it reads and never broken across lines,
// and a line that would read as a request guarded.
std::string escape(const std::string& text) {
  std::string out;
  bool option = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ') option = false;
    if (c == '-' && (i == 0 || std::string(" [(|").find(text[i - 1]) != std::string::npos)) option = true;
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-' && option) {
      out += "\\-";
    } else {
      out += c;
    }
  }
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

// A page or program name: every '-' as a minus sign, so it can be copied and typed.
std::string escapeName(const std::string& name) {
  std::string out;
  for (const char c : name) out += c == '-' ? std::string("\\-") : std::string(1, c);
  return out;
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Where the description starts on an item line: after the first gap of two or more spaces.
std::size_t gapEnd(const std::string& text) {
  const std::size_t gap = text.find("  ");
  if (gap == std::string::npos || gap == 0) return std::string::npos;
  return text.find_first_not_of(' ', gap);
}

// For each line, the column (within its text) at which the descriptions of its run of
// indented lines start most often; npos where none do. Lets an item whose term leaves a
// single space before its description be split where its neighbours are.
std::vector<std::size_t> descriptionColumns(const std::vector<Line>& lines, std::size_t from) {
  std::vector<std::size_t> columns(lines.size(), std::string::npos);
  std::size_t i = from;
  while (i < lines.size()) {
    if (lines[i].indent == 0) {
      ++i;
      continue;
    }
    std::size_t end = i;
    std::map<std::size_t, int> counts;
    while (end < lines.size() && lines[end].indent > 0) {
      if (lines[end].indent == lines[i].indent) {
        if (const std::size_t at = gapEnd(lines[end].text); at != std::string::npos) ++counts[at];
      }
      ++end;
    }
    std::size_t best = std::string::npos;
    int bestCount = 0;
    for (const auto& [column, count] : counts) {
      if (count > bestCount) best = column, bestCount = count;
    }
    for (std::size_t k = i; k < end; ++k) columns[k] = best;
    i = end;
  }
  return columns;
}

class Body {
 public:
  explicit Body(std::ostringstream& out) : out_(out) {}

  void blank() { state_ = State::None; }

  void prose(const std::string& text) {
    if (state_ != State::Prose) {
      close();
      out_ << ".PP\n";
    }
    out_ << escape(text) << "\n";
    state_ = State::Prose;
  }

  void item(std::size_t indent, const std::string& term, const std::string& description) {
    close();
    if (term[0] == '-' && !optionsShown_) {
      out_ << ".SH OPTIONS\n";
      optionsShown_ = true;
    }
    out_ << ".TP\n\\fB" << escape(term) << "\\fR\n";
    if (!description.empty()) out_ << escape(description) << "\n";
    state_ = State::Item;
    itemIndent_ = indent;
  }

  // Whether an indented line goes on with the open item's description.
  bool continuesItem(std::size_t indent) const { return state_ == State::Item && indent > itemIndent_; }
  void more(const std::string& text) { out_ << escape(text) << "\n"; }

  void plain(const std::string& text) {
    if (state_ != State::Plain) {
      close();
      out_ << ".RS 2\n.nf\n";
    }
    out_ << escape(text) << "\n";
    state_ = State::Plain;
  }

  void close() {
    if (state_ == State::Plain) out_ << ".fi\n.RE\n";
    state_ = State::None;
  }

  void section(const std::string& name) {
    close();
    out_ << ".SH " << upper(name) << "\n";
  }

 private:
  enum class State { None, Prose, Item, Plain };
  std::ostringstream& out_;
  State state_ = State::None;
  std::size_t itemIndent_ = 0;
  bool optionsShown_ = false;
};

}  // namespace

std::string firstSentence(const std::string& help) {
  const std::vector<Line> lines = splitLines(help);
  std::size_t i = 1;
  while (i < lines.size() && lines[i].indent > 0) ++i;  // further synopsis lines
  while (i < lines.size() && (lines[i].text.empty() || lines[i].indent > 0)) ++i;
  std::string paragraph;
  for (; i < lines.size() && lines[i].indent == 0 && !lines[i].text.empty(); ++i) {
    paragraph += (paragraph.empty() ? "" : " ") + lines[i].text;
  }
  std::size_t end = paragraph.find(". ");
  if (end == std::string::npos) end = !paragraph.empty() && paragraph.back() == '.' ? paragraph.size() - 1 : paragraph.size();
  std::string sentence = paragraph.substr(0, end);
  // Short enough for a NAME line: up to a colon or semicolon, without remarks in parentheses.
  sentence = sentence.substr(0, std::min(sentence.find(": "), sentence.find("; ")));
  for (std::size_t open; (open = sentence.find(" (")) != std::string::npos;) {
    const std::size_t close = sentence.find(')', open);
    if (close == std::string::npos) break;
    sentence.erase(open, close + 1 - open);
  }
  if (sentence.size() > 1 && std::isupper(static_cast<unsigned char>(sentence[0])) &&
      std::islower(static_cast<unsigned char>(sentence[1]))) {
    sentence[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(sentence[0])));
  }
  return sentence;
}

std::string renderManPage(const ManPageSource& source) {
  const std::vector<Line> lines = splitLines(source.help);
  std::size_t bodyStart = 0;
  const std::vector<std::string> forms = synopsisForms(lines, source.program, bodyStart);
  const std::string summary = source.summary.empty() ? firstSentence(source.help) : source.summary;
  if (summary.empty()) throw std::runtime_error("no summary for the page " + source.name);

  std::ostringstream out;
  out << ".TH " << escapeName(upper(source.name)) << " 1 \"" << source.date << "\" \"" << source.footer
      << "\" \"User Commands\"\n";
  out << ".SH NAME\n" << escapeName(source.name) << " \\- " << escape(summary) << "\n";

  out << ".SH SYNOPSIS\n";
  for (std::size_t i = 0; i < forms.size(); ++i) {
    const std::string& text = forms[i];
    if (i > 0) out << ".br\n";
    if (text.rfind(source.program, 0) == 0) {
      out << "\\fB" << escapeName(source.program) << "\\fR" << escape(text.substr(source.program.size())) << "\n";
    } else {
      out << escape(text) << "\n";
    }
  }

  out << ".SH DESCRIPTION\n";
  const std::vector<std::size_t> columns = descriptionColumns(lines, bodyStart);
  Body body(out);
  for (std::size_t i = bodyStart; i < lines.size(); ++i) {
    const Line& line = lines[i];
    if (line.text.empty()) {
      body.blank();
    } else if (const std::string name = sectionOf(line); !name.empty()) {
      body.section(name);
    } else if (line.indent == 0) {
      body.prose(line.text);
    } else if (body.continuesItem(line.indent)) {
      body.more(line.text);
    } else if (const std::size_t at = gapEnd(line.text); at != std::string::npos) {
      body.item(line.indent, line.text.substr(0, line.text.find("  ")), line.text.substr(at));
    } else if (const auto note = source.lineNotes.find(line.text); note != source.lineNotes.end()) {
      body.item(line.indent, line.text, note->second);
    } else if (const std::size_t column = columns[i]; column != std::string::npos && column < line.text.size() &&
                                                        line.text[column - 1] == ' ' && line.text[column] != ' ') {
      body.item(line.indent, line.text.substr(0, column - 1), line.text.substr(column));
    } else {
      body.plain(line.text);
    }
  }
  body.close();

  if (!source.seeAlso.empty()) {
    out << ".SH SEE ALSO\n";
    for (std::size_t i = 0; i < source.seeAlso.size(); ++i) {
      const std::string& ref = source.seeAlso[i];
      const std::size_t open = ref.find('(');
      out << "\\fB" << escapeName(ref.substr(0, open)) << "\\fR" << (open == std::string::npos ? "" : ref.substr(open))
          << (i + 1 < source.seeAlso.size() ? ",\n" : "\n");
    }
  }
  return out.str();
}

}  // namespace vantor::packaging
