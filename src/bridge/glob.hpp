// Shell-style glob patterns, used for window and web-view labels and for opener URLs.
#pragma once

#include <string_view>

namespace launcher::bridge {

// Whether `pattern` matches the whole of `text`. "*" matches any run of characters, "/" included;
// "?" matches one character; "[abc]", "[a-z]" and the negated "[!a-z]" match one character of a
// class ("]" first in a class is literal). Any other character, and a "[" that is never closed,
// matches itself. Characters are Unicode code points; bytes that are not UTF-8 stand for themselves.
bool globMatch(std::string_view pattern, std::string_view text);

} // namespace launcher::bridge
