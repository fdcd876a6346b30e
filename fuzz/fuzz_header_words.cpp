// libFuzzer target: see fuzztargets::HeaderWords in FuzzTargets.h.
#include "FuzzMain.h"

MIMEVIEW_FUZZ_TARGET(fuzztargets::HeaderWords)
