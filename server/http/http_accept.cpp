// Taking new connections: each loop accepts on its own listening socket, backs off while the
// process is out of descriptors, and hands a connection to a less busy loop where the kernel's
// spreading left it with too many.

#include <unistd.h>

#include <algorithm>
#include <boost/asio/post.hpp>
#include <cerrno>
#include <chrono>

#include "platform/base/log.h"
#include "server/http/http_server_impl.h"

namespace ghostd {
namespace {

constexpr double kAcceptBackoffFirst = 0.01, kAcceptBackoffMost = 1.0;
constexpr auto kAcceptLogInterval = std::chrono::seconds(10);

}  // namespace

void HttpServer::Impl::Accept(Worker& worker) {
    worker.acceptor->async_accept(worker.ioc, [this, &worker](boost::system::error_code ec, tcp::socket socket) {
        if (ec) {
            if (ec == asio::error::operation_aborted || !worker.acceptor->is_open()) return;
            return OnAcceptError(worker, ec);
        }
        worker.acceptBackoffSeconds = 0;
        if (stopping.load()) return;
        Worker& target = LeastBusy(worker);
        if (&target == &worker) {
            Admit(worker, std::move(socket));
        } else {
            HandOver(target, std::move(socket));
        }
        Accept(worker);
    });
}

// The kernel spreads new connections over the loops' sockets by a hash of their addresses, which
// can leave one loop with several times the connections of another, and its clients waiting while
// others idle. A loop clearly busier than the least busy one hands the new connection over.
Worker& HttpServer::Impl::LeastBusy(Worker& self) {
    Worker* best = &self;
    for (auto& w : workers) {
        if (w->load.load(std::memory_order_relaxed) < best->load.load(std::memory_order_relaxed)) best = w.get();
    }
    const int margin = 2;
    return best->load.load(std::memory_order_relaxed) + margin <= self.load.load(std::memory_order_relaxed) ? *best
                                                                                                            : self;
}

void HttpServer::Impl::HandOver(Worker& target, tcp::socket socket) {
    boost::system::error_code ec;
    const tcp::endpoint local = socket.local_endpoint(ec);
    if (ec) return;  // the socket closes as it goes
    const tcp::socket::native_handle_type fd = socket.release(ec);
    if (ec) return;
    tcp::socket moved(target.ioc);
    moved.assign(local.protocol(), fd, ec);
    if (ec) {
        ::close(fd);
        return;
    }
    // Counted at once, so that the next connections accepted anywhere see it.
    target.load.fetch_add(1, std::memory_order_relaxed);
    asio::post(target.ioc, [this, &target, moved = std::move(moved)]() mutable {
        target.load.fetch_sub(1, std::memory_order_relaxed);
        if (!stopping.load()) Admit(target, std::move(moved));
    });
}

// Out of descriptors (or kernel memory), accepting again at once would fail at once: the loop
// pauses accepting for a while that grows while the fault lasts, keeps serving the connections it
// has, and logs once per interval how often it happened.
void HttpServer::Impl::OnAcceptError(Worker& worker, const boost::system::error_code& ec) {
    const auto now = std::chrono::steady_clock::now();
    ++worker.acceptErrorsUnlogged;
    const int code = ec.value();
    const bool exhausted = ec.category() == boost::system::system_category() &&
                           (code == EMFILE || code == ENFILE || code == ENOBUFS || code == ENOMEM);
    if (exhausted) {
        worker.acceptBackoffSeconds = worker.acceptBackoffSeconds == 0
                                          ? kAcceptBackoffFirst
                                          : std::min(worker.acceptBackoffSeconds * 2, kAcceptBackoffMost);
    }
    if (now - worker.acceptLogAt >= kAcceptLogInterval) {
        echo::LogWarning("ghostd: accept failed: " + ec.message() + " (" + std::to_string(worker.acceptErrorsUnlogged) +
                         (worker.acceptErrorsUnlogged == 1 ? " time" : " times") +
                         " since the last report); pausing new connections for " +
                         std::to_string(static_cast<int>(worker.acceptBackoffSeconds * 1000)) + " ms");
        worker.acceptLogAt = now;
        worker.acceptErrorsUnlogged = 0;
    }
    if (!exhausted) return Accept(worker);
    worker.acceptPause.expires_after(Seconds(worker.acceptBackoffSeconds));
    worker.acceptPause.async_wait([this, &worker](boost::system::error_code waitError) {
        if (!waitError && !stopping.load() && worker.acceptor->is_open()) Accept(worker);
    });
}

}  // namespace ghostd
