#pragma once
// What the machine and its network are called, which system it runs, and where some system
// folders lie. Every answer is looked up anew at each call, from the command line, the registry
// (platform::currentRegistry) and environment variables, with a fixed fallback when missing.
#include <QString>

namespace platform {
struct OsVersion;
}

// The address given with "-ip"; empty when none was given. Replaces the machine's own address.
QString IpOverride();
void SetIpOverride(const QString &address);

// The computer name, or empty.
QString MachineName();
// The TCP/IP domain ("Domain", else "DhcpDomain"), or empty.
QString NetworkDomain();
// The "-ip" address; else, when the machine is in a domain, the first address that one of its
// network interfaces holds as a single text, or "0.0.0.0" when none does; empty without a domain.
QString LocalIpAddress();
// The printer spool folder, or empty.
QString PrinterSpoolFolder();
// The data folder of an installed Lotus Notes client, or empty.
QString NotesDataFolder();
// The folder that holds the hosts file, without a closing separator.
QString HostsFolder();
// The value of the environment variable "TEMP", unchanged.
QString TempFolder();
// Platform name, version and build in one line ("Windows NT/2000/XP Version: 6.1 Build: 7601").
QString WindowsVersionText();
QString WindowsVersionText(const platform::OsVersion &version);
// Writes the "LOGIN: " line (logon name, machine, domain and address) to the log.
void WriteLoginLine();
