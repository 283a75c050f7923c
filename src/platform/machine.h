#pragma once
// Facts of this machine that Windows keeps in its registry or reports through its version call,
// learnt from the running system.
#include <string>
#include <vector>

namespace platform {

// The machine's own name without its domain ("pc1" for "pc1.kontor.example.no"), or empty.
std::u16string shortHostName();

// The DNS domain the machine's fully qualified name belongs to ("kontor.example.no"), or empty
// when the machine has no such name.
std::u16string dnsDomain();

// The domain the network configuration hands out for name look-ups (the "domain" line of the
// resolver's configuration, else its first search domain), or empty.
std::u16string resolverDomain();

// One IPv4 address of a network interface.
struct InterfaceAddress {
    std::u16string name;    // the interface's name, with ":1", ":2" ... for its further addresses
    std::u16string address; // dotted form, "192.168.1.20"
};

// The IPv4 addresses of the interfaces that are up, the loopback interface excepted, in the
// order the system lists them.
std::vector<InterfaceAddress> interfaceAddresses();

// The printer spool folder of this system, or empty when there is none.
std::u16string printerSpoolFolder();

// The operating system's version as Windows reports it: a platform number (0 Win32s, 1 the
// Windows 95 line, 2 the NT line) and the version numbers. Systems other than Windows give
// platform -1 and their kernel's name instead.
struct OsVersion {
    int platform = -1;
    std::u16string systemName; // empty on Windows
    unsigned major = 0;
    unsigned minor = 0;
    unsigned build = 0;
};

OsVersion osVersion();

} // namespace platform
