#pragma once
// A TLS server connection where OpenSSL reads and writes the socket itself, woken by the event
// loop's readiness waits. Compared with a memory-BIO stream this saves a copy of every record
// and one asynchronous round per 16 KB record: an answer's header lines go out in one record with
// the start of its body, the rest of the body in one SSL_write that sends its records while the
// socket takes them, all in one operation. It is an asynchronous read/write stream for Beast's
// HTTP reader and writer.
//
// Rules: used on its loop's thread only, at most one read and one write operation in flight (the
// HTTP session never overlaps them). Closing the socket ends a pending operation with
// operation_aborted; the SSL object lives until the stream goes.

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>

#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/ssl/error.hpp>
#include <boost/beast/core/buffers_suffix.hpp>
#include <boost/system/error_code.hpp>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <string>
#include <type_traits>
#include <utility>

#include "server/http/memory_pool.h"

namespace ghostd {

class TlsStream {
public:
    using socket_type = boost::asio::ip::tcp::socket;
    using executor_type = socket_type::executor_type;
    using error_code = boost::system::error_code;

    /// Takes the accepted socket and a server SSL_CTX with certificate and key. The SSL object is
    /// made only once the client's first bytes arrive: before its hello a connection holds no TLS
    /// state, so that thousands of connections that never start TLS cost little.
    ///
    /// What OpenSSL holds for what the client has not finished counts against server-wide pools,
    /// when given: a handshake in progress (some 44 KB of state) takes one place of handshakes, and
    /// after it a TLS record still arriving or not read to its end takes its buffer's bytes from
    /// records. A handshake without a place, or a read that would wait holding a record without
    /// room, ends with no_buffer_space.
    TlsStream(socket_type socket, SSL_CTX* context, PoolAccount records = {}, PoolAccount handshakes = {})
        : socket_(std::move(socket)), context_(context), records_(records), handshakes_(handshakes) {}
    ~TlsStream() { Release(); }
    TlsStream(const TlsStream&) = delete;
    TlsStream& operator=(const TlsStream&) = delete;

    /// Frees the TLS state (its record buffers too) once no more TLS is to be read or written on
    /// this connection, e.g. while it only drops what the client still sends: no operation may be
    /// pending and none may start after.
    void Release() noexcept {
        // A connection that ends without sending close_notify (idle, or closed after its answer)
        // would take its session out of the server's cache, and no later connection could resume
        // it. One that failed on a TLS error has taken its session out already.
        if (ssl_ && SSL_is_init_finished(ssl_)) SSL_set_shutdown(ssl_, SSL_get_shutdown(ssl_) | SSL_SENT_SHUTDOWN);
        SSL_free(ssl_);
        ssl_ = nullptr;
        if (recordHeld_) records_.Release(kRecordBufferBytes);
        recordHeld_ = false;
        EndHandshake();
    }

    executor_type get_executor() noexcept { return socket_.get_executor(); }
    socket_type& socket() noexcept { return socket_; }

