#pragma once

#include <string_view>

namespace vq {

// The part of a server's own command line that holds the client's option
// tokens. The client starts the server with the quoted tokens alone, which
// always begin with "/ (every keyword does); whoever starts it by hand or
// through a launcher that follows the Windows convention puts the program's
// name first, quoted or not, then blanks. That name is no option and is
// skipped; the tokens after it are read as strictly as the client's own.
std::u16string_view OptionTokensOf(std::u16string_view command_line);

}  // namespace vq
