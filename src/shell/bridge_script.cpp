#include "shell/bridge_script.h"

#include "ipc/json.h"
#include "shell/origin.h"

namespace shell {
namespace {

// Page world -> channel world: the event "stelvane-channel-request" whose
// detail is the text "<id>\n<message JSON>". Channel world -> page world: the
// event "stelvane-channel-answer" with "<id>\n<answer JSON>". Only texts cross
// between the worlds, so nothing of one world's objects reaches the other.
//
// Every message the core gets is one JSON text {key, doc, kind, ...}; every
// answer is {ok, value} or {ok: false, error}. Events travel as answers to a
// standing "poll" message, so the page needs no global entry point for them.
constexpr std::string_view kShellScript = R"JS((() => {
  'use strict';
  const { stringify, parse } = JSON;
  const dispatch = EventTarget.prototype.dispatchEvent;
  const target = document;
  const waiting = new Map();
  let next = 0;
  target.addEventListener(ANSWER, (event) => {
    const detail = event.detail;
    if (typeof detail !== 'string') return;
    const cut = detail.indexOf('\n');
    const id = detail.slice(0, cut);
    const settle = waiting.get(id);
    if (!settle) return;
    waiting.delete(id);
    settle(detail.slice(cut + 1));
  });
  const send = (message) => new Promise((resolve) => {
    const text = stringify(message);
    const id = String(++next);
    waiting.set(id, resolve);
    dispatch.call(target, new CustomEvent(REQUEST, { detail: id + '\n' + text }));
  }).then((text) => {
    const answer = parse(text);
    if (answer.ok) return answer.value;
    throw answer.error;
  }, (error) => {
    throw String(error && error.message ? error.message : error);
  });
  const listeners = new Map();
  let polling = false;
  const deliver = (events) => {
    for (const { event, payload } of events) {
      for (const listener of [...(listeners.get(event) ?? [])]) {
        try {
          listener({ event, payload });
        } catch (error) {
          console.error(error);
        }
      }
    }
  };
  const poll = () => {
    send({ kind: 'poll' }).then((events) => {
      deliver(events);
      poll();
    }, (error) => {
      polling = false;
      console.error('shell events stopped: ' + error);
    });
  };
  const shell = {
    isDesktopShell: true,
    window: LABEL,
    invoke(cmd, args) {
      if (typeof cmd !== 'string') return Promise.reject('invoke: the command name must be a text');
      return send({ kind: 'invoke', cmd, args: args === undefined ? {} : args });
    },
    listen(event, listener) {
      if (typeof event !== 'string') return Promise.reject('listen: the event name must be a text');
      if (typeof listener !== 'function') return Promise.reject('listen: the handler must be a function');
      const first = !listeners.has(event);
      if (first) listeners.set(event, new Set());
      listeners.get(event).add(listener);
      return (first ? send({ kind: 'listen', event }) : Promise.resolve()).then(() => {
        if (!polling) {
          polling = true;
          poll();
        }
        let listening = true;
        return () => {
          if (!listening) return;
          listening = false;
          const set = listeners.get(event);
          if (!set) return;
          set.delete(listener);
          if (set.size === 0) {
            listeners.delete(event);
            send({ kind: 'unlisten', event }).catch(() => {});
          }
        };
      });
    },
    emit(event, payload) {
      return send({ kind: 'invoke', cmd: 'event:emit', args: { event, payload: payload === undefined ? null : payload } });
    },
  };
  Object.defineProperty(window, '__SHELL__', { value: Object.freeze(shell), enumerable: false, writable: false, configurable: false });
})();
)JS";

// Runs in the channel world of the top frame only. The page's message text
// goes on untouched after two lines of the channel's own, the key and the
// document id, so the page can bring neither: the core reads the rest as JSON
// data. Parsing and writing it again here would cost as much as the page's own
// JSON.stringify, which for a whole script is the largest part of a message.
constexpr std::string_view kChannelScript = R"JS((() => {
  'use strict';
  if (window !== window.top || location.origin !== ORIGIN) return;
  const handler = window.webkit.messageHandlers[HANDLER];
  const post = handler.postMessage.bind(handler);
  const doc = Date.now().toString(36) + Math.random().toString(36).slice(2);
  const header = KEY + '\n' + doc + '\n';
  const failure = (error) => JSON.stringify({ ok: false, error });
  const answer = (id, text) => {
    document.dispatchEvent(new CustomEvent(ANSWER, { detail: id + '\n' + text }));
  };
  document.addEventListener(REQUEST, (event) => {
    const detail = event.detail;
    if (typeof detail !== 'string') return;
    const cut = detail.indexOf('\n');
    if (cut < 0) return;
    const id = detail.slice(0, cut);
    post(header + detail.slice(cut + 1)).then((reply) => answer(id, reply), (error) => {
      answer(id, failure(String(error && error.message ? error.message : error)));
    });
  });
})();
)JS";

constexpr std::string_view kRequestEvent = "stelvane-channel-request";
constexpr std::string_view kAnswerEvent = "stelvane-channel-answer";

void replace(std::string& text, std::string_view placeholder, const std::string& value) {
  text.replace(text.find(placeholder), placeholder.size(), value);
}

std::string quoted(std::string_view text) { return ipc::Json(text).dump(); }

}  // namespace

std::string shell_script(std::string_view window_label) {
  std::string script(kShellScript);
  replace(script, "ANSWER", quoted(kAnswerEvent));
  replace(script, "REQUEST", quoted(kRequestEvent));
  replace(script, "LABEL", quoted(window_label));
  return script;
}

std::string channel_script(std::string_view key) {
  std::string script(kChannelScript);
  replace(script, "ORIGIN", quoted(kAppOrigin));
  replace(script, "HANDLER", quoted(kChannelHandlerName));
  replace(script, "KEY", quoted(key));
  replace(script, "ANSWER", quoted(kAnswerEvent));
  replace(script, "REQUEST", quoted(kRequestEvent));
  return script;
}

}  // namespace shell
