/*
 * Stands in for the C library's connect() and host-name look-ups by defining functions with the
 * same names. Each wrapper forwards to the next definition (found with dlsym and RTLD_NEXT) unless
 * the destination leaves the machine or a name must be resolved. Refusals are appended to one
 * process-wide list behind a mutex. NetworkGuard's static members read and clear that list.
 */
#include "support/NetworkGuard.h"

#include <QString>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

std::mutex& guardMutex()
{
    // A function-local static is built on first use, so a wrapper called during static
    // initialisation still finds it.
    static std::mutex m;
    return m;
}

std::vector<std::string>& refusals()
{
    static std::vector<std::string> list;
    return list;
}

void record(const std::string& what)
{
    std::lock_guard<std::mutex> lock(guardMutex());
    refusals().push_back(what);
}

bool isLoopback(const sockaddr* address, std::string* described)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address->sa_family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(address);
        inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        *described = std::string(text) + ":" + std::to_string(ntohs(in->sin_port));
        return (ntohl(in->sin_addr.s_addr) >> 24) == 127;
    }
    if (address->sa_family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(address);
        inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
        *described = "[" + std::string(text) + "]:" + std::to_string(ntohs(in6->sin6_port));
        if (IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr)) return true;
        return IN6_IS_ADDR_V4MAPPED(&in6->sin6_addr) && in6->sin6_addr.s6_addr[12] == 127;
    }
    return true; // local (Unix) sockets, netlink and the like never leave the machine
}

// A numeric address needs no look-up, so it passes here; connecting to it is checked above.
bool isNumeric(const char* name)
{
    unsigned char buffer[sizeof(in6_addr)];
    // A buffer the size of an IPv6 address holds either parse result.
    return inet_pton(AF_INET, name, buffer) == 1 || inet_pton(AF_INET6, name, buffer) == 1;
}

template <typename Fn>
Fn next(const char* symbol)
{
    // RTLD_NEXT skips this definition and finds the next one in look-up order.
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, symbol));
}

} // namespace

extern "C" {

int connect(int fd, const sockaddr* address, socklen_t length)
{
    // Resolved once, on the first call. Initialising a local static is thread-safe.
    static const auto real = next<int (*)(int, const sockaddr*, socklen_t)>("connect");
    std::string described;
    // A null address is handed on unchanged. A refused call fails as an unreachable network would,
    // with -1 and errno set.
    if (address && !isLoopback(address, &described)) {
        record("connect " + described);
        errno = ENETUNREACH;
        return -1;
    }
    return real(fd, address, length);
}

int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** result)
{
    static const auto real =
        next<int (*)(const char*, const char*, const addrinfo*, addrinfo**)>("getaddrinfo");
    // A null node (a service-only look-up) and a numeric node pass. EAI_NONAME makes the caller
    // see an unknown host.
    if (node && !isNumeric(node)) {
        record(std::string("lookup ") + node);
        return EAI_NONAME;
    }
    return real(node, service, hints, result);
}

hostent* gethostbyname(const char* name)
{
    static const auto real = next<hostent* (*)(const char*)>("gethostbyname");
    if (name && !isNumeric(name)) {
        record(std::string("lookup ") + name);
        // These legacy look-ups report failure through h_errno and a null result.
        h_errno = HOST_NOT_FOUND;
        return nullptr;
    }
    return real(name);
}

hostent* gethostbyname2(const char* name, int family)
{
    static const auto real = next<hostent* (*)(const char*, int)>("gethostbyname2");
    if (name && !isNumeric(name)) {
        record(std::string("lookup ") + name);
        h_errno = HOST_NOT_FOUND;
        return nullptr;
    }
    return real(name, family);
}

int gethostbyname_r(const char* name, hostent* entry, char* buffer, size_t length, hostent** result, int* error)
{
    static const auto real =
        next<int (*)(const char*, hostent*, char*, size_t, hostent**, int*)>("gethostbyname_r");
    if (name && !isNumeric(name)) {
        record(std::string("lookup ") + name);
        *result = nullptr;
        *error = HOST_NOT_FOUND;
        // The reentrant forms signal "not found" by returning 0 with a null *result and the error
        // in *error.
        return 0;
    }
    return real(name, entry, buffer, length, result, error);
}

int gethostbyname2_r(const char* name, int family, hostent* entry, char* buffer, size_t length, hostent** result,
                     int* error)
{
    static const auto real =
        next<int (*)(const char*, int, hostent*, char*, size_t, hostent**, int*)>("gethostbyname2_r");
    if (name && !isNumeric(name)) {
        record(std::string("lookup ") + name);
        *result = nullptr;
        *error = HOST_NOT_FOUND;
        return 0;
    }
    return real(name, family, entry, buffer, length, result, error);
}

} // extern "C"

namespace testenv {

void NetworkGuard::install()
{
    // Dropping earlier records makes refused() start empty for the calling test.
    clear();
}

QStringList NetworkGuard::refused()
{
    // Takes the same mutex as record(), so a wrapper on another thread cannot append while the
    // list is copied.
    std::lock_guard<std::mutex> lock(guardMutex());
    QStringList out;
    for (const std::string& s : refusals()) out << QString::fromStdString(s);
    return out;
}

void NetworkGuard::clear()
{
    std::lock_guard<std::mutex> lock(guardMutex());
    refusals().clear();
}

} // namespace testenv
