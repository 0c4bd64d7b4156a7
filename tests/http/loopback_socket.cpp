/*
 * Implements the socket helpers once for POSIX and for Winsock, keeping the differences in the
 * unnamed namespace: the send flag, the length type of send and recv, and startSockets. On
 * Windows, startSockets runs WSAStartup a single time through a function-local static. Servers
 * call bindLoopback and listenOn, then poll with readable before calling acceptFrom or
 * receiveSome, so their loops can check a stop flag between 50 ms waits.
 */
#include "loopback_socket.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <stdexcept>

namespace zv::http::test {

namespace {
#ifdef _WIN32
constexpr int kNoSignal = 0;
using Length = int;
struct Winsock {
    Winsock() {
        WSADATA data;
        if (::WSAStartup(MAKEWORD(2, 2), &data) != 0)
            throw std::runtime_error("test server: WSAStartup failed");
    }
};
void startSockets() { static Winsock started; }
#else
// MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising SIGPIPE.
constexpr int kNoSignal = MSG_NOSIGNAL;
using Length = size_t;
void startSockets() {}
#endif
}  // namespace

SocketHandle Socket::invalid() {
#ifdef _WIN32
    return INVALID_SOCKET;
#else
    return -1;
#endif
}

// The self-assignment check matters because close() would otherwise close the very handle that is
// about to be kept.
Socket& Socket::operator=(Socket&& o) noexcept {
    if (this != &o) {
        close();
        s_ = o.s_;
        o.s_ = invalid();
    }
    return *this;
}

void Socket::close() {
    if (!valid()) return;
#ifdef _WIN32
    ::closesocket(s_);
#else
    ::close(s_);
#endif
    s_ = invalid();
}

Socket bindLoopback(uint16_t& port) {
    startSockets();
    Socket s(::socket(AF_INET, SOCK_STREAM, 0));
    if (!s.valid()) throw std::runtime_error("test server: socket() failed");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose an ephemeral port, and getsockname then reads back the one
    // that was bound.
    addr.sin_port = htons(port);
    socklen_t len = sizeof addr;
    if (::bind(s.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(s.get(), reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        throw std::runtime_error("test server: bind() on 127.0.0.1 failed");
    port = ntohs(addr.sin_port);
    return s;
}

void listenOn(const Socket& s) {
    if (::listen(s.get(), 8) != 0) throw std::runtime_error("test server: listen() failed");
}

bool readable(const Socket& s) {
#ifdef _WIN32
    WSAPOLLFD p{s.get(), POLLRDNORM, 0};
    return ::WSAPoll(&p, 1, 50) > 0;
#else
    pollfd p{s.get(), POLLIN, 0};
    return ::poll(&p, 1, 50) > 0;
#endif
}

Socket acceptFrom(const Socket& listener, uint16_t* peerPort) {
    sockaddr_in peer{};
    socklen_t len = sizeof peer;
    Socket client(::accept(listener.get(), reinterpret_cast<sockaddr*>(&peer), &len));
    if (peerPort) *peerPort = ntohs(peer.sin_port);
    return client;
}

long receiveSome(const Socket& s, char* buffer, size_t n) {
    return static_cast<long>(::recv(s.get(), buffer, static_cast<Length>(n), 0));
}

// send may take only part of the bytes, so the loop sends the rest; a zero or negative return ends
// it with false.
bool sendAll(const Socket& s, const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        auto n = ::send(s.get(), bytes.data() + sent, static_cast<Length>(bytes.size() - sent),
                        kNoSignal);
        if (n <= 0) return false;
        sent += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace zv::http::test
