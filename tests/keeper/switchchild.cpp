// A copy of the program that switches the list's form and may be killed (kill -9) at any moment of
// the switch, run as its own process by the tests of switching. It reads the hex digits of a
// 32-byte key seed from standard input (the person's key pair is the seed's, so that making it
// costs nothing), opens what it needs, says "klar" just before the switch starts and "ferdig" when
// it is over.
//
//   switchchild krypter PLAINPATH     encrypts the list at PLAINPATH for testbruker@TESTDOMENE
//   switchchild dekrypter PLAINPATH   makes the encrypted list beside PLAINPATH plain again
#include "env/eventlog.h"
#include "keeper/encryption/listencryption.h"
#include "keeper/encryption/personkey.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

namespace {

void say(const char *word)
{
    std::printf("%s\n", word);
    std::fflush(stdout);
}

PersonKeyPair keysFromStandardInput()
{
    // A test's throw-away seed: plain memory is good enough for it.
    char line[80] = {};
    if (!std::fgets(line, sizeof line, stdin))
        return {};
    QByteArray seedBytes = QByteArray::fromHex(QByteArray(line).trimmed());
    if (seedBytes.size() != 32)
        return {};
    return KeyPairFromSeed(SecretBytes::taking(seedBytes));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString command = args.value(0);
    const QString plainPath = args.value(1);
    const QString encryptedPath = EncryptedListPathBeside(plainPath);
    try {
        LogModuleStart();
        PersonKeyPair keys = keysFromStandardInput();
        if (keys.publicKey.isEmpty())
            return 2;
        if (command == QLatin1String("krypter")) {
            say("klar");
            EncryptList(plainPath, encryptedPath, QStringLiteral("testbruker@TESTDOMENE"), std::move(keys));
        } else if (command == QLatin1String("dekrypter")) {
            QFile file(encryptedPath);
            if (!file.open(QIODevice::ReadOnly))
                return 3;
            const ListKeys seal(file.readAll(), std::move(keys));
            say("klar");
            DecryptList(plainPath, encryptedPath, seal);
        } else {
            return 2;
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    say("ferdig");
    return 0;
}
