// The store filter of the Windows root store, open for tests with a store of their own.
#pragma once

#include "websocket/root_store.h"

namespace velto::websocket::detail {

// Appends the certificates of an open CryptoAPI store (an HCERTSTORE) that may anchor a
// server's chain.
void append_server_auth_roots(void* store, RootCertificates& into);

}  // namespace velto::websocket::detail
