// Writes the error table of the programs as a C and C++ header and as JSON:
//
//   vq_error_table_generator VERSION HEADER_PATH JSON_PATH MARKDOWN_PATH
//
// and the table of exit-codes.md as Markdown, which a test holds the page to.
// Exits 0 when the files were written, 1 otherwise (with the reason on
// standard error).
#include <cstdio>
#include <string>
#include <utility>

#include "tools/error_table/error_table_export.h"

namespace {

bool WriteFile(const char* path, const std::string& text) {
  std::FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: vq_error_table_generator VERSION HEADER_PATH JSON_PATH MARKDOWN_PATH\n");
    return 1;
  }
  const std::string header = RenderErrorTableHeader(argv[1]);
  const std::string json = RenderErrorTableJson(argv[1]);
  const std::string markdown = RenderExitCodesTable();
  if (header.empty() || json.empty() || markdown.empty()) {
    std::fprintf(stderr, "vq_error_table_generator: a message of the table is not printable ASCII\n");
    return 1;
  }
  for (const auto& [path, text] :
       {std::pair{argv[2], header}, std::pair{argv[3], json}, std::pair{argv[4], markdown}}) {
    if (!WriteFile(path, text)) {
      std::fprintf(stderr, "vq_error_table_generator: cannot write %s\n", path);
      return 1;
    }
  }
  return 0;
}
