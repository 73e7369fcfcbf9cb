/*
 * Holds the language flag that tr reads; it starts as English.
 */
#include "lang.h"

bool gES = false;
