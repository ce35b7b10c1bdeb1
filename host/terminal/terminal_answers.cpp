// Questions to the terminal and the reading of its answers; see terminal_answers.h.
#include "host/terminal/terminal_answers.h"

#include <charconv>
#include <vector>

namespace host::terminal {
namespace {

constexpr char kEsc = '\x1b';
// The kitty graphics query: a one-pixel image that is checked, not stored (a=q). A terminal that
// speaks the protocol answers with this id and "OK"; others ignore it.
constexpr std::string_view kKittyQuery = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
constexpr std::string_view kKittyAnswerOk = "i=31;OK";

// The numbers of a parameter string "6;20;10" (a missing or broken number reads as -1).
std::vector<int> Numbers(std::string_view text) {
  std::vector<int> numbers;
  while (true) {
    const std::size_t end = std::min(text.find(';'), text.size());
    int n = -1;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + end, n);
    numbers.push_back(error == std::errc{} && stop == text.data() + end ? n : -1);
    if (end == text.size()) return numbers;
    text.remove_prefix(end + 1);
  }
}

// A plausible size in pixels: a terminal with broken reports gives 0 or absurd values.
bool Plausible(int width, int height, int limit) {
  return width > 0 && height > 0 && width <= limit && height <= limit;
}

}  // namespace

std::string TerminalQuestions(bool kitty) {
  std::string questions = kitty ? std::string(kKittyQuery) : std::string();
  // The cell's size and the text area's in pixels (XTWINOPS 16 and 14), then the device
  // attributes.
  questions += "\x1b[16t\x1b[14t\x1b[c";
  return questions;
}

std::string AnswerReader::Feed(std::string_view bytes) {
  pending_.append(bytes);
  std::string keys;
  std::size_t i = 0;
  const std::string_view in = pending_;
  while (i < in.size()) {
    if (in[i] != kEsc) {
      keys += in[i++];
      continue;
    }
    if (i + 1 == in.size()) break;  // an Escape, or the start of an answer: wait for more
    if (in[i + 1] == '_') {         // an application program command: the kitty answer
      const std::size_t end = in.find("\x1b\\", i + 2);
      if (end == std::string_view::npos) break;
      const std::string_view body = in.substr(i + 2, end - i - 2);
      if (body.starts_with("G") && body.find(kKittyAnswerOk) != std::string_view::npos)
        answers_.kitty = true;
      i = end + 2;
      continue;
    }
    if (in[i + 1] != '[') {
      keys += in[i++];
      continue;
    }
    std::size_t end = i + 2;  // parameter and intermediate bytes, then the final byte
    while (end < in.size() && in[end] >= 0x20 && in[end] <= 0x3F) ++end;
    if (end == in.size()) break;
    const std::string_view parameters = in.substr(i + 2, end - i - 2);
    const char final = in[end];
    if (final == 'c' && parameters.starts_with("?")) {
      for (const int n : Numbers(parameters.substr(1)))
        if (n == 4) answers_.sixel = true;
      answers_.complete = true;
    } else if (final == 't' && (parameters.starts_with("6;") || parameters.starts_with("4;"))) {
      const std::vector<int> n = Numbers(parameters);
      if (n.size() == 3) {
        if (n[0] == 6 && Plausible(n[2], n[1], 4096)) answers_.cell = {n[2], n[1]};
        if (n[0] == 4 && Plausible(n[2], n[1], 65536)) answers_.area = {n[2], n[1]};
      }
    } else {
      keys.append(in.substr(i, end + 1 - i));  // a key's sequence
    }
    i = end + 1;
  }
  pending_.erase(0, i);
  return keys;
}

std::string AnswerReader::Rest() {
  std::string rest;
  rest.swap(pending_);
  return rest;
}

}  // namespace host::terminal
