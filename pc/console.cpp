// Console output and cursor tracking; see console.h.
#include "pc/console.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace pc::console {
namespace {

struct Cursor {
  int column = 1;
  int row = 1;
};

Cursor cursors[2];

std::FILE* File(Stream s) {
  return s == Stream::Out ? stdout : stderr;
}
Cursor& CursorOf(Stream s) {
  return cursors[s == Stream::Out ? 0 : 1];
}

}  // namespace

void Write(Stream stream, std::string_view text) {
  if (text.empty()) return;  // an empty view may carry a null pointer, which fwrite must not get
  std::fwrite(text.data(), 1, text.size(), File(stream));
  Cursor& c = CursorOf(stream);
  for (const char ch : text) {
    if (ch == '\n') {
      c.column = 1;
      ++c.row;
    } else if (ch == '\r') {
      c.column = 1;
    } else {
      ++c.column;
    }
  }
}

void WriteLine(Stream stream, std::string_view text) {
  Write(stream, text);
  Write(stream, "\n");
}

void Flush(Stream stream) {
  std::fflush(File(stream));
}

bool IsTerminal(Stream stream) {
  return ::isatty(stream == Stream::Out ? 1 : 2) == 1;
}

void GotoXY(Stream stream, int column, int row) {
  Cursor& c = CursorOf(stream);
  if (IsTerminal(stream)) {
    std::string moves;
    if (row < c.row) moves += "\x1b[" + std::to_string(c.row - row) + "A";
    if (row > c.row) moves += "\x1b[" + std::to_string(row - c.row) + "B";
    moves += '\r';
    if (column > 1) moves += "\x1b[" + std::to_string(column - 1) + "C";
    std::fwrite(moves.data(), 1, moves.size(), File(stream));
  }
  c.column = column;
  c.row = row;
}

int WhereX(Stream stream) {
  return CursorOf(stream).column;
}
int WhereY(Stream stream) {
  return CursorOf(stream).row;
}

void ClearTextScreen() {
  // Deliberately nothing: the tracked cursor must keep matching the real one.
}

}  // namespace pc::console
