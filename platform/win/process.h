// Starting programs: WinExec, and the one set of rules for command lines.
//
// A command line is one text that is split into words here, never by a
// shell: the first word names the program (looked up on PATH when it has no
// "/"), the rest become its arguments, and the program is started with
// posix_spawnp. Nothing in a command line is ever interpreted by a shell, so
// ";", "|", "$(...)" and the like stay literal. Values that callers put into
// a command line go through QuoteArg, so each reads back as exactly one
// word. The programs' entry points rebuild their own command-line text from
// argv with CommandLineFromArgv, under the same rules.
//
// The splitting rules:
//   - words are separated by runs of blanks (space or tab) outside quotes;
//   - a double quote opens or closes a quoted stretch, which may be a whole
//     word or a part of one (a"b c"d is the one word `ab cd`); the quote
//     itself is not kept, and "" alone is an empty word;
//   - backslashes are literal, except before a double quote: 2n backslashes
//     and a quote give n backslashes and the quote opens or closes, 2n+1
//     backslashes and a quote give n backslashes and a literal quote (\" is
//     a quote inside a word);
//   - a quoted stretch left open runs to the end of the text.
//
// Started programs are not waited for; the ones that have ended are reaped
// on each later WinExec (or ReapChildren), by their own process ids only,
// so callers that wait for their own children are not disturbed and no
// SIGCHLD disposition is changed. One thread only.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/win/windef.h"

// Starts the program the command line names. Answers 33 when it was started,
// and the platform's codes below 32 when not: 0 out of memory or resources,
// 2 file not found (also an empty command line), 3 path not found, 5 access
// denied, 11 not an executable. `show` is accepted and has no effect here.
UINT WinExec(const char* cmdLine, UINT show);

namespace win {

constexpr UINT kWinExecStarted = 33;

// WinExec, with environment variables set for the started program (added to
// this program's environment, replacing a variable of the same name): how
// values that must stay off command lines, such as communities, reach it.
UINT WinExecWithEnv(const char* cmdLine, UINT show, const std::vector<std::pair<std::string, std::string>>& env);

// The words of a command line, by the rules above.
std::vector<std::string> SplitCommandLine(std::string_view line);

// `value` written so that SplitCommandLine reads it back as exactly that one
// word, also when it is put right after other text of the same word (as in
// "-r" + QuoteArg(community)). Values that need no quoting come back as they
// are; an empty value comes back as "".
std::string QuoteArg(std::string_view value);

// argv[1..argc-1] as one command-line text: the words joined by single
// blanks, each written by QuoteArg.
std::string CommandLineFromArgv(int argc, const char* const* argv);

// Reaps the started programs that have ended; answers how many were reaped.
int ReapChildren();
// Started programs not reaped yet.
std::size_t ChildrenRunning();
// Waits until every started program has ended, and reaps them (for tests
// that need a child's work done).
void WaitForChildren();

}  // namespace win
