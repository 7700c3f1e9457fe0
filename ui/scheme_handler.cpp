/*
 * Serves the packed pages over WebKit custom schemes. Each request URI is resolved with
 * ResolvePagesAddress and its bytes taken from PackedPages. The bytes go back through a memory
 * stream, with a status, a content type and an Access-Control-Allow-Origin naming the app origin.
 * A request outside the pages, for a missing or empty file, or carrying a different Origin gets an
 * empty 404.
 */
#include "ui/scheme_handler.h"

#include <cstring>
#include <string>

#include "ui/pages_address.h"

namespace orvanta {
namespace {

void Answer(WebKitURISchemeRequest* request, GBytes* bytes, guint status, const char* reason, const std::string& type) {
  // The memory stream takes its own reference to `bytes`, so the caller may release them after
  // this returns.
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, status, reason);
  webkit_uri_scheme_response_set_content_type(response, type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", kAppOrigin);
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  // Drops this function's references once the request has been finished with the response.
  g_object_unref(response);
  g_object_unref(stream);
}

void AnswerNotFound(WebKitURISchemeRequest* request) {
  // A static empty buffer serves as the body of every 404 without allocating.
  GBytesPtr empty(g_bytes_new_static("", 0));
  Answer(request, empty.get(), 404, "Not Found", "text/plain");
}

// Requests made by script (fetch, modules) carry an Origin; only the packed
// pages' own may read them.
bool IsForeignRequest(WebKitURISchemeRequest* request) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* origin = headers != nullptr ? soup_message_headers_get_one(headers, "Origin") : nullptr;
  // A request with no Origin header counts as the pages' own and is served.
  return origin != nullptr && std::strcmp(origin, kAppOrigin) != 0;
}

void ServeRequest(WebKitURISchemeRequest* request, gpointer data) {
  const auto& pages = *static_cast<const PackedPages*>(data);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  const PagesAddress address = ResolvePagesAddress(uri != nullptr ? uri : "");
  if (address.target != PagesAddress::Target::Packed || IsForeignRequest(request)) {
    AnswerNotFound(request);
    return;
  }
  const std::optional<GBytesPtr> bytes = pages.Find(address.path);
  // An empty packed file is answered with a 404 too, rather than an empty 200.
  if (!bytes || g_bytes_get_size(bytes->get()) == 0) {
    AnswerNotFound(request);
    return;
  }
  // On the "res" scheme, names without an extension are served as HTML; "this" uses the plain
  // extension table.
  const bool resource = std::strcmp(webkit_uri_scheme_request_get_scheme(request), "res") == 0;
  Answer(request, bytes->get(), 200, "OK", resource ? ResourceMimeTypeOf(address.path) : MimeTypeOf(address.path));
}

}  // namespace

void RegisterPageSchemes(WebKitWebContext* context, const PackedPages& pages) {
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  for (const char* scheme : {"this", "res"}) {
    webkit_security_manager_register_uri_scheme_as_local(security, scheme);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
    // The pages are passed as user data with no destroy-notify, which is why they must outlive the
    // context; the const is cast away only to fit the gpointer slot, and ServeRequest reads them
    // as const.
    webkit_web_context_register_uri_scheme(context, scheme, ServeRequest, const_cast<PackedPages*>(&pages), nullptr);
  }
}

}  // namespace orvanta
