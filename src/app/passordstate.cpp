/*
 * Defines the shared state; in mode -1 the entry dialog stores nothing.
 */
#include "app/passordstate.h"

int PassordModus = -1;
int PassordNr = -1;
