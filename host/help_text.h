// The layout of --help's text, as every program's help and mesh2cof's have it: paragraphs wrapped
// to the width of a terminal, rows of two columns (a name and what it does) and titled sections of
// such rows. Only the layout: what the text says is the caller's.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace host {

// Lines of --help are wrapped to fit a terminal of the usual width.
constexpr std::size_t kHelpWidth = 80;

// Appends `words` wrapped at blanks so that no line passes kHelpWidth: the first line goes on
// `line` (which holds `column` characters or more), each further line is indented by `column`.
// A word longer than a line has a line of its own.
void AppendWrapped(std::string& text, std::string line, std::string_view words, std::size_t column);

// One row of two columns: `left` after an indent of two blanks, `right` from `column` on (on the
// next line when `left` reaches it), wrapped.
void AppendRow(std::string& text, std::string_view left, std::string_view right,
               std::size_t column);

// Appends "\nTitle:\n" and the lines of `body`, indented by two blanks, as two columns: each
// line is split at its first two blanks and the second parts line up (a line that starts with
// two blanks continues the second column), wrapped to the width of a terminal. Nothing when `body`
// is empty.
void AppendSection(std::string& text, const char* title, std::string_view body);

}  // namespace host
