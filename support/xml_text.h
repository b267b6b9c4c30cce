#pragma once

#include <string>
#include <string_view>

// text for XML character data or a double-quoted attribute: the markup
// characters escaped, and what XML 1.0 cannot hold (control characters but
// tab, line feed and carriage return, and bytes that are not UTF-8) as '?'.
// The one escape of the JUnit files that vqServerCheck and vqSelfTest write.
std::string XmlEscaped(std::string_view text);
