/*
 * Serves one folder over TLS from a single thread, one connection after another. start makes a key
 * and a certificate, writes the certificate for the client, opens the listener and starts the
 * thread last, so a client can connect once start has returned. The thread runs serve, which
 * passes each completed handshake to answer for one request and then closes the connection. Impl
 * owns the listener, the TLS context and the thread, and its destructor also cleans up after a
 * start that stopped halfway.
 */
#include "loopback_https_server.hpp"

#include <arpa/inet.h>
#include <atomic>
#include <fstream>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace launcher::feedcheck {

namespace {

// Takes the oldest entry from the calling thread's OpenSSL error queue, so it belongs directly
// after the call that failed.
std::string openSslError(std::string_view what) {
    char text[256] = {};
    ERR_error_string_n(ERR_get_error(), text, sizeof(text));
    return std::string(what) + ": " + text;
}

// With these deleters every early return below releases the key and the certificate.
struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateFree {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Certificate = std::unique_ptr<X509, CertificateFree>;

// A self-signed P-256 certificate for the hosts, valid for a day.
std::expected<Certificate, std::string> selfSigned(EVP_PKEY* key, const std::vector<std::string>& hosts) {
    Certificate certificate(X509_new());
    std::uint64_t serial = 0;
    if (!certificate || RAND_bytes(reinterpret_cast<unsigned char*>(&serial), sizeof(serial)) != 1) {
        return std::unexpected(openSslError("could not make a certificate"));
    }
    // X.509 versions count from zero: 2 means version 3, the one that allows extensions.
    X509_set_version(certificate.get(), 2);
    // The shift brings the random value to at most 2^63 - 1, which fits eight bytes as a positive
    // DER integer.
    ASN1_INTEGER_set_uint64(X509_get_serialNumber(certificate.get()), serial >> 1);
    // Starting an hour in the past lets a client whose clock is slightly behind accept the
    // certificate.
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 86400);
    X509_set_pubkey(certificate.get(), key);
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("feed-check"),
                               -1, -1, 0);
    // The issuer is a copy of the subject, so the subject's name has to be complete by now.
    X509_set_issuer_name(certificate.get(), name);
    // Builds OpenSSL's list syntax: the hosts "one" and "two" give "DNS:one,DNS:two".
    std::string names;
    for (const std::string& host : hosts) {
        names += (names.empty() ? "DNS:" : ",DNS:") + host;
    }
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate.get(), certificate.get(), nullptr, nullptr, 0);
    for (const auto& [nid, value] :
         {std::pair{NID_subject_alt_name, names}, std::pair{NID_ext_key_usage, std::string("serverAuth")}}) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
        if (extension == nullptr) {
            return std::unexpected(openSslError("could not name the hosts in the certificate"));
        }
        // Adds a copy at the end of the list, so the extension made here still has to be freed.
        X509_add_ext(certificate.get(), extension, -1);
        X509_EXTENSION_free(extension);
    }
    // Signing comes last because the signature covers everything set above; a later change would
    // make it invalid.
    if (X509_sign(certificate.get(), key, EVP_sha256()) == 0) {
        return std::unexpected(openSslError("could not sign the certificate"));
    }
    return certificate;
}

std::string statusResponse(std::string_view status) {
    return "HTTP/1.1 " + std::string(status) + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

} // namespace

// start fills in these members before the thread begins. Only stopping changes while the thread
// runs, hence the atomic.
struct LoopbackHttpsServer::Impl {
    std::filesystem::path folder;
    SSL_CTX* context = nullptr;
    int listener = -1;
    std::uint16_t port = 0;
    std::atomic<bool> stopping = false;
    std::thread thread;

    // The order matters. The flag is set first, so the woken thread sees it. The join comes before
    // close, so the thread cannot accept on a descriptor number that has been reused, and before
    // the context is freed, which the thread's connections need. The join also waits for a
    // connection still being answered. After a failed start, members may be unset; SSL_CTX_free
    // accepts null.
    ~Impl() {
        stopping = true;
        if (listener >= 0) {
            shutdown(listener, SHUT_RDWR); // wakes the accept
        }
        if (thread.joinable()) {
            thread.join();
        }
        if (listener >= 0) {
            close(listener);
        }
        SSL_CTX_free(context);
    }

    void serve() {
        while (!stopping) {
            const int connection = accept(listener, nullptr, nullptr);
            if (connection < 0) {
                if (stopping) {
                    return;
                }
                continue;
            }
            SSL* tls = SSL_new(context);
            SSL_set_fd(tls, connection);
            // A failed handshake, for instance with a client that does not trust the certificate,
            // gets no answer and the loop moves on.
            if (SSL_accept(tls) == 1) {
                answer(tls);
                SSL_shutdown(tls);
            }
            // SSL_free leaves a socket given by SSL_set_fd open, so it is closed separately.
            SSL_free(tls);
            close(connection);
        }
    }

