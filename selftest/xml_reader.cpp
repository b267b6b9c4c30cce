/*
 * Parses the text in one forward pass by recursive descent: Document hands the root to Element,
 * which reads the tag and its attributes and passes on to Content, which calls Element again for
 * each child. They share the position at_, which never moves back, and error_, which keeps the
 * first failure. A method that fails returns false and its callers pass that straight up, so
 * Document can answer with the error and no half-built tree. Names and text are copied, so the
 * result does not depend on the input staying alive.
 */
#include "selftest/xml_reader.h"

#include <cstddef>
#include <cstdint>

namespace {

bool IsBlank(char unit) { return unit == ' ' || unit == '\t' || unit == '\r' || unit == '\n'; }

// Looser than XML's own rule: whatever is no delimiter belongs to a name, including colons and the
// bytes of UTF-8 sequences.
bool IsNameUnit(char unit) {
  return !IsBlank(unit) && unit != '<' && unit != '>' && unit != '/' && unit != '=' && unit != '"' &&
         unit != '\'' && unit != '&' && unit != '\0';
}

// The caller must pass a code up to 0x10FFFF that is no surrogate; Reference checks this. 0xE9
// becomes C3 A9, and 0x20AC becomes E2 82 AC.
void AppendUtf8(uint32_t code, std::string& out) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  XmlOutcome Document() {
    XmlOutcome outcome;
    if (!SkipMisc()) return Failed();
    if (!Element(outcome.root, 0)) return Failed();
    if (!SkipMisc()) return Failed();
    // Blanks and comments may follow the root, but a second element or stray text may not.
    if (at_ != text_.size()) {
      Fail("text after the root element");
      return Failed();
    }
    outcome.ok = true;
    return outcome;
  }

 private:
  // The root has depth 0, so 65 levels are accepted. The limit bounds the recursion of Element and
  // Content, and with it the stack that a document can use.
  static constexpr int kDeepest = 64;

  // Returns false so that a caller can write "return Fail(...)". The offset is at_ at the time of
  // the call, so where at_ stands on failure decides what the message points to.
  bool Fail(const char* why) {
    if (error_.empty()) error_ = std::string(why) + " at byte " + std::to_string(at_);
    return false;
  }

  // Built afresh, so that the partly filled root is not returned.
  XmlOutcome Failed() const {
    XmlOutcome outcome;
    outcome.error = error_;
    return outcome;
  }

  // at_ never passes the end of the text, which substr needs in order not to throw. A remainder
  // shorter than part compares unequal.
  bool StartsWith(std::string_view part) const { return text_.substr(at_, part.size()) == part; }

  void SkipBlanks() {
    while (at_ < text_.size() && IsBlank(text_[at_])) ++at_;
  }

  // Skips up to and past end; false when it never comes.
  bool SkipPast(std::string_view end, const char* what) {
    const std::size_t found = text_.find(end, at_);
    // at_ has not moved yet, so the error gives the place where the construct began.
    if (found == std::string_view::npos) return Fail(what);
    at_ = found + end.size();
    return true;
  }

  // Blanks, comments and processing instructions (the declaration among them).
  bool SkipMisc() {
    while (true) {
      SkipBlanks();
      if (StartsWith("<?")) {
        if (!SkipPast("?>", "an unterminated processing instruction")) return false;
      } else if (StartsWith("<!--")) {
        if (!SkipPast("-->", "an unterminated comment")) return false;
      } else {
        return true;
      }
    }
  }

  bool Name(std::string& name) {
    const std::size_t start = at_;
    while (at_ < text_.size() && IsNameUnit(text_[at_])) ++at_;
    if (at_ == start) return Fail("a name expected");
    name.assign(text_.substr(start, at_ - start));
    return true;
  }

