#pragma once
// The few socket calls the loopback test servers make, the same on POSIX and on Windows
// (Winsock, started on first use).
#include <cstdint>
#include <string>

namespace zv::http::test {

#ifdef _WIN32
using SocketHandle = uintptr_t;
#else
using SocketHandle = int;
#endif

// An owned TCP socket; closed by the destructor.
class Socket {
  public:
    Socket() = default;
    explicit Socket(SocketHandle s) : s_(s) {}
    ~Socket() { close(); }
    Socket(Socket&& o) noexcept : s_(o.s_) { o.s_ = invalid(); }
    Socket& operator=(Socket&& o) noexcept;
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    bool valid() const { return s_ != invalid(); }
    SocketHandle get() const { return s_; }
    void close();
    static SocketHandle invalid();

  private:
    SocketHandle s_ = invalid();
};

// A socket bound to 127.0.0.1 on `port`, or on an ephemeral one when it is 0 (which `port` then
// receives); not yet listening. Throws on failure.
Socket bindLoopback(uint16_t& port);
void listenOn(const Socket& s);
// Waits up to 50 ms for `s` to become readable (or to have a connection to accept).
bool readable(const Socket& s);
Socket acceptFrom(const Socket& listener, uint16_t* peerPort = nullptr);
// Bytes received (0 at end of stream, negative on failure).
long receiveSome(const Socket& s, char* buffer, size_t n);
bool sendAll(const Socket& s, const std::string& bytes);

}  // namespace zv::http::test
