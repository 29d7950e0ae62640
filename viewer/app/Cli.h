// The command line's conventions, shared by every vqnote command: usage errors in the
// program's own words that point to the command's own help, a suggestion for a mistyped
// command, status lines on standard error that --quiet silences, a checked standard output, and
// the man page and bash completion generated from the same help texts the parser shows.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

// Status lines ("wrote ...") go to standard error unless --quiet was given.
void vqSetQuiet(bool quiet);
void vqStatus(const std::string& text);

// The command word of the command line (the first argument that is not an option), or empty.
std::string vqCommandWord(int argc, char** argv);
// The closest command name within two edits, or empty.
std::string vqSuggest(const std::string& word, const std::vector<std::string>& names);
// A parser error in the program's own words, without the parser's phrasing.
std::string vqUsageText(const CLI::ParseError& e);

// Flushes standard output; false (with errno set) when anything written to it was lost.
bool vqFlushStandardOutput();

// The man page (roff) and a bash completion script, from the parser's commands and options.
std::string vqManPage(const CLI::App& app, const std::string& version);
std::string vqBashCompletion(const CLI::App& app);
