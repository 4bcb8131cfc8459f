// The TLS client context of the whole process: peers verified against the operating
// system's trusted roots, TLS 1.2 at least. Every TLS connection of the program uses it.
#pragma once

#include <boost/asio/ssl/context.hpp>

namespace vocarel {

// Built on first use, from any thread; an OpenSSL context may then serve streams on
// several threads at once.
boost::asio::ssl::context& shared_tls_client_context();

}  // namespace vocarel