    // Slices of at most 1 MiB keep the length within the int that SSL_write takes: 2.5 MiB goes
    // out in at least three calls. False means that the connection can no longer be written to,
    // and the caller gives up.
    bool sendAll(SSL* tls, std::string_view bytes) {
        while (!bytes.empty()) {
            const int sent =
                SSL_write(tls, bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), 1 << 20)));
            if (sent <= 0) {
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }

    void answer(SSL* tls) {
        std::string request;
        char buffer[4096];
        // The request may arrive in pieces, so reading goes on until the blank line after the
        // headers. The limit is tested before each read, so the request can grow to 65535 + 4096
        // bytes at most.
        while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
            const int read = SSL_read(tls, buffer, sizeof(buffer));
            if (read <= 0) {
                return;
            }
            request.append(buffer, static_cast<std::size_t>(read));
        }
        // "GET /path/NAME?query HTTP/1.1": NAME is the file.
        const std::size_t targetStart = request.find(' ');
        // Without any space targetStart is npos, adding 1 wraps it to 0, and this search finds
        // nothing either, which leads to the 400 below.
        const std::size_t targetEnd = request.find(' ', targetStart + 1);
        if (!request.starts_with("GET ") || targetEnd == std::string::npos) {
            sendAll(tls, statusResponse("400 Bad Request"));
            return;
        }
        // "/dl/app.zip?v=2" becomes "/dl/app.zip" and then "app.zip". Without a "?" substr keeps
        // the whole target, and without a "/" npos + 1 is 0, so the name is the whole target.
        std::string target = request.substr(targetStart + 1, targetEnd - targetStart - 1);
        target = target.substr(0, target.find('?'));
        const std::string name = target.substr(target.rfind('/') + 1);
        const std::filesystem::path file = folder / name;
        std::error_code error;
        // The name holds no "/", and the test for a leading dot refuses "." and ".." as well as
        // hidden files. The error code keeps a file system failure from throwing, which would end
        // the program from this thread.
        if (name.empty() || name.starts_with('.') || !std::filesystem::is_regular_file(file, error)) {
            sendAll(tls, statusResponse("404 Not Found"));
            return;
        }
        std::ifstream in(file, std::ios::binary);
        // The length is announced before the body, so the file must not change while it is being
        // sent.
        const std::uintmax_t size = std::filesystem::file_size(file, error);
        if (!in || error) {
            sendAll(tls, statusResponse("500 Internal Server Error"));
            return;
        }
        if (!sendAll(tls, "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                              std::to_string(size) + "\r\nConnection: close\r\n\r\n")) {
            return;
        }
        std::vector<char> block(1 << 20);
        // A short last read makes the stream false but leaves its bytes in gcount. For 2.5 MiB,
        // two reads fill the block, the third is sent because gcount is 0.5 MiB, and the fourth
        // yields 0 and ends the loop.
        while (in.read(block.data(), static_cast<std::streamsize>(block.size())) || in.gcount() > 0) {
            if (!sendAll(tls, std::string_view(block.data(), static_cast<std::size_t>(in.gcount())))) {
                return;
            }
        }
    }
};

std::expected<std::unique_ptr<LoopbackHttpsServer>, std::string>
LoopbackHttpsServer::start(std::filesystem::path folder, const std::vector<std::string>& hosts,
                           const std::filesystem::path& certificateFile) {
    auto impl = std::make_unique<Impl>();
    impl->folder = std::move(folder);
    const Key key(EVP_EC_gen("P-256"));
    if (!key) {
        return std::unexpected(openSslError("could not make a key"));
    }
    auto certificate = selfSigned(key.get(), hosts);
    if (!certificate) {
        return std::unexpected(certificate.error());
    }
    {
        // Only the certificate is written; the private key stays in memory. The result of fclose
        // counts because buffered bytes may fail only then, and it stands before the test of
        // written so that the file is closed in either case.
        std::FILE* out = std::fopen(certificateFile.c_str(), "w");
        const bool written = out != nullptr && PEM_write_X509(out, certificate->get()) == 1;
        if (out == nullptr || std::fclose(out) != 0 || !written) {
            return std::unexpected("could not write " + certificateFile.string());
        }
    }
    impl->context = SSL_CTX_new(TLS_server_method());
    // The context takes its own references, so key and certificate may be released when start
    // returns.
    if (impl->context == nullptr || SSL_CTX_use_certificate(impl->context, certificate->get()) != 1 ||
        SSL_CTX_use_PrivateKey(impl->context, key.get()) != 1) {
        return std::unexpected(openSslError("could not set up TLS"));
    }
    impl->listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, which makes bind pick a free one. getsockname then writes the chosen port
    // into the same structure, from which it is read below.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (impl->listener < 0 ||
        bind(impl->listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(impl->listener, 16) != 0 ||
        getsockname(impl->listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return std::unexpected(std::string("could not listen on loopback"));
    }
    impl->port = ntohs(address.sin_port);
    // Moving the unique_ptr leaves the Impl where it is, so this pointer stays valid until the
    // destructor has joined the thread.
    Impl* running = impl.get();
    impl->thread = std::thread([running] { running->serve(); });
    // The constructor is private and out of reach for make_unique, hence the plain new.
    return std::unique_ptr<LoopbackHttpsServer>(new LoopbackHttpsServer(std::move(impl)));
}

LoopbackHttpsServer::LoopbackHttpsServer(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

// Defined here because deleting an Impl needs its complete type. This is what stops the thread.
LoopbackHttpsServer::~LoopbackHttpsServer() = default;

// Set before the thread starts and not changed afterwards, so it can be read without a lock.
std::uint16_t LoopbackHttpsServer::port() const {
    return m_impl->port;
}

} // namespace launcher::feedcheck
