// Command-line conventions: status lines, usage texts, suggestions, standard output, and the
// man page and completion built from the parser's own help texts.
#include "Cli.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <sstream>

#include "Errors.h"

namespace {

// Shared by the whole process: vqSetQuiet writes it and vqStatus reads it on each call, so a
// status line printed before the switch is handled still appears.
bool g_quiet = false;

// Levenshtein distance, small words only.
size_t editDistance(const std::string& a, const std::string& b) {
  // One row stands in for the full table: row[j] is the distance from the part of a read so far to
  // the first j characters of b. It starts as 0, 1, 2..., the cost of building b from nothing.
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diag = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t up = row[j];
      // The three candidates are dropping a character of a, inserting one of b, and replacing or
      // matching. diag keeps the previous row's value at j - 1, which row[j - 1] no longer holds.
      // Swapped letters cost two edits: "lsit" to "list" gives 2.
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diag = up;
    }
  }
  return row[b.size()];
}

// The option or argument a parser message starts with ("--zoom: ..."), or empty.
std::string leadingName(const std::string& what) {
  const size_t colon = what.find(':');
  if (colon == std::string::npos) return std::string();
  const std::string head = what.substr(0, colon);
  // A head with a space in it is a phrase and not a name: "--zoom: bad" gives "--zoom", but "Could
  // not convert: --grip = x" gives an empty string.
  return head.find(' ') == std::string::npos ? head : std::string();
}

// The text after the first colon without its leading spaces, or the whole message when it has no
// colon.
std::string afterColon(const std::string& what) {
  const size_t colon = what.find(':');
  if (colon == std::string::npos) return what;
  size_t start = colon + 1;
  while (start < what.size() && what[start] == ' ') ++start;
  return what.substr(start);
}

// Roff needs its backslashes and leading dots and hyphens escaped.
std::string roff(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\')
      out += "\\e";
    else if (c == '-')
      out += "\\-";
    else
      out += c;
  }
  // The zero-width \& keeps a leading dot or quote from being read as a roff request, which would
  // make the line vanish from the page.
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

// The parser stores names without dashes, so they are put back here, short ones first: "-o,
// --out". A positional has neither kind and falls back to its own name.
std::string optionNames(const CLI::Option* opt) {
  std::string names;
  for (const std::string& s : opt->get_snames()) names += (names.empty() ? "-" : ", -") + s;
  for (const std::string& l : opt->get_lnames()) names += (names.empty() ? "--" : ", --") + l;
  if (names.empty()) names = opt->get_name();
  return names;
}

std::vector<const CLI::App*> commandsOf(const CLI::App& app) {
  std::vector<const CLI::App*> out;
  // The filter that accepts everything matters: without one, the parser returns just the
  // subcommands found on the command line. The pointers belong to app and must not outlive it.
  for (const CLI::App* cmd : app.get_subcommands([](const CLI::App*) { return true; }))
    out.push_back(cmd);
  return out;
}

}  // namespace

void vqSetQuiet(bool quiet) {
  g_quiet = quiet;
}

void vqStatus(const std::string& text) {
  if (!g_quiet) std::fprintf(stderr, "%s\n", text.c_str());
}

std::string vqCommandWord(int argc, char** argv) {
  // Starts at 1 to skip the program's name. An empty argument does not start with a dash, so it
  // ends the search and gives an empty word.
  for (int i = 1; i < argc; ++i)
    if (argv[i][0] != '-') return argv[i];
  return std::string();
}

std::string vqSuggest(const std::string& word, const std::vector<std::string>& names) {
  std::string best;
  // One more than the two edits allowed, so a result of 3 at the end means nothing was close
  // enough. On a tie the earlier name stays.
  size_t bestDistance = 3;
  for (const std::string& n : names) {
    const size_t d = editDistance(word, n);
    if (d < bestDistance || (d == bestDistance && best.empty() && d <= 2)) {
      bestDistance = d;
      best = n;
    }
  }
  return bestDistance <= 2 ? best : std::string();
}

