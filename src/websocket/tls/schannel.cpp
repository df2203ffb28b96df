// The Schannel client engine: credentials without a client certificate, the handshake loop,
// record encryption and decryption, and the server check against our own roots.
#include "websocket/tls/schannel.h"

#include "platform/os_error.h"
#include "platform/wide.h"

#include <windows.h>
#define SECURITY_WIN32
#include <schannel.h>
#include <security.h>
#include <wincrypt.h>

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace velto::websocket::tls {

namespace {

// Manual credential validation leaves the server check to verify_server. Allocate-memory makes
// Schannel allocate each output token, which handshake_step copies out and frees with
// FreeContextBuffer.
constexpr unsigned long kRequest = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT |
                                   ISC_REQ_CONFIDENTIALITY | ISC_REQ_ALLOCATE_MEMORY |
                                   ISC_REQ_STREAM | ISC_REQ_MANUAL_CRED_VALIDATION |
                                   ISC_REQ_USE_SUPPLIED_CREDS;

// Messages for SECURITY_STATUS and certificate codes stored as int. The certificate failures that
// chain_error or the policy can report get fixed texts; anything else gets the system's text with
// its code.
class SchannelCategory : public boost::system::error_category {
 public:
  const char* name() const noexcept override { return "schannel"; }
  std::string message(int value) const override {
    switch (static_cast<DWORD>(value)) {
      case static_cast<DWORD>(CERT_E_UNTRUSTEDROOT):
      case static_cast<DWORD>(CERT_E_CHAINING):
        return "invalid peer certificate: the certificate does not lead to a trusted root";
      case static_cast<DWORD>(CERT_E_CN_NO_MATCH):
        return "invalid peer certificate: the certificate is not valid for the host name";
      case static_cast<DWORD>(CERT_E_EXPIRED):
        return "invalid peer certificate: the certificate has expired or is not yet valid";
      case static_cast<DWORD>(CERT_E_WRONG_USAGE):
        return "invalid peer certificate: the certificate is not valid for server authentication";
      // decrypt treats this status as any other failure, so a renegotiation request surfaces as a
      // failed read with this text.
      case static_cast<DWORD>(SEC_I_RENEGOTIATE):
        return "the server asked for a renegotiation, which is not supported";
      default:
        break;
    }
    char text[512] = {};
    // FormatMessageA returns 0 when it has no text, which leaves out empty.
    const DWORD length =
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       static_cast<DWORD>(value), 0, text, sizeof text, nullptr);
    std::string out(text, length);
    // Trailing line breaks, spaces and dots are trimmed: for code 5, "Access is denied.\r\n"
    // becomes "Access is denied (0x00000005)".
    while (!out.empty() &&
           (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.')) {
      out.pop_back();
    }
    char code[32];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(value));
    return out.empty() ? std::string("Schannel error ") + code : out + " (" + code + ")";
  }
};

// The status is kept bit for bit as an int, so a negative HRESULT comes back intact through
// message()'s DWORD cast.
error_code make_error(SECURITY_STATUS status) {
  return {static_cast<int>(status), schannel_category()};
}

// The policy error that stands for a chain's trust status.
DWORD chain_error(DWORD trust) {
  if (trust & (CERT_TRUST_IS_NOT_TIME_VALID | CERT_TRUST_CTL_IS_NOT_TIME_VALID)) {
    return static_cast<DWORD>(CERT_E_EXPIRED);
  }
  if (trust & (CERT_TRUST_IS_NOT_VALID_FOR_USAGE | CERT_TRUST_CTL_IS_NOT_VALID_FOR_USAGE)) {
    return static_cast<DWORD>(CERT_E_WRONG_USAGE);
  }
  if (trust & CERT_TRUST_IS_UNTRUSTED_ROOT) return static_cast<DWORD>(CERT_E_UNTRUSTEDROOT);
  if (trust & CERT_TRUST_IS_PARTIAL_CHAIN) return static_cast<DWORD>(CERT_E_CHAINING);
  return static_cast<DWORD>(TRUST_E_FAIL);
}

// Borrows the handle; the shared_ptr keeps ownership and closes the store.
HCERTSTORE as_store(const std::shared_ptr<void>& handle) {
  return static_cast<HCERTSTORE>(handle.get());
}

}  // namespace

const boost::system::error_category& schannel_category() {
  // One static instance, so error codes from every call share the same category object and compare
  // equal.
  static const SchannelCategory category;
  return category;
}