    /// Runs the server side of the handshake; handler(error_code).
    template <class Handler>
    void async_handshake(Handler&& handler) {
        // The hello may be here already, its readiness reported before this connection had a wait
        // queued (a connection handed over from another loop): look before waiting, as a wait
        // would then never end.
        char byte = 0;
        errno = 0;
        const auto peeked = ::recv(socket_.native_handle(), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        if (peeked >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
            return BeginHandshake(std::forward<Handler>(handler), true);
        socket_.async_wait(socket_type::wait_read,
                           [this, handler = std::forward<Handler>(handler)](const error_code& ec) mutable {
                               if (ec) return handler(ec);
                               BeginHandshake(std::move(handler), false);
                           });
    }

    template <class MutableBuffers, class Token>
    auto async_read_some(const MutableBuffers& buffers, Token&& token) {
        return boost::asio::async_initiate<Token, void(error_code, std::size_t)>(
            [this](auto handler, const MutableBuffers& b) {
                boost::asio::mutable_buffer target;
                for (auto it = boost::asio::buffer_sequence_begin(b); it != boost::asio::buffer_sequence_end(b); ++it) {
                    if (boost::asio::mutable_buffer(*it).size() != 0) {
                        target = *it;
                        break;
                    }
                }
                this->Read(target, std::move(handler), true);
            },
            token, buffers);
    }

    /// Writes the whole sequence before it completes (a write_some that always writes all):
    /// OpenSSL wants a write it could not finish repeated with the same bytes, which this keeps
    /// inside one operation.
    template <class ConstBuffers, class Token>
    auto async_write_some(const ConstBuffers& buffers, Token&& token) {
        return boost::asio::async_initiate<Token, void(error_code, std::size_t)>(
            [this](auto handler, const ConstBuffers& b) {
                this->Write(boost::beast::buffers_suffix<ConstBuffers>(b), 0, std::move(handler), true);
            },
            token, buffers);
    }

    /// Writes the whole sequence like async_write_some, but when the socket takes all of it at once
    /// (a small answer, nearly always) handler(error_code, size) runs before this returns: the
    /// answer costs no round through the loop's queue. The caller must expect that.
    template <class ConstBuffers, class Handler>
    void WriteAllNow(const ConstBuffers& buffers, Handler handler) {
        Write(boost::beast::buffers_suffix<ConstBuffers>(buffers), 0, std::move(handler), false);
    }

private:
    // What OpenSSL's buffer for one record takes: a little over the largest record.
    static constexpr std::size_t kRecordBufferBytes = 17 * 1024;

    SSL* NewSsl() {
        SSL* ssl = SSL_new(context_);
        if (!ssl) return nullptr;
        // A write returns only when all of it is sent (OpenSSL loops over the records); a retried
        // chunk may be gathered again into the same scratch buffer.
        SSL_set_mode(ssl, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
        SSL_set_accept_state(ssl);
        // Without the descriptor the handshake fails at once, which ends the connection.
        error_code ec;
        socket_.non_blocking(true, ec);
        if (!ec) SSL_set_fd(ssl, static_cast<int>(socket_.native_handle()));
        return ssl;
    }

    // Takes a place for a handshake about to start; false when there is none.
    bool StartHandshake() {
        handshakeHeld_ = handshakes_.Reserve(1);
        return handshakeHeld_;
    }
    void EndHandshake() {
        if (handshakeHeld_) handshakes_.Release(1);
        handshakeHeld_ = false;
    }

    // Brings the reservation in line with whether OpenSSL holds a record now; false when it holds
    // one the pool has no room for.
    bool AccountRecord() {
        if (!records_) return true;
        const bool holds = SSL_has_pending(ssl_) == 1;
        if (holds == recordHeld_) return true;
        if (!holds) {
            records_.Release(kRecordBufferBytes);
            recordHeld_ = false;
            return true;
        }
        recordHeld_ = records_.Reserve(kRecordBufferBytes);
        return recordHeld_;
    }

    // Small pieces in front (an answer's header lines) are copied together with the start of what
    // follows into one record; a large first piece goes to SSL_write as it is.
    static constexpr std::size_t kCoalesceBytes = 16 * 1024;

    template <class ConstBuffers>
    boost::asio::const_buffer Gather(const ConstBuffers& buffers) {
        auto it = boost::asio::buffer_sequence_begin(buffers);
        const auto end = boost::asio::buffer_sequence_end(buffers);
        while (it != end && boost::asio::const_buffer(*it).size() == 0) ++it;
        if (it == end) return {};
        boost::asio::const_buffer first(*it);
        auto next = it;
        ++next;
        if (first.size() >= kCoalesceBytes || next == end) return first;
        scratch_.clear();
        for (; it != end && scratch_.size() < kCoalesceBytes; ++it) {
            boost::asio::const_buffer piece(*it);
            const std::size_t take = std::min(piece.size(), kCoalesceBytes - scratch_.size());
            scratch_.append(static_cast<const char*>(piece.data()), take);
        }
        return boost::asio::buffer(scratch_);
    }

    // A handler is posted when the operation ends inside its initiating call (never called from
    // there), and called directly when it ends in a readiness wait's completion.
    template <class Handler, class... Args>
    void Complete(Handler&& handler, bool initiating, Args... args) {
        if (initiating) {
            boost::asio::post(socket_.get_executor(),
                              [handler = std::forward<Handler>(handler), args...]() mutable { handler(args...); });
        } else {
            handler(args...);
        }
    }

    // Waits until the socket can do what OpenSSL asked for, then calls retry(handler); a failed
    // wait (the socket closed, the loop stopping) ends the operation with its error.
    template <class Handler, class Retry>
    void WaitThen(int sslError, Handler handler, Retry retry) {
        socket_.async_wait(sslError == SSL_ERROR_WANT_WRITE ? socket_type::wait_write : socket_type::wait_read,
                           [handler = std::move(handler), retry = std::move(retry)](const error_code& ec) mutable {
                               if (!ec)
                                   retry(std::move(handler));
                               else if constexpr (std::is_invocable_v<Handler&, error_code, std::size_t>)
                                   handler(ec, std::size_t{0});
                               else
                                   handler(ec);
                           });
    }

    // SSL_get_error needs an empty error queue before each call; ours leave it empty, so it is
    // only emptied when something else on this thread left an error there.
    static void ClearErrors() {
        if (ERR_peek_error() != 0) ERR_clear_error();
    }

    static bool Wants(int sslError) { return sslError == SSL_ERROR_WANT_READ || sslError == SSL_ERROR_WANT_WRITE; }

    // The error for a failed SSL call; a peer that closed (with or without close_notify) reads as
    // the end of the stream. Clears the thread's OpenSSL error queue.
    static error_code ErrorFor(int sslError) {
        error_code ec;
        const unsigned long queued = ERR_peek_error();
        if (sslError == SSL_ERROR_ZERO_RETURN) {
            ec = boost::asio::error::eof;
        } else if (sslError == SSL_ERROR_SSL && ERR_GET_REASON(queued) == SSL_R_UNEXPECTED_EOF_WHILE_READING) {
            ec = boost::asio::error::eof;
        } else if (sslError == SSL_ERROR_SYSCALL && queued == 0) {
            ec = errno != 0 ? error_code(errno, boost::system::system_category()) : error_code(boost::asio::error::eof);
        } else if (queued != 0) {
            ec = error_code(static_cast<int>(queued), boost::asio::error::get_ssl_category());
        } else {
            ec = boost::asio::ssl::error::unspecified_system_error;
        }
        ERR_clear_error();
        return ec;
    }

    // The client's first bytes are here: the TLS state is made, if there is a place for it.
    template <class Handler>
    void BeginHandshake(Handler handler, bool initiating) {
        if (!ssl_) {
            if (!StartHandshake())
                return Complete(std::move(handler), initiating, error_code(boost::asio::error::no_buffer_space));
            ssl_ = NewSsl();
        }
        Handshake(std::move(handler), initiating);
    }

    template <class Handler>
    void Handshake(Handler handler, bool initiating) {
        if (!ssl_) return Complete(std::move(handler), initiating, error_code(boost::asio::error::no_memory));
        ClearErrors();
        errno = 0;
        const int result = SSL_do_handshake(ssl_);
        if (result == 1) {
            // A record the client sent behind its handshake may be held already.
            EndHandshake();
            AccountRecord();
            return Complete(std::move(handler), initiating, error_code());
        }
        const int sslError = SSL_get_error(ssl_, result);
        if (!Wants(sslError)) return Complete(std::move(handler), initiating, ErrorFor(sslError));
        WaitThen(sslError, std::move(handler), [this](Handler h) { Handshake(std::move(h), false); });
    }

    template <class Handler>
    void Read(boost::asio::mutable_buffer target, Handler handler, bool initiating) {
        if (target.size() == 0) return Complete(std::move(handler), initiating, error_code(), std::size_t{0});
        ClearErrors();
        errno = 0;
        std::size_t done = 0;
        const int result = SSL_read_ex(ssl_, target.data(), target.size(), &done);
        // A record held without room may stay while the reader takes what it has: it waits next.
        const bool room = AccountRecord();
        if (result == 1) return Complete(std::move(handler), initiating, error_code(), done);
        const int sslError = SSL_get_error(ssl_, result);
        if (!Wants(sslError)) return Complete(std::move(handler), initiating, ErrorFor(sslError), std::size_t{0});
        if (!room) {
            return Complete(std::move(handler), initiating, error_code(boost::asio::error::no_buffer_space),
                            std::size_t{0});
        }
        WaitThen(sslError, std::move(handler), [this, target](Handler h) { Read(target, std::move(h), false); });
    }

    template <class ConstBuffers, class Handler>
    void Write(boost::beast::buffers_suffix<ConstBuffers> rest, std::size_t written, Handler handler, bool initiating) {
        for (;;) {
            const boost::asio::const_buffer chunk = Gather(rest);
            if (chunk.size() == 0) return Complete(std::move(handler), initiating, error_code(), written);
            ClearErrors();
            errno = 0;
            std::size_t done = 0;
            const int result = SSL_write_ex(ssl_, chunk.data(), chunk.size(), &done);
            if (result == 1) {
                written += done;
                rest.consume(done);
                continue;
            }
            const int sslError = SSL_get_error(ssl_, result);
            if (!Wants(sslError)) return Complete(std::move(handler), initiating, ErrorFor(sslError), written);
            // Once the socket drains, the same chunk is gathered again from the same place.
            return WaitThen(sslError, std::move(handler), [this, rest = std::move(rest), written](Handler h) mutable {
                Write(std::move(rest), written, std::move(h), false);
            });
        }
    }

    socket_type socket_;
    SSL_CTX* context_ = nullptr;
    SSL* ssl_ = nullptr;
    PoolAccount records_;
    PoolAccount handshakes_;
    bool recordHeld_ = false;
    bool handshakeHeld_ = false;
    std::string scratch_;
};

}  // namespace ghostd
