/*
 * Looks through the arguments without changing or acting on them, and holds the texts that answer
 * them. RequestOf and UnknownSwitches share one walk, forEachSwitchPlace, which passes over the
 * value after -ip or --user, so both agree on which arguments stand where a switch can. Nothing is
 * kept between calls.
 */
#include "env/commandline.h"

namespace {

const QString Help = QStringLiteral("--help");
const QString Version = QStringLiteral("--version");

// A switch added here becomes known to isKnownSwitch too, and the argument after it is no longer
// examined. The match is exact: --user=ola is not --user, so UnknownSwitches reports it.
bool takesValue(const QString &argument)
{
    return argument == QLatin1String("-ip") || argument == QLatin1String("--user");
}

bool isKnownSwitch(const QString &argument)
{
    return argument == QLatin1String("--debug") || argument == QLatin1String("-install") || takesValue(argument) ||
           argument == Help || argument == Version;
}

// Calls `visit` for each argument that is not the value of the switch before it.
template <typename Visit> void forEachSwitchPlace(const QStringList &arguments, Visit visit)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (!visit(argument))
            return;
        // With "--user --help" the second word is the name, not a request for help. When the
        // switch comes last, the extra step only ends the loop.
        if (takesValue(argument))
            ++i;
    }
}

} // namespace

CommandLineRequest RequestOf(const QStringList &arguments)
{
    CommandLineRequest request = CommandLineRequest::Run;
    forEachSwitchPlace(arguments, [&](const QString &argument) {
        if (argument == Help)
            request = CommandLineRequest::ShowUsage;
        else if (argument == Version)
            request = CommandLineRequest::ShowVersion;
        // False ends the walk at the first hit; going on would let a later --version replace an
        // earlier --help.
        return request == CommandLineRequest::Run;
    });
    return request;
}

QStringList UnknownSwitches(const QStringList &arguments)
{
    QStringList unknown;
    forEachSwitchPlace(arguments, [&](const QString &argument) {
        // A lone "-" is one character long and so passes as an ordinary argument.
        if (argument.size() > 1 && argument.startsWith(QLatin1Char('-')) && !isKnownSwitch(argument))
            unknown.append(argument);
        return true;
    });
    return unknown;
}

QString UsageText(const QString &program)
{
    return QStringLiteral("Bruk: %1 [VALG]\n"
                          "Kodeskrin holder én nummerert liste over passord.\n"
                          "\n"
                          "Valg:\n"
                          "  --debug        slår på loggen og den utførlige loggen for denne kjøringen\n"
                          "                 (innstillingen LogToFile kan slå loggen av igjen)\n"
                          "  -install       som --debug, og bygger mappetreet under programdatamappen\n"
                          "                 på nytt, også når det finnes fra før\n"
                          "  -ip ADRESSE    bruker ADRESSE som maskinens IP-adresse i stedet for den\n"
                          "                 som slås opp\n"
                          "  --user NAVN    bruker NAVN i stedet for påloggingsnavnet: det navngir\n"
                          "                 brukerens egen innstillingsfil og står i loggen\n"
                          "  --help         viser denne hjelpen og avslutter\n"
                          "  --version      viser navn og versjon og avslutter\n"
                          "\n"
                          "Andre argumenter blir oversett. Innstillingene ligger i tavlund.ini i\n"
                          "arbeidsmappen når den finnes der, tilhører deg og ikke kan endres av\n"
                          "andre, ellers i $APPDATA/Tavlund/etc/ ($APPDATA er ~/.local/share når\n"
                          "den ikke er satt).\n")
        .arg(program);
}

QString VersionText() { return QStringLiteral("Kodeskrin " KODESKRIN_VERSION "\n"); }

QString UnknownSwitchText(const QString &program, const QString &argument)
{
    // The two-value form of arg fills all places in one pass, so a %1 or %2 inside the program
    // name or the argument stays as typed.
    return QStringLiteral("%1: ukjent valg «%2» blir oversett (se %1 --help)\n").arg(program, argument);
}
