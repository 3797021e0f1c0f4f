// The per-run key the host puts into its document-created script, found the way a page would read
// it: the string literal after `const callKey = `.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace launcher::test::standin {

// The literal's text ("abc" for `const callKey = "abc";`), with either quote or a backtick; nullopt
// when the script has none.
std::optional<std::wstring> findCallKey(std::wstring_view script);

} // namespace launcher::test::standin
