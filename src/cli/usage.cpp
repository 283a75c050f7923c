/*
 * Builds the fixed texts that answer --help and --version. Both functions only return a string:
 * main prints it on standard output and leaves with status 0 before the command environment is
 * started, so neither text may depend on settings, the log or the list. The program name is the
 * one piece filled in at run time.
 */
#include "cli/usage.h"

QString CliUsageText(const QString &program)
{
    // The compiler joins the pieces into one literal, so each needs its own line end: without it
    // two lines of the help would run together. The single arg call fills %1; another percent sign
    // followed by a digit would count as a placeholder as well. The commands, the 25 seconds and
    // the statuses are plain text, so a change of one elsewhere must be repeated here by hand.
    return QStringLiteral(
               "Bruk: %1 [VALG] KOMMANDO [ARGUMENT]\n"
               "Leser og endrer Kodeskrins passordliste uten vindu, på samme liste, med samme\n"
               "innstillinger og samme logg som vinduet. Passordene har faste numre fra 1.\n"
               "\n"
               "Kommandoer:\n"
               "  vis N            skriver passord nr. N\n"
               "  liste            skriver hver linje i listen som NUMMER<TAB>TEKST\n"
               "  ny               legger til passordet fra standard inn og skriver nummeret\n"
               "                   det fikk\n"
               "  endre N          setter passordet fra standard inn i stedet for passord nr. N;\n"
               "                   nektes hvis nr. N er endret av andre i mellomtiden\n"
               "  slett N          blanker passord nr. N til \"--\" (spør først på en terminal)\n"
               "  reserver ANTALL  legger til ANTALL plassholdere og skriver første og siste\n"
               "                   nummer\n"
               "  fonetisk N       staver passord nr. N med det fonetiske alfabetet, ett tegn\n"
               "                   på hver linje\n"
               "  styrke           leser et passord fra standard inn og skriver de fem merkene\n"
               "                   med ja eller nei\n"
               "\n"
               "Valg:\n"
               "  --user NAVN      bruker NAVN i stedet for påloggingsnavnet (som i vinduet)\n"
               "  --ja             sletter uten å spørre (slett)\n"
               "  --tekst TEKST    teksten i plassholderne (reserver); standard er «-- reservert»\n"
               "  --vent SEKUNDER  venter så lenge på en liste som et annet program endrer\n"
               "                   (standard 25)\n"
               "  --help           viser denne hjelpen og avslutter\n"
               "  --version        viser navn og versjon og avslutter\n"
               "\n"
               "Et passord blir aldri tatt fra kommandolinjen, der andre brukere kan se det:\n"
               "ny, endre og styrke leser én linje fra standard inn. På en terminal spør\n"
               "programmet etter passordet uten å vise det, og for ny og endre to ganger.\n"
               "\n"
               "Avslutningsstatus:\n"
               "  0  utført\n"
               "  1  feil bruk (ukjent kommando, ugyldig nummer, tomt eller ugyldig passord)\n"
               "  2  passordet finnes ikke, eller endringen ble nektet fordi linjen var endret\n"
               "  3  passordlisten eller låsen kunne ikke leses eller skrives\n")
        .arg(program);
}

// KODESKRIN_VERSION has to be a string literal, since it is joined to its neighbours at compile
// time.
QString CliVersionText() { return QStringLiteral("kodeskrin-cli (Kodeskrin " KODESKRIN_VERSION ")\n"); }
