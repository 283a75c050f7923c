# The password list without a window: the list file and its compact lines, the store and the
# shared list's transactions, the strength marks, the phonetic spelling, the list's log lines and
# the check of a data folder.
# Qt Core only, so that the window and the command-line program both stand on it.
add_library(kodeskrin_keeper STATIC
    src/keeper/compactlines.cpp
    src/keeper/passwordlistfile.cpp
    src/keeper/passwordliststore.cpp
    src/keeper/passwordlistmodel.cpp
    src/keeper/listtransaction.cpp
    src/keeper/sharedpasswordlist.cpp
    src/keeper/remotechangepoll.cpp
    src/keeper/passwordlog.cpp
    src/keeper/phonetic.cpp
    src/keeper/strength.cpp
    src/keeper/passwordgenerator.cpp
    src/keeper/passwordimport.cpp
    src/keeper/encryption/secretbytes.cpp
    src/keeper/encryption/personkey.cpp
    src/keeper/encryption/listsegments.cpp
    src/keeper/encryption/listfileformat.cpp
    src/keeper/encryption/recoverykey.cpp
    src/keeper/encryption/listsigning.cpp
    src/keeper/encryption/listtrust.cpp
    src/keeper/encryption/listkeys.cpp
    src/keeper/encryption/personkeyfile.cpp
    src/keeper/encryption/keyringentry.cpp
    src/keeper/encryption/listencryption.cpp
    src/keeper/encryption/personname.cpp
    src/keeper/encryption/accessrequest.cpp
    src/keeper/encryption/listpersons.cpp
    src/keeper/datafolder.cpp
)
# Encryption comes from libsodium alone.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
target_link_libraries(kodeskrin_keeper PUBLIC kodeskrin_core Qt6::Core PRIVATE PkgConfig::SODIUM)

# This person's key kept in the desktop's keyring (the Secret Service), for the window and the
# command-line program alike; Qt Core and D-Bus, no window system.
add_library(kodeskrin_keyring STATIC src/keeper/encryption/personkeyring.cpp)
target_link_libraries(kodeskrin_keyring PUBLIC kodeskrin_keeper Qt6::DBus PRIVATE Qt6Keychain::Qt6Keychain PkgConfig::SODIUM)
