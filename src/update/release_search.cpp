/*
 * Turns each endpoint's outcome into a step for the caller and keeps the state from which finish()
 * derives the result. A remembered error lasts until a later one replaces it or a manifest clears
 * it.
 */
#include "update/release_search.hpp"

namespace launcher::update {

SearchStep ReleaseSearch::transportFailed(UpdaterError error) {
    m_lastError = std::move(error);
    return SearchStep::NextEndpoint;
}

SearchStep ReleaseSearch::responded(int status, std::string_view body) {
    if (status == 204) {
        m_noContent = true;
        return SearchStep::Stop;
    }
    if (status < 200 || status > 299) {
        return SearchStep::NextEndpoint;
    }
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(body);
    } catch (const nlohmann::json::exception& error) {
        // Not only syntax errors: a number too large for a double ("1e999") throws out_of_range.
        m_fatal = UpdaterError{UpdaterErrorKind::Http,
                               std::string("error decoding response body: ") + error.what()};
        return SearchStep::Stop;
    }
    auto manifest = parseManifest(document);
    if (!manifest) {
        m_lastError = std::move(manifest.error());
        return SearchStep::NextEndpoint;
    }
    // Failures of earlier endpoints no longer count once a manifest is found; finish() would
    // otherwise report them instead of the release.
    m_lastError.reset();
    m_release = Release{std::move(*manifest), std::move(document)};
    return SearchStep::Stop;
}

std::expected<std::optional<Release>, UpdaterError> ReleaseSearch::finish() && {
    // The order decides: a 204 outweighs an error remembered from an earlier endpoint.
    if (m_fatal) {
        return std::unexpected(std::move(*m_fatal));
    }
    if (m_noContent) {
        return std::nullopt;
    }
    if (m_lastError) {
        return std::unexpected(std::move(*m_lastError));
    }
    // Reached when nothing was remembered, for instance when each endpoint answered 404.
    if (!m_release) {
        return std::unexpected(UpdaterError::noRelease());
    }
    return std::move(m_release);
}

} // namespace launcher::update
