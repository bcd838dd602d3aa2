#pragma once

// How a call reaches the bridge from the top frame, and only from there. The window registers
// the "varnel" script-message handler in a script world of its own (kBridgeWorld) instead of the
// page's, and adds two scripts to the top frame of every page it loads, before the page's own
// scripts run; no nested frame gets either. Page scripts cannot enter another world, so the
// handler is unreachable except through the relay, and the relay exists only in the top frame.
//
// - kPageScript, in the page's world, gives the page its usual entry point,
//   window.webkit.messageHandlers.varnel.postMessage(call) -> Promise<reply>: it sends the call's
//   JSON text as a "varnel-bridge-call" event on the document and settles with the matching
//   "varnel-bridge-reply" event.
// - kRelayScript, in kBridgeWorld, takes those events and passes the text to the handler, and
//   its answer (JSON text) back. Events of a nested frame's document never reach it: a frame's
//   document is not the top frame's, and a frame of another origin cannot touch the top one.
//
// Calls and answers travel as JSON text, so the window's thread neither encodes nor decodes them.

namespace varnel::shell::bridge {

inline constexpr const char* kBridgeWorld = "varnel-bridge";

inline constexpr const char* kRelayScript = R"js((() => {
  const handler = window.webkit.messageHandlers.varnel;
  document.addEventListener('varnel-bridge-call', (event) => {
    const call = event.detail;
    if (typeof call !== 'string') return;
    const separator = call.indexOf(':');
    if (separator < 1) return;
    const id = call.slice(0, separator);
    const answer = (text) =>
      document.dispatchEvent(new CustomEvent('varnel-bridge-reply', { detail: id + ':' + text }));
    handler.postMessage(call.slice(separator + 1)).then(
      (text) => answer(typeof text === 'string' ? text : 'null'),
      (error) => answer(JSON.stringify({ ok: false, error: String(error) })));
  });
})();)js";

inline constexpr const char* kPageScript = R"js((() => {
  const waiting = new Map();
  let next = 1;
  document.addEventListener('varnel-bridge-reply', (event) => {
    const reply = event.detail;
    if (typeof reply !== 'string') return;
    const separator = reply.indexOf(':');
    const id = Number(reply.slice(0, separator));
    const settle = waiting.get(id);
    if (!settle) return;
    waiting.delete(id);
    let value;
    try {
      value = JSON.parse(reply.slice(separator + 1));
    } catch {
      value = null;
    }
    settle(value);
  });
  const varnel = Object.freeze({
    postMessage(call) {
      return new Promise((resolve) => {
        const id = next;
        next += 1;
        waiting.set(id, resolve);
        document.dispatchEvent(
          new CustomEvent('varnel-bridge-call', { detail: id + ':' + JSON.stringify(call) }));
      });
    },
  });
  Object.defineProperty(window, 'webkit', {
    value: Object.freeze({ messageHandlers: Object.freeze({ varnel }) }),
    writable: false,
    configurable: false,
  });
})();)js";

}  // namespace varnel::shell::bridge
