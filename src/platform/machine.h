#pragma once
// Facts of this machine that Windows keeps in its registry or reports through its version call,
// learnt from the running system where there is no Windows (the version is in osversion.h).
#include "platform/osversion.h"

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

} // namespace platform