std::string vqUsageText(const CLI::ParseError& e) {
  const std::string what = e.what();
  // The kind from the type: the parser puts a command's name where the kind's would be.
  auto is = [&e](auto* type) { return dynamic_cast<decltype(type)>(&e) != nullptr; };
  const std::string name = leadingName(what);
  // The null pointers passed to the test carry a type and are never dereferenced.
  if (is(static_cast<const CLI::RequiredError*>(nullptr))) {
    if (what.find("subcommand") != std::string::npos) return "a command is required";
    // "--note is required", "FILE is required"
    const size_t is = what.find(" is required");
    if (is != std::string::npos) return what.substr(0, is) + " is required";
    return "an argument is missing: " + what;
  }
  if (is(static_cast<const CLI::ArgumentMismatch*>(nullptr))) {
    if (!name.empty()) return name + " takes one value";
    return "an option was given the wrong number of values";
  }
  if (is(static_cast<const CLI::ExtrasError*>(nullptr))) {
    // The parser lists them last first.
    std::istringstream words(afterColon(what));
    std::vector<std::string> extras;
    // Inserting at the front restores the typed order: "b a" becomes "unexpected arguments: a b".
    for (std::string w; words >> w;) extras.insert(extras.begin(), w);
    std::string list;
    for (const std::string& w : extras) list += (list.empty() ? "" : " ") + w;
    return "unexpected argument" + std::string(extras.size() == 1 ? "" : "s") + ": " + list;
  }
  if (is(static_cast<const CLI::ConversionError*>(nullptr))) {
    // "Could not convert: --grip = x"
    const std::string rest = afterColon(what);
    // Splits at the first " = ", three characters long, so the example reads: --grip must be a
    // whole number, not "x".
    const size_t eq = rest.find(" = ");
    if (eq != std::string::npos)
      return rest.substr(0, eq) + " must be a whole number, not \"" + rest.substr(eq + 3) + "\"";
    return "a value could not be read: " + rest;
  }
  if (is(static_cast<const CLI::ExcludesError*>(nullptr))) {
    // "--no-module excludes --module"
    const size_t ex = what.find(" excludes ");
    // The 10 skips " excludes " with both its spaces. A message without that word falls through to
    // the general text at the end.
    if (ex != std::string::npos)
      return what.substr(0, ex) + " and " + what.substr(ex + 10) + " cannot be used together";
  }
  if (is(static_cast<const CLI::ValidationError*>(nullptr)) && !name.empty())
    return name + " " + afterColon(what);
  std::string text = what;
  // The cast to unsigned char is needed because tolower is undefined for negative char values,
  // which bytes outside ASCII can be.
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

bool vqFlushStandardOutput() {
  // Cleared first so that an old error is not reported as the cause of this one.
  errno = 0;
  if (std::fflush(stdout) != 0) return false;
  // The stream remembers an earlier failed write even when this flush succeeds. The errno of that
  // write is gone by then, so EIO stands in for it.
  if (std::ferror(stdout)) {
    if (errno == 0) errno = EIO;
    return false;
  }
  return true;
}

std::string vqManPage(const CLI::App& app, const std::string& version) {
  std::ostringstream m;
  m << ".TH VQNOTE 1 \"\" \"vqnote " << roff(version) << "\" \"User Commands\"\n";
  std::string summary = app.get_description();
  // rfind from position 0 is a prefix test. The 8 characters of "vqnote: " go because the NAME
  // line already starts with the program's name.
  if (summary.rfind("vqnote: ", 0) == 0) summary.erase(0, 8);
  m << ".SH NAME\nvqnote \\- " << roff(summary) << "\n";
  m << ".SH SYNOPSIS\n.B vqnote\n.I COMMAND\n[\\fIOPTIONS\\fR]\n";
  m << ".SH COMMANDS\n";
  for (const CLI::App* cmd : commandsOf(app)) {
    m << ".SS \"" << roff(cmd->get_name()) << "\"\n" << roff(cmd->get_description()) << "\n";
    for (const CLI::Option* opt : cmd->get_options()) {
      if (opt->get_name().empty()) continue;
      m << ".TP\n.B " << roff(optionNames(opt));
      // Switches expect no value and get no type after their name; a positional is already shown
      // by its name alone.
      if (opt->get_items_expected_min() > 0 && !opt->get_positional())
        m << " \\fI" << roff(opt->get_type_name()) << "\\fR";
      // This line break ends the tag that .TP expects on one line; the description must start on
      // the next.
      m << "\n"
        << roff(opt->get_description()) << (opt->get_required() ? " (required)" : "") << "\n";
    }
  }
  m << ".SH \"EXIT STATUS\"\n0: done; 1: the operation failed; 2: the command line cannot be "
       "used.\n";
  return m.str();
}

namespace {

// The values completion offers after an option that takes one: a word list, or a shell function
// of the script below that prints them.
struct CompletedValues {
  const char* option;
  const char* words;     // fixed words, or empty
  const char* function;  // a function of the script, or empty
};

// Options are matched by their exact long name with dashes. A row without words must name a
// function that kCompletionHelpers defines.
const CompletedValues kCompletedValues[] = {
    {"--format", "svg png pdf", ""},
    {"--background", "white black", ""},
    {"--fill", "on off", ""},
    {"--note", "", "_vqnote_ids"},
};

// Helpers of the script: the note kinds of the installed module (from vqnote kinds), and the
// note ids of the drawing named on the line so far (the first word after the command that is a
// file, read by vqnote list --json).
const char* const kCompletionHelpers =
    "_vqnote_kinds() {\n"
    "  \"${COMP_WORDS[0]}\" kinds 2>/dev/null | sed -n 's/^\\([a-z][a-z0-9-]*\\) (.*/\\1/p'\n"
    "}\n"
    "_vqnote_ids() {\n"
    "  local w\n"
    "  for w in \"${COMP_WORDS[@]:2}\"; do\n"
    "    if [ -f \"$w\" ]; then\n"
    "      \"${COMP_WORDS[0]}\" list --json -- \"$w\" 2>/dev/null |\n"
    "        sed -n 's/^ *\"id\": \"\\(.*\\)\",\\{0,1\\}$/\\1/p'\n"
    "      return\n"
    "    fi\n"
    "  done\n"
    "}\n";

// The case arm of one option's values, empty when completion has none to offer.
std::string valuesArm(const std::string& option) {
  for (const CompletedValues& v : kCompletedValues) {
    if (option != v.option) continue;
    // Fixed words go into the script as they are. A function becomes "$(_vqnote_ids)", which the
    // shell runs at each completion, so the ids come from the drawing as it is then.
    const std::string list = *v.words ? v.words : std::string("$(") + v.function + ")";
    return "        " + option + ") COMPREPLY=($(compgen -W \"" + list +
           "\" -- \"$cur\")); return ;;\n";
  }
  return std::string();
}

}  // namespace

std::string vqBashCompletion(const CLI::App& app) {
  std::ostringstream b;
  std::string commands;
  for (const CLI::App* cmd : commandsOf(app))
    commands += (commands.empty() ? "" : " ") + cmd->get_name();
  b << "# bash completion for vqnote (generated by vqnote --bash-completion)\n"
    << kCompletionHelpers << "_vqnote() {\n"
    << "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} "
       "cmd=${COMP_WORDS[1]}\n"
    << "  if [ \"$COMP_CWORD\" -eq 1 ]; then\n"
    << "    COMPREPLY=($(compgen -W \"" << commands << " --help --version\" -- \"$cur\"))\n"
    << "    return\n  fi\n"
    << "  case \"$cmd\" in\n";
  for (const CLI::App* cmd : commandsOf(app)) {
    std::string words, arms;
    bool firstIsKind = false, firstIsCommand = false;
    for (const CLI::Option* opt : cmd->get_options()) {
      for (const std::string& l : opt->get_lnames()) {
        // Each name brings a leading space, which is cut off where the list is written out.
        words += " --" + l;
        arms += valuesArm("--" + l);
      }
      for (const std::string& s : opt->get_snames()) words += " -" + s;
      if (opt->get_positional() && opt->get_name() == "KIND") firstIsKind = true;
      if (opt->get_positional() && opt->get_name() == "COMMAND") firstIsCommand = true;
    }
    b << "    " << cmd->get_name() << ")\n";
    // The values are tried before anything else in the command's arm, and each value arm returns,
    // so "--format" followed by Tab offers svg, png and pdf and no file names.
    if (!arms.empty()) b << "      case \"$prev\" in\n" << arms << "      esac\n";
    // Word 2 is the one right after the command. A word starting with a dash is left to the option
    // list below, and KIND wins if a command has both.
    if (firstIsKind || firstIsCommand)
      b << "      if [ \"$COMP_CWORD\" -eq 2 ] && [[ $cur != -* ]]; then COMPREPLY=($(compgen -W "
        << (firstIsKind ? "\"$(_vqnote_kinds)\"" : "\"" + commands + "\"")
        << " -- \"$cur\")); return; fi\n";
    // A dash offers the command's options, anything else file names. The substr start is 0 for an
    // empty list because substr(1) would throw on it.
    b << "      if [[ $cur == -* ]]; then COMPREPLY=($(compgen -W \""
      << words.substr(words.empty() ? 0 : 1)
      << "\" -- \"$cur\")); else COMPREPLY=($(compgen -f -- \"$cur\")); fi ;;\n";
  }
  // "-o filenames" makes the shell treat the results as file names, so it adds a slash to
  // directories and quotes spaces.
  b << "  esac\n}\ncomplete -o filenames -F _vqnote vqnote\n";
  return b.str();
}
