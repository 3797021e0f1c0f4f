#include "support/win32/webview2_standin/web_resource_response.hpp"

#include "encoding/base64.hpp"
#include "encoding/utf8.hpp"
#include "support/win32/webview2_standin/text.hpp"

#include <cstdint>
#include <cwctype>

namespace launcher::test::standin {
namespace {

// The carriage return is cut at the back only, where a CRLF line leaves it after the split at the
// newline. The result is a view into the caller's text.
std::wstring_view trimmed(std::wstring_view text) {
    while (!text.empty() && (text.front() == L' ' || text.front() == L'\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == L' ' || text.back() == L'\t' || text.back() == L'\r')) {
        text.remove_suffix(1);
    }
    return text;
}

// Header names compare without regard to case, so "content-type" finds "Content-Type". Lengths are
// compared first, which keeps the index within both views.
bool sameName(std::wstring_view a, std::wstring_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(a[i]) != std::towlower(b[i])) {
            return false;
        }
    }
    return true;
}

// The stream from where it stands to its end.
std::string readAll(IStream* stream) {
    std::string bytes;
    if (stream == nullptr) {
        return bytes;
    }
    char buffer[16384];
    ULONG read = 0;
    // A stream may report its end as a success with zero bytes read, so the count has to be
    // checked as well as the result. A failed read ends the loop and keeps what was read before
    // it.
    while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &read)) && read > 0) {
        bytes.append(buffer, read);
    }
    return bytes;
}

} // namespace

