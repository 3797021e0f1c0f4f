/*
 * Answers WebKit's policy question for a view: navigations to an allowed origin go ahead, other
 * navigations and new windows are refused, and response decisions are left to WebKit.
 */
#include "shell/gtk/navigation_guard.hpp"

#include "shell/page_origins.hpp"

namespace launcher::shell::gtk {

namespace {

gboolean decide(WebKitWebView* /*view*/, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                gpointer data) {
    const auto& origins = *static_cast<const std::vector<std::string>*>(data);
    switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
        auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        if (isOnAllowedOrigin(webkit_uri_request_get_uri(request), origins)) {
            webkit_policy_decision_use(decision);
        } else {
            webkit_policy_decision_ignore(decision);
        }
        // TRUE tells WebKit that the decision was made here, so a branch returning it must have
        // called use or ignore first.
        return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
        webkit_policy_decision_ignore(decision);
        return TRUE;
    default:
        return FALSE; // responses keep WebKit's own handling
    }
}

} // namespace

void guardNavigation(WebKitWebView* view, const std::vector<std::string>& allowedOrigins) {
    // The handler runs long after the caller's vector may be gone, so the closure owns this copy
    // and deletes it when the handler is disconnected, at the latest with the view.
    auto* origins = new std::vector<std::string>(allowedOrigins);
    g_signal_connect_data(
        view, "decide-policy", G_CALLBACK(decide), origins,
        [](gpointer data, GClosure*) { delete static_cast<std::vector<std::string>*>(data); },
        GConnectFlags{});
}

} // namespace launcher::shell::gtk
