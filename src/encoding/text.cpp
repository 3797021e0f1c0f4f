/*
 * Replaces text in place, resuming past each insertion so that a `to` containing `from` cannot
 * loop forever.
 */
#include "encoding/text.hpp"

namespace launcher::encoding {

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size())) {
        text.replace(pos, from.size(), to);
    }
}

} // namespace launcher::encoding
