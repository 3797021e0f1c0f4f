/*
 * Describes a host's options object as JSON by asking it for each known interface and then calling
 * that interface's getters. The two templates turn one getter's answer into a JSON value, with
 * null for a failure. The object is the host's own code, so nothing is assumed of it beyond
 * QueryInterface.
 */
#include "support/win32/webview2_standin/environment_options.hpp"

#include "support/win32/webview2_standin/com_object.hpp"
#include "support/win32/webview2_standin/text.hpp"

namespace launcher::test::standin {
namespace {

// The getter allocates the string and the caller owns it, so it is copied into the JSON value
// before it is freed.
template <class Interface>
nlohmann::json textProperty(Interface* object, HRESULT (STDMETHODCALLTYPE Interface::*getter)(LPWSTR*)) {
    LPWSTR value = nullptr;
    if (FAILED((object->*getter)(&value))) {
        return nullptr;
    }
    nlohmann::json text = jsonText(value);
    CoTaskMemFree(value);
    return text;
}

template <class Interface>
nlohmann::json flagProperty(Interface* object, HRESULT (STDMETHODCALLTYPE Interface::*getter)(BOOL*)) {
    BOOL value = FALSE;
    if (FAILED((object->*getter)(&value))) {
        return nullptr;
    }
    // Compared, so that the log holds true or false and not the BOOL's number.
    return value != FALSE;
}

} // namespace

nlohmann::json describeOptions(ICoreWebView2EnvironmentOptions* options) {
    if (options == nullptr) {
        return nullptr;
    }
    // The list is there from the start: an object that answers neither interface gives
    // {"interfaces": []}.
    nlohmann::json description = {{"interfaces", nlohmann::json::array()}};
    ComPointer<ICoreWebView2EnvironmentOptions> base;
    if (SUCCEEDED(options->QueryInterface(IID_ICoreWebView2EnvironmentOptions,
                                          reinterpret_cast<void**>(base.put())))) {
        using Options = ICoreWebView2EnvironmentOptions;
        description["interfaces"].push_back("ICoreWebView2EnvironmentOptions");
        description["AdditionalBrowserArguments"] =
            textProperty(base.get(), &Options::get_AdditionalBrowserArguments);
        description["Language"] = textProperty(base.get(), &Options::get_Language);
        description["TargetCompatibleBrowserVersion"] =
            textProperty(base.get(), &Options::get_TargetCompatibleBrowserVersion);
        description["AllowSingleSignOnUsingOSPrimaryAccount"] =
            flagProperty(base.get(), &Options::get_AllowSingleSignOnUsingOSPrimaryAccount);
    }
    // Without this interface the key is absent, whereas a getter that fails leaves it present and
    // null. The log thus tells the two cases apart.
    ComPointer<ICoreWebView2EnvironmentOptions6> options6;
    if (SUCCEEDED(options->QueryInterface(IID_ICoreWebView2EnvironmentOptions6,
                                          reinterpret_cast<void**>(options6.put())))) {
        description["interfaces"].push_back("ICoreWebView2EnvironmentOptions6");
        description["AreBrowserExtensionsEnabled"] =
            flagProperty(options6.get(), &ICoreWebView2EnvironmentOptions6::get_AreBrowserExtensionsEnabled);
    }
    return description;
}

} // namespace launcher::test::standin
