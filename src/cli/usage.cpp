/*
 * Builds the texts for the usage and version requests, which main prints to standard output before
 * any command environment is started, so neither may depend on settings or on the list. The
 * command and switch sections come from the table behind ParseCliArguments, while the rest is
 * fixed text kept by hand.
 */
#include "cli/usage.h"

#include "cli/clicommands.h"

QString CliUsageText(const QString &program)
{
    // The three values go in through one arg call, which fills the places in a single pass: a "%1"
    // inside the commands' help would stay as it is, where chained calls would replace it. The
    // status list repeats the values of ExitStatus, 0 to 5, and the 12 characters are written out
    // while the prompt for a new passphrase uses MinimumPassphraseLength, so a change to either
    // has to be made here too.
    return QStringLiteral("Bruk: %1 [VALG] KOMMANDO [ARGUMENT]\n"
                          "Leser og endrer Kodeskrins passordliste uten vindu, på samme liste, med samme\n"
                          "innstillinger og samme logg som vinduet. Passordene har faste numre fra 1.\n"
                          "\n"
                          "Kommandoer:\n"
                          "%2"
                          "\n"
                          "Valg:\n"
                          "%3"
                          "\n"
                          "Et passord blir aldri tatt fra kommandolinjen, der andre brukere kan se det:\n"
                          "ny, endre og styrke leser én linje fra standard inn. På en terminal spør\n"
                          "programmet etter passordet uten å vise det, og for ny og endre to ganger.\n"
                          "\n"
                          "Avslutningsstatus:\n"
                          "  0  utført\n"
                          "  1  feil bruk (ukjent kommando, ugyldig nummer, tomt eller ugyldig passord,\n"
                          "     en ny passfrase på under 12 tegn, en mappe som ikke finnes)\n"
                          "  2  passordet finnes ikke, eller endringen ble nektet fordi linjen var endret\n"
                          "  3  passordlisten eller låsen kunne ikke leses eller skrives, eller datamappen\n"
                          "     kan ikke skrives eller låses\n"
                          "  4  passordlisten er kryptert og kunne ikke åpnes\n"
                          "  5  passordlisten kan ikke stoles på (en gammel kopi, en liste lagt i stedet\n"
                          "     for den krypterte, eller et bytte til vanlig form som ingen med tilgang\n"
                          "     har signert); ingenting er gjort\n"
                          "\n"
                          "gi-tilgang nekter et navn med usynlige tegn, styretegn, linjeskift, tegn som\n"
                          "snur skriveretningen eller bokstaver fra ulike skrifter (status 1). Har en med\n"
                          "tilgang samme navn med en annen nøkkel, gis tilgangen bare med --ja, også på\n"
                          "en terminal.\n")
        .arg(program, CliCommandsHelpText(), CliOptionsHelpText());
}

// KODESKRIN_VERSION has to be a string literal, since it is joined to its neighbours at compile
// time. The line end is included because main's print adds none.
QString CliVersionText() { return QStringLiteral("kodeskrin-cli (Kodeskrin " KODESKRIN_VERSION ")\n"); }