// Order and duplicates are kept. "A: b\r\nC" gives the pairs ("A", "b") and ("C", "").
HeaderList parseHeaderText(std::wstring_view text) {
    HeaderList headers;
    while (!text.empty()) {
        const std::size_t end = text.find(L'\n');
        const std::wstring_view line = trimmed(text.substr(0, end));
        // The last line may lack a newline. Then the rest becomes empty, which ends the loop.
        text = end == std::wstring_view::npos ? std::wstring_view() : text.substr(end + 1);
        if (line.empty()) {
            continue;
        }
        const std::size_t colon = line.find(L':');
        if (colon == std::wstring_view::npos) {
            headers.emplace_back(line, L"");
            continue;
        }
        headers.emplace_back(trimmed(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
    }
    return headers;
}

// Returns the first match, or null for an unknown or null name. The pointer goes into the vector,
// so it must not be kept across AppendHeader, which may move the entries.
const std::pair<std::wstring, std::wstring>* ResponseHeaders::find(LPCWSTR name) const {
    for (const auto& header : m_headers) {
        if (name != nullptr && sameName(header.first, name)) {
            return &header;
        }
    }
    return nullptr;
}

// Adds an entry even when the name exists already, and GetHeader goes on returning the first one.
// A null value is stored as an empty string, while the log shows null.
HRESULT ResponseHeaders::AppendHeader(LPCWSTR name, LPCWSTR value) {
    logCall("ICoreWebView2HttpResponseHeaders::AppendHeader",
            {{"name", jsonText(name)}, {"value", jsonText(value)}});
    if (name == nullptr) {
        return E_INVALIDARG;
    }
    m_headers.emplace_back(name, value != nullptr ? value : L"");
    return S_OK;
}

// Logged after the search because the record includes the answer. A null out pointer returns
// before logging.
HRESULT ResponseHeaders::Contains(LPCWSTR name, BOOL* value) {
    if (value == nullptr) {
        return E_POINTER;
    }
    *value = find(name) != nullptr;
    return logCall("ICoreWebView2HttpResponseHeaders::Contains",
                   {{"name", jsonText(name)}, {"value", *value != FALSE}});
}

// A missing header is an error, not an empty value: the out pointer is nulled and the call fails
// with ERROR_NOT_FOUND as an HRESULT.
HRESULT ResponseHeaders::GetHeader(LPCWSTR name, LPWSTR* value) {
    const auto* header = find(name);
    if (header == nullptr) {
        if (value != nullptr) {
            *value = nullptr;
        }
        return logCall("ICoreWebView2HttpResponseHeaders::GetHeader", {{"name", jsonText(name)}},
                       HRESULT_FROM_WIN32(ERROR_NOT_FOUND));
    }
    logCall("ICoreWebView2HttpResponseHeaders::GetHeader",
            {{"name", jsonText(name)}, {"value", utf8(header->second)}});
    return copyToCaller(header->second, value);
}

HRESULT ResponseHeaders::GetHeaders(LPCWSTR, ICoreWebView2HttpHeadersCollectionIterator**) {
    return notImplemented("ICoreWebView2HttpResponseHeaders::GetHeaders");
}

HRESULT ResponseHeaders::GetIterator(ICoreWebView2HttpHeadersCollectionIterator**) {
    return notImplemented("ICoreWebView2HttpResponseHeaders::GetIterator");
}

// The stream is shared with the host, while the headers object is new and belongs to this
// response.
WebResourceResponse::WebResourceResponse(IStream* content, int status, std::wstring reason,
                                         HeaderList headers)
    : ComObject("ICoreWebView2WebResourceResponse"), m_content(ComPointer<IStream>::share(content)),
      m_status(status), m_reason(std::move(reason)),
      m_headers(ComPointer<ResponseHeaders>::adopt(new ResponseHeaders(std::move(headers)))) {}

// Asks for the private id instead of casting, since the host could pass an object of its own
// class.
WebResourceResponse* WebResourceResponse::from(ICoreWebView2WebResourceResponse* response) {
    void* object = nullptr;
    if (response == nullptr || FAILED(response->QueryInterface(kStandInResponseId, &object))) {
        return nullptr;
    }
    // The reference the query added; the caller holds one of its own.
    auto* own = static_cast<WebResourceResponse*>(object);
    // Released at once, so the result is borrowed: it stays valid only as long as the caller's own
    // reference.
    own->Release();
    return own;
}

// The private id must yield exactly a WebResourceResponse pointer, because from() casts the void
// pointer straight back to that type. Other ids go to the base class.
HRESULT WebResourceResponse::QueryInterface(REFIID iid, void** object) {
    if (object != nullptr && IsEqualIID(iid, kStandInResponseId)) {
        *object = this;
        AddRef();
        return S_OK;
    }
    return ComObject::QueryInterface(iid, object);
}

// Reading moves the stream's position, so a second call sees only what follows it. An absent
// stream gives an empty body.
nlohmann::json WebResourceResponse::describe() const {
    nlohmann::json headers = nlohmann::json::array();
    for (const auto& [name, value] : m_headers->list()) {
        headers.push_back({utf8(name), utf8(value)});
    }
    nlohmann::json description = {{"status", m_status}, {"reason", utf8(m_reason)}, {"headers", headers}};
    const std::string body = readAll(m_content.get());
    // JSON strings must be UTF-8, so other bytes, such as those of an image, go in as Base64 under
    // a different key.
    if (encoding::isValidUtf8(body)) {
        description["body"] = body;
    } else {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(body.data());
        description["bodyBase64"] = encoding::encodeBase64({bytes, body.size()});
    }
    return description;
}

HRESULT WebResourceResponse::get_Content(IStream** content) {
    logCall("ICoreWebView2WebResourceResponse::get_Content", {{"value", static_cast<bool>(m_content)}});
    if (content == nullptr) {
        return E_POINTER;
    }
    *content = m_content.copy();
    return S_OK;
}

// Replaces the stream without touching its position; describe() reads from wherever it stands.
// Null removes the content.
HRESULT WebResourceResponse::put_Content(IStream* content) {
    m_content = ComPointer<IStream>::share(content);
    return logCall("ICoreWebView2WebResourceResponse::put_Content", {{"value", content != nullptr}});
}

// The host gets the response's own headers object, so headers it appends there show up in
// describe().
HRESULT WebResourceResponse::get_Headers(ICoreWebView2HttpResponseHeaders** headers) {
    logCall("ICoreWebView2WebResourceResponse::get_Headers");
    if (headers == nullptr) {
        return E_POINTER;
    }
    *headers = m_headers.copy();
    return S_OK;
}

HRESULT WebResourceResponse::get_StatusCode(int* statusCode) {
    logCall("ICoreWebView2WebResourceResponse::get_StatusCode", {{"value", m_status}});
    if (statusCode == nullptr) {
        return E_POINTER;
    }
    *statusCode = m_status;
    return S_OK;
}

// The number is stored as given, with no range check.
HRESULT WebResourceResponse::put_StatusCode(int statusCode) {
    m_status = statusCode;
    return logCall("ICoreWebView2WebResourceResponse::put_StatusCode", {{"value", statusCode}});
}

HRESULT WebResourceResponse::get_ReasonPhrase(LPWSTR* reasonPhrase) {
    logCall("ICoreWebView2WebResourceResponse::get_ReasonPhrase", {{"value", utf8(m_reason)}});
    return copyToCaller(m_reason, reasonPhrase);
}

// Null clears the reason to an empty string, but is logged as null to keep the two apart.
HRESULT WebResourceResponse::put_ReasonPhrase(LPCWSTR reasonPhrase) {
    m_reason = reasonPhrase != nullptr ? reasonPhrase : L"";
    return logCall("ICoreWebView2WebResourceResponse::put_ReasonPhrase", {{"value", jsonText(reasonPhrase)}});
}

} // namespace launcher::test::standin
