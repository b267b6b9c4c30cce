#include "tools/error_table/error_table_export.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <vector>

#include "errors/pipe_error.h"

namespace {

struct ExportRow {
  int32_t code;
  std::string text;  // without the message's leading line feed
};

// A message as the callers read it: its leading line feed dropped, every other
// unit plain printable ASCII. False when a unit is not.
bool ToPrintableText(const char16_t* message, std::string& text) {
  if (*message == u'\n') ++message;
  for (; *message != u'\0'; ++message) {
    if (*message < 0x20 || *message > 0x7E || *message == u'"' || *message == u'\\') return false;
    text.push_back(static_cast<char>(*message));
  }
  return true;
}

bool ReadRows(std::vector<ExportRow>& rows, std::string& unknown) {
  for (const ErrorRow& row : ErrorTableRows()) {
    ExportRow out{row.code, {}};
    if (!ToPrintableText(row.message, out.text)) return false;
    rows.push_back(out);
  }
  return ToPrintableText(kUnknownErrorMessage, unknown);
}

std::string Decimal(int64_t value) { return std::to_string(value); }

std::string Hex(int32_t code) {
  char text[11];
  std::snprintf(text, sizeof(text), "0x%08X", static_cast<unsigned>(static_cast<uint32_t>(code)));
  return text;
}

std::string Unsigned(int32_t code) { return Decimal(static_cast<uint32_t>(code)); }

bool IsClientFailure(int32_t code) {
  return std::find(std::begin(kClientFailureCodes), std::end(kClientFailureCodes), code) !=
         std::end(kClientFailureCodes);
}

// Blanks that Markdown would fold into one keep their number as no-break spaces.
std::string MarkdownText(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool in_run =
        text[i] == ' ' && ((i > 0 && text[i - 1] == ' ') || (i + 1 < text.size() && text[i + 1] == ' '));
    out += in_run ? "&nbsp;" : std::string(1, text[i]);
  }
  return out;
}

}  // namespace

std::string RenderErrorTableHeader(const std::string& version) {
  std::vector<ExportRow> rows;
  std::string unknown;
  if (!ReadRows(rows, unknown)) return {};
  std::string out;
  out += "/* vq_error_codes.h: the error codes of vqPipeClient and vqPipeServer " + version + ".\n";
  out += " * Generated from the programs' own table when they are built; do not edit.\n";
  out += " * For C (C99 or later) and C++. The exit code of vqPipeClient is one of these codes, a\n";
  out += " * reply of 0 or above, or a negative code without a row (\"" + unknown + "\"). */\n";
  out += "#ifndef VQ_ERROR_CODES_H\n#define VQ_ERROR_CODES_H\n\n";
  out += "#define VQ_ERROR_CODES_VERSION \"" + version + "\"\n\n";
  out += "struct vq_error_code {\n  int code;         /* as a signed 32-bit number */\n";
  out += "  const char* text; /* the table's text, misspellings included */\n};\n\n";
  out += "static const struct vq_error_code vq_error_codes[] = {\n";
  for (const ExportRow& row : rows) {
    out += "    {" + Decimal(row.code) + ", \"" + row.text + "\"}, /* exit code " + Unsigned(row.code) +
           ", " + Hex(row.code) + " */\n";
  }
  out += "};\n\n#define VQ_ERROR_CODE_COUNT " + Decimal(static_cast<int64_t>(rows.size())) + "\n\n";
  out += "/* Whether a code is one of the client's own failures; a server may reply\n";
  out += " * with these codes too (the client's log line tells which it was). */\n";
  out += "static inline int vq_is_client_failure_code(int code) {\n  return ";
  for (std::size_t i = 0; i < std::size(kClientFailureCodes); ++i) {
    out += (i == 0 ? "code == " : " || code == ") + Decimal(kClientFailureCodes[i]);
  }
  out += ";\n}\n\n";
  out += "/* The table's text of a code; \"" + unknown + "\" for a code without a row. */\n";
  out += "static inline const char* vq_error_text(int code) {\n";
  out += "  unsigned i;\n";
  out += "  for (i = 0; i < VQ_ERROR_CODE_COUNT; ++i) {\n";
  out += "    if (vq_error_codes[i].code == code) return vq_error_codes[i].text;\n  }\n";
  out += "  return \"" + unknown + "\";\n}\n\n#endif /* VQ_ERROR_CODES_H */\n";
  return out;
}

std::string RenderErrorTableJson(const std::string& version) {
  std::vector<ExportRow> rows;
  std::string unknown;
  if (!ReadRows(rows, unknown)) return {};
  std::string out = "{\n";
  out += "  \"version\": \"" + version + "\",\n";
  out += "  \"unknown_text\": \"" + unknown + "\",\n";
  out += "  \"client_failure_codes\": [";
  for (std::size_t i = 0; i < std::size(kClientFailureCodes); ++i) {
    out += (i == 0 ? "" : ", ") + Decimal(kClientFailureCodes[i]);
  }
  out += "],\n  \"codes\": [\n";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const ExportRow& row = rows[i];
    out += "    {\"code\": " + Decimal(row.code) + ", \"exit_code\": " + Unsigned(row.code) +
           ", \"hex\": \"" + Hex(row.code) + "\", \"text\": \"" + row.text + "\"}" +
           (i + 1 < rows.size() ? ",\n" : "\n");
  }
  out += "  ]\n}\n";
  return out;
}

std::string RenderExitCodesTable() {
  std::vector<ExportRow> rows;
  std::string unknown;
  if (!ReadRows(rows, unknown)) return {};
  for (const int32_t code : kClientFailureCodes) {
    const bool has_row =
        std::any_of(rows.begin(), rows.end(), [code](const ExportRow& row) { return row.code == code; });
    if (!has_row) rows.push_back({code, {}});
  }
  std::stable_sort(rows.begin(), rows.end(),
                   [](const ExportRow& a, const ExportRow& b) { return a.code > b.code; });
  std::string out = "| Code | Unsigned exit code | Hex | Text | Source |\n|---|---|---|---|---|\n";
  for (const ExportRow& row : rows) {
    const std::string text =
        row.text.empty() ? "*(none; renders as \"" + unknown + "\")*" : MarkdownText(row.text);
    out += "| " + Decimal(row.code) + " | " + Unsigned(row.code) + " | " + Hex(row.code) + " | " + text +
           " | " + (IsClientFailure(row.code) ? "client" : "server") + " |\n";
  }
  out += "| any other | | | " + unknown + " | either |\n";
  return out;
}
