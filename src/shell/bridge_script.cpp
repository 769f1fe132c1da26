#include "shell/bridge_script.h"

#include "ipc/json.h"

namespace shell {
namespace {

// Every message is one JSON text {key, doc, kind, ...}; every answer is the
// JSON text {ok, value} or {ok: false, error}. Events travel as answers to a
// standing "poll" message, so the page needs no global entry point for them.
constexpr std::string_view kScript = R"JS((() => {
  'use strict';
  const handler = window.webkit.messageHandlers[HANDLER];
  const post = handler.postMessage.bind(handler);
  const key = KEY;
  const doc = Date.now().toString(36) + Math.random().toString(36).slice(2);
  const send = (message) => new Promise((resolve) => {
    resolve(post(JSON.stringify({ ...message, key, doc })));
  }).then((text) => {
    const answer = JSON.parse(text);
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

void replace(std::string& text, std::string_view placeholder, const std::string& value) {
  text.replace(text.find(placeholder), placeholder.size(), value);
}

}  // namespace

std::string bridge_script(std::string_view window_label, std::string_view key) {
  std::string script(kScript);
  replace(script, "HANDLER", ipc::Json(kMessageHandlerName).dump());
  replace(script, "KEY", ipc::Json(key).dump());
  replace(script, "LABEL", ipc::Json(window_label).dump());
  return script;
}

}  // namespace shell
