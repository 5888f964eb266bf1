#include "packaging/bash_completion.h"

#include <algorithm>
#include <sstream>

namespace vantor::packaging {
namespace {

bool lowerWord(const std::string& word) {
  return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// "-V, --version" or "--address TEXT": each spelling with the value's name.
void addOptions(const std::string& term, std::vector<CompletionOption>& options) {
  std::istringstream pieces(term);
  for (std::string piece; std::getline(pieces, piece, ',');) {
    piece.erase(0, piece.find_first_not_of(' '));
    if (piece.empty() || piece[0] != '-') continue;
    CompletionOption option;
    const std::size_t space = piece.find(' ');
    option.word = piece.substr(0, std::min(space, piece.find('[')));  // "--wait[=SECONDS]": "--wait"
    if (space != std::string::npos) option.value = piece.substr(space + 1);
    options.push_back(option);
  }
}

// A value that names files: a file, a folder or a path.
bool namesFiles(const std::string& value) {
  for (const char* name : {"F", "FILE", "PATH", "DIR", "TABLE", "NAME", "INPUT", "OUT"}) {
    if (value == name) return true;
  }
  return false;
}

// The words one after another, `separator` between them: a word list, or with '|' the
// alternatives of a case pattern.
std::string joined(const std::vector<std::string>& words, char separator = ' ') {
  std::string out;
  for (const std::string& w : words) {
    if (!out.empty()) out += separator;
    out += w;
  }
  return out;
}

// A function _PROGRAM_files -f|-d that offers the files (or the folders) whose names begin with
// the word under the cursor, one reply per name however many spaces it holds and whatever
// pattern characters. The word is read as the shell reads it (my\ f, "my f, 'my f: my f), by
// hand rather than with eval, which would run what the word holds; `complete -o filenames`
// then has the shell quote the name it puts in its place.
std::string filesFunction(const std::string& program) {
  return "_" + program + R"sh(_files() {
  local word= quote= c i
  for ((i = 0; i < ${#cur}; i++)); do
    c=${cur:i:1}
    if [[ $quote == "'" ]]; then
      if [[ $c == "'" ]]; then quote=; else word+=$c; fi
    elif [[ $c == '\' && ( -z $quote || ${cur:i+1:1} == [\"\\\$\`] ) ]]; then
      word+=${cur:i+1:1}
      ((++i))
    elif [[ $c == '"' ]]; then
      if [[ -n $quote ]]; then quote=; else quote='"'; fi
    elif [[ -z $quote && $c == "'" ]]; then
      quote="'"
    else
      word+=$c
    fi
  done
  mapfile -t COMPREPLY < <(compgen "$1" -- "$word")
}
)sh";
}

}  // namespace

CommandCompletion completionOf(const std::string& name, const std::string& help) {
  CommandCompletion completion;
  completion.name = name;
  std::istringstream lines(help);
  std::string line;
  std::getline(lines, line);  // "usage: PROGRAM NAME FORM | NAME FORM"
  std::istringstream forms(line);
  for (std::string form; std::getline(forms, form, '|');) {
    std::istringstream words(form);
    std::vector<std::string> all;
    for (std::string w; words >> w;) all.push_back(w);
    for (std::size_t i = 0; i + 1 < all.size(); ++i) {
      if (all[i] != name) continue;
      if (lowerWord(all[i + 1])) completion.leadingWords.push_back(all[i + 1]);
      if (all[i + 1] == "[COMMAND]" || all[i + 1] == "COMMAND") completion.takesCommand = true;
      break;
    }
  }
  while (std::getline(lines, line)) {
    if (line.rfind("  -", 0) != 0) continue;
    const std::string text = line.substr(2);
    addOptions(text.substr(0, text.find("  ")), completion.options);
  }
  return completion;
}

std::string bashCompletion(const std::string& program, const std::vector<CompletionOption>& global,
                           const std::vector<CommandCompletion>& commands) {
  std::vector<std::string> names, globalWords, globalValued;
  for (const CommandCompletion& c : commands) names.push_back(c.name);
  for (const CompletionOption& o : global) {
    globalWords.push_back(o.word);
    if (!o.value.empty()) globalValued.push_back(o.word);
  }
  std::ostringstream out;
  out << "# bash completion of " << program << ", made from its --help texts.\n"
      << filesFunction(program)
      << "_" << program << "() {\n"
      << "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
      << "  local command= first= i\n"
      << "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
      << "    case ${COMP_WORDS[i]} in\n";
  if (!globalValued.empty()) {
    out << "      " << joined(globalValued, '|') << ") [[ -z $command ]] && ((i++)) ;;\n";
  }
  out << "      -*) ;;\n"
      << "      *) if [[ -z $command ]]; then command=${COMP_WORDS[i]}; elif [[ -z $first ]]; then first=${COMP_WORDS[i]}; fi ;;\n"
      << "    esac\n"
      << "  done\n"
      << "  COMPREPLY=()\n"
      << "  if [[ -z $command ]]; then\n"
      << "    COMPREPLY=($(compgen -W '" << joined(names) << " " << joined(globalWords) << "' -- \"$cur\"))\n"
      << "    return\n"
      << "  fi\n"
      << "  case $command in\n";
  for (const CommandCompletion& c : commands) {
    std::vector<std::string> words;
    std::map<std::string, std::vector<std::string>> byValue;  // value name -> options
    for (const CompletionOption& o : c.options) {
      words.push_back(o.word);
      if (!o.value.empty()) byValue[o.value].push_back(o.word);
    }
    out << "    " << c.name << ")\n";
    if (!byValue.empty()) {
      out << "      case $prev in\n";
      for (const auto& [value, options] : byValue) {
        out << "        " << joined(options, '|') << ") ";
        if (value.find('|') != std::string::npos) {
          std::string choices = value;
          std::replace(choices.begin(), choices.end(), '|', ' ');
          out << "COMPREPLY=($(compgen -W '" << choices << "' -- \"$cur\"))";
        } else if (value == "DIR") {
          out << "_" << program << "_files -d";
        } else if (namesFiles(value)) {
          out << "_" << program << "_files -f";
        } else {
          out << ":";  // a value of its own kind: nothing to offer
        }
        out << "; return ;;\n";
      }
      out << "      esac\n";
    }
    out << "      if [[ $cur == -* ]]; then\n"
        << "        COMPREPLY=($(compgen -W '" << joined(words) << "' -- \"$cur\"))\n";
    if (!c.leadingWords.empty()) {
      out << "      elif [[ -z $first ]]; then\n"
          << "        COMPREPLY=($(compgen -W '" << joined(c.leadingWords) << "' -- \"$cur\"))\n";
    } else if (c.takesCommand) {
      out << "      elif [[ -z $first ]]; then\n"
          << "        COMPREPLY=($(compgen -W '" << joined(names) << "' -- \"$cur\"))\n";
    }
    if (!c.takesCommand) {
      out << "      else\n"
          << "        _" << program << "_files -f\n";
    }
    out << "      fi\n"
        << "      ;;\n";
  }
  out << "  esac\n"
      << "}\n"
      << "complete -o filenames -F _" << program << " " << program << "\n";
  return out.str();
}

}  // namespace vantor::packaging
