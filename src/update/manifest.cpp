/*
 * Reads a release document from parsed JSON into an UpdateManifest, stopping at the first problem.
 * parseManifest takes the version, notes and date, then lets the presence of "platforms" choose
 * between a map of entries and one package at the top level. All fields are looked up through
 * field, which makes null and absent the same, and text goes through optionalText, which adds the
 * type check. Addresses are stored only in the normalised form that absoluteUrl returns.
 */
#include "update/manifest.hpp"

#include "update/feed_url.hpp"

#include <nlohmann/json.hpp>

namespace launcher::update {

namespace {

UpdaterError manifestError(std::string message) {
    return {UpdaterErrorKind::Manifest, std::move(message)};
}

// The pointer refers into the object and is valid only as long as the object lives unchanged.
const nlohmann::json* field(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

// There are three outcomes: an error for a value of the wrong type, an empty optional for an
// absent or null one, and the text itself. Callers decide whether absence is an error; where is
// appended to the message to say which platform is meant.
std::expected<std::optional<std::string>, UpdaterError>
optionalText(const nlohmann::json& object, const char* key, const std::string& where) {
    const nlohmann::json* value = field(object, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (!value->is_string()) {
        return std::unexpected(manifestError("invalid type: " + std::string(value->type_name()) + " for `" +
                                             key + "`" + where + ", expected a string"));
    }
    return value->get<std::string>();
}

std::expected<std::string, UpdaterError> absoluteUrl(const std::string& text, const std::string& where) {
    // The parser's reason is wrapped so that the message also names the field and, for a platform
    // entry, its key.
    auto url = parseFeedUrl(text);
    if (!url) {
        return std::unexpected(manifestError("invalid `url`" + where + ": " + url.error()));
    }
    return std::move(url->text);
}

std::expected<ManifestPlatformEntry, UpdaterError> parseEntry(const std::string& key,
                                                              const nlohmann::json& value) {
    const std::string where = " in platform \"" + key + "\"";
    if (!value.is_object()) {
        return std::unexpected(manifestError("invalid type: " + std::string(value.type_name()) +
                                             " for platform \"" + key + "\", expected an object"));
    }
    ManifestPlatformEntry entry;
    // Both fields are required, and each is written through the pointer paired with its name. The
    // address is read first, so an entry lacking both reports the missing url.
    for (const auto& [name, target] : {std::pair{"url", &entry.url}, {"signature", &entry.signature}}) {
        auto text = optionalText(value, name, where);
        if (!text) {
            return std::unexpected(text.error());
        }
        std::optional<std::string>& present = *text;
        if (!present) {
            return std::unexpected(manifestError("missing field `" + std::string(name) + "`" + where));
        }
        *target = std::move(*present);
    }
    // The entry holds the address as written until here; the normalised form replaces it before
    // the entry is returned.
    auto url = absoluteUrl(entry.url, where);
    if (!url) {
        return std::unexpected(url.error());
    }
    entry.url = std::move(*url);
    return entry;
}

// The version may stand under "version" or "name", but not both. A null does not count, so
// {"version": "1.2.0", "name": null} is accepted with 1.2.0.
std::expected<Version, UpdaterError> parseVersionField(const nlohmann::json& document) {
    const bool hasVersion = field(document, "version") != nullptr;
    const bool hasName = field(document, "name") != nullptr;
    if (hasVersion && hasName) {
        return std::unexpected(manifestError("duplicate field `version`"));
    }
    if (!hasVersion && !hasName) {
        return std::unexpected(manifestError("missing field `version`"));
    }
    auto text = optionalText(document, hasVersion ? "version" : "name", "");
    if (!text) {
        return std::unexpected(text.error());
    }
    // One of the two keys is known to be present here, so the empty fallback is not used; an empty
    // string in the document still reaches the version parser.
    auto version = parseReleaseVersion(text->value_or(std::string()));
    if (!version) {
        return std::unexpected(manifestError(version.error()));
    }
    return std::move(*version);
}

// The types of both fields are checked before their presence, so a numeric signature is reported
// even when the url is absent. When both are absent, the url error wins.
std::expected<ManifestPlatformEntry, UpdaterError> parseSinglePackage(const nlohmann::json& document) {
    auto url = optionalText(document, "url", "");
    if (!url) {
        return std::unexpected(url.error());
    }
    auto signature = optionalText(document, "signature", "");
    if (!signature) {
        return std::unexpected(signature.error());
    }
    const std::optional<std::string>& urlText = *url;
    std::optional<std::string>& signatureText = *signature;
    if (!urlText) {
        return std::unexpected(UpdaterError::urlNotSet());
    }
    if (!signatureText) {
        return std::unexpected(UpdaterError::signatureNotSet());
    }
    auto absolute = absoluteUrl(*urlText, "");
    if (!absolute) {
        return std::unexpected(absolute.error());
    }
    return ManifestPlatformEntry{std::move(*absolute), std::move(*signatureText)};
}

} // namespace

std::expected<UpdateManifest, UpdaterError> parseManifest(const nlohmann::json& document) {
    if (!document.is_object()) {
        return std::unexpected(manifestError("invalid type: " + std::string(document.type_name()) +
                                             ", expected a release object"));
    }
    UpdateManifest manifest;
    auto version = parseVersionField(document);
    if (!version) {
        return std::unexpected(version.error());
    }
    manifest.version = std::move(*version);

    auto notes = optionalText(document, "notes", "");
    if (!notes) {
        return std::unexpected(notes.error());
    }
    manifest.notes = std::move(*notes);

    auto pubDate = optionalText(document, "pub_date", "");
    if (!pubDate) {
        return std::unexpected(pubDate.error());
    }
    // An absent date is fine, but one that is present must parse, or the whole manifest is
    // rejected.
    if (const std::optional<std::string>& dateText = *pubDate) {
        auto date = parsePublicationDate(*dateText);
        if (!date) {
            return std::unexpected(manifestError(date.error()));
        }
        manifest.pubDate = std::move(*date);
    }

    // The presence of "platforms" alone decides the form. An empty object gives an empty map and
    // top-level "url" and "signature" are then not read, whereas a null leads to the
    // single-package form.
    if (const nlohmann::json* platforms = field(document, "platforms")) {
        if (!platforms->is_object()) {
            return std::unexpected(manifestError("invalid type: " + std::string(platforms->type_name()) +
                                                 " for `platforms`, expected an object"));
        }
        PlatformEntries entries;
        for (const auto& [key, value] : platforms->items()) {
            // One faulty entry rejects the whole manifest, even if it belongs to a platform other
            // than the running one.
            auto entry = parseEntry(key, value);
            if (!entry) {
                return std::unexpected(entry.error());
            }
            entries.emplace(key, std::move(*entry));
        }
        manifest.packages = std::move(entries);
    } else {
        auto single = parseSinglePackage(document);
        if (!single) {
            return std::unexpected(single.error());
        }
        manifest.packages = std::move(*single);
    }
    return manifest;
}

} // namespace launcher::update
