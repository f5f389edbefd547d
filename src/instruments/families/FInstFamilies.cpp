/*
 * Calls each built-in instrument family's registration routine once, in a fixed order; the
 * function keeps no state, so the slots hold whatever those routines put there.
 */
#include "instruments/families/FInstFamilies.h"

#include "instruments/FInstIgc.h"
#include "instruments/K060/FInstK060.h"
#include "instruments/L000/QBL0Lib.h"
#include "instruments/M000/FInstM0Download.h"
#include "instruments/N000/QBN0Lib.h"
#include "instruments/N079/QBN079Download.h"
#include "instruments/NV/FInstNV.h"

void RegisterInstFamilyRoutines() {
  RegisterIgcInstRoutines();
  RegisterK060InstRoutines();
  RegisterNVInstRoutines();
  RegisterL0InstRoutines();
  RegisterN0InstRoutines();
  RegisterM0InstRoutines();
  RegisterN079InstRoutines();
}
