/*
 * Keeps the web view's settings as the host sets them and logs each read and write. The on/off
 * properties share one table keyed by property name, and their accessors only name the entry and
 * the interface that declares it; getFlag and putFlag do the work. The user agent is text and is
 * kept apart, with its own pair of accessors. Reads return what was last written, or the
 * constructor's default.
 */
#include "support/win32/webview2_standin/settings.hpp"

#include "support/win32/webview2_standin/stand_in.hpp"
#include "support/win32/webview2_standin/text.hpp"

namespace launcher::test::standin {
namespace {

// The interface that declares a property, used for the names in the log. Settings2 has no constant
// here because the user agent's accessors write their call names out.
constexpr std::string_view kSettings = "ICoreWebView2Settings";
constexpr std::string_view kSettings3 = "ICoreWebView2Settings3";
constexpr std::string_view kSettings4 = "ICoreWebView2Settings4";
constexpr std::string_view kSettings5 = "ICoreWebView2Settings5";
constexpr std::string_view kSettings6 = "ICoreWebView2Settings6";

// Joins the parts as the log shows them: kSettings4, "get_" and "IsPinchZoomEnabled" would give
// ICoreWebView2Settings4::get_IsPinchZoomEnabled, so the accessor has to pass the right interface.
std::string callName(std::string_view declaring, std::string_view accessor, std::string_view property) {
    return std::string(declaring) + "::" + std::string(accessor) + std::string(property);
}

} // namespace

// The table must hold every name the accessors below use, since a lookup adds none. Password
// autosave is the one flag that starts off. The user agent ends in the same kBrowserVersion that
// GetAvailableCoreWebView2BrowserVersionString reports, so the two agree until the host sets its
// own agent.
Settings::Settings()
    : ComObject("ICoreWebView2Settings"), m_flags{{"IsScriptEnabled", true},
                                                  {"IsWebMessageEnabled", true},
                                                  {"AreDefaultScriptDialogsEnabled", true},
                                                  {"IsStatusBarEnabled", true},
                                                  {"AreDevToolsEnabled", true},
                                                  {"AreDefaultContextMenusEnabled", true},
                                                  {"AreHostObjectsAllowed", true},
                                                  {"IsZoomControlEnabled", true},
                                                  {"IsBuiltInErrorPageEnabled", true},
                                                  {"AreBrowserAcceleratorKeysEnabled", true},
                                                  {"IsPasswordAutosaveEnabled", false},
                                                  {"IsGeneralAutofillEnabled", true},
                                                  {"IsPinchZoomEnabled", true},
                                                  {"IsSwipeNavigationEnabled", true}},
      m_userAgent(
          std::wstring(L"Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
                       L"Chrome/131.0.0.0 Safari/537.36 Edg/") +
          kBrowserVersion) {}

HRESULT Settings::getFlag(std::string_view declaring, const std::string& property, BOOL* value) {
    // at() throws for a name that is not in the table, so a new property needs its entry in the
    // constructor as well as its accessors.
    const bool flag = m_flags.at(property);
    // Logged before the pointer is checked: a null pointer gives E_POINTER but still leaves a line
    // with the current value.
    logCall(callName(declaring, "get_", property), {{"value", flag}});
    if (value == nullptr) {
        return E_POINTER;
    }
    *value = flag;
    return S_OK;
}

HRESULT Settings::putFlag(std::string_view declaring, const std::string& property, BOOL value) {
    // Any nonzero value turns the flag on: after a write of 5 the log shows true and a later read
    // gives 1. at() keeps a misspelt name from quietly adding a flag.
    m_flags.at(property) = value != FALSE;
    return logCall(callName(declaring, "put_", property), {{"value", value != FALSE}});
}

// clang-format off
HRESULT Settings::get_IsScriptEnabled(BOOL* value) { return getFlag(kSettings, "IsScriptEnabled", value); }
HRESULT Settings::put_IsScriptEnabled(BOOL value) { return putFlag(kSettings, "IsScriptEnabled", value); }
HRESULT Settings::get_IsWebMessageEnabled(BOOL* value) { return getFlag(kSettings, "IsWebMessageEnabled", value); }
// ScriptRunner::message asks the settings whether web messages are on each time it plays one, so a
// change counts from the next message; while they are off it logs the message as not delivered and
// raises no event.
HRESULT Settings::put_IsWebMessageEnabled(BOOL value) { return putFlag(kSettings, "IsWebMessageEnabled", value); }
HRESULT Settings::get_AreDefaultScriptDialogsEnabled(BOOL* value) { return getFlag(kSettings, "AreDefaultScriptDialogsEnabled", value); }
HRESULT Settings::put_AreDefaultScriptDialogsEnabled(BOOL value) { return putFlag(kSettings, "AreDefaultScriptDialogsEnabled", value); }
HRESULT Settings::get_IsStatusBarEnabled(BOOL* value) { return getFlag(kSettings, "IsStatusBarEnabled", value); }
HRESULT Settings::put_IsStatusBarEnabled(BOOL value) { return putFlag(kSettings, "IsStatusBarEnabled", value); }
HRESULT Settings::get_AreDevToolsEnabled(BOOL* value) { return getFlag(kSettings, "AreDevToolsEnabled", value); }
HRESULT Settings::put_AreDevToolsEnabled(BOOL value) { return putFlag(kSettings, "AreDevToolsEnabled", value); }
HRESULT Settings::get_AreDefaultContextMenusEnabled(BOOL* value) { return getFlag(kSettings, "AreDefaultContextMenusEnabled", value); }
HRESULT Settings::put_AreDefaultContextMenusEnabled(BOOL value) { return putFlag(kSettings, "AreDefaultContextMenusEnabled", value); }
HRESULT Settings::get_AreHostObjectsAllowed(BOOL* value) { return getFlag(kSettings, "AreHostObjectsAllowed", value); }
HRESULT Settings::put_AreHostObjectsAllowed(BOOL value) { return putFlag(kSettings, "AreHostObjectsAllowed", value); }
HRESULT Settings::get_IsZoomControlEnabled(BOOL* value) { return getFlag(kSettings, "IsZoomControlEnabled", value); }
HRESULT Settings::put_IsZoomControlEnabled(BOOL value) { return putFlag(kSettings, "IsZoomControlEnabled", value); }
HRESULT Settings::get_IsBuiltInErrorPageEnabled(BOOL* value) { return getFlag(kSettings, "IsBuiltInErrorPageEnabled", value); }
HRESULT Settings::put_IsBuiltInErrorPageEnabled(BOOL value) { return putFlag(kSettings, "IsBuiltInErrorPageEnabled", value); }
// From here on the properties come from later interfaces. The log names the declaring one,
// whichever interface pointer the host made the call through.
HRESULT Settings::get_AreBrowserAcceleratorKeysEnabled(BOOL* value) { return getFlag(kSettings3, "AreBrowserAcceleratorKeysEnabled", value); }
HRESULT Settings::put_AreBrowserAcceleratorKeysEnabled(BOOL value) { return putFlag(kSettings3, "AreBrowserAcceleratorKeysEnabled", value); }
// A host that reads this before writing it gets FALSE, unlike the other flags.
HRESULT Settings::get_IsPasswordAutosaveEnabled(BOOL* value) { return getFlag(kSettings4, "IsPasswordAutosaveEnabled", value); }
HRESULT Settings::put_IsPasswordAutosaveEnabled(BOOL value) { return putFlag(kSettings4, "IsPasswordAutosaveEnabled", value); }
HRESULT Settings::get_IsGeneralAutofillEnabled(BOOL* value) { return getFlag(kSettings4, "IsGeneralAutofillEnabled", value); }
HRESULT Settings::put_IsGeneralAutofillEnabled(BOOL value) { return putFlag(kSettings4, "IsGeneralAutofillEnabled", value); }
// A separate entry from IsZoomControlEnabled: writing one leaves the other as it was.
HRESULT Settings::get_IsPinchZoomEnabled(BOOL* value) { return getFlag(kSettings5, "IsPinchZoomEnabled", value); }
HRESULT Settings::put_IsPinchZoomEnabled(BOOL value) { return putFlag(kSettings5, "IsPinchZoomEnabled", value); }
HRESULT Settings::get_IsSwipeNavigationEnabled(BOOL* value) { return getFlag(kSettings6, "IsSwipeNavigationEnabled", value); }
HRESULT Settings::put_IsSwipeNavigationEnabled(BOOL value) { return putFlag(kSettings6, "IsSwipeNavigationEnabled", value); }
// clang-format on

HRESULT Settings::get_UserAgent(LPWSTR* value) {
    // Logs the whole text before the copy is made, so the line does not tell whether copying to
    // the caller worked.
    logCall("ICoreWebView2Settings2::get_UserAgent", {{"value", utf8(m_userAgent)}});
    return copyToCaller(m_userAgent, value);
}

HRESULT Settings::put_UserAgent(LPCWSTR value) {
    // A std::wstring cannot be made from a null pointer, so null is stored as empty text.
    m_userAgent = value != nullptr ? value : L"";
    // Logs the argument as the host passed it, not the stored text, which for null has already
    // been replaced.
    return logCall("ICoreWebView2Settings2::put_UserAgent", {{"value", jsonText(value)}});
}

} // namespace launcher::test::standin