Settings::Settings(const RootCertificates& roots) {
  // An in-memory store holding only the given roots; verify_server makes it the chain engine's
  // exclusive root.
  HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, 0, nullptr);
  if (!store) {
    failure_ = "cannot make a store for the root certificates: " +
               platform::os_error_text(static_cast<int>(GetLastError()));
    return;
  }
  for (const auto& der : roots.certificates) {
    // A certificate the store rejects is skipped without an error; CERT_STORE_ADD_USE_EXISTING
    // keeps one copy of a duplicate.
    CertAddEncodedCertificateToStore(
        store, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
        static_cast<DWORD>(der.size()), CERT_STORE_ADD_USE_EXISTING, nullptr);
  }
  // Shared ownership lets each Engine keep the store alive after Settings is gone; the store
  // closes with its last holder.
  store_ = std::shared_ptr<void>(store, [](void* s) {
    if (s) CertCloseStore(static_cast<HCERTSTORE>(s), 0);
  });
}

// Each handle has its own flag because the destructor must free only the handles that were
// actually created.
struct Engine::State {
  std::shared_ptr<void> roots;
  std::wstring host;
  bool host_is_address = false;
  CredHandle credentials{};
  bool have_credentials = false;
  CtxtHandle context{};
  bool have_context = false;
  SecPkgContext_StreamSizes sizes{};

  ~State() {
    if (have_context) DeleteSecurityContext(&context);
    if (have_credentials) FreeCredentialsHandle(&credentials);
  }
};

// roots is the Settings store, held for as long as this engine lives so that verify_server can use
// it.
Engine::Engine(std::shared_ptr<void> roots) : state_(std::make_unique<State>()) {
  state_->roots = std::move(roots);
}

Engine::~Engine() = default;

// Must be called before the first handshake_step: the host is the SNI target and the name the SSL
// policy checks.
void Engine::expect_host(const std::string& host, bool is_address) {
  state_->host = platform::to_wide(host);
  state_->host_is_address = is_address;
}

// One round of the handshake: input holds the bytes received so far, and output gets the bytes to
// send. The caller sends output, steps again on again, reads more into input on want_input, and
// stops on done or failed.
Engine::Progress Engine::handshake_step(std::string& input, std::string& output, error_code& ec) {
  State& s = *state_;
  // Credentials are acquired once per engine, for TLS 1.2 only, and kept for later steps.
  if (!s.have_credentials) {
    SCHANNEL_CRED credentials{};
    credentials.dwVersion = SCHANNEL_CRED_VERSION;
    credentials.grbitEnabledProtocols = SP_PROT_TLS1_2_CLIENT;
    // We check the server ourselves against our roots; no client certificate is offered.
    credentials.dwFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS;
    const SECURITY_STATUS status =
        AcquireCredentialsHandleW(nullptr, const_cast<wchar_t*>(UNISP_NAME_W), SECPKG_CRED_OUTBOUND,
                                  nullptr, &credentials, nullptr, nullptr, &s.credentials, nullptr);
    if (status != SEC_E_OK) {
      ec = make_error(status);
      return Progress::failed;
    }
    s.have_credentials = true;
  }

  // SNI names a host, never an address.
  wchar_t* target = s.host_is_address ? nullptr : s.host.data();
  // A null buffer lets Schannel allocate the token.
  SecBuffer out_buffers[1] = {{0, SECBUFFER_TOKEN, nullptr}};
  SecBufferDesc out_desc{SECBUFFER_VERSION, 1, out_buffers};
  unsigned long attributes = 0;
  SECURITY_STATUS status;
  // The second, empty buffer is where Schannel reports unread trailing bytes as SECBUFFER_EXTRA.
  SecBuffer in_buffers[2] = {
      {static_cast<unsigned long>(input.size()), SECBUFFER_TOKEN, input.data()},
      {0, SECBUFFER_EMPTY, nullptr}};
  SecBufferDesc in_desc{SECBUFFER_VERSION, 2, in_buffers};
  // The first call passes no input and starts the exchange. have_context is set only when a
  // context was created, so after a failed first call the next step starts over.
  if (!s.have_context) {
    status = InitializeSecurityContextW(&s.credentials, nullptr, target, kRequest, 0, 0, nullptr, 0,
                                        &s.context, &out_desc, &attributes, nullptr);
    s.have_context = status == SEC_I_CONTINUE_NEEDED || status == SEC_E_OK;
  } else {
    status = InitializeSecurityContextW(&s.credentials, &s.context, target, kRequest, 0, 0,
                                        &in_desc, 0, nullptr, &out_desc, &attributes, nullptr);
  }

  // The token is copied and freed before the status is looked at, so output produced alongside an
  // error is still passed on.
  if (out_buffers[0].pvBuffer) {
    output.append(static_cast<const char*>(out_buffers[0].pvBuffer), out_buffers[0].cbBuffer);
    FreeContextBuffer(out_buffers[0].pvBuffer);
  }
  // A partial record: input is left whole, and the caller appends more bytes before the next step.
  if (status == SEC_E_INCOMPLETE_MESSAGE) return Progress::want_input;
  if (status != SEC_E_OK && status != SEC_I_CONTINUE_NEEDED &&
      status != SEC_I_INCOMPLETE_CREDENTIALS) {
    ec = make_error(status);
    return Progress::failed;
  }
  // What the step did not read stays for the next step, or is the first application data.
  if (in_buffers[1].BufferType == SECBUFFER_EXTRA && in_buffers[1].cbBuffer <= input.size()) {
    // Unread bytes are the tail of input: with 100 bytes and 20 extra, the first 80 are dropped.
    input.erase(0, input.size() - in_buffers[1].cbBuffer);
  } else {
    input.clear();
  }
  if (status == SEC_E_OK) {
    // The record sizes are needed by encrypt and max_record_payload.
    const SECURITY_STATUS sizes =
        QueryContextAttributesW(&s.context, SECPKG_ATTR_STREAM_SIZES, &s.sizes);
    if (sizes != SEC_E_OK) {
      ec = make_error(sizes);
      return Progress::failed;
    }
    return Progress::done;
  }
  // The server asked for a client certificate; none is offered, so the step is simply repeated.
  if (status == SEC_I_INCOMPLETE_CREDENTIALS) return Progress::again;
  // There is more to do: leftover bytes are processed at once, otherwise the server must send
  // more.
  return input.empty() ? Progress::want_input : Progress::again;
}

