#pragma once
// One secret read from the desktop's keyring: the Secret Service on the D-Bus session bus, asked
// by a client of its own that speaks only the calls it needs over the bus's socket (no D-Bus
// library), so that a program that asks now and then pays nothing for it at its start.
//
// Only an unlocked item is read, with the "plain" session the Secret Service offers to clients on
// the user's own bus: a locked keyring, which would show its own question, is reported as locked,
// and the caller asks in its own way instead.
#include <map>
#include <string>
#include <vector>

namespace platform {

enum class SecretLookup {
    Found,
    NotFound,  // no item has these attributes
    Locked,    // only locked items have them
    NoService, // no session bus, no Secret Service on it, or no answer in time
};

struct SecretServiceAnswer {
    SecretLookup outcome = SecretLookup::NoService;
    // When found: the item's secret, which the caller wipes once used.
    std::vector<unsigned char> secret;
};

// The secret of the first unlocked item whose attributes include all of `attributes`, over the
// session bus that DBUS_SESSION_BUS_ADDRESS names (else $XDG_RUNTIME_DIR/bus), within about
// `timeoutMs` in all.
SecretServiceAnswer ReadSecretServiceItem(const std::map<std::string, std::string> &attributes, int timeoutMs);

} // namespace platform
