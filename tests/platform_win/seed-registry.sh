# The registry that registry_test.cpp reads, written with Wine's own "reg add". Sourced by
# scripts/wine-tests.sh inside the fresh Wine folder; `reg_add` is its wrapper around "wine reg add".

# This machine's own places, read as the program reads them. The TCP/IP "Domain" is empty, so the
# domain comes from "DhcpDomain". The first interface has no address ("0.0.0.0", then a list of
# texts), the second a number for its DHCP address and then the address. (The computer name is
# not among them: Wine sets it from the host name at every start.)
machine='HKLM\System\CurrentControlSet'
reg_add "$machine\Services\Tcpip\Parameters" /v Domain /d ''
reg_add "$machine\Services\Tcpip\Parameters" /v DhcpDomain /d kontor.example
interfaces="$machine\Services\Tcpip\Parameters\Interfaces"
reg_add "$interfaces\{1-ingen}" /v DhcpIPAddress /d 0.0.0.0
reg_add "$interfaces\{1-ingen}" /v IPAddress /t REG_MULTI_SZ /d '10.0.0.1\010.0.0.2'
reg_add "$interfaces\{2-fast}" /v DhcpIPAddress /t REG_DWORD /d 0
reg_add "$interfaces\{2-fast}" /v IPAddress /d 192.168.1.20

# One value of every kind the reader tells apart.
values='HKCU\Software\Kodeskrin\Tests\Values'
reg_add "$values" /v Tekst /d 'blåbærsyltetøy'
reg_add "$values" /v Tom /d ''
reg_add "$values" /v Lang /d "$(printf 'x%.0s' $(seq 1 300))"
reg_add "$values" /v Utvidbar /t REG_EXPAND_SZ /d '%WINDIR%\temp'
reg_add "$values" /v Liste /t REG_MULTI_SZ /d 'a\0b'
reg_add "$values" /v Tall /t REG_DWORD /d 7
reg_add "$values" /v Bytes /t REG_BINARY /d 0102

# Registries of other machines, each under its own key with a "Machine" part (seen as the local
# machine) and a "User" part (seen as the current user).
cases='HKCU\Software\Kodeskrin\Tests\Cases'
tcpip='Machine\System\CurrentControlSet\Services\Tcpip\Parameters'
for name in Computer DomainFirst NoDomain NoAddress DhcpAddressFirst RegistryOrder \
    Logon LogonEmpty LogonNotText Notes; do
    reg_add "$cases\\$name\\Machine"
    reg_add "$cases\\$name\\User"
done
reg_add "$cases\Computer\Machine\System\CurrentControlSet\Control\ComputerName\ComputerName" \
    /v ComputerName /d KODESKRIN-PC
reg_add "$cases\DomainFirst\\$tcpip" /v Domain /d kontor.no
reg_add "$cases\DomainFirst\\$tcpip" /v DhcpDomain /d dhcp.example
reg_add "$cases\NoDomain\\$tcpip\Interfaces\A" /v IPAddress /d 10.0.0.5
reg_add "$cases\NoAddress\\$tcpip" /v Domain /d kontor.no
reg_add "$cases\NoAddress\\$tcpip\Interfaces\A" /v DhcpIPAddress /d 0.0.0.0
reg_add "$cases\NoAddress\\$tcpip\Interfaces\A" /v IPAddress /d ''
reg_add "$cases\NoAddress\\$tcpip\Interfaces\B" /v IPAddress /t REG_MULTI_SZ /d '10.0.0.7'
reg_add "$cases\NoAddress\\$tcpip\Interfaces\C"
reg_add "$cases\DhcpAddressFirst\\$tcpip" /v Domain /d kontor.no
reg_add "$cases\DhcpAddressFirst\\$tcpip\Interfaces\A" /v DhcpIPAddress /d 10.1.1.1
reg_add "$cases\DhcpAddressFirst\\$tcpip\Interfaces\A" /v IPAddress /d 10.2.2.2
reg_add "$cases\RegistryOrder\\$tcpip" /v Domain /d kontor.no
reg_add "$cases\RegistryOrder\\$tcpip\Interfaces\b" /v IPAddress /d 10.0.0.2
reg_add "$cases\RegistryOrder\\$tcpip\Interfaces\A" /v IPAddress /d 10.0.0.1
reg_add "$cases\Logon\Machine\Network\Logon" /v Username /d ola
reg_add "$cases\LogonEmpty\Machine\Network\Logon"
reg_add "$cases\LogonNotText\Machine\Network\Logon" /v Username /t REG_DWORD /d 1
reg_add "$cases\Notes\User\Software\Lotus\Notes\Installer" /v DATADIR /t REG_EXPAND_SZ /d '%USERPROFILE%\Notes\Data'
