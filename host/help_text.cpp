// The layout of --help's text; see help_text.h.
#include "host/help_text.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace host {

// Lays out help text in three layers. AppendSection splits the body into rows and measures the
// left column, AppendRow places the two parts of a row, and AppendWrapped breaks words into lines
// and appends them to the text. Runs of blanks between words shrink to one.
void AppendWrapped(std::string& text, std::string line, std::string_view words,
                   std::size_t column) {
  bool lineHasWords = false;
  while (!words.empty()) {
    const auto end = words.find(' ');
    const std::string_view word = words.substr(0, end);
    words = end == std::string_view::npos ? "" : words.substr(end + 1);
    if (word.empty()) continue;
    // The first word is placed without this check, so an overlong one cannot cause an endless run
    // of empty lines. A line of exactly 80 characters still fits.
    if (lineHasWords && line.size() + 1 + word.size() > kHelpWidth) {
      text += line + "\n";
      line.assign(column, ' ');
      lineHasWords = false;
    }
    if (lineHasWords) line += ' ';
    line.append(word);
    lineHasWords = true;
  }
  text += line + "\n";
}

void AppendRow(std::string& text, std::string_view left, std::string_view right,
               std::size_t column) {
  std::string line = "  " + std::string(left);
  if (right.empty()) {
    AppendWrapped(text, "  ", left, 2);
    return;
  }
  // At least two blanks must separate the columns. From AppendSection, a widest left part of 11
  // gives column 15: 13 characters with the indent, plus 2, just fits.
  if (line.size() + 2 > column) {
    text += line + "\n";
    line.clear();
  }
  line.resize(column, ' ');
  AppendWrapped(text, line, right, column);
}

void AppendSection(std::string& text, const char* title, std::string_view body) {
  if (body.empty()) return;
  std::vector<std::pair<std::string, std::string>> rows;
  std::size_t column = 0;
  while (!body.empty()) {
    const auto end = body.find('\n');
    const std::string_view line = body.substr(0, end);
    body = end == std::string_view::npos ? "" : body.substr(end + 1);
    const auto gap = line.find("  ");
    const std::string_view left = line.substr(0, gap);
    std::string_view right;
    if (gap != std::string_view::npos) right = line.substr(line.find_first_not_of(' ', gap));
    // A line that starts with two blanks goes on with the second column of the one before; the
    // two are wrapped as one.
    if (gap == 0 && !rows.empty() && !rows.back().second.empty()) {
      rows.back().second.append(" ").append(right);
      continue;
    }
    // Lines without a second part don't widen the column, since AppendRow wraps them across the
    // full width.
    if (gap != std::string_view::npos) column = std::max(column, left.size());
    rows.emplace_back(left, right);
  }
  text += "\n";
  text += title;
  text += ":\n";
  for (const auto& [left, right] : rows) AppendRow(text, left, right, column + 4);
}

}  // namespace host
