// Console text output with the cursor services the programs use: write text, go to a column and
// row, ask the cursor's column and row. Standard output carries reports and progress, standard
// error the failure and memory messages.
//
// The console keeps track of the cursor itself (column and row from 1, rows counted from the
// start of the program), so asking for the position works on any output. Going to a position
// moves the real cursor only on a terminal; elsewhere it only updates the tracked position, so a
// file or pipe never receives escape sequences.
#pragma once

#include <string_view>

namespace pc::console {

enum class Stream { Out, Err };

void Write(Stream stream, std::string_view text);
void WriteLine(Stream stream, std::string_view text = {});
void Flush(Stream stream);
bool IsTerminal(Stream stream);

void GotoXY(Stream stream, int column, int row);
int WhereX(Stream stream);
int WhereY(Stream stream);

// The start-up "clear the text screen": the user's terminal is never wiped, so this does nothing
// visible.
void ClearTextScreen();

}  // namespace pc::console
