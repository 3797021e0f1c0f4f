// The Content-Type of an asset answer: from the file's leading bytes, or from its name.
#pragma once

#include <optional>
#include <string_view>

namespace launcher::assets {

// The media type that `bytes` announce by a signature, or nothing. HTML is recognised by the
// WHATWG MIME Sniffing patterns; the rest are binary signatures that no text file starts with.
std::optional<std::string_view> sniffContentType(std::string_view bytes);

// The type named by the text after the last "." of `path` (the whole path when it has none);
// any text not in the table answers "text/html".
std::string_view contentTypeForSuffix(std::string_view path);

// The type of a served file: its leading bytes decide when they are recognised, except for
// ".svg" paths, which go by suffix alone (an SVG document can look like HTML); otherwise the suffix.
std::string_view assetContentType(std::string_view path, std::string_view bytes);

} // namespace launcher::assets
