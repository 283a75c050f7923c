#pragma once
// The facts the program reads from the Windows registry, worked out from a registry reader so
// that the same rules run on Windows, on this machine's portable view and on a test's registry.
// Every lookup opens its key for reading only; a missing key or value gives the fallback.
#include "platform/registry.h"

#include <string>

namespace platform::facts {

// "ComputerName" of the computer-name key, or empty.
std::u16string machineName(const RegistryReader &registry);
// The TCP/IP parameters' "Domain"; when that is empty or missing, their "DhcpDomain"; else empty.
std::u16string networkDomain(const RegistryReader &registry);
// Outside a domain (networkDomain empty): empty, and no interface is looked at. Otherwise the
// first address that an interface key holds, in the order the registry lists the keys: its
// "DhcpIPAddress", or its "IPAddress" when that is empty or "0.0.0.0". A value that is not a
// single text (an address list) counts as "0.0.0.0". No address at all gives "0.0.0.0".
std::u16string localIpAddress(const RegistryReader &registry);
// The printers' "DefaultSpoolDirectory", or empty.
std::u16string printerSpoolFolder(const RegistryReader &registry);
// The current user's Lotus Notes data folder ("DATADIR" of its installer key), or empty.
std::u16string notesDataFolder(const RegistryReader &registry);
// The Windows logon name as stored: "Username" of the local machine's "Network\Logon" key when
// that key exists (empty when the value is missing or not text), else the environment variable
// "USERNAME".
std::u16string logonUserName(const RegistryReader &registry);

} // namespace platform::facts