// Called after handshake_step returns done, because manual validation left the server's
// certificate unchecked. The chain must reach one of our roots with server-authentication usage
// and then pass the SSL policy for the host. An empty code means success.
error_code Engine::verify_server() {
  State& s = *state_;
  PCCERT_CONTEXT server = nullptr;
  const SECURITY_STATUS status =
      QueryContextAttributesW(&s.context, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &server);
  // A success status with no certificate still fails, as SEC_E_CERT_UNKNOWN.
  if (status != SEC_E_OK || !server)
    return make_error(status != SEC_E_OK ? status : SEC_E_CERT_UNKNOWN);

  // A chain engine that trusts exactly our roots, and never fetches anything from the network.
  CERT_CHAIN_ENGINE_CONFIG config{};
  // The Windows 7 layout, the first with an exclusive root; later systems accept it too.
  config.cbSize = offsetof(CERT_CHAIN_ENGINE_CONFIG, dwExclusiveFlags);
  // Only the Settings store counts as trusted; the engine's shared ownership keeps it open here.
  config.hExclusiveRoot = as_store(s.roots);
  config.dwFlags = CERT_CHAIN_CACHE_ONLY_URL_RETRIEVAL;
  HCERTCHAINENGINE chain_engine = nullptr;
  // The server's certificate context is released on this path too.
  if (!CertCreateCertificateChainEngine(&config, &chain_engine)) {
    const DWORD error = GetLastError();
    CertFreeCertificateContext(server);
    return make_error(static_cast<SECURITY_STATUS>(error));
  }

  LPSTR server_auth = const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH);
  CERT_CHAIN_PARA chain_para{};
  chain_para.cbSize = sizeof chain_para;
  // The chain must allow server authentication, given as a single usage in an OR match.
  chain_para.RequestedUsage.dwType = USAGE_MATCH_TYPE_OR;
  chain_para.RequestedUsage.Usage.cUsageIdentifier = 1;
  chain_para.RequestedUsage.Usage.rgpszUsageIdentifier = &server_auth;
  PCCERT_CHAIN_CONTEXT chain = nullptr;
  error_code result;
  // server->hCertStore supplies the intermediates the server sent.
  if (!CertGetCertificateChain(chain_engine, server, nullptr, server->hCertStore, &chain_para,
                               CERT_CHAIN_DISABLE_AIA | CERT_CHAIN_DISABLE_AUTH_ROOT_AUTO_UPDATE,
                               nullptr, &chain)) {
    result = make_error(static_cast<SECURITY_STATUS>(GetLastError()));
  } else if (const DWORD trust = chain->TrustStatus.dwErrorStatus; trust != CERT_TRUST_NO_ERROR) {
    // Checked here as well as by the policy below: not every implementation of the policy
    // refuses a chain that stops short of a root.
    result = make_error(static_cast<SECURITY_STATUS>(chain_error(trust)));
    CertFreeCertificateChain(chain);
  } else {
    HTTPSPolicyCallbackData https{};
    https.cbStruct = sizeof https;
    https.dwAuthType = AUTHTYPE_SERVER;
    // The same text, name or address, is what the policy compares with the certificate.
    https.pwszServerName = s.host.data();
    CERT_CHAIN_POLICY_PARA policy{};
    policy.cbSize = sizeof policy;
    policy.pvExtraPolicyPara = &https;
    CERT_CHAIN_POLICY_STATUS policy_status{};
    policy_status.cbSize = sizeof policy_status;
    // There are two failure outcomes: the call itself failing, or succeeding with dwError naming
    // the policy's objection, such as CERT_E_CN_NO_MATCH.
    if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &policy, &policy_status)) {
      result = make_error(static_cast<SECURITY_STATUS>(GetLastError()));
    } else if (policy_status.dwError != 0) {
      result = make_error(static_cast<SECURITY_STATUS>(policy_status.dwError));
    }
    CertFreeCertificateChain(chain);
  }
  // The chain engine and the certificate are freed on every path past the chain engine's creation.
  CertFreeCertificateChainEngine(chain_engine);
  CertFreeCertificateContext(server);
  return result;
}

