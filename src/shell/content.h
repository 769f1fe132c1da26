#pragma once
#include <string_view>

namespace shell {

// The content security policy sent with every document of the application:
// own origin everywhere, the command channel for connections, WebAssembly
// compilation but no other evaluation.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self' ipc: http://ipc.localhost; "
    "img-src 'self' asset: data: blob:; "
    "style-src 'self' 'unsafe-inline'; "
    "script-src 'self' 'wasm-unsafe-eval'; "
    "worker-src 'self' blob:; "
    "font-src 'self' data:; "
    "connect-src 'self' ipc: http://ipc.localhost";

// MIME type by file name extension; module scripts and workers are refused
// by the engine unless their type is a JavaScript one.
std::string_view mime_type(std::string_view path);

bool is_document(std::string_view mime);

}  // namespace shell
