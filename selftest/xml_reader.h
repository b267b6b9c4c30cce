#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A reader for the XML that GoogleTest writes with --gtest_output=xml: the
// declaration, comments, elements with attributes in single or double
// quotes, character data, CDATA sections, and the five named entities and
// numeric character references. No DTD, no namespaces (a prefixed name is
// just a name). Text is UTF-8.

struct XmlElement {
  std::string name;
  std::vector<std::pair<std::string, std::string>> attributes;
  std::vector<XmlElement> children;
  // The element's own character data and CDATA, in order, entities resolved.
  std::string text;

  // The attribute's value; null when the element has none of that name.
  const std::string* Attribute(std::string_view attribute) const;
  // The children of that name, in order.
  std::vector<const XmlElement*> Children(std::string_view child) const;
};

struct XmlOutcome {
  bool ok = false;
  XmlElement root;
  // Where and why the text is not such XML, when not ok.
  std::string error;
};

// The document's root element. Refused, with the byte offset: anything that
// is not well-formed in the subset above, a document cut short included.
XmlOutcome ReadXml(std::string_view text);