// The largest plaintext one record carries. encrypt does not split, so callers keep each piece
// within this size.
std::size_t Engine::max_record_payload() const { return state_->sizes.cbMaximumMessage; }

error_code Engine::encrypt(std::string_view plain, std::string& record) {
  const SecPkgContext_StreamSizes& sizes = state_->sizes;
  // Header, plaintext and trailer lie in one buffer and are encrypted in place.
  record.assign(sizes.cbHeader + plain.size() + sizes.cbTrailer, '\0');
  std::memcpy(record.data() + sizes.cbHeader, plain.data(), plain.size());
  SecBuffer buffers[4] = {
      {sizes.cbHeader, SECBUFFER_STREAM_HEADER, record.data()},
      {static_cast<unsigned long>(plain.size()), SECBUFFER_DATA, record.data() + sizes.cbHeader},
      {sizes.cbTrailer, SECBUFFER_STREAM_TRAILER, record.data() + sizes.cbHeader + plain.size()},
      {0, SECBUFFER_EMPTY, nullptr}};
  SecBufferDesc desc{SECBUFFER_VERSION, 4, buffers};
  const SECURITY_STATUS status = EncryptMessage(&state_->context, 0, &desc, 0);
  if (status != SEC_E_OK) return make_error(status);
  // The trailer may come out shorter than cbTrailer, so the record is cut to the sizes Schannel
  // reports. For example, a 5-byte header, 100 bytes of data and a 16-byte trailer give 121 bytes.
  record.resize(buffers[0].cbBuffer + buffers[1].cbBuffer + buffers[2].cbBuffer);
  return {};
}

// Decrypts one record of input in place. need_more leaves input as it was, waiting for more bytes,
// and closed means the server ended TLS. data appends the plaintext to plain and keeps only the
// bytes after the record.
Engine::Read Engine::decrypt(std::string& input, std::string& plain, error_code& ec) {
  // An empty input never reaches DecryptMessage.
  if (input.empty()) return Read::need_more;
  SecBuffer buffers[4] = {{static_cast<unsigned long>(input.size()), SECBUFFER_DATA, input.data()},
                          {0, SECBUFFER_EMPTY, nullptr},
                          {0, SECBUFFER_EMPTY, nullptr},
                          {0, SECBUFFER_EMPTY, nullptr}};
  SecBufferDesc desc{SECBUFFER_VERSION, 4, buffers};
  const SECURITY_STATUS status = DecryptMessage(&state_->context, &desc, 0, nullptr);
  if (status == SEC_E_INCOMPLETE_MESSAGE) return Read::need_more;
  // SEC_I_CONTEXT_EXPIRED is the server's TLS close.
  if (status == SEC_I_CONTEXT_EXPIRED) return Read::closed;
  if (status != SEC_E_OK) {
    ec = make_error(status);
    return Read::failed;
  }
  std::size_t extra = 0;
  // Schannel rewrites the four buffers: the plaintext comes back as a DATA buffer pointing into
  // input, and unread bytes as EXTRA.
  for (const SecBuffer& buffer : buffers) {
    if (buffer.BufferType == SECBUFFER_DATA && buffer.pvBuffer) {
      plain.append(static_cast<const char*>(buffer.pvBuffer), buffer.cbBuffer);
    } else if (buffer.BufferType == SECBUFFER_EXTRA) {
      extra = buffer.cbBuffer;
    }
  }
  // The decrypted text lies inside input; it has been copied out before input moves.
  input.erase(0, input.size() - std::min<std::size_t>(extra, input.size()));
  return Read::data;
}

}  // namespace velto::websocket::tls
