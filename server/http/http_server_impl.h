#pragma once
// The transport's insides, shared by its two source files: http_server.cpp (the connections, start
// and stop) and http_accept.cpp (taking new connections). Nothing else includes this.

#include <array>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/system/error_code.hpp>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "server/http/http_server.h"
#include "server/http/memory_pool.h"

namespace ghostd {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

inline std::chrono::steady_clock::duration Seconds(double seconds) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds));
}

class Session;

// What one client address holds now: its connections, and its holdings in the pools (read and
// written by the pools under their own locks). Shared by its sessions, so the holdings outlive
// every session that reserved through them even after the address's entry is gone.
struct AddressUse {
    int connections = 0;  // under HttpServer::Impl::addressMutex
    size_t bodies = 0;
    size_t headers = 0;
    size_t handshakes = 0;
};

// One event loop with its own listening socket; its sessions are touched only on its thread.
// The session set is declared first so that it outlives the loop, whose destruction may still end
// sessions after a forced stop.
struct Worker {
    std::unordered_set<Session*> sessions;
    asio::io_context ioc{1};
    std::optional<tcp::acceptor> acceptor;
    // Accepting pauses on this timer while the process is out of descriptors.
    asio::steady_timer acceptPause{ioc};
    // Closes the connections whose time-outs have passed, a few times a second.
    asio::steady_timer sweep{ioc};
    // What refused requests' connections still send is read into this and dropped; one loop
    // thread reads one socket at a time, so its connections can share it.
    std::array<char, 16 * 1024> drain{};
    // Connections this loop serves; the other loops read it when they hand one over.
    std::atomic<int> load{0};
    double acceptBackoffSeconds = 0;
    std::chrono::steady_clock::time_point acceptLogAt{};
    int acceptErrorsUnlogged = 0;
    std::thread thread;
};

struct HttpServer::Impl {
    HttpServerOptions options;
    HttpHandler handler;
    asio::ssl::context ssl{asio::ssl::context::tls_server};
    std::atomic<int> connections{0};
    MemoryPool bodies;      // reserved by requests whose bodies are being received
    MemoryPool headers;     // by read buffers grown for long header lines, and TLS records arriving
    MemoryPool handshakes;  // places of TLS handshakes in progress
    std::mutex addressMutex;
    std::unordered_map<std::string, std::shared_ptr<AddressUse>> perAddress;
    std::atomic<bool> stopping{false};
    std::atomic<uint16_t> port{0};
    std::mutex doneMutex;
    std::condition_variable doneCv;
    int workersDone = 0;
    bool started = false;
    bool stopped = false;
    std::mutex stopMutex;
    // Last, so that sessions ended while their loops are destroyed still find everything above.
    std::vector<std::unique_ptr<Worker>> workers;

    void Accept(Worker& worker);
    void Sweep(Worker& worker);
    void OnAcceptError(Worker& worker, const boost::system::error_code& ec);
    Worker& LeastBusy(Worker& self);
    void HandOver(Worker& target, tcp::socket socket);
    void Admit(Worker& worker, tcp::socket socket);

    // Counts a connection from ip; null (nothing counted) when that address holds its share.
    std::shared_ptr<AddressUse> AdmitAddress(const std::string& ip) {
        std::lock_guard lock(addressMutex);
        std::shared_ptr<AddressUse>& use = perAddress[ip];
        if (!use) use = std::make_shared<AddressUse>();
        if (use->connections >= options.maxConnectionsPerAddress) {
            if (use->connections == 0) perAddress.erase(ip);
            return nullptr;
        }
        ++use->connections;
        return use;
    }
    void ReleaseAddress(const std::string& ip) {
        std::lock_guard lock(addressMutex);
        auto it = perAddress.find(ip);
        if (it != perAddress.end() && --it->second->connections <= 0) perAddress.erase(it);
    }
};

}  // namespace ghostd
