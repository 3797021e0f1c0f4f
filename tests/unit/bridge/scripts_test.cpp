/*
 * Builds the injected script from labels, a call key and a transport, and searches its text for
 * what each value became; the script is never run. The first script serves the checks on escaping
 * and order, the second the case of a label spelled like a placeholder.
 */
#include "bridge/scripts.hpp"

#include <gtest/gtest.h>

namespace launcher::bridge {
namespace {

constexpr std::string_view transport = "window.sendToHost";

TEST(InjectedScript, FillsInTheLabelsAndKeyAsStringLiteralsAndTheTransportAsGiven) {
    const std::string script = makeInjectedScript("main", "ma\"in\n</script>", "0123abcd", transport);
    for (const char* placeholder :
         {"__TARVEL_WINDOW_LABEL__", "__TARVEL_WEBVIEW_LABEL__", "__TARVEL_CALL_KEY__", "__TARVEL_POST__"}) {
        // Without this check the next one would pass trivially once a placeholder were renamed in
        // the template.
        EXPECT_NE(invokeScriptTemplate().find(placeholder), std::string::npos);
        EXPECT_EQ(script.find(placeholder), std::string::npos);
    }
    EXPECT_NE(script.find(R"(const windowLabel = "main";)"), std::string::npos);
    // The quote and line break come out as backslash escapes, while the closing tag stays as it
    // is.
    EXPECT_NE(script.find(R"(const webviewLabel = "ma\"in\n</script>";)"), std::string::npos);
    EXPECT_NE(script.find(R"(const callKey = "0123abcd";)"), std::string::npos);
    EXPECT_NE(script.find("const post = window.sendToHost;"), std::string::npos);
    // A value that looks like a placeholder is not filled in again.
    const std::string nested = makeInjectedScript("__TARVEL_CALL_KEY__", "main", "secret", transport);
    EXPECT_NE(nested.find(R"(const windowLabel = "__TARVEL_CALL_KEY__";)"), std::string::npos);
    // The drag strip and the link interception follow the entry point.
    EXPECT_LT(script.find("__TARVEL__"), script.find("data-tarvel-drag-region"));
    EXPECT_NE(script.find("plugin:opener|open_url"), std::string::npos);
}

} // namespace
} // namespace launcher::bridge
