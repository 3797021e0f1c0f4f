#include "shell/shell.hpp"

namespace launcher::shell {

std::string_view assetOrigin() {
    // WebView2 serves a program's own origin as plain http on a private ".localhost" host name.
    return "http://tarvel.localhost";
}

// Over WebView2's web message channel: each call goes out as {id, text}; the host answers with a
// JSON message {id, text} that settles the call of that id. A host event comes as {event, detail}
// and is dispatched as the DOM event "tarvel:<event>" on window, as the other shells do (see
// sendPageEvent). Everything the page could replace later is taken while the script runs, before
// any page script.
std::string_view pagePostExpression() {
    return R"js((() => {
  const webview = window.chrome.webview;
  const post = webview.postMessage.bind(webview);
  const stringify = JSON.stringify;
  const pending = new Map();
  const take = pending.get.bind(pending);
  const forget = pending.delete.bind(pending);
  const remember = pending.set.bind(pending);
  const dispatch = window.dispatchEvent.bind(window);
  const HostEvent = window.CustomEvent;
  let next = 0;
  webview.addEventListener('message', (event) => {
    const reply = event.data;
    if (reply === null || typeof reply !== 'object') {
      return;
    }
    if (typeof reply.id === 'number') {
      const settle = take(reply.id);
      if (settle) {
        forget(reply.id);
        settle(reply.text);
      }
    } else if (typeof reply.event === 'string') {
      dispatch(new HostEvent(`tarvel:${reply.event}`, { detail: reply.detail }));
    }
  });
  return (text) => new Promise((resolve) => {
    next += 1;
    remember(next, resolve);
    post(stringify({ id: next, text }));
  });
})())js";
}

} // namespace launcher::shell
