// The URI filters of AddWebResourceRequestedFilter: a glob over the whole URI without its fragment,
// where `*` matches any run of characters, `?` exactly one, and a backslash makes either literal.
#pragma once

#include <string_view>

namespace launcher::test::standin {

bool uriMatchesFilter(std::wstring_view uri, std::wstring_view pattern);

} // namespace launcher::test::standin
