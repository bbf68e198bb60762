// Helper of bench/ghostd_load.sh: the memory a crowd of slow uploaders can make ghostd hold.
//   ghostd_slow_clients PORT CA_FILE CONNECTIONS SECONDS [BODY_BYTES | header:BYTES | record:BYTES | silent | hello]
// opens CONNECTIONS verified TLS connections to 127.0.0.1:PORT, each a POST /ghostupload that
// declares a body of BODY_BYTES (default 1040000, just under 1 MB) and sends up to 64 KB of it,
// then trickles a few bytes a second for SECONDS. With header:BYTES each connection instead sends
// a request whose header lines reach BYTES and never end, and trickles more of the last line;
// with record:BYTES it sends such a header as TLS records of which the last never arrives whole.
// With silent each connection never starts TLS; with hello it sends its TLS hello and stops there.
// Prints how many connections were held, refused (503 or 431) or failed; the script reads
// ghostd's resident memory meanwhile.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Client {
    int fd = -1;
    SSL* ssl = nullptr;
    bool refused = false;
    bool stopped = false;  // held before or inside the TLS handshake or inside a record, sending nothing more
};

// Seals head into TLS records in memory and sends them but the last 16 bytes, so that the server
// holds an undecryptable record buffer for as long as the connection lasts.
bool SendPartialRecord(Client& c, const std::string& head) {
    BIO* sealed = BIO_new(BIO_s_mem());
    SSL_set0_wbio(c.ssl, sealed);  // the SSL object owns it from here
    if (SSL_write(c.ssl, head.data(), static_cast<int>(head.size())) <= 0) return false;
    char* bytes = nullptr;
    const long length = BIO_get_mem_data(sealed, &bytes);
    return length > 16 && send(c.fd, bytes, static_cast<size_t>(length - 16), MSG_NOSIGNAL) == length - 16;
}

Client Open(SSL_CTX* ctx, int port, const std::string& head, const std::string& shape) {
    Client c;
    c.fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (c.fd < 0 || connect(c.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return c;
    c.stopped = shape == "silent" || shape == "hello";
    if (shape == "silent") return c;
    c.ssl = SSL_new(ctx);
    SSL_set_fd(c.ssl, c.fd);
    SSL_set_tlsext_host_name(c.ssl, "localhost");
    SSL_set1_host(c.ssl, "localhost");
    if (shape == "hello") {
        // Non-blocking, the handshake sends the hello and waits for an answer it never reads.
        fcntl(c.fd, F_SETFL, fcntl(c.fd, F_GETFL) | O_NONBLOCK);
        SSL_connect(c.ssl);
        return c;
    }
    const bool partialRecord = shape.rfind("record:", 0) == 0;
    c.stopped = partialRecord;
    const bool sent =
        SSL_connect(c.ssl) == 1 &&
        (partialRecord ? SendPartialRecord(c, head) : SSL_write(c.ssl, head.data(), static_cast<int>(head.size())) > 0);
    if (!sent) {
        SSL_free(c.ssl);
        c.ssl = nullptr;
        c.stopped = false;
    }
    return c;
}

// A refusal comes right after the header; a held upload gets the start of its body.
void Start(Client& c, const std::string& start) {
    pollfd p{c.fd, POLLIN, 0};
    if (poll(&p, 1, 0) > 0) {
        char answer[256];
        const int n = SSL_read(c.ssl, answer, sizeof answer - 1);
        c.refused = n > 12 && (std::string(answer, 12) == "HTTP/1.1 503" || std::string(answer, 12) == "HTTP/1.1 431");
        if (c.refused) return;
    }
    SSL_write(c.ssl, start.data(), static_cast<int>(start.size()));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr,
                     "usage: ghostd_slow_clients PORT CA_FILE CONNECTIONS SECONDS "
                     "[BODY_BYTES | header:BYTES | record:BYTES | silent | hello]\n");
        return 2;
    }
    const int port = std::atoi(argv[1]);
    const int count = std::atoi(argv[3]);
    const double seconds = std::atof(argv[4]);
    const std::string shape = argc == 6 ? argv[5] : "";
    const bool partialRecord = shape.rfind("record:", 0) == 0;
    const bool headerOnly = shape.rfind("header:", 0) == 0 || partialRecord;
    const long headerBytes = headerOnly ? std::max(std::atol(shape.c_str() + 7), 64L) : 0;
    const bool beforeTls = shape == "silent" || shape == "hello";
    const long bodyBytes = argc == 6 && !headerOnly && !beforeTls ? std::max(std::atol(argv[5]), 16L) : 1040000L;
    // A server that turns connections away closes them: writing there must fail, not end this.
    signal(SIGPIPE, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    if (!ctx || SSL_CTX_load_verify_locations(ctx, argv[2], nullptr) != 1) return 1;
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    std::string head =
        "POST /ghostupload HTTP/1.1\r\nHost: localhost\r\nContent-Type: application/json\r\n"
        "Content-Length: " +
        std::to_string(bodyBytes) + "\r\n\r\n";
    // JSON allows leading white space; the last bytes are never sent.
    std::string start(std::min<size_t>(64 << 10, static_cast<size_t>(bodyBytes) / 2), ' ');
    if (headerOnly) {
        // The first lines and the rest of the header up to its size in one unfinished line, sent
        // at once: the request's read time-out runs from the connection's start.
        head = "GET /healthz HTTP/1.1\r\nHost: localhost\r\nX-Pad: ";
        head.append(static_cast<size_t>(std::max(headerBytes - static_cast<long>(head.size()), 1L)), 'a');
        start = "a";
    }
    // Opened from a few threads at once, so that the last connection starts soon after the first
    // (each one's time-outs run from its start).
    std::vector<Client> clients(static_cast<size_t>(std::max(count, 0)));
    {
        const size_t openers = 8;
        std::vector<std::thread> threads;
        for (size_t t = 0; t < openers; ++t) {
            threads.emplace_back([&, t] {
                for (size_t i = t; i < clients.size(); i += openers) clients[i] = Open(ctx, port, head, shape);
            });
        }
        for (std::thread& thread : threads) thread.join();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // for the refusals to arrive
    int held = 0, refused = 0, failed = 0;
    for (Client& c : clients) {
        if (c.ssl && !c.stopped) Start(c, start);
        ((c.ssl || c.stopped) && !c.refused ? held : c.refused ? refused : failed) += 1;
    }
    std::printf("slow uploads: %d held, %d refused (503 or 431), %d failed\n", held, refused, failed);
    std::fflush(stdout);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                            std::chrono::duration<double>(seconds));
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        for (Client& c : clients) {
            if (c.ssl && !c.refused && !c.stopped) SSL_write(c.ssl, headerOnly ? "a" : "    ", headerOnly ? 1 : 4);
        }
    }
    for (Client& c : clients) {
        if (c.ssl) SSL_free(c.ssl);
        if (c.fd >= 0) close(c.fd);
    }
    SSL_CTX_free(ctx);
    return 0;
}