  // An entity or character reference after its '&'.
  bool Reference(std::string& out) {
    const std::size_t end = text_.find(';', at_);
    // At most 12 units may stand before the ';', so a bare '&' is not paired with one far away.
    // "#x10FFFF" takes 8.
    if (end == std::string_view::npos || end - at_ > 12) return Fail("an unterminated reference");
    const std::string_view name = text_.substr(at_, end - at_);
    at_ = end + 1;
    static constexpr std::pair<std::string_view, char> kNamed[] = {
        {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
    for (const auto& [entity, unit] : kNamed) {
      if (name == entity) {
        out.push_back(unit);
        return true;
      }
    }
    // The length test also guards the look at name[1] below.
    if (name.size() < 2 || name[0] != '#') return Fail("an unknown entity");
    const bool hex = name[1] == 'x';
    const std::string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty()) return Fail("a character reference without digits");
    uint32_t code = 0;
    for (const char unit : digits) {
      uint32_t digit = 0;
      if (unit >= '0' && unit <= '9') {
        digit = static_cast<uint32_t>(unit - '0');
      } else if (hex && unit >= 'a' && unit <= 'f') {
        digit = static_cast<uint32_t>(unit - 'a' + 10);
      } else if (hex && unit >= 'A' && unit <= 'F') {
        digit = static_cast<uint32_t>(unit - 'A' + 10);
      } else {
        return Fail("a bad digit in a character reference");
      }
      code = code * (hex ? 16 : 10) + digit;
      // Tested after every digit, which keeps code from overflowing: at most 0x10FFFF times 16
      // plus 15 still fits 32 bits. For "#x41" code goes 4, then 65, an 'A'.
      if (code > 0x10FFFF) return Fail("a character reference beyond Unicode");
    }
    // Surrogates are halves of UTF-16 pairs and have no UTF-8 form.
    if (code == 0 || (code >= 0xD800 && code <= 0xDFFF)) return Fail("a character reference to no character");
    AppendUtf8(code, out);
    return true;
  }

  bool AttributeValue(std::string& value) {
    if (at_ >= text_.size() || (text_[at_] != '"' && text_[at_] != '\''))
      return Fail("a quoted value expected");
    // The opening quote decides which one closes, so the other kind may stand inside the value.
    const char quote = text_[at_++];
    while (at_ < text_.size() && text_[at_] != quote) {
      const char unit = text_[at_++];
      if (unit == '<') return Fail("'<' in an attribute value");
      if (unit == '&') {
        if (!Reference(value)) return false;
      } else {
        value.push_back(unit);
      }
    }
    if (at_ >= text_.size()) return Fail("an unterminated attribute value");
    ++at_;
    return true;
  }

  bool Element(XmlElement& element, int depth) {
    if (depth > kDeepest) return Fail("elements nested too deeply");
    if (!StartsWith("<")) return Fail("an element expected");
    ++at_;
    if (!Name(element.name)) return false;
    while (true) {
      SkipBlanks();
      // An element closed here has no content, so Content, which would look for a closing tag, is
      // not called.
      if (StartsWith("/>")) {
        at_ += 2;
        return true;
      }
      if (StartsWith(">")) {
        ++at_;
        break;
      }
      std::pair<std::string, std::string> attribute;
      if (!Name(attribute.first)) return false;
      SkipBlanks();
      if (!StartsWith("=")) return Fail("'=' expected after an attribute's name");
      ++at_;
      SkipBlanks();
      if (!AttributeValue(attribute.second)) return false;
      element.attributes.push_back(std::move(attribute));
    }
    return Content(element, depth);
  }

  // Starts just after the opening tag's '>' and ends just after the matching closing tag. For
  // "<a>x<b/>y</a>" the text of a is "xy" and b is a child, so the place of b within the text is
  // not kept. The longer openings are tested before the plain "<" that they all begin with.
  bool Content(XmlElement& element, int depth) {
    while (at_ < text_.size()) {
      if (StartsWith("</")) {
        at_ += 2;
        std::string name;
        if (!Name(name)) return false;
        if (name != element.name) return Fail("a closing tag of another element");
        SkipBlanks();
        if (!StartsWith(">")) return Fail("'>' expected");
        ++at_;
        return true;
      }
      if (StartsWith("<![CDATA[")) {
        at_ += 9;
        const std::size_t end = text_.find("]]>", at_);
        if (end == std::string_view::npos) return Fail("an unterminated CDATA section");
        // Taken over as it stands: a '&' or '<' in CDATA is plain text.
        element.text.append(text_.substr(at_, end - at_));
        at_ = end + 3;
      } else if (StartsWith("<!--")) {
        if (!SkipPast("-->", "an unterminated comment")) return false;
      } else if (StartsWith("<?")) {
        if (!SkipPast("?>", "an unterminated processing instruction")) return false;
      } else if (StartsWith("<")) {
        element.children.emplace_back();
        // The reference to the new child stays valid, because the nested call adds to that child's
        // lists and not to this one.
        if (!Element(element.children.back(), depth + 1)) return false;
      } else if (text_[at_] == '&') {
        ++at_;
        if (!Reference(element.text)) return false;
      } else {
        element.text.push_back(text_[at_++]);
      }
    }
    return Fail("the document ends inside an element");
  }

  // A view: the caller's text must outlive the Reader.
  std::string_view text_;
  std::size_t at_ = 0;
  std::string error_;
};

}  // namespace

// The pointer leads into this element and is good only while its attributes are neither changed
// nor destroyed.
const std::string* XmlElement::Attribute(std::string_view attribute) const {
  for (const auto& [key, value] : attributes) {
    if (key == attribute) return &value;
  }
  return nullptr;
}

// The pointers lead into children, so adding to that list or destroying the element invalidates
// them. Deeper descendants are not searched.
std::vector<const XmlElement*> XmlElement::Children(std::string_view child) const {
  std::vector<const XmlElement*> found;
  for (const XmlElement& element : children) {
    if (element.name == child) found.push_back(&element);
  }
  return found;
}

XmlOutcome ReadXml(std::string_view text) { return Reader(text).Document(); }
