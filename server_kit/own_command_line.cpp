#include "server_kit/own_command_line.h"

namespace vq {

namespace {

bool IsBlank(char16_t unit) { return unit == u' ' || unit == u'\t'; }

}  // namespace

std::u16string_view OptionTokensOf(std::u16string_view command_line) {
  if (command_line.empty() || command_line.substr(0, 2) == u"\"/") return command_line;
  std::size_t end = 0;
  if (command_line[0] == u'"') {
    const std::size_t closing = command_line.find(u'"', 1);
    // A quote that never closes leaves no tokens.
    end = closing == std::u16string_view::npos ? command_line.size() : closing + 1;
  } else {
    while (end < command_line.size() && !IsBlank(command_line[end])) ++end;
  }
  while (end < command_line.size() && IsBlank(command_line[end])) ++end;
  return command_line.substr(end);
}

}  // namespace vq
